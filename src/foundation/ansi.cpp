/*
 * Parses terminal text with escape sequences into lines of styled runs, and turns pasted ANSI art
 * into a logo with one colour per line. Reader walks the text by code point, gathers visible
 * characters and closes a run before a style change, so each run carries the style its text was
 * written in. The logo conversion takes the characters from normalize_pasted_art and the colours
 * from its own parse of the same text, then lines the two up by row. Gaps are filled first and the
 * colours merged to at most nine after that.
 */
#include "foundation/ansi.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::foundation {
namespace {

// A control sequence whose parameters grow past this many bytes is given up, so a missing final
// byte cannot swallow the rest of the text.
constexpr std::size_t kMaxSequenceParameterBytes = 64;
// Used as both the line limit and the run limit when art is parsed for its colours.
constexpr std::size_t kArtLimit = 65536;
constexpr std::size_t kMaxLogoColors = 9;

// Indexes 0 to 7 are reached by SGR 30 to 37 and 40 to 47, indexes 8 to 15 by 90 to 97 and 100 to
// 107.
constexpr std::array<ColorRgb, 16> kSixteenColors = {{
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},   {205, 205, 0},   {0, 0, 238},     {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0},   {0, 255, 0},     {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
}};

// The default values are the state after a reset, so SGR 0 just assigns a fresh Style. Inverse is
// kept as a flag and the colours stay unswapped here, which lets SGR 27 restore them.
struct Style {
  AnsiColor fg;
  AnsiColor bg;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool inverse = false;
};

// An SGR parameter piece: optional "+", decimal digits; anything else (or an overflow) is 0.
std::uint32_t sgr_number(std::string_view piece) {
  // std::from_chars does not accept a leading plus, so one is removed here; a second one still
  // makes the piece 0.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Checks that the whole piece was used: "12x" parses as 12 but stops early, and 4294967296 does
  // not fit; both count as 0.
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

// 300 becomes 255; the bare cast would wrap it to 44.
std::uint8_t clamp_byte(std::uint32_t v) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255)); }

// Values 0 to 15 stay indexes, 16 to 231 form a 6×6×6 colour cube and 232 to 255 a grey ramp. For
// 208, k is 192, which gives the levels 5, 2 and 0 and so the colour (255, 135, 0).
AnsiColor palette_256(std::uint32_t value) {
  const std::uint32_t n = std::min<std::uint32_t>(value, 255);
  if (n <= 15) return AnsiColor::indexed(static_cast<std::uint8_t>(n));
  if (n <= 231) {
    const std::uint32_t k = n - 16;
    // The steps are 0, 95, 135, 175, 215 and 255; the first gap is wider, hence the special case
    // for 0.
    auto level = [](std::uint32_t c) { return static_cast<std::uint8_t>(c == 0 ? 0 : 55 + 40 * c); };
    return AnsiColor::from_rgb(level(k / 36), level(k / 6 % 6), level(k % 6));
  }
  // Runs from 8 for 232 to 238 for 255, so the cast cannot overflow.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
  return AnsiColor::from_rgb(grey, grey, grey);
}

// Reads an extended colour starting at nums[i] (38 or 48) and returns the next position.
std::size_t extended_color(const std::vector<std::uint32_t>& nums, std::size_t i, AnsiColor& out) {
  const std::size_t n = nums.size();
  if (i + 1 >= n) {
    out = AnsiColor::none();
    return i + 1;
  }
  if (nums[i + 1] == 2) {
    // All three channels must be present. "38;2;10;20" has four numbers, so the colour is cleared;
    // the returned position 5 lies past the end and stops the caller's loop.
    out = i + 4 < n ? AnsiColor::from_rgb(clamp_byte(nums[i + 2]), clamp_byte(nums[i + 3]), clamp_byte(nums[i + 4]))
                    : AnsiColor::none();
    return i + 5;
  }
  if (nums[i + 1] == 5) {
    if (i + 2 >= n) {
      out = AnsiColor::none();
      return i + 2;
    }
    out = palette_256(nums[i + 2]);
    return i + 3;
  }
  out = AnsiColor::none();
  return i + 1;
}

