#pragma once
// Turning the aliases that make fastfetch show a logo of their own into comments, through one
// journaled transaction after a safety snapshot.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/uuid.hpp"

namespace zarnwick::backup {

using Path = std::filesystem::path;

struct OverrideFileChange {
  Path file;
  std::vector<std::size_t> lines;  // ascending
  bool operator==(const OverrideFileChange&) const = default;
};
struct OverrideDisableResult {
  std::vector<OverrideFileChange> changed;
  std::optional<lib::Uuid> snapshot_id;  // none when nothing changed
};

inline constexpr std::string_view kOverrideSnapshotLabel = "Vor dem Abschalten eines Alias, der das Fastfetch-Logo überstimmt";

struct OverrideStateFolders {
  Path original_state;
  Path snapshots;
  Path journal;
};
// Refused without the confirmation or while no original state is stored.
lib::Result<OverrideDisableResult> disable_logo_override_aliases(const std::vector<adapters::ShellAdapterHandle>& shells,
                                                                const Path& home, const OverrideStateFolders& folders,
                                                                bool confirmed);

// Test seam: called once the safety snapshot is stored, before the files are read again; an
// empty function removes it.
void set_override_snapshot_observer(std::function<void()> observer);

platform::json::Json override_disable_result_to_json(const OverrideDisableResult& result);

commands::Outcome disable_fastfetch_logo_override_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
