// The light/dark pair: its file, the desktop's scheme from kdeglobals and gsettings, and the
// three commands through the dispatcher.
#include "library/theme_pair/theme_pair.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::library::theme_pair {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// Checks the light/dark pair from its stored file up to the commands that read, save and switch
// it. The helpers feed the two places a scheme can come from: kdeglobals is written as a file,
// while gsettings is a fake program that prints a prepared text and logs its calls. Detection is
// tested for each source alone, then for the order in which they are asked, and last as part of
// the command replies. A refused command shows up as a string that starts with "!". Designs must
// be stored before a pair can link them.
class ThemePair : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    // Unset, so that the desktop of the machine running the tests does not decide which source is
    // asked first.
    home_.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
  }
  fs::path pair_file() const { return data() / "theme_pair.json"; }
  void kdeglobals(const std::string& text) { home_.write(".config/kdeglobals", text); }
  // Both steps belong together: the text is put in a file named after the key, and the variable
  // tells the fake program which folder to look in.
  void gsettings_prints(const std::string& text) {
    home_.write("gsettings/color-scheme", text);
    home_.set_env("FAKE_GSETTINGS_DIR", (home_.home() / "gsettings").string());
  }
  // The name is built from the id, so the design "nacht" is called "Nacht nacht" in the switch
  // test.
  void store_my_design(const std::string& id) {
    auto d = design::document::new_empty_design(id, "Nacht " + id);
    d.global.palette.name = "Nacht";
    ASSERT_TRUE(design::store::store_design(d));
  }
};

TEST_F(ThemePair, FileReadingAndDamage) {
  struct Case {
    std::string text;
    std::optional<StoredPair> pair;  // nothing: damaged
  };
  // Absent keys are filled in as null and false, and unknown keys are ignored. A repeated key,
  // empty text, a second document after the first, a value of the wrong type, null for the flag or
  // a list at the top each make the whole file damaged.
  const std::vector<Case> cases = {
      {R"({"follow_system": true})", StoredPair{std::nullopt, std::nullopt, true}},
      {R"( {"light_design_id": "a", "dark_design_id": null, "x": [1]} )", StoredPair{"a", std::nullopt, false}},
      {R"({"light_design_id": "a", "light_design_id": "b"})", std::nullopt},
      {"", std::nullopt},
      {R"({} {})", std::nullopt},
      {R"({"light_design_id": 5})", std::nullopt},
      {R"({"follow_system": null})", std::nullopt},
      {R"([null, null, true])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    home_.write(".local/share/zarnwick/theme_pair.json", c.text);
    auto read = load_theme_pair(pair_file());
    if (c.pair) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, *c.pair);
    } else {
      zarnwick::test::LanguageScope lang(true);
      EXPECT_EQ(load_theme_pair(pair_file()).error(), "The light/dark pair file is damaged");
      // The inner scope takes over from the English one, and the file is read again because the
      // message is worded when the error is made.
      zarnwick::test::LanguageScope de(false);
      EXPECT_EQ(load_theme_pair(pair_file()).error(), "Die Datei des Hell/Dunkel-Paars ist beschädigt");
    }
  }
  // A missing file is not an error but an empty pair. A folder in its place cannot be read and
  // gets a different message from damaged content.
  fs::remove(pair_file());
  EXPECT_EQ(load_theme_pair(pair_file()).value(), StoredPair{});
  fs::create_directories(pair_file());
  zarnwick::test::LanguageScope lang(true);
  EXPECT_TRUE(load_theme_pair(pair_file()).error().starts_with("The light/dark pair could not be read: "));
}

