/*
 * Edits the prompt part of the draft: which segments it shows, its options and separator, and its
 * colours. A change to the layout starts from what draft_prompt_or_live returns, or from a default
 * when there is no prompt, and the finished layout is moved into the draft as a whole. Filled and
 * plain layouts keep a segment's colour in different places, as background or as text, and the
 * loops over the items depend on that split. Markers in draft.extra record which settings were
 * made here, and the options reply reads them to tell a chosen value from one never set.
 */
#include "workbench/draft/prompt.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/dirty.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::ColorValue;
using design::model::PromptSeparator;
using design::model::StarshipLayout;
namespace markers = workbench::live::markers;

// A layout whose lines are all empty counts as no prompt, so v2_save_draft_prompt then builds a
// new one instead of using it as the base.
bool has_items(const StarshipLayout& layout) {
  return std::any_of(layout.lines.begin(), layout.lines.end(), [](const auto& line) { return !line.empty(); });
}

// The pointer leads into `v` and is null for an unset colour as well as for one that is not an RGB
// value. Copy the colour out before changing the field it points into.
const ColorRgb* explicit_colour(const std::optional<ColorValue>& v) {
  return v ? std::get_if<ColorRgb>(&*v) : nullptr;
}

// The colour the segment colour table reports for an item: the background of a filled layout,
// the text colour of a plain one, else the other.
std::optional<ColorRgb> shown_colour(const design::model::LayoutItem& item, bool filled) {
  // The other colour steps in only when the first is unset; a first colour that is set but not RGB
  // gives no result, whatever the other one is. With `filled` true, no background and the text
  // colour #3366cc, the answer is #3366cc.
  const auto& first = filled ? item.bg : item.fg;
  const auto& chosen = first ? first : (filled ? item.fg : item.bg);
  if (const ColorRgb* rgb = explicit_colour(chosen)) return *rgb;
  return std::nullopt;
}

void set_marker(DesignModel& draft, std::string_view key) { draft.extra[std::string(key)] = true; }

