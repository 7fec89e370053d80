/*
 * Plans changes to the Fastfetch configuration and hands them back as planned files; apply itself
 * writes nothing. A request passes validation first, then, when the program is installed, a
 * comparison with the modules and logos it offers. After that the new text is generated from the
 * existing configuration and the user's own text, and an installed Fastfetch test-runs it before
 * it enters the plan. Export shares validation and generation but starts no program. The context
 * in ctx_ supplies the configuration path, which may hold an error instead, the optional
 * executable and the runner.
 */
#include "adapters/fastfetch/adapter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "adapters/factories.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "adapters/fastfetch/test_run.hpp"
#include "design/validation/layout.hpp"
#include "design/validation/sections.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {
using design::sysinfo::FetchLayout;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using lib::AppError;
using lib::lang_text;
namespace validation = design::validation;
using validation::localized;

namespace {

bool is_role(const std::optional<design::model::ColorRef>& color) {
  return color && std::holds_alternative<design::model::PaletteRole>(*color);
}

// Looks at disabled items too, so a palette role left in a switched-off item still fails
// validation. For the logo, only a custom one is checked.
bool has_unresolved_role(const FetchLayout& layout) {
  for (const auto& item : layout.items)
    if (is_role(item.key_color) || is_role(item.value_color)) return true;
  const auto* custom = std::get_if<FetchLogoCustom>(&layout.logo);
  return custom && (is_role(custom->color) || is_role(custom->gradient_to));
}

}  // namespace

// Takes the text between the first ')' and the next ':' as the name. For example, "3) Battery :
// charge" is cut to " Battery ", trimmed to "Battery" and returned as "battery". Lines without ')'
// or with other characters in the name, such as headings, give nothing and are skipped by the
// caller.
std::optional<std::string> parse_module_list_line(std::string_view line) {
  const std::size_t open = line.find(')');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(open + 1);
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
  const std::string_view name = lib::trim_unicode(rest);
  if (name.empty() || name.size() > 32) return std::nullopt;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
  return system::text::ascii_lower(name);
}

// An unknown configuration path gives an empty list here, while writing and applying return the
// path's error.
std::vector<Path> FastfetchAdapter::sysinfo_files() const {
  if (!ctx_.config_path) return {};
  return SysinfoAdapter::sysinfo_files();
}

Result<void> FastfetchAdapter::sysinfo_write_file(std::string_view content) const {
  if (!ctx_.config_path) return std::unexpected(ctx_.config_path.error());
  return SysinfoAdapter::sysinfo_write_file(content);
}

// Three outcomes: an error when reading fails, an empty optional when there is no configuration
// text, otherwise a request that carries the raw text and no parsed layout.
Result<std::optional<SysinfoApplyRequest>> FastfetchAdapter::sysinfo_read_current() const {
  auto text = read_fetch_config(ctx_);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<SysinfoApplyRequest>{};
  SysinfoApplyRequest request;
  request.tool_id = "fastfetch";
  request.current_text = std::move(**text);
  return std::optional<SysinfoApplyRequest>(std::move(request));
}

// Collects every issue instead of stopping at the first, so the caller can show them together.
Issues FastfetchAdapter::sysinfo_validate(const SysinfoApplyRequest& request) const {
  Issues issues;
  if (validation::is_blank(request.tool_id))
    validation::push_issue(issues, "tool_id", "Die Werkzeug-Kennung darf nicht leer sein", "Tool ID cannot be empty");
  if (request.layout) validation::append(issues, validation::validate_fetch_layout(*request.layout));
  if (request.logo) {
    const std::string& logo = *request.logo;
    // The search for ".." covers the whole identifier, so "a..b" is refused as well as "../a".
    if (logo.find("..") != std::string::npos || logo.find('\0') != std::string::npos ||
        logo.find('\n') != std::string::npos)
      validation::push_issue_formatted(
          issues, "logo",
          localized("Die Logo-Kennung „{}“ enthält „..“ oder Steuerzeichen",
                    "Logo identifier '{}' contains invalid path traversal or control characters", logo));
  }
  if (request.layout && has_unresolved_role(*request.layout))
    validation::push_issue_formatted(issues, "fastfetch.layout",
                                     "palette roles must be resolved to colors before the adapter runs");
  return issues;
}

