#pragma once
// The editor pass that writes a design's system-information part into fastfetch's config.jsonc:
// the user's text is parsed with its comments, only the keys the design owns are set, replaced
// or removed (the logo section, the display section, the traffic-light settings, the options the
// user cleared, the modules array and the line-wrap switch), and the tree is printed again.
// Text in, text out: nothing here reads or writes a file.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The address fastfetch's own presets give as "$schema".
inline constexpr std::string_view kFetchSchemaUrl = "https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/json_schema.json";
// Beside the real config.jsonc: the lines of a spinning custom logo.
inline constexpr std::string_view kSpinLogoFileName = "zarnwick-spin-logo.txt";

struct FetchOutputs {
  std::string config_text;  // always ends with a line feed
  std::vector<GenerationNote> notes;
  bool operator==(const FetchOutputs&) const = default;
};

// Nothing when the request has no fetch layout.
lib::Result<std::optional<FetchOutputs>> generate_fetch_outputs(const std::filesystem::path& config_path,
                                                                const SysinfoApplyRequest& request,
                                                                const std::optional<std::string>& current_text);
// `spin_source`: the spin-logo path as text, for a spinning custom logo.
lib::Result<FetchOutputs> render_fetch_config_text(const std::optional<std::string>& existing,
                                                   const design::sysinfo::FetchLayout& layout,
                                                   const std::optional<std::string>& spin_source,
                                                   lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// The measure of the terminal a request is for (its "zarnwick_terminal" option).
lib::TerminalWidths request_terminal_widths(const SysinfoApplyRequest& request);
// The spin-logo file beside the link-resolved configuration path.
lib::Result<std::filesystem::path> spin_logo_path(const std::filesystem::path& config_path);

// A display "percent" object holding all the traffic-light thresholds and colours this writer adds.
bool is_traffic_light(const jsonc::Node& percent);

// ---- the logo section ----------------------------------------------------------------------
// The nine colour keys of a kept, built-in or spin logo (none without a logo colour).
lib::Result<std::vector<std::pair<std::string, std::string>>> logo_color_keys(const design::sysinfo::FetchLayout& layout);
// What the design puts into the "logo" object, before any edit.
lib::Result<FetchLogoSettings> fetch_logo_settings(const design::sysinfo::FetchLayout& layout,
                                                   const std::optional<std::string>& spin_source);
lib::Result<void> write_logo_section(jsonc::Node& root, const design::sysinfo::FetchLayout& layout,
                                     const std::optional<std::string>& spin_source, std::vector<GenerationNote>& notes);
void write_logo_object(const FetchLogoSettings& settings, jsonc::Node& logo, const design::sysinfo::FetchLayout& layout,
                       std::vector<GenerationNote>& notes);

}  // namespace zarnwick::adapters::fastfetch
