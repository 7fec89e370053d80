/*
 * Runs the TOML side of the Alacritty adapter against files in a temporary home: a request is
 * merged into alacritty.toml, and removal changes are computed from that result and a record of
 * the original. The fixture's merged() returns the planned text without writing it, so it has to
 * be written before a second apply or a turn-off. Outside tools judge the merge, with diff for the
 * lines touched and Python for the values. Tests that compare messages switch the shared language
 * flag to English around the calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <sstream>

#include "adapters/alacritty/alacritty.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/terminal_rules.hpp"
#include "lib/files.hpp"
#include "platform/toml/toml.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::alacritty {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// A user's file: comments, dotted keys, inline tables, an import list, an array of tables.
const std::string kUserFile = R"(# My alacritty setup
import = ["~/.config/alacritty/themes/gruvbox.toml"]
font.size = 10.0   # small
font.normal = { family = "Hack", style = "Regular" }

[general]
live_config_reload = true

[window]
opacity = 0.9 # a bit see-through
dimensions = { columns = 100, lines = 30 }
padding.x = 2

[colors.primary]
background = "#1d2021"  # dark
foreground = "#ebdbb2"

# keys
[[keyboard.bindings]]
key = "N"
mods = "Control|Shift"
action = "CreateNewWindow"
)";

TerminalApplyRequest full_request() {
  TerminalApplyRequest r;
  r.terminal_id = "alacritty";
  r.font_family = "Fira Code";
  r.font_size = 11.25f;
  r.line_height_percent = 120;
  r.letter_spacing_px = 1;
  r.background_opacity = 0.125f;
  r.hide_decorations = true;
  r.padding = design::model::WindowPadding{8, 4};
  r.cursor_shape = "BEAM";
  r.cursor_blink = true;
  auto c = adapters::default_dark_terminal_colors();
  c.cursor_text.reset();
  r.colors = c;
  return r;
}

// Content is stored as two hex digits per byte, so "5b0a" gives "[" and a line end. The std::get
// throws if the entry records a missing file, so callers pass only entries that keep one.
std::string text_of(const lib::SavedPath& p) {
  const auto& hex = std::get<lib::SavedRegular>(p.state).content_hex;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Python's tomllib as a second opinion: the document as sorted JSON, or nothing when it fails.
std::optional<std::string> tomllib_json(const fs::path& file) {
  // Sorted keys make two results comparable as plain strings, whatever order the tables had in the
  // file.
  auto out = system::process::run_captured(
      "/usr/bin/python3",
      {"-c", "import sys, json, tomllib\nprint(json.dumps(tomllib.load(open(sys.argv[1], 'rb')), sort_keys=True))",
       file.string()},
      {}, 1 << 20, std::chrono::seconds(30));
  if (!out || !out->success) return std::nullopt;
  return out->stdout_text;
}

std::vector<std::string> diff_lines(const fs::path& a, const fs::path& b) {
  auto out = system::process::run_captured("diff", {a.string(), b.string()}, {}, 1 << 20, std::chrono::seconds(30));
  std::vector<std::string> changed;
  // diff exits with a non-zero status when the files differ, so only a failure to run it is
  // checked. The text returned then matches no managed key and makes the caller's line check fail.
  if (!out) return {"diff failed"};
  std::istringstream in(out->stdout_text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("< ") || line.starts_with("> ")) changed.push_back(line.substr(2));
  return changed;
}

// A line that sets one of the managed keys (or opens a managed key's table).
bool is_managed_key_line(std::string_view line) {
  static const std::vector<std::string> tables = {"[font.offset]", "[cursor.style]", "[colors.cursor]",
                                                  "[colors.selection]", "[colors.normal]", "[colors.bright]",
                                                  "[window.padding]", "[font.normal]", "[colors.primary]"};
  if (line.empty()) return true;
  for (const auto& t : tables)
    if (line == t) return true;
  for (const auto& mk : managed_keys()) {
    std::string dotted;
    for (const auto& part : mk.table) dotted += part + ".";
    // Drops leading table names one at a time, because the same key can stand under different
    // headers. For key x in table window.padding it tries "window.padding.x = ", "padding.x = "
    // and "x = ", which fit the file's root, [window] and [window.padding].
    for (std::size_t skip = 0; skip <= mk.table.size(); ++skip) {
      std::string prefix;
      for (std::size_t i = skip; i < mk.table.size(); ++i) prefix += mk.table[i] + ".";
      if (line.starts_with(prefix + std::string(mk.key) + " = ")) return true;
    }
  }
  // The inline table holding the family.
  return line.starts_with("font.normal = {");
}

// Members are built in declaration order, and each path needs the one before it, with the adapter
// last. The adapter is given no version, and in these tests it writes alacritty.toml.
struct AlacrittyFiles : ::testing::Test {
  TempHome home;
  fs::path folder = home.config() / "alacritty";
  fs::path file = folder / "alacritty.toml";
  std::shared_ptr<const TerminalAdapter> adapter = make_alacritty_adapter(AlacrittyAdapterData{folder, std::nullopt});

  // Plans against whatever alacritty.toml is on disk now and writes nothing. A refused plan is a
  // non-fatal failure and yields an empty string, so the calling test goes on.
  std::string merged(const TerminalApplyRequest& request) {
    auto plan = adapter->adapter_generate(request);
    EXPECT_TRUE(plan) << (plan ? "" : plan.error().text());
    if (!plan) return {};
    EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
    return std::get<managed::Write>(plan->files.at(0).desired).content;
  }
  // Turn-off right after an apply of `request` over `original` (nothing = there was no file).
  Result<std::vector<lib::SavedPath>> turn_off_after_apply(const std::optional<std::string>& original,
                                                           const TerminalApplyRequest& request) {
    // The original must be on disk first, because merged() reads it to build the text that then
    // replaces it. With nothing given, the caller must not have left a file there.
    if (original) home.write(".config/alacritty/alacritty.toml", *original);
    home.write(".config/alacritty/alacritty.toml", merged(request));
    RemovalContext ctx;
    ctx.original_entry = [=, this](const fs::path& p) -> std::optional<lib::SavedPath> {
      // Nothing and SavedMissing differ: the first says there is no record of the path, the second
      // records that no file existed before the apply.
      if (p != file) return std::nullopt;
      if (!original) return lib::SavedPath{p, lib::SavedMissing{}};
      return saved_regular_file(p, *original, 0644);
    };
    ctx.unchanged_since_apply = [](const fs::path&) -> Result<bool> { return true; };
    return adapter->adapter_removal_changes(ctx);
  }
};

TEST_F(AlacrittyFiles, MergeChangesOnlyManagedKeyLinesAndParsesWithTomllib) {
  home.write(".config/alacritty/alacritty.toml", kUserFile);
  const auto out = merged(full_request());
  const auto result = home.write("result.toml", out);
  const auto changed = diff_lines(file, result);
  // Without a minimum, an empty diff would pass the loop below unnoticed.
  EXPECT_GE(changed.size(), 30u);
  for (const auto& line : changed) EXPECT_TRUE(is_managed_key_line(line)) << line;

  auto json = tomllib_json(result);
  ASSERT_TRUE(json) << out;
  for (const char* expected :
       {R"("family": "Fira Code", "style": "Regular")", R"("size": 11.3)", R"("offset": {"x": 1, "y": 4})",
        R"("opacity": 0.13)", R"("decorations": "None")", R"("padding": {"x": 8, "y": 4})",
        R"("blinking": "Always", "shape": "Beam")", R"("dimensions": {"columns": 100, "lines": 30})",
        R"("import": ["~/.config/alacritty/themes/gruvbox.toml"])", R"("live_config_reload": true)",
        R"("action": "CreateNewWindow")", R"("background": "#121212")", R"("red": "#cc0000")"})
    EXPECT_NE(json->find(expected), std::string::npos) << expected << "\n" << *json;
  EXPECT_EQ(json->find(R"("text")"), std::string::npos);  // unset cursor text and selection text stay out
  EXPECT_NE(out.find("# a bit see-through"), std::string::npos);
  EXPECT_NE(out.find("# keys\n[[keyboard.bindings]]"), std::string::npos);

  // A second apply over the result changes nothing.
  home.write(".config/alacritty/alacritty.toml", out);
  EXPECT_EQ(merged(full_request()), out);
}

// A line height of 100 percent still writes y = 0, and an unknown cursor shape falls back to
// Block.
TEST_F(AlacrittyFiles, MergeIntoMissingFileAndLegacyImports) {
  TerminalApplyRequest r;
  r.terminal_id = "alacritty";
  r.line_height_percent = 100;
  r.cursor_shape = "triangle";
  const auto fresh = merged(r);
  EXPECT_EQ(platform::toml::Document::parse(fresh)->root().entries.size(), 2u);  // font and cursor only
  EXPECT_NE(fresh.find("y = 0"), std::string::npos);
  EXPECT_NE(fresh.find("shape = \"Block\""), std::string::npos);
  EXPECT_TRUE(fresh.ends_with("\n"));

  // In a file that parses, import names match despite surrounding spaces and also as full paths.
  // The [general] table is left empty by this and goes too.
  home.write(".config/alacritty/alacritty.toml",
             "import = [\"mine.toml\", \" zarnwick.toml \"]\n[general]\nimport = [\"~/.config/alacritty/mirevane.toml\"]\n");
  home.write(".config/alacritty/zarnwick.toml", "");
  auto plan = adapter->adapter_generate(r);
  ASSERT_TRUE(plan);
  const auto& text = std::get<managed::Write>(plan->files[0].desired).content;
  EXPECT_NE(text.find("import = [\"mine.toml\"]"), std::string::npos) << text;
  EXPECT_EQ(text.find("general"), std::string::npos) << text;
  // Only a legacy file that exists gets a Remove entry; mirevane.toml is imported above but was
  // not written to disk.
  ASSERT_EQ(plan->files.size(), 2u);
  EXPECT_EQ(plan->files[1].target, folder / "zarnwick.toml");
  EXPECT_TRUE(std::holds_alternative<managed::Remove>(plan->files[1].desired));
}

TEST_F(AlacrittyFiles, ValidationRefusesWhatAlacrittyCannotShow) {
  lib::ui_language_english = true;
  // Each entry sets one feature on a fresh request, so a refusal can come only from that one.
  for (auto fill : std::vector<std::function<void(TerminalApplyRequest&)>>{
           [](auto& r) { r.background_image.emplace(); }, [](auto& r) { r.background_blur = true; },
           [](auto& r) { r.cursor_trail = true; }, [](auto& r) { r.custom_shaders = "a.glsl"; }}) {
    TerminalApplyRequest r{.terminal_id = "alacritty"};
    fill(r);
    auto plan = adapter->adapter_generate(r);
    ASSERT_FALSE(plan);
    EXPECT_TRUE(plan.error().text().starts_with("Alacritty validation failed: [")) << plan.error().text();
  }
  TerminalApplyRequest off{.terminal_id = "alacritty"};
  off.background_blur = false;
  off.cursor_trail = false;
  EXPECT_TRUE(adapter->adapter_generate(off));
  home.write(".config/alacritty/alacritty.toml", "a = [\n");
  auto bad = adapter->adapter_generate(off);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text().starts_with("The existing Alacritty configuration " + file.string() + " is not valid TOML: "));
  lib::ui_language_english = false;
}

TEST_F(AlacrittyFiles, TurnOffRestoresTheOriginalValues) {
  auto changes = turn_off_after_apply(kUserFile, full_request());
  ASSERT_TRUE(changes) << changes.error().text();
  ASSERT_EQ(changes->size(), 1u);
  // Comparing JSON checks the values and leaves the layout free; a surviving comment is checked
  // separately.
  const auto reset = home.write("reset.toml", text_of((*changes)[0]));
  const auto original = home.write("original.toml", kUserFile);
  const auto a = tomllib_json(reset), b = tomllib_json(original);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_NE(text_of((*changes)[0]).find("# a bit see-through"), std::string::npos);
}

TEST_F(AlacrittyFiles, TurnOffDeletesOnlyAFileTheApplyCreated) {
  // Created by the apply: nothing of it was the user's.
  auto created = turn_off_after_apply(std::nullopt, full_request());
  ASSERT_TRUE(created);
  // A SavedMissing state for the path is the change that deletes the file.
  EXPECT_EQ(*created, (std::vector<lib::SavedPath>{{file, lib::SavedMissing{}}}));

  // The user's all-comments template stays, with its comments.
  const std::string tmpl = "# alacritty template\n# [font]\n# size = 12\n";
  auto kept = turn_off_after_apply(tmpl, full_request());
  ASSERT_TRUE(kept) << kept.error().text();
  ASSERT_EQ(kept->size(), 1u);
  const auto text = text_of((*kept)[0]);
  EXPECT_TRUE(text.starts_with(tmpl)) << text;
  EXPECT_TRUE(platform::toml::Document::parse(text)->root().entries.empty()) << text;
}

TEST_F(AlacrittyFiles, TurnOffRefusesHandEditsUnlessLenient) {
  home.write(".config/alacritty/alacritty.toml", "[font]\nsize = 12.0\n");
  RemovalContext ctx;
  ctx.original_entry = [](const fs::path& p) -> std::optional<lib::SavedPath> { return saved_regular_file(p, "", 0644); };
  ctx.unchanged_since_apply = [](const fs::path&) -> Result<bool> { return false; };
  lib::ui_language_english = true;
  auto refused = adapter->adapter_removal_changes(ctx);
  // Put back before the first ASSERT, which would leave the test early with the flag still on.
  lib::ui_language_english = false;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "The Alacritty file was changed after Zarnwick. Take that state into the draft first or restore the "
            "original state.");
  ctx.lenient = true;
  auto left = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->empty());

  // No original record: refused, or with lenient only the legacy imports go.
  ctx.original_entry = [](const fs::path&) -> std::optional<lib::SavedPath> { return std::nullopt; };
  ctx.lenient = false;
  EXPECT_FALSE(adapter->adapter_removal_changes(ctx));
  ctx.lenient = true;
  ctx.remove_managed_files = true;
  home.write(".config/alacritty/alacritty.toml", "import = [\"zarnwick.toml\"]\n[font]\nsize = 12.0\n");
  home.write(".config/alacritty/mirevane.toml", "");
  // The deletion of the legacy file comes first, then alacritty.toml without its import line. The
  // size stays at 12.0, since without a record there is no earlier value to put back.
  auto cleaned = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(cleaned);
  ASSERT_EQ(cleaned->size(), 2u);
  EXPECT_EQ((*cleaned)[0], (lib::SavedPath{folder / "mirevane.toml", lib::SavedMissing{}}));
  EXPECT_EQ(text_of((*cleaned)[1]), "[font]\nsize = 12.0\n");
}

TEST(AlacrittyLegacyImports, CleanedEvenWhenTheFileDoesNotParse) {
  // The second line is broken TOML, so the import line has to be found in the text itself. Nothing
  // returned means the text needs no change.
  EXPECT_EQ(alacritty_clean_legacy_imports("import = [\"zarnwick.toml\"]\nbad = [\n"), "bad = [\n");
  EXPECT_EQ(alacritty_clean_legacy_imports("x = 1\n"), std::nullopt);
  // The merge of a parsed file, tested above, does accept such a padded name.
  EXPECT_EQ(alacritty_clean_legacy_imports("import = [\" zarnwick.toml\"]\n"), std::nullopt);  // compared untrimmed
}

}  // namespace
}  // namespace zarnwick::adapters::alacritty