// Needs an installed program, since it runs Fastfetch for the module list and, for a named
// built-in logo, also for the logo list. A failed run is returned as an error, not taken as an
// empty list.
Result<void> FastfetchAdapter::check_against_installed(const FetchLayout& layout) const {
  const FastfetchRunner runner = ctx_.runner();
  auto listed = run_fastfetch_text(runner, "--list-modules");
  if (!listed) return std::unexpected(listed.error());
  std::vector<std::string> modules;
  for (const auto line : system::text::split_lines(*listed))
    if (auto name = parse_module_list_line(line)) modules.push_back(std::move(*name));
  for (const auto& item : layout.items) {
    // Items that are disabled, kept in native form or plain breaks are not looked up, so they
    // cannot cause a refusal.
    if (!item.enabled || item.keep_native || item.module == "break") continue;
    const std::string type = module_type_of(item.module);
    const bool offered = std::any_of(modules.begin(), modules.end(),
                                     [&](const std::string& m) { return equals_ignoring_ascii_case(m, type); });
    if (!offered)
      return std::unexpected(AppError::validation_failed(
          localized("das installierte Fastfetch bietet das Modul „{}“ nicht an",
                    "the installed Fastfetch does not offer the module '{}'", item.module)));
  }

  const auto* builtin = std::get_if<FetchLogoBuiltin>(&layout.logo);
  // Without a built-in logo name there is nothing to look up, which saves the second program run.
  if (!builtin || builtin->name.empty()) return {};
  auto logos = list_fastfetch_logos(runner);
  if (!logos) return std::unexpected(logos.error());
  const bool known = std::any_of(logos->begin(), logos->end(),
                                 [&](const std::string& l) { return equals_ignoring_ascii_case(l, builtin->name); });
  if (!known)
    return std::unexpected(
        AppError::validation_failed(fmt::format("'{}' is not a built-in Fastfetch logo", builtin->name)));
  return {};
}

