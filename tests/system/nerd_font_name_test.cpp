/*
 * Checks which font family names count as Nerd Fonts and how such a name is reduced to a key that
 * it shares with its base font.
 */
#include <gtest/gtest.h>

#include "system/package_names.hpp"

namespace zarnwick::system {
namespace {

TEST(IsNerdFontName, Table) {
  struct Case {
    const char* name;
    bool expected;
  };
  // The words "Nerd Font" match in any case and with or without the space, but the short NF must
  // be in capitals.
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

TEST(NerdFontBaseName, MakesANerdFontComparableWithItsBaseFont) {
  // The key is lower case without spaces and ends where "Nerd Font" begins, so a trailing Mono or
  // Propo goes too.
  const std::pair<const char*, const char*> cases[] = {
      {"JetBrainsMono Nerd Font", "jetbrainsmono"},
      {"JetBrains Mono", "jetbrainsmono"},
      {"FiraCode NerdFont Mono", "firacode"},
      {"  Hack  Nerd Font Propo ", "hack"},
      {"Iosevka", "iosevka"},
      {"Nerd Font", ""},
  };
  for (const auto& [family, expected] : cases) EXPECT_EQ(nerd_font_base_name(family), expected) << family;
}

}  // namespace
}  // namespace zarnwick::system
