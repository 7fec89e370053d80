// Edits change only the bytes they must: values keep their place and the comments and spacing
// around them, new keys land at the end of their table, removals take their line.
#include <functional>

#include <gtest/gtest.h>

#include "platform/toml/toml.hpp"

namespace zarnwick::platform::toml {
namespace {

// One edit and the exact text it must leave. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct EditCase {
  const char* name;
  const char* before;
  std::function<lib::Result<void>(Document&)> edit;
  const char* after;
};

// Fits the calls that return a bool to the type an edit must have, keeping the error. The bool
// itself is dropped, so a removal that finds nothing still counts as a success here and shows up
// just in the comparison of the texts.
lib::Result<void> done(lib::Result<bool> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

class TomlEdit : public ::testing::TestWithParam<EditCase> {};

// Compares the whole document and not just the edited line, so a stray change to a comment, blank
// or line ending elsewhere fails too.
TEST_P(TomlEdit, GivesExactText) {
  const EditCase& c = GetParam();
  auto doc = Document::parse(c.before);
  ASSERT_TRUE(doc) << doc.error().text();
  auto r = c.edit(*doc);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(doc->print(), c.after);
  // The result must also be valid TOML. A wrong expected text in the table could otherwise hide an
  // edit that breaks the document.
  EXPECT_TRUE(Document::parse(doc->print()));
}

// A new key follows the form its table already has. Under os.disabled it is written as os.format,
// in an inline table it goes between the braces, and a table that exists just through
// [colors.primary] gets its own [colors] header at the end. A replaced value is written in the
// writer's own style, so 'bold' gives way to a string in double quotes, while the blanks and
// comment around it stay.
const EditCase kEdits[] = {
    {"replace_keeps_comments_and_spacing",
     "# above\nstyle   =   \"old\"   # beside\n# below\n",
     [](Document& d) { return d.set_string({}, "style", "new"); },
     "# above\nstyle   =   \"new\"   # beside\n# below\n"},
    {"replace_in_table_keeps_neighbours",
     "[directory]\n  # why\n  style = 'bold' # mine\n  truncation_length = 3\n",
     [](Document& d) { return d.set_string({"directory"}, "style", "fg:#da627d"); },
     "[directory]\n  # why\n  style = \"fg:#da627d\" # mine\n  truncation_length = 3\n"},
    {"replace_multiline_value",
     "format = \"\"\"\n$all\n\"\"\" # keep\nx = 1\n",
     [](Document& d) { return d.set_string({}, "format", "$os\n$character"); },
     "format = \"$os\\n$character\" # keep\nx = 1\n"},
    {"replace_inside_inline_table",
     "line_break = { disabled = true } # inline\n",
     [](Document& d) { return d.set_bool({"line_break"}, "disabled", false); },
     "line_break = { disabled = false } # inline\n"},
    {"replace_dotted_key",
     "os.disabled = true\nos.style = \"x\"\n",
     [](Document& d) { return d.set_bool({"os"}, "disabled", false); },
     "os.disabled = false\nos.style = \"x\"\n"},
    {"replace_integer_keeps_crlf",
     "[cmd_duration]\r\nmin_time = 500 # ms\r\n",
     [](Document& d) { return d.set_integer({"cmd_duration"}, "min_time", 2000); },
     "[cmd_duration]\r\nmin_time = 2000 # ms\r\n"},
    {"append_and_new_table_use_the_files_crlf",
     "a = 1\r\n[t]\r\nx = 1\r\n",
     [](Document& d) -> lib::Result<void> {
       // Two edits on one document: b joins the top-level keys and so must land before [t], since
       // after that header it would belong to t. The table u goes to the end behind a blank line,
       // and the added line breaks are CRLF like the others.
       if (auto r = d.set_integer({}, "b", 2); !r) return r;
       return d.set_integer({"u"}, "y", 3);
     },
     "a = 1\r\nb = 2\r\n[t]\r\nx = 1\r\n\r\n[u]\r\ny = 3\r\n"},
    {"append_to_table_after_last_key_before_comments_of_next",
     "[a]\nx = 1 # one\n\n# about b\n[b]\ny = 2\n",
     [](Document& d) { return d.set_integer({"a"}, "z", 3); },
     "[a]\nx = 1 # one\nz = 3\n\n# about b\n[b]\ny = 2\n"},
    {"append_top_level_goes_before_first_header",
     "# config\nadd_newline = false\n\n[character]\nsuccess_symbol = \"x\"\n",
     [](Document& d) { return d.set_string({}, "format", "$character"); },
     "# config\nadd_newline = false\nformat = \"$character\"\n\n[character]\nsuccess_symbol = \"x\"\n"},
    {"append_top_level_into_keyless_root",
     "[character]\nsuccess_symbol = \"x\"\n",
     [](Document& d) { return d.set_bool({}, "add_newline", true); },
     "add_newline = true\n\n[character]\nsuccess_symbol = \"x\"\n"},
    {"append_top_level_after_leading_comments",
     "# my prompt\n# by me\n[character]\n",
     [](Document& d) { return d.set_bool({}, "add_newline", true); },
     "# my prompt\n# by me\nadd_newline = true\n\n[character]\n"},
    {"append_to_keyless_table_before_comment_block_of_next",
     "[a]\n\n# about b\n[b]\n",
     [](Document& d) { return d.set_integer({"a"}, "k", 1); },
     "[a]\n\nk = 1\n# about b\n[b]\n"},
    {"append_without_final_newline",
     "[a]\nx = 1",
     [](Document& d) { return d.set_integer({"a"}, "y", 2); },
     "[a]\nx = 1\ny = 2\n"},
    {"append_into_inline_table",
     "character = { success_symbol = \"x\" } # inline\n",
     [](Document& d) { return d.set_string({"character"}, "error_symbol", "y"); },
     "character = { success_symbol = \"x\", error_symbol = \"y\" } # inline\n"},
    {"append_into_empty_inline_table",
     "os = {}\n",
     [](Document& d) { return d.set_bool({"os"}, "disabled", false); },
     "os = { disabled = false }\n"},
    {"append_into_empty_inline_table_keeps_its_spaces",
     "with_cmt ={            }#nothing here\none = { }\n",
     [](Document& d) -> lib::Result<void> {
       // The entry goes in after the first blank, and the rest of the blanks stay before the
       // closing brace. In the second table there is a single blank, and the entry still ends up
       // with one on each side.
       if (auto r = d.set_bool({"with_cmt"}, "disabled", true); !r) return r;
       return d.set_integer({"one"}, "n", 1);
     },
     "with_cmt ={ disabled = true           }#nothing here\none = { n = 1 }\n"},
    {"append_into_dotted_table_writes_dotted_key",
     "os.disabled = true # off\nother = 1\n",
     [](Document& d) { return d.set_string({"os"}, "format", "[$symbol]($style) "); },
     "os.disabled = true # off\nos.format = \"[$symbol]($style) \"\nother = 1\n"},
    {"append_into_dotted_table_of_a_section",
     "[font]\nnormal.family = \"Hack\"\nsize = 11\n",
     [](Document& d) { return d.set_string({"font", "normal"}, "style", "Regular"); },
     "[font]\nnormal.family = \"Hack\"\nnormal.style = \"Regular\"\nsize = 11\n"},
    {"new_table_appended_at_end",
     "# user\n[directory]\nstyle = \"x\"\n",
     [](Document& d) { return d.set_string({"git_branch"}, "style", "bg:#fca17d"); },
     "# user\n[directory]\nstyle = \"x\"\n\n[git_branch]\nstyle = \"bg:#fca17d\"\n"},
    {"new_nested_table_under_existing_header",
     "[font]\nsize = 11\n",
     [](Document& d) { return d.set_integer({"font", "offset"}, "y", 4); },
     "[font]\nsize = 11\n\n[font.offset]\ny = 4\n"},
    {"new_nested_table_inside_inline_table",
     "font = { size = 11 }\n",
     [](Document& d) { return d.set_integer({"font", "offset"}, "y", 4); },
     "font = { size = 11, offset.y = 4 }\n"},
    {"implied_table_gets_its_header",
     "[colors.primary]\nbackground = \"#000000\"\n",
     [](Document& d) { return d.set_string({"colors"}, "transparent", "x"); },
     "[colors.primary]\nbackground = \"#000000\"\n\n[colors]\ntransparent = \"x\"\n"},
    {"replace_value_in_the_way_when_asked",
     "[cursor]\nstyle = \"Block\"\n",
     [](Document& d) { return d.set_string({"cursor", "style"}, "shape", "Beam", {.replace = true}); },
     "[cursor]\n\n[cursor.style]\nshape = \"Beam\"\n"},
    {"ensure_table_appends_header",
     "add_newline = true",
     [](Document& d) { return done(d.ensure_table({"os"})); },
     "add_newline = true\n\n[os]\n"},
    {"remove_key_with_its_line_keeps_comment_above",
     "# keep\nright_format = \"$time\" # gone\nx = 1\n",
     [](Document& d) { return done(d.remove({}, "right_format")); },
     "# keep\nx = 1\n"},
    {"remove_multiline_value",
     "a = [\n  1,\n  2,\n]\nb = 2\n",
     [](Document& d) { return done(d.remove({}, "a")); },
     "b = 2\n"},
    {"remove_last_key_without_newline",
     "a = 1\nb = 2",
     [](Document& d) { return done(d.remove({}, "b")); },
     "a = 1\n"},
    {"remove_inline_entries_first_middle_last_only",
     "t = { a = 1, b = 2, c = 3 }\nu = { only = 1 }\n",
     [](Document& d) -> lib::Result<void> {
       // Takes the middle entry and then the last one. Each removal must take one comma along, or
       // the table would be left with a doubled or a trailing comma.
       for (const char* k : {"b", "c"}) {
         // The error is wrapped anew because remove gives a result with a bool, which is not the
         // type this edit returns.
         if (auto r = d.remove({"t"}, k); !r) return std::unexpected(r.error());
       }
       // With its last entry gone the table stays as {}, so the key u itself survives.
       return done(d.remove({"u"}, "only"));
     },
     "t = { a = 1 }\nu = {}\n"},
    {"remove_first_inline_entry",
     "t = { a = 1, b = 2 }\n",
     [](Document& d) { return done(d.remove({"t"}, "a")); },
     "t = { b = 2 }\n"},
    {"remove_dotted_key_in_section",
     "[directory]\nfish_style_pwd_dir_length = 1 # short\nstyle = \"x\"\n",
     [](Document& d) { return done(d.remove({"directory"}, "fish_style_pwd_dir_length")); },
     "[directory]\nstyle = \"x\"\n"},
    {"remove_table_takes_header_and_subtables",
     "a = 1\n[general]\nimport = []\n[general.sub]\nx = 1\n[keep]\ny = 2\n",
     [](Document& d) { return done(d.remove({}, "general")); },
     "a = 1\n[keep]\ny = 2\n"},
    {"remove_dotted_table",
     "font.offset.x = 1\nfont.offset.y = 2\nz = 3\n",
     [](Document& d) { return done(d.remove({"font"}, "offset")); },
     "z = 3\n"},
    {"remove_array_of_tables",
     "[[a]]\nx = 1\n[[a]]\nx = 2\n[b]\n",
     [](Document& d) { return done(d.remove({}, "a")); },
     "[b]\n"},
    {"remove_array_item_on_its_own_line",
     "[general]\nimport = [\n  \"~/mine.toml\", # mine\n  \"zarnwick.toml\",\n]\n",
     [](Document& d) { return done(d.remove_array_item({"general"}, "import", 1)); },
     "[general]\nimport = [\n  \"~/mine.toml\", # mine\n]\n"},
    {"remove_array_items_on_one_line",
     "import = [\"a.toml\", \"zarnwick.toml\", \"b.toml\"]\n",
     [](Document& d) -> lib::Result<void> {
       // Index 1 is used twice on purpose. Once zarnwick.toml is gone, b.toml has moved from index
       // 2 to index 1, so the second call removes it and a.toml remains.
       if (auto r = d.remove_array_item({}, "import", 1); !r) return std::unexpected(r.error());
       return done(d.remove_array_item({}, "import", 1));
     },
     "import = [\"a.toml\"]\n"},
    {"remove_only_array_item",
     "import = [\"zarnwick.toml\"]\n",
     [](Document& d) { return done(d.remove_array_item({}, "import", 0)); },
     "import = []\n"},
    {"set_copied_value_keeps_its_text",
     "[font]\nsize = 11.0\n",
     [](Document& d) {
       Value v;
       v.kind = ValueKind::String;
       v.text = "ignored";
       // The raw text wins over the decoded one: the value is written as 'literal' and the word in
       // text does not appear.
       v.raw = "'literal'";
       return d.set_value({"font"}, "size", v);
     },
     "[font]\nsize = 'literal'\n"},
    {"set_float",
     "[window]\nopacity = 1 # full\n",
     [](Document& d) { return d.set_float({"window"}, "opacity", 0.13); },
     "[window]\nopacity = 0.13 # full\n"},
};

// The last argument names each test after its case. Without it the tests would be numbered, and
// adding a row in the middle would rename those after it.
INSTANTIATE_TEST_SUITE_P(Cases, TomlEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TomlEditRefusals, ValueInTheWayOrTableUnderKeyIsRefusedAndTextKept) {
  // One key for each obstacle: a plain value, an array of tables and a table.
  const std::string text = "git_branch = \"plain\"\n[[aot]]\nx = 1\n[t]\ny = 2\n";
  auto doc = Document::parse(text);
  ASSERT_TRUE(doc);
  // A string stands where the path needs a table. The table of edits above has a similar case that
  // passes the replace option and succeeds; without that option the call is refused.
  auto r1 = doc->set_string({"git_branch"}, "style", "x");
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().kind(), lib::AppErrorKind::InvalidInput);
  // The other direction: t is a table, and setting a string there would drop its contents.
  EXPECT_FALSE(doc->set_string({}, "t", "x"));
  // These calls answer with a false value and not with an error. The comparison tells the two
  // apart, since a result that holds an error is not equal to false. Nothing to remove is likewise
  // a plain false, even when the whole path is missing.
  EXPECT_EQ(doc->ensure_table({"git_branch"}), false);
  EXPECT_EQ(doc->ensure_table({"aot"}), false);
  EXPECT_EQ(doc->remove({}, "missing"), false);
  EXPECT_EQ(doc->remove({"nothing", "here"}, "k"), false);
  // Checked after all the calls, so a refusal that had already changed part of the document would
  // show.
  EXPECT_EQ(doc->print(), text);
}

TEST(TomlEditRead, LookupThroughHeadersDottedKeysAndInlineTables) {
  // Reaches nested values in each of the ways TOML can spell them: dotted keys, inline tables, a
  // header with a dotted name and an array of tables.
  auto doc = Document::parse(
      "a.b.c = 1\n"
      "inline = { x = { y = \"deep\" } }\n"
      "[font.normal]\nfamily = \"Hack\"\n"
      "[[products]]\nname = \"Hammer\"\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->value_at({"a", "b"}, "c")->integer, 1);
  EXPECT_EQ(doc->value_at({"inline", "x"}, "y")->text, "deep");
  EXPECT_EQ(doc->value_at({"font", "normal"}, "family")->text, "Hack");
  EXPECT_TRUE(doc->has_table({"font"}));  // implied by [font.normal]
  EXPECT_TRUE(doc->has_table({"a", "b"}));
  // An array of tables is an array of several values, not a table, so has_table says no and its
  // elements are reached through items.
  EXPECT_FALSE(doc->has_table({"products"}));
  EXPECT_EQ(doc->kind_at({"products"}), ValueKind::Array);
  EXPECT_EQ(doc->get({"products"})->items.at(0).find("name")->text, "Hammer");
  EXPECT_FALSE(doc->value_at({"font"}, "size"));
  // The path runs into the integer at a.b.c. Reading through it gives an empty result, just like a
  // missing key.
  EXPECT_FALSE(doc->value_at({"a", "b", "c"}, "d"));
  std::vector<std::string> order;
  for (const auto& item : doc->top_level_items()) order.push_back(item.key);
  // The order is that of first appearance, and a dotted key or header counts under its first part:
  // a.b.c gives a, and [font.normal] gives font.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "inline", "font", "products"}));
  EXPECT_EQ(doc->keys({"font", "normal"}), std::vector<std::string>{"family"});
  // The raw text is the exact source of the value, with its braces and inner blanks.
  EXPECT_EQ(doc->value_at({}, "inline")->raw, "{ x = { y = \"deep\" } }");
}

TEST(TomlEditRead, CopiedValueWritesBackAsTheSameValue) {
  auto from = Document::parse("[t]\nv = { a = [1, 2.5, \"s\"], b.c = true }\n[u.w]\nx = 1979-05-27\n");
  ASSERT_TRUE(from);
  auto to = Document::parse("");
  ASSERT_TRUE(to);
  for (const auto& key : from->keys({})) {
    // The copy keeps the source document untouched while its raw text is cleared. Clearing affects
    // the outer value alone; the values nested in it still have theirs.
    Value v = *from->get({key});
    v.raw.clear();  // tables from headers have no raw text; force the writer for all
    ASSERT_TRUE(to->set_value({}, key, v));
  }
  // Nested values keep their own text; tables without one are written inline.
  EXPECT_EQ(to->print(), "t = { v = { a = [1, 2.5, \"s\"], b.c = true } }\nu = { w = { x = 1979-05-27 } }\n");
  // Reads back through the copied dotted key, which shows that the kept text still means the same
  // tables in its new place.
  EXPECT_EQ(to->get({"t", "v", "b"})->find("c")->boolean, true);
}

// A setter compares decoded values before it writes. If the new value equals the old one the
// document stays as it is, so applying the same settings again does not rewrite the user's
// spelling.
TEST(TomlEditEqualValues, EqualValueInAnotherSpellingKeepsTheFilesText) {
  struct Case {
    const char* name;
    const char* text;  // one key `k` at the top level
    std::function<lib::Result<void>(Document&)> set;
  };
  const Case cases[] = {
      {"literal string", "k = 'a\\b' # c\n", [](Document& d) { return d.set_string({}, "k", "a\\b"); }},
      {"basic string with escape", "k = \"\\u0041\"\n", [](Document& d) { return d.set_string({}, "k", "A"); }},
      {"multi-line basic", "k = \"\"\"\nline\"\"\"\n", [](Document& d) { return d.set_string({}, "k", "line"); }},
      {"multi-line literal", "k = '''\none\ntwo'''\n",
       [](Document& d) { return d.set_string({}, "k", "one\ntwo"); }},
      {"underscored integer", "k = 1_000\n", [](Document& d) { return d.set_integer({}, "k", 1000); }},
      {"hex integer", "k = 0xff\n", [](Document& d) { return d.set_integer({}, "k", 255); }},
      {"signed float", "k = +1.0\n", [](Document& d) { return d.set_float({}, "k", 1.0); }},
      {"exponent float", "k = 1e2\n", [](Document& d) { return d.set_float({}, "k", 100.0); }},
      {"boolean", "k   =   true\n", [](Document& d) { return d.set_bool({}, "k", true); }},
      {"inline table key", "t = { k = 'x' }\n", [](Document& d) { return d.set_string({"t"}, "k", "x"); }},
      {"copied array", "k = [ 1, 'two' ]\n",
       [](Document& d) {
         // The copied value brings its own text, [1, "two"], which differs from the target's in
         // blanks and quotes. The target must stay unchanged, so the comparison has to go by the
         // elements and not by the raw text.
         auto other = Document::parse("k = [1, \"two\"]\n");
         return d.set_value({}, "k", *other->get({"k"}));
       }},
      {"copied date", "k = 1979-05-27t07:32:00z\n",
       [](Document& d) {
         // The two dates differ just in the case of the letters T and Z, and that counts as equal.
         auto other = Document::parse("k = 1979-05-27T07:32:00Z\n");
         return d.set_value({}, "k", *other->get({"k"}));
       }},
  };
  for (const auto& c : cases) {
    auto doc = Document::parse(c.text);
    ASSERT_TRUE(doc) << c.name;
    ASSERT_TRUE(c.set(*doc)) << c.name;
    // The expected output is the input itself.
    EXPECT_EQ(doc->print(), c.text) << c.name;
  }
  // A different value is still written, and the sign of zero counts as a difference.
  auto doc = Document::parse("a = 'x'\nb = 0.0\nc = 1_000\n");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->set_string({}, "a", "y"));
  // 0.0 == -0.0 holds in C++, so a plain comparison would skip this write and lose the sign.
  ASSERT_TRUE(doc->set_float({}, "b", -0.0));
  ASSERT_TRUE(doc->set_float({}, "c", 1000.0));  // a float is not the integer 1000
  EXPECT_EQ(doc->print(), "a = \"y\"\nb = -0.0\nc = 1000.0\n");
}

TEST(TomlWrite, StringsAreEscapedAndReadBack) {
  struct Case {
    std::string text, written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
      {std::string("\x01\x7f", 2), "\"\\u0001\\u007F\""},
      {"\xEE\x82\xB0\xE2\x9D\xAF", "\"\xEE\x82\xB0\xE2\x9D\xAF\""},  // private-use glyph and ❯ stay raw
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_string(c.text), c.written);
    auto doc = Document::parse("k = " + c.written + "\n");
    ASSERT_TRUE(doc) << c.written;
    // The row with the invalid byte is left out because the replacement cannot be undone. The
    // others must read back to the same bytes.
    if (c.text.find('\xFF') == std::string::npos) {
      EXPECT_EQ(doc->value_at({}, "k")->text, c.text);
    }
  }
  // Letters, digits, underscore and dash can stand bare. A dot must be quoted, since a.b without
  // quotes names the key b in the table a, and an empty key has no bare form at all.
  EXPECT_EQ(quote_key("plain_key-1"), "plain_key-1");
  EXPECT_EQ(quote_key("a.b"), "\"a.b\"");
  EXPECT_EQ(quote_key(""), "\"\"");
  // The comparison is exact, so the writer must give enough digits for the same double to come
  // back; 0.1 and 11.3 have no exact binary form.
  for (double v : {1.0, 0.1, 11.3, -2.5e-7, 1e20}) {
    auto doc = Document::parse("f = " + format_float(v) + "\n");
    ASSERT_TRUE(doc) << format_float(v);
    EXPECT_EQ(doc->value_at({}, "f")->number, v);
  }
  // The .0 keeps the value a float: 12 alone would read back as an integer.
  EXPECT_EQ(format_float(12.0), "12.0");
  EXPECT_EQ(format_float(-INFINITY), "-inf");
}

