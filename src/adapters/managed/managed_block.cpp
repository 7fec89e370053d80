#include "adapters/managed/managed_block.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "lib/unicode.hpp"

namespace zarnwick::adapters::managed {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One line of a text: its content (without "\n" and a "\r" right before it) and its byte span
// including the line ending.
struct Line {
  std::string_view content;
  std::size_t start = 0;
  std::size_t end = 0;  // one past the line ending
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    std::size_t content_end = stop;
    if (nl != std::string_view::npos && content_end > pos && text[content_end - 1] == '\r') --content_end;
    lines.push_back({text.substr(pos, content_end - pos), pos, nl == std::string_view::npos ? text.size() : nl + 1});
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return lines;
}

std::string_view strip_line(std::string_view line) {
  while (line.starts_with(kBom)) line.remove_prefix(kBom.size());
  return lib::trim_unicode(line);
}

// What the marker and header lines of one comment prefix read as once trimmed, made once for
// a whole text: each line is then trimmed once and compared, not joined with every marker.
class MarkerLines {
 public:
  enum class Kind { other, begin, end };

  explicit MarkerLines(std::string_view prefix)
      : begin_{trimmed(prefix, kBeginMarker), trimmed(prefix, kLegacyBeginMarker)},
        end_{trimmed(prefix, kEndMarker), trimmed(prefix, kLegacyEndMarker)},
        header_{trimmed(prefix, kHeaderDoNotEdit), trimmed(prefix, kHeaderDoNotEditNoStop),
                trimmed(prefix, kHeaderManagedBy), trimmed(prefix, kLegacyHeaderManagedBy)} {
    for (const auto* marks : {&begin_, &end_})
      for (const auto& t : *marks)
        if (t.empty()) filtered_ = false;
        else if (finals_.find(t.back()) == std::string::npos) finals_ += t.back();
  }

  // A line that is both (a prefix that makes the two alike) counts as a begin marker.
  Kind kind(std::string_view line) const {
    // A marker is the line trimmed, so the line holds the marker's last character; most lines
    // of a start file hold none of them and need no trimming.
    if (filtered_ &&
        std::none_of(finals_.begin(), finals_.end(), [&](char c) { return line.find(c) != std::string_view::npos; }))
      return Kind::other;
    const std::string_view s = strip_line(line);
    if (any_of(begin_, s)) return Kind::begin;
    if (any_of(end_, s)) return Kind::end;
    return Kind::other;
  }
  bool begin(std::string_view line) const { return any_of(begin_, strip_line(line)); }
  bool end(std::string_view line) const { return any_of(end_, strip_line(line)); }
  bool marker(std::string_view line) const { return kind(line) != Kind::other; }
  bool header(std::string_view line) const { return any_of(header_, strip_line(line)); }

 private:
  static std::string trimmed(std::string_view prefix, std::string_view fixed) {
    const std::string candidate = std::string(prefix) + std::string(fixed);
    return std::string(lib::trim_unicode(candidate));
  }
  template <std::size_t N>
  static bool any_of(const std::array<std::string, N>& texts, std::string_view s) {
    for (const auto& t : texts)
      if (s == t) return true;
    return false;
  }

  std::array<std::string, 2> begin_, end_;
  std::array<std::string, 4> header_;
  std::string finals_;  // the markers' last characters, each once
  bool filtered_ = true;  // no marker is empty
};

std::string_view line_ending_of(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

struct BlockSpan {
  std::size_t begin_line;
  std::size_t end_line;
};

std::optional<BlockSpan> find_block(const std::vector<Line>& lines, const MarkerLines& markers) {
  std::optional<std::size_t> begin, end;
  int begins = 0, ends = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto kind = markers.kind(lines[i].content);
    if (kind == MarkerLines::Kind::begin) {
      ++begins;
      if (!begin) begin = i;
    } else if (kind == MarkerLines::Kind::end) {
      ++ends;
      if (!end) end = i;
    }
  }
  if (begins == 1 && ends == 1 && *end > *begin) return BlockSpan{*begin, *end};
  return std::nullopt;
}

bool unbalanced(const std::vector<Line>& lines, const MarkerLines& markers) {
  int begins = 0, ends = 0;
  for (const auto& l : lines) {
    const auto kind = markers.kind(l.content);
    if (kind == MarkerLines::Kind::begin) ++begins;
    else if (kind == MarkerLines::Kind::end) ++ends;
  }
  if (begins == 0 && ends == 0) return false;
  return !find_block(lines, markers).has_value();
}

std::string join(const std::vector<Line>& lines, std::size_t from, std::size_t to, std::string_view nl) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += nl;
    out += lines[i].content;
  }
  return out;
}

