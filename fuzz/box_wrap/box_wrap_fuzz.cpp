// fastfetch's output is outside input to the box redrawing: any bytes (made valid UTF-8 as the
// wrapper does) are redrawn without a crash, keep their line count, and every line outside the
// generator's boxes comes back unchanged (a text without any comes back whole). The first byte
// picks terminal or pipe and the width.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/box_wrap.hpp"
#include "lib/utf8.hpp"

namespace ff = zarnwick::adapters::fastfetch;

namespace {

// The redrawing drops one CR before each LF; its output is split at LF alone.
std::vector<std::string> split(std::string_view text, bool drop_cr) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (drop_cr && nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool tty = data[0] & 1;
  const bool known = data[0] & 2;
  const std::size_t width = data[0] >> 2;  // 0..63: the narrow cases, the floor of 16 included
  const std::string text = zarnwick::lib::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string out = ff::redraw_boxes(text, tty, known, width);
  const auto in_lines = split(text, out != text), out_lines = split(out, false);
  if (in_lines.size() != out_lines.size()) std::abort();
  if (!zarnwick::lib::is_valid_utf8(out)) std::abort();

  // Lines that may change: each box of ours from its top to the line after its bottom (the
  // connector), found as the redrawing finds them, with tabs expanded.
  std::vector<std::string> expanded;
  for (const auto& line : in_lines) expanded.push_back(ff::expand_line_tabs(line));
  std::vector<bool> may_change(in_lines.size(), false);
  const bool ours = text.find(ff::kGeneratedRowMarkPrinted) != std::string::npos;
  for (std::size_t i = 0; ours && i < expanded.size();) {
    auto top = ff::parse_box_top(expanded[i]);
    if (!top || !ff::is_generated_row_at(expanded[i], top->column)) {
      ++i;
      continue;
    }
    std::vector<ff::BorderSet> sets{top->border};
    if (top->border.top_left == "┌" && top->border.top_fill == "─" && top->border.left_side == "│") {
      auto shadow = top->border;
      shadow.bottom_right = "┛";
      shadow.bottom_fill = "━";
      shadow.right_side = "┃";
      sets.push_back(shadow);
    }
    std::optional<std::size_t> nearest;
    for (const auto& s : sets)
      if (auto b = ff::find_box_bottom(expanded, i, top->column, s, true); b && (!nearest || b->distance < *nearest))
        nearest = b->distance;
    if (!nearest) {
      ++i;
      continue;
    }
    const std::size_t bottom = i + 1 + *nearest;
    for (std::size_t k = i; k <= bottom + 1 && k < in_lines.size(); ++k) may_change[k] = true;
    i = bottom + 1;
  }
  for (std::size_t i = 0; i < in_lines.size(); ++i)
    if (!may_change[i] && in_lines[i] != out_lines[i]) std::abort();

  // The measures and the cut agree with each other.
  const std::size_t cut_width = size % 40;
  const std::string cut = ff::truncate_to_width(text, cut_width);
  if (ff::visible_width(cut) > cut_width) std::abort();
  if (ff::visible_width(text) != ff::text_display_width(ff::strip_ansi_escapes(text))) std::abort();
  return 0;
}
