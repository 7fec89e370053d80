/*
 * Checks the JSON text form of a design in both directions: what the writer prints, and what the
 * reader accepts, fills in, drops or refuses. Many tests take the text of an empty draft, patch
 * one spot as a plain string, read it through read_text and look at the model, its compact text or
 * the start of the error. Others build a model in memory, print it with pretty and compare it with
 * fixed text. The draft text is thus both an expected result and the raw material for patches, so
 * changing its layout affects many tests.
 */
#include "design/document/document.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "design_fixtures.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::document {
namespace {

namespace pj = platform::json;

// Compared byte for byte, so indentation, member order and the lack of a final newline all count.
// Unset members appear here as null, but an unset hide_decorations is left out altogether. The
// patches below search for pieces of this text with their exact spacing.
constexpr const char* kEmptyDraft = R"({
  "schema_version": 1,
  "id": "draft",
  "name": "Entwurf",
  "description": null,
  "global": {
    "palette": {
      "name": "",
      "roles": {}
    },
    "font": {
      "family": null,
      "size": null,
      "fallbacks": [],
      "bold_family": null,
      "italic_family": null
    },
    "cursor": {
      "shape": null,
      "blink": null,
      "color_override": null,
      "trail_enabled": null
    },
    "prompt": {
      "prompt_type": "starship",
      "preset": null,
      "modules": [],
      "transient": null,
      "add_newline": null
    },
    "fastfetch": {
      "logo": null,
      "logo_color": null,
      "modules": []
    },
    "logo": {
      "text": null,
      "style": null,
      "color_override": null
    },
    "animation": {
      "animation_type": "none",
      "speed": null,
      "repetitions": null,
      "animate_logo": null
    },
    "effects": {
      "kitty_shader": null
    },
    "transparency": {
      "opacity": null,
      "blur": null
    }
  },
  "terminal_assignments": [],
  "capability_fallbacks": {
    "cursor_trail": "skip",
    "custom_shader": "skip",
    "background_blur": "skip",
    "transparency": "skip"
  }
})";

// A refused write is recorded as a test failure but does not stop the test, so callers then
// compare whatever text was left in `out`.
std::string pretty(const DesignModel& d, unsigned level = 0) {
  std::string out;
  auto ok = write_design_json(d, out, level);
  EXPECT_TRUE(ok.has_value()) << (ok ? "" : ok.error().text());
  return out;
}

// The prefix keeps syntax errors apart from the reader's own errors. ReadingErrors compares the
// start of the error, so a patch that breaks the JSON cannot pass for an expected refusal.
Read<DesignModel> read_text(std::string_view text) {
  auto v = pj::parse(text);
  if (!v) return std::unexpected("PARSE: " + v.error().text());
  return read_design_model(*v);
}

// The empty draft's text with `member` (a line such as `"description": "x",`) edits applied.
std::string empty_with(std::string_view from, std::string_view to) {
  std::string text = kEmptyDraft;
  // Only the first match is replaced, so `from` must be long enough to hit the right place:
  // `"modules": []` alone would hit the prompt section, not fastfetch. A miss fails the test and
  // returns the draft unchanged.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(DesignDocument, EmptyDesignGoldenText) {
  const DesignModel empty = new_empty_design("draft", "Entwurf");
  EXPECT_EQ(pretty(empty), kEmptyDraft);
  const std::string compact = write_design_compact(empty);
  EXPECT_TRUE(compact.starts_with(R"({"schema_version":1,"id":"draft","name":"Entwurf","description":null,)"));
  // The search covers string values too, so it works only because no text in this design contains
  // a blank.
  EXPECT_EQ(compact.find_first_of(" \t\n\r"), std::string::npos) << compact;
  auto back = read_text(kEmptyDraft);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, empty);
}

TEST(DesignDocument, PaddingOverrideExample) {
  DesignModel d = new_empty_design("draft", "Entwurf");
  TerminalAssignment kitty;
  kitty.terminal_id = "kitty";
  kitty.overrides.padding = model::WindowPadding{12, 8};
  d.terminal_assignments.push_back(kitty);
  // The line breaks at both ends tie the match to whole lines, and the two leading spaces place
  // the block directly inside the outermost object. Padding is written as an array in member
  // order, so {12, 8} gives 12 and then 8.
  const std::string expected = R"(
  "terminal_assignments": [
    {
      "terminal_id": "kitty",
      "overrides": {
        "palette": null,
        "font": null,
        "cursor": null,
        "transparency": null,
        "effects": null,
        "padding": [
          12,
          8
        ]
      }
    }
  ],
)";
  EXPECT_NE(pretty(d).find(expected), std::string::npos) << pretty(d);
  // Comparing addresses shows that the lookup returns a pointer into the given list and not to a
  // copy. The id must match in case as well, so "Kitty" finds nothing, just as an empty list does.
  EXPECT_EQ(find_terminal_assignment(d.terminal_assignments, "kitty"), &d.terminal_assignments[0].overrides);
  EXPECT_EQ(find_terminal_assignment(d.terminal_assignments, "Kitty"), nullptr);
  EXPECT_EQ(find_terminal_assignment({}, "kitty"), nullptr);
}

