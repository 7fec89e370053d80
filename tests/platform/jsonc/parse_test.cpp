/*
 * Checks the JSONC reader in its two forms: parse, which builds a tree that can print its source
 * again, and parse_value, which gives a plain Json value. Two tests run over the corpus files on
 * disk, and the others over tables of texts written in place. Where both forms read the same text
 * they must agree on accepting it, on the value and on the error message, so a change to one
 * usually needs the same change in the other. The tests share no state and may run in any order.
 */
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jsonc/jsonc.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::jsonc {
namespace {

// Collects the regular .jsonc files directly in the corpus folder. Directory iteration has no
// fixed order, so the paths are sorted to make failures come in the same order on each run.
std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(test::source_dir() / "fuzz/corpus/jsonc"))
    if (e.is_regular_file() && e.path().extension() == ".jsonc") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The hand-written corpus: comments in every position, trailing commas, CRLF, lone CR, BOM,
// the deepest nesting allowed, escapes, numbers beyond 64 bits, no value at all.
TEST(JsoncParse, CorpusRoundTripsByteForByte) {
  auto files = corpus_files();
  // Without this floor an empty or half-copied corpus folder would let the loop below pass without
  // checking anything.
  ASSERT_GE(files.size(), 10u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::string text = test::read_file(f);
    auto doc = parse(text);
    // The file name carries the expected verdict: a bad_ file must be refused, and there is then
    // no tree to print.
    if (f.filename().string().starts_with("bad_")) {
      EXPECT_FALSE(doc.has_value());
      continue;
    }
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    EXPECT_EQ(doc->print(), text);
    // The check without printing agrees, and tells any other text apart.
    EXPECT_TRUE(doc->prints_as(text));
    EXPECT_FALSE(doc->prints_as(text + " "));
    // The empty text has no last byte to drop and no middle byte to change: size() - 1 would wrap
    // around, and substr would hand back the same empty text, which does match.
    if (text.empty()) continue;
    EXPECT_FALSE(doc->prints_as(std::string_view(text).substr(0, text.size() - 1)));
    std::string changed = text;
    // Flipping the lowest bit of the middle byte keeps the length, so a comparison that looks at
    // sizes alone cannot pass.
    changed[changed.size() / 2] ^= 1;
    EXPECT_FALSE(doc->prints_as(changed));
  }
}

// Where nlohmann reads a text (comments ignored, so no trailing commas), the plain reader gives
// the same value; and it accepts exactly what the tree accepts.
TEST(JsoncParse, PlainReaderAgreesWithTreeAndStrictJson) {
  for (const auto& f : corpus_files()) {
    SCOPED_TRACE(f.filename().string());
    std::string text = test::read_file(f);
    auto doc = parse(text);
    auto plain = parse_value(text);
    ASSERT_EQ(doc.has_value(), plain.has_value());
    if (!doc) continue;
    // An accepted text without a value is a third outcome beside value and error: the plain reader
    // returns an empty optional, and the tree has a null root.
    ASSERT_EQ(plain->has_value(), doc->root() != nullptr);
    if (!doc->root()) continue;
    // The first star opens the result, the second the optional inside it.
    EXPECT_EQ(**plain, doc->root()->to_json());
    // The arguments mean no callback, no exceptions and comments ignored. A text that nlohmann
    // refuses, such as one with a trailing comma, comes back as a discarded value, and the
    // comparison is skipped.
    Json strict = Json::parse(text, nullptr, false, true);
    if (!strict.is_discarded()) EXPECT_EQ(strict, **plain);
  }
}

TEST(JsoncParse, PlainValues) {
  struct Case {
    std::string text;
    Json expected;
  };
  // The number rows sit at the edges of the 64-bit types. 18446744073709551615 is the largest
  // unsigned value, and one more is expected as a double. Exponents beyond the range of a double
  // give infinity or zero and not an error. The lowest signed value is written as a subtraction
  // because its digits without the sign do not fit a long long.
  const std::vector<Case> cases = {
      {"{\"a\": [1, 2,], /* c */ \"b\": {\"c\": null,},}", Json::parse(R"({"a":[1,2],"b":{"c":null}})")},
      {"// x\n18446744073709551615", Json(18446744073709551615ull)},
      {"-9223372036854775808", Json(std::int64_t{-9223372036854775807LL - 1})},
      {"18446744073709551616", Json(18446744073709551616.0)},
      {"1e400", Json(std::numeric_limits<double>::infinity())},
      {"-1e400", Json(-std::numeric_limits<double>::infinity())},
      {"1e-400", Json(0.0)},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000001",
       Json(0.0)},
      {"\"\\ud83d\\ude00 \\u00e9\\n\"", Json("\xF0\x9F\x98\x80 \xC3\xA9\n")},
      // A repeated name: the last value, at the first one's place.
      {"{\"a\": 1, \"b\": 2, \"a\": 3}", Json::parse(R"({"a":3,"b":2})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_value(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().text();
    ASSERT_TRUE(v->has_value());
    EXPECT_EQ(**v, c.expected);
  }
  // Blanks and a comment make a valid text with no value, so the result succeeds while its
  // optional is empty.
  auto none = parse_value("  /* nothing */ \n");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(JsoncParse, ReadsKindsStringsAndNumberLiterals) {
  auto doc = parse(R"({"s": "a\"b\u00e9", "n": 1.50E+3, "t": true, "z": null, "o": {}, "a": [],})");
  ASSERT_TRUE(doc.has_value());
  // A reference is needed here: the parent check at the end compares addresses, and a copy of the
  // root would have another one.
  Node& r = *doc->root();
  // Keys come back in the order of the text, and the trailing comma adds none.
  EXPECT_EQ(r.keys(), (std::vector<std::string>{"s", "n", "t", "z", "o", "a"}));
  EXPECT_EQ(r.get("s")->string_value(), "a\"b\xC3\xA9");
  // The literal keeps its own spelling, where a conversion to double would lose the trailing zero
  // and the capital E. Asking a node for the text of another kind gives an empty optional, as the
  // next two checks show.
  EXPECT_EQ(r.get("n")->number_text(), "1.50E+3");
  EXPECT_FALSE(r.get("n")->string_value().has_value());
  EXPECT_FALSE(r.get("s")->number_text().has_value());
  EXPECT_EQ(r.get("t")->bool_value(), true);
  EXPECT_EQ(r.get("z")->kind(), Kind::null);
  EXPECT_EQ(r.get("o")->kind(), Kind::object);
  EXPECT_EQ(r.get("a")->kind(), Kind::array);
  EXPECT_EQ(r.get("missing"), nullptr);
  EXPECT_EQ(r.get("o")->parent(), &r);
}

// A key is found by its decoded text, whatever escapes spell it, and never by its spelling.
TEST(JsoncParse, LooksUpKeysByTheirDecodedText) {
  struct Case {
    std::string_view text;
    std::string_view name;
    bool found;
  };
  // The misses are near ones: typ is a prefix of the name, types extends it, and tipe has the same
  // length with one letter changed. A comparison that stops early or checks just the length would
  // find them.
  const Case cases[] = {
      {R"({"type": 1})", "type", true},
      {R"({"t\u0079pe": 1})", "type", true},
      {R"({"\u0074\u0079\u0070\u0065": 1})", "type", true},
      {R"({"a\/b": 1})", "a/b", true},
      {R"({"a\\b": 1})", "a\\b", true},
      {R"({"\n": 1})", "\n", true},
      {R"({"\n": 1})", "\\n", false},  // the key is a line feed, not the two characters that spell one
      {R"({"typ": 1})", "type", false},
      {R"({"types": 1})", "type", false},
      {R"({"t\u0079pes": 1})", "type", false},
      {R"({"tipe": 1})", "type", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = parse(c.text);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->root()->get(c.name) != nullptr, c.found);
    // The same names decide whether an object holds only listed keys.
    const std::array<std::string_view, 1> only{c.name};
    // Each text here has a single key, so the object stays within the one-name list exactly when
    // the lookup finds that name.
    EXPECT_EQ(doc->root()->keys_within(only), c.found);
  }
}

// Every key counts, a repeated one too, from either list; what is no object has no keys.
TEST(JsoncParse, KeysWithinChecksEveryKeyAgainstBothLists) {
  struct Case {
    std::string_view text;
    bool within;
  };
  const std::array<std::string_view, 2> names{"type", "format"};
  const std::array<std::string_view, 1> more{"folders"};
  const Case cases[] = {
      {R"({"type": 1, "format": 2})", true},
      {R"({"type": 1, "fo\u0072mat": 2, "folders": 3})", true},
      {R"({"type": 1, "type": 2})", true},
      {R"({"type": 1, "format": 2, "key": 3})", false},
      {R"({"key": 3, "type": 1})", false},
      {R"({"type": 1, "Format": 2})", false},
      {R"({})", true},
      {R"(["key"])", true},
      {R"("key")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = parse(c.text);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->root()->keys_within(names, more), c.within);
  }
}

TEST(JsoncParse, BadInputGivesLineAndColumn) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Columns count characters and start at 1. In the row with an accented key the x is at column 6,
  // although that letter takes two bytes, and a leading byte order mark takes no column. A string
  // cut by a line break is reported at the break, one cut by the end of the text at its opening
  // quote. In [0x10] the 0 is already a whole number, so the error falls on the x.
  const std::vector<Case> cases = {
      {"{\n  \"a\": \"open\n}", "line 2, column 13: unterminated string (a line break must be written \\n)"},
      {"{\"a\": \"open", "line 1, column 7: unterminated string"},
      {"{\n  /* never closed\n", "line 2, column 3: unterminated block comment"},
      {"[1, / 2]", "line 1, column 5: unexpected `/` (a comment starts with // or /*)"},
      {"\"\\x\"", "line 1, column 2: invalid escape `\\x` in a string"},
      {"\"\\u12G4\"", "line 1, column 2: invalid unicode escape (\\u needs four hexadecimal digits)"},
      {"[\"\\ud800\"]", "line 1, column 3: lone surrogate `\\ud800` in a string"},
      {"[\"\\ud800\\u0041\"]", "line 1, column 3: lone surrogate `\\ud800` in a string"},
      {"[\"\\udc00\"]", "line 1, column 3: lone surrogate `\\udc00` in a string"},
      {"\"a\tb\"", "line 1, column 3: control character U+0009 in a string"},
      {"\"\xC3\x28\"", "line 1, column 2: invalid UTF-8 (byte 0xC3) in a string"},
      {"\"\xED\xA0\x80\"", "line 1, column 2: invalid UTF-8 (byte 0xED) in a string"},
      {"{\"a\" 1}", "line 1, column 6: expected `:` after the property name, found `1`"},
      {"{a: 1}", "line 1, column 2: expected a property name in double quotes, found `a`"},
      {"{\"a\": 1 \"b\": 2}", "line 1, column 9: expected `,` or `}`, found `\"`"},
      {"[1 2]", "line 1, column 4: expected `,` or `]`, found `2`"},
      {"[1,,]", "line 1, column 4: expected a value, found `,`"},
      {"{\"a\": }", "line 1, column 7: expected a value, found `}`"},
      {"[01]", "line 1, column 2: invalid number `01`"},
      {"[1.]", "line 1, column 2: invalid number `1.`"},
      {"[-]", "line 1, column 2: invalid number `-`"},
      {"[+1]", "line 1, column 2: expected a value, found `+`"},
      {"[0x10]", "line 1, column 3: expected `,` or `]`, found `x`"},
      {"[tru]", "line 1, column 2: expected a value, found `t`"},
      {"{\"a\": 1}\n}", "line 2, column 1: unexpected `}` after the value"},
      {"{\"a\": [1, 2}", "line 1, column 12: expected `,` or `]`, found `}`"},
      {"{\n  \"a\": [\n", "line 2, column 8: unterminated array (no closing `]`)"},
      {"{", "line 1, column 1: unterminated object (no closing `}`)"},
      {"\xEF\xBB\xBF  ]", "line 1, column 3: expected a value, found `]`"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "line 1, column 1: expected a value, found U+FEFF"},
      {"{\r\n\"\u00e9\": x}", "line 2, column 6: expected a value, found `x`"},
      {"[\u00a0]", "line 1, column 2: expected a value, found U+00A0"},
      {"{\"a\":", "line 1, column 6: unexpected end of text, expected a value"},
      {std::string(kMaxDepth + 1, '['), "line 1, column 129: nesting deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = parse(c.text);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error().kind(), lib::AppErrorKind::ParseError);
    EXPECT_EQ(doc.error().text(), c.message);
    // The plain reader must give the same message to the letter, so this one table binds both
    // readers.
    auto plain = parse_value(c.text);
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(plain.error().text(), c.message);
  }
}

TEST(JsoncParse, NestingUpToTheLimitIsAccepted) {
  // With the kMaxDepth + 1 row of the table above, this fixes the limit from both sides: 128 open
  // brackets pass and the 129th is refused.
  std::string deep = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  auto doc = parse(deep);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->print(), deep);
}

}  // namespace
}  // namespace zarnwick::platform::jsonc
