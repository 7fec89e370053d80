// The sanitised test run: what the copy fastfetch reads keeps and drops, the refusals, how
// problems are collected, and that the temporary folder never outlives a run.
#include "adapters/fastfetch/test_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;
using Notes = std::vector<std::string>;

// The copy is rebuilt, not edited: its root keys come out as modules, logo, display, general,
// whatever their order in the input. Comments, trailing commas and layout go, while numbers keep
// their spelling, so 1.50, 1e3 and -0 come through unchanged. A disallowed part is dropped or
// replaced and the call still succeeds.
TEST(SanitizeFetchConfig, KeepsWhatShowsTheLayoutAndDropsTheRest) {
  // Not everything dropped leaves a note. "$schema", an extra logo key such as width, the position
  // "middle" and unusable padding or colour entries go silently. For padding, 0 and 999 stay,
  // while 1000, -1, 2.5 and the string "1" are dropped. A refused logo as a whole becomes "none"
  // with the note "logo", and a plain logo name becomes an object of type builtin. In a data logo
  // "$1" and "$$" pass, but "$x" or a final "$" refuses it; data-raw has no such rule.
  struct Case {
    std::string input;
    std::string golden;
    Notes removed;
  } cases[] = {
      {R"({"modules":["os","command",{"type":"PublicIP","key":"ip"},"weather","Break","separator"]})",
       R"({"modules":["os","Break","separator"]})",
       {"module:command", "module:publicip", "module:weather"}},
      {R"({"modules":[3,{"type":1},{"key":"x"},"nosuchmodule"]})", R"({"modules":[]})",
       {"module:invalid", "module:invalid", "module:invalid", "module:nosuchmodule"}},
      {R"({"modules":[{"type":"custom","format":"LUA:os.exit","key":"k"},"lua:print"]})",
       R"({"modules":[{"type":"custom","key":"k"}]})",
       {"lua", "module:lua:print"}},
      {R"({"modules":{"os":1}})", R"({"modules":[]})", {"modules"}},
      {R"({"display":{"separator":": ","Exec":"x","key":{"width":3,"eXeC":["y"]},"list":["a","Lua:b",{"Shell":1}]}})",
       R"({"display":{"separator":": ","key":{"width":3},"list":["a",{}]}})",
       {"lua", "lua", "lua", "lua"}},
      {R"({"display":"lua:x"})", "{}", {"lua"}},
      {R"({"$schema":"https://example.org/schema.json","foo":1,"logo":"arch"})",
       R"({"logo":{"type":"builtin","source":"arch"}})",
       {"root:foo"}},
      {R"({"logo":{"type":"file","source":"/etc/passwd"}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"type":"command-raw","source":"touch /tmp/x"}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":"NONE"})", R"({"logo":{"type":"builtin","source":"NONE"}})", {}},
      {R"({"logo":"../etc/passwd"})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":7})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"type":1,"source":"arch"}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"source":5}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"type":"Small","position":"Left","width":9}})",
       R"({"logo":{"type":"builtin","position":"Left"}})",
       {}},
      {R"({"logo":{"type":"DATA","source":"$1ab$$\n$2cd","color":{"1":"blue","x":"red","2":"bad colour!","3":4}}})",
       R"({"logo":{"type":"data","source":"$1ab$$\n$2cd","color":{"1":"blue"}}})",
       {}},
      {R"({"logo":{"type":"data","source":"a$xb"}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"type":"data","source":"ab$"}})", R"({"logo":"none"})", {"logo"}},
      {R"({"logo":{"type":"Data-Raw","source":"a$x"}})", R"({"logo":{"type":"data-raw","source":"a$x"}})", {}},
      {R"({"logo":{"source":"arch","position":"middle","padding":{"left":1000,"right":-1,"top":2.5,"bottom":0,"Left":9}}})",
       R"({"logo":{"type":"builtin","source":"arch","padding":{"bottom":0}}})",
       {}},
      {R"({"logo":{"source":"arch","padding":{"left":999,"top":"1"},"color":{}}})",
       R"({"logo":{"type":"builtin","source":"arch","padding":{"left":999}}})",
       {}},
      {R"({"general":{"thread":true,"preRun":"touch x","wmiTimeout":"5","detectVersion":{"a":1},"processingTimeout":1000}})",
       R"({"general":{"thread":true,"wmiTimeout":"5","processingTimeout":1000}})",
       {"general:preRun", "general:detectVersion"}},
      {R"({"general":{"dsForceDrm":"lua:x"}})", R"({"general":{}})", {"lua"}},
      {R"({"general":[1]})", R"({"general":{}})", {"general"}},
      {R"({"display":{"a":1.50,"b":1e3,"c":-0,"d":null,"e":false}})",
       R"({"display":{"a":1.50,"b":1e3,"c":-0,"d":null,"e":false}})",
       {}},
      {R"({"general":{},"display":1,"logo":"none","modules":[]})",
       R"({"modules":[],"logo":{"type":"builtin","source":"none"},"display":1,"general":{}})",
       {}},
      {"// mine\n{\n  \"modules\": [\"os\", /* cpu */],\n  \"display\": {\"separator\": \"\\u00e9\\\"\\n\"},\n}\n",
       "{\"modules\":[\"os\"],\"display\":{\"separator\":\"\xc3\xa9\\\"\\n\"}}",
       {}},
      {"{}", "{}", {}},
  };
  for (const auto& c : cases) {
    auto got = sanitize_fetch_config(c.input);
    ASSERT_TRUE(got) << c.input << ": " << got.error().text();
    EXPECT_EQ(got->text, c.golden + "\n") << c.input;
    // Notes are compared with their order and repeats. In the display case Exec, eXeC, the list
    // entry "Lua:b" and Shell give four times "lua": key and prefix are matched without regard to
    // case, at any depth shown there. The object that held just Shell stays in the list as {}.
    EXPECT_EQ(got->removed, c.removed) << c.input;
  }
}

