// The gallery presets: order, the six segment colours each, and the written form.
#include "design/presets/gallery.hpp"

#include <gtest/gtest.h>

#include <ranges>

#include "lib/lang_guard.hpp"

namespace zarnwick::design::presets {
namespace {

TEST(GalleryPresets, NineInTableOrderTheSameInBothLanguages) {
  // The lambda limits the German setting to this one call. Its scope object is gone before the
  // English one is made, so the two never overlap.
  const auto german = [] {
    test::LanguageScope lang(false);
    return catalog_gallery_presets();
  }();
  test::LanguageScope lang(true);
  const auto presets = catalog_gallery_presets();
  // The texts do not follow the language at all, which is why the English list still holds
  // "ausführlich" and "(Hell)" below.
  EXPECT_EQ(presets, german);
  EXPECT_EQ(presets, catalog_gallery_presets());
  std::vector<std::string> ids;
  for (const auto& p : presets) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"nordic-ember", "tokyo-slate", "gruv-amber", "mint-void", "catppuccin-mocha",
                                           "catppuccin-latte", "solarized-light", "warm-paper", "retro-crt-amber"}));
  for (const auto& p : presets) {
    std::vector<std::string> keys;
    const auto written = catalog_preset_to_json(p);
    for (const auto& [k, v] : written["seg_colors"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"dir", "git", "rust", "status", "time", "user"})) << p.id;
    EXPECT_TRUE(p.show_logo && p.show_sysinfo);
    const bool gruv = p.id == "gruv-amber";
    // Comparing two truth values checks both directions: gruv-amber must have four segments, and
    // no other preset may. The following lines work the same way, so a new preset with an
    // underline cursor or a size of 15 would fail here.
    EXPECT_EQ(p.segments.size() == 4, gruv) << p.id;
    EXPECT_EQ(p.cursor_style == "underline", gruv) << p.id;
    EXPECT_EQ(p.font_size == 15.0f, gruv) << p.id;
    EXPECT_EQ(p.font_size == 13.5f, p.id == "catppuccin-mocha") << p.id;
    EXPECT_EQ(p.segments.front() != "user", p.id == "tokyo-slate" || p.id == "catppuccin-mocha") << p.id;
    EXPECT_EQ(p.font.find('{'), std::string::npos);
  }
  // Indexes 2 and 6 are gruv-amber and solarized-light in the order checked above.
  EXPECT_EQ(presets[2].sysinfo_style, "ausführlich");
  EXPECT_EQ(presets[6].name, "Solarized Light (Hell)");
}

TEST(GalleryPresets, WrittenForm) {
  // The top-level keys keep a fixed order that is not alphabetical, while the segment colours are
  // sorted. Colours are written for all six segments, although this preset shows only three.
  EXPECT_EQ(catalog_preset_to_json(catalog_gallery_presets().at(4)).dump(),
            R"({"id":"catppuccin-mocha","name":"Catppuccin Mocha","terminal":"Kitty","bg":"#1e1e2e","fg":"#cdd6f4",)"
            R"("accent":"#cba6f7","logo_color":"#cba6f7","sysinfo_color":"#b4befe","seg_colors":{"dir":"#b4befe",)"
            R"("git":"#cba6f7","rust":"#f38ba8","status":"#fab387","time":"#94e2d5","user":"#a6e3a1"},)"
            R"("segments":["dir","git","status"],"font":"'JetBrains Mono', ui-monospace, monospace","font_size":13.5,)"
            R"("cursor_style":"beam","show_logo":true,"logo_style":"distro","show_sysinfo":true,)"
            R"("sysinfo_style":"standard","demo_cmd":"fastfetch --logo CachyOS"})");
}

TEST(SegmentColorMap, SortsByIdBytes) {
  // Byte order puts capitals first, so "Disk" comes before "dir". Then "dir" comes before "disk",
  // because they differ at the third byte and r is lower than s.
  const std::pair<std::string_view, std::string_view> pairs[] = {{"user", "#1"}, {"Disk", "#2"}, {"disk", "#3"}, {"dir", "#4"}};
  const auto map = segment_color_map(pairs);
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Disk", "dir", "disk", "user"}));
}

}  // namespace
}  // namespace zarnwick::design::presets
