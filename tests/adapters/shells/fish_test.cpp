#include "adapters/shells/fish.hpp"

#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/shells/shell_rules.hpp"
#include "adapters/shells/shell_test_support.hpp"

namespace zarnwick::adapters::shells {
namespace {

using testing::golden;
using testing::LanguageGuard;
using testing::syntax_errors;
using testing::write_text;

std::map<std::string, ShellApplyRequest> golden_requests() {
  std::map<std::string, ShellApplyRequest> out;
  ShellApplyRequest r;
  r.shell_id = "fish";
  out["minimal"] = r;

  auto full = r;
  full.aliases = {{"ll", "ls -la"}, {"Zz", "echo 'it''s' \\ $(date)"}, {"dash", "-n foo"}, {"fastfetch", "neofetch"}};
  full.env_vars = {{"EDITOR", "nvim"}, {"A_1", "x y $(touch /tmp/zw-pwned) \\' `id`"}};
  full.tool_integrations = {"fastfetch"};
  full.prompt_hook = "starship";
  full.situation_colors = ShellSituationColors{"#121212",
                                               "#dcdcdc",
                                               SituationColorPair{"#440000", "#FFFFFF"},
                                               SituationColorPair{std::nullopt, "#00ff00"},
                                               SituationColorPair{"#001133", "#aabbcc"},
                                               SituationColorPair{"#330000", std::nullopt}};
  out["full"] = full;

  auto animation = r;
  animation.tool_integrations = {"fastfetch"};
  animation.prompt_hook = "starship";
  animation.options["zarnwick_prompt_transient"] = false;
  animation.animation_player = "/home/u/it's/play.sh";
  out["animation"] = animation;

  auto alias_only = r;
  alias_only.tool_integrations = {"fastfetch-alias"};
  alias_only.situation_colors = ShellSituationColors{"#121212", "#dcdcdc", std::nullopt, std::nullopt,
                                                     SituationColorPair{std::nullopt, "#ABCDEF"}, std::nullopt};
  out["alias_only"] = alias_only;
  return out;
}

TEST(FishBlock, RendersTheGoldenBodies) {
  for (const auto& [name, request] : golden_requests()) {
    auto body = render_fish_block(request);
    ASSERT_TRUE(body) << name;
    EXPECT_EQ(*body, golden("fish_" + name + ".fish")) << name;
  }
}

TEST(FishBlock, SwitchesAndQuoting) {
  ShellApplyRequest r;
  r.shell_id = "fish";
  EXPECT_EQ(fish_quote("a\\b'c"), "'a\\\\b\\'c'");

  // The transient prompt stays on unless switched off with the boolean false.
  r.prompt_hook = "eval (starship init fish)";
  for (auto [value, on] : std::vector<std::pair<Json, bool>>{{Json(true), true}, {Json("false"), true}, {Json(false), false}}) {
    r.options["zarnwick_prompt_transient"] = value;
    EXPECT_EQ(render_fish_block(r)->find("enable_transience") != std::string::npos, on) << value.dump();
  }
  r.options.clear();
  r.prompt_hook = "oh-my-posh";
  auto other = render_fish_block(r).value();
  EXPECT_NE(other.find("# Zarnwick Per-Terminal Override Detection"), std::string::npos);
  EXPECT_EQ(other.find("# Starship Prompt"), std::string::npos);

  // With error and ssh styles the ssh branch is an "else if".
  r.situation_colors = ShellSituationColors{"#000000", "#ffffff", std::nullopt, SituationColorPair{"#111111", {}},
                                            std::nullopt, SituationColorPair{{}, "#222222"}};
  auto body = render_fish_block(r).value();
  EXPECT_NE(body.find("        if test $rc -ne 0\n            set st error\n            set bg \"#000000\"\n"
                      "            set fg \"#222222\"\n        else if set -q SSH_CONNECTION"),
            std::string::npos);
  r.situation_colors = ShellSituationColors{"#000000", "#ffffff", SituationColorPair{}, {}, {}, {}};
  EXPECT_EQ(render_fish_block(r)->find("situation"), std::string::npos);
}

TEST(FishBlock, AdapterPlanRemovesOlderFilesAndRefusesARelativeFolder) {
  LanguageGuard english(true);
  test::TempHome home;
  const Path folder = home.config() / "fish";
  auto a = make_fish_adapter(FishAdapterData{folder, true});
  EXPECT_EQ(a->adapter_id(), "fish");
  EXPECT_EQ(a->adapter_display_name(), "Fish Shell");
  EXPECT_EQ(a->shell_block_target(), IntegrationTarget(ManagedBlockTarget{folder / "config.fish", "#"}));
  EXPECT_EQ(a->shell_files(), (std::vector<Path>{folder / "config.fish", folder / "conf.d/zarnwick.fish",
                                                 folder / "conf.d/mirevane.fish"}));
  EXPECT_EQ(a->shell_export_line("A", "it's"), "set -gx A 'it\\'s'");
  EXPECT_EQ(a->shell_prompt_init_line("starship")->size(), 122u);
  EXPECT_EQ(a->shell_prompt_init_line("zoxide"), std::nullopt);
  ShellApplyRequest unsafe = golden_requests().at("minimal");
  unsafe.aliases["x"] = "true; end";
  const Issues issues = a->shell_validate(unsafe);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].field, "aliases.x");
  EXPECT_EQ(issues[0].message,
            "Unsafe Fish alias value for 'x': unmatched 'end' keyword would break out of the Fish alias function");

