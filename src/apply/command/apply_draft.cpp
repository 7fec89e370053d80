/*
 * Takes a terminal's stored draft through to the configuration files on disk and reports the
 * result for each component. run_apply_draft drives the work: store the draft, take the
 * transaction lock, plan, pass the drift gate, secure the original state, then write.
 * apply_plan_to_files plans a second time and stops if compare_plans objects;
 * write_and_record_apply then runs the file transaction and asks running terminals to reload. An
 * EditResolution made at the gate is handed down through these steps, so the same edits need not
 * be resolved again. The draft lock is released before the transaction lock is taken.
 */
#include "apply/command/apply_draft.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "adapters/file_checks/file_checks.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/registry/registry.hpp"
#include "apply/edit_resolution.hpp"
#include "apply/planner.hpp"
#include "apply/scope.hpp"
#include "apply/write_checks.hpp"
#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/validation/issue.hpp"
#include "diagnostics/drift/drift.hpp"
#include "lib/files.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/transaction_lock.hpp"
#include "system/scan.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
namespace dv = design::validation;
namespace managed = adapters::managed;
using design::document::DesignModel;
using lib::AppError;
using platform::json::Json;

// A missing key, a value that is not a string and an unreadable colour all give nullopt, so a bad
// entry counts as no colour and does not fail the apply.
std::optional<design::model::ColorRgb> extra_color(const DesignModel& draft, const std::string& key) {
  const auto it = draft.extra.find(key);
  if (it == draft.extra.end() || !it->second.is_string()) return std::nullopt;
  auto colour = workbench::draft::require_hex_color(it->second.get<std::string>());
  if (!colour) return std::nullopt;
  return *colour;
}

std::string localized_message(const AppError& e) { return lib::localize_app_error(e).message; }

bool is_removal(const PlannedFile& f) { return std::holds_alternative<managed::Remove>(f.desired); }

bool sets_window_padding(const PlannedComponent& c) {
  for (const auto& f : c.files) {
    std::string_view content;
    if (const auto* w = std::get_if<managed::Write>(&f.desired)) content = w->content;
    else if (const auto* wm = std::get_if<managed::WriteWithMode>(&f.desired)) content = wm->content;
    else if (const auto* inc = std::get_if<managed::IncludeManaged>(&f.desired)) content = inc->content;
    else continue;
    // Looks at the planned content, not at the file on disk. The space at the end of the search
    // text makes "window_padding_width 8" match and "window_padding_width=8" not.
    if (lib::is_valid_utf8(content) && content.find("window_padding_width ") != std::string_view::npos) return true;
  }
  return false;
}

Json text_list(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const auto& t : texts) out.push_back(t);
  return out;
}

}  // namespace

// Keys are present in every reply: an absent journal warning or detail is written as null and an
// empty list as an empty array, so the page need not test for missing keys.
Json apply_draft_reply_to_json(const ApplyDraftReply& reply) {
  Json j = Json::object();
  j["terminal_id"] = reply.terminal_id;
  j["applied_files"] = text_list(reply.applied_files);
  j["journal_warning"] = reply.journal_warning ? Json(*reply.journal_warning) : Json(nullptr);
  j["warnings"] = text_list(reply.warnings);
  Json components = Json::array();
  for (const auto& c : reply.components) {
    Json o = Json::object();
    o["component"] = c.component;
    o["files"] = text_list(c.files);
    o["result"] = c.result;
    o["message_code"] = c.message_code;
    o["detail"] = c.detail ? Json(*c.detail) : Json(nullptr);
    components.push_back(std::move(o));
  }
  j["components"] = std::move(components);
  j["skipped_areas"] = text_list(reply.skipped_areas);
  return j;
}

// Acts only when v2_logo_color is readable and the logo has no line colours of its own. The
// gradient's end is then assigned as found, so a missing or unreadable second colour clears an
// earlier gradient_to.
void read_logo_color_keys(DesignModel& draft) {
  auto& logo = draft.global.logo;
  const auto colour = extra_color(draft, "v2_logo_color");
  if (!colour || !logo.line_colors.empty()) return;
  logo.color_override = *colour;
  logo.gradient_to = extra_color(draft, "v2_logo_gradient_to");
}

