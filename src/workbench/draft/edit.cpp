/*
 * Supplies the design a draft edit starts from: the stored draft if there is one, otherwise a
 * stripped-down first preset that takes over the live prompt layout.
 */
#include "workbench/draft/edit.hpp"

#include "design/presets/builtin.hpp"
#include "lib/app_error.hpp"
#include "workbench/draft/field_checks.hpp"
#include "workbench/live/live_prompt.hpp"

namespace zarnwick::workbench::draft {

std::expected<DesignModel, std::string> default_preset_draft() {
  auto presets = design::presets::builtin_presets();
  if (presets.empty())
    return std::unexpected(lib::lang_text("Kein Standard-Preset vorhanden", "No default preset available"));
  DesignModel draft = std::move(presets.front().design);
  remove_accent_role(draft.global.palette.roles);
  // Copied from a new empty design so that both sections match whatever that holds.
  const DesignModel empty = design::document::new_empty_design("", "");
  draft.global.fastfetch = empty.global.fastfetch;
  draft.global.logo = empty.global.logo;
  draft.global.transparency.opacity.reset();
  draft.global.transparency.blur.reset();
  draft.global.cursor.blink.reset();
  draft.global.cursor.trail_enabled.reset();
  return draft;
}

std::expected<DesignModel, std::string> load_draft_or_default() {
  // Two layers: a failed read is an error, while a successful read holding nothing leads to the
  // default.
  auto current = design::store::current_draft();
  if (!current) return std::unexpected(lib::describe_app_error(current.error()));
  if (*current) return std::move(**current);

  auto draft = default_preset_draft();
  if (!draft) return draft;
  auto live = workbench::live::read_live_starship_prompt();
  // The preset's own layout is dropped even when the live prompt cannot be read.
  draft->global.prompt.layout = live ? std::move(live->layout) : std::nullopt;
  return draft;
}

}  // namespace zarnwick::workbench::draft
