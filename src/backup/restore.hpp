#pragma once
// Back to the original state: every managed file as it was before the first change, the files
// the program generated on its own deleted, emptied folders removed afterwards. One journaled
// transaction behind a safety snapshot, so it can be undone like any apply.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/saved_state.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kOriginalRestoreSafetyLabel = "Vor Wiederherstellung des ursprünglichen Zustands";
inline constexpr std::string_view kOriginalStateSourceId = "ist-state";
inline constexpr std::string_view kOriginalStateSourceLabel = "Ursprungszustand";

// The per-terminal overrides, the fetch starter with its marker (only while the marker is a
// regular file) and the start-up animation files, each to be missing. Never fails.
std::vector<persistence::SavedPath> list_generated_artefacts();
// The original state's files, then each generated artefact not already listed. Changes nothing.
std::vector<persistence::SavedPath> plan_original_state_restore(const std::vector<persistence::SavedPath>& files);
std::vector<std::filesystem::path> saved_paths_to_paths(const std::vector<persistence::SavedPath>& targets);
// Removes the animation folders, the per-terminal folders and their parents where empty; every
// error is ignored.
void remove_legacy_animation_dir();

// The stored original state with every path moved from the home folder it was captured in (the
// system profile's, else the one its paths name) to this home folder; absolute link targets
// inside the old home move with it. A path outside the old home, which would land outside this
// one, refuses the whole state: nothing is then written anywhere.
// The manifest hash stays the stored document's: integrity checks belong to the document as
// stored (validate that one), the moved paths are where its files are written.
lib::Result<OriginalIstState> load_original_state_for_this_home(const std::filesystem::path& ist_dir);
lib::Result<OriginalIstState> original_state_for_this_home(const std::filesystem::path& ist_dir, OriginalIstState stored);
// The same without a copy where no path moves: `stored` itself, or the moved state kept in `moved`.
lib::Result<const OriginalIstState*> original_state_for_this_home(const std::filesystem::path& ist_dir,
                                                                const OriginalIstState& stored,
                                                                std::optional<OriginalIstState>& moved);
lib::Result<OriginalIstState> move_original_state_home(OriginalIstState state, const std::filesystem::path& captured_home,
                                                       const std::filesystem::path& home);
// The home folder the stored state was captured in: the system profile's, else the one its
// paths name; none when nothing tells.
std::optional<std::filesystem::path> captured_home_of(const std::filesystem::path& ist_dir, const OriginalIstState& stored);
// `path` moved from the captured home folder to `home`; none when it lies outside.
std::optional<std::filesystem::path> path_in_this_home(const std::filesystem::path& path,
                                                       const std::filesystem::path& captured_home,
                                                       const std::filesystem::path& home);
// The applied-state record with the entries of the home the original state was captured in
// moved to this home folder, as the original state's paths are; an entry written in this home
// wins over a moved one. As load_applied_state_or_empty otherwise.
std::optional<persistence::AppliedState> load_applied_state_for_this_home();

// The whole restore under the transaction lock.
lib::Result<RestoreOutcome> restore_original_state();

struct RestoreIstResult {
  std::string terminal_id;
  std::vector<std::string> restored_files;
  std::optional<std::string> journal_warning;
};
platform::json::Json restore_ist_result_to_json(const RestoreIstResult& result);
// The terminal id is checked and echoed; every terminal's files are restored. Fails with the
// text the page shows.
std::expected<RestoreIstResult, std::string> restore_terminal_original_state(std::string_view terminal_id);

commands::Outcome restore_ist_state_cmd(const commands::Args& args);
commands::Outcome preview_restore_ist_state_cmd(const commands::Args& args);
commands::Outcome v2_restore_ist(const commands::Args& args);

}  // namespace zarnwick::backup
