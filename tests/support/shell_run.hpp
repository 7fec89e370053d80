#pragma once
// Runs a command line through the shell and keeps its exit status and its output (standard
// error included), for tests that check files with the real shells and tools.
#include <cstdio>
#include <string>

namespace zarnwick::test {

struct ShellRun {
  int status = -1;
  std::string output;
};

inline ShellRun run_shell(const std::string& command) {
  ShellRun r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  r.status = ::pclose(pipe);
  return r;
}

}  // namespace zarnwick::test
