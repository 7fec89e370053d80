/*
 * Turns the JSON of the logo and system-information zones into typed records. The three readers
 * share read_record, which walks an object or an array, maps each key to a field number and hands
 * the value to a switch that stores it through read_opt or read_req. Key tables, switches and
 * array form count the fields the same way, so a field added or moved must change in each of them.
 * The first value that fails to read ends the whole record with that error.
 */
#include "workbench/draft/fetch_args.hpp"

#include <array>
#include <limits>

#include "design/sysinfo/sysinfo.hpp"
#include "commands/record.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace json = platform::json;
using json::Json;
using Error = std::optional<std::string>;

// The position in this table is the case number in read_bar_field, so the two are changed
// together: "width" is entry 2, and case 2 reads it as a byte.
constexpr std::array<std::string_view, kBarStyleFields> kBarKeys = {
    "elapsed", "total", "width", "border_left", "border_right", "color_elapsed", "color_total", "color_border",
};
constexpr std::array<std::string_view, kFetchExtrasFields> kExtrasKeys = {
    "logo_position",   "logo_preserve_aspect_ratio", "logo_spin",          "logo_spin_speed", "logo_spin_tilt",
    "key_language",    "size_binary_prefix",         "size_ndigits",       "space_before_unit", "trailing_zeros",
    "disk_health",     "show_empty_ram_slots",       "show_all_ips",
};
constexpr std::string_view kArgsName = "struct V2SaveFastfetchArgs";
constexpr std::string_view kBarName = "struct V2BarStyleDto";
constexpr std::string_view kExtrasName = "struct V2FastfetchExtrasDto";

template <std::size_t N>
std::size_t field_id(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key) return i;
  return N;
}

// One element that is not a string fails the whole list. An empty array gives an empty list, which
// read_opt stores as set, unlike null.
json::Read<std::vector<std::string>> read_text_list(const Json& v) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    auto text = json::read_string(item);
    if (!text) return std::unexpected(std::move(text.error()));
    out.push_back(std::move(*text));
  }
  return out;
}

json::Read<std::int8_t> read_i8(const Json& v) {
  // Signed and unsigned numbers have separate branches, because the integer test alone also
  // accepts unsigned ones. -1 is read here and 5, if held as unsigned, below; 1.5 matches neither
  // branch and is a type error.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto n = v.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int8_t>::min() && n <= std::numeric_limits<std::int8_t>::max())
      return static_cast<std::int8_t>(n);
    return std::unexpected(json::invalid_value(v, "i8"));
  }
  if (v.is_number_unsigned()) {
    // Compared at 64 bits before the cast, so 200 is refused instead of wrapping to -56.
    if (v.get<std::uint64_t>() <= 127) return static_cast<std::int8_t>(v.get<std::uint64_t>());
    return std::unexpected(json::invalid_value(v, "i8"));
  }
  return std::unexpected(json::invalid_type(v, "i8"));
}

// Reads an optional member: null leaves it unset.
template <class T, class Reader>
Error read_opt(const Json& v, std::optional<T>& out, Reader&& reader) {
  // Null is taken before the reader runs, so a reader for an optional member never has to handle
  // it.
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  auto r = reader(v);
  if (!r) return std::move(r.error());
  out = std::move(*r);
  return std::nullopt;
}

// A required member has no null shortcut: null goes to the reader like other values. That the key
// was given at all is checked later through `seen`.
template <class T, class Reader>
Error read_req(const Json& v, T& out, Reader&& reader) {
  auto r = reader(v);
  if (!r) return std::move(r.error());
  out = std::move(*r);
  return std::nullopt;
}

// Case numbers are positions in kSaveFastfetchArgsKeys: "logoWidth" is entry 15 and is read as a
// byte. Cases 0, 1, 7 and 8 use read_req, and deserialize_save_fastfetch_args lists the same four
// as required.
Error read_args_field(std::size_t id, const Json& v, V2SaveFastfetchArgs& a) {
  const auto text = json::read_string;
  const auto flag = json::read_bool;
  const auto byte = json::read_u8;
  const auto map = workbench::live::markers::read_string_map_value;
  switch (id) {
    case 0: return read_req(v, a.show_logo, flag);
    case 1: return read_req(v, a.logo_style, text);
    case 2: return read_opt(v, a.logo_text, text);
    case 3: return read_opt(v, a.logo_color, text);
    case 4: return read_opt(v, a.logo_gradient_to, text);
    case 5: return read_opt(v, a.logo_line_colors, read_text_list);
    case 6: return read_opt(v, a.logo_image_path, text);
    case 7: return read_req(v, a.show_sysinfo, flag);
    case 8: return read_req(v, a.sysinfo_style, text);
    case 9: return read_opt(v, a.sysinfo_modules, read_text_list);
    case 10: return read_opt(v, a.sysinfo_color, text);
    case 11: return read_opt(v, a.run_at_start, flag);
    case 12: return read_opt(v, a.bar_mode, text);
    case 13: return read_opt(v, a.bar_style, deserialize_bar_style_dto);
    case 14: return read_opt(v, a.tree_prefixes, flag);
    case 15: return read_opt(v, a.logo_width, byte);
    case 16: return read_opt(v, a.logo_type, text);
    case 17: return read_opt(v, a.group_box, text);
    case 18: return read_opt(v, a.group_titles, read_text_list);
    case 19: return read_opt(v, a.group_colors, read_text_list);
    case 20: return read_opt(v, a.sysinfo_value_color, text);
    case 21: return read_opt(v, a.item_key_colors, map);
    case 22: return read_opt(v, a.item_value_colors, map);
    case 23: return read_opt(v, a.show_sysinfo_icons, flag);
    case 24: return read_opt(v, a.sysinfo_separator, text);
    case 25: return read_opt(v, a.logo_letters, text);
    case 26: return read_opt(v, a.logo_letter_style, text);
    case 27: return read_opt(v, a.logo_small, flag);
    case 28: return read_opt(v, a.logo_distro, text);
    case 29: return read_opt(v, a.align_values, flag);
    case 30: return read_opt(v, a.align_gap, byte);
    case 31: return read_opt(v, a.show_temps, flag);
    case 32: return read_opt(v, a.bar_traffic_light, flag);
    case 33: return read_opt(v, a.logo_color_auto, flag);
    default: return std::nullopt;
  }
}

