#pragma once
// Helpers for the shell adapter tests: golden files, syntax checks with the real shells and
// interactive runs inside a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/managed/managed_block.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::shells::testing {

// Sets the message language for one test.
struct LanguageGuard {
  bool saved = lib::ui_language_english.load();
  explicit LanguageGuard(bool english) { lib::ui_language_english = english; }
  ~LanguageGuard() { lib::ui_language_english = saved; }
};

inline std::string golden(const std::string& name) {
  return test::read_file(test::source_dir() / "tests/adapters/shells/golden" / name);
}

inline void write_text(const std::filesystem::path& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable)
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// The program's path, or empty when it is not installed.
inline std::string program(const std::string& name) { return system::process::find_executable(name).value_or(""); }

// The shell's syntax verdict on `text` as a whole start file: empty when it parses.
inline std::string syntax_errors(const std::string& shell, const std::string& text) {
  const auto dir = std::filesystem::temp_directory_path() / ("zw-shell-syntax-" + std::to_string(::getpid()));
  const auto file = dir / ("start." + shell);
  write_text(file, text);
  std::vector<std::string> args = shell == "fish" ? std::vector<std::string>{"--no-execute", file.string()}
                                                  : std::vector<std::string>{"-n", file.string()};
  auto run = system::process::run_captured(program(shell), args, {}, 1 << 20, std::chrono::seconds(20));
  std::filesystem::remove_all(dir);
  if (!run) return "could not run " + shell;
  if (!run->success) return run->stderr_text.empty() ? "failed" : run->stderr_text;
  return "";
}

// Runs `command` (e.g. "bash -i -c '...'") inside a pseudo-terminal; the combined output.
inline std::string run_in_pty(const std::string& command, const system::process::EnvList& env) {
  auto run = system::process::run_captured(program("script"), {"-qec", command, "/dev/null"}, env, 1 << 20,
                                           std::chrono::seconds(30));
  if (!run) return "<run failed: " + system::process::describe_run_failure(run.error()) + ">";
  return run->stdout_text + run->stderr_text;
}

inline int count_lines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);)
    if (l == line) ++n;
  return n;
}

// Values that would run a command or end a word if they reached the shell text unquoted.
inline const std::vector<std::string>& hostile_values() {
  static const std::vector<std::string> values = {
      "it's",       "back\\slash\\",  "-n",           "$(touch \"$HOME/pwned\")", "`touch \"$HOME/pwned\"`",
      "a\"b",       "'; touch \"$HOME/pwned\" #", "\\'",   "end; touch pwned; function x",
      "${HOME}",    "\xC3\xA4\xE2\x80\xA8",     "",
  };
  return values;
}

}  // namespace zarnwick::adapters::shells::testing