void apply_sgr(std::string_view params, Style& style) {
  std::vector<std::uint32_t> nums;
  std::size_t start = 0;
  // Runs one step past the last character so that the final piece is stored too. "1;31" gives 1
  // and 31, and "1;" gives 1 and 0, which ends in a reset.
  for (std::size_t k = 0; k <= params.size(); ++k) {
    if (k == params.size() || params[k] == ';' || params[k] == ':') {
      nums.push_back(sgr_number(params.substr(start, k - start)));
      start = k + 1;
    }
  }
  // The loop stores a single 0 even for empty parameters; ESC "[m" is sent to the plain reset
  // below instead.
  if (params.empty()) nums.clear();
  if (nums.empty()) {
    style = Style{};
    return;
  }
  // The header has no increment because an extended colour uses up several numbers; extended_color
  // returns where to go on.
  for (std::size_t i = 0; i < nums.size();) {
    const std::uint32_t code = nums[i];
    if (code == 38 || code == 48) {
      i = extended_color(nums, i, code == 38 ? style.fg : style.bg);
      continue;
    }
    // Codes outside this chain change nothing and are stepped over.
    if (code == 0) style = Style{};
    else if (code == 1) style.bold = true;
    else if (code == 22) style.bold = false;
    else if (code == 3) style.italic = true;
    else if (code == 23) style.italic = false;
    else if (code == 4) style.underline = true;
    else if (code == 24) style.underline = false;
    else if (code == 7) style.inverse = true;
    else if (code == 27) style.inverse = false;
    else if (code >= 30 && code <= 37) style.fg = AnsiColor::indexed(static_cast<std::uint8_t>(code - 30));
    else if (code >= 90 && code <= 97) style.fg = AnsiColor::indexed(static_cast<std::uint8_t>(code - 90 + 8));
    else if (code == 39) style.fg = AnsiColor::none();
    else if (code >= 40 && code <= 47) style.bg = AnsiColor::indexed(static_cast<std::uint8_t>(code - 40));
    else if (code >= 100 && code <= 107) style.bg = AnsiColor::indexed(static_cast<std::uint8_t>(code - 100 + 8));
    else if (code == 49) style.bg = AnsiColor::none();
    ++i;
  }
}

// The characters that open a string after ESC. Its content is meant for the terminal and must not
// show up as text.
bool starts_string(char32_t c) { return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_'; }
// The one-character forms of the same introducers, each the letter's code plus 0x40: "P" is 0x50
// and its form 0x90.
bool is_c1_string_introducer(char32_t c) { return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F; }

// Serves a single run(), which moves the lines out. It holds a view, so the text must outlive it.
class Reader {
 public:
  Reader(std::string_view text, std::size_t max_lines, std::size_t max_runs)
      : text_(text), max_lines_(max_lines), max_runs_(max_runs) {
    // There is at least one line from the start, which close_run relies on when it calls back().
    lines_.emplace_back();
  }

  std::vector<AnsiLine> run() {
    while (pos_ < text_.size()) {
      const char32_t c = next();
      // Dropping the carriage return makes CR LF behave like a plain line feed.
      if (c == 0x01 || c == 0x02 || c == '\r') continue;
      if (c == '\n') {
        // Ends the run but leaves style_ alone, so a colour set on one line carries on into the
        // next.
        close_run();
        // Checked before a line is added: with a limit of 3, the third line feed ends the reading.
        // A limit of 0 still gives the first line.
        if (lines_.size() >= max_lines_) break;
        lines_.emplace_back();
        continue;
      }
      if (c == 0x1B) {
        if (pos_ >= text_.size()) break;
        const char32_t d = next();
        if (starts_string(d))
          skip_string(false);
        else if (d == '[')
          control_sequence();
        continue;
      }
      if (is_c1_string_introducer(c)) {
        skip_string(true);
        continue;
      }
      // Control characters that got this far, such as tab and DEL, are dropped here without
      // leaving a space.
      if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) lib::append_utf8(pending_, c);
    }
    // Stores text after the last line feed, which no other call would have closed.
    close_run();
    return std::move(lines_);
  }

 private:
  // Only called on valid UTF-8.
  char32_t next() {
    std::size_t p = pos_;
    auto cp = lib::decode_utf8_at(text_, p);
    if (!cp) {  // unreachable for valid input; never loop
      ++pos_;
      return 0xFFFD;
    }
    pos_ = p;
    return *cp;
  }

  // Stores the pending text with the current style, so it has to run before that style changes.
  // The run limit counts across all lines, and text beyond it is discarded.
  void close_run() {
    if (!pending_.empty() && runs_ < max_runs_) {
      AnsiRun run;
      run.text = pending_;
      // Inverse is resolved here, so users of a run see the colours as displayed and need no flag.
      run.fg = style_.inverse ? style_.bg : style_.fg;
      run.bg = style_.inverse ? style_.fg : style_.bg;
      run.bold = style_.bold;
      run.italic = style_.italic;
      run.underline = style_.underline;
      lines_.back().push_back(std::move(run));
      ++runs_;
    }
    // Also clears text that the limit refused.
    pending_.clear();
  }

  // A string up to and including BEL or ESC plus the character after it (or U+009C when it
  // began with a C1 introducer). Unterminated, it swallows the rest of the text.
  void skip_string(bool c1) {
    while (pos_ < text_.size()) {
      const char32_t c = next();
      if (c == 0x07) return;
      if (c == 0x1B) {
        // Takes the second half of the ESC "\" terminator, which would otherwise appear as a
        // backslash in the text.
        if (pos_ < text_.size()) next();
        return;
      }
      if (c1 && c == 0x9C) return;
    }
  }

  void control_sequence() {
    std::string params;
    while (pos_ < text_.size()) {
      const std::size_t before = pos_;
      const char32_t c = next();
      // A character in this range ends the sequence. Just "m" has an effect; others, such as the
      // "K" of ESC "[2K", vanish without splitting the run.
      if (c >= 0x40 && c <= 0x7E) {
        if (c == 'm') {
          // Must come before apply_sgr, or the text already gathered would take on the new style.
          close_run();
          apply_sgr(params, style_);
        }
        return;
      }
      params.append(text_.substr(before, pos_ - before));
      if (params.size() > kMaxSequenceParameterBytes) return;  // abandoned; text goes on after it
    }
  }

  std::string_view text_;
  std::size_t max_lines_;
  std::size_t max_runs_;
  std::size_t pos_ = 0;
  std::size_t runs_ = 0;
  std::string pending_;
  Style style_;
  std::vector<AnsiLine> lines_;
};

