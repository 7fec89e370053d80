/*
 * Resolves palette roles to concrete colours, fills in accent colours for the prompt and carries
 * out the commands that save draft colours. Each command gives edit_draft a step that parses the
 * input, one that changes the draft and one that builds the reply. A changed background first
 * rederives the ANSI colours and then has the palette's cursor checked against it, in that order.
 * The palette's role map and the two markers in draft.extra are the state these steps share.
 */
#include "workbench/draft/colors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "design/presets/palettes.hpp"
#include "lib/app_error.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::ansi_role;

// The casts keep the low eight bits of each shift: 0x388bfd gives 0x38, then 0x8b out of 0x388b,
// then 0xfd.
constexpr ColorRgb rgb(std::uint32_t hex) {
  return ColorRgb{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                  static_cast<std::uint8_t>(hex)};
}

// In role order.
constexpr std::array<ColorRgb, design::model::kPaletteRoleCount> kRoleDefaults{
    rgb(0x121212), rgb(0xdcdcdc), rgb(0x8b949e), rgb(0x388bfd), rgb(0xf85149), rgb(0x3fb950), rgb(0xd29922),
    rgb(0x121212), rgb(0xdcdcdc), rgb(0x06989a), rgb(0x75507b), rgb(0xdcdcdc), rgb(0x121212), rgb(0x2d3c5a),
    rgb(0xdcdcdc),
    // ANSI 0-15: pure black, then the Tango terminal colours.
    rgb(0x000000), rgb(0xcc0000), rgb(0x4e9a06), rgb(0xc4a000), rgb(0x3465a4), rgb(0x75507b), rgb(0x06989a),
    rgb(0xd3d7cf), rgb(0x555753), rgb(0xef2929), rgb(0x8ae234), rgb(0xfce94f), rgb(0x729fcf), rgb(0xad7fa8),
    rgb(0x34e2e2), rgb(0xeeeeec)};

// One fallback rule: when role has no colour of its own, it takes that of source, lightened if
// brightened is set. ANSI 0, 7 and 15 have no rule and go straight to the built-in default.
struct Derivation {
  PaletteRole role;
  PaletteRole source;
  bool brightened;
};
constexpr std::array<Derivation, 13> kDerivations{{
    {PaletteRole::Ansi1Red, PaletteRole::Error, false},
    {PaletteRole::Ansi2Green, PaletteRole::Success, false},
    {PaletteRole::Ansi3Yellow, PaletteRole::Warning, false},
    {PaletteRole::Ansi4Blue, PaletteRole::Accent, false},
    {PaletteRole::Ansi5Magenta, PaletteRole::Git, false},
    {PaletteRole::Ansi6Cyan, PaletteRole::Directory, false},
    {PaletteRole::Ansi8BrightBlack, PaletteRole::MutedText, false},
    {PaletteRole::Ansi9BrightRed, PaletteRole::Error, true},
    {PaletteRole::Ansi10BrightGreen, PaletteRole::Success, true},
    {PaletteRole::Ansi11BrightYellow, PaletteRole::Warning, true},
    {PaletteRole::Ansi12BrightBlue, PaletteRole::Accent, true},
    {PaletteRole::Ansi13BrightMagenta, PaletteRole::Git, true},
    {PaletteRole::Ansi14BrightCyan, PaletteRole::Directory, true},
}};

// The sixteen ANSI roles, then selection and muted text.
std::array<PaletteRole, 18> derived_role_set() {
  // derive_ansi_for_background uses this set both to copy colours in and to remove them again, so
  // a role added here takes part in the undo as well.
  std::array<PaletteRole, 18> out{};
  for (std::size_t i = 0; i < 16; ++i) out[i] = ansi_role(i);
  out[16] = PaletteRole::Selection;
  out[17] = PaletteRole::MutedText;
  return out;
}

// Moves the channel 30 % of the way to 255 in integers, with the 50 rounding to nearest: 56
// becomes 56 + 6020 / 100 = 116. 255 stays 255, so the result cannot overflow.
std::uint8_t brighten(std::uint8_t c) { return static_cast<std::uint8_t>(c + (30 * (255 - c) + 50) / 100); }

// Weighted brightness from 0 to 255, taken from the stored channel values without linearising
// them. The thresholds 150 and 140 below are on this scale, not on that of contrast_ratio.
double luminance(const ColorRgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr std::array<std::string_view, 6> kAccentModules{"username", "directory", "git_branch",
                                                         "time",     "status",    "rust"};

// Looks at the explicit roles alone, so a colour that exists just in the generated palette is
// reported as null.
Json hex_or_null(const DesignModel& draft, PaletteRole role) {
  auto hex = design::model::role_hex(draft.global.palette.roles, role);
  return hex ? Json(*hex) : Json(nullptr);
}

}  // namespace

