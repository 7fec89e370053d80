/*
 * Turns a short text into ASCII art by drawing letters from a stroke font. The input is reduced to
 * a list of drawable characters, each one's strokes are flattened to line segments, and every cell
 * whose centre lies within half a pen width of a segment is inked. The inked cells then get a
 * character chosen by their inked neighbours, and the letter blocks are joined side by side up to
 * a width limit, trimmed and, for the emblem style, framed. The glyph tables are built on first
 * use and only read afterwards.
 */
#include "logo_gen/text_logo.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::logo_gen {
namespace {

using design::logo::LogoSize;
using design::logo::LogoStyle;

// Counted after control characters are dropped and white space is collapsed, so a run of blanks
// uses one place.
constexpr std::size_t kMaxLogoChars = 12;
// Lies above the row counts of both forms (36 and 20) and is applied before the emblem frame adds
// its two lines.
constexpr std::size_t kMaxRows = 40;
constexpr std::size_t kWidthLimit = 80;
// The frame adds two columns on each side, so 76 columns of letters make a line of 80, the same as
// kWidthLimit.
constexpr std::size_t kEmblemWidthLimit = 76;
constexpr double kArcStep = 0.35;  // font units per flattened arc segment
constexpr char32_t kReplacement = 0xFFFD;

// Pen widths in font units. Half lies on each side of a stroke's centre line, so a capital stem
// drawn at x = 1.8 covers 0 to 3.6.
constexpr double kCapitalWidth = 3.6;
constexpr double kLowerWidth = 3.3;

// Coordinates are font units with x to the right and y downwards.
Stroke L(double x1, double y1, double x2, double y2) { return LineStroke{x1, y1, x2, y2}; }
Stroke D(double x, double y) { return DotStroke{x, y}; }
// Angles are degrees: 0 points right, 90 down, 180 left and 270 up. The arc runs from a0 straight
// to a1, so the order and size of the numbers choose the side: 330 to 30 goes back through 270,
// 180 and 90 and leaves the right side open. An arc that passes the right-hand point going upwards
// in angle needs an end above 360, as in the 2 with 180 to 405.
Stroke A(double cx, double cy, double rx, double ry, double a0, double a1) { return ArcStroke{cx, cy, rx, ry, a0, a1}; }

std::map<char32_t, StrokeGlyph> drawn_glyphs() {
  const double C = kCapitalWidth, W = kLowerWidth;
  std::map<char32_t, StrokeGlyph> g = {
      {U'!', {4.4, C, {L(2.2, 1.8, 2.2, 12.6), D(2.2, 18.2)}}},
      {U',', {4.4, C, {L(2.4, 17.8, 1.6, 19.4)}}},
      {U'-', {7, C, {L(1.8, 10, 5.2, 10)}}},
      {U'.', {4.4, C, {D(2.2, 18.2)}}},
      {U'0', {10, C, {A(5, 5, 3.2, 3.2, 180, 360), L(8.2, 5, 8.2, 15), A(5, 15, 3.2, 3.2, 0, 180), L(1.8, 15, 1.8, 5)}}},
      {U'1', {7, C, {L(4.6, 1.8, 4.6, 18.2), L(4.6, 1.8, 1.8, 5.6)}}},
      {U'2', {10, C, {A(5, 6.3, 3.2, 4.5, 180, 405), L(7.3, 9.4, 1.8, 18.2), L(1.8, 18.2, 8.2, 18.2)}}},
      {U'3', {10, C, {A(5, 5.9, 3.2, 4.1, 200, 450), A(5, 14.1, 3.2, 4.1, 270, 520)}}},
      {U'4', {10, C, {L(7, 1.8, 7, 18.2), L(7, 1.8, 1.8, 13), L(1.8, 13, 9, 13)}}},
      {U'5', {10, C, {L(8.2, 1.8, 1.8, 1.8), L(1.8, 1.8, 1.8, 9.4), L(1.8, 9.4, 3.2, 10.4), A(5, 13.9, 3.2, 4.3, 235, 520)}}},
      {U'6', {10, C, {A(5, 13.4, 3.2, 4.8, 0, 360), L(1.8, 13.4, 1.8, 8), A(5, 8, 3.2, 6.2, 180, 300)}}},
      {U'7', {10, C, {L(1.8, 1.8, 8.2, 1.8), L(8.2, 1.8, 3.6, 18.2)}}},
      {U'8', {10, C, {A(5, 5.7, 3.2, 3.9, 0, 360), A(5, 14.3, 3.5, 3.9, 0, 360)}}},
      {U':', {4.4, C, {D(2.2, 7), D(2.2, 18.2)}}},
      {U'?', {10, C, {A(5, 6, 3.2, 4.2, 190, 420), L(7, 9.2, 5, 12.4), L(5, 12.4, 5, 13.2), D(5, 18.2)}}},
      {U'A', {12, C, {L(1.8, 18.2, 6, 1.8), L(6, 1.8, 10.2, 18.2), L(3.8, 13.2, 8.2, 13.2)}}},
      {U'B', {10, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 5, 1.8), A(5, 5.9, 3.2, 4.1, 270, 450), L(5, 10, 1.8, 10),
                      L(1.8, 18.2, 5.2, 18.2), A(5.2, 14.1, 3.4, 4.1, 270, 450)}}},
      {U'C', {10, C, {A(5, 5, 3.2, 3.2, 330, 180), L(1.8, 5, 1.8, 15), A(5, 15, 3.2, 3.2, 180, 30)}}},
      {U'D', {10, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 5, 1.8), A(5, 5, 3.2, 3.2, 270, 360), L(8.2, 5, 8.2, 15),
                      A(5, 15, 3.2, 3.2, 0, 90), L(5, 18.2, 1.8, 18.2)}}},
      {U'E', {9, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 7.4, 1.8), L(1.8, 10, 6.6, 10), L(1.8, 18.2, 7.4, 18.2)}}},
      {U'F', {9, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 7.4, 1.8), L(1.8, 10, 6.6, 10)}}},
      {U'G', {10, C, {A(5, 5, 3.2, 3.2, 330, 180), L(1.8, 5, 1.8, 15), A(5, 15, 3.2, 3.2, 180, 0), L(8.2, 15, 8.2, 11.4),
                      L(8.2, 11.4, 5.4, 11.4)}}},
      {U'H', {10, C, {L(1.8, 1.8, 1.8, 18.2), L(8.2, 1.8, 8.2, 18.2), L(1.8, 10, 8.2, 10)}}},
      {U'I', {4.4, C, {L(2.2, 1.8, 2.2, 18.2)}}},
      {U'J', {8, C, {L(6.2, 1.8, 6.2, 15), A(3, 15, 3.2, 3.2, 0, 180), L(1.8, 15, 1.8, 12.8)}}},
      {U'K', {11, C, {L(1.8, 1.8, 1.8, 18.2), L(9.2, 1.8, 2.8, 10.6), L(4, 9.4, 9.2, 18.2)}}},
      {U'L', {8.6, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 18.2, 6.8, 18.2)}}},
      {U'M', {15, C, {L(1.8, 18.2, 1.8, 1.8), L(1.8, 1.8, 7.5, 12.6), L(7.5, 12.6, 13.2, 1.8), L(13.2, 1.8, 13.2, 18.2)}}},
      {U'N', {11.5, C, {L(1.8, 18.2, 1.8, 1.8), L(1.8, 1.8, 9.7, 18.2), L(9.7, 18.2, 9.7, 1.8)}}},
      {U'P', {10, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 5, 1.8), A(5, 5, 3.2, 3.2, 270, 360), L(8.2, 5, 8.2, 7.6),
                      A(5, 7.6, 3.2, 3.2, 0, 90), L(5, 10.8, 1.8, 10.8)}}},
      {U'Q', {10, C, {A(5, 5, 3.2, 3.2, 180, 360), L(8.2, 5, 8.2, 15), A(5, 15, 3.2, 3.2, 0, 180), L(1.8, 15, 1.8, 5),
                      L(5.4, 13.6, 8.6, 18.4)}}},
      {U'R', {10, C, {L(1.8, 1.8, 1.8, 18.2), L(1.8, 1.8, 5, 1.8), A(5, 5, 3.2, 3.2, 270, 360), L(8.2, 5, 8.2, 7.4),
                      A(5, 7.4, 3.2, 3.2, 0, 90), L(5, 10.6, 1.8, 10.6), L(5.2, 10.6, 8.2, 18.2)}}},
      {U'S', {10, C, {A(5, 5.9, 3.2, 4.1, 330, 90), A(5, 14.1, 3.2, 4.1, 270, 510)}}},
      {U'T', {10, C, {L(1.8, 1.8, 8.2, 1.8), L(5, 1.8, 5, 18.2)}}},
      {U'U', {10, C, {L(1.8, 1.8, 1.8, 15), A(5, 15, 3.2, 3.2, 180, 0), L(8.2, 15, 8.2, 1.8)}}},
      {U'V', {12, C, {L(1.8, 1.8, 6, 18.2), L(6, 18.2, 10.2, 1.8)}}},
      {U'W', {18, C, {L(1.8, 1.8, 5.4, 18.2), L(5.4, 18.2, 9, 7.6), L(9, 7.6, 12.6, 18.2), L(12.6, 18.2, 16.2, 1.8)}}},
      {U'X', {12, C, {L(1.8, 1.8, 10.2, 18.2), L(10.2, 1.8, 1.8, 18.2)}}},
      {U'Y', {12, C, {L(1.8, 1.8, 6, 9.6), L(10.2, 1.8, 6, 9.6), L(6, 9.6, 6, 18.2)}}},
      {U'Z', {10, C, {L(1.8, 1.8, 8.2, 1.8), L(8.2, 1.8, 1.8, 18.2), L(1.8, 18.2, 8.2, 18.2)}}},
      {U'_', {10, C, {L(1.8, 18.2, 8.2, 18.2)}}},
      {U'a', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 0, 360), L(8.8, 7.2, 8.8, 18.2)}}},
      {U'b', {10.6, W, {L(1.8, 1.8, 1.8, 18.2), A(5.3, 12.7, 3.5, 5.5, 0, 360)}}},
      {U'c', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 330, 30)}}},
      {U'd', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 0, 360), L(8.8, 1.8, 8.8, 18.2)}}},
      {U'e', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 360, 50), L(1.8, 12.7, 8.8, 12.7)}}},
      {U'f', {9, W, {L(4, 6, 4, 18.2), A(7, 6, 3, 4.2, 180, 300), L(1.8, 7.2, 7.6, 7.2)}}},
      {U'g', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 0, 360), L(8.8, 7.2, 8.8, 23.2), A(5.6, 23.2, 3.2, 3.2, 0, 150)}}},
      {U'h', {10.6, W, {L(1.8, 1.8, 1.8, 18.2), A(5.3, 10.7, 3.5, 3.5, 180, 360), L(8.8, 10.7, 8.8, 18.2)}}},
      {U'i', {4.4, W, {L(2.2, 7.2, 2.2, 18.2), D(2.2, 2.8)}}},
      {U'j', {8, W, {L(5.8, 7.2, 5.8, 23.2), A(2.6, 23.2, 3.2, 3.2, 0, 150), D(5.8, 2.8)}}},
      {U'k', {10, W, {L(1.8, 1.8, 1.8, 18.2), L(8.8, 7.2, 2.8, 13.8), L(4.2, 12.2, 8.8, 18.2)}}},
      {U'l', {9, W, {L(4, 1.8, 4, 15), A(7.2, 15, 3.2, 3.2, 180, 90)}}},
      {U'm', {16, W, {L(1.8, 7.2, 1.8, 18.2), A(4.9, 10.3, 3.1, 3.1, 180, 360), L(8, 10.3, 8, 18.2),
                      A(11.1, 10.3, 3.1, 3.1, 180, 360), L(14.2, 10.3, 14.2, 18.2)}}},
      {U'n', {10.6, W, {L(1.8, 7.2, 1.8, 18.2), A(5.3, 10.7, 3.5, 3.5, 180, 360), L(8.8, 10.7, 8.8, 18.2)}}},
      {U'o', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 0, 360)}}},
      {U'p', {10.6, W, {L(1.8, 7.2, 1.8, 26.4), A(5.3, 12.7, 3.5, 5.5, 0, 360)}}},
      {U'q', {10.6, W, {A(5.3, 12.7, 3.5, 5.5, 0, 360), L(8.8, 7.2, 8.8, 26.4)}}},
      {U'r', {8.4, W, {L(1.8, 7.2, 1.8, 18.2), A(4.8, 10.4, 3, 3.2, 180, 300)}}},
      {U's', {10, W, {A(5, 9.95, 3.2, 2.75, 330, 90), A(5, 15.45, 3.2, 2.75, 270, 510)}}},
      {U't', {9.6, W, {L(4.2, 3, 4.2, 15), A(7.4, 15, 3.2, 3.2, 180, 90), L(1.8, 7.2, 7.8, 7.2)}}},
      {U'u', {10.6, W, {L(1.8, 7.2, 1.8, 14.7), A(5.3, 14.7, 3.5, 3.5, 180, 0), L(8.8, 7.2, 8.8, 18.2)}}},
      {U'v', {11, W, {L(1.8, 7.2, 5.5, 18.2), L(5.5, 18.2, 9.2, 7.2)}}},
      {U'w', {17, W, {L(1.8, 7.2, 4.6, 18.2), L(4.6, 18.2, 8.4, 10.2), L(8.4, 10.2, 12.2, 18.2), L(12.2, 18.2, 15.2, 7.2)}}},
      {U'x', {11, W, {L(1.8, 7.2, 9.2, 18.2), L(9.2, 7.2, 1.8, 18.2)}}},
      {U'y', {11.4, W, {L(1.8, 7.2, 5.8, 18), L(9.6, 7.2, 3, 26)}}},
      {U'z', {10, W, {L(1.8, 7.2, 8.8, 7.2), L(8.8, 7.2, 1.8, 18.2), L(1.8, 18.2, 8.8, 18.2)}}},
      {U'ß', {10, C, {L(1.8, 18.2, 1.8, 5), A(5, 5, 3.2, 3.2, 180, 450), A(5.1, 14.1, 3.3, 4.1, 270, 500)}}},
  };
  return g;
}

