// The small readers and builders of fastfetch configuration texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/fastfetch/keytext.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
using design::model::ColorRef;
using design::model::ColorRgb;
using design::model::NativeColor;

// Takes the value without a check, so tests may pass only texts that parse. Callers keep the
// document in a variable, as the nodes they use belong to it.
jsonc::Document parse(std::string_view text) { return parse_fetch_config_root(text).value(); }

TEST(FetchKeyText, IntegerAndCharacterAccessors) {
  const auto doc = parse(R"({"a": 40000, "b": -32768, "c": 32767, "d": "+12", "e": 2.5, "f": -32769, "g": 7,
                          "s1": "x", "s2": "\u00e9", "s3": "xy", "s4": "{", "s5": "\\", "s6": 5, "s7": "", "s8": "\u0007"})");
  const jsonc::Node& o = *doc.root();
  struct I16 {
    std::string_view key;
    std::optional<std::int16_t> value;
  } ints[] = {{"a", std::nullopt}, {"b", -32768}, {"c", 32767}, {"d", std::nullopt},
              {"e", std::nullopt}, {"f", std::nullopt}, {"g", 7}, {"missing", std::nullopt}};
  for (const auto& c : ints) EXPECT_EQ(jsonc_get_i16(o, c.key), c.value) << c.key;
  struct Char {
    std::string_view key;
    std::optional<std::string> value;
  } chars[] = {{"s1", "x"}, {"s2", "\u00e9"}, {"s3", std::nullopt}, {"s4", std::nullopt}, {"s5", std::nullopt},
               {"s6", std::nullopt}, {"s7", std::nullopt}, {"s8", std::nullopt}};
  for (const auto& c : chars) EXPECT_EQ(jsonc_get_single_char(o, c.key), c.value) << c.key;
}

