#include "adapters/shells/posix.hpp"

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

ShellSituationColors all_situations() {
  return ShellSituationColors{"#121212",
                              "#dcdcdc",
                              SituationColorPair{"#440000", "#FFFFFF"},
                              SituationColorPair{std::nullopt, "#00ff00"},
                              SituationColorPair{"#001133", "#aabbcc"},
                              SituationColorPair{"#330000", std::nullopt}};
}

// The requests the golden files were written for.
std::map<std::string, ShellApplyRequest> golden_requests(const std::string& shell) {
  std::map<std::string, ShellApplyRequest> out;
  ShellApplyRequest r;
  r.shell_id = shell;

  auto worked = r;
  worked.aliases = {{"ll", "ls -la"}};
  worked.env_vars = {{"EDITOR", "nvim"}};
  worked.tool_integrations = {"fastfetch"};
  worked.prompt_hook = "starship";
  out["worked_example"] = worked;

  auto full = r;
  full.aliases = {{"ll", "ls -la"}, {"Zz", "echo 'hi' \\ $(date)"}};
  full.env_vars = {{"EDITOR", "nvim"}, {"A_1", "x y $(touch /tmp/zw-pwned) `id`"}};
  full.tool_integrations = {"fastfetch", "fastfetch-alias"};
  full.prompt_hook = "starship";
  full.situation_colors = all_situations();
  out["full"] = full;

  auto animation = r;
  animation.tool_integrations = {"fastfetch"};
  animation.prompt_hook = "starship";
  animation.animation_player = "/home/u/.local/share/zarnwick/animation/play.sh";
  out["animation"] = animation;

  auto alias_only = r;
  alias_only.tool_integrations = {"fastfetch-alias"};
  out["alias_only"] = alias_only;

  auto ssh_only = r;
  ssh_only.prompt_hook = "oh-my-posh";
  ssh_only.situation_colors =
      ShellSituationColors{"#121212", "#dcdcdc", std::nullopt, SituationColorPair{"#102030", std::nullopt},
                           SituationColorPair{}, std::nullopt};
  out["ssh_only"] = ssh_only;
  return out;
}

class PosixBlock : public ::testing::TestWithParam<PosixShell> {
 protected:
  std::string id() const { return GetParam() == PosixShell::Bash ? "bash" : "zsh"; }
  std::string start_name() const { return GetParam() == PosixShell::Bash ? ".bashrc" : ".zshrc"; }
  std::shared_ptr<const ShellAdapter> adapter(const Path& home) const {
    StartFileAdapterData data{home / start_name()};
    return GetParam() == PosixShell::Bash ? make_bash_adapter(data) : make_zsh_adapter(data);
  }
};

TEST_P(PosixBlock, RendersTheGoldenBodies) {
  for (const auto& [name, request] : golden_requests(id())) {
    auto body = render_posix_block(GetParam(), request);
    ASSERT_TRUE(body) << name;
    EXPECT_EQ(*body, golden(id() + "_" + name + ".sh")) << name;
  }
}

TEST_P(PosixBlock, PiecesSwitchedByTheRequest) {
  ShellApplyRequest r;
  r.shell_id = id();
  const std::string header = GetParam() == PosixShell::Bash ? "# Zarnwick Bash Config\n" : "# Zarnwick Zsh Config\n";
  EXPECT_EQ(render_posix_block(GetParam(), r).value(), header);

  // Situations without any colour give no section and no interactive branch.
  r.situation_colors = ShellSituationColors{"#000000", "#ffffff", SituationColorPair{}, std::nullopt,
                                            SituationColorPair{}, std::nullopt};
  r.options["ignored"] = true;
  r.unmanaged_text = "ignored";
  EXPECT_EQ(render_posix_block(GetParam(), r).value(), header);

  // Aliases and exports sorted by bytes, each value quoted once.
  r.aliases = {{"b", "it's"}, {"B", "x"}};
  r.env_vars = {{"a", "1"}, {"Z", "2"}};
  EXPECT_EQ(render_posix_block(GetParam(), r).value(),
            header + "alias B='x'\nalias b='it'\\''s'\nexport Z='2'\nexport a='1'\n");
}

