// The handbook: its text, the cache folder, the anchor rule, the opener's argument and the
// command as the page calls it, with an xdg-open stand-in.
#include "services/manual/manual.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::services::manual {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using zarnwick::test::LanguageScope;

// Runs python3 with the script and returns what it printed.
std::string python(const fs::path& script, const std::vector<std::string>& args) {
  // Single quotes keep the shell from touching spaces, "#" or "%" in the arguments. An argument
  // must therefore not contain a single quote itself.
  std::string command = "python3 '" + script.string() + "'";
  for (const auto& a : args) command += " '" + a + "'";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  // Ends when fread returns 0. If python3 could not be started through popen the result stays
  // empty, and the caller's comparison fails with a readable message.
  for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) ::pclose(p);
  return out;
}

// Writes the exact bytes, without newline conversion, and returns the path so that a call can
// stand directly in a declaration.
fs::path write_text(const fs::path& p, std::string_view text) {
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return p;
}

// The rule as the table shows it: trim, then accept 1 to 64 letters, digits and hyphens. An
// underscore, dot, umlaut or "#" drops the whole anchor instead of being cut out. The pair of 64
// and 65 characters marks the limit.
TEST(ManualAnchor, Rule) {
  struct Case {
    // An empty out means that the anchor is ignored; it is not an error, and the handbook still
    // opens.
    std::optional<std::string> in, out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"mirv-format", "mirv-format"},
      {"  hilfe\t", "hilfe"},
      {"Kapitel-2", "Kapitel-2"},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"mirv_format", std::nullopt},
      {"mirv.format", std::nullopt},
      {"grün", std::nullopt},
      {"a#b", std::nullopt},
  };
  for (const auto& c : cases) {
    // The view points into the table's string, which outlives the call.
    auto in = c.in ? std::optional<std::string_view>(*c.in) : std::nullopt;
    EXPECT_EQ(accepted_anchor(in), c.out) << c.in.value_or("<none>");
  }
}

// A chapter can be named only in a URL, so an anchor turns the path into a file URL with encoded
// bytes. Without one the path is passed on unchanged, spaces and umlauts included.
TEST(ManualArgument, EncodedOnlyWithAnAnchorAndDecodesToThePath) {
  // Holds both kinds of characters: the space becomes %20 and "Ü" its two UTF-8 bytes %C3%9C,
  // while "-", "_", "~", "." and "/" stay as they are.
  const fs::path file = "/tmp/Mein Ordner/Übung-1_~x.y/zarnwick-handbuch-de.html";
  EXPECT_EQ(manual_open_argument(file, std::nullopt), file.string());
  const std::string arg = manual_open_argument(file, "mirv-format");
  EXPECT_EQ(arg, "file:///tmp/Mein%20Ordner/%C3%9Cbung-1_~x.y/zarnwick-handbuch-de.html#mirv-format");
  zarnwick::test::TempHome home;
  const fs::path script = write_text(home.root() / "decode.py",
                                     "import sys, urllib.parse\n"
                                     "u = urllib.parse.urlsplit(sys.argv[1])\n"
                                     "print(u.scheme, urllib.parse.unquote(u.path), u.fragment, sep='|', end='')\n");
  // Python's own URL parser is the second opinion: the encoded path must decode to exactly the
  // file, and the anchor must arrive as the fragment.
  EXPECT_EQ(python(script, {arg}), "file|" + file.string() + "|mirv-format");
}