// Searches on from the place of the removal, which also catches adjoining copies. The searched
// text must not be empty, as the loop would then never end.
void remove_all(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

std::vector<AnsiLine> read_lines(std::string_view text, std::size_t max_lines, std::size_t max_runs) {
  std::vector<AnsiLine> lines;
  if (lib::is_valid_utf8(text)) {
    lines = Reader(text, max_lines, max_runs).run();
  } else {
    // A named variable, because Reader keeps a view of it until run() returns.
    const std::string fixed = lib::lossy_utf8(text);
    lines = Reader(fixed, max_lines, max_runs).run();
  }
  // Prompt escape markers carry no picture.
  for (auto& line : lines) {
    for (auto& run : line) {
      remove_all(run.text, "%{");
      remove_all(run.text, "%}");
    }
    // Removes runs that held nothing but markers. The line itself stays even when it becomes
    // empty, so row numbers do not shift.
    std::erase_if(line, [](const AnsiRun& r) { return r.text.empty(); });
  }
  return lines;
}

std::string joined_text(const AnsiLine& line) {
  std::string out;
  for (const auto& run : line) out += run.text;
  return out;
}

// ESC "[" digits and ";" "m", and nothing else, wherever an ESC occurs.
bool escapes_are_simple_colours(std::string_view text) {
  // Text without any ESC passes. "ESC[1;31m" passes as well, while "ESC[2K" fails at its final
  // letter.
  for (std::size_t i = text.find('\x1b'); i != std::string_view::npos; i = text.find('\x1b', i)) {
    if (i + 1 >= text.size() || text[i + 1] != '[') return false;
    std::size_t j = i + 2;
    while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
    if (j >= text.size() || text[j] != 'm') return false;
    i = j + 1;
  }
  return true;
}

// The first run with visible text decides: if it has no foreground colour, the line has none, even
// when later runs are coloured.
std::optional<ColorRgb> line_color(const AnsiLine& line) {
  for (const auto& run : line) {
    if (design::validation::is_blank(run.text)) continue;
    switch (run.fg.kind) {
      case AnsiColor::Kind::None:
        return std::nullopt;
      case AnsiColor::Kind::Indexed:
        return ansi_index_rgb(run.fg.index);
      case AnsiColor::Kind::Rgb:
        return run.fg.rgb;
    }
  }
  return std::nullopt;
}

std::vector<ColorRgb> distinct_in_order(const std::vector<ColorRgb>& colors) {
  std::vector<ColorRgb> out;
  for (const auto& c : colors)
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

// The largest result is 3 × 255 × 255 = 195075, which fits an int.
int squared_distance(const ColorRgb& a, const ColorRgb& b) {
  const int dr = int(a.r) - int(b.r), dg = int(a.g) - int(b.g), db = int(a.b) - int(b.b);
  return dr * dr + dg * dg + db * db;
}

// Merges the closest pair until at most nine colours remain; returns the number of merges.
std::size_t merge_down(std::vector<ColorRgb>& colors) {
  std::vector<ColorRgb> distinct = distinct_in_order(colors);
  std::size_t merges = 0;
  while (distinct.size() > kMaxLogoColors) {
    // The starting pair is valid because the loop runs just with more than nine colours. The
    // strict comparison below makes the earliest pair win a tie, and the colour that appeared
    // first is the one kept.
    std::size_t keep = 0, drop = 1;
    int best = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < distinct.size(); ++i)
      for (std::size_t j = i + 1; j < distinct.size(); ++j)
        if (const int d = squared_distance(distinct[i], distinct[j]); d < best) {
          best = d;
          keep = i;
          drop = j;
        }
    // Recolours the lines before the erase, since drop no longer points at the same colour
    // afterwards.
    for (auto& c : colors)
      if (c == distinct[drop]) c = distinct[keep];
    distinct.erase(distinct.begin() + static_cast<std::ptrdiff_t>(drop));
    ++merges;
  }
  return merges;
}

}  // namespace

