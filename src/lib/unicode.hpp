#pragma once
// Unicode helpers with exact code-point lists where behaviour must not depend on GLib's version.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::lib {

// The White_Space property (Unicode 15).
bool is_unicode_white_space(char32_t cp);

// A letter (general category L*) or a number (N*), by GLib's Unicode tables. It stands in for the
// Alphabetic property: rare combining marks that are Alphabetic count as neither.
bool is_unicode_alphanumeric(char32_t cp);

// A character the debug forms of messages write as \u{..}: controls, format and separator
// characters other than the plain space, unassigned, private-use and surrogate code points.
bool is_unprintable(char32_t cp);

// A sequence of two to four bytes at `pos`, for decode_utf8_at.
std::optional<char32_t> decode_utf8_sequence_at(std::string_view text, std::size_t& pos);

// Decodes one UTF-8 scalar at `pos`; nullopt for an invalid sequence (pos is left unchanged).
// Inline for ASCII: scanners call it for every character of whole files.
inline std::optional<char32_t> decode_utf8_at(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) return static_cast<char32_t>(text[pos++]);
  return decode_utf8_sequence_at(text, pos);
}

// ---- terminal display widths --------------------------------------------------------------
// Columns by extended grapheme cluster (utf8proc's Unicode data), as terminals that draw
// clusters do (the Ghostty measure below). Wide and fullwidth characters and emoji presentation
// take 2; VS16 after an emoji or a keycap base makes it 2, VS15 after an emoji makes it 1; a
// joined sequence (ZWJ, modifiers) counts as its first character; a pair of regional indicators
// is one flag of 2; combining marks add nothing; control characters count 1.

struct Grapheme {
  std::size_t length = 0;  // bytes, at least 1 inside the text
  int width = 0;           // 0, 1 or 2 columns
};

// ---- the measure of one terminal --------------------------------------------------------
// Terminals do not agree (each was seen drawing with scripts/width-probe, which reads the cursor
// column back after every text), so every box, fill and cut measures with the terminal that
// draws it. A tab goes to the next stop of 8 in all of them.
enum class TerminalWidths : std::uint8_t {
  // A code point a cell group: each takes its own width (spacing marks 1, joined emoji apart),
  // zero-width ones stay in the cell before. alacritty 0.11, terminator (VTE 0.70); also the most
  // common rule, so any terminal not named here.
  Cells,
  // tmux 3.3a: Cells over the C library's Unicode data (a character newer than it draws 0
  // columns), and after a zero-width joiner the next character other than ASCII joins the cell
  // before it, even across ASCII letters, spaces, tabs and escape sequences.
  Tmux,
  // kitty 0.26.5: spacing marks and skin tones join the cell before; VS16 widens an emoji or a
  // keycap base, VS15 narrows an emoji; a regional indicator is 2, its pair partner 0.
  Kitty,
  // konsole 22.12: spacing marks take 1 after a letter and 0 after another mark; an emoji after a
  // joiner, a skin tone after an emoji and a pair partner share the cell; lone Hangul vowel and
  // final jamo and regional indicators are 2.
  Konsole,
  // Grapheme clusters, presentation selectors ignored: wezterm's documented default
  // (unicode_version 9). It is not in Debian 12, so it was not seen here.
  Wezterm,
  // Grapheme clusters with presentation selectors: ghostty's documented default. Not seen here.
  Ghostty,
  // foot 1.13: Cells over the C library's Unicode data, as foot takes its widths from wcwidth.
  Foot,
};

inline constexpr std::array<TerminalWidths, 7> kAllTerminalWidths = {
    TerminalWidths::Cells,   TerminalWidths::Tmux,    TerminalWidths::Kitty, TerminalWidths::Konsole,
    TerminalWidths::Wezterm, TerminalWidths::Ghostty, TerminalWidths::Foot};

// The measure of a terminal id of the adapters ("kitty", "foot", ...); Cells for any other.
TerminalWidths terminal_widths_for(std::string_view terminal_id);
// The id of the measure ("cells", "tmux", "kitty", "konsole", "wezterm", "ghostty", "foot").
std::string_view terminal_widths_name(TerminalWidths widths);

// One cell group as that terminal draws it, starting at byte `pos` of a text whose first byte
// stands at `column` (only a tab's width depends on it). An invalid byte is a group of width 1.
Grapheme cell_at(std::string_view text, std::size_t pos, TerminalWidths widths, std::size_t column = 0);
// The columns that the text takes in that terminal when it starts at `column`.
std::size_t display_width(std::string_view text, TerminalWidths widths, std::size_t column = 0);
// The text with every tab replaced by the spaces to its next stop, starting at `column`.
std::string expand_tabs(std::string_view text, TerminalWidths widths, std::size_t column = 0);

// The cluster starting at byte `pos`. A byte that starts no valid UTF-8 sequence is a cluster of
// its own of width 1 (it is shown as U+FFFD). Escape sequences are not recognised here: ESC is a
// control character and therefore always a cluster boundary.
Grapheme grapheme_at(std::string_view text, std::size_t pos);
// The width of one code point standing alone.
int code_point_width(char32_t cp);
// The sum over the text's clusters.
std::size_t display_width(std::string_view text);

// Trims White_Space at both ends (or one end). Invalid UTF-8 bytes are never trimmed.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

}  // namespace zarnwick::lib
