// Coloured and pasted art from outside: the ANSI reader keeps its limits and yields only
// printable text, the normalised art always passes the design's own rule, and the lettered
// logo stays inside its frame.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design/validation/text_checks.hpp"
#include "foundation/ansi.hpp"
#include "foundation/pasted_art.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logo_gen/text_logo.hpp"

namespace {

namespace fd = zarnwick::foundation;

void check(bool ok) {
  if (!ok) std::abort();
}

bool printable_text(std::string_view text) {
  if (text.empty() || !zarnwick::lib::is_valid_utf8(text)) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto cp = zarnwick::lib::decode_utf8_at(text, pos);
    if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose small limits, so the cut-offs are reached too.
  const std::size_t max_lines = data[0] % 8 + 1;
  const std::size_t max_runs = data[1] % 16 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const auto lines = fd::parse_ansi_runs(text, max_lines, max_runs);
  check(!lines.empty() && lines.size() <= max_lines);
  std::size_t runs = 0;
  for (const auto& line : lines)
    for (const auto& run : line) {
      ++runs;
      // Prompt markers are removed once: "%%}}" keeps the "%}" its removal forms.
      check(printable_text(run.text));
    }
  check(runs <= max_runs);

  if (auto art = fd::normalize_pasted_art(text)) {
    check(!art->lines.empty() && art->lines.size() <= 40 && art->height == art->lines.size());
    check(!zarnwick::design::validation::check_custom_logo_lines(art->lines));
    std::size_t width = 0;
    for (const auto& l : art->lines) width = std::max(width, zarnwick::design::validation::char_count(l));
    check(width == art->width && width <= 80);
  }
  if (auto logo = fd::ansi_art_to_logo(text)) {
    check(logo->color_count <= 9);
    check(logo->line_colors.empty() ? logo->color_count == 0 : logo->line_colors.size() == logo->lines.size());
  }

  for (auto style : {zarnwick::design::logo::LogoStyle::Soft, zarnwick::design::logo::LogoStyle::Emblem}) {
    const auto r = zarnwick::logo_gen::render_text_logo(text.substr(0, 64), style, data[0] & 1 ? zarnwick::design::logo::LogoSize::Small : zarnwick::design::logo::LogoSize::Large);
    check(r.width <= 80 && r.height <= 42 && r.height == r.lines.size());
    for (const auto& row : r.lines)
      for (char c : row) check(c == ' ' || c == '.' || c == ':' || c == '\'' || c == '+' || c == '=');
  }
  return 0;
}
