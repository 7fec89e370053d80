// The design summary: every field rule, the markers counted only with their JSON type, and the
// default draft as a golden record.
#include "workbench/live/summary.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "logo_gen/text_logo.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::workbench::live {
namespace {

namespace fs = std::filesystem;
using design::document::DesignModel;
using design::logo::LogoMode;
using design::logo::LogoSize;
using design::logo::LogoStyle;
using design::model::ColorRgb;
using design::model::PaletteRole;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoImage;
using design::sysinfo::FetchLogoKeep;
using design::sysinfo::FetchLogoNone;
using design::sysinfo::FetchLogoSpin;
using design::sysinfo::GroupBoxStyle;
using platform::json::Json;

// Creates the layout on first use, so merely calling this changes the summary: show_sysinfo goes
// from null to false. Cases about a design without a fetch layout must not call it. The reference
// points into d, and later calls return the same layout.
FetchLayout& fetch(DesignModel& d) {
  if (!d.global.fastfetch.layout) d.global.fastfetch.layout.emplace();
  return *d.global.fastfetch.layout;
}
// Works like fetch for the prompt: once the layout exists, segments is an empty array where it was
// null before.
StarshipLayout& prompt(DesignModel& d) {
  if (!d.global.prompt.layout) d.global.prompt.layout.emplace();
  return *d.global.prompt.layout;
}
FetchItem item(std::string module) { return design::sysinfo::new_fetch_item(std::move(module)); }
// Sets the label alone; tests that need an icon, a colour or keep_native add them to the returned
// item.
FetchItem labelled(std::string module, std::string label) {
  FetchItem i = item(std::move(module));
  i.label = std::move(label);
  return i;
}

// One design state and what the summary says about it. The setup runs on a fresh empty design, so
// cases can't influence each other.
struct Case {
  std::string name;
  std::function<void(DesignModel&)> setup;
  Json expected;  // the summary's members to compare; null = unset
};

// Compares just the members a case names, so a case can stay small but says nothing about the
// other fields. A failed ASSERT leaves this helper and skips the cases after it, while a failed
// EXPECT goes on.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignModel d = design::document::new_empty_design("d", "D");
    c.setup(d);
    const Json summary = to_json(summarize_design(d));
    for (const auto& [key, value] : c.expected.items()) {
      // The key has to be present even where null is expected. Otherwise a renamed or misspelt
      // field could pass as unset.
      ASSERT_TRUE(summary.contains(key)) << key;
      EXPECT_EQ(summary[key], value) << key;
    }
  }
}

// Stores the value with the JSON type it was given, which lets cases pass a text "true" or the
// number 1 where a real boolean is required. An earlier value under the same key is replaced.
auto set_marker(std::string key, Json value) {
  return [key = std::move(key), value = std::move(value)](DesignModel& d) { d.extra[key] = value; };
}
template <class... F>
auto all(F... steps) {
  // The fold over the comma operator runs the steps from left to right, so a later step sees and
  // may override what an earlier one did. The steps are captured by copy because the case runs
  // them after this call has returned.
  return [=](DesignModel& d) { (steps(d), ...); };
}

// A value that differs from its default speaks for itself. A value equal to the default is
// ambiguous between chosen and untouched, and is reported when a marker in extra says it was
// chosen; otherwise it is null.
TEST(SummarizeDesign, TriStateFieldsWithAndWithoutTheirMarkers) {
  auto newline = [](std::optional<bool> v) {
    return [=](DesignModel& d) { d.global.prompt.add_newline = v; };
  };
  auto transient = [](std::optional<bool> v) {
    return [=](DesignModel& d) { d.global.prompt.transient = v; };
  };
  auto run_at_start = [](bool v) { return [=](DesignModel& d) { d.global.fastfetch.run_at_start = v; }; };
  // Sets the four flags together and creates the layout as a side effect, so even the all-false
  // cases have a fetch layout.
  auto fetch_flags = [](bool v) {
    return [=](DesignModel& d) {
      auto& l = fetch(d);
      l.tree_prefixes = l.align_values = l.show_temps = l.bar_traffic_light = v;
    };
  };
  // Sets the gap without touching align_values, to show that the two are judged separately.
  auto gap = [](std::uint8_t g) { return [=](DesignModel& d) { fetch(d).align_gap = g; }; };
  // The defaults point in opposite directions: add_newline false and transient true need no
  // marker, while add_newline true and transient false do. One marker serves both prompt options,
  // but it can't report a transient value that was never set. A marker counts when it is JSON
  // true; text, the number 1, an array holding true, null and false all count as absent. The gap
  // shares the align_values marker, which makes even 0 reportable. Without a fetch layout the tree
  // prefix marker still gives false, but the align marker gives null.
  run_cases({
      {"add_newline false without marker", newline(false), {{"add_newline", false}}},
      {"add_newline true without marker", newline(true), {{"add_newline", nullptr}}},
      {"add_newline true with marker",
       all(newline(true), set_marker("v2_prompt_options_set", true)),
       {{"add_newline", true}, {"transient", nullptr}}},
      {"prompt options marker as text",
       all(newline(true), set_marker("v2_prompt_options_set", "true")),
       {{"add_newline", nullptr}}},
      {"transient true without marker", transient(true), {{"transient", true}}},
      {"transient false without marker", transient(false), {{"transient", nullptr}}},
      {"transient false with marker",
       all(transient(false), set_marker("v2_prompt_options_set", true)),
       {{"transient", false}}},
      {"run_at_start false without marker", run_at_start(false), {{"run_at_start", nullptr}}},
      {"run_at_start true without marker", run_at_start(true), {{"run_at_start", true}}},
      {"run_at_start false with marker",
       all(run_at_start(false), set_marker("v2_run_at_start_set", true)),
       {{"run_at_start", false}}},
      {"run_at_start marker as a number",
       all(run_at_start(false), set_marker("v2_run_at_start_set", 1)),
       {{"run_at_start", nullptr}}},
      {"fetch flags false without markers",
       fetch_flags(false),
       {{"tree_prefixes", nullptr},
        {"align_values", nullptr},
        {"align_gap", nullptr},
        {"show_temps", nullptr},
        {"bar_traffic_light", nullptr}}},
      {"fetch flags true without markers",
       fetch_flags(true),
       {{"tree_prefixes", true}, {"align_values", true}, {"show_temps", true}, {"bar_traffic_light", true}}},
      {"fetch flags false with markers",
       all(fetch_flags(false), set_marker("v2_tree_prefixes_set", true),
           set_marker("v2_align_values_set", true), set_marker("v2_show_temps_set", true),
           set_marker("v2_bar_traffic_light_set", true)),
       {{"tree_prefixes", false},
        {"align_values", false},
        {"align_gap", 0},
        {"show_temps", false},
        {"bar_traffic_light", false}}},
      {"fetch markers false count as absent",
       all(fetch_flags(false), set_marker("v2_tree_prefixes_set", false),
           set_marker("v2_align_values_set", "true"), set_marker("v2_show_temps_set", Json::array({true})),
           set_marker("v2_bar_traffic_light_set", nullptr)),
       {{"tree_prefixes", nullptr},
        {"align_values", nullptr},
        {"align_gap", nullptr},
        {"show_temps", nullptr},
        {"bar_traffic_light", nullptr}}},
      {"align gap without marker only when not 0", gap(3), {{"align_gap", 3}, {"align_values", nullptr}}},
      {"tree prefixes marker without a fetch layout",
       set_marker("v2_tree_prefixes_set", true),
       {{"tree_prefixes", false}, {"align_values", nullptr}}},
      {"align marker without a fetch layout",
       set_marker("v2_align_values_set", true),
       {{"align_values", nullptr}, {"align_gap", nullptr}}},
  });
}

