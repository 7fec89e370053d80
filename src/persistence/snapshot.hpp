#pragma once
// Safety snapshots: the complete state of every path a change is about to touch, stored once as
// snapshots/<id>.json (0600, never rewritten) and protected by a manifest hash over the header,
// id, time, label, transaction id and every saved path.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/rfc3339.hpp"
#include "lib/uuid.hpp"
#include "persistence/document.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::persistence {

struct Snapshot {
  StoredDocumentHeader header{1, StoredDocumentKind::snapshot};
  lib::Uuid id;
  lib::Timestamp created_at{};
  std::optional<std::string> label;
  std::optional<lib::Uuid> transaction_id;
  std::vector<SavedPath> files;
  std::string manifest_hash;
};

// A number as `width` big-endian bytes, as the manifest hashes take counts and versions.
std::string be_bytes(std::uint64_t n, int width);
// Every path absolute (first byte "/"), no path bytes twice.
lib::Result<void> check_manifest_paths(const std::vector<SavedPath>& files);
// The "zarnwick-snapshot-v1" manifest hash; fails only on undecodable hex.
lib::Result<std::string> snapshot_manifest_hash(const Snapshot& snapshot);
// A fresh in-memory document (new id, now, its manifest hash); nothing is written.
lib::Result<Snapshot> build_target_snapshot(std::vector<SavedPath> files, std::optional<std::string> label,
                                            std::optional<lib::Uuid> transaction_id);
// Header, paths, every saved state's consistency, then the manifest hash.
lib::Result<void> validate_snapshot(const Snapshot& snapshot);
// Current state of each path in order (absent paths are missing); the first failure ends it.
lib::Result<std::vector<SavedPath>> capture_path_states(const std::vector<std::filesystem::path>& paths);
// Captures, builds, validates and stores <id>.json without ever replacing a file. The caller
// holds the transaction lock so nothing changes before the transaction that follows.
lib::Result<Snapshot> write_snapshot(const std::vector<std::filesystem::path>& paths,
                                     const std::filesystem::path& snapshots_folder,
                                     std::optional<std::string> label, std::optional<lib::Uuid> transaction_id);

// The stored form (pretty, no final line break) and its strict reader (no validation).
lib::Result<std::string> serialize_snapshot(const Snapshot& snapshot);
lib::Result<Snapshot> parse_snapshot(std::string_view text);
// snapshots_folder/<id>.json read (256 MiB cap), parsed, its inner id checked against the
// requested one, then validated.
lib::Result<Snapshot> load_snapshot_file(const lib::Uuid& id, const std::filesystem::path& snapshots_folder);

// Creates the folder and its missing ancestors with mode 0700 (before the umask).
lib::Result<void> create_private_folders(const std::filesystem::path& folder);

}  // namespace zarnwick::persistence
