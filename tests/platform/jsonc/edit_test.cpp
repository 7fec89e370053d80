/*
 * Tests the editing side of the JSONC parser by comparing exact text: a document is parsed, its
 * node tree is edited, and the printed result must match byte for byte, comments and whitespace
 * included. Two large tables of before/edit/after cases cover objects and arrays, and both go
 * through one helper that also parses the output again to check that text and tree agree. The
 * later tests call the API directly for what a table can't show well: sequences of edits, rejected
 * requests, element text, the splitting of trivia, and element offsets in the printed text.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jsonc/internal.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::platform::jsonc {
namespace {

// One row of a table. `edit` receives the root node and may make several edits or hold
// expectations of its own; `after` is compared exactly, so indentation, line endings and trailing
// commas in it all matter.
struct EditCase {
  std::string name;
  std::string before;
  std::function<void(Node&)> edit;
  std::string after;
};

// Parses each case afresh, so no edit leaks into the next one. The function has to return void
// because the ASSERT macros return from it; a failed parse therefore skips the remaining cases of
// the table, while a mere text mismatch lets them run.
void run_cases(const std::vector<EditCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = parse(c.before);
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    c.edit(*doc->root());
    std::string printed = doc->print();
    EXPECT_EQ(printed, c.after);
    // Whatever an edit prints is JSONC again, with the value the tree holds.
    auto again = parse(printed);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    // The text comparison alone would accept a tree that disagrees with its own output. Comparing
    // values catches that, for example a removed element that is gone from the text but still in
    // the tree.
    EXPECT_EQ(again->root()->to_json(), doc->root()->to_json());
  }
}

// New text follows the layout around it. Appending to `{"a": 1}` writes an object value inline,
// while appending to an object with one property per line spreads the value over lines, using the
// document's indentation step and its `\r\n` if it has one. A comma the edit needs goes directly
// after the earlier value, ahead of any comment on that line.
TEST(JsoncEdit, ObjectProperties) {
  run_cases({
      {"append goes last with the siblings' indentation; a same-line comment stays on its line",
       "{\n  // top\n  \"a\": 1, // one\n  \"b\": 2 // two\n}\n",
       [](Node& r) { r.append("c", "x"); },
       "{\n  // top\n  \"a\": 1, // one\n  \"b\": 2, // two\n  \"c\": \"x\"\n}\n"},
      {"append after a trailing comma keeps the trailing comma",
       "{\n\t\"a\": 1,\n}",
       [](Node& r) { r.append("b", true); },
       "{\n\t\"a\": 1,\n\t\"b\": true,\n}"},
      {"append to a new document uses four spaces",
       "{}\n",
       [](Node& r) { r.append("$schema", "s"); r.append("logo", Json::object()); },
       "{\n    \"$schema\": \"s\",\n    \"logo\": {}\n}\n"},
      {"append into an empty nested object expands it at the document's indentation",
       "{\n  \"display\": {},\n  \"x\": 1\n}",
       [](Node& r) { r.get("display")->append("separator", " > "); },
       "{\n  \"display\": {\n    \"separator\": \" > \"\n  },\n  \"x\": 1\n}"},
      {"append into an object holding only a comment keeps the comment",
       "{\n  \"d\": {\n    // nothing yet\n  }\n}",
       [](Node& r) { r.get("d")->append("k", 1); },
       "{\n  \"d\": {\n    // nothing yet\n    \"k\": 1\n  }\n}"},
      {"append to a one-line object stays on the line",
       "{\"a\": 1}",
       [](Node& r) { r.append("b", Json::object({{"c", 2}, {"d", Json::array({1, 2})}})); },
       "{\"a\": 1, \"b\": {\"c\": 2, \"d\": [1, 2]}}"},
      {"a new object on its own line is written one property a line",
       "{\r\n  \"a\": 1\r\n}\r\n",
       [](Node& r) { r.append("b", Json::object({{"c", "\t\"q\""}, {"d", Json::array({1})}})); },
       "{\r\n  \"a\": 1,\r\n  \"b\": {\r\n    \"c\": \"\\t\\\"q\\\"\",\r\n    \"d\": [\r\n      1\r\n    ]\r\n  }\r\n}\r\n"},
      {"set replaces only the value; comments beside it stay",
       "{\n  // the logo\n  \"logo\" /* k */ : /* v */ \"arch\" /* after */, // same line\n  \"z\": 0\n}",
       [](Node& r) { r.set("logo", Json::object({{"type", "none"}})); },
       "{\n  // the logo\n  \"logo\" /* k */ : /* v */ {\n    \"type\": \"none\"\n  } /* after */, // same line\n  \"z\": 0\n}"},
      {"set of a missing key appends it",
       "{\"a\": 1}",
       [](Node& r) { r.set("b", 2); },
       "{\"a\": 1, \"b\": 2}"},
      {"remove takes the comma and the comment on its line, not the comment lines above",
       "{\n  \"a\": 1,\n  // about b\n  \"b\": 2, // b!\n  \"c\": 3\n}",
       [](Node& r) { r.remove("b"); },
       "{\n  \"a\": 1,\n  // about b\n  \"c\": 3\n}"},
      {"remove of the last property drops the comma before it",
       "{\n  \"a\": 1, // one\n  \"b\": 2\n}\n",
       [](Node& r) { r.remove("b"); },
       "{\n  \"a\": 1 // one\n}\n"},
      {"remove of the last property keeps a trailing-comma style",
       "{\n  \"a\": 1,\n  \"b\": 2,\n}",
       [](Node& r) { r.remove("b"); },
       "{\n  \"a\": 1,\n}"},
      {"remove of the first property on one line",
       "{\"a\": 1, \"b\": 2, \"c\": 3}",
       [](Node& r) { r.remove("a"); r.remove("c"); },
       "{\"b\": 2}"},
      {"remove of the only property, then append again",
       "{\n  \"d\": {\n    \"a\": 1\n  }\n}",
       [](Node& r) {
         r.get("d")->remove("a");
         // Checks the state between the two edits: the emptied object keeps its line break and the
         // indentation of its closing brace, so the append that follows lands on a line of its own
         // at four spaces.
         EXPECT_EQ(r.get("d")->text(), "{\n  }");
         r.get("d")->append("b", 2);
       },
       "{\n  \"d\": {\n    \"b\": 2\n  }\n}"},
      {"remove takes every property of that name; lookup sees the last one",
       "{\"a\": 1, \"b\": 2, \"a\": 3}",
       [](Node& r) {
         // With duplicate keys, lookup gives the last value, 3 rather than 1. Removal must take
         // both, since dropping only the last would make the earlier `"a": 1` visible again.
         EXPECT_EQ(r.get("a")->number_text(), "3");
         r.remove("a");
       },
       "{\"b\": 2}"},
      {"keys with escapes are found by their decoded text",
       "{\"\\u0061\": 1}",
       [](Node& r) { r.set("a", 5); },
       "{\"\\u0061\": 5}"},
  });
}