TEST(ManualHtml, TitleFilterAnchorsAndExamples) {
  zarnwick::test::TempHome home;
  // The page is read by a real HTML parser, so the test sees titles, ids and decoded text and does
  // not depend on how the markup is laid out.
  const fs::path html = write_text(home.root() / "manual.html", manual_html());
  const fs::path script = write_text(home.root() / "parse.py", R"PY(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self, **kw):
        super().__init__(**kw)
        self.ids, self.title, self.in_title, self.placeholder, self.pre, self.pres = [], "", False, None, None, {}
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a: self.ids.append(a["id"])
        if tag == "title": self.in_title = True
        if tag == "input" and a.get("id") == "toc-search": self.placeholder = a.get("placeholder")
        if tag == "pre": self.pre = a.get("id"); self.pres[self.pre] = ""
    def handle_endtag(self, tag):
        if tag == "title": self.in_title = False
        if tag == "pre": self.pre = None
    def handle_data(self, data):
        if self.in_title: self.title += data
        if self.pre: self.pres[self.pre] += data
p = P(convert_charrefs=True)
p.feed(open(sys.argv[1], encoding="utf-8").read())
print(p.title)
print(p.placeholder)
print(" ".join(p.ids))
for name, path in (("ex-minimal", sys.argv[2]), ("ex-full", sys.argv[3])):
    print(name, p.pres.get(name) == open(path, encoding="utf-8").read())
)PY");
  // The examples in the page must equal these source files character by character, once entities
  // are decoded. Whoever changes one has to bring the other along.
  const fs::path examples = zarnwick::test::source_dir() / "src/services/manual/examples";
  const std::string out =
      python(script, {html.string(), (examples / "minimal.mirv").string(), (examples / "full.mirv").string()});
  // The ids are listed in document order, so adding, renaming or moving a chapter changes this
  // text. They are also the targets that anchors such as "mirv-format" and "hilfe" point to.
  EXPECT_EQ(out,
            "Zarnwick – Handbuch\n"
            "Kapitel filtern …\n"
            "toc toc-search grundprinzip vorschau sicherheit bereich-farben bereich-schrift bereich-logo "
            "bereich-sysinfo bereich-prompt neu-140 mirv-einfach mirv-format mirv-pflicht mirv-optional "
            "mirv-verboten mirv-minimal ex-minimal mirv-voll ex-full konfig-import hilfe\n"
            "ex-minimal True\n"
            "ex-full True\n");
  EXPECT_THAT(std::string(manual_html()), ::testing::StartsWith("<!DOCTYPE html>\n<html lang=\"de\">"));
}

// XDG_CACHE_HOME is trimmed and used if absolute; otherwise HOME with ".cache" is used if HOME is
// absolute; otherwise there is an error. So "relative/cache" with "-home" fails, while "/c" with
// "relative" works, because HOME is then not needed.
TEST(ManualCacheBase, AbsoluteValuesOnly) {
  zarnwick::test::TempHome home;
  const fs::path h = home.home();
  struct Case {
    std::optional<std::string> cache, home_var;
    // Empty where the error is expected.
    std::optional<fs::path> base;
  } cases[] = {
      {"  /srv/cache  ", h.string(), fs::path("/srv/cache")},
      {"   ", h.string(), h / ".cache"},
      {std::nullopt, h.string(), h / ".cache"},
      {"", h.string(), h / ".cache"},
      {"relative/cache", h.string(), h / ".cache"},
      {"relative/cache", "-home", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"/c", "relative", fs::path("/c")},
  };
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    for (const auto& c : cases) {
      // Both variables are set for each row, even to nothing, so that no value from the row before
      // remains.
      home.set_env("XDG_CACHE_HOME", c.cache);
      home.set_env("HOME", c.home_var);
      auto got = manual_cache_base();
      if (c.base) {
        EXPECT_EQ(got, *c.base) << c.cache.value_or("<unset>") << " " << c.home_var.value_or("<unset>");
      } else {
        // The error text follows the language, which is why the table runs twice.
        EXPECT_EQ(got, std::unexpected(std::string(english ? "The HOME folder could not be determined"
                                                           : "HOME-Verzeichnis konnte nicht ermittelt werden")));
      }
    }
  }
}

class OpenManual : public commands::test::CommandTest {
 protected:
  fs::path manual_file() const { return home_.cache() / "zarnwick/manual" / kManualFileName; }
  std::string argv_file() const { return home_.fake_log().string() + ".xdg-open.argv"; }
  std::string pid_file() const { return home_.fake_log().string() + ".xdg-open.pid"; }
  // The stand-in's pid once it has written it, then true when it was reaped in time.
  bool stand_in_reaped() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(pid_file()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string pid = zarnwick::test::read_file(pid_file());
    // Without a pid the path below would be "/proc/" itself, which exists all the time, and the
    // wait would run to its deadline.
    if (pid.empty()) return false;
    const fs::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
    // A child that has ended but was not waited for keeps its entry in /proc. The entry vanishing
    // therefore shows that it was reaped, not merely that it finished.
    while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !fs::exists(proc);
  }
  zarnwick::test::TempHome home_;
};

