#pragma once
// Ghostty: the managed file zarnwick.conf beside Ghostty's `config`, loaded by the hook line
// "config-file = zarnwick.conf", and the reader of what both files set today. The small number
// and word readers here serve the Konsole and Foot readers too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"
#include "design/model/terminal_look.hpp"

namespace zarnwick::adapters::ghostty {

inline constexpr std::string_view kHookLine = "config-file = zarnwick.conf";
inline constexpr std::string_view kLegacyHookLine = "config-file = mirevane.conf";

// ---- readers of values ---------------------------------------------------------------------
// Whole decimal numbers after trimming, with an optional "+": 0-255 and 0-65535.
std::optional<std::uint8_t> parse_u8(std::string_view text);
std::optional<std::uint16_t> parse_u16(std::string_view text);
// A whole decimal number with an optional sign, exactly as given (no trimming).
std::optional<std::int64_t> parse_signed_whole(std::string_view text);
// The parts before and after the first "=", untrimmed; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> split_at_first_equals(std::string_view text);
// Ghostty's position words ("top-left", ...), exact lower case.
std::optional<design::model::ImageAnchor> parse_image_position(std::string_view text);
// ansi[index] of the set, nothing for an index above 15.
void set_ansi(TerminalColors& colors, std::size_t index, const ColorRgb& color);
// The colour of a hex text (see lib::parse_hex_color).
std::optional<ColorRgb> parse_hex_rgb(std::string_view text);
// A decimal number (optional sign, fraction, exponent, inf or nan) as a float.
std::optional<float> parse_number(std::string_view text);
std::string ascii_lower(std::string_view text);
// Whether the path's metadata can be read, following links.
bool metadata_readable(const Path& path);
// The main file's text and a line feed (when it is there), then the managed file's text (when
// there is one): the managed settings come last and win. Read failures are the result.
Result<std::string> read_main_then_managed(const std::optional<Path>& main, const std::optional<Path>& managed);

// ---- the adapter's work --------------------------------------------------------------------
Issues ghostty_validate_request(const TerminalApplyRequest& request);
// The content of zarnwick.conf for a request.
std::string ghostty_managed_text(const TerminalApplyRequest& request);
// One hook planned file (config + zarnwick.conf), or the refusal.
Result<PlannedComponent> ghostty_render_managed(const Path& folder, const TerminalApplyRequest& request);
// Applies the lines of `text` (config, then the managed file) to fresh settings.
TerminalApplyRequest ghostty_parse_settings(std::string_view text);
Result<std::optional<TerminalApplyRequest>> ghostty_read_current(const Path& folder);
Result<std::vector<lib::SavedPath>> ghostty_removal_changes(const RemovalContext& ctx);

}  // namespace zarnwick::adapters::ghostty