TEST(JsoncEdit, ArrayElements) {
  // Shared input for the first cases. The last element has no trailing comma but does have a
  // comment on its line, so adding or moving an element behind it has to put a comma between the
  // two.
  const std::string modules =
      "[\n"
      "    // first\n"
      "    \"title\", // t\n"
      "    \"cpu\",\n"
      "    { \"type\": \"disk\" } // d\n"
      "]";
  run_cases({
      {"insert at the front", modules, [](Node& a) { a.insert(0, "os"); },
       "[\n    \"os\",\n    // first\n    \"title\", // t\n    \"cpu\",\n    { \"type\": \"disk\" } // d\n]"},
      {"insert in the middle", modules, [](Node& a) { a.insert(1, Json::object({{"type", "gpu"}})); },
       "[\n    // first\n    \"title\", // t\n    {\n        \"type\": \"gpu\"\n    },\n    \"cpu\",\n"
       "    { \"type\": \"disk\" } // d\n]"},
      {"append after an element without a comma", modules, [](Node& a) { a.insert(3, "break"); },
       "[\n    // first\n    \"title\", // t\n    \"cpu\",\n    { \"type\": \"disk\" }, // d\n    \"break\"\n]"},
      {"erase the first keeps its comment lines", modules, [](Node& a) { a.erase(0); },
       "[\n    // first\n    \"cpu\",\n    { \"type\": \"disk\" } // d\n]"},
      {"erase the last", modules, [](Node& a) { a.erase(2); },
       "[\n    // first\n    \"title\", // t\n    \"cpu\"\n]"},
      {"replace keeps the comments beside it", modules, [](Node& a) { a.replace(0, "os"); },
       "[\n    // first\n    \"os\", // t\n    \"cpu\",\n    { \"type\": \"disk\" } // d\n]"},
      {"rearrange moves comments, commas and same-line comments with their element", modules,
       [](Node& a) {
         // `order[i]` is the old index of the element that ends up at position i, so {2, 0, 1}
         // gives disk, title, cpu. The disk entry gains a comma because it is no longer last, and
         // "cpu" loses its comma.
         std::vector<std::size_t> order = {2, 0, 1};
         EXPECT_TRUE(a.rearrange(order));
       },
       "[\n    { \"type\": \"disk\" }, // d\n    // first\n    \"title\", // t\n    \"cpu\"\n]"},
      {"rearrange keeps a trailing comma only at the end",
       "[\n  1, // one\n  2,\n]",
       [](Node& a) {
         std::vector<std::size_t> order = {1, 0};
         EXPECT_TRUE(a.rearrange(order));
       },
       "[\n  2,\n  1, // one\n]"},
      {"one-line arrays stay on one line", "[1, 2, 3]",
       [](Node& a) {
         // The edits build on each other: [3, 2, 1] after the rearrange, [3, 1] after erasing
         // index 1, then "x" in front. Inserting at `size()` is the way to append to an array.
         std::vector<std::size_t> order = {2, 1, 0};
         a.rearrange(order);
         a.erase(1);
         a.insert(0, "x");
         a.insert(a.size(), Json::object({{"k", true}}));
       },
       "[\"x\", 3, 1, {\"k\": true}]"},
      {"a line comment that moves keeps ending its line", "[\n  1, // c\n  2]",
       [](Node& a) {
         // The closing bracket shares a line with the 2. Once `1 // c` is last, a line feed must
         // come before the bracket, or the comment would swallow it.
         std::vector<std::size_t> order = {1, 0};
         a.rearrange(order);
       },
       "[\n  2,\n  1 // c\n]"},
      {"erasing the last element keeps the line comment before it working", "[\n  1, // c\n  2]",
       [](Node& a) { a.erase(1); },
       "[\n  1 // c\n]"},
      {"appending after a line comment starts a new line", "[\n  1, 2 // c\n]",
       [](Node& a) { a.insert(2, 3); },
       "[\n  1, 2, // c\n  3\n]"},
      {"append to an empty array on its own line", "{\n  \"modules\": []\n}",
       [](Node& r) { r.get("modules")->insert(0, "os"); },
       "{\n  \"modules\": [\n    \"os\"\n  ]\n}"},
      {"erase every element", "[\n  1,\n  2\n]",
       [](Node& a) { a.erase(1); a.erase(0); },
       "[\n]"},
      // A file that mixes tabs and spaces: every element keeps its own, wherever it goes.
      {"erase leaves the next element its own indentation", "[\n\t1,\n    2,\n  3\n]",
       [](Node& a) { a.erase(0); },
       "[\n    2,\n  3\n]"},
      {"rearrange moves each element with its indentation", "[\n\t1, // one\n    2,\n  3\n]",
       [](Node& a) {
         // The elements are indented by a tab, four spaces and two spaces. Each takes its own
         // along, so the result reads 3 with two spaces, 1 with the tab and 2 with four spaces.
         std::vector<std::size_t> order = {2, 0, 1};
         a.rearrange(order);
       },
       "[\n  3,\n\t1, // one\n    2\n]"},
      {"rearrange in the same order or keeping the first in place leaves them as written",
       "[ // a\r\n  1 /* x */ , // one\r\n\t2,\r\n    3 // three\r\n]",
       [](Node& a) {
         // The identity order must reproduce the text exactly, including the odd spacing before
         // the first comma and the `\r\n` endings.
         std::vector<std::size_t> same = {0, 1, 2};
         EXPECT_TRUE(a.rearrange(same));
         EXPECT_EQ(a.text(), "[ // a\r\n  1 /* x */ , // one\r\n\t2,\r\n    3 // three\r\n]");
         // Applied to the still unchanged order 1, 2, 3. The first element stays put and keeps its
         // spacing; 3 gains a comma ahead of its comment and 2, now last, loses its own.
         std::vector<std::size_t> last_two = {0, 2, 1};
         EXPECT_TRUE(a.rearrange(last_two));
       },
       "[ // a\r\n  1 /* x */ , // one\r\n    3, // three\r\n\t2\r\n]"},
      {"an element from the bracket's line takes the indentation of its new line", "[1,\n\t2]",
       [](Node& a) {
         // The 1 follows the bracket directly and has no indentation to bring along, so it takes
         // the tab that stood before the 2.
         std::vector<std::size_t> order = {1, 0};
         a.rearrange(order);
       },
       "[2,\n\t1]"},
  });
}

