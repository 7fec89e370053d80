/*
 * Checks how one design item turns into one entry of fastfetch's modules array. The main table
 * sends each item with its layout switches, its place in the group and a key width through
 * build_module_row, turns the row into JSON with module_entry_value and compares the compact text.
 * The remaining tests call the key and type helpers directly and check that a palette role that
 * was never turned into a colour is refused.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch_items.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using test_items::item;

using design::model::ColorRgb;
using design::model::NativeColor;
using design::model::PaletteRole;
using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;

// One row of the table. The members are filled by position, so a new one has to be added to each
// row as well or go at the end with a default.
struct Case {
  std::string name;
  FetchItem item;
  // Empty when the default layout will do. It has to be tested before the call, since calling an
  // empty std::function throws.
  std::function<void(FetchLayout&)> layout = {};
  // The index in the group and the size of the group. With tree marks on, {1, 3} gets ├ and {2, 3}
  // gets └, while the first line of a group, {0, 3} or {0, 1}, gets no mark.
  GroupPosition position = {0, 1};
  bool align = false;
  // The full width of an aligned key in columns: "OS" at 8 gets six spaces, and a key that is
  // already wider is left as it is. A placeholder counts as its fixed 14 columns, so "Disk
  // {mountpoint<14}" is 5 + 14 = 19 wide and gets two spaces at 21.
  std::size_t width = 0;
  std::string expected;  // the entry as compact JSON
};

// How one item becomes one entry: string versus object, the special kinds, bars only where the
// catalogue allows them, tree marks, alignment and the key texts.
TEST(ModuleEntries, ItemsBecomeEntries) {
  const std::vector<Case> cases = {
      {"a bare module is its name", item("cpu"), {}, {0, 1}, false, 0, R"j("cpu")j"},
      {"temperatures make an object", item("cpu"), [](FetchLayout& l) { l.show_temps = true; }, {0, 1}, false, 0,
       R"j({"type":"cpu","temp":true})j"},
      {"temperatures for gpu, case ignored", item("GPU"), [](FetchLayout& l) { l.show_temps = true; }, {0, 1}, false,
       0, R"j({"type":"GPU","temp":true})j"},
      {"temperatures only for cpu and gpu", item("memory"), [](FetchLayout& l) { l.show_temps = true; }, {0, 1},
       false, 0, R"j("memory")j"},
      {"gpudriver", item("gpudriver"), {}, {0, 1}, false, 0,
       R"j({"type":"gpu","format":"{driver}","key":"GPU Driver"})j"},
      {"osage with its German format", item("osage"), {}, {0, 1}, false, 0,
       R"j({"type":"disk","folders":"/","format":"{create-time:10} ({days} Tage)","key":"OS Age"})j"},
      {"a disk folder", item("disk:/home"), {}, {0, 1}, false, 0,
       R"j({"type":"disk","folders":"/home","key":"Disk (/home)"})j"},
      {"a disk folder without a label of its own", item("disk:/srv/0123abcd-ef45"), {}, {0, 1}, false, 0,
       R"j({"type":"disk","folders":"/srv/0123abcd-ef45","key":"Disk ({mount-from})"})j"},
      {"a bar where the catalogue allows it", item("memory", [](FetchItem& i) { i.bar = BarMode::Bar; }), {}, {0, 1},
       false, 0, R"j({"type":"memory","percent":{"type":6}})j"},
      {"bar and number", item("disk", [](FetchItem& i) { i.bar = BarMode::BarAndNumber; }), {}, {0, 1}, false, 0,
       R"j({"type":"disk","percent":{"type":3}})j"},
      {"bar off is written as 0", item("battery", [](FetchItem& i) { i.bar = BarMode::Off; }), {}, {0, 1}, false, 0,
       R"j({"type":"battery","percent":{"type":0}})j"},
      {"no bar where the catalogue has none", item("cpu", [](FetchItem& i) { i.bar = BarMode::Bar; }), {}, {0, 1},
       false, 0, R"j("cpu")j"},
      {"no bar for an unknown module", item("frobnicator", [](FetchItem& i) { i.bar = BarMode::Number; }), {}, {0, 1},
       false, 0, R"j("frobnicator")j"},
      {"first of a tree group has no mark", item("os"), [](FetchLayout& l) { l.tree_prefixes = true; }, {0, 3}, false,
       0, R"j("os")j"},
      {"middle of a tree group", item("kernel"), [](FetchLayout& l) { l.tree_prefixes = true; }, {1, 3}, false, 0,
       R"j({"type":"kernel","key":"├Kernel"})j"},
      {"last of a tree group", item("uptime"), [](FetchLayout& l) { l.tree_prefixes = true; }, {2, 3}, false, 0,
       R"j({"type":"uptime","key":"└Uptime"})j"},
      {"a group of one gets no mark", item("uptime"), [](FetchLayout& l) { l.tree_prefixes = true; }, {0, 1}, false,
       0, R"j("uptime")j"},
      {"a mark before the icon", item("kernel", [](FetchItem& i) { i.icon = "\uf17c"; }),
       [](FetchLayout& l) { l.tree_prefixes = true; }, {1, 2}, false, 0,
       "{\"type\":\"kernel\",\"key\":\"└\uf17c Kernel\"}"},
      {"aligned label padded to the width", item("os", [](FetchItem& i) { i.label = "OS"; }),
       [](FetchLayout& l) { l.align_values = true; }, {0, 2}, true, 8, R"j({"type":"os","key":"OS      "})j"},
      {"aligned label of the widest", item("kernel", [](FetchItem& i) { i.label = "Kernel"; }),
       [](FetchLayout& l) { l.align_values = true; }, {1, 2}, true, 8, R"j({"type":"kernel","key":"Kernel  "})j"},
      {"aligned disk placeholder counts 14", item("disk"), [](FetchLayout& l) { l.align_values = true; }, {0, 1},
       true, 21, R"j({"type":"disk","key":"Disk {mountpoint<14}  "})j"},
      {"unaligned disk keeps fastfetch's key", item("disk"), {}, {0, 1}, false, 0, R"j("disk")j"},
      {"a key already wider than the width", item("cpu", [](FetchItem& i) { i.label = "Processor"; }),
       [](FetchLayout& l) { l.align_values = true; }, {0, 1}, true, 4, R"j({"type":"cpu","key":"Processor"})j"},
      {"tree marks off keep a mark the label holds", item("localip", [](FetchItem& i) { i.label = "├ Net"; }), {},
       {0, 1}, false, 0, R"j({"type":"localip","key":"├ Net"})j"},
      {"a label keeps its spaces", item("shell", [](FetchItem& i) { i.label = " Shell> "; }), {}, {0, 1}, false, 0,
       R"j({"type":"shell","key":" Shell> "})j"},
      {"an empty label is still written", item("host", [](FetchItem& i) { i.label = ""; }), {}, {0, 1}, false, 0,
       R"j({"type":"host","key":""})j"},
      {"an empty icon counts as none", item("host", [](FetchItem& i) { i.icon = ""; }), {}, {0, 1}, false, 0,
       R"j("host")j"},
      {"an unkeyed module never gets a key", item("separator", [](FetchItem& i) { i.label = "x"; }),
       [](FetchLayout& l) { l.align_values = true; }, {0, 1}, true, 10, R"j("separator")j"},
      {"colours in order", item("cpu", [](FetchItem& i) {
         // A native colour passes through unchanged, while an RGB colour is written as lower-case
         // hex with two digits a channel: 0x12, 0xab, 0xef becomes #12abef. In the entry keyColor
         // stands before outputColor, whichever was set first.
         i.value_color = NativeColor{"38;5;75"};
         i.key_color = ColorRgb{0x12, 0xab, 0xef};
       }),
       {}, {0, 1}, false, 0, R"j({"type":"cpu","keyColor":"#12abef","outputColor":"38;5;75"})j"},
      {"disk health", item("physicaldisk"), [](FetchLayout& l) { l.disk_health = true; }, {0, 1}, false, 0,
       R"j({"type":"physicaldisk","health":true})j"},
      {"empty memory slots", item("physicalmemory"), [](FetchLayout& l) { l.show_empty_ram_slots = true; }, {0, 1},
       false, 0, R"j({"type":"physicalmemory","showEmptySlots":true})j"},
      {"all addresses", item("LocalIP"), [](FetchLayout& l) { l.show_all_ips = true; }, {0, 1}, false, 0,
       R"j({"type":"LocalIP","showAllIps":true})j"},
      {"all addresses only for localip", item("publicip"), [](FetchLayout& l) { l.show_all_ips = true; }, {0, 1},
       false, 0, R"j("publicip")j"},
      {"break", item("break"), [](FetchLayout& l) { l.align_values = true; }, {0, 0}, true, 9, R"j("break")j"},
      {"Break is a module of its own", item("Break"), {}, {0, 1}, false, 0, R"j("Break")j"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh layout for each row, so a switch turned on by one case can't reach the next.
    FetchLayout layout;
    if (c.layout) c.layout(layout);
    auto row = build_module_row(c.item, layout, c.position, c.align, c.width);
    ASSERT_TRUE(row.has_value()) << row.error().text();
    // The item's own module name goes in, which is why "GPU" and "LocalIP" keep their capitals in
    // the entry while the switches for temperatures and addresses still apply to them.
    EXPECT_EQ(platform::json::write_compact(module_entry_value(c.item.module, *row)), c.expected);
  }
}

TEST(ModuleEntries, KeyTextsAndTypes) {
  // With alignment on, a key that fastfetch would fill in itself has to be spelled out with a
  // placeholder of fixed width. Otherwise the length of the key would be unknown when the file is
  // written and the values could not line up.
  EXPECT_EQ(compose_module_key(item("disk"), false, true, {0, 1}).text, "Disk {mountpoint<14}");
  EXPECT_EQ(compose_module_key(item("diskio"), false, true, {0, 1}).text, "Disk I/O {name<14}");
  EXPECT_EQ(compose_module_key(item("disk:/srv/0123abcd-ef45"), false, true, {0, 1}).text, "Disk {mount-from<14}");
  EXPECT_EQ(compose_module_key(item("disk:/home"), false, true, {0, 1}).text, "Disk (/home)");
  // The colors module takes no key, so the result stays empty even with tree marks and alignment
  // both on and a place that would get a mark.
  EXPECT_EQ(compose_module_key(item("colors"), true, true, {1, 2}), ComposedKey{});
  EXPECT_EQ(compose_module_key(item("cpu"), false, false, {0, 1}), (ComposedKey{"CPU", std::nullopt}));

  EXPECT_EQ(module_type_of("GPUDriver"), "gpu");
  EXPECT_EQ(module_type_of("OSAge"), "disk");
  EXPECT_EQ(module_type_of("DISK:/data"), "disk");
  // The prefix counts only before an absolute path. "disk:relative" is therefore treated as the
  // name of an unknown module: its type is the whole text and it has no special kind.
  EXPECT_EQ(module_type_of("disk:relative"), "disk:relative");
  EXPECT_EQ(module_kind_of("disk:relative"), std::nullopt);
  EXPECT_EQ(module_kind_of("Disk:/x"), ModuleKind::disk_folder);
  EXPECT_EQ(platform::json::write_compact(percent_entry_value(BarMode::Number)), R"j({"type":1})j");
}

TEST(ModuleEntries, AnUnresolvedRoleFails) {
  FetchLayout layout;
  // Only the key colour holds a role here, and the value colour is already usable, so the failure
  // comes from the key. The second call turns this round and leaves the value colour as the only
  // cause.
  auto key = build_module_row(item("cpu", [](FetchItem& i) {
                                i.key_color = PaletteRole::Accent;
                                i.value_color = NativeColor{"red"};
                              }),
                              layout, {0, 1}, false, 0);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().text(), "palette roles must be resolved to colors before generating");
  EXPECT_FALSE(build_module_row(item("cpu", [](FetchItem& i) { i.value_color = PaletteRole::Accent; }), layout,
                                {0, 1}, false, 0)
                   .has_value());
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
