#pragma once
// The self-update's refusals: validation failed, worded in the language of the moment.
#include <fmt/format.h>

#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::update {

inline lib::Unexpected refused(std::string_view german, std::string_view english) {
  return lib::Unexpected(lib::AppError::validation_failed(lib::lang_text(german, english)));
}

// The template's "{}" filled with `detail`.
inline lib::Unexpected refused_with(std::string_view german, std::string_view english, std::string_view detail) {
  return lib::Unexpected(
      lib::AppError::validation_failed(fmt::format(fmt::runtime(lib::lang_text(german, english)), detail)));
}

}  // namespace zarnwick::update
