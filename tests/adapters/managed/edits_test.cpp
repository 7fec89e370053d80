/*
 * Checks how planned edits turn into the exact file states an apply should produce, and how one
 * line or table entry is merged into a user's main configuration file. Small builders pair a path
 * with an edit; resolve() passes them on and gets back a list of paths with hash, mode and
 * content, or one error for the whole list. Real files in a temporary home supply the old content,
 * modes and links that decide the result. Merging a hook is text in, text out, so its rules are
 * tested as tables without a disk. Refusal texts compared in English and German are selected
 * through a LanguageScope.
 */
#include "adapters/managed/edits.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::managed {
namespace {

namespace fs = std::filesystem;
using lib::SavedMissing;
using lib::SavedPath;
using lib::SavedRegular;
using test::TempHome;

// Builds the state that resolution should return: hash, mode and content as hex, with hash and
// content taken from the same text. For x and a newline the content is 780a.
SavedRegular regular(std::string_view text, std::uint32_t mode) {
  return SavedRegular{lib::sha256_hex(text), mode, lib::to_hex(text)};
}

PlannedFile planned(fs::path target, ManagedEdit edit) { return PlannedFile{std::move(target), "test", std::move(edit)}; }

lib::Result<std::vector<SavedPath>> resolve(std::vector<PlannedFile> files) {
  return resolve_managed_edits({PlannedComponent{.files = std::move(files)}});
}

// The expected block comes from upsert_managed_block itself, so these cases check what surrounds
// the block and which mode the file gets, not how the block looks. The result is opened unchecked,
// so pass only text without broken markers.
std::string body_block(std::string_view text) { return *upsert_managed_block(text, "#", "echo hi"); }

TEST(ManagedEdits, EveryKind) {
  TempHome home;
  const fs::path existing = home.write("existing.sh", "user line\n");
  ::chmod(existing.c_str(), 0600);
  const fs::path blocked = home.write("blocked.sh", body_block("keep\n"));
  const fs::path kitty = home.config() / "kitty";
  struct Case {
    const char* name;
    PlannedFile file;
    std::vector<SavedPath> expected;
  };
  // Whole content and managed blocks keep the mode of an existing file and give a new one 0644,
  // while WriteWithMode sets its own: existing.sh goes from 0600 to 0700. A hook yields two
  // states, first the included file, then the main file that names it. Removing a block from a
  // missing file leaves it missing and does not create an empty one.
  const Case cases[] = {
      {"whole content, new file", new_planned_file(home.home() / "new.conf", "d", "a = 1\n"),
       {{home.home() / "new.conf", regular("a = 1\n", 0644)}}},
      {"whole content keeps the replaced file's mode", new_planned_file(existing, "d", "x\n"),
       {{existing, regular("x\n", 0600)}}},
      {"exact bytes, new file", planned(home.home() / "bin/starter", WriteWithMode{"#!/bin/sh\n", 0755}),
       {{home.home() / "bin/starter", regular("#!/bin/sh\n", 0755)}}},
      {"exact bytes set the given mode", planned(existing, WriteWithMode{"y", 0700}), {{existing, regular("y", 0700)}}},
      {"managed block into a missing file", planned(home.home() / "missing.sh", ManagedBlock{"echo hi", "#"}),
       {{home.home() / "missing.sh", regular(body_block(""), 0644)}}},
      {"managed block into the user's file", planned(existing, ManagedBlock{"echo hi", "#"}),
       {{existing, regular(body_block("user line\n"), 0600)}}},
      {"hook on a missing kitty.conf",
       new_hook_planned_file(kitty / "kitty.conf", "include zarnwick.conf", kitty / "zarnwick.conf", "d", "font_size 12\n"),
       {{kitty / "zarnwick.conf", regular("font_size 12\n", 0644)},
        {kitty / "kitty.conf", regular("include zarnwick.conf\n", 0644)}}},
      {"removal", planned(existing, Remove{}), {{existing, SavedMissing{}}}},
      {"block removal of a missing file", planned(home.home() / "none.sh", RemoveBlock{"#"}),
       {{home.home() / "none.sh", SavedMissing{}}}},
      {"block removal", planned(blocked, RemoveBlock{"#"}), {{blocked, regular("keep\n", 0644)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is resolved by itself. In one call the different edits of existing.sh would be
    // refused as a conflict.
    auto got = resolve({c.file});
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, c.expected);
  }
  // Resolution reads only.
  EXPECT_FALSE(fs::exists(home.home() / "new.conf"));
  EXPECT_FALSE(fs::exists(kitty));
  EXPECT_EQ(test::read_file(existing), "user line\n");
}

TEST(ManagedEdits, OnePathOnceEqualStatesMergedDifferentOnesRefused) {
  TempHome home;
  test::LanguageScope en(true);
  const fs::path target = home.home() / "dir/file.conf";
  // Neither dir nor sub exists, so the file system cannot show that both spellings mean one file.
  // They meet because paths are normalised as text, where ./sub/.. falls away.
  const fs::path spelled = home.home() / "dir/./sub/../file.conf";
  auto same = resolve({new_planned_file(target, "a", "x"), new_planned_file(spelled, "b", "x")});
  ASSERT_TRUE(same);
  ASSERT_EQ(same->size(), 1u);
  EXPECT_EQ(same->front().path, target);

  // Here the two steps sit in separate components, and the conflict must still be found.
  auto different = resolve_managed_edits({PlannedComponent{.files = {new_planned_file(target, "a", "x")}},
                                          PlannedComponent{.files = {new_planned_file(spelled, "b", "y")}}});
  ASSERT_FALSE(different);
  EXPECT_EQ(different.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(different.error().text(),
            "apply plan conflict: two steps produced different desired content for " + target.string());

  const fs::path rc = home.write(".bashrc", "alias ll='ls -l'\n");
  // One step wants the text with the block, the other without it. The plan is refused; the later
  // step does not win.
  auto block_and_removal = resolve({planned(rc, ManagedBlock{"echo hi", "#"}), planned(rc, RemoveBlock{"#"})});
  ASSERT_FALSE(block_and_removal);
  test::LanguageScope de(false);
  auto german = resolve({planned(rc, Write{"a"}), planned(rc, Write{"b"})});
  ASSERT_FALSE(german);
  EXPECT_EQ(german.error().text(),
            "Widerspruch im Anwenden-Plan: zwei Schritte wollen für " + rc.string() + " verschiedene Inhalte schreiben");
}

TEST(ManagedEdits, SymbolicLinksRefusedForEveryKindButRemoval) {
  TempHome home;
  const fs::path real = home.write("real.conf", "x\n");
  const fs::path link = home.home() / "link.conf";
  fs::create_symlink(real, link);
  const std::string message =
      link.string() + " is a symbolic link; the plan must name the file behind it (apply::plan::resolve_link_targets)";
  // In the last two entries the link is once the main file of a hook and once the file it
  // includes; either role is refused.
  const PlannedFile refused[] = {
      new_planned_file(link, "d", "y"),
      planned(link, WriteWithMode{"y", 0755}),
      planned(link, ManagedBlock{"b", "#"}),
      planned(link, RemoveBlock{"#"}),
      new_hook_planned_file(link, "include zarnwick.conf", home.home() / "zarnwick.conf", "d", "c"),
      new_hook_planned_file(home.home() / "kitty.conf", "include zarnwick.conf", link, "d", "c"),
  };
  for (const auto& file : refused) {
    // A good file comes first, so the refusal must drop the whole result and not return the part
    // already resolved.
    auto got = resolve({new_planned_file(home.home() / "first", "d", "1"), file});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(got.error().text(), message);
  }
  // Removal concerns the link itself: the returned state is for link.conf, and real.conf does not
  // appear.
  auto removal = resolve({planned(link, Remove{})});
  ASSERT_TRUE(removal);
  EXPECT_EQ(*removal, (std::vector<SavedPath>{{link, SavedMissing{}}}));
}

TEST(ManagedEdits, ReadFailuresStopResolution) {
  TempHome home;
  // The bytes ff and fe never occur in UTF-8, and a block can only be merged into readable text.
  const fs::path binary = home.write("binary.sh", std::string("\xff\xfe", 2));
  auto not_utf8 = resolve({planned(binary, ManagedBlock{"b", "#"})});
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().kind(), lib::AppErrorKind::Io);
  // An opening marker without its closing one leaves open where the block ends. The file itself
  // could be read, so this is ValidationFailed and not Io.
  const fs::path unbalanced = home.write("unbalanced.sh", "# >>> ZARNWICK MANAGED BLOCK >>>\nx\n");
  auto bad_block = resolve({planned(unbalanced, ManagedBlock{"b", "#"})});
  ASSERT_FALSE(bad_block);
  EXPECT_EQ(bad_block.error().kind(), lib::AppErrorKind::ValidationFailed);
  fs::create_directories(home.home() / "folder");
  EXPECT_FALSE(resolve({new_planned_file(home.home() / "folder", "d", "x")}));
}

// The hook is either one line for the root of the file or a table header with one key line below
// it. The expected text is the complete file, so a change to the user's own lines fails the case
// as well.
struct HookCase {
  const char* name;
  const char* main;
  const char* hook;
  const char* expected;  // nullptr: refused
};

// A root line goes before the first table header, because below it the line would belong to that
// table. Finding that header means following strings, arrays and comments: after a = [ the line
// [1, 2], is part of the open array, and the real header is [t] further down. A bracket in a
// comment or in quotes opens nothing.
TEST(ManagedEdits, HookRules) {
  // An added line takes CRLF as soon as the text holds one, even after LF lines. A hook counts as
  // present when a whole line equals it after trimming. One such line in the root is enough, but
  // one found only inside a table is refused. Another value for the same key is refused too,
  // except for config-file, which may repeat, and for lists in a table, which are merged: [a] and
  // [b] give [a, b].
  const HookCase cases[] = {
      {"empty file", "", "include zarnwick.conf", "include zarnwick.conf\n"},
      {"appended at the end", "font_size 12", "include zarnwick.conf", "font_size 12\ninclude zarnwick.conf\n"},
      {"present with other indentation", "a\r\n   include zarnwick.conf  \r\nb", "include zarnwick.conf",
       "a\r\n   include zarnwick.conf  \r\nb"},
      {"crlf text: the new line takes crlf", "a\r\nb\r\n", " include zarnwick.conf ", "a\r\nb\r\ninclude zarnwick.conf\r\n"},
      // The user's own lines keep their bytes, mixed endings and a missing final ending included.
      {"mixed endings kept", "a\r\nb\n", "include zarnwick.conf", "a\r\nb\ninclude zarnwick.conf\r\n"},
      {"mixed endings kept before a header", "a\n[t]\r\nb", "c = 3", "a\nc = 3\r\n[t]\r\nb"},
      {"a header as the unterminated last line stays unterminated", "[t]", "include zarnwick.conf",
       "include zarnwick.conf\n[t]"},
      {"table entry keeps the other lines", "[main]\nfont = a\r\n", "[main]\ninclude = x",
       "[main]\ninclude = x\r\nfont = a\r\n"},
      {"table entry after a last header line", "a\n[main]", "[main]\ninclude = x", "a\n[main]\ninclude = x\n"},
      {"merged list keeps its line ending", "[main]\r\nplugins = [a]\nz\r\n", "[main]\nplugins = [b]",
       "[main]\r\nplugins = [a, b]\nz\r\n"},
      {"before the first table header", "a = 1\n[t]\nb = 2\n", "c = 3", "a = 1\nc = 3\n[t]\nb = 2\n"},
      {"header after a BOM and indentation", "\xEF\xBB\xBF  [t]\nb = 2\n", "c = 3", "c = 3\n\xEF\xBB\xBF  [t]\nb = 2\n"},
      {"header-looking line inside a multi-line string", "a = \"\"\"\n[not]\n\"\"\"\n[t]\n", "c = 3",
       "a = \"\"\"\n[not]\n\"\"\"\nc = 3\n[t]\n"},
      {"header-looking line inside an open array", "a = [\n[1, 2],\n]\n[t]\n", "c = 3",
       "a = [\n[1, 2],\n]\nc = 3\n[t]\n"},
      {"comment does not open a bracket", "a = 1 # [\n[t]\n", "c = 3", "a = 1 # [\nc = 3\n[t]\n"},
      {"literal string keeps a bracket", "a = '['\n[t]\n", "c = 3", "a = '['\nc = 3\n[t]\n"},
      {"escaped quote keeps the basic string open", "a = \"x\\\"[\"\n[t]\n", "c = 3", "a = \"x\\\"[\"\nc = 3\n[t]\n"},
      {"header-looking line inside a literal left open", "a = 'x\n[not]\ny'\n[t]\n", "c = 3",
       "a = 'x\n[not]\ny'\nc = 3\n[t]\n"},
      {"header-looking line inside a multi-line literal", "a = '''\n[not] ''\n'''\n[t]\n", "c = 3",
       "a = '''\n[not] ''\n'''\nc = 3\n[t]\n"},
      {"a lone quote inside a multi-line string", "a = \"\"\"x\"\n[not]\n\"\"\"\n[t]\n", "c = 3",
       "a = \"\"\"x\"\n[not]\n\"\"\"\nc = 3\n[t]\n"},
      {"the hook inside other lines does not count", "# include zarnwick.conf below\ninclude zarnwick.confx\n",
       "include zarnwick.conf", "# include zarnwick.conf below\ninclude zarnwick.confx\ninclude zarnwick.conf\n"},
      {"the hook in a table and again in the root", "x\n  include zarnwick.conf\r\n[t]\ninclude zarnwick.conf\n",
       "include zarnwick.conf", "x\n  include zarnwick.conf\r\n[t]\ninclude zarnwick.conf\n"},
      {"the hook twice in one line", "include zarnwick.conf include zarnwick.conf\n[t]\n include zarnwick.conf",
       "include zarnwick.conf", nullptr},
      {"identical line only inside a table", "[t]\nc = 3\n", "c = 3", nullptr},
      {"config-file may repeat", "config-file = other.conf\n", "config-file = zarnwick.conf",
       "config-file = other.conf\nconfig-file = zarnwick.conf\n"},
      {"other key with another value", "font-size = 12\n", "font-size = 14", nullptr},
      {"same key in a table does not conflict", "[t]\nfont-size = 12\n", "font-size = 14",
       "font-size = 14\n[t]\nfont-size = 12\n"},
      {"table entry: new table", "a = 1", "[main]\ninclude = x",
       "a = 1\n\n[main]\ninclude = x\n"},
      {"table entry: new table in an empty file", "", "[main]\ninclude = x", "[main]\ninclude = x\n"},
      {"table entry: present", "[main]\n  include = x\n", "[main]\ninclude = x", "[main]\n  include = x\n"},
      {"table entry: key added after the header", "[main]\nfont = a\n[other]\n", "[main]\ninclude = x",
       "[main]\ninclude = x\nfont = a\n[other]\n"},
      {"table entry: lists merged", "[main]\nplugins = [a]\n", "[main]\nplugins = [b]", "[main]\nplugins = [a, b]\n"},
      {"table entry: list already holds it", "[main]\nplugins = [a, b]\n", "[main]\nplugins = [b]",
       "[main]\nplugins = [a, b]\n"},
      {"table entry: empty list", "[main]\nplugins = [ , ]\n", "[main]\nplugins = [b]", "[main]\nplugins = [b]\n"},
      {"table entry: value conflicts", "[main]\ninclude = y\n", "[main]\ninclude = x", nullptr},
      {"table entry: same key in another table", "[other]\ninclude = y\n[main]\n", "[main]\ninclude = x",
       "[other]\ninclude = y\n[main]\ninclude = x\n"},
  };
  test::LanguageScope en(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = apply_hook_line(c.main, c.hook);
    if (c.expected) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, c.expected);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().kind(), lib::AppErrorKind::ValidationFailed);
    }
  }
}