// For both enums None is the ambiguous value and needs its marker, while a real style is reported
// without one. Here a marker without a layout gives null, unlike the one for tree_prefixes.
TEST(SummarizeDesign, SeparatorAndGroupBoxReportNoneOnlyWithTheirMarker) {
  auto separator = [](design::model::PromptSeparator s) {
    return [=](DesignModel& d) { prompt(d).separator = s; };
  };
  auto box = [](GroupBoxStyle s) { return [=](DesignModel& d) { fetch(d).group_box = s; }; };
  using design::model::PromptSeparator;
  // The names are part of the JSON interface: SlantSpaced becomes slant_spaced, and Shadow3d
  // becomes shadow_3d with an underscore before the digit.
  run_cases({
      {"separator none without marker", separator(PromptSeparator::None), {{"separator", nullptr}}},
      {"separator none with marker",
       all(separator(PromptSeparator::None), set_marker("v2_separator_set", true)),
       {{"separator", "none"}}},
      {"separator marker false",
       all(separator(PromptSeparator::None), set_marker("v2_separator_set", false)),
       {{"separator", nullptr}}},
      {"separator by name", separator(PromptSeparator::SlantSpaced), {{"separator", "slant_spaced"}}},
      {"separator marker without a layout", set_marker("v2_separator_set", true), {{"separator", nullptr}}},
      {"group box none without marker", box(GroupBoxStyle::None), {{"group_box", nullptr}}},
      {"group box none with marker",
       all(box(GroupBoxStyle::None), set_marker("v2_group_box_set", true)),
       {{"group_box", "none"}}},
      {"group box marker as text",
       all(box(GroupBoxStyle::None), set_marker("v2_group_box_set", "true")),
       {{"group_box", nullptr}}},
      {"framed style without marker", box(GroupBoxStyle::Rounded), {{"group_box", "rounded"}}},
      {"shadow3d is named shadow_3d", box(GroupBoxStyle::Shadow3d), {{"group_box", "shadow_3d"}}},
      {"group box marker without a layout", set_marker("v2_group_box_set", true), {{"group_box", nullptr}}},
  });
}

TEST(SummarizeDesign, DesignWithoutMarkersOrFetchLayout) {
  auto mode = [](LogoMode m) { return [=](DesignModel& d) { d.global.logo.mode = m; }; };
  // With neither markers nor layouts, all of these have to be null rather than false or empty, so
  // that a reader can tell "no statement" from "switched off". The prompt fields are included
  // because they depend on a prompt layout in the same way.
  const Json unset_sysinfo = {
      {"show_sysinfo", nullptr},      {"sysinfo_modules", nullptr},   {"bar_mode", nullptr},
      {"group_box", nullptr},         {"ff_extras", nullptr},         {"item_labels", nullptr},
      {"layout_item_icons", nullptr}, {"sysinfo_separator", nullptr}, {"bar_style", nullptr},
      {"run_at_start", nullptr},      {"show_logo", nullptr},         {"segments", nullptr},
      {"prompt_details", nullptr},    {"right_prompt", nullptr},      {"logo_small", nullptr}};
  Json generated = unset_sysinfo;
  // The one difference from the empty design. Turning on a generated logo must not make any of the
  // other listed fields appear set.
  generated["show_logo"] = true;
  // The last case adds nothing but an empty fetch layout, and that alone turns show_sysinfo and
  // logo_small into false and layout_item_icons into an empty object. Labels, modules, bar style
  // and extras stay null because there is nothing to report.
  run_cases({
      {"empty design", [](DesignModel&) {}, unset_sysinfo},
      {"logo mode generated", mode(LogoMode::Generated), generated},
      {"logo mode distro", mode(LogoMode::Distro), {{"show_logo", true}, {"logo_style", nullptr}}},
      {"an empty fetch layout",
       [](DesignModel& d) { fetch(d); },
       {{"show_sysinfo", false},
        {"sysinfo_modules", nullptr},
        {"layout_item_icons", Json::object()},
        {"item_labels", nullptr},
        {"logo_small", false},
        {"bar_style", nullptr},
        {"ff_extras", nullptr}}},
  });
}

