#include "backup/ist_overview.hpp"

#include <algorithm>

#include "backup/preview.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

std::expected<Json, std::string> path_text(const fs::path& p) {
  if (!lib::is_valid_utf8(p.native())) return std::unexpected(std::string(kInvalidPathText));
  return Json(p.native());
}

}  // namespace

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
  for (const auto& f : state->files) info.files.push_back({f.path, std::string(saved_state_kind_name(f.state))});
  auto stored = [&](const fs::path& p) {
    return std::any_of(state->files.begin(), state->files.end(), [&](const auto& f) { return same_path(f.path, p); });
  };
  for (const auto& p : candidates)
    if (!stored(p)) info.uncaptured_paths.push_back(p);
  for (const auto& p : classified.accepted)
    if (!stored(p)) info.uncaptured_paths.push_back(p);
  info.skipped_helpers = std::move(classified.skipped);
  return std::optional<IstStateInfo>(std::move(info));
}

lib::Result<std::optional<IstStateInfo>> build_ist_state_info() {
  return build_ist_state_info(system::scan_system(), adapters::build_adapter_registry());
}

std::expected<std::optional<IstStateInfo>, lib::CommandError> load_ist_state_info() {
  auto info = build_ist_state_info();
  if (!info) return std::unexpected(lib::localize_app_error(info.error()));
  return std::move(*info);
}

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

lib::commands::Outcome get_ist_state_info(const lib::commands::Args&) {
  auto info = build_ist_state_info();
  if (!info) return lib::commands::fail(std::move(info.error()));
  if (!*info) return lib::commands::ok(nullptr);
  auto json = serialize_ist_state_info(**info);
  if (!json) return std::unexpected(lib::commands::Failure::reply_unwritable(std::move(json.error())));
  return lib::commands::ok(std::move(*json));
}

}  // namespace zarnwick::backup
