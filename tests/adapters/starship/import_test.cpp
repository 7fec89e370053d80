// Reading a starship.toml back: round trips through the generator, the report's rules, and
// look-alikes of starship's own presets.
#include "adapters/starship/import.hpp"

#include <gtest/gtest.h>

#include <set>

#include "adapters/starship/generate.hpp"
#include "helpers.hpp"

namespace zarnwick::adapters::starship {
namespace {
using namespace testing;
using design::model::ColorRgb;
using design::model::ColorValue;
using design::model::MergePolicy;
using design::model::SegmentShow;
namespace toml = platform::toml;

// A failed import is recorded without ending the test, and the caller goes on with a
// default-constructed result. Callers that index into the layout need their own size check first.
StarshipImport imported(const std::string& text) {
  auto r = import_starship_toml(text);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : StarshipImport{};
}

// The merge result has two levels: the call can fail, and a successful call can still hold no
// text. Both are checked before the double dereference. Leaving out `current` merges without an
// existing file.
std::string merge(const StarshipLayout& layout, std::optional<std::string> current = std::nullopt) {
  PromptApplyRequest r;
  r.prompt_type = "starship";
  r.layout = layout;
  auto out = merge_starship_toml(r, current);
  EXPECT_TRUE(out && *out);
  return out && *out ? **out : std::string();
}

// What the generator makes of a layout, as the import must give it back: colours resolved and
// explicit, symbols filled in, padding at least 1 with filled separators, the line replaced.
StarshipLayout as_written(StarshipLayout l) {
  // Without a separator the segments are not filled, which changes both the default colours and
  // the padding rule below.
  const bool plain = l.separator == PromptSeparator::None;
  for (auto& line : l.lines)
    for (auto& it : line) {
      // The row is dereferenced unchecked, so layouts passed in may name only modules the catalog
      // knows, at least where a default colour has to be filled in.
      const auto* row = design::model::prompt_catalog_find_module(it.module);
      // The prompt character gets a text colour but no background, whatever the separator. It
      // skips the rules below, which would otherwise give it a fill.
      if (it.module == "character") {
        if (!it.fg) it.fg = row->default_fg;
        it.bg.reset();
        continue;
      }
      if (!plain) {
        if (!it.fg) it.fg = row->default_fg;
        if (!it.bg) it.bg = row->default_bg;
      } else if (!it.fg) {
        // An unfilled item with no colours takes the catalog's background colour as its text
        // colour. If it has a background of its own, the default text colour is used on top of
        // that.
        it.fg = it.bg ? row->default_fg : row->default_bg;
      }
    }
  // The order matters: the error symbol falls back to the success symbol, which must have its own
  // default by then. With both unset, both end up as `kDefaultPromptSymbol`.
  if (!l.success_symbol) l.success_symbol = std::string(kDefaultPromptSymbol);
  if (!l.error_symbol) l.error_symbol = l.success_symbol;
  if (!plain && l.padding == 0) l.padding = 1;
  l.format_policy = MergePolicy::Replace;
  return l;
}

// Six separators times four paddings give 24 layouts. Padding 0 is included because filled
// separators raise it to 1, while the plain style keeps it.
TEST(StarshipImport, RoundTripForEverySeparatorAndPadding) {
  for (auto sep :
       {PromptSeparator::None, PromptSeparator::PowerlineArrow, PromptSeparator::PowerlineArrowSpaced,
        PromptSeparator::Rounded, PromptSeparator::Slant, PromptSeparator::SlantSpaced})
    for (std::uint8_t padding = 0; padding <= 3; ++padding) {
      auto layout = layout_of({{"os", "username", "directory", "git_branch", "git_status"},
                               {"cmd_duration", "time", "character"}},
                              sep, padding);
      // These edits move one setting each away from its default, spread over different modules:
      // visibility, symbol, weight, background and minimum time. A setting lost on the way out or
      // back then shows up as a layout difference.
      layout.lines[0][1].show = SegmentShow::Always;
      layout.lines[0][2].symbol = "D";
      layout.lines[0][2].bold = true;
      layout.lines[0][3].bg = ColorValue{ColorRgb{1, 2, 3}};
      layout.lines[1][0].min_seconds = 5;
      layout.right_prompt = "status";
      layout.short_dir = true;
      const std::string label = fmt::format("separator {} padding {}", static_cast<int>(sep), padding);
      const std::string text = merge(layout);
      ASSERT_TRUE(python_tomllib_parses(text)) << label;
      const StarshipImport back = imported(text);
      // The comparison is with `as_written`, not with the layout itself, because defaults the
      // generator filled in come back as explicit values.
      EXPECT_EQ(back.layout, as_written(layout)) << label << "\n" << text;
      EXPECT_TRUE(back.report.format_fully_mapped) << label;
      EXPECT_TRUE(back.report.kept_native.empty()) << label;
      // Applying the imported layout again changes nothing.
      EXPECT_EQ(merge(back.layout, text), text) << label;
    }
}

// "$" starts a variable in starship's formats: a dollar symbol is written escaped and read back.
TEST(StarshipImport, DollarSymbolsAreEscapedAndReadBack) {
  // These two separators stand for the two branches of `as_written`, plain and filled, which may
  // write a module's format differently.
  for (auto sep : {PromptSeparator::None, PromptSeparator::PowerlineArrow}) {
    auto layout = layout_of({{"directory", "character"}}, sep, 0);
    layout.lines[0][0].symbol = "$";
    layout.success_symbol = "$";
    layout.error_symbol = "$$";
    const std::string text = merge(layout);
    ASSERT_TRUE(python_tomllib_parses(text)) << text;
    // `value` returns the string after TOML unescaping, so the compared text is what starship's
    // format parser sees: four characters for one escaped dollar in brackets, six for two.
    EXPECT_EQ(value(text, "character", "success_symbol")->text.substr(0, 4), "[\\$]") << text;
    EXPECT_EQ(value(text, "character", "error_symbol")->text.substr(0, 6), "[\\$\\$]") << text;
    // Just the symbol's dollar is escaped; the one in `$path` has to stay bare, or the directory
    // would be shown as literal text.
    EXPECT_NE(value(text, "directory", "format")->text.find("\\$ $path"), std::string::npos) << text;
    const StarshipImport back = imported(text);
    EXPECT_EQ(back.layout, as_written(layout)) << text;
    EXPECT_EQ(merge(back.layout, text), text);
  }
}

TEST(StarshipImport, PromptLineReport) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> lines;
    std::vector<UnmappedEntry> unmapped;
    bool present;
  };
  // Some unmapped entries carry a readable message, such as the one about too many lines, so the
  // language is fixed before texts are compared.
  lib::ui_language_english.store(true);
  // No format is starship's `$all`: every module it shows, in its order, off-by-default ones
  // where the file turns them on; `$all` beside named modules stands for the others.
  const std::vector<std::vector<std::string>> all = {
      {"username", "hostname", "directory", "git_branch", "git_status", "docker_context", "package", "golang", "nodejs",
       "python", "rust", "cmd_duration"},
      {"jobs", "character"}};
  // In the `$character$all` case the character is named first and so is left out of what `$all`
  // expands to. The time joins because its table turns it on, and the disabled line break puts
  // everything on one line. In the three-line case the empty middle line vanishes and the git
  // modules become line two.
  const Case cases[] = {
      {"", all, {}, false},
      {"format = \"\"", {{}}, {}, true},
      {"format = \"$all\"", all, {{"all", "$all"}}, true},
      {"format = \"$character$all\"\n[time]\ndisabled = false\n[line_break]\ndisabled = true",
       {{"character", "username", "hostname", "directory", "git_branch", "git_status", "docker_context", "package",
         "golang", "nodejs", "python", "rust", "cmd_duration", "jobs", "time"}},
       {{"all", "$all"}},
       true},
      {"format = \"$username $directory\"", {{"username", "directory"}}, {{"spacing", "1"}}, true},
      {"format = \"$directory\\n\\n$git_branch$character\"",
       {{"directory"}, {"git_branch", "character"}},
       {{"too_many_lines", "the format has more than two lines"}},
       true},
      {"format = \"$line_break\"", {{}, {}}, {}, true},
      {"format = \"$line_break\"\n[line_break]\ndisabled = true",
       {{}},
       {{"unknown_module", "line_break"}},
       true},
      {"format = \"[$directory](bold cyan)$character\"",
       {{"character"}},
       {{"text", "[$directory](bold cyan)"}},
       true},
      {"format = \"($git_branch)$fill$character\"",
       {{"git_branch", "character"}},
       {{"unknown_module", "fill"}},
       true},
      {"format = \"${custom}\\\\$x\"", {{}}, {{"unknown_module", "custom"}, {"text", "$x"}}, true},
      {"format = \"[a]b[$os](x)\"", {{}}, {{"text", "[a]b"}, {"text", "[$os](x)"}}, true},
  };
  for (const Case& c : cases) {
    const auto r = imported(c.text);
    std::vector<std::vector<std::string>> lines;
    // Reduces the layout to module names, so this table checks order and line breaks only; item
    // settings have a test of their own.
    for (const auto& line : r.layout.lines) {
      lines.emplace_back();
      for (const auto& it : line) lines.back().push_back(it.module);
    }
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(r.report.unmapped, c.unmapped) << c.text;
    EXPECT_EQ(r.report.format_present, c.present) << c.text;
    // Having no unmapped entries is not enough. The empty file lists none, yet it has no format
    // and so is not fully mapped.
    EXPECT_EQ(r.report.format_fully_mapped, c.present && c.unmapped.empty()) << c.text;
    // Replace is chosen just for a fully mapped line. Otherwise the import asks to preserve the
    // line, so that parts the layout cannot hold are not lost on the next merge.
    EXPECT_EQ(r.layout.format_policy,
              r.report.format_fully_mapped ? MergePolicy::Replace : MergePolicy::Preserve);
  }
  // The first separator decides.
  EXPECT_EQ(imported("format = \"$os[\ue0b4](fg:#000000)$directory[\ue0b0](fg:#000000)\"").layout.separator,
            PromptSeparator::Rounded);
}