std::expected<void, std::string> check_drift_gate(const std::vector<PlannedComponent>& components,
                                                  const std::optional<std::vector<std::string>>& allowed,
                                                  std::optional<EditResolution>* resolution) {
  std::optional<EditResolution> own;
  // A caller that passes null gets a local slot. Otherwise the resolution outlives this call and
  // the write stage can use it again.
  std::optional<EditResolution>& made = resolution != nullptr ? *resolution : own;
  // Resolving is handed over as a function and happens only if the search calls it, so the slot
  // can still be empty after a successful return.
  auto drifted = diagnostics::drift::find_drifted_files(
      components, [&]() -> lib::Result<const std::vector<lib::SavedPath>*> {
        auto resolved = EditResolution::resolve(components);
        if (!resolved) return lib::Unexpected(resolved.error());
        // The pointer leads into the slot and not into the local `resolved`, so it stays valid
        // once the function has returned.
        return &made.emplace(std::move(*resolved)).resolved();
      });
  if (!drifted) return std::unexpected(drifted.error());
  // A missing list and an empty one mean the same here: no file is confirmed.
  const std::set<std::string> named = allowed ? std::set<std::string>(allowed->begin(), allowed->end())
                                              : std::set<std::string>{};
  std::vector<std::string> remaining;
  // Paths are compared as exact text. With a and b drifted and only a confirmed, the gate fails
  // and its message lists b alone.
  for (auto& d : *drifted)
    if (!named.count(d)) remaining.push_back(std::move(d));
  if (remaining.empty()) return {};
  std::string joined;
  for (const auto& r : remaining) joined += (joined.empty() ? "" : ", ") + r;
  return std::unexpected(dv::localized(
      "Außerhalb von Zarnwick geänderte Dateien werden ohne ausdrückliche Bestätigung nicht überschrieben: {}",
      "Files changed outside Zarnwick are not overwritten without explicit confirmation: {}", joined));
}

// Turns two outcomes that are no errors to the backup engine into failures of the apply: earlier
// states that still wait for the user's decision, and nothing found to capture. Other outcomes
// pass through, and the write stage then checks for the original state itself.
std::expected<backup::CaptureOutcome, std::string> ensure_original_state_captured(const std::vector<fs::path>& targets) {
  auto context = backup::default_capture_context();
  if (!context) return std::unexpected(localized_message(context.error()));
  const auto scanned = system::scan_system_shared();
  const system::SystemInfo& snapshot = *scanned;
  const auto registry = adapters::build_adapter_registry();
  auto outcome = backup::capture_original_state(*context, snapshot, registry, lib::local_now(), targets);
  if (!outcome) return std::unexpected(localized_message(outcome.error()));
  if (std::holds_alternative<backup::EarlierStatesFound>(*outcome)) {
    return std::unexpected(lib::lang_text(
        "Es wurde ein früherer Ursprungszustand gefunden, aber noch kein aktiver. Öffne „Sicherungen & Schutz“ und "
        "übernimm ihn dort oder stelle ihn aus der Sicherungsdatei wieder her. Zarnwick erfasst nichts neu, solange du "
        "nicht entschieden hast, damit dein echter Ursprungszustand nicht still ersetzt wird.",
        "An earlier original state was found, but no active one yet. Open 'Backups & protection' and take it over "
        "there or restore it from the backup file. Zarnwick captures nothing new until you have decided, so that your "
        "real original state is not silently replaced."));
  }
  if (std::holds_alternative<backup::NothingToCapture>(*outcome)) {
    return std::unexpected(lib::lang_text(
        "Es konnte kein Ursprungszustand erfasst werden (keine unterstützten Konfigurationspfade erkannt).",
        "No original state could be captured (no supported configuration paths found)."));
  }
  return *outcome;
}

