#pragma once
// The live/draft view of one terminal: every editable value as the terminal's configuration
// has it now and as the draft has it, the editor's prompt values, and whether applying the
// draft would change anything; and the reply of the commands that load a design into a draft.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"
#include "terminal_view/animation/view_state.hpp"
#include "workbench/live/prompt_details_view.hpp"
#include "workbench/live/summary.hpp"
#include "workbench/live/view_values.hpp"

namespace zarnwick::terminal_view {

struct LiveDraftView {
  std::string terminal_id;  // trimmed, lower-cased
  bool config_found = false;  // the terminal's adapter found a configuration to read
  // Each live_/draft_ pair of the JSON form is the same field of these two.
  workbench::live::DesignSummary live;
  workbench::live::DesignSummary draft;
  bool live_prompt_own_format = false;
  // See LiveFetchView::entries_over_limit.
  std::optional<std::uint32_t> live_fetch_entries_over_limit;
  // The prompt editor's values, from the draft's layout or else the live one.
  std::vector<std::string> protected_modules;
  std::vector<std::string> prompt_order;
  std::optional<std::string> symbol_color;
  std::map<std::string, std::string> seg_backgrounds;
  workbench::live::PromptDetailsView draft_prompt;
  // Values taken from the current draft itself.
  std::vector<std::string> draft_logo_line_colors;
  std::optional<std::string> draft_logo_image_path;
  terminal_view::animation::V2AnimationState draft_animation;
  std::vector<std::string> draft_ansi;
  std::optional<std::uint16_t> draft_padding;
  std::optional<workbench::live::BackgroundImageView> live_background_image;
  std::optional<workbench::live::BackgroundImageView> draft_background_image;
  bool draft_background_image_cleared = false;
  bool draft_dirty = false;
  bool operator==(const LiveDraftView&) const = default;
};

struct DesignLoadReply {
  std::string id;
  std::string name;
  LiveDraftView colors;
  adapters::capabilities::TerminalCapabilityReport capabilities;
  bool operator==(const DesignLoadReply&) const = default;
};

// The set members of "elapsed", "total", "width", "border_left", "border_right",
// "color_elapsed", "color_total", "color_border", in this order.
platform::json::Json serialize_bar_style(const design::sysinfo::BarStyle& style);

// One summary member as the page reads it: unset is null, so is a number that is not finite.
platform::json::Json summary_value(const std::optional<std::string>& v);
platform::json::Json summary_value(const std::optional<bool>& v);
platform::json::Json summary_value(const std::optional<float>& v);
template <class Int>
  requires std::is_integral_v<Int>
platform::json::Json summary_value(const std::optional<Int>& v) {
  return v ? platform::json::Json(static_cast<std::int64_t>(*v)) : platform::json::Json(nullptr);
}
platform::json::Json summary_value(const std::optional<std::vector<std::string>>& v);
// A text map as an object in its own (ascending) order.
platform::json::Json summary_object(const workbench::live::TextMap& map);
platform::json::Json summary_value(const std::optional<workbench::live::TextMap>& v);
platform::json::Json summary_value(const std::optional<design::sysinfo::BarStyle>& v);

// One object in the page's key order. An unset value is null, and so is a number that is not
// finite and an empty live right prompt; the editor lists, seg_backgrounds, both seg_colors
// and draft_ansi are never null.
platform::json::Json serialize_live_draft_view(const LiveDraftView& view);
// {"id", "name", "colors", "capabilities"}.
platform::json::Json serialize_design_load_reply(const DesignLoadReply& reply);

// The view of the terminal (trimmed and lower-cased here) against the current draft, whatever
// terminal that draft names. Takes no lock: the draft files are replaced atomically. Fails with
// "Unknown terminal: {}", or the English display text of an unreadable terminal configuration
// or current draft; every other live source that cannot be read counts as not configured.
std::expected<LiveDraftView, std::string> build_live_draft_view(std::string_view terminal_id);

// Resolves with the view's JSON form, or rejects with its message text.
commands::Outcome reply_live_draft_view(const std::expected<LiveDraftView, std::string>& view);

// {terminalId}: the view, read only.
commands::Outcome v2_read_terminal_colors(const commands::Args& args);

}  // namespace zarnwick::terminal_view
