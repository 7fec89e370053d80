/*
 * Checks whether the current shell is found to start fastfetch, with three possible answers: true,
 * false, or unset when there is no start file to judge. Each case builds a temporary home, sets
 * SHELL and sometimes PATH, and then writes a start file. Managed blocks come from the real shell
 * adapters, so detection is tested against the text they render. The environment has to be in
 * place before detection runs.
 */
#include "workbench/view/view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::workbench::view {
namespace {

namespace fs = std::filesystem;

// The current shell's managed block, rendered by its own adapter.
void write_shell_block(std::string_view shell, std::vector<std::string> integrations) {
  // An ASSERT in this helper ends only the helper, not the calling test, which then goes on to its
  // own check.
  const auto registry = adapters::build_adapter_registry();
  for (const auto& a : registry.shells) {
    if (a->adapter_id() != shell) continue;
    adapters::ShellApplyRequest r;
    r.shell_id = std::string(shell);
    r.tool_integrations = std::move(integrations);
    auto plan = a->shell_render_block(r);
    ASSERT_TRUE(plan);
    const auto& block = std::get<adapters::managed::ManagedBlock>(plan->files.at(0).desired);
    // The block is added to a file that already holds a line of the user's, so detection has to
    // find it among other content.
    auto text = adapters::managed::upsert_managed_block("# mine\n", "#", block.body);
    ASSERT_TRUE(text);
    fs::create_directories(plan->files[0].target.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // detection reads it.
    std::ofstream(plan->files[0].target) << *text;
    return;
  }
  FAIL() << "no adapter for " << shell;
}

TEST(DetectCurrentShell, Cases) {
  struct Case {
    std::string name;
    std::string shell_env;
    std::vector<std::string> path_programs;  // nothing: the usual PATH
    std::optional<std::pair<std::string, std::vector<std::string>>> block;
    std::optional<bool> expected;
    std::string raw_file;  // a start file without a block
  };
  const Case cases[] = {
      {"zsh starting fastfetch", "/usr/bin/zsh", {}, std::pair{std::string("zsh"), std::vector<std::string>{"fastfetch"}}, true, ""},
      {"the alias alone is no start", "/usr/bin/zsh", {},
       std::pair{std::string("zsh"), std::vector<std::string>{"fastfetch-alias"}}, false, ""},
      {"both", "/bin/bash", {}, std::pair{std::string("bash"), std::vector<std::string>{"fastfetch-alias", "fastfetch"}},
       true, ""},
      {"a start file without our block", "/bin/bash", {}, std::nullopt, false, ".bashrc"},
      {"no start file", "/bin/bash", {}, std::nullopt, std::nullopt, ""},
      {"another shell's block does not count", "/bin/bash", {},
       std::pair{std::string("zsh"), std::vector<std::string>{"fastfetch"}}, std::nullopt, ""},
      {"a shell without adapter", "/usr/bin/dash", {}, std::pair{std::string("bash"), std::vector<std::string>{"fastfetch"}},
       std::nullopt, ""},
      {"no SHELL: the first installed shell", "", {"zsh"},
       std::pair{std::string("zsh"), std::vector<std::string>{"fastfetch"}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case keeps one case's start file from deciding the next.
    test::TempHome home;
    home.set_env("SHELL", c.shell_env);
    if (!c.path_programs.empty()) {
      const fs::path bin = home.root() / "only-bin";
      fs::create_directories(bin);
      // PATH will hold only these links, which makes zsh the first installed shell whatever else
      // the machine has.
      for (const auto& p : c.path_programs) fs::create_symlink(fs::path("/usr/bin") / p, bin / p);
      home.set_env("PATH", bin.string());
    }
    if (c.block) write_shell_block(c.block->first, c.block->second);
    // The file does contain a bare fastfetch line, yet the expected answer is false: only the
    // managed block counts.
    if (!c.raw_file.empty()) home.write(c.raw_file, "alias ll='ls -l'\nfastfetch\n");
    EXPECT_EQ(detect_current_shell(), c.expected);
  }
}

TEST(DetectCurrentShell, AnUnreadableConfigurationIsUnset) {
  test::TempHome home;
  home.set_env("SHELL", "/bin/bash");
  // A directory in place of .bashrc exists but cannot be read as a file. The answer must be unset,
  // not false, which would claim a readable file without the block.
  fs::create_directories(home.home() / ".bashrc");
  EXPECT_EQ(detect_current_shell(), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::workbench::view
