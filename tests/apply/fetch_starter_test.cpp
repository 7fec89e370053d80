// The fetch starter: its script byte for byte and run for real, the copy of the separate
// program, and every case in which a starter the system did not write stays untouched.
#include "apply/fetch_starter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// Both settings are needed before a starter is planned. The tests below leave out one at a time
// and expect an empty plan.
DesignModel fetch_draft() {
  DesignModel d = draft();
  d.extra["v2_target_terminal"] = "kitty";
  d.global.fastfetch.run_at_start = true;
  return d;
}

// Returns the raw status of std::system, which on POSIX is a wait status and not the plain exit
// code, so callers compare it with 0 and nothing else.
int run_shell(const std::string& command) { return std::system(command.c_str()); }

void make_executable(const fs::path& p, const std::string& text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file. Linux refuses to execute a file that is still open for writing.
  std::ofstream(p) << text;
  fs::permissions(p, fs::perms(0755));
}

struct Starter : ::testing::Test {
  // Declared first because the paths below are initialised from it, in the order of declaration.
  test::TempHome home;
  fs::path bin = home.home() / ".local/bin";
  fs::path starter = bin / "zarnwick-fetch";
  fs::path marker = bin / ".zarnwick-fetch.managed";
  // The apostrophe and the space put the quoting under test. Inside a single-quoted shell word an
  // apostrophe has to close the word, be escaped and open it again, so it's becomes it'\''s.
  fs::path program_dir = home.root() / "opt/it's here";
  fs::path program = program_dir / "zarnwick";
  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(program_dir);
    make_executable(program, "#!/bin/sh\necho \"program $*\" >> \"$FAKE_LOG\"\n");
  }
  FetchStarterSources sources() const { return FetchStarterSources{.program = program, .appimage = std::nullopt}; }
  // Fails the running test when the planner reports an error. An empty result therefore means that
  // there was nothing to plan.
  std::vector<PlannedComponent> plan(const DesignModel& d) const {
    std::vector<PlannedComponent> out;
    EXPECT_TRUE(plan_fetch_starter(d, out, sources()));
    return out;
  }
};

TEST_F(Starter, ScriptIsExactAndRuns) {
  const std::string expected =
      "#!/bin/sh\n"
      "# Written by Zarnwick: closes the Fastfetch group boxes (zarnwick-fetch).\n"
      "app='" + home.root().string() + "/opt/it'\\''s here/zarnwick'\n"
      "if [ -x \"$app\" ]; then\n"
      "    exec \"$app\" --fetch-wrap \"$@\"\n"
      "fi\n"
      "exec fastfetch \"$@\"\n";
  // A fatal check, because the same literal is run as a script below and the results would say
  // nothing about the renderer if the two differed.
  ASSERT_EQ(render_fetch_starter_script(program.string()), expected);
  const fs::path script = home.root() / "starter.sh";
  make_executable(script, expected);
  // With -n the shell parses the script without running it, so a quoting mistake shows up apart
  // from the run itself.
  EXPECT_EQ(run_shell("dash -n '" + script.string() + "'"), 0);
  EXPECT_EQ(run_shell("'" + script.string() + "' --a 'b c' >/dev/null"), 0);
  EXPECT_NE(home.read_fake_log().find("program --fetch-wrap --a b c"), std::string::npos) << home.read_fake_log();
  // Without the program the -x test fails and the script reaches its last line. The line logged by
  // the first run does not contain the word fastfetch, so it cannot satisfy the search below.
  fs::remove(program);
  EXPECT_EQ(run_shell("'" + script.string() + "' --logo none >/dev/null"), 0);
  EXPECT_NE(home.read_fake_log().find("fastfetch"), std::string::npos) << home.read_fake_log();

  // Paths that give no script: empty, relative, with a line break, with DEL, with the control
  // character U+0085 as two UTF-8 bytes, and with a lone 0xff, which is not valid UTF-8.
  for (const char* bad : {"", "relative/zarnwick", "/a\nb", "/a\x7f", "/a\xc2\x85", "/a\xff"})
    EXPECT_FALSE(render_fetch_starter_script(bad)) << bad;
}

