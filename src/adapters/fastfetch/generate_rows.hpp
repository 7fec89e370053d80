#pragma once
// Group titles and box frames, drawn as "custom" rows of fastfetch's modules array. Only the top
// and bottom lines (and the connector of joined boxes) are written; the wrapper's box redrawing
// adds the sides at run time, and the frame reader recognises these rows again. The shapes made
// here are therefore shared by three parties: change them only together.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/sysinfo/sysinfo.hpp"
#include "lib/unicode.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;
using design::sysinfo::GroupBoxStyle;

// The eight frame characters of a style.
struct FrameChars {
  std::string_view top_left, top_right, bottom_left, bottom_right, horizontal, vertical, up_join, down_join;
};
FrameChars frame_chars_of(GroupBoxStyle style);

// A box line is one corner, this many fill positions and another corner.
inline constexpr std::size_t kFrameFill = 52;
// The connector's vertical stands in this column, under the join of the line above it.
inline constexpr std::size_t kConnectorColumn = 27;

// Every row written here starts its format with this colour code (default fore- and background,
// so it draws nothing). fastfetch has no member it would ignore, so the mark is part of the
// format: printed, it tells the wrapper which rows are ours; in the file, it tells the module
// writer and the import the same.
inline constexpr std::string_view kGeneratedRowMark = "{#39;49}";
// A group colour of the terminal's own foreground: the frame the user drew without a colour. Its
// rows are drawn with no colour code, and not in the key colour the frames of a design follow.
inline constexpr std::string_view kTerminalForeground = "39";
// The format without the mark when it starts with it.
std::optional<std::string_view> strip_generated_row_mark(std::string_view format);
// A modules array with the mark taken off every row's format: rows written before the mark
// compare equal to the same rows drawn now, so they are neither doubled nor rewritten for it.
jsonc::Json without_row_marks(jsonc::Json array);
// The same for one entry.
jsonc::Json without_row_mark(jsonc::Json entry);
// The measure of the terminal a configuration is for: the apply request's "zarnwick_terminal"
// option (a terminal id), else the most common one.
inline constexpr std::string_view kTerminalOption = "zarnwick_terminal";

bool is_connected_style(GroupBoxStyle style);
bool is_corner_style(GroupBoxStyle style);

// "{#colour}" + text + "{#}" when the trimmed colour is not empty, else the text.
std::string wrap_in_color(const std::optional<std::string>& color, std::string_view text);
// {"type": "custom", "format": format}
jsonc::Json custom_row_value(std::string_view format);
// The same with the mark before the format.
jsonc::Json generated_row_value(std::string_view format);
// The mark, one leading colour code and the trailing "{#}" taken off.
std::pair<std::optional<std::string>, std::string> split_color_codes(std::string_view format);
// The title of a heading "── title ──" as it stands, unless it is blank.
std::optional<std::string> parse_title_row(std::string_view text);

// The lines of group g (title trimmed, empty for none). `joined`: a connected style's group that
// a connector reaches from above (top) or leaves downwards (bottom). A title is filled by the
// measure of the terminal the configuration is for; a tab in it becomes a space, since the
// column the row starts at depends on the logo.
std::string frame_top_line(GroupBoxStyle style, std::string_view title, bool joined,
                           lib::TerminalWidths widths = lib::TerminalWidths::Cells);
std::string frame_bottom_line(GroupBoxStyle style, bool joined);
std::string frame_connector_line(GroupBoxStyle style);

// Adds the group headings (style none) or frames to the modules array; never fails.
void write_group_rows(jsonc::Node& array, const design::sysinfo::FetchLayout& layout,
                      lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// The same where the caller knows which elements are breaks (in any case, as fastfetch takes
// them), one flag for each.
void write_group_rows(jsonc::Node& array, const design::sysinfo::FetchLayout& layout, lib::TerminalWidths widths,
                      std::vector<bool> breaks);
// The same drawn into plain values.
void write_group_rows(std::vector<jsonc::Json>& rows, const design::sysinfo::FetchLayout& layout,
                      lib::TerminalWidths widths = lib::TerminalWidths::Cells);

}  // namespace zarnwick::adapters::fastfetch
