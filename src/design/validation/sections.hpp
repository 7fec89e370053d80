#pragma once
// Checks of the single sections of a design, each giving the findings for one value in a fixed
// order. Paths are those of the global section; overrides report under the same paths.
#include "design/logo/logo.hpp"
#include "design/model/color.hpp"
#include "design/model/prompt.hpp"
#include "design/model/terminal_look.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "design/validation/issue.hpp"

namespace zarnwick::design::validation {

Issues validate_palette(const model::SemanticColorPalette& palette);
Issues validate_font(const model::FontModel& font);
Issues validate_transparency(const model::TransparencyModel& transparency);
Issues validate_effects(const model::EffectModel& effects);
Issues validate_animation(const logo::AnimationModel& animation);
// The logo section's own rows (not the rule that an image logo stands in for missing art).
Issues validate_logo(const logo::LogoModel& logo);
// The prompt's preset and module names; the layout is checked by validate_prompt_layout.
Issues validate_prompt_section(const model::PromptModel& prompt);
// The fastfetch logo, logo colour and module names; the layout by validate_fetch_layout.
Issues validate_fastfetch_section(const sysinfo::FastfetchModel& fastfetch);
Issues validate_situation_styles(const model::SituationStyles& styles);

// Appends `more` to `issues`, keeping their order.
void append(Issues& issues, Issues more);

}  // namespace zarnwick::design::validation