TEST(SanitizeFetchConfig, DataRawLogoOfFortyOneLinesBecomesNone) {
  std::string forty, forty_one;
  // The doubled backslash puts the JSON escape \n into the text, which becomes a line break when
  // parsed. It stands between the pieces and not after the last, so 40 pieces have 39 breaks and
  // make 40 lines, the most that is accepted.
  for (int i = 0; i < 40; ++i) forty += (i ? "\\n" : "") + std::string("x");
  forty_one = forty + "\\nx";
  auto ok = sanitize_fetch_config(R"({"logo":{"type":"data-raw","source":")" + forty + "\"}}");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->removed.empty());
  auto refused = sanitize_fetch_config(R"({"logo":{"type":"data-raw","source":")" + forty_one + "\"}}");
  // Too many lines do not fail the call; the logo is replaced and the rest of the configuration
  // could still run.
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, "{\"logo\":\"none\"}\n");
  // This source is a single line, so it is refused for its 8193 characters and not for its line
  // count.
  auto too_long = sanitize_fetch_config(R"({"logo":{"type":"data","source":")" + std::string(8193, 'x') + "\"}}");
  ASSERT_TRUE(too_long);
  EXPECT_EQ(too_long->removed, Notes{"logo"});
}

// Puts the given number of arrays inside each other under one root key: nested(2) is {"a":[[]]}.
// The root object is not counted, and levels must not be negative, since the cast would turn it
// into a huge length.
std::string nested(int levels) {
  return "{\"a\":" + std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']') + "}";
}

TEST(SanitizeFetchConfig, RefusalsInBothLanguages) {
  ASSERT_TRUE(sanitize_fetch_config(nested(24))) << "24 arrays below the root are accepted";
  // Depth and repeated keys are judged on the whole input, including parts the copy would drop:
  // neither "a" nor "foo" is a root key that is kept, yet both texts are refused. A root that is
  // not an object is a ParseError, the other refusals are InvalidInput.
  struct Case {
    std::string input;
    lib::AppErrorKind kind;
    std::string english, german;
  } cases[] = {
      {nested(25), lib::AppErrorKind::InvalidInput, "config.jsonc is nested too deeply",
       "config.jsonc ist zu tief verschachtelt"},
      {R"({"display":{"key":{"width":1,"width":2}}})", lib::AppErrorKind::InvalidInput,
       "config.jsonc contains the key \"width\" twice; Fastfetch would read it ambiguously, so it is neither run nor "
       "previewed",
       "config.jsonc enthält den Schlüssel \"width\" zweimal; Fastfetch würde ihn mehrdeutig lesen, deshalb wird die "
       "Datei weder ausgeführt noch in der Vorschau gezeigt"},
      {R"({"foo":1,"foo":1})", lib::AppErrorKind::InvalidInput,
       "config.jsonc contains the key \"foo\" twice; Fastfetch would read it ambiguously, so it is neither run nor "
       "previewed",
       "config.jsonc enthält den Schlüssel \"foo\" zweimal; Fastfetch würde ihn mehrdeutig lesen, deshalb wird die "
       "Datei weder ausgeführt noch in der Vorschau gezeigt"},
      {"[1]", lib::AppErrorKind::ParseError, "config.jsonc must contain a JSON object",
       "config.jsonc muss ein JSON-Objekt enthalten"},
  };
  for (const auto& c : cases) {
    for (bool english : {true, false}) {
      // Created before the call, so the wanted language is in force both when the error arises and
      // when its text is read.
      Language lang(english);
      auto got = sanitize_fetch_config(c.input);
      ASSERT_FALSE(got) << c.input;
      EXPECT_EQ(got.error().kind(), c.kind) << c.input;
      EXPECT_EQ(got.error().text(), english ? c.english : c.german) << c.input;
    }
  }
  auto broken = sanitize_fetch_config("{\"modules\": [}");
  ASSERT_FALSE(broken);
  // For broken syntax just the kind is fixed; the parser's wording is left open.
  EXPECT_EQ(broken.error().kind(), lib::AppErrorKind::ParseError);
}