TEST_F(Starter, PlansMarkerAndScriptAndSkipsWhatIsCurrent) {
  Language en(true);
  EXPECT_TRUE(plan(draft()).empty());  // no target terminal
  DesignModel no_fetch = fetch_draft();
  no_fetch.global.fastfetch.run_at_start = false;
  EXPECT_TRUE(plan(no_fetch).empty());

  auto first = plan(fetch_draft());
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].files.size(), 2u);
  EXPECT_EQ(first[0].component, "zarnwick_fetch");
  // The marker is the first file and the starter the second. Other tests here rely on that order
  // when they take the starter with files.back().
  EXPECT_EQ(first[0].files[0].target, marker);
  EXPECT_EQ(first[0].files[0].desired, adapters::managed::ManagedEdit(adapters::managed::Write{"managed-by-zarnwick\n"}));
  EXPECT_EQ(first[0].files[0].description, "Write Zarnwick Fastfetch wrapper marker");
  EXPECT_EQ(first[0].files[1].target, starter);
  EXPECT_EQ(first[0].files[1].description, "Write managed zarnwick-fetch wrapper");
  // This refers into first, so the later plans go into variables of their own. std::get throws if
  // the planner chose another kind of edit.
  const auto& script = std::get<adapters::managed::WriteWithMode>(first[0].files[1].desired);
  EXPECT_EQ(script.mode, 0755u);
  EXPECT_EQ(script.content, *render_fetch_starter_script(program.string()));

  // Current starter with mode 0755 and marker: nothing. Mode 0644: only the starter. No marker:
  // only the marker.
  std::ofstream(starter) << script.content;
  fs::permissions(starter, fs::perms(0755));
  std::ofstream(marker) << "managed-by-zarnwick\n";
  EXPECT_TRUE(plan(fetch_draft()).empty());
  // The content still matches here, so the mode alone has to bring the starter back into the plan.
  fs::permissions(starter, fs::perms(0644));
  auto mode_only = plan(fetch_draft());
  ASSERT_EQ(mode_only.size(), 1u);
  ASSERT_EQ(mode_only[0].files.size(), 1u);
  EXPECT_EQ(mode_only[0].files[0].target, starter);
  fs::permissions(starter, fs::perms(0755));
  fs::remove(marker);
  auto marker_only = plan(fetch_draft());
  ASSERT_EQ(marker_only.size(), 1u);
  ASSERT_EQ(marker_only[0].files.size(), 1u);
  EXPECT_EQ(marker_only[0].files[0].target, marker);
}

TEST_F(Starter, SeparateProgramBesideIsCopiedByteForByte) {
  std::string bytes = "\x7f" "ELF\0binary zarnwick-fetch: konnte fastfetch nicht starten\xff";
  bytes.push_back('\0');
  // A file named zarnwick-fetch next to the program switches the plan from the generated script to
  // a copy of that file, still with mode 0755.
  make_executable(program_dir / "zarnwick-fetch", bytes);
  auto out = plan(fetch_draft());
  ASSERT_EQ(out.size(), 1u);
  const auto& copy = std::get<adapters::managed::WriteWithMode>(out[0].files.back().desired);
  EXPECT_EQ(copy.content, bytes);
  EXPECT_EQ(copy.mode, 0755u);
}

