// Written files read back the way their tools read them: the syntax of TOML and JSON(C), the
// fetch starter, and the tools' own test runs.
#include "adapters/file_checks/file_checks.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::file_checks {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each starts with its own home. The language is
// set before the body runs because messages are compared word for word.
class FileChecks : public testing::Test {
 protected:
  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(FileChecks, TextSyntaxPerKind) {
  // The result is an optional message: empty means the text parsed, so EXPECT_FALSE is the passing
  // case throughout.
  EXPECT_FALSE(check_text_syntax("toml", "[a]\nb = 1\n"));
  // The literal is in two pieces because a hex escape takes in every hex digit that follows it;
  // joined up, the "a" of the key would become part of \xBF.
  EXPECT_FALSE(check_text_syntax("toml", "\xEF\xBB\xBF" "a = 1\n")) << "a leading byte order mark is ignored";
  EXPECT_TRUE(check_text_syntax("toml", "a = \n"));
  EXPECT_FALSE(check_text_syntax("jsonc", "{ // comment\n \"a\": 1, }"));
  EXPECT_FALSE(check_text_syntax("json", "[1, 2,]")) << "json files are read leniently too";
  const auto broken = check_text_syntax("jsonc", "{\n  \"a\": }");
  ASSERT_TRUE(broken);
  // The line is pinned to 2, where the value is missing, while the column number is left open.
  EXPECT_NE(broken->find(" on line 2 column "), std::string::npos) << *broken;
  // The index counts bytes from zero: a, space, =, space and the opening quote take 0 to 4, so the
  // bad byte sits at 5.
  EXPECT_EQ(check_text_syntax("toml", "a = \"\xff\"\n"), "not UTF-8: invalid utf-8 sequence from index 5");
}

TEST_F(FileChecks, WrittenFilesReadBack) {
  const fs::path starter = home.home() / ".local/bin/zarnwick-fetch";
  EXPECT_FALSE(verify_written_file(starter)) << "an absent starter passes";
  // Empty but executable, so that emptiness is the one thing to report. The next step turns this
  // round, with content but mode 0644, and 0700 then shows that the owner's execute bit is enough.
  home.write(".local/bin/zarnwick-fetch", "");
  ::chmod(starter.c_str(), 0755);
  EXPECT_EQ(verify_written_file(starter), starter.string() + ": file is empty");
  home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\nexec fastfetch\n");
  ::chmod(starter.c_str(), 0644);
  EXPECT_EQ(verify_written_file(starter), starter.string() + ": nicht ausführbar");
  ::chmod(starter.c_str(), 0700);
  EXPECT_FALSE(verify_written_file(starter));

  const fs::path toml = home.write(".config/tool/settings.toml", "a = [\n");
  const auto bad_toml = verify_written_file(toml);
  ASSERT_TRUE(bad_toml);
  // Only the prefix is compared, since the rest is the detail of the syntax error.
  EXPECT_TRUE(bad_toml->starts_with(toml.string() + ": TOML-Fehler: ")) << *bad_toml;
  const fs::path jsonc = home.write(".config/tool/config.jsonc", "{ \"a\": ");
  const auto bad_jsonc = verify_written_file(jsonc);
  ASSERT_TRUE(bad_jsonc);
  EXPECT_TRUE(bad_jsonc->starts_with(jsonc.string() + ": ")) << *bad_jsonc;
  EXPECT_EQ(verify_written_file(home.write(".config/tool/x.json", "\xff")), (home.config() / "tool/x.json").string() + ": not valid UTF-8 text");
  EXPECT_FALSE(verify_written_file(home.write(".config/tool/ok.jsonc", "{ // fine\n}")));
  // The same three brackets would be a syntax error in TOML or JSON. With the ending .conf the
  // content is not parsed, so the file passes.
  EXPECT_FALSE(verify_written_file(home.write(".config/tool/any.conf", "[[[")));
}

TEST_F(FileChecks, WrittenFetchConfigurationsAreTestRun) {
  // The table separates which files are run from which output counts. Of two lines on stderr the
  // one about GPU detection is quoted and the warning before it is passed over; a warning alone is
  // no failure. A repeated key is refused before any run, and other.jsonc is not run at all, so
  // the error prepared for it must not surface.
  struct Case {
    std::string file;
    std::string text;
    std::optional<std::string> fastfetch_stderr;
    std::optional<std::string> failure;  // after "<path>: "
    bool runs;
  } cases[] = {
      {"fastfetch/config.jsonc", "{\"modules\": [\"os\"]}\n", std::nullopt, std::nullopt, true},
      {"zarnwick/terminals/kitty/fastfetch.jsonc", "{}\n", std::nullopt, std::nullopt, true},
      {"fastfetch/config.jsonc", "{}\n", "Error: invalid color code found: bluu\n",
       "Fastfetch reports an error: Error: invalid color code found: bluu", true},
      {"fastfetch/config.jsonc", "{}\n", "a warning\nGPU detection failed\n", "Fastfetch reports an error: GPU detection failed",
       true},
      {"fastfetch/config.jsonc", "{}\n", "only a warning\n", std::nullopt, true},
      {"fastfetch/config.jsonc", "{\"logo\": \"a\", \"logo\": \"b\"}\n", std::nullopt,
       "Fastfetch-Prüfung fehlgeschlagen: Invalid input: config.jsonc contains the key \"logo\" twice; Fastfetch would read it ambiguously, "
       "so it is neither run nor previewed",
       false},
      {"fastfetch/other.jsonc", "{}\n", "Error: never asked\n", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const fs::path path = home.write(".config/" + c.file, c.text);
    home.set_env("FAKE_FASTFETCH_STDERR", c.fastfetch_stderr);
    const fs::path log = home.root() / "verify.log";
    // The log has the same path in every round. One left by an earlier case would make a file that
    // was not run look as if it had been.
    fs::remove(log);
    home.set_env("FAKE_LOG", log.string());
    const auto failure = verify_written_file(path);
    if (c.failure) EXPECT_EQ(failure, path.string() + ": " + *c.failure);
    else EXPECT_FALSE(failure) << *failure;
    // Without a run there may be no log, so its existence is checked before it is read.
    const bool ran = fs::exists(log) && test::read_file(log).find("--show-errors true") != std::string::npos;
    EXPECT_EQ(ran, c.runs) << c.file << " " << c.text;
  }
  {
    // This scope lies inside the fixture's English one and covers just this block; the same kind
    // of report is then expected in German.
    test::LanguageScope german{false};
    const fs::path path = home.config() / "fastfetch/config.jsonc";
    home.write(".config/fastfetch/config.jsonc", "{}\n");
    home.set_env("FAKE_FASTFETCH_STDERR", "Error: x\n");
    EXPECT_EQ(verify_written_file(path), path.string() + ": Fastfetch meldet Fehler: Error: x");
  }
  // Without fastfetch the file is only parsed.
  home.set_env("PATH", (home.root() / "empty-bin").string());
  // The error text for stderr is still set from the block above, so an empty result also shows
  // that no run took place.
  EXPECT_FALSE(verify_written_file(home.config() / "fastfetch/config.jsonc"));
}

}  // namespace
}  // namespace zarnwick::adapters::file_checks