TEST_F(ThemePair, KdeglobalsFromBreezeAndNumbers) {
  const fs::path dark = zarnwick::test::installed_sample("/usr/share/color-schemes/BreezeDark.colors", "kde-style-breeze");
  const fs::path light = zarnwick::test::installed_sample("/usr/share/color-schemes/BreezeLight.colors", "kde-style-breeze");
  kdeglobals(zarnwick::test::read_file(dark));
  EXPECT_EQ(kde_color_scheme(), "dark");
  kdeglobals(zarnwick::test::read_file(light));
  EXPECT_EQ(kde_color_scheme(), "light");
  // The scheme follows the sum 299r + 587g + 114b, light from 128000 up: 49,54,59 gives 53075,
  // dark, and 239,240,241 gives 239815, light. A window colour outranks the scheme names, but four
  // numbers are no colour, so that case falls back to ColorScheme. A number that cannot be taken
  // is left out: 4294967296,0,0,0 leaves 0,0,0, dark, while -1,0,0 leaves two, unknown.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[Colors:Window]\nBackgroundNormal=49,54,59\n", "dark"},
      {"[Colors:Window]\r\n  BackgroundNormal = 239, 240, 241 \r\n", "light"},
      {"[Colors:Window]\nBackgroundNormal=300,300,300\n", "light"},
      {"[Colors:Window]\nBackgroundNormal=+0,218,0\n", "dark"},  // 127966
      {"[Colors:Window]\nBackgroundNormal=239,240,241,255\n[General]\nColorScheme=BreezeDark\n", "dark"},
      {"[Colors:Window]\nBackgroundNormal=239,240,241\n[KDE]\nLookAndFeelPackage=org.kde.breezedark.desktop\n", "light"},
      {"[KDE]\nLookAndFeelPackage=org.kde.BREEZEDARK.desktop\n", "dark"},
      {"[General]\nColorScheme=BreezeLight\n", "light"},
      {"[General]\nColorScheme=Breeze\n", "unknown"},
      {"[Colors:View]\nBackgroundNormal=0,0,0\n", "unknown"},
      {"[Colors:Window]\nBackgroundNormal=-1,0,0\n", "unknown"},
      {"[Colors:Window]\nBackgroundNormal=4294967296,0,0,0\n", "dark"},
      {"\xff\xfe", "unknown"},
  };
  for (const auto& [text, want] : cases) {
    kdeglobals(text);
    EXPECT_EQ(kde_color_scheme(), want) << text;
  }
}

// Solves the sum for blue and takes the first whole result from 0 to 255. That is 1,189,147: 299 +
// 110943 + 16758 = 128000, light. One step less green gives 127413, dark.
TEST_F(ThemePair, KdeglobalsBoundaryIsLight) {
  // The first colour whose weighted sum is exactly 128000, and the one just below it.
  for (std::uint32_t r = 0; r < 256; ++r)
    for (std::uint32_t g = 0; g < 256; ++g) {
      // Signed arithmetic is needed, since bright red and green pairs push the rest below zero and
      // an unsigned value would wrap to a large number.
      const std::int64_t rest = 128000 - 299 * static_cast<std::int64_t>(r) - 587 * static_cast<std::int64_t>(g);
      if (rest < 0 || rest % 114 != 0 || rest / 114 > 255) continue;
      kdeglobals(fmt::format("[Colors:Window]\nBackgroundNormal={},{},{}\n", r, g, rest / 114));
      EXPECT_EQ(kde_color_scheme(), "light");
      // With g at 0 nothing is subtracted, as the unsigned value would wrap; the dark check below
      // is skipped in that case too.
      kdeglobals(fmt::format("[Colors:Window]\nBackgroundNormal={},{},{}\n", r, g - (g > 0 ? 1 : 0), rest / 114));
      if (g > 0) EXPECT_EQ(kde_color_scheme(), "dark");
      // One colour is enough; FAIL is reached only when the loops end without finding any.
      return;
    }
  FAIL() << "no colour with the exact sum";
}

TEST_F(ThemePair, KdeglobalsFifoOrHugeFileIsUnknownWithoutHanging) {
  fs::create_directories(home_.config());
  const fs::path path = home_.config() / "kdeglobals";
  // Nobody writes to this FIFO, so an ordinary open for reading would never return.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kde_color_scheme(), "unknown");
  fs::remove(path);
  std::string huge = "[General]\nColorScheme=BreezeDark\n";
  // The text starts with a complete, valid scheme entry and is then padded to 33 bytes over 8 MiB,
  // so it is the size that makes the answer unknown.
  huge.append(8 * 1024 * 1024, '#');
  kdeglobals(huge);
  EXPECT_EQ(kde_color_scheme(), "unknown");
}