// Half a turn about (5, 10).
StrokeGlyph turned(const StrokeGlyph& base) {
  StrokeGlyph out{base.advance, base.stroke_width, {}};
  for (const auto& s : base.strokes) {
    // A point (x, y) goes to (10 - x, 20 - y), and an arc also has both angles moved by 180. The
    // upper arc of the 6, centred at (5, 8) from 180 to 300, becomes one at (5, 12) from 360 to
    // 480; angles past 360 do no harm because they only reach sine and cosine.
    if (const auto* l = std::get_if<LineStroke>(&s))
      out.strokes.push_back(L(10 - l->x1, 20 - l->y1, 10 - l->x2, 20 - l->y2));
    else if (const auto* d = std::get_if<DotStroke>(&s))
      out.strokes.push_back(D(10 - d->x, 20 - d->y));
    else if (const auto* a = std::get_if<ArcStroke>(&s))
      out.strokes.push_back(A(10 - a->cx, 20 - a->cy, a->rx, a->ry, a->a0 + 180, a->a1 + 180));
  }
  return out;
}

StrokeGlyph with_umlaut_dots(StrokeGlyph base, double y) {
  // The dots sit evenly about the middle of the advance: for A, 12 units wide, at x = 3.2 and 8.8.
  // The glyph was passed by value, so the plain letter in the table keeps its strokes.
  const double mid = base.advance / 2;
  base.strokes.push_back(D(mid - 2.8, y));
  base.strokes.push_back(D(mid + 2.8, y));
  return base;
}

