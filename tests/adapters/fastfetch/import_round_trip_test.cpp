// What the generator writes, the import reads back as the same layout (apart from what the
// import normalises), and the imported layout written onto that text changes nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "fetch_items.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::model::ColorRgb;
using design::model::MergePolicy;
using design::model::NativeColor;
using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoImage;
using design::sysinfo::FetchLogoKeep;
using design::sysinfo::FetchLogoNone;
using design::sysinfo::FetchLogoSpin;
using design::sysinfo::GroupBoxStyle;
using design::sysinfo::LogoPadding;
using design::sysinfo::LogoSide;
using test_items::item;
namespace pj = platform::json;

const std::string kSpinPath = "/home/user/.config/fastfetch/zarnwick-spin-logo.txt";
const ColorRgb kRed{0xff, 0, 0}, kBlue{0, 0, 0xff}, kGreen{0, 0xc0, 0};

// normalised edits a copy of layout into the expected result; left empty, the layout must come
// back as it went in. spin_source goes into both writes of the case.
struct RoundTrip {
  std::string name;
  FetchLayout layout;
  std::function<void(FetchLayout&)> normalised = {};  // what the import gives instead
  std::optional<std::string> spin_source = std::nullopt;
};

// Replace is the policy the import gives a list it could take over completely, so the layout must
// carry it from the start or no comparison would hold.
FetchLayout with_items(std::vector<FetchItem> items) {
  FetchLayout l;
  l.items = std::move(items);
  l.modules_policy = MergePolicy::Replace;
  return l;
}

// Three groups, split by the two breaks. The one key colour is on cpu, which is not the first item
// of its group, so a frame that takes its colour from a key has to look past os.
std::vector<FetchItem> grouped_items() {
  return {item("os"), item("cpu", [](FetchItem& i) { i.key_color = kRed; }), item("break"), item("memory"),
          item("disk:/home"), item("break"), item("uptime")};
}

