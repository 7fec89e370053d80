#pragma once
// Message helpers the image files share.
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "lib/app_error.hpp"

namespace zarnwick::images {

// A bilingual template, filled in the language of this moment.
template <class... A>
std::string with_text(std::string_view german, std::string_view english, A&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<A>(args)...);
}

inline std::string image_too_large() {
  return lib::lang_text("Das Bild ist zu groß (höchstens 15 MiB).", "The image is too large (at most 15 MiB).");
}

}  // namespace zarnwick::images
