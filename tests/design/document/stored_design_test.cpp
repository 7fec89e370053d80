/*
 * Covers the path of a design to and from its stored file. Reading goes through
 * parse_stored_design, which sorts failures into an invalid version, a feature from a newer
 * version and plain parse errors. Writing refuses numbers that JSON cannot hold, and it can reuse
 * pieces of an earlier text, which must give the same bytes as writing afresh. The last two tests
 * check broad rules on random and on systematically changed designs. Tests that compare messages
 * first set the language with a guard, which has to stay in scope while they run.
 */
#include <functional>
#include <cmath>
#include <algorithm>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "design/document/document.hpp"
#include "design_fixtures.hpp"
#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::design::document {
namespace {

namespace pj = platform::json;
using lib::AppErrorKind;

using LanguageGuard = zarnwick::test::LanguageScope;

// The text written afresh, which serves as the reference for text made from earlier parts.
std::string stored(const DesignModel& d) {
  std::string out;
  auto ok = write_design_json(d, out);
  EXPECT_TRUE(ok.has_value());
  return out;
}

// Replaces the first match only. The text is taken by value, so calls can be nested to make two
// changes at once.
std::string with(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(StoredDesign, SchemaVersionAndNewerFeatures) {
  LanguageGuard english(true);
  const std::string empty = stored(new_empty_design("draft", "Entwurf"));
  struct Case {
    std::string text;
    AppErrorKind kind;
    std::string message;
  };
  // Version 99999999999 does not fit 32 bits but is still reported as newer with all its digits,
  // so the version is judged before it is read as u32; -1 is left to the reader and becomes a
  // parse error. The patch that adds `layout` includes the line break and closing brace after
  // `"modules": []`, because only in fastfetch is that member the last one; without them it would
  // land in prompt.
  const Case cases[] = {
      {with(empty, R"("schema_version": 1)", R"("schema_version": 0)"), AppErrorKind::ValidationFailed,
       "Design schema version 0 is invalid"},
      {with(empty, R"("schema_version": 1)", R"("schema_version": 2)"), AppErrorKind::UnsupportedVersion,
       "Design schema version 2 is newer than supported version 1. Please update Zarnwick."},
      {with(empty, R"("schema_version": 1)", R"("schema_version": 99999999999)"), AppErrorKind::UnsupportedVersion,
       "Design schema version 99999999999 is newer than supported version 1. Please update Zarnwick."},
      // A version from the future refuses before its unknown members are looked at.
      {with(with(empty, R"("schema_version": 1)", R"("schema_version": 3)"), R"("animation_type": "none")",
            R"("animation_type": "hologram")"),
       AppErrorKind::UnsupportedVersion, "Design schema version 3 is newer than supported version 1. Please update Zarnwick."},
      {with(empty, R"("animation_type": "none")", R"("animation_type": "hologram")"), AppErrorKind::UnsupportedVersion,
       "Design in /d/x.json uses a feature from a newer Zarnwick version: unknown variant `hologram`, expected one of "
       "`none`, `waves`, `reveal`, `slide`, `fade`, `typewriter`, `pulse`, `custom_frames`"},
      {with(empty, R"("modules": []
    },)", R"("modules": [], "layout": {"items": [], "group_box": "neon"}
    },)"),
       AppErrorKind::UnsupportedVersion, "Design in /d/x.json uses a feature from a newer Zarnwick version: unknown variant `neon`"},
      {with(empty, R"("schema_version": 1)", R"("schema_version": -1)"), AppErrorKind::ParseError,
       "Failed to parse /d/x.json: invalid value: integer `-1`, expected u32"},
      {with(empty, R"("id": "draft",)", ""), AppErrorKind::ParseError, "Failed to parse /d/x.json: missing field `id`"},
      {empty + " x", AppErrorKind::ParseError, "Failed to parse /d/x.json: "},
      {"{", AppErrorKind::ParseError, "Failed to parse /d/x.json: "},
  };
  for (const Case& c : cases) {
    auto r = parse_stored_design(c.text, "/d/x.json");
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind(), c.kind) << r.error().text();
    // Only the start is compared, since for broken JSON the rest of the message is the parser's
    // own wording.
    EXPECT_TRUE(r.error().text().starts_with(c.message)) << r.error().text();
  }
  auto ok = parse_stored_design(empty, "/d/x.json");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(*ok, new_empty_design("draft", "Entwurf"));
}