// The module writer's case: a kept entry moves with its comment, another is removed from the end.
TEST(JsoncEdit, RearrangeThenRemoveFromTheEnd) {
  auto doc = parse(
      "{\n  \"modules\": [\n    \"cpu\", // my cpu\n    \"weather\",\n    {\"type\": \"custom\", \"format\": \"hi\"}\n  ]\n}\n");
  ASSERT_TRUE(doc.has_value());
  // This pointer is used across all three edits, so the test relies on the array node staying in
  // place while its elements move, go and arrive.
  Node* m = doc->root()->get("modules");
  // Gives cpu, custom, weather. Erasing the last then drops weather, and inserting at 1 puts
  // "memory" between the two kept entries.
  std::vector<std::size_t> order = {0, 2, 1};
  ASSERT_TRUE(m->rearrange(order));
  m->erase(m->size() - 1);
  m->insert(1, "memory");
  EXPECT_EQ(doc->print(),
            "{\n  \"modules\": [\n    \"cpu\", // my cpu\n    \"memory\",\n"
            "    {\"type\": \"custom\", \"format\": \"hi\"}\n  ]\n}\n");
}

// Removing the end at once prints what removing it element by element from the last prints,
// whatever comments, commas and line breaks the elements carry.
TEST(JsoncEdit, EraseFromIsEraseOneByOneFromTheEnd) {
  // The inputs vary what surrounds the cut: comments above, beside and after elements, a trailing
  // comma, a single line, `\r\n`, and a closing bracket on the last element's line.
  const std::vector<std::string> arrays = {
      "[\n    // first\n    \"title\", // t\n    /* above */\n    // cpu\n    \"cpu\",\n"
      "    { \"type\": \"disk\" } // d\n    // end\n]",
      "[\n  1, // one\n  2,\n  3, // three\n]",
      "[1, 2, /* c */ 3]",
      "[\r\n  1, // a\r\n  // b\r\n  2\r\n]",
      "[\n  1, // c\n  2]",
      "[ // open\n  1,\n\n  // gap\n  2 /* x */\n  /* tail */ ]",
  };
  for (const auto& text : arrays) {
    auto probe = parse(text);
    ASSERT_TRUE(probe.has_value()) << text;
    const std::size_t n = probe->root()->size();
    // Runs up to and including n: `from` equal to the size removes nothing and still succeeds,
    // while 0 empties the array.
    for (std::size_t from = 0; from <= n; ++from) {
      SCOPED_TRACE(text + " from " + std::to_string(from));
      // Both are edited, so each starting index needs two fresh copies of the document.
      auto at_once = parse(text), one_by_one = parse(text);
      EXPECT_TRUE(at_once->root()->erase_from(from));
      // Counts down so the remaining indices stay valid, and uses `j - 1` so the unsigned counter
      // never passes below zero. With n = 3 and from = 1 it erases 2, then 1.
      for (std::size_t j = n; j > from; --j) one_by_one->root()->erase(j - 1);
      EXPECT_EQ(at_once->print(), one_by_one->print());
      EXPECT_EQ(at_once->root()->size(), from);
    }
  }
  auto doc = parse("[1]");
  // One past the allowed range: for a size of 1, a start of 1 is accepted and 2 is refused. An
  // object is refused even at 0 and stays as it was.
  EXPECT_FALSE(doc->root()->erase_from(2));
  auto object = parse("{\"a\": 1}");
  EXPECT_FALSE(object->root()->erase_from(0));
  EXPECT_EQ(object->print(), "{\"a\": 1}");
}

