/*
 * Turns off one area, the prompt, the system info or one terminal, by working out new contents or
 * removals for the files involved and applying them in one journaled transaction. A text name is
 * parsed into an area, plan_area_disable turns that area into a list of target states, and both
 * the preview and the real run work from that list. The real run plans, takes a snapshot and
 * writes while holding the transaction lock, then checks the written files after releasing it. The
 * command functions at the end translate arguments and results to and from JSON.
 */
#include "adapters/file_checks/file_checks.hpp"
#include "adapters/paths.hpp"
#include "backup/disable_area.hpp"
#include "backup/restore.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "adapters/terminal_rules.hpp"
#include "backup/disable_lines.hpp"
#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "backup/preview.hpp"
#include "design/model/record_json.hpp"
#include "design/validation/issue.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
namespace dv = design::validation;
using lib::AppError;
using lib::SavedPath;
using platform::json::Json;

// Shared by parse_disable_area and disable_area_label, so a label built from a terminal area
// parses back to the same area.
constexpr std::string_view kTerminalPrefix = "terminal:";

// lstat looks at the entry itself, so a symlink to a regular file gives false, as does a missing
// path.
bool is_regular_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Also true for a symlink whose target is gone, since lstat does not follow it.
bool entry_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Builds a whole registry to get the ids, so parse_disable_area calls it only once the text has
// the terminal prefix.
std::vector<std::string> terminal_ids() {
  std::vector<std::string> ids;
  for (const auto& adapter : adapters::build_adapter_registry().terminals)
    if (adapter) ids.push_back(adapter->adapter_id());
  return ids;
}

// The file with its managed block taken out: the user's text, ending in one line break.
std::string without_block(std::string_view text, bool crlf) {
  // With the block gone, line breaks at the end are dropped and one is put back: "a\n\n\n" becomes
  // "a\n". A trailing '\r' is stripped only in a CRLF file.
  std::string out = managed::remove_managed_block(text, "#");
  while (!out.empty() && (out.back() == '\n' || (crlf && out.back() == '\r'))) out.pop_back();
  // A file that held nothing but the block becomes empty text, without a lone line break.
  if (!out.empty()) out += crlf ? "\r\n" : "\n";
  return out;
}

// Drops white space after the edited body before it goes back between the block's markers.
std::string trim_end(std::string_view text) { return std::string(lib::trim_unicode_end(text)); }

// A file with a managed block ("#") whose inner text goes through `strip`; the new file text,
// or nothing when the block is absent, nothing in it changes, or the block cannot be replaced.
template <class Strip, class IsEmpty>
std::optional<std::string> edit_block_file(const fs::path& path, std::string_view text, Strip strip, IsEmpty is_empty) {
  // An empty optional means "leave the file alone", while an empty string is a real result: the
  // file's new text is empty. Callers must keep the two apart.
  if (!managed::has_managed_block(text, "#")) return std::nullopt;
  auto split = managed::split_at_managed_block(text, "#");
  if (!split) return std::nullopt;
  bool changed = false;
  const std::string edited = strip(split->body, changed);
  // `strip` reports through `changed` whether it took anything out. Stopping here keeps a file
  // without matching lines from being rewritten just because its white space would come out
  // differently.
  if (!changed) return std::nullopt;
  // When nothing meaningful is left inside, the markers go too, so no hollow block stays behind in
  // the user's file.
  if (is_empty(edited)) return without_block(text, split->uses_crlf);
  auto replaced = managed::upsert_managed_block(text, "#", trim_end(edited));
  // A block that cannot be replaced costs only this one file: it is logged and skipped, and the
  // rest of the plan goes on.
  if (!replaced) {
    ZW_LOG_WARN(kDisableLogTarget, "leaving {} as it is: {}", path.string(), lib::describe_app_error(replaced.error()));
    return std::nullopt;
  }
  return std::move(*replaced);
}

