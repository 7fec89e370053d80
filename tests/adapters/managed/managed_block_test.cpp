#include "adapters/managed/managed_block.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace zarnwick::adapters::managed {
namespace {

const std::string kBlockLf =
    "# >>> ZARNWICK MANAGED BLOCK >>>\n"
    "# DO NOT EDIT THIS BLOCK MANUALLY.\n"
    "# Managed by Zarnwick. External changes outside this block are preserved.\n"
    "body\n"
    "# <<< ZARNWICK MANAGED BLOCK <<<\n";

std::string crlf(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

TEST(ManagedBlockLines, MarkerRecognition) {
  struct Case { std::string line, prefix; bool begin, end, header; };
  const std::vector<Case> cases = {
      {"# >>> ZARNWICK MANAGED BLOCK >>>", "#", true, false, false},
      {"# >>> MIREVANE MANAGED BLOCK >>>", "#", true, false, false},
      {"  \t# >>> ZARNWICK MANAGED BLOCK >>>   ", "#", true, false, false},
      {"\xEF\xBB\xBF# >>> ZARNWICK MANAGED BLOCK >>>", "#", true, false, false},
      {"#>>> ZARNWICK MANAGED BLOCK >>>", "#", false, false, false},
      {"# >>> zarnwick managed block >>>", "#", false, false, false},
      {"# >>> ZARNWICK MANAGED BLOCK >>>", "--", false, false, false},
      {"-- <<< ZARNWICK MANAGED BLOCK <<<", "--", false, true, false},
      {"# <<< MIREVANE MANAGED BLOCK <<<", "#", false, true, false},
      {"# DO NOT EDIT THIS BLOCK MANUALLY", "#", false, false, true},
      {"# DO NOT EDIT THIS BLOCK MANUALLY.", "#", false, false, true},
      {"# Managed by Mirevane. External changes outside this block are preserved.", "#", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(is_begin_marker_line(c.line, c.prefix), c.begin);
    EXPECT_EQ(is_end_marker_line(c.line, c.prefix), c.end);
    EXPECT_EQ(is_header_line(c.line, c.prefix), c.header);
  }
}

// A block is found by the same marker lines the single-line checks accept, whatever stands
// around the marker's text on its line, and lines that only hold a marker's characters are text.
TEST(ManagedBlockSplitTest, MarkerLinesAsTheSingleLineChecksSeeThem) {
  const struct {
    std::string begin, end, prefix;
    bool found;
  } cases[] = {
      {"# >>> ZARNWICK MANAGED BLOCK >>>", "# <<< ZARNWICK MANAGED BLOCK <<<", "#", true},
      {"  \t# >>> ZARNWICK MANAGED BLOCK >>>   ", "# <<< MIREVANE MANAGED BLOCK <<<\t", "#", true},
      {"\xEF\xBB\xBF# >>> MIREVANE MANAGED BLOCK >>>", "\v# <<< ZARNWICK MANAGED BLOCK <<< ", "#", true},
      {"-- >>> ZARNWICK MANAGED BLOCK >>>", "-- <<< ZARNWICK MANAGED BLOCK <<<", "--", true},
      {"# >>> ZARNWICK MANAGED BLOCK >>", "# <<< ZARNWICK MANAGED BLOCK <<<", "#", false},
      {"# >>> ZARNWICK MANAGED BLOCK >>> x", "# <<< ZARNWICK MANAGED BLOCK <<<", "#", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.begin + " / " + c.end);
    EXPECT_EQ(is_begin_marker_line(c.begin, c.prefix), c.found);
    const std::string text = "a > b < c\n" + c.begin + "\n" + c.prefix + " body\n" + c.end + "\nz >\n";
    const auto split = split_at_managed_block(text, c.prefix);
    ASSERT_EQ(split.has_value(), c.found);
    if (!split) continue;
    EXPECT_EQ(split->body, c.prefix + " body\n");
    EXPECT_EQ(split->after, "z >\n");
  }
}

TEST(ManagedBlockSplitTest, BalanceAndSplit) {
  const std::string b = "# >>> ZARNWICK MANAGED BLOCK >>>\n";
  const std::string e = "# <<< ZARNWICK MANAGED BLOCK <<<\n";
  const std::string legacy_e = "# <<< MIREVANE MANAGED BLOCK <<<\n";
  struct Case { std::string name, text; bool unbalanced; bool split; };
  const std::vector<Case> cases = {
      {"no markers", "a\nb\n", false, false},
      {"begin only", "a\n" + b, true, false},
      {"two begins", b + b + e, true, false},
      {"end before begin", e + b, true, false},
      {"two blocks", b + e + b + e, true, false},
      {"current begin, legacy end", b + "x\n" + legacy_e, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(managed_markers_unbalanced(c.text, "#"), c.unbalanced);
    EXPECT_EQ(split_at_managed_block(c.text, "#").has_value(), c.split);
  }
}

TEST(ManagedBlockSplitTest, PartsKeepLineEndingsAndBom) {
  auto s = split_at_managed_block(crlf("a\n" + kBlockLf + "z\n"), "#");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (ManagedBlockSplit{"a\r\n", "body\r\n", "z\r\n", true}));

  s = split_at_managed_block("\xEF\xBB\xBF" + kBlockLf, "#");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->before, "\xEF\xBB\xBF");
  EXPECT_EQ(s->after, "");

  s = split_at_managed_block(kBlockLf + "x", "#");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->after, "x");

  // Header lines only count directly after the begin marker.
  s = split_at_managed_block(
      "# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\nx\n# DO NOT EDIT THIS BLOCK MANUALLY\n"
      "# <<< ZARNWICK MANAGED BLOCK <<<\n",
      "#");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->body, "x\n# DO NOT EDIT THIS BLOCK MANUALLY\n");