lib::Result<WriteStageResult> write_and_record_apply(const std::vector<PlannedComponent>& components,
                                                     const persistence::Snapshot& safety, const fs::path& journal_folder,
                                                     EditResolution* earlier) {
  WriteStageResult result;
  // Only notes with their flag set are carried on, each with the name of its component, by which
  // run_apply_draft later picks its warnings.
  for (const auto& c : components)
    for (const auto& n : c.notes)
      if (n.flag) result.notes.push_back({c.component, n.field, n.message});
  lib::Result<std::vector<lib::SavedPath>> fresh;
  // A resolution belongs to the components it was made from. It is taken over only if it still
  // holds for this plan; otherwise the edits are resolved anew.
  const bool handed_on = earlier != nullptr && earlier->holds_for(components);
  if (!handed_on) fresh = managed::resolve_managed_edits(components);
  // After a hand-over `fresh` still has its default value, so this test matters only when the
  // edits were resolved just above.
  if (!fresh) return lib::Unexpected(fresh.error());
  // The states go into the target snapshot without a copy; it keeps them as they are.
  std::vector<lib::SavedPath> states = handed_on ? earlier->take_resolved() : std::move(*fresh);
  if (auto ok = check_planned_syntax(states); !ok) return lib::Unexpected(ok.error());
  // With nothing to write, the call succeeds with the notes alone: no transaction, no record and
  // no reload request. The components then report next_window unless a later check fails.
  if (states.empty()) return result;
  auto target = persistence::build_target_snapshot(std::move(states), "Apply", std::nullopt);
  if (!target) return lib::Unexpected(target.error());
  // The states were moved into the target snapshot, so they are read from there from now on.
  const std::vector<lib::SavedPath>* resolved = &target->files;
  std::vector<fs::path> links;
  for (const auto& c : components)
    for (const auto& f : c.files) links.insert(links.end(), f.links.begin(), f.links.end());
  // From here on, every check reads the disk.
  lib::SharedReads::end_on_this_thread();
  auto outcome = backup::run_snapshot_transaction(*target, safety, journal_folder, links);
  if (!outcome) return lib::Unexpected(outcome.error());
  // This outcome is a success with a flag: the files are in place but the journal entry is not,
  // and run_apply_draft turns the flag into journal_warning.
  result.journal_persistence_failed = std::holds_alternative<backup::FilesRestoredJournalPersistenceFailed>(*outcome);
  persistence::UserTexts user_texts;
  for (const auto& c : components)
    for (const auto& f : c.files)
      if (f.user_text) user_texts[persistence::applied_entry_key(f.target)] = *f.user_text;
  // Comes after the transaction, because a record made earlier would name contents as applied that
  // a failed write had not left on disk.
  persistence::record_applied_files(*resolved, user_texts);
  result.reloads = reload_running_terminals(components);
  return result;
}

