/*
 * Recognises Nerd Font family names and reduces them to a key for comparison, by searching an
 * ASCII lower-cased copy.
 */
#include "system/package_names.hpp"

#include <string>

#include "system/text/text.hpp"

namespace zarnwick::system {

bool is_nerd_font_name(std::string_view family) {
  if (family.size() < 2) return false;
  // ASCII lower case is enough: no other letter lowers into "nerd font".
  const std::string lower = system::text::ascii_lower(family);
  if (lower.find("nerd font") != std::string::npos || lower.find("nerdfont") != std::string::npos)
    return true;
  // Tested on the original spelling, because the lower-cased copy would lose the capitals that
  // mark these endings.
  return family.ends_with("NF") || family.ends_with(" NFM") || family.ends_with(" NFP");
}

std::string nerd_font_base_name(std::string_view family) {
  std::string lower = system::text::ascii_lower(family);
  std::size_t cut = lower.find("nerd font");
  // Tried only when the spaced spelling is absent. "JetBrainsMono Nerd Font" is cut at 14 and
  // becomes "jetbrainsmono".
  if (cut == std::string::npos) cut = lower.find("nerdfont");
  if (cut != std::string::npos) lower.resize(cut);
  std::string out;
  for (char c : system::text::trim(lower))
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace zarnwick::system