// A native item is one whose table the merge leaves alone. An item becomes editable only where the
// layout can express its table and writing it back would add nothing new, which is why many cases
// come in pairs that differ by a single key.
TEST(StarshipImport, ModuleSettingsDecideNativeItems) {
  struct Case {
    const char* text;
    bool native;
  };
  // Minimum times are in milliseconds while the layout counts whole seconds: 3000 fits as 3, but
  // 2500 does not and stays native. Even with 3000, a missing style or a missing space at the end
  // of the format keeps the item native.
  const Case cases[] = {
      {"[directory]\nstyle = \"bold cyan\"", true},
      {"[directory]\ntruncation_length = 3", true},
      // the merge would write a format where starship shows its own
      {"[directory]\nstyle = \"fg:#ffffff\"", true},
      {"[directory]\nstyle = \"fg:#ffffff\"\nformat = \"[$path]($style) \"", false},
      {"[directory]\nstyle = \"bold fg:#FFFFFF\"\nformat = \"[$path]($style) \"", false},
      {"[os]\ndisabled = false", true},
      {"[cmd_duration]\nmin_time = 2500\nformat = \"[$duration]($style) \"", true},
      {"[cmd_duration]\nmin_time = 3000", true},
      // no style of its own: starship's default would be written over
      {"[cmd_duration]\nmin_time = 3000\nformat = \"[$duration]($style) \"", true},
      {"[cmd_duration]\nmin_time = 3000\nformat = \"[$duration]($style) \"\nstyle = \"fg:#ffffff\"", false},
      {"[cmd_duration]\nmin_time = 3000\nformat = \"[$duration]($style)\"\nstyle = \"fg:#ffffff\"", true},
      {"[hostname]\nssh_only = false", true},
      {"[username]\nshow_always = false", true},
      {"[username]\nshow_always = false\nstyle_user = \"fg:#ffffff\"\nstyle_root = \"fg:#ffffff\"\n"
       "format = \"[$user]($style) \"",
       false},
      {"[username]\nshow_always = \"yes\"", true},
      {"[character]\nsuccess_symbol = \"[\u279c](bold green)\"", true},
      // without an error symbol of its own the merge would write one
      {"[character]\nsuccess_symbol = \"[\u279c](bold fg:#a3be8c)\"", true},
      {"[character]\nsuccess_symbol = \"[\u279c](bold fg:#a3be8c)\"\nerror_symbol = \"[\u279c](red)\"", false},
      {"[character]\nvimcmd_symbol = \"[V](green)\"", true},
  };
  for (const Case& c : cases) {
    // Takes the module from the table header that opens each text: for "[os]" the bracket is found
    // at 3, so two characters are read from position 1. Every case must therefore begin with its
    // header.
    const std::string module = std::string(c.text).substr(1, std::string(c.text).find(']') - 1);
    // The format line has to come first, since after a table header it would belong to that table
    // instead of the root.
    const auto r = imported(fmt::format("format = \"${}\"\n{}", module, c.text));
    // Stops the test on a wrong item count, because the checks below index the first item.
    ASSERT_EQ(r.layout.lines[0].size(), 1u) << c.text;
    EXPECT_EQ(r.layout.lines[0][0].keep_native, c.native) << c.text;
    EXPECT_EQ(r.report.kept_native, c.native ? std::vector<std::string>{module} : std::vector<std::string>{})
        << c.text;
  }
  // By the rules above all four modules are native here, yet their values are still read into the
  // items. An editor can thus show the real colours and times without taking the tables over.
  auto r = imported(
      "format = \"$directory$cmd_duration$character$username\"\n[directory]\nstyle = \"bold fg:#88C0D0\"\n"
      "[cmd_duration]\nmin_time = 3000\n[character]\nsuccess_symbol = \"[\u279c](bold fg:#a3be8c)\"\n"
      "[username]\nshow_always = false\n");
  // Hex digits are read in either case: 88C0D0 gives 0x88, 0xc0, 0xd0.
  EXPECT_EQ(r.layout.lines[0][0].fg, (ColorValue{ColorRgb{0x88, 0xc0, 0xd0}}));
  EXPECT_TRUE(r.layout.lines[0][0].bold);
  EXPECT_EQ(r.layout.lines[0][1].min_seconds, 3u);
  EXPECT_EQ(r.layout.lines[0][2].fg, (ColorValue{ColorRgb{0xa3, 0xbe, 0x8c}}));
  EXPECT_EQ(r.layout.success_symbol, "\u279c");
  EXPECT_EQ(r.layout.lines[0][3].show, SegmentShow::Auto);
  // 2500 ms has no whole-second value, so the item keeps no minimum at all and does not carry a
  // rounded one.
  const auto odd = imported("format = \"$cmd_duration\"\n[cmd_duration]\nmin_time = 2500\nformat = \"x\"\nformat2 = 1");
  ASSERT_EQ(odd.layout.lines[0].size(), 1u);
  EXPECT_TRUE(odd.layout.lines[0][0].keep_native);
  EXPECT_FALSE(odd.layout.lines[0][0].min_seconds);
}