// The body's line breaks take the block's line ending, and carriage returns standing before a
// line break go: left in an LF file they would pair with the "\n" and make the next upsert see
// a CRLF file and rewrite the whole block, so applying twice would not give the same file.
std::string normalise_body(std::string_view body, std::string_view nl) {
  std::string_view trimmed = lib::trim_unicode(body);
  std::string out;
  std::size_t pos = 0;
  while (pos <= trimmed.size()) {
    std::size_t end = trimmed.find('\n', pos);
    std::string_view line = trimmed.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    while (line.ends_with('\r')) line.remove_suffix(1);
    out += line;
    if (end == std::string_view::npos) break;
    out += nl;
    pos = end + 1;
  }
  return out;
}

// The bytes an append put between the user's text and the block: the line ending the text
// lacked, or the blank separator line.
// The line ending an append uses: the text's style, and CRLF for a text that ends in a lone
// "\r" (an appended "\n" would pair with it and turn the file into a CRLF file).
std::string_view append_line_ending(std::string_view text) {
  return text.ends_with('\r') ? "\r\n" : line_ending_of(text);
}

std::size_t appended_separator_length(std::string_view before) {
  if (before.ends_with("\r\n")) {
    std::string_view original = before.substr(0, before.size() - 2);
    if (append_line_ending(original) == "\r\n") return 2;
  }
  if (before.ends_with("\n")) return 1;
  return 0;
}

// The user's bytes ahead of the block; a byte-order mark in front of a first-line marker is
// the file's, not the block's.
std::string_view before_block(std::string_view text, const std::vector<Line>& lines, const BlockSpan& span) {
  if (span.begin_line == 0 && text.starts_with(kBom)) return kBom;
  return text.substr(0, lines[span.begin_line].start);
}

}  // namespace

bool is_begin_marker_line(std::string_view line, std::string_view prefix) { return MarkerLines(prefix).begin(line); }

bool is_end_marker_line(std::string_view line, std::string_view prefix) { return MarkerLines(prefix).end(line); }

bool is_header_line(std::string_view line, std::string_view prefix) { return MarkerLines(prefix).header(line); }

bool managed_markers_unbalanced(std::string_view text, std::string_view prefix) {
  return unbalanced(split_lines(text), MarkerLines(prefix));
}

std::optional<ManagedBlockSplit> split_at_managed_block(std::string_view text, std::string_view prefix) {
  auto lines = split_lines(text);
  const MarkerLines markers(prefix);
  auto block = find_block(lines, markers);
  if (!block) return std::nullopt;
  std::string_view nl = line_ending_of(text);
  ManagedBlockSplit split;
  split.uses_crlf = nl == "\r\n";
  if (block->begin_line > 0) {
    split.before = join(lines, 0, block->begin_line, nl) + std::string(nl);
  } else if (text.starts_with(kBom)) {
    split.before = std::string(kBom);
  }
  std::size_t first = block->begin_line + 1;
  while (first < block->end_line && markers.header(lines[first].content)) ++first;
  if (first < block->end_line) split.body = join(lines, first, block->end_line, nl) + std::string(nl);
  if (block->end_line + 1 < lines.size()) {
    split.after = join(lines, block->end_line + 1, lines.size(), nl);
    if (text.ends_with('\n')) split.after += nl;
  }
  return split;
}

namespace {
std::string render_block_with(std::string_view nl_view, std::string_view prefix, std::string_view body) {
  std::string nl(nl_view);
  std::string p(prefix);
  std::string out = p + std::string(kBeginMarker) + nl + p + std::string(kHeaderDoNotEdit) + nl + p +
                    std::string(kHeaderManagedBy) + nl;
  std::string b = normalise_body(body, nl);
  if (!b.empty()) out += b + nl;
  out += p + std::string(kEndMarker) + nl;
  return out;
}
}  // namespace