// Logo facts can come from a marker, the logo model or the fetch layout. The cases fix which
// source wins and when a blank or mistyped marker falls through to the next one.
TEST(SummarizeDesign, LogoFields) {
  auto mode = [](LogoMode m) { return [=](DesignModel& d) { d.global.logo.mode = m; }; };
  // Also creates the fetch layout, which matters here: the logo of a present layout is consulted
  // before the distro name of the logo model.
  auto fetch_logo = [](design::sysinfo::FetchLogo logo) {
    return [=](DesignModel& d) { fetch(d).logo = logo; };
  };
  auto distro = [](std::string name) { return [=](DesignModel& d) { d.global.logo.distro = name; }; };
  // Both colours are plain RGB, so they can be written as hex text. They serve as the fallback
  // that the marker cases override.
  FetchLogoCustom custom;
  custom.lines = {"ab", "cd"};
  custom.color = design::model::ColorRef{ColorRgb{0x11, 0x22, 0x33}};
  custom.gradient_to = design::model::ColorRef{ColorRgb{0x44, 0x55, 0x66}};
  // Has the same lines but a palette role and a native colour name. Neither has an RGB value of
  // its own, so both colour fields must come out as null.
  FetchLogoCustom role_custom = custom;
  role_custom.color = design::model::ColorRef{PaletteRole::Accent};
  role_custom.gradient_to = design::model::ColorRef{design::model::NativeColor{"red"}};
  // A small logo is recognised by its name ending, and the base name loses the whole ending:
  // debian_old_small gives debian. A kept fetch logo is not small even if the logo model names
  // ubuntu_small. The distro marker is trimmed and wins unless it is blank, and the auto marker
  // clears the name if it is JSON true. For the gradient, a v2_logo_color marker that exists, even
  // as null, blocks the fallback to the fetch gradient, so #445566 disappears although the colour
  // itself still falls back to #112233.
  run_cases({
      {"mode off with fetch logo none",
       fetch_logo(FetchLogoNone{}),
       {{"show_logo", false}, {"logo_small", nullptr}}},
      {"mode off with a builtin fetch logo", fetch_logo(FetchLogoBuiltin{"arch"}), {{"show_logo", nullptr}}},
      {"logo style marker",
       all(mode(LogoMode::Generated), set_marker("v2_logo_style", "minimal")),
       {{"logo_style", "minimal"}}},
      {"logo style marker of the wrong type",
       all(mode(LogoMode::Distro), set_marker("v2_logo_style", 3)),
       {{"logo_style", nullptr}}},
      {"generated without marker",
       mode(LogoMode::Generated),
       {{"logo_style", "generated"}, {"logo_text", nullptr}}},
      {"generated text",
       all(mode(LogoMode::Generated), [](DesignModel& d) { d.global.logo.text = "Zw"; }),
       {{"logo_text", "Zw"}}},
      {"custom fetch lines",
       all(mode(LogoMode::Custom), fetch_logo(custom),
           [](DesignModel& d) { d.global.logo.custom_art = {"x"}; }),
       {{"logo_text", "ab\ncd"}}},
      {"custom art",
       all(mode(LogoMode::Custom),
           [](DesignModel& d) {
             // There is no fetch layout in this case, so the text comes from here, joined by line
             // breaks. In the case before, the fetch lines win over the custom art.
             d.global.logo.custom_art = {"x", "y"};
           }),
       {{"logo_text", "x\ny"}, {"logo_letter_style", nullptr}, {"logo_preview", nullptr}}},
      {"Arch_small",
       fetch_logo(FetchLogoBuiltin{"Arch_small"}),
       {{"logo_small", true}, {"logo_distro", "Arch"}}},
      {"debian_old_small",
       fetch_logo(FetchLogoBuiltin{"debian_old_small"}),
       {{"logo_small", true}, {"logo_distro", "debian"}}},
      {"builtin not small",
       fetch_logo(FetchLogoBuiltin{" Fedora "}),
       {{"logo_small", false}, {"logo_distro", "Fedora"}}},
      {"keep logo", all(fetch_logo(FetchLogoKeep{}), distro("ubuntu_small")), {{"logo_small", false}}},
      {"distro name decides without fetch layout",
       distro("Ubuntu_SMALL"),
       {{"logo_small", true}, {"logo_distro", nullptr}}},
      {"distro name with style distro",
       all(distro(" Mint_small "), set_marker("v2_logo_style", "distro")),
       {{"logo_distro", "Mint"}, {"logo_small", false}}},
      {"distro name with style minimal",
       all(distro("mint"), set_marker("v2_logo_style", "minimal")),
       {{"logo_distro", "mint"}}},
      {"blank distro name",
       all(distro("  "), set_marker("v2_logo_style", "distro")),
       {{"logo_distro", nullptr}}},
      {"distro marker wins",
       all(fetch_logo(FetchLogoBuiltin{"arch"}), set_marker("v2_logo_distro", " Fedora ")),
       {{"logo_distro", "Fedora"}}},
      {"blank distro marker falls back",
       all(fetch_logo(FetchLogoBuiltin{"arch"}), set_marker("v2_logo_distro", " ")),
       {{"logo_distro", "arch"}}},
      {"distro auto",
       all(fetch_logo(FetchLogoBuiltin{"arch"}), set_marker("v2_logo_distro", "Fedora"),
           set_marker("v2_logo_distro_auto", true)),
       {{"logo_distro", nullptr}}},
      {"distro auto of the wrong type",
       all(fetch_logo(FetchLogoBuiltin{"arch"}), set_marker("v2_logo_distro_auto", 1)),
       {{"logo_distro", "arch"}}},
      {"custom fetch colours",
       fetch_logo(custom),
       {{"logo_color", "#112233"}, {"logo_gradient_to", "#445566"}}},
      {"fetch colours that are no RGB",
       fetch_logo(role_custom),
       {{"logo_color", nullptr}, {"logo_gradient_to", nullptr}}},
      {"logo colour marker",
       all(fetch_logo(custom), set_marker("v2_logo_color", "#ABCDEF")),
       {{"logo_color", "#ABCDEF"}, {"logo_gradient_to", nullptr}}},
      {"logo colour marker null",
       all(fetch_logo(custom), set_marker("v2_logo_color", nullptr)),
       {{"logo_color", "#112233"}, {"logo_gradient_to", nullptr}}},
      {"gradient marker",
       all(fetch_logo(custom), set_marker("v2_logo_color", nullptr),
           set_marker("v2_logo_gradient_to", " #000001 ")),
       {{"logo_gradient_to", "#000001"}}},
      {"gradient marker of spaces",
       all(fetch_logo(custom), set_marker("v2_logo_gradient_to", "   ")),
       {{"logo_gradient_to", "#445566"}}},
      {"gradient marker of the wrong type",
       all(fetch_logo(custom), set_marker("v2_logo_gradient_to", true)),
       {{"logo_gradient_to", "#445566"}}},
      {"logo model gradient before the fetch one",
       all(fetch_logo(custom),
           [](DesignModel& d) {
             // Prints as #010203, with each channel padded to two digits, and so can't be confused
             // with the fetch gradient #445566.
             d.global.logo.gradient_to = ColorRgb{1, 2, 3};
           }),
       {{"logo_gradient_to", "#010203"}}},
      {"line colours leave no gradient",
       all(fetch_logo(custom), set_marker("v2_logo_gradient_to", "#000001"),
           [](DesignModel& d) {
             // A single line colour is enough to suppress the gradient, even one given explicitly
             // by its marker.
             d.global.logo.line_colors = {ColorRgb{1, 1, 1}};
           }),
       {{"logo_gradient_to", nullptr}}},
      {"image logo",
       fetch_logo(FetchLogoImage{"/a.png", 40, "kitty"}),
       {{"logo_width", 40}, {"logo_type", "kitty"}, {"show_logo", nullptr}, {"logo_small", nullptr}}},
      {"image logo without width",
       fetch_logo(FetchLogoImage{"/a.png", std::nullopt, std::nullopt}),
       {{"logo_width", nullptr}, {"logo_type", nullptr}}},
  });
}