Checked<ColorRgb> require_hex_color(std::string_view text) {
  // The length test comes first, so text[0] is not read on empty input. The digits are checked
  // here, before parsing, so the accepted form does not depend on what the parser would allow.
  bool ok = text.size() == 7 && text[0] == '#';
  for (std::size_t i = 1; ok && i < text.size(); ++i) ok = is_hex_digit(text[i]);
  if (ok)
    if (auto parsed = lib::parse_hex_color(text)) return ColorRgb{parsed->r, parsed->g, parsed->b};
  return std::unexpected(fmt::format(
      fmt::runtime(lib::lang_text("Ungültige Farbe „{}“ (erwartet #rrggbb)", "Invalid color '{}' (expected #rrggbb)")),
      text));
}

std::optional<ColorRgb> lookup_palette_role(const SemanticColorPalette& palette, PaletteRole role) {
  if (auto it = palette.roles.find(role); it != palette.roles.end()) return it->second;
  if (palette.generated)
    if (auto it = palette.generated->roles.find(role); it != palette.generated->roles.end()) return it->second;
  return std::nullopt;
}

// For example, #388bfd has a brightness of about 127 and gets the light text, while #d29922 has
// about 156 and gets the dark one.
ColorRgb filled_segment_text_color(ColorRgb background) {
  return luminance(background) > 150 ? rgb(0x11141a) : rgb(0xeeeeee);
}

// The role's enum value is the index, so the table must follow the enum's order. An entry left out
// at the end would not stop the build; it would be value-initialised.
ColorRgb default_role_color(PaletteRole role) { return kRoleDefaults[static_cast<std::size_t>(role)]; }

// With Error set to #f85149, an unset bright red becomes #fa8580. If Error is neither set nor
// generated, the search stops and bright red gets its own default, #ef2929, not a colour derived
// from Error's default.
ColorRgb resolve_palette_role(const SemanticColorPalette& palette, PaletteRole role) {
  if (auto own = lookup_palette_role(palette, role)) return *own;
  for (const Derivation& d : kDerivations) {
    if (d.role != role) continue;
    auto source = lookup_palette_role(palette, d.source);
    if (!source) break;
    if (!d.brightened) return *source;
    return ColorRgb{brighten(source->r), brighten(source->g), brighten(source->b)};
  }
  return default_role_color(role);
}

void apply_accent_to_segments(design::model::StarshipLayout& layout, const SemanticColorPalette& palette) {
  auto it = palette.roles.find(PaletteRole::Accent);
  if (it == palette.roles.end()) return;
  const ColorRgb accent = it->second;
  const ColorRgb text = filled_segment_text_color(accent);
  const bool filled = layout.separator != design::model::PromptSeparator::None;
  for (auto& line : layout.lines)
    for (auto& item : line) {
      // Items that keep their native look or already have a text colour are left alone, so a
      // second run does not recolour what the first one filled in.
      if (item.keep_native || item.fg) continue;
      if (item.module == "character") {
        item.fg = accent;
        continue;
      }
      bool accent_module = false;
      for (auto m : kAccentModules) accent_module |= item.module == m;
      // Tested after the character item, which takes the accent as text colour even when it has a
      // background of its own.
      if (!accent_module || item.bg) continue;
      if (filled) {
        item.bg = accent;
        item.fg = text;
      } else {
        item.fg = accent;
      }
    }
}

std::optional<std::string> prompt_symbol_color(const DesignModel& design) {
  if (!design.global.prompt.layout) return std::nullopt;
  design::model::StarshipLayout layout = *design.global.prompt.layout;
  apply_accent_to_segments(layout, design.global.palette);
  for (const auto& line : layout.lines)
    for (const design::model::LayoutItem& item : line) {
      if (item.module != workbench::live::kCharacterModule || item.keep_native) continue;
      // The first matching item decides: if it has no text colour even after the accent step,
      // later character items are not tried.
      if (!item.fg) return std::nullopt;
      if (const auto* rgb = std::get_if<ColorRgb>(&*item.fg)) return design::model::format_hex(*rgb);
      return design::model::format_hex(
          resolve_palette_role(design.global.palette, std::get<PaletteRole>(*item.fg)));
    }
  return std::nullopt;
}

