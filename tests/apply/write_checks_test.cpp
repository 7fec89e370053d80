// The checks around the apply's write: generated TOML and JSONC refused before anything is
// written (telling whether the file was broken already), the two renderings compared, the
// target list, and the read-back of written files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apply/write_checks.hpp"
#include "lib/lang_guard.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
using test::error_of;

lib::SavedPath desired(const fs::path& p, std::string_view content) {
  return {p, lib::SavedRegular{lib::sha256_hex(content), 0644, lib::to_hex(content)}};
}

class WriteChecks : public testing::Test {
 protected:
  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(WriteChecks, TextSyntaxPerKind) {
  EXPECT_FALSE(check_text_syntax("toml", "[a]\nb = 1\n"));
  EXPECT_FALSE(check_text_syntax("toml", "\xEF\xBB\xBF" "a = 1\n")) << "a leading byte order mark is ignored";
  EXPECT_TRUE(check_text_syntax("toml", "a = \n"));
  EXPECT_FALSE(check_text_syntax("jsonc", "{ // comment\n \"a\": 1, }"));
  EXPECT_FALSE(check_text_syntax("json", "[1, 2,]")) << "json files are read leniently too";
  const auto broken = check_text_syntax("jsonc", "{\n  \"a\": }");
  ASSERT_TRUE(broken);
  EXPECT_NE(broken->find(" on line 2 column "), std::string::npos) << *broken;
  EXPECT_EQ(check_text_syntax("toml", "a = \"\xff\"\n"), "not UTF-8: invalid utf-8 sequence from index 5");
}

TEST_F(WriteChecks, WouldLeaveOrEvenBefore) {
  struct Case {
    const char* name;
    const char* kind;
    std::string generated;
    std::optional<std::string> on_disk;  // nullopt: no file
    bool even_before;
  };
  const std::vector<Case> cases = {
      {"starship.toml", "TOML", "format = \n", "format = \"$all\"\n", false},
      {"starship.toml", "TOML", "format = \n", "[broken\n", true},
      {"starship.toml", "TOML", "format = \n", std::nullopt, false},
      {"config.jsonc", "JSONC", "{ \"logo\": }", "{ \"logo\": {} }", false},
      {"config.jsonc", "JSONC", "{ \"logo\": }", "{ broken", true},
      {"settings.json", "JSON", "[1,", "[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.generated);
    const fs::path p = home.config() / "t" / c.name;
    fs::remove(p);
    if (c.on_disk) home.write(fs::path(".config/t") / c.name, *c.on_disk);
    const auto r = check_planned_syntax({desired(home.config() / "t/ok.toml", "a = 1\n"), desired(p, c.generated)});
    EXPECT_EQ(error_of(r).kind(), lib::AppErrorKind::ValidationFailed);
    const std::string text = error_of(r).text();
    if (c.even_before) {
      EXPECT_TRUE(text.starts_with(p.string() + " is not valid " + c.kind + " even before this change (")) << text;
      EXPECT_TRUE(text.ends_with("); fix or move it first — nothing was written")) << text;
    } else {
      EXPECT_TRUE(text.starts_with("this change would leave " + p.string() + " invalid " + c.kind + " (")) << text;
      EXPECT_TRUE(text.ends_with("); nothing was written")) << text;
    }
  }
  EXPECT_TRUE(check_planned_syntax({desired(home.config() / "t/x.conf", "not = [checked")}));
  test::LanguageScope german(false);
  const auto de = check_planned_syntax({desired(home.config() / "t/new.toml", "a = \n")});
  EXPECT_TRUE(error_of(de).text().starts_with("diese Änderung würde ")) << error_of(de).text();
}

TEST_F(WriteChecks, PlansMustAgree) {
  PlannedComponent kitty;
  kitty.component = "kitty";
  kitty.reload = adapters::ReloadSignal{"kitty", 10};
  kitty.files.push_back({"/h/.config/kitty/kitty.conf", "main",
                         adapters::managed::IncludeManaged{"/h/.config/kitty/kitty.conf", "include zarnwick.conf",
                                                           "/h/.config/kitty/zarnwick.conf", "background #000000\n"}});
  PlannedComponent bash;
  bash.component = "bash";
  bash.files.push_back({"/h/.bashrc", "block", adapters::managed::ManagedBlock{"echo hi", "#"}});
  const std::vector<PlannedComponent> a = {kitty, bash};
  EXPECT_TRUE(compare_plans(a, a));
  auto described = a;
  described[1].files[0].description = "another description";
  EXPECT_TRUE(compare_plans(a, described)) << "only what is written counts";

  std::vector<std::vector<PlannedComponent>> others(5, a);
  std::get<adapters::managed::IncludeManaged>(others[0][0].files[0].desired).content = "background #111111\n";
  others[1][0].reload = adapters::NoReload{};
  others[2][1].files[0].target = "/h/.bash_profile";
  others[3].pop_back();
  others[4][1].files[0].desired = adapters::managed::WriteWithMode{"echo hi", 0755};
  for (const auto& b : others) {
    const auto r = compare_plans(a, b);
    EXPECT_EQ(error_of(r).kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(error_of(r).text(),
              "files changed while Zarnwick was preparing the change; nothing was written. Please apply again.");
  }
  EXPECT_EQ(collect_target_path_texts({kitty, bash, kitty}),
            (std::vector<std::string>{"/h/.config/kitty/kitty.conf", "/h/.config/kitty/zarnwick.conf", "/h/.bashrc"}));
}

TEST_F(WriteChecks, WrittenFilesReadBack) {
  const fs::path starter = home.home() / ".local/bin/zarnwick-fetch";
  EXPECT_FALSE(verify_written_file(starter)) << "an absent starter passes";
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
  EXPECT_TRUE(bad_toml->starts_with(toml.string() + ": TOML-Fehler: ")) << *bad_toml;
  const fs::path jsonc = home.write(".config/tool/config.jsonc", "{ \"a\": ");
  const auto bad_jsonc = verify_written_file(jsonc);
  ASSERT_TRUE(bad_jsonc);
  EXPECT_TRUE(bad_jsonc->starts_with(jsonc.string() + ": ")) << *bad_jsonc;
  EXPECT_EQ(verify_written_file(home.write(".config/tool/x.json", "\xff")), (home.config() / "tool/x.json").string() + ": not valid UTF-8 text");
  EXPECT_FALSE(verify_written_file(home.write(".config/tool/ok.jsonc", "{ // fine\n}")));
  EXPECT_FALSE(verify_written_file(home.write(".config/tool/any.conf", "[[[")));
}

TEST_F(WriteChecks, WrittenFetchConfigurationsAreTestRun) {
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
    fs::remove(log);
    home.set_env("FAKE_LOG", log.string());
    const auto failure = verify_written_file(path);
    if (c.failure) EXPECT_EQ(failure, path.string() + ": " + *c.failure);
    else EXPECT_FALSE(failure) << *failure;
    const bool ran = fs::exists(log) && test::read_file(log).find("--show-errors true") != std::string::npos;
    EXPECT_EQ(ran, c.runs) << c.file << " " << c.text;
  }
  {
    test::LanguageScope german{false};
    const fs::path path = home.config() / "fastfetch/config.jsonc";
    home.write(".config/fastfetch/config.jsonc", "{}\n");
    home.set_env("FAKE_FASTFETCH_STDERR", "Error: x\n");
    EXPECT_EQ(verify_written_file(path), path.string() + ": Fastfetch meldet Fehler: Error: x");
  }
  // Without fastfetch the file is only parsed.
  home.set_env("PATH", (home.root() / "empty-bin").string());
  EXPECT_FALSE(verify_written_file(home.config() / "fastfetch/config.jsonc"));
}

}  // namespace
}  // namespace zarnwick::apply
