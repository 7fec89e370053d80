/*
 * Checks the JSON layer from both ends: the compact and pretty writers, the tree parser, the pull
 * Reader, and the typed getters with their error texts. Much of it compares one path with another:
 * Reader must agree with parse in values and faults, and written text must read back to the same
 * value, in one test by Python. Exact texts and columns are pinned, so a change of wording or
 * position shows here. Block scanning of strings is run with the AVX2 switch on and off, and that
 * switch is put back to on afterwards.
 */
#include "platform/json/json.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/cpu.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::json {
namespace {

TEST(JsonWriter, DoublesTakeTheShortestRoundTripText) {
  struct Case { double v; const char* text; };
  // The rows sit on both sides of the change to an exponent: 1e15 is written out and 1e16 is not;
  // 1.25e-5 is written out and 1e-6 is not. Whole values keep ".0" so that they read back as
  // doubles, and minus zero keeps its sign. JSON has no infinity or NaN, so these become null.
  const Case cases[] = {
      {1.0, "1.0"}, {0.1, "0.1"}, {1e20, "1e20"}, {1.5e-7, "1.5e-7"}, {0.0, "0.0"},
      {-0.0, "-0.0"}, {100.0, "100.0"}, {12.5, "12.5"}, {-3.25, "-3.25"},
      {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {1234567.125, "1234567.125"},
      {0.0001, "0.0001"}, {0.00001, "0.00001"}, {0.000123, "0.000123"}, {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"}, {1.5e-6, "1.5e-6"},
      {123e30, "1.23e32"}, {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "null"}, {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_compact(Json(c.v)), c.text) << c.text;
}

TEST(JsonWriter, FloatsAreWrittenAsTheirOwnShortestTextNotTheWidenedDouble) {
  struct Case { float v; const char* text; };
  const Case cases[] = {
      {0.1f, "0.1"}, {1.1f, "1.1"}, {0.3f, "0.3"}, {1.0f, "1.0"}, {-2.5f, "-2.5"},
      {16777216.0f, "16777216.0"}, {3.4028235e38f, "3.4028235e38"}, {1e-7f, "1e-7"},
      {0.95f, "0.95"}, {std::numeric_limits<float>::infinity(), "null"}, {std::nanf(""), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_compact(f32(c.v)), c.text) << c.text;
    // Infinity and NaN were written as null and have no number to read back; the finite values
    // must return exactly.
    if (std::isfinite(c.v)) {
      EXPECT_EQ(*read_f32(f32(c.v)), c.v) << c.text;
    }
  }
  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(1e13f), "1e13");
  // The same number as a double shows the digits that f32 avoids: widening 0.1f exactly gives
  // 0.10000000149011612.
  EXPECT_EQ(write_compact(Json(static_cast<double>(0.1f))), "0.10000000149011612");
}

TEST(JsonWriter, IntegersStayIntegers) {
  EXPECT_EQ(write_compact(Json(5)), "5");
  EXPECT_EQ(write_compact(Json(-5)), "-5");
  // This value is above the signed 64-bit range and has more digits than a double can hold, so it
  // must pass through neither on its way out.
  EXPECT_EQ(write_compact(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(write_compact(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControls) {
  struct Case { std::string in, out; };
  // The invalid byte comes out as U+FFFD, bytes EF BF BD. That literal is split before "b" because
  // a hex escape would otherwise take the b as one more digit, and the zero byte needs its length
  // given.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
      {"\x7f", "\"\x7f\""},
      {"/ <script> &", "\"/ <script> &\""},
      {"\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_compact(Json(c.in)), c.out) << c.out;
    // The same text as a member name must be escaped exactly as it is as a value.
    Json obj = Json::object();
    obj[c.in] = 1;
    EXPECT_EQ(write_compact(obj), "{" + c.out + ":1}");
  }
}

TEST(JsonWriter, MembersKeepDeclarationOrderInBothForms) {
  Json doc = Json::object();
  doc["zeta"] = 1;
  doc["alpha"] = Json::array({true, nullptr, "x"});
  doc["mid"] = Json::object();
  doc["list"] = Json::array();
  doc["nested"] = Json::object({{"b", f32(0.5f)}, {"a", Json::array({Json::object()})}});
  EXPECT_EQ(write_compact(doc),
            R"({"zeta":1,"alpha":[true,null,"x"],"mid":{},"list":[],"nested":{"b":0.5,"a":[{}]}})");
  // Empty objects and arrays stay on one line at whatever depth they stand, and no line break
  // follows the last brace.
  EXPECT_EQ(write_pretty(doc),
            "{\n"
            "  \"zeta\": 1,\n"
            "  \"alpha\": [\n"
            "    true,\n"
            "    null,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"mid\": {},\n"
            "  \"list\": [],\n"
            "  \"nested\": {\n"
            "    \"b\": 0.5,\n"
            "    \"a\": [\n"
            "      {}\n"
            "    ]\n"
            "  }\n"
            "}");
  EXPECT_EQ(write_pretty(Json::array()), "[]");
  EXPECT_EQ(write_pretty(Json(3)), "3");
}

TEST(JsonParse, ReadsValuesAsWritten) {
  // 18446744073709551615 is the largest unsigned 64-bit integer and stays exact; one more becomes
  // a double. 1e-400 is too small for a double and reads as zero. The two surrogate escapes join
  // into one four-byte character.
  auto doc = parse(R"( {"b": [1, -2, 1.5, 18446744073709551615, 18446744073709551616, 1e-400],
                       "a": "\u00e9\ud83d\ude00\/\n", "c": {"x": null, "y": false}} )");
  ASSERT_TRUE(doc.has_value()) << describe_app_error(doc.error());
  EXPECT_EQ(write_compact(*doc),
            "{\"b\":[1,-2,1.5,18446744073709551615,1.8446744073709552e19,0.0],"
            "\"a\":\"\xC3\xA9\xF0\x9F\x98\x80/\\n\",\"c\":{\"x\":null,\"y\":false}}");
  EXPECT_TRUE((*doc)["b"][0].is_number_unsigned());
  EXPECT_TRUE((*doc)["b"][1].is_number_integer());
  // "-0" becomes a double because an integer would lose the sign. The last number is one below the
  // signed minimum, so it too is read as a double.
  EXPECT_EQ(write_compact(parse("[-0, 0, -0.0, -9223372036854775809]").value()), "[-0.0,0,-0.0,-9.223372036854776e18]");
}

// Numbers past a double's range: too small reads as zero of the number's sign, too big is
// refused, however long the exponent and wherever it sits against the 64-bit limits.
TEST(JsonParse, OutOfRangeNumbersByExponent) {
  // Leading zeros add digits but no value, so the length of an exponent alone says nothing about
  // its size.
  const std::string padded = "1e" + std::string(40, '0') + "9223372036854775807";
  const std::string long_exp = "1e" + std::string(300, '9');
  struct Case { std::string in; const char* read; };  // nullptr: refused as out of range
  // The exponents lie around 2^63 and 2^64, where adding up digits in 64 bits would wrap. The
  // position of the decimal point shifts the exponent as well: 123.5 raises it by two, which goes
  // past the limit when the exponent is already at it.
  const Case cases[] = {
      {"1e308", "1e308"},
      {"1e309", nullptr},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"1e9223372036854775806", nullptr},
      {"1e9223372036854775807", nullptr},
      {"-1e9223372036854775807", nullptr},
      {"1e+9223372036854775807", nullptr},
      {"1e9223372036854775808", nullptr},
      {"1e18446744073709551615", nullptr},
      {"1e18446744073709551616", nullptr},
      {"0.001e9223372036854775807", nullptr},
      {"123.5e9223372036854775807", nullptr},
      {padded, nullptr},
      {long_exp, nullptr},
      {"-" + long_exp, nullptr},
      {"1e-9223372036854775807", "0.0"},
      {"1e-9223372036854775808", "0.0"},
      {"-1e-9223372036854775808", "-0.0"},
      {"1e-9223372036854775809", "0.0"},
      {"1e-18446744073709551616", "0.0"},
      {"12345.6e-9223372036854775808", "0.0"},
      {"1e-" + std::string(300, '9'), "0.0"},
      {"-1e-" + std::string(300, '9'), "-0.0"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.in);
    if (c.read == nullptr) {
      ASSERT_FALSE(r.has_value()) << c.in << " read as " << write_compact(*r);
      // The prefix is enough here, because the column changes with the length of each input.
      EXPECT_TRUE(r.error().text().starts_with("number out of range at line 1 column ")) << r.error().text();
    } else {
      ASSERT_TRUE(r.has_value()) << c.in << ": " << r.error().text();
      EXPECT_EQ(write_compact(*r), c.read) << c.in;
    }
  }
}

TEST(JsonParse, ErrorsNameTheFaultAndItsPosition) {
  struct Case { std::string in, error; };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[1,\n", "EOF while parsing a value at line 2 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("\q")", "invalid escape at line 1 column 3"},
      {R"("\u12x4")", "invalid escape at line 1 column 6"},
      {R"("\ud800x")", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e999", "number out of range at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"NaN", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"[1,// c\n2]", "expected value at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.in);
    ASSERT_FALSE(r.has_value()) << c.in;
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::Serialisation);
    EXPECT_EQ(r.error().text(), c.error) << c.in;
  }
}

// Plain runs of a string are taken 32, 16 and eight bytes at a time (32 in one step where the
// processor has AVX2, else in two): whatever ends a run must be seen at every place within those
// blocks, and after them, by both forms.
TEST(JsonParse, StringRunsStopAtEveryEndOfARun) {
  // Both widths must give the same values and the same faults, also on machines that use just one
  // of them in normal work.
  for (const bool wide : {true, false}) {
    lib::set_use_avx2(wide);
    struct Case { std::string inner, value, error; };
    const Case kinds[] = {
        {"\\n", "\n", ""},
        {"\\\"", "\"", ""},
        {"\xc3\xa9", "\xc3\xa9", ""},
        {"\x7f", "\x7f", ""},
        {"\x1f", "", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"\xff", "", "invalid unicode code point"},
    };
    for (const auto& kind : kinds) {
      // Moves the tested character through places 0 to 100, past three blocks of 32 bytes. The
      // tail shrinks as the head grows, so there are 102 plain bytes around it each time.
      for (std::size_t before = 0; before <= 100; ++before) {
        const std::string head(before, 'a'), tail(102 - before, 'b');
        auto r = parse("\"" + head + kind.inner + tail + "\"");
        if (kind.error.empty()) {
          ASSERT_TRUE(r) << before << " " << r.error().text();
          EXPECT_EQ(r->get<std::string>(), head + kind.value + tail) << before;
        } else {
          ASSERT_FALSE(r) << before;
          // The opening quote is column 1 and the head fills the next ones, so the fault is at
          // before + 2: with 31 plain bytes in front it is column 33.
          EXPECT_EQ(r.error().text(), fmt::format("{} at line 1 column {}", kind.error, before + 2)) << before;
        }
      }
    }
    // A run that reaches the end of the text without its closing quote.
    for (const std::size_t length : {20, 31, 32, 33, 47, 48, 49, 63, 64, 65, 70, 96}) {
      // The lengths lie around multiples of 16 and 32, where a block read could pass the end of
      // the text. The column counts the opening quote plus the run.
      auto open = parse("\"" + std::string(length, 'a'));
      ASSERT_FALSE(open);
      EXPECT_EQ(open.error().text(), fmt::format("EOF while parsing a string at line 1 column {}", length + 1));
    }
  }
  // The switch is not bound to this test, so it is set back to the wide form for the tests that
  // follow.
  lib::set_use_avx2(true);
}

// The writer's plain runs are taken by blocks as the parser's are: an escape or a character
// beyond ASCII is seen at every place, in values and in keys, and the text reads back.
TEST(JsonWriter, StringRunsStopAtEveryEndOfARun) {
  for (const bool wide : {true, false}) {
    lib::set_use_avx2(wide);
    // read_back differs from inner for the invalid byte alone: the writer has replaced it, so
    // U+FFFD is what can be read again.
    struct Case { std::string inner, written, read_back; };
    const Case kinds[] = {
        {"\n", "\\n", "\n"},
        {"\"", "\\\"", "\""},
        {"\\", "\\\\", "\\"},
        {"\x1f", "\\u001f", "\x1f"},
        {"\x7f", "\x7f", "\x7f"},
        {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"},
        {"\xff", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    };
    for (const auto& kind : kinds) {
      for (std::size_t before = 0; before <= 100; ++before) {
        const std::string head(before, 'a'), tail(102 - before, 'b');
        const std::string written = "\"" + head + kind.written + tail + "\"";
        EXPECT_EQ(write_compact(Json(head + kind.inner + tail)), written) << before;
        Json object = Json::object();
        // Puts the same text in as a key and as an array element, so the pretty writer's two uses
        // of the string code are compared in one go.
        object[head + kind.inner + tail] = Json::array({head + kind.inner + tail});
        EXPECT_EQ(write_pretty(object), "{\n  " + written + ": [\n    " + written + "\n  ]\n}") << before;
        auto back = parse(written);
        ASSERT_TRUE(back) << before;
        EXPECT_EQ(back->get<std::string>(), head + kind.read_back + tail) << before;
      }
    }
  }
  lib::set_use_avx2(true);
}

TEST(JsonParse, DuplicateKeysLastWinsAtFirstPlaceUnlessRefused) {
  const std::string text = "{\"a\": 1, \"b\": 2,\n \"a\": 3}";
  auto doc = parse(text);
  ASSERT_TRUE(doc.has_value());
  // The value 3 from the second "a" takes the place of the first, ahead of "b"; the member does
  // not move to the end.
  EXPECT_EQ(write_compact(*doc), R"({"a":3,"b":2})");
  auto refused = parse(text, {.reject_duplicate_keys = true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "duplicate field `a` at line 2 column 4");
  // Duplicates in different objects are not duplicates.
  EXPECT_TRUE(parse(R"({"a":{"a":1},"b":{"a":2}})", {.reject_duplicate_keys = true}).has_value());
  // Only the root object's members, when only those must be unique.
  const ParseOptions root_only{.reject_duplicate_root_keys = true};
  // Below the root a repeat is still allowed and the last value wins; the same rule at the root is
  // a fault.
  EXPECT_EQ(write_compact(parse(R"({"f":{"x":1,"x":2}})", root_only).value()), R"({"f":{"x":2}})");
  EXPECT_EQ(parse(R"({"f":{},"f":{}})", root_only).error().text(), "duplicate field `f` at line 1 column 11");
  // The root is an array here, so there are no root members to compare.
  EXPECT_TRUE(parse(R"([{"x":1,"x":2}])", root_only).has_value());
}

// Objects of every size, about the point where the look-up of repeated keys changes its way:
// members stay in order, a repeat anywhere replaces the first at its place or is refused there.
TEST(JsonParse, RepeatedKeysInObjectsOfAnySize) {
  for (int members : {1, 15, 16, 17, 40, 3000}) {
    SCOPED_TRACE(members);
    std::string text = "{", expected = "{";
    for (int n = 0; n < members; ++n) {
      // The closing brace is left off so that repeats can be appended later.
      text += fmt::format("{}\"k{}\":{}", n ? "," : "", n, n);
      // The first member is expected as -1 and the last as -2. With one member both conditions
      // hold, and -1 has to be tested first because the repeat that sets it comes last in the
      // text.
      expected += fmt::format("{}\"k{}\":{}", n ? "," : "", n, n == 0 ? -1 : n == members - 1 ? -2 : n);
    }
    expected += "}";
    // The last member again, then the first (the last written with an escape).
    const std::string repeats = fmt::format(",\"k{}\":-2,\"\\u006b0\":-1}}", members - 1);
    auto doc = parse(text + repeats);
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    EXPECT_EQ(write_compact(*doc), expected);
    auto refused = parse(text + repeats, {.reject_duplicate_keys = true});
    ASSERT_FALSE(refused.has_value());
    // After text come a comma, a quote, the k, the digits and the closing quote. For one member
    // text is {"k0":0 with 7 bytes, and 7 + 4 + 1 gives column 12.
    EXPECT_EQ(refused.error().text(),
              fmt::format("duplicate field `k{}` at line 1 column {}", members - 1, text.size() + 4 + std::to_string(members - 1).size()));
    // Keys that differ only past a shared start, or by case, are different members.
    EXPECT_TRUE(parse(text + ",\"K0\":0,\"k0x\":0}", {.reject_duplicate_keys = true}).has_value());
  }
}

TEST(JsonParse, NestingDeeperThanTheLimitIsRefused) {
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The limit is inclusive: 128 open brackets are read, and the 129th is refused at its own
  // column.
  EXPECT_TRUE(parse(nested(128)).has_value());
  auto deep = parse(nested(129));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 129");
  EXPECT_FALSE(parse(nested(100000)).has_value());  // no stack overflow
  // Objects and arrays count towards the depth but plain values do not: the object and its array
  // make 2, and the inner object in the next line would be the third.
  EXPECT_TRUE(parse(R"({"a":[1]})", {.max_depth = 2}).has_value());
  EXPECT_FALSE(parse(R"({"a":[{}]})", {.max_depth = 2}).has_value());
}

// The tree as the reader takes it, one value at a time, or the reader's fault.
lib::Result<Json> read_tree(std::string_view text) {
  Reader r(text);
  // A lambda cannot name itself, so it gets itself as a parameter to recurse. It returns false as
  // soon as a read fails, and the fault stays in the reader.
  const auto value = [&r](const auto& self, Json& out) -> bool {
    // next() tells the kind without taking the value; the matching call in each branch then takes
    // it.
    switch (r.next()) {
      case Reader::Next::Null: out = nullptr; return r.null();
      case Reader::Next::Boolean: {
        bool b = false;
        // The comma expression stores the value and yields true, so out is left alone when the
        // read fails.
        return r.boolean(b) && (out = b, true);
      }
      case Reader::Next::Number: {
        double d = 0;
        return r.number(d) && (out = d, true);
      }
      case Reader::Next::String: {
        std::string s;
        return r.string(s) && (out = std::move(s), true);
      }
      case Reader::Next::Array:
        out = Json::array();
        // The new element is added first and filled in place through the reference, so elements
        // need no copy.
        return r.array([&] { return self(self, out.emplace_back()); });
      case Reader::Next::Object:
        out = Json::object();
        return r.object([&](std::string& key) {
          Json item;
          // The member is stored only once its value has been read in full. Assigning through the
          // key gives repeated keys parse's result: the last value at the first place. The key is
          // used after the nested reads, so they must not overwrite it.
          return self(self, item) && (out[key] = std::move(item), true);
        });
      default: return r.skip();
    }
  };
  Json out;
  // finish() is what refuses text after the value; without it "1 2" would read as 1.
  if (!value(value, out) || !r.finish()) return lib::Unexpected(r.error());
  return out;
}

// The reader takes what parse takes, and refuses what parse refuses with the same fault at the
// same place.
TEST(JsonReader, ReadsAndRefusesWhatParseDoes) {
  const std::string good[] = {
      "null", " true ", "false", "0", "-12", "1.5e-3", "1e-999", R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")",
      "\"\xc3\xa9 plain\"", "[]", "{}", R"([1,[2,[3,{}]],"x"])", R"({"a":{"b":[true,null]},"c":"d"})",
      R"({"a":1,"b":2,"a":3})",
  };
  for (const auto& text : good) {
    auto tree = read_tree(text);
    ASSERT_TRUE(tree) << text << ": " << tree.error().text();
    // The tree helper takes numbers as doubles while parse keeps -12 an integer, so this relies on
    // Json comparing numbers by value.
    EXPECT_EQ(*tree, parse(text).value()) << text;
  }
  // The last two rows show that the Reader has parse's depth limit, and that the callbacks it
  // drives stop there instead of using up the stack.
  const std::string bad[] = {
      "", "[1,]", R"({"a":1,})", "1 2", "{1:2}", "[1 2]", R"({"a":1 "b":2})", R"({"a" 1})", "\n\n  x", "[",
      R"({"a":1)", "\"abc", "\"a\x01\"", R"("\q")", R"("\ud800x")", "\"\xFF\"", "01", "-x", "1e999", "tru", "NaN",
      std::string(129, '[') + std::string(129, ']'), std::string(100000, '['),
  };
  for (const auto& text : bad) {
    auto tree = read_tree(text);
    ASSERT_FALSE(tree) << text;
    // No texts are listed here: the parse tests above pin most of them, and this asks that the two
    // agree.
    EXPECT_EQ(tree.error().text(), parse(text).error().text()) << text;
  }
}

// Asking for a kind the text does not hold is a fault; after a fault nothing reads.
TEST(JsonReader, TheWrongKindIsAFaultAndAFaultIsFinal) {
  struct Case {
    std::string text, error;
  };
  // The integer getter does not convert: 1e3 is refused although it is whole, and "-0" because an
  // integer cannot keep its sign. 9223372036854775808 is one above the signed maximum. The fault
  // points at the start of the value.
  const Case integers[] = {{"1.5", "invalid type, expected an integer at line 1 column 1"},
                           {"1e3", "invalid type, expected an integer at line 1 column 1"},
                           {"-0", "invalid type, expected an integer at line 1 column 1"},
                           {"9223372036854775808", "invalid type, expected an integer at line 1 column 1"},
                           {"\"1\"", "invalid type, expected an integer at line 1 column 1"}};
  for (const auto& c : integers) {
    Reader r(c.text);
    std::int64_t n = 0;
    EXPECT_FALSE(r.integer(n)) << c.text;
    EXPECT_EQ(r.error().text(), c.error) << c.text;
  }
  Reader in_range("[-9223372036854775808, 42]");
  std::vector<std::int64_t> got;
  // Each element gets its slot from emplace_back and is then read straight into it. The signed
  // minimum must pass without its digits overflowing on the way.
  EXPECT_TRUE(in_range.array([&] { return in_range.integer(got.emplace_back()); }) && in_range.finish());
  EXPECT_EQ(got, (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min(), 42}));

  // A member the caller refuses is a fault at its value.
  Reader refused(R"({"a": 1,
 "b": 2})");
  // The callback takes "a" with skip() and returns false for "b" without reading anything, so the
  // reader has to supply a fault itself.
  EXPECT_FALSE(refused.object([&](std::string& key) { return key == "a" && refused.skip(); }));
  EXPECT_EQ(refused.error().text(), "invalid value at line 2 column 7");
  std::string s;
  // Each kind of call is tried after the fault, and the error at the end must be the first one,
  // not a later complaint about the wrong kind.
  EXPECT_FALSE(refused.string(s));
  EXPECT_FALSE(refused.skip());
  EXPECT_FALSE(refused.finish());
  EXPECT_EQ(refused.next(), Reader::Next::Bad);
  EXPECT_EQ(refused.error().text(), "invalid value at line 2 column 7");

  Reader text("[1]");
  EXPECT_FALSE(text.object([](std::string&) { return true; }));
  EXPECT_EQ(text.error().text(), "invalid type, expected an object at line 1 column 1");
}

// A string read for writing comes out as the writer writes the string it holds, whether it goes
// over as it stands or has to be decoded first; a fault is parse's, at parse's place.
TEST(JsonReader, StringsAsWrittenAreTheWritersText) {
  const std::string good[] = {
      R"("")", R"("plain")", "\"\xc3\xa9t\xc3\xa9 \xe5\xa4\x84\xe7\x90\x86\xe5\x99\xa8\"", R"("a\"b")", R"("\/ \u0041")",
      R"("tab\there")", R"("\u001f")", R"("\ud83d\ude00")", "\"" + std::string(40, 'x') + "\xc3\xa9\"",
  };
  for (const auto& text : good) {
    Reader r(text);
    // Starts with a bracket to show that the string is appended and that what the caller has
    // already written stays.
    std::string out = "[";
    ASSERT_TRUE(r.string_as_written(out) && r.finish()) << text;
    EXPECT_EQ(out, "[" + write_compact(parse(text).value())) << text;
  }
  for (const std::string text : {"\"a\x01\"", "\"\xFF\"", "\"\xc3\xa9\xFF\"", R"("\q")", "\"abc", "1"}) {
    Reader r(text);
    std::string out;
    EXPECT_FALSE(r.string_as_written(out)) << text;
    // The number 1 is good JSON, so parse has no error to compare with and the expected text is
    // given here.
    const std::string expected = text == "1" ? "invalid type, expected a string at line 1 column 1" : parse(text).error().text();
    EXPECT_EQ(r.error().text(), expected) << text;
  }
}

// A string seen where it stands and one decoded agree on every text: the same content, or the
// same refusal at the same place; only a string that needs decoding is held in the copy.
TEST(JsonReader, StringViewsAgreeWithDecodedStrings) {
  const std::string cases[] = {
      R"("")", R"("plain")", "\"\xc3\xa9t\xc3\xa9 \xe5\xa4\x84\"", R"("a\"b")", R"("\/ \u0041")", R"("\ud83d\ude00")",
      "\"" + std::string(40, 'x') + "\xc3\xa9\"", "\"a\x01\"", "\"\xFF\"", "\"" + std::string(40, 'x') + "\xFF\"",
      R"("\q")", "\"abc", "1", "",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    Reader decoding(text), viewing(text);
    // Filled beforehand so that stale content in the copy would show if it were taken for the
    // string.
    std::string decoded, held = "left over";
    std::string_view view;
    const bool read = decoding.string(decoded);
    ASSERT_EQ(viewing.text_view(view, held), read);
    if (!read) {
      // The view has nothing to offer after a fault, so these rows end with the comparison of the
      // messages.
      EXPECT_EQ(viewing.error().text(), decoding.error().text());
      continue;
    }
    EXPECT_EQ(view, decoded);
    const bool needs_decoding = text.find('\\') != std::string::npos;
    // Equal pointers mean the view lies in held. That is allowed only when a backslash forced
    // decoding; otherwise the view must point elsewhere, so it does not depend on the copy.
    EXPECT_EQ(view.data() == held.data(), needs_decoding);
    EXPECT_EQ(viewing.finish(), decoding.finish());
  }
}

// Pre-written text stands in a tree as itself in both forms; any other byte array is numbers.
TEST(JsonWriter, PreWrittenTextGoesOutAsItStands) {
  Json reply = Json::object();
  reply["ok"] = true;
  reply["value"] = platform::json::raw_text(R"([{"id":"a"},{"id":"b"}])");
  EXPECT_EQ(write_compact(reply), R"({"ok":true,"value":[{"id":"a"},{"id":"b"}]})");
  // The pretty writer adds no indentation inside pre-written text, because it is passed on without
  // being parsed.
  EXPECT_EQ(write_pretty(reply), "{\n  \"ok\": true,\n  \"value\": [{\"id\":\"a\"},{\"id\":\"b\"}]\n}");
  EXPECT_EQ(platform::json::raw_text_of(reply["value"]), R"([{"id":"a"},{"id":"b"}])");
  EXPECT_EQ(platform::json::raw_text_of(reply["ok"]), std::nullopt);
  // A byte array of another subtype must not be taken for pre-written text, or its bytes would go
  // into the output unescaped.
  const Json bytes = Json::binary({1, 2}, 7);
  EXPECT_EQ(platform::json::raw_text_of(bytes), std::nullopt);
  EXPECT_EQ(write_compact(bytes), "[1,2]");
}

TEST(JsonErrors, TextsUseSerdeWording) {
  EXPECT_EQ(missing_field("name"), "missing field `name`");
  EXPECT_EQ(duplicate_field("x"), "duplicate field `x`");
  // The wording depends on how many names there are: none, one, two joined with "or", and from
  // three on a list after "one of".
  EXPECT_EQ(unknown_variant("x", {}), "unknown variant `x`, there are no variants");
  EXPECT_EQ(unknown_variant("x", {"a"}), "unknown variant `x`, expected `a`");
  EXPECT_EQ(unknown_variant("x", {"a", "b"}), "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant("x", {"a", "b", "c"}), "unknown variant `x`, expected one of `a`, `b`, `c`");
  EXPECT_EQ(unknown_field("q", {"a", "b"}), "unknown field `q`, expected `a` or `b`");
  EXPECT_EQ(invalid_length(2, "struct X with 3 elements"), "invalid length 2, expected struct X with 3 elements");
  EXPECT_EQ(invalid_value(Json(300), "u8"), "invalid value: integer `300`, expected u8");
  struct Case { Json got; const char* text; };
  const Case cases[] = {
      {Json("x"), "string \"x\""},
      {Json("a\"b\\c\n\x01"), "string \"a\\\"b\\\\c\\n\\u{1}\""},
      {Json(5), "integer `5`"},
      {Json(-5), "integer `-5`"},
      {Json(1.5), "floating point `1.5`"},
      {Json(255.0), "floating point `255.0`"},
      {Json(true), "boolean `true`"},
      {Json(nullptr), "null"},
      {Json::object(), "map"},
      {Json::array(), "sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_unexpected(c.got), c.text);
  EXPECT_EQ(invalid_type(Json("x"), "a boolean"), "invalid type: string \"x\", expected a boolean");
}

TEST(JsonRead, TypedGettersCheckTypeAndRange) {
  using R = std::pair<bool, std::string>;  // ok, value or error text
  // Turns results of different value types into one comparable pair, so that a single table can
  // hold the getters together.
  const auto show = [](const auto& r) -> R {
    if (r) return {true, fmt::format("{}", *r)};
    return {false, r.error()};
  };
  const std::uint64_t u64max = std::numeric_limits<std::uint64_t>::max();
  struct Case { R got, want; };
  // A number of the right kind but out of range is an invalid value; another kind is an invalid
  // type. So 256 and -1 fail for u8 in the first way and 255.0 in the second, although it is
  // whole. The other direction is open: the integer 3 is accepted as f64.
  const Case cases[] = {
      {show(read_u8(Json(255))), {true, "255"}},
      {show(read_u8(Json(256))), {false, "invalid value: integer `256`, expected u8"}},
      {show(read_u8(Json(-1))), {false, "invalid value: integer `-1`, expected u8"}},
      {show(read_u8(Json(255.0))), {false, "invalid type: floating point `255.0`, expected u8"}},
      {show(read_u8(Json("7"))), {false, "invalid type: string \"7\", expected u8"}},
      {show(read_u16(Json(65536))), {false, "invalid value: integer `65536`, expected u16"}},
      {show(read_u32(Json(4294967295u))), {true, "4294967295"}},
      {show(read_u64(Json(u64max))), {true, "18446744073709551615"}},
      {show(read_u64(Json(-1))), {false, "invalid value: integer `-1`, expected u64"}},
      {show(read_i32(Json(-2147483648LL))), {true, "-2147483648"}},
      {show(read_i32(Json(2147483648LL))), {false, "invalid value: integer `2147483648`, expected i32"}},
      {show(read_i64(Json(u64max))), {false, "invalid value: integer `18446744073709551615`, expected i64"}},
      {show(read_i64(Json(nullptr))), {false, "invalid type: null, expected i64"}},
      {show(read_bool(Json(true))), {true, "true"}},
      {show(read_bool(Json("x"))), {false, "invalid type: string \"x\", expected a boolean"}},
      {show(read_bool(Json(nullptr))), {false, "invalid type: null, expected a boolean"}},
      {show(read_string(Json(5))), {false, "invalid type: integer `5`, expected a string"}},
      {show(read_string(Json::array())), {false, "invalid type: sequence, expected a string"}},
      {show(read_string(Json::object())), {false, "invalid type: map, expected a string"}},
      {show(read_f64(Json(3))), {true, "3"}},
      {show(read_f64(Json(false))), {false, "invalid type: boolean `false`, expected f64"}},
      {show(read_f32(Json("1"))), {false, "invalid type: string \"1\", expected f32"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(*read_f32(Json(0.1)), 0.1f);
  // Beyond the float range the value saturates the way IEEE rounding does.
  EXPECT_EQ(*read_f32(Json(1e39)), std::numeric_limits<float>::infinity());
  EXPECT_EQ(*read_f32(Json(-1e39)), -std::numeric_limits<float>::infinity());
  // As a double this is slightly above the largest float, but nearer to it than to the next step,
  // so it rounds down instead of becoming infinite.
  EXPECT_EQ(*read_f32(Json(3.4028235e38)), std::numeric_limits<float>::max());
  EXPECT_EQ(*read_string(Json("x")), "x");
  Json obj = {{"a", 1}};
  ASSERT_NE(find_member(obj, "a"), nullptr);
  EXPECT_EQ(find_member(obj, "b"), nullptr);
  // A value that is not an object simply has no members, so callers need not check the kind first.
  EXPECT_EQ(find_member(Json(1), "a"), nullptr);
}

// Python's json module must read what we write to the same values (repr tells 1 from 1.0).
TEST(JsonWriter, PythonReadsTheSameValues) {
  test::TempHome home;
  struct Case { Json value; const char* python; };
  // The second text is a Python literal for the value expected after reading. NaN is written as
  // null, so Python sees None.
  const Case cases[] = {
      {f32(0.1f), "0.1"}, {Json(1.0), "1.0"}, {Json(1e20), "1e+20"}, {Json(1.5e-7), "1.5e-07"},
      {Json(-0.0), "-0.0"}, {Json(7), "7"}, {Json(5e-324), "5e-324"},
      {Json(std::nan("")), "None"},
      {Json("q\"\\\b\f\n\r\t\x01\x1f \xC3\xA9\xF0\x9F\x98\x80"), "'q\"\\\\\\b\\f\\n\\r\\t\\x01\\x1f \\xe9\\U0001f600'"},
      {Json::object({{"z", 1}, {"a", Json::array({Json::object(), Json::array()})}}), "{'z': 1, 'a': [{}, []]}"},
  };
  Json pairs = Json::array();
  for (const auto& c : cases) {
    // The written text goes in as a string inside the outer array, so it is encoded twice:
    // Python's first load gives back the exact text, and the second reads it.
    pairs.push_back(Json::array({write_compact(c.value), c.python}));
    pairs.push_back(Json::array({write_pretty(c.value), c.python}));
  }
  const auto input = home.write("cases.json", write_compact(pairs));
  // The script goes on after a mismatch and exits with 1 at the end, so one run lists the
  // differing cases.
  const auto script = home.write("check.py",
      "import json, sys\n"
      "bad = 0\n"
      "for text, lit in json.load(open(sys.argv[1])):\n"
      "    got = json.loads(text)\n"
      "    if repr(got) != repr(eval(lit)):\n"
      "        print('mismatch', text, repr(got), lit); bad = 1\n"
      "sys.exit(bad)\n");
  // Error output is joined to normal output, so a Python traceback also reaches the failure
  // message.
  const std::string cmd = "/usr/bin/python3 " + script.string() + " " + input.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  // The loop above has read to the end of the output before this closes the pipe, so the script is
  // not cut off while printing, and pclose gives its exit status.
  EXPECT_EQ(pclose(p), 0) << out;
}

}  // namespace
}  // namespace zarnwick::platform::json