  auto plan = a->shell_render_block(golden_requests().at("minimal")).value();
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_EQ(plan.files[0].description, "Update Zarnwick managed block in config.fish");
  EXPECT_EQ(plan.files[0].desired, ManagedEdit(managed::ManagedBlock{golden("fish_minimal.fish"), "#"}));

  write_text(folder / "conf.d/zarnwick.fish", "set -gx A 1\n");
  plan = a->shell_render_block(golden_requests().at("minimal")).value();
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[1].target, folder / "conf.d/zarnwick.fish");
  EXPECT_EQ(plan.files[1].desired, ManagedEdit(managed::Remove{}));
  EXPECT_EQ(plan.files[1].description, "Remove legacy conf.d Fish file superseded by config.fish managed block");

  ASSERT_TRUE(a->shell_write_file("x\n"));
  EXPECT_EQ(test::read_file(folder / "config.fish"), "x\n");

  auto relative = make_fish_adapter(FishAdapterData{Path(".config/fish"), false});
  EXPECT_EQ(relative->shell_render_block(golden_requests().at("minimal")).error().kind(), lib::AppErrorKind::Internal);
  EXPECT_EQ(relative->shell_read_current().error().kind(), lib::AppErrorKind::Internal);
  EXPECT_EQ(relative->shell_write_file("x").error().kind(), lib::AppErrorKind::Internal);
}

TEST(FishBlock, RefusalJoinsTheMessages) {
  LanguageGuard english(true);
  ShellApplyRequest r;
  r.shell_id = "";
  r.aliases["x"] = "true; end";
  auto body = render_fish_block(r);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(body.error().text(),
            "Fish configuration validation failed: Shell identifier cannot be empty, Unsafe Fish alias value for 'x': "
            "unmatched 'end' keyword would break out of the Fish alias function");
}