Result<SysinfoApplyResult> FastfetchAdapter::sysinfo_apply(const SysinfoApplyRequest& request) const {
  const Issues issues = sysinfo_validate(request);
  if (validation::has_errors(issues))
    return std::unexpected(AppError::validation_failed(localized("Prüfung für Fastfetch fehlgeschlagen: {}",
                                                                 "Fastfetch validation failed: {}",
                                                                 validation::errors_debug_list(issues))));
  const bool installed = ctx_.executable.has_value();
  // Without an executable this check and the later test run are both skipped, so a configuration
  // can still be planned before Fastfetch is installed.
  if (installed && request.layout)
    if (auto checked = check_against_installed(*request.layout); !checked) return std::unexpected(checked.error());

  if (!ctx_.config_path) return std::unexpected(ctx_.config_path.error());
  const Path& config = *ctx_.config_path;
  auto existing = read_fetch_config_optional(config);
  if (!existing) return std::unexpected(existing.error());
  // The plan names the resolved target, so for a linked configuration it is the file behind the
  // link that changes.
  auto target = resolve_link_target(config);
  if (!target) return std::unexpected(target.error());
  const std::optional<std::string> user_text = user_fetch_text_at(*target, *existing);
  auto generated = generate_fetch_outputs(config, request, user_text);
  if (!generated) return std::unexpected(generated.error());
  SysinfoApplyResult result;
  // Nothing generated means nothing to change: the result goes back without files.
  if (!*generated) return result;
  std::string& text = (*generated)->config_text;

  std::optional<PlannedFile> spin_file;
  if (request.layout && request.layout->logo_spin)
    if (const auto* custom = std::get_if<FetchLogoCustom>(&request.layout->logo)) {
      auto spin_path = spin_logo_path(config);
      if (!spin_path) return std::unexpected(spin_path.error());
      // Lines "a" and "b" become "a\nb\n"; the comparison below is exact, so the final line break
      // counts.
      std::string spin_text = fmt::format("{}\n", fmt::join(custom->lines, "\n"));
      auto current_spin = lib::read_config_text(*spin_path);
      // A failed read counts as a difference, so the logo file is then planned.
      if (!current_spin || *current_spin != spin_text)
        spin_file = new_planned_file(
            *spin_path, lang_text("Verwaltetes 3D-Dreh-ASCII-Logo schreiben", "Write managed 3D-spin ASCII logo"),
            std::move(spin_text));
    }

  // An unchanged configuration needs no test run, but the logo file may still have to be written.
  // This is why it is worked out before this point.
  if (*existing && **existing == text) {
    if (spin_file) result.files.push_back(std::move(*spin_file));
    return result;
  }

  if (installed) {
    const FastfetchRunner runner = ctx_.runner();
    // Problems the existing configuration already reports must not block the change. If it reports
    // A and the new text reports A and B, only B leads to a refusal.
    std::vector<std::string> baseline;
    if (*existing) {
      auto run = test_run_fetch_config(runner, **existing);
      if (!run) return std::unexpected(run.error());
      baseline = std::move(*run);
    }
    auto run = test_run_fetch_config(runner, text);
    if (!run) return std::unexpected(run.error());
    const auto added = problems_not_in(*run, baseline);
    if (!added.empty())
      return std::unexpected(AppError::validation_failed(
          localized("Fastfetch meldet Probleme mit der erzeugten Konfiguration: {}",
                    "Fastfetch reports problems with the generated configuration: {}", fmt::join(added, " | "))));
  }

  // The text is moved away here, so the comparison and test run that read it must come earlier.
  result.files.push_back(new_planned_file(
      *target,
      lang_text("Aufbau in die Fastfetch-Datei config.jsonc einfügen", "Merge layout into Fastfetch config.jsonc"),
      std::move(text)));
  // Must be set before the logo file is appended, because back() would then be the logo file.
  result.files.back().user_text = user_text;
  if (spin_file) result.files.push_back(std::move(*spin_file));
  return result;
}

// Returns the text apply would generate, without the checks against an installed Fastfetch. When
// nothing is generated, the existing configuration comes back unchanged, or an empty string if
// there is none.
Result<std::string> FastfetchAdapter::sysinfo_export(const SysinfoApplyRequest& request) const {
  const Issues issues = sysinfo_validate(request);
  if (validation::has_errors(issues))
    return std::unexpected(AppError::validation_failed(
        localized("Prüfung des Fastfetch-Exports fehlgeschlagen: {}", "Fastfetch export validation failed: {}",
                  validation::errors_debug_list(issues))));
  if (!ctx_.config_path) return std::unexpected(ctx_.config_path.error());
  auto existing = read_fetch_config_optional(*ctx_.config_path);
  if (!existing) return std::unexpected(existing.error());
  auto generated = generate_fetch_outputs(*ctx_.config_path, request, user_fetch_text(*ctx_.config_path, *existing));
  if (!generated) return std::unexpected(generated.error());
  if (*generated) return std::move((*generated)->config_text);
  return existing->value_or(std::string());
}

}  // namespace zarnwick::adapters::fastfetch

namespace zarnwick::adapters {

// The context is built anew on each call and stays with the adapter created from it.
std::shared_ptr<const SysinfoAdapter> make_fastfetch_adapter() {
  return std::make_shared<const fastfetch::FastfetchAdapter>(fastfetch::fastfetch_context());
}

}  // namespace zarnwick::adapters
