#include "packages/package_store.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>

#include "lib/files.hpp"
#include "lib/rfc3339.hpp"
#include "logging/logging.hpp"
#include "packages/backend.hpp"
#include "privilege/runner.hpp"
#include "system/json_read.hpp"

namespace zarnwick::packages {
namespace {

namespace jr = system::json_read;
using lib::AppError;
using platform::json::Json;

jr::Read<PackageMetadataRecord> read_record(const Json& v) {
  PackageMetadataRecord r;
  std::optional<bool> verified;
  jr::Field fields[] = {
      jr::required("name", r.name, jr::read_string),
      jr::required("package_manager", r.package_manager, jr::read_string),
      jr::required("installed_at", r.installed_at, jr::read_string),
      jr::optional("version_at_install", r.version_at_install, jr::read_string),
      jr::optional("verified", verified, jr::read_bool),
  };
  if (auto fault = jr::read_record(v, "struct PackageMetadataRecord", fields)) return std::unexpected(*fault);
  r.verified = verified.value_or(true);
  return r;
}

jr::Read<PackageStore> read_store(const Json& v) {
  PackageStore store;
  jr::Field fields[] = {
      jr::required("packages", store.packages, [](const Json& list) { return jr::read_list(list, read_record); }),
  };
  if (auto fault = jr::read_record(v, "struct PackageStore", fields)) return std::unexpected(*fault);
  return store;
}

std::vector<PackageMetadataRecord>::iterator find_first(std::vector<PackageMetadataRecord>& records,
                                                        std::string_view name) {
  return std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.name == name; });
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

lib::Result<PackageStore> load_package_store(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return PackageStore{};
  if (::lstat(path.c_str(), &st) != 0) return lib::Unexpected(AppError::from_errno(errno));
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kPackageStoreCap)
    return lib::Unexpected(AppError::validation_failed(
        fmt::format("package record is not a plain file of at most 1 MiB: {}", path.string())));
  auto bytes = lib::read_file_capped(path, kPackageStoreCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  if (bytes->empty()) return PackageStore{};
  return parse_package_store(*bytes);
}

lib::Result<PackageStore> parse_package_store(std::string_view text) {
  auto store = jr::read_text<PackageStore>(text, read_store);
  if (!store) return lib::Unexpected(AppError::serialisation(store.error()));
  return std::move(*store);
}

Json package_record_to_json(const PackageMetadataRecord& record) {
  Json j = Json::object();
  j["name"] = record.name;
  j["package_manager"] = record.package_manager;
  j["installed_at"] = record.installed_at;
  j["version_at_install"] = record.version_at_install ? Json(*record.version_at_install) : Json(nullptr);
  j["verified"] = record.verified;
  return j;
}

std::string package_records_compact_json(const std::vector<PackageMetadataRecord>& records) {
  Json list = Json::array();
  for (const auto& r : records) list.push_back(package_record_to_json(r));
  return platform::json::write_compact(list);
}

std::string package_store_text(const std::vector<PackageMetadataRecord>& records) {
  Json list = Json::array();
  for (const auto& r : records) list.push_back(package_record_to_json(r));
  Json doc = Json::object();
  doc["packages"] = std::move(list);
  return platform::json::write_pretty(doc);
}

lib::Result<void> save_package_store(const std::filesystem::path& path,
                                     const std::vector<PackageMetadataRecord>& records) {
  return lib::atomic_write(path, package_store_text(records));
}

bool store_has_package(const std::vector<PackageMetadataRecord>& records, std::string_view name) {
  return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.name == name; });
}

void remove_package_records(std::vector<PackageMetadataRecord>& records, std::string_view name) {
  std::erase_if(records, [&](const auto& r) { return r.name == name; });
}

bool set_package_verified(std::vector<PackageMetadataRecord>& records, std::string_view name, bool verified) {
  auto it = find_first(records, name);
  if (it == records.end()) return false;
  it->verified = verified;
  return true;
}

void upsert_package_record(std::vector<PackageMetadataRecord>& records, std::string_view name,
                           std::string_view package_manager, const std::optional<std::string>& version) {
  const std::string now = lib::format_rfc3339_offset(lib::now_utc());
  auto it = find_first(records, name);
  if (it == records.end()) {
    records.push_back({std::string(name), std::string(package_manager), now, version, true});
    return;
  }
  it->package_manager = std::string(package_manager);
  it->installed_at = now;
  it->version_at_install = version;
  it->verified = true;
}

bool is_package_recorded_verified(const std::vector<PackageMetadataRecord>& records, std::string_view name) {
  return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.name == name && r.verified; });
}

lib::Result<void> record_installed_package(const std::filesystem::path& store_path, std::string_view name,
                                           const PackageBackend& backend) {
  auto store = load_package_store(store_path);
  if (!store) return lib::Unexpected(store.error());
  auto& records = store->packages;
  upsert_package_record(records, name, backend.id(), std::nullopt);
  set_package_verified(records, name, false);
  if (auto saved = save_package_store(store_path, records); !saved)
    return lib::Unexpected(AppError::internal(fmt::format(
        fmt::runtime(lib::lang_text(
            "Das Paket „{}“ wurde installiert, aber Zarnwick konnte es nicht vermerken ({}). Bitte prüfe den "
            "Paketstand.",
            "Package '{}' was installed, but Zarnwick could not record it ({}). Please check the package state.")),
        name, lib::describe_app_error(saved.error()))));
  auto status = backend.query_installed(name);
  if (!status) return lib::Unexpected(status.error());
  if (!status->installed)
    return lib::Unexpected(AppError::internal(fmt::format(
        fmt::runtime(lib::lang_text(
            "Das Paket „{}“ lief durch den Paketmanager, ließ sich aber nicht als installiert bestätigen. Zarnwick "
            "hat einen unbestätigten Eintrag behalten (es entfernt das Paket nie von selbst); bitte prüfe den "
            "Paketstand.",
            "Package '{}' ran through the package manager but could not be verified as installed. Zarnwick kept "
            "an unconfirmed record (it will never remove the package on its own); please check the package "
            "state.")),
        name)));
  upsert_package_record(records, name, backend.id(), status->version);
  return save_package_store(store_path, records);
}

lib::Result<void> mark_package_unverified(const std::filesystem::path& store_path, std::string_view name) {
  auto store = load_package_store(store_path);
  if (!store) return lib::Unexpected(store.error());
  if (!set_package_verified(store->packages, name, false)) return {};
  return save_package_store(store_path, store->packages);
}

void restore_package_verification(const std::filesystem::path& store_path, std::string_view name,
                                  const lib::AppError& removal_error) {
  if (removal_error.kind() == lib::AppErrorKind::Internal &&
      removal_error.text().find(privilege::kTimeoutMarker) != std::string::npos)
    return;
  auto store = load_package_store(store_path);
  if (!store) return;
  if (!set_package_verified(store->packages, name, true)) return;
  if (auto saved = save_package_store(store_path, store->packages); !saved)
    ZW_LOG_WARN("zarnwick_lib::packages::guard", "Could not persist restored package verification for '{}': {}", name,
                lib::describe_app_error(saved.error()));
}

bool is_valid_package_name(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  if (!is_ascii_alnum(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_alnum(c) || c == '@' || c == '+' || c == '-' || c == '.' || c == ':' || c == '_';
  });
}

}  // namespace zarnwick::packages
