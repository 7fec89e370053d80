/*
 * Checks the built-in colour palettes, from the table itself to the list sent as a command reply.
 * The table is checked for its size and for the rules that tie some roles to terminal colours, and
 * the default preset's palette is checked on its own. The two meet in the list: the first table
 * entry has no colours, so the list takes its background and foreground from the default preset's
 * palette. The list text is compared as a whole, and the command must return that same text.
 */
#include "design/presets/palettes.hpp"

#include <gtest/gtest.h>

#include "design/presets/commands.hpp"
#include "commands/spec.hpp"

namespace zarnwick::design::presets {
namespace {

using model::ColorRgb;
using model::PaletteRole;

// The closing bracket is included but the opening one is not, so the text can follow either "[" or
// the entry of the default palette. The j delimiter is needed because names such as "(Hell)" put a
// closing parenthesis right before a quote, which would end a plain raw string early.
constexpr std::string_view kSevenOwn =
    R"j({"id":"catppuccin-mocha","name":"Catppuccin Mocha","bg_hex":"#1e1e2e","fg_hex":"#cdd6f4"},)j"
    R"j({"id":"nord","name":"Nord","bg_hex":"#2e3440","fg_hex":"#d8dee9"},)j"
    R"j({"id":"gruvbox-dark","name":"Gruvbox Dark","bg_hex":"#282828","fg_hex":"#ebdbb2"},)j"
    R"j({"id":"catppuccin-latte","name":"Catppuccin Latte (Hell)","bg_hex":"#eff1f5","fg_hex":"#4c4f69"},)j"
    R"j({"id":"solarized-light","name":"Solarized Light (Hell)","bg_hex":"#fdf6e3","fg_hex":"#586e75"},)j"
    R"j({"id":"gruvbox-light","name":"Gruvbox Light (Hell)","bg_hex":"#fbf1c7","fg_hex":"#3c3836"},)j"
    R"j({"id":"dracula","name":"Dracula","bg_hex":"#282a36","fg_hex":"#f8f8f2"}])j";

TEST(BuiltinPalettes, TableShapeAndDerivedRoles) {
  const auto palettes = builtin_palettes();
  ASSERT_EQ(palettes.size(), 8u);
  EXPECT_EQ(palettes[0].id, "mirevane-default");
  EXPECT_EQ(palettes[0].name, "Zarnwick Standard");
  EXPECT_TRUE(palettes[0].roles.empty());
  // Starts at 1 because the first palette has no roles, and at() would throw on it.
  for (std::size_t i = 1; i < palettes.size(); ++i) {
    const auto& r = palettes[i].roles;
    SCOPED_TRACE(palettes[i].id);
    EXPECT_EQ(r.size(), 27u);
    for (auto unset : {PaletteRole::PromptBackground, PaletteRole::PromptForeground, PaletteRole::CursorText,
                       PaletteRole::SelectionForeground})
      EXPECT_FALSE(r.contains(unset));
    EXPECT_EQ(r.at(PaletteRole::Error), r.at(PaletteRole::Ansi1Red));
    EXPECT_EQ(r.at(PaletteRole::Success), r.at(PaletteRole::Ansi2Green));
    EXPECT_EQ(r.at(PaletteRole::Git), r.at(PaletteRole::Ansi5Magenta));
    EXPECT_EQ(r.at(PaletteRole::Directory), r.at(PaletteRole::Ansi6Cyan));
    // Dracula is the one palette whose warning colour is not its yellow: the warning is #ffb86c
    // and the yellow is #f1fa8c, as checked below.
    if (palettes[i].id != "dracula") EXPECT_EQ(r.at(PaletteRole::Warning), r.at(PaletteRole::Ansi3Yellow));
  }
  const auto& dracula = palettes[7].roles;
  EXPECT_EQ(dracula.at(PaletteRole::Warning), (ColorRgb{255, 184, 108}));
  EXPECT_EQ(dracula.at(PaletteRole::Ansi3Yellow), (ColorRgb{241, 250, 140}));
  // In this palette "bright white" is a dark colour, the same #3c3836 that the list gives as the
  // foreground of gruvbox-light.
  EXPECT_EQ(model::format_hex(palettes[6].roles.at(PaletteRole::Ansi15BrightWhite)), "#3c3836");
  EXPECT_EQ(model::format_hex(palettes[2].roles.at(PaletteRole::Ansi14BrightCyan)), "#8fbcbb");
  EXPECT_EQ(model::format_hex(palettes[4].roles.at(PaletteRole::Cursor)), "#dc8a78");
}

TEST(DefaultPresetPalette, ZarnwickSlate) {
  const auto p = default_preset_palette();
  EXPECT_EQ(p.name, "Zarnwick Slate");
  EXPECT_FALSE(p.generated.has_value());
  EXPECT_EQ(p.roles.size(), 27u);
  EXPECT_FALSE(p.roles.contains(PaletteRole::CursorText));
  EXPECT_EQ(palette_role_hex(p, PaletteRole::Background), "#12161e");
  EXPECT_EQ(palette_role_hex(p, PaletteRole::Selection), "#2b3648");
  EXPECT_EQ(palette_role_hex(p, PaletteRole::Ansi8BrightBlack), "#4c586b");
  // A role missing from the palette gives no value, not a substitute colour.
  EXPECT_EQ(palette_role_hex(p, PaletteRole::PromptForeground), std::nullopt);
}

TEST(PalettePresetList, FallbackColoursForTheDefaultPalette) {
  // The default entry shows #12161e, the background checked for the default preset's palette
  // above.
  EXPECT_EQ(serialize_palette_preset(list_palette_presets()),
            std::string(R"j([{"id":"mirevane-default","name":"Zarnwick Standard","bg_hex":"#12161e","fg_hex":"#dce3ec"},)j") +
                std::string(kSevenOwn));
  // Without a design preset the palette without colours of its own is left out.
  EXPECT_EQ(serialize_palette_preset(list_palette_presets(nullptr)), "[" + std::string(kSevenOwn));
  // A fallback lacking the foreground leaves it out too.
  model::SemanticColorPalette only_bg;
  // An entry needs both colours, so a background alone does not bring the default palette back and
  // seven entries remain.
  only_bg.roles[PaletteRole::Background] = {1, 2, 3};
  EXPECT_EQ(list_palette_presets(&only_bg).size(), 7u);
  EXPECT_EQ(serialize_palette_preset({}), "[]");
}

TEST(PalettePresetList, CommandReply) {
  const auto* row = commands::find_command("v2_list_palette_presets");
  ASSERT_NE(row, nullptr);
  // The table row must point at the function called below; otherwise the reply would be checked
  // for a handler that the command does not use.
  EXPECT_EQ(row->handler, &v2_list_palette_presets);
  EXPECT_EQ(row->kind, commands::CommandKind::Sync);
  auto reply = v2_list_palette_presets(commands::Args{});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(platform::json::write_compact(*reply), serialize_palette_preset(list_palette_presets()));
}

TEST(PresetColorDeathTest, InvalidBuiltInColourEndsTheProgram) {
  EXPECT_EQ(preset_color("#FFB86C"), (ColorRgb{255, 184, 108}));
  // The death check runs the call in a child process, so the test program itself goes on. Five
  // digits are too few for a colour.
  EXPECT_DEATH(preset_color("#12345"), "built-in preset color must be valid hex");
}

}  // namespace
}  // namespace zarnwick::design::presets
