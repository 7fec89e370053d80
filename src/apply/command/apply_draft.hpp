#pragma once
// v2_apply_draft: the only road from a draft to the user's files. Store the draft, lock, plan,
// refuse files changed by hand unless named, capture the original state, take a safety
// snapshot, plan again and refuse if anything moved, check the generated syntax, write all in
// one journaled transaction, record it, tell running terminals, check the written files.
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "apply/edit_resolution.hpp"
#include "apply/records.hpp"
#include "apply/reload.hpp"
#include "backup/capture.hpp"
#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::apply::command {

struct ApplyDraftArgs {
  std::string terminal_id;
  bool apply_all = false;
  bool konsole_set_default_profile = false;
  std::optional<std::vector<std::string>> overwrite_drifted;
};

struct ComponentApplyResult {
  std::string component;
  std::vector<std::string> files;
  std::string result;
  std::string message_code;
  std::optional<std::string> detail;
  bool operator==(const ComponentApplyResult&) const = default;
};

struct ApplyDraftReply {
  std::string terminal_id;
  std::vector<std::string> applied_files;
  std::optional<std::string> journal_warning;
  std::vector<std::string> warnings;
  std::vector<ComponentApplyResult> components;
  std::vector<std::string> skipped_areas;  // left out: the tool is not installed
};
platform::json::Json apply_draft_reply_to_json(const ApplyDraftReply& reply);

struct NoteTriple {
  std::string component;
  std::string field;
  std::string message;
  bool operator==(const NoteTriple&) const = default;
};

struct WriteStageResult {
  std::vector<ReloadResult> reloads;
  std::vector<NoteTriple> notes;
  bool journal_persistence_failed = false;
};

// "v2_logo_color" (and "v2_logo_gradient_to") of the extra keys into the logo, unless the logo
// has line colours.
void read_logo_color_keys(design::document::DesignModel& draft);
// The drifted files of the first plan that the page did not name; the refusal lists them.
// `resolution`: where the resolution of the edits the check made is left (none without an
// applied-state record), for the next plan to hand on while it holds.
std::expected<void, std::string> check_drift_gate(const std::vector<PlannedComponent>& components,
                                                  const std::optional<std::vector<std::string>>& allowed,
                                                  std::optional<EditResolution>* resolution = nullptr);
// `targets`: the paths the first plan writes, taken into a first capture with the paths in scope.
std::expected<backup::CaptureOutcome, std::string> ensure_original_state_captured(
    const std::vector<std::filesystem::path>& targets = {});
// `earlier`: the resolution the check before the safety snapshot made; handed on when it still
// holds for `components` (its resolved states are then taken), else they are resolved afresh.
lib::Result<WriteStageResult> write_and_record_apply(const std::vector<PlannedComponent>& components,
                                                     const persistence::Snapshot& safety,
                                                     const std::filesystem::path& journal_folder,
                                                     EditResolution* earlier = nullptr);
// `earlier`: the drift gate's resolution of the first plan's edits; handed on to the plan made
// here when it still holds for it (and then used up), else that plan's edits are resolved afresh.
lib::Result<WriteStageResult> apply_plan_to_files(const design::document::DesignModel& planning_copy,
                                                  const std::vector<std::string>& scope,
                                                  EditResolution* earlier = nullptr);
ComponentApplyResult component_apply_outcome(const PlannedComponent& component, const std::vector<ReloadResult>& reloads);

std::expected<ApplyDraftReply, std::string> run_apply_draft(const ApplyDraftArgs& args);
commands::Outcome v2_apply_draft(const commands::Args& args);

}  // namespace zarnwick::apply::command
