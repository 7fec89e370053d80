#pragma once
// The four adapter interfaces and the records they exchange with the apply planner.
//
// Every outside tool the system configures is reached through one adapter object behind one of
// these interfaces. Adapters keep only the folders and values the registry gave them at
// construction (no open files, no caches), so one shared handle may be used from several
// threads. During an apply they only compute: they return planned files, never write the user's
// files (the transaction engine does).
//
// Slot order is part of the contract and every implementation follows it. Three terminal slots
// carry two names in the system's documents; the second name is a non-virtual alias:
//   slot 8  adapter_removal_changes   == adapter_check_main_config
//   slot 10 adapter_settings_summary  == adapter_shadowed_settings
//   slot 12 adapter_validate_request  == adapter_capability_notes
// Operations with a shared default are virtual with that default; the rest are pure.
// Operations that work "for a folder" (config paths, managed-file write, file list) use the
// folder the registry gave the adapter at construction; none takes a folder argument.
// Shared helpers for implementations: adapters/terminal_rules.hpp (request check, removal steps,
// managed-file writer), adapters/paths.hpp, adapters/managed/edits.hpp.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/managed/planned_file.hpp"
#include "design/model/color.hpp"
#include "design/model/prompt.hpp"
#include "design/model/terminal_look.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "design/validation/issue.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::adapters {

using Path = std::filesystem::path;
using design::model::ColorRgb;
using design::validation::Issues;
using design::validation::ValidationIssue;
using lib::Result;
using platform::json::Json;
using system::SystemInfo;

using capabilities::FeatureSupport;
using managed::IncludeManaged;
using managed::ManagedEdit;
using managed::new_hook_planned_file;
using managed::new_planned_file;
using managed::PlannedComponent;
using managed::PlannedFile;
using managed::ComponentNote;
using managed::NoReload;
using managed::ReloadAction;
using managed::ReloadCommand;
using managed::ReloadSignal;

// ---- where an adapter's managed settings land ---------------------------------------------
// A file the system owns entirely (konsole's profile; fish in conf.d mode).
struct DedicatedFile {
  Path path;
  bool operator==(const DedicatedFile&) const = default;
};
// The user's main file pulls the managed file in with one line (kitty, ghostty, foot).
struct IncludeDirective {
  Path main_config;
  std::string hook_line;
  Path managed_file;
  bool operator==(const IncludeDirective&) const = default;
};
// A marked block inside the user's file (wezterm, bash, zsh, fish).
struct ManagedBlockTarget {
  Path path;
  std::string comment_prefix;
  bool operator==(const ManagedBlockTarget&) const = default;
};
// The user's file, edited key by key (alacritty, terminator, starship, fastfetch).
struct StructuredMerge {
  Path path;
  bool operator==(const StructuredMerge&) const = default;
};
// Variant order: DedicatedFile, IncludeDirective, ManagedBlock, StructuredMerge.
using IntegrationTarget = std::variant<DedicatedFile, IncludeDirective, ManagedBlockTarget, StructuredMerge>;
// The names the other documents use for the same thing.
using TerminalConfigPaths = IntegrationTarget;
using ManagedStrategy = IntegrationTarget;
// "DedicatedFile", "IncludeDirective", "ManagedBlock" or "StructuredMerge" (diagnostics shows these).
std::string_view integration_target_name(const IntegrationTarget& target);

// How a terminal is started on a temporary copy of its configuration.
struct PreviewLaunch {
  std::string config_file_name;  // written into the temporary folder
  std::vector<std::string> args;
  bool operator==(const PreviewLaunch&) const = default;
};

// ---- requests ------------------------------------------------------------------------------
// A terminal's resolved colours.
struct TerminalColors {
  std::string name;
  std::array<ColorRgb, 16> ansi{};
  std::optional<ColorRgb> cursor;
  std::optional<ColorRgb> cursor_text;
  std::optional<ColorRgb> selection_background;
  std::optional<ColorRgb> selection_foreground;
  ColorRgb foreground;
  ColorRgb background;
  bool operator==(const TerminalColors&) const = default;
};

