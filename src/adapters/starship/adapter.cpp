#include "adapters/starship/adapter.hpp"

#include <fmt/format.h>

#include "adapters/factories.hpp"
#include "adapters/starship/generate.hpp"
#include "adapters/starship/run.hpp"
#include "design/validation/layout.hpp"
#include "design/validation/sections.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/paths.hpp"

namespace zarnwick::adapters::starship {
using lib::AppError;
using lib::lang_text;
namespace validation = design::validation;

using validation::localized;

Result<Path> StarshipAdapter::checked_path() const {
  auto folder = lib::require_absolute_dir(ctx_.config_path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  return ctx_.config_path;
}

Result<std::optional<std::string>> StarshipAdapter::read_current() const {
  auto path = checked_path();
  if (!path) return std::unexpected(path.error());
  return read_starship_toml(*path);
}

Result<std::optional<PromptApplyRequest>> StarshipAdapter::prompt_read_current() const {
  auto text = read_current();
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<PromptApplyRequest>{};
  PromptApplyRequest request;
  request.prompt_type = "starship";
  request.current_text = std::move(**text);
  return std::optional<PromptApplyRequest>(std::move(request));
}

Issues StarshipAdapter::prompt_validate(const PromptApplyRequest& request) const {
  Issues issues;
  if (validation::is_blank(request.prompt_type))
    validation::push_issue(issues, "prompt_type", "Der Prompt-Typ darf nicht leer sein",
                           "Prompt type cannot be empty");
  if (request.preset) {
    const std::string& p = *request.preset;
    if (p.find('/') != std::string::npos || p.find('\\') != std::string::npos ||
        p.find("..") != std::string::npos)
      validation::push_issue_formatted(
          issues, "preset",
          localized("Der Vorlagenname „{}“ darf keine Pfadtrenner oder „..“ enthalten",
                    "Preset name '{}' cannot contain path separators or traversal elements", p));
  }
  if (request.layout) {
    validation::append(issues, validation::validate_prompt_layout(*request.layout));
    const auto is_role = [](const std::optional<design::model::ColorValue>& v) {
      return v && std::holds_alternative<design::model::PaletteRole>(*v);
    };
    bool found = false;
    for (const auto& line : request.layout->lines) {
      for (const auto& item : line)
        if (is_role(item.fg) || is_role(item.bg)) {
          found = true;
          break;
        }
      if (found) break;
    }
    if (found)
      validation::push_issue_formatted(issues, "prompt.layout",
                                       "palette roles must be resolved to colors before the adapter runs");
  }
  return issues;
}

Result<PlannedComponent> StarshipAdapter::prompt_apply(const PromptApplyRequest& request) const {
  const Issues issues = prompt_validate(request);
  if (validation::has_errors(issues))
    return std::unexpected(AppError::validation_failed(localized("Prüfung für Starship fehlgeschlagen: {}",
                                                                 "Starship validation failed: {}",
                                                                 validation::errors_debug_list(issues))));
  auto current = read_current();
  if (!current) return std::unexpected(current.error());
  auto merged = merge_starship_toml(request, *current);
  if (!merged) return std::unexpected(merged.error());
  if (!*merged) return PlannedComponent{};
  if (*current && **current == **merged) return PlannedComponent{};

  if (ctx_.executable) {
    const StarshipProgram program = StarshipProgram::of(ctx_);
    std::vector<std::string> old_warnings;
    if (*current) {
      auto run = test_run_starship(program, **current);
      if (!run) return std::unexpected(run.error());
      old_warnings = std::move(*run);
    }
    auto run = test_run_starship(program, **merged);
    if (!run) return std::unexpected(run.error());
    const std::vector<std::string> problems = problems_not_in(*run, old_warnings);
    if (!problems.empty())
      return std::unexpected(AppError::validation_failed(localized(
          "Starship meldet Probleme mit der erzeugten Konfiguration: {}",
          "Starship reports problems with the generated configuration: {}", fmt::join(problems, " | "))));
  }

  auto target = resolve_link_target(ctx_.config_path);
  if (!target) return std::unexpected(target.error());
  PlannedComponent component;
  component.files.push_back(new_planned_file(
      *target, lang_text("Prompt-Aufbau in starship.toml einfügen", "Merge prompt layout into starship.toml"),
      std::move(**merged)));
  return component;
}

Result<std::string> StarshipAdapter::prompt_export(const PromptApplyRequest& request) const {
  const Issues issues = prompt_validate(request);
  if (validation::has_errors(issues))
    return std::unexpected(AppError::validation_failed(
        localized("Prüfung des Starship-Exports fehlgeschlagen: {}", "Starship export validation failed: {}",
                  validation::errors_debug_list(issues))));
  auto current = read_current();
  if (!current) return std::unexpected(current.error());
  auto merged = merge_starship_toml(request, *current);
  if (!merged) return std::unexpected(merged.error());
  if (*merged) return std::move(**merged);
  return current->value_or(std::string());
}

Result<void> StarshipAdapter::prompt_write_file(std::string_view content) const {
  if (auto path = checked_path(); !path) return std::unexpected(path.error());
  return PromptAdapter::prompt_write_file(content);
}

}  // namespace zarnwick::adapters::starship

namespace zarnwick::adapters {

std::shared_ptr<const PromptAdapter> make_starship_adapter(const StarshipContext& context) {
  return std::make_shared<const starship::StarshipAdapter>(context);
}

}  // namespace zarnwick::adapters
