#pragma once
// The lettered logo: a word of up to twelve characters drawn from a small stroke font of our own
// into terminal cells, each inked cell written as one ASCII character chosen by its neighbours.
// Pure: no files, no programs, no shared state.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design/logo/logo.hpp"
#include "design/sysinfo/sysinfo.hpp"

namespace zarnwick::logo_gen {

// Font units: x to the right, y downwards; capitals stand between y 1.8 and 18.2.
struct LineStroke {
  double x1, y1, x2, y2;
};
// A line of length zero: a round spot of the stroke width.
struct DotStroke {
  double x, y;
};
// Part of the ellipse around (cx, cy) from a0 to a1 degrees, towards +y; a1 < a0 runs backwards.
struct ArcStroke {
  double cx, cy, rx, ry, a0, a1;
};
using Stroke = std::variant<LineStroke, DotStroke, ArcStroke>;

struct StrokeGlyph {
  double advance = 0;
  double stroke_width = 0;
  std::vector<Stroke> strokes;
};

struct RenderedTextLogo {
  std::vector<std::string> lines;
  std::vector<char32_t> unsupported;
  std::vector<std::pair<char32_t, std::string>> folded;
  std::size_t width = 0;
  std::size_t height = 0;
  bool truncated = false;
  bool nothing_fits = false;
};

// The font's own glyph of a character, the rule-built ones (O, 9, umlauts) included.
std::optional<StrokeGlyph> glyph_for(char32_t c);

// Never fails. An unset style counts as soft; medium and large are the same large form.
RenderedTextLogo render_text_logo(std::string_view text, std::optional<design::logo::LogoStyle> style,
                                  design::logo::LogoSize size);

// Rows the system-information block is expected to print: 1 per enabled item, 2 for "colors".
std::size_t count_fetch_info_lines(const std::vector<design::sysinfo::FetchItem>& items);

}  // namespace zarnwick::logo_gen