// Each push_back copies l, so a block can go on changing l for its next case; whatever an earlier
// case set is still in place unless it is overwritten.
std::vector<RoundTrip> cases() {
  std::vector<RoundTrip> out;
  {
    FetchLayout l = with_items({
        item("title", [](FetchItem& i) { i.value_color = ColorRgb{0x88, 0xc0, 0xd0}; }),
        item("separator"),
        item("os", [](FetchItem& i) {
          i.label = "System";
          i.icon = "";
          i.key_color = ColorRgb{0x88, 0xc0, 0xd0};
        }),
        item("kernel", [](FetchItem& i) {
          i.label = "Kernel";
          i.value_color = NativeColor{"1;31"};
        }),
        item("cpu", [](FetchItem& i) { i.icon = "󰍛"; }),
        item("gpu", [](FetchItem& i) { i.icon = "󰢮"; i.label = ""; }),
        item("memory", [](FetchItem& i) {
          i.bar = BarMode::Bar;
          i.value_color = NativeColor{"blue"};
        }),
        item("swap", [](FetchItem& i) { i.bar = BarMode::Number; }),
        item("disk", [](FetchItem& i) { i.bar = BarMode::BarAndNumber; }),
        item("cpuusage", [](FetchItem& i) { i.bar = BarMode::Off; }),
        item("disk:/home"),
        item("disk:/run/media/3f2a-11c0", [](FetchItem& i) { i.label = "Stick"; }),
        item("gpudriver"),
        item("osage", [](FetchItem& i) { i.label = "Alter"; }),
        item("localip"),
        item("physicaldisk"),
        item("physicalmemory"),
    });
    // The flags travel as options on module entries, so the list needs cpu or gpu, physicaldisk,
    // physicalmemory and localip; without them the text has nowhere to carry a flag.
    l.show_temps = l.disk_health = l.show_empty_ram_slots = l.show_all_ips = true;
    out.push_back({"labels, icons, colours, bars and the four flags", l,
                   [](FetchLayout& e) { e.items[2].icon.reset(); }});  // an empty icon is no icon
  }
  {
    FetchLayout l = with_items({item("os"), item("kernel", [](FetchItem& i) { i.label = "Kern"; }),
                                item("cpu", [](FetchItem& i) { i.icon = "󰍛"; }), item("break"),
                                item("memory", [](FetchItem& i) { i.key_color = kBlue; }), item("disk:/home"),
                                item("break"), item("uptime")});
    l.tree_prefixes = true;
    out.push_back({"tree marks", l});
    // os is now third in its group instead of first, so it needs a mark of its own; title and
    // separator have no key to put one on.
    l.items.insert(l.items.begin(), {item("title"), item("separator")});
    out.push_back({"tree marks under the title and its separator", l});
  }
  // The default key of disk holds a placeholder ({mountpoint<14} in import_test.cpp), so its
  // padding is a field width and not trailing spaces.
  for (std::uint8_t gap = 0; gap <= 8; ++gap) {
    FetchLayout l = with_items({item("os"), item("kernel", [](FetchItem& i) { i.label = "Kern"; }),
                                item("cpu", [](FetchItem& i) { i.icon = "󰍛"; }), item("disk"), item("break"),
                                item("memory"), item("physicaldisk")});
    l.align_values = true;
    l.align_gap = gap;
    out.push_back({"alignment gap " + std::to_string(gap), l});
  }
  {
    FetchLayout l = with_items({item("os"), item("cpu"), item("break"), item("memory")});
    l.align_values = true;
    l.tree_prefixes = true;
    l.align_gap = 2;
    out.push_back({"tree and alignment", l});
  }
  for (std::size_t s = 1; s < design::sysinfo::kGroupBoxStyleCount; ++s) {
    const auto style = static_cast<GroupBoxStyle>(s);
    FetchLayout l = with_items(grouped_items());
    l.group_box = style;
    l.group_titles = {"System", "", "Zeit"};
    l.group_colors = {"#ff8800", "", "blue"};
    out.push_back({"frame " + std::string(frame_style_name(style)), l});
  }
  {
    FetchLayout l = with_items(grouped_items());
    l.group_box = GroupBoxStyle::Rounded;
    l.group_titles = {"System"};
    // No group colour is set, so the first frame takes red from the cpu key, and {0xff, 0, 0}
    // reads back as the text #ff0000. The import gives one entry per group, so both lists come
    // back filled up to three.
    out.push_back({"a frame takes the colour of its first key", l, [](FetchLayout& e) {
                     e.group_titles = {"System", "", ""};
                     e.group_colors = {"#ff0000", "", ""};
                   }});
  }
  {
    FetchLayout l = with_items(grouped_items());
    l.group_titles = {"System", "", "Zeit"};
    l.group_colors = {"#ff8800", "", ""};
    out.push_back({"headings without frames", l});
  }
  // logos
  {
    FetchLayout l = with_items({item("os")});
    l.logo_color = NativeColor{"blue"};
    l.logo_position = LogoSide::Left;
    // The order is left, right, top; bottom is a field of its own on the layout.
    l.logo_padding = LogoPadding{1, 3, 2};
    l.logo_padding_bottom = 4;
    l.logo_preserve_aspect_ratio = true;
    out.push_back({"kept logo with colour, position, padding and aspect", l});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo_spin = true;
    l.logo_spin_speed = 20;
    l.logo_spin_tilt = -5;
    // Without a source in the text a spinning logo reads back as FetchLogoSpin. The expected
    // layout keeps its own spin fields too, so 20 and -5 appear in both places.
    out.push_back({"kept logo spinning", l, [](FetchLayout& e) { e.logo = FetchLogoSpin{20, -5, std::nullopt}; }});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoNone{};
    out.push_back({"no logo", l});
    l.logo_position = LogoSide::Top;
    l.logo_padding = LogoPadding{0, 2, 0};
    out.push_back({"no logo with a position", l});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoBuiltin{"arch"};
    out.push_back({"built-in logo", l});
    l.logo_color = ColorRgb{0x12, 0x34, 0x56};
    l.logo_padding = LogoPadding{0, 3, 5};
    out.push_back({"built-in logo with colour and padding", l});
    // Colour and padding are still set from the case before. Unlike the kept logo, a built-in one
    // has a name to write as the source, so it stays FetchLogoBuiltin when it spins.
    l.logo_spin = true;
    l.logo_spin_speed = 7;
    out.push_back({"built-in logo spinning", l});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoCustom{{" /\\ ", "/__\\"}, kRed, std::nullopt, {}};
    out.push_back({"custom logo with one colour", l});
    l.logo = FetchLogoCustom{{"a", "b", "c", "d"}, kRed, kBlue, {}};
    out.push_back({"custom logo with a gradient", l});
    // fastfetch numbers its logo colours 1 to 9, so eleven lines cannot each have a colour of
    // their own, and both gradient ends must still be recovered.
    l.logo = FetchLogoCustom{{"12345678901", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, kBlue, kGreen, {}};
    out.push_back({"custom logo with a gradient over more lines than colours", l});
    l.logo = FetchLogoCustom{{"a", "b", "c"}, std::nullopt, std::nullopt, {kRed, kBlue, kGreen}};
    out.push_back({"custom logo with line colours", l});
    l.logo = FetchLogoCustom{{"a", "b", "c"}, std::nullopt, std::nullopt, {kRed, NativeColor{"blue"}, kRed}};
    out.push_back({"custom logo with repeated line colours", l});
    l.logo = FetchLogoCustom{{"$ 5", "$$"}, std::nullopt, std::nullopt, {}};
    l.logo_position = LogoSide::Right;
    out.push_back({"custom logo without colours", l});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoCustom{{"a", "b"}, std::nullopt, std::nullopt, {}};
    l.logo_spin = true;
    l.logo_spin_tilt = 12;
    // The text names the logo file and holds none of its lines, so the import can only keep the
    // logo as it is. The spin flag and the tilt of 12 still come back.
    out.push_back({"custom logo spinning", l, [](FetchLayout& e) { e.logo = FetchLogoKeep{}; }, kSpinPath});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoImage{"/home/user/Bilder/logo.png", 30, "kitty"};
    l.logo_position = LogoSide::Top;
    out.push_back({"image logo", l});
    l.logo = FetchLogoImage{"/home/user/Bilder/logo.webp", std::nullopt, std::nullopt};
    out.push_back({"image logo of any type", l, [](FetchLayout& e) {
                     std::get<FetchLogoImage>(e.logo).logo_type = "auto";
                   }});
  }
  {
    FetchLayout l = with_items({item("os")});
    l.logo = FetchLogoSpin{20, -5, 10};
    l.logo_color = NativeColor{"red"};
    out.push_back({"fastfetch's spinning logo", l, [](FetchLayout& e) {
                     e.logo_spin = true;
                     e.logo_spin_speed = 20;
                     e.logo_spin_tilt = -5;
                   }});
  }
  // display
  for (BarMode mode : {BarMode::Off, BarMode::Number, BarMode::Bar, BarMode::BarAndNumber}) {
    FetchLayout l = with_items({item("os"), item("memory")});
    l.default_bar = mode;
    out.push_back({"default bar " + pj::write_compact(design::sysinfo::to_json(mode)), l});
  }
  {
    FetchLayout l = with_items({item("os"), item("memory")});
    l.separator = " | ";
    // In order: elapsed and total character, width, left and right border, then the colours of the
    // elapsed part, the total part and the border.
    l.bar_style = {"■", "·", 12, "[", "]", "green", "#444444", "white"};
    l.bar_traffic_light = true;
    l.key_language = "de";
    l.size_binary_prefix = "JEDEC";
    l.size_ndigits = 2;
    l.space_before_unit = "always";
    l.trailing_zeros = "never";
    out.push_back({"display options", l});
    l.bar_style = {"■", std::nullopt, std::nullopt, std::nullopt, "]", std::nullopt, "#444444", std::nullopt};
    out.push_back({"part of a bar style", l});
  }
  return out;
}

// The members in which two layouts differ, for the failure message.
std::string differences(const FetchLayout& got, const FetchLayout& expected) {
  const pj::Json a = design::sysinfo::to_json(got), b = design::sysinfo::to_json(expected);
  std::string out = "\ndiffering:";
  for (auto it = a.begin(); it != a.end(); ++it) {
    if (it.value() == b[it.key()]) continue;
    // Items are paired by index, which makes sense only while both lists have the same length.
    // Otherwise the two lists are printed whole by the line below the loop.
    if (it.key() == "items" && it.value().size() == b["items"].size()) {
      for (std::size_t i = 0; i < it.value().size(); ++i)
        if (it.value()[i] != b["items"][i])
          out += "\n  item " + std::to_string(i) + ": " + pj::write_compact(it.value()[i]) + "\n   expected " +
                 pj::write_compact(b["items"][i]);
      continue;
    }
    out += "\n  " + it.key() + ": " + pj::write_compact(it.value()) + " expected " + pj::write_compact(b[it.key()]);
  }
  return out;
}

// The origin is an entry's index in the text that was read, which a layout built by hand does not
// have. Working on a copy leaves the imported layout's origins for the second write.
std::vector<FetchItem> without_origins(std::vector<FetchItem> items) {
  for (auto& i : items) i.origin.reset();
  return items;
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch

namespace zarnwick::design::sysinfo {
// googletest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// FetchLayout. The assertion itself adds the text and the differing members.
inline void PrintTo(const FetchLayout&, std::ostream* out) { *out << "(the layout)"; }
}  // namespace zarnwick::design::sysinfo

namespace zarnwick::adapters::fastfetch {
namespace {

TEST(FetchImportRoundTrip, GeneratedTextsReadBackAndWriteAgainUnchanged) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    auto written = render_fetch_config_text(std::nullopt, c.layout, c.spin_source);
    ASSERT_TRUE(written.has_value()) << written.error().text();
    const std::string& text = written->config_text;
    auto r = import_fetch_config(text);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    // An entry kept as native text would survive the second write unchanged and hide that it was
    // not understood, so nothing may be reported as unmapped or kept.
    EXPECT_TRUE(r->report.unmapped.empty()) << text;
    EXPECT_TRUE(r->report.kept_native.empty()) << text;
    EXPECT_TRUE(r->report.modules_fully_mapped);

    auto doc = parse_fetch_config_root(text);
    const jsonc::Node& modules = *doc->root()->get("modules");
    for (const FetchItem& i : r->layout.items) {
      // Frame rows have entries of their own in the array, so an item's origin can be larger than
      // its place in the layout; it still has to point inside the array and, below, at an entry of
      // the right type.
      ASSERT_TRUE(i.origin && *i.origin < modules.size()) << i.module;
      if (i.module == "break") continue;  // a connector row of a joined frame stands for it
      // Ids that are not fastfetch types are mapped by hand: disk:/home and osage are disk
      // entries, gpudriver is a gpu entry. starts_with does not catch physicaldisk, which keeps
      // its own type.
      EXPECT_EQ(module_type_lowercase(*modules.element(*i.origin)),
                i.module.starts_with("disk") || i.module == "osage" ? "disk"
                : i.module == "gpudriver"                           ? "gpu"
                                                                    : i.module);
    }
    FetchLayout expected = c.layout;
    if (c.normalised) c.normalised(expected);
    FetchLayout got = r->layout;
    got.items = without_origins(got.items);
    EXPECT_EQ(got, expected) << text << differences(got, expected);

    // The layout goes in with its origins and in its imported form, not as the case defined it.
    // Where the import normalised something, this shows that the new form still writes the same
    // bytes.
    auto again = render_fetch_config_text(text, r->layout, c.spin_source);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    EXPECT_EQ(again->config_text, text);
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
