/*
 * Puts the managed files back as first captured and deletes what the program generated, in one
 * journaled transaction. The stored state is loaded and, if it was captured under another home
 * folder, rewritten to this one; the plan then appends generated files as targets to be missing.
 * Restore and preview share that loading and planning. The restore takes the transaction lock
 * before it loads the state, snapshots the planned paths, runs the transaction and removes emptied
 * folders only if that succeeded. The applied-state record goes through the same home mapping, so
 * its keys agree with the moved paths.
 */
#include "backup/restore.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/paths.hpp"
#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "backup/capture_scope.hpp"
#include "backup/original_state.hpp"
#include "backup/preview.hpp"
#include "backup/snapshots.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"
#include "system/profile.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using persistence::SavedPath;

// A target whose wanted state is "no entry here", which is how a deletion is planned.
SavedPath missing(fs::path p) { return SavedPath{std::move(p), lib::SavedMissing{}}; }

// The per-terminal folders; none while the terminals folder is a link.
std::vector<fs::path> terminal_folders(const fs::path& terminals) {
  // lstat_kind looks at the entry itself and not through it. Listing through a link would plan
  // deletions in a folder that lies somewhere else.
  if (!lib::lstat_kind(terminals, S_IFDIR)) return {};
  return adapters::list_override_folders(terminals);
}

}  // namespace

// With captured home /home/a and this home /home/b, /home/a/.config/x becomes /home/b/.config/x
// and /home/a becomes /home/b, while /etc/x gives none. Normalising comes first, so /home/a/../c/x
// is judged as /home/c/x and counts as outside.
std::optional<fs::path> path_in_this_home(const fs::path& path, const fs::path& captured_home, const fs::path& home) {
  if (same_path(path, captured_home)) return home;
  if (auto rest = plain_path_below(path.lexically_normal(), captured_home)) return home / *rest;
  return std::nullopt;
}

// Works on its own copy, so a refusal halfway through the list leaves no half-moved state with the
// caller.
lib::Result<OriginalIstState> move_original_state_home(OriginalIstState state, const fs::path& captured_home,
                                                       const fs::path& home) {
  if (same_path(captured_home, home)) return state;
  for (auto& f : state.files) {
    const auto moved_path = plain_path_below(f.path.lexically_normal(), captured_home);
    if (!moved_path)
      return lib::Unexpected(lib::AppError::validation_failed(fmt::format(
          fmt::runtime(lib::lang_text(
              "Der Ursprungszustand wurde im Benutzerordner {} aufgenommen; {} liegt außerhalb davon und würde "
              "außerhalb von {} landen. Es wurde nichts wiederhergestellt.",
              "The original state was captured in the home folder {}; {} lies outside it and would land outside "
              "{}. Nothing was restored.")),
          captured_home.native(), f.path.native(), home.native())));
    f.path = home / *moved_path;
    // Only an absolute target inside the captured home is rewritten. A relative target keeps its
    // text, and an absolute one outside, such as /usr/share/x, goes on naming the same place.
    if (auto* link = std::get_if<lib::SavedSymlink>(&f.state)) {
      // The target is kept as hex of its raw bytes. One that cannot be decoded fails the whole
      // move, as a path outside the home does.
      auto target = persistence::decode_saved_hex(link->target_hex);
      if (!target) return lib::Unexpected(target.error());
      std::optional<fs::path> moved;
      if (target->starts_with('/')) moved = path_in_this_home(fs::path(*target), captured_home, home);
      if (moved) {
        link->target_hex = lib::to_hex(moved->native());
        // The hash is taken over the target text, so it has to change together with it; the old
        // hash would not match the moved link.
        link->hash = lib::sha256_hex(moved->native());
      }
    }
  }
  return state;
}

// The recorded profile is preferred to a guess. One that fails to load, is absent or names a
// relative home is passed over without an error, and the stored file paths decide.
std::optional<fs::path> captured_home_of(const fs::path& ist_dir, const OriginalIstState& stored) {
  if (auto profile = load_shared_state_profile(ist_dir, stored.manifest_hash); profile && *profile)
    if ((*profile)->home.is_absolute()) return (*profile)->home;
  return guess_home_of(stored.files);
}

