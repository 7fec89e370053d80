// The WezTerm adapter: Lua strings, the loader block and where it goes, the managed file, the
// readers, turning off, and lua5.4 evaluating what was written with a stand-in wezterm module.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/terminal_rules.hpp"
#include "adapters/terminator/support.hpp"
#include "adapters/wezterm/wezterm.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::wezterm {
namespace {

using terminator::testing::crlf;
using terminator::testing::LanguageGuard;
using terminator::testing::rgb;
using terminator::testing::write_text;

// Tests the WezTerm adapter from small text functions up to files on disk. Lua quoting, value
// parsing and the search for the final return are checked on plain strings; the fixture tests then
// let the adapter plan changes in a temporary home, and the fixture's apply writes them out so
// that a later call can read, repeat or remove them. full_request, the golden files and kEvaluated
// describe the same settings and have to change together. Where lua5.4 is installed it also runs
// written files, so they must be valid Lua as well as the expected text.
std::string data_file(const std::string& relative) {
  return test::read_file(test::source_dir() / "tests/adapters/wezterm" / relative);
}

// These values have to survive a round trip, because ReadsBackWhatItWrote expects an equal request
// back. Letter spacing is the delicate one, since the file stores it relative to the font size: 2
// px at 10 pt become 2 / (10 × 0.8) = 0.25 extra, written as cell_width 1.25, and 0.25 × 8 gives 2
// px again.
TerminalApplyRequest full_request() {
  TerminalApplyRequest r;
  r.terminal_id = "wezterm";
  r.font_family = "JetBrains Mono";
  r.font_size = 10.0f;
  r.line_height_percent = 120;
  r.letter_spacing_px = 2;
  r.cursor_shape = "beam";
  r.cursor_blink = true;
  r.background_opacity = 0.85f;
  r.padding = design::model::WindowPadding{12, 8};
  r.hide_decorations = true;
  TerminalColors c;
  c.name = "Default Dark";
  c.foreground = rgb(0xf8f8f2);
  c.background = rgb(0x282a36);
  c.cursor = rgb(0xf8f8f0);
  c.cursor_text = rgb(0x282a36);
  c.selection_background = rgb(0x44475a);
  c.selection_foreground = rgb(0xffffff);
  // The first eight entries go into the Lua list ansi, the last eight into brights. Lua counts
  // from 1, so ansi1 in the evaluated output is index 0 here (#21222c) and brights8 is index 15
  // (#ffffff).
  const unsigned ansi[16] = {0x21222c, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xbd93f9, 0xff79c6, 0x8be9fd, 0xf8f8f2,
                             0x6272a4, 0xff6e6e, 0x69ff94, 0xffffa5, 0xd6acff, 0xff92df, 0xa4ffff, 0xffffff};
  for (int i = 0; i < 16; ++i) c.ansi[i] = rgb(ansi[i]);
  r.colors = c;
  return r;
}

// An empty result means that no interpreter was found; run_lua turns it into nullopt.
std::string lua_program() { return system::process::find_executable("lua5.4").value_or(""); }

// What lua5.4 prints running `script` with `args`; nothing (test skipped) without lua5.4.
std::optional<std::string> run_lua(const std::vector<std::string>& args) {
  const auto lua = lua_program();
  if (lua.empty()) return std::nullopt;
  auto run = system::process::run_captured(lua, args, {}, 1 << 16, std::chrono::seconds(20));
  // A non-zero exit is recorded as a failure with Lua's own error text. It has to be EXPECT,
  // because ASSERT returns void and does not compile in a function with a result.
  EXPECT_TRUE(run && run->success) << (run ? run->stderr_text : system::process::describe_run_failure(run.error()));
  // A run that could not be started gives an empty string and not nullopt, so the caller does not
  // mistake it for a missing interpreter.
  if (!run) return std::string();
  return run->stdout_text;
}

TEST(WeztermLua, QuotedStringsEvaluateToTheSameBytes) {
  // Each pair holds the raw bytes and the Lua literal expected for them. Control bytes without a
  // short escape become three decimal digits, 0x7f for example \127, and the C1 character U+0085
  // is escaped byte by byte as \194\133; other UTF-8 text stays readable. Three digits matter
  // because Lua would take a digit that follows a shorter escape as part of it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"tab\tnl\ncr\r", "\"tab\\tnl\\ncr\\r\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("\x01x\x7f", 3), "\"\\001x\\127\""},
      {"C1 \xc2\x85", "\"C1 \\194\\133\""},
      {"Fïra Cödé ✓", "\"Fïra Cödé ✓\""},
  };
  std::string script;
  std::string expected_output;
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(lua_quote_string(text), quoted);
    // Lua undoes the quoting and must print the original bytes. The '|' after each text keeps the
    // cases apart in the joined output.
    script += "io.write(" + lua_quote_string(text) + ", '|')\n";
    expected_output += text + "|";
  }
  test::TempHome home;
  const auto file = home.write("quote.lua", script);
  // The literals were already compared in the loop above, so a skip here loses just the evaluation
  // by Lua.
  if (auto out = run_lua({file.string()})) EXPECT_EQ(*out, expected_output);
  else GTEST_SKIP() << "lua5.4 not installed";
}

