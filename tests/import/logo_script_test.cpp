// The logo and start-up animation a user's shell start files hand fastfetch: variables are
// expanded as text only, paths stay under the home root, frames are read in name order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ansi.hpp"
#include "import/configs/configs.hpp"
#include "import/import_language.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::import::configs {
namespace {

namespace fs = std::filesystem;

// The call takes the string_view by reference and cuts off what it has read, so the loop ends only
// because the text runs out. Ten lines go in and two assignments come out: a name may not start
// with a digit or hold a hyphen, and an empty name is passed over, while an empty value still
// counts, as _u shows.
TEST(NextShellAssignment, NamesValuesAndSkippedLines) {
  std::string_view text =
      "# comment\n\n  export LOGO=\"$HOME/a.txt\"  \r\nexport\n9X=1\nA-B=2\n=3\nNAME_1 = x \nplain words\n_u=\n";
  std::vector<ShellAssignment> found;
  while (auto a = next_shell_assignment(text)) found.push_back(*a);
  EXPECT_TRUE(text.empty());
  // The value keeps its quotes and its unexpanded $HOME; only the blanks around the assignment and
  // the \r before the line end are gone.
  const std::vector<ShellAssignment> expected{{"LOGO", "\"$HOME/a.txt\""}, {"_u", ""}};
  // "NAME_1 " is not a name: the blank belongs to it.
  EXPECT_EQ(found, expected);
  // Only a component that is exactly ".." counts. A plain search for two dots would also hit names
  // such as "..x" and "x..".
  EXPECT_TRUE(has_parent_dir_component("/home/u/../x"));
  EXPECT_FALSE(has_parent_dir_component("/home/u/..x/x.."));
}

TEST(LogoArgument, FirstFastfetchLineWithALogoOption) {
  // The comment, the echo line and the fastfetch line whose --logo has no value are passed over.
  // In the fourth line --logo-source stands first and wins over --logo /z; its value loses the
  // quotes but keeps $DIR as text.
  EXPECT_EQ(find_logo_argument("# fastfetch --logo /x\necho --logo /y\nfastfetch --logo\n"
                               "exec fastfetch -c a --logo-source \"$DIR/logo.txt\" --logo /z\n"),
            "$DIR/logo.txt");
  // --logo-type merely begins like --logo. Matching by prefix would take "kitty" for a file.
  EXPECT_EQ(find_logo_argument("fastfetch --logo-type kitty\n"), std::nullopt);
}

struct ScriptCase {
  const char* name;
  std::string script;                // $LOGO stands for the logo file's name
  std::optional<std::string> logo;   // relative to home, nothing when no logo is taken
};

class OverrideScriptLogo : public ::testing::Test {
 protected:
  test::TempHome home;
  ImportSourcePaths source;
  // Has to stay below home: members are built in the order they are declared, and this one is
  // computed from home.
  fs::path bin = home.home() / "bin";

  fs::path script(const std::string& text) { return home.write("bin/ff.sh", text); }
  // Turns the accepted path into one relative to home, so that the tables can hold fixed values
  // although the temporary folder differs from run to run.
  std::optional<std::string> logo_of(const fs::path& s) {
    auto p = override_script_logo_path(source, s, home.home());
    if (!p) return std::nullopt;
    return fs::relative(*p, home.home()).string();
  }
};

TEST_F(OverrideScriptLogo, ExpansionAndAcceptanceTable) {
  home.write("bin/logo.txt", "art\n");
  home.write("art/logos/logo.txt", "art\n");
  // These two files sit on either side of the size limit: 65,536 bytes are still taken, one byte
  // more is not.
  home.write("big.txt", std::string(65537, 'x'));
  home.write("max.txt", std::string(65536, 'x'));
  fs::create_symlink(home.home() / "bin/logo.txt", home.home() / "linked.txt");
  // The file really exists beside the home folder, so the case naming it is refused for its place
  // and not because nothing is there.
  home.write("../outside.txt", "art\n");
  // In the two-variable case $A/logo.txt becomes $B/logos/logo.txt and then
  // $HOME/art/logos/logo.txt. The chain of four needs A, B, C and D replaced in turn; after three
  // passes $D is still in the text, which then names no file. X holds nothing but copies of
  // itself, so each pass would multiply its length.
  const std::vector<ScriptCase> cases = {
      {"own folder through dirname and BASH_SOURCE",
       "DIR=\"$(cd \"$(dirname \"${BASH_SOURCE[0]}\")\" && pwd)\"\nfastfetch --logo \"$DIR/logo.txt\"\n", "bin/logo.txt"},
      {"own folder through dirname and $0", "HERE=$(dirname \"$0\")\nfastfetch --logo ${HERE}/logo.txt\n",
       "bin/logo.txt"},
      {"two variables need two passes",
       "B=\"$HOME/art\"\nA=\"$B/logos\"\nfastfetch --logo $A/logo.txt\n", "art/logos/logo.txt"},
      {"a chain of four stops after three passes",
       "D=\"$HOME/art\"\nC=\"$D\"\nB=\"$C\"\nA=\"$B/logos\"\nfastfetch --logo $A/logo.txt\n", std::nullopt},
      {"NAMEX is not NAME", "NAME=$HOME/bin\nfastfetch --logo $NAMEX/logo.txt\n", std::nullopt},
      {"a leading ~/", "fastfetch --logo ~/bin/logo.txt\n", "bin/logo.txt"},
      {"exactly 64 KiB", "fastfetch --logo ${HOME}/max.txt\n", "max.txt"},
      {"65,537 bytes", "fastfetch --logo $HOME/big.txt\n", std::nullopt},
      {"through a symbolic link", "fastfetch --logo $HOME/linked.txt\n", std::nullopt},
      {"outside the home root", "fastfetch --logo $HOME/../outside.txt\n", std::nullopt},
      {"not absolute", "fastfetch --logo bin/logo.txt\n", std::nullopt},
      {"missing file", "fastfetch --logo $HOME/bin/none.txt\n", std::nullopt},
      // Nothing is run: a command substitution stays text and names no file.
      {"a command substitution", "fastfetch --logo $(echo $HOME/bin/logo.txt)\n", std::nullopt},
      {"a variable naming itself grows no further than a path",
       "X=\"$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X$X\"\nfastfetch --logo $X\n", std::nullopt},
  };
  // Each script overwrites the one before at bin/ff.sh. That is why "own folder" means bin in the
  // dirname cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logo_of(script(c.script)), c.logo);
  }
}