TEST_P(PosixBlock, RefusesAnInvalidRequestWithTheFindings) {
  LanguageGuard english(true);
  ShellApplyRequest r;
  r.shell_id = " ";
  r.aliases["ll"] = "ls\n";
  auto body = render_posix_block(GetParam(), r);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), lib::AppErrorKind::ValidationFailed);
  const std::string prefix = GetParam() == PosixShell::Bash ? "Bash validation failed: [" : "Zsh validation failed: [";
  EXPECT_EQ(body.error().text().rfind(prefix, 0), 0u) << body.error().text();
  EXPECT_NE(body.error().text().find("field: Some(\"shell_id\")"), std::string::npos) << body.error().text();
  EXPECT_NE(body.error().text().find("field: Some(\"aliases.ll\")"), std::string::npos);
}

TEST_P(PosixBlock, AdapterOperations) {
  test::TempHome home;
  auto a = adapter(home.home());
  EXPECT_EQ(a->adapter_id(), id());
  EXPECT_EQ(a->adapter_display_name(), GetParam() == PosixShell::Bash ? "GNU Bash" : "Zsh");
  EXPECT_EQ(a->shell_block_target(), IntegrationTarget(ManagedBlockTarget{home.home() / start_name(), "#"}));
  EXPECT_EQ(a->shell_prompt_init_line("starship"), "eval \"$(starship init " + id() + ")\"");
  EXPECT_EQ(a->shell_prompt_init_line("Starship"), std::nullopt);
  EXPECT_EQ(a->shell_export_line("A", "it's"), "export A='it'\\''s'");
  EXPECT_EQ(a->shell_files(), std::vector<Path>{home.home() / start_name()});

  LanguageGuard german(false);
  auto worked = golden_requests(id()).at("worked_example");
  auto plan = a->shell_render_block(worked);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->files.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
  EXPECT_EQ(plan->files[0].target, home.home() / start_name());
  EXPECT_EQ(plan->files[0].description, "Zarnwick-Block in ~/" + start_name() + " aktualisieren");
  EXPECT_EQ(plan->files[0].desired,
            ManagedEdit(managed::ManagedBlock{golden(id() + "_worked_example.sh"), "#"}));

  // Writing creates the folder and keeps an existing file's mode.
  ASSERT_TRUE(a->shell_write_file("one\n"));
  std::filesystem::permissions(home.home() / start_name(), std::filesystem::perms(0640));
  ASSERT_TRUE(a->shell_write_file("two\n"));
  EXPECT_EQ(test::read_file(home.home() / start_name()), "two\n");
  EXPECT_EQ(std::filesystem::status(home.home() / start_name()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
}

TEST_P(PosixBlock, UnknownHomeIsRefusedBeforeAnythingHappens) {
  test::TempHome home;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(home.root());
  write_text(home.root() / "~" / start_name(), "alias x='y'\n");  // what a relative path would find
  StartFileAdapterData data{Path("~") / start_name()};
  auto a = GetParam() == PosixShell::Bash ? make_bash_adapter(data) : make_zsh_adapter(data);

  auto read = a->shell_read_current();
  auto plan = a->shell_render_block(golden_requests(id()).at("worked_example"));
  auto write = a->shell_write_file("x");
  std::filesystem::current_path(cwd);

  for (const auto* error : {read ? nullptr : &read.error(), plan ? nullptr : &plan.error(),
                            write ? nullptr : &write.error()}) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), lib::AppErrorKind::Internal);
  }
  EXPECT_EQ(test::read_file(home.root() / "~" / start_name()), "alias x='y'\n");
}