TEST_F(ThemePair, GsettingsAnswers) {
  // Single and double quotes are both accepted, and so is a missing line end. 'default' counts as
  // light, while an unfamiliar word or invalid bytes give no answer.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'prefer-dark'\n", "dark"}, {"'default'\n", "light"}, {"\"prefer-light\"", "light"},
      {"'something'\n", "unknown"}, {"\xff\n", "unknown"},
  };
  for (const auto& [out, want] : cases) {
    gsettings_prints(out);
    EXPECT_EQ(gnome_color_scheme(), want) << out;
  }
  EXPECT_NE(home_.read_fake_log().find("gsettings get org.gnome.desktop.interface color-scheme"), std::string::npos);
  home_.set_env("FAKE_GSETTINGS_MODE", "fail");
  EXPECT_EQ(gnome_color_scheme(), "unknown");
  home_.set_env("FAKE_GSETTINGS_MODE", "hang");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(gnome_color_scheme(), "unknown");
  const auto took = std::chrono::steady_clock::now() - start;
  // A lower bound only: the call must really have waited for the hanging program and not failed at
  // once.
  EXPECT_GE(took, std::chrono::milliseconds(800));
  int status = 0;
  // With WNOHANG a running child would give 0 and a finished but unreaped one its process id. Only
  // a process without children gets -1 with ECHILD.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // killed and reaped: no child left
  EXPECT_EQ(errno, ECHILD);
  // Comes last because it hides the fake program as well: a gsettings that cannot be started
  // counts as unknown.
  home_.set_env("PATH", "/nonexistent");
  EXPECT_EQ(gnome_color_scheme(), "unknown");
}

TEST_F(ThemePair, DesktopDecidesWhoIsAskedFirst) {
  // The two sources are set to disagree, dark from KDE and light from gsettings, so the result
  // tells which one was asked first.
  kdeglobals("[Colors:Window]\nBackgroundNormal=49,54,59\n");
  gsettings_prints("'default'\n");
  // Case does not matter, and KDE or plasma anywhere in the list beats GNOME. Without a desktop
  // name, KDE goes first too.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"ubuntu:GNOME", "light"}, {"gnome", "light"}, {"KDE", "dark"}, {"GNOME:KDE", "dark"},
      {"gnome:plasma", "dark"},  {std::nullopt, "dark"}, {"", "dark"},
  };
  for (const auto& [desktop, want] : cases) {
    home_.set_env("XDG_CURRENT_DESKTOP", desktop);
    EXPECT_EQ(detect_system_color_scheme(), want) << desktop.value_or("<unset>");
  }
  // KDE without an answer: GNOME is asked after it, and the log shows that it was.
  kdeglobals("[General]\nColorScheme=Breeze\n");
  home_.set_env("XDG_CURRENT_DESKTOP", "KDE");
  // The cases above have already called gsettings, so the log is cleared to make sure the entry
  // found below comes from this call.
  fs::remove(home_.fake_log());
  EXPECT_EQ(detect_system_color_scheme(), "light");
  EXPECT_NE(home_.read_fake_log().find("gsettings get"), std::string::npos);
  // GNOME first and without an answer: KDE decides.
  kdeglobals("[Colors:Window]\nBackgroundNormal=49,54,59\n");
  gsettings_prints("'other'\n");
  home_.set_env("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_EQ(detect_system_color_scheme(), "dark");
  // KDE first with an answer: gsettings is not started.
  home_.set_env("XDG_CURRENT_DESKTOP", "KDE");
  // Cleared again, since this time the proof is that no gsettings entry appears.
  fs::remove(home_.fake_log());
  EXPECT_EQ(detect_system_color_scheme(), "dark");
  EXPECT_EQ(home_.read_fake_log().find("gsettings"), std::string::npos);
}