// Absent and unreadable files both come back as nothing, so the planning code skips either without
// an error.
std::optional<std::string> read_text(const fs::path& path) {
  auto text = lib::read_config_text(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

void add_text_target(std::vector<SavedPath>& targets, const fs::path& path, std::string_view old_text,
                     std::string_view new_text) {
  // Equal text adds no target, so an untouched file is neither put in the snapshot nor listed as
  // changed. The mode for the new state is looked up from the path being replaced.
  if (new_text == old_text) return;
  targets.push_back(adapters::saved_regular_file(path, new_text, adapters::file_mode_or_default(path)));
}

std::string shell_area_notice() {
  return lib::lang_text(
      "Zarnwick startet Starship bzw. Fastfetch nicht mehr und setzt keine eigenen Pfade mehr. Das in die gemeinsame "
      "Datei gemischte Design bleibt. Zurück zum Aussehen vor Zarnwick geht es über ‚Ursprung wiederherstellen‘.",
      "Zarnwick no longer starts Starship or Fastfetch and no longer sets its own paths. The design mixed into the "
      "shared file stays. To get back to the look from before Zarnwick, use 'Restore original state'.");
}

// Lines are compared by membership, not by position. Going from "a, b, b" to "a, b" prints
// nothing, because "b" still occurs in the new text, and a line that only moved is not shown
// either. Blank lines are left out on both sides.
void add_diff_lines(const SavedPath& target, std::vector<std::string>& out) {
  if (std::holds_alternative<lib::SavedMissing>(target.state)) {
    out.push_back(fmt::format("- [Datei entfernen] {}", lib::path_to_lossy_text(target.path)));
    return;
  }
  const auto* regular = std::get_if<lib::SavedRegular>(&target.state);
  // States other than missing or regular add no lines; the path itself is still listed by the
  // preview.
  if (!regular) return;
  const std::string current = read_text(target.path).value_or(std::string());
  const std::string next = adapters::recorded_text(*regular).value_or(std::string());
  const auto old_lines = split_diff_lines(current);
  const auto new_lines = split_diff_lines(next);
  auto blank = [](std::string_view l) { return lib::trim_unicode(l).empty(); };
  for (std::string_view line : old_lines)
    if (!blank(line) && std::find(new_lines.begin(), new_lines.end(), line) == new_lines.end())
      out.push_back(fmt::format("- {}", line));
  for (std::string_view line : new_lines)
    if (!blank(line) && std::find(old_lines.begin(), old_lines.end(), line) == old_lines.end())
      out.push_back(fmt::format("+ {}", line));
}

}  // namespace

// White space around the whole text is ignored, but the id after the prefix must match a
// registered adapter exactly, so "terminal:" alone is refused. The error quotes the text as it was
// given, untrimmed.
lib::Result<DisableArea> parse_disable_area(std::string_view text) {
  const std::string_view t = lib::trim_unicode(text);
  if (t == "prompt") return DisableArea{DisableArea::Kind::prompt, {}};
  if (t == "sysinfo") return DisableArea{DisableArea::Kind::sysinfo, {}};
  if (t.starts_with(kTerminalPrefix)) {
    const std::string_view id = t.substr(kTerminalPrefix.size());
    const auto ids = terminal_ids();
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end())
      return DisableArea{DisableArea::Kind::terminal, std::string(id)};
  }
  return std::unexpected(AppError::invalid_input(
      dv::localized("Unbekannter Bereich zum Abschalten: '{}'", "Unknown area to turn off: '{}'", text)));
}

std::string disable_area_label(const DisableArea& area) {
  switch (area.kind) {
    case DisableArea::Kind::prompt: return "prompt";
    case DisableArea::Kind::sysinfo: return "sysinfo";
    case DisableArea::Kind::terminal: break;
  }
  return std::string(kTerminalPrefix) + area.terminal_id;
}

