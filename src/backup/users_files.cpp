#include "backup/users_files.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "backup/capture_scope.hpp"
#include "backup/original_state.hpp"
#include "backup/restore.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::backup {

namespace fs = std::filesystem;
namespace managed = adapters::managed;

namespace {

// The target and bytes of a planned file that is written whole.
std::optional<std::pair<fs::path, const std::string*>> whole_write(const managed::PlannedFile& file) {
  if (const auto* w = std::get_if<managed::Write>(&file.desired)) return std::pair{file.target, &w->content};
  if (const auto* w = std::get_if<managed::WriteWithMode>(&file.desired)) return std::pair{file.target, &w->content};
  if (const auto* i = std::get_if<managed::IncludeManaged>(&file.desired)) return std::pair{i->managed_file, &i->content};
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> users_files_replaced(const std::vector<managed::PlannedComponent>& components,
                                           const adapters::AdapterRegistry& registry, const system::SystemInfo& snapshot) {
  std::vector<fs::path> out;
  std::optional<std::optional<persistence::AppliedState>> record;
  std::optional<lib::Result<OriginalIstState>> state;
  std::optional<std::vector<fs::path>> candidates;
  for (const auto& c : components)
    for (const auto& f : c.files) {
      const auto write = whole_write(f);
      if (!write || std::ranges::any_of(out, [&](const fs::path& p) { return same_path(p, write->first); })) continue;
      auto now = lib::read_path_state(write->first);
      if (!now) continue;
      const auto* regular = std::get_if<lib::SavedRegular>(&now->state);
      if (!regular || regular->hash == lib::sha256_hex(*write->second)) continue;
      if (!record) record = load_applied_state_for_this_home();
      if (*record && (*record)->files.count(lib::path_to_lossy_text(write->first))) continue;
      // Kept only where the original state has it, or will have it.
      auto ist = lib::ist_state_dir();
      if (!ist) continue;
      bool kept = false;
      if (ist_state_present(*ist)) {
        if (!state) state = load_original_state_for_this_home(*ist);
        if (*state)
          kept = std::ranges::any_of((**state).files, [&](const lib::SavedPath& s) {
            return same_path(s.path, write->first) && s.state == now->state;
          });
      } else {
        if (!candidates) candidates = collect_capture_candidates(registry, snapshot);
        kept = std::ranges::any_of(*candidates, [&](const fs::path& p) { return same_path(p, write->first); });
      }
      if (kept) out.push_back(write->first);
    }
  return out;
}

}  // namespace zarnwick::backup