TEST_F(OpenManual, WritesTheHandbookAndOpensItAtTheChapter) {
  // A cache folder with a space and an umlaut: only the anchor form is encoded.
  const fs::path cache = home_.root() / "Zwischen speicher ä";
  // The blanks around the value must be trimmed off, while the one inside the folder name must
  // stay.
  home_.set_env("XDG_CACHE_HOME", " " + cache.string() + " ");
  const fs::path file = cache / "zarnwick/manual" / kManualFileName;
  auto a = call("v2_open_manual", Json{{"lang", "de"}, {"anchor", " mirv-format "}});
  ASSERT_TRUE(a->ok) << a->value;
  // The reply is the plain path, even though the opener gets the encoded URL.
  EXPECT_EQ(a->value, Json(file.string()));
  EXPECT_EQ(zarnwick::test::read_file(file), std::string(manual_html()));
  // The opener runs on its own, so its argument file is read only after it has ended.
  ASSERT_TRUE(stand_in_reaped());
  std::string encoded = manual_open_argument(file, "mirv-format");
  // Checked against a literal as well, since the comparison below uses the same function that the
  // command may use.
  EXPECT_THAT(encoded, ::testing::HasSubstr("Zwischen%20speicher%20%C3%A4"));
  EXPECT_EQ(zarnwick::test::read_file(argv_file()), encoded + "\n");  // exactly one argument
}

TEST_F(OpenManual, IgnoredAnchorAndAnyLanguageGiveThePlainPath) {
  for (const Json& args : {Json{{"lang", "en"}, {"anchor", "mirv_format"}}, Json{{"lang", nullptr}, {"anchor", "grün"}},
                           Json::object(), Json{{"anchor", std::string(65, 'a')}}}) {
    SCOPED_TRACE(args.dump());
    // Otherwise the wait would find the pid of the previous round, return at once, and the old
    // argument file could be read.
    fs::remove(pid_file());
    auto a = call("v2_open_manual", args);
    ASSERT_TRUE(a->ok) << a->value;
    EXPECT_EQ(a->value, Json(manual_file().string()));
    ASSERT_TRUE(stand_in_reaped());
    EXPECT_EQ(zarnwick::test::read_file(argv_file()), manual_file().string() + "\n");
  }
}

TEST_F(OpenManual, WithoutXdgOpenTheMessageNamesTheFile) {
  const fs::path empty = home_.root() / "no-programs";
  fs::create_directories(empty);
  // An empty folder as the whole PATH: xdg-open cannot be found, which gives the system's error 2.
  home_.set_env("PATH", empty.string());
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    auto a = call("v2_open_manual", Json{{"anchor", "hilfe"}});
    EXPECT_FALSE(a->ok);
    const std::string expected =
        english ? "The browser could not be started (No such file or directory (os error 2)). You can find the manual here: "
                : "Browser konnte nicht gestartet werden (No such file or directory (os error 2)). Du findest das Handbuch hier: ";
    // The system's part of the message stays English in both languages. The path at the end lets
    // the user open the handbook by hand, so the file must have been written before the opener was
    // tried.
    EXPECT_EQ(a->value, Json(expected + manual_file().string()));
    EXPECT_TRUE(fs::exists(manual_file()));
  }
}

TEST_F(OpenManual, RelativeHomeIsRefusedAndNothingIsWritten) {
  LanguageScope english(true);
  home_.set_env("XDG_CACHE_HOME", "cache");
  // Both variables are relative now, so no base folder is left to fall back on.
  home_.set_env("HOME", "-rf");
  auto a = call("v2_open_manual", Json{{"anchor", "hilfe"}});
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(a->value, Json("The HOME folder could not be determined"));
  // A relative value, had it been accepted, would have created these in the working directory of
  // the test.
  EXPECT_FALSE(fs::exists("cache"));
  EXPECT_FALSE(fs::exists("-rf"));
  EXPECT_FALSE(fs::exists(pid_file()));
}

TEST_F(OpenManual, FolderAndFileFailures) {
  LanguageScope english(true);
  // A plain file in place of a parent folder makes creating the folder below it fail with error
  // 20.
  home_.write(".cache/zarnwick", "a file where the folder belongs");
  auto a = call("v2_open_manual", Json::object());
  EXPECT_EQ(a->value, Json("The manual folder could not be created: Not a directory (os error 20)"));
  fs::remove(home_.cache() / "zarnwick");
  // The blocking file was removed first, so creating the folder succeeds this time and the failure
  // moves on to writing the file.
  fs::create_directories(manual_file());  // a folder in place of the file
  a = call("v2_open_manual", Json::object());
  EXPECT_FALSE(a->ok);
  // Just the start is compared; the cause after it depends on how the file is written.
  EXPECT_THAT(a->value.get<std::string>(), ::testing::StartsWith("The manual file could not be written: "));
}

}  // namespace
}  // namespace zarnwick::services::manual
