#pragma once
// The applied-state record (applied-state.json in the data folder): for every file an apply
// wrote, the entry text of the state it was given, the baseline of drift detection. It is a
// convenience, never a source of truth: entries of a change in progress are dropped before
// its first write, and a record that cannot be kept correct is deleted. None of these
// operations fails its caller; failures are logged at warn.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/files.hpp"

namespace zarnwick::persistence {

inline constexpr std::string_view kAppliedStateLogTarget = "zarnwick_lib::persistence::applied_state";

struct AppliedState {
  std::map<std::string, std::string> files;  // lossy path text -> entry text, byte order
  // For a file written onto the user's own text: that text (absent: the user had no file), so
  // the next apply onto an unchanged file starts from the user's text, not the earlier design's.
  std::map<std::string, std::optional<std::string>> user_texts{};
};

std::optional<std::filesystem::path> applied_state_path();
// The entry of a path, found by its normal form (the key under which entries are kept).
std::string applied_entry_key(const std::filesystem::path& path);
const std::string* find_applied_entry(const AppliedState& state, const std::filesystem::path& path);
// The user's own text a file was last written onto, while the file is still exactly as that
// apply wrote it (`current`: its text now, absent when missing); nothing otherwise.
std::optional<std::optional<std::string>> user_text_under(const AppliedState& state, const std::filesystem::path& path,
                                                          const std::optional<std::string>& current);
// {"files": {...}} or [{...}]; repeated entry keys keep the last value; anything else
// (missing file, bad JSON, missing or repeated "files", a non-text entry) is no record.
std::optional<AppliedState> load_applied_state(const std::filesystem::path& path);
std::optional<AppliedState> parse_applied_state(std::string_view text);
std::optional<AppliedState> load_applied_state_or_empty();
// "missing", the regular file's hash, or "link:" + the link's hash.
std::string applied_entry_fingerprint_text(const lib::SavedFileState& state);
// The stored form: pretty, keys in byte order, no final line break.
std::string serialize_applied_state(const AppliedState& state);

// After a successful apply: sets the entry of every path (a missing record starts empty) and the
// user's text of those written onto one (the others lose theirs).
using UserTexts = std::map<std::string, std::optional<std::string>>;  // entry key -> text
void record_applied_files(const std::vector<lib::SavedPath>& files, const UserTexts& user_texts = {});
// Before a change writes its first file, and for the begun steps of a rollback.
void forget_applied_entries(const std::vector<lib::SavedPath>& files);
void forget_applied_entries(const std::vector<std::filesystem::path>& paths);
// The record as stored (its bytes, or absent), taken before a change forgets entries, and put
// back exactly when the change is rolled back: a failed change leaves the baseline of drift
// detection as it was.
struct KeptAppliedState {
  lib::SharedBytes bytes;  // none: there was no record
};
KeptAppliedState keep_applied_state_record();
void put_back_applied_state_record(const KeptAppliedState& kept);
// Deletes the file; absence is success, other failures are logged.
void remove_applied_state_record(const std::filesystem::path& path);

}  // namespace zarnwick::persistence