// Order matters here: an original state must exist, the first plan must pass the syntax check, and
// its files must be covered by the original state and a safety snapshot before the second plan is
// written. `earlier` may be null, and then the edits are resolved here.
lib::Result<WriteStageResult> apply_plan_to_files(const DesignModel& planning_copy, const std::vector<std::string>& scope,
                                                  EditResolution* earlier) {
  auto ist = lib::ist_state_dir();
  if (!ist) return lib::Unexpected(ist.error());
  if (auto ok = backup::require_original_state(*ist); !ok) return lib::Unexpected(ok.error());
  const auto scanned = system::scan_system_shared();
  const system::SystemInfo& snapshot = *scanned;
  const auto registry = adapters::build_adapter_registry();
  const Scope planned_scope(scope);
  auto plan_a = render_managed_files(registry, planning_copy, snapshot, planned_scope);
  if (!plan_a) return lib::Unexpected(plan_a.error());
  std::optional<EditResolution> fresh_a;
  EditResolution* resolved_a = earlier;
  if (resolved_a == nullptr || !resolved_a->holds_for(*plan_a)) {
    auto resolved = EditResolution::resolve(*plan_a);
    if (!resolved) return lib::Unexpected(resolved.error());
    // Stored in fresh_a, which lives to the end of the function, because the write stage is given
    // this pointer again.
    resolved_a = &fresh_a.emplace(std::move(*resolved));
  }
  if (auto ok = check_planned_syntax(resolved_a->resolved()); !ok) return lib::Unexpected(ok.error());

  std::vector<fs::path> targets;
  for (const auto& c : *plan_a)
    for (const auto& p : collect_planned_paths(c.files)) {
      // Two spellings of one path, such as /a/b/../c and /a/c, become one entry, so a file shared
      // by several components enters the safety snapshot once. The list keeps the order of the
      // plan.
      const fs::path normal = managed::normalize_path_lexically(p);
      if (std::find(targets.begin(), targets.end(), normal) == targets.end()) targets.push_back(normal);
    }
  const std::string name(lib::trim_unicode(planning_copy.name));
  // A name of spaces alone counts as empty after trimming and gets the general label; the name
  // Nord gives "Vor dem Anwenden von 'Nord'".
  const std::string label = name.empty() ? "Vor dem Anwenden des Designs" : fmt::format("Vor dem Anwenden von '{}'", name);
  // Every file about to be written is in the original state first, so a restore gives it back.
  auto context = backup::default_capture_context();
  if (!context) return lib::Unexpected(context.error());
  // The user's links that lead to them too: a restore puts each link back as well as its file.
  std::vector<fs::path> covered_paths = targets;
  for (const auto& c : *plan_a)
    for (const auto& f : c.files) covered_paths.insert(covered_paths.end(), f.links.begin(), f.links.end());
  auto covered = backup::cover_in_original_state(*context, covered_paths, lib::local_now());
  if (!covered) return lib::Unexpected(covered.error());
  // Collects the early returns of the write stage in one value, so the step after it sees each of
  // these failures and can undo the cover. It is not undone after a failed rollback: the files may
  // still hold new content then, and the wider original state is needed to restore them.
  auto written = [&]() -> lib::Result<WriteStageResult> {
    auto snapshots = lib::snapshots_dir();
    if (!snapshots) return lib::Unexpected(snapshots.error());
    auto safety = persistence::write_snapshot(targets, *snapshots, label, std::nullopt);
    // Up to the safety snapshot the checks share one read of each file. The second plan reads
    // the disk again, so a change since the first is seen; the write stage's resolution of it
    // shares that read, and the transaction reads the disk again.
    lib::SharedReads::end_on_this_thread();
    const lib::SharedReads second_plan_reads;
    if (!safety) return lib::Unexpected(safety.error());

    auto plan_b = render_managed_files(registry, planning_copy, snapshot, planned_scope);
    if (!plan_b) return lib::Unexpected(plan_b.error());
    // The two plans come from separate reads of the disk, so a difference shows that something
    // changed in between. Stopping here is still early enough, as the transaction has not begun.
    if (auto ok = compare_plans(*plan_a, *plan_b); !ok) return lib::Unexpected(ok.error());
    auto journal = lib::journal_dir();
    if (!journal) return lib::Unexpected(journal.error());
    // The second plan is the one written. The first plan's resolution goes with it and is used
    // only if it holds for this plan as well.
    return write_and_record_apply(*plan_b, *safety, *journal, resolved_a);
  }();
  // A change that wrote nothing, or was undone, leaves the original state as it found it.
  if (!written && written.error().kind() != lib::AppErrorKind::ApplyRollbackFailed)
    backup::put_back_original_state(*context, *covered);
  return written;
}

