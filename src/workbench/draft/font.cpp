/*
 * Carries out the font and cursor edits of one terminal's draft. Every command reads its optional
 * arguments first and hands edit_draft the terminal and three steps: a check that can refuse, a
 * change to the draft's global font or cursor fields, and a reply built from the saved design. An
 * argument left out stays an empty optional, and its field is not touched. The replies share their
 * head and end with draft_dirty, worked out for the same terminal and saved design.
 */
#include "workbench/draft/font.hpp"

#include <fmt/format.h>

#include "adapters/registry/registry.hpp"
#include "design/model/record_json.hpp"
#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "workbench/draft/dirty.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

Json reply_head(const std::string& terminal) {
  Json reply = Json::object();
  reply["terminal_id"] = terminal;
  return reply;
}

}  // namespace

commands::Outcome v2_save_draft_font_cursor(const commands::Args& args) {
  const auto family = args.opt_text("fontFamily");
  const auto size = args.opt_f32("fontSize");
  const auto shape = args.opt_text("cursorStyle");
  return edit_draft(
      EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<FontAndCursor> {
        // Needed because validate_font_and_cursor accepts three empty optionals; without it a call
        // that gives nothing would go through as an edit.
        if (!family && !size && !shape)
          return std::unexpected(lib::lang_text("Mindestens Schrift, Größe oder Cursor-Form angeben",
                                                "Give at least a font, a size or a cursor shape"));
        return validate_font_and_cursor(family, size, shape);
      },
      [&](DesignModel& draft, const FontAndCursor& checked, const std::string&) {
        if (checked.family) draft.global.font.family = *checked.family;
        // FontAndCursor carries no size, so the value comes from the argument itself, whose range
        // the check step has confirmed by now.
        if (size) draft.global.font.size = *size;
        if (checked.shape) draft.global.cursor.shape = *checked.shape;
      },
      [](const DesignModel& saved, const FontAndCursor&, const std::string& terminal) {
        // Read back from the saved design, so values this call did not set are reported too; one
        // the summary lacks becomes null.
        const auto s = workbench::live::summarize_design(saved);
        Json reply = reply_head(terminal);
        reply["font_family"] = design::model::optional_to_json(s.font_family);
        reply["font_size"] = s.font_size ? platform::json::f32(*s.font_size) : Json(nullptr);
        reply["cursor_style"] = design::model::optional_to_json(s.cursor_style);
        reply["draft_dirty"] = terminal_draft_dirty(terminal, saved);
        return reply;
      });
}

// Both switches have three states: left out, true or false. A given false is an edit that turns
// the effect off, so the steps ask whether a value is there before they read it.
commands::Outcome v2_save_draft_cursor_effects(const commands::Args& args) {
  const auto blink = args.opt_bool("cursorBlink");
  const auto trail = args.opt_bool("cursorTrail");
  return edit_draft(
      EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<bool> {
        if (!blink && !trail)
          return std::unexpected(lib::lang_text("Mindestens Cursor-Blinken oder Cursor-Trail angeben",
                                                "Give at least cursor blinking or a cursor trail"));
        // Nothing needs cleaning up here, so the result only stands for success and the later
        // steps ignore it.
        return true;
      },
      [&](DesignModel& draft, const bool&, const std::string&) {
        if (blink) draft.global.cursor.blink = *blink;
        if (trail) draft.global.cursor.trail_enabled = *trail;
      },
      [](const DesignModel& saved, const bool&, const std::string& terminal) {
        const auto s = workbench::live::summarize_design(saved);
        Json reply = reply_head(terminal);
        reply["cursor_blink"] = design::model::optional_to_json(s.cursor_blink);
        reply["cursor_trail"] = design::model::optional_to_json(s.cursor_trail);
        reply["draft_dirty"] = terminal_draft_dirty(terminal, saved);
        return reply;
      });
}

commands::Outcome v2_save_draft_font_spacing(const commands::Args& args) {
  const auto line_height = args.opt_u16("lineHeightPercent");
  const auto spacing = args.opt_i8("letterSpacingPx");
  return edit_draft(
      EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<bool> {
        // When both values are out of range, the line height is the one reported. The bounds are
        // allowed: 90 and 160 pass, 89 and 161 do not.
        if (line_height && (*line_height < kMinLineHeightPercent || *line_height > kMaxLineHeightPercent))
          return std::unexpected(
              lib::lang_text(fmt::format("Ungültige Zeilenhöhe {} % (erlaubt {}–{} %)", *line_height,
                                         kMinLineHeightPercent, kMaxLineHeightPercent),
                             fmt::format("Invalid line height {} % (allowed {}–{} %)", *line_height,
                                         kMinLineHeightPercent, kMaxLineHeightPercent)));
        if (!line_height && !spacing)
          return std::unexpected(lib::lang_text("Mindestens Zeilenhöhe oder Zeichenabstand angeben",
                                                "Give at least a line height or a letter spacing"));
        // A spacing of 0 lies inside -2 to 6 and counts as given, since the test is on the
        // optional and not on the number.
        if (spacing && (*spacing < kMinLetterSpacingPx || *spacing > kMaxLetterSpacingPx))
          return std::unexpected(
              lib::lang_text(fmt::format("Ungültiger Zeichenabstand {} px (erlaubt {} bis {} px)", int{*spacing},
                                         kMinLetterSpacingPx, kMaxLetterSpacingPx),
                             fmt::format("Invalid letter spacing {} px (allowed {} to {} px)", int{*spacing},
                                         kMinLetterSpacingPx, kMaxLetterSpacingPx)));
        return true;
      },
      [&](DesignModel& draft, const bool&, const std::string& terminal) {
        if (line_height) {
          // The terminal's adapter may turn the percentage into another one, worked out with the
          // font size the draft holds, and that result is what gets stored. A terminal without an
          // adapter keeps the requested number.
          const auto registry = adapters::build_adapter_registry();
          std::uint16_t stored = *line_height;
          if (auto adapter = adapters::find_terminal_adapter(registry.terminals, terminal))
            stored = adapter->adapter_effective_line_height(*line_height, draft.global.font.size);
          draft.global.font.line_height_percent = stored;
        }
        if (spacing) draft.global.font.letter_spacing_px = *spacing;
      },
      [](const DesignModel& saved, const bool&, const std::string& terminal) {
        const auto s = workbench::live::summarize_design(saved);
        Json reply = reply_head(terminal);
        // Can differ from the requested percentage, because the draft holds the adapter's number.
        reply["line_height_percent"] = s.line_height_percent ? Json(*s.line_height_percent) : Json(nullptr);
        reply["letter_spacing_px"] = s.letter_spacing_px ? Json(int{*s.letter_spacing_px}) : Json(nullptr);
        reply["draft_dirty"] = terminal_draft_dirty(terminal, saved);
        return reply;
      });
}

}  // namespace zarnwick::workbench::draft
