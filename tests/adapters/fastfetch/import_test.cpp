/*
 * Gives hand-written configs to import_fetch_config and compares the layout and the report that
 * come back. The longer tests are tables of JSON text with the outcome expected for it, run by a
 * loop at their end through imported() or one of the steps below it. Expected items are built by
 * at() for an entry that was understood and by native() for one kept as written, both tied to
 * their entry by its index in the modules array. A few tests call the lower steps directly, with a
 * report or an item of their own to fill.
 */
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/zarnwick_lines.hpp"
#include "fetch_items.hpp"
#include "language.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::sysinfo {
// Failures show the design's JSON form.
inline void PrintTo(const FetchItem& item, std::ostream* out) { *out << platform::json::write_compact(to_json(item)); }
inline void PrintTo(const FetchLayout& layout, std::ostream* out) {
  *out << platform::json::write_compact(to_json(layout));
}
}  // namespace zarnwick::design::sysinfo

namespace zarnwick::adapters::fastfetch {
namespace {

using design::model::ColorRef;
using design::model::ColorRgb;
using design::model::MergePolicy;
using design::model::NativeColor;
using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using design::sysinfo::FetchLogo;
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

// A failed import is recorded and an empty result returned, so a table loop goes on to its next
// case. EXPECT is used because googletest's ASSERT macros need a function returning void.
FetchImportResult imported(const std::string& text) {
  auto r = import_fetch_config(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r ? "" : r.error().text());
  return r ? *r : FetchImportResult{};
}


// Works on a string and not on one char because the pieces are whole list elements or box
// characters of several UTF-8 bytes: 52 times ─ is 52 columns but 156 bytes.
std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The item expected for an entry that is kept as written. The fingerprint a real import adds is
// absent, so a comparison has to strip it from the result or set it here afterwards.
FetchItem native(std::string module, std::uint32_t origin) {
  return item(std::move(module), [&](FetchItem& i) {
    i.keep_native = true;
    i.origin = origin;
  });
}

// The item expected for an entry that was understood. tweak runs after the origin is set and may
// be left out; an empty std::function is tested for first because calling one throws.
FetchItem at(std::string module, std::uint32_t origin, std::function<void(FetchItem&)> tweak = {}) {
  return item(std::move(module), [&](FetchItem& i) {
    i.origin = origin;
    if (tweak) tweak(i);
  });
}

// Items with fingerprints left out: those are checked where they matter.
std::vector<FetchItem> without_fingerprints(std::vector<FetchItem> items) {
  for (auto& i : items) i.fingerprint.reset();
  return items;
}

// ---- the report and the modules array ---------------------------------------------------------

TEST(FetchImport, EmptyObjectIsTheEmptyLayoutWithAReplacePolicy) {
  const auto r = imported("{}");
  FetchLayout expected;
  // With no entries there is nothing a rewrite could lose, so the policy is Replace and the list
  // counts as fully mapped although modules_present is false.
  expected.modules_policy = MergePolicy::Replace;
  EXPECT_EQ(r.layout, expected);
  EXPECT_EQ(pj::write_compact(to_json(r.report)),
            R"({"modules_present":false,"modules_fully_mapped":true,"imported_modules":[],"kept_native":[],)"
            R"("unmapped":[],"other_keys":[]})");
}

// The four texts in the inner loop hold no object and share one message. The unclosed array
// further down fails in the parser, so its message is a fixed prefix plus detail that is not
// pinned here.
TEST(FetchImport, OnlyATextThatIsNoObjectFailsInBothLanguages) {
  for (bool english : {true, false}) {
    Language language(english);
    for (std::string text : {"[]", "5", "", "  // only a comment\n"}) {
      auto r = import_fetch_config(text);
      ASSERT_FALSE(r.has_value()) << text;
      EXPECT_EQ(r.error().kind(), lib::AppError::parse_error("").kind());
      EXPECT_EQ(r.error().text(), english ? "config.jsonc must contain a JSON object"
                                          : "config.jsonc muss ein JSON-Objekt enthalten");
    }
    auto r = import_fetch_config("{\"modules\": [");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text().starts_with(english ? "config.jsonc is not valid JSONC: "
                                                     : "config.jsonc ist kein gültiges JSONC: "))
        << r.error().text();
  }
}

TEST(FetchImport, CommentsChangeNothing) {
  const auto plain = imported(R"({"logo": "arch", "modules": ["cpu", {"type": "memory", "key": "RAM"}]})");
  // The commented text also has a trailing comma after the last array element and after the last
  // member. Comparing whole results means that neither comments nor commas may shift an origin or
  // add a finding.
  const auto commented = imported(
      "// mine\n{ /* the logo */ \"logo\": \"arch\",\n  \"modules\": [\"cpu\", // first\n"
      "  {\"type\": \"memory\", /* key */ \"key\": \"RAM\"},\n  ],\n}\n");
  EXPECT_EQ(plain, commented);
  EXPECT_EQ(plain.report.imported_modules, (std::vector<std::string>{"cpu", "memory"}));
}

struct ReportCase {
  std::string name;
  std::string text;
  std::string report;  // compact JSON
  std::function<void(const FetchLayout&)> check = {};
};

TEST(FetchImport, ReportsByteForByte) {
  const std::string cpus = rep("\"cpu\",", 48) + "\"cpu\"";
  const std::string many = rep("\"os\",", 149) + "\"os\"";
  // In the second case Weather is refused but kept under its lower-case name. The number at index
  // 1 and the object without a type at index 3 leave findings and no items. The logo finding comes
  // before those of the modules although logo stands after them in the text. Likewise the display
  // keys follow the root keys; display.bar and display.key are not listed, as sections the import
  // knows.
  const std::vector<ReportCase> cases = {
      {"root and display keys",
       R"({"$schema": "x", "general": {}, "display": {"color": "blue", "separator": " "}})",
       R"({"modules_present":false,"modules_fully_mapped":true,"imported_modules":[],"kept_native":[],)"
       R"("unmapped":[],"other_keys":["general","display.color"]})",
       [](const FetchLayout& l) { EXPECT_EQ(l.separator, " "); }},
      {"display keys after every root key, modules in finding order",
       R"({"display": {"stat": true, "bar": {}, "key": {"width": 3}, "pipe": false}, "general": {},
           "modules": ["Weather", 7, "foo bar", {"key": "x"}], "logo": 5, "zzz": 1})",
       R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":[],"kept_native":["weather",)"
       R"("entry2"],"unmapped":[{"kind":"logo","detail":"logo is neither a string nor an object"},)"
       R"({"kind":"forbidden_module","detail":"weather"},{"kind":"invalid_entry",)"
       R"("detail":"entry 1 is neither a string nor an object"},{"kind":"unknown_module","detail":"foo bar"},)"
       R"({"kind":"invalid_entry","detail":"entry 3 has no string `type`"}],)"
       R"("other_keys":["general","zzz","display.stat","display.pipe"]})"},
      {"modules is not an array", R"({"modules": {}})",
       R"({"modules_present":false,"modules_fully_mapped":false,"imported_modules":[],"kept_native":[],)"
       R"("unmapped":[{"kind":"invalid_entry","detail":"`modules` is not an array"}],"other_keys":[]})",
       [](const FetchLayout& l) { EXPECT_EQ(l.modules_policy, MergePolicy::Preserve); }},
      {"forbidden and unknown modules", R"({"modules": ["CPU", "Weather", "foo bar"]})",
       R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":["cpu"],"kept_native":)"
       R"(["weather","entry2"],"unmapped":[{"kind":"forbidden_module","detail":"weather"},{"kind":)"
       R"("unknown_module","detail":"foo bar"}],"other_keys":[]})",
       [](const FetchLayout& l) {
         // The indices are array positions: 0 was understood, 1 has a valid name that is refused,
         // and 2 has a space in its name, so its id is made from the word entry and the index.
         EXPECT_EQ(without_fingerprints(l.items),
                   (std::vector<FetchItem>{at("cpu", 0), native("weather", 1), native("entry2", 2)}));
         // A refused or unknown module makes the list not fully mapped, and then the policy is
         // Preserve. An entry kept for an option alone does not: in the memory case below
         // modules_fully_mapped stays true.
         EXPECT_EQ(l.modules_policy, MergePolicy::Preserve);
       }},
      {"invalid entries", R"({"modules": [1, {"key": "CPU"}]})",
       R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":[],"kept_native":[],)"
       R"("unmapped":[{"kind":"invalid_entry","detail":"entry 0 is neither a string nor an object"},)"
       R"({"kind":"invalid_entry","detail":"entry 1 has no string `type`"}],"other_keys":[]})",
       [](const FetchLayout& l) { EXPECT_TRUE(l.items.empty()); }},
      {"temp outside cpu and gpu", R"({"modules": [{"type": "memory", "temp": true}]})",
       R"({"modules_present":true,"modules_fully_mapped":true,"imported_modules":[],"kept_native":["memory"],)"
       R"("unmapped":[],"other_keys":[]})",
       [](const FetchLayout& l) { EXPECT_FALSE(l.show_temps); }},
      {"temp of the cpu", R"({"modules": [{"type": "cpu", "temp": true}]})",
       R"({"modules_present":true,"modules_fully_mapped":true,"imported_modules":["cpu"],"kept_native":[],)"
       R"("unmapped":[],"other_keys":[]})",
       [](const FetchLayout& l) { EXPECT_TRUE(l.show_temps); }},
      {"49 entries", "{\"modules\": [" + cpus + "]}",
       R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":[)" +
           rep("\"cpu\",", 47) + R"("cpu"],"kept_native":[],"unmapped":[{"kind":"too_many_entries","detail":"49"}],)"
           R"("other_keys":[]})",
       [](const FetchLayout& l) {
         // The 49th entry is not taken over, but the finding gives the full number, 49. With 150
         // entries there are again 48 imported names and the detail is 150.
         EXPECT_EQ(l.items.size(), 48u);
         EXPECT_EQ(l.modules_policy, MergePolicy::Preserve);
       }},
      {"150 entries", "{\"modules\": [" + many + "]}",
       R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":[)" + rep("\"os\",", 47) +
           R"("os"],"kept_native":[],"unmapped":[{"kind":"too_many_entries","detail":"150"}],"other_keys":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = imported(c.text);
    EXPECT_EQ(pj::write_compact(to_json(r.report)), c.report);
    if (c.check) c.check(r.layout);
  }
}