  s = split_at_managed_block(
      "# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
      "# Managed by Zarnwick. External changes outside this block are preserved.\n# <<< ZARNWICK MANAGED BLOCK <<<",
      "#");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->body, "");
}

TEST(ManagedBlockUpsert, Table) {
  struct Case { std::string name, text, body, expected; };
  const std::vector<Case> cases = {
      {"empty text", "", "body", kBlockLf},
      {"empty body", "",  "  \n\n ",
       "# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
       "# Managed by Zarnwick. External changes outside this block are preserved.\n# <<< ZARNWICK MANAGED BLOCK <<<\n"},
      {"body trimmed", "", "\n\n   body  \n\n", kBlockLf},
      {"terminated line gets a blank line", "a\n", "body", "a\n\n" + kBlockLf},
      {"single line ending", "\n", "body", "\n\n" + kBlockLf},
      {"unterminated line gets its line ending", "a", "body", "a\n" + kBlockLf},
      {"replace keeps surrounding lines", "a\n" + kBlockLf + "z", "new",
       "a\n" + std::string("# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
                           "# Managed by Zarnwick. External changes outside this block are preserved.\nnew\n"
                           "# <<< ZARNWICK MANAGED BLOCK <<<\n") + "z"},
      {"legacy markers replaced in place",
       "top\n# >>> MIREVANE MANAGED BLOCK >>>\nold\n# <<< MIREVANE MANAGED BLOCK <<<\nbottom\n", "body",
       "top\n" + kBlockLf + "bottom\n"},
      {"crlf text: block and body in crlf, text kept", "a\r\nb", "x\ny", "a\r\nb\r\n" +
       crlf("# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
            "# Managed by Zarnwick. External changes outside this block are preserved.\nx\ny\n"
            "# <<< ZARNWICK MANAGED BLOCK <<<\n")},
      {"a text ending in a lone cr is appended to in crlf", "a\r", "body", "a\r\r\n" + crlf(kBlockLf)},
      {"crlf inside the body of an lf file becomes lf", "a\n", "x\r\ny",
       "a\n\n# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
       "# Managed by Zarnwick. External changes outside this block are preserved.\nx\ny\n"
       "# <<< ZARNWICK MANAGED BLOCK <<<\n"},
      {"mixed endings outside the block stay as they are", "lf\ncr\r\n" + crlf(kBlockLf) + "lf2\n", "body",
       "lf\ncr\r\n" + crlf(kBlockLf) + "lf2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = upsert_managed_block(c.text, "#", c.body);
    ASSERT_TRUE(r) << describe_app_error(r.error());
    EXPECT_EQ(*r, c.expected);
    auto again = upsert_managed_block(*r, "#", c.body);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *r) << "a second upsert changes nothing";
  }
}

