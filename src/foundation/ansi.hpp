#pragma once
// SGR-coloured terminal text into lines of styled runs, and coloured character art into logo
// lines with one colour per line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/logo/logo.hpp"
#include "design/model/color.hpp"
#include "foundation/pasted_art.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::foundation {

using design::model::ColorRgb;

struct AnsiColor {
  enum class Kind : std::uint8_t { None, Indexed, Rgb };
  Kind kind = Kind::None;
  std::uint8_t index = 0;  // Indexed only
  ColorRgb rgb;            // Rgb only

  static AnsiColor none() { return {}; }
  static AnsiColor indexed(std::uint8_t i) { return {Kind::Indexed, i, {}}; }
  static AnsiColor from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, 0, {r, g, b}}; }
  bool operator==(const AnsiColor&) const = default;
};

struct AnsiRun {
  std::string text;
  AnsiColor fg;  // with inverse video on, fg and bg are stored swapped
  AnsiColor bg;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const AnsiRun&) const = default;
};

using AnsiLine = std::vector<AnsiRun>;

// Never fails and always returns at least one line. `max_runs` counts runs over the whole text;
// text beyond either limit is dropped silently.
std::vector<AnsiLine> parse_ansi_runs(std::string_view text, std::size_t max_lines, std::size_t max_runs);

// The same reading with every line of the text kept, trailing empty ones included.
std::vector<AnsiLine> parse_ansi_runs_all_lines(std::string_view text, std::size_t max_lines, std::size_t max_runs);

// An indexed colour through the 16-colour table; indexes above 15 count as 15.
ColorRgb ansi_index_rgb(std::uint8_t index);

struct AnsiArtLogo {
  std::vector<std::string> lines;
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<PastedArtNote> notes;
  std::vector<ColorRgb> line_colors;  // one per line, or empty when the art has no colour
  std::size_t color_count = 0;        // distinct colours among them, at most 9
};

lib::Result<AnsiArtLogo> ansi_art_to_logo(std::string_view text);

// The design's custom logo made of art lines and their colours (one per line, or none).
design::logo::LogoModel custom_logo_from_art(std::vector<std::string> lines, const std::vector<ColorRgb>& colors);

}  // namespace zarnwick::foundation
