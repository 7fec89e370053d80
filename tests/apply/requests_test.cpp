// The prompt and system-information requests: palette roles become colours, and the tool is
// left out when the draft or the machine does not want it.
#include "apply/requests.hpp"

#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "design/presets/builtin.hpp"
#include "design/presets/palettes.hpp"
#include "helpers.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
using design::model::ColorRgb;
using design::model::ColorValue;
using design::model::LayoutItem;
using design::model::PaletteRole;

// The capabilities of a machine that has both tools. Tests that need one to be missing pass a
// different list.
std::vector<FeatureSupport> prompt_caps() { return {supported("prompt.starship"), supported("sysinfo.fastfetch")}; }

// Crosses the eight palettes with two designs, the hand-made base and the first preset, and checks
// that no palette role is left in the built request.
TEST(BuildPromptRequest, EveryBuiltInPaletteAndPresetResolvesAllRoles) {
  test::TempHome home;
  auto adapter = adapters::make_starship_adapter({.config_path = home.config() / "starship.toml"});
  const auto presets = design::presets::builtin_presets();
  // presets.front() is used in the loop below, so an empty list must stop the test here.
  ASSERT_FALSE(presets.empty());
  const auto palettes = design::presets::builtin_palettes();
  // The count is pinned: adding or removing a built-in palette means changing this number.
  ASSERT_EQ(palettes.size(), 8u);
  DesignModel base = draft();
  base.global.prompt.layout.emplace();
  // Creates one empty line, which the loop below needs because it appends to lines[0].
  base.global.prompt.layout->lines = {{}};
  for (const char* module : {"username", "directory", "git_branch", "character"}) {
    LayoutItem item{.module = module};
    // Giving both foreground and background as roles means that every module of the base layout
    // has two colours to resolve.
    item.fg = ColorValue{PaletteRole::Accent};
    item.bg = ColorValue{PaletteRole::PromptBackground};
    base.global.prompt.layout->lines[0].push_back(item);
  }
  for (const auto& palette : palettes) {
    for (const auto& layout_source : {base, presets.front().design}) {
      DesignModel d = layout_source;
      // A preset may come without a prompt layout. It then borrows the one from base, so the
      // request always has a layout to check.
      if (!d.global.prompt.layout) d.global.prompt.layout = base.global.prompt.layout;
      d.global.palette.name = palette.name;
      d.global.palette.roles = palette.roles;
      auto built = build_prompt_request(d, prompt_caps());
      ASSERT_TRUE(built.request.layout) << palette.id;
      EXPECT_EQ(built.request.prompt_type, "starship");
      // The adapter serves as a second judge: an empty result means it has no objection to the
      // request.
      EXPECT_TRUE(adapter->prompt_validate(built.request).empty()) << palette.id;
      for (const auto& line : built.request.layout->lines)
        for (const auto& item : line) {
          // A colour may be absent, but one that is present must be plain RGB by now and no longer
          // a role.
          if (item.fg) { EXPECT_TRUE(std::holds_alternative<ColorRgb>(*item.fg)) << palette.id; }
          if (item.bg) { EXPECT_TRUE(std::holds_alternative<ColorRgb>(*item.bg)) << palette.id; }
        }
    }
  }
}

// One draft is altered step by step, so the later parts build on the earlier settings and their
// order matters.
TEST(BuildPromptRequest, SkipsAndNotes) {
  Language en(true);
  DesignModel d = draft();
  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{0x11, 0x22, 0x33};
  d.global.prompt.layout.emplace();
  LayoutItem coloured{.module = "directory"};
  coloured.fg = ColorValue{PaletteRole::Accent};
  LayoutItem fixed{.module = "git_branch"};
  fixed.fg = ColorValue{ColorRgb{1, 2, 3}};
  d.global.prompt.layout->lines = {{coloured, fixed}};
  d.global.prompt.add_newline = false;
  auto built = build_prompt_request(d, prompt_caps());
  ASSERT_TRUE(built.request.layout);
  // The role is replaced by the palette's accent, while the colour given directly as 1, 2, 3
  // passes through untouched.
  EXPECT_EQ(built.request.layout->lines[0][0].fg, ColorValue{ColorRgb(0x11, 0x22, 0x33)});
  EXPECT_EQ(built.request.layout->lines[0][1].fg, ColorValue{ColorRgb(1, 2, 3)});
  EXPECT_EQ(built.request.add_newline, false);
  EXPECT_TRUE(built.notes.empty());

  // The draft still wants the prompt but the machine lacks the capability, so the layout is
  // dropped and a note gives the reason.
  auto missing = build_prompt_request(d, {unsupported("prompt.starship")});
  EXPECT_FALSE(missing.request.layout);
  EXPECT_EQ(missing.notes, (Notes{{"prompt.layout", "capability 'prompt.starship' is not available on this system", false}}));

  // Here the capability is present and the draft itself declines the tool, so the layout is left
  // out without a note.
  d.global.prompt.prompt_type = design::model::PromptType::Native;
  auto native = build_prompt_request(d, prompt_caps());
  EXPECT_FALSE(native.request.layout);
  EXPECT_TRUE(native.notes.empty());
}

