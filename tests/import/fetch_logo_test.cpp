// Equality of fastfetch logo specifications, one alternative at a time.
#include <gtest/gtest.h>

#include "import/fetch_logo.hpp"

namespace zarnwick::import {
namespace {

using namespace design::sysinfo;
using design::model::ColorRgb;
using design::model::PaletteRole;

TEST(LogoSpecEquals, VariantByVariant) {
  const FetchLogoCustom custom{{"/\\", "\\/"}, ColorRgb{1, 2, 3}, std::nullopt, {PaletteRole::Accent}};
  auto changed = [&](auto edit) {
    FetchLogoCustom c = custom;
    edit(c);
    return FetchLogo(c);
  };
  struct Case {
    const char* name;
    FetchLogo a, b;
    bool equal;
  };
  const Case cases[] = {
      {"keep and keep", FetchLogoKeep{}, FetchLogoKeep{}, true},
      {"none and none", FetchLogoNone{}, FetchLogoNone{}, true},
      {"keep and none", FetchLogoKeep{}, FetchLogoNone{}, false},
      {"builtin by name", FetchLogoBuiltin{"debian"}, FetchLogoBuiltin{"debian"}, true},
      {"builtin other name", FetchLogoBuiltin{"debian"}, FetchLogoBuiltin{"Debian"}, false},
      {"builtin and keep", FetchLogoBuiltin{""}, FetchLogoKeep{}, false},
      {"custom equal", custom, custom, true},
      {"custom lines", custom, changed([](auto& c) { c.lines.push_back(""); }), false},
      {"custom colour", custom, changed([](auto& c) { c.color = ColorRgb{1, 2, 4}; }), false},
      {"custom colour as a role", custom, changed([](auto& c) { c.color = PaletteRole::Accent; }), false},
      {"custom gradient", custom, changed([](auto& c) { c.gradient_to = ColorRgb{}; }), false},
      {"custom line colours", custom, changed([](auto& c) { c.line_colors.clear(); }), false},
      {"image equal", FetchLogoImage{"/a.png", 20, "kitty"}, FetchLogoImage{"/a.png", 20, "kitty"}, true},
      {"image path", FetchLogoImage{"/a.png", 20, "kitty"}, FetchLogoImage{"/b.png", 20, "kitty"}, false},
      {"image width", FetchLogoImage{"/a.png", 20, "kitty"}, FetchLogoImage{"/a.png", std::nullopt, "kitty"}, false},
      {"image type", FetchLogoImage{"/a.png", 20, "kitty"}, FetchLogoImage{"/a.png", 20, "sixel"}, false},
      {"spin equal", FetchLogoSpin{3, -5, 90}, FetchLogoSpin{3, -5, 90}, true},
      {"spin speed", FetchLogoSpin{3, -5, 90}, FetchLogoSpin{4, -5, 90}, false},
      {"spin tilt", FetchLogoSpin{3, -5, 90}, FetchLogoSpin{3, 5, 90}, false},
      {"spin angle", FetchLogoSpin{3, -5, 90}, FetchLogoSpin{3, -5, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logo_spec_equals(c.a, c.b), c.equal);
    EXPECT_EQ(logo_spec_equals(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace zarnwick::import