// Settles the result in three passes, where a later one overrides an earlier: the reload status,
// then targets missing after the write, then the check of each written path. A terminal that
// reloaded is therefore still reported as failed if one of its files is missing.
ComponentApplyResult component_apply_outcome(const PlannedComponent& component, const std::vector<ReloadResult>& reloads) {
  ComponentApplyResult out;
  out.component = component.component;
  const auto paths = collect_planned_paths(component.files);
  for (const auto& p : paths) out.files.push_back(lib::path_to_lossy_text(p));
  const auto found = std::find_if(reloads.begin(), reloads.end(),
                                  [&](const ReloadResult& r) { return r.component == component.component; });
  // A component without a reload entry is treated like one that was not reloaded: the change shows
  // in the next window.
  if (found == reloads.end() || found->status == ReloadStatus::not_reloaded) {
    out.result = "next_window";
    out.message_code = "next_window";
  } else if (found->status == ReloadStatus::reloaded) {
    out.result = "reloaded";
    out.message_code =
        component.component == "kitty" && sets_window_padding(component) ? "reloaded_padding_next_window" : "reloaded";
  } else {
    out.result = "manual_restart";
    out.message_code = "reload_failed";
    out.detail = found->message;
  }
  bool missing = false;
  for (const auto& f : component.files) {
    // A file planned for removal is meant to be absent. The loop does not stop at the first
    // missing file, so with several the detail names the last.
    if (is_removal(f) || lib::entry_exists(f.target)) continue;
    missing = true;
    out.result = "failed";
    out.message_code = "verify_failed";
    out.detail = dv::localized("{} fehlt nach dem Schreiben", "{} is missing after writing", lib::path_to_lossy_text(f.target));
  }
  // Returns before the content check, whose message would otherwise replace the one about the
  // missing file.
  if (missing) return out;
  for (const auto& p : paths) {
    // A returned text means failure, and the first failing path ends the loop.
    if (auto failure = adapters::file_checks::verify_written_file(p)) {
      out.result = "failed";
      out.message_code = "verify_failed";
      out.detail = *failure;
      break;
    }
  }
  return out;
}