TEST_F(ThemePair, GetAndSaveThroughTheDispatcher) {
  kdeglobals("[Colors:Window]\nBackgroundNormal=49,54,59\n");
  EXPECT_EQ(run("v2_get_theme_pair", Json::object()),
            (Json{{"light_design_id", nullptr}, {"dark_design_id", nullptr}, {"follow_system", false},
                  {"detected_system_scheme", "dark"}}));
  store_my_design("tag");
  store_my_design("nacht");
  // Ids are trimmed before they are looked up, and one of blanks only is stored as null, not
  // refused.
  Json saved = run("v2_save_theme_pair", {{"lightDesignId", "  tag "}, {"darkDesignId", "   "}, {"followSystem", true}});
  EXPECT_EQ(saved, (Json{{"light_design_id", "tag"}, {"dark_design_id", nullptr}, {"follow_system", true},
                         {"detected_system_scheme", "dark"}}));
  // Pins the exact bytes, with two-space indentation and no final line end. The detected scheme is
  // part of the reply but not of the file, as it is worked out on each call.
  EXPECT_EQ(zarnwick::test::read_file(pair_file()),
            "{\n  \"light_design_id\": \"tag\",\n  \"dark_design_id\": null,\n  \"follow_system\": true\n}");
  EXPECT_EQ(run("v2_get_theme_pair", Json::object())["light_design_id"], "tag");

  // Reserved, unknown and invalid ids are refused and nothing is written.
  home_.write(".local/share/zarnwick/designs/tl-1.json", "{}");
  home_.write(".local/share/zarnwick/designs/autosave.json", "{}");
  const std::string before = zarnwick::test::read_file(pair_file());
  zarnwick::test::LanguageScope lang(true);
  for (const std::string id : {"tl-1", "autosave", "gone", "a b"}) {
    Json refused = run("v2_save_theme_pair", {{"lightDesignId", "tag"}, {"darkDesignId", id}, {"followSystem", false}});
    EXPECT_EQ(refused, Json("!The dark design '" + id + "' does not exist in 'My drafts'")) << id;
  }
  zarnwick::test::LanguageScope de(false);
  EXPECT_EQ(run("v2_save_theme_pair", {{"lightDesignId", "gone"}, {"followSystem", false}}),
            Json("!Das helle Design „gone“ existiert nicht in „Meine Entwürfe“"));
  // One comparison at the end covers all five refused saves. Four of them paired the bad id with a
  // valid light one, so no half of a pair was stored either.
  EXPECT_EQ(zarnwick::test::read_file(pair_file()), before);
}

TEST_F(ThemePair, SwitchThroughTheDispatcher) {
  store_my_design("nacht");
  // Only the dark side is linked; the light id is left out on purpose for the refusals that
  // follow.
  ASSERT_EQ(run("v2_save_theme_pair", {{"darkDesignId", "nacht"}, {"followSystem", false}})["dark_design_id"], "nacht");
  {
    zarnwick::test::LanguageScope lang(true);
    // The mode must match exactly, capitals included, and it is checked before the link: no light
    // design is linked either, yet the message is about the mode.
    EXPECT_EQ(run("v2_switch_theme_pair", {{"mode", "Light"}, {"terminalId", "kitty"}}),
              Json("!Invalid mode 'Light' (allowed: light, dark)"));
    EXPECT_EQ(run("v2_switch_theme_pair", {{"mode", "light"}, {"terminalId", "kitty"}}),
              Json("!No light design is linked yet"));
  }
  {
    zarnwick::test::LanguageScope lang(false);
    EXPECT_EQ(run("v2_switch_theme_pair", {{"mode", "LIGHT"}, {"terminalId", "kitty"}}),
              Json("!Ungültiger Modus „LIGHT“ (erlaubt: light, dark)"));
    EXPECT_EQ(run("v2_switch_theme_pair", {{"mode", "light"}, {"terminalId", "kitty"}}),
              Json("!Es ist noch kein helles Design verknüpft"));
  }
  Json loaded = run("v2_switch_theme_pair", {{"mode", "dark"}, {"terminalId", "kitty"}});
  ASSERT_TRUE(loaded.is_object()) << loaded.dump();
  EXPECT_EQ(loaded["id"], "nacht");
  EXPECT_EQ(loaded["name"], "Nacht nacht");
  // Switching also replaces the working draft, not only the reply.
  EXPECT_EQ(stored().name, "Nacht nacht");

  // The pair still names the deleted design, so the link exists but leads nowhere; that has its
  // own message, apart from "not linked yet".
  fs::remove(data() / "designs" / "nacht.json");
  zarnwick::test::LanguageScope lang(true);
  EXPECT_EQ(run("v2_switch_theme_pair", {{"mode", "dark"}, {"terminalId", "kitty"}}),
            Json("!The linked dark design no longer exists. Choose another one in the light/dark pair and save the "
                 "pair."));
}

}  // namespace
}  // namespace zarnwick::library::theme_pair