// Values checked against fish itself: whatever the check lets through must not run a command
// when fish defines the alias.
TEST(FishAliasCheck, AcceptsPlainCommandsAndRefusesEveryWayOut) {
  LanguageGuard english(true);
  const std::vector<std::string> accepted = {
      "ls -la",
      "echo end",
      "echo 'end'",
      "git log --oneline | head",
      "if test -d .git; git status; end",
      "begin; echo a; end",
      "for f in *; echo $f; end",
      "echo (date +%s)",
      "echo \"$(pwd)\"",
      "command ls -la",
      "cd ..; and ls",
      "echo a 2>&1",
      "echo foo\\ bar",
      "switch x; case end; echo c; end",
      "if true; echo a; else if false; echo b; end",
  };
  for (const auto& v : accepted) EXPECT_EQ(fish_alias_breakout_reason(v), std::nullopt) << v;

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"if true", "unbalanced Fish block keywords in alias value"},
      {"true; end", "unmatched 'end' keyword would break out of the Fish alias function"},
      {"true; e'n'd; touch pwned; function x", "unmatched 'end' keyword would break out of the Fish alias function"},
      {"true; \"end\"; touch pwned; function x", "unmatched 'end' keyword would break out of the Fish alias function"},
      {"true; \\x65nd; touch pwned; function x", "escaped command word in Fish alias value could hide a block keyword"},
      {"command if; end; touch pwned; begin; command end", "Fish block keyword in an unusual position in alias value"},
      {"begin end; end; touch pwned; if begin; true; end; true",
       "unmatched 'end' keyword would break out of the Fish alias function"},
      {"echo {x; begin }; end; touch pwned; begin; true; echo {y; end }", "unquoted braces in Fish alias value"},
      {"echo \"$(echo '\"')\"; end; touch pwned; begin; true",
       "unmatched 'end' keyword would break out of the Fish alias function"},
      {"true; end>/dev/null; touch pwned; function x", "Fish block keyword in an unusual position in alias value"},
      {"true\nend\ntouch pwned\nfunction x", "unmatched 'end' keyword would break out of the Fish alias function"},
      {"x\rbegin; end; touch pwned; begin; x\rend", "control characters in Fish alias value"},
      {"echo (true; end)", "unmatched 'end' keyword would break out of the Fish alias function"},
      {"echo )", "unbalanced parentheses in Fish alias value"},
      {"echo " + std::string(100000, '('), "unbalanced parentheses in Fish alias value"},
  };
  for (const auto& [v, reason] : refused) EXPECT_EQ(fish_alias_breakout_reason(v), reason) << v;

  if (testing::program("fish").empty()) GTEST_SKIP() << "fish is not installed";
  test::TempHome home;
  std::vector<std::string> all = accepted;
  for (const auto& v : testing::hostile_values())
    if (!fish_alias_breakout_reason(v) && v.find_first_of("\n\r") == std::string::npos && !v.empty()) all.push_back(v);
  for (const auto& v : all) {
    std::filesystem::remove(home.home() / "pwned");
    const std::string script = "cd " + fish_quote(home.home().string()) + "; alias zz " + fish_quote(v);
    auto run = system::process::run_captured(testing::program("fish"), {"--no-config", "-c", script},
                                             {{"HOME", home.home().string()}}, 1 << 16, std::chrono::seconds(20));
    ASSERT_TRUE(run) << v;
    EXPECT_FALSE(std::filesystem::exists(home.home() / "pwned")) << v;
  }
}

TEST(FishAliasCheck, TheRefusedBreakoutsWouldRunInFish) {
  // Shows that these values are real escapes, so refusing them is not over-cautious.
  if (testing::program("fish").empty()) GTEST_SKIP() << "fish is not installed";
  test::TempHome home;
  for (std::string v : {"true; e'n'd; touch pwned; function x", "command if; end; touch pwned; begin; command end",
                        "begin end; end; touch pwned; if begin; true; end; true",
                        "echo {x; begin }; end; touch pwned; begin; true; echo {y; end }",
                        "echo \"$(echo '\"')\"; end; touch pwned; begin; true"}) {
    std::filesystem::remove(home.home() / "pwned");
    const std::string script = "cd " + fish_quote(home.home().string()) + "; alias zz " + fish_quote(v);
    auto run = system::process::run_captured(testing::program("fish"), {"--no-config", "-c", script},
                                             {{"HOME", home.home().string()}}, 1 << 16, std::chrono::seconds(20));
    ASSERT_TRUE(run);
    EXPECT_TRUE(std::filesystem::exists(home.home() / "pwned")) << v;
  }
}

TEST(FishBlock, EveryBodyParsesAlsoWithHostileValues) {
  if (testing::program("fish").empty()) GTEST_SKIP() << "fish is not installed";
  ASSERT_NE(syntax_errors("fish", "if true\n"), "");
  for (const auto& [name, request] : golden_requests())
    EXPECT_EQ(syntax_errors("fish", *managed::upsert_managed_block("", "#", *render_fish_block(request))), "") << name;

  ShellApplyRequest hostile = golden_requests().at("full");
  int n = 0;
  for (const auto& value : testing::hostile_values()) {
    hostile.env_vars["H" + std::to_string(n)] = value;
    if (!fish_alias_breakout_reason(value)) hostile.aliases["h" + std::to_string(n)] = value;
    ++n;
  }
  hostile.animation_player = "/tmp/it's $(touch pwned) (x) \\/play.sh";
  auto body = render_fish_block(hostile);
  ASSERT_TRUE(body) << body.error().text();
  EXPECT_EQ(syntax_errors("fish", *body), "");
}