TEST(DesignDocument, FullDesignWithExtrasRoundTripsTwiceByteForByte) {
  const DesignModel full = fixtures::full_design();
  const std::string first = pretty(full);
  for (int round = 0; round < 2; ++round) {
    auto back = read_text(first);
    ASSERT_TRUE(back) << back.error();
    // Equal models alone would not reveal a change in member order or number format, so the text
    // is compared as well.
    EXPECT_EQ(*back, full);
    EXPECT_EQ(pretty(*back), first);
  }
  // Unknown members stay at their level, after the declared ones, in ascending key order.
  EXPECT_NE(first.find("\"transparency\": \"warn_and_skip\"\n  },\n  \"v2_a\": 1,\n  \"v2_target_terminal\": \"kitty\"\n}"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("\"hide_decorations\": false,\n    \"future_section\": {"), std::string::npos);
  // The indentation shows that `note` sits beside `overrides` in the assignment and not inside it.
  EXPECT_NE(first.find("\"padding\": null\n      },\n      \"note\": \"x\"\n    }"), std::string::npos);
  // One level deep, as an exchange file embeds it.
  std::string nested = "{\n  \"design\": ";
  // The writer appends to what the string already holds. Level 1 indents the lines after the
  // opening brace one step deeper, so the design fits behind the `"design": ` label.
  ASSERT_TRUE(write_design_json(full, nested, 1));
  nested += "\n}";
  auto outer = pj::parse(nested);
  ASSERT_TRUE(outer);
  auto inner = read_design_model((*outer)["design"]);
  ASSERT_TRUE(inner) << inner.error();
  EXPECT_EQ(*inner, full);
  // Printing the parsed outer object must give the same bytes, which checks the indentation at
  // level 1. It also relies on parsing to keep the member order, because the declared members are
  // not in alphabetical order.
  EXPECT_EQ(pj::write_pretty(*outer), nested);
}

TEST(DesignDocument, UnknownMembersAreKeptOnlyAtTheirThreeLevels) {
  std::string text = empty_with(R"("schema_version": 1,)", R"("zeta": {"b": 1, "a": [2, {"d": 1.50, "c": 1e3}]}, "alpha": null, "schema_version": 1,)");
  // The find runs on the old text while a copy is changed. The number is the length of the piece
  // replaced, 12 for `"palette": {`, and must follow any change to the search text. A miss makes
  // replace throw std::out_of_range.
  text = std::string(text).replace(text.find(R"("palette": {)"), 12, R"("later": true, "palette": {"unknown_in_palette": 1,)");
  text = std::string(text).replace(text.find(R"("cursor_trail")"), 14, R"("not_kept": 1, "cursor_trail")");
  text = std::string(text).replace(text.find(R"("terminal_assignments": [])"), 26,
                                   R"("terminal_assignments": [{"zz": 1, "terminal_id": "foot", "overrides": {"x": 1, "font": {"family": "A", "fallbacks": [], "y": 2}}}])");
  auto d = read_text(text);
  ASSERT_TRUE(d) << d.error();
  const std::string out = write_design_compact(*d);
  // Kept values are stored as values and not as source text: nested keys come out sorted too, 1e3
  // becomes 1000.0 and 1.50 becomes 1.5. A null value such as `alpha` is kept as well.
  EXPECT_TRUE(out.ends_with(R"("transparency":"skip"},"alpha":null,"zeta":{"a":[2,{"c":1000.0,"d":1.5}],"b":1}})")) << out;
  EXPECT_NE(out.find(R"("transparency":{"opacity":null,"blur":null},"later":true})"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("padding":null},"zz":1}])"), std::string::npos) << out;
  // The quotes around x and y are needed, since the bare letters also occur in `text` and
  // `family`.
  for (const char* gone : {"unknown_in_palette", "not_kept", R"("x")", R"("y")"})
    EXPECT_EQ(out.find(gone), std::string::npos) << gone;
  // Added in any order, written sorted.
  DesignModel e = new_empty_design("a", "b");
  e.extra["zeta"] = 1;
  e.extra["alpha"] = 2;
  EXPECT_TRUE(write_design_compact(e).ends_with(R"("alpha":2,"zeta":1})"));
}

