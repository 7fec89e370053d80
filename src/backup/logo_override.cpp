/*
 * Comments out the alias lines in shell start files that override the fastfetch logo, for all
 * files in one transaction. The new texts are worked out in memory first, then a snapshot is
 * stored, the files are read again and compared, and only then is anything written to them. The
 * transaction lock spans these steps. The command function looks up the folders, hands them over
 * and turns the result into JSON.
 */
#include "backup/logo_override.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"

namespace zarnwick::backup {
namespace {

namespace fastfetch = adapters::fastfetch;
using Kind = fastfetch::LogoOverrideKind;
using lib::AppError;
using platform::json::Json;

// The observer lives in a static inside the function, so it is created at first use, and both the
// setter and the caller reach the same object through this reference.
std::function<void()>& snapshot_observer() {
  static std::function<void()> observer;
  return observer;
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100600 becomes
// 0600. `stat` follows links, so a linked start file gives the mode of its target. A file that
// cannot be examined gives 0644.
std::uint32_t current_mode_bits(const Path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0644;
  return static_cast<std::uint32_t>(st.st_mode) & 07777;
}

}  // namespace

lib::Result<OverrideDisableResult> disable_logo_override_aliases(const std::vector<adapters::ShellAdapterHandle>& shells,
                                                                const Path& home, const OverrideStateFolders& folders,
                                                                bool confirmed) {
  if (!confirmed)
    return std::unexpected(AppError::validation_failed(
        lib::lang_text("Das Abschalten eines Alias braucht eine ausdrückliche Bestätigung.",
                       "Turning off an alias needs an explicit confirmation.")));
  if (auto captured = require_original_state(folders.original_state); !captured)
    return std::unexpected(captured.error());
  // Held from the first read of a start file until the result is built, so nothing interleaves.
  auto lock = persistence::acquire_transaction_lock(folders.journal);
  if (!lock) return std::unexpected(lock.error());
  // Asked under the lock, so no other holder of it can begin a transaction between this check and
  // the one below.
  if (auto clear = ensure_no_pending_transactions(folders.journal); !clear)
    return std::unexpected(clear.error());

  // `old_text` is kept for the comparison before writing. `lines` holds the lines that were really
  // replaced, which can be fewer than those found.
  struct Change {
    Path path;
    std::string old_text, new_text;
    std::vector<std::size_t> lines;
  };
  std::vector<Change> changes;
  for (const Path& path : fastfetch::shell_start_file_paths(shells)) {
    auto text = fastfetch::read_start_file_for_disable(path);
    // A file that gives no text is passed over here; in the second reading below the same case
    // stops the whole run, as a change was already planned for it.
    if (!text) continue;
    std::vector<std::size_t> lines;
    for (const auto& f : fastfetch::find_logo_overrides({{path, *text}}, home))
      if (f.kind == Kind::alias_script || f.kind == Kind::alias_inline) lines.push_back(f.line);
    if (lines.empty()) continue;
    auto [rebuilt, replaced] = fastfetch::disable_override_lines(*text, lines);
    if (replaced.empty()) continue;
    changes.push_back({path, std::move(*text), std::move(rebuilt), std::move(replaced)});
  }
  OverrideDisableResult result;
  // Leaves before the snapshot, so a run with nothing to do stores none and returns no id.
  if (changes.empty()) return result;

  std::vector<Path> paths;
  for (const auto& c : changes) paths.push_back(c.path);
  auto snapshot = persistence::write_snapshot(paths, folders.snapshots, std::string(kOverrideSnapshotLabel), std::nullopt);
  if (!snapshot) return std::unexpected(snapshot.error());
  if (snapshot_observer()) snapshot_observer()();

  std::vector<persistence::SavedPath> targets;
  // The lock does not hold back programs that do not take it, such as an editor. The loop
  // therefore compares each file with the text the change was computed from. It finishes before
  // the transaction starts, so a mismatch in the third file leaves the first two unwritten.
  for (const auto& c : changes) {
    auto now = fastfetch::read_start_file_for_disable(c.path);
    if (!now || *now != c.old_text)
      return std::unexpected(AppError::validation_failed(fmt::format(
          fmt::runtime(lib::lang_text("{} wurde inzwischen geändert; es wurde nichts weiter angefasst",
                                      "{} changed in the meantime; nothing more was touched")),
          c.path.string())));
    targets.push_back({c.path, lib::SavedRegular{lib::sha256_hex(c.new_text), current_mode_bits(c.path),
                                                 lib::to_hex(c.new_text)}});
  }
  auto ran = run_journaled_transaction(targets, *snapshot, folders.journal);
  if (!ran) return std::unexpected(ran.error());
  for (auto& c : changes) result.changed.push_back({std::move(c.path), std::move(c.lines)});
  result.snapshot_id = snapshot->id;
  return result;
}

void set_override_snapshot_observer(std::function<void()> observer) { snapshot_observer() = std::move(observer); }

Json override_disable_result_to_json(const OverrideDisableResult& result) {
  Json changed = Json::array();
  for (const auto& c : result.changed) {
    Json o = Json::object();
    o["file"] = lib::path_to_lossy_text(c.file);
    o["lines"] = c.lines;
    changed.push_back(std::move(o));
  }
  Json out = Json::object();
  out["changed"] = std::move(changed);
  // Null tells the reader of the reply that no snapshot was made because nothing changed.
  out["snapshot_id"] = result.snapshot_id ? Json(lib::format_uuid(*result.snapshot_id)) : Json(nullptr);
  return out;
}

commands::Outcome disable_fastfetch_logo_override_cmd(const commands::Args& args) {
  const bool confirmed = args.boolean("confirmed");
  auto home = lib::user_home_dir();
  if (!home) return commands::fail(home.error());
  const auto registry = adapters::registry::build_adapter_registry();
  auto ist = lib::ist_state_dir();
  if (!ist) return commands::fail(ist.error());
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return commands::fail(snapshots.error());
  auto journal = lib::journal_dir();
  if (!journal) return commands::fail(journal.error());
  const OverrideStateFolders folders{std::move(*ist), std::move(*snapshots), std::move(*journal)};
  // The confirmation is checked inside this call, so an error in looking up a folder is reported
  // before a missing confirmation.
  auto done = disable_logo_override_aliases(registry.shells, *home, folders, confirmed);
  if (!done) return commands::fail(done.error());
  return commands::ok(override_disable_result_to_json(*done));
}

}  // namespace zarnwick::backup