TEST(ManagedBlockUpsert, UnbalancedRefusedWithLineInBothLanguages) {
  bool saved = lib::ui_language_english;
  const std::string b = "# >>> ZARNWICK MANAGED BLOCK >>>\n";
  const std::string e = "# <<< ZARNWICK MANAGED BLOCK <<<\n";
  lib::ui_language_english = true;
  auto r = upsert_managed_block("a\nb\n" + b + "c\n", "#", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(r.error().text(),
            "Incomplete or duplicate managed block found from line 3 (orphaned or repeated markers). Please clean "
            "up the markers by hand so that no configuration is lost.");
  lib::ui_language_english = false;
  r = upsert_managed_block(b + e + "x\n" + b + e, "#", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Unvollständiger oder doppelter Managed-Block ab Zeile 1 gefunden (verwaiste oder mehrfache Marker). "
            "Bitte die Marker manuell bereinigen, damit keine Konfiguration verloren geht.");
  lib::ui_language_english = saved;
}

TEST(ManagedBlockUpsert, BodyWithAMarkerLineIsRefused) {
  auto r = upsert_managed_block("a\n", "--", "x\n  -- <<< ZARNWICK MANAGED BLOCK <<<\ny");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_TRUE(upsert_managed_block("a\n", "--", "# <<< ZARNWICK MANAGED BLOCK <<<").has_value())
      << "another language's marker is plain text here";
}

// The block's header lines are skipped when the block is read: in the body they would be lost.
TEST(ManagedBlockUpsert, BodyWithAHeaderLineIsRefusedLikeAMarkerLine) {
  for (std::string_view header : {kHeaderDoNotEdit, kHeaderDoNotEditNoStop, kHeaderManagedBy, kLegacyHeaderManagedBy}) {
    SCOPED_TRACE(header);
    for (const std::string& body : {"#" + std::string(header) + "\nalias x=y", "alias x=y\n  #" + std::string(header)}) {
      auto r = upsert_managed_block("a\n", "#", body);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    }
  }
  // Text that only contains the header's words is content like any other, and reads back whole.
  auto written = upsert_managed_block("a\n", "#", "echo '# DO NOT EDIT THIS BLOCK MANUALLY.'");
  ASSERT_TRUE(written);
  auto split = split_at_managed_block(*written, "#");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->body, "echo '# DO NOT EDIT THIS BLOCK MANUALLY.'\n");
}

