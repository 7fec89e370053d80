/*
 * Reads and writes colours, role maps, palettes and the two kinds of colour reference as JSON, and
 * formats a colour as hex text. Records are read through field tables whose entries call the
 * readers further down, so reading a palette leads to its role map and from there to single
 * colours. A colour reference is an object whose one key names its form, and that key decides how
 * the value is read.
 */
#include "design/model/color.hpp"

#include <fmt/format.h>

namespace zarnwick::design::model {

namespace pj = platform::json;

namespace {

// The position of a name is its form number, which the readers below test directly. The first two
// names have to be the same in both lists, since read_role_or_rgb serves both.
constexpr std::array<std::string_view, 2> kColorValueForms = {"role", "rgb"};
constexpr std::array<std::string_view, 3> kColorRefForms = {"role", "rgb", "native"};

// Gives null for an unset value instead of leaving the key out. A caller that wants no key at all
// tests the optional itself, as the palette does for `generated`.
template <class T>
Json optional_record(const std::optional<T>& value) {
  return value ? to_json(*value) : Json(nullptr);
}

template <class T, class F>
Read<std::optional<T>> optional_reader(const Json& v, F read) {
  return read_optional<T>(v, read);
}

const std::array<FieldSpec<ColorRgb>, 3> kColorRgbFields{{
    {"r", FieldRule::Required, [](const Json& v, ColorRgb& c) { return assign(c.r, pj::read_u8(v)); }},
    {"g", FieldRule::Required, [](const Json& v, ColorRgb& c) { return assign(c.g, pj::read_u8(v)); }},
    {"b", FieldRule::Required, [](const Json& v, ColorRgb& c) { return assign(c.b, pj::read_u8(v)); }},
}};

// Every member is Required, so a palette has either a complete `generated` record or none.
const std::array<FieldSpec<GeneratedPalette>, 4> kGeneratedFields{{
    {"generator", FieldRule::Required,
     [](const Json& v, GeneratedPalette& p) { return assign(p.generator, pj::read_string(v)); }},
    {"mode", FieldRule::Required, [](const Json& v, GeneratedPalette& p) { return assign(p.mode, pj::read_string(v)); }},
    {"source_image", FieldRule::Required,
     [](const Json& v, GeneratedPalette& p) { return assign(p.source_image, pj::read_string(v)); }},
    {"roles", FieldRule::Required, [](const Json& v, GeneratedPalette& p) { return assign(p.roles, read_role_map(v)); }},
}};

const std::array<FieldSpec<SemanticColorPalette>, 3> kPaletteFields{{
    {"name", FieldRule::Required,
     [](const Json& v, SemanticColorPalette& p) { return assign(p.name, pj::read_string(v)); }},
    {"roles", FieldRule::Required,
     [](const Json& v, SemanticColorPalette& p) { return assign(p.roles, read_role_map(v)); }},
    {"generated", FieldRule::Defaulted,
     [](const Json& v, SemanticColorPalette& p) {
       return assign(p.generated, read_optional<GeneratedPalette>(v, read_generated_palette));
     }},
}};

}  // namespace

// Two lower-case digits for each channel, with leading zeros kept: 255, 128, 10 gives "#ff800a".
std::string format_hex(const ColorRgb& color) {
  // Called for every colour of every rendered terminal file: no format string to parse.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(7, '#');
  const std::uint8_t parts[] = {color.r, color.g, color.b};
  for (std::size_t i = 0; i < 3; ++i) {
    // Channel i fills places 1 + 2i and 2 + 2i, so blue (i = 2) goes to 5 and 6, and place 0 keeps
    // its '#'. The high four bits come first: 0xa3 gives 'a', then '3'.
    out[1 + 2 * i] = kDigits[parts[i] >> 4];
    out[2 + 2 * i] = kDigits[parts[i] & 0xf];
  }
  return out;
}

// Looks only in the map it is given; a missing role yields nothing, not a substitute colour.
std::optional<std::string> role_hex(const RoleMap& roles, PaletteRole role) {
  auto it = roles.find(role);
  if (it == roles.end()) return std::nullopt;
  return format_hex(it->second);
}

Json to_json(const ColorRgb& color) {
  Json out = Json::object();
  out["r"] = color.r;
  out["g"] = color.g;
  out["b"] = color.b;
  return out;
}

Json to_json(const RoleMap& roles) {
  Json out = Json::object();
  for (const auto& [role, color] : roles) out[std::string(enum_name(role))] = to_json(color);
  return out;
}

Json to_json(const GeneratedPalette& palette) {
  Json out = Json::object();
  out["generator"] = palette.generator;
  out["mode"] = palette.mode;
  out["source_image"] = palette.source_image;
  out["roles"] = to_json(palette.roles);
  return out;
}

Json to_json(const SemanticColorPalette& palette) {
  Json out = Json::object();
  out["name"] = palette.name;
  out["roles"] = to_json(palette.roles);
  if (palette.generated) out["generated"] = to_json(*palette.generated);
  return out;
}

// Writes exactly one key, as in {"rgb": {"r": 255, "g": 0, "b": 0}}. A further alternative in the
// variant would need its own branch, because std::get throws when another type is held.
Json to_json(const ColorValue& color) {
  Json out = Json::object();
  if (const auto* role = std::get_if<PaletteRole>(&color)) out["role"] = enum_to_json(*role);
  else out["rgb"] = to_json(std::get<ColorRgb>(color));
  return out;
}

Json to_json(const ColorRef& color) {
  Json out = Json::object();
  if (const auto* role = std::get_if<PaletteRole>(&color)) out["role"] = enum_to_json(*role);
  else if (const auto* rgb = std::get_if<ColorRgb>(&color)) out["rgb"] = to_json(*rgb);
  else out["native"] = std::get<NativeColor>(color).text;
  return out;
}

Json to_json(const std::optional<ColorValue>& color) { return optional_record(color); }
Json to_json(const std::optional<ColorRef>& color) { return optional_record(color); }
Json to_json(const std::optional<ColorRgb>& color) { return optional_record(color); }

Read<ColorRgb> read_color_rgb(const Json& v) { return read_record(v, "ColorRgb", kColorRgbFields); }

Read<PaletteRole> read_palette_role(const Json& v) { return read_enum<PaletteRole>(v); }

// No role is mandatory, so an empty object gives an empty map. One unknown role name or bad colour
// fails the whole map.
Read<RoleMap> read_role_map(const Json& v) {
  if (!v.is_object()) return std::unexpected(pj::invalid_type(v, "a map"));
  const auto& names = EnumNames<PaletteRole>::names;
  RoleMap out;
  // Going through the members in sorted order makes the error reported first independent of their
  // order in the input.
  for (const auto& [key, value] : sorted_members(v)) {
    const auto role = enum_from_name<PaletteRole>(key);
    if (!role) return std::unexpected(pj::unknown_variant(key, std::span<const std::string_view>(names)));
    auto color = read_color_rgb(*value);
    if (!color) return std::unexpected(std::move(color.error()));
    out[*role] = *color;
  }
  return out;
}

Read<GeneratedPalette> read_generated_palette(const Json& v) {
  return read_record(v, "GeneratedPalette", kGeneratedFields);
}

Read<SemanticColorPalette> read_semantic_color_palette(const Json& v) {
  return read_record(v, "SemanticColorPalette", kPaletteFields);
}

namespace {

// The "role" (0) and "rgb" (1) forms, shared by both references.
Read<ColorValue> read_role_or_rgb(std::size_t form, const Json& value) {
  // Any form other than 0 is read as rgb, without a range check, so a caller with more forms has
  // to deal with those before calling.
  if (form == 0) {
    auto role = read_palette_role(value);
    if (!role) return std::unexpected(std::move(role.error()));
    return ColorValue(*role);
  }
  auto rgb = read_color_rgb(value);
  if (!rgb) return std::unexpected(std::move(rgb.error()));
  return ColorValue(*rgb);
}

}  // namespace

Read<ColorValue> read_color_value(const Json& v) {
  auto tag = read_newtype_variant(v, kColorValueForms);
  if (!tag) return std::unexpected(std::move(tag.error()));
  return read_role_or_rgb(tag->index, *tag->value);
}

Read<ColorRef> read_color_ref(const Json& v) {
  auto tag = read_newtype_variant(v, kColorRefForms);
  if (!tag) return std::unexpected(std::move(tag.error()));
  // Has to come before the shared reader, which would take form 2 for an rgb colour.
  if (tag->index == 2) {
    auto text = pj::read_string(*tag->value);
    if (!text) return std::unexpected(std::move(text.error()));
    return ColorRef(NativeColor{std::move(*text)});
  }
  auto value = read_role_or_rgb(tag->index, *tag->value);
  if (!value) return std::unexpected(std::move(value.error()));
  // ColorValue and ColorRef are different variant types, so the role or colour is taken out of one
  // and wrapped in the other, its value unchanged.
  return std::visit([](const auto& c) { return ColorRef(c); }, *value);
}

Read<std::optional<ColorValue>> read_optional_color_value(const Json& v) {
  return optional_reader<ColorValue>(v, read_color_value);
}
Read<std::optional<ColorRef>> read_optional_color_ref(const Json& v) {
  return optional_reader<ColorRef>(v, read_color_ref);
}
// The logo's field table uses this for color_override and gradient_to.
Read<std::optional<ColorRgb>> read_optional_color_rgb(const Json& v) {
  return optional_reader<ColorRgb>(v, read_color_rgb);
}

}  // namespace zarnwick::design::model