// The result points either to `stored` or to the value inside `moved`, so both must outlive its
// use. `moved` is filled only when the paths were really moved; callers can test it to learn which
// case applied.
lib::Result<const OriginalIstState*> original_state_for_this_home(const fs::path& ist_dir, const OriginalIstState& stored,
                                                                std::optional<OriginalIstState>& moved) {
  auto home = lib::user_home_dir();
  if (!home) return lib::Unexpected(home.error());
  const auto captured = captured_home_of(ist_dir, stored);
  // Nothing tells where it was captured, or it was captured here: the paths are taken as they are.
  if (!captured || same_path(*captured, *home)) return &stored;
  auto state = move_original_state_home(stored, *captured, *home);
  if (!state) return lib::Unexpected(state.error());
  return &moved.emplace(std::move(*state));
}

// The owning form, for callers with no storage of their own to keep alive: the pointer serves only
// as the error check, and the state is handed out by value.
lib::Result<OriginalIstState> original_state_for_this_home(const fs::path& ist_dir, OriginalIstState stored) {
  std::optional<OriginalIstState> moved;
  auto here = original_state_for_this_home(ist_dir, std::as_const(stored), moved);
  if (!here) return lib::Unexpected(here.error());
  if (moved) return std::move(*moved);
  return stored;
}

lib::Result<OriginalIstState> load_original_state_for_this_home(const fs::path& ist_dir) {
  auto state = load_original_state(ist_dir);
  if (!state) return state;
  return original_state_for_this_home(ist_dir, std::move(*state));
}

// Each early return of `record` leaves the keys as they were read. A home folder or original state
// that cannot be determined therefore costs only the mapping, not the record.
std::optional<persistence::AppliedState> load_applied_state_for_this_home() {
  auto record = persistence::load_applied_state_or_empty();
  if (!record || record->files.empty()) return record;
  auto ist = lib::ist_state_dir();
  auto home = lib::user_home_dir();
  if (!ist || !home || !ist_state_present(*ist)) return record;
  auto stored = load_shared_original_state(*ist);
  if (!stored) return record;
  const auto captured = captured_home_of(*ist, **stored);
  if (!captured || same_path(*captured, *home)) return record;
  // Entries outside the captured home go in first and moved ones wait in a list, because emplace
  // keeps a key that is already there. With /home/a captured and /home/b as this home, records for
  // both /home/a/.x and /home/b/.x end as the second one alone. Inserting in a single pass would
  // let the map's order pick the winner.
  persistence::AppliedState here;
  std::vector<std::pair<std::string, std::string>> moved;
  for (auto& [key, entry] : record->files) {
    if (auto now = path_in_this_home(fs::path(key), *captured, *home))
      moved.emplace_back(lib::path_to_lossy_text(*now), std::move(entry));
    else
      here.files.emplace(key, std::move(entry));
  }
  // An entry an apply wrote in this home is newer than the moved one of the same file.
  for (auto& [key, entry] : moved) here.files.emplace(std::move(key), std::move(entry));
  return here;
}

