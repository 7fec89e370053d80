/*
 * Stores states of the draft as designs with reserved ids, lists them and loads one back as the
 * draft. Saving validates its arguments, copies the draft, lays the passed look over the copy and
 * stores it under a fresh id; the time label travels in the design's description and the listing
 * reads it back from there. Loading goes the other way, projecting the stored design into the
 * draft under the draft lock. All three handlers describe a state through the same summary JSON.
 */
#include "library/timeline/timeline.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/store/store.hpp"
#include "design/validation/issue.hpp"
#include "logging/logging.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "workbench/preview/projection.hpp"
#include "terminal_view/draft_switch.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace zarnwick::library::timeline {
namespace {

using commands::Json;
using design::document::DesignModel;
using design::model::PaletteRole;
using design::validation::localized;
using terminal_view::summary_value;

inline constexpr std::string_view kLogTarget = "zarnwick_lib::library::timeline";

// Tests the prefix only, not the digits after it, so any design file whose name starts with "tl-"
// is treated as a state.
bool is_timeline_id(std::string_view id) { return id.size() >= 3 && id.starts_with("tl-"); }

// Two lowercase digits per channel, zero-padded: 30, 30, 46 gives "#1e1e2e".
std::string hex_of(const design::model::ColorRgb& c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

}  // namespace

// Two saves in the same millisecond would otherwise share an id. With "tl-1000" and "tl-1000-2"
// taken, the loop tries both and returns "tl-1000-3". It ends because the taken list is finite.
std::string unique_timeline_id(std::uint64_t millis, const std::vector<std::string>& taken) {
  const std::string base = fmt::format("tl-{}", millis);
  std::string candidate = base;
  for (std::uint64_t n = 2; std::ranges::find(taken, candidate) != taken.end(); ++n) candidate = fmt::format("{}-{}", base, n);
  return candidate;
}

TimelineSnapshotSummary build_timeline_summary(std::string id, std::string name, std::string time,
                                               workbench::live::DesignSummary summary) {
  return {std::move(id), std::move(name), std::move(time), std::move(summary)};
}

// Member names and their order are the reply format. Several differ from the summary's field
// names, such as "bg_hex" for the background and "accent_hex" for the accent.
Json timeline_summary_to_json(const TimelineSnapshotSummary& t, bool with_time) {
  const workbench::live::DesignSummary& s = t.summary;
  Json o = Json::object();
  o["id"] = t.id;
  o["name"] = t.name;
  if (with_time) o["time"] = t.time;
  o["bg_hex"] = summary_value(s.bg);
  o["fg_hex"] = summary_value(s.fg);
  o["font_family"] = summary_value(s.font_family);
  o["font_size"] = summary_value(s.font_size);
  o["cursor_style"] = summary_value(s.cursor_style);
  o["segments"] = summary_value(s.segments);
  o["accent_hex"] = summary_value(s.accent);
  // A missing map is passed on as an empty one, unlike the optional members around it.
  o["seg_colors"] = terminal_view::summary_object(s.seg_colors.value_or(workbench::live::TextMap{}));
  o["show_logo"] = summary_value(s.show_logo);
  o["logo_style"] = summary_value(s.logo_style);
  o["logo_text"] = summary_value(s.logo_text);
  o["logo_color"] = summary_value(s.logo_color);
  o["show_sysinfo"] = summary_value(s.show_sysinfo);
  o["sysinfo_style"] = summary_value(s.sysinfo_style);
  o["sysinfo_modules"] = summary_value(s.sysinfo_modules);
  o["sysinfo_color"] = summary_value(s.sysinfo_color);
  o["run_at_start"] = summary_value(s.run_at_start);
  o["opacity"] = summary_value(s.opacity);
  o["blur"] = summary_value(s.blur);
  o["cursor_blink"] = summary_value(s.cursor_blink);
  o["cursor_trail"] = summary_value(s.cursor_trail);
  o["add_newline"] = summary_value(s.add_newline);
  o["transient"] = summary_value(s.transient);
  o["separator"] = summary_value(s.separator);
  o["bar_mode"] = summary_value(s.bar_mode);
  o["bar_style"] = summary_value(s.bar_style);
  o["tree_prefixes"] = summary_value(s.tree_prefixes);
  o["logo_width"] = summary_value(s.logo_width);
  o["logo_type"] = summary_value(s.logo_type);
  o["group_box"] = summary_value(s.group_box);
  o["group_titles"] = summary_value(s.group_titles);
  o["group_colors"] = summary_value(s.group_colors);
  o["sysinfo_value_color"] = summary_value(s.sysinfo_value_color);
  o["item_key_colors"] = summary_value(s.item_key_colors);
  o["item_value_colors"] = summary_value(s.item_value_colors);
  o["show_sysinfo_icons"] = summary_value(s.show_sysinfo_icons);
  o["sysinfo_separator"] = summary_value(s.sysinfo_separator);
  o["align_values"] = summary_value(s.align_values);
  o["align_gap"] = summary_value(s.align_gap);
  return o;
}

// All arguments are checked before the draft is loaded or anything is stored, so a refused value
// leaves no half-made state. The draft itself is only read; the changes go into the copy.
commands::Outcome v2_save_timeline_snapshot(const commands::Args& args) {
  auto name = workbench::draft::validate_short_text(args.text("name"), 80, "Name");
  if (!name) return commands::fail_message(std::move(name.error()));
  auto label = workbench::draft::validate_short_text(args.text("timeLabel"), 64, "Zeitpunkt");
  if (!label) return commands::fail_message(std::move(label.error()));
  auto bg = workbench::draft::require_hex_color(args.text("bgHex"));
  if (!bg) return commands::fail_message(std::move(bg.error()));
  auto fg = workbench::draft::require_hex_color(args.text("fgHex"));
  if (!fg) return commands::fail_message(std::move(fg.error()));
  const auto size = args.opt_f32("fontSize");
  // The size is checked here along with family and cursor style, which is why the raw value can be
  // used further down.
  auto font = workbench::draft::validate_font_and_cursor(args.opt_text("fontFamily"), size, args.opt_text("cursorStyle"));
  if (!font) return commands::fail_message(std::move(font.error()));
  const auto segments = args.opt_text_list("segments");
  if (segments)
    if (auto blocks = workbench::draft::validate_prompt_blocks(*segments); !blocks) return commands::fail_message(std::move(blocks.error()));

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A negative time would wrap to a huge number in the unsigned cast below and end up in the id.
  if (since_epoch.count() < 0) return commands::fail_message("SystemTime before UNIX EPOCH");
  const auto millis =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  // Every listed stem counts as taken, so a damaged or newer file is never written over.
  auto taken = design::store::list_design_files();
  if (!taken) return commands::fail_message(lib::describe_app_error(taken.error()));
  const std::string id = unique_timeline_id(millis, *taken);

  auto snapshot = workbench::draft::load_draft_or_default();
  if (!snapshot) return commands::fail_message(std::move(snapshot.error()));
  snapshot->id = id;
  snapshot->name = *name;
  // The description holds the time label; the listing returns it as the state's time.
  snapshot->description = *label;
  snapshot->global.palette.roles[PaletteRole::Background] = *bg;
  snapshot->global.palette.roles[PaletteRole::Foreground] = *fg;
  // Colours are required, but font, size, cursor shape and segments are optional: what was not
  // passed keeps the draft's value.
  if (font->family) snapshot->global.font.family = font->family;
  if (size) snapshot->global.font.size = size;
  if (font->shape) snapshot->global.cursor.shape = font->shape;
  if (segments) {
    // The new layout is built on an existing prompt, taken from the copy or the live one, rather
    // than from the segment names alone.
    auto base = workbench::live::draft_prompt_or_live(*snapshot);
    if (!base) return commands::fail_message(std::move(base.error()));
    auto layout = workbench::live::build_prompt_layout(*base, *segments);
    if (!layout) return commands::fail_message(std::move(layout.error()));
    // Must run before the move below, which empties the layout it reads its lines from.
    workbench::live::apply_prompt_edit_markers(layout->lines, snapshot->extra);
    snapshot->global.prompt.layout = std::move(*layout);
  }
  if (auto stored = design::store::store_design(*snapshot); !stored)
    return commands::fail_message(lib::describe_app_error(stored.error()));
  auto summary = workbench::live::summarize_design(*snapshot);
  // The reply shows exactly the colours that were passed and stored, whatever the summary derived
  // for them.
  summary.bg = hex_of(*bg);
  summary.fg = hex_of(*fg);
  return commands::ok(timeline_summary_to_json(build_timeline_summary(id, *name, *label, std::move(summary))));
}

// Reads every matching design file on each call. One unreadable state must not hide the others, so
// only a failure to list the folder fails the whole request.
commands::Outcome v2_list_timeline_snapshots(const commands::Args&) {
  auto ids = design::store::list_design_files();
  if (!ids) return commands::fail_message(lib::describe_app_error(ids.error()));
  Json list = Json::array();
  for (const std::string& id : *ids) {
    if (!is_timeline_id(id)) continue;
    auto design = terminal_view::load_saved_design(id);
    if (!design) {
      ZW_LOG_WARN(kLogTarget, "Timeline snapshot '{}' could not be loaded and was skipped: {}", id,
                  lib::describe_app_error(design.error()));
      continue;
    }
    // Loading succeeded but found no design, for instance because the file vanished after the
    // listing; it is skipped without a warning.
    if (!*design) continue;
    const DesignModel& d = **design;
    // The id comes from the file listing, not from the design's content, so it is the one that
    // loading will look up. A missing description becomes an empty time.
    list.push_back(timeline_summary_to_json(
        build_timeline_summary(id, d.name, d.description.value_or(""), workbench::live::summarize_design(d))));
  }
  return commands::ok(std::move(list));
}

commands::Outcome v2_load_timeline_snapshot(const commands::Args& args) {
  const std::string id = args.text("snapshotId");
  // Refused before any file is read, so an ordinary saved design cannot be loaded through this
  // handler.
  if (!is_timeline_id(id))
    return commands::fail_message(
        localized("„{}“ ist kein Stand aus dem Zeitstrahl", "'{}' is not a state from the timeline", id));
  auto loaded = terminal_view::load_saved_design(id);
  // Two different outcomes: the load itself failed, or it worked and there is no such state.
  if (!loaded) return commands::fail_message(lib::describe_app_error(loaded.error()));
  if (!*loaded) return commands::fail_message(fmt::format("Stand „{}“ nicht gefunden", id));
  DesignModel design = std::move(**loaded);
  // Held from the projection to the save, so no draft edit lands in between.
  auto guard = design::store::acquire_draft_lock();
  // The projection can fail, and it comes before the save, so in that case the stored draft is
  // left as it was.
  auto layout = workbench::preview::project_design_into_draft(design);
  if (!layout) return commands::fail_message(std::move(layout.error()));
  // The projected layout replaces the stored one before saving, so the draft and the summary in
  // the reply both show it.
  design.global.prompt.layout = std::move(*layout);
  if (auto saved = design::store::save_draft(design); !saved)
    return commands::fail_message(lib::describe_app_error(saved.error()));
  // The empty time is only a filler: the false flag leaves that member out of the reply.
  return commands::ok(timeline_summary_to_json(
      build_timeline_summary(design.id, design.name, "", workbench::live::summarize_design(design)), false));
}

}  // namespace zarnwick::library::timeline