// Indexes above 15 are read as 15, so the lookup stays within the table.
ColorRgb ansi_index_rgb(std::uint8_t index) { return kSixteenColors[std::min<std::size_t>(index, 15)]; }

std::vector<AnsiLine> parse_ansi_runs_all_lines(std::string_view text, std::size_t max_lines, std::size_t max_runs) {
  return read_lines(text, max_lines, max_runs);
}

// Drops empty lines at the end but keeps at least one line. A line of spaces still has a run and
// therefore stays.
std::vector<AnsiLine> parse_ansi_runs(std::string_view text, std::size_t max_lines, std::size_t max_runs) {
  auto lines = read_lines(text, max_lines, max_runs);
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

lib::Result<AnsiArtLogo> ansi_art_to_logo(std::string_view text) {
  auto report = normalize_pasted_art(text);
  if (!report) return std::unexpected(std::move(report.error()));

  AnsiArtLogo logo;
  logo.lines = std::move(report->lines);
  logo.width = report->width;
  logo.height = report->height;
  logo.notes = std::move(report->notes);
  // Those escapes carried the colours this conversion reads: nothing was lost.
  if (escapes_are_simple_colours(text))
    std::erase_if(logo.notes, [](const PastedArtNote& n) { return n.kind == "escapes_removed"; });

  const auto parsed = parse_ansi_runs(unify_line_ends(text), kArtLimit, kArtLimit);
  // Row 0 of the art is matched with the first parsed row that is not blank: after two blank rows,
  // first is 2 and art row 0 takes the colour of parsed row 2.
  std::size_t first = 0;
  while (first < parsed.size() && design::validation::is_blank(joined_text(parsed[first]))) ++first;

  std::vector<std::optional<ColorRgb>> colors(logo.lines.size());
  for (std::size_t k = 0; k < colors.size() && first + k < parsed.size(); ++k) colors[k] = line_color(parsed[first + k]);

  const auto first_colored = std::find_if(colors.begin(), colors.end(), [](const auto& c) { return c.has_value(); });
  // Art without any line colour returns here with line_colors left empty, which spares the filling
  // below a missing start value.
  if (first_colored == colors.end()) return logo;

  // Rows before the first coloured one take its colour, and later gaps repeat the row above: none,
  // red, none, blue becomes red, red, red, blue.
  std::optional<ColorRgb> current = *first_colored;
  for (auto& c : colors) {
    if (c)
      current = c;
    else
      c = current;
  }
  // The loop above has given each entry a value, so the dereference holds.
  for (const auto& c : colors) logo.line_colors.push_back(*c);

  if (const std::size_t merges = merge_down(logo.line_colors); merges > 0)
    logo.notes.push_back({"colors_merged", fmt::format("{} → {} colors", merges, kMaxLogoColors)});
  // Counted after merging, so the result is at most nine.
  logo.color_count = distinct_in_order(logo.line_colors).size();
  return logo;
}

// One distinct colour, even if repeated for many lines, is stored as an override for the whole
// logo; two or more are stored line by line. With no colours neither field is set.
design::logo::LogoModel custom_logo_from_art(std::vector<std::string> lines, const std::vector<ColorRgb>& colors) {
  design::logo::LogoModel logo;
  logo.mode = design::logo::LogoMode::Custom;
  logo.custom_art = std::move(lines);
  const std::size_t distinct = distinct_in_order(colors).size();
  if (distinct == 1)
    logo.color_override = colors.front();
  else if (distinct >= 2)
    logo.line_colors = colors;
  return logo;
}

}  // namespace zarnwick::foundation