TEST(FetchTestRunProblems, CollectsWhatFastfetchComplainsAbout) {
  // Lines from standard error come first, and every one that is not blank counts, even after a
  // successful exit, once escapes and outer blanks are removed. Standard output is filtered: a
  // line counts for "Error" with a capital E, "Unknown JSON key" or "Unknown module type". The key
  // phrase must end at a word boundary, so "Unknown JSON keyboard" is passed over. The general
  // exit message appears when a failed run left no other problem.
  struct Case {
    CapturedOutput output;
    Notes problems;
  } cases[] = {
      {{"", "", true}, {}},
      {{"OS: Debian\n", "warn one\n\n   \n\x1b[33mwarn two\x1b[0m  \r\n", true}, {"warn one", "warn two"}},
      {{"", "", false}, {"fastfetch exited with an error"}},
      {{"", " \n", false}, {"fastfetch exited with an error"}},
      {{"", "JsonConfig Error (display.bogus): Unknown display property\n", false},
       {"JsonConfig Error (display.bogus): Unknown display property"}},
      {{"\x1b[31mSome Error here\x1b[0m \r\nerror in lower case\nOS: fine\n", "", true}, {"Some Error here"}},
      // fastfetch 2.65 reports these on standard output with exit status 0.
      {{"PhysicalDisk: Unknown JSON key health\nFoo: Unknown module type\nKey: Unknown JSON keyboard\n", "", true},
       {"PhysicalDisk: Unknown JSON key health", "Foo: Unknown module type"}},
      {{"Error on stdout\n", "on stderr\n", false}, {"on stderr", "Error on stdout"}},
  };
  Language lang(true);
  for (const auto& c : cases)
    EXPECT_EQ(fetch_test_run_problems(c.output), c.problems) << c.output.stdout_text << "|" << c.output.stderr_text;
  // The general exit message is the collector's own text and so is translated; lines printed by
  // fastfetch are passed on in their own wording.
  Language german(false);
  EXPECT_EQ(fetch_test_run_problems({"", "", false}), Notes{"Fastfetch wurde mit einem Fehler beendet"});
}

// Gives every test its own TMPDIR, so that a folder left behind by a run can be seen. home must
// stay declared before tmp, whose path is derived from it.
class FetchTestRun : public testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before a run creates its own inside it, and fs::is_empty throws on a
    // path that does not exist.
    fs::create_directories(tmp);
    home.set_env("TMPDIR", tmp.string());
    // The executable is set directly, so these tests do not depend on the lookup through PATH.
    runner.executable = test::fakes_bin() / "fastfetch";
  }
  bool tmp_empty() const { return fs::is_empty(tmp); }

  test::TempHome home;
  fs::path tmp = home.root() / "tmp";
  FastfetchRunner runner;
};