// Crosses four style settings with three sizes and two modes, 24 combinations, because the letter
// style depends on all three.
TEST(SummarizeDesign, LetterStyleAndPreviewPerStyleAndSize) {
  const std::optional<LogoStyle> styles[] = {std::nullopt, LogoStyle::Soft, LogoStyle::DistroBranding,
                                             LogoStyle::Emblem};
  for (auto style : styles)
    for (LogoSize size : {LogoSize::Small, LogoSize::Medium, LogoSize::Large})
      for (LogoMode mode : {LogoMode::Generated, LogoMode::Distro}) {
        DesignModel d = design::document::new_empty_design("d", "D");
        d.global.logo.mode = mode;
        d.global.logo.style = style;
        d.global.logo.size = size;
        d.global.logo.text = "Zw";
        const DesignSummary s = summarize_design(d);
        SCOPED_TRACE(testing::Message() << "style " << (style ? int(*style) : -1) << " size " << int(size));
        // In distro mode no letters are drawn, so style, size and text have to be ignored although
        // all of them may be set.
        if (mode != LogoMode::Generated) {
          EXPECT_EQ(s.logo_letter_style, std::nullopt);
          EXPECT_EQ(s.logo_preview, std::nullopt);
          continue;
        }
        // Medium is grouped with large in the letter style names; just the small size has names of
        // its own.
        const bool small = size == LogoSize::Small;
        const char* expected =
            style == LogoStyle::Emblem ? (small ? "emblem-small" : "emblem") : (small ? "minimal" : "block");
        EXPECT_EQ(s.logo_letter_style, expected);
        // Draws the same text directly, so the preview is held against the real renderer and not
        // against a copied drawing that would go stale.
        const auto drawn = logo_gen::render_text_logo("Zw", style, size).lines;
        // Guards the access to drawn[0] below.
        ASSERT_FALSE(drawn.empty());
        ASSERT_TRUE(s.logo_preview);
        // The lines are joined without a final line break, so a drawing of n lines holds n - 1
        // breaks.
        EXPECT_EQ(std::count(s.logo_preview->begin(), s.logo_preview->end(), '\n') + 1,
                  static_cast<std::ptrdiff_t>(drawn.size()));
        EXPECT_EQ(s.logo_preview->substr(0, drawn[0].size()), drawn[0]);
      }
  // Small and large are different drawings; an unset style is the soft one.
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.logo.mode = LogoMode::Generated;
  d.global.logo.text = "Zw";
  d.global.logo.size = LogoSize::Small;
  const auto small = summarize_design(d).logo_preview;
  d.global.logo.size = LogoSize::Large;
  const auto large = summarize_design(d).logo_preview;
  d.global.logo.style = LogoStyle::Soft;
  // The size is still large from the step above, so the style is the only difference between the
  // two previews.
  EXPECT_EQ(summarize_design(d).logo_preview, large);
  EXPECT_NE(small, large);
  d.global.logo.text.reset();
  EXPECT_EQ(summarize_design(d).logo_preview, std::nullopt) << "nothing drawn for no text";
}