// Appends to `targets` and reports no errors: a file that cannot be read or has nothing to strip
// simply adds nothing. The two flags choose which kinds of lines the strip functions take out.
void plan_shell_area_edits(bool prompt, bool sysinfo, std::vector<SavedPath>& targets) {
  auto strip_posix = [&](std::string_view body, bool& changed) {
    return strip_posix_area_lines(body, prompt, sysinfo, &changed);
  };
  auto strip_fish = [&](std::string_view body, bool& changed) {
    return strip_fish_area_lines(body, prompt, sysinfo, &changed);
  };
  // Home and config folder are looked up separately, so a failed home lookup still leaves the fish
  // files to be planned.
  if (auto home = lib::user_home_dir()) {
    for (const char* name : {".bashrc", ".zshrc"}) {
      const fs::path path = *home / name;
      const auto text = read_text(path);
      if (!text) continue;
      if (auto edited = edit_block_file(path, *text, strip_posix, posix_text_is_empty))
        add_text_target(targets, path, *text, *edited);
    }
  }
  auto config = lib::user_config_dir();
  if (!config) return;
  const fs::path fish = *config / "fish";
  // Unlike the other start files, these are stripped as a whole, with no search for a managed
  // block.
  for (const char* name : {"conf.d/zarnwick.fish", "conf.d/mirevane.fish"}) {
    const fs::path path = fish / name;
    const auto text = read_text(path);
    if (!text) continue;
    bool changed = false;
    const std::string edited = strip_fish_area_lines(*text, prompt, sysinfo, &changed);
    if (!changed) continue;
    // With nothing meaningful left, the file itself is removed. In .bashrc, .zshrc and config.fish
    // only the block goes and the file stays, even if it ends up empty.
    if (fish_text_is_empty(edited)) targets.push_back(SavedPath{path, lib::SavedMissing{}});
    else add_text_target(targets, path, *text, edited);
  }
  const fs::path path = fish / "config.fish";
  if (const auto text = read_text(path))
    if (auto edited = edit_block_file(path, *text, strip_fish, fish_text_is_empty))
      add_text_target(targets, path, *text, *edited);
}

// Last step of every plan. Targets to be written get the path the owner check returns, and one
// failed check rejects the whole list. Removals skip the check and keep the path they were planned
// with.
lib::Result<std::vector<SavedPath>> finalize_area_targets(std::vector<SavedPath> targets) {
  std::vector<SavedPath> out;
  out.reserve(targets.size());
  for (auto& target : targets) {
    if (std::holds_alternative<lib::SavedRegular>(target.state)) {
      auto end = adapters::check_file_owner(target.path);
      if (!end) return std::unexpected(end.error());
      target.path = std::move(*end);
    }
    // Compared after the path was replaced, so two names that lead to one file count as
    // duplicates. The first target wins and later ones are dropped, which keeps each path in the
    // transaction once.
    const bool seen = std::any_of(out.begin(), out.end(), [&](const SavedPath& p) { return p.path == target.path; });
    if (!seen) out.push_back(std::move(target));
  }
  return out;
}

// No folder, no loadable state and no entry for exactly this path all give nothing; the caller
// cannot tell them apart.
std::optional<SavedPath> original_state_entry_for(const fs::path& path) {
  auto folder = lib::ist_state_dir();
  if (!folder) return std::nullopt;
  auto state = load_original_state_for_this_home(*folder);
  if (!state) return std::nullopt;
  for (const auto& entry : state->files)
    if (entry.path == path) return entry;
  return std::nullopt;
}

// Only a failure to read the file's current state is an error. Without a record, or without an
// entry for the path, the answer is false, so a file counts as unchanged only when its fingerprint
// matches the recorded one.
lib::Result<bool> file_unchanged_since_apply(const fs::path& path) {
  auto current = lib::read_path_state(path);
  if (!current) return std::unexpected(current.error());
  const std::string fingerprint = persistence::applied_entry_fingerprint_text(current->state);
  const auto record = load_applied_state_for_this_home();
  if (!record) return false;
  const std::string* entry = persistence::find_applied_entry(*record, path);
  return entry != nullptr && *entry == fingerprint;
}

