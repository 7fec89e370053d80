#pragma once
// The summaries of My designs kept beside the designs, so listing a thousand designs reads one
// file and stats the others instead of reading and checking each. An entry counts only while
// its design file still has the stamp it was summarised from; anything else is read afresh.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "lib/files.hpp"
#include "library/gallery/gallery.hpp"

namespace zarnwick::library::gallery {

// The summary's JSON members read back; nothing when a member is missing or of the wrong type.
std::optional<MyDesignSummary> my_design_summary_from_json(const platform::json::Json& value);

class SummaryIndex {
 public:
  // Reads `file`; a missing, damaged or foreign file is an empty index.
  explicit SummaryIndex(std::filesystem::path file);
  // The summary of the design file `stem` while that file still has `stamp`.
  std::optional<MyDesignSummary> find(const std::string& stem, const lib::FileStamp& stamp) const;
  void put(const std::string& stem, const lib::FileStamp& stamp, const MyDesignSummary& summary);
  void remove(const std::string& stem);
  // Drops the entries whose stem is not in `stems` (files removed behind the program's back).
  void keep_only(const std::vector<std::string>& stems);
  // Writes the file when it changed; a failure only means the next listing reads more.
  void save();

 private:
  struct Entry {
    lib::FileStamp stamp;
    platform::json::Json summary;
  };
  std::filesystem::path file_;
  std::map<std::string, Entry> entries_;
  bool dirty_ = false;
};

// The index file in the program's cache folder; none without one.
std::optional<std::filesystem::path> summary_index_file();

// Runs `edit` on the index read from summary_index_file and saves it, one caller at a time (the
// listing runs on the blocking pool, the saves on the window's thread). Without a cache folder
// `edit` is not run.
void with_summary_index(const std::function<void(SummaryIndex&)>& edit);

}  // namespace zarnwick::library::gallery
