#pragma once
// The system-information section of a design (the `fastfetch` member of the global values):
// the lines fastfetch shows, their grouping into boxes, the logo beside them and a few
// display options, with their JSON form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design/model/color.hpp"
#include "design/model/prompt.hpp"
#include "design/model/record_json.hpp"

namespace zarnwick::design::sysinfo {

using model::ColorRef;
using model::Json;
using model::Read;

enum class LogoSide : std::uint8_t { Auto, Left, Right, Top, Bottom };
enum class BarMode : std::uint8_t { Off, Number, Bar, BarAndNumber };
enum class GroupBoxStyle : std::uint8_t {
  None,
  Square,
  Rounded,
  Double,
  Heavy,
  Dashed,
  CornersSquare,
  CornersRounded,
  Connected,
  ConnectedRounded,
  LeftRounded,
  LeftHeavy,
  TopBottom,
  Shadow3d,
  CornersDouble,
  ConnectedDouble,
  ConnectedHeavy,
  Dotted,
  Ascii,
};
inline constexpr std::size_t kGroupBoxStyleCount = 19;
// The prompt layout's `format_policy` type serves as the layout's `modules_policy`.
using model::MergePolicy;
// Display options the user reset to fastfetch's own default.
enum class ClearedFetchOption : std::uint8_t {
  Logo,
  LogoPosition,
  KeyLanguage,
  SizeBinaryPrefix,
  SizeNdigits,
  SpaceBeforeUnit,
  TrailingZeros,
};

// Free cells left and right of a logo, lines above it.
struct LogoPadding {
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  std::uint8_t top = 0;
  bool operator==(const LogoPadding&) const = default;
};

struct BarStyle {
  std::optional<std::string> elapsed;
  std::optional<std::string> total;
  std::optional<std::uint8_t> width;
  std::optional<std::string> border_left;
  std::optional<std::string> border_right;
  std::optional<std::string> color_elapsed;
  std::optional<std::string> color_total;
  std::optional<std::string> color_border;
  bool operator==(const BarStyle&) const = default;
};

// One line of the information block; module "break" ends a group.
struct FetchItem {
  std::string module;
  bool enabled = true;
  std::optional<std::string> label;
  std::optional<std::string> icon;
  std::optional<ColorRef> key_color;
  std::optional<ColorRef> value_color;
  std::optional<BarMode> bar;
  bool keep_native = false;
  std::optional<std::uint32_t> origin;
  std::optional<std::string> fingerprint;
  bool operator==(const FetchItem&) const = default;
};

// A fresh item: the module, shown, everything else unset.
FetchItem new_fetch_item(std::string module);

// The fingerprint of a module entry of a fastfetch configuration: 64-bit FNV-1a over the
// entry's text without spaces, tabs, line feeds, form feeds and carriage returns, as 16
// lower-case hexadecimal digits. Reformatting an entry keeps its fingerprint.
std::string fetch_fingerprint_text(std::string_view entry_text);
// The same fingerprint as its number, that number as the 16 digits, and back (nothing for a
// text that is no fingerprint).
std::uint64_t fetch_fingerprint_number(std::string_view entry_text);
std::string fetch_fingerprint_digits(std::uint64_t number);
std::optional<std::uint64_t> read_fetch_fingerprint(std::string_view fingerprint);

// Where the logo of the display comes from.
struct FetchLogoKeep {
  bool operator==(const FetchLogoKeep&) const = default;
};
struct FetchLogoNone {
  bool operator==(const FetchLogoNone&) const = default;
};
struct FetchLogoBuiltin {
  std::string name;
  bool operator==(const FetchLogoBuiltin&) const = default;
};
struct FetchLogoCustom {
  std::vector<std::string> lines;
  std::optional<ColorRef> color;
  std::optional<ColorRef> gradient_to;
  std::vector<ColorRef> line_colors;
  bool operator==(const FetchLogoCustom&) const = default;
};
struct FetchLogoImage {
  std::string path;
  std::optional<std::uint8_t> width;
  std::optional<std::string> logo_type;
  bool operator==(const FetchLogoImage&) const = default;
};
struct FetchLogoSpin {
  std::optional<std::uint8_t> speed_per_frame;
  std::optional<std::int16_t> tilt;
  std::optional<std::int16_t> angle;
  bool operator==(const FetchLogoSpin&) const = default;
};
using FetchLogo =
    std::variant<FetchLogoKeep, FetchLogoNone, FetchLogoBuiltin, FetchLogoCustom, FetchLogoImage, FetchLogoSpin>;

inline bool is_keep(const FetchLogo& logo) { return std::holds_alternative<FetchLogoKeep>(logo); }

// The layout the fastfetch generator writes. Default-constructed it is the default layout.
struct FetchLayout {
  std::vector<FetchItem> items;
  FetchLogo logo = FetchLogoKeep{};
  std::optional<LogoSide> logo_position;
  std::optional<LogoPadding> logo_padding;
  std::optional<ColorRef> logo_color;
  std::optional<std::string> separator;
  std::optional<BarMode> default_bar;
  BarStyle bar_style;
  bool tree_prefixes = false;
  GroupBoxStyle group_box = GroupBoxStyle::None;
  std::vector<std::string> group_titles;
  std::vector<std::string> group_colors;
  MergePolicy modules_policy = MergePolicy::Preserve;
  // Written only when they differ from their defaults.
  bool align_values = false;
  std::uint8_t align_gap = 0;
  bool show_temps = false;
  bool bar_traffic_light = false;
  bool logo_preserve_aspect_ratio = false;
  std::optional<std::uint8_t> logo_padding_bottom;
  std::optional<std::string> key_language;
  std::optional<std::string> size_binary_prefix;
  std::optional<std::uint8_t> size_ndigits;
  std::optional<std::string> space_before_unit;
  std::optional<std::string> trailing_zeros;
  bool disk_health = false;
  bool show_empty_ram_slots = false;
  bool show_all_ips = false;
  bool logo_spin = false;
  std::optional<std::uint8_t> logo_spin_speed;
  std::optional<std::int16_t> logo_spin_tilt;
  std::vector<ClearedFetchOption> cleared;
  bool operator==(const FetchLayout&) const = default;
};

// The `fastfetch` section. Default-constructed it is the section of a new empty design.
struct FastfetchModel {
  std::optional<std::string> logo;
  std::optional<std::string> logo_color;
  std::vector<std::string> modules;
  std::optional<FetchLayout> layout;
  bool run_at_start = false;
  bool operator==(const FastfetchModel&) const = default;
};

// ---- JSON --------------------------------------------------------------------------------
Json to_json(LogoSide v);
Json to_json(BarMode v);
Json to_json(GroupBoxStyle v);
Json to_json(ClearedFetchOption v);
Json to_json(const LogoPadding& v);
Json to_json(const BarStyle& v);
Json to_json(const FetchItem& v);
Json to_json(const FetchLogo& v);
Json to_json(const FetchLayout& v);
Json to_json(const FastfetchModel& v);

Read<LogoSide> read_logo_side(const Json& v);
Read<BarMode> read_bar_mode(const Json& v);
Read<GroupBoxStyle> read_group_box_style(const Json& v);
Read<ClearedFetchOption> read_cleared_fetch_option(const Json& v);
Read<LogoPadding> read_logo_padding(const Json& v);
Read<BarStyle> read_bar_style(const Json& v);
Read<FetchItem> read_fetch_item(const Json& v);
Read<FetchLogo> read_fetch_logo(const Json& v);
Read<FetchLayout> read_fetch_layout(const Json& v);
Read<FastfetchModel> read_fastfetch_model(const Json& v);

// A signed 16-bit integer ("invalid value: integer `40000`, expected i16").
Read<std::int16_t> read_i16(const Json& v);

}  // namespace zarnwick::design::sysinfo

namespace zarnwick::design::model {
template <>
struct EnumNames<sysinfo::LogoSide> {
  static constexpr std::array<std::string_view, 5> names = {"auto", "left", "right", "top", "bottom"};
};
template <>
struct EnumNames<sysinfo::BarMode> {
  static constexpr std::array<std::string_view, 4> names = {"off", "number", "bar", "bar_and_number"};
};
template <>
struct EnumNames<sysinfo::GroupBoxStyle> {
  static constexpr std::array<std::string_view, sysinfo::kGroupBoxStyleCount> names = {
      "none",           "square",           "rounded",         "double",      "heavy",
      "dashed",         "corners_square",   "corners_rounded", "connected",   "connected_rounded",
      "left_rounded",   "left_heavy",       "top_bottom",      "shadow3d",    "corners_double",
      "connected_double", "connected_heavy", "dotted",         "ascii",
  };
};
template <>
struct EnumNames<sysinfo::ClearedFetchOption> {
  static constexpr std::array<std::string_view, 7> names = {
      "logo", "logo_position", "key_language", "size_binary_prefix", "size_ndigits", "space_before_unit",
      "trailing_zeros",
  };
};
}  // namespace zarnwick::design::model