TEST(FetchImport, TheLimitsCountItemsAndInvalidEntriesButNotGeneratedRows) {
  // 144 entries are looked at: findings after the 48th counted entry still name their module.
  // The rows a top-and-bottom frame around it all draws.
  const std::string rule = "{\"type\": \"custom\", \"format\": \"" + rep("─", 54) + "\"}";
  // The array holds 51 entries: a rule at 0, os at 1 to 46, the number at 47, weather at 48, foo
  // at 49 and a rule at 50. The rules do not count, so os makes 46, the number 47 and weather 48,
  // which fills the limit. foo is the 49th: it is reported but gets no item. The rule is 54
  // columns wide, as a corner, 52 dashes and a corner are.
  std::string text = "{\"modules\": [" + rule + "," + rep("\"os\",", 46) + "7, \"weather\", \"foo\"," + rule + "]}";
  const auto r = imported(text);
  EXPECT_EQ(r.layout.items.size(), 47u);  // 46 os and the weather item; the invalid entry counts 47th
  EXPECT_EQ(r.layout.items.back().module, "weather");
  // The larger of the count and the array's length.
  EXPECT_EQ(pj::write_compact(to_json(r.report)),
            R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":[)" + rep("\"os\",", 45) +
                R"("os"],"kept_native":["weather"],"unmapped":[{"kind":"invalid_entry","detail":)"
                R"("entry 47 is neither a string nor an object"},{"kind":"forbidden_module","detail":"weather"},)"
                R"({"kind":"unknown_module","detail":"foo"},{"kind":"too_many_entries","detail":"51"}],)"
                R"("other_keys":[]})");
}

