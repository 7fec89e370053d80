#pragma once
// Small builders shared by the tests of the configuration generator.
#include <cstdio>
#include <functional>
#include <string>

#include "design/sysinfo/sysinfo.hpp"

namespace zarnwick::adapters::fastfetch::test_items {

inline design::sysinfo::FetchItem item(std::string module,
                                       std::function<void(design::sysinfo::FetchItem&)> tweak = {}) {
  design::sysinfo::FetchItem it = design::sysinfo::new_fetch_item(std::move(module));
  if (tweak) tweak(it);
  return it;
}

// Line feeds turned into CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Standard output of a shell command line; `status` gets its exit status.
inline std::string command_output(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  status = ::pclose(pipe);
  return out;
}

}  // namespace zarnwick::adapters::fastfetch::test_items