// What the planner hands a terminal adapter, and what adapter_read_current returns. A fresh
// record has terminal_id set and everything else unset or empty.
struct TerminalApplyRequest {
  std::string terminal_id;
  std::string unmanaged_text;  // read back: the main file's lines not taken over, joined by "\n"
  std::optional<std::string> font_family;
  std::optional<float> font_size;  // points
  std::optional<TerminalColors> colors;
  std::optional<std::string> cursor_shape;    // block, beam or underline
  std::optional<std::string> custom_shaders;  // a shader path
  std::optional<design::model::BackgroundImageModel> background_image;
  std::optional<float> background_opacity;  // 0.0 .. 1.0
  std::map<std::string, Json> extra;         // extra options, e.g. "konsole_set_default_profile"
  std::optional<std::uint16_t> line_height_percent;
  std::optional<design::model::WindowPadding> padding;  // horizontal, vertical (px)
  std::optional<std::int8_t> letter_spacing_px;
  std::optional<bool> background_blur;
  std::optional<bool> cursor_blink;
  std::optional<bool> cursor_trail;
  std::optional<bool> hide_decorations;
  // The installed program's version, where the caller knows it: some keys exist only in newer
  // versions. Readers leave it unset.
  std::optional<std::string> program_version;
  // Kitty's reader: the shell_integration value the managed file is to hold, worked out from the
  // very bytes of the kitty.conf it read, so that one render reads that file once. The writer
  // takes it only for the same file and reads the file itself otherwise.
  struct ReadBackValue {
    Path file;
    std::string value;
    bool operator==(const ReadBackValue&) const = default;
  };
  std::optional<ReadBackValue> shell_integration;
  bool operator==(const TerminalApplyRequest&) const = default;
};

struct SituationColorPair {
  std::optional<std::string> background;  // "#RRGGBB"
  std::optional<std::string> foreground;
  bool operator==(const SituationColorPair&) const = default;
};
struct ShellSituationColors {
  std::string default_background;
  std::string default_foreground;
  std::optional<SituationColorPair> root;
  std::optional<SituationColorPair> ssh;
  std::optional<SituationColorPair> git;
  std::optional<SituationColorPair> error;
  bool operator==(const ShellSituationColors&) const = default;
};

// The settings of one shell's managed block. Map order carries no meaning (renderers sort).
struct ShellApplyRequest {
  std::string shell_id;
  std::map<std::string, std::string> env_vars;
  std::map<std::string, std::string> aliases;
  std::vector<std::string> tool_integrations;  // "fastfetch", "fastfetch-alias", ...
  std::optional<Path> animation_player;         // absolute path of play.sh
  std::optional<std::string> prompt_hook;       // "starship"
  std::optional<ShellSituationColors> situation_colors;
  std::map<std::string, Json> options;  // fish reads "zarnwick_prompt_transient"
  std::optional<Path> config_path;      // set only when read back
  std::string unmanaged_text;           // set only when read back
  bool operator==(const ShellApplyRequest&) const = default;
};

struct PromptApplyRequest {
  std::string prompt_type;  // "starship"
  std::optional<std::string> preset;
  std::optional<std::string> current_text;  // filled only by prompt_read_current
  std::optional<design::model::StarshipLayout> layout;
  std::optional<bool> add_newline;
  bool operator==(const PromptApplyRequest&) const = default;
};

struct SysinfoApplyRequest {
  std::string tool_id;  // "fastfetch"
  std::optional<std::string> logo;
  std::optional<std::string> current_text;  // filled only by sysinfo_read_current
  std::optional<design::sysinfo::FetchLayout> layout;
  std::map<std::string, Json> options;
};

// What sysinfo_apply returns: the files to write, in order, and a notice (left empty).
struct SysinfoApplyResult {
  std::vector<PlannedFile> files;
  std::optional<std::string> notice;
};

// ---- removal -------------------------------------------------------------------------------
// What a terminal adapter's removal operation is handed by the turn-off of one area (both flags
// clear) and by the cleanup of everything (both flags set).
struct RemovalContext {
  // The recorded original state of a path, or nothing.
  std::function<std::optional<lib::SavedPath>(const Path&)> original_entry;
  // Whether the path's fingerprint equals the one recorded at the last apply (false without a
  // record); fails when the path cannot be read.
  std::function<Result<bool>(const Path&)> unchanged_since_apply;
  // Also plan the deletion of the adapter's managed files (current and older names) that exist.
  bool remove_managed_files = false;
  // Leave or clean as far as possible what cannot be reset safely, instead of refusing.
  bool lenient = false;
};
using TerminalRemovalContext = RemovalContext;