TEST(JsoncEdit, BadRequestsChangeNothing) {
  auto doc = parse("{\"a\": [1, 2], \"s\": \"x\"}");
  ASSERT_TRUE(doc.has_value());
  Node& r = *doc->root();
  Node& a = *r.get("a");
  // Right length, but index 0 appears twice and 1 is missing.
  std::vector<std::size_t> not_a_permutation = {0, 0};
  std::vector<std::size_t> wrong_size = {0};
  EXPECT_FALSE(a.rearrange(not_a_permutation));
  EXPECT_FALSE(a.rearrange(wrong_size));
  // The array has two elements, so insertion accepts 0 to 2, while replace and erase accept only 0
  // and 1.
  EXPECT_EQ(a.insert(3, 1), nullptr);
  EXPECT_EQ(a.replace(2, 1), nullptr);
  EXPECT_FALSE(a.erase(2));
  // Wrong kinds of node: keyed append on an array, indexed insert on an object, and set on a
  // string each return null.
  EXPECT_EQ(a.append("k", 1), nullptr);
  EXPECT_EQ(r.insert(0, 1), nullptr);
  EXPECT_EQ(r.get("s")->set("k", 1), nullptr);
  EXPECT_FALSE(r.remove("nope"));
  EXPECT_EQ(doc->print(), "{\"a\": [1, 2], \"s\": \"x\"}");
}