TEST_F(FetchTestRun, RunsTheSanitisedCopyAndReportsAsFastfetchDoes) {
  struct Case {
    std::string config;
    Notes problems;
  } cases[] = {
      {R"({"modules":["os",{"type":"cpu","temp":true}],"display":{"separator":" -> "},"logo":"arch"})", {}},
      {R"({"display":{"separator":" ","bogus":1}})", {"JsonConfig Error (display.bogus): Unknown display property"}},
      {R"({"modules":[{"type":"os","keyColor":"bluu"}]})", {"Error: invalid color code found: bluu"}},
      {R"({"modules":["os",{"type":"physicaldisk","health":true},"codec"]})",
       {"PhysicalDisk: Unknown JSON key health", "codec: Unknown module type"}},
  };
  // An installed fastfetch that does not know every catalogue module.
  const fs::path list = home.write("modules.txt", "1)  OS              : Print OS\n2)  CPU             : Print CPU\n"
                                                  "3)  PhysicalDisk    : Print disks\n");
  // The list names OS, CPU and PhysicalDisk but not codec. The sanitiser lets codec through as a
  // module it knows, and the installed program then reports it, which gives the last problem of
  // the fourth case.
  home.set_env("FAKE_FASTFETCH_MODULE_LIST", list.string());
  Language lang(true);
  for (const auto& c : cases) {
    auto got = test_run_fetch_config(runner, c.config);
    ASSERT_TRUE(got) << c.config << ": " << got.error().text();
    EXPECT_EQ(*got, c.problems) << c.config;
    // Checked after each run, so that a leftover folder is tied to the configuration that caused
    // it.
    EXPECT_TRUE(tmp_empty()) << c.config;
  }
  const std::string log = home.read_fake_log();
  // The folder's name ends in a part that differs between runs, so the command line is checked in
  // two pieces around it. The newline in the second piece shows that no argument follows
  // --show-errors true.
  EXPECT_NE(log.find("fastfetch -c " + tmp.string() + "/zarnwick-fastfetch-test."), std::string::npos) << log;
  // The logo is switched off on the command line even for the case whose configuration asks for
  // "arch".
  EXPECT_NE(log.find("/config.jsonc --pipe true --logo none --show-errors true\n"), std::string::npos) << log;

  home.set_env("FAKE_FASTFETCH_STDERR", "a warning\n");
  EXPECT_EQ(test_run_fetch_config(runner, "{}").value(), Notes{"a warning"});
  // The warning has to go before the exit status is tested, because the general exit message
  // appears only when no other problem was collected.
  home.set_env("FAKE_FASTFETCH_STDERR", std::nullopt);
  home.set_env("FAKE_FASTFETCH_EXIT", "1");
  EXPECT_EQ(test_run_fetch_config(runner, "{}").value(), Notes{"fastfetch exited with an error"});
  EXPECT_TRUE(tmp_empty());
}

TEST_F(FetchTestRun, AHostileConfigurationReachesFastfetchWithoutItsProgramsOrNetwork) {
  const fs::path mark = home.root() / "ran";
  // If one of the embedded commands ran, it would create this file, so its absence at the end is
  // the evidence that none did.
  const std::string touch = "touch " + mark.string();
  // The command is pasted into the JSON without escaping, so the temporary path must not contain
  // quotes or backslashes.
  const std::string hostile = R"({
    "$schema": "x",
    "general": {"preRun": ")" + touch + R"(", "thread": true},
    "logo": {"type": "command-raw", "source": ")" + touch + R"("},
    "display": {"Exec": ")" + touch + R"(", "separator": "lua:os.exit", "key": {"width": 4}},
    "modules": ["os", {"type": "command", "text": ")" + touch + R"("}, {"type": "custom", "format": "lua:x"},
                "publicip", "weather", {"type": "cpu", "shell": ")" + touch + R"("}]
  })";
  auto sanitized = sanitize_fetch_config(hostile);
  ASSERT_TRUE(sanitized);
  EXPECT_EQ(sanitized->text, R"({"modules":["os",{"type":"custom"},{"type":"cpu"}],"logo":"none","display":{"key":{"width":4}},"general":{"thread":true}})"
                             "\n");
  // The notes follow the order of the rebuilt copy and not of the input, where general comes
  // first. The first "lua" is the custom module's format, the next one the cpu module's shell;
  // after "logo" come display's Exec and separator, and preRun is last.
  EXPECT_EQ(sanitized->removed, (Notes{"module:command", "lua", "module:publicip", "module:weather", "lua", "logo", "lua",
                                       "lua", "general:preRun"}));
  auto got = test_run_fetch_config(runner, hostile);
  ASSERT_TRUE(got) << got.error().text();
  // An empty list means more than a refused configuration would: the copy was handed over, run and
  // reported no problem.
  EXPECT_EQ(*got, Notes{}) << "the stand-in found nothing a sanitised copy may not hold";
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_TRUE(tmp_empty());
}

