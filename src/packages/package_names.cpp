#include "packages/package_names.hpp"

#include <string>

namespace zarnwick::packages {

bool is_nerd_font_name(std::string_view family) {
  if (family.size() < 2) return false;
  // ASCII lower case is enough: no other letter lowers into "nerd font".
  std::string lower(family);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find("nerd font") != std::string::npos || lower.find("nerdfont") != std::string::npos)
    return true;
  return family.ends_with("NF") || family.ends_with(" NFM") || family.ends_with(" NFP");
}

}  // namespace zarnwick::packages
