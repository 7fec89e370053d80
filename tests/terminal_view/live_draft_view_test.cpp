// The live/draft view's JSON form and the live run_at_start flag of the current shell.
#include "terminal_view/live_draft_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "adapters/capabilities/capability_report_json.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::terminal_view {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using platform::json::write_compact;

// Returns the member names in iteration order. Comparing that list as a whole finds a missing, an
// extra and a misplaced member alike, which needs a Json type that keeps its members in the order
// they were added.
std::vector<std::string> keys_of(const Json& o) {
  std::vector<std::string> out;
  for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
  return out;
}

// The complete member list of the view in its exact order; both view tests compare against it. A
// member added to the JSON form has to be entered here at the same position. Not each member has a
// partner: draft_item_icons has no live_item_icons, and live_prompt_own_format has no draft side.
const std::vector<std::string> kViewKeys = {
    "terminal_id", "config_found", "live_bg", "draft_bg", "live_fg", "draft_fg", "live_font_family", "live_font_size",
    "live_cursor_style", "draft_font_family", "draft_font_size", "draft_cursor_style", "live_segments",
    "draft_segments", "protected_modules", "prompt_order", "live_accent", "draft_accent", "symbol_color",
    "seg_backgrounds", "live_seg_colors", "draft_seg_colors", "live_show_logo", "draft_show_logo", "live_logo_style",
    "draft_logo_style", "live_logo_text", "draft_logo_text", "draft_logo_letter_style", "live_logo_small",
    "draft_logo_small", "live_logo_distro", "draft_logo_distro", "draft_logo_preview", "draft_logo_line_colors",
    "draft_logo_image_path", "live_logo_color", "draft_logo_color", "live_logo_gradient_to", "draft_logo_gradient_to",
    "live_show_sysinfo", "draft_show_sysinfo", "live_sysinfo_style", "draft_sysinfo_style", "live_sysinfo_modules",
    "draft_sysinfo_modules", "live_sysinfo_color", "draft_sysinfo_color", "live_run_at_start", "draft_run_at_start",
    "live_opacity", "draft_opacity", "live_blur", "draft_blur", "live_cursor_blink", "draft_cursor_blink",
    "live_hide_decorations", "draft_hide_decorations", "live_line_height_percent", "draft_line_height_percent",
    "live_letter_spacing_px", "draft_letter_spacing_px", "live_short_dir", "draft_short_dir", "live_right_prompt",
    "draft_right_prompt", "live_cursor_trail", "draft_cursor_trail", "live_add_newline", "draft_add_newline",
    "live_transient", "draft_transient", "live_prompt_own_format", "live_fetch_entries_over_limit", "live_separator", "draft_separator",
    "live_bar_mode", "draft_bar_mode", "live_bar_style", "draft_bar_style", "live_tree_prefixes",
    "draft_tree_prefixes", "live_logo_width", "draft_logo_width", "live_logo_type", "draft_logo_type",
    "live_group_box", "draft_group_box", "live_group_titles", "draft_group_titles", "live_group_colors",
    "draft_group_colors", "live_sysinfo_value_color", "draft_sysinfo_value_color", "live_item_key_colors",
    "draft_item_key_colors", "live_item_value_colors", "draft_item_value_colors", "live_item_labels",
    "draft_item_labels", "draft_item_icons", "live_show_sysinfo_icons", "draft_show_sysinfo_icons",
    "live_sysinfo_separator", "draft_sysinfo_separator", "live_align_values", "draft_align_values", "live_align_gap",
    "draft_align_gap", "live_show_temps", "draft_show_temps", "live_bar_traffic_light", "draft_bar_traffic_light",
    "live_ff_extras", "draft_ff_extras", "draft_prompt", "draft_animation", "draft_cursor_color", "draft_palette_cursor", "live_ansi", "draft_ansi",
    "draft_padding", "live_background_image", "draft_background_image", "draft_background_image_cleared",
    "draft_dirty",
};

