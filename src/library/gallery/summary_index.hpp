#pragma once
// The summaries of My designs kept beside the designs, so listing a thousand designs reads one
// file and stats the others instead of reading and checking each. An entry counts only while
// its design file still has the stamp it was summarised from; anything else is read afresh.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/files.hpp"
#include "library/gallery/gallery.hpp"

namespace zarnwick::library::gallery {

class SummaryIndex {
 public:
  // Reads `file`; a missing, damaged or foreign file is an empty index.
  explicit SummaryIndex(std::filesystem::path file);
  // The kept summary of the design file `stem` while the file has `stamp`: the text of its reply
  // form (my_design_summary_to_json's, as write_compact writes it), or null.
  const std::string* find(const std::string& stem, const lib::FileStamp& stamp) const;
  // `summary` the text of the reply form.
  void put(const std::string& stem, const lib::FileStamp& stamp, std::string summary);
  void remove(const std::string& stem);
  std::size_t size() const { return entries_.size(); }
  // The summaries' texts together, in bytes.
  std::size_t text_size() const { return text_size_; }
  // Drops the entries whose stem is not in `stems` (files removed behind the program's back).
  void keep_only(const std::vector<std::string>& stems);
  // Writes the file when it changed; a failure only means the next listing reads more.
  void save();

 private:
  struct Entry {
    std::string stem;
    lib::FileStamp stamp;
    std::string summary;  // the reply form's text
  };
  // Where the entry of `stem` is, or the number of entries. The listing asks in the stems'
  // order, so the entry after the last one found is tried first: thousands of look-ups then
  // cost no search.
  std::size_t locate(const std::string& stem) const;

  std::filesystem::path file_;
  std::vector<Entry> entries_;  // sorted by stem, each once
  mutable std::size_t next_ = 0;
  std::size_t text_size_ = 0;  // as read
  bool dirty_ = false;
};

// The index file in the program's cache folder; none without one.
std::optional<std::filesystem::path> summary_index_file();

// Runs `edit` on the index read from summary_index_file and saves it, one caller at a time (the
// listing runs on the blocking pool, the saves on the window's thread). Without a cache folder
// `edit` is not run.
void with_summary_index(const std::function<void(SummaryIndex&)>& edit);

}  // namespace zarnwick::library::gallery
