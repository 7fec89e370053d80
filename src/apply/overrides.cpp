/*
 * Plans the Starship and Fastfetch files that belong to a single terminal, as opposed to the
 * shared configuration. With the apply-all flag it plans the removal of such files from the
 * override folders. Otherwise it renders the draft through the detected adapters, redirects their
 * main output into the target terminal's folder, and plans a removal where a part is switched off.
 * Files are gathered in a local list and join the plan at the very end, so an error on the way
 * leaves the plan as it was.
 */
#include "apply/overrides.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "apply/requests.hpp"
#include "lib/unicode.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::apply {

namespace fs = std::filesystem;
namespace dv = design::validation;
using adapters::new_planned_file;
using adapters::capabilities::ascii_equal_folded;
using lib::AppError;

// A missing key, a value that is no string and a text of blanks all mean that no terminal is
// chosen; "  konsole " gives "konsole".
std::optional<std::string> draft_target_terminal(const design::document::DesignModel& draft) {
  auto it = draft.extra.find(std::string(workbench::live::markers::kTargetTerminal));
  if (it == draft.extra.end() || !it->second.is_string()) return std::nullopt;
  const std::string trimmed(lib::trim_unicode(it->second.get_ref<const std::string&>()));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

namespace {

PlannedFile removal(fs::path target, std::string title) {
  return PlannedFile{std::move(target), std::move(title), adapters::managed::Remove{}};
}

// Must hold before the content is taken with std::get, which throws for any other kind of change.
bool plain_write(const PlannedFile& f) { return std::holds_alternative<adapters::managed::Write>(f.desired); }

// The extension includes its dot and its case is ignored, so "config.JSONC" counts.
bool json_extension(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ascii_equal_folded(ext, ".jsonc") || ascii_equal_folded(ext, ".json");
}

}  // namespace

// The first match wins and empty handles are skipped; nullptr means that Starship is not among the
// adapters given.
adapters::PromptAdapterHandle find_starship_adapter(const std::vector<adapters::PromptAdapterHandle>& detected) {
  for (const auto& a : detected)
    if (a && ascii_equal_folded(a->adapter_id(), "starship")) return a;
  return nullptr;
}
adapters::SysinfoAdapterHandle find_fastfetch_adapter(const std::vector<adapters::SysinfoAdapterHandle>& detected) {
  for (const auto& a : detected)
    if (a && ascii_equal_folded(a->adapter_id(), "fastfetch")) return a;
  return nullptr;
}

lib::Result<void> plan_terminal_overrides(const adapters::AdapterRegistry& registry,
                                          const design::document::DesignModel& draft,
                                          const system::SystemInfo& snapshot, std::vector<PlannedComponent>& plan) {
  const auto target = draft_target_terminal(draft);
  // Without a target nothing is planned, even if the apply-all flag is set.
  if (!target) return {};
  std::vector<PlannedFile> files;
  if (workbench::live::markers::flag(draft.extra, workbench::live::markers::kApplyAll)) {
    auto folder = adapters::terminal_overrides_dir();
    if (!folder) return std::unexpected(folder.error());
    // No override folder means there is nothing to remove, which is a success.
    if (!lib::lstat_kind(*folder, S_IFDIR)) return {};
    std::error_code ec;
    // Opened just for its error code: the listing below reports none here, so an unreadable folder
    // would otherwise pass for one without overrides.
    fs::directory_iterator probe(*folder, ec);
    if (ec) return std::unexpected(AppError::from_error_code(ec));
    for (const auto& sub : adapters::list_override_folders(*folder))
      for (const char* name : {"starship.toml", "fastfetch.jsonc"})
        if (lib::entry_exists(sub / name))
          files.push_back(removal(sub / name, dv::localized("Eigene Einstellung für ein Terminal entfernen: {}",
                                                            "Remove per-terminal override {}", name)));
  } else {
    // The id comes from the draft, so it must match a registered terminal before a folder is
    // derived from it.
    if (!adapters::find_terminal_adapter(registry.terminals, *target))
      return std::unexpected(AppError::validation_failed(dv::localized(
          "Unbekannte Terminal-Kennung „{}“ im Plan", "Unknown terminal id '{}' in override plan", *target)));
    auto folder = workbench::view::terminal_config_folder(*target);
    if (!folder) return std::unexpected(folder.error());
    const fs::path starship_path = *folder / "starship.toml";
    const fs::path fastfetch_path = *folder / "fastfetch.jsonc";
    const auto caps = adapters::capabilities::terminal_capabilities(snapshot, CapabilityContext{});

    // Stays empty if the prompt has no layout, Starship is not detected, the built request has no
    // layout or the adapter plans no plain write; an existing override is then removed.
    std::optional<std::string> starship_content;
    if (draft.global.prompt.layout) {
      if (auto adapter = find_starship_adapter(collect_detected_adapters(registry.prompts, snapshot))) {
        auto built = build_prompt_request(draft, caps);
        if (built.request.layout) {
          const auto issues = adapter->prompt_validate(built.request);
          // An error stops the whole planning rather than letting a configuration that failed its
          // check reach the plan.
          if (dv::has_errors(issues))
            return std::unexpected(AppError::validation_failed(dv::localized(
                "die berechnete Konfiguration für den Prompt „{}“ hat die Prüfung nicht bestanden: {}",
                "resolved configuration for prompt '{}' failed validation: {}", adapter->adapter_id(),
                issue_listing(issues))));
          auto applied = adapter->prompt_apply(built.request);
          if (!applied) return std::unexpected(applied.error());
          // Only the content of the first plain write is used; the adapter's own target path is
          // dropped in favour of the terminal's folder.
          auto first = std::ranges::find_if(applied->files, plain_write);
          if (first != applied->files.end())
            starship_content = std::get<adapters::managed::Write>(first->desired).content;
        }
      }
    }
    // Content gives a write, no content with an old file gives a removal, and no content without a
    // file gives nothing.
    if (starship_content)
      files.push_back(new_planned_file(starship_path,
                                       dv::localized("Eigenen Starship-Prompt für {} schreiben",
                                                     "Write per-terminal Starship override for {}", *target),
                                       *starship_content));
    else if (lib::entry_exists(starship_path))
      files.push_back(removal(starship_path, dv::localized("Abgeschalteten eigenen Starship-Prompt für {} entfernen",
                                                           "Remove disabled Starship override for {}", *target)));

    std::optional<std::string> fetch_content;
    std::vector<PlannedFile> extras;
    // A logo alone is reason enough to render, even when the draft has no Fastfetch layout.
    if (draft.global.fastfetch.layout || draft.global.logo.mode != design::logo::LogoMode::Off) {
      if (auto adapter = find_fastfetch_adapter(collect_detected_adapters(registry.sysinfo, snapshot))) {
        auto built = render_fastfetch_section(draft, caps);
        if (built.request.layout) {
          const auto issues = adapter->sysinfo_validate(built.request);
          if (dv::has_errors(issues))
            return std::unexpected(AppError::validation_failed(
                dv::localized("die berechnete Konfiguration für „{}“ hat die Prüfung nicht bestanden: {}",
                              "resolved configuration for '{}' failed validation: {}", adapter->adapter_id(),
                              issue_listing(issues))));
          auto applied = adapter->sysinfo_apply(built.request);
          if (!applied) return std::unexpected(applied.error());
          // Splits the adapter's plain writes by extension: a JSON file lends its content to the
          // terminal's fastfetch.jsonc, the last one winning, while another file, say a logo.txt,
          // keeps its own target. Other kinds of change are dropped.
          for (auto& f : applied->files) {
            if (!plain_write(f)) continue;
            if (json_extension(f.target))
              fetch_content = std::get<adapters::managed::Write>(f.desired).content;
            else
              extras.push_back(std::move(f));
          }
        }
      }
    }
    if (fetch_content)
      files.push_back(new_planned_file(fastfetch_path,
                                       dv::localized("Eigene Fastfetch-Einstellung für {} schreiben",
                                                     "Write per-terminal Fastfetch override for {}", *target),
                                       *fetch_content));
    // Unlike the prompt, this also asks that no extra files were produced; with extras but no JSON
    // content an existing file stays.
    if (!fetch_content && extras.empty() && lib::entry_exists(fastfetch_path))
      files.push_back(removal(fastfetch_path,
                              dv::localized("Abgeschaltete eigene Fastfetch-Einstellung für {} entfernen",
                                            "Remove disabled Fastfetch override for {}", *target)));
    for (auto& f : extras) files.push_back(std::move(f));
  }
  // An empty list adds no component, so the plan shows an override step just when there is a file
  // to write or remove.
  if (!files.empty()) plan.push_back(planned_component("terminal_override", std::move(files)));
  return {};
}

}  // namespace zarnwick::apply