// The two cpu entries differ in format alone. It is an option the item has no place for, so the
// first stays native and its readable key and colour are not put on the item; the second gives
// both.
TEST(FetchImport, NativeEntriesKeepTheirFingerprintOnly) {
  const std::string text = R"({"modules": [{"type": "cpu", "format": "{1}", "key": "C", "keyColor": "red"},
    {"type": "cpu", "key": "C", "keyColor": "red"}, "weather"]})";
  const auto r = imported(text);
  auto doc = parse_fetch_config_root(text);
  const jsonc::Node& modules = *doc->root()->get("modules");
  ASSERT_EQ(r.layout.items.size(), 3u);
  FetchItem kept = native("cpu", 0);
  kept.fingerprint = fetch_fingerprint(modules, 0);
  EXPECT_EQ(r.layout.items[0], kept);
  EXPECT_EQ(r.layout.items[1], at("cpu", 1, [](FetchItem& i) {
              i.label = "C";
              i.key_color = NativeColor{"red"};
            }));
  EXPECT_EQ(r.layout.items[2].fingerprint, fetch_fingerprint(modules, 2));
  EXPECT_TRUE(r.report.modules_fully_mapped == false);
}

struct EntryCase {
  std::string modules;  // the array's elements
  std::vector<FetchItem> items;
  std::function<void(const FetchLayout&)> check = {};
};

