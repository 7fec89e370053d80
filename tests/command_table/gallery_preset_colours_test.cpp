// Every gallery preset loaded with the calls the page makes for it (the page's golden log) and
// applied for kitty: the written cursor can be seen on the written background (3:1 at least),
// and a light preset's ANSI colours are those of a light built-in palette, not the dark default's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "commands/call.hpp"
#include "support/gallery_colours.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::commands::test {
namespace {

namespace fs = std::filesystem;

// "name #rrggbb" lines of kitty's colour settings in the file the apply wrote.
std::map<std::string, std::string> kitty_colours(const fs::path& file) {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  const std::regex line(R"(^\s*(cursor|background|color\d+)\s+(#[0-9a-fA-F]{6})\s*$)");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) out[m[1].str()] = m[2].str();
  }
  return out;
}

class GalleryPresetColours : public CommandTest {};

TEST_F(GalleryPresetColours, CursorVisibleAndLightPresetsTakeALightPalette) {
  const Json golden = zarnwick::test::golden_preset_calls();
  ASSERT_TRUE(golden.is_object());
  const auto palettes = zarnwick::test::light_palette_ansi();
  ASSERT_FALSE(palettes.empty());
  int presets = 0, light_presets = 0;
  for (const auto& [preset, calls] : golden.items()) {
    if (preset == "no-such-look") continue;
    SCOPED_TRACE(preset);
    ++presets;
    zarnwick::test::TempHome home;
    home.set_env("SHELL", "/usr/bin/bash");
    system::testing::reset_scan_cache();
    std::string bg;
    for (const Json& c : calls) {
      if (c["cmd"] == "v2_load_preset") bg = c["args"]["bgHex"];
      const auto answer = call(c["cmd"].get<std::string>(), c.contains("args") ? c["args"] : Json::object());
      ASSERT_TRUE(answer->ok) << c["cmd"] << " " << answer->value.dump();
    }
    const auto applied = call("v2_apply_draft", Json{{"terminalId", "kitty"}, {"applyAll", false}});
    ASSERT_TRUE(applied->ok) << applied->value.dump();

    const auto written = kitty_colours(home.config() / "kitty/zarnwick.conf");
    ASSERT_EQ(written.count("background"), 1u);
    EXPECT_EQ(written.at("background"), bg);
    ASSERT_EQ(written.count("cursor"), 1u);
    EXPECT_GE(workbench::draft::contrast_ratio(zarnwick::test::hex_colour(written.at("cursor")), zarnwick::test::hex_colour(bg)), 3.0)
        << "cursor " << written.at("cursor") << " on " << bg;
    if (!zarnwick::test::light_background(zarnwick::test::hex_colour(bg))) continue;
    ++light_presets;
    std::vector<std::string> ansi;
    for (int i = 0; i < 16; ++i) ansi.push_back(written.count("color" + std::to_string(i)) ? written.at("color" + std::to_string(i)) : "");
    EXPECT_NE(std::find(palettes.begin(), palettes.end(), ansi), palettes.end()) << "ANSI colours of no light palette";
  }
  EXPECT_EQ(presets, 9);
  EXPECT_EQ(light_presets, 3);
}

}  // namespace
}  // namespace zarnwick::commands::test
