#pragma once
// Starts a program in its own process group and collects its output, for tests that drive the
// real window under xvfb-run.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zarnwick::test {

struct ChildOutput {
  std::string out, err;
  int status = -1;  // exit status, or -1 when it was stopped by the test
  bool timed_out = false;
};

// Runs argv until it ends or `stop_when(out, err)` is true or `limit` passes; a child still
// running then is ended with its whole process group.
ChildOutput run_child(const std::vector<std::string>& argv, std::chrono::seconds limit,
                      const std::function<bool(const std::string&, const std::string&)>& stop_when = {});

// The same under `xvfb-run -a`, started again (up to three times) when Xvfb itself failed to
// start, as happens when parallel tests pick the same free display number.
ChildOutput run_under_xvfb(const std::string& program, std::chrono::seconds limit,
                           const std::function<bool(const std::string&, const std::string&)>& stop_when = {});

}  // namespace zarnwick::test
