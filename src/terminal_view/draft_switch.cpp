/*
 * Changes which draft is the current one. A switch takes the draft lock, picks the terminal's
 * draft after parking the old one, writes the terminal into it, saves it and builds the view.
 * Opening a saved design follows the same path, with its prompt projected first. The terminal id
 * kept in the draft's extra data links the calls: the next switch reads it to learn where to park.
 * Clearing the padding goes through the common draft edit instead.
 */
#include "terminal_view/draft_switch.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "adapters/registry/registry.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/store/store.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/files.hpp"
#include "logging/logging.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/preview/projection.hpp"

namespace zarnwick::terminal_view {
namespace {

using design::document::DesignModel;
using lib::AppError;

constexpr std::string_view kLogTarget = "zarnwick_lib::workbench::draft";

// Both callers do this right before saving, since a new, parked or library draft may name another
// terminal or none.
void set_target(DesignModel& draft, const std::string& terminal) {
  draft.extra[std::string(design::store::kTargetTerminalKey)] = terminal;
}

// The draft that becomes current for `terminal`, or a refusal text.
std::expected<DesignModel, std::string> draft_for_switch(const std::string& terminal) {
  // Three outcomes are told apart: an error, no draft yet, and a draft. Only the last can be kept
  // or parked.
  auto current = design::store::current_draft();
  if (!current) {
    // A newer version's draft must survive; any other unreadable draft is left where it is.
    if (current.error().kind() == lib::AppErrorKind::UnsupportedVersion)
      return std::unexpected(lib::describe_app_error(current.error()));
  } else if (*current) {
    if (auto old = design::store::draft_target_terminal(**current)) {
      // The stored id is resolved before the comparison, as the caller did with the new one.
      // Parking has to come before the caller's save, which replaces the current draft.
      if (auto resolved = adapters::registry::resolve_terminal_id(*old)) {
        if (*resolved == terminal) return std::move(**current);
        if (auto parked = design::store::store_terminal_draft(*resolved, **current); !parked)
          ZW_LOG_WARN(kLogTarget, "Saving the draft of '{}' before switching failed: {}", *resolved,
                      lib::describe_app_error(parked.error()));
      }
    }
  }
  // An error and an empty result differ here: a parked draft that cannot be read refuses the
  // switch, while having none leads to a new empty design.
  auto parked = design::store::load_terminal_draft(terminal);
  if (!parked) return std::unexpected(lib::describe_app_error(parked.error()));
  if (*parked) return std::move(**parked);
  return design::document::new_empty_design("draft", "Entwurf");
}

}  // namespace

commands::Outcome v2_switch_terminal_draft(const commands::Args& args) {
  auto guard = design::store::acquire_draft_lock();
  auto terminal = adapters::registry::resolve_terminal_id(args.text("terminalId"));
  if (!terminal) return commands::fail_message(std::move(terminal.error()));
  auto draft = draft_for_switch(*terminal);
  if (!draft) return commands::fail_message(std::move(draft.error()));
  set_target(*draft, *terminal);
  if (auto saved = design::store::save_draft(*draft); !saved) return commands::fail(std::move(saved.error()));
  // Built while the lock is still held, so the view shows the draft just saved. If building it
  // fails, the reply carries that error, but the switch is already stored.
  auto view = build_live_draft_view(*terminal);
  design::store::release_draft_lock(std::move(guard));
  return reply_live_draft_view(view);
}

commands::Outcome v2_clear_draft_padding(const commands::Args& args) {
  // The command has no value to check, so the first step just passes true on. The edit resets
  // every assignment of the terminal, not only the first match.
  return workbench::draft::edit_draft(
      workbench::draft::EditTarget::terminal(args.text("terminalId")),
      [](const std::string&) -> workbench::draft::Checked<bool> { return true; },
      [](DesignModel& draft, const bool&, const std::string& terminal) {
        for (auto& assignment : draft.terminal_assignments)
          if (assignment.terminal_id == terminal) assignment.overrides.padding.reset();
      },
      [](const DesignModel&, const bool&, const std::string&) { return commands::Json(nullptr); });
}

std::expected<DesignLoadReply, std::string> open_design_in_draft(std::string_view design_id,
                                                                 std::string_view terminal_id) {
  // Refused before the lock is taken. fmt::runtime is needed because the format string is picked
  // by language at run time.
  if (design::store::is_reserved_design_id(design_id))
    return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("„{}“ ist kein Entwurf aus „Meine Entwürfe“",
                                                                   "'{}' is not a draft from 'My drafts'")),
                                       design_id));
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  auto terminal = adapters::registry::resolve_terminal_id(terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  auto loaded = load_saved_design(design_id);
  if (!loaded) return std::unexpected(lib::describe_app_error(loaded.error()));
  if (!*loaded)
    return std::unexpected(fmt::format(
        fmt::runtime(lib::lang_text("Entwurf „{}“ nicht gefunden", "Draft '{}' not found")), design_id));
  DesignModel design = std::move(**loaded);
  // Only the prompt layout is taken from the projection. An unknown terminal, a missing design or
  // a failed projection returns before save_draft, so none of them stores this design as the
  // draft.
  auto layout = workbench::preview::project_design_into_draft(design);
  if (!layout) return std::unexpected(std::move(layout.error()));
  design.global.prompt.layout = std::move(*layout);
  set_target(design, *terminal);
  if (auto saved = design::store::save_draft(design); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  auto view = build_live_draft_view(*terminal);
  design::store::release_draft_lock(std::move(guard));
  if (!view) return std::unexpected(std::move(view.error()));
  // The report needs only the terminal's id, so it is read after the lock is released.
  auto report = adapters::registry::terminal_capability_report(*terminal);
  if (!report) return std::unexpected(std::move(report.error()));
  return DesignLoadReply{design.id, design.name, std::move(*view), std::move(*report)};
}

lib::Result<std::optional<DesignModel>> load_saved_design(std::string_view design_id) {
  // The id becomes part of a file path below, so it is checked before any path is built from it.
  if (!design::validation::is_valid_design_id(design_id))
    return std::unexpected(AppError::invalid_input(fmt::format(
        fmt::runtime(lib::lang_text("Die Design-Kennung „{}“ ist ungültig.", "Design ID '{}' is not a valid identifier.")),
        design_id)));
  auto path = design::store::design_file_path(design_id);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // A status call that fails counts as a missing file and gives the empty result, which
  // open_design_in_draft reports as not found. A file that exists but cannot be read is an error
  // instead.
  if (const auto st = std::filesystem::status(*path, ec); ec || !std::filesystem::exists(st)) return std::nullopt;
  auto text = lib::read_config_file_capped(*path, design::store::kDesignFileCap);
  if (!text)
    return std::unexpected(AppError::internal(fmt::format(
        fmt::runtime(lib::lang_text("Das Design „{}“ konnte nicht gelesen werden: {}", "Failed to read design '{}': {}")),
        design_id, lib::describe_app_error(text.error()))));
  const std::string source =
      fmt::format(fmt::runtime(lib::lang_text("Design „{}“ aus {}", "design '{}' from {}")), design_id, path->string());
  auto parsed = design::document::parse_stored_design(*text, source);
  if (!parsed) return std::unexpected(parsed.error());
  return std::optional<DesignModel>(std::move(*parsed));
}

}  // namespace zarnwick::terminal_view
