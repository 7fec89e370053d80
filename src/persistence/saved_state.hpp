#pragma once
// Fingerprints of saved file states, their consistency check, and bringing a path on disk to a
// saved state. The record itself (SavedPath, SavedFileState) and its capture live in lib/files.
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::persistence {

using lib::SavedFileState;
using lib::SavedPath;

inline constexpr std::string_view kFileStateDomain = "zarnwick-file-state-v1";
inline constexpr std::string_view kSavedPathDomain = "zarnwick-saved-path-v1";
inline constexpr std::string_view kSnapshotDomain = "zarnwick-snapshot-v1";
inline constexpr std::string_view kOriginalStateDomain = "zarnwick-original-state-v1";

// SHA-256 over the domain and every part, each preceded by its length as a big-endian u64.
std::string domain_sha256_hex(std::string_view domain, std::span<const std::string_view> parts);
std::string domain_sha256_hex(std::string_view domain, std::initializer_list<std::string_view> parts);

lib::Result<std::string> decode_saved_hex(std::string_view hex);
lib::Result<std::string> file_state_fingerprint(const SavedFileState& state);
// file_state_fingerprint of the state read_path_state records for what a path holds, made from
// its bytes without that state's hex.
std::string content_fingerprint(const lib::PathContent& current);
lib::Result<std::string> saved_path_hash(const SavedPath& saved);

// The stored hash matches the decoded bytes (a missing state always does).
lib::Result<void> verify_saved_file_state(const SavedPath& saved);
// verify_saved_file_state, then saved_path_hash, decoding the saved bytes once.
lib::Result<std::string> verified_saved_path_hash(const SavedPath& saved);
// The path's current state equals the saved one (capture errors are passed on): the same kind
// and mode, the saved lower-case hex stands for the very bytes on disk, and the saved hash is
// theirs.
lib::Result<bool> path_matches_saved_state(const SavedPath& saved);
// Brings the path to the saved state: removal, atomic write with the saved mode, or link.
lib::Result<void> write_saved_state(const SavedPath& saved);
lib::Result<void> atomic_replace_symlink(const std::filesystem::path& path, std::string_view target);
// 64 hexadecimal digits, either case.
lib::Result<void> check_fingerprint_text(std::string_view text);

// {"kind":"missing"} / {"kind":"regular","hash","content_hex","mode"} / {"kind":"symlink","hash","target_hex"}
platform::json::Json saved_file_state_to_json(const SavedFileState& state);
// The "files" member of a stored document: [{"path", "state"}, ...]. A path that is not UTF-8
// cannot be stored and fails with a serialisation error.
lib::Result<platform::json::Json> saved_paths_to_json(const std::vector<SavedPath>& files);
lib::Result<void> write_saved_paths_json(platform::json::Json& object, const std::vector<SavedPath>& files);
// The text write_pretty gives for saved_paths_to_json's value standing `level` objects or
// arrays deep, written straight from the states (their hex is most of a stored document), and
// about the room it takes, to reserve.
lib::Result<void> append_saved_paths_pretty(std::string& out, const std::vector<SavedPath>& files, unsigned level);
std::size_t saved_paths_text_size(const std::vector<SavedPath>& files);
// Members in any order, unknown members ignored; an unknown kind or missing member is refused.
// content_hex and target_hex are read in lower case (the hash is kept as stored, so an
// upper-case hash still fails verification).
lib::Result<SavedFileState> read_saved_file_state(const platform::json::Json& value);
lib::Result<std::vector<SavedPath>> read_saved_paths(const platform::json::Json& files);
// The same from a value given up: its texts are moved out, not copied.
lib::Result<std::vector<SavedPath>> read_saved_paths(platform::json::Json&& files);

}  // namespace zarnwick::persistence