TEST(FishRead, FilesAndPrecedence) {
  test::TempHome home;
  const Path folder = home.config() / "fish";
  EXPECT_EQ(fish_read_current(folder, false).value(), std::nullopt);

  // Only the legacy conf.d file.
  write_text(folder / "conf.d/mirevane.fish", "alias -- ll 'ls -la'\nalias la=ls\nset -gx EDITOR nvim\n");
  auto legacy = fish_read_current(folder, false).value();
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->config_path, folder / "config.fish");
  EXPECT_EQ(legacy->unmanaged_text, "");
  EXPECT_EQ(legacy->aliases, (std::map<std::string, std::string>{{"la", "ls"}, {"ll", "ls -la"}}));
  EXPECT_EQ(legacy->env_vars, (std::map<std::string, std::string>{{"EDITOR", "nvim"}}));

  // Both conf.d files: only the current one is read; it wins over the config.fish block.
  write_text(folder / "conf.d/zarnwick.fish", "alias g 'git'\n");
  write_text(folder / "config.fish",
             "set -gx MINE 1\n# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\n"
             "alias g 'old'\nset -gx TWO a b\nset -gx DOLLAR \"$HOME\"\nset -Ux U 1\n# alias c 'x'\n"
             "# <<< ZARNWICK MANAGED BLOCK <<<\nafter\n");
  auto both = fish_read_current(folder, false).value();
  ASSERT_TRUE(both);
  EXPECT_EQ(both->aliases, (std::map<std::string, std::string>{{"g", "git"}}));
  EXPECT_TRUE(both->env_vars.empty());
  EXPECT_EQ(both->unmanaged_text, "set -gx MINE 1\n\nafter\n");

  // config.fish without a block: the adapter ignores its lines, the import reads them.
  std::filesystem::remove_all(folder / "conf.d");
  write_text(folder / "config.fish", "alias ll 'ls -l'\n");
  EXPECT_TRUE(fish_read_current(folder, false).value()->aliases.empty());
  EXPECT_EQ(fish_read_current(folder, false).value()->unmanaged_text, "alias ll 'ls -l'\n");
  EXPECT_EQ(fish_read_current(folder, true).value()->aliases.at("ll"), "ls -l");
}

TEST(FishRead, Words) {
  EXPECT_EQ(unquote_fish_single("'a\\'b'"), "a'b");
  EXPECT_EQ(unquote_fish_single("'a\\x'"), "a\\x");
  EXPECT_EQ(unquote_fish_single("'a\\\\'"), "a\\");
  EXPECT_EQ(unquote_fish_single("'a'b"), std::nullopt);
  EXPECT_EQ(unquote_fish_single("'a\\"), std::nullopt);
  EXPECT_EQ(decode_fish_value(R"("a\"b\$c\\d\`e")"), "a\"b$c\\d\\`e");
  for (std::string v : {"", "it's", "a\\b", "\\'", "$(x) `y`"}) EXPECT_EQ(unquote_fish_single(fish_quote(v)), v) << v;
}

TEST(FishRead, RenderedBlockReadsBackToTheRequest) {
  auto full = golden_requests().at("full");
  full.situation_colors.reset();
  full.aliases.erase("fastfetch");  // left out while the wrapper is on
  full.tool_integrations = {"fastfetch-alias", "fastfetch"};
  auto animation = golden_requests().at("animation");
  animation.tool_integrations = {"fastfetch-alias"};
  animation.options.clear();
  animation.aliases = {{"q", "printf '%s' \"$x\" \\"}};
  animation.env_vars = {{"E", ""}};
  for (auto request : {full, animation}) {
    test::TempHome home;
    const Path folder = home.config() / "fish";
    auto a = make_fish_adapter(FishAdapterData{folder, false});
    auto plan = a->shell_render_block(request).value();
    auto text = managed::upsert_managed_block("set -g mine 1\n", "#",
                                              std::get<managed::ManagedBlock>(plan.files[0].desired).body);
    write_text(folder / "config.fish", *text);
    auto read = a->shell_read_current().value();
    ASSERT_TRUE(read);
    auto split = managed::split_at_managed_block(*text, "#");
    request.config_path = folder / "config.fish";
    request.unmanaged_text = split->before + "\n" + split->after;
    EXPECT_EQ(*read, request);
  }
}

}  // namespace
}  // namespace zarnwick::adapters::shells