const std::map<char32_t, StrokeGlyph>& glyph_table() {
  static const std::map<char32_t, StrokeGlyph> table = [] {
    auto g = drawn_glyphs();
    // Must come before the Ö below, whose at(U'O') would throw if the entry did not exist yet. The
    // letter O and the digit 0 therefore look the same.
    g[U'O'] = g.at(U'0');
    g[U'9'] = turned(g.at(U'6'));
    g[U'9'].advance = 10;
    g[U'9'].stroke_width = kCapitalWidth;
    // At y = -3.4 a capital's dots cover -5.2 to -1.6, clear of the letter's top at 0. They are
    // the reason the forms keep rows above y = 0.
    g[U'Ä'] = with_umlaut_dots(g.at(U'A'), -3.4);
    g[U'Ö'] = with_umlaut_dots(g.at(U'O'), -3.4);
    g[U'Ü'] = with_umlaut_dots(g.at(U'U'), -3.4);
    g[U'ä'] = with_umlaut_dots(g.at(U'a'), 2.4);
    g[U'ö'] = with_umlaut_dots(g.at(U'o'), 2.4);
    g[U'ü'] = with_umlaut_dots(g.at(U'u'), 2.4);
    return g;
  }();
  return table;
}

// Stands in for each character that has neither a drawing nor a base letter.
const StrokeGlyph& box_glyph() {
  static const StrokeGlyph box{
      10, kCapitalWidth, {L(1.8, 1.8, 8.2, 1.8), L(8.2, 1.8, 8.2, 18.2), L(8.2, 18.2, 1.8, 18.2), L(1.8, 18.2, 1.8, 1.8)}};
  return box;
}