// Trees and alignment are judged over several keys together, so one key that does not fit changes
// the items of the others. Some cases use the raw string delimiter j because their JSON holds a
// closing bracket followed by a quote, which would end a plain raw string.
TEST(FetchImport, EntriesBecomeItemsOrStayNative) {
  // In the first case the marks are what a tree would draw: none on the first key, ├ in the
  // middle, └ on the last. They move into tree_prefixes, and CPU, GPU and Memory vanish as default
  // labels that a tree writes anyway. In the second case the last key has ├ where └ belongs, so
  // there is no tree and each key stays a literal label. RAM in the third case survives because it
  // is not memory's default label.
  const std::vector<EntryCase> cases = {
      // tree marks
      {R"({"type": "cpu", "key": "CPU"}, {"type": "gpu", "key": "├GPU"}, {"type": "memory", "key": "└Memory"})",
       {at("cpu", 0), at("gpu", 1), at("memory", 2)},
       [](const FetchLayout& l) { EXPECT_TRUE(l.tree_prefixes); }},
      {R"({"type": "cpu", "key": "CPU"}, {"type": "gpu", "key": "├GPU"}, {"type": "memory", "key": "├Memory"})",
       {at("cpu", 0, [](FetchItem& i) { i.label = "CPU"; }), at("gpu", 1, [](FetchItem& i) { i.label = "├GPU"; }),
        at("memory", 2, [](FetchItem& i) { i.label = "├Memory"; })},
       [](const FetchLayout& l) { EXPECT_FALSE(l.tree_prefixes); }},
      // a tree per group; a break object ends a group as a text break does
      {R"("os", {"type": "cpu", "key": "└CPU"}, {"type": "break", "x": 1}, "kernel", {"type": "gpu", "key": "├GPU"},
          {"type": "memory", "key": "└RAM"})",
       {at("os", 0), at("cpu", 1), at("break", 2), at("kernel", 3), at("gpu", 4),
        at("memory", 5, [](FetchItem& i) { i.label = "RAM"; })},
       [](const FetchLayout& l) { EXPECT_TRUE(l.tree_prefixes); }},
      // an unlabelled item inside a group rejects the tree
      {R"("os", "cpu", {"type": "gpu", "key": "└GPU"})",
       {at("os", 0), at("cpu", 1), at("gpu", 2, [](FetchItem& i) { i.label = "└GPU"; })},
       [](const FetchLayout& l) { EXPECT_FALSE(l.tree_prefixes); }},
      // but a module that never has a key does not
      {R"("title", "separator", {"type": "os", "key": "├OS"}, {"type": "gpu", "key": "└GPU"})",
       {at("title", 0), at("separator", 1), at("os", 2), at("gpu", 3)},
       [](const FetchLayout& l) { EXPECT_TRUE(l.tree_prefixes); }},
      // key alignment
      {R"({"type": "cpu", "key": "CPU    "}, {"type": "memory", "key": "Memory "})",
       {at("cpu", 0), at("memory", 1)},
       [](const FetchLayout& l) {
         // Both keys are 7 columns wide: CPU with 4 spaces, Memory with 1. The padding is then no
         // longer part of the labels, which turn out to be the default ones and are dropped.
         EXPECT_TRUE(l.align_values);
         // The gap is the common width less the longest label, 7 - 6 = 1. Two cases further down
         // CPU with 10 spaces and OS with 11 are both 13 wide, but 13 - 3 = 10 is too large a gap.
         EXPECT_EQ(l.align_gap, 1);
       }},
      {R"({"type": "cpu", "key": "CPU"}, {"type": "memory", "key": "Mem"})",
       {at("cpu", 0, [](FetchItem& i) { i.label = "CPU"; }), at("memory", 1, [](FetchItem& i) { i.label = "Mem"; })},
       [](const FetchLayout& l) { EXPECT_FALSE(l.align_values); }},
      // a gap of 10 is no alignment: the spaces are part of the labels
      {R"({"type": "cpu", "key": "CPU          "}, {"type": "os", "key": "OS           "})",
       {at("cpu", 0, [](FetchItem& i) { i.label = "CPU          "; }),
        at("os", 1, [](FetchItem& i) { i.label = "OS           "; })},
       [](const FetchLayout& l) { EXPECT_FALSE(l.align_values); }},
      // disk-like default keys
      // the aligned default key alone: written back without alignment it would lose its padding
      {R"({"type": "disk", "key": "Disk {mountpoint<14}"})", {native("disk", 0)}},
      {R"({"type": "disk", "key": "Root {mountpoint<14}"})", {native("disk", 0)}},
      // a folder without a key would be given one naming the folder otherwise than fastfetch does;
      // kept, it carries its type, a module id the apply lets through
      {R"j({"type": "disk", "folders": "/home", "key": "Disk (/home)"}, {"type": "disk", "folders": "/srv"})j",
       {at("disk:/home", 0), native("disk", 1)}},
      {R"j({"type": "physicaldisk", "key": "Physical Disk ({name})", "health": true})j", {at("physicaldisk", 0)},
       [](const FetchLayout& l) { EXPECT_TRUE(l.disk_health); }},
      {R"j({"type": "gpu", "format": "{driver}", "key": "GPU Driver"}, {"type": "disk", "folders": "/",
          "format": "{create-time:10} ({days} Tage)", "key": "Age"})j",
       {at("gpudriver", 0), at("osage", 1, [](FetchItem& i) { i.label = "Age"; })}},
      // icons
      {R"({"type": "cpu", "key": "󰍛 CPU"}, {"type": "os", "key": "󰍛 System"}, {"type": "kernel", "key": "󰍛"})",
       {at("cpu", 0, [](FetchItem& i) { i.icon = "󰍛"; }), at("os", 1, [](FetchItem& i) {
          // The first space ends the icon and the rest is the label. System is kept because it is
          // not the default label of os, while the cpu entry before it loses CPU: with an icon the
          // key has to be written in any case.
          i.icon = "󰍛";
          i.label = "System";
        }),
        at("kernel", 2, [](FetchItem& i) {
          i.icon = "󰍛";
          // The label is set and not left out, since an item with an icon and no label stands for
          // the icon with the default label, as cpu does above.
          i.label = "";
        })}},
      // a key the split cannot rebuild is a plain label, or native when it is no plain text
      {R"({"type": "cpu", "key": "󰍛├CPU"}, {"type": "os", "key": "󰍛\t"})",
       {at("cpu", 0, [](FetchItem& i) { i.label = "󰍛├CPU"; }), native("os", 1)}},
      {R"({"type": "cpu", "key": "123456789012345678901234567890123"}, {"type": "os", "key": 5})",
       {native("cpu", 0), native("os", 1)}},
      // an icon with white space or longer than 8 characters stays native
      {R"({"type": "cpu", "key": "󰍛󰍛󰍛󰍛󰍛󰍛󰍛󰍛󰍛 CPU"}, {"type": "os", "key": "󰍛󰍛󰍛󰍛󰍛󰍛󰍛󰍛 OS"})",
       {native("cpu", 0), at("os", 1, [](FetchItem& i) {
          // Eight glyphs are just within the limit, the nine in the entry before it are not. The
          // limit counts characters: these eight take 32 bytes in UTF-8.
          i.icon = "󰍛󰍛󰍛󰍛󰍛󰍛󰍛󰍛";
        })}},
      // percent
      {R"({"type": "memory", "percent": {"type": 4}}, {"type": "swap", "percent": {"type": 1, "green": 50}},
          {"type": "disk", "percent": {"type": 6}}, {"type": "battery", "percent": {"type": 2}},
          {"type": "cpuusage", "percent": {"type": 3}}, {"type": "zpool", "percent": {"type": 0}})",
       {native("memory", 0), native("swap", 1), at("disk", 2, [](FetchItem& i) { i.bar = BarMode::Bar; }),
        native("battery", 3),
        at("cpuusage", 4, [](FetchItem& i) { i.bar = BarMode::BarAndNumber; }),
        at("zpool", 5, [](FetchItem& i) { i.bar = BarMode::Off; })}},
      // colours
      {R"({"type": "os", "keyColor": "#FF8800", "outputColor": "1;31"}, {"type": "cpu", "keyColor": "not a colour"},
          {"type": "gpu", "outputColor": 3})",
       {at("os", 0,
           [](FetchItem& i) {
             i.key_color = ColorRgb{0xff, 0x88, 0x00};
             // A terminal code is kept as text. A string that is no colour, or a value that is no
             // string, makes the whole entry native, as the next two entries show.
             i.value_color = NativeColor{"1;31"};
           }),
        native("cpu", 1), native("gpu", 2)}},
      // option flags only on their modules, and only true counts
      {R"({"type": "localip", "showAllIps": true}, {"type": "physicalmemory", "showEmptySlots": false},
          {"type": "gpu", "temp": "yes"}, {"type": "cpu", "showAllIps": true}, {"type": "os", "folders": "/"})",
       {at("localip", 0), at("physicalmemory", 1), native("gpu", 2), native("cpu", 3), native("os", 4)},
       [](const FetchLayout& l) {
         EXPECT_TRUE(l.show_all_ips);
         // False is a valid value and leaves the entry understood, with the flag off.
         EXPECT_FALSE(l.show_empty_ram_slots);
         // temp is a string here, so the gpu entry becomes native and the flag stays off.
         // showAllIps on cpu and folders on os are options of other modules and make their entries
         // native as well.
         EXPECT_FALSE(l.show_temps);
       }},
      // the flag of a native entry does not count
      {R"({"type": "cpu", "temp": true, "format": "{1}"}, {"type": "gpu"})", {native("cpu", 0), at("gpu", 1)},
       [](const FetchLayout& l) { EXPECT_FALSE(l.show_temps); }},
      // always-keyed modules lose a label equal to their catalogue label
      {R"({"type": "gpu", "format": "{driver}", "key": "GPU Driver"}, {"type": "cpu", "key": "CPU"})",
       {at("gpudriver", 0), at("cpu", 1, [](FetchItem& i) { i.label = "CPU"; })}},
      // a NUL in the user's own key is not taken for the tree mark's separator
      {R"({"type": "cpu", "key": "A\u0000B"}, {"type": "os", "key": "├\u0000X"}, {"type": "gpu", "key": "└GPU"})",
       {native("cpu", 0), native("os", 1), at("gpu", 2)},
       [](const FetchLayout& l) { EXPECT_TRUE(l.tree_prefixes); }},
      // a connector row of an earlier run is a break; frame rows leave no trace
      {R"({"type": "custom", "format": "┌)" + rep("─", 52) + R"(┐"}, "os", {"type": "custom", "format": "└)" +
           rep("─", 26) + "┬" + rep("─", 25) + R"(┘"}, {"type": "custom", "format": ")" + rep(" ", 27) +
           R"(│"}, {"type": "custom", "format": "┌)" + rep("─", 26) + "┴" + rep("─", 25) +
           R"(┐"}, {"type": "custom", "format": "hello"}, {"type": "custom", "format": "└)" + rep("─", 52) + R"(┘"})",
       {at("os", 1), at("break", 3), native("custom", 5)}},
      // rows in those shapes that no run drew that way are the user's: a frame of 40, the same
      // connected boxes with the second left open
      {R"("os", {"type": "custom", "format": "└)" + rep("─", 40) + R"(┘"})", {at("os", 0), native("custom", 1)}},
      {R"({"type": "custom", "format": "┌)" + rep("─", 52) + R"(┐"}, "os", {"type": "custom", "format": "└)" +
           rep("─", 26) + "┬" + rep("─", 25) + R"(┘"}, {"type": "custom", "format": ")" + rep(" ", 27) +
           R"(│"}, {"type": "custom", "format": "hello"})",
       {native("custom", 0), at("os", 1), native("custom", 2), native("custom", 3), native("custom", 4)}},
  };
  // In the frame case above the rows line up: ┌, 52 dashes and ┐ are 54 columns, and so are └, 26
  // dashes, ┬, 25 dashes and ┘. The connector's 27 spaces put │ in column 28, under the ┬. That
  // row, at index 3, becomes the break; hello, at index 5, is the user's and stays native. In the
  // last case the connector leads to no second box, so the same rows are kept as entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modules);
    const auto r = imported("{\"modules\": [" + c.modules + "]}");
    EXPECT_EQ(without_fingerprints(r.layout.items), c.items);
    for (const auto& i : r.layout.items) EXPECT_EQ(i.keep_native, i.fingerprint.has_value()) << i.module;
    if (c.check) c.check(r.layout);
  }
}