TEST(WeztermLua, ParsersOfValues) {
  // One quoted literal is read after leading blanks and the rest of the line is ignored.
  // Expressions are not evaluated: 'x' .. 'y' gives x. Without a closing quote or without quotes
  // there is no value.
  const std::vector<std::pair<std::string, std::optional<std::string>>> strings = {
      {"  \"Fira Code\"),", "Fira Code"}, {"'a\\tb\\n\\\\\\'c'", "a\tb\n\\'c"}, {"\"open", std::nullopt},
      {"bare", std::nullopt},             {"'x' .. 'y'", "x"},
  };
  for (const auto& [text, expected] : strings) EXPECT_EQ(lua_parse_string(text), expected) << text;

  // The result is a 16-bit number, so 70000 (above 65535) must give nothing instead of wrapping
  // round to 4464. A number in quotes is accepted, another key or a ':' in place of '=' is not.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::uint16_t>>> numbers = {
      {"{ left = 12, right = 12, top = 8 }", "left", 12}, {"{ left = 12, top = '8' }", "top", 8},
      {"{ left = 70000 }", "left", std::nullopt},          {"{ left = x }", "left", std::nullopt},
      {"{ right = 1 }", "left", std::nullopt},             {"{ left: 1 }", "left", std::nullopt},
  };
  for (const auto& [text, key, expected] : numbers) EXPECT_EQ(lua_table_number(text, key), expected) << text;
}