TEST(DesignDocument, OlderAndNewerLayouts) {
  // Older: no description, no optional sections, sections in their shortest forms.
  const char* older = R"({"schema_version":1,"id":"old","name":"Old","global":{
    "palette":{"name":"p","roles":{}},"font":{"family":null,"size":null,"fallbacks":[],"bold_family":null,
    "italic_family":null},"cursor":{},"prompt":{"prompt_type":"starship","preset":null,"modules":[],
    "transient":null,"add_newline":null},"fastfetch":[null,null,[]],"logo":{"style":"block"},
    "animation":{"animation_type":"none"},"effects":{"kitty_shader":null},"transparency":{}},
    "terminal_assignments":[],"capability_fallbacks":["skip","skip",{"warn_and_skip":null},"skip"]})";
  // Two sections arrive as arrays, whose entries are matched by position: in `fastfetch` they
  // stand for logo, logo_color and modules.
  auto d = read_text(older);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->description, std::nullopt);
  // The older style name `block` is read as Soft and written back as `soft`, so saving such a
  // design changes its text.
  EXPECT_EQ(d->global.logo.style, logo::LogoStyle::Soft);
  EXPECT_EQ(d->global.hide_decorations, std::nullopt);
  // The third entry of the fallback array is background_blur. It uses the object form of a
  // variant, a single key with null as its value, which means the same as the plain string.
  EXPECT_EQ(d->capability_fallbacks.background_blur, FallbackPolicy::WarnAndSkip);
  const std::string written = write_design_compact(*d);
  EXPECT_NE(written.find(R"("description":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("style":"soft")"), std::string::npos);
  // Two absent members behave differently when written again: description turns into an explicit
  // null, while hide_decorations stays absent.
  EXPECT_EQ(written.find("hide_decorations"), std::string::npos);

  // Newer: members this version does not know at every depth.
  std::string newer = empty_with(R"("fastfetch": {)", R"("fastfetch": {"holo": 1, "layout": {"items": [{"module": "os", "glow": true}], "sparkle": 2},)");
  newer = std::string(newer).replace(newer.find(R"("id": "draft")"), 13, R"("v2_target_terminal": "kitty", "v3_thing": [1], "id": "draft")");
  newer = std::string(newer).replace(newer.find(R"("transparency": {)"), 17, R"("hide_decorations": false, "shine": {}, "transparency": {)");
  auto n = read_text(newer);
  ASSERT_TRUE(n) << n.error();
  // Counts the outermost level only: v2_target_terminal and v3_thing. `shine` belongs to the
  // global section and is checked there.
  EXPECT_EQ(n->extra.size(), 2u);
  EXPECT_EQ(n->extra.at("v2_target_terminal"), Json("kitty"));
  EXPECT_EQ(n->global.extra.count("shine"), 1u);
  EXPECT_EQ(n->global.hide_decorations, std::optional<bool>(false));
  ASSERT_TRUE(n->global.fastfetch.layout);
  // Dropping the unknown `glow` must leave the item exactly as a new one for the same module.
  EXPECT_EQ(n->global.fastfetch.layout->items.at(0), sysinfo::new_fetch_item("os"));
  const std::string again = write_design_compact(*n);
  for (const char* gone : {"holo", "glow", "sparkle"}) EXPECT_EQ(again.find(gone), std::string::npos) << gone;
  EXPECT_NE(again.find(R"("hide_decorations":false,"shine":{}})"), std::string::npos) << again;
}

