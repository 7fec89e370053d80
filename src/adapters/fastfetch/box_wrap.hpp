#pragma once
// The fetch wrapper: terminal text measures, the redrawing of fastfetch's group boxes, and the
// run that a terminal start triggers. This file and its sources are also compiled into the
// separate zarnwick-fetch program, so they use nothing but the C++ library, the UTF-8 and
// Unicode helpers of lib, the JSONC reader (for the user's own fastfetch settings) and the child
// start of system/process.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/terminal_detection.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::fastfetch {

using adapters::SeenTerminal;

// ---- terminal text ----------------------------------------------------------------------

// Byte length of the escape sequence starting at `pos`, or nothing when no ESC is there.
std::optional<std::size_t> ansi_escape_length(std::string_view text, std::size_t pos);
std::string strip_ansi_escapes(std::string_view text);
// 0, 1 or 2 columns for one code point standing alone (lib's terminal measure).
int char_display_width(char32_t c);
// For a text without escape sequences, by the measure of the terminal that draws it.
std::size_t text_display_width(std::string_view text, lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// Escape sequences count nothing.
std::size_t visible_width(std::string_view text, lib::TerminalWidths widths = lib::TerminalWidths::Cells);

// The mark that starts every row the generator writes (as the generator's kGeneratedRowMark), as
// it stands in the configuration file, and how fastfetch prints it.
inline constexpr std::string_view kGeneratedRowMarkInFile = "{#39;49}";
inline constexpr std::string_view kGeneratedRowMarkPrinted = "\x1b[39;49m";
// Whether the line holds a row of ours starting at this display column: the printed mark stands
// there, with nothing but escape sequences between it and the row.
bool is_generated_row_at(std::string_view line, std::size_t column,
                         lib::TerminalWidths widths = lib::TerminalWidths::Cells);

// ---- box redrawing ----------------------------------------------------------------------

struct BorderSet {
  std::string top_left, top_right, bottom_left, bottom_right;
  std::string left_side, top_fill, bottom_fill, right_side;
  std::optional<std::string> corner_cap;  // stays attached to the right corner when widened
  bool open = false;                      // no right side
  bool operator==(const BorderSet&) const = default;
};

struct BoxTop {
  BorderSet border;
  std::size_t column = 0;  // display column of the top-left corner
  std::size_t width = 0;   // of the top border text, corners and title included
  std::string sgr;         // active SGR text at the corner
  bool operator==(const BoxTop&) const = default;
};

struct ColumnWalk {
  std::size_t offset = 0;   // bytes consumed
  std::size_t reached = 0;  // display column reached
  std::string sgr;          // active SGR text there
  bool operator==(const ColumnWalk&) const = default;
};

struct BoxBottom {
  std::size_t distance = 0;  // from the line after the top
  BorderSet border;
};

// The generator's frame lines are this many columns wide: every bottom line, and every top line
// whose title fits (a longer title makes only the top longer). Connected styles join at column 27.
inline constexpr std::size_t kGeneratedFrameWidth = 54;

ColumnWalk walk_to_column(std::string_view line, std::size_t column,
                          lib::TerminalWidths widths = lib::TerminalWidths::Cells);
std::optional<BoxTop> parse_box_top(std::string_view line, lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// With `generated_only`, the bottom must be a row of ours, so a user's own box inside a group
// never ends it.
std::optional<BoxBottom> find_box_bottom(const std::vector<std::string>& lines, std::size_t top,
                                         std::size_t column, const BorderSet& border, bool generated_only = false,
                                         lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// Inserts `count` fill characters. The first junction is sought from the box column on, so a
// junction inside a logo left of the box is never widened.
std::string widen_border(std::string_view line, std::size_t column, std::size_t count, std::string_view corner,
                         std::string_view fill, const std::optional<std::string>& cap,
                         lib::TerminalWidths widths = lib::TerminalWidths::Cells);
std::string shorten_border(std::string_view line, std::size_t column, std::size_t count, std::string_view corner,
                           std::string_view fill, lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// Never wider than `width`; a cut text ends in "…".
std::string truncate_to_width(std::string_view text, std::size_t width,
                              lib::TerminalWidths widths = lib::TerminalWidths::Cells);
struct RedrawOptions {
  // Only the group boxes whose rows carry the generator's mark are redrawn; a text without any
  // (a configuration this system did not write) comes back byte for byte, and any other box in
  // it (the user's own rows) passes unchanged.
  bool generated_only = true;
  // No escape sequence at all in the result (standard output no terminal, or NO_COLOR).
  bool plain = false;
  // The measure of the terminal the text is drawn in.
  lib::TerminalWidths widths = lib::TerminalWidths::Cells;
};

// Closes every group box at one common width; all other lines pass unchanged, and a text without
// any box comes back as it was. `stdout_is_terminal` allows the cursor-column sequence for the
// right sides; otherwise they are reached with spaces.
std::string redraw_boxes(std::string_view text, bool stdout_is_terminal, bool width_known, std::size_t width,
                         const RedrawOptions& options = {});
// The line with each tab replaced by the spaces to its next stop; escape sequences take no column.
std::string expand_line_tabs(std::string_view line, lib::TerminalWidths widths = lib::TerminalWidths::Cells);
// Every escape sequence removed, line by line (an unterminated one ends at its line's end).
std::string strip_escapes_by_line(std::string_view text);

// ---- the wrapper ------------------------------------------------------------------------

// The arguments without the program name and without any "--fetch-wrap".
std::vector<std::string> wrapper_arguments(std::span<const std::string_view> process_args);
// True when the boxes are redrawn: no arguments, or only logo option pairs.
bool is_box_mode(const std::vector<std::string>& args);
// A COLUMNS value: optional "+", digits, within 64 bits, above 0; white space around it allowed.
std::optional<std::size_t> parse_columns(std::string_view value);
// The base name of SHELL, unless it is empty or one of the wrapper's own names.
std::optional<std::string> shell_name_of(std::optional<std::string_view> shell);
std::string fix_shell_lines(std::string_view text, std::optional<std::string_view> shell_name);
std::string fix_shell_line(std::string_view line, std::string_view shell_name);
// What the wrapper needs of the fastfetch configuration (JSONC) that is run.
struct FetchFileSettings {
  bool pipe = false;            // "display": {"pipe": true}: fastfetch is not told to print as for a terminal
  bool generated_rows = false;  // it holds the mark of the generator's rows
};
FetchFileSettings read_fetch_settings(std::string_view text);
// Fewer than this many columns right of the first box: the logo goes on top.
inline constexpr std::size_t kNarrowBoxRoom = 28;
// Below kNarrowBoxRoom plus this many columns the logo-on-top run is started beside the first:
// most logos with fastfetch's padding end before it, so the first run will likely ask for it.
inline constexpr std::size_t kLikelyLogoColumn = 40;

// The measure of the terminal the wrapper draws in: tmux's in a tmux pane, else that of the
// terminal whose own configuration it was given (".../zarnwick/terminals/<id>/..."), else that of
// the terminal the environment names (the shell blocks' own detection), else the most common one.
lib::TerminalWidths wrapper_terminal_widths(const SeenTerminal& seen, std::optional<std::string_view> config);

// Runs the whole wrapper on the process's arguments (argv, the program name first) and
// environment; returns the exit code.
int run_fetch_wrapper(std::span<const std::string_view> process_args);

}  // namespace zarnwick::adapters::fastfetch
