/*
 * Tests prompt layouts, the prompt record that may contain one, and the fixed table of prompt
 * modules. The JSON tests build up from a single item to lines of items to the whole prompt, with
 * golden texts for writing and tables of rows for reading. Two kinds of optional member recur:
 * some are written as null when unset, others are left out, and the golden texts show which is
 * which. The last two tests use no JSON and check lookups by module id.
 */
#include "design/model/prompt.hpp"

#include <gtest/gtest.h>

#include "design/model/json_check.hpp"

namespace zarnwick::design::model {
namespace {

using test::expect_golden;
using test::read_back;

// What a lone module name expands to: enabled defaults to true, and seven members are written. The
// other two, show and min_seconds, are left out while unset.
constexpr std::string_view kBareItem =
    R"({"module":"time","enabled":true,"symbol":null,"fg":null,"bg":null,"bold":false,"keep_native":false})";

TEST(LayoutItem, GoldenBareAndFull) {
  expect_golden(LayoutItem{"time"},
                "{\n"
                "  \"module\": \"time\",\n"
                "  \"enabled\": true,\n"
                "  \"symbol\": null,\n"
                "  \"fg\": null,\n"
                "  \"bg\": null,\n"
                "  \"bold\": false,\n"
                "  \"keep_native\": false\n"
                "}",
                kBareItem, read_layout_item);
  // Sets all nine fields, each to something a bare item does not have. min_seconds is 0 to show
  // that a set zero is written, unlike an unset one. The symbol has a non-ASCII character and a
  // trailing space, which must come through unescaped and untrimmed.
  LayoutItem full{"cmd_duration", false, "⏱ ", ColorValue(PaletteRole::Accent), ColorValue(ColorRgb{1, 2, 3}),
                  true, true, SegmentShow::Always, 0};
  expect_golden(full,
                "{\n"
                "  \"module\": \"cmd_duration\",\n"
                "  \"enabled\": false,\n"
                "  \"symbol\": \"⏱ \",\n"
                "  \"fg\": {\n"
                "    \"role\": \"accent\"\n"
                "  },\n"
                "  \"bg\": {\n"
                "    \"rgb\": {\n"
                "      \"r\": 1,\n"
                "      \"g\": 2,\n"
                "      \"b\": 3\n"
                "    }\n"
                "  },\n"
                "  \"bold\": true,\n"
                "  \"keep_native\": true,\n"
                "  \"show\": \"always\",\n"
                "  \"min_seconds\": 0\n"
                "}",
                R"({"module":"cmd_duration","enabled":false,"symbol":"⏱ ","fg":{"role":"accent"},"bg":{"rgb":{"r":1,"g":2,"b":3}},"bold":true,"keep_native":true,"show":"always","min_seconds":0})",
                read_layout_item);
}

TEST(LayoutItem, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Only module is required, so ["time"] is enough and [] is not. Null works for the optional show
  // and min_seconds but not for enabled, whose default applies only when it is absent. min_seconds
  // is limited to 32 bits: 4294967295 is kept and 4294967296 is out of range. A bare "accent" for
  // fg is taken as a kind of colour, not as a role, and fails; a role needs {"role": "accent"}. A
  // tenth element is one too many.
  const Case cases[] = {
      {R"({"module": "time"})", kBareItem},
      {R"(["time"])", kBareItem},
      {R"({"module": "time", "show": null, "min_seconds": null, "unknown": 1})", kBareItem},
      {R"({"module": "directory", "show": "auto"})",
       R"({"module":"directory","enabled":true,"symbol":null,"fg":null,"bg":null,"bold":false,"keep_native":false,"show":"auto"})"},
      {R"({"module": "time", "show": "Always"})", "unknown variant `Always`, expected `auto` or `always`"},
      {R"({"module": "time", "min_seconds": 4294967295})",
       R"({"module":"time","enabled":true,"symbol":null,"fg":null,"bg":null,"bold":false,"keep_native":false,"min_seconds":4294967295})"},
      {R"({"module": "time", "min_seconds": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"module": "time", "min_seconds": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"module": "time", "min_seconds": 2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"module": "time", "enabled": null})", "invalid type: null, expected a boolean"},
      {R"({"module": "time", "fg": "accent"})", "unknown variant `accent`, expected `role` or `rgb`"},
      {R"({"enabled": true})", "missing field `module`"},
      {"[]", "invalid length 0, expected struct LayoutItem with 9 elements"},
      {R"(["time", true, null, null, null, false, false, null, null, 1])",
       "invalid length 10, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_layout_item), c.expected) << c.text;
}

// Differs from a default layout in every field except error_symbol, so a member that is dropped or
// swapped in writing shows up in the golden text.
StarshipLayout two_line_layout() {
  StarshipLayout l;
  // The outer braces hold lines and the inner ones hold items: two on the first line, one on the
  // second. The third value of an item is its symbol; git_branch is given none and is written with
  // null.
  l.lines = {{LayoutItem{"directory", true, "dir "}, LayoutItem{"git_branch"}}, {LayoutItem{"character", true, ">"}}};
  l.separator = PromptSeparator::Rounded;
  l.padding = 1;
  l.success_symbol = ">";
  l.format_policy = MergePolicy::Replace;
  l.short_dir = true;
  l.right_prompt = "time";
  return l;
}

TEST(StarshipLayout, Golden) {
  // All eight members are written even at their defaults, so a layout has a fixed set of keys,
  // unlike an item.
  expect_golden(StarshipLayout{},
                "{\n"
                "  \"lines\": [],\n"
                "  \"separator\": \"none\",\n"
                "  \"padding\": 0,\n"
                "  \"success_symbol\": null,\n"
                "  \"error_symbol\": null,\n"
                "  \"format_policy\": \"preserve\",\n"
                "  \"short_dir\": false,\n"
                "  \"right_prompt\": null\n"
                "}",
                R"({"lines":[],"separator":"none","padding":0,"success_symbol":null,"error_symbol":null,"format_policy":"preserve","short_dir":false,"right_prompt":null})",
                read_starship_layout);
  // Kept in a variable because it serves twice: as the golden compact text and as the expected
  // result of prompt_layout_to_value. The adjacent raw literals join into one string with nothing
  // between them.
  const std::string compact =
      R"({"lines":[[{"module":"directory","enabled":true,"symbol":"dir ","fg":null,"bg":null,"bold":false,"keep_native":false},)"
      R"({"module":"git_branch","enabled":true,"symbol":null,"fg":null,"bg":null,"bold":false,"keep_native":false}],)"
      R"([{"module":"character","enabled":true,"symbol":">","fg":null,"bg":null,"bold":false,"keep_native":false}]],)"
      R"("separator":"rounded","padding":1,"success_symbol":">","error_symbol":null,"format_policy":"replace","short_dir":true,"right_prompt":"time"})";
  expect_golden(two_line_layout(),
                "{\n"
                "  \"lines\": [\n"
                "    [\n"
                "      {\n"
                "        \"module\": \"directory\",\n"
                "        \"enabled\": true,\n"
                "        \"symbol\": \"dir \",\n"
                "        \"fg\": null,\n"
                "        \"bg\": null,\n"
                "        \"bold\": false,\n"
                "        \"keep_native\": false\n"
                "      },\n"
                "      {\n"
                "        \"module\": \"git_branch\",\n"
                "        \"enabled\": true,\n"
                "        \"symbol\": null,\n"
                "        \"fg\": null,\n"
                "        \"bg\": null,\n"
                "        \"bold\": false,\n"
                "        \"keep_native\": false\n"
                "      }\n"
                "    ],\n"
                "    [\n"
                "      {\n"
                "        \"module\": \"character\",\n"
                "        \"enabled\": true,\n"
                "        \"symbol\": \">\",\n"
                "        \"fg\": null,\n"
                "        \"bg\": null,\n"
                "        \"bold\": false,\n"
                "        \"keep_native\": false\n"
                "      }\n"
                "    ]\n"
                "  ],\n"
                "  \"separator\": \"rounded\",\n"
                "  \"padding\": 1,\n"
                "  \"success_symbol\": \">\",\n"
                "  \"error_symbol\": null,\n"
                "  \"format_policy\": \"replace\",\n"
                "  \"short_dir\": true,\n"
                "  \"right_prompt\": \"time\"\n"
                "}",
                compact, read_starship_layout);
  // The result must equal the compact writer's text byte for byte, so a change to member order or
  // defaults alters it as well.
  EXPECT_EQ(prompt_layout_to_value(two_line_layout()), compact);
}

TEST(StarshipLayout, Reading) {
  // Result of reading an empty list of lines with nothing else given: the seven other members come
  // from defaults.
  constexpr std::string_view kEmpty =
      R"({"lines":[],"separator":"none","padding":0,"success_symbol":null,"error_symbol":null,"format_policy":"preserve","short_dir":false,"right_prompt":null})";
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The nesting of brackets matters here. [[]] is the layout in array form whose first element,
  // lines, is an empty list; {"lines": [[]]} holds one line without items, and that empty line is
  // kept. An item placed directly in lines fails because a line must itself be a sequence. The
  // separator may be {"slant": null} but comes back as plain "slant". Padding accepts up to 255;
  // 256 and -1 are out of range, and null does not stand for the default 0.
  const Case cases[] = {
      {R"({"lines": []})", kEmpty},
      {R"([[]])", kEmpty},
      {R"({"lines": [[]], "separator": {"slant": null}})",
       R"({"lines":[[]],"separator":"slant","padding":0,"success_symbol":null,"error_symbol":null,"format_policy":"preserve","short_dir":false,"right_prompt":null})"},
      {R"({"lines": [], "separator": {"slant": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"lines": [], "separator": "arrow"})",
       "unknown variant `arrow`, expected one of `none`, `powerline_arrow`, `powerline_arrow_spaced`, `rounded`, "
       "`slant`, `slant_spaced`"},
      {R"({"lines": [], "format_policy": "merge"})", "unknown variant `merge`, expected `preserve` or `replace`"},
      {R"({"lines": [], "padding": 255})",
       R"({"lines":[],"separator":"none","padding":255,"success_symbol":null,"error_symbol":null,"format_policy":"preserve","short_dir":false,"right_prompt":null})"},
      {R"({"lines": [], "padding": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"lines": [], "padding": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"lines": [], "padding": 1.5})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"lines": [], "padding": null})", "invalid type: null, expected u8"},
      {R"({"lines": [], "short_dir": null})", "invalid type: null, expected a boolean"},
      {R"({"lines": [{"module": "time"}]})", "invalid type: map, expected a sequence"},
      {R"({"lines": null})", "invalid type: null, expected a sequence"},
      {R"({"separator": "none"})", "missing field `lines`"},
      {"[]", "invalid length 0, expected struct StarshipLayout with 8 elements"},
      {R"([[], "none", 0, null, null, "preserve", false, null, 1])", "invalid length 9, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_starship_layout), c.expected) << c.text;
}

TEST(PromptModel, Golden) {
  // While unset, preset, transient and add_newline are written as null, but layout is left out.
  expect_golden(PromptModel{},
                "{\n"
                "  \"prompt_type\": \"starship\",\n"
                "  \"preset\": null,\n"
                "  \"modules\": [],\n"
                "  \"transient\": null,\n"
                "  \"add_newline\": null\n"
                "}",
                R"({"prompt_type":"starship","preset":null,"modules":[],"transient":null,"add_newline":null})",
                read_prompt_model);
  // transient is false, not unset, so it is written as false instead of null. The layout is set
  // but holds only defaults, and it still appears in full: being set decides, not its content.
  PromptModel p{PromptType::Native, "pastel", {"directory", "character"}, false, true, StarshipLayout{}};
  expect_golden(p,
                "{\n"
                "  \"prompt_type\": \"native\",\n"
                "  \"preset\": \"pastel\",\n"
                "  \"modules\": [\n"
                "    \"directory\",\n"
                "    \"character\"\n"
                "  ],\n"
                "  \"transient\": false,\n"
                "  \"add_newline\": true,\n"
                "  \"layout\": {\n"
                "    \"lines\": [],\n"
                "    \"separator\": \"none\",\n"
                "    \"padding\": 0,\n"
                "    \"success_symbol\": null,\n"
                "    \"error_symbol\": null,\n"
                "    \"format_policy\": \"preserve\",\n"
                "    \"short_dir\": false,\n"
                "    \"right_prompt\": null\n"
                "  }\n"
                "}",
                R"({"prompt_type":"native","preset":"pastel","modules":["directory","character"],"transient":false,"add_newline":true,"layout":{"lines":[],"separator":"none","padding":0,"success_symbol":null,"error_symbol":null,"format_policy":"preserve","short_dir":false,"right_prompt":null}})",
                read_prompt_model);
}

TEST(PromptModel, Reading) {
  // The same compact text as for a default PromptModel, here reached by reading.
  constexpr std::string_view kEmpty =
      R"({"prompt_type":"starship","preset":null,"modules":[],"transient":null,"add_newline":null})";
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Both prompt_type and modules must be given, although a default PromptModel has values for
  // them. By name, preset, transient and add_newline may be absent; by position they may not,
  // since only layout can be left off the end: four elements are too few, five are enough and
  // seven are too many. When prompt_type occurs twice, the later "native" replaces "starship". The
  // last row has its mistake deep inside the layout, in an item's show, and the inner message
  // comes out unchanged.
  const Case cases[] = {
      {R"({"prompt_type": "starship", "modules": []})", kEmpty},
      {R"({"prompt_type": {"starship": null}, "modules": [], "layout": null})", kEmpty},
      {R"({"prompt_type": "starship", "modules": [], "prompt_type": "native"})",
       R"({"prompt_type":"native","preset":null,"modules":[],"transient":null,"add_newline":null})"},
      {R"({"modules": []})", "missing field `prompt_type`"},
      {R"({"prompt_type": "starship"})", "missing field `modules`"},
      {R"({"prompt_type": "Starship", "modules": []})", "unknown variant `Starship`, expected `starship` or `native`"},
      {R"({"prompt_type": "starship", "modules": [], "transient": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"(["starship", null, [], null])", "invalid length 4, expected struct PromptModel with 6 elements"},
      {R"(["starship", null, [], null, null])", kEmpty},
      {R"(["starship", null, [], null, null, null, 7])", "invalid length 7, expected fewer elements in array"},
      {R"({"prompt_type": "starship", "modules": [], "layout": {"lines": [[{"module": "os", "show": "sometimes"}]]}})",
       "unknown variant `sometimes`, expected `auto` or `always`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_prompt_model), c.expected) << c.text;
}

TEST(PromptModuleTable, RowsAndLookups) {
  const auto table = prompt_module_table();
  // Stops the test if the size is wrong, because front, back and index 16 below rely on the rows
  // being there.
  ASSERT_EQ(table.size(), 17u);
  EXPECT_EQ(table.front().id, "os");
  EXPECT_EQ(table.back().id, "character");
  int off = 0;
  // Each flag that is set adds 1, so the sum is the number of modules that start switched off.
  for (const auto& row : table) off += row.off_by_default;
  EXPECT_EQ(off, 3);  // os, time, status

  const PromptModuleSpec* character = prompt_catalog_find_module("character");
  ASSERT_NE(character, nullptr);
  // Compares addresses, not content: the lookup must point at the table's own row. With 17 rows,
  // index 16 is the last, the same row as back().
  EXPECT_EQ(character, &table[16]);
  // Going through format_hex makes a failure print the colour as readable text.
  EXPECT_EQ(format_hex(character->default_fg), "#4e9a06");
  EXPECT_EQ(format_hex(character->default_bg), "#1e1e2e");
  // The id must match exactly, with no folding of case, no trimming and no prefixes. A miss, the
  // empty string included, gives a null pointer, which callers have to check.
  for (std::string_view miss : {"Character", " directory", "dir", ""}) EXPECT_EQ(prompt_catalog_find_module(miss), nullptr);

  const PromptModuleSpec* user = prompt_catalog_find_module("username");
  ASSERT_NE(user, nullptr);
  // The size check has to stop the test before index 1 is used. username has two style keys,
  // git_branch below just one.
  ASSERT_EQ(user->style_keys().size(), 2u);
  EXPECT_EQ(user->style_keys()[1], "style_root");
  const PromptModuleSpec* git = prompt_catalog_find_module("git_branch");
  ASSERT_NE(git, nullptr);
  // In Starship format strings a group in parentheses is dropped when the variables in it are
  // empty, so the colon appears only together with a remote branch.
  EXPECT_EQ(git->value_template, "$branch(:$remote_branch)");
  ASSERT_EQ(git->style_keys().size(), 1u);
  EXPECT_EQ(git->style_keys()[0], "style");
}

TEST(PromptModuleTable, VisibilityDefaults) {
  using Kind = ModuleVisibility::Kind;
  // A Toggle pairs the name of an option with a boolean, and the two modules differ in both. The
  // whole struct is compared, so a wrong name or value fails as surely as a wrong kind.
  EXPECT_EQ(prompt_module_visibility_defaults("username"), (ModuleVisibility{Kind::Toggle, "show_always", true}));
  EXPECT_EQ(prompt_module_visibility_defaults("hostname"), (ModuleVisibility{Kind::Toggle, "ssh_only", false}));
  // Only the kind is compared here, so the other fields of this result are not covered.
  EXPECT_EQ(prompt_module_visibility_defaults("cmd_duration").kind, Kind::DurationThreshold);
  // None is the answer for an id without a visibility setting as well as for an unknown one, so it
  // does not show that a module is missing. "Username" lands here because case matters, although
  // "username" has a Toggle.
  for (std::string_view id : {"time", "directory", "Username", "nope"})
    EXPECT_EQ(prompt_module_visibility_defaults(id).kind, Kind::None) << id;
}

}  // namespace
}  // namespace zarnwick::design::model