// A body line refused as a marker is exactly one the scanner would take for a marker where the
// line ends up: its first line loses its leading blanks with the body's trim, later lines keep
// theirs. Whatever is written, the result reads back as one block.
TEST(ManagedBlockUpsert, BodyLinesReadAsMarkersAfterSkippedPrefixesAreRefused) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case { std::string before, after; bool refused_first, refused_later; };
  const Case cases[] = {
      {"", "", true, true},
      {"  ", "  ", true, true},
      {"\t", "\t", true, true},
      {"\f", "\f", true, true},
      {"\v", "\v", true, true},
      {"\r", "\r", true, true},
      {"\f\v \t\r", " \t\f\v\r", true, true},
      {bom, "", true, true},
      {bom + bom, "", true, true},
      {bom + " \t\f\v", "", true, true},
      {"\f\v\f" + bom, "", true, false},
      {" " + bom, "", true, false},
      {"\r\t" + bom + bom + "\v", "", true, false},
      {" " + bom + " " + bom, "", false, false},
      {bom + " " + bom, "", false, false},
      {"x ", "", false, false},
  };
  const std::string_view markers[] = {kBeginMarker, kEndMarker, kLegacyBeginMarker, kLegacyEndMarker};
  for (std::string_view prefix : {"#", "--"}) {
    for (const std::string& text : std::vector<std::string>{"", "a\n", "a\r\nb\r\n", "a\n" + kBlockLf}) {
      for (std::string_view marker : markers) {
        for (const auto& c : cases) {
          const std::string line = c.before + std::string(prefix) + std::string(marker) + c.after;
          const struct { std::string body; bool refused; } bodies[] = {
              {line + "\nx", c.refused_first},
              {"\n \f\n" + line + "\nx", c.refused_first},
              {"x\n" + line + "\ny", c.refused_later},
              {"x\n" + line, c.refused_later},
              {"x\r\n" + line + "\r\ny", c.refused_later},
          };
          for (const auto& b : bodies) {
            SCOPED_TRACE(testing::Message() << "prefix " << prefix << ", text " << testing::PrintToString(text)
                                            << ", body " << testing::PrintToString(b.body));
            auto r = upsert_managed_block(text, prefix, b.body);
            if (b.refused) {
              ASSERT_FALSE(r);
              EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
              continue;
            }
            ASSERT_TRUE(r) << describe_app_error(r.error());
            auto split = split_at_managed_block(*r, prefix);
            ASSERT_TRUE(split) << "the written block is found again";
            EXPECT_TRUE(split->body.contains(std::string(prefix) + std::string(marker)));
            auto again = upsert_managed_block(*r, prefix, b.body);
            ASSERT_TRUE(again) << describe_app_error(again.error());
            EXPECT_EQ(*again, *r);
          }
        }
      }
    }
  }
}