// ---- the interfaces ------------------------------------------------------------------------
class TerminalAdapter {
 public:
  virtual ~TerminalAdapter() = default;

  /* 1 */ virtual std::string adapter_id() const = 0;
  /* 2 */ virtual std::string adapter_display_name() const = 0;
  // is_component_detected over the snapshot's terminals with adapter_id().
  /* 3 */ virtual bool adapter_detected(const SystemInfo& snapshot) const;
  // terminal_capabilities with adapter_id() as terminal and no shell.
  /* 4 */ virtual std::vector<FeatureSupport> adapter_capabilities(const SystemInfo& snapshot) const;
  /* 5 */ virtual IntegrationTarget adapter_config_paths() const = 0;
  // The current configuration, nothing when its files do not exist.
  /* 6 */ virtual Result<std::optional<TerminalApplyRequest>> adapter_read_current() const = 0;
  // Default: none (only alacritty has one). Interface language.
  /* 7 */ virtual std::optional<std::string> adapter_integration_note() const;
  // The states the terminal's files must be given to take its integration out again.
  /* 8 */ virtual Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const = 0;
  /* 9 */ virtual std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const = 0;
  // Settings that differ between two versions of the configuration (first, then second), as
  // display lines. Default: empty (only kitty reports any).
  /* 10 */ virtual std::vector<std::string> adapter_settings_summary(std::string_view first,
                                                                     std::string_view second) const;
  // The line height the terminal can really show. Default: `percent` unchanged.
  /* 11 */ virtual std::uint16_t adapter_effective_line_height(std::uint16_t percent,
                                                               std::optional<float> font_size) const;
  // validate_terminal_request plus the terminal's own notes on fields it cannot honour.
  /* 12 */ virtual Issues adapter_validate_request(const TerminalApplyRequest& request) const = 0;
  // Refuses a relative folder (require_absolute_dir) and a request with error findings;
  // otherwise the planned files and adapter_reload_signal().
  /* 13 */ virtual Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const = 0;
  // Default: none (only kitty: "kitty", SIGUSR1).
  /* 14 */ virtual std::optional<ReloadSignal> adapter_reload_signal() const;
  // Creates the managed file's folder and writes the managed file with atomic_write.
  /* 15 */ virtual Result<void> adapter_write_managed_file(std::string_view content) const = 0;
  // The paths the adapter may touch.
  /* 16 */ virtual std::vector<Path> adapter_files() const = 0;

  // Aliases (see the top of this file).
  Result<std::vector<lib::SavedPath>> adapter_check_main_config(const RemovalContext& ctx) const {
    return adapter_removal_changes(ctx);
  }
  std::vector<std::string> adapter_shadowed_settings(std::string_view main_text, std::string_view managed_text) const {
    return adapter_settings_summary(main_text, managed_text);
  }
  Issues adapter_capability_notes(const TerminalApplyRequest& request) const {
    return adapter_validate_request(request);
  }
};

class ShellAdapter {
 public:
  virtual ~ShellAdapter() = default;

  /* 1 */ virtual std::string adapter_id() const = 0;  // "fish", "bash", "zsh"
  /* 2 */ virtual std::string adapter_display_name() const = 0;
  // is_component_detected over the snapshot's shells with adapter_id().
  /* 3 */ virtual bool adapter_detected(const SystemInfo& snapshot) const;
  /* 4 */ virtual IntegrationTarget shell_block_target() const = 0;
  /* 5 */ virtual Result<std::optional<ShellApplyRequest>> shell_read_current() const = 0;
  /* 6 */ virtual Issues shell_validate(const ShellApplyRequest& request) const = 0;
  /* 7 */ virtual Result<PlannedComponent> shell_render_block(const ShellApplyRequest& request) const = 0;
  // The line that starts the prompt tool; only for "starship".
  /* 8 */ virtual std::optional<std::string> shell_prompt_init_line(std::string_view prompt_tool) const = 0;
  /* 9 */ virtual std::string shell_export_line(std::string_view name, std::string_view value) const = 0;
  /* 10 */ virtual Result<void> shell_write_file(std::string_view content) const = 0;
  /* 11 */ virtual std::vector<Path> shell_files() const = 0;
};

