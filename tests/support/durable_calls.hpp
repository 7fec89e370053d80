#pragma once
// The system calls the crash tests kill a child at, and the list joined for strace's options.
#include <string>
#include <vector>

namespace zarnwick::test::crash {

// Every system call by which a file or folder change reaches the disk.
inline const std::vector<std::string> kDurableCalls = {"write",  "pwrite64", "fsync",  "fdatasync", "rename", "renameat",
                                                "renameat2", "link",  "linkat", "unlink",    "unlinkat", "symlink",
                                                "symlinkat", "mkdir", "mkdirat"};

inline std::string join(const std::vector<std::string>& v, char sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : std::string(1, sep)) + s;
  return out;
}

}  // namespace zarnwick::test::crash