TEST(StarshipImport, LayoutWideValuesAndTablesNotTakenOver) {
  auto r = imported(
      "add_newline = \"false\"\nright_format = \"$time\"\n[directory]\nfish_style_pwd_dir_length = 1\n"
      "[time]\nformat = \"[$time]($style)\"\ndisabled = false\n[status]\ndisabled = true\n");
  // The quoted "false" is a string and not a boolean, so the setting counts as absent.
  // `add_newline` is an optional: this line checks that it is empty, not that it holds false.
  EXPECT_FALSE(r.add_newline);
  EXPECT_EQ(r.layout.right_prompt, "time");
  EXPECT_TRUE(r.layout.short_dir);
  // Without a format, starship shows the directory; the time it shows on the right only.
  EXPECT_EQ(r.report.protected_modules, (std::vector<std::string>{"time"}));
  // The directory table is missing from this list because the default prompt shows that module,
  // which makes the table part of a layout item.
  EXPECT_EQ(r.report.other_tables, (std::vector<std::string>{"time", "status"}));
  // With a format naming only the status, the directory table no longer belongs to an item and
  // moves to the other tables. `$status` itself has no table here, so it is not listed.
  r = imported("format = \"$status\"\n[directory]\nfish_style_pwd_dir_length = 1\n[time]\ndisabled = false\n");
  EXPECT_EQ(r.report.protected_modules, (std::vector<std::string>{"directory"}));
  EXPECT_EQ(r.report.other_tables, (std::vector<std::string>{"directory", "time"}));
  // A right prompt is a single module in the layout, so a right format naming two leaves it unset.
  EXPECT_FALSE(imported("right_format = \"$battery$time\"").layout.right_prompt);
  EXPECT_EQ(imported("add_newline = true").add_newline, true);

  lib::ui_language_english.store(true);
  auto bad = import_starship_toml("format = [");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), lib::AppErrorKind::ParseError);
  // Only the opening is compared, as the rest comes from the TOML parser and varies with the
  // error.
  EXPECT_TRUE(bad.error().text().starts_with("starship.toml is not valid TOML: "));
}