TEST(DesignDocument, ReadingErrors) {
  struct Case {
    std::string text;
    std::string error;  // expected start of the error text; empty: reads
  };
  // Has to match the draft character for character. The case that removes it takes the comma in
  // front as well, otherwise the text would no longer be valid JSON.
  const std::string fallbacks = R"("capability_fallbacks": {
    "cursor_trail": "skip",
    "custom_shader": "skip",
    "background_blur": "skip",
    "transparency": "skip"
  })";
  // The text without `id` also lacks `global`, yet the error names `id`. Versions 0 and 2 read
  // without complaint because this reader checks only that the number fits u32; judging the
  // version is a separate step. The global section and an assignment must be objects, although
  // capability_fallbacks may be an array.
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected struct DesignModel"},
      {"null", "invalid type: null, expected struct DesignModel"},
      {empty_with(",\n  " + fallbacks, ""), "missing field `capability_fallbacks`"},
      {empty_with(",\n    \"transparency\": \"skip\"\n", "\n"), "missing field `transparency`"},
      {R"({"name":"x","terminal_assignments":[],"capability_fallbacks":["skip","skip","skip","skip"],"schema_version":1})",
       "missing field `id`"},
      {empty_with(R"("terminal_assignments": [])", R"("terminal_assignments": {})"), "invalid type: map, expected a sequence"},
      {empty_with(R"("global": {)", R"("global": [], "x": {)"), "invalid type: sequence, expected struct GlobalDesignValues"},
      {empty_with(R"("terminal_assignments": [])", R"("terminal_assignments": [["kitty", {}]])"),
       "invalid type: sequence, expected struct TerminalAssignment"},
      {empty_with(R"("cursor_trail": "skip")", R"("cursor_trail": "Skip")"),
       "unknown variant `Skip`, expected `skip` or `warn_and_skip`"},
      {empty_with(R"("cursor_trail": "skip")", R"("cursor_trail": {"skip": 1})"), "invalid type: integer `1`"},
      {empty_with(R"("cursor_trail": "skip")", R"("cursor_trail": {"warn_and_skip": null})"), ""},
      {empty_with(R"("schema_version": 1)", R"("schema_version": 0)"), ""},
      {empty_with(R"("schema_version": 1)", R"("schema_version": 2)"), ""},
      {empty_with(R"("schema_version": 1)", R"("schema_version": -1)"), "invalid value: integer `-1`, expected u32"},
      {empty_with(R"("schema_version": 1)", R"("schema_version": 1.5)"), "invalid type: floating point `1.5`, expected u32"},
      {empty_with(R"("description": null,)", ""), ""},
      {empty_with(R"("name": "Entwurf",)", R"("name": 5,)"), "invalid type: integer `5`, expected a string"},
      {empty_with(R"("animation_type": "none")", R"("animation_type": "hologram")"), "unknown variant `hologram`"},
  };
  for (const Case& c : cases) {
    auto d = read_text(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(d) << c.text << "\n" << d.error();
    } else {
      // Stops the test if the text reads after all, because error() may not be called on a result
      // that holds a value.
      ASSERT_FALSE(d) << c.text;
      EXPECT_TRUE(d.error().starts_with(c.error)) << d.error();
    }
  }
}

TEST(DesignDocument, OverridesForms) {
  auto with_overrides = [](std::string_view overrides) {
    return empty_with(R"("terminal_assignments": [])",
                      std::string(R"("terminal_assignments": [{"terminal_id": "kitty", "overrides": )") +
                          std::string(overrides) + "}]");
  };
  // In array form the six entries follow the written order: palette, font, cursor, transparency,
  // effects, padding. Null leaves a member unset, so only padding is set here.
  auto ok = read_text(with_overrides("[null, null, null, null, null, [10, 10]]"));
  ASSERT_TRUE(ok) << ok.error();
  TerminalOverrides only_padding;
  only_padding.padding = model::WindowPadding{10, 10};
  EXPECT_EQ(ok->terminal_assignments.at(0).overrides, only_padding);
  auto pad = read_text(with_overrides(R"({"padding": [8, 4]})"));
  ASSERT_TRUE(pad) << pad.error();
  EXPECT_EQ(pad->terminal_assignments.at(0).overrides.padding, (model::WindowPadding{8, 4}));

  // A short array is refused, not filled up with unset members, while the object form above may
  // leave members out.
  auto five = read_text(with_overrides("[null, null, null, null, null]"));
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error(), "invalid length 5, expected struct TerminalOverrides with 6 elements");
  // Padding takes exactly two whole numbers within range. Even 8.0 is refused, since a number
  // written with a fraction counts as floating point.
  for (const char* bad : {"[8]", "[8, 4, 2]", "[8, 70000]", "[-1, 4]", "[8.0, 4]"})
    EXPECT_FALSE(read_text(with_overrides(std::string(R"({"padding": )") + bad + "}"))) << bad;
}

TEST(DesignDocument, PaletteRoleHexReadsOnlyTheGlobalRoles) {
  DesignModel d = fixtures::full_design();
  EXPECT_EQ(palette_role_hex(d, model::PaletteRole::Ansi15BrightWhite), std::optional<std::string>("#fafbfc"));
  // Accent is only in the generated record, Cursor only in an override.
  EXPECT_EQ(palette_role_hex(d, model::PaletteRole::Accent), std::nullopt);
  EXPECT_EQ(palette_role_hex(d, model::PaletteRole::Cursor), std::nullopt);
}

TEST(DesignDocument, DuplicateMemberKeepsTheLastValue) {
  // A repeated member is not an error here; the later value replaces the earlier one.
  auto d = read_text(empty_with(R"("name": "Entwurf",)", R"("name": "first", "name": "second",)"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->name, "second");
}

}  // namespace
}  // namespace zarnwick::design::document
