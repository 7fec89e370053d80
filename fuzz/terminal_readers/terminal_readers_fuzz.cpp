// The kitty and alacritty readers and the alacritty merge on arbitrary text: no crash; kitty keeps
// only lines of its input, in order; a merge applied twice changes nothing more, and resetting the
// merge against the input brings every managed key back to the input's value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/alacritty/alacritty.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/kitty/kitty.hpp"

using namespace zarnwick::adapters;

namespace {

void kitty_lines(std::string_view text) {
  TerminalApplyRequest request;
  std::string retained;
  // Nothing outside the (missing) confinement folder is followed.
  kitty::parse_kitty_lines(text, request, &retained, "/nonexistent", Path("/nonexistent-root"), 0);
  std::size_t from = 0;
  std::string_view rest = retained;
  while (true) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    const auto at = text.find(line, from);
    if (at == std::string_view::npos) std::abort();
    from = at + line.size();
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void alacritty_round_trip(std::string_view text) {
  TerminalApplyRequest request;
  request.terminal_id = "alacritty";
  request.font_size = 11.25f;
  request.line_height_percent = 120;
  request.padding = zarnwick::design::model::WindowPadding{8, 4};
  request.cursor_shape = "beam";
  request.colors = zarnwick::adapters::default_dark_terminal_colors();
  auto merged = alacritty::alacritty_merge(text, request, "alacritty.toml");
  if (!merged) return;
  auto again = alacritty::alacritty_merge(*merged, request, "alacritty.toml");
  if (!again || *again != *merged) std::abort();
  auto reset = alacritty::alacritty_reset_keys(*merged, std::string(text));
  if (!reset) std::abort();
  auto before = zarnwick::platform::toml::Document::parse(text);
  auto after = zarnwick::platform::toml::Document::parse(reset->text);
  if (!before || !after) std::abort();
  for (const auto& key : alacritty::managed_keys()) {
    auto a = before->value_at(key.table, key.key), b = after->value_at(key.table, key.key);
    if (a.has_value() != b.has_value()) std::abort();
    if (a && zarnwick::platform::toml::format_value(*a) != zarnwick::platform::toml::format_value(*b)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  kitty_lines(input);
  alacritty_round_trip(input);
  return 0;
}