Json opt_bool_json(std::optional<bool> v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// The arrow styles have a short and a long spelling, so " Arrow " and "powerline_arrow" both give
// PowerlineArrow. An empty result means an unknown name and is not the same as the style None,
// which "none" stands for.
std::optional<PromptSeparator> parse_separator_name(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, PromptSeparator>, 8> kNames{{
      {"none", PromptSeparator::None},
      {"arrow", PromptSeparator::PowerlineArrow},
      {"powerline_arrow", PromptSeparator::PowerlineArrow},
      {"arrow_spaced", PromptSeparator::PowerlineArrowSpaced},
      {"powerline_arrow_spaced", PromptSeparator::PowerlineArrowSpaced},
      {"rounded", PromptSeparator::Rounded},
      {"slant", PromptSeparator::Slant},
      {"slant_spaced", PromptSeparator::SlantSpaced},
  }};
  const std::string name = system::text::unicode_lower(lib::trim_unicode(text));
  for (const auto& [n, style] : kNames)
    if (n == name) return style;
  return std::nullopt;
}

commands::Outcome v2_save_draft_prompt(const commands::Args& args) {
  const auto requested = args.text_list("segments");
  struct Saved {
    workbench::live::PromptBlocks blocks;
  };
  // Filled by the change step and read by the reply step, both through a reference, so the reply
  // describes the layout just made.
  Saved saved_blocks;
  return edit_draft(
      EditTarget::none(), [&](const std::string&) { return validate_prompt_blocks(requested); },
      [&](DesignModel& draft, const std::vector<std::string>&, const std::string&) -> Checked<void> {
        auto current = workbench::live::draft_prompt_or_live(draft);
        if (!current) return std::unexpected(current.error());
        std::optional<StarshipLayout> layout;
        if (*current && has_items(**current)) {
          // The same ids in the same order leave the layout as it is, with everything its items
          // carry. Only a real change of the list leads to a rebuild, which then gets the present
          // layout as its base.
          if (workbench::live::prompt_blocks_from_modules((*current)->lines).block_ids == requested) {
            layout = std::move(**current);
          } else {
            auto built = workbench::live::build_prompt_layout(*current, requested);
            if (!built) return std::unexpected(built.error());
            layout = std::move(*built);
          }
        } else {
          auto built = workbench::live::build_prompt_layout(std::nullopt, requested);
          if (!built) return std::unexpected(built.error());
          layout = std::move(*built);
        }
        // This call and the next read the layout's lines, so both must come before the layout is
        // moved into the draft.
        workbench::live::apply_prompt_edit_markers(layout->lines, draft.extra);
        // Taken from the finished layout and not from the request, so the reported ids and
        // protected modules match what is stored.
        saved_blocks.blocks = workbench::live::prompt_blocks_from_modules(layout->lines);
        draft.global.prompt.layout = std::move(layout);
        return {};
      },
      [&](const DesignModel&, const std::vector<std::string>&, const std::string&) {
        // Only the segment lists take part.
        workbench::live::DesignSummary draft_side, live_side;
        draft_side.segments = saved_blocks.blocks.block_ids;
        // Without a live prompt the live side keeps its default segments, and the draft is
        // compared with that.
        if (auto live = workbench::live::read_live_starship_prompt()) live_side.segments = live->segments;
        Json reply = Json::object();
        reply["segments"] = saved_blocks.blocks.block_ids;
        reply["protected_modules"] = saved_blocks.blocks.protected_modules;
        reply["draft_dirty"] = design_summaries_differ(live_side, draft_side);
        return reply;
      });
}

commands::Outcome v2_save_draft_prompt_options(const commands::Args& args) {
  const auto add_newline = args.opt_bool("addNewline");
  const auto transient = args.opt_bool("transient");
  const auto separator_text = args.opt_text("separator");
  return edit_draft(
      EditTarget::none(),
      [&](const std::string&) -> Checked<std::optional<PromptSeparator>> {
        // No separator given and the separator "none" are different: the first leaves the layout
        // alone, the second asks for a plain one.
        if (!separator_text) return std::optional<PromptSeparator>();
        auto style = parse_separator_name(*separator_text);
        if (!style) {
          const std::string shown = system::text::unicode_lower(lib::trim_unicode(*separator_text));
          return std::unexpected(lib::lang_text(fmt::format("Unbekannter Trennzeichen-Stil „{}“", shown),
                                                fmt::format("Unknown separator style '{}'", shown)));
        }
        return std::optional<PromptSeparator>(*style);
      },
      [&](DesignModel& draft, const std::optional<PromptSeparator>& style, const std::string&) -> Checked<void> {
        auto& prompt = draft.global.prompt;
        // Both options share one marker, so setting either makes the reply report both, with null
        // for the one that has no value.
        if (add_newline) {
          prompt.add_newline = *add_newline;
          set_marker(draft, markers::kPromptOptionsSet);
        }
        if (transient) {
          prompt.transient = *transient;
          set_marker(draft, markers::kPromptOptionsSet);
        }
        // The options are already in the draft at this point; the rest is for the separator alone.
        if (!style) return {};
        auto current = workbench::live::draft_prompt_or_live(draft);
        if (!current) return std::unexpected(current.error());
        // A missing prompt counts as None. Asking for "none" then ends at the next line, with no
        // layout created and no marker set.
        const PromptSeparator now = *current ? (*current)->separator : PromptSeparator::None;
        if (*style == now) return {};
        auto layout = workbench::live::draft_prompt_layout_or_default(draft);
        if (!layout) return std::unexpected(layout.error());
        // Every style but None counts as filled. Going from None to an arrow moves text colours
        // into the background, and going back reverses it; from arrow to rounded, items that have
        // a background keep their colours.
        const bool filled = *style != PromptSeparator::None;
        for (auto& line : layout->lines)
          for (auto& item : line) {
            if (!workbench::live::is_editor_item(item)) continue;
            item.keep_native = false;
            if (filled) {
              if (const ColorRgb* fg = explicit_colour(item.fg); fg && !item.bg) {
                // The copy is needed because `fg` points into item.fg, which is overwritten below.
                // A text colour of #3366cc becomes a #3366cc background, with a new text colour
                // worked out from it.
                const ColorRgb colour = *fg;
                item.bg = colour;
                item.fg = filled_segment_text_color(colour);
              }
            } else if (const ColorRgb* bg = explicit_colour(item.bg)) {
              // The background becomes the text colour again, replacing the text colour worked out
              // for the filled form. It has to be copied before the reset, since `bg` points into
              // the field being reset.
              item.fg = *bg;
              item.bg.reset();
            }
          }
        layout->format_policy = design::model::MergePolicy::Replace;
        layout->separator = *style;
        prompt.layout = std::move(*layout);
        // Lets the reply tell a chosen "none" from a separator that was never set, as the layout
        // holds None in both cases.
        set_marker(draft, markers::kSeparatorSet);
        return {};
      },
      [](const DesignModel& saved, const std::optional<PromptSeparator>&, const std::string&) {
        const bool options_set = markers::flag(saved.extra, markers::kPromptOptionsSet);
        const auto& prompt = saved.global.prompt;
        Json reply = Json::object();
        reply["add_newline"] = options_set ? opt_bool_json(prompt.add_newline) : Json(nullptr);
        reply["transient"] = options_set ? opt_bool_json(prompt.transient) : Json(nullptr);
        Json separator = nullptr;
        // None is reported by name only with its marker, any other style whenever the draft has a
        // layout. Otherwise the field is null.
        if (prompt.layout &&
            (prompt.layout->separator != PromptSeparator::None || markers::flag(saved.extra, markers::kSeparatorSet)))
          separator = std::string(design::model::enum_name(prompt.layout->separator));
        reply["separator"] = std::move(separator);
        return reply;
      });
}

commands::Outcome v2_save_draft_prompt_colors(const commands::Args& args) {
  const auto accent_text = args.opt_text("accentHex");
  auto entries = args.text_map("segColors");
  // Block ids that lead to the same module override one another in the check, so a fixed order
  // makes the outcome, and which error comes first, independent of how the entries arrive.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // A module is in `cleared` or in `coloured`, not in both: the check takes it out of one when it
  // enters it in the other, so the last entry in sorted order wins.
  struct Inputs {
    std::optional<ColorRgb> accent;
    std::set<std::string> cleared;              // modules
    std::map<std::string, ColorRgb> coloured;  // module → colour
  };
  return edit_draft(
      EditTarget::none(),
      [&](const std::string&) -> Checked<Inputs> {
        Inputs in;
        if (accent_text) {
          auto accent = require_hex_color(*accent_text);
          if (!accent) return std::unexpected(accent.error());
          in.accent = *accent;
        }
        for (const auto& [block, value] : entries) {
          auto module = workbench::live::prompt_module_for_block(block);
          if (!module)
            return std::unexpected(lib::lang_text(fmt::format("Unbekanntes Prompt-Segment „{}“", block),
                                                  fmt::format("Unknown prompt block '{}'", block)));
          // A blank value is a request to drop the segment's colour, so it must be caught before
          // require_hex_color gets it.
          if (lib::trim_unicode(value).empty()) {
            in.coloured.erase(std::string(*module));
            in.cleared.insert(std::string(*module));
            continue;
          }
          auto colour = require_hex_color(value);
          if (!colour) return std::unexpected(colour.error());
          in.cleared.erase(std::string(*module));
          in.coloured[std::string(*module)] = *colour;
        }
        return in;
      },
      [&](DesignModel& draft, const Inputs& in, const std::string&) -> Checked<void> {
        auto& roles = draft.global.palette.roles;
        if (in.accent) {
          // Has to be read before the accent is written. try_emplace keeps the first answer: if
          // there was no accent at the first edit, false stays recorded even though a second edit
          // finds one.
          const bool had_accent = roles.contains(design::model::PaletteRole::Accent);
          draft.extra.try_emplace(std::string(markers::kPromptAccentBefore), had_accent);
          roles[design::model::PaletteRole::Accent] = *in.accent;
          set_marker(draft, markers::kPromptAccentEdited);
        }
        // An accent without segment colours still goes on, because the character item has to
        // change with it.
        if (!in.accent && entries.empty()) return {};
        auto current = workbench::live::draft_prompt_or_live(draft);
        if (!current) return std::unexpected(current.error());
        StarshipLayout layout;
        if (*current) {
          layout = std::move(**current);
        } else {
          // Colours need items to sit on, so a draft with no prompt to start from gets the
          // segments user, dir and git.
          auto built = workbench::live::build_prompt_layout(std::nullopt, {"user", "dir", "git"});
          if (!built) return std::unexpected(built.error());
          layout = std::move(*built);
        }
        const bool filled = layout.separator != PromptSeparator::None;
        for (auto& line : layout.lines)
          for (auto& item : line) {
            if (!workbench::live::is_editor_item(item)) {
              if (workbench::live::is_bare(item)) item.keep_native = true;
              continue;
            }
            // Background and text both go, whichever of them showed the segment's colour.
            if (in.cleared.contains(item.module)) {
              item.fg.reset();
              item.bg.reset();
            } else if (auto it = in.coloured.find(item.module); it != in.coloured.end()) {
              // The colour the page shows for the item, sent back: no edit.
              if (shown_colour(item, filled) == it->second) continue;
              item.keep_native = false;
              // In a filled layout the text colour is worked out anew with each new background, so
              // an earlier text colour does not survive the edit.
              if (filled) {
                item.bg = it->second;
                item.fg = filled_segment_text_color(it->second);
              } else if (item.bg && !item.fg) {
                item.bg = it->second;  // the colour stays the background it was in the user's style
              } else {
                item.fg = it->second;  // the colour shown; a background beside it stays
              }
            }
          }
        // Comes after the loop above, so the character ends up without a text colour of its own
        // even if this same call gave it one.
        if (in.accent) {
          workbench::live::take_over_character_item(layout);
          // The character's own colour gives way to the accent the apply fills in.
          for (auto& line : layout.lines)
            for (auto& item : line)
              if (item.module == workbench::live::kCharacterModule) item.fg.reset();
        }
        draft.global.prompt.layout = std::move(layout);
        return {};
      },
      [](const DesignModel& saved, const Inputs&, const std::string&) {
        const auto s = workbench::live::summarize_design(saved);
        Json reply = Json::object();
        reply["accent_hex"] = s.accent ? Json(*s.accent) : Json(nullptr);
        Json colours = Json::object();
        // Without segment colours the reply still holds an object, an empty one, while a missing
        // accent is null.
        if (s.seg_colors)
          for (const auto& [block, hex] : *s.seg_colors) colours[block] = hex;
        reply["seg_colors"] = std::move(colours);
        return reply;
      });
}

}  // namespace zarnwick::workbench::draft