// Names only entries that exist now, so absent files add no steps to the transaction. A base
// folder that cannot be determined skips its group and leaves the others.
std::vector<SavedPath> list_generated_artefacts() {
  std::vector<SavedPath> out;
  if (auto terminals = adapters::terminal_overrides_dir()) {
    for (const auto& sub : terminal_folders(*terminals))
      for (const char* name : {"starship.toml", "fastfetch.jsonc"})
        if (lib::entry_exists(sub / name)) out.push_back(missing(sub / name));
  }
  if (auto home = lib::user_home_dir()) {
    const fs::path folder = *home / ".local" / "bin";
    const fs::path starter = folder / "zarnwick-fetch";
    const fs::path marker = folder / ".zarnwick-fetch.managed";
    // Without our marker the starter is the user's and stays.
    if (lib::lstat_kind(marker, S_IFREG)) {
      if (lib::entry_exists(starter)) out.push_back(missing(starter));
      // Listed even when the starter is already gone, so that no lone marker stays behind to claim
      // a starter the user puts there later.
      out.push_back(missing(marker));
    }
  }
  if (auto config = lib::user_config_dir()) {
    for (const auto& file : animation::animation_file_names(*config / "mirevane" / "animation"))
      if (lib::entry_exists(file)) out.push_back(missing(file));
    // The spin logo beside fastfetch's configuration; a link there is the user's and stays.
    if (auto spin = adapters::fastfetch::spin_logo_path(*config / "fastfetch" / "config.jsonc"))
      if (lib::lstat_kind(*spin, S_IFREG)) out.push_back(missing(*spin));
  }
  return out;
}

// A captured entry beats a generated one: a path in both lists gets its captured content back and
// is not deleted. With 10 captured files and 3 artefacts, one of them captured too, the plan has
// 12 targets. Targets are only appended, which the count of generated files in
// restore_original_state's log line relies on.
std::vector<SavedPath> plan_original_state_restore(const std::vector<SavedPath>& files) {
  std::vector<SavedPath> targets = files;
  for (auto& artefact : list_generated_artefacts()) {
    const bool listed = std::ranges::any_of(targets, [&](const SavedPath& t) { return same_path(t.path, artefact.path); });
    if (!listed) targets.push_back(std::move(artefact));
  }
  return targets;
}

std::vector<fs::path> saved_paths_to_paths(const std::vector<SavedPath>& targets) {
  std::vector<fs::path> out;
  out.reserve(targets.size());
  for (const auto& t : targets) out.push_back(t.path);
  return out;
}

// Folders go from the inside out, since a parent can be empty only once its subfolders are gone. A
// folder that still holds a file makes rmdir fail and stays, and its parents stay with it.
void remove_legacy_animation_dir() {
  // rmdir succeeds only on an empty folder: that is the whole test of "emptied".
  if (auto config = lib::user_config_dir()) {
    (void)::rmdir((*config / "mirevane" / "animation").c_str());
    (void)::rmdir((*config / "mirevane").c_str());
  }
  auto terminals = adapters::terminal_overrides_dir();
  // A linked terminals folder ends the clean-up here, as neither the folders behind the link nor
  // the link's parent are to be touched.
  if (!terminals || !lib::lstat_kind(*terminals, S_IFDIR)) return;
  for (const auto& sub : terminal_folders(*terminals)) (void)::rmdir(sub.c_str());
  (void)::rmdir(terminals->c_str());
  (void)::rmdir(terminals->parent_path().c_str());
}

lib::Result<RestoreOutcome> restore_original_state() {
  auto journal = lib::journal_dir();
  if (!journal) return lib::Unexpected(journal.error());
  // Held to the end of the function, so reading the state, the safety snapshot, the transaction
  // and the folder clean-up form one unit against other transactions.
  auto lock = persistence::acquire_transaction_lock(*journal);
  if (!lock) return lib::Unexpected(lock.error());
  auto ist = lib::ist_state_dir();
  if (!ist) return lib::Unexpected(ist.error());
  if (!ist_state_present(*ist)) return lib::Unexpected(lib::AppError::ist_state_missing(no_original_state_text()));
  auto state = load_original_state_for_this_home(*ist);
  if (!state) return lib::Unexpected(state.error());
  const auto targets = plan_original_state_restore(state->files);
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return lib::Unexpected(snapshots.error());
  // Taken from the full plan, generated files included, so that an undo can bring back the deleted
  // ones too. If it fails, no target has been changed yet.
  auto safety = persistence::write_snapshot(saved_paths_to_paths(targets), *snapshots,
                                            std::string(kOriginalRestoreSafetyLabel), std::nullopt);
  if (!safety) return lib::Unexpected(safety.error());
  auto journal_again = lib::journal_dir();
  if (!journal_again) return lib::Unexpected(journal_again.error());
  auto outcome = run_journaled_transaction(targets, *safety, *journal_again);
  // Only a failed restore ends here. Files restored with an unsaved journal entry arrive as a
  // value, not an error, and go on to the folder clean-up.
  if (!outcome) {
    ZW_LOG_WARN(kRestoreLogTarget, "restoring the original state failed: {}", lib::describe_app_error(outcome.error()));
    return outcome;
  }
  remove_legacy_animation_dir();
  ZW_LOG_INFO(kRestoreLogTarget, "original state restored: {} file(s) of the original state, {} generated file(s)",
              state->files.size(), targets.size() - state->files.size());
  return outcome;
}

