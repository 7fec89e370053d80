// The draft dirty test: the 48 comparison rules one by one, the live terminal summary, and the
// terminal-only dirty flag against real configuration files.
#include "workbench/draft/dirty.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zarnwick::workbench::draft {
namespace {

using workbench::live::TextMap;
using Set = std::function<void(DesignSummary&)>;

// One comparison rule with its three setters. Each setter is applied to its own empty summary, so
// it must set every field its rule looks at, including those that merely switch the rule on, such
// as show_logo and logo_style in rules 10 and 13.
struct RuleCase {
  std::string name;
  Set draft;      // sets the field on the draft side
  Set same;       // a live value the rule takes as equal (nothing set: the unset live side)
  Set different;  // a live value the rule takes as different
};

// Always gives two_line a value, so details(false) is a present view in which nothing is chosen,
// which is not the same as having no details. The rule 48 cases rely on that difference.
workbench::live::PromptDetailsView details(bool two_line, std::optional<std::string> symbol = std::nullopt) {
  workbench::live::PromptDetailsView v;
  v.two_line = two_line;
  v.symbol = std::move(symbol);
  return v;
}

// Builds the table that EachRuleDecidesAloneBothWays runs through. A name starts with the number
// of its rule, and a rule has several cases where it has more than one field or edge. The setters
// stand in the order draft, equal live value, different live value.
std::vector<RuleCase> rule_cases() {
  using S = DesignSummary&;
  // Leaves the live side unset. As the equal value it shows that the draft's choice is the same as
  // having none, for example run_at_start false, line height 100 or letter spacing 0. As the
  // different value it shows that a missing live value counts as a change, for example show_logo
  // false or blur true.
  auto none = [](S) {};
  // Number rules have a tolerance, and the cases sit on both sides of it: for a font size of 12,
  // 12.04 is equal and 12.06 is not; for an opacity of 0.9, 0.91 is equal and 0.92 is not. A NaN
  // live size differs. Of the two icon maps, item_icons ignores extra live entries, while
  // layout_item_icons must match as a whole.
  std::vector<RuleCase> cases = {
      {"1 bg", [](S s) { s.bg = "#ABCDEF"; }, [](S s) { s.bg = " #abcdef"; }, [](S s) { s.bg = "#abcdee"; }},
      {"1 fg", [](S s) { s.fg = "#111111"; }, [](S s) { s.fg = "#111111 "; }, none},
      {"1 font_family", [](S s) { s.font_family = "Fira Code"; }, [](S s) { s.font_family = "fira code"; },
       [](S s) { s.font_family = "FiraCode"; }},
      {"1 cursor_style", [](S s) { s.cursor_style = "beam"; }, [](S s) { s.cursor_style = "BEAM"; },
       [](S s) { s.cursor_style = "block"; }},
      {"2 font_size", [](S s) { s.font_size = 12.0f; }, [](S s) { s.font_size = 12.04f; },
       [](S s) { s.font_size = 12.06f; }},
      {"2 font_size nan", [](S s) { s.font_size = 12.0f; }, [](S s) { s.font_size = 11.96f; },
       [](S s) { s.font_size = std::nanf(""); }},
      {"3 segments", [](S s) { s.segments = {{"user", "dir"}}; }, [](S s) { s.segments = {{"user", "dir"}}; },
       [](S s) { s.segments = {{"user", "dir", "git"}}; }},
      {"3 segments order", [](S s) { s.segments = {{"user", "dir"}}; }, [](S s) { s.segments = {{"user", "dir"}}; },
       [](S s) { s.segments = {{"dir", "user"}}; }},
      {"3 segments case", [](S s) { s.segments = {{"user"}}; }, [](S s) { s.segments = {{"user"}}; },
       [](S s) { s.segments = {{"User"}}; }},
      {"4 accent", [](S s) { s.accent = "#aa0000"; }, [](S s) { s.accent = "#AA0000"; }, none},
      {"5 seg_colors", [](S s) { s.seg_colors = TextMap{{"dir", "#AA0000"}}; },
       [](S s) { s.seg_colors = TextMap{{"dir", " #aa0000"}}; },
       [](S s) { s.seg_colors = TextMap{{"dir", "#aa0000"}, {"git", "#000000"}}; }},
      {"5 seg_colors key", [](S s) { s.seg_colors = TextMap{{"dir", "#aa0000"}}; },
       [](S s) { s.seg_colors = TextMap{{"dir", "#aa0000"}}; }, [](S s) { s.seg_colors = TextMap{{"git", "#aa0000"}}; }},
      {"6 show_logo", [](S s) { s.show_logo = false; }, [](S s) { s.show_logo = false; }, none},
      {"7 logo_style", [](S s) { s.logo_style = "distro"; }, [](S s) { s.logo_style = "Distro"; },
       [](S s) { s.logo_style = "block"; }},
      {"8 logo_small", [](S s) { s.logo_small = true; }, [](S s) { s.logo_small = true; },
       [](S s) { s.logo_small = false; }},
      {"9 logo_distro", [](S s) { s.logo_distro = "debian"; }, [](S s) { s.logo_distro = "Debian"; },
       [](S s) { s.logo_distro = "arch"; }},
      {"10 distro without a name",
       [](S s) {
         // With a shown logo in the minimal style, a draft without a distro name still says
         // something: it equals a live side that has no name either, and differs from one that
         // does. This is an exception to unset draft fields being skipped.
         s.show_logo = true;
         s.logo_style = "minimal";
       },
       [](S s) {
         s.show_logo = true;
         s.logo_style = "minimal";
       },
       [](S s) {
         s.show_logo = true;
         s.logo_style = "minimal";
         // The style and visibility match the draft, so the live name alone must cause the
         // difference.
         s.logo_distro = "debian";
       }},
      {"11 logo_text", [](S s) { s.logo_text = "Hi"; }, [](S s) { s.logo_text = "Hi"; },
       [](S s) { s.logo_text = "hi"; }},
      {"11 logo_text blanks", [](S s) { s.logo_text = "Hi"; }, [](S s) { s.logo_text = "Hi"; },
       [](S s) { s.logo_text = "Hi "; }},
      {"12 logo_color", [](S s) { s.logo_color = "#FFFFFF"; }, [](S s) { s.logo_color = "#ffffff"; }, none},
      {"12 logo_gradient_to", [](S s) { s.logo_gradient_to = "#000000"; }, [](S s) { s.logo_gradient_to = "#000000"; },
       [](S s) { s.logo_gradient_to = "#000001"; }},
      {"13 gradient not chosen",
       [](S s) {
         // The same kind of exception for the gradient: with a shown logo, a draft without a
         // gradient end colour differs from a live side that has one.
         s.show_logo = true;
         s.logo_style = "emblem";
       },
       [](S s) {
         s.show_logo = true;
         s.logo_style = "emblem";
       },
       [](S s) {
         s.show_logo = true;
         s.logo_style = "emblem";
         s.logo_gradient_to = "#123456";
       }},
      {"14 show_sysinfo", [](S s) { s.show_sysinfo = true; }, [](S s) { s.show_sysinfo = true; },
       [](S s) { s.show_sysinfo = false; }},
      {"15 sysinfo_style", [](S s) { s.sysinfo_style = "boxed"; }, [](S s) { s.sysinfo_style = " BOXED"; },
       [](S s) { s.sysinfo_style = "plain"; }},
      {"16 sysinfo_modules", [](S s) { s.sysinfo_modules = {{"os", "cpu"}}; },
       [](S s) { s.sysinfo_modules = {{"os", "cpu"}}; }, [](S s) { s.sysinfo_modules = {{"OS", "cpu"}}; }},
      {"17 sysinfo_color", [](S s) { s.sysinfo_color = "#010203"; }, [](S s) { s.sysinfo_color = "#010203"; },
       [](S s) { s.sysinfo_color = "#010204"; }},
      {"18 run_at_start false", [](S s) { s.run_at_start = false; }, none, [](S s) { s.run_at_start = true; }},
      {"18 run_at_start true", [](S s) { s.run_at_start = true; }, [](S s) { s.run_at_start = true; }, none},
      {"19 opacity", [](S s) { s.opacity = 0.9f; }, [](S s) { s.opacity = 0.91f; }, [](S s) { s.opacity = 0.92f; }},
      {"20 blur", [](S s) { s.blur = true; }, [](S s) { s.blur = true; }, none},
      {"20 cursor_blink", [](S s) { s.cursor_blink = false; }, [](S s) { s.cursor_blink = false; },
       [](S s) { s.cursor_blink = true; }},
      {"21 bar_mode", [](S s) { s.bar_mode = "bar"; }, [](S s) { s.bar_mode = "BAR"; },
       [](S s) { s.bar_mode = "percent"; }},
      {"22 bar_style", [](S s) { s.bar_style = workbench::live::BarStyle{.elapsed = "#", .width = 10}; },
       [](S s) { s.bar_style = workbench::live::BarStyle{.elapsed = "#", .width = 10}; },
       [](S s) { s.bar_style = workbench::live::BarStyle{.elapsed = "#"}; }},
      {"22 bar_style text", [](S s) { s.bar_style = workbench::live::BarStyle{.color_border = "red"}; },
       [](S s) { s.bar_style = workbench::live::BarStyle{.color_border = "red"}; },
       [](S s) { s.bar_style = workbench::live::BarStyle{.color_border = "Red"}; }},
      {"23 tree_prefixes", [](S s) { s.tree_prefixes = true; }, [](S s) { s.tree_prefixes = true; },
       [](S s) { s.tree_prefixes = false; }},
      {"24 logo_width", [](S s) { s.logo_width = 30; }, [](S s) { s.logo_width = 30; },
       [](S s) { s.logo_width = 31; }},
      {"25 logo_type", [](S s) { s.logo_type = "kitty"; }, [](S s) { s.logo_type = "Kitty"; },
       [](S s) { s.logo_type = "sixel"; }},
      {"25 group_box", [](S s) { s.group_box = "rounded"; }, [](S s) { s.group_box = "rounded"; }, none},
      {"26 group_titles", [](S s) { s.group_titles = {{"A"}}; }, [](S s) { s.group_titles = {{"A"}}; },
       [](S s) { s.group_titles = {{"a"}}; }},
      // The file reads an untitled second box back as an empty title.
      {"26 group_titles untitled box", [](S s) { s.group_titles = {{"Hardware"}}; },
       [](S s) { s.group_titles = {{"Hardware", ""}}; }, [](S s) { s.group_titles = {{"Hardware", "Extra"}}; }},
      {"26 group_colors", [](S s) { s.group_colors = {{"#000000"}}; }, [](S s) { s.group_colors = {{"#000000"}}; },
       [](S s) { s.group_colors = {std::vector<std::string>{}}; }},
      {"27 sysinfo_value_color", [](S s) { s.sysinfo_value_color = "#eeeeee"; },
       [](S s) { s.sysinfo_value_color = "#EEEEEE"; }, none},
      {"28 item_key_colors", [](S s) { s.item_key_colors = TextMap{{"os", "#AAAAAA"}}; },
       [](S s) { s.item_key_colors = TextMap{{"os", "#aaaaaa"}}; }, [](S s) { s.item_key_colors = TextMap{}; }},
      {"28 item_value_colors", [](S s) { s.item_value_colors = TextMap{{"os", "#AAAAAA"}}; },
       [](S s) { s.item_value_colors = TextMap{{"os", "#aaaaaa"}}; },
       [](S s) { s.item_value_colors = TextMap{{"os", "#aaaaab"}}; }},
      {"29 item_labels", [](S s) { s.item_labels = TextMap{{"os", "System"}}; },
       [](S s) { s.item_labels = TextMap{{"os", "System"}}; }, [](S s) { s.item_labels = TextMap{{"os", "system"}}; }},
      {"30 item_icons", [](S s) { s.item_icons = TextMap{{"os", "x"}}; },
       [](S s) { s.item_icons = TextMap{{"os", "x"}, {"cpu", "y"}}; }, [](S s) { s.item_icons = TextMap{{"cpu", "y"}}; }},
      {"31 layout_item_icons", [](S s) { s.layout_item_icons = TextMap{{"os", "x"}}; },
       [](S s) { s.layout_item_icons = TextMap{{"os", "x"}}; },
       [](S s) { s.layout_item_icons = TextMap{{"os", "x"}, {"cpu", "y"}}; }},
      {"32 show_sysinfo_icons", [](S s) { s.show_sysinfo_icons = true; }, [](S s) { s.show_sysinfo_icons = true; },
       [](S s) { s.show_sysinfo_icons = false; }},
      {"33 sysinfo_separator", [](S s) { s.sysinfo_separator = ": "; }, [](S s) { s.sysinfo_separator = ": "; },
       [](S s) { s.sysinfo_separator = ":"; }},
      {"34 align_values", [](S s) { s.align_values = true; }, [](S s) { s.align_values = true; }, none},
      {"35 align_gap", [](S s) { s.align_gap = 2; }, [](S s) { s.align_gap = 2; }, [](S s) { s.align_gap = 3; }},
      {"36 show_temps", [](S s) { s.show_temps = true; }, [](S s) { s.show_temps = true; },
       [](S s) { s.show_temps = false; }},
      {"36 bar_traffic_light", [](S s) { s.bar_traffic_light = false; }, [](S s) { s.bar_traffic_light = false; },
       none},
      {"37 ff_extras", [](S s) { s.ff_extras = workbench::live::FetchExtrasView{.logo_spin = true}; },
       [](S s) { s.ff_extras = workbench::live::FetchExtrasView{.logo_spin = true}; },
       [](S s) { s.ff_extras = workbench::live::FetchExtrasView{.logo_spin = true, .size_ndigits = 2}; }},
      {"38 cursor_trail", [](S s) { s.cursor_trail = true; }, [](S s) { s.cursor_trail = true; }, none},
      {"39 hide_decorations", [](S s) { s.hide_decorations = false; }, none,
       [](S s) { s.hide_decorations = true; }},
      {"40 line_height 100", [](S s) { s.line_height_percent = 100; }, none,
       [](S s) { s.line_height_percent = 110; }},
      {"40 line_height 110", [](S s) { s.line_height_percent = 110; }, [](S s) { s.line_height_percent = 110; },
       none},
      {"41 letter_spacing 0", [](S s) { s.letter_spacing_px = 0; }, none, [](S s) { s.letter_spacing_px = 1; }},
      {"41 letter_spacing 2", [](S s) { s.letter_spacing_px = 2; }, [](S s) { s.letter_spacing_px = 2; }, none},
      {"42 short_dir", [](S s) { s.short_dir = false; }, none, [](S s) { s.short_dir = true; }},
      {"43 right_prompt empty", [](S s) { s.right_prompt = ""; }, none, [](S s) { s.right_prompt = " "; }},
      {"43 right_prompt", [](S s) { s.right_prompt = "$time"; }, [](S s) { s.right_prompt = "$time"; },
       [](S s) { s.right_prompt = "$Time"; }},
      {"44 add_newline", [](S s) { s.add_newline = false; }, [](S s) { s.add_newline = false; }, none},
      {"44 transient", [](S s) { s.transient = true; }, [](S s) { s.transient = true; }, none},
      {"45 separator", [](S s) { s.separator = "powerline_arrow"; }, [](S s) { s.separator = "Powerline_Arrow"; },
       [](S s) { s.separator = "none"; }},
      {"46 ansi", [](S s) { s.ansi = {{"#AA0000", "#00aa00"}}; }, [](S s) { s.ansi = {{"#aa0000", " #00AA00"}}; },
       [](S s) { s.ansi = {{"#aa0000"}}; }},
      {"47 cursor_color", [](S s) { s.cursor_color = "#FF0000"; }, [](S s) { s.cursor_color = "#ff0000"; }, none},
      {"48 two_line", [](S s) { s.prompt_details = details(true); }, [](S s) { s.prompt_details = details(true); },
       none},
      {"48 nothing chosen", [](S s) { s.prompt_details = details(false); }, none,
       [](S s) { s.prompt_details = details(true); }},
      {"48 symbol", [](S s) { s.prompt_details = details(false, "❯"); },
       [](S s) { s.prompt_details = details(false, "❯"); }, [](S s) { s.prompt_details = details(false, "> "); }},
      {"48 live symbol without draft's", [](S s) { s.prompt_details = details(false); },
       [](S s) { s.prompt_details = details(false, "❯"); },
       [](S s) {
         // A symbol found only on the live side is ignored, as the equal case above shows, but
         // segment symbols found only there do count. Both sides have two_line false, so nothing
         // else can decide the result.
         s.prompt_details = details(false);
         s.prompt_details->segment_symbols = {{"dir", "x"}};
       }},
      {"48 rules",
       [](S s) {
         // The rules are compared only when the live side has details at all. That is why the
         // equal case is an empty live summary although the draft asks for "always".
         s.prompt_details = details(false);
         s.prompt_details->rules = {{"username", "always", std::nullopt}};
       },
       none,  // without live details the rules do not count
       [](S s) {
         // Now the live details exist and two_line agrees, so the comparison reaches the rules and
         // "auto" against "always" decides.
         s.prompt_details = details(false);
         s.prompt_details->rules = {{"username", "auto", std::nullopt}};
       }},
  };
  return cases;
}

// Checks each case three ways: the equal live value gives no difference, the different one does,
// and that same different value gives none against an empty draft. The live summary is the first
// argument and the draft the second; swapping them changes the result, since the comparison is
// one-sided.
TEST(DesignSummariesDiffer, EachRuleDecidesAloneBothWays) {
  for (const auto& c : rule_cases()) {
    // New summaries for every case, so a field set by one rule cannot decide the next.
    DesignSummary draft, same, different;
    c.draft(draft);
    c.same(same);
    c.different(different);
    EXPECT_FALSE(design_summaries_differ(same, draft)) << c.name << ": equal live value";
    EXPECT_TRUE(design_summaries_differ(different, draft)) << c.name << ": different live value";
    EXPECT_FALSE(design_summaries_differ(different, DesignSummary{})) << c.name << ": nothing set on the draft";
  }
}

// Covers what the table cannot show one rule at a time: several live values against an empty
// draft, and the conditions under which the logo rules apply.
TEST(DesignSummariesDiffer, OneSidedAndOrderFree) {
  DesignSummary live;
  live.bg = "#000000";
  live.segments = {{"user"}};
  live.transient = false;
  live.show_logo = true;
  EXPECT_FALSE(design_summaries_differ(live, DesignSummary{}));
  DesignSummary draft;
  // A draft that wants transient differs both from a live side without the value and from one
  // where it is false.
  draft.transient = true;
  EXPECT_TRUE(design_summaries_differ(DesignSummary{}, draft)) << "transient with no live value";
  EXPECT_TRUE(design_summaries_differ(live, draft));
  DesignSummary no_icons;
  // For item_icons, a present but empty map equals an unset live side, because there is no draft
  // entry to look for. The general map comparison text_maps_differ_ci treats that pair as
  // different.
  no_icons.item_icons = TextMap{};
  EXPECT_FALSE(design_summaries_differ(DesignSummary{}, no_icons)) << "an icon map without entries never differs";
  // Logo rules 10 and 13 only for their styles and a shown logo.
  DesignSummary logo;
  logo.show_logo = true;
  logo.logo_style = "block";
  // The live side starts as a copy of the draft, so style and visibility agree and only the fields
  // added afterwards can differ.
  DesignSummary live_logo = logo;
  live_logo.logo_distro = "debian";
  EXPECT_FALSE(design_summaries_differ(live_logo, logo)) << "distro name only counts for distro styles";
  // The logo is hidden on both sides. Hiding it on one side only would already differ through
  // show_logo and say nothing about the gradient.
  logo.show_logo = false;
  live_logo.logo_gradient_to = "#ffffff";
  live_logo.show_logo = false;
  EXPECT_FALSE(design_summaries_differ(live_logo, logo)) << "hidden logo: gradient not compared";
  // Showing the logo again brings the gradient back into the comparison. The live side still
  // carries the distro name too, but the check above has shown that it does not count for the
  // block style, so the gradient is what differs.
  logo.show_logo = true;
  live_logo.show_logo = true;
  EXPECT_TRUE(design_summaries_differ(live_logo, logo));
}

// Blanks are removed at both ends only, including the no-break space U+00A0 and the ideographic
// space U+3000; a blank inside the text still counts.
TEST(TextsEqualCi, TrimsUnicodeBlanksAndFoldsAsciiOnly) {
  EXPECT_TRUE(texts_equal_ci("\u00a0Abc\u3000", "abc"));
  EXPECT_FALSE(texts_equal_ci("Ä", "ä")) << "only ASCII letters fold";
  EXPECT_FALSE(texts_equal_ci("a b", "ab"));
  // The draft is the second argument. When it is unset nothing differs, whatever the live map
  // holds. When it is set, a missing live map differs even if the draft map is empty, while two
  // empty maps are equal.
  EXPECT_FALSE(text_maps_differ_ci(std::nullopt, std::nullopt));
  EXPECT_FALSE(text_maps_differ_ci(TextMap{{"a", "x"}}, std::nullopt));
  EXPECT_TRUE(text_maps_differ_ci(std::nullopt, TextMap{}));
  EXPECT_FALSE(text_maps_differ_ci(TextMap{}, TextMap{}));
}

// Goes from no request, through one with only an id, to one with its terminal values filled in.
// The request r is reused and keeps gaining values, so the order of the steps matters.
TEST(SummarizeLiveTerminal, ColoursShapesAndCopiedValues) {
  EXPECT_EQ(summarize_live_terminal(std::nullopt), std::nullopt);
  adapters::TerminalApplyRequest r;
  r.terminal_id = "kitty";
  // A request with only a terminal id gives a present summary equal to a default one: the id is
  // not carried over, and fields without a value stay unset instead of getting defaults.
  auto empty = summarize_live_terminal(r);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, DesignSummary{}) << "nothing set, nothing summarised";