// Sets nothing but the terminal id, so the result shows what each other member looks like by
// default.
TEST(LiveDraftViewJson, KeysInOrderAndTheEmptyView) {
  LiveDraftView view;
  view.terminal_id = "kitty";
  const Json o = serialize_live_draft_view(view);
  EXPECT_EQ(keys_of(o), kViewKeys);

  // Everything unset is null, but for the values that are never null.
  const std::map<std::string, std::string> never_null = {
      {"terminal_id", R"("kitty")"},
      {"config_found", "false"},
      {"protected_modules", "[]"},
      {"prompt_order", "[]"},
      {"seg_backgrounds", "{}"},
      {"live_seg_colors", "{}"},
      {"draft_seg_colors", "{}"},
      {"draft_logo_line_colors", "[]"},
      {"live_prompt_own_format", "false"},
      {"draft_prompt", R"({"two_line":false,"symbol":null,"rules":[],"segment_symbols":{}})"},
      {"draft_animation",
       R"({"kind":"none","speed":1.0,"repetitions":1,"transition":"direct","show_sysinfo":false,"play_at_start":false,)"
       R"("sysinfo_runs_at_start":false,"live_on":false,"dirty":false,"notice":null})"},
      {"draft_ansi", "[]"},
      {"draft_background_image_cleared", "false"},
      {"draft_dirty", "false"},
  };
  // Walks the full key list instead of the map, so a key without an entry in never_null is checked
  // too and must read null. live_bg has no entry and must be null, while draft_ansi has one and
  // must be an empty list.
  for (const auto& key : kViewKeys) {
    SCOPED_TRACE(key);
    auto it = never_null.find(key);
    EXPECT_EQ(write_compact(o.at(key)), it == never_null.end() ? "null" : it->second);
  }
}