TEST(SummarizeDesign, SystemInformationFields) {
  // Replaces the whole item list when the case runs, and creates the fetch layout if needed.
  auto items = [](std::vector<FetchItem> list) { return [=](DesignModel& d) { fetch(d).items = list; }; };
  // Carries a label and an icon on purpose. An item left to the user's own configuration must not
  // contribute its module, label or icon to the summary.
  FetchItem native = labelled("cpu", "native");
  native.keep_native = true;
  native.icon = "N";
  FetchItem disabled = item("gpu");
  disabled.enabled = false;
  // The channel value 0 has to print as two digits, giving #008000.
  FetchItem green = item("memory");
  green.key_color = design::model::ColorRef{ColorRgb{0, 0x80, 0}};
  // Its key colour is set but is not RGB, so the search for the list colour has to pass over it
  // and go on.
  FetchItem role_coloured = item("os");
  role_coloured.key_color = design::model::ColorRef{PaletteRole::Accent};
  FetchItem with_icon = labelled("os", "System");
  with_icon.icon = "";
  // A break is a gap between lines and not a piece of information, so its label must not appear
  // among the item labels.
  FetchItem breaker = labelled("break", "gap");
  // The module list keeps order, spelling and repeats: os appears twice, and Disk:/ keeps its
  // capital. Disabled, native and unknown modules drop out, and if nothing is left the list is
  // null while show_sysinfo stays true. Of two labels for os the later one, System, wins. Colour
  // markers win over the items if they hold text, otherwise the first RGB key colour is used. A
  // marker map is taken whole or not at all: one number among the icons discards the valid entry
  // for os too, and an empty map counts as unset.
  run_cases({
      {"visible modules",
       items(
           {item("os"), disabled, native, item("nonsense"), item("disk:/home"), item("Disk:/"), item("os")}),
       {{"show_sysinfo", true}, {"sysinfo_modules", {"os", "disk:/home", "Disk:/", "os"}}}},
      {"no visible module", items({disabled}), {{"show_sysinfo", true}, {"sysinfo_modules", nullptr}}},
      {"labels and icons",
       items({labelled("os", "OS"), native, breaker, with_icon, labelled("cpu", "Prozessor")}),
       {{"item_labels", {{"cpu", "Prozessor"}, {"os", "System"}}}, {"layout_item_icons", {{"os", ""}}}}},
      {"key colour of the first RGB item",
       items({role_coloured, item("host"), green}),
       {{"sysinfo_color", "#008000"}}},
      {"key colour marker wins",
       all(items({green}), set_marker("v2_sysinfo_color", "#ABCDEF")),
       {{"sysinfo_color", "#ABCDEF"}}},
      {"key colour marker of the wrong type",
       all(items({green}), set_marker("v2_sysinfo_color", 5)),
       {{"sysinfo_color", "#008000"}}},
      {"value colour only from its marker",
       set_marker("v2_sysinfo_value_color", "#AbCdEf"),
       {{"sysinfo_value_color", "#AbCdEf"}}},
      {"value colour marker of spaces",
       set_marker("v2_sysinfo_value_color", "  "),
       {{"sysinfo_value_color", nullptr}}},
      {"item icons marker",
       set_marker("v2_item_icons", {{"os", "X"}, {"cpu", "Y"}}),
       {{"item_icons", {{"cpu", "Y"}, {"os", "X"}}}}},
      {"item icons marker as an array",
       set_marker("v2_item_icons", Json::array({"os", "X"})),
       {{"item_icons", nullptr}}},
      {"item icons marker with a number",
       set_marker("v2_item_icons", {{"os", "X"}, {"cpu", 1}}),
       {{"item_icons", nullptr}}},
      {"item icons marker empty", set_marker("v2_item_icons", Json::object()), {{"item_icons", nullptr}}},
      {"key and value colour maps",
       all(set_marker("v2_item_key_colors", {{"os", "#010101"}}),
           set_marker("v2_item_value_colors", "#020202")),
       {{"item_key_colors", {{"os", "#010101"}}}, {"item_value_colors", nullptr}}},
      {"icons switch", set_marker("v2_sysinfo_icons", false), {{"show_sysinfo_icons", false}}},
      {"icons switch as text", set_marker("v2_sysinfo_icons", "true"), {{"show_sysinfo_icons", nullptr}}},
      {"style marker", set_marker("v2_sysinfo_style", "kompakt"), {{"sysinfo_style", "kompakt"}}},
      {"layout values",
       [](DesignModel& d) {
         // Each of these values speaks for itself without a marker. Setting one part of the bar
         // style reports the whole style, with the untouched parts as null, while group_colors
         // stays null because no colours were given.
         auto& l = fetch(d);
         l.separator = " → ";
         l.default_bar = design::sysinfo::BarMode::BarAndNumber;
         l.bar_style.width = 12;
         l.group_titles = {"Hardware"};
       },
       {{"sysinfo_separator", " → "},
        {"bar_mode", "bar_and_number"},
        {"bar_style", {{"elapsed", nullptr}, {"total", nullptr}, {"width", 12}}},
        {"group_titles", {"Hardware"}},
        {"group_colors", nullptr}}},
  });
}

// The extras are compared as one object, so an option that shows up without being set fails the
// case just as a missing one does.
TEST(SummarizeDesign, FetchExtras) {
  // Runs the change on the design's fetch layout; an empty change still creates that layout.
  auto extras_layout = [](std::function<void(FetchLayout&)> change) {
    return [=](DesignModel& d) { change(fetch(d)); };
  };
  // With nothing set, the object is null without the marker and empty with it, which separates
  // "never touched" from "reset to nothing". A flag that is false counts as not set and adds no
  // member.
  run_cases({
      {"all unset without marker", extras_layout([](FetchLayout&) {}), {{"ff_extras", nullptr}}},
      {"all unset with marker",
       all(extras_layout([](FetchLayout&) {}), set_marker("v2_ff_extras_set", true)),
       {{"ff_extras", Json::object()}}},
      {"marker of the wrong type",
       all(extras_layout([](FetchLayout&) {}), set_marker("v2_ff_extras_set", "yes")),
       {{"ff_extras", nullptr}}},
      {"one option set",
       extras_layout([](FetchLayout& l) { l.size_ndigits = 2; }),
       {{"ff_extras", {{"size_ndigits", 2}}}}},
      {"every option",
       extras_layout([](FetchLayout& l) {
         // Sets each option once, so a new option has to be added here and in the expected object
         // together.
         l.logo_position = design::sysinfo::LogoSide::Top;
         l.logo_preserve_aspect_ratio = l.logo_spin = l.disk_health = l.show_empty_ram_slots =
             l.show_all_ips = true;
         l.logo_spin_speed = 3;
         l.logo_spin_tilt = -20;
         l.key_language = "de";
         l.size_binary_prefix = "IEC";
         // Zero is a valid number of digits and has to be reported; a test for a nonzero value in
         // the summary would lose it.
         l.size_ndigits = 0;
         l.space_before_unit = "always";
         l.trailing_zeros = "never";
       }),
       {{"ff_extras",
         {{"logo_position", "top"},
          {"logo_preserve_aspect_ratio", true},
          {"logo_spin", true},
          {"logo_spin_speed", 3},
          {"logo_spin_tilt", -20},
          {"key_language", "de"},
          {"size_binary_prefix", "IEC"},
          {"size_ndigits", 0},
          {"space_before_unit", "always"},
          {"trailing_zeros", "never"},
          {"disk_health", true},
          {"show_empty_ram_slots", true},
          {"show_all_ips", true}}}}},
      {"spin logo",
       extras_layout([](FetchLayout& l) {
         // A spin logo implies the extras without any layout option: its first two values appear
         // as speed 7 and tilt 15.
         l.logo = FetchLogoSpin{7, 15, 0};
       }),
       {{"ff_extras", {{"logo_spin", true}, {"logo_spin_speed", 7}, {"logo_spin_tilt", 15}}}}},
      {"layout speed before the spin logo's",
       extras_layout([](FetchLayout& l) {
         // Each value is resolved separately. The layout's speed 2 replaces the logo's 7, while
         // the tilt is still taken from the logo as 15.
         l.logo = FetchLogoSpin{7, 15, 0};
         l.logo_spin_speed = 2;
       }),
       {{"ff_extras", {{"logo_spin", true}, {"logo_spin_speed", 2}, {"logo_spin_tilt", 15}}}}},
      {"flags false are unset",
       extras_layout([](FetchLayout& l) { l.logo_preserve_aspect_ratio = false; }),
       {{"ff_extras", nullptr}}},
  });
}

