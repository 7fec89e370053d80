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

// The target and bytes of a planned file that is written whole; a removal has no bytes.
std::optional<std::pair<fs::path, const std::string*>> whole_write(const managed::PlannedFile& file) {
  if (std::holds_alternative<managed::Remove>(file.desired)) return std::pair{file.target, nullptr};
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
  (void)registry;
  (void)snapshot;
  for (const auto& c : components)
    for (const auto& f : c.files) {
      const auto write = whole_write(f);
      if (!write || std::ranges::any_of(out, [&](const fs::path& p) { return same_path(p, write->first); })) continue;
      auto now = lib::read_path_state(write->first);
      if (!now) continue;
      const auto* regular = std::get_if<lib::SavedRegular>(&now->state);
      if (!regular) continue;
      if (write->second) {
        if (regular->hash == lib::sha256_hex(*write->second)) continue;
        // A write that keeps the file's text and only adds to it (foot.ini's include) replaces nothing.
        if (auto bytes = persistence::decode_saved_hex(regular->content_hex); bytes && write->second->starts_with(*bytes))
          continue;
      }
      if (!record) record = load_applied_state_for_this_home();
      if (*record && persistence::find_applied_entry(**record, write->first)) continue;
      // Kept only where the original state has it, or will have it.
      auto ist = lib::ist_state_dir();
      if (!ist) continue;
      bool kept = false;
      if (ist_state_present(*ist)) {
        if (!state) state = load_original_state_for_this_home(*ist);
        // The original state has it as it is, or has nothing for it yet and takes it before the
        // write (a file at one of the program's own paths, a file reached through a link).
        if (*state) {
          const auto& files = (**state).files;
          const auto entry = std::ranges::find_if(files, [&](const lib::SavedPath& s) { return same_path(s.path, write->first); });
          kept = entry == files.end() || entry->state == now->state;
        }
      } else {
        // The first capture takes every path the apply writes.
        kept = true;
      }
      if (kept) out.push_back(write->first);
    }
  return out;
}

}  // namespace zarnwick::backup