TEST(FetchImport, ImportModuleItemReportsWhatItKeeps) {
  // The function adds refused and unknown modules to unmapped and leaves the rest of the report
  // alone: kept_native and imported_modules are still empty at the end although five items came
  // back.
  FetchImportReport report;
  EXPECT_EQ(import_module_item("Weather", 3, report), native("weather", 3));
  EXPECT_EQ(import_module_item("my module", 5, report), native("entry5", 5));
  EXPECT_EQ(import_module_item("CPU", 6, report), at("cpu", 6));
  EXPECT_EQ(import_module_item("Break", 7, report), at("break", 7));
  EXPECT_EQ(import_module_item("DISK:/home", 8, report), at("disk:/home", 8));
  EXPECT_EQ(pj::write_compact(to_json(report)),
            R"({"modules_present":false,"modules_fully_mapped":true,"imported_modules":[],"kept_native":[],)"
            R"("unmapped":[{"kind":"forbidden_module","detail":"weather"},{"kind":"unknown_module","detail":)"
            R"("my module"}],"other_keys":[]})");
}

TEST(FetchImport, KeyTextSplitsOnlyWhatTheBuilderRebuilds) {
  // A key with a tree mark is handed on as mark, NUL, label, so that a later step can tell the
  // mark from the user's text. The NUL is added as a char: inside a literal passed as const char*
  // it would end the string.
  const auto marked = [](std::string_view mark, std::string_view label) {
    return std::string(mark) + '\0' + std::string(label);
  };
  struct Case {
    std::string object;
    std::optional<std::string> label, icon;
    bool ok = true;
  };
  // The split is icon, one space, label, with a mark in front of it all. Two spaces after the icon
  // therefore leave one in the label, and of two marks the second belongs to the label. An icon
  // before the mark would be rebuilt in the other order, so the whole key is tried as a plain
  // label; {name} behind such a prefix is no plain text, and the result is false.
  const std::vector<Case> cases = {
      {R"({"key": "CPU"})", "CPU", std::nullopt},
      {R"({"key": "CPU  "})", "CPU  ", std::nullopt},
      {R"({"key": "├CPU"})", marked("├", "CPU"), std::nullopt},
      {R"({"key": "└󰍛 CPU"})", marked("└", "CPU"), "󰍛"},
      {R"({"key": "├├CPU"})", marked("├", "├CPU"), std::nullopt},
      {R"({"key": "󰍛  CPU"})", " CPU", "󰍛"},
      // rebuilt with the mark in front, so the whole key is the label
      {R"({"key": "󰍛 ├CPU"})", "󰍛 ├CPU", std::nullopt},
      // rebuilt the same: the label is checked later, not here
      {R"({"key": "{name}"})", "{name}", std::nullopt},
      {R"({"key": "󰍛├{name}"})", std::nullopt, std::nullopt, false},
      {R"({"key": null})", std::nullopt, std::nullopt, false},
      {R"({"keyColor": "blue", "outputColor": "#0000ff", "percent": {"type": 1}})", std::nullopt, std::nullopt},
      {R"({"keyColor": "#0000f"})", std::nullopt, std::nullopt},  // five digits: a native text
      {R"({"keyColor": ""})", std::nullopt, std::nullopt, false},
      {R"({"percent": {"type": 1, "type": 1}})", std::nullopt, std::nullopt, false},
      {R"({"percent": 1})", std::nullopt, std::nullopt, false},
      {R"({"percent": {"type": -1}})", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    auto doc = jsonc::parse(c.object);
    ASSERT_TRUE(doc.has_value());
    FetchItem i = item("cpu");
    EXPECT_EQ(import_module_keytext(*doc->root(), i), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(i.label, c.label);
    EXPECT_EQ(i.icon, c.icon);
  }
}

// ---- the logo section ------------------------------------------------------------------------

struct LogoCase {
  std::string logo;  // the JSON value of "logo"
  FetchLogo expected;
  // Details of the findings, in order. FetchLogoKeep with an empty list means that the logo is
  // left alone without a word, as for type builtin with no source.
  std::vector<std::string> remarks = {};
  std::function<void(const FetchLayout&)> check = {};
};

TEST(FetchImportLogo, EveryFormTakenOverOrReported) {
  Language english(true);
  const ColorRef red = ColorRgb{0xff, 0, 0};
  // An image needs an absolute path without .. and, when a width is given, a number in range: 30
  // passes, 8 and the string 30 do not. With type auto the source decides: a bare name is a
  // built-in logo, a .webp path an image, a .txt path neither. Accepted types are lower-cased, but
  // a finding repeats the type as written, as Kitty-Direct shows.
  const std::vector<LogoCase> cases = {
      {R"("NONE")", FetchLogoNone{}},
      {R"("arch_small")", FetchLogoBuiltin{"arch_small"}},
      {R"("~/pics/a.png")", FetchLogoKeep{}, {"~/pics/a.png"}},
      {"5", FetchLogoKeep{}, {"logo is neither a string nor an object"}},
      {R"({"type": "kitty", "source": "/home/u/a.PNG", "width": 30})", FetchLogoImage{"/home/u/a.PNG", 30, "kitty"}},
      {R"({"type": "Sixel", "source": "/home/u/a.png"})", FetchLogoImage{"/home/u/a.png", std::nullopt, "sixel"}},
      {R"({"type": "kitty", "source": "/home/u/a.png", "width": 8})", FetchLogoKeep{}, {"logo type kitty"}},
      {R"({"type": "kitty", "source": "/home/u/a.png", "width": "30"})", FetchLogoKeep{}, {"logo type kitty"}},
      {R"({"type": "chafa", "source": "a.png"})", FetchLogoKeep{}, {"logo type chafa"}},
      {R"({"type": "kitty", "source": "/home/u/../a.png"})", FetchLogoKeep{}, {"logo type kitty"}},
      {R"({"type": "auto", "source": "debian"})", FetchLogoBuiltin{"debian"}},
      {R"({"type": "auto", "source": "/home/u/a.webp"})", FetchLogoImage{"/home/u/a.webp", std::nullopt, "auto"}},
      {R"({"type": "auto", "source": "/home/u/a.txt"})", FetchLogoKeep{}, {"/home/u/a.txt"}},
      {R"({"type": "builtin", "source": "none"})", FetchLogoNone{}},
      {R"({"source": "fedora"})", FetchLogoBuiltin{"fedora"}},
      {R"({"type": 3, "source": "fedora"})", FetchLogoBuiltin{"fedora"}},
      {R"({"type": "builtin"})", FetchLogoKeep{}},
      {R"({"type": "file", "source": "/tmp/x"})", FetchLogoKeep{}, {"logo type file"}},
      {R"({"type": "Kitty-Direct", "source": "/home/u/a.png"})", FetchLogoKeep{}, {"logo type Kitty-Direct"}},
      // the generator writes a hidden logo that carries other settings this way
      {R"({"source": "none", "type": "none", "position": "top"})", FetchLogoNone{}, {},
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_position, LogoSide::Top); }},
      {R"({"type": "spin", "spin": {"speed": {"perFrame": 300}, "tilt": -20}})", FetchLogoSpin{255, -20, std::nullopt},
       {},
       [](const FetchLayout& l) {
         EXPECT_TRUE(l.logo_spin);
         // 300 is cut to 255, the largest value eight bits hold.
         EXPECT_EQ(l.logo_spin_speed, 255);
         EXPECT_EQ(l.logo_spin_tilt, -20);
       }},
      {R"({"type": "spin", "source": "fedora", "spin": {"speed": {"perFrame": 300}, "tilt": -20, "angle": 5}})",
       FetchLogoBuiltin{"fedora"}, {},
       [](const FetchLayout& l) {
         // With a source the logo is the built-in one, and spinning is a property of the layout
         // beside it. The angle of 5 does not show in the logo and raises no finding.
         EXPECT_TRUE(l.logo_spin);
         EXPECT_EQ(l.logo_spin_speed, 255);
         EXPECT_EQ(l.logo_spin_tilt, -20);
       }},
      {R"({"type": "spin", "source": "/home/u/a.png", "spin": {"tilt": 40000, "angle": -3}})", FetchLogoKeep{}, {},
       [](const FetchLayout& l) {
         // A path as the source of a spin is not read as an image, so the logo is kept, yet it
         // still counts as spinning.
         EXPECT_TRUE(l.logo_spin);
         // A tilt of 40000 is out of range and dropped, where a speed that is too large is cut to
         // the limit.
         EXPECT_EQ(l.logo_spin_tilt, std::nullopt);
       }},
      {R"({"type": "SPIN", "spin": {"angle": -3, "speed": 4}})", FetchLogoSpin{std::nullopt, std::nullopt, -3}},
      // data logos
      {R"({"type": "data", "source": "$1ab\n$1c$$d", "color": {"1": "#ff0000"}})",
       FetchLogoCustom{{"ab", "c$d"}, red, std::nullopt, {}}},
      {R"({"type": "data", "source": "$1ab\n$1cd"})", FetchLogoKeep{}, {"logo color"}},
      {R"({"type": "data", "source": "$1ab\n$1cd", "color": {"1": "#FF0000"}})", FetchLogoKeep{},
       {"logo colors the builder would change"}},
      {R"({"type": "data", "source": "ab$1cd"})", FetchLogoKeep{}, {"logo with its own color codes"}},
      {R"({"type": "data", "source": "ab$"})", FetchLogoKeep{}, {"logo with its own color codes"}},
      {R"({"type": "data", "source": "$$1 costs $$"})", FetchLogoCustom{{"$1 costs $"}, std::nullopt, std::nullopt, {}}},
      {R"({"type": "data", "source": "$1a\n$2b\n$3c", "color": {"1": "#ff0000", "2": "#808000", "3": "#00ff00"}})",
       FetchLogoCustom{{"a", "b", "c"}, red, ColorRgb{0, 0xff, 0}, {}}},
      {R"({"type": "data", "source": "$1a\n$2b\n$1c", "color": {"1": "#ff0000", "2": "blue"}})",
       FetchLogoCustom{{"a", "b", "c"}, std::nullopt, std::nullopt, {red, NativeColor{"blue"}, red}}},
      {R"({"type": "data", "source": "$1a\nb", "color": {"1": "#ff0000"}})", FetchLogoKeep{}, {"logo colors"}},
      {R"({"type": "data", "source": "$1a\n$2b", "color": {"1": "#ff0000", "2": "no colour"}})", FetchLogoKeep{},
       {"logo colors"}},
      {R"({"type": "data", "source": "$2a\n$1b", "color": {"1": "red", "2": "blue"}})", FetchLogoKeep{},
       {"logo colors the builder would change"}},
      {R"({"type": "data", "source": "a\r\nb"})", FetchLogoKeep{},
       {"logo text: only printable single-width characters are allowed"}},
      {R"({"type": "data", "source": ""})", FetchLogoKeep{}, {"logo text: the logo is empty"}},
      {R"({"type": "data"})", FetchLogoKeep{}, {"logo without source"}},
      {R"({"type": "data-raw", "source": "ab\ncd"})", FetchLogoCustom{{"ab", "cd"}, std::nullopt, std::nullopt, {}}},
      {R"({"type": "data-raw", "source": "$1ab", "color": {"1": "red"}})", FetchLogoKeep{},
       {"logo colors the builder would change"}},
  };
  // In the data logos above, $1 at the start of a line selects colour 1 and $$ stands for one
  // dollar sign, so $1c$$d is the line c$d in red. Three colours read as a gradient when the
  // middle one fits: halfway from #ff0000 to #00ff00 is 127.5, rounded to 128 or 80 in hex, hence
  // #808000. Colours the builder would write otherwise, such as #FF0000 or numbers starting at 2,
  // leave the logo as it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logo);
    const auto r = imported("{\"logo\": " + c.logo + "}");
    EXPECT_EQ(r.layout.logo, c.expected);
    std::vector<std::string> remarks;
    for (const auto& u : r.report.unmapped) {
      EXPECT_EQ(u.kind, "logo");
      remarks.push_back(u.detail);
    }
    EXPECT_EQ(remarks, c.remarks);
    if (c.check) c.check(r.layout);
  }
}

TEST(FetchImportLogo, ExtrasColourPositionAspectAndPadding) {
  // One colour for the whole logo is stored as the same value in all nine slots. Eight slots, or a
  // ninth with another value, do not read back as logo_color.
  const std::string blue9 = R"({"1":"blue","2":"blue","3":"blue","4":"blue","5":"blue","6":"blue","7":"blue",)"
                            R"("8":"blue","9":"blue"})";
  struct Case {
    std::string logo;
    std::function<void(const FetchLayout&)> check;
  };
  const std::vector<Case> cases = {
      {R"({"source": "arch", "color": )" + blue9 + "}",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, ColorRef(NativeColor{"blue"})); }},
      {R"({"color": )" + blue9 + R"(, "type": "spin"})",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, ColorRef(NativeColor{"blue"})); }},
      {R"({"source": "arch", "color": {"1":"blue","2":"blue","3":"blue","4":"blue","5":"blue","6":"blue","7":"blue",
          "8":"blue"}})",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, std::nullopt); }},
      {R"({"source": "arch", "color": {"1":"blue","2":"blue","3":"blue","4":"blue","5":"blue","6":"blue","7":"blue",
          "8":"blue","9":"red"}})",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, std::nullopt); }},
      {R"({"type": "kitty", "source": "/a/b.png", "color": )" + blue9 + "}",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, std::nullopt); }},
      {R"({"source": "arch", "color": {"1":"#ABCDEF","2":"#ABCDEF","3":"#ABCDEF","4":"#ABCDEF","5":"#ABCDEF",
          "6":"#ABCDEF","7":"#ABCDEF","8":"#ABCDEF","9":"#ABCDEF"}})",
       [](const FetchLayout& l) { EXPECT_EQ(l.logo_color, ColorRef(ColorRgb{0xab, 0xcd, 0xef})); }},
      {R"({"position": "RIGHT", "preserveAspectRatio": true})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.logo_position, LogoSide::Right);
         EXPECT_TRUE(l.logo_preserve_aspect_ratio);
       }},
      {R"({"position": "middle", "preserveAspectRatio": "yes"})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.logo_position, std::nullopt);
         EXPECT_FALSE(l.logo_preserve_aspect_ratio);
       }},
      {R"({"padding": {"top": 2}})",
       [](const FetchLayout& l) {
         // The order is left, right, top, and sides not given become 0. The bottom is a separate
         // field and stays unset.
         EXPECT_EQ(l.logo_padding, (LogoPadding{0, 0, 2}));
         EXPECT_EQ(l.logo_padding_bottom, std::nullopt);
       }},
      {R"({"padding": {"bottom": 20}})",
       [](const FetchLayout& l) {
         // 20 is above what the bottom may be. It is dropped, not cut down, and with no other side
         // given there is no padding at all.
         EXPECT_EQ(l.logo_padding, std::nullopt);
         EXPECT_EQ(l.logo_padding_bottom, std::nullopt);
       }},
      {R"({"padding": {"left": 999, "right": -1, "bottom": 16}})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.logo_padding, (LogoPadding{255, 0, 0}));
         // 16 is accepted while 20 is not. Left and right are clamped, 999 to 255 and -1 to 0; the
         // bottom is taken as it is or left out.
         EXPECT_EQ(l.logo_padding_bottom, 16);
       }},
      {R"({"padding": {"bottom": 0}})", [](const FetchLayout& l) { EXPECT_EQ(l.logo_padding_bottom, std::nullopt); }},
      // a logo object of an unknown type is not read any further
      {R"({"type": "file", "position": "top", "padding": {"top": 2}})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.logo_position, std::nullopt);
         EXPECT_EQ(l.logo_padding, std::nullopt);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logo);
    c.check(imported("{\"logo\": " + c.logo + "}").layout);
  }
}

