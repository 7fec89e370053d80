#pragma once
// Recognising the group rows the generator writes (titles, frame lines, connectors) in an
// existing modules array, so that a later run regenerates them instead of keeping them as the
// user's own entries, and reading a framed layout (style name, titles, colours) back out of a
// configuration. Accepts every shape the generator writes and a few older ones (40 fill
// positions, connectors after 21 spaces).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/sysinfo/sysinfo.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

enum class GeneratedRowKind { frame_line, connector_line, title_line, not_generated };

struct FramedLayout {
  std::optional<std::string> style;
  std::optional<std::vector<std::string>> titles;
  std::optional<std::vector<std::string>> colours;
  bool operator==(const FramedLayout&) const = default;
};

GeneratedRowKind classify_generated_row(std::string_view format, bool at_group_start);
// `previous` is the element before the entry, or nullptr for the first one.
GeneratedRowKind classify_generated_entry(const jsonc::Node& entry, const jsonc::Node* previous);
// The same with the entry's type text (`entry_type_text`) read already and whether it starts a
// group (it is first or follows a break) known.
GeneratedRowKind classify_generated_entry(const jsonc::Node& entry, const std::optional<std::string>& type,
                                          bool at_group_start);
// Only the rows that are ours (`our_group_rows`) count.
FramedLayout read_framed_layout(std::string_view config_text, bool report_none);
// The frame style, titles and colours of a framed layout as the design holds them.
void take_framed_layout(const FramedLayout& framed, design::sysinfo::FetchLayout& layout);
// Which elements of the modules array are group rows this system drew: rows in those shapes
// count only where drawing the layout they spell gives them back exactly. Rows of the user's own
// in such shapes stay the user's. The layout they spell is the one a design holds (titles of at
// most 32 characters, colours fastfetch reads), or, for the writer, whatever it drew: its own
// rows are found again whatever layout it was given, so a second run never draws them twice.
enum class RowReading { as_the_design_holds, as_drawn };
std::vector<bool> our_group_rows(const jsonc::Node& array, RowReading reading = RowReading::as_the_design_holds);
// The same with each element's kind already read (`generated_row_kinds`), and its type text
// (`entry_type_text`) when given, as a caller that walks the entries anyway has them.
std::vector<bool> our_group_rows(const jsonc::Node& array, RowReading reading, std::vector<GeneratedRowKind> kinds,
                                 std::span<const std::optional<std::string>> types = {});
// `classify_generated_entry` of every element of the array.
std::vector<GeneratedRowKind> generated_row_kinds(const jsonc::Node& array);
// Whether a row of the array carries the generator's mark (a file this version has drawn into).
bool holds_marked_rows(const jsonc::Node& array);

// The interface's name of a style ("shadow_3d" for shadow3d), and back (case-sensitive).
std::string_view frame_style_name(design::sysinfo::GroupBoxStyle style);
std::optional<design::sysinfo::GroupBoxStyle> parse_frame_style_name(std::string_view name);

// "╔═" … a space, "═╗": the top line of corners_double.
bool is_corners_double_row(std::string_view text);
std::string chars_to_string(std::span<const char32_t> chars);

}  // namespace zarnwick::adapters::fastfetch
