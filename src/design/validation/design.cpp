/*
 * Runs a whole design through its checks and gathers the findings in one list. The walk goes from
 * version, id and name through the global sections to the terminal assignments, and no finding
 * cuts it short, so one pass can report several problems together. Sections are judged by their
 * own validators, whose lists are appended in walk order, and optional parts are checked when they
 * are set. Findings on empty custom art are taken back when an image logo stands in for it.
 */
#include "design/validation/design.hpp"

#include <algorithm>

#include "design/validation/layout.hpp"
#include "design/validation/sections.hpp"
#include "design/validation/text_checks.hpp"

namespace zarnwick::design::validation {

namespace {

bool is_usable_label(std::string_view text) { return !is_blank(text) && is_single_line_text(text); }
bool is_usable_name(std::string_view text) { return !is_blank(text) && is_single_line_name(text); }

// An image logo in the fastfetch layout stands in for custom art that has no lines.
bool image_logo_replaces_art(const document::GlobalDesignValues& g) {
  // The layout is optional, so it has to be tested before its logo is read. Art that has lines
  // makes this false, and its findings then stay in the report.
  return g.fastfetch.layout && std::holds_alternative<sysinfo::FetchLogoImage>(g.fastfetch.layout->logo) &&
         g.logo.mode == logo::LogoMode::Custom && g.logo.custom_art.empty();
}

// Overrides go through the same validators as the global sections, and an override left unset is
// skipped.
void check_assignment(Issues& issues, const document::TerminalAssignment& a) {
  if (!is_dotted_identifier(a.terminal_id))
    push_issue(issues, "terminal_assignment.terminal_id",
               "Die Terminal-Kennung muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
               "Terminal ID must be a non-empty identifier (letters, digits, '-', '_', '.' only)");
  const auto& o = a.overrides;
  if (o.palette) append(issues, validate_palette(*o.palette));
  if (o.font) append(issues, validate_font(*o.font));
  if (o.transparency) append(issues, validate_transparency(*o.transparency));
  if (o.effects) append(issues, validate_effects(*o.effects));
  // Either of the two values can trigger this: 500 passes, 501 warns. Being a warning, it does not
  // make has_errors true.
  if (o.padding && ((*o.padding)[0] > 500 || (*o.padding)[1] > 500))
    push_warning(issues, "overrides.padding",
                 localized("Ungewöhnlich großer Innenabstand ({}px, {}px)", "Unusually large padding ({}px, {}px)",
                           (*o.padding)[0], (*o.padding)[1]));
}

}  // namespace

Issues validate_design(const document::DesignModel& design) {
  Issues issues;
  const auto& g = design.global;
  // The version must match exactly, so an older and a newer one are both reported. The remaining
  // checks still run.
  if (design.schema_version != document::kDesignSchemaVersion)
    push_issue_formatted(issues, "schema_version",
                         localized("Nicht unterstützte Version des Design-Formats: {} (erwartet {})",
                                   "Unsupported design schema version: {} (expected {})", design.schema_version,
                                   document::kDesignSchemaVersion));
  if (!is_usable_label(design.id))
    push_issue(issues, "id", "Die Design-Kennung darf nicht leer sein und keine Steuerzeichen enthalten",
               "Design ID cannot be empty or contain control characters");
  if (!is_usable_name(design.name))
    push_issue(issues, "name", "Der Design-Name darf nicht leer sein und keine Steuerzeichen enthalten",
               "Design name cannot be empty or contain control characters");
  append(issues, validate_palette(g.palette));
  append(issues, validate_font(g.font));
  append(issues, validate_prompt_section(g.prompt));
  if (g.prompt.layout) append(issues, validate_prompt_layout(*g.prompt.layout));
  append(issues, validate_fastfetch_section(g.fastfetch));
  if (g.fastfetch.layout) append(issues, validate_fetch_layout(*g.fastfetch.layout));

  // Kept in a list of its own so that the erase below can touch nothing but findings of
  // validate_logo. It must run before the append.
  Issues logo = validate_logo(g.logo);
  if (image_logo_replaces_art(g))
    std::erase_if(logo, [](const ValidationIssue& i) { return i.field == "logo.custom_art"; });
  append(issues, std::move(logo));

  append(issues, validate_animation(g.animation));
  append(issues, validate_effects(g.effects));
  append(issues, validate_transparency(g.transparency));
  if (g.situation_styles) append(issues, validate_situation_styles(*g.situation_styles));

  for (std::size_t i = 0; i < design.terminal_assignments.size(); ++i) {
    const auto& a = design.terminal_assignments[i];
    check_assignment(issues, a);
    // Looks back over the entries before i, so the first use of an id is not reported and each
    // repeat is: three entries with one id give two findings.
    const auto begin = design.terminal_assignments.begin();
    if (std::any_of(begin, begin + static_cast<std::ptrdiff_t>(i),
                    [&](const document::TerminalAssignment& earlier) { return earlier.terminal_id == a.terminal_id; }))
      push_issue_formatted(issues, "terminal_assignments",
                           localized("Terminal „{}“ ist doppelt zugeordnet", "Duplicate terminal assignment for '{}'",
                                     a.terminal_id));
  }
  return issues;
}

}  // namespace zarnwick::design::validation