TEST(StoredDesign, GermanMessages) {
  LanguageGuard german(false);
  const std::string empty = stored(new_empty_design("draft", "Entwurf"));
  // Only the frame of the message is translated; the reader's detail after the colon stays in
  // English.
  auto newer = parse_stored_design(with(empty, R"("shape": null)", R"("shape": "hexagon")"), "/d/x.json");
  ASSERT_FALSE(newer);
  EXPECT_TRUE(newer.error().text().starts_with(
      "Das Design in /d/x.json nutzt eine Funktion aus einer neueren Zarnwick-Version: unknown variant `hexagon`"))
      << newer.error().text();
  // The version message does not name the file, so the path "p" does not show up in the expected
  // text.
  auto zero = parse_stored_design(with(empty, R"("schema_version": 1)", R"("schema_version": 0)"), "p");
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "Version 0 des Design-Formats ist ungültig");
  auto two = check_design_schema_version(pj::parse(R"({"schema_version": 2})").value());
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().text(),
            "Die Version 2 des Design-Formats ist neuer als die unterstützte Version 1. Bitte aktualisiere Zarnwick.");
}

TEST(StoredDesign, SchemaCheckLeavesOtherShapesToTheReader) {
  // Passing this check does not mean that the text can be read. It refuses only whole-number
  // versions that are zero or too new; a negative, fractional or quoted version gets its error
  // from the reader, which can name the wrong type.
  for (const char* text : {"[]", "1", R"({})", R"({"schema_version": 1})", R"({"schema_version": -3})",
                           R"({"schema_version": 1.5})", R"({"schema_version": "2"})"})
    EXPECT_TRUE(check_design_schema_version(pj::parse(text).value())) << text;
}

// A number that is not finite would be written as null, which the reader refuses for required
// numbers and reads as unset for optional ones: the stored design must refuse it instead.
TEST(StoredDesign, NonFiniteNumbersAreRefusedBeforeStoring) {
  LanguageGuard english(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::function<void(DesignModel&)> change;
    std::string path;
  };
  // The expected paths are those of the document: list entries carry their index, and an unknown
  // member appears under its own key, so the infinity at index 1 of `x` is reported as global.x[1]
  // with no mention of `extra`.
  const Case cases[] = {
      {[&](DesignModel& d) { d.global.background_image = model::BackgroundImageModel{}; d.global.background_image->visibility = nan; },
       "global.background_image.visibility"},
      {[&](DesignModel& d) { d.global.background_image = model::BackgroundImageModel{}; d.global.background_image->visibility = -inf; },
       "global.background_image.visibility"},
      {[&](DesignModel& d) { d.global.animation.speed = inf; }, "global.animation.speed"},
      {[&](DesignModel& d) { d.global.font.size = nan; }, "global.font.size"},
      {[&](DesignModel& d) {
         // Makes index 1 valid however many assignments the full design has, and shows that the
         // search goes past the first entry.
         d.terminal_assignments.resize(2);
         d.terminal_assignments[1].overrides.transparency = model::TransparencyModel{inf, std::nullopt};
       },
       "terminal_assignments[1].overrides.transparency.opacity"},
      {[&](DesignModel& d) { d.global.extra["x"] = Json::array({1, std::numeric_limits<double>::infinity()}); }, "global.x[1]"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh design, which is finite throughout, so the changed member is
    // the only one that can be reported.
    DesignModel d = fixtures::full_design();
    c.change(d);
    EXPECT_EQ(find_non_finite_member(d), std::optional<std::string>(c.path));
    std::string sink = "before";
    auto r = write_design_json(d, sink);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().kind(), AppErrorKind::ValidationFailed);
    EXPECT_EQ(r.error().text(), "The design cannot be stored: " + c.path + " is not a finite number");
    // A refused write leaves the caller's string as it was, so no half-written design can be taken
    // for a complete one.
    EXPECT_EQ(sink, "before");
    // The reply form still writes it, as null.
    EXPECT_NE(write_design_compact(d).find("null"), std::string::npos);
  }
  EXPECT_EQ(find_non_finite_member(fixtures::full_design()), std::nullopt);

  // A number too large for 32 bits reads as infinity; such a design is refused, not stored.
  const std::string big = with(stored(fixtures::full_design()), R"("visibility": 0.4)", R"("visibility": 1e39)");
  // 1e39 is above the largest float, about 3.4e38. Reading still succeeds, so the refusal has to
  // come from the writer.
  auto read = parse_stored_design(big, "big.json");
  ASSERT_TRUE(read) << read.error().text();
  std::string sink;
  auto r = write_design_json(*read, sink);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("global.background_image.visibility"), std::string::npos);
}