// Accented letters without a drawing of their own, to their base letter.
std::optional<char> folded_letter(char32_t c) {
  // Every base letter given here needs an entry in the glyph table, otherwise the folded character
  // is drawn as a box. Ä, Ö and Ü are left out because they have drawings, which the renderer
  // looks up first.
  static const std::map<char32_t, char> table = [] {
    std::map<char32_t, char> t;
    auto add = [&](std::u32string_view chars, char base) {
      for (char32_t ch : chars) t[ch] = base;
    };
    add(U"ÀÁÂÃÅ", 'A');
    add(U"Ç", 'C');
    add(U"ÈÉÊË", 'E');
    add(U"ÌÍÎÏ\u0130", 'I');
    add(U"Ñ", 'N');
    add(U"ÒÓÔÕ", 'O');
    add(U"ÙÚÛ", 'U');
    add(U"Ý", 'Y');
    add(U"àáâãå", 'a');
    add(U"ç", 'c');
    add(U"èéêë", 'e');
    add(U"ìíîï\u0131", 'i');
    add(U"ñ", 'n');
    add(U"òóôõ", 'o');
    add(U"ùúû", 'u');
    add(U"ýÿ", 'y');
    return t;
  }();
  const auto it = table.find(c);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// How font units map to character cells. A cell is 1/scale units wide and 2/scale high, since a
// terminal character is about twice as tall as it is wide.
struct Form {
  double scale;
  // Rows that lie above font y = 0, the top edge of the capitals.
  int rows_above;
  int rows;  // in all
  // Blank columns between neighbouring blocks, a space's block included.
  std::size_t gap;
  std::size_t space_width;
};
// 36 rows at scale 2.1 cover y from -5.71 to 28.57, and 20 rows at 1.2 cover -5 to 28.33. A change
// of scale needs new row counts, or umlaut dots and tails are cut.
constexpr Form kLargeForm{2.1, 6, 36, 3, 9};
constexpr Form kSmallForm{1.2, 3, 20, 2, 5};

struct Segment {
  double x1, y1, x2, y2;
};

std::vector<Segment> flatten(const StrokeGlyph& glyph) {
  std::vector<Segment> out;
  for (const auto& s : glyph.strokes) {
    if (const auto* l = std::get_if<LineStroke>(&s)) {
      out.push_back({l->x1, l->y1, l->x2, l->y2});
    } else if (const auto* d = std::get_if<DotStroke>(&s)) {
      // A dot becomes a segment of length zero, which the distance test turns into a round spot
      // one pen width across.
      out.push_back({d->x, d->y, d->x, d->y});
    } else if (const auto* a = std::get_if<ArcStroke>(&s)) {
      const double sweep = a->a1 - a->a0;
      // The larger radius bounds the arc length, so no piece is longer than kArcStep. The full
      // ellipse of the o, with radii 3.5 and 5.5, gives 5.5 * 2π / 0.35 = 98.7, hence 99 pieces.
      // The minimum of 2 also keeps the division by n valid for a tiny sweep.
      const auto n = static_cast<int>(
          std::max(2.0, std::ceil(std::max(a->rx, a->ry) * std::abs(sweep) * std::numbers::pi / 180 / kArcStep)));
      auto point = [&](int k) {
        const double rad = (a->a0 + k * sweep / n) * std::numbers::pi / 180;
        return std::pair{a->cx + a->rx * std::cos(rad), a->cy + a->ry * std::sin(rad)};
      };
      auto prev = point(0);
      for (int k = 1; k <= n; ++k) {
        const auto next = point(k);
        out.push_back({prev.first, prev.second, next.first, next.second});
        prev = next;
      }
    }
  }
  return out;
}

double distance_to(const Segment& s, double x, double y) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double len2 = dx * dx + dy * dy;
  double px = s.x1, py = s.y1;
  // Finds the nearest point of the segment by projecting onto its line and clamping to the ends,
  // which gives strokes round caps. A dot has length zero and skips this, as it would divide by
  // zero.
  if (len2 > 0) {
    const double t = std::clamp(((x - s.x1) * dx + (y - s.y1) * dy) / len2, 0.0, 1.0);
    px = s.x1 + t * dx;
    py = s.y1 + t * dy;
  }
  return std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
}

