/*
 * Builds a terminal's draft from the default preset and the values the page sends, saves it and
 * replies with what the page needs to show it. v2_load_preset collects the arguments and hands
 * them to load_preset_into_draft, which checks the inputs before it builds anything, saves under
 * the draft lock, and asks for the view and the capability report once the lock is released.
 * Errors travel up as text and leave as a failed command.
 */
#include "library/gallery/preset_load.hpp"

#include "adapters/registry/registry.hpp"
#include "design/model/color.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"
#include "library/gallery/gallery.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::library::gallery {

using design::model::PaletteRole;

// Each check returns its own message at once, so the first bad value decides the error the page
// shows, and default_preset_draft is not reached before the last check has passed.
std::expected<terminal_view::DesignLoadReply, std::string> load_preset_into_draft(const PresetLoadArgs& args) {
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  auto terminal = adapters::registry::resolve_terminal_id(args.terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  auto name = workbench::draft::validate_short_text(args.name, kMaxDesignNameChars, "Name");
  if (!name) return std::unexpected(std::move(name.error()));
  auto live = workbench::live::read_live_starship_prompt();
  if (!live) return std::unexpected(std::move(live.error()));
  auto bg = workbench::draft::require_hex_color(args.bg_hex);
  if (!bg) return std::unexpected(std::move(bg.error()));
  auto fg = workbench::draft::require_hex_color(args.fg_hex);
  if (!fg) return std::unexpected(std::move(fg.error()));
  auto font = workbench::draft::validate_font_and_cursor(args.font_family, args.font_size, args.cursor_style);
  if (!font) return std::unexpected(std::move(font.error()));
  if (auto blocks = workbench::draft::validate_prompt_blocks(args.segments); !blocks)
    return std::unexpected(std::move(blocks.error()));
  // Must follow validate_prompt_blocks: the segments go in here exactly as the page sent them, to
  // be combined with the layout of the live prompt read above.
  auto layout = workbench::live::build_prompt_layout(live->layout, args.segments);
  if (!layout) return std::unexpected(std::move(layout.error()));

  auto draft = workbench::draft::default_preset_draft();
  if (!draft) return std::unexpected(std::move(draft.error()));
  auto& g = draft->global;
  draft->name = std::move(*name);
  g.palette.roles[PaletteRole::Background] = *bg;
  g.palette.roles[PaletteRole::Foreground] = *fg;
  // The default preset's dark colours fit its own background only: a new background brings its
  // ANSI colours as a background change does, and the cursor stays visible on it.
  workbench::draft::derive_ansi_for_background(*draft, *bg);
  workbench::draft::keep_cursor_visible(*draft);
  g.font.family = font->family;
  // validate_font_and_cursor has already passed this size; its result is used for the family and
  // the cursor shape, while the size comes straight from the arguments.
  g.font.size = args.font_size;
  g.cursor.shape = font->shape;
  g.prompt.layout = std::move(*layout);
  draft->extra[std::string(design::store::kTargetTerminalKey)] = *terminal;
  if (auto saved = design::store::save_draft(*draft); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  design::store::release_draft_lock(std::move(guard));

  auto view = terminal_view::build_live_draft_view(*terminal);
  // The draft is saved by now: an error here or below means that the reply could not be built, and
  // the saved draft stays.
  if (!view) return std::unexpected(std::move(view.error()));
  auto report = adapters::registry::terminal_capability_report(*terminal);
  if (!report) return std::unexpected(std::move(report.error()));
  return terminal_view::DesignLoadReply{draft->id, draft->name, std::move(*view), std::move(*report)};
}

commands::Outcome v2_load_preset(const commands::Args& args) {
  const PresetLoadArgs in{args.text("terminalId"), args.text("name"),       args.text("bgHex"),
                          args.text("fgHex"),      args.text("fontFamily"), args.f32("fontSize"),
                          args.text("cursorStyle"), args.text_list("segments")};
  auto reply = load_preset_into_draft(in);
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(terminal_view::serialize_design_load_reply(*reply));
}

}  // namespace zarnwick::library::gallery