TEST(FetchImportLogo, ReadBackLookups) {
  // Slots are looked up by their decimal number as text, so 10 must not be confused with 1. A
  // value that is no string counts as missing.
  auto doc = jsonc::parse(R"({"1": "red", "2": 5, "10": "blue"})");
  EXPECT_EQ(logo_color_entry(doc->root(), 1), (std::pair<std::string, std::string>{"1", "red"}));
  EXPECT_EQ(logo_color_entry(doc->root(), 2), std::nullopt);
  EXPECT_EQ(logo_color_entry(doc->root(), 10), (std::pair<std::string, std::string>{"10", "blue"}));
  EXPECT_EQ(logo_color_entry(nullptr, 1), std::nullopt);
  // Slot 1 occurs twice and the first one wins.
  const LogoColorMap map = {{"1", "red"}, {"2", "not a colour"}, {"1", "blue"}};
  EXPECT_EQ(find_color_entry(map, 1), ColorRef(NativeColor{"red"}));
  EXPECT_EQ(find_color_entry(map, 2), std::nullopt);
  EXPECT_EQ(find_color_entry(map, 3), std::nullopt);
  const std::vector<LogoLine> lines = {{1, "a"}, {1, "b"}};
  // One colour for each line, not for each slot: two lines on slot 1 give red twice.
  EXPECT_EQ(marker_colors(lines, map), (std::vector<ColorRef>{NativeColor{"red"}, NativeColor{"red"}}));
  // One line without a marker, or with a slot that has no valid colour as below, voids the whole
  // result instead of leaving a gap.
  EXPECT_EQ(marker_colors(std::vector<LogoLine>{{1, "a"}, {std::nullopt, "b"}}, map), std::nullopt);
  EXPECT_EQ(marker_colors(std::vector<LogoLine>{{2, "a"}}, map), std::nullopt);
  FetchImportReport report;
  add_logo_remark(report, "logo color");
  EXPECT_EQ(report.unmapped, (std::vector<UnmappedFetchEntry>{{"logo", "logo color"}}));
}

