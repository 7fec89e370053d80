#pragma once
// What the original-state tests share: a file's mode and a fixed local time stamp.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/local_time.hpp"

namespace zarnwick::backup::test_support {

inline std::uint32_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The names in a folder, sorted; none for a folder that cannot be listed.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// 2025-03-07 14:25:01 local time.
inline lib::LocalDateTime march7() {
  lib::LocalDateTime t;
  t.fields.tm_year = 125;
  t.fields.tm_mon = 2;
  t.fields.tm_mday = 7;
  t.fields.tm_hour = 14;
  t.fields.tm_min = 25;
  t.fields.tm_sec = 1;
  return t;
}

}  // namespace zarnwick::backup::test_support
