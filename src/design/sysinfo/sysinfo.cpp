/*
 * Converts the system-information section between its C++ records and JSON, and computes the
 * fingerprints of module entries. Reading is driven by tables with one row per member; the readers
 * hand their table to model::read_record, and rows for nested records call the reader of that
 * record, down from the section to its layout, items and logo. Writing is done by hand in the
 * to_json overloads, which nest in the same way. Table and writer have to agree on the member
 * names, and a member the writer may leave out is marked Defaulted in its table. The logo is a
 * variant and has its own tagged form, read and written apart from the plain records.
 */
#include "design/sysinfo/sysinfo.hpp"

#include <fmt/format.h>

#include "design/sysinfo/field_spec.hpp"

namespace zarnwick::design::sysinfo {

namespace pj = platform::json;
using model::FieldSpec;
using model::read_list;
using model::read_optional;


namespace {

// Adapters that give the table rows below a short expression for a number that may be null.
Read<std::optional<std::uint8_t>> opt_u8(const Json& j) { return read_optional<std::uint8_t>(j, pj::read_u8); }
Read<std::optional<std::int16_t>> opt_i16(const Json& j) { return read_optional<std::int16_t>(j, read_i16); }

// Writes null for an unset value, so the member stays present in the output. The test is on
// presence, not on content: an empty text is written as an empty text.
Json opt_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
// A set 0 is written as 0; null is kept for unset.
Json opt_int(const std::optional<std::uint8_t>& v) { return v ? Json(*v) : Json(nullptr); }

// The position in this list is the index read_fetch_logo switches on, and the texts have to equal
// the tags FetchLogoWriter writes. Moving a name here without changing the switch would read one
// kind of logo as another.
constexpr std::array<std::string_view, 6> kFetchLogoNames = {"keep", "none", "builtin", "custom", "image", "spin"};

// In this and the following tables ZW_DESIGN_FIELD takes the JSON name from the C++ member name.
// Renaming a member therefore changes what is read from stored designs, while to_json goes on
// writing the old name from its string literal.
const std::array<FieldSpec<LogoPadding>, 3> kLogoPaddingFields = {{
    ZW_DESIGN_FIELD(LogoPadding, left, Required, pj::read_u8(j)),
    ZW_DESIGN_FIELD(LogoPadding, right, Required, pj::read_u8(j)),
    ZW_DESIGN_FIELD(LogoPadding, top, Defaulted, pj::read_u8(j)),
}};

// All rows are Defaulted, which goes with a writer that leaves out the borders and colours when
// they are unset.
const std::array<FieldSpec<BarStyle>, 8> kBarStyleFields = {{
    ZW_DESIGN_FIELD(BarStyle, elapsed, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, total, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, width, Defaulted, opt_u8(j)),
    ZW_DESIGN_FIELD(BarStyle, border_left, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, border_right, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, color_elapsed, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, color_total, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(BarStyle, color_border, Defaulted, read_optional_string(j)),
}};

// The module name is the one Required member. The writer puts out all ten, but input may be as
// short as {"module": "cpu"}.
const std::array<FieldSpec<FetchItem>, 10> kFetchItemFields = {{
    ZW_DESIGN_FIELD(FetchItem, module, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(FetchItem, enabled, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchItem, label, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchItem, icon, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchItem, key_color, Defaulted, model::read_optional_color_ref(j)),
    ZW_DESIGN_FIELD(FetchItem, value_color, Defaulted, model::read_optional_color_ref(j)),
    ZW_DESIGN_FIELD(FetchItem, bar, Defaulted, read_optional<BarMode>(j, read_bar_mode)),
    ZW_DESIGN_FIELD(FetchItem, keep_native, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchItem, origin, Defaulted, read_optional<std::uint32_t>(j, pj::read_u32)),
    ZW_DESIGN_FIELD(FetchItem, fingerprint, Defaulted, read_optional_string(j)),
}};

// line_colors is Defaulted while the two single colours are Optional: the writer omits an empty
// colour list but always writes color and gradient_to.
const std::array<FieldSpec<FetchLogoCustom>, 4> kCustomLogoFields = {{
    ZW_DESIGN_FIELD(FetchLogoCustom, lines, Required, model::read_string_list(j)),
    ZW_DESIGN_FIELD(FetchLogoCustom, color, Optional, model::read_optional_color_ref(j)),
    ZW_DESIGN_FIELD(FetchLogoCustom, gradient_to, Optional, model::read_optional_color_ref(j)),
    ZW_DESIGN_FIELD(FetchLogoCustom, line_colors, Defaulted, read_list<ColorRef>(j, model::read_color_ref)),
}};

const std::array<FieldSpec<FetchLogoImage>, 3> kImageLogoFields = {{
    ZW_DESIGN_FIELD(FetchLogoImage, path, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(FetchLogoImage, width, Optional, opt_u8(j)),
    ZW_DESIGN_FIELD(FetchLogoImage, logo_type, Optional, read_optional_string(j)),
}};

// opt_i16 lets tilt and angle be negative; the speed goes through the unsigned 8-bit reader.
const std::array<FieldSpec<FetchLogoSpin>, 3> kSpinLogoFields = {{
    ZW_DESIGN_FIELD(FetchLogoSpin, speed_per_frame, Defaulted, opt_u8(j)),
    ZW_DESIGN_FIELD(FetchLogoSpin, tilt, Defaulted, opt_i16(j)),
    ZW_DESIGN_FIELD(FetchLogoSpin, angle, Defaulted, opt_i16(j)),
}};

// The readers named here are defined further down but declared in the header, and they run only
// when a layout is read. A new member needs a row here, a higher array size, a line in to_json and
// a higher count in its object_with_room call. From align_values on, the writer may omit a member,
// so such rows have to tolerate absence.
const std::array<FieldSpec<FetchLayout>, 31> kFetchLayoutFields = {{
    ZW_DESIGN_FIELD(FetchLayout, items, Required, read_list<FetchItem>(j, read_fetch_item)),
    ZW_DESIGN_FIELD(FetchLayout, logo, Defaulted, read_fetch_logo(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_position, Defaulted, read_optional<LogoSide>(j, read_logo_side)),
    ZW_DESIGN_FIELD(FetchLayout, logo_padding, Defaulted, read_optional<LogoPadding>(j, read_logo_padding)),
    ZW_DESIGN_FIELD(FetchLayout, logo_color, Defaulted, model::read_optional_color_ref(j)),
    ZW_DESIGN_FIELD(FetchLayout, separator, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchLayout, default_bar, Defaulted, read_optional<BarMode>(j, read_bar_mode)),
    ZW_DESIGN_FIELD(FetchLayout, bar_style, Defaulted, read_bar_style(j)),
    ZW_DESIGN_FIELD(FetchLayout, tree_prefixes, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, group_box, Defaulted, read_group_box_style(j)),
    ZW_DESIGN_FIELD(FetchLayout, group_titles, Defaulted, model::read_string_list(j)),
    ZW_DESIGN_FIELD(FetchLayout, group_colors, Defaulted, model::read_string_list(j)),
    ZW_DESIGN_FIELD(FetchLayout, modules_policy, Defaulted, model::read_enum<MergePolicy>(j)),
    ZW_DESIGN_FIELD(FetchLayout, align_values, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, align_gap, Defaulted, pj::read_u8(j)),
    ZW_DESIGN_FIELD(FetchLayout, show_temps, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, bar_traffic_light, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_preserve_aspect_ratio, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_padding_bottom, Defaulted, opt_u8(j)),
    ZW_DESIGN_FIELD(FetchLayout, key_language, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchLayout, size_binary_prefix, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchLayout, size_ndigits, Defaulted, opt_u8(j)),
    ZW_DESIGN_FIELD(FetchLayout, space_before_unit, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchLayout, trailing_zeros, Defaulted, read_optional_string(j)),
    ZW_DESIGN_FIELD(FetchLayout, disk_health, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, show_empty_ram_slots, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, show_all_ips, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_spin, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_spin_speed, Defaulted, opt_u8(j)),
    ZW_DESIGN_FIELD(FetchLayout, logo_spin_tilt, Defaulted, opt_i16(j)),
    ZW_DESIGN_FIELD(FetchLayout, cleared, Defaulted, read_list<ClearedFetchOption>(j, read_cleared_fetch_option)),
}};

// The logo and logo_color texts here are separate from the members of the same names inside
// layout, which hold a FetchLogo and a colour reference.
const std::array<FieldSpec<FastfetchModel>, 5> kFastfetchFields = {{
    ZW_DESIGN_FIELD(FastfetchModel, logo, Optional, read_optional_string(j)),
    ZW_DESIGN_FIELD(FastfetchModel, logo_color, Optional, read_optional_string(j)),
    ZW_DESIGN_FIELD(FastfetchModel, modules, Required, model::read_string_list(j)),
    ZW_DESIGN_FIELD(FastfetchModel, layout, Defaulted, read_optional<FetchLayout>(j, read_fetch_layout)),
    ZW_DESIGN_FIELD(FastfetchModel, run_at_start, Defaulted, pj::read_bool(j)),
}};

// The inner object of a logo variant; unlike other records it accepts no array.
template <class T, std::size_t N>
Read<FetchLogo> read_logo_variant(const Json& v, std::string_view name, const std::array<FieldSpec<T>, N>& fields) {
  // Checked before read_record because that function would also take an array. For name "Custom"
  // the error speaks of "struct variant FetchLogo::Custom".
  if (!v.is_object()) return std::unexpected(pj::invalid_type(v, fmt::format("struct variant FetchLogo::{}", name)));
  auto r = model::read_record(v, name, fields);
  if (!r) return std::unexpected(std::move(r.error()));
  // Wraps the concrete record in the variant, so that the three struct-like logos share one return
  // type with read_fetch_logo.
  return FetchLogo(std::move(*r));
}

}  // namespace

FetchItem new_fetch_item(std::string module) {
  FetchItem item;
  item.module = std::move(module);
  return item;
}

// The XOR comes before the multiplication, which is what makes this FNV-1a; swapping them would
// change every stored fingerprint. The product wraps modulo 2^64, which is well defined for an
// unsigned type. Text that is empty or all whitespace returns the start value, cbf29ce484222325 in
// hex.
std::uint64_t fetch_fingerprint_number(std::string_view entry_text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char ch : entry_text) {
    // Without the cast a byte from 0x80 up could be sign-extended in the XOR and flip the upper
    // bits, giving different results on platforms with signed and unsigned char.
    const auto b = static_cast<unsigned char>(ch);
    // Quotes get no special treatment, so spaces within a quoted string are skipped as well: "a b"
    // and "ab" have the same number.
    if (b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r') continue;
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

namespace {
constexpr std::string_view kHexDigits = "0123456789abcdef";
}  // namespace

std::string fetch_fingerprint_digits(std::uint64_t number) {
  // Sixteen lower-case hex digits, as "{:016x}" writes them; formatting is most of the cost here.
  std::string text(16, '0');
  // Fills from the right, four bits at a time: 42 (0x2a) puts 'a' at 15 and '2' at 14, and the
  // remaining rounds write zeros. The index is signed because the loop ends when it reaches -1.
  for (int i = 15; i >= 0; --i, number >>= 4) text[static_cast<std::size_t>(i)] = kHexDigits[number & 0xf];
  return text;
}

std::string fetch_fingerprint_text(std::string_view entry_text) {
  return fetch_fingerprint_digits(fetch_fingerprint_number(entry_text));
}

// The inverse of fetch_fingerprint_digits and just as strict: capitals, a prefix or another length
// give nothing. Each number thus has a single accepted text, and comparing numbers is the same as
// comparing texts.
std::optional<std::uint64_t> read_fetch_fingerprint(std::string_view fingerprint) {
  if (fingerprint.size() != 16) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : fingerprint) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else return std::nullopt;
    // Sixteen digits of four bits fill the 64 bits exactly, so nothing is shifted out. A text
    // ending in "2a" after zeros goes from 2 to 2 * 16 + 10 = 42.
    number = (number << 4) | digit;
  }
  return number;
}

// A number with a fraction part, even 1.0, is a type error; an integer outside -32768 to 32767 is
// a value error.
Read<std::int16_t> read_i16(const Json& v) {
  if (!v.is_number_integer()) return std::unexpected(pj::invalid_type(v, "i16"));  // also unsigned
  // Unsigned values are compared before any conversion to a signed type. Read as int64,
  // 18446744073709551615 would become -1 and pass the range test below.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > 32767) return std::unexpected(pj::invalid_value(v, "i16"));
    return static_cast<std::int16_t>(v.get<std::uint64_t>());
  }
  const auto n = v.get<std::int64_t>();
  if (n < -32768 || n > 32767) return std::unexpected(pj::invalid_value(v, "i16"));
  return static_cast<std::int16_t>(n);
}

// ---- enumerations ------------------------------------------------------------------------
Json to_json(LogoSide v) { return model::enum_to_json(v); }
// These overloads let the record writers call to_json on an enumeration as on a record. The texts
// stand in EnumNames in the header, in the order of the enumerators: BarAndNumber, with value 3,
// is names[3], "bar_and_number".
Json to_json(BarMode v) { return model::enum_to_json(v); }
Json to_json(GroupBoxStyle v) { return model::enum_to_json(v); }
Json to_json(ClearedFetchOption v) { return model::enum_to_json(v); }

// Plain functions with a fixed signature, because read_optional and read_list in the tables take
// the element reader as an argument.
Read<LogoSide> read_logo_side(const Json& v) { return model::read_enum<LogoSide>(v); }
Read<BarMode> read_bar_mode(const Json& v) { return model::read_enum<BarMode>(v); }
Read<GroupBoxStyle> read_group_box_style(const Json& v) { return model::read_enum<GroupBoxStyle>(v); }
Read<ClearedFetchOption> read_cleared_fetch_option(const Json& v) { return model::read_enum<ClearedFetchOption>(v); }

// ---- records -----------------------------------------------------------------------------
Read<LogoPadding> read_logo_padding(const Json& v) { return model::read_record(v, "LogoPadding", kLogoPaddingFields); }
Read<BarStyle> read_bar_style(const Json& v) { return model::read_record(v, "BarStyle", kBarStyleFields); }
Read<FetchItem> read_fetch_item(const Json& v) { return model::read_record(v, "FetchItem", kFetchItemFields); }
Read<FetchLayout> read_fetch_layout(const Json& v) { return model::read_record(v, "FetchLayout", kFetchLayoutFields); }
// The entry point for the whole section; a set layout is read through read_fetch_layout, by way of
// the table row.
Read<FastfetchModel> read_fastfetch_model(const Json& v) {
  return model::read_record(v, "FastfetchModel", kFastfetchFields);
}

// Accepts a bare name or an object with the name as its key. "none" arrives with index 1 and no
// value and gives FetchLogoNone; {"builtin": "tux"} arrives with index 2 and a value and gives
// FetchLogoBuiltin with the name "tux".
Read<FetchLogo> read_fetch_logo(const Json& v) {
  auto tag = model::read_variant_tag(v, kFetchLogoNames);
  if (!tag) return std::unexpected(std::move(tag.error()));
  if (tag->value == nullptr) {
    // A bare name: only the two variants without data.
    if (tag->index == 0) return FetchLogo(FetchLogoKeep{});
    if (tag->index == 1) return FetchLogo(FetchLogoNone{});
    // The other four kinds carry data, so their bare name is an error. The wording differs since
    // builtin holds a single string and custom, image and spin hold an object.
    return std::unexpected(std::string(tag->index == 2 ? "invalid type: unit variant, expected newtype variant"
                                                       : "invalid type: unit variant, expected struct variant"));
  }
  // A null pointer meant that no value was given; a JSON null is a value and gets this far.
  const Json& inner = *tag->value;
  switch (tag->index) {
    case 0:
    case 1:
      // {"keep": null} is thus equal to "keep", while {"keep": {}} is refused.
      if (!inner.is_null()) return std::unexpected(pj::invalid_type(inner, "unit variant"));
      return tag->index == 0 ? FetchLogo(FetchLogoKeep{}) : FetchLogo(FetchLogoNone{});
    case 2: {
      auto name = pj::read_string(inner);
      if (!name) return std::unexpected(std::move(name.error()));
      return FetchLogo(FetchLogoBuiltin{std::move(*name)});
    }
    case 3: return read_logo_variant(inner, "Custom", kCustomLogoFields);
    case 4: return read_logo_variant(inner, "Image", kImageLogoFields);
    // Stands for index 5, the last of the six names. A seventh name needs its own case, or it
    // would be read as a Spin.
    default: return read_logo_variant(inner, "Spin", kSpinLogoFields);
  }
}

// Writes top even at 0, although the reader does not require it.
Json to_json(const LogoPadding& v) {
  Json out = Json::object();
  out["left"] = v.left;
  out["right"] = v.right;
  out["top"] = v.top;
  return out;
}

// elapsed, total and width are always present, as null when unset; the borders and colours appear
// only when set. A default style gives {"elapsed": null, "total": null, "width": null}.
Json to_json(const BarStyle& v) {
  Json out = Json::object();
  out["elapsed"] = opt_text(v.elapsed);
  out["total"] = opt_text(v.total);
  out["width"] = opt_int(v.width);
  if (v.border_left) out["border_left"] = *v.border_left;
  if (v.border_right) out["border_right"] = *v.border_right;
  if (v.color_elapsed) out["color_elapsed"] = *v.color_elapsed;
  if (v.color_total) out["color_total"] = *v.color_total;
  if (v.color_border) out["color_border"] = *v.color_border;
  return out;
}

// Unlike the layout, an item is always written with all ten members, whatever their values.
Json to_json(const FetchItem& v) {
  Json out = Json::object();
  out["module"] = v.module;
  out["enabled"] = v.enabled;
  out["label"] = opt_text(v.label);
  out["icon"] = opt_text(v.icon);
  out["key_color"] = model::to_json(v.key_color);
  out["value_color"] = model::to_json(v.value_color);
  out["bar"] = v.bar ? to_json(*v.bar) : Json(nullptr);
  out["keep_native"] = v.keep_native;
  // Tests presence, so a set origin of 0 is written as 0 and stays distinct from an unset one.
  out["origin"] = v.origin ? Json(*v.origin) : Json(nullptr);
  out["fingerprint"] = opt_text(v.fingerprint);
  return out;
}

namespace {

// The visitor for std::visit, with one overload per alternative; an alternative added to FetchLogo
// without an overload here does not compile. The two kinds without data become a bare string, the
// others an object with one key, which are the two forms read_fetch_logo accepts.
struct FetchLogoWriter {
  Json operator()(const FetchLogoKeep&) const { return "keep"; }
  Json operator()(const FetchLogoNone&) const { return "none"; }
  // The double braces make an object with one pair, {"builtin": name}, not an array of two
  // strings.
  Json operator()(const FetchLogoBuiltin& b) const { return Json{{"builtin", b.name}}; }
  Json operator()(const FetchLogoCustom& c) const {
    Json inner = Json::object();
    inner["lines"] = model::string_list_to_json(c.lines);
    inner["color"] = model::to_json(c.color);
    inner["gradient_to"] = model::to_json(c.gradient_to);
    // An empty list is left out and reads back as empty through the Defaulted row.
    if (!c.line_colors.empty()) {
      Json colors = Json::array();
      for (const ColorRef& color : c.line_colors) colors.push_back(model::to_json(color));
      inner["line_colors"] = std::move(colors);
    }
    return Json{{"custom", std::move(inner)}};
  }
  Json operator()(const FetchLogoImage& i) const {
    Json inner = Json::object();
    inner["path"] = i.path;
    inner["width"] = opt_int(i.width);
    inner["logo_type"] = opt_text(i.logo_type);
    return Json{{"image", std::move(inner)}};
  }
  // With nothing set this gives {"spin": {}}. The inner object has to be there, since the reader
  // refuses the bare name "spin".
  Json operator()(const FetchLogoSpin& s) const {
    Json inner = Json::object();
    if (s.speed_per_frame) inner["speed_per_frame"] = *s.speed_per_frame;
    if (s.tilt) inner["tilt"] = *s.tilt;
    if (s.angle) inner["angle"] = *s.angle;
    return Json{{"spin", std::move(inner)}};
  }
};

}  // namespace

Json to_json(const FetchLogo& v) { return std::visit(FetchLogoWriter{}, v); }

// The first thirteen members are always written, from items to modules_policy; an unset side,
// padding, separator or bar mode appears as null. The names and their number follow
// kFetchLayoutFields.
Json to_json(const FetchLayout& v) {
  // Room for every member it can have: the items come first and are not copied as the others go on.
  Json out = pj::object_with_room(31);
  Json items = Json::array();
  for (const FetchItem& item : v.items) items.push_back(to_json(item));
  out["items"] = std::move(items);
  // Written for FetchLogoKeep as well, as "keep".
  out["logo"] = to_json(v.logo);
  out["logo_position"] = v.logo_position ? to_json(*v.logo_position) : Json(nullptr);
  out["logo_padding"] = v.logo_padding ? to_json(*v.logo_padding) : Json(nullptr);
  out["logo_color"] = model::to_json(v.logo_color);
  out["separator"] = opt_text(v.separator);
  out["default_bar"] = v.default_bar ? to_json(*v.default_bar) : Json(nullptr);
  out["bar_style"] = to_json(v.bar_style);
  out["tree_prefixes"] = v.tree_prefixes;
  out["group_box"] = to_json(v.group_box);
  out["group_titles"] = model::string_list_to_json(v.group_titles);
  out["group_colors"] = model::string_list_to_json(v.group_colors);
  out["modules_policy"] = model::enum_to_json(v.modules_policy);
  // From here on a member at its default is left out; a set optional number is written even at 0.
  if (v.align_values) out["align_values"] = true;
  if (v.align_gap != 0) out["align_gap"] = v.align_gap;
  if (v.show_temps) out["show_temps"] = true;
  if (v.bar_traffic_light) out["bar_traffic_light"] = true;
  if (v.logo_preserve_aspect_ratio) out["logo_preserve_aspect_ratio"] = true;
  // For optionals the default is unset, not zero, so the test is on presence: a bottom padding of
  // 0 is kept.
  if (v.logo_padding_bottom) out["logo_padding_bottom"] = *v.logo_padding_bottom;
  if (v.key_language) out["key_language"] = *v.key_language;
  if (v.size_binary_prefix) out["size_binary_prefix"] = *v.size_binary_prefix;
  if (v.size_ndigits) out["size_ndigits"] = *v.size_ndigits;
  if (v.space_before_unit) out["space_before_unit"] = *v.space_before_unit;
  if (v.trailing_zeros) out["trailing_zeros"] = *v.trailing_zeros;
  if (v.disk_health) out["disk_health"] = true;
  if (v.show_empty_ram_slots) out["show_empty_ram_slots"] = true;
  if (v.show_all_ips) out["show_all_ips"] = true;
  if (v.logo_spin) out["logo_spin"] = true;
  if (v.logo_spin_speed) out["logo_spin_speed"] = *v.logo_spin_speed;
  if (v.logo_spin_tilt) out["logo_spin_tilt"] = *v.logo_spin_tilt;
  // The options keep their order in the list, which matters because FetchLayout's equality
  // compares the vectors element by element.
  if (!v.cleared.empty()) {
    Json cleared = Json::array();
    for (ClearedFetchOption option : v.cleared) cleared.push_back(to_json(option));
    out["cleared"] = std::move(cleared);
  }
  return out;
}

// logo, logo_color and modules are always written, the two texts as null when unset; run_at_start
// appears only when true.
Json to_json(const FastfetchModel& v) {
  Json out = pj::object_with_room(5);
  out["logo"] = opt_text(v.logo);
  out["logo_color"] = opt_text(v.logo_color);
  out["modules"] = model::string_list_to_json(v.modules);
  // A layout that is set but holds only defaults is still written, so it reads back as set.
  // Leaving it out would turn it into no layout at all.
  if (v.layout) out["layout"] = to_json(*v.layout);
  if (v.run_at_start) out["run_at_start"] = true;
  return out;
}

}  // namespace zarnwick::design::sysinfo