TEST(WeztermMain, FinalReturnFinder) {
  // The expected pair is the line index, counted from 0, and the name of the returned variable.
  // Semicolons, comments and blank lines may follow the return, but no further statement. A table
  // or a call is refused because it leaves no variable name for the loader block to work with.
  const std::vector<std::pair<std::string, std::optional<std::pair<std::size_t, std::string>>>> cases = {
      {"local c = {}\nreturn config\n", std::pair<std::size_t, std::string>{1, "config"}},
      {"return config -- x;", std::pair<std::size_t, std::string>{0, "config"}},
      {"return cfg;;  \n-- after\n\n   \n", std::pair<std::size_t, std::string>{0, "cfg"}},
      {"return _c2", std::pair<std::size_t, std::string>{0, "_c2"}},
      {"return { font_size = 10 }\n", std::nullopt},
      {"return wezterm.config_builder()\n", std::nullopt},
      {"returnconfig\n", std::nullopt},
      {"return config\nprint(1)\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(wezterm_find_final_return(managed::split_text_lines(text)), expected) << text;
}

TEST(WeztermMain, LoaderBlockPlacement) {
  const std::string path = "/home/u/.config/wezterm/zarnwick.lua";
  // Empty text and text of blanks alone both count as a new file and give the complete golden
  // text, with its own return.
  EXPECT_EQ(*wezterm_main_text("", path), data_file("golden/new_wezterm.lua"));
  EXPECT_EQ(*wezterm_main_text(" \n\t\n", path), data_file("golden/new_wezterm.lua"));

  // The expected block is built for cfg, the name in the user's return line; a loader written for
  // a fixed name would not reach this table.
  const std::string block = *managed::upsert_managed_block("", "--", wezterm_loader_body("cfg", path));
  const std::string user = "local cfg = {}\ncfg.x = 1\n\nreturn cfg -- done;\n-- end\n";
  const auto inserted = wezterm_main_text(user, path);
  ASSERT_TRUE(inserted);
  // The block stands directly before the return, since Lua allows no statement after a return in
  // the same block. The comment behind the return and the line after it keep their place.
  EXPECT_EQ(*inserted, "local cfg = {}\ncfg.x = 1\n\n" + block + "return cfg -- done;\n-- end\n");
  EXPECT_EQ(*wezterm_main_text(*inserted, path), *inserted) << "applying again refreshes the block in place";
  // Insertion and removal must be exact opposites, down to the blank line before the block;
  // turning off relies on this to give the user's bytes back.
  EXPECT_EQ(managed::remove_managed_block(*inserted, "--"), user);

  const auto crlf_text = wezterm_main_text(crlf(user), path);
  ASSERT_TRUE(crlf_text);
  // A file with CRLF line ends gets the block with CRLF too, so the result has no mixed line ends.
  EXPECT_EQ(*crlf_text, crlf(*inserted));

  LanguageGuard english(true);
  const auto table = wezterm_main_text("local wezterm = require 'wezterm'\nreturn {\n  font_size = 10,\n}\n", path);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().text(),
            "wezterm.lua does not end with 'return <variable>' (for example 'return config'). Zarnwick only includes "
            "its file safely there and therefore does not change the file.");
  // With a start marker but no end marker the extent of the old block is unknown. The text is
  // refused, although its return line would be acceptable.
  const auto half = wezterm_main_text("local c = {}\n-- >>> ZARNWICK MANAGED BLOCK >>>\nreturn c\n", path);
  ASSERT_FALSE(half);
  EXPECT_EQ(half.error().text(),
            "In wezterm.lua the Zarnwick block is incomplete (start or end marker missing). Please remove the marker "
            "by hand.");
}

TEST(WeztermManaged, FileTextAndWhatIsLeftOut) {
  EXPECT_EQ(wezterm_managed_text(full_request()), data_file("golden/zarnwick.lua"));

  // Unset fields must leave no line, while set ones are written even when they look like defaults:
  // hide_decorations false gives "TITLE | RESIZE". Spacing 0 writes no cell_width, the opacity 1.5
  // is limited to 1.00, and a cursor shape without a blink setting becomes the steady style.
  // Colours without a cursor or selection value leave those keys out.
  TerminalApplyRequest r;
  r.terminal_id = "wezterm";
  r.letter_spacing_px = 0;
  r.cursor_shape = "block";
  r.hide_decorations = false;
  r.background_opacity = 1.5f;
  TerminalColors c;
  r.colors = c;
  EXPECT_EQ(wezterm_managed_text(r),
            "-- Managed by Zarnwick. wezterm.lua loads this file; your own settings stay there.\n"
            "local wezterm = require 'wezterm'\n\nreturn {\n"
            "  default_cursor_style = 'SteadyBlock',\n"
            "  window_background_opacity = 1.00,\n"
            "  window_decorations = \"TITLE | RESIZE\",\n"
            "  colors = {\n    foreground = \"#000000\",\n    background = \"#000000\",\n"
            "    ansi = { \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", "
            "\"#000000\" },\n"
            "    brights = { \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", \"#000000\", "
            "\"#000000\" },\n  },\n}\n");
}

// The members depend on each other in the order of declaration: the paths are built from home, and
// the adapter is built from folder and legacy. Moving one of them up would use a member before it
// is constructed. The English setting covers the message texts compared in the tests.
struct WeztermAdapterTest : ::testing::Test {
  test::TempHome home;
  Path folder = home.config() / "wezterm";
  Path main = folder / "wezterm.lua";
  Path managed_file = folder / "zarnwick.lua";
  Path legacy = home.home() / ".wezterm.lua";
  std::shared_ptr<const TerminalAdapter> adapter = make_wezterm_adapter({folder, legacy});
  LanguageGuard english{true};

  // Writes the planned files to disk (as the transaction engine would) and returns them.
  std::vector<PlannedFile> apply(const TerminalApplyRequest& request) {
    auto plan = adapter->adapter_generate(request);
    EXPECT_TRUE(plan) << (plan ? "" : plan.error().text());
    if (!plan) return {};
    // The plan must ask for no reload step.
    EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
    for (const auto& f : plan->files) write_text(f.target, std::get<managed::Write>(f.desired).content);
    return plan->files;
  }
};

// This is the start of what eval.lua prints for full_request, shared by the tests with a user file
// and with a new file. What follows it differs, because scrollback_lines and the tab bar colour
// come from the user's own file.
const std::string kEvaluated =
    "font=JetBrains Mono\nfont_size=10.0\nline_height=1.2\ncell_width=1.25\ndefault_cursor_style=BlinkingBar\n"
    "window_background_opacity=0.85\npadding=12,8\nwindow_decorations=RESIZE\n";

TEST_F(WeztermAdapterTest, UserFilesEvaluateWithColoursMergedKeyByKey) {
  const std::string eval = (test::source_dir() / "tests/adapters/wezterm/fixtures/eval.lua").string();
  const std::string user = data_file("fixtures/wezterm.lua");
  std::string commented = user;
  // The last occurrence is replaced, since the final return is the one that counts; 13 is the
  // length of "return config".
  commented.replace(commented.rfind("return config"), 13, "return config -- x;");
  for (const auto& original : {user, commented, crlf(user)}) {
    write_text(main, original);
    const auto files = apply(full_request());
    // The managed file is planned in each of the three rounds, also when an earlier round has left
    // the same content on disk. It comes before wezterm.lua in the plan.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].target, managed_file);
    EXPECT_EQ(files[0].description, "Write managed WezTerm configuration");
    EXPECT_EQ(std::get<managed::Write>(files[0].desired).content, data_file("golden/zarnwick.lua"));
    EXPECT_EQ(files[1].target, main);
    EXPECT_EQ(files[1].description, "Load managed WezTerm configuration from wezterm.lua");

    const auto again = adapter->adapter_generate(full_request());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->files.size(), 1u) << "a second identical apply plans zarnwick.lua only";

    // The managed foreground must win while the user's tab_bar colour stays, so the loader merges
    // single colour keys and does not replace the whole colors table.
    if (auto out = run_lua({eval, main.string()}))
      EXPECT_EQ(*out, kEvaluated +
                          "scrollback_lines=5000\nforeground=#f8f8f2\ncursor_bg=#f8f8f0\nansi1=#21222c\n"
                          "brights8=#ffffff\ntab_bar=#222222\n");
    else GTEST_LOG_(INFO) << "lua5.4 not installed; evaluation skipped";

    // Turning off takes the block out again: the user's bytes come back.
    RemovalContext ctx;
    auto removal = adapter->adapter_removal_changes(ctx);
    ASSERT_TRUE(removal);
    // By default the removal restores just wezterm.lua. The result describes the wanted state of
    // the file and changes nothing on disk, so the second call below still finds the block.
    EXPECT_EQ(*removal, std::vector<lib::SavedPath>{saved_regular_file(main, original, 0644)});
    ctx.remove_managed_files = true;
    removal = adapter->adapter_removal_changes(ctx);
    ASSERT_TRUE(removal);
    ASSERT_EQ(removal->size(), 2u);
    // SavedMissing as the wanted state means that the file is to be gone.
    EXPECT_EQ((*removal)[1], (lib::SavedPath{managed_file, lib::SavedMissing{}}));
  }
}