TEST(StarshipImport, StyleReader) {
  EXPECT_EQ(parse_starship_style(""), StarshipStyle{});
  // Words are split at any run of spaces, and a later colour wins: the bare #123456 sets the text
  // colour and replaces the earlier fg:#FFFFFF.
  EXPECT_EQ(parse_starship_style("bold  fg:#FFFFFF bg:#000000 #123456"),
            (StarshipStyle{ColorRgb{0x12, 0x34, 0x56}, ColorRgb{0, 0, 0}, true}));
  // One word the reader does not know refuses the whole style. That covers named colours, "Bold"
  // with a capital, and hex values with five or seven digits.
  for (const char* s : {"green", "italic", "fg:red", "Bold", "fg:#12345", "#1234567"})
    EXPECT_FALSE(parse_starship_style(s)) << s;
  // The hex reader takes exactly one colour and trims nothing, so a leading space or a second hash
  // is refused.
  EXPECT_FALSE(parse_style_hex_color(" #123456"));
  EXPECT_FALSE(parse_style_hex_color("##123456"));
}

// Every leaf value of a document, by dotted path.
void leaves(const toml::Value& v, const std::string& path, std::map<std::string, std::string>& out) {
  if (v.is_table()) {
    for (const auto& e : v.entries) leaves(e.value, path.empty() ? e.key : path + "." + e.key, out);
    return;
  }
  out[path] = toml::format_value(v);
}
// Text that does not parse gives an empty map. On the merged side this shows up as "<gone>" for
// the undecided keys the original had.
std::map<std::string, std::string> leaves_of(const std::string& text) {
  std::map<std::string, std::string> out;
  auto doc = toml::Document::parse(text);
  if (doc) leaves(doc->root(), "", out);
  return out;
}