TEST(FetchKeyText, ColourTexts) {
  // Only "#" with exactly six hex digits becomes RGB: FF, 88, 00 gives 255, 136, 0. Near misses
  // such as "#ff880" are kept as native text, while empty, spaced or overlong text gives nothing.
  struct Case {
    std::string_view text;
    std::optional<ColorRef> color;
  } cases[] = {
      {"#FF8800", ColorRef(ColorRgb{255, 136, 0})},
      {"#ff880", ColorRef(NativeColor{"#ff880"})},
      {"#gg0000", ColorRef(NativeColor{"#gg0000"})},
      {"red", ColorRef(NativeColor{"red"})},
      {"1;31", ColorRef(NativeColor{"1;31"})},
      {"", std::nullopt},
      {"bright red", std::nullopt},
      {std::string_view("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_fetch_color_text(c.text), c.color) << c.text;
}

TEST(FetchKeyText, KeyTextsAndWidths) {
  const std::string icon = "\U000F02CA";
  // A space joins icon and label only when both have text. With an icon, a branch at the start of
  // the label moves in front of it: "└CPU" becomes "└", icon, " CPU". Without an icon the label
  // stays whole, even behind a mark.
  struct Case {
    std::optional<std::string_view> mark, icon;
    std::string_view label;
    std::string text;
  } cases[] = {
      {"\u2514", "", "Disk", "\u2514Disk"},
      {std::nullopt, icon, "Disk", icon + " Disk"},
      {std::nullopt, icon, "", icon},
      {std::nullopt, std::nullopt, "\u251cCPU", "\u251cCPU"},
      {std::nullopt, icon, "\u2514CPU", "\u2514" + icon + " CPU"},
      {"\u251c", std::nullopt, "\u2514CPU", "\u251c\u2514CPU"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_key_text(c.mark, c.icon, c.label), c.text) << c.text;

  // A placeholder with a width counts as that width: "Disk " is 5 and {mountpoint<14} is 14,
  // together 19. Without a width, or left unclosed, it counts as the characters written. Wide
  // characters count 2 and combining ones 0.
  struct Width {
    std::string_view text;
    std::size_t width;
  } widths[] = {{"Disk {mountpoint<14}", 19}, {"A {x}", 5}, {"\u4e2d\u6587", 4}, {"e\u0301", 1},
                {"{name<14}{mount-from<14}", 28}, {"{name<14", 8}, {"", 0}};
  for (const auto& w : widths) EXPECT_EQ(key_text_display_width(w.text), w.width) << w.text;
  // Trailing spaces do not count, so "{name<14}  " gives 14 and not 16. The second argument is the
  // least result, which is also what an empty list returns.
  EXPECT_EQ(max_key_text_width({"CPU   ", "Memory", "{name<14}  "}, 3), 14u);
  EXPECT_EQ(max_key_text_width({}, 7), 7u);
}

TEST(FetchKeyText, ModuleHelpers) {
  // The list mixes an object, a bare string, an object without a type, a number and a type that is
  // not a string. Only the first two have a type to report.
  const auto doc = parse(R"({"m": [{"type": "CPU", "key": "Proc"}, "Memory", {"key": "x"}, 5, {"type": 3}]})");
  const jsonc::Node& list = *jsonc_get(*doc.root(), "m");
  std::vector<std::optional<std::string>> types;
  for (std::size_t i = 0; i < list.size(); ++i) types.push_back(module_type_lowercase(*list.element(i)));
  EXPECT_EQ(types, (std::vector<std::optional<std::string>>{"cpu", "memory", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(module_key_text(*list.element(0)), "Proc");
  EXPECT_EQ(module_key_text(*list.element(1)), std::nullopt);

  EXPECT_EQ(module_key_placeholder("PhysicalDisk"), "{name}");
  EXPECT_EQ(module_key_placeholder("diskio"), "{name}");
  EXPECT_EQ(module_key_placeholder("DISK"), "{mountpoint}");
  EXPECT_EQ(module_key_placeholder("cpu"), std::nullopt);
  // A folder directly under the root is shown with its path, and a deeper one by its last part
  // without the closing slash. A volume id such as 3f2a-11c0 says little to a reader, so a
  // placeholder takes its place.
  EXPECT_EQ(disk_mount_default_key("DISK:/home"), "Disk (/home)");
  EXPECT_EQ(disk_mount_default_key("disk:/mnt/data/"), "Disk (data)");
  EXPECT_EQ(disk_mount_default_key("disk:/run/media/3f2a-11c0"), "Disk ({mount-from})");
  EXPECT_EQ(disk_mount_default_key("disk"), std::nullopt);
  EXPECT_TRUE(is_always_keyed_module("GPUDriver"));
  EXPECT_TRUE(is_always_keyed_module("osage"));
  EXPECT_FALSE(is_always_keyed_module("gpu"));
  for (std::string_view id : {"command", "PublicIP", "Weather"}) EXPECT_TRUE(is_command_or_network_module(id)) << id;
  for (std::string_view id : {"commands", "localip", ""}) EXPECT_FALSE(is_command_or_network_module(id)) << id;
  EXPECT_TRUE(has_control_char("a\tb"));
  // U+0085 and U+00A0 both start with the byte C2 in UTF-8, yet only the first is a control
  // character, so the check has to look at whole code points.
  EXPECT_TRUE(has_control_char("a\u0085"));
  EXPECT_TRUE(has_control_char("\x7f"));
  EXPECT_FALSE(has_control_char("plain \u00a0 text"));
}

TEST(FetchKeyText, FolderLabels) {
  // The limits are pinned from both sides: 40 characters are still a label and 41 are not. Hex
  // digits alone, as in ABCDEFAB, do not make a volume id, but the dashed form does.
  struct Case {
    std::string path;
    std::optional<std::string> label;
  } cases[] = {
      {"/", "/"},
      {"/home", "/home"},
      {"/mnt/data/", "data"},
      {"/run/media/3f2a-11c0", std::nullopt},
      {"/media/ABCDEFAB", "ABCDEFAB"},
      {"/media/1234567", "1234567"},
      {"/media/" + std::string(41, 'a'), std::nullopt},
      {"/media/" + std::string(40, 'a'), std::string(40, 'a')},
      {"//", std::nullopt},
      {"", std::nullopt},
      {"/home/user", "user"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_display_label(c.path), c.label) << c.path;
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