TEST_F(WeztermAdapterTest, NewFileEvaluatesAndALegacyHomeFileRefusesIt) {
  write_text(legacy, "return {}\n");
  auto refused = adapter->adapter_generate(full_request());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "There is a ~/.wezterm.lua. A new file in ~/.config/wezterm would hide it. Move it to "
            "~/.config/wezterm/wezterm.lua first.");
  // The same adapter object accepts the request once the old file is gone, so the check looks at
  // the disk on each call.
  std::filesystem::remove(legacy);

  const auto files = apply(full_request());
  ASSERT_EQ(files.size(), 2u);
  std::string expected_main = data_file("golden/new_wezterm.lua");
  // The golden file holds a fixed path of 36 characters, which is exchanged for the one in the
  // temporary home.
  expected_main.replace(expected_main.find("/home/u/.config/wezterm/zarnwick.lua"), 36, managed_file.string());
  EXPECT_EQ(test::read_file(main), expected_main);
  const std::string eval = (test::source_dir() / "tests/adapters/wezterm/fixtures/eval.lua").string();
  if (auto out = run_lua({eval, main.string()}))
    EXPECT_EQ(*out, kEvaluated +
                        "scrollback_lines=nil\nforeground=#f8f8f2\ncursor_bg=#f8f8f0\nansi1=#21222c\n"
                        "brights8=#ffffff\ntab_bar=nil\n");

  // Without the managed file the user's configuration stays as it is.
  std::filesystem::remove(managed_file);
  // The loader must tolerate the missing file: run_lua expects a successful exit, and the font is
  // simply unset.
  if (auto out = run_lua({eval, main.string()})) EXPECT_NE(out->find("font=nil\n"), std::string::npos) << *out;
}

TEST_F(WeztermAdapterTest, TableReturnIsRefusedAndNothingPlanned) {
  write_text(main, "return {\n  font_size = 10,\n}\n");
  auto refused = adapter->adapter_generate(full_request());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_NE(refused.error().text().find("does not end with 'return <variable>'"), std::string::npos);
  // Nothing to take out either.
  EXPECT_TRUE(adapter->adapter_removal_changes(RemovalContext{})->empty());
}