// Takes one draft through the logo modes and then gives it a layout of its own. Each step keeps
// what the previous ones set.
TEST(RenderFastfetchSection, LayoutLogoModeAndCapability) {
  Language en(true);
  DesignModel d = draft();
  // With neither a layout nor a logo in the draft, the request still names the tool but carries no
  // layout.
  auto none = render_fastfetch_section(d, prompt_caps());
  EXPECT_EQ(none.request.tool_id, "fastfetch");
  EXPECT_FALSE(none.request.layout);
  EXPECT_TRUE(none.notes.empty());

  d.global.logo.mode = design::logo::LogoMode::Distro;
  d.global.logo.distro = "debian";
  d.global.logo.manual_align = true;  // no height look-up
  auto distro = render_fastfetch_section(d, prompt_caps());
  ASSERT_TRUE(distro.request.layout);
  EXPECT_TRUE(distro.request.layout->items.empty());
  EXPECT_EQ(distro.request.layout->logo, design::sysinfo::FetchLogo{design::sysinfo::FetchLogoBuiltin{"debian"}})
      << "a default layout holding only the draft's logo";

  d.global.logo.mode = design::logo::LogoMode::Custom;
  d.global.logo.custom_art = {"/\\", "\\/"};
  auto custom = render_fastfetch_section(d, prompt_caps());
  ASSERT_TRUE(custom.request.layout);
  // get_if returns null when the logo is of another kind, so the pointer is checked before its
  // lines are read.
  const auto* art = std::get_if<design::sysinfo::FetchLogoCustom>(&custom.request.layout->logo);
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->lines, d.global.logo.custom_art);

  d.global.logo.mode = design::logo::LogoMode::Generated;
  // prompt_caps does not list the generator, so this yields a note. Unlike a missing fastfetch, it
  // does not cost the request its layout.
  auto generated = render_fastfetch_section(d, prompt_caps());
  ASSERT_TRUE(generated.request.layout);
  EXPECT_EQ(generated.notes, (Notes{{"logo", "capability 'logo.ascii_generator' is not available on this system", false}}));

  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{7, 8, 9};
  d.global.fastfetch.layout.emplace();
  design::sysinfo::FetchItem item{.module = "os"};
  // The two colours take different paths: the role becomes 7, 8, 9 from the palette, while the
  // native "blue" must come out as it went in.
  item.key_color = design::model::ColorRef{PaletteRole::Accent};
  item.value_color = design::model::ColorRef{design::model::NativeColor{"blue"}};
  d.global.fastfetch.layout->items = {item};
  d.global.logo.mode = design::logo::LogoMode::Off;
  auto resolved = render_fastfetch_section(d, prompt_caps());
  ASSERT_TRUE(resolved.request.layout);
  EXPECT_EQ(resolved.request.layout->items[0].key_color, design::model::ColorRef{ColorRgb(7, 8, 9)});
  EXPECT_EQ(resolved.request.layout->items[0].value_color, item.value_color);

  // Without any capability even a complete layout is dropped, and exactly one note is given.
  auto unavailable = render_fastfetch_section(d, {});
  EXPECT_FALSE(unavailable.request.layout);
  EXPECT_EQ(unavailable.notes.size(), 1u);
}

}  // namespace
}  // namespace zarnwick::apply
