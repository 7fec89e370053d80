#pragma once
// A complete design from existing tool configurations, with a report per tool. It only reads:
// nothing it finds is written, run or sourced. The same core serves the system import, foreign
// packages (every read confined to the unpacked package) and zone adoption.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "design/document/document.hpp"
#include "import/component.hpp"
#include "import/source.hpp"
#include "system/system_info.hpp"

namespace zarnwick::import::configs {

using Path = std::filesystem::path;
// What the kitty and alacritty readers return.
using CurrentTerminalSettings = adapters::TerminalApplyRequest;

// ---- where each tool is looked for -----------------------------------------------------------
// The caller's paths, each absent one filled from the user's folders (none with a package
// root): kitty, alacritty and fish folders, starship.toml, fastfetch's config.jsonc (config.json
// when only that exists), the home folder. The package root is kept.
ImportSourcePaths import_tool_locations(const ImportSourcePaths& source);

// ---- terminal ------------------------------------------------------------------------------
struct TerminalPhase {
  ImportComponent component;
  std::optional<CurrentTerminalSettings> settings;
};
// The terminal's current settings through its adapter's reader (every terminal with one); the
// message says when the terminal is unknown, unreadable or has no configuration yet.
std::expected<CurrentTerminalSettings, std::string> read_terminal_settings(const std::string& terminal);
// The phase of settings already read from the terminal the user chose.
TerminalPhase chosen_terminal_phase(CurrentTerminalSettings settings);
// kitty when its kitty.conf exists, else alacritty, else the "nothing readable" entry.
TerminalPhase import_terminal(const system::SystemInfo& snapshot, const ImportSourcePaths& located);
// Palette, font, cursor, transparency, effects, background image (not from a package) and
// decorations; "Standardpalette" without settings.
void apply_terminal_settings(design::document::GlobalDesignValues& global,
                             const std::optional<CurrentTerminalSettings>& settings, bool from_package);
// The one assignment of the terminal, carrying only its padding.
std::optional<design::document::TerminalAssignment> imported_terminal_assignment(
    const std::optional<CurrentTerminalSettings>& settings);

// ---- fish, starship, fastfetch ---------------------------------------------------------------
ImportComponent import_fish(const ImportSourcePaths& located);

struct StarshipPhase {
  ImportComponent component;
  design::model::PromptModel prompt;
};
// At most this many prompt modules go into the design; the report counts all.
inline constexpr std::size_t kDesignPromptModules = 24;
StarshipPhase import_starship(const ImportSourcePaths& located);

struct FastfetchPhase {
  ImportComponent component;
  design::sysinfo::FastfetchModel fastfetch;
};
FastfetchPhase import_fastfetch(const ImportSourcePaths& located);

// A custom fastfetch logo made of the design's custom logo, when the imported layout keeps or
// hides its logo and the design's logo has art.
void hand_logo_to_fetch_layout(design::sysinfo::FastfetchModel& fastfetch, const design::logo::LogoModel& logo);

// ---- logo and start-up animation ------------------------------------------------------------
struct ShellAssignment {
  std::string name;
  std::string value;
  bool operator==(const ShellAssignment&) const = default;
};
// The next "NAME=value" line of a script, consuming the text up to and including it; nothing
// once the text is used up.
std::optional<ShellAssignment> next_shell_assignment(std::string_view& lines);
bool has_parent_dir_component(const Path& path);
// The next entry named "frame…txt" (valid UTF-8, at least five bytes); unreadable entries are
// passed over. `it` is left after the entry returned.
std::optional<Path> next_frame_text_file(std::filesystem::directory_iterator& it);

// The word after the first --logo / --logo-source on the first line that runs fastfetch with one.
std::optional<std::string> find_logo_argument(std::string_view script);
// No path is longer; an expansion that grows past it has gone astray (a variable naming itself).
inline constexpr std::size_t kLogoExpansionCap = 4096;
// At most three passes of $HOME / ${HOME}, the script's variables and a leading "~/"; nothing
// once the text grows beyond kLogoExpansionCap.
std::optional<std::string> expand_logo_argument(std::string_view argument, const std::vector<ShellAssignment>& variables,
                                                const Path& script_folder, const Path& home_root);
// An absolute path under the home root without "..", naming a regular file (not a link) of at
// most 64 KiB.
std::optional<Path> accepted_logo_path(std::string_view expanded, const Path& home_root);
// The logo file a script passes to fastfetch, when it survives the rules above.
std::optional<Path> override_script_logo_path(const ImportSourcePaths& source, const Path& script,
                                              const Path& home_root);

// The script named by the first start-file finding that names one.
std::optional<Path> find_override_script(const ImportSourcePaths& located);

struct LogoPhase {
  std::optional<ImportComponent> component;
  std::optional<design::logo::LogoModel> logo;
};
// From the override script's logo file, else from a custom logo of the fastfetch layout.
LogoPhase import_logo(const ImportSourcePaths& located, const std::optional<Path>& override_script,
                      const design::sysinfo::FastfetchModel& fastfetch, const design::logo::LogoModel& empty_logo);

struct AnimationSettings {
  std::uint32_t cycles = 3;
  std::uint32_t frame_delay_ms = 70;
  std::uint32_t wave_lines = 3;
  bool operator==(const AnimationSettings&) const = default;
};
// CYCLES (1..20), FRAME_DELAY (seconds, 15..1000 ms), WAVE_LINES from the first line of each
// whose value reads.
AnimationSettings read_animation_settings(std::string_view script);
// The override script, a start file's turned-off fastfetch alias, or brisolen's fetch script.
std::optional<Path> find_animation_script(const ImportSourcePaths& located, const std::optional<Path>& override_script);

struct AnimationPhase {
  std::optional<ImportComponent> component;
  std::optional<design::logo::AnimationModel> animation;
};
AnimationPhase import_animation(const ImportSourcePaths& located, const std::optional<Path>& override_script,
                                const design::logo::LogoModel& logo);

// ---- the whole import ------------------------------------------------------------------------
struct ConfigImportResult {
  design::document::DesignModel design;
  std::vector<ImportComponent> components;
};

// Never fails; four to six components: terminal, fish, starship, fastfetch, then logo and
// animation when found. With `chosen` the terminal part comes from those settings instead.
ConfigImportResult build_design_from_configs(const system::SystemInfo& snapshot,
                                             const std::optional<ImportSourcePaths>& source = std::nullopt,
                                             std::optional<CurrentTerminalSettings> chosen = std::nullopt);

}  // namespace zarnwick::import::configs
