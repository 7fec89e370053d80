/*
 * Tests the helpers that change single settings in a fastfetch config while keeping the rest of
 * the user's text, and those that parse the file and read values from it. The edit cases go
 * through run_cases, which parses a text, applies an edit to the root node and compares the
 * printed result byte for byte, so comments, spacing and number spelling count too. The last two
 * tests check which texts are accepted, the error messages and the typed reads. The messages
 * depend on a global language flag, which LanguageGuard puts back afterwards.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/keytext.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using jsonc::Json;
using jsonc::Node;

// The destructor restores the flag, so it also goes back when a failed ASSERT leaves the test
// early. Without it, later tests in the same process would run in whichever language was stored
// last.
struct LanguageGuard {
  bool saved = lib::ui_language_english.load();
  ~LanguageGuard() { lib::ui_language_english.store(saved); }
};

struct Case {
  std::string name;
  std::string before;
  std::function<void(Node&)> edit;
  std::string after;
};

// The ASSERT returns from this function, since a failed parse has no root to edit, and the cases
// behind the broken one do not run. A wrong printed text is only an EXPECT, so the loop goes on to
// the next case.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = parse_fetch_config_root(c.before);
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    c.edit(*doc->root());
    EXPECT_EQ(doc->print(), c.after);
  }
}

const std::string kDoc =
    "{\n"
    "  // logo\n"
    "  \"logo\": { \"source\": \"\\u0061rch\" /* mine */ },\n"
    "  \"n\": 7, // seven\n"
    "  \"f\": 7.0,\n"
    "  \"s\": \"7\",\n"
    "  \"i\": -5,\n"
    "  \"t\": true,\n"
    "  \"no\": false,\n"
    "  \"x\": \"yes\"\n"
    "}\n";

TEST(FetchConfigEdit, ValuesThatAlreadyMatchStayByteForByte) {
  run_cases({{"equal values are not rewritten", kDoc,
              [](Node& r) {
                // The comparison is by decoded value. Writing "arch" again would replace the
                // escape and change the bytes.
                set_or_remove_string(*r.get("logo"), "source", "arch");
                set_or_remove_number(r, "n", 7);
                set_integer(r, "i", -5);
                set_flag(r, "t", true);
                set_flag(r, "no", false);
                // Setting a flag to false only takes out a true: "no" keeps its false, "x" keeps
                // its string, and a missing key is not created.
                set_flag(r, "x", false);
                set_flag(r, "missing", false);
                set_or_remove_string(r, "missing", std::nullopt);
                set_or_remove_number(r, "missing", std::nullopt);
                EXPECT_EQ(object_at_key(r, "logo"), r.get("logo"));
              },
              kDoc}});
}

TEST(FetchConfigEdit, ChangedValuesAreReplacedInPlaceAndNewKeysGoLast) {
  run_cases({
      {"a different string keeps the comment beside it", kDoc,
       [](Node& r) { set_or_remove_string(*r.get("logo"), "source", "debian"); },
       "{\n  // logo\n  \"logo\": { \"source\": \"debian\" /* mine */ },\n  \"n\": 7, // seven\n  \"f\": 7.0,\n"
       "  \"s\": \"7\",\n  \"i\": -5,\n  \"t\": true,\n  \"no\": false,\n  \"x\": \"yes\"\n}\n"},
      {"numbers that do not read as the same integer are rewritten", kDoc,
       [](Node& r) {
         set_or_remove_number(r, "n", 8);
         // Both 7.0 and "7" give way to a plain 7, because a match needs an integer literal and
         // not something that merely resembles one.
         set_or_remove_number(r, "f", 7);
         set_or_remove_number(r, "s", 7);
         set_integer(r, "i", 5);
       },
       "{\n  // logo\n  \"logo\": { \"source\": \"\\u0061rch\" /* mine */ },\n  \"n\": 8, // seven\n  \"f\": 7,\n"
       "  \"s\": 7,\n  \"i\": 5,\n  \"t\": true,\n  \"no\": false,\n  \"x\": \"yes\"\n}\n"},
      {"flags", kDoc,
       [](Node& r) {
         set_flag(r, "no", true);
         set_flag(r, "x", true);
         // Switching off a true flag removes the property, so "t" is gone from the expected text
         // instead of reading false.
         set_flag(r, "t", false);
       },
       "{\n  // logo\n  \"logo\": { \"source\": \"\\u0061rch\" /* mine */ },\n  \"n\": 7, // seven\n  \"f\": 7.0,\n"
       "  \"s\": \"7\",\n  \"i\": -5,\n  \"no\": true,\n  \"x\": true\n}\n"},
      {"removals", kDoc,
       [](Node& r) {
         set_or_remove_number(r, "n", std::nullopt);
         set_or_remove_string(r, "s", std::nullopt);
       },
       "{\n  // logo\n  \"logo\": { \"source\": \"\\u0061rch\" /* mine */ },\n  \"f\": 7.0,\n"
       "  \"i\": -5,\n  \"t\": true,\n  \"no\": false,\n  \"x\": \"yes\"\n}\n"},
      {"missing keys are appended at the end of their object, indented like their siblings",
       "{\n    \"display\": {\n        \"separator\": \" \"\n    }\n}\n",
       [](Node& r) {
         Node* display = object_at_key(r, "display");
         ASSERT_NE(display, nullptr);
         // "bar" is missing, so an empty object is created, attached and returned for the setters
         // below. A failed ASSERT leaves just this lambda, before the null pointer would be used.
         Node* bar = object_at_key(*display, "bar");
         ASSERT_NE(bar, nullptr);
         set_or_remove_string(*bar, "charElapsed", "■");
         set_or_remove_number(*bar, "width", 10);
         set_integer(r, "tilt", -3);
         set_flag(r, "spin", true);
       },
       "{\n    \"display\": {\n        \"separator\": \" \",\n        \"bar\": {\n            \"charElapsed\": \"■\",\n"
       "            \"width\": 10\n        }\n    },\n    \"tilt\": -3,\n    \"spin\": true\n}\n"},
  });
}

