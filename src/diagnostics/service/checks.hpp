#pragma once
// The health picture behind the diagnostics report: the machine, the components, every
// configuration file the adapters manage (flags, size, syntax; never its content), the fonts,
// the managed layer, changes made outside the program since the last baseline, and the
// capability catalogue. Collecting never fails, writes nothing and takes no lock.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/capabilities/capabilities.hpp"
#include "adapters/registry/registry.hpp"
#include "lib/files.hpp"
#include "system/system_info.hpp"

namespace zarnwick::diagnostics::service {

struct DiagnosticOsInfo {
  std::string name;
  std::string pretty_name;
  std::optional<std::string> version_id;
  std::string family;
  std::string desktop_environment;
  std::string session_type;
  std::optional<std::string> compositor;
  std::string package_manager;
  std::string kernel_arch;
  bool operator==(const DiagnosticOsInfo&) const = default;
};

struct DiagnosticComponent {
  std::string id;
  std::string name;
  std::string kind;  // "terminal", "shell" or "tool"
  bool installed = false;
  std::optional<std::string> version;
  std::optional<std::string> path;  // tilde form
  bool is_active = false;
  std::optional<std::string> managed_strategy;
  bool operator==(const DiagnosticComponent&) const = default;
};

struct ConfigValidityEntry {
  std::string component;
  std::string path;  // tilde form
  bool exists = false;
  bool readable = false;
  bool writable = false;
  bool valid_syntax = false;
  std::optional<std::uint64_t> file_size_bytes;
  std::optional<std::string> syntax_error;
  bool operator==(const ConfigValidityEntry&) const = default;
};

struct GlyphTestResult {
  std::string symbol_name;
  std::string codepoint_hex;
  bool available = false;
  bool operator==(const GlyphTestResult&) const = default;
};

struct FontDiagnostics {
  bool fontconfig_available = false;
  std::uint64_t total_fonts_count = 0;
  std::uint64_t nerd_fonts_count = 0;
  std::vector<std::string> nerd_font_families;
  std::vector<GlyphTestResult> symbols_tested;
  bool operator==(const FontDiagnostics&) const = default;
};

enum class ManagedLayerStatus { active, not_configured, corrupted, missing_target };
enum class ExternalChangeStatus { in_sync, drift_detected, no_baseline };
std::string_view status_name(ManagedLayerStatus s);
std::string_view status_name(ExternalChangeStatus s);

struct ManagedLayerEntry {
  std::string component;
  std::string strategy;
  std::string target_path;  // tilde form
  ManagedLayerStatus status = ManagedLayerStatus::not_configured;
  std::string details;
  bool operator==(const ManagedLayerEntry&) const = default;
};

struct ExternalChangeEntry {
  std::string component;
  std::string path;  // tilde form
  ExternalChangeStatus status = ExternalChangeStatus::no_baseline;
  std::string details;
  bool operator==(const ExternalChangeEntry&) const = default;
};

struct CapabilityEntry {
  std::string key;
  std::string category;
  bool available = false;
  std::optional<std::string> reason;
  bool operator==(const CapabilityEntry&) const = default;
};

struct CapabilitySummary {
  std::uint64_t total = 0;
  std::uint64_t available_count = 0;
  std::uint64_t unavailable_count = 0;
  std::vector<CapabilityEntry> entries;
  bool operator==(const CapabilitySummary&) const = default;
};

struct PrivacyFlags {
  bool shell_history_excluded = true;
  bool passwords_tokens_excluded = true;
  bool file_contents_excluded = true;
  bool usernames_sanitized = true;
  bool never_uploaded = true;
  bool operator==(const PrivacyFlags&) const = default;
};

struct DiagnosticReport {
  std::string timestamp;
  std::string zarnwick_version;
  bool overall_healthy = true;
  DiagnosticOsInfo os;
  std::vector<DiagnosticComponent> terminals;
  std::vector<DiagnosticComponent> shells;
  std::vector<DiagnosticComponent> optional_programs;
  std::vector<ConfigValidityEntry> config_validity;
  FontDiagnostics fonts;
  std::vector<ManagedLayerEntry> managed_layer;
  std::vector<ExternalChangeEntry> external_changes;
  CapabilitySummary capabilities;
  PrivacyFlags privacy;
  std::vector<std::string> warnings;
  bool operator==(const DiagnosticReport&) const = default;
};

using adapters::registry::StrategyList;

enum class SyntaxKind { Toml, Jsonc, Directives, Fish, ShellStartFile };
struct ConfigTarget {
  std::string component;
  std::filesystem::path path;
  SyntaxKind kind = SyntaxKind::Toml;
};

// A labelled list of saved paths: the newest snapshot (or the original state).
struct Baseline {
  std::string label;
  std::vector<lib::SavedPath> files;
};

inline constexpr std::uint64_t kSyntaxInspectionLimit = 1024 * 1024;

// ---- the collection ---------------------------------------------------------------------
DiagnosticReport run_diagnostic_checks();

using adapters::registry::collect_managed_strategies;
// The final component as text, or "file".
std::string file_display_name(const std::filesystem::path& path);
// read_text_file, or "{name} is not readable: {error}" (redacted).
std::expected<std::string, std::string> read_file_for_report(const std::filesystem::path& path);
// access(W_OK) of the path or of its nearest existing ancestor; false without one.
bool is_path_writable(const std::filesystem::path& path);
ManagedLayerEntry make_managed_layer_entry(std::string component, const adapters::ManagedStrategy& strategy,
                                           const std::filesystem::path& target, ManagedLayerStatus status,
                                           std::string details);

// ---- the steps, each on its inputs --------------------------------------------------------
DiagnosticOsInfo os_info_from(const system::SystemInfo& snapshot);
// terminals, shells, optional programs.
struct ComponentLists {
  std::vector<DiagnosticComponent> terminals, shells, optional_programs;
};
ComponentLists components_from(const system::SystemInfo& snapshot, const StrategyList& strategies);
std::vector<ConfigTarget> config_targets(const StrategyList& strategies);
ConfigValidityEntry check_config_target(const ConfigTarget& target);
// The line number of the first directive that kitty and ghostty would not read, if any.
std::optional<std::size_t> find_invalid_directive(std::string_view text);
// Nothing when the blocks balance, else the failure text.
std::optional<std::string> fish_balance_error(std::string_view text);
FontDiagnostics font_diagnostics();
ManagedLayerEntry managed_layer_entry(const std::string& component, const adapters::ManagedStrategy& strategy);
// The newest snapshot; without any snapshot, the original state; nothing when the one chosen
// does not load.
std::optional<Baseline> choose_baseline();
std::vector<ExternalChangeEntry> external_changes(const std::optional<Baseline>& baseline,
                                                  const StrategyList& strategies);
CapabilitySummary capability_summary(const std::vector<adapters::capabilities::FeatureSupport>& features);
std::vector<std::string> collect_warnings(const DiagnosticReport& report);

}  // namespace zarnwick::diagnostics::service