// Whatever the design holds, a stored design file either is not written at all or reads back
// as the same design.
// Storing a changed copy copies the unchanged parts from the text before: a part taken for
// unchanged when it changed, or written where it no longer belongs, shows as a text that
// differs from the text written afresh.
TEST(StoredDesign, TextMadeFromThePreviousTextEqualsTheFreshText) {
  LanguageGuard english(true);
  const float inf = std::numeric_limits<float>::infinity();
  // Each entry touches one part of the design, so a failure points to the part whose reuse went
  // wrong. Entries that reset a section matter as much as those that set one, because the old text
  // then holds a piece that must not be copied.
  const std::function<void(DesignModel&)> changes[] = {
      [](DesignModel& d) { d.global.palette.roles[model::PaletteRole::Background] = {7, 7, 7}; },
      [](DesignModel& d) { d.global.font.size = 14.0f; },
      [](DesignModel& d) { d.global.cursor.blink = false; },
      [](DesignModel& d) { d.global.prompt.modules.push_back("time"); },
      [](DesignModel& d) { d.global.fastfetch.layout->items.at(0).label = "CPU"; },
      [](DesignModel& d) { d.global.logo.text = "ascii"; },
      [](DesignModel& d) { d.global.animation.speed = 2.0f; },
      [](DesignModel& d) { d.global.effects.kitty_shader = "crt"; },
      [](DesignModel& d) { d.global.transparency.opacity = 0.5f; },
      [](DesignModel& d) { d.global.situation_styles.reset(); },
      [](DesignModel& d) { d.global.background_image.reset(); },
      [](DesignModel& d) { d.global.hide_decorations.reset(); },
      // An unknown member named like a declared one is written only while that one is unset.
      [](DesignModel& d) { d.global.extra["hide_decorations"] = Json("kept"); },
      [](DesignModel& d) {
        d.global.hide_decorations.reset();
        d.global.extra["hide_decorations"] = Json("kept");
      },
      [](DesignModel& d) { d.global.extra.clear(); },
      [](DesignModel& d) { d.terminal_assignments.clear(); },
      [](DesignModel& d) { d.terminal_assignments.at(0).overrides.padding = model::WindowPadding{1, 2}; },
      [](DesignModel& d) { d.capability_fallbacks.cursor_trail = FallbackPolicy::WarnAndSkip; },
      [](DesignModel& d) { d.extra["v2_target_terminal"] = Json("foot"); },
      [](DesignModel& d) { d.name = "Anders"; },
      [](DesignModel& d) { d.description.reset(); },
  };
  const DesignModel bases[] = {fixtures::full_design(), new_empty_design("draft", "Entwurf")};
  for (const DesignModel& base : bases) {
    // Filled by the first write and handed on together with the design it was made from. The two
    // belong together: parts paired with another design would make changed members look unchanged.
    DesignTextParts base_parts;
    auto base_text = write_design_text(base, nullptr, &base_parts);
    ASSERT_TRUE(base_text);
    EXPECT_EQ(*base_text, stored(base));
    for (std::size_t i = 0; i < std::size(changes); ++i) {
      DesignModel changed = base;
      // The empty design has neither an assignment nor a layout, but some changes use the first
      // entry of each. Both are added before the change, so with that base the changed design
      // differs from it in more than the one change.
      if (changed.terminal_assignments.empty()) changed.terminal_assignments.resize(1);
      if (!changed.global.fastfetch.layout) changed.global.fastfetch.layout.emplace().items.resize(1);
      changes[i](changed);
      const PreviousDesignText previous{base, base_parts};
      DesignTextParts parts;
      auto text = write_design_text(changed, &previous, &parts);
      ASSERT_TRUE(text) << i;
      // Compares the whole text, so a wrong comma or a piece in the wrong place shows up as well
      // as a stale value.
      EXPECT_EQ(*text, stored(changed)) << "change " << i;
      // And once more from the text just made, back to the base.
      const PreviousDesignText after{changed, parts};
      // Going back covers the opposite case. After a change that removed background_image, for
      // instance, the previous text has no such piece, and the section has to be written afresh.
      auto back = write_design_text(base, &after);
      ASSERT_TRUE(back) << i;
      EXPECT_EQ(*back, *base_text) << "change " << i << " undone";
    }
  }
  // A changed part is checked as a fresh one is.
  const DesignModel full = fixtures::full_design();
  DesignTextParts parts;
  ASSERT_TRUE(write_design_text(full, nullptr, &parts));
  DesignModel bad = full;
  bad.global.animation.speed = inf;
  const PreviousDesignText previous{full, parts};
  // All the other parts are unchanged and could be copied. The speed still has to be checked, or
  // the infinity would reach the file as null.
  auto refused = write_design_text(bad, &previous);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The design cannot be stored: global.animation.speed is not a finite number");
}

