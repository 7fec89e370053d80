/*
 * Turns pasted text into a block of lines that fits a logo, as a fixed chain of steps on one local
 * list of lines. Size and binary checks come first, then line ends, tabs and escape sequences are
 * resolved, and what remains is replaced, trimmed, dedented and cut. Steps that change something
 * add a note to the report, so the notes stand in the order of the steps. The design's own check
 * runs last on the finished lines, and width and height are measured only after it.
 */
#include "foundation/pasted_art.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "design/validation/text_checks.hpp"
#include "foundation/ansi.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::foundation {
namespace {

constexpr std::size_t kMaxPastedBytes = 65536;
constexpr std::size_t kParseLimit = 65536;
constexpr std::size_t kTabSpaces = 4;
constexpr std::size_t kMaxLines = 40;
constexpr std::size_t kMaxColumns = 80;

lib::AppError refusal(std::string_view german, std::string_view english) {
  return lib::AppError::invalid_input(lib::lang_text(german, english));
}

// Calls f with each decoded scalar. An undecodable byte is passed on as U+FFFD and the walk moves
// one byte; decoding works on the copy p, so a failed attempt cannot shift pos.
template <class F>
void for_each_scalar(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t p = pos;
    const auto cp = lib::decode_utf8_at(text, p);
    if (!cp) {
      f(char32_t{0xFFFD});
      ++pos;
      continue;
    }
    f(*cp);
    pos = p;
  }
}

std::size_t count_control_characters(std::string_view text) {
  std::size_t n = 0;
  for_each_scalar(text, [&](char32_t c) {
    if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) ++n;
  });
  return n;
}

// A line of spaces alone counts with its full length, so it can still limit the common
// indentation.
std::size_t leading_spaces(std::string_view line) {
  const auto at = line.find_first_not_of(' ');
  return at == std::string_view::npos ? line.size() : at;
}

// The first `n` scalars of a line (valid UTF-8 here).
std::string first_chars(const std::string& line, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < line.size(); ++k) {
    std::size_t p = pos;
    if (!lib::decode_utf8_at(line, p)) p = pos + 1;
    pos = p;
  }
  return line.substr(0, pos);
}

}  // namespace

std::string unify_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      // Skipping the "\n" after a "\r" keeps "a\r\nb" at two lines instead of three.
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

lib::Result<PastedArtReport> normalize_pasted_art(std::string_view input) {
  if (input.size() > kMaxPastedBytes)
    return std::unexpected(refusal("der eingefügte Text ist zu groß", "the pasted text is too large"));
  if (input.find('\0') != std::string_view::npos)
    return std::unexpected(
        refusal("der eingefügte Text ist kein Text, sondern Binärdaten", "the pasted text is binary data, not text"));

  PastedArtReport report;
  auto note = [&](std::string kind, std::string detail) { report.notes.push_back({std::move(kind), std::move(detail)}); };

  std::string text = unify_line_ends(lib::lossy_utf8(input));
  // Each tab becomes four spaces wherever it stands, without regard to tab stops. It has to happen
  // before the control characters are counted, as a tab would count as one of them.
  if (text.find('\t') != std::string::npos) {
    note("tabs_expanded", fmt::format("tab = {} spaces", kTabSpaces));
    std::string expanded;
    expanded.reserve(text.size() + text.size() / 4);
    for (char c : text) {
      if (c == '\t')
        expanded.append(kTabSpaces, ' ');
      else
        expanded += c;
    }
    text = std::move(expanded);
  }

  // Every line of the text stays, so blank lines at its end are trimmed and counted below.
  const auto parsed = parse_ansi_runs_all_lines(text, kParseLimit, kParseLimit);
  std::vector<std::string> lines;
  lines.reserve(parsed.size());
  for (const auto& runs : parsed) {
    std::string line;
    for (const auto& run : runs) line += run.text;
    lines.push_back(std::move(line));
  }

  // Counts in the text before parsing, not in the parsed lines. Only the control characters
  // themselves count: "\x1b[31mX" adds 1 for the escape character and nothing for "[31m".
  if (const std::size_t controls = count_control_characters(text); controls > 0)
    note("escapes_removed", fmt::format("{} control characters", controls));

  std::size_t replaced = 0;
  for (auto& line : lines) {
    std::string clean;
    clean.reserve(line.size());
    for_each_scalar(line, [&](char32_t c) {
      // One rejected scalar becomes exactly one "?", however many bytes it had.
      if (design::validation::is_printable_single_width_char(c)) {
        lib::append_utf8(clean, c);
      } else {
        clean += '?';
        ++replaced;
      }
    });
    line = std::move(clean);
  }
  if (replaced > 0)
    note("replaced_characters",
         fmt::format(fmt::runtime(lib::lang_text("{} durch ? ersetzt", "{} replaced by ?")), replaced));

  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
  if (first == lines.end())
    return std::unexpected(refusal("im Text steht kein druckbares Bild", "there is no printable art in the text"));
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return !l.empty(); }).base();
  const std::size_t trimmed = lines.size() - static_cast<std::size_t>(last - first);
  lines = std::vector<std::string>(std::make_move_iterator(first), std::make_move_iterator(last));
  if (trimmed > 0) note("blank_lines_trimmed", fmt::format("{}", trimmed));

  // The smallest indentation of the non-empty lines; indentations of 4, 2 and 6 remove 2 columns
  // from each line. Empty lines are left out, since their 0 would prevent any dedenting.
  std::size_t indent = std::string::npos;
  for (const auto& line : lines)
    if (!line.empty()) indent = std::min(indent, leading_spaces(line));
  if (indent != std::string::npos && indent > 0) {
    // The common indentation is made of spaces, so bytes are characters here.
    for (auto& line : lines) line.erase(0, std::min(indent, line.size()));
    note("dedented", fmt::format("{} columns", indent));
  }

  if (lines.size() > kMaxLines) {
    // The note needs the old line count, so it is written before the resize.
    note("cut_lines", fmt::format("{} → {}", lines.size(), kMaxLines));
    lines.resize(kMaxLines);
  }

  bool cut = false;
  for (auto& line : lines) {
    if (design::validation::char_count(line) > kMaxColumns) {
      line = first_chars(line, kMaxColumns);
      cut = true;
    }
  }
  if (cut) note("cut_columns", fmt::format("limit {}", kMaxColumns));

  if (auto reason = design::validation::check_custom_logo_lines(lines))
    return std::unexpected(lib::AppError::invalid_input(std::move(*reason)));

  for (const auto& line : lines) report.width = std::max(report.width, design::validation::char_count(line));
  report.height = lines.size();
  report.lines = std::move(lines);
  return report;
}

}  // namespace zarnwick::foundation