// Only the start of each message is fixed, so the wording after some positions is free to change
// while line and column are not.
TEST(TomlErrors, NameLineAndColumn) {
  struct Case {
    const char* text;
    const char* starts;
  } cases[] = {
      {"a = 1\nb = \"open\n", "line 2, column 10: "},
      {"a = 1\n[t]\nx = = 2\n", "line 3, column 5: "},
      {"a = 1\na = 2\n", "line 2, column 1: duplicate key 'a'"},
      {"[t]\n[t]\n", "line 2, column 2: table 't' is defined twice"},
      {"k = \"é\" x\n", "line 1, column 9: "},
      {"k = \"\xFF\"\n", "line 1, column 6: the text is not valid UTF-8"},
      {"k = [1,\n", "line 2, column 1: "},
  };
  for (const auto& c : cases) {
    auto doc = Document::parse(c.text);
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().kind(), lib::AppErrorKind::ParseError);
    EXPECT_TRUE(doc.error().text().starts_with(c.starts)) << doc.error().text();
  }
}

}  // namespace
}  // namespace zarnwick::platform::toml

namespace zarnwick::platform::toml {
namespace {

// Depth can come from arrays, from the parts of a dotted key and from inline tables, so each is
// tried on its own. The tests leave the exact limits open: they show that moderate depth is
// accepted and extreme depth gives an error.
TEST(TomlLimits, DeepNestingIsRefusedNotOverflowed) {
  // For n = 2 this gives a = [[]].
  auto nested = [](int n) { return "a = " + std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']') + "\n"; };
  auto dotted = [](int n) {
    std::string k = "[k";
    // Starts at 1 because the first part is already written: n = 3 gives [k.k.k].
    for (int i = 1; i < n; ++i) k += ".k";
    return k + "]\n";
  };
  auto inline_tables = [](int n) {
    std::string t = "x = ";
    // For n = 2 the result is x = { a = { a = 1 } }, with as many closing braces as opening ones,
    // so depth is the one thing that can be wrong with it.
    for (int i = 0; i < n; ++i) t += "{ a = ";
    t += "1";
    for (int i = 0; i < n; ++i) t += " }";
    return t + "\n";
  };
  EXPECT_TRUE(Document::parse(nested(150)));
  EXPECT_TRUE(Document::parse(inline_tables(150)));
  EXPECT_TRUE(Document::parse(dotted(90)));
  // At these depths a parser that recurses once per level without a limit could run out of stack
  // and end the whole test program, where a refusal fails no more than one parse.
  for (const std::string& text : {nested(5000), dotted(200000), inline_tables(4000)}) {
    auto doc = Document::parse(text);
    ASSERT_FALSE(doc);
    // The message must name the depth as the cause, so a refusal for another reason does not pass.
    // The report is cut to 80 bytes in case the message is very long.
    EXPECT_NE(doc.error().text().find("nested too deeply"), std::string::npos) << doc.error().text().substr(0, 80);
  }
}

}  // namespace
}  // namespace zarnwick::platform::toml