// Each case edits a view and names the members it expects as compact JSON text. Comparing text and
// not parsed values also pins the number format and the order of nested members.
TEST(LiveDraftViewJson, ValueRules) {
  using Edit = std::function<void(LiveDraftView&)>;
  struct Case {
    std::string name;
    Edit edit;
    std::vector<std::pair<std::string, std::string>> expected;  // key → compact JSON
  };
  // JSON has no notation for NaN or infinity, so both have to come out as null, just like an unset
  // value.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"numbers, the non-finite ones null",
       [&](LiveDraftView& v) {
         v.live.font_size = 11.5f;
         v.draft.font_size = nan;
         v.live.opacity = inf;
         // 0.9f is really 0.89999997..., and widened to double it would print as
         // 0.8999999761581421. The expected 0.9 holds only if the number is written with the
         // shortest digits that identify the float.
         v.draft.opacity = 0.9f;
       },
       {{"live_font_size", "11.5"}, {"draft_font_size", "null"}, {"live_opacity", "null"}, {"draft_opacity", "0.9"}}},
      {"whole numbers, signed and small",
       [](LiveDraftView& v) {
         // A conversion through an unsigned type would lose this sign.
         v.live.letter_spacing_px = -3;
         v.draft.letter_spacing_px = 2;
         v.draft.line_height_percent = 120;
         v.live.logo_width = 255;
         // Zero is a set value and has to appear as 0; a check for truth instead of presence would
         // turn it into null.
         v.draft.align_gap = 0;
         v.draft_padding = 12;
       },
       {{"live_letter_spacing_px", "-3"},
        {"draft_letter_spacing_px", "2"},
        {"draft_line_height_percent", "120"},
        {"live_logo_width", "255"},
        {"draft_align_gap", "0"},
        {"draft_padding", "12"}}},
      {"an empty live right prompt is null, an empty draft one is not",
       [](LiveDraftView& v) {
         // The same empty text is treated differently on the two sides. The draft keeps it, so a
         // reader can tell a draft that sets an empty right prompt from one that sets none, which
         // gives null.
         v.live.right_prompt = "";
         v.draft.right_prompt = "";
       },
       {{"live_right_prompt", "null"}, {"draft_right_prompt", R"("")"}}},
      {"a live right prompt", [](LiveDraftView& v) { v.live.right_prompt = "time"; }, {{"live_right_prompt", R"("time")"}}},
      {"bar styles with only their set members",
       [](LiveDraftView& v) {
         // A style that is present but has no member set gives {}, which stays distinct from the
         // null of an absent style.
         v.live.bar_style = design::sysinfo::BarStyle{};
         design::sysinfo::BarStyle s;
         // Set in another order than the expected text shows: the output follows the serializer's
         // order elapsed, width, color_border, whatever the order of assignment.
         s.color_border = "red";
         s.width = 10;
         s.elapsed = "=";
         v.draft.bar_style = s;
       },
       {{"live_bar_style", "{}"}, {"draft_bar_style", R"({"elapsed":"=","width":10,"color_border":"red"})"}}},
      {"fetch extras with only their set members",
       [](LiveDraftView& v) {
         workbench::live::FetchExtrasView e;
         e.logo_spin_tilt = -20;
         e.disk_health = true;
         v.draft.ff_extras = e;
         v.live.ff_extras = workbench::live::FetchExtrasView{};
       },
       {{"draft_ff_extras", R"({"logo_spin_tilt":-20,"disk_health":true})"}, {"live_ff_extras", "{}"}}},
      {"maps: seg colours, item colours and icons",
       [](LiveDraftView& v) {
         v.live.seg_colors = workbench::live::TextMap{{"git", "#112233"}};
         // An empty map that is set gives {}, where the unset one of the empty view gives null.
         v.draft.item_key_colors = workbench::live::TextMap{};
         v.draft.item_icons = workbench::live::TextMap{{"os", "X"}};
         v.live.item_icons = workbench::live::TextMap{{"cpu", "Y"}};  // the view has no live_item_icons
         v.seg_backgrounds = {{"dir", "#000000"}};
       },
       {{"live_seg_colors", R"({"git":"#112233"})"},
        {"draft_item_key_colors", "{}"},
        {"draft_item_icons", R"({"os":"X"})"},
        {"seg_backgrounds", R"({"dir":"#000000"})"}}},
      {"lists and texts",
       [](LiveDraftView& v) {
         v.live.segments = std::vector<std::string>{};
         v.draft.segments = std::vector<std::string>{"user", "dir"};
         v.draft.cursor_color = "#ff0000";
         v.draft_ansi = std::vector<std::string>(16, "#010101");
         v.symbol_color = "#abcdef";
         // The repeated entry must survive: the list records positions and is not a set.
         v.prompt_order = {"dir", "dir"};
         v.draft_logo_image_path = "/p/logo.png";
       },
       {{"live_segments", "[]"},
        {"draft_segments", R"(["user","dir"])"},
        {"draft_cursor_color", R"("#ff0000")"},
        {"draft_ansi", R"([)" + [] {
           // Builds sixteen copies of the colour with a comma before each but the first, which is
           // the compact form of the list.
           std::string s;
           for (int i = 0; i < 16; ++i) s += std::string(i ? "," : "") + R"("#010101")";
           return s;
         }() + "]"},
        {"symbol_color", R"("#abcdef")"},
        {"prompt_order", R"(["dir","dir"])"},
        {"draft_logo_image_path", R"("/p/logo.png")"}}},
      {"background images",
       [](LiveDraftView& v) {
         // The values fill path, fit, visibility, position, linear, tint_gaps and flip in this
         // order. The unset path must still appear, as null, unlike the unset members of a bar
         // style, which are left out.
         v.draft_background_image = workbench::live::BackgroundImageView{std::nullopt, "cover", 0.5f, "center", false, true, "none"};
         v.draft_background_image_cleared = true;
       },
       {{"live_background_image", "null"},
        {"draft_background_image",
         R"({"path":null,"fit":"cover","visibility":0.5,"position":"center","linear":false,"tint_gaps":true,"flip":"none"})"},
        {"draft_background_image_cleared", "true"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new view for each case, so no value of one case can satisfy or spoil the next.
    LiveDraftView view;
    c.edit(view);
    const Json o = serialize_live_draft_view(view);
    // Setting values must change neither the set nor the order of the members. For the icon case
    // this is also what proves that live.item_icons adds nothing to the output.
    EXPECT_EQ(keys_of(o), kViewKeys);
    // Only the members a case names are compared here; the others go unchecked.
    for (const auto& [key, text] : c.expected) EXPECT_EQ(write_compact(o.at(key)), text) << key;
  }
}

// The nested objects are compared with what their own serializers return, so this test pins how
// the reply is put together and not what a view or a capability report contains.
TEST(DesignLoadReplyJson, IdNameViewAndCapabilities) {
  DesignLoadReply reply;
  reply.id = "d-1";
  // The quotes must come back unchanged. The comparison is with the Json string value, so the
  // escaping in written text plays no part.
  reply.name = "Nord \"night\"";
  // These two values differ from a default view, so a reply that serialized an empty view would
  // fail the comparison of colors.
  reply.colors.terminal_id = "foot";
  reply.colors.draft_dirty = true;
  reply.capabilities = adapters::capabilities::build_capability_report("foot", {});
  const Json o = serialize_design_load_reply(reply);
  EXPECT_EQ(keys_of(o), (std::vector<std::string>{"id", "name", "colors", "capabilities"}));
  EXPECT_EQ(o.at("id"), "d-1");
  EXPECT_EQ(o.at("name"), "Nord \"night\"");
  EXPECT_EQ(o.at("colors"), serialize_live_draft_view(reply.colors));
  EXPECT_EQ(o.at("capabilities"), adapters::capabilities::terminal_capabilities_to_json(reply.capabilities));
}

}  // namespace
}  // namespace zarnwick::terminal_view