std::expected<ApplyDraftReply, std::string> run_apply_draft(const ApplyDraftArgs& args) {
  // The apply's checks hash and decode the same contents many times over: each once.
  const lib::WorkMemo memo;
  auto terminal = adapters::registry::resolve_terminal_id(args.terminal_id);
  if (!terminal) return std::unexpected(terminal.error());

  // Steps 2 to 5 under the draft lock, so an edit from another window cannot be lost between
  // loading and storing; it goes before the transaction lock is taken (never both at once).
  DesignModel stored;
  {
    auto draft_lock = design::store::acquire_draft_lock();
    auto draft = design::store::load_draft_for_target_terminal(*terminal);
    if (!draft) return std::unexpected(draft.error());
    draft->extra["v2_target_terminal"] = Json(*terminal);
    // The two options belong to a single apply. They are erased from the draft that is saved and
    // set again on the planning copy below, so that one apply's choice does not carry over to the
    // next.
    draft->extra.erase("v2_apply_all");
    draft->extra.erase("v2_konsole_set_default_profile");
    read_logo_color_keys(*draft);
    // Saved before anything is planned, so the target terminal and the logo colours taken over
    // stay in the draft even if a later step fails.
    if (auto saved = design::store::save_draft(*draft); !saved) return std::unexpected(lib::describe_app_error(saved.error()));
    stored = std::move(*draft);
  }
  DesignModel planning = stored;
  planning.extra["v2_apply_all"] = Json(args.apply_all);
  planning.extra["v2_konsole_set_default_profile"] = Json(args.konsole_set_default_profile);

  auto journal = lib::journal_dir();
  if (!journal) return std::unexpected(lib::describe_app_error(journal.error()));
  // Held until the function returns, so the parked drafts and the checks of the written files
  // still run under it.
  auto lock = persistence::acquire_transaction_lock(*journal);
  if (!lock) return std::unexpected(lib::describe_app_error(lock.error()));
  // Under the lock nothing of ours writes the user's files before the transaction: the plans,
  // the drift gate, the captures and the safety snapshot read each file once between them.
  const lib::SharedReads reads;

  // This plan serves the drift gate, the capture and the reply. The write stage plans again from
  // the same copy, limited to the scope found here.
  auto first = plan_draft_apply(*terminal, planning, args.apply_all);
  if (!first) return std::unexpected(first.error());
  std::optional<EditResolution> gate_resolution;
  // Runs before the capture and any write to the configuration files, so a refusal leaves those
  // files as they were. The resolution it may make is kept for the write stage.
  if (auto gate = check_drift_gate(first->components, args.overwrite_drifted, &gate_resolution); !gate)
    return std::unexpected(gate.error());
  ApplyDraftReply reply;
  reply.terminal_id = *terminal;
  reply.applied_files = collect_target_path_texts(first->components);
  reply.skipped_areas = first->skipped_areas;
  std::vector<fs::path> first_targets;
  for (const auto& c : first->components)
    for (const auto& f : c.files) {
      // The file's planned paths (its target, and an include's managed file when that is another).
      first_targets.push_back(managed::normalize_path_lexically(f.target));
      if (const auto* include = std::get_if<managed::IncludeManaged>(&f.desired); include && include->managed_file != f.target)
        first_targets.push_back(managed::normalize_path_lexically(include->managed_file));
      first_targets.insert(first_targets.end(), f.links.begin(), f.links.end());
    }
  if (auto captured = ensure_original_state_captured(first_targets); !captured) return std::unexpected(captured.error());

  // An empty gate_resolution is passed as null, and the write stage then resolves the edits
  // itself.
  auto written = apply_plan_to_files(planning, first->scope, gate_resolution ? &*gate_resolution : nullptr);
  if (!written) return std::unexpected(localized_message(written.error()));

  // The files are written and the journal committed: what fails from here on is a warning on
  // the successful apply, never its failure.
  std::optional<std::string> park_warning;
  const auto scanned = system::scan_system_shared();
  const system::SystemInfo& snapshot = *scanned;
  // Only the terminals' ids are asked of it: no version probes.
  const auto registry = adapters::registry::build_reading_adapter_registry();
  if (args.apply_all) {
    // One copy for all: each terminal's draft differs from the next in its target marker alone.
    DesignModel parked = stored;
    for (const auto& id : list_apply_all_terminals(registry, snapshot)) {
      parked.extra["v2_target_terminal"] = Json(id);
      if (auto ok = design::store::store_terminal_draft(id, parked); !ok) {
        park_warning = dv::localized(
            "Die Dateien wurden geschrieben, aber der Entwurf für {} konnte nicht abgelegt werden: {}",
            "The files were written, but the draft for {} could not be kept: {}", id,
            localized_message(ok.error()));
        // Stops at the first failure. With terminals a, b and c and a failure at b, a has the new
        // draft, the warning names b, and c keeps the draft it had.
        break;
      }
    }
  }
  if (written->journal_persistence_failed) {
    reply.journal_warning = lib::lang_text("Dateien geschrieben, aber Journal-Eintrag konnte nicht gespeichert werden.",
                                           "Files written, but the journal entry could not be saved.");
  }
  // Notes of other components are left out of the reply.
  for (const auto& n : written->notes)
    if (n.component == "zarnwick_fetch") reply.warnings.push_back(n.message);
  if (park_warning) reply.warnings.push_back(*park_warning);
  // The first plan's components still describe what was written, since the second passed the
  // comparison with them. Components without files get no entry.
  for (const auto& c : first->components)
    if (!c.files.empty()) reply.components.push_back(component_apply_outcome(c, written->reloads));
  return reply;
}

commands::Outcome v2_apply_draft(const commands::Args& args) {
  ApplyDraftArgs a;
  a.terminal_id = args.text("terminalId");
  a.apply_all = args.boolean("applyAll");
  a.konsole_set_default_profile = args.boolean("konsoleSetDefaultProfile");
  // The list is optional; left out, it confirms no file, and a single drifted file stops the
  // apply.
  a.overwrite_drifted = args.opt_text_list("overwriteDrifted");
  auto reply = run_apply_draft(a);
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(apply_draft_reply_to_json(*reply));
}

}  // namespace zarnwick::apply::command