// Hands the adapter the two lookups above as callbacks, so it can ask about each file it
// considers.
adapters::TerminalRemovalContext terminal_removal_context(bool remove_managed_files, bool lenient) {
  adapters::TerminalRemovalContext ctx;
  ctx.original_entry = original_state_entry_for;
  ctx.unchanged_since_apply = file_unchanged_since_apply;
  ctx.remove_managed_files = remove_managed_files;
  ctx.lenient = lenient;
  return ctx;
}

lib::Result<std::vector<SavedPath>> plan_area_disable(const DisableArea& area) {
  std::vector<SavedPath> targets;
  switch (area.kind) {
    case DisableArea::Kind::prompt: plan_shell_area_edits(true, false, targets); break;
    case DisableArea::Kind::sysinfo: {
      plan_shell_area_edits(false, true, targets);
      auto home = lib::user_home_dir();
      // Without a home folder the shell edits planned above still stand; only the helper program
      // is passed over.
      if (!home) break;
      const fs::path folder = *home / ".local" / "bin";
      const fs::path marker = folder / ".zarnwick-fetch.managed";
      // The marker decides whether the program beside it may be removed. Without a regular file of
      // that name, zarnwick-fetch stays where it is.
      if (!is_regular_no_follow(marker)) break;
      // The program may already be gone; the marker is then still removed on its own.
      if (entry_exists(folder / "zarnwick-fetch")) targets.push_back(SavedPath{folder / "zarnwick-fetch", lib::SavedMissing{}});
      targets.push_back(SavedPath{marker, lib::SavedMissing{}});
      break;
    }
    case DisableArea::Kind::terminal: {
      const auto registry = adapters::build_adapter_registry();
      const auto adapter = adapters::find_terminal_adapter(registry.terminals, area.terminal_id);
      // The id is compared again because this function also accepts an area that did not come from
      // parse_disable_area, and the lookup must not settle on an adapter with another id.
      if (!adapter || adapter->adapter_id() != area.terminal_id)
        return std::unexpected(AppError::invalid_input(
            dv::localized("Unbekanntes Terminal: '{}'", "Unknown terminal: '{}'", area.terminal_id)));
      auto changes = adapter->adapter_check_main_config(terminal_removal_context(false, false));
      if (!changes) return std::unexpected(changes.error());
      targets = std::move(*changes);
      break;
    }
  }
  return finalize_area_targets(std::move(targets));
}

// An unknown area is reported before a missing confirmation, and both come before any folder
// lookup or lock. Errors are returned as text ready to show.
std::expected<DisableAreaResult, std::string> disable_area(std::string_view text, bool confirmed) {
  auto area = parse_disable_area(text);
  if (!area) return std::unexpected(lib::describe_app_error(area.error()));
  if (!confirmed)
    return std::unexpected(lib::lang_text("Abschalten erfordert eine ausdrückliche Bestätigung.",
                                          "Turning off needs an explicit confirmation."));
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return std::unexpected(lib::describe_app_error(snapshots.error()));
  auto journal = lib::journal_dir();
  if (!journal) return std::unexpected(lib::describe_app_error(journal.error()));

  DisableAreaResult result;
  result.area = disable_area_label(*area);
  std::vector<SavedPath> targets;
  RestoreOutcome outcome = Committed{};
  {
    // Planning happens inside the lock because the new texts are computed from the current files;
    // another holder of the lock could otherwise change them between reading and writing.
    auto lock = persistence::acquire_transaction_lock(*journal);
    if (!lock) return std::unexpected(lib::describe_app_error(lock.error()));
    auto planned = plan_area_disable(*area);
    if (!planned) return std::unexpected(lib::describe_app_error(planned.error()));
    targets = std::move(*planned);
    // Nothing to change counts as success: the result names the area and lists no files, and
    // neither a snapshot nor a transaction is made.
    if (targets.empty()) return result;
    std::vector<fs::path> paths;
    for (const auto& t : targets) paths.push_back(t.path);
    // The snapshot covers exactly the paths about to change and must exist before the transaction,
    // which receives it. If it cannot be written, no target has been touched yet.
    auto safety = persistence::write_snapshot(paths, *snapshots, fmt::format("Vor dem Abschalten von {}", result.area),
                                              std::nullopt);
    if (!safety) return std::unexpected(lib::describe_app_error(safety.error()));
    auto ran = run_journaled_transaction(targets, *safety, *journal);
    if (!ran) return std::unexpected(lib::describe_app_error(ran.error()));
    outcome = *ran;
  }
  for (const auto& t : targets) result.changed_files.push_back(lib::path_to_lossy_text(t.path));
  for (const auto& t : targets) {
    // A removed file has no content to check. The first written file that fails ends the loop and
    // is reported through `verified` and `detail`; the call still succeeds and the changes stay in
    // place.
    if (std::holds_alternative<lib::SavedMissing>(t.state)) continue;
    if (auto failure = adapters::file_checks::verify_written_file(t.path)) {
      result.verified = false;
      result.detail = std::move(*failure);
      break;
    }
  }
  // The files are done in this case and only the journal entry is not, so it becomes a warning,
  // not an error.
  if (std::holds_alternative<FilesRestoredJournalPersistenceFailed>(outcome))
    result.journal_warning = lib::lang_text("Bereich abgeschaltet, aber Journal-Eintrag konnte nicht gespeichert werden.",
                                            "Area turned off, but the journal entry could not be saved.");
  return result;
}