std::string render_managed_block(std::string_view text, std::string_view prefix, std::string_view body) {
  return render_block_with(line_ending_of(text), prefix, body);
}

lib::Result<std::string> upsert_managed_block(std::string_view text, std::string_view prefix, std::string_view body) {
  // A marker line inside the body would leave a file whose markers no longer pair up. The body
  // is checked as it is written: trimming it can bring a marker to light, such as one behind
  // form feeds and a byte-order mark at its start.
  const std::string written = normalise_body(body, "\n");
  const MarkerLines markers(prefix);
  // A header line would be taken for the block's own header when it is read back, and lost.
  for (const auto& line : split_lines(written)) {
    if (markers.marker(line.content) || markers.header(line.content)) {
      return std::unexpected(lib::AppError::validation_failed(
          lib::lang_text("Der Inhalt des Managed-Blocks enthält selbst eine Markerzeile und wird nicht geschrieben.",
                         "The managed block's content contains a marker line itself and is not written.")));
    }
  }
  auto lines = split_lines(text);
  std::string block = render_managed_block(text, prefix, body);
  if (auto span = find_block(lines, markers)) {
    // Only the block's own lines change; the user's bytes around it are sliced out unchanged.
    std::string out(before_block(text, lines, *span));
    out += block;
    out += text.substr(lines[span->end_line].end);
    return out;
  }
  if (unbalanced(lines, markers)) {
    std::size_t line_no = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (markers.marker(lines[i].content)) {
        line_no = i + 1;
        break;
      }
    }
    return std::unexpected(lib::AppError::validation_failed(fmt::format(
        fmt::runtime(lib::lang_text(
            "Unvollständiger oder doppelter Managed-Block ab Zeile {} gefunden (verwaiste oder mehrfache Marker). "
            "Bitte die Marker manuell bereinigen, damit keine Konfiguration verloren geht.",
            "Incomplete or duplicate managed block found from line {} (orphaned or repeated markers). Please "
            "clean up the markers by hand so that no configuration is lost.")),
        line_no)));
  }
  if (text.empty()) return block;
  std::string_view nl = append_line_ending(text);
  block = render_block_with(nl, prefix, body);
  std::string out(text);
  // A text without a final line ending gets just that line ending; a terminated one gets a
  // blank line. Either way exactly one line ending is added, so removal can take it back.
  out += nl;
  out += block;
  return out;
}

bool has_managed_block(std::string_view text, std::string_view prefix) {
  return find_block(split_lines(text), MarkerLines(prefix)).has_value();
}

std::string remove_managed_block(std::string_view text, std::string_view prefix) {
  auto lines = split_lines(text);
  const MarkerLines markers(prefix);
  if (auto span = find_block(lines, markers)) {
    std::string_view before = before_block(text, lines, *span);
    std::string_view after = text.substr(lines[span->end_line].end);
    if (after.empty()) before.remove_suffix(appended_separator_length(before));
    return std::string(before) + std::string(after);
  }
  // Damaged markers: drop every well-formed pair with its content, then every stray marker
  // and header line. Kept lines keep their own bytes.
  std::vector<bool> drop(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!markers.begin(lines[i].content)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !markers.begin(lines[j].content) && !markers.end(lines[j].content)) ++j;
    if (j < lines.size() && markers.end(lines[j].content)) {
      for (std::size_t k = i; k <= j; ++k) drop[k] = true;
      i = j;
    }
  }
  std::string out;
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (drop[i] || markers.marker(lines[i].content) || markers.header(lines[i].content)) continue;
    any = true;
    out += text.substr(lines[i].start, lines[i].end - lines[i].start);
  }
  if (!any) return {};
  if (!text.ends_with('\n')) {
    if (out.ends_with("\r\n")) out.resize(out.size() - 2);
    else if (out.ends_with('\n')) out.pop_back();
  } else if (!out.ends_with('\n')) {
    out += line_ending_of(text);
  }
  if (text.starts_with(kBom) && !std::string_view(out).starts_with(kBom)) out = std::string(kBom) + out;
  return out;
}

}  // namespace zarnwick::adapters::managed
