#pragma once
// The draft edit sequence, the one order in which every draft-editing command uses the draft
// lock and the draft store:
//   lock → (checks made before the terminal) → resolve the terminal → the command's checks →
//   load the draft or the default draft → change it → save → reply values → release → reply.
// A refusal at any step releases the lock and leaves the draft files untouched; nothing is
// written before every check passed.
//
//   return edit_draft(
//       EditTarget::terminal(args.text("terminalId")),
//       [&](const std::string& terminal) -> Checked<Colour> { ...parse, or refuse with a text... },
//       [&](DesignModel& draft, const Colour& c, const std::string& terminal) { ...change... },
//       [&](const DesignModel& saved, const Colour& c, const std::string& terminal) { return Json(...); });
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "adapters/registry/registry.hpp"
#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "commands/handler.hpp"

namespace zarnwick::workbench::draft {

using design::document::DesignModel;
using commands::Json;
using commands::Outcome;

// A command's checked inputs, or its refusal text.
template <class T>
using Checked = std::expected<T, std::string>;

// The current draft, or the default draft: the first built-in preset with the live prompt
// layout (unset when the live prompt cannot be read), no accent role, empty system-information
// and logo sections, and no opacity, blur, cursor blink or trail. Not saved here. Errors from
// below as their English display text.
std::expected<DesignModel, std::string> load_draft_or_default();
// The first built-in preset without an accent role, with empty system-information and logo
// sections and without opacity, blur, cursor blink or trail; its own prompt layout is kept.
std::expected<DesignModel, std::string> default_preset_draft();

struct EditTarget {
  // The terminal the command names, as the page sent it; nothing for commands without one.
  std::optional<std::string> terminal_id;
  // Checks some commands make before the terminal is resolved (under the lock already).
  std::function<std::optional<std::string>()> before_terminal;

  static EditTarget terminal(std::string id) { return EditTarget{std::move(id), nullptr}; }
  static EditTarget none() { return EditTarget{std::nullopt, nullptr}; }
};

// Runs the sequence. `checks(terminal)` gives the inputs or a refusal text; `change(draft,
// inputs, terminal)` edits the loaded draft (returning void, or Checked<void> to refuse);
// `reply(saved, inputs, terminal)` gives the reply value. The terminal is the resolved id, or
// empty when the command names none. A save failure is the AppError (the page gets its English
// display text).
template <class Checks, class Change, class Reply>
Outcome edit_draft(const EditTarget& target, Checks&& checks, Change&& change, Reply&& reply) {
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  if (target.before_terminal)
    if (auto refusal = target.before_terminal()) return commands::fail_message(std::move(*refusal));
  std::string terminal;
  if (target.terminal_id) {
    auto resolved = adapters::registry::resolve_terminal_id(*target.terminal_id);
    if (!resolved) return commands::fail_message(std::move(resolved.error()));
    terminal = std::move(*resolved);
  }
  auto inputs = std::forward<Checks>(checks)(std::as_const(terminal));
  if (!inputs) return commands::fail_message(std::move(inputs.error()));
  auto draft = load_draft_or_default();
  if (!draft) return commands::fail_message(std::move(draft.error()));
  using ChangeResult = std::invoke_result_t<Change, DesignModel&, decltype(*inputs)&, const std::string&>;
  if constexpr (std::is_void_v<ChangeResult>) {
    std::forward<Change>(change)(*draft, *inputs, std::as_const(terminal));
  } else {
    if (auto changed = std::forward<Change>(change)(*draft, *inputs, std::as_const(terminal)); !changed)
      return commands::fail_message(std::move(changed.error()));
  }
  if (auto saved = design::store::save_draft(*draft); !saved) return commands::fail(std::move(saved.error()));
  Json value = std::forward<Reply>(reply)(std::as_const(*draft), std::as_const(*inputs), std::as_const(terminal));
  design::store::release_draft_lock(std::move(guard));
  return commands::ok(std::move(value));
}

}  // namespace zarnwick::workbench::draft
