/*
 * Gathers what is stored of the original state and turns it into the JSON replies of two commands.
 * The build and gather functions read the disk into plain structs, the serialize functions turn
 * those structs into Json, and the command functions join the two steps. A state that is not there
 * travels as an empty optional and ends up as null in the reply, while one that is there but
 * cannot be read is an error. Whether paths are UTF-8 is looked at during serializing, so an odd
 * file name fails the reply and not the gathering.
 */
#include "backup/ist_overview.hpp"

#include <algorithm>
#include <unordered_set>

#include "backup/cleanup_plan.hpp"
#include "backup/preview.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

// Refuses instead of replacing bad bytes: a file name holding the byte 0xFF makes the whole reply
// fail, so no path goes out under a name that does not exist on disk.
std::expected<Json, std::string> path_text(const fs::path& p) {
  if (!lib::is_valid_utf8(p.native())) return std::unexpected(std::string(kInvalidPathText));
  return Json(p.native());
}

}  // namespace

// Three outcomes, so callers test twice: an error, an empty optional without a stored state, or
// the filled info. The stored file list comes from the state on disk, while the uncaptured and
// skipped paths come from `snapshot` and `registry` as they are now.
lib::Result<std::optional<IstStateInfo>> build_ist_state_info(const system::SystemInfo& snapshot,
                                                              const adapters::AdapterRegistry& registry) {
  auto ist_dir = lib::ist_state_dir();
  if (!ist_dir) return lib::Unexpected(ist_dir.error());
  if (!ist_state_present(*ist_dir)) return std::optional<IstStateInfo>{};
  auto state = load_original_state(*ist_dir);
  if (!state) return lib::Unexpected(state.error());
  const auto candidates = collect_capture_candidates(registry, snapshot);
  auto home = lib::user_home_dir();
  if (!home) return lib::Unexpected(home.error());
  auto classified = classify_helpers(candidates, *home);

  IstStateInfo info;
  info.captured_at = state->captured_at;
  info.manifest_hash = state->manifest_hash;
  for (const auto& f : state->files) info.files.push_back({f.path, std::string(saved_state_kind_name(f.state))});
  // Stored and current paths are both turned into keys by `path_key` before they are compared, so
  // both sides have to go through it. With A and B stored, candidates A and C and accepted helpers
  // B and D, the uncaptured list becomes C, D.
  std::unordered_set<std::string> stored_keys;
  for (const auto& f : state->files) stored_keys.insert(path_key(f.path));
  auto stored = [&](const fs::path& p) { return stored_keys.contains(path_key(p)); };
  for (const auto& p : candidates)
    if (!stored(p)) info.uncaptured_paths.push_back(p);
  for (const auto& p : classified.accepted)
    if (!stored(p)) info.uncaptured_paths.push_back(p);
  info.skipped_helpers = std::move(classified.skipped);
  return std::optional<IstStateInfo>(std::move(info));
}

lib::Result<std::optional<IstStateInfo>> build_ist_state_info() {
  return build_ist_state_info(system::scan_system(), adapters::registry::build_reading_adapter_registry());
}

// For callers that need the error as a `CommandError`, already localized; the value itself is
// passed on as built.
std::expected<std::optional<IstStateInfo>, lib::CommandError> load_ist_state_info() {
  auto info = build_ist_state_info();
  if (!info) return std::unexpected(lib::localize_app_error(info.error()));
  return std::move(*info);
}

// The first path that is not UTF-8 drops the half-built object and returns the error alone. Empty
// lists are written as empty arrays, so the four members are there in every successful reply.
std::expected<Json, std::string> serialize_ist_state_info(const IstStateInfo& info) {
  Json j = Json::object();
  j["captured_at"] = lib::format_rfc3339_z(info.captured_at);
  Json files = Json::array();
  for (const auto& f : info.files) {
    auto path = path_text(f.path);
    if (!path) return std::unexpected(path.error());
    files.push_back(Json{{"path", std::move(*path)}, {"kind", f.kind}});
  }
  j["files"] = std::move(files);
  Json uncaptured = Json::array();
  for (const auto& p : info.uncaptured_paths) {
    auto path = path_text(p);
    if (!path) return std::unexpected(path.error());
    uncaptured.push_back(std::move(*path));
  }
  j["uncaptured_paths"] = std::move(uncaptured);
  Json skipped = Json::array();
  for (const auto& s : info.skipped_helpers) {
    auto path = path_text(s.path);
    if (!path) return std::unexpected(path.error());
    skipped.push_back(Json{{"path", std::move(*path)}, {"reason", std::string(capture_skip_reason_name(s.reason))}});
  }
  j["skipped_helpers"] = std::move(skipped);
  return j;
}

