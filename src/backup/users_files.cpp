#include "backup/users_files.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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

// The user's own files that the adapters edit and do not replace: the main file of an include
// (foot's whole-content write only appends "[main]" and the include line), a file holding a
// managed block, a file merged key by key. Each also as the file its links lead to, since a plan
// may target that one.
std::vector<fs::path> edited_users_files(const adapters::AdapterRegistry& registry) {
  std::vector<fs::path> out;
  for (const auto& [id, strategy] : adapters::registry::collect_managed_strategies(registry)) {
    const fs::path* path = std::visit(
        [](const auto& s) -> const fs::path* {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, adapters::DedicatedFile>) return nullptr;
          else if constexpr (std::is_same_v<T, adapters::IncludeDirective>) return &s.main_config;
          else return &s.path;
        },
        strategy);
    if (!path) continue;
    out.push_back(*path);
    std::error_code ec;
    if (auto real = fs::weakly_canonical(*path, ec); !ec) out.push_back(std::move(real));
  }
  return out;
}

}  // namespace

std::vector<fs::path> users_files_replaced(const std::vector<managed::PlannedComponent>& components,
                                           const adapters::AdapterRegistry& registry, const system::SystemInfo& snapshot) {
  std::vector<fs::path> out;
  std::optional<std::optional<persistence::AppliedState>> record;
  std::optional<lib::Result<OriginalIstState>> state;
  (void)snapshot;
  const std::vector<fs::path> edited = edited_users_files(registry);
  const auto is_edited = [&](const fs::path& p) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(p, ec);
    return std::ranges::any_of(edited, [&](const fs::path& e) { return same_path(e, p) || (!ec && same_path(e, real)); });
  };
  for (const auto& c : components)
    for (const auto& f : c.files) {
      const auto write = whole_write(f);
      if (!write || std::ranges::any_of(out, [&](const fs::path& p) { return same_path(p, write->first); })) continue;
      if (is_edited(write->first)) continue;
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
