// The default design preset, whole.
#include "design/presets/builtin.hpp"

#include <gtest/gtest.h>

#include "design/presets/palettes.hpp"
#include "design/validation/design.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::design::presets {
namespace {

TEST(BuiltinPresets, TheDefaultPresetFirst) {
  // The presets are built anew for each language, inside the scope of that setting. The id and
  // name must be the same both times; only the description follows the language.
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    const auto presets = builtin_presets();
    // Stops the test here when the list is empty, since presets[0] below would then read past its
    // end.
    ASSERT_EQ(presets.size(), 1u);
    const auto& p = presets[0];
    EXPECT_EQ(p.id, "preset-zarnwick-default");
    EXPECT_EQ(p.name, "Zarnwick Default");
    EXPECT_EQ(p.description, english ? "Balanced, modern design with a cool slate background, clear contrasts and Starship integration."
                                     : "Ausgewogenes, modernes Design mit kühlem Schiefer-Hintergrund, klaren Kontrasten und Starship-Integration.");
    // The embedded design repeats the description, id and name of its preset, so a change to one
    // must be made in the other too.
    EXPECT_EQ(p.design.description, p.description);
    EXPECT_EQ(p.design.id, p.id);
    EXPECT_EQ(p.design.name, p.name);
  }
  // This copies the design out of a temporary list. The reference g below points into that copy,
  // so it stays valid after the list is gone.
  const auto d = builtin_presets()[0].design;
  const auto& g = d.global;
  EXPECT_EQ(g.palette, default_preset_palette());
  EXPECT_EQ(g.palette.roles.size(), 27u);
  EXPECT_EQ(g.font.family, "JetBrainsMono Nerd Font");
  EXPECT_EQ(g.font.size, 13.0f);
  EXPECT_EQ(g.font.fallbacks, std::vector<std::string>{"monospace"});
  EXPECT_EQ(g.cursor, (model::CursorModel{model::CursorShape::Beam, true, std::nullopt, false}));
  EXPECT_EQ(g.prompt.modules, (std::vector<std::string>{"directory", "git_branch", "git_status", "character"}));
  EXPECT_EQ(g.prompt.transient, false);
  EXPECT_EQ(g.prompt.add_newline, true);
  ASSERT_TRUE(g.prompt.layout);
  const auto& l = *g.prompt.layout;
  ASSERT_EQ(l.lines.size(), 2u);
  // The two lines together hold the four modules listed above, in the same order: three on the
  // first line and the prompt character alone on the second. The git status has no symbol of its
  // own, which is not the same as an empty one.
  EXPECT_EQ(l.lines[0], (std::vector<model::LayoutItem>{preset_layout_item("directory", "dir "),
                                                        preset_layout_item("git_branch", "git "),
                                                        preset_layout_item("git_status", std::nullopt)}));
  EXPECT_EQ(l.lines[1], (std::vector<model::LayoutItem>{preset_layout_item("character", ">")}));
  EXPECT_EQ(l.separator, model::PromptSeparator::Rounded);
  EXPECT_EQ(l.padding, 1);
  EXPECT_EQ(l.success_symbol, ">");
  EXPECT_EQ(l.error_symbol, "x");
  EXPECT_EQ(l.format_policy, model::MergePolicy::Preserve);
  ASSERT_TRUE(g.fastfetch.layout);
  // Nine items make index 8 the last one, so the check below also pins which item ends the list.
  ASSERT_EQ(g.fastfetch.layout->items.size(), 9u);
  EXPECT_EQ(g.fastfetch.layout->items[8], sysinfo::new_fetch_item("memory"));
  EXPECT_EQ(g.fastfetch.layout->separator, ": ");
  EXPECT_EQ(g.fastfetch.layout->default_bar, sysinfo::BarMode::Number);
  EXPECT_TRUE(g.fastfetch.layout->tree_prefixes);
  EXPECT_EQ(g.fastfetch.layout->modules_policy, model::MergePolicy::Replace);
  EXPECT_EQ(g.logo.text, "MRV");
  EXPECT_EQ(g.logo.mode, logo::LogoMode::Generated);
  EXPECT_EQ(g.logo.color_override, (model::ColorRgb{110, 152, 200}));
  EXPECT_EQ(g.logo.gradient_to, (model::ColorRgb{139, 176, 158}));
  EXPECT_EQ(g.animation.animation_type, logo::AnimationType::Waves);
  EXPECT_EQ(g.animation.repetitions, 1u);
  EXPECT_TRUE(g.animation.show_sysinfo);
  EXPECT_TRUE(d.terminal_assignments.empty());
  EXPECT_TRUE(d.extra.empty());
  // Stored in its shortest 32-bit form, and valid.
  std::string text;
  ASSERT_TRUE(document::write_design_json(d, text));
  // The nearest float to 0.96 would print as about 0.95999998 if widened to a double. The comma in
  // the searched text makes sure the number ends after 0.96.
  EXPECT_NE(text.find("\"opacity\": 0.96,"), std::string::npos);
  EXPECT_FALSE(validation::has_errors(validation::validate_design(d)));
}

TEST(PresetLayoutItem, SymbolOnlyWhenGiven) {
  // Without a symbol the member stays unset and is not filled with the module name. The item is
  // switched on and its two other flags are off.
  auto item = preset_layout_item("time", std::nullopt);
  EXPECT_EQ(item.module, "time");
  EXPECT_EQ(item.symbol, std::nullopt);
  EXPECT_TRUE(item.enabled);
  EXPECT_FALSE(item.bold);
  EXPECT_FALSE(item.keep_native);
  EXPECT_EQ(preset_layout_item("time", "t ").symbol, "t ");
}

}  // namespace
}  // namespace zarnwick::design::presets
