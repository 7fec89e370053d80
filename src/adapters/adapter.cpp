/*
 * Supplies the fallback behaviour that concrete adapters inherit, plus a few helpers for files and
 * test reports. Detection is a lookup of adapter_id() in one list of the SystemInfo snapshot, so
 * an answer is only as fresh as that snapshot. The prompt and system-information defaults derive
 * target, file list and writing from config_path() alone, so an adapter that supplies that one
 * method gets three answers that agree. Nothing here keeps state between calls.
 */
#include "adapters/adapter.hpp"

#include <sys/stat.h>

#include <algorithm>


#include "adapters/paths.hpp"
#include "adapters/terminal_rules.hpp"

namespace zarnwick::adapters {

// The table is indexed by the variant's position, so its order must follow the alternatives of
// IntegrationTarget: a target holding IncludeDirective has index 1 and gives "IncludeDirective".
// An alternative added or moved there needs the same change here.
std::string_view integration_target_name(const IntegrationTarget& target) {
  static constexpr std::string_view names[] = {"DedicatedFile", "IncludeDirective", "ManagedBlock", "StructuredMerge"};
  return names[target.index()];
}

// ---- shared defaults -------------------------------------------------------------------------
bool TerminalAdapter::adapter_detected(const SystemInfo& snapshot) const {
  return capabilities::is_component_detected(snapshot.terminals, adapter_id());
}
std::vector<FeatureSupport> TerminalAdapter::adapter_capabilities(const SystemInfo& snapshot) const {
  return capabilities::terminal_capabilities(snapshot, {adapter_id(), std::nullopt});
}
std::optional<std::string> TerminalAdapter::adapter_integration_note() const { return std::nullopt; }
std::vector<std::string> TerminalAdapter::adapter_settings_summary(std::string_view, std::string_view) const {
  return {};
}
std::uint16_t TerminalAdapter::adapter_effective_line_height(std::uint16_t percent, std::optional<float>) const {
  return percent;
}
std::optional<ReloadSignal> TerminalAdapter::adapter_reload_signal() const { return std::nullopt; }

bool ShellAdapter::adapter_detected(const SystemInfo& snapshot) const {
  return capabilities::is_component_detected(snapshot.shells, adapter_id());
}

bool PromptAdapter::adapter_detected(const SystemInfo& snapshot) const {
  return capabilities::is_component_detected(snapshot.optional_programs, adapter_id());
}
std::vector<Path> PromptAdapter::prompt_files() const { return config_files_of(config_path()); }
IntegrationTarget PromptAdapter::prompt_config_target() const { return StructuredMerge{config_path()}; }
Result<void> PromptAdapter::prompt_write_file(std::string_view content) const {
  return write_config_file(config_path(), content);
}

bool SysinfoAdapter::sysinfo_installed(const SystemInfo& snapshot) const {
  return capabilities::is_component_detected(snapshot.optional_programs, adapter_id());
}
std::optional<std::string> SysinfoAdapter::sysinfo_version(const SystemInfo& snapshot) const {
  // A program that is not in the list and one listed without a version both give nothing.
  const auto* found = capabilities::find_detected_program(snapshot.optional_programs, adapter_id());
  return found ? found->version : std::nullopt;
}
IntegrationTarget SysinfoAdapter::sysinfo_config_target() const { return StructuredMerge{config_path()}; }
std::vector<Path> SysinfoAdapter::sysinfo_files() const { return config_files_of(config_path()); }
Result<void> SysinfoAdapter::sysinfo_write_file(std::string_view content) const {
  return write_config_file(config_path(), content);
}

// ---- lookups and shared file operations --------------------------------------------------
TerminalAdapterHandle find_terminal_adapter(const std::vector<TerminalAdapterHandle>& terminals, std::string_view id) {
  for (const auto& adapter : terminals)
    if (adapter && capabilities::ascii_equal_folded(adapter->adapter_id(), id)) return adapter;
  return nullptr;
}

std::vector<Path> config_files_of(const Path& config_path) {
  std::vector<Path> files{config_path};
  struct stat st{};
  // lstat looks at the path itself; stat would follow the link and never report one.
  if (::lstat(config_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    // canonical follows a whole chain of links and sets ec when the end is missing, which leaves
    // the list with the path alone.
    Path target = std::filesystem::canonical(config_path, ec);
    if (!ec && target != config_path) files.push_back(std::move(target));
  }
  return files;
}

Result<void> write_config_file(const Path& config_path, std::string_view content) {
  auto target = resolve_link_target(config_path);
  if (!target) return std::unexpected(target.error());
  return write_managed_file(*target, content);
}

std::vector<std::string> problems_not_in(const std::vector<std::string>& found, const std::vector<std::string>& baseline) {
  std::vector<std::string> added;
  // Membership counts, not number: a line the baseline has once hides all its repeats in found,
  // while a new line that occurs twice is returned twice.
  for (const auto& line : found)
    if (std::find(baseline.begin(), baseline.end(), line) == baseline.end()) added.push_back(line);
  return added;
}

}  // namespace zarnwick::adapters
