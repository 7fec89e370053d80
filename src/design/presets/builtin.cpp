/*
 * Builds the list of built-in presets, which holds one complete design. builtin_presets takes the
 * description in the message language, has default_preset_design fill the design section by
 * section, and then wraps the result with its id and name. Nothing is kept between calls.
 */
#include "design/presets/builtin.hpp"

#include "design/presets/palettes.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::design::presets {
namespace {

using document::FallbackPolicy;

document::DesignModel default_preset_design(std::string description) {
  document::DesignModel d;
  d.schema_version = document::kDesignSchemaVersion;
  d.id = "preset-zarnwick-default";
  d.name = "Zarnwick Default";
  d.description = std::move(description);
  d.capability_fallbacks = {FallbackPolicy::Skip, FallbackPolicy::Skip, FallbackPolicy::Skip, FallbackPolicy::Skip};

  auto& g = d.global;
  g.palette = default_preset_palette();

  g.font.family = "JetBrainsMono Nerd Font";
  g.font.size = 13.0f;
  g.font.fallbacks = {"monospace"};

  g.cursor.shape = model::CursorShape::Beam;
  g.cursor.blink = true;
  g.cursor.trail_enabled = false;

  g.prompt.prompt_type = model::PromptType::Starship;
  g.prompt.modules = {"directory", "git_branch", "git_status", "character"};
  g.prompt.transient = false;
  g.prompt.add_newline = true;
  model::StarshipLayout layout;
  // The two prompt lines hold the same four modules, in the same order, as g.prompt.modules above;
  // change both together. git_status is given no symbol, so preset_layout_item leaves that member
  // untouched.
  layout.lines = {
      {preset_layout_item("directory", "dir "), preset_layout_item("git_branch", "git "),
       preset_layout_item("git_status", std::nullopt)},
      {preset_layout_item("character", ">")},
  };
  layout.separator = model::PromptSeparator::Rounded;
  layout.padding = 1;
  layout.success_symbol = ">";
  layout.error_symbol = "x";
  layout.format_policy = model::MergePolicy::Preserve;
  layout.short_dir = false;
  g.prompt.layout = std::move(layout);

  g.fastfetch.modules = {"os", "host", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"};
  g.fastfetch.run_at_start = false;
  sysinfo::FetchLayout fetch;
  // The items are derived from the module list, so the nine modules and their layout items match
  // in number and order.
  for (const auto& module : g.fastfetch.modules) fetch.items.push_back(sysinfo::new_fetch_item(module));
  fetch.logo = sysinfo::FetchLogoKeep{};
  fetch.separator = ": ";
  fetch.default_bar = sysinfo::BarMode::Number;
  fetch.tree_prefixes = true;
  fetch.group_box = sysinfo::GroupBoxStyle::None;
  fetch.modules_policy = model::MergePolicy::Replace;
  g.fastfetch.layout = std::move(fetch);

  g.logo.text = "MRV";
  g.logo.style = logo::LogoStyle::Soft;
  // This and the gradient end repeat the accent and success colours of default_preset_palette as
  // literals, so a change of the palette has to be made here too.
  g.logo.color_override = preset_color("#6e98c8");
  g.logo.mode = logo::LogoMode::Generated;
  g.logo.gradient_to = preset_color("#8bb09e");

  g.animation.animation_type = logo::AnimationType::Waves;
  g.animation.speed = 1.0f;
  g.animation.repetitions = 1;
  g.animation.animate_logo = true;
  g.animation.show_sysinfo = true;

  g.transparency.opacity = 0.96f;
  g.transparency.blur = true;
  return d;
}

}  // namespace

model::LayoutItem preset_layout_item(std::string_view module, std::optional<std::string_view> symbol) {
  model::LayoutItem item;
  item.module = std::string(module);
  if (symbol) item.symbol = std::string(*symbol);
  item.enabled = true;
  item.bold = false;
  item.keep_native = false;
  return item;
}

std::vector<BuiltinPreset> builtin_presets() {
  std::string description = lib::lang_text(
      "Ausgewogenes, modernes Design mit kühlem Schiefer-Hintergrund, klaren Kontrasten und Starship-Integration.",
      "Balanced, modern design with a cool slate background, clear contrasts and Starship integration.");
  // Passed as a copy, since the text is needed again for the list entry.
  auto design = default_preset_design(description);
  std::vector<BuiltinPreset> out;
  // Braced initialisers are evaluated left to right, so id and name are copied out before the
  // design is moved from in the last place. Reordering the members would break that.
  out.push_back(BuiltinPreset{design.id, design.name, std::move(description), std::move(design)});
  return out;
}

}  // namespace zarnwick::design::presets
