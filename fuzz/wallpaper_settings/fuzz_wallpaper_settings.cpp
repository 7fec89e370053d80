// The desktop's wallpaper settings (KDE's appletsrc text, gsettings values): every path taken
// from them is absolute valid UTF-8 text, and a path given as a plain value is part of it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "images/wallpaper.hpp"
#include "lib/utf8.hpp"

namespace {
void check(const std::string& path) {
  if (path.empty() || path.front() != '/' || !zarnwick::lib::is_valid_utf8(path)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both sources hand over text: the settings file is read as UTF-8, gsettings' output lossily.
  if (!zarnwick::lib::is_valid_utf8(text)) return 0;
  for (const auto& path : zarnwick::images::kde_wallpaper_candidates(text)) check(path);
  if (auto path = zarnwick::images::wallpaper_uri_to_path(text)) {
    check(*path);
    if (!path->starts_with("/") || (text.find("file://") == std::string_view::npos && text.find(*path) == std::string_view::npos))
      std::abort();
  }
  return 0;
}