// A main file of a user's size: thousands of comment and setting lines, near misses of the hook
// all through it; where the hook stands (root, table, nowhere) decides as in a small file.
TEST(ManagedEdits, HookRulesOnALongFile) {
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    // The near misses hold the hook's text inside a longer line. Comparing whole trimmed lines
    // passes over them; a plain substring search would already find the hook in the first line.
    body += i % 3 == 0 ? "#: include zarnwick.conf is what the managed file asks for\n" : "font_size 11.0\n";
    if (i % 500 == 7) body += "include zarnwick.confx\n  xinclude zarnwick.conf\n";
  }
  const std::string hook = "include zarnwick.conf";
  struct Case {
    const char* name;
    std::string main;
    std::optional<std::string> expected;
  };
  // In the second case the last line has a leading blank and no line end and still counts, so
  // nothing is appended. An empty optional means refusal: the hook inside a table alone is
  // refused, but a root line before the table settles it.
  const Case cases[] = {
      {"absent: appended", body, body + hook + "\n"},
      {"at the very end without a line end", body + " " + hook, body + " " + hook},
      {"in the middle", body + hook + "\n" + body, body + hook + "\n" + body},
      {"only inside a table", body + "[t]\n" + hook + "\n", std::nullopt},
      {"before a table", body + hook + "\n[t]\n" + hook + "\n", body + hook + "\n[t]\n" + hook + "\n"},
      {"absent before a table", body + "[t]\nx\n", body + hook + "\n[t]\nx\n"},
  };
  test::LanguageScope en(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = apply_hook_line(c.main, hook);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (c.expected) EXPECT_EQ(*got, *c.expected);
  }
  // The loop gives 3000 lines plus 2 extra at i = 7, 507, 1007, 1507, 2007 and 2507, so 3000 + 12
  // = 3012. The final line end does not count as one more empty line.
  EXPECT_EQ(split_text_lines(body).size(), 3012u);
}

