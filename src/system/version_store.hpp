#pragma once
// The programs' version answers kept across starts. A program file is known by its path and a
// stamp read with one stat call; an answer is reused only while the file's stamp is unchanged,
// so a start on an unchanged machine runs no version probe at all.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/files.hpp"

namespace zarnwick::system {

// A program file is known by lib::file_stamp: an update renames a new file over the old one.
class VersionStore {
 public:
  // Reads `file` once (a missing or damaged file is an empty store).
  explicit VersionStore(std::filesystem::path file);
  // The recorded answer (which may be "no version") while `path` still has `stamp`.
  std::optional<std::optional<std::string>> find(const std::string& path, const lib::FileStamp& stamp) const;
  void record(const std::string& path, const lib::FileStamp& stamp, const std::optional<std::string>& version);
  // Writes the file when something was recorded since the last write; failures are logged only.
  void save();

 private:
  struct Entry {
    lib::FileStamp stamp;
    std::optional<std::string> version;
  };
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  bool dirty_ = false;
};

// The process-wide store in the program's cache folder, read at first use (again when the cache
// folder changed); none without a cache folder. Shared, so a holder keeps its store while another home takes over.
std::shared_ptr<VersionStore> known_versions();

namespace testing {
// Forgets the process-wide store, so the next use reads the current cache folder again.
void reset_known_versions();
// Off: every detection probes, as without a cache folder (for tests that count scans by probes).
void keep_versions(bool on);
}  // namespace testing

}  // namespace zarnwick::system