TEST_P(PosixBlock, ReadsTheStartFile) {
  test::TempHome home;
  auto a = adapter(home.home());
  EXPECT_EQ(a->shell_read_current().value(), std::nullopt);

  // Without markers nothing is interpreted.
  write_text(home.home() / start_name(), "alias ll='ls'\nexport A=1\n");
  auto plain = a->shell_read_current().value();
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->aliases.empty());
  EXPECT_EQ(plain->unmanaged_text, "alias ll='ls'\nexport A=1\n");
  EXPECT_EQ(plain->config_path, home.home() / start_name());

  // The older fastfetch alias form, exports that cannot be read safely, legacy markers, CRLF.
  const std::string body =
      "alias fastfetch='\"${ZARNWICK_FETCH_BIN:-$HOME/.local/bin/zarnwick-fetch}\"'\r\n"
      "alias gs='git status'\r\n"
      "export OK=\"plain text\"\r\n"
      "export DOLLAR=\"$HOME/x\"\r\n"
      "export BARE=a;b\r\n"
      "    starship init " + id() + "\r\n";
  write_text(home.home() / start_name(),
             "before\r\n# >>> MIREVANE MANAGED BLOCK >>>\r\n# DO NOT EDIT THIS BLOCK MANUALLY.\r\n" + body +
                 "# <<< MIREVANE MANAGED BLOCK <<<\r\nafter\r\n");
  auto read = a->shell_read_current().value();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->tool_integrations, std::vector<std::string>{"fastfetch-alias"});
  EXPECT_EQ(read->aliases, (std::map<std::string, std::string>{{"gs", "git status"}}));
  EXPECT_EQ(read->env_vars, (std::map<std::string, std::string>{{"OK", "plain text"}}));
  EXPECT_EQ(read->prompt_hook, "starship");
  EXPECT_FALSE(read->situation_colors);
}

TEST_P(PosixBlock, RenderedBlockReadsBackToTheRequest) {
  auto requests = golden_requests(id());
  auto animation = requests.at("animation");
  animation.tool_integrations = {"fastfetch-alias"};  // the launcher gives way to the player
  animation.aliases = {{"q", "it's \"x\" $(y) \\"}, {"ll", "ls -la"}};
  animation.env_vars = {{"E", "a'b"}, {"F", ""}};
  auto fetch = requests.at("full");
  fetch.situation_colors.reset();  // not read back
  for (auto request : {animation, fetch, requests.at("alias_only")}) {
    test::TempHome home;
    auto a = adapter(home.home());
    auto plan = a->shell_render_block(request);
    ASSERT_TRUE(plan);
    const auto& block = std::get<managed::ManagedBlock>(plan->files[0].desired);
    auto text = managed::upsert_managed_block("# mine\n", "#", block.body);
    ASSERT_TRUE(text);
    write_text(home.home() / start_name(), *text);
    auto read = a->shell_read_current().value();
    ASSERT_TRUE(read);
    request.config_path = home.home() / start_name();
    auto split = managed::split_at_managed_block(*text, "#");
    request.unmanaged_text = split->before + split->after;
    EXPECT_EQ(*read, request);
  }
}

TEST_P(PosixBlock, EveryBodyParsesAlsoWithHostileValues) {
  const std::string shell = id();
  if (testing::program(shell).empty()) GTEST_SKIP() << shell << " is not installed";
  ASSERT_NE(syntax_errors(shell, "if then\n"), "");  // the check itself sees faults
  for (const auto& [name, request] : golden_requests(shell))
    EXPECT_EQ(syntax_errors(shell, *managed::upsert_managed_block("", "#", *render_posix_block(GetParam(), request))), "")
        << name;

  ShellApplyRequest hostile = golden_requests(shell).at("full");
  int n = 0;
  for (const auto& value : testing::hostile_values()) {
    hostile.aliases["h" + std::to_string(n)] = value;
    hostile.env_vars["H" + std::to_string(n++)] = value;
  }
  hostile.animation_player = "/tmp/it's $(touch pwned) `x` \\/play.sh";
  auto body = render_posix_block(GetParam(), hostile);
  ASSERT_TRUE(body) << body.error().text();
  EXPECT_EQ(syntax_errors(shell, *body), "");

  // Refused rather than written: a line feed in a value, a name that is code.
  for (auto change : std::vector<std::function<void(ShellApplyRequest&)>>{
           [](auto& r) { r.aliases["x"] = "a\ntouch pwned"; },
           [](auto& r) { r.env_vars["A;touch pwned;B"] = "x"; },
           [](auto& r) { r.aliases["x$(id)"] = "y"; },
           [](auto& r) { r.animation_player = "/tmp/\n/play.sh"; },
       }) {
    ShellApplyRequest bad = golden_requests(shell).at("worked_example");
    change(bad);
    EXPECT_FALSE(render_posix_block(GetParam(), bad));
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, PosixBlock, ::testing::Values(PosixShell::Bash, PosixShell::Zsh),
                         [](const auto& info) { return info.param == PosixShell::Bash ? "bash" : "zsh"; });

}  // namespace
}  // namespace zarnwick::adapters::shells