TEST(StoredDesign, NoUnreadableFileCanBeProduced) {
  zarnwick::test::TempHome home;
  std::mt19937_64 rng(20261219);
  // Three values that must be refused, followed by finite ones at the edges: both zeros, a number
  // near the smallest a float can hold and one near the largest.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 1e-45f, 3.4e38f};
  int refused = 0, stored_count = 0;
  for (int i = 0; i < 150; ++i) {
    DesignModel d = fixtures::random_design(rng);
    // The reader of stored designs accepts only version 1, so any other value would fail for a
    // reason this test is not about.
    d.schema_version = 1;
    // Three of the seven values are not finite, so about 64 of the 150 designs should be refused.
    // The random design itself is finite, which leaves this value as the only cause.
    const float v = odd[rng() % std::size(odd)];
    switch (rng() % 4) {
      case 0: d.global.background_image = model::BackgroundImageModel{}; d.global.background_image->visibility = v; break;
      case 1: d.global.animation.speed = v; break;
      case 2: d.global.transparency.opacity = v; break;
      default: d.global.font.size = v; break;
    }
    std::string text;
    if (!write_design_json(d, text)) {
      ++refused;
      EXPECT_TRUE(text.empty());
      continue;
    }
    const auto file = home.home() / "design.json";
    // The same file is used in each round. Truncating it removes the rest of a longer text from
    // the round before, and the temporary stream is closed before the file is read.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    auto back = parse_stored_design(zarnwick::test::read_file(file), file.string());
    ASSERT_TRUE(back) << back.error().text() << "\n" << text;
    EXPECT_EQ(*back, d);
    ++stored_count;
  }
  // Both outcomes must occur, otherwise the loop could pass without ever testing a refusal or a
  // round trip.
  EXPECT_GT(refused, 0);
  EXPECT_GT(stored_count, 0);
}

}  // namespace
}  // namespace zarnwick::design::document

namespace zarnwick::design::document {
namespace {

// Every text of a complete design is either free text, which takes any value, or the name of
// an enumeration value or a role, which a newer version may extend: replacing it with a name
// this version does not know must then be reported as a feature from a newer version.
TEST(StoredDesign, EveryUnknownNameAnywhereIsAFeatureOfANewerVersion) {
  zarnwick::test::LanguageScope english(true);
  const Json full = to_json(fixtures::full_design());
  std::vector<std::string> names_found;
  // Every text leaf of the document, then each one changed in a fresh copy.
  std::vector<Json::json_pointer> leaves;
  // The lambda calls itself, so it needs a named std::function to refer to. It records paths
  // instead of references, because each change is made in a separate copy. Member names are not
  // collected, only text values, for example /global/fastfetch/layout/cleared/0 for the first
  // entry of a list.
  std::function<void(const Json&, const Json::json_pointer&)> collect = [&](const Json& node, const Json::json_pointer& at) {
    if (node.is_object()) {
      for (auto it = node.begin(); it != node.end(); ++it) collect(it.value(), at / it.key());
    } else if (node.is_array()) {
      for (std::size_t i = 0; i < node.size(); ++i) collect(node[i], at / i);
    } else if (node.is_string()) {
      leaves.push_back(at);
    }
  };
  collect(full, Json::json_pointer());
  for (const auto& at : leaves) {
    if (at.to_string() == "/global/logo/ascii_char") continue;  // one character, neither free nor a name
    Json changed = full;
    // One text is changed at a time, so an error can only come from this place. The schema version
    // is a number and is never touched, so the version check always passes.
    changed[at] = "zz_from_the_future";
    auto r = parse_stored_design(pj::write_pretty(changed), "/d/x.json");
    // A field that should refuse unknown names but accepts them would also end up here unnoticed;
    // the checks after the loop cover that for the fields they list.
    if (r) continue;  // free text
    EXPECT_EQ(r.error().kind(), AppErrorKind::UnsupportedVersion) << at.to_string() << ": " << r.error().text();
    EXPECT_TRUE(r.error().text().starts_with(
        "Design in /d/x.json uses a feature from a newer Zarnwick version: unknown variant `zz_from_the_future`"))
        << at.to_string() << ": " << r.error().text();
    names_found.push_back(at.to_string());
  }
  // Among them at least these, from every section.
  EXPECT_GE(names_found.size(), 25u);
  for (const char* expected : {"/global/cursor/shape", "/global/prompt/layout/separator",
                               "/global/fastfetch/layout/group_box", "/global/fastfetch/layout/cleared/0",
                               "/global/fastfetch/layout/items/0/key_color/role", "/global/logo/style",
                               "/global/animation/transition", "/global/background_image/fit",
                               "/capability_fallbacks/transparency"})
    EXPECT_NE(std::find(names_found.begin(), names_found.end(), expected), names_found.end()) << expected;
}

}  // namespace
}  // namespace zarnwick::design::document