lib::Result<IstOverview> gather_ist_overview(const fs::path& ist_dir, const fs::path& archive_dir,
                                             const fs::path& backup_dir, std::optional<IstStateInfo> info,
                                             const adapters::AdapterRegistry& registry) {
  IstOverview overview;
  // The profile is checked against the manifest hash of a state, so without a state there is
  // nothing to check it with and it stays empty.
  if (ist_state_present(ist_dir)) {
    std::string manifest_hash;
    if (info) {
      manifest_hash = info->manifest_hash;
    } else {
      // Reached when the caller found no state but one is on disk now, for example because it was
      // stored in between. The overview can then carry a profile while `ist` is empty.
      auto state = load_original_state(ist_dir);
      if (!state) return lib::Unexpected(state.error());
      manifest_hash = state->manifest_hash;
    }
    auto profile = system::load_system_profile(ist_dir, manifest_hash);
    if (!profile) return lib::Unexpected(profile.error());
    overview.profile = std::move(*profile);
  }
  overview.backup_dir = backup_dir;
  overview.backups = list_backup_files(backup_dir);
  overview.archive = list_archived_states(archive_dir);
  auto removals = collect_managed_removals(registry);
  // A failed collection gives false here, like an empty one, and does not fail the overview.
  overview.zarnwick_layer_present = removals && !removals->empty();
  // Moved in last, because the manifest hash is taken from `info` further up.
  overview.ist = std::move(info);
  return overview;
}

// `ist` and `profile` are written as null when they are empty, so a successful reply has the same
// six members whatever is stored.
std::expected<Json, std::string> serialize_ist_overview(const IstOverview& o) {
  Json j = Json::object();
  if (o.ist) {
    auto info = serialize_ist_state_info(*o.ist);
    if (!info) return std::unexpected(info.error());
    j["ist"] = std::move(*info);
  } else {
    j["ist"] = nullptr;
  }
  if (o.profile) {
    auto home = path_text(o.profile->home);
    if (!home) return std::unexpected(home.error());
    Json p = Json::object();
    p["captured_at"] = lib::format_rfc3339_z(o.profile->captured_at);
    p["late"] = o.profile->late;
    p["home"] = std::move(*home);
    p["system"] = system::to_json(o.profile->system);
    j["profile"] = std::move(p);
  } else {
    j["profile"] = nullptr;
  }
  auto backup_dir = path_text(o.backup_dir);
  if (!backup_dir) return std::unexpected(backup_dir.error());
  j["backup_dir"] = std::move(*backup_dir);
  Json backups = Json::array();
  for (const auto& b : o.backups) {
    // `backup_file_entry_to_json` writes a lossy path and cannot report a bad one, so the check
    // has to come before it.
    if (!lib::is_valid_utf8(b.path.native())) return std::unexpected(std::string(kInvalidPathText));
    backups.push_back(backup_file_entry_to_json(b));
  }
  j["backups"] = std::move(backups);
  Json archive = Json::array();
  // These entries also carry lossy text, but without a check before it: an archive folder whose
  // name is not UTF-8 does not fail the reply.
  for (const auto& a : o.archive) archive.push_back(archived_state_entry_to_json(a));
  j["archive"] = std::move(archive);
  j["zarnwick_layer_present"] = o.zarnwick_layer_present;
  return j;
}

commands::Outcome get_ist_overview_cmd(const commands::Args&) {
  // One registry for the whole reply, and one that starts no program: nothing is written here.
  const auto registry = adapters::registry::build_reading_adapter_registry();
  auto info = build_ist_state_info(system::scan_system(), registry);
  if (!info) return commands::fail(std::move(info.error()));
  auto ist_dir = lib::ist_state_dir();
  if (!ist_dir) return commands::fail(ist_dir.error());
  auto archive_dir = lib::ist_archive_dir();
  if (!archive_dir) return commands::fail(archive_dir.error());
  auto backup_dir = lib::backup_export_dir();
  if (!backup_dir) return commands::fail(backup_dir.error());
  // `info` is moved into the call and must not be used after it. Passing the same `registry` keeps
  // the uncaptured paths and the layer check on one set of adapters.
  auto overview = gather_ist_overview(*ist_dir, *archive_dir, *backup_dir, std::move(*info), registry);
  if (!overview) return commands::fail(std::move(overview.error()));
  auto json = serialize_ist_overview(*overview);
  // Serializing fails with a plain text and not with an `AppError`, so it goes out as an
  // unwritable reply and not through `commands::fail`.
  if (!json) return std::unexpected(commands::Failure::reply_unwritable(std::move(json.error())));
  return commands::ok(std::move(*json));
}

commands::Outcome get_ist_state_info(const commands::Args&) {
  auto info = build_ist_state_info();
  if (!info) return commands::fail(std::move(info.error()));
  // No stored state is a successful reply of null. Below, the first star opens the result and the
  // second one the optional.
  if (!*info) return commands::ok(nullptr);
  auto json = serialize_ist_state_info(**info);
  if (!json) return std::unexpected(commands::Failure::reply_unwritable(std::move(json.error())));
  return commands::ok(std::move(*json));
}

}  // namespace zarnwick::backup