class PromptAdapter {
 public:
  virtual ~PromptAdapter() = default;

  /* 1 */ virtual std::string adapter_id() const = 0;  // "starship"
  /* 2 */ virtual std::string adapter_display_name() const = 0;
  // is_component_detected over the snapshot's optional programs with adapter_id().
  /* 3 */ virtual bool adapter_detected(const SystemInfo& snapshot) const;
  // Default: config_files_of(config_path()).
  /* 4 */ virtual std::vector<Path> prompt_files() const;
  // Default: StructuredMerge with config_path().
  /* 5 */ virtual IntegrationTarget prompt_config_target() const;
  /* 6 */ virtual Result<std::optional<PromptApplyRequest>> prompt_read_current() const = 0;
  /* 7 */ virtual Issues prompt_validate(const PromptApplyRequest& request) const = 0;
  /* 8 */ virtual Result<PlannedComponent> prompt_apply(const PromptApplyRequest& request) const = 0;
  /* 9 */ virtual Result<std::string> prompt_export(const PromptApplyRequest& request) const = 0;
  // Default: write_config_file(config_path(), content).
  /* 10 */ virtual Result<void> prompt_write_file(std::string_view content) const;

  // The configuration path the shared defaults work on.
  virtual Path config_path() const = 0;
};

class SysinfoAdapter {
 public:
  virtual ~SysinfoAdapter() = default;

  /* 1 */ virtual std::string adapter_id() const = 0;  // "fastfetch"
  /* 2 */ virtual std::string adapter_display_name() const = 0;
  // is_component_detected over the snapshot's optional programs with adapter_id().
  /* 3 */ virtual bool sysinfo_installed(const SystemInfo& snapshot) const;
  // The version the snapshot recorded for the first optional program with adapter_id().
  /* 4 */ virtual std::optional<std::string> sysinfo_version(const SystemInfo& snapshot) const;
  // Default: StructuredMerge with config_path().
  /* 5 */ virtual IntegrationTarget sysinfo_config_target() const;
  // Default: config_files_of(config_path()).
  /* 6 */ virtual std::vector<Path> sysinfo_files() const;
  /* 7 */ virtual Result<std::optional<SysinfoApplyRequest>> sysinfo_read_current() const = 0;
  /* 8 */ virtual Issues sysinfo_validate(const SysinfoApplyRequest& request) const = 0;
  /* 9 */ virtual Result<SysinfoApplyResult> sysinfo_apply(const SysinfoApplyRequest& request) const = 0;
  /* 10 */ virtual Result<std::string> sysinfo_export(const SysinfoApplyRequest& request) const = 0;
  // Default: write_config_file(config_path(), content).
  /* 11 */ virtual Result<void> sysinfo_write_file(std::string_view content) const;

  virtual Path config_path() const = 0;
};

using TerminalAdapterHandle = std::shared_ptr<const TerminalAdapter>;
using ShellAdapterHandle = std::shared_ptr<const ShellAdapter>;
using PromptAdapterHandle = std::shared_ptr<const PromptAdapter>;
using SysinfoAdapterHandle = std::shared_ptr<const SysinfoAdapter>;

// The first adapter (in list order) whose id equals `id` with ASCII letters folded; empty places
// of the list (adapters not built into this program) are skipped.
TerminalAdapterHandle find_terminal_adapter(const std::vector<TerminalAdapterHandle>& terminals, std::string_view id);

// Shared by the prompt and system-information adapters: the path, followed by the target of a
// symbolic link there when it differs (a dangling link gives the path alone).
std::vector<Path> config_files_of(const Path& config_path);
// Writes through resolve_link_target (a link is written at its target), creating the folder.
Result<void> write_config_file(const Path& config_path, std::string_view content);
// The problems of a test run of the new text that the current text's run did not report
// (whole texts compared), in their order: what an apply may not add.
std::vector<std::string> problems_not_in(const std::vector<std::string>& found, const std::vector<std::string>& baseline);

}  // namespace zarnwick::adapters