TEST_F(WeztermAdapterTest, ReadsBackWhatItWrote) {
  // No configuration at all is a success with an empty value, not an error.
  auto none = adapter->adapter_read_current();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  write_text(main,
             "local config = {}\nconfig.line_height = 2.0\nconfig.window_decorations = \"TITLE | RESIZE\"\n"
             "config.font_size = 14\nconfig.colors = { foreground = '#010101' }\nreturn config\n");
  auto main_only = adapter->adapter_read_current();
  ASSERT_TRUE(main_only && *main_only);
  // A value out of range drops out alone; the other settings of the same file are still read.
  EXPECT_FALSE((*main_only)->line_height_percent) << "200 % is out of range";
  EXPECT_EQ((*main_only)->hide_decorations, false);
  EXPECT_EQ((*main_only)->font_size, 14.0f);
  EXPECT_FALSE((*main_only)->colors) << "colours are never read from the main file";

  apply(full_request());
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  // wezterm.lua still says 14 pt and visible decorations at this point, so equality also proves
  // that the managed file wins over it.
  EXPECT_EQ(**read, full_request());

  // Seven ANSI colours change nothing; without cursor colour no cursor lines.
  write_text(managed_file,
             "return {\n  colors = {\n    ansi = { \"#111111\", \"#111111\", \"#111111\", \"#111111\", \"#111111\", "
             "\"#111111\", \"#111111\" },\n    foreground = 'nope',\n  },\n  cell_width = 1.250,\n"
             "  default_cursor_style = 'SteadyUnderline',\n}\n");
  read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  ASSERT_TRUE((*read)->colors);
  // A list that is too short is dropped as a whole and not copied in part. The unreadable
  // foreground likewise leaves the default in place.
  EXPECT_EQ((*read)->colors->ansi[0], rgb(0x000000));
  EXPECT_EQ((*read)->colors->foreground, rgb(0xdcdcdc));
  EXPECT_EQ((*read)->cursor_shape, "underline");
  EXPECT_EQ((*read)->cursor_blink, false);
  // The same 1.25 stood for 2 px at 10 pt. Pixels depend on the font size, which the managed file
  // lacks here, so 2.8 is rounded to 3.
  EXPECT_EQ((*read)->letter_spacing_px, 3) << "1.250 at the main file's 14 pt: round(0.25 * 11.2)";
}

TEST_F(WeztermAdapterTest, RequestCheckAndRefusal) {
  TerminalApplyRequest r;
  r.terminal_id = "wezterm";
  r.cursor_trail = true;
  r.custom_shaders = "a.glsl";
  r.background_image = design::model::BackgroundImageModel{};
  r.background_blur = true;
  std::vector<std::string> messages;
  // The check collects the issues instead of stopping at the first, so one request shows the four
  // messages together.
  for (const auto& issue : adapter->adapter_validate_request(r)) messages.push_back(issue.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "WezTerm does not support animated cursor trails",
                          "WezTerm does not support custom Kitty GLSL shaders",
                          "Zarnwick does not configure background images for WezTerm",
                          "Zarnwick does not configure background blur for WezTerm",
                      }));
  // Generating runs the same check itself and does not rely on the caller having done it.
  auto refused = adapter->adapter_generate(r);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("WezTerm validation failed: [ValidationIssue"));
  EXPECT_FALSE(std::filesystem::exists(managed_file));

  // The request is the valid one, so the relative folder is what gets refused.
  EXPECT_FALSE(make_wezterm_adapter({".config/wezterm", std::nullopt})->adapter_generate(full_request()));
}

TEST_F(WeztermAdapterTest, PathsAndPreview) {
  EXPECT_EQ(adapter->adapter_config_paths(), IntegrationTarget(ManagedBlockTarget{main, "--"}));
  EXPECT_EQ(adapter->adapter_files(), (std::vector<Path>{main, managed_file}));
  EXPECT_EQ(adapter->adapter_preview_launch("/tmp/p"),
            (PreviewLaunch{"wezterm.lua", {"--config-file", "/tmp/p/wezterm.lua"}}));
  // Unlike adapter_generate, which leaves writing to others, this call puts the text on disk
  // itself, unchanged.
  ASSERT_TRUE(adapter->adapter_write_managed_file("return {}\n"));
  EXPECT_EQ(test::read_file(managed_file), "return {}\n");
}

}  // namespace
}  // namespace zarnwick::adapters::wezterm