TEST_F(FetchTestRun, RefusedTextsNeverReachFastfetch) {
  for (bool english : {true, false}) {
    Language lang(english);
    auto deep = test_run_fetch_config(runner, nested(25));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(), english ? "config.jsonc is nested too deeply" : "config.jsonc ist zu tief verschachtelt");
    // The repeated key sits inside a module object, so the check must reach below the root here
    // too.
    auto twice = test_run_fetch_config(runner, R"({"modules":[{"type":"os","key":"a","key":"b"}]})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_TRUE(twice.error().text().starts_with(english ? "config.jsonc contains the key \"key\" twice"
                                                         : "config.jsonc enthält den Schlüssel \"key\" zweimal"));
    // The wrapper adds 14 bytes to the 524288 of the value, so the text has 524302 bytes and is
    // over the limit.
    auto big = test_run_fetch_config(runner, "{\"display\":\"" + std::string(524288, 'x') + "\"}");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(big.error().text(), english ? "config.jsonc is larger than 512 KiB" : "config.jsonc ist größer als 512 KiB");
  }
  // Within the input cap, but the built-in logo's object takes it past the output cap.
  const std::string grows = "{\"logo\":\"arch\",\"display\":\"" + std::string(524250, 'x') + "\"}";
  // The text has 26 + 524250 + 2 = 524278 bytes, ten below the limit, so this guards that the
  // input check lets it pass. Turning "arch" into the builtin object adds 28 bytes and gives
  // 524306 before the final newline, so the size must be checked again after rebuilding.
  ASSERT_LE(grows.size(), 524288u);
  for (bool english : {true, false}) {
    Language lang(english);
    auto rebuilt = test_run_fetch_config(runner, grows);
    ASSERT_FALSE(rebuilt);
    EXPECT_EQ(rebuilt.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(rebuilt.error().text(), english ? "config.jsonc is too large to run" : "config.jsonc ist zu groß zum Ausführen");
  }
  // One check at the end covers both loops: none of these refusals may have started the program.
  EXPECT_EQ(home.read_fake_log(), "");
  EXPECT_TRUE(tmp_empty());
}

TEST_F(FetchTestRun, TheTemporaryFolderGoesAfterTimeOutAndStartFailure) {
  // A short limit keeps the hanging run brief; the folder must be removed on this error path as
  // well.
  runner.timeout = std::chrono::milliseconds(300);
  home.set_env("FAKE_FASTFETCH_MODE", "hang");
  auto slow = test_run_fetch_config(runner, "{}");
  ASSERT_FALSE(slow);
  EXPECT_TRUE(tmp_empty());
  // The hang mode is cleared so that the next failure comes from the start alone.
  home.set_env("FAKE_FASTFETCH_MODE", std::nullopt);
  runner.executable = home.write("not-a-program", "plain text\n");
  auto unstartable = test_run_fetch_config(runner, "{}");
  ASSERT_FALSE(unstartable);
  EXPECT_TRUE(tmp_empty());
  // An empty executable stands for fastfetch not being installed, which has its own error kind.
  runner.executable.reset();
  auto missing = test_run_fetch_config(runner, "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), lib::AppErrorKind::CapabilityUnsupported);
  EXPECT_TRUE(tmp_empty());
  // The executable is still empty here, yet the error is Io and not CapabilityUnsupported. The
  // temporary folder is therefore created before the executable is looked at, and the previous
  // case had a folder to clean up too.
  home.set_env("TMPDIR", (home.root() / "no-such-folder").string());
  auto no_folder = test_run_fetch_config(runner, "{}");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().kind(), lib::AppErrorKind::Io);
}

TEST(TempPathText, RefusesAPathThatIsNotUtf8) {
  EXPECT_EQ(temp_path_text("/tmp/a/config.jsonc").value(), "/tmp/a/config.jsonc");
  // The byte ff cannot occur in UTF-8, so the path has no valid text form and is refused instead
  // of being altered. A valid path comes back unchanged.
  auto bad = temp_path_text(fs::path(std::string("/tmp/\xff/config.jsonc")));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), lib::AppErrorKind::InvalidInput);
  EXPECT_EQ(bad.error().text(), "temporary path is not valid UTF-8");
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