TEST(ManagedEdits, HookRefusalTexts) {
  struct Case {
    bool english;
    const char* main;
    const char* hook;
    const char* text;
  };
  // Quoted lines appear trimmed: font-size = 12 with blanks around it is reported without them.
  // For a table entry the message names the table and the key line separately, not the two-line
  // hook.
  const Case cases[] = {
      {true, "[t]\nc = 3\n", "c = 3",
       "refusing to add 'c = 3': an identical line already exists later in the file, nested inside a table, where it "
       "has no effect as a root-level entry; please remove it manually before retrying"},
      {false, "[t]\nc = 3\n", "c = 3",
       "„c = 3“ wird nicht eingefügt: Dieselbe Zeile steht weiter unten in der Datei innerhalb einer Tabelle, wo sie "
       "als Eintrag der obersten Ebene nicht wirkt; bitte entferne sie von Hand und versuche es dann erneut"},
      {true, " font-size = 12 \n", "font-size = 14",
       "refusing to add 'font-size = 14': an existing, different 'font-size = 12' line is already present and would "
       "conflict"},
      {false, "font-size = 12\n", "font-size = 14",
       "„font-size = 14“ wird nicht eingefügt: Es gibt schon eine andere „font-size = 12“-Zeile, die sich damit "
       "widersprechen würde"},
      {true, "[main]\n include = y \n", "[main]\ninclude = x",
       "refusing to add 'include = x' under [main]: existing 'include = y' conflicts"},
      {false, "[main]\ninclude = y\n", "[main]\ninclude = x",
       "„include = x“ wird unter [main] nicht eingefügt: Die vorhandene Zeile „include = y“ widerspricht"},
  };
  for (const auto& c : cases) {
    test::LanguageScope lang(c.english);
    auto got = apply_hook_line(c.main, c.hook);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), c.text);
  }
}

TEST(ManagedEdits, NormalizePathLexically) {
  // The result depends on the text alone. A .. removes the part before it, and one with nothing
  // left to remove is dropped even in a relative path: a//b/../../.. goes from a/b to a, then to
  // empty, and stays empty. The standard lexically_normal differs here, as it would turn a/../../b
  // into ../b. A trailing slash is dropped too.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b//c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../a", "/a"},   {"a/../../b", "b"},
      {"./a/.", "a"},           {"/", "/"},            {"", ""},          {"a//b/../../..", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path_lexically(in), fs::path(out)) << in;
}

}  // namespace
}  // namespace zarnwick::adapters::managed
