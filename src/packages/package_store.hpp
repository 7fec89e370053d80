#pragma once
// installed_packages.json: what the program installed through a package manager, so that it
// only ever removes packages it installed and confirmed itself.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::packages {

class PackageBackend;

inline constexpr std::uint64_t kPackageStoreCap = 1024 * 1024;

struct PackageMetadataRecord {
  std::string name;
  std::string package_manager;  // the backend's id: "apt", "dnf" or "pacman"
  std::string installed_at;     // RFC 3339, "+00:00"
  std::optional<std::string> version_at_install;
  bool verified = true;
  bool operator==(const PackageMetadataRecord&) const = default;
};

struct PackageStore {
  std::vector<PackageMetadataRecord> packages;  // in the order first recorded
  bool operator==(const PackageStore&) const = default;
};

// A missing file is an empty store. A link, a non-regular file or one over 1 MiB is refused;
// a malformed document is a Serialisation error and stays untouched.
lib::Result<PackageStore> load_package_store(const std::filesystem::path& path);
// The document's text: a Serialisation error for malformed JSON or a wrong shape.
lib::Result<PackageStore> parse_package_store(std::string_view text);
// Two-space pretty JSON, no line feed after the closing brace.
std::string package_store_text(const std::vector<PackageMetadataRecord>& records);
// package_store_text through atomic_write; an existing file keeps its mode.
lib::Result<void> save_package_store(const std::filesystem::path& path,
                                     const std::vector<PackageMetadataRecord>& records);

// The document and the reply form: [{...},{...}] without white space.
platform::json::Json package_record_to_json(const PackageMetadataRecord& record);
std::string package_records_compact_json(const std::vector<PackageMetadataRecord>& records);

bool store_has_package(const std::vector<PackageMetadataRecord>& records, std::string_view name);
void remove_package_records(std::vector<PackageMetadataRecord>& records, std::string_view name);
// Sets the flag on the first record of the name; false when there is none.
bool set_package_verified(std::vector<PackageMetadataRecord>& records, std::string_view name, bool verified);
// Updates the first record of the name in place (now, the version, verified) or appends one.
void upsert_package_record(std::vector<PackageMetadataRecord>& records, std::string_view name,
                           std::string_view package_manager, const std::optional<std::string>& version);
bool is_package_recorded_verified(const std::vector<PackageMetadataRecord>& records, std::string_view name);

// After a successful installation run: an unconfirmed record first, then the backend's query
// confirms it (or the record stays unconfirmed and the result says so).
lib::Result<void> record_installed_package(const std::filesystem::path& store_path, std::string_view name,
                                           const PackageBackend& backend);

// Around a privileged removal: the record is unconfirmed while the removal runs, and stays so
// after a time-out, whose outcome nobody knows.
lib::Result<void> mark_package_unverified(const std::filesystem::path& store_path, std::string_view name);
void restore_package_verification(const std::filesystem::path& store_path, std::string_view name,
                                  const lib::AppError& removal_error);

// 1 to 128 bytes, starting with an ASCII letter or digit, then letters, digits, "@+-.:_".
bool is_valid_package_name(std::string_view name);

}  // namespace zarnwick::packages
