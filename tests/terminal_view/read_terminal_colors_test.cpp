// The live/draft view of a terminal against files in a throw-away home, reached through the
// dispatcher.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "adapters/fastfetch/generate_config.hpp"
#include "design/model/color.hpp"
#include "lib/lang_guard.hpp"
#include "platform/json/json.hpp"
#include "workbench/draft/draft_support.hpp"
#include "workbench/live/live_prompt.hpp"

namespace zarnwick::terminal_view {
namespace {

namespace fs = std::filesystem;
using design::document::DesignModel;
using design::model::ColorRgb;
using design::model::LayoutItem;
using design::model::PaletteRole;
using commands::Json;

// The user's global prompt differs from the terminal's own one, which must win.
constexpr const char* kGlobalStarship = "format = \"$time$character\"\n";
// The terminal's own fastfetch configuration, also to win over the user's.
constexpr const char* kTerminalFastfetch = R"(// kitty's own
{
  "logo": "debian_small",
  "display": {"separator": ": "},
  "modules": [
    {"type": "os", "key": "\uf17c OS", "keyColor": "#89B4FA"},
    {"type": "kernel", "key": "Kernel"},
    "break",
    {"type": "memory", "outputColor": "#a6e3a1"},
  ],
})";
// Differs from the terminal's own configuration in both values the tests look at: this one gives
// no logo and the module cpu, the other a logo and os, kernel, break, memory. The result therefore
// shows which of the two was read.
constexpr const char* kGlobalFastfetch = R"({"logo": "none", "modules": ["cpu"]})";

// The expected output lies in the source tree and not in the temporary home, so a regenerated one
// lands where it can be compared and kept.
fs::path golden(std::string_view name) { return zarnwick::test::source_dir() / "tests/terminal_view/golden" / name; }

// Builds one prompt entry. Without a colour the background keeps the default of LayoutItem.
LayoutItem item(std::string module, std::optional<ColorRgb> bg = std::nullopt) {
  LayoutItem i;
  i.module = std::move(module);
  if (bg) i.bg = *bg;
  return i;
}

// A current draft for kitty with colours, font, a prompt of its own and a kitty padding.
DesignModel kitty_draft() {
  DesignModel d = design::document::new_empty_design("d", "Draft");
  auto& roles = d.global.palette.roles;
  // Appears in the view as draft_bg "#1e1e2e", two lower-case hex digits for each channel.
  roles[PaletteRole::Background] = ColorRgb{0x1e, 0x1e, 0x2e};
  roles[PaletteRole::Foreground] = ColorRgb{0xcd, 0xd6, 0xf4};
  d.global.font.family = "DejaVu Sans Mono";
  d.global.font.size = 12.5f;
  d.global.cursor.shape = design::model::CursorShape::Beam;
  design::model::StarshipLayout layout;
  // directory stands here twice with different backgrounds, so the view has to cope with a
  // repeated segment. nodejs is a module the view lists under protected_modules when the live
  // prompt holds it.
  layout.lines = {{item("username"), item("directory", ColorRgb{0x11, 0x22, 0x33}),
                   item("directory", ColorRgb{0x44, 0x55, 0x66}), item("nodejs"), item("character")}};
  layout.right_prompt = "$time";
  d.global.prompt.layout = layout;
  d.global.logo.line_colors = {ColorRgb{0xff, 0x00, 0x80}};
  // The padding belongs to the assignment for kitty and not to the global part of the design, so
  // it reaches the view only if the overrides of the viewed terminal are taken into account.
  design::document::TerminalAssignment kitty;
  kitty.terminal_id = "kitty";
  kitty.overrides.padding = design::model::WindowPadding{6, 4};
  d.terminal_assignments.push_back(kitty);
  // Marks kitty as the terminal this draft is meant for; each draft stored by these tests carries
  // the entry.
  d.extra["v2_target_terminal"] = "kitty";
  return d;
}

// Prepares a home in which prompt and fastfetch each exist twice, once for the user and once for
// kitty alone. A test stores a draft if it needs one, changes single files, and then asks for the
// view through the command. kitty.conf is left out on purpose: a test that wants the terminal's
// own values calls with_kitty_conf() first.
class ReadTerminalColors : public workbench::test::DraftCommandTest {
 protected:
  // The base class goes first, because the lines after it already write into the home and its
  // environment.
  void SetUp() override {
    DraftCommandTest::SetUp();
    // Fixes the shell, so the result does not depend on the one used by whoever runs the tests.
    home_.set_env("SHELL", "/bin/bash");
    home_.write(".config/starship.toml", kGlobalStarship);
    home_.write(".config/zarnwick/terminals/kitty/starship.toml",
                zarnwick::test::read_file(zarnwick::test::source_dir() / "tests/workbench/draft/fixtures/starship.toml"));
    // The text holds a comment line and trailing commas, which strict JSON forbids, so reading it
    // takes a parser that accepts both.
    home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", kTerminalFastfetch);
    home_.write(".config/fastfetch/config.jsonc", kGlobalFastfetch);
  }
  void with_kitty_conf() { home_.write(".config/kitty/kitty.conf", zarnwick::test::read_file(zarnwick::test::kitty_example_conf())); }
  // The reply is an object on success and a text starting with "!" on refusal. That is why the
  // tests assert is_object() before they look up a member.
  Json view(std::string id = "kitty") { return run("v2_read_terminal_colors", {{"terminalId", id}}); }
};

TEST_F(ReadTerminalColors, WholeViewOfKittyWithDebiansExampleConfiguration) {
  with_kitty_conf();
  store(kitty_draft());
  // Taken before the call, as the comparison at the end needs the stored text from before the view
  // was read.
  const std::string before = autosave_text();
  // Spaces and capitals around the id must not matter; the refusal test shows the same trimming
  // and lower-casing in its message.
  const Json got = view(" KITTY ");
  ASSERT_TRUE(got.is_object()) << got.dump();
  const std::string text = got.dump(2) + "\n";
  // With ZW_WRITE_GOLDEN set, the expected output is replaced first and the comparison below then
  // passes by itself, so the changed golden has to be read by hand. The temporary stream is closed
  // at the end of this statement, before the text is read back.
  if (std::getenv("ZW_WRITE_GOLDEN")) std::ofstream(golden("kitty_view.json")) << text;
  EXPECT_EQ(text, zarnwick::test::read_file(golden("kitty_view.json")));
  // Read only: the draft stays as it was.
  EXPECT_EQ(autosave_text(), before);
}

// No draft is stored here. prompt_order, protected_modules and draft_prompt must then describe the
// live prompt, so that an editor has something to start from.
TEST_F(ReadTerminalColors, WithoutDraftTheEditorValuesComeFromTheLivePrompt) {
  with_kitty_conf();
  const Json got = view();
  ASSERT_TRUE(got.is_object()) << got.dump();
  // Every draft value is null or empty, but the animation state and the prompt details.
  for (auto it = got.begin(); it != got.end(); ++it) {
    const std::string& key = it.key();
    // Live values and the members without a prefix are not the subject here, and the two named
    // members are filled even without a draft.
    if (!key.starts_with("draft_") || key == "draft_animation" || key == "draft_prompt") continue;
    const Json& v = it.value();
    // false counts as empty because flags such as draft_dirty are never null.
    const bool empty = v.is_null() || v == Json::array() || v == Json::object() || v == Json(false);
    EXPECT_TRUE(empty) << key << " = " << v.dump();
  }
  // The terminal's own starship.toml: user, dir, git, the foreign nodejs and the input symbol.
  EXPECT_EQ(got["prompt_order"], Json({"user", "dir", "git", "nodejs"}));
  // nodejs stays in prompt_order to keep its place, but it is named here and left out of
  // live_segments.
  EXPECT_EQ(got["protected_modules"], Json({"nodejs"}));
  EXPECT_EQ(got["live_segments"], Json({"user", "dir", "git"}));
  // The module keeps its Starship name username here, while the segment lists call it user.
  EXPECT_EQ(got["draft_prompt"]["rules"], Json::parse(R"([{"module": "username", "show": null, "min_seconds": null}])"));
  EXPECT_FALSE(got["draft_dirty"].get<bool>());
  // Looking at a terminal must not create a draft as a side effect.
  EXPECT_FALSE(fs::exists(autosave()));
}

// SetUp writes no kitty.conf and this test does not add one, so whatever would be read from it has
// to be null and not a guessed default.
TEST_F(ReadTerminalColors, WithoutConfigurationTheTerminalValuesAreNull) {
  store(kitty_draft());
  const Json got = view();
  ASSERT_TRUE(got.is_object()) << got.dump();
  EXPECT_FALSE(got["config_found"].get<bool>());
  for (const char* key : {"live_bg", "live_fg", "live_font_family", "live_font_size", "live_cursor_style",
                          "live_opacity", "live_blur", "live_cursor_blink", "live_hide_decorations",
                          "live_line_height_percent", "live_letter_spacing_px", "live_cursor_trail",
                          "live_background_image"})
    EXPECT_TRUE(got[key].is_null()) << key << " = " << got[key].dump();
  // The prompt is still read, and the draft's own values make it dirty.
  EXPECT_EQ(got["live_segments"], Json({"user", "dir", "git"}));
  // The draft's side does not depend on the terminal's configuration: with no live background to
  // compare with, the draft's own still counts as a change.
  EXPECT_EQ(got["draft_bg"], Json("#1e1e2e"));
  EXPECT_TRUE(got["draft_dirty"].get<bool>());
}

// The cases share one home and each starts from what the previous one left, so their order
// matters. Step by step the terminal's own file is removed, replaced by a broken one, replaced by
// a folder and removed again, while the user's file is broken and then deleted. A broken own file
// must not fall back to the user's: in the third case cpu would be the wrong answer, null is the
// right one.
TEST_F(ReadTerminalColors, LiveFetchValuesFromTheTerminalsFileOrElseTheUsers) {
  with_kitty_conf();
  const fs::path own = home_.config() / "zarnwick/terminals/kitty/fastfetch.jsonc";
  struct Case {
    std::string name;
    std::function<void()> prepare;
    Json show_logo, modules;
  };
  const std::vector<Case> cases = {
      {"the terminal's own file", [] {}, true, Json({"os", "kernel", "break", "memory"})},
      {"the user's configuration without a file of the terminal", [&] { fs::remove(own); }, false, Json({"cpu"})},
      {"an own file that cannot be imported leaves the values unset",
       [&] { home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", "[1, 2]"); }, nullptr, nullptr},
      {"an own file that cannot be read leaves them unset too",
       [&] { fs::remove(own), fs::create_directories(own); }, nullptr, nullptr},
      {"a user's configuration that cannot be imported",
       [&] { fs::remove_all(own), home_.write(".config/fastfetch/config.jsonc", "{"); }, nullptr, nullptr},
      {"no fastfetch configuration at all",
       [&] { fs::remove(home_.config() / "fastfetch/config.jsonc"); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const Json got = view();
    ASSERT_TRUE(got.is_object()) << got.dump();
    EXPECT_EQ(got["live_show_logo"], c.show_logo);
    EXPECT_EQ(got["live_sysinfo_modules"], c.modules);
    // The first two cases end here. For the others the remaining fetch values must be null as
    // well, so a failed import leaves no half-filled view.
    if (!c.modules.is_null()) continue;
    for (const char* key : {"live_show_sysinfo", "live_tree_prefixes", "live_align_gap", "live_item_labels",
                            "live_ff_extras", "live_group_box", "live_logo_small"})
      EXPECT_TRUE(got[key].is_null()) << key << " = " << got[key].dump();
  }
}

// The draft holds nothing but the image logo, so draft_dirty depends on that logo alone.
TEST_F(ReadTerminalColors, AnImageLogoIsDirtyUnlessTheLiveOneShowsTheSamePath) {
  DesignModel d = design::document::new_empty_design("d", "Draft");
  d.extra["v2_target_terminal"] = "kitty";
  d.global.fastfetch.layout.emplace();
  // Path, width and type equal those of the first case below, which therefore counts as unchanged.
  d.global.fastfetch.layout->logo = design::sysinfo::FetchLogoImage{"/home/u/logo.png", 30, "kitty"};
  store(d);
  const std::pair<const char*, bool> cases[] = {
      {R"({"logo": {"type": "kitty", "source": "/home/u/logo.png", "width": 30}})", false},
      {R"({"logo": {"type": "kitty", "source": "/home/u/other.png", "width": 30}})", true},
      {R"({"logo": "debian"})", true},
  };
  for (const auto& [config, dirty] : cases) {
    // Replaces the configuration in each pass, while the stored draft stays the same.
    home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", config);
    const Json got = view();
    ASSERT_TRUE(got.is_object()) << got.dump();
    EXPECT_EQ(got["draft_dirty"], dirty) << config << "\n" << got.dump();
  }
}

// A look taken over holds an accent but no prompt: the accent then shows nowhere.
TEST_F(ReadTerminalColors, AnAccentWithoutAPromptOfTheDraftsIsNoChange) {
  with_kitty_conf();
  // Apart from the target terminal the accent is the only thing set, so a dirty draft could come
  // from nowhere else.
  DesignModel d = design::document::new_empty_design("d", "Draft");
  d.extra["v2_target_terminal"] = "kitty";
  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{0x34, 0x65, 0xa4};
  store(d);
  EXPECT_FALSE(view()["draft_dirty"].get<bool>());
  // With a prompt of its own the draft's accent is its symbol's colour, which the live one is not.
  d.global.prompt.layout = design::model::StarshipLayout{};
  d.global.prompt.layout->lines = {{item("character")}};
  store(d);
  // Reduces the live prompt to the same single module as the draft's, so that the prompts do not
  // differ in their segments and the accent decides.
  home_.write(".config/zarnwick/terminals/kitty/starship.toml", "format = \"$character\"\n");
  EXPECT_TRUE(view()["draft_dirty"].get<bool>());
}

// Renders a framed layout with the generator and reads it back through the view. Drawing and
// recognising frames have to agree, so a change to how frames are drawn must be matched on the
// reading side.
TEST_F(ReadTerminalColors, LiveGroupFramesComeFromTheFramedLayout) {
  // Frames as a design draws them (a title longer than a design holds would make them the
  // user's own rows).
  design::sysinfo::FetchLayout framed;
  // break separates the groups: cpu and gpu come under the first title, os and kernel under the
  // second.
  for (const char* m : {"cpu", "gpu", "break", "os", "kernel"}) framed.items.push_back(design::sysinfo::new_fetch_item(m));
  framed.group_box = design::sysinfo::GroupBoxStyle::ConnectedRounded;
  framed.group_titles = {"Hardware", "Software"};
  const auto written = adapters::fastfetch::render_fetch_config_text(std::nullopt, framed, std::nullopt);
  ASSERT_TRUE(written);
  home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", written->config_text);
  const Json got = view();
  ASSERT_TRUE(got.is_object()) << got.dump();
  EXPECT_EQ(got["live_group_box"], "connected_rounded");
  ASSERT_TRUE(got["live_group_titles"].is_array()) << got.dump();
  EXPECT_EQ(got["live_group_titles"][0], "Hardware");
}

// Covers two refusals: an unknown terminal, and a stored draft with a newer schema.
TEST_F(ReadTerminalColors, RefusalsInBothLanguagesChangeNothing) {
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // The message names xterm for the input " XTerm ", so the id is trimmed and lower-cased before
    // it is looked up and reported.
    EXPECT_EQ(view(" XTerm "), Json(english ? "!Unknown terminal: xterm" : "!Unbekanntes Terminal: xterm"));
  }
  // A draft of a newer version is reported, never removed.
  home_.write(".local/share/zarnwick/autosave_draft.json", R"({"schema_version": 2, "id": "n", "name": "N"})");
  const std::string newer = autosave_text();
  // English has to be set again, because the scopes of the loop have ended and the test searches
  // for an English word.
  zarnwick::test::LanguageScope lang(true);
  const Json got = view();
  ASSERT_TRUE(got.is_string());
  EXPECT_TRUE(got.get<std::string>().starts_with("!")) << got.dump();
  EXPECT_NE(got.get<std::string>().find("newer"), std::string::npos) << got.dump();
  EXPECT_EQ(autosave_text(), newer);
}

}  // namespace
}  // namespace zarnwick::terminal_view
