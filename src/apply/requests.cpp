/*
 * Copies the prompt and fetch layouts out of a draft, replaces palette references in the copies
 * and returns them with the notes gathered on the way. Both builders take the same path: set the
 * tool's id, return without a layout if there is nothing to apply or the capability is missing,
 * then resolve colours and move the copy into the request. The draft is const throughout, so it
 * keeps its references and later palette changes still reach it.
 */
#include "apply/requests.hpp"

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/generate_rows.hpp"

#include "apply/settings.hpp"
#include "design/store/draft.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply {

using design::model::ColorRef;
using design::model::ColorValue;
using design::model::PaletteRole;
using design::model::SemanticColorPalette;

namespace {

// An empty optional stays empty and a concrete colour is left alone. role points into the variant
// that colour holds, so the lookup has to finish before the assignment overwrites it, as it does
// here.
void resolve(std::optional<ColorValue>& colour, const SemanticColorPalette& palette) {
  if (colour)
    if (const auto* role = std::get_if<PaletteRole>(&*colour)) colour = workbench::draft::resolve_palette_role(palette, *role);
}
void resolve(ColorRef& colour, const SemanticColorPalette& palette) {
  if (const auto* role = std::get_if<PaletteRole>(&colour)) colour = workbench::draft::resolve_palette_role(palette, *role);
}
void resolve(std::optional<ColorRef>& colour, const SemanticColorPalette& palette) {
  if (colour) resolve(*colour, palette);
}

}  // namespace

PromptRequestWithNotes build_prompt_request(const design::document::DesignModel& draft,
                                            const std::vector<FeatureSupport>& caps) {
  PromptRequestWithNotes out;
  out.request.prompt_type = "starship";
  const auto& prompt = draft.global.prompt;
  // Another prompt type or a missing layout is no failure, so this return leaves no note, unlike
  // the capability check after it.
  if (prompt.prompt_type != design::model::PromptType::Starship || !prompt.layout) return out;
  if (!require_capability(caps, "prompt.starship", "prompt.layout", false, out.notes)) return out;
  auto layout = *prompt.layout;
  for (auto& line : layout.lines)
    for (auto& item : line) {
      resolve(item.fg, draft.global.palette);
      resolve(item.bg, draft.global.palette);
    }
  workbench::draft::apply_accent_to_segments(layout, draft.global.palette);
  out.request.layout = std::move(layout);
  if (prompt.add_newline) out.request.add_newline = prompt.add_newline;
  return out;
}

SysinfoRequestWithNotes render_fastfetch_section(const design::document::DesignModel& draft,
                                                 const std::vector<FeatureSupport>& caps) {
  SysinfoRequestWithNotes out;
  out.request.tool_id = "fastfetch";
  const auto& fetch = draft.global.fastfetch;
  const auto mode = draft.global.logo.mode;
  // A logo alone is reason enough to go on: without a layout of its own the draft gets a default
  // one to carry the logo.
  if (!fetch.layout && mode == design::logo::LogoMode::Off) return out;
  design::sysinfo::FetchLayout layout = fetch.layout ? *fetch.layout : design::sysinfo::FetchLayout{};
  if (!require_capability(caps, "sysinfo.fastfetch", "fastfetch.layout", false, out.notes)) return out;
  const auto& palette = draft.global.palette;
  for (auto& item : layout.items) {
    resolve(item.key_color, palette);
    resolve(item.value_color, palette);
  }
  if (auto* custom = std::get_if<design::sysinfo::FetchLogoCustom>(&layout.logo)) {
    resolve(custom->color, palette);
    resolve(custom->gradient_to, palette);
    for (auto& colour : custom->line_colors) resolve(colour, palette);
  }
  // An image set in the layout itself wins, and the draft's logo mode is then not consulted.
  if (auto* image = std::get_if<design::sysinfo::FetchLogoImage>(&layout.logo)) {
    image->path = resolve_logo_source(image->path);
  } else if (mode != design::logo::LogoMode::Off) {
    // Only the Generated mode asks for the capability; for other modes the short circuit skips the
    // call and with it the note.
    const bool allowed = mode != design::logo::LogoMode::Generated ||
                         require_capability(caps, "logo.ascii_generator", "logo", false, out.notes);
    // A logo that cannot be carried over leaves the layout as it was.
    if (allowed) adapters::fastfetch::resolve_fetch_logo(layout, draft.global.logo);
  }
  out.request.layout = std::move(layout);
  // Box titles are filled by the columns of the terminal the draft is for.
  if (auto terminal = design::store::draft_target_terminal(draft))
    out.request.options[std::string(adapters::fastfetch::kTerminalOption)] = *terminal;
  return out;
}

}  // namespace zarnwick::apply
