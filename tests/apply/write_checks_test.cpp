// The checks around the apply's write: generated TOML and JSONC refused before anything is
// written (telling whether the file was broken already), the two renderings compared, the
// target list.

#include <gtest/gtest.h>

#include "apply/write_checks.hpp"
#include "lib/lang_guard.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
using test::error_of;

// Builds the state a file should end up in. Hash and hex text are made from the same content, so
// they agree with each other.
lib::SavedPath desired(const fs::path& p, std::string_view content) {
  return {p, lib::SavedRegular{lib::sha256_hex(content), 0644, lib::to_hex(content)}};
}

class WriteChecks : public testing::Test {
 protected:
  test::TempHome home;
  // Holds the language at English for the whole test, because the messages are compared word for
  // word.
  test::LanguageScope english_{true};
};

TEST_F(WriteChecks, WouldLeaveOrEvenBefore) {
  struct Case {
    const char* name;
    const char* kind;
    std::string generated;
    std::optional<std::string> on_disk;  // nullopt: no file
    bool even_before;
  };
  // The generated text is broken in each row; what was on disk decides the wording. Broken before
  // means the file is to blame, while a valid or absent one means the change is.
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
    // Three rows share starship.toml. Without this, the row with no file would find the "[broken"
    // text of the row before and get the other message.
    fs::remove(p);
    if (c.on_disk) home.write(fs::path(".config/t") / c.name, *c.on_disk);
    // A valid file goes first, so the check has to get past it and name the second one.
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
  // A .conf file isn't parsed, so text that would be broken TOML passes.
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

  // Five copies of the plan, each with one difference: file content, reload, target path, a
  // missing component, and the way of writing. The last keeps the text "echo hi" and still has to
  // count as changed.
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
  // kitty is listed twice but its paths appear once, in the order first met. Its single
  // IncludeManaged entry gives two: the user's kitty.conf and the included zarnwick.conf.
  EXPECT_EQ(collect_target_path_texts({kitty, bash, kitty}),
            (std::vector<std::string>{"/h/.config/kitty/kitty.conf", "/h/.config/kitty/zarnwick.conf", "/h/.bashrc"}));
}

}  // namespace
}  // namespace zarnwick::apply