double contrast_ratio(ColorRgb a, ColorRgb b) {
  const auto relative = [](ColorRgb c) {
    const auto channel = [](std::uint8_t v) {
      const double x = v / 255.0;
      return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  const double la = relative(a), lb = relative(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void keep_cursor_visible(DesignModel& draft) {
  auto& roles = draft.global.palette.roles;
  const auto background = lookup_palette_role(draft.global.palette, PaletteRole::Background);
  const auto cursor = roles.find(PaletteRole::Cursor);
  // Nothing changes without a known background or an explicit cursor role; a cursor that comes
  // from the generated palette is not rewritten.
  if (!background || cursor == roles.end() || contrast_ratio(cursor->second, *background) >= kMinCursorContrast) return;
  // The foreground is made to be read on this background; failing that, black or white.
  ColorRgb visible = resolve_palette_role(draft.global.palette, PaletteRole::Foreground);
  // The contrasts of black and of white with one background multiply to 21, so the better of the
  // two is at least about 4.6 and clears the minimum of 3.
  if (contrast_ratio(visible, *background) < kMinCursorContrast)
    visible = contrast_ratio(rgb(0x000000), *background) > contrast_ratio(rgb(0xffffff), *background) ? rgb(0x000000)
                                                                                                     : rgb(0xffffff);
  cursor->second = visible;
}

bool marker_is_true(const DesignModel& draft, std::string_view key) {
  return workbench::live::markers::flag(draft.extra, key);
}

void derive_ansi_for_background(DesignModel& draft, ColorRgb background) {
  const auto palettes = design::presets::builtin_palettes();
  const design::presets::PalettePreset* source = nullptr;
  // The loop variable must stay a reference, since source keeps pointing into palettes after the
  // loop.
  for (const auto& p : palettes) {
    auto bg = p.roles.find(PaletteRole::Background);
    if (bg != p.roles.end() && bg->second == background) {
      source = &p;
      break;
    }
  }
  if (source == nullptr && luminance(background) > 140)
    for (const auto& p : palettes)
      if (p.id == "catppuccin-latte") {
        source = &p;
        break;
      }
  auto& roles = draft.global.palette.roles;
  if (source != nullptr) {
    // Roles the source palette lacks keep the colour the draft already had.
    for (PaletteRole role : derived_role_set())
      if (auto it = source->roles.find(role); it != source->roles.end()) roles[role] = it->second;
    draft.extra[std::string(kAutoAnsiMarker)] = true;
    return;
  }
  // The marker's presence shows that an earlier call filled these roles. Without it they are kept,
  // as they did not come from a built-in palette.
  if (draft.extra.erase(std::string(kAutoAnsiMarker)) > 0)
    for (PaletteRole role : derived_role_set()) roles.erase(role);
}

commands::Outcome v2_save_draft_colors(const commands::Args& args) {
  struct Colors {
    std::optional<ColorRgb> bg, fg;
  };
  const auto bg_text = args.opt_text("bgHex");
  const auto fg_text = args.opt_text("fgHex");
  EditTarget target{.terminal_id = args.text("terminalId"), .before_terminal = [&]() -> std::optional<std::string> {
                      if (bg_text || fg_text) return std::nullopt;
                      return lib::lang_text("Mindestens eine Farbe (Hintergrund oder Vordergrund) angeben",
                                            "Give at least one color (background or foreground)");
                    }};
  return edit_draft(
      target,
      [&](const std::string&) -> Checked<Colors> {
        Colors c;
        // Both colours pass the same check, background first, and the first bad one ends the
        // command. Parsing into Colors, apart from the change step, means a bad foreground cannot
        // leave a new background behind.
        for (auto [text, out] : {std::pair{&bg_text, &c.bg}, std::pair{&fg_text, &c.fg}}) {
          if (!*text) continue;
          auto colour = require_hex_color(**text);
          if (!colour) return std::unexpected(colour.error());
          *out = *colour;
        }
        return c;
      },
      [](DesignModel& draft, const Colors& c, const std::string&) {
        auto& roles = draft.global.palette.roles;
        if (c.bg) {
          auto old = roles.find(PaletteRole::Background);
          // Must be worked out before the assignment below overwrites the old value. Saving the
          // same background again leaves the ANSI colours alone, as does the manual marker.
          const bool changed = old == roles.end() || old->second != *c.bg;
          roles[PaletteRole::Background] = *c.bg;
          if (changed && !marker_is_true(draft, kAnsiManualMarker)) derive_ansi_for_background(draft, *c.bg);
        }
        if (c.fg) roles[PaletteRole::Foreground] = *c.fg;
        // Runs last because it measures against the new background and may take over the new
        // foreground.
        keep_cursor_visible(draft);
      },
      [](const DesignModel& saved, const Colors&, const std::string& terminal) {
        Json reply = Json::object();
        reply["terminal_id"] = terminal;
        reply["bg_hex"] = hex_or_null(saved, PaletteRole::Background);
        reply["fg_hex"] = hex_or_null(saved, PaletteRole::Foreground);
        reply["draft_dirty"] = true;
        return reply;
      });
}

commands::Outcome v2_save_draft_cursor_color(const commands::Args& args) {
  const auto hex = args.opt_text("hex");
  return edit_draft(
      EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<std::optional<ColorRgb>> {
        // A missing or blank text clears the override. Spaces around a colour are accepted here,
        // unlike in v2_save_draft_colors, because the text is trimmed before the check.
        if (!hex) return std::optional<ColorRgb>();
        const std::string_view trimmed = lib::trim_unicode(*hex);
        if (trimmed.empty()) return std::optional<ColorRgb>();
        auto colour = require_hex_color(trimmed);
        if (!colour) return std::unexpected(colour.error());
        return std::optional<ColorRgb>(*colour);
      },
      [](DesignModel& draft, const std::optional<ColorRgb>& colour, const std::string&) {
        // The override is stored apart from the palette's Cursor role and is not adjusted for
        // contrast.
        draft.global.cursor.color_override = colour;
      },
      [](const DesignModel& saved, const std::optional<ColorRgb>&, const std::string&) {
        const auto& stored = saved.global.cursor.color_override;
        return stored ? Json(design::model::format_hex(*stored)) : Json(nullptr);
      });
}

}  // namespace zarnwick::workbench::draft