TEST(ManagedBlockRemove, Table) {
  const std::string b = "# >>> ZARNWICK MANAGED BLOCK >>>\n";
  const std::string e = "# <<< ZARNWICK MANAGED BLOCK <<<\n";
  struct Case { std::string name, text, expected; };
  const std::vector<Case> cases = {
      {"only a block", kBlockLf, ""},
      {"block in the middle", "a\n" + kBlockLf + "z\n", "a\nz\n"},
      {"bom kept", "\xEF\xBB\xBF" + kBlockLf + "z\n", "\xEF\xBB\xBFz\n"},
      {"two blocks both removed", "a\n" + b + "x\n" + e + "m\n" + b + "y\n" + e + "z\n", "a\nm\nz\n"},
      {"orphan end marker only", "a\n" + e + "z\n", "a\nz\n"},
      {"stray header far away", "# DO NOT EDIT THIS BLOCK MANUALLY\na\n" + b, "a\n"},
      {"no block at all", "a\r\nb\n", "a\r\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remove_managed_block(c.text, "#"), c.expected);
  }
  EXPECT_FALSE(has_managed_block("a\n" + b, "#"));
  EXPECT_FALSE(has_managed_block(e + b, "#"));
  EXPECT_TRUE(has_managed_block(kBlockLf, "#"));
}

TEST(ManagedBlockRemove, UndoesUpsertExactly) {
  const std::vector<std::string> texts = {"", "\n", "a", "a\n", "a\n\n", "a\r\nb", "a\r\nb\r\n", "a\r",
                                          "a\nb\r\n", "a\r\nb\n", "\xEF\xBB\xBF" "a", "x\r\n\r\n", "  \t"};
  for (const auto& t : texts) {
    SCOPED_TRACE(testing::PrintToString(t));
    auto up = upsert_managed_block(t, "#", "export A=1\nexport B=2");
    ASSERT_TRUE(up);
    EXPECT_EQ(remove_managed_block(*up, "#"), t);
  }
}

// Real start files: Debian's skeleton .bashrc and variants of it.
class ManagedBlockRealFiles : public testing::Test {
 protected:
  static bool have(const char* prog) {
    return std::system((std::string("command -v ") + prog + " >/dev/null 2>&1").c_str()) == 0;
  }
  test::TempHome home;
  bool syntax_ok(const std::string& cmd_prefix, const std::string& text, const std::string& name) {
    auto p = home.write(name, text);
    return std::system((cmd_prefix + " '" + p.string() + "' >/dev/null 2>&1").c_str()) == 0;
  }
};

TEST_F(ManagedBlockRealFiles, SkeletonBashrcVariants) {
  const std::string original = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
  const std::string body = "export STARSHIP_CONFIG=\"$HOME/.config/zarnwick/starship.toml\"\nalias ll='ls -l'";
  struct Variant { std::string name, text; };
  const std::vector<Variant> variants = {
      {"plain", original},
      {"crlf", crlf(original)},
      {"bom", "\xEF\xBB\xBF" + original},
      {"mixed", original.substr(0, original.size() / 2) + crlf(original.substr(original.size() / 2))},
      {"legacy block", original + "\n# >>> MIREVANE MANAGED BLOCK >>>\necho old\n# <<< MIREVANE MANAGED BLOCK <<<\n"},
      {"no final newline", original.substr(0, original.size() - 1)},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    auto up = upsert_managed_block(v.text, "#", body);
    ASSERT_TRUE(up);
    if (have("bash")) {
      EXPECT_EQ(syntax_ok("bash -n", *up, ".bashrc"), syntax_ok("bash -n", v.text, ".bashrc.orig"))
          << "the block must not change whether bash accepts the file";
    }
    auto again = upsert_managed_block(*up, "#", body);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *up);
    if (v.name == "legacy block") {
      EXPECT_EQ(up->find("MIREVANE"), std::string::npos);
      EXPECT_TRUE(up->starts_with(original));
      continue;
    }
    EXPECT_TRUE(up->starts_with(v.text)) << "the user's lines stay byte for byte";
    EXPECT_EQ(remove_managed_block(*up, "#"), v.text);
  }
}

TEST_F(ManagedBlockRealFiles, OrphanMarkerRefusedThenCleaned) {
  const std::string text = "alias a=b\n# >>> ZARNWICK MANAGED BLOCK >>>\necho half\n";
  EXPECT_FALSE(upsert_managed_block(text, "#", "x"));
  EXPECT_EQ(remove_managed_block(text, "#"), "alias a=b\necho half\n");
}

TEST_F(ManagedBlockRealFiles, WeztermLuaStaysValid) {
  const std::string lua =
      "local wezterm = require 'wezterm'\n"
      "local config = wezterm.config_builder and wezterm.config_builder() or {}\n"
      "-- my font\nconfig.font_size = 11\n"
      "return config\n";
  const std::string body = "local ok, managed = pcall(dofile, '/tmp/x/zarnwick.lua')\nif ok then managed(config) end";
  // The block goes ahead of the file's final return, as the WezTerm adapter places it.
  const std::string head = lua.substr(0, lua.rfind("return config"));
  auto up = upsert_managed_block(head, "--", body);
  ASSERT_TRUE(up);
  EXPECT_TRUE(up->starts_with(head));
  const std::string result = *up + "return config\n";
  if (!have("luac5.4")) GTEST_SKIP() << "luac5.4 is not installed";
  EXPECT_TRUE(syntax_ok("luac5.4 -p", result, "wezterm.lua"));
  EXPECT_EQ(upsert_managed_block(*up, "--", body).value(), *up);
  EXPECT_EQ(remove_managed_block(*up, "--") + "return config\n", lua);
}

}  // namespace
}  // namespace zarnwick::adapters::managed