Error read_bar_field(std::size_t id, const Json& v, V2BarStyleDto& b) {
  const auto text = json::read_string;
  switch (id) {
    case 0: return read_opt(v, b.elapsed, text);
    case 1: return read_opt(v, b.total, text);
    case 2: return read_opt(v, b.width, json::read_u8);
    case 3: return read_opt(v, b.border_left, text);
    case 4: return read_opt(v, b.border_right, text);
    case 5: return read_opt(v, b.color_elapsed, text);
    case 6: return read_opt(v, b.color_total, text);
    case 7: return read_opt(v, b.color_border, text);
    default: return std::nullopt;
  }
}

// size_ndigits is read as signed so that a negative number can arrive: apply_extras takes it as
// the request to unset the option.
Error read_extras_field(std::size_t id, const Json& v, V2FastfetchExtrasDto& e) {
  const auto text = json::read_string;
  const auto flag = json::read_bool;
  switch (id) {
    case 0: return read_opt(v, e.logo_position, text);
    case 1: return read_opt(v, e.logo_preserve_aspect_ratio, flag);
    case 2: return read_opt(v, e.logo_spin, flag);
    case 3: return read_opt(v, e.logo_spin_speed, json::read_u8);
    case 4: return read_opt(v, e.logo_spin_tilt, design::sysinfo::read_i16);
    case 5: return read_opt(v, e.key_language, text);
    case 6: return read_opt(v, e.size_binary_prefix, text);
    case 7: return read_opt(v, e.size_ndigits, read_i8);
    case 8: return read_opt(v, e.space_before_unit, text);
    case 9: return read_opt(v, e.trailing_zeros, text);
    case 10: return read_opt(v, e.disk_health, flag);
    case 11: return read_opt(v, e.show_empty_ram_slots, flag);
    case 12: return read_opt(v, e.show_all_ips, flag);
    default: return std::nullopt;
  }
}

// Both forms of a record: object members in their order (unknown keys skipped unread), or the
// array's elements in declaration order. `seen` tells the required members apart.
template <class Record, std::size_t N, class ReadField>
json::Read<Record> read_record(const Json& value, std::string_view name, const std::array<std::string_view, N>& keys,
                               ReadField&& read_field, std::array<bool, N>& seen) {
  // Opened only for its error. The array branch then indexes 0 to N-1 with no length test of its
  // own, so this call has to come first.
  auto fields = commands::RecordFields::open(value, name, N);
  if (!fields) return std::unexpected(std::move(fields.error()));
  Record out;
  if (value.is_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (auto e = read_field(i, value[i], out)) return std::unexpected(std::move(*e));
      seen[i] = true;
    }
    return out;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::size_t id = field_id(keys, it.key());
    // N is no valid index into `seen`, so an unknown key has to be left before it is read or
    // marked.
    if (id == N) continue;
    if (auto e = read_field(id, it.value(), out)) return std::unexpected(std::move(*e));
    seen[id] = true;
  }
  return out;
}

}  // namespace

std::size_t save_fastfetch_args_field_id(std::string_view key) { return field_id(kSaveFastfetchArgsKeys, key); }
std::size_t bar_style_field_id(std::string_view key) { return field_id(kBarKeys, key); }

json::Read<V2SaveFastfetchArgs> deserialize_save_fastfetch_args(const Json& value) {
  // The flags live outside the record because a missing showLogo and one sent as false both end as
  // false in it.
  std::array<bool, kSaveFastfetchArgsFields> seen{};
  auto args = read_record<V2SaveFastfetchArgs>(value, kArgsName, kSaveFastfetchArgsKeys, read_args_field, seen);
  if (!args) return args;
  // Positions of showLogo, logoStyle, showSysinfo and sysinfoStyle. The first one missing in this
  // order is reported, and only after the given fields were read, so a wrong type is reported
  // before a missing key.
  for (std::size_t required : {0u, 1u, 7u, 8u})
    if (!seen[required]) return std::unexpected(json::missing_field(kSaveFastfetchArgsKeys[required]));
  return args;
}

json::Read<V2BarStyleDto> deserialize_bar_style_dto(const Json& value) {
  // Each member read here is optional, so the flags are filled for read_record but no key is
  // required.
  std::array<bool, kBarStyleFields> seen{};
  return read_record<V2BarStyleDto>(value, kBarName, kBarKeys, read_bar_field, seen);
}

json::Read<V2FastfetchExtrasDto> deserialize_fetch_extras(const Json& value) {
  std::array<bool, kFetchExtrasFields> seen{};
  return read_record<V2FastfetchExtrasDto>(value, kExtrasName, kExtrasKeys, read_extras_field, seen);
}

}  // namespace zarnwick::workbench::draft