// These window values need no marker, since the design model can leave them unset; whatever is not
// set here must come out as null.
TEST(SummarizeDesign, WindowAndPromptFields) {
  run_cases({
      {"palette, font and cursor",
       [](DesignModel& d) {
         auto& g = d.global;
         g.palette.roles[PaletteRole::Background] = ColorRgb{0x1e, 0x1e, 0x2e};
         // One ANSI colour does not make a reportable ANSI list, so ansi stays null.
         g.palette.roles[PaletteRole::Ansi1Red] = ColorRgb{0xff, 0, 0};
         g.font.family = "Fira Code";
         g.font.size = 11.5f;
         g.font.letter_spacing_px = -2;
         g.cursor.shape = design::model::CursorShape::Underline;
         // False is reported as a choice of its own and does not collapse to null.
         g.cursor.blink = false;
         g.cursor.color_override = ColorRgb{0xAB, 0, 1};
         // The float nearest to 0.9 becomes about 0.89999998 when widened to double, so the
         // summary has to tidy the value for it to equal 0.9 in JSON. The font size 11.5 is exact
         // in both types and would not notice.
         g.transparency.opacity = 0.9f;
         g.hide_decorations = true;
       },
       {{"bg", "#1e1e2e"},
        {"fg", nullptr},
        {"accent", nullptr},
        {"ansi", nullptr},
        {"font_family", "Fira Code"},
        {"font_size", 11.5},
        {"line_height_percent", nullptr},
        {"letter_spacing_px", -2},
        {"cursor_style", "underline"},
        {"cursor_blink", false},
        {"cursor_trail", nullptr},
        {"cursor_color", "#ab0001"},
        {"opacity", 0.9},
        {"blur", nullptr},
        {"hide_decorations", true}}},
      {"prompt layout",
       [](DesignModel& d) {
         auto& l = prompt(d);
         // The hostname module has no block id, so it is missing from segments but still appears
         // in the rules. username is listed there too, with null values, while directory is not.
         LayoutItem user, dir, host, character;
         user.module = "username";
         user.fg = design::model::ColorValue{ColorRgb{1, 2, 3}};
         user.symbol = "U";
         dir.module = "directory";
         host.module = "hostname";
         host.show = design::model::SegmentShow::Always;
         character.module = "character";
         // The character item on a line of its own is what makes two_line true.
         l.lines = {{user, host, dir}, {character}};
         l.success_symbol = "❯";
         l.short_dir = true;
       },
       {{"segments", {"user", "dir"}},
        {"seg_colors", {{"user", "#010203"}}},
        {"right_prompt", ""},
        {"short_dir", true},
        {"prompt_details",
         {{"two_line", true},
          {"symbol", "❯"},
          {"rules",
           {{{"module", "username"}, {"show", nullptr}, {"min_seconds", nullptr}},
            {{"module", "hostname"}, {"show", "always"}, {"min_seconds", nullptr}}}},
          {"segment_symbols", {{"user", "U"}}}}}}},
      {"empty prompt layout",
       [](DesignModel& d) { prompt(d); },
       {{"segments", Json::array()},
        {"seg_colors", nullptr},
        {"short_dir", false},
        {"prompt_details",
         {{"two_line", false},
          {"symbol", nullptr},
          {"rules", Json::array()},
          {"segment_symbols", Json::object()}}}}},
  });
}

// The live side, projected from an imported layout alone.
class LiveFetchLayout : public testing::Test {
 protected:
  // A colour that is not passed stays unset on the item, which the common-colour rule treats
  // differently from a colour that is set.
  static FetchItem coloured(std::string module, std::optional<ColorRgb> key,
                            std::optional<ColorRgb> value = {}) {
    FetchItem i = item(std::move(module));
    if (key) i.key_color = design::model::ColorRef{*key};
    if (value) i.value_color = design::model::ColorRef{*value};
    return i;
  }
  // Works on the layout alone. There is no design and so no marker, which is why values equal to
  // their defaults are handled differently from the draft side.
  static Json live(const FetchLayout& layout) { return to_json(summarize_live_fetch_layout(layout)); }
  static constexpr ColorRgb kRed{0xff, 0, 0}, kBlue{0, 0, 0xff};
};

// Pins the borders on both sides: 4 is still kompakt and 5 is standard, 9 is still standard and 10
// is ausführlich. Without items there is no style.
TEST_F(LiveFetchLayout, SizeClassesByItemCount) {
  const std::pair<std::size_t, Json> classes[] = {{0, nullptr},       {1, "kompakt"},  {4, "kompakt"},
                                                  {5, "standard"},    {9, "standard"}, {10, "ausführlich"},
                                                  {30, "ausführlich"}};
  for (const auto& [count, style] : classes) {
    FetchLayout l;
    // Every second item is a break, so a count of 4 holds just two information lines. Breaks
    // therefore count towards the size class.
    for (std::size_t i = 0; i < count; ++i) l.items.push_back(item(i % 2 ? "break" : "os"));
    const Json s = live(l);
    EXPECT_EQ(s["sysinfo_style"], style) << count;
    EXPECT_EQ(s["show_sysinfo"], count > 0) << count;
  }
}