TEST_F(OverrideScriptLogo, TheScriptItselfMustBeASmallRegularFile) {
  home.write("bin/logo.txt", "art\n");
  // Names an acceptable logo, so a refusal below can come only from the script file.
  const std::string body = "fastfetch --logo $HOME/bin/logo.txt\n";
  const fs::path real = home.write("real.sh", body);
  fs::create_symlink(real, home.home() / "link.sh");
  EXPECT_EQ(logo_of(real), "bin/logo.txt");
  EXPECT_EQ(logo_of(home.home() / "link.sh"), std::nullopt);
  // The fastfetch line stands whole at the front of these 65,572 bytes. Reading just the first 64
  // KiB would still find the logo, so the expected refusal means a long script is dropped, not
  // cut.
  EXPECT_EQ(logo_of(home.write("long.sh", body + std::string(65536, '#'))), std::nullopt);
}

TEST(AnimationSettingsTable, ClampedDefaultsAndPassedOverLines) {
  struct Case {
    const char* script;
    AnimationSettings expected;
  };
  // The expected values are cycles, delay in milliseconds and wave lines; 3, 70 and 3 are the
  // defaults. Cycles are held to 1 to 20 and the delay to 15 to 1000, so 50 gives 20 and 0.005 s
  // gives 15. 0.0625 s is 62.5 ms and rounds to 63. An unreadable value leaves the next line its
  // chance, and a number too big to parse falls back to 3 instead of clamping to 20, whereas nan
  // ends at the lower delay limit.
  const Case cases[] = {
      {"frames", {3, 70, 3}},
      {"CYCLES=0\nFRAME_DELAY=0.005\n", {1, 15, 3}},
      {"CYCLES=50\nFRAME_DELAY=\"0.08\"\nWAVE_LINES=+5", {20, 80, 5}},
      {"CYCLES=lots\n  CYCLES='7'\nFRAME_DELAY=x\nFRAME_DELAY=2\n", {7, 1000, 3}},
      {"CYCLES=+4\nFRAME_DELAY=0.0625\nWAVE_LINES=-1\n", {4, 63, 3}},
      {"CYCLES=99999999999\nFRAME_DELAY=nan\n", {3, 15, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_animation_settings(c.script), c.expected) << c.script;
}

class LegacyAnimation : public ::testing::Test {
 protected:
  test::TempHome home;
  // Leaves package_root unset, so the import reads as it does for the user's own home.
  ImportSourcePaths located() {
    ImportSourcePaths s;
    s.fish_folder = home.config() / "fish";
    s.home_root = home.home();
    return s;
  }
};

TEST_F(LegacyAnimation, FramesInByteOrderWithTheLogoOnTop) {
  const fs::path script = home.write(".config/brisolen/brisolen-fetch.sh",
                                     "CYCLES=2\nFRAME_DELAY=0.1\nWAVE_LINES=2\nLOGO_FILE=x\ntail -n 2 frames\n");
  // Byte order puts frame10 before frame2, because '1' sorts before '2'. The capital F, the .TXT
  // ending, notes.txt and the folder named frame3.txt must all stay out of the result.
  home.write(".config/brisolen/frames/frame10.txt", "ten\n1\n2\n3\n");
  home.write(".config/brisolen/frames/frame2.txt", "two\r\n");
  home.write(".config/brisolen/frames/Frame1.txt", "capital\n");
  home.write(".config/brisolen/frames/frame1.TXT", "upper\n");
  home.write(".config/brisolen/frames/notes.txt", "no\n");
  fs::create_directories(home.home() / ".config/brisolen/frames/frame3.txt");

  design::logo::LogoModel logo;
  AnimationPhase plain = import_animation(located(), std::nullopt, logo);
  ASSERT_TRUE(plain.animation);
  EXPECT_EQ(plain.animation->custom_frames,
            (std::vector<std::vector<std::string>>{{"ten", "1", "2", "3"}, {"two"}}));
  EXPECT_EQ(plain.animation->repetitions, 2u);
  EXPECT_EQ(plain.animation->frame_delay_ms, 100u);
  EXPECT_EQ(plain.animation->animation_type, design::logo::AnimationType::CustomFrames);
  EXPECT_TRUE(plain.animation->play_at_start && plain.animation->show_sysinfo);
  ASSERT_TRUE(plain.component);
  {
    // The feature text depends on the language, so English is held just for this comparison.
    Language english(true);
    EXPECT_EQ(import_animation(located(), std::nullopt, logo).component->extracted_features,
              std::vector<std::string>{"Startup animation from " + script.string() + " (2 frames, 2 cycles, 100 ms)"});
  }
  // With a logo, each frame keeps its last WAVE_LINES lines under the art: ten, 1, 2, 3 shrinks to
  // 2, 3. The frame "two" has fewer than two lines and is kept whole.
  logo.custom_art = {"/\\", "\\/"};
  AnimationPhase with_logo = import_animation(located(), std::nullopt, logo);
  ASSERT_TRUE(with_logo.animation);
  EXPECT_EQ(with_logo.animation->custom_frames,
            (std::vector<std::vector<std::string>>{{"/\\", "\\/", "2", "3"}, {"/\\", "\\/", "two"}}));
}

TEST_F(LegacyAnimation, OnlyATurnedOffAliasLeadsToTheScript) {
  // Script and frames are complete from the start, so the results below turn on the form of the
  // alias alone.
  home.write("anim/ff.sh", "frames\nCYCLES=5\n");
  home.write("anim/frames/frame1.txt", "a\n");
  // An active alias is the override finding's business, not the alias step's.
  home.write(".bashrc", "alias fastfetch='~/anim/ff.sh'\n");
  EXPECT_FALSE(import_animation(located(), std::nullopt, {}).animation);
  home.write(".bashrc",
             "# Zarnwick: abgeschaltet, weil dieser Alias das Logo überstimmt: alias fastfetch='~/anim/ff.sh'\n");
  // The same alias behind the switched-off note is now followed: ~ is expanded, and the frames are
  // those beside the script.
  auto phase = import_animation(located(), std::nullopt, {});
  ASSERT_TRUE(phase.animation);
  EXPECT_EQ(phase.animation->repetitions, 5u);
  EXPECT_EQ(phase.component->file_path, (home.home() / "anim/ff.sh").string());
  // A script without any animation word plays nothing.
  home.write("anim/ff.sh", "echo hello\n");
  EXPECT_FALSE(import_animation(located(), std::nullopt, {}).animation);
}

TEST(ToiletLogo, ColouredArtFromTheOverrideScript) {
  Language english(true);
  test::TempHome home;
  // Runs the real program, so the test fails where toilet is not installed.
  auto art = system::process::run_captured("toilet", {"--gay", "Zw"}, {}, 65536, std::chrono::seconds(10));
  ASSERT_TRUE(art && art->success) << "toilet (Debian package toilet) must be installed";
  const fs::path logo = home.write("logos/zw.txt", art->stdout_text);
  home.write("bin/ff.sh", "L=\"$HOME/logos\"\nfastfetch --logo \"$L/zw.txt\"\n");
  home.write(".bashrc", "alias fastfetch='~/bin/ff.sh'\n");
  ImportSourcePaths s;
  s.fish_folder = home.config() / "fish";
  s.home_root = home.home();
  const auto script = find_override_script(s);
  ASSERT_EQ(script, home.home() / "bin/ff.sh");
  const LogoPhase phase = import_logo(s, script, {}, {});
  ASSERT_TRUE(phase.logo && phase.component);
  // The same converter supplies the expected art. The test therefore checks the way from alias to
  // script to logo file, not the letter shapes toilet draws.
  const auto expected = foundation::ansi_art_to_logo(art->stdout_text);
  ASSERT_TRUE(expected);
  EXPECT_EQ(phase.logo->mode, design::logo::LogoMode::Custom);
  EXPECT_EQ(phase.logo->custom_art, expected->lines);
  EXPECT_FALSE(phase.logo->custom_art.empty());
  EXPECT_EQ(phase.component->file_path, logo.string());
  ASSERT_EQ(phase.component->extracted_features.size(), 2u);
  EXPECT_EQ(phase.component->extracted_features[0],
            fmt::format("Logo from {} ({} lines, {} color bands)", logo.string(), expected->height,
                        expected->color_count));
  // Guards the input: with a single colour band the test would say nothing about coloured art.
  EXPECT_GT(expected->color_count, 1u);
  EXPECT_EQ(phase.component->extracted_features[1], "Colors read as the terminal's defaults");
  // Notes from the conversion lower the status to partial, and which of the two applies depends on
  // toilet's output.
  EXPECT_EQ(phase.component->status, expected->notes.empty() ? ComponentStatus::found : ComponentStatus::partial);
}

}  // namespace
}  // namespace zarnwick::import::configs
