// The passes that take an area out of a shell block, on arbitrary text with every switch: no
// crash, and only whole lines of the input go (what stays is the input's lines, in order).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backup/disable_lines.hpp"
#include "backup/preview.hpp"

using namespace zarnwick::backup;

namespace {

// A last line without its line feed keeps a carriage return that the written line loses: the
// written line reads back with one carriage return fewer, the input line as it stands.
std::string_view without_cr(std::string_view line) { return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line; }
bool same_line(std::string_view input_line, std::string_view written) {
  return input_line == written || without_cr(input_line) == written;
}

void require_subsequence(std::string_view input, const std::string& output) {
  const auto from = split_diff_lines(input);
  const auto kept = split_diff_lines(output);
  std::size_t i = 0;
  for (std::string_view line : kept) {
    while (i < from.size() && !same_line(from[i], line)) ++i;
    if (i == from.size()) std::abort();
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int mode = 1; mode < 4; ++mode) {
    const bool prompt = mode & 1, sysinfo = mode & 2;
    require_subsequence(input, strip_posix_area_lines(input, prompt, sysinfo));
    require_subsequence(input, strip_fish_area_lines(input, prompt, sysinfo));
  }
  require_subsequence(input, drop_override_lines(input, "STARSHIP_CONFIG"));
  (void)posix_text_is_empty(input);
  (void)fish_text_is_empty(input);
  return 0;
}