TEST_F(LiveFetchLayout, CommonColoursAndPerLineExceptions) {
  // Blue in both places, so the case with red lines would report exceptions or lose its common
  // colour if native items were counted.
  FetchItem native = coloured("gpu", kBlue, kBlue);
  native.keep_native = true;
  FetchItem breaker = coloured("break", std::nullopt);
  // Has a key colour, but a named one without an RGB value. It still counts as a line, which is
  // what stops a common colour from being formed.
  FetchItem named = item("swap");
  named.key_color = design::model::ColorRef{design::model::NativeColor{"blue"}};
  // The key and value sides follow the same rule independently, so each has its own common colour
  // and its own exceptions.
  struct Case {
    std::string name;
    std::vector<FetchItem> items;
    Json key, key_exceptions, value, value_exceptions;
  };
  // In the first case red and blue have two lines each; red wins because os comes first, and the
  // two blue lines become exceptions. In the second, blue has two of three key colours, so os is
  // the exception, while the values agree and need none. If one line lacks an RGB colour there is
  // no common colour, and the coloured lines are all listed by module. There os occurs with red
  // and then blue, and the later entry stays.
  const std::vector<Case> cases = {
      {"a tie goes to the earliest line",
       {coloured("os", kRed), coloured("cpu", kBlue), coloured("memory", kBlue), coloured("disk", kRed)},
       "#ff0000",
       {{"cpu", "#0000ff"}, {"memory", "#0000ff"}},
       nullptr,
       nullptr},
      {"the most frequent colour",
       {coloured("os", kRed, kBlue), coloured("cpu", kBlue, kBlue), coloured("memory", kBlue, kBlue)},
       "#0000ff",
       {{"os", "#ff0000"}},
       "#0000ff",
       nullptr},
      {"break and native lines do not count",
       {coloured("os", kRed), breaker, native, coloured("cpu", kRed)},
       "#ff0000",
       nullptr,
       nullptr,
       nullptr},
      {"a line without an RGB colour leaves no common colour",
       {coloured("os", kRed), named, coloured("cpu", kBlue), coloured("os", kBlue)},
       nullptr,
       {{"cpu", "#0000ff"}, {"os", "#0000ff"}},
       nullptr,
       nullptr},
      {"no lines", {breaker, native}, nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FetchLayout l;
    l.items = c.items;
    const Json s = live(l);
    EXPECT_EQ(s["sysinfo_color"], c.key);
    EXPECT_EQ(s["item_key_colors"], c.key_exceptions);
    EXPECT_EQ(s["sysinfo_value_color"], c.value);
    EXPECT_EQ(s["item_value_colors"], c.value_exceptions);
  }
}

TEST_F(LiveFetchLayout, LogoKinds) {
  FetchLogoCustom custom;
  // The leading and trailing spaces belong to the drawing, so the joined logo_text has to keep
  // them.
  custom.lines = {" /\\ ", "/__\\"};
  custom.color = design::model::ColorRef{kRed};
  custom.gradient_to = design::model::ColorRef{design::model::NativeColor{"blue"}};
  struct Case {
    design::sysinfo::FetchLogo logo;
    Json expected;
  };
  // Unlike in a draft, a builtin logo here means that a logo is shown, because the layout
  // describes what is really in use. Keep leaves show_logo open, and none turns it off. The style
  // is derived from the kind of logo, with a small builtin one giving minimal. The spin case sets
  // the speed alone, and no tilt member may appear.
  const Case cases[] = {
      {FetchLogoKeep{}, {{"show_logo", nullptr}, {"logo_small", false}, {"logo_style", nullptr}}},
      {FetchLogoNone{}, {{"show_logo", false}, {"logo_small", nullptr}, {"logo_style", nullptr}}},
      {FetchLogoBuiltin{"Arch_small"},
       {{"show_logo", true}, {"logo_style", "minimal"}, {"logo_small", true}, {"logo_distro", "Arch"}}},
      {FetchLogoBuiltin{"debian"}, {{"logo_small", false}, {"logo_distro", "debian"}}},
      {custom,
       {{"show_logo", true},
        {"logo_style", "custom"},
        {"logo_text", " /\\ \n/__\\"},
        {"logo_color", "#ff0000"},
        {"logo_gradient_to", nullptr},
        {"logo_small", nullptr}}},
      {FetchLogoImage{"/home/u/logo.png", 30, "sixel"},
       {{"logo_style", "image"}, {"logo_type", "sixel"}, {"logo_width", 30}, {"logo_small", nullptr}}},
      {FetchLogoSpin{2, std::nullopt, std::nullopt},
       {{"logo_style", "spin"},
        {"show_logo", true},
        {"ff_extras", {{"logo_spin", true}, {"logo_spin_speed", 2}}}}},
  };
  for (const Case& c : cases) {
    FetchLayout l;
    l.logo = c.logo;
    const Json s = live(l);
    // Checks just the named members; the dump of the whole summary is added to a failure because
    // these cases carry no name.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(s[key], value) << key << " of " << s.dump();
  }
}

TEST_F(LiveFetchLayout, LabelsIconsFlagsAndExtras) {
  FetchLayout l;
  FetchItem os = labelled("os", "System");
  os.icon = "";
  // A break with both a label and an icon: neither may enter the per-module maps, though the icon
  // still affects the general icon switch.
  FetchItem breaker = labelled("break", "gap");
  breaker.icon = "B";
  l.items = {os, breaker, labelled("cpu", "CPU")};
  l.separator = ": ";
  l.default_bar = design::sysinfo::BarMode::Number;
  l.key_language = "de";
  const Json s = live(l);
  EXPECT_EQ(s["item_labels"], Json({{"cpu", "CPU"}, {"os", "System"}}));
  EXPECT_EQ(s["layout_item_icons"], Json({{"os", ""}}));
  EXPECT_EQ(s["show_sysinfo_icons"], true) << "a break item's icon counts as well";
  EXPECT_EQ(s["sysinfo_separator"], ": ");
  EXPECT_EQ(s["bar_mode"], "number");
  // The one option set is the one reported, without the unset options listed as null.
  EXPECT_EQ(s["ff_extras"], Json({{"key_language", "de"}}));
  // Flags as they are, never unset; the gap even when 0.
  EXPECT_EQ(s["tree_prefixes"], false);
  // A draft would need markers to report these default values, while here false and 0 are facts
  // read from the layout.
  EXPECT_EQ(s["align_values"], false);
  EXPECT_EQ(s["align_gap"], 0);
  EXPECT_EQ(s["show_temps"], false);
  EXPECT_EQ(s["bar_traffic_light"], false);
  EXPECT_EQ(s["sysinfo_modules"], Json({"os", "break", "cpu"})) << "break is a known module";
  // Fields of the other zones stay unset.
  EXPECT_EQ(s["segments"], nullptr);
  EXPECT_EQ(s["bg"], nullptr);
  // Even a layout without items gives empty objects for the extras and icons, where a draft
  // without the extras marker gives null. The labels are null on both sides when there are none.
  FetchLayout bare;
  const Json b = live(bare);
  EXPECT_EQ(b["show_sysinfo_icons"], false);
  EXPECT_EQ(b["ff_extras"], Json::object());
  EXPECT_EQ(b["item_labels"], nullptr);
  EXPECT_EQ(b["layout_item_icons"], Json::object());
}

TEST(PromptDetailsView, LinesAndSymbols) {
  StarshipLayout l;
  LayoutItem dir, second_dir, os;
  dir.module = second_dir.module = "directory";
  dir.symbol = "first";
  second_dir.symbol = "second";
  os.module = "os";
  os.symbol = "O";
  // A copy of the first directory item that differs in its symbol alone. It is placed last, so it
  // would win if empty symbols were not skipped.
  LayoutItem empty_symbol = dir;
  empty_symbol.symbol = "";
  // The symbol map is keyed by block id, so os contributes nothing. Of the directory items,
  // "second" replaces "first".
  l.lines = {{dir, os, second_dir, empty_symbol}};
  EXPECT_FALSE(prompt_details_view(l).two_line);
  EXPECT_EQ(prompt_details_view(l).segment_symbols, (TextMap{{"dir", "second"}}))
      << "the later item wins, empty skipped";
  l.lines.emplace_back();
  EXPECT_TRUE(prompt_details_view(l).two_line) << "an empty second line counts";
  // Without a layout the view equals a default one, so callers need no separate check.
  EXPECT_EQ(prompt_details_view(std::optional<StarshipLayout>{}), PromptDetailsView{});
}

TEST(FetchHelpers, NamesAndModules) {
  // The first and last ids are pinned because the table has an order, and code may depend on it.
  EXPECT_EQ(FASTFETCH_MODULE_IDS.front(), "title");
  EXPECT_EQ(FASTFETCH_MODULE_IDS.back(), "break");
  for (auto id : FASTFETCH_MODULE_IDS) EXPECT_TRUE(is_known_fetch_module(id)) << id;
  // Plain names must match exactly, so upper case and a trailing space are rejected. A disk entry
  // needs a path that starts with a slash after the colon.
  for (auto id : {"OS", "disk:", "disk:home", "cpu ", ""}) EXPECT_FALSE(is_known_fetch_module(id)) << id;
  // With a path the disk prefix is accepted in any case, unlike the plain module names above.
  EXPECT_TRUE(is_known_fetch_module("DISK:/mnt"));
  struct Name {
    const char* in;
    const char* out;
  };
  // The name is trimmed and loses _small in any case, together with an _old directly before it. An
  // _old by itself stays, so arch_old is returned unchanged, and _small alone leaves nothing.
  for (const Name& n :
       {Name{"Arch_small", "Arch"}, Name{"debian_old_small", "debian"}, Name{" Ubuntu_OLD_SMALL ", "Ubuntu"},
        Name{"arch_old", "arch_old"}, Name{"_small", ""}, Name{"", ""}, Name{"   ", ""}})
    EXPECT_EQ(distro_logo_base_name(n.in), n.out) << n.in;
  BarStyle bar;
  EXPECT_EQ(summarize_bar_style(bar), std::nullopt);
  // One field of the style is enough for the whole style to be returned; a style with no field set
  // is reported as nothing.
  bar.color_border = "#000000";
  EXPECT_EQ(summarize_bar_style(bar), bar);
  // The two helpers differ in how they say "nothing": missing labels are null, and missing icons
  // are an empty map.
  EXPECT_EQ(collect_item_labels(std::nullopt), std::nullopt);
  EXPECT_EQ(collect_item_icons({}), TextMap{});
}

// The default draft (the first built-in preset with the live prompt of the fixture starship.toml).
TEST(SummarizeDesign, DefaultDraftGoldenRecord) {
  // Has to come before the draft is loaded, so that the draft and the live prompt are looked up in
  // the temporary home and not in that of whoever runs the test.
  zarnwick::test::TempHome home;
  const fs::path fixtures = fs::path(ZW_TEST_SOURCE_DIR) / "tests/workbench";
  home.write(".config/starship.toml", zarnwick::test::read_file(fixtures / "draft/fixtures/starship.toml"));
  auto d = workbench::draft::load_draft_or_default();
  // A failed load stops here with its error text, since the summary below needs a design.
  ASSERT_TRUE(d) << d.error();
  const std::string text = platform::json::write_pretty(to_json(summarize_design(*d)));
  // The comparison is on the text, so key order and indentation count as well as the values. On a
  // mismatch the new record is printed whole, and can be compared with the fixture when a change
  // of the summary is intended.
  EXPECT_EQ(text, zarnwick::test::read_file(fixtures / "live/fixtures/default_draft_summary.json")) << text;
}

}  // namespace
}  // namespace zarnwick::workbench::live
