/*
 * Splits text into right-trimmed, non-blank lines through a position that the caller keeps and
 * each call advances.
 */
#include "foundation/output_lines.hpp"

#include "lib/unicode.hpp"

namespace zarnwick::foundation {

std::optional<std::string_view> next_trimmed_line(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // The position moves past the newline before the blank test, so a skipped line is not read
    // again, and a last line without a newline ends the loop.
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // White_Space includes the carriage return of a "\r\n" line end.
    if (const auto trimmed = lib::trim_unicode_end(line); !trimmed.empty()) return trimmed;
  }
  return std::nullopt;
}

std::vector<std::string> trimmed_output_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (auto line = next_trimmed_line(text, pos)) lines.emplace_back(*line);
  return lines;
}

}  // namespace zarnwick::foundation
