#pragma once
// Pasted character art into logo lines the design accepts, with a note for every change.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"

namespace zarnwick::foundation {

struct PastedArtNote {
  std::string kind;
  std::string detail;
  bool operator==(const PastedArtNote&) const = default;
};

struct PastedArtReport {
  std::vector<std::string> lines;
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<PastedArtNote> notes;
};

// Refusals are invalid_input errors in the language of this moment.
lib::Result<PastedArtReport> normalize_pasted_art(std::string_view text);

// Carriage returns as line ends: "\r\n" and a lone "\r" both become "\n".
std::string unify_line_ends(std::string_view text);

}  // namespace zarnwick::foundation