  struct ShapeCase {
    std::string shape, style;
  };
  // The shape is trimmed and lower-cased first, then ibeam, bar, line and vertical all become
  // beam. Other words pass through in lower case, as hollow does, and an empty shape stays an
  // empty text and does not become unset.
  for (const auto& [shape, style] : std::vector<ShapeCase>{{"  IBeam ", "beam"},
                                                           {"Underline", "underline"},
                                                           {"", ""},
                                                           {"bar", "beam"},
                                                           {"LINE", "beam"},
                                                           {"vertical", "beam"},
                                                           {"Block", "block"},
                                                           {"hollow", "hollow"}}) {
    r.cursor_shape = shape;
    EXPECT_EQ(summarize_live_terminal(r)->cursor_style, style) << shape;
  }

  adapters::TerminalColors c;
  // The parts are chosen to show the format: lower-case hex with two digits each, so 0xAB, 0, 0x0F
  // must become #ab000f with its zeros kept.
  c.background = {0xAB, 0, 0x0F};
  c.foreground = {0xFF, 0xFF, 0xFF};
  // The index is the red part, which makes the order visible: entry 15 must read #0f00ee.
  for (int i = 0; i < 16; ++i) c.ansi[i] = {static_cast<std::uint8_t>(i), 0, 0xEE};
  r.colors = c;
  r.font_family = "Fira Code";
  r.font_size = 11.5f;
  r.background_opacity = 0.8f;
  r.line_height_percent = 120;
  r.letter_spacing_px = -1;
  r.background_blur = true;
  r.cursor_blink = false;
  r.cursor_trail = true;
  r.hide_decorations = false;
  auto s = summarize_live_terminal(r);
  EXPECT_EQ(s->bg, "#ab000f");
  EXPECT_EQ(s->fg, "#ffffff");
  ASSERT_TRUE(s->ansi);
  ASSERT_EQ(s->ansi->size(), 16u);
  EXPECT_EQ(s->ansi->at(15), "#0f00ee");
  // The colours were given without a cursor colour, and the summary leaves it unset and does not
  // fall back to the foreground. The value set further down is then carried over.
  EXPECT_EQ(s->cursor_color, std::nullopt);
  EXPECT_EQ(s->font_family, "Fira Code");
  EXPECT_EQ(s->font_size, 11.5f);
  EXPECT_EQ(s->opacity, 0.8f);
  EXPECT_EQ(s->line_height_percent, 120);
  EXPECT_EQ(s->letter_spacing_px, -1);
  EXPECT_EQ(s->blur, true);
  EXPECT_EQ(s->cursor_blink, false);
  EXPECT_EQ(s->cursor_trail, true);
  EXPECT_EQ(s->hide_decorations, false);
  // Writes through r.colors, which is valid only because a value was assigned to it above.
  r.colors->cursor = design::model::ColorRgb{1, 2, 3};
  EXPECT_EQ(summarize_live_terminal(r)->cursor_color, "#010203");
  // Nothing outside the terminal's own values.
  DesignSummary only = *summarize_live_terminal(r);
  // These fields are optional, so each one is tested for being present, not for being true; even a
  // stored false would fail here.
  EXPECT_FALSE(only.segments || only.show_logo || only.accent || only.transient || only.run_at_start);
}

}  // namespace
}  // namespace zarnwick::workbench::draft