TEST(JsoncEdit, ElementTextIsTheElementWithItsInnerComments) {
  auto doc = parse("[ // c\n  { \"type\": \"cpu\" /* in */ }, // after\n  \"os\"\n]");
  ASSERT_TRUE(doc.has_value());
  // The comment inside the braces belongs to the element; the comma and the comment after it
  // don't. An index past the end gives an empty string.
  EXPECT_EQ(doc->root()->element_text(0), "{ \"type\": \"cpu\" /* in */ }");
  EXPECT_EQ(doc->root()->element_text(1), "\"os\"");
  EXPECT_EQ(doc->root()->element_text(2), "");
  std::string buffer = "kept ";
  // Adds to what the buffer already holds instead of replacing it.
  doc->root()->element(0)->append_text(buffer);
  EXPECT_EQ(buffer, "kept { \"type\": \"cpu\" /* in */ }");
}

// Where the edits cut the trivia between two tokens: only line feeds outside comments count.
TEST(JsoncEdit, TriviaIsCutAtLineFeedsOutsideComments) {
  struct Case {
    std::string trivia;
    // Offsets into `trivia`, in ascending order: the end of what stays on the first line, the end
    // of that line's break, the end of the last line break, and the end of the blanks after it.
    // Without a countable line feed the first three are 0.
    std::size_t head_end, nl_end, above_end, indent_end;
  };
  // In `" // c\n    "` the line feed is at 5, giving 5 and 6; no further line follows, so the
  // third is 6 too, and four spaces lead to 10. A `\r` counts as part of the break, which is why
  // the fifth case goes from 16 to 18.
  const std::vector<Case> cases = {
      {"", 0, 0, 0, 0},
      {"  ", 0, 0, 0, 2},
      {"\n    ", 0, 1, 1, 5},
      {" // c\n    ", 5, 6, 6, 10},
      {" /* a\n b */ // x\r\n  // y\n\t", 16, 18, 25, 26},
      {"/* x\n */", 0, 0, 0, 0},
      {" // no line feed", 0, 0, 0, 1},
      {" / \n", 3, 4, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trivia);
    const detail::TriviaSplit s = detail::split_trivia(c.trivia);
    EXPECT_EQ(s.head_end, c.head_end);
    EXPECT_EQ(s.nl_end, c.nl_end);
    EXPECT_EQ(s.above_end, c.above_end);
    EXPECT_EQ(s.indent_end, c.indent_end);
  }
}

// Each element stands in the printed text where the spans say, in nested arrays and among
// comments, line breaks of either kind and a byte order mark; nothing for another value.
TEST(JsoncEdit, ElementSpansAreWhereThePrintedTextHoldsTheElements) {
  const std::vector<std::string> texts = {
      "[1, \"two\", {\"a\": [3, 4]}]",
      "\xEF\xBB\xBF// lead\n{\n  \"logo\": {\"k\\u0041\": [\"x\"]}, /* c */\n  \"modules\": [\n    // first\n"
      "    \"title\", // t\n    { \"type\": \"cpu\" /* in */ },\r\n    [],\n  ],\n  \"after\": [5]\n}\n",
      "{\"empty\": [ ], \"one\": [ null ]}",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto doc = parse(text);
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    const std::string printed = doc->print();
    std::vector<const Node*> arrays;
    // Collects each array at any depth, parents before children. It is a `std::function` because
    // the lambda calls itself. The stored pointers point into `doc`, which isn't edited while they
    // are in use.
    std::function<void(const Node&)> gather = [&](const Node& n) {
      if (n.is_array()) arrays.push_back(&n);
      if (!n.is_array() && !n.is_object()) return;
      if (n.is_array())
        for (std::size_t j = 0; j < n.size(); ++j) gather(*n.element(j));
      else
        for (const auto& key : n.keys()) gather(*n.get(key));
    };
    gather(*doc->root());
    // Without this, a text in which no array was found would pass with nothing checked.
    ASSERT_FALSE(arrays.empty());
    for (const Node* a : arrays) {
      const auto spans = doc->element_spans(*a);
      ASSERT_EQ(spans.size(), a->size());
      for (std::size_t j = 0; j < spans.size(); ++j)
        EXPECT_EQ(printed.substr(spans[j].first, spans[j].second), a->element_text(j));
    }
  }
  auto doc = parse("{\"a\": [1], \"s\": \"x\"}");
  // An array of another document has no place in this one's text. It holds two elements, so an
  // empty result can't come from the array being empty.
  auto other = parse("[1, 2]");
  EXPECT_TRUE(doc->element_spans(*other->root()).empty());
  EXPECT_TRUE(doc->element_spans(*doc->root()).empty());
  EXPECT_TRUE(doc->element_spans(*doc->root()->get("s")).empty());
}

}  // namespace
}  // namespace zarnwick::platform::jsonc
