// The prompt generator's worked examples, as far as they are editor work: the same key writes
// in the generator's order give the expected starship.toml, keep a user's file around them, and
// a second run changes nothing.
#include <variant>

#include <gtest/gtest.h>

#include "platform/toml/toml.hpp"

namespace zarnwick::platform::toml {
namespace {

// Macros and not constants, so they can be spliced between string literals at compile time. Each
// glyph sits in a literal of its own because a hex escape runs on over the hex digits that follow
// it; escapes are resolved before adjacent literals are joined, so the text after a glyph cannot
// lengthen its last escape.
#define PL "\xEE\x82\xB0"  // U+E0B0
#define RL "\xEE\x82\xB4"  // U+E0B4
#define RS "\xEE\x82\xB6"  // U+E0B6
#define PROMPT "\xE2\x9D\xAF"  // ❯

struct Write {
  std::string table;  // "" is the root
  std::string key;
  // The lists below wrap text in std::string to name the alternative outright, since a bare
  // literal is a pointer and could also convert to bool.
  std::variant<std::string, bool> value;
};

// The module pass (each module's table fetched or appended, then its keys), then the prompt line.
void run(Document& doc, const std::vector<Write>& writes) {
  // A failed ASSERT returns from run only, not from the calling test, which goes on to its own
  // comparisons.
  for (const auto& w : writes) {
    // Stays empty for root keys, and the setters take the empty path as the root; ensure_table is
    // called for named tables only.
    KeyPath table;
    if (!w.table.empty()) {
      table = {w.table};
      auto ok = doc.ensure_table(table);
      // Two conditions: the call must succeed and its value must be true. The second run over the
      // same document passes here too, so an already present table has to count as true.
      ASSERT_TRUE(ok && *ok) << w.table;
    }
    // Only the chosen branch is evaluated, so std::get never meets the wrong alternative.
    auto r = std::holds_alternative<bool>(w.value) ? doc.set_bool(table, w.key, std::get<bool>(w.value))
                                                   : doc.set_string(table, w.key, std::get<std::string>(w.value));
    ASSERT_TRUE(r) << r.error().text();
  }
}

// Holds a real line break before $character. The printed file shows it as a backslash and an n,
// while value_at gives the line break back.
const std::string kPowerlineFormat = "$os[" PL "](fg:#9a348e bg:#da627d)$directory[" PL
                                     "](fg:#da627d bg:#fca17d)$git_branch[" PL "](fg:#fca17d)\n$character";

// List order decides the order in which new tables are appended: os, directory, git_branch,
// character. The root format is written last yet has to land above the first header, because in
// TOML a key below a header belongs to that table.
std::vector<Write> powerline_arrow() {
  return {
      {"os", "format", std::string("[ $symbol ]($style)")},
      {"os", "style", std::string("bg:#9a348e fg:#eeeeee")},
      {"os", "disabled", false},
      {"directory", "format", std::string("[ $path ]($style)")},
      {"directory", "style", std::string("bg:#da627d fg:#eeeeee")},
      {"git_branch", "format", std::string("[ $branch(:$remote_branch) ]($style)")},
      {"git_branch", "style", std::string("bg:#fca17d fg:#1e1e2e")},
      {"character", "success_symbol", std::string("[" PROMPT "](fg:#4e9a06)")},
      {"character", "error_symbol", std::string("[" PROMPT "](red)")},
      {"", "format", kPowerlineFormat},
  };
}

TEST(StarshipExample, PowerlineArrowFromNoFile) {
  auto doc = Document::parse("");
  ASSERT_TRUE(doc);
  run(*doc, powerline_arrow());
  EXPECT_EQ(doc->print(),
            "format = \"$os[" PL "](fg:#9a348e bg:#da627d)$directory[" PL "](fg:#da627d bg:#fca17d)$git_branch[" PL
            "](fg:#fca17d)\\n$character\"\n"
            "\n"
            "[os]\n"
            "format = \"[ $symbol ]($style)\"\n"
            "style = \"bg:#9a348e fg:#eeeeee\"\n"
            "disabled = false\n"
            "\n"
            "[directory]\n"
            "format = \"[ $path ]($style)\"\n"
            "style = \"bg:#da627d fg:#eeeeee\"\n"
            "\n"
            "[git_branch]\n"
            "format = \"[ $branch(:$remote_branch) ]($style)\"\n"
            "style = \"bg:#fca17d fg:#1e1e2e\"\n"
            "\n"
            "[character]\n"
            "success_symbol = \"[" PROMPT "](fg:#4e9a06)\"\n"
            "error_symbol = \"[" PROMPT "](red)\"\n");
  EXPECT_EQ(doc->value_at({}, "format")->text, kPowerlineFormat);

  // By now each key exists, so the second run must replace values where they stand; a repeated
  // key, table or blank line would change the text.
  const std::string first = doc->print();
  run(*doc, powerline_arrow());
  EXPECT_EQ(doc->print(), first);
}

TEST(StarshipExample, UserFileKeepsCommentsAndForeignTables) {
  auto doc = Document::parse(
      "# my starship\n"
      "add_newline = false # keep it tight\n"
      "\n"
      "[directory] # where am I\n"
      "style = \"bold cyan\" # old style\n"
      "truncation_length = 3\n"
      "\n"
      "# branch, my way\n"
      "[git_branch]\n"
      "format = \"on [$branch]($style) \" # mine\n"
      "\n"
      "[aws]\n"
      "disabled = true\n");
  ASSERT_TRUE(doc);
  run(*doc, powerline_arrow());
  // A replaced value keeps its position and its trailing comment, as directory.style does; a
  // missing key goes after the last key of its table, as directory.format does after
  // truncation_length. Tables that are not in the file, os and character, follow [aws], although
  // os comes first in the writes.
  EXPECT_EQ(doc->print(),
            "# my starship\n"
            "add_newline = false # keep it tight\n"
            "format = \"$os[" PL "](fg:#9a348e bg:#da627d)$directory[" PL "](fg:#da627d bg:#fca17d)$git_branch[" PL
            "](fg:#fca17d)\\n$character\"\n"
            "\n"
            "[directory] # where am I\n"
            "style = \"bg:#da627d fg:#eeeeee\" # old style\n"
            "truncation_length = 3\n"
            "format = \"[ $path ]($style)\"\n"
            "\n"
            "# branch, my way\n"
            "[git_branch]\n"
            "format = \"[ $branch(:$remote_branch) ]($style)\" # mine\n"
            "style = \"bg:#fca17d fg:#1e1e2e\"\n"
            "\n"
            "[aws]\n"
            "disabled = true\n"
            "\n"
            "[os]\n"
            "format = \"[ $symbol ]($style)\"\n"
            "style = \"bg:#9a348e fg:#eeeeee\"\n"
            "disabled = false\n"
            "\n"
            "[character]\n"
            "success_symbol = \"[" PROMPT "](fg:#4e9a06)\"\n"
            "error_symbol = \"[" PROMPT "](red)\"\n");
}

TEST(StarshipExample, RoundedAndPlainValuesReadBack) {
  const std::string rounded = "([" RS "](fg:#9a348e)$os[" RL "](fg:#9a348e))([ " RS "](fg:#da627d)$directory[" RL
                              "](fg:#da627d))([ " RS "](fg:#fca17d)$git_branch[" RL "](fg:#fca17d))\n$character";
  // The old value is a single-quoted literal, which cannot hold a line break on one line or any
  // escape. Writing the two-line format therefore has to change the quotes as well, while the
  // comment behind the value stays.
  auto doc = Document::parse("format = '$all' # user line\n");
  ASSERT_TRUE(doc);
  run(*doc, {{"os", "format", std::string("[$symbol]($style) ")},
             {"os", "style", std::string("fg:#9a348e")},
             {"directory", "format", std::string("[$path]($style) ")},
             {"git_branch", "format", std::string("[$branch(:$remote_branch)]($style) ")},
             {"", "format", rounded}});
  EXPECT_EQ(doc->value_at({}, "format")->text, rounded);
  EXPECT_TRUE(doc->print().starts_with("format = \"([" RS "](fg:#9a348e)$os[" RL "]"));
  // Searches for the end of the value together with the user's comment, so both the escaped line
  // break and the kept comment are covered.
  EXPECT_NE(doc->print().find("\\n$character\" # user line\n"), std::string::npos);
  // The trailing space is part of the value and must survive the round trip.
  EXPECT_EQ(doc->value_at({"os"}, "format")->text, "[$symbol]($style) ");
  EXPECT_EQ(doc->value_at({"git_branch"}, "format")->text, "[$branch(:$remote_branch)]($style) ");
}

}  // namespace
}  // namespace zarnwick::platform::toml