TEST_F(Starter, ForeignStartersStayUntouched) {
  Language en(true);
  const std::string note = starter.string() +
                           " does not belong to Zarnwick and stays unchanged. Zarnwick therefore does not close the "
                           "system info borders in the terminal.";
  // A foreign starter still yields a component, but one without files. Its single note tells the
  // user why nothing is written.
  auto expect_foreign = [&](const char* what) {
    auto out = plan(fetch_draft());
    ASSERT_EQ(out.size(), 1u) << what;
    EXPECT_TRUE(out[0].files.empty()) << what;
    EXPECT_EQ(out[0].notes, (Notes{{"zarnwick_fetch", note, true}})) << what;
  };
  // The user's own script.
  make_executable(starter, "#!/bin/sh\nexec fastfetch --my-flags\n");
  EXPECT_TRUE(is_foreign_fetch_starter(starter, marker));
  expect_foreign("user script");
  // With the marker it counts as the system's own and is replaced.
  std::ofstream(marker) << "managed-by-zarnwick\n";
  // The file still holds the user's text, so the marker alone decides here.
  EXPECT_FALSE(is_foreign_fetch_starter(starter, marker));
  // A symbolic link is foreign with or without the marker: following it would overwrite the
  // file it points at.
  fs::remove(starter);
  const fs::path target = home.home() / "dotfiles/zarnwick-fetch";
  // The file behind the link carries the system's own opening comment. It must not help: being a
  // link outweighs both the content and the marker.
  home.write("dotfiles/zarnwick-fetch", "#!/bin/sh\n# Written by Zarnwick: closes the Fastfetch group boxes\n");
  fs::create_symlink(target, starter);
  EXPECT_TRUE(is_foreign_fetch_starter(starter, marker));
  expect_foreign("link with marker");
  fs::remove(marker);
  expect_foreign("link without marker");
  // A folder in its place.
  fs::remove(starter);
  fs::create_directory(starter);
  expect_foreign("folder");
  // fs::remove deletes a folder only when it is empty, as this one is. The path is then free for
  // the regular file below.
  fs::remove(starter);
  // The system's own script without a marker is recognised.
  make_executable(starter, *render_fetch_starter_script(program.string()));
  // The marker was removed further up, so the script is recognised by its content.
  EXPECT_FALSE(is_foreign_fetch_starter(starter, marker));
  // A path with nothing at it is not foreign, otherwise a first installation would be refused.
  EXPECT_FALSE(is_foreign_fetch_starter(bin / "missing", marker));
}

TEST_F(Starter, NotesWhenNoSourceCanBeFound) {
  Language en(true);
  std::vector<PlannedComponent> out;
  // A line break in the path leaves the renderer without a script, so this program exists and can
  // run but is no usable source.
  const fs::path newline_program = home.root() / "opt/a\nb";
  fs::create_directories(newline_program.parent_path());
  make_executable(newline_program, "#!/bin/sh\n");
  // A missing source is reported as a note and the call still succeeds, so it does not stop the
  // planning.
  ASSERT_TRUE(plan_fetch_starter(fetch_draft(), out, {.program = newline_program, .appimage = std::nullopt}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].notes[0].message, "The Fastfetch starter (zarnwick-fetch) was not found and could not be installed.");
  out.clear();
  ASSERT_TRUE(plan_fetch_starter(fetch_draft(), out,
                                 {.program = std::unexpected(lib::AppError::from_errno(ENOENT)), .appimage = std::nullopt}));
  // Only the start is compared, since the rest comes from the error passed in.
  EXPECT_TRUE(out[0].notes[0].message.starts_with("The Fastfetch starter (zarnwick-fetch) could not be installed: "));
  // An AppImage is named in the script.
  out.clear();
  const fs::path appimage = home.root() / "Zarnwick.AppImage";
  make_executable(appimage, "x");
  // Both sources are given, and the AppImage path wins over the program path.
  ASSERT_TRUE(plan_fetch_starter(fetch_draft(), out, {.program = program, .appimage = appimage.string()}));
  EXPECT_EQ(std::get<adapters::managed::WriteWithMode>(out[0].files.back().desired).content,
            *render_fetch_starter_script(appimage.string()));
}

}  // namespace
}  // namespace zarnwick::apply
