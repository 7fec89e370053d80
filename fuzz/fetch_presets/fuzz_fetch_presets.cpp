// The readers of fastfetch's preset list and data paths never crash. Every listed name is one
// part ending in ".jsonc" or a folder and an entry joined by "/", each part 1 to 64 letters,
// digits, ".", "_" or "-"; every data folder is absolute, with no white space at its ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/fastfetch/presets.hpp"

namespace ff = zarnwick::adapters::fastfetch;

namespace {

bool is_part(std::string_view part) {
  if (part.empty() || part.size() > 64) return false;
  for (char c : part)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto names = ff::parse_preset_list(text);
  if (names.size() > size / 2 + 1) std::abort();
  for (const std::string& name : names) {
    const auto slash = name.find('/');
    if (slash == std::string::npos) {
      if (!is_part(name) || !name.ends_with(".jsonc")) std::abort();
    } else if (!is_part(std::string_view(name).substr(0, slash)) ||
               !is_part(std::string_view(name).substr(slash + 1))) {
      std::abort();
    }
  }
  for (const auto& folder : ff::fetch_data_paths(text)) {
    const std::string s = folder.string();
    if (s.empty() || s.front() != '/' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r') std::abort();
  }
  return 0;
}