std::size_t block_width(const StrokeGlyph& glyph, const Form& form) {
  return static_cast<std::size_t>(std::round(glyph.advance * form.scale));  // halves away from zero
}

// Picks the character of an inked cell from its inked neighbours, so that edges look softer than
// the inside. A solid patch of three by three cells becomes ".+." over ":=:" over "'+'". Without a
// left neighbour the right one makes no difference, and a lone cell is a ".".
char cell_char(bool left, bool up, bool down, bool right) {
  if (!left) {
    if (!up) return '.';
    return down ? ':' : '\'';
  }
  if (!up) return right ? '+' : '.';
  if (down) return right ? '=' : ':';
  return right ? '+' : '\'';
}

std::vector<std::string> draw(const StrokeGlyph& glyph, const Form& form) {
  const auto segments = flatten(glyph);
  const std::size_t width = block_width(glyph, form);
  const auto rows = static_cast<std::size_t>(form.rows);
  const double reach = glyph.stroke_width / 2;
  // A segment whose box, widened by the reach and a margin far above rounding, leaves out a
  // cell's centre is farther from it than the reach: only the others are measured. A row's
  // segments are picked once for the row.
  const double margin = reach + 1e-6;
  // Points into segments, which must not change while the rows are scanned.
  std::vector<const Segment*> near_row;
  near_row.reserve(segments.size());
  // One byte per cell, row after row: packed bits cost more to reach than they save here.
  std::vector<unsigned char> ink(rows * width, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    // The font y of the row's centre. In the large form row 6 is the first below y = 0, at 0.5 * 2
    // / 2.1 = 0.48, and row 0 lies at -5.24.
    const double y = (r + 0.5) * 2 / form.scale - form.rows_above * 2 / form.scale;
    near_row.clear();
    for (const auto& s : segments)
      if (y >= std::min(s.y1, s.y2) - margin && y <= std::max(s.y1, s.y2) + margin) near_row.push_back(&s);
    for (std::size_t c = 0; c < width; ++c) {
      const double x = (c + 0.5) / form.scale;
      ink[r * width + c] = std::any_of(near_row.begin(), near_row.end(), [&](const Segment* s) {
        return x >= std::min(s->x1, s->x2) - margin && x <= std::max(s->x1, s->x2) + margin &&
               distance_to(*s, x, y) <= reach;
      });
    }
  }
  // Cells outside the block count as blank, so a stroke touching the block's edge still gets an
  // outline, and neighbouring letters never affect each other.
  auto at = [&](std::size_t r, std::size_t c, int dr, int dc) {
    const auto rr = static_cast<std::ptrdiff_t>(r) + dr, cc = static_cast<std::ptrdiff_t>(c) + dc;
    if (rr < 0 || cc < 0 || rr >= static_cast<std::ptrdiff_t>(rows) || cc >= static_cast<std::ptrdiff_t>(width)) return false;
    return ink[static_cast<std::size_t>(rr) * width + static_cast<std::size_t>(cc)] != 0;
  };
  // Characters are chosen in a second pass because a cell's choice depends on the cells to its
  // right and below, whose ink must be known first.
  std::vector<std::string> block(rows, std::string(width, ' '));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < width; ++c)
      if (ink[r * width + c]) block[r][c] = cell_char(at(r, c, 0, -1), at(r, c, -1, 0), at(r, c, 1, 0), at(r, c, 0, 1));
  return block;
}