// Takes no lock and needs no confirmation. The real run plans afresh, so files edited after the
// preview can lead to a different set of changes.
std::expected<DisableAreaPreview, std::string> preview_disable_area(std::string_view text) {
  auto area = parse_disable_area(text);
  if (!area) return std::unexpected(lib::describe_app_error(area.error()));
  auto targets = plan_area_disable(*area);
  if (!targets) return std::unexpected(lib::describe_app_error(targets.error()));
  DisableAreaPreview preview;
  preview.area = disable_area_label(*area);
  preview.has_changes = !targets->empty();
  for (const auto& t : *targets) {
    preview.affected_paths.push_back(lib::path_to_lossy_text(t.path));
    add_diff_lines(t, preview.diff_lines);
  }
  // Both shell areas share one fixed notice, while a terminal's notice comes from its adapter.
  if (area->kind != DisableArea::Kind::terminal) {
    preview.notice = shell_area_notice();
  } else {
    const auto registry = adapters::build_adapter_registry();
    if (const auto adapter = adapters::find_terminal_adapter(registry.terminals, area->terminal_id))
      preview.notice = adapter->adapter_integration_note();
  }
  return preview;
}

// Every key is written each time, including `detail` and `journal_warning` when they hold no
// value.
Json disable_area_result_to_json(const DisableAreaResult& r) {
  Json j = Json::object();
  j["area"] = r.area;
  j["changed_files"] = design::model::string_list_to_json(r.changed_files);
  j["verified"] = r.verified;
  j["detail"] = design::model::optional_to_json(r.detail);
  j["journal_warning"] = design::model::optional_to_json(r.journal_warning);
  return j;
}

Json disable_area_preview_to_json(const DisableAreaPreview& p) {
  Json j = Json::object();
  j["area"] = p.area;
  j["has_changes"] = p.has_changes;
  j["affected_paths"] = design::model::string_list_to_json(p.affected_paths);
  j["diff_lines"] = design::model::string_list_to_json(p.diff_lines);
  j["notice"] = design::model::optional_to_json(p.notice);
  return j;
}

// A failed check after writing still goes out as ok with `verified` false, so a caller has to read
// that field and not just the outcome.
commands::Outcome v2_disable_area(const commands::Args& args) {
  auto result = disable_area(args.text("area"), args.boolean("confirmed"));
  if (!result) return commands::fail_message(std::move(result.error()));
  return commands::ok(disable_area_result_to_json(*result));
}

commands::Outcome v2_preview_disable_area(const commands::Args& args) {
  auto preview = preview_disable_area(args.text("area"));
  if (!preview) return commands::fail_message(std::move(preview.error()));
  return commands::ok(disable_area_preview_to_json(*preview));
}

}  // namespace zarnwick::backup