// The keys a merge of `layout` may change.
std::set<std::string> decided_keys(const StarshipLayout& layout) {
  std::set<std::string> keys{"format", "right_format", "add_newline", "directory.fish_style_pwd_dir_length"};
  for (const auto& line : layout.lines)
    for (const auto& it : line) {
      // Items that are off or native add nothing, so any change to their tables fails the
      // comparison in the preset test.
      if (!it.enabled || it.keep_native) continue;
      for (const char* k : {"format", "style", "style_user", "style_root", "disabled", "home_symbol",
                            "show_always", "ssh_only", "min_time", "success_symbol", "error_symbol"})
        keys.insert(it.module + "." + k);
    }
  return keys;
}

TEST(StarshipImport, PresetLookAlikesImportAndMergeOnlyDecidedKeys) {
  lib::ui_language_english.store(true);
  const std::string pastel = fixture("presets/pastel-look.toml");
  auto p = imported(pastel);
  EXPECT_EQ(p.layout.separator, PromptSeparator::Rounded);
  EXPECT_EQ(p.layout.padding, 1);
  EXPECT_EQ(p.add_newline, false);
  // Imported modules follow the order of the format. The native list below is ordered differently:
  // modules with a table come first, then those without one.
  EXPECT_EQ(p.report.imported_modules, (std::vector<std::string>{"os", "username", "directory", "git_branch",
                                                                 "git_status", "rust", "time"}));
  // git_status and rust have no table of their own: they stay starship's until edited.
  EXPECT_EQ(p.report.kept_native, (std::vector<std::string>{"os", "username", "directory", "git_branch", "time",
                                                             "git_status", "rust"}));
  EXPECT_EQ(p.report.unmapped,
            (std::vector<UnmappedEntry>{{"unknown_module", "c"}, {"text", "[\ue0b0 ](fg:#2E4A62)"}}));
  EXPECT_FALSE(p.report.format_fully_mapped);
  EXPECT_EQ(p.report.other_tables, (std::vector<std::string>{"c", "docker_context", "package"}));
  EXPECT_EQ(p.report.protected_modules, (std::vector<std::string>{"docker_context"}));
  // A disabled module keeps its place in the layout and is merely marked off, so it can be turned
  // on again where it was.
  EXPECT_FALSE(p.layout.lines[0][0].enabled);  // os: disabled = true
  EXPECT_EQ(p.layout.lines[0][1].show, SegmentShow::Always);

  const std::string plain = fixture("presets/plain-look.toml");
  auto q = imported(plain);
  EXPECT_EQ(q.layout.lines.size(), 2u);
  EXPECT_EQ(q.report.kept_native, (std::vector<std::string>{"git_branch", "git_status"}));
  EXPECT_TRUE(q.report.format_fully_mapped);
  EXPECT_EQ(q.layout.success_symbol, "\u279c");
  EXPECT_EQ(q.layout.error_symbol, "\u2717");
  EXPECT_TRUE(q.report.other_tables.empty());
  // Compares the dumped text as a whole, which pins the field names and their order along with the
  // values.
  EXPECT_EQ(
      to_json(q.report).dump(),
      R"({"format_present":true,"format_fully_mapped":true,"imported_modules":["directory","git_branch",)"
      R"("git_status","character"],"kept_native":["git_branch","git_status"],"unmapped":[],"other_tables":[],)"
      R"("protected_modules":[]})");

  for (const auto& [name, text, result] : {std::tuple{"pastel", pastel, p}, std::tuple{"plain", plain, q}}) {
    const std::string out = merge(result.layout, text);
    EXPECT_TRUE(python_tomllib_parses(out)) << name;
    // The two maps are compared in both directions: undecided keys must survive with their value,
    // and keys that are new must be among the decided ones.
    const auto before = leaves_of(text), after = leaves_of(out);
    const auto decided = decided_keys(result.layout);
    for (const auto& [key, v] : before)
      if (!decided.count(key))
        EXPECT_EQ(after.count(key) ? after.at(key) : "<gone>", v) << name << " " << key;
    for (const auto& [key, v] : after)
      if (!before.count(key)) EXPECT_TRUE(decided.count(key)) << name << " added " << key;
    // The prompt line of a file the editor cannot fully represent stays as the user wrote it.
    if (!result.report.format_fully_mapped) {
      EXPECT_EQ(after.at("format"), before.at("format")) << name;
      EXPECT_TRUE(out.starts_with(text)) << name;  // only new tables, appended
    }
  }
}

}  // namespace
}  // namespace zarnwick::adapters::starship

