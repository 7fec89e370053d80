/*
 * Covers the YAML side of the Alacritty adapter, used for versions before 0.13, from bare text up
 * to the whole adapter. Merge, reset and the block document work on strings, and Python's YAML
 * reader judges the merged text from outside. The document tests check that edits in place, copies
 * and a fresh parse agree with one another. The last two tests run the adapter in a temporary
 * home, one with an old version and one with none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "adapters/alacritty/alacritty.hpp"
#include "adapters/alacritty/yaml_block.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/terminal_rules.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::alacritty {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// A user's alacritty.yml of the kind older alacritty versions shipped: comments, four-space
// indentation, a list, a quoted key, a theme with an anchor that the managed keys do not reach.
const std::string kUserYaml = R"(# My alacritty setup
env:
    TERM: xterm-256color

window:
    dimensions:
        columns: 100
        lines: 30
    opacity: 0.9   # a bit see-through

font:
    size: 10.0
    normal:
        family: Hack   # the best
        style: Regular

schemes:
    gruvbox: &gruvbox
        primary:
            background: '#1d2021'

colors:
    primary:
        background: '0x1d2021'
        foreground: "#ebdbb2"

key_bindings:
    - { key: N, mods: Control|Shift, action: SpawnNewInstance }

"mouse":
    hide_when_typing: true
)";

// What Python's YAML reader makes of a text, as sorted JSON; nothing when it refuses it.
std::optional<nlohmann::json> python_yaml(const std::string& text) {
  TempHome scratch;
  const auto file = scratch.write("in.yml", text);
  auto out = system::process::run_captured(
      "/usr/bin/python3",
      {"-c", "import sys, json, yaml\nprint(json.dumps(yaml.safe_load(open(sys.argv[1])), sort_keys=True))",
       file.string()},
      {}, 1 << 20, std::chrono::seconds(30));
  // Nothing comes back as well when Python or its yaml module is absent, so a caller cannot tell
  // that from a refused text.
  if (!out || !out->success) return std::nullopt;
  // With exceptions turned off, output that is no JSON gives a discarded value instead of
  // throwing. An empty YAML document is read as null, which still counts as a result.
  return nlohmann::json::parse(out->stdout_text, nullptr, false);
}

// The quotes in the family name have to be doubled inside a single-quoted YAML scalar, giving
// 'Fira ''Code'''. Size 11 with 120 percent becomes offset y = 4: the cell is 18.33 px high and a
// fifth of it, 3.67, is rounded.
TerminalApplyRequest full_request() {
  TerminalApplyRequest r;
  r.terminal_id = "alacritty";
  r.font_family = "Fira 'Code'";
  r.font_size = 11.0f;
  r.line_height_percent = 120;
  r.letter_spacing_px = 1;
  r.background_opacity = 0.85f;
  r.hide_decorations = true;
  r.padding = design::model::WindowPadding{8, 4};
  r.cursor_shape = "beam";
  r.cursor_blink = false;
  r.colors = adapters::default_dark_terminal_colors();
  return r;
}

TEST(AlacrittyYaml, FileFormFollowsTheVersion) {
  // The change of form lies at 0.13.0: 0.12.3 still means YAML. A text that is no version counts
  // the same as none at all.
  const std::vector<std::pair<std::optional<std::string>, AlacrittyFileForm>> cases = {
      {"0.11.0", AlacrittyFileForm::Yaml},  {"0.12.3", AlacrittyFileForm::Yaml}, {"0.13.0", AlacrittyFileForm::Toml},
      {"0.15.1", AlacrittyFileForm::Toml},  {"1.0.0", AlacrittyFileForm::Toml},  {std::nullopt, AlacrittyFileForm::Unknown},
      {"dev", AlacrittyFileForm::Unknown},
  };
  for (const auto& [version, form] : cases) EXPECT_EQ(alacritty_file_form(version), form) << version.value_or("(none)");
}

TEST(AlacrittyYaml, MergeSetsOnlyTheManagedKeysAndKeepsEverythingElse) {
  const auto merged = alacritty_yaml_merge(kUserYaml, full_request(), "/x/alacritty.yml");
  ASSERT_TRUE(merged) << merged.error().text();
  const auto before = python_yaml(kUserYaml);
  const auto after = python_yaml(*merged);
  ASSERT_TRUE(before && after) << *merged;

  // Every value Python reads is the user's, except the managed keys, which are the request's.
  nlohmann::json expected = *before;
  // Starting from what Python read before the merge means that a lost list entry or a changed
  // unmanaged value shows up as a difference.
  expected["font"]["normal"]["family"] = "Fira 'Code'";
  expected["font"]["size"] = 11.0;
  expected["font"]["offset"] = {{"x", 1}, {"y", 4}};
  expected["window"]["opacity"] = 0.85;
  expected["window"]["decorations"] = "None";
  expected["window"]["padding"] = {{"x", 8}, {"y", 4}};
  // The user's file has no cursor section, so the whole mapping is new and is assigned in one
  // piece.
  expected["cursor"] = {{"style", {{"shape", "Beam"}, {"blinking", "Never"}}}};
  const auto c = adapters::default_dark_terminal_colors();
  expected["colors"]["primary"] = {{"background", design::model::format_hex(c.background)},
                                   {"foreground", design::model::format_hex(c.foreground)}};
  const char* names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
  // Slots 0 to 7 are the normal colours and 8 to 15 the bright ones in the same order, so red is
  // slot 1 and slot 9.
  for (int i = 0; i < 8; ++i) {
    expected["colors"]["normal"][names[i]] = design::model::format_hex(c.ansi[i]);
    expected["colors"]["bright"][names[i]] = design::model::format_hex(c.ansi[8 + i]);
  }
  // A colour that is unset must leave its key absent, not null.
  if (c.cursor) expected["colors"]["cursor"]["cursor"] = design::model::format_hex(*c.cursor);
  if (c.cursor_text) expected["colors"]["cursor"]["text"] = design::model::format_hex(*c.cursor_text);
  if (c.selection_background)
    expected["colors"]["selection"]["background"] = design::model::format_hex(*c.selection_background);
  if (c.selection_foreground) expected["colors"]["selection"]["text"] = design::model::format_hex(*c.selection_foreground);
  EXPECT_EQ(*after, expected) << *merged;

  // Comments and the layout of untouched lines stay; new keys take their siblings' indentation.
  for (const char* kept : {"# My alacritty setup\n", "    opacity: 0.85   # a bit see-through\n",
                           "        family: 'Fira ''Code'''   # the best\n", "    gruvbox: &gruvbox\n",
                           "    - { key: N, mods: Control|Shift, action: SpawnNewInstance }\n",
                           "    padding:\n        x: 8\n        y: 4\n"})
    EXPECT_NE(merged->find(kept), std::string::npos) << kept << "\n" << *merged;

  // The request reads back from the result, and a second merge changes nothing.
  const auto again = alacritty_yaml_merge(*merged, full_request(), "/x/alacritty.yml");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *merged);
}

TEST(AlacrittyYaml, RefusesWhatItCannotEditOnTheManagedKeysAndNothingElse) {
  lib::ui_language_english.store(true);
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // The refused texts break the path to a managed key or the document as a whole. Flow lists,
  // anchors and aliases are accepted under keys the merge does not touch, and a key with no value,
  // such as a bare "colors:", can be filled.
  const Case cases[] = {
      {"flow mapping on the path", "colors: { primary: { background: '#000000' } }\n", true},
      {"alias on the path", "x: &theme\n  primary:\n    background: '#000000'\ncolors: *theme\n", true},
      {"anchored mapping on the path", "colors: &theme\n  primary:\n    background: '#000000'\n", true},
      {"list where keys stand", "- colors\n", true},
      {"tab in the indentation", "colors:\n\tprimary: {}\n", true},
      {"two documents", "font:\n  size: 9\n---\nfont:\n  size: 10\n", true},
      {"repeated key", "font:\n  size: 9\nfont:\n  size: 10\n", true},
      {"block scalar as the family", "font:\n  normal:\n    family: |\n      Hack\n", true},
      {"flow and anchors elsewhere", "hints:\n  enabled: [ { regex: 'x' } ]\nthemes: &t\n  a: 1\nuse: *t\n", false},
      {"empty file", "", false},
      {"comments only", "# nothing yet\n", false},
      {"null mapping to fill", "colors:\nfont:\n", false},
  };
  for (const auto& c : cases) {
    const auto merged = alacritty_yaml_merge(c.text, full_request(), "/x/alacritty.yml");
    EXPECT_EQ(!merged, c.refused) << c.name << "\n" << (merged ? *merged : merged.error().text());
    if (merged) {
      // Accepting a text is not enough: the result must also be readable as YAML.
      EXPECT_TRUE(python_yaml(*merged)) << c.name << "\n" << *merged;
    } else {
      EXPECT_NE(merged.error().text().find("cannot edit safely"), std::string::npos) << merged.error().text();
    }
  }
}

TEST(AlacrittyYaml, ResetPutsTheOriginalScalarsBackAndRemovesTheRest) {
  const auto merged = alacritty_yaml_merge(kUserYaml, full_request(), "/x/alacritty.yml");
  ASSERT_TRUE(merged);
  const auto reset = alacritty_yaml_reset_keys(*merged, kUserYaml);
  ASSERT_TRUE(reset) << reset.error().text();
  // The whole text has to match, so added keys and the mappings made for them are gone, and
  // restored scalars have their old spelling, such as '0x1d2021' with its quotes.
  EXPECT_EQ(reset->text, kUserYaml);
  EXPECT_FALSE(reset->empty);

  // A file the apply created: nothing remains.
  const auto fresh = alacritty_yaml_merge("", full_request(), "/x/alacritty.yml");
  ASSERT_TRUE(fresh);
  // Nothing as the original stands for a file that did not exist before the apply, so no key has
  // an old value to return to and the merged ones go.
  const auto gone = alacritty_yaml_reset_keys(*fresh, std::nullopt);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->empty) << gone->text;
}

// Reads after edits see the edits, in the document edited and in no copy of it.
TEST(AlacrittyYaml, ReadsFollowEveryEditAndCopiesAreTheirOwn) {
  auto doc = YamlBlockDocument::parse(kUserYaml).value();
  // raw_at returns the scalar as it is spelled in the text: a string, without the line's comment
  // and with any quotes still on.
  EXPECT_EQ(doc.raw_at({"font"}, "size"), "10.0");
  const YamlBlockDocument before = doc;
  ASSERT_TRUE(doc.set_raw({"font"}, "size", "12.5"));
  EXPECT_EQ(doc.raw_at({"font"}, "size"), "12.5");
  EXPECT_EQ(before.raw_at({"font"}, "size"), "10.0");
  // A new mapping moves every line below it.
  ASSERT_TRUE(doc.set_raw({"cursor", "style"}, "shape", "Beam"));
  EXPECT_EQ(doc.raw_at({"cursor", "style"}, "shape"), "Beam");
  EXPECT_EQ(doc.raw_at({"colors", "primary"}, "foreground"), "\"#ebdbb2\"");
  EXPECT_TRUE(doc.remove({"window", "dimensions"}, "columns").value());
  EXPECT_EQ(doc.raw_at({"window", "dimensions"}, "columns"), std::nullopt);
  EXPECT_EQ(doc.raw_at({"window", "dimensions"}, "lines"), "30");
  // lines is the last key left in dimensions, so the mapping goes with it; opacity, right below,
  // must still be found after the lines moved up.
  EXPECT_TRUE(doc.remove({"window", "dimensions"}, "lines").value());
  EXPECT_EQ(doc.raw_at({"window"}, "opacity"), "0.9");
  EXPECT_EQ(doc.print().find("dimensions"), std::string::npos) << "the emptied mapping went too";
  EXPECT_FALSE(doc.empty());
  EXPECT_EQ(before.print(), kUserYaml);
  auto lone = YamlBlockDocument::parse("a:\n  b: 1\n").value();
  // Removing b leaves a with no keys, so a goes too and the document counts as empty.
  ASSERT_TRUE(lone.remove({"a"}, "b"));
  EXPECT_TRUE(lone.empty());
}

// A scalar set in place keeps the rest of the document's reading: after every edit each value
// and each next edit read as they do in the same text parsed afresh.
TEST(AlacrittyYaml, EditsInPlaceReadAsTheTextParsedAfresh) {
  struct Edit {
    std::vector<std::string> table;
    std::string key, scalar;
  };
  // The edits build on one another, so their order matters: the unquoted 12 replaces a quoted
  // scalar with a tail, and 'x' comes after background has become a flow list.
  const Edit edits[] = {
      {{"font"}, "size", "12.5"},
      {{"window"}, "opacity", "0.75"},                  // the line's comment stays behind the value
      {{"font", "normal"}, "family", "'Fira ''Code'''"},
      {{"font", "normal"}, "family", "'Hack' tail"},     // a quoted scalar with text after it
      {{"font", "normal"}, "family", "12"},              // now plain: the tail is part of it
      {{"colors", "primary"}, "background", "[1, 2]"},  // no longer a scalar
      {{"colors", "primary"}, "background", "'x'"},     // refused on both
      {{"colors", "primary"}, "foreground", "'open"},   // a quote left open
      {{"mouse"}, "hide_when_typing", "false"},
      {{"font"}, "size", "9.0"},
  };
  // The font's style and the window's lines are not edited, so they show damage to neighbouring
  // values.
  const std::vector<std::pair<std::vector<std::string>, std::string>> probes = {
      {{"font"}, "size"},
      {{"window"}, "opacity"},
      {{"font", "normal"}, "family"},
      {{"font", "normal"}, "style"},
      {{"colors", "primary"}, "background"},
      {{"colors", "primary"}, "foreground"},
      {{"mouse"}, "hide_when_typing"},
      {{"window", "dimensions"}, "lines"},
  };
  auto doc = YamlBlockDocument::parse(kUserYaml).value();
  for (const auto& e : edits) {
    SCOPED_TRACE(e.key + " = " + e.scalar);
    // Parsing the current text anew gives a document with no memory of earlier edits. The same
    // edit on both must succeed or fail alike and leave the same text.
    auto fresh = YamlBlockDocument::parse(doc.print()).value();
    const bool done = doc.set_raw(e.table, e.key, e.scalar).has_value();
    EXPECT_EQ(done, fresh.set_raw(e.table, e.key, e.scalar).has_value());
    ASSERT_EQ(doc.print(), fresh.print());
    // Parsed once more because fresh has itself been edited in place by now.
    const auto reread = YamlBlockDocument::parse(doc.print()).value();
    for (const auto& [table, key] : probes) {
      EXPECT_EQ(doc.raw_at(table, key), reread.raw_at(table, key)) << key;
      // Only whether the value can be read is compared, not the value.
      EXPECT_EQ(doc.value_at(table, key).has_value(), reread.value_at(table, key).has_value()) << key;
    }
  }
  EXPECT_NE(doc.print().find("    opacity: 0.75   # a bit see-through\n"), std::string::npos) << doc.print();
  // A copy made before an edit reads its own text, whatever the edit did to the length.
  const YamlBlockDocument copy = doc;
  // Going from 9.0 to 7 shortens the text by two characters, so positions shared between the
  // documents would make the copy read the wrong place.
  ASSERT_TRUE(doc.set_raw({"font"}, "size", "7"));
  EXPECT_EQ(copy.raw_at({"font"}, "size"), "9.0");
  EXPECT_EQ(doc.raw_at({"font"}, "size"), "7");
}

TEST(AlacrittyYaml, CrlfAndAMissingFinalLineEndAreKept) {
  const std::string text = "font:\r\n  size: 9.0\r\n# end";
  TerminalApplyRequest r;
  r.terminal_id = "alacritty";
  r.font_size = 12.0f;
  r.cursor_shape = "underline";
  const auto merged = alacritty_yaml_merge(text, r, "/x/alacritty.yml");
  ASSERT_TRUE(merged);
  // The last line has no line end, so one is added before the new section. Added lines end in CRLF
  // and are indented in steps of two spaces, as in the rest of the file.
  EXPECT_EQ(*merged, "font:\r\n  size: 12.0\r\n# end\r\ncursor:\r\n  style:\r\n    shape: 'Underline'\r\n");
}

// Version 0.11.0 selects the YAML form. folder must be declared before yml and adapter, which are
// built from it.
struct AlacrittyYamlFiles : ::testing::Test {
  TempHome home;
  fs::path folder = home.config() / "alacritty";
  fs::path yml = folder / "alacritty.yml";
  std::shared_ptr<const TerminalAdapter> adapter = make_alacritty_adapter(AlacrittyAdapterData{folder, "0.11.0"});
};

TEST_F(AlacrittyYamlFiles, AnOlderAlacrittyGetsItsYamlFileWrittenReadAndReset) {
  home.write(".config/alacritty/alacritty.yml", kUserYaml);
  EXPECT_EQ(adapter->adapter_files(), (std::vector<fs::path>{folder / "alacritty.toml", folder / "zarnwick.toml", yml}));
  const auto launch = adapter->adapter_preview_launch("/tmp/p");
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->config_file_name, "alacritty.yml");

  auto plan = adapter->adapter_generate(full_request());
  ASSERT_TRUE(plan) << plan.error().text();
  ASSERT_EQ(plan->files.size(), 1u);
  EXPECT_EQ(plan->files[0].target, yml);
  EXPECT_TRUE(plan->notes.empty());
  const std::string written = std::get<managed::Write>(plan->files[0].desired).content;
  ASSERT_TRUE(adapter->adapter_write_managed_file(written));

  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read) << (read ? "" : read.error().text());
  auto expected = full_request();
  // The file stores only the whole-pixel offset 4, and 4 px on a cell of 18.33 px reads back as
  // 122 percent, not the 120 asked for. The other fields come back equal.
  expected.line_height_percent = alacritty_effective_line_height(120, 11.0f);
  EXPECT_EQ(**read, expected);

  RemovalContext ctx;
  ctx.original_entry = [&](const fs::path& p) -> std::optional<lib::SavedPath> {
    // Only the YAML file has a record; for any other path the answer is that there is none.
    if (p != yml) return std::nullopt;
    return saved_regular_file(p, kUserYaml, 0644);
  };
  ctx.unchanged_since_apply = [](const fs::path&) -> Result<bool> { return true; };
  auto off = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(off) << off.error().text();
  ASSERT_EQ(off->size(), 1u);
  EXPECT_EQ(off->at(0).path, yml);
  EXPECT_EQ(recorded_text(std::get<lib::SavedRegular>(off->at(0).state)), kUserYaml);
}

TEST_F(AlacrittyYamlFiles, WithoutAVersionTheTomlFileIsWrittenAndTheApplySaysSo) {
  lib::ui_language_english.store(true);
  const auto unknown = make_alacritty_adapter(AlacrittyAdapterData{folder, std::nullopt});
  auto plan = unknown->adapter_generate(full_request());
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->files.at(0).target, folder / "alacritty.toml");
  ASSERT_EQ(plan->notes.size(), 1u);
  EXPECT_TRUE(plan->notes[0].flag);
  EXPECT_NE(plan->notes[0].message.find("could not be told"), std::string::npos);
  // Reading falls back to an older alacritty's YAML file when there is no TOML file.
  home.write(".config/alacritty/alacritty.yml", "font:\n  size: 13\n");
  // The plan above was not written to disk, so the folder holds no TOML file and the read goes to
  // alacritty.yml.
  auto read = unknown->adapter_read_current();
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->font_size, 13.0f);
}

}  // namespace
}  // namespace zarnwick::adapters::alacritty