// ---- the display section ---------------------------------------------------------------------

TEST(FetchImportDisplay, ModelledOptionsOrNothing) {
  struct Case {
    std::string display;
    std::function<void(const FetchLayout&)> check;
  };
  // A value that is out of range or malformed leaves its option unset. 1.0 is not accepted as
  // percent type 1, a separator of 9 characters or with a brace is refused, and the traffic light
  // needs 30, 70 and the three colour names exactly: 31, or 91 for red, turns it off. A module
  // entry whose percent type has no mode becomes native; at this level the mode is just left open.
  const std::vector<Case> cases = {
      {R"({"separator": " | "})", [](const FetchLayout& l) { EXPECT_EQ(l.separator, " | "); }},
      {R"({"separator": "123456789"})", [](const FetchLayout& l) { EXPECT_EQ(l.separator, std::nullopt); }},
      {R"({"separator": "{"})", [](const FetchLayout& l) { EXPECT_EQ(l.separator, std::nullopt); }},
      {R"({"percent": {"type": 5}})", [](const FetchLayout& l) { EXPECT_EQ(l.default_bar, std::nullopt); }},
      {R"({"percent": {"type": 6}})", [](const FetchLayout& l) { EXPECT_EQ(l.default_bar, BarMode::Bar); }},
      // 2 (the bar in colours with its numbers) has no mode: the number stays as written
      {R"({"percent": {"type": 2}})", [](const FetchLayout& l) { EXPECT_FALSE(l.default_bar.has_value()); }},
      {R"({"percent": {"type": 0}})", [](const FetchLayout& l) { EXPECT_EQ(l.default_bar, BarMode::Off); }},
      {R"({"percent": {"type": 1.0}})", [](const FetchLayout& l) { EXPECT_EQ(l.default_bar, std::nullopt); }},
      {R"({"percent": {"green": 30, "yellow": 70, "color": {"green": "green", "yellow": "yellow", "red": "red"}}})",
       [](const FetchLayout& l) { EXPECT_TRUE(l.bar_traffic_light); }},
      {R"({"percent": {"green": 30, "yellow": 70, "color": {"green": "green", "yellow": "yellow", "red": "91"}}})",
       [](const FetchLayout& l) { EXPECT_FALSE(l.bar_traffic_light); }},
      {R"({"percent": {"green": 31, "yellow": 70, "color": {"green": "green", "yellow": "yellow", "red": "red"}}})",
       [](const FetchLayout& l) { EXPECT_FALSE(l.bar_traffic_light); }},
      {R"({"bar": {"width": 41}})", [](const FetchLayout& l) { EXPECT_EQ(l.bar_style, design::sysinfo::BarStyle{}); }},
      {R"({"bar": {"char": {"elapsed": "■", "total": "··"}, "width": 40, "border": {"left": "[", "right": "]]]]]"},
          "color": {"elapsed": "green", "total": "#444444", "border": "no colour"}}})",
       [](const FetchLayout& l) {
         // Each part is judged by itself. The two-character total, the right border of five and
         // the unknown border colour are left unset while the rest, with a width of 40, is taken
         // over; a width of 41 was refused in the case before.
         EXPECT_EQ(l.bar_style, (design::sysinfo::BarStyle{"■", std::nullopt, 40, "[", std::nullopt, "green",
                                                           "#444444", std::nullopt}));
       }},
      {R"({"key": {"language": "zh_CN", "width": 4}})", [](const FetchLayout& l) { EXPECT_EQ(l.key_language, "zh_CN"); }},
      {R"({"key": {"language": "DE"}})", [](const FetchLayout& l) { EXPECT_EQ(l.key_language, std::nullopt); }},
      {R"({"size": {"binaryPrefix": "si"}})", [](const FetchLayout& l) { EXPECT_EQ(l.size_binary_prefix, std::nullopt); }},
      {R"({"size": {"binaryPrefix": "JEDEC", "ndigits": 3, "spaceBeforeUnit": "never"}})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.size_binary_prefix, "JEDEC");
         EXPECT_EQ(l.size_ndigits, 3);
         EXPECT_EQ(l.space_before_unit, "never");
       }},
      {R"({"size": {"ndigits": 4, "spaceBeforeUnit": "Never"}})",
       [](const FetchLayout& l) {
         EXPECT_EQ(l.size_ndigits, std::nullopt);
         // These words must match in case, so Never is refused, unlike the position of a logo.
         EXPECT_EQ(l.space_before_unit, std::nullopt);
       }},
      {R"({"fraction": {"trailingZeros": "always"}})", [](const FetchLayout& l) { EXPECT_EQ(l.trailing_zeros, "always"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    const auto r = imported("{\"display\": " + c.display + "}");
    // Refused display options are not findings: unlike logo and modules they leave no trace in
    // unmapped.
    EXPECT_TRUE(r.report.unmapped.empty());
    c.check(r.layout);
  }
  // A display value that is no object is treated as if it were absent.
  EXPECT_EQ(imported(R"({"display": "blue"})").layout, imported("{}").layout);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