namespace zarnwick::adapters::starship {
namespace {

// Many published presets have no `format`: importing one and merging it back must keep
// starship's default prompt, i.e. write no `format` and change no byte.
TEST(StarshipImportRoundTrip, FileWithoutFormatComesBackByteIdentical) {
  // The single quotes, the comment, the blank lines and the number 1_000 would be lost if the file
  // were written anew from parsed values, so they reveal any rewriting.
  const std::string texts[] = {
      "# my prompt\nadd_newline = false\n\n[directory]\ntruncation_length = 3\nstyle = 'bold cyan'\n",
      "command_timeout = 1_000\n[character]\nsuccess_symbol = '[>](bold green)'\n",
      "",
  };
  for (const auto& text : texts) {
    auto imported = import_starship_toml(text);
    ASSERT_TRUE(imported) << text;
    PromptApplyRequest request;
    request.prompt_type = "starship";
    request.layout = imported->layout;
    // `add_newline` is not part of the layout and has to be carried over to the request
    // separately.
    request.add_newline = imported->add_newline;
    auto merged = merge_starship_toml(request, text);
    ASSERT_TRUE(merged) << text;
    // The call's success was checked above; this checks that it also holds a text, before the
    // double dereference.
    ASSERT_TRUE(*merged);
    EXPECT_EQ(**merged, text);
  }
  // An existing `format` is still replaced when the layout asks for it and draws something
  // else than the file's own; a layout that draws the same keeps the user's text.
  design::model::StarshipLayout empty;
  // A layout with one empty line draws nothing. Under Replace this differs from `$directory`, so
  // the format is overwritten with an empty string and not removed.
  empty.lines.emplace_back();
  empty.format_policy = design::model::MergePolicy::Replace;
  PromptApplyRequest request;
  request.prompt_type = "starship";
  request.layout = empty;
  auto merged = merge_starship_toml(request, std::string("format = '$directory'\n"));
  ASSERT_TRUE(merged && *merged);
  EXPECT_EQ(**merged, "format = \"\"\n");
  auto all = import_starship_toml("format = '$all'\n");
  ASSERT_TRUE(all);
  request.layout = all->layout;
  // Importing `$all` yields an unmapped entry and hence Preserve, so Replace is set by hand. The
  // text survives, single quotes included, because the expanded modules draw the same prompt.
  request.layout->format_policy = design::model::MergePolicy::Replace;
  merged = merge_starship_toml(request, std::string("format = '$all'\n"));
  ASSERT_TRUE(merged && *merged);
  EXPECT_EQ(**merged, "format = '$all'\n");
}

}  // namespace
}  // namespace zarnwick::adapters::starship