platform::json::Json restore_ist_result_to_json(const RestoreIstResult& result) {
  using platform::json::Json;
  Json j = Json::object();
  j["terminal_id"] = result.terminal_id;
  Json files = Json::array();
  for (const auto& f : result.restored_files) files.push_back(f);
  j["restored_files"] = std::move(files);
  j["journal_warning"] = result.journal_warning ? Json(*result.journal_warning) : Json(nullptr);
  return j;
}

std::expected<RestoreIstResult, std::string> restore_terminal_original_state(std::string_view terminal_id) {
  auto terminal = adapters::registry::resolve_terminal_id(terminal_id);
  if (!terminal) return std::unexpected(terminal.error());
  // Answers the missing state with its plain text. If the folder itself cannot be determined the
  // check is passed over, and restore_original_state reports that error.
  if (auto ist = lib::ist_state_dir(); ist && !ist_state_present(*ist)) return std::unexpected(no_original_state_text());
  auto outcome = restore_original_state();
  if (!outcome) return std::unexpected(lib::localize_app_error(outcome.error()).message);
  RestoreIstResult result;
  result.terminal_id = std::move(*terminal);
  // The files are back in this case, so the call succeeds and carries a warning; an error would
  // suggest that nothing was restored.
  if (std::holds_alternative<FilesRestoredJournalPersistenceFailed>(*outcome))
    result.journal_warning = lib::lang_text(
        "Ursprungszustand wiederhergestellt, aber der Journal-Eintrag konnte nicht gespeichert werden.",
        "Original state restored, but the journal entry could not be saved.");
  // Read after the lock is gone; a failed read only leaves the list empty.
  if (auto ist = lib::ist_state_dir())
    if (auto state = load_original_state_for_this_home(*ist))
      for (const auto& f : state->files) result.restored_files.push_back(lib::path_to_lossy_text(f.path));
  return result;
}

commands::Outcome restore_ist_state_cmd(const commands::Args&) {
  return commands::from_result(restore_original_state(), restore_outcome_to_json);
}

// Uses the same loading and planning as the restore but takes no lock, so files that change before
// the restore runs can make its plan differ from the one shown.
commands::Outcome preview_restore_ist_state_cmd(const commands::Args&) {
  auto ist = lib::ist_state_dir();
  if (!ist) return restore_preview_error_reply(ist.error());
  // Before the first capture there is nothing to restore: said so, not as the reader's bare error.
  if (!ist_state_present(*ist)) return restore_preview_error_reply(lib::AppError::ist_state_missing(no_original_state_text()));
  auto state = load_original_state_for_this_home(*ist);
  if (!state) return restore_preview_error_reply(state.error());
  auto preview = build_restore_preview(std::string(kOriginalStateSourceId), std::string(kOriginalStateSourceLabel),
                                       state->captured_at, plan_original_state_restore(state->files));
  if (!preview) return restore_preview_error_reply(preview.error());
  return restore_preview_reply(*preview);
}

commands::Outcome v2_restore_ist(const commands::Args& args) {
  auto result = restore_terminal_original_state(args.text("terminalId"));
  if (!result) return commands::fail_message(std::move(result.error()));
  return commands::ok(restore_ist_result_to_json(*result));
}

}  // namespace zarnwick::backup