void trim_end_spaces(std::string& row) {
  // A row of spaces becomes empty, which the removal of blank rows in the renderer relies on.
  const auto end = row.find_last_not_of(' ');
  row.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

// Looks up drawn characters only and returns a copy. Unlike the renderer it neither folds nor
// falls back to the box, so É gives nothing.
std::optional<StrokeGlyph> glyph_for(char32_t c) {
  const auto& table = glyph_table();
  const auto it = table.find(c);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

RenderedTextLogo render_text_logo(std::string_view input, std::optional<LogoStyle> style, LogoSize size) {
  RenderedTextLogo out;
  const std::string valid = lib::lossy_utf8(input);
  const std::string_view text = lib::trim_unicode(valid);

  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t p = pos;
    const char32_t c = lib::decode_utf8_at(text, p).value_or(kReplacement);
    // Moves on by at least one byte even if decoding consumed nothing, so the loop always ends.
    pos = p > pos ? p : pos + 1;
    // Tabs and line breaks are dropped here before the white-space test, so "A", tab, "B" becomes
    // "AB" and not "A B".
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    // Reading stops at the first character beyond the limit, so later unsupported or folded
    // characters are not reported.
    if (chars.size() == kMaxLogoChars) {
      out.truncated = true;
      break;
    }
    if (lib::is_unicode_white_space(c)) {
      if (chars.empty() || chars.back() != U' ') chars.push_back(U' ');
    } else if (glyph_table().contains(c)) {
      // A drawing of its own comes first, then the base letter, then the box. Each folded or
      // unsupported character is noted once, however often it occurs, but drawn every time.
      chars.push_back(c);
    } else if (const auto base = folded_letter(c)) {
      chars.push_back(static_cast<char32_t>(*base));
      if (std::none_of(out.folded.begin(), out.folded.end(), [&](const auto& f) { return f.first == c; }))
        out.folded.emplace_back(c, std::string(1, *base));
    } else {
      if (std::find(out.unsupported.begin(), out.unsupported.end(), c) == out.unsupported.end())
        out.unsupported.push_back(c);
      chars.push_back(kReplacement);
    }
  }
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  // Blank input returns before the frame is built, so an emblem without letters has no lines at
  // all.
  if (chars.empty()) return RenderedTextLogo{};

  // Only the emblem style changes the result here; no style and any other style give the same
  // unframed letters.
  const bool emblem = style == LogoStyle::Emblem;
  const Form& form = size == LogoSize::Small ? kSmallForm : kLargeForm;
  const std::size_t limit = emblem ? kEmblemWidthLimit : kWidthLimit;
  const auto rows = static_cast<std::size_t>(form.rows);

  std::vector<std::string> logo(rows);
  std::size_t total = 0;
  bool placed = false;
  for (char32_t c : chars) {
    const StrokeGlyph* glyph = nullptr;
    if (c != U' ') {
      const auto it = glyph_table().find(c);
      // The replacement character has no entry in the table, so the lookup fails and the box is
      // drawn.
      glyph = it == glyph_table().end() ? &box_glyph() : &it->second;
    }
    const std::size_t width = glyph ? block_width(*glyph, form) : form.space_width;
    const std::size_t gap = placed ? form.gap : 0;
    // Letters are placed whole or not at all, and the first that does not fit ends the logo even
    // if a narrower one follows. "AAA" in the large form needs 25 + 28 + 28 = 81 columns, so two
    // letters stay and truncated is set.
    if (total + gap + width > limit) {
      out.truncated = true;
      if (!placed) out.nothing_fits = true;
      break;
    }
    const auto block = glyph ? draw(*glyph, form) : std::vector<std::string>(rows, std::string(width, ' '));
    // All rows grow by the same width, spaces included, which keeps the next block aligned;
    // trimming must wait until the last block is placed.
    for (std::size_t r = 0; r < rows; ++r) logo[r] += std::string(gap, ' ') + block[r];
    total += gap + width;
    placed = true;
  }

  for (auto& row : logo) trim_end_spaces(row);
  while (!logo.empty() && logo.back().empty()) logo.pop_back();
  // Only blank rows at the top and bottom go. Those inside the art, such as between a dot and its
  // stem, stay.
  const auto first = std::find_if(logo.begin(), logo.end(), [](const std::string& r) { return !r.empty(); });
  logo.erase(logo.begin(), first);
  if (logo.size() > kMaxRows) {
    logo.resize(kMaxRows);
    out.truncated = true;
  }

  // Rows hold ASCII only, so bytes are characters.
  if (emblem) {
    // The frame is sized by the widest trimmed row k, and every framed line has k + 4 characters.
    // With k = 5, a row of 3 gets 3 spaces before the closing colon, 9 characters in all.
    std::size_t k = 0;
    for (const auto& row : logo) k = std::max(k, row.size());
    std::vector<std::string> framed;
    framed.push_back("." + std::string(k + 2, '+') + ".");
    for (const auto& row : logo) framed.push_back(": " + row + std::string(k + 1 - row.size(), ' ') + ":");
    framed.push_back("'" + std::string(k + 2, '+') + "'");
    logo = std::move(framed);
  }
  // Measured after trimming and framing, so the width can be smaller than the sum of the blocks.
  // The height has to be read before the lines are moved out.
  for (const auto& row : logo) out.width = std::max(out.width, row.size());
  out.height = logo.size();
  out.lines = std::move(logo);
  return out;
}

std::size_t count_fetch_info_lines(const std::vector<design::sysinfo::FetchItem>& items) {
  std::size_t n = 0;
  for (const auto& item : items)
    if (item.enabled) n += item.module == "colors" ? 2 : 1;
  return n;
}

}  // namespace zarnwick::logo_gen