TEST(FetchConfigEdit, ObjectAtKeyLeavesOtherKindsAlone) {
  auto doc = parse_fetch_config_root("{\"display\": 5, \"logo\": \"arch\", \"d\": {}}");
  ASSERT_TRUE(doc.has_value());
  Node& r = *doc->root();
  EXPECT_EQ(object_at_key(r, "display"), nullptr);
  EXPECT_EQ(object_at_key(r, "logo"), nullptr);
  EXPECT_EQ(object_at_key(r, "d"), r.get("d"));
  // A missing key is created on the spot. Null comes back when the key already holds something
  // other than an object, so callers have to check before using the result.
  Node* fresh = object_at_key(r, "modules_options");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->is_object());
  EXPECT_EQ(doc->print(), "{\"display\": 5, \"logo\": \"arch\", \"d\": {}, \"modules_options\": {}}");
}

TEST(FetchConfigEdit, RemoveKeyPathPrunesParentsItEmptied) {
  run_cases({
      {"empty parents go, the root stays",
       "{\n  \"display\": {\n    \"key\": { \"language\": \"de\" }\n  }\n}\n",
       [](Node& r) { remove_key_path(r, {"display", "key", "language"}); },
       "{\n}\n"},
      {"pruning stops at the first object that still has properties",
       "{\n  \"display\": {\n    \"key\": { \"language\": \"de\" },\n    \"separator\": \" \"\n  },\n  \"x\": 1\n}\n",
       [](Node& r) { remove_key_path(r, {"display", "key", "language"}); },
       "{\n  \"display\": {\n    \"separator\": \" \"\n  },\n  \"x\": 1\n}\n"},
      {"a missing last key prunes nothing",
       "{\"display\": {\"key\": {}}}",
       [](Node& r) { remove_key_path(r, {"display", "key", "language"}); },
       "{\"display\": {\"key\": {}}}"},
      {"a step that is not an object stops silently",
       "{\"display\": {\"key\": \"x\"}, \"logo\": 3}",
       [](Node& r) {
         // None of these paths reaches its last key: "key" holds a string, "logo" holds a number
         // and "absent" does not exist. The text must stay as it was in each case.
         remove_key_path(r, {"display", "key", "language"});
         remove_key_path(r, {"logo", "type"});
         remove_key_path(r, {"absent", "type"});
       },
       "{\"display\": {\"key\": \"x\"}, \"logo\": 3}"},
      {"a property at the top", "{\"logo\": \"arch\", \"a\": 1}",
       [](Node& r) { remove_key_path(r, {"logo"}); },
       "{\"a\": 1}"},
  });
}

TEST(FetchConfigRoot, ParsesObjectsAndRefusesEverythingElse) {
  LanguageGuard guard;
  lib::ui_language_english.store(true);
  auto ok = parse_fetch_config_root("{\n  // a comment\n  \"a\": 1,\n}");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(jsonc_object_keys(*ok->root()), std::vector<std::string>{"a"});

  // A blank text and one with nothing but a comment contain no value at all, yet they give the
  // same error as a value of the wrong kind.
  for (std::string text : {"[1]", "5", "", "  // only a comment\n"}) {
    SCOPED_TRACE(text);
    auto r = parse_fetch_config_root(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ParseError);
    EXPECT_EQ(r.error().text(), "config.jsonc must contain a JSON object");
  }
  auto bad = parse_fetch_config_root("{\n  \"a\": 1");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), lib::AppErrorKind::ParseError);
  EXPECT_EQ(bad.error().text(), "config.jsonc is not valid JSONC: line 1, column 1: unterminated object (no closing `}`)");

  lib::ui_language_english.store(false);
  EXPECT_EQ(parse_fetch_config_root("[]").error().text(), "config.jsonc muss ein JSON-Objekt enthalten");
  EXPECT_EQ(parse_fetch_config_root("{,}").error().text(),
            "config.jsonc ist kein gültiges JSONC: line 1, column 2: expected a property name in double quotes, "
            "found `,`");
}

TEST(FetchConfigRoot, Accessors) {
  // "d" is 2^64 - 1, the largest value that fits into 64 unsigned bits, and "e" is one more. "g"
  // equals 1000, but its exponent spelling is not read as an integer.
  auto doc = parse_fetch_config_root(
      R"({"a": 7, "b": 7.0, "c": "7", "d": 18446744073709551615, "e": 18446744073709551616, "f": -1, "g": 1e3, "o": {}})");
  ASSERT_TRUE(doc.has_value());
  const Node& r = *doc->root();
  EXPECT_EQ(jsonc_as_u64(jsonc_get(r, "a")), 7u);
  EXPECT_EQ(jsonc_as_u64(jsonc_get(r, "d")), 18446744073709551615ull);
  // Wrong kinds, fractions, negative numbers, overflow and a missing key all end as an empty
  // optional, so a caller cannot tell them apart.
  for (auto key : {"b", "c", "e", "f", "g", "o", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(jsonc_as_u64(jsonc_get(r, key)).has_value());
  }
  EXPECT_EQ(jsonc_as_string(jsonc_get(r, "c")), "7");
  EXPECT_FALSE(jsonc_as_string(jsonc_get(r, "a")).has_value());
  EXPECT_EQ(jsonc_as_object(jsonc_get(r, "o")), jsonc_get(r, "o"));
  EXPECT_EQ(jsonc_as_object(jsonc_get(r, "a")), nullptr);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
