/*
 * Checks which font names count as Nerd Fonts, by the long words or by a short ending.
 */
#include <gtest/gtest.h>

#include "packages/package_names.hpp"

namespace zarnwick::packages {
namespace {

TEST(IsNerdFontName, Table) {
  struct Case {
    const char* name;
    bool expected;
  };
  // The long form matches in any case and also without spaces, while the short endings need
  // capitals. "N" and the empty name are shorter than any ending.
  const Case cases[] = {
      {"Hack Nerd Font", true},
      {"JetBrainsMono Nerd Font Mono", true},
      {"HACK NERD FONT", true},
      {"JetBrainsMonoNerdFont Bold", true},
      {"Hack NF", true},
      {"HackNF", true},
      {"Hack NFM", true},
      {"Hack NFP", true},
      {"Hack nf", false},
      {"Hack Nf", false},
      {"HackNFM", false},  // NFM and NFP count only after a space
      {"Hack", false},
      {"N", false},
      {"", false},
      {"NF", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_nerd_font_name(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace zarnwick::packages
