/*
 * Turns the terminal look records into JSON and back. Reading is driven by tables: a read function
 * hands its table of key, rule and setter to read_record, and a setter parses one JSON value and
 * stores it in the record through assign, which passes a failed read on. Writing is spelled out by
 * hand in the to_json overloads, so a key has to be kept the same in the table and in the writer.
 * Window padding stands apart: it is a bare two-element array, read and written without a table.
 */
#include "design/model/terminal_look.hpp"

namespace zarnwick::design::model {

namespace pj = platform::json;

namespace {

// The rules mirror to_json below: the two Defaulted keys are the ones the writer leaves out when
// unset, while the five others are written every time. A new member needs an entry here, a line in
// to_json and the array size raised.
const std::array<FieldSpec<FontModel>, 7> kFontFields{{
    {"family", FieldRule::Optional, [](const Json& v, FontModel& f) { return assign(f.family, read_optional_string(v)); }},
    {"size", FieldRule::Optional, [](const Json& v, FontModel& f) { return assign(f.size, read_optional_f32(v)); }},
    {"fallbacks", FieldRule::Required, [](const Json& v, FontModel& f) { return assign(f.fallbacks, read_string_list(v)); }},
    {"bold_family", FieldRule::Optional, [](const Json& v, FontModel& f) { return assign(f.bold_family, read_optional_string(v)); }},
    {"italic_family", FieldRule::Optional,
     [](const Json& v, FontModel& f) { return assign(f.italic_family, read_optional_string(v)); }},
    {"line_height_percent", FieldRule::Defaulted,
     [](const Json& v, FontModel& f) {
       // The element reader sets the accepted range: read_u16 fits the member's 16 bits, and
       // letter spacing below uses read_i8 because it may be negative.
       return assign(f.line_height_percent, read_optional<std::uint16_t>(v, pj::read_u16));
     }},
    {"letter_spacing_px", FieldRule::Defaulted,
     [](const Json& v, FontModel& f) { return assign(f.letter_spacing_px, read_optional<std::int8_t>(v, read_i8)); }},
}};

// color_override is parsed into a ColorRgb, unlike the window style colours further down, which
// stay strings.
const std::array<FieldSpec<CursorModel>, 4> kCursorFields{{
    {"shape", FieldRule::Optional,
     [](const Json& v, CursorModel& c) { return assign(c.shape, read_optional<CursorShape>(v, read_enum<CursorShape>)); }},
    {"blink", FieldRule::Optional, [](const Json& v, CursorModel& c) { return assign(c.blink, read_optional_bool(v)); }},
    {"color_override", FieldRule::Optional,
     [](const Json& v, CursorModel& c) { return assign(c.color_override, read_optional_color_rgb(v)); }},
    {"trail_enabled", FieldRule::Optional, [](const Json& v, CursorModel& c) { return assign(c.trail_enabled, read_optional_bool(v)); }},
}};

const std::array<FieldSpec<EffectModel>, 1> kEffectFields{{
    {"kitty_shader", FieldRule::Optional, [](const Json& v, EffectModel& e) { return assign(e.kitty_shader, read_optional_string(v)); }},
}};

const std::array<FieldSpec<TransparencyModel>, 2> kTransparencyFields{{
    {"opacity", FieldRule::Optional, [](const Json& v, TransparencyModel& t) { return assign(t.opacity, read_optional_f32(v)); }},
    {"blur", FieldRule::Optional, [](const Json& v, TransparencyModel& t) { return assign(t.blur, read_optional_bool(v)); }},
}};

const std::array<FieldSpec<SituationWindowStyle>, 2> kWindowStyleFields{{
    {"background", FieldRule::Defaulted,
     [](const Json& v, SituationWindowStyle& s) { return assign(s.background, read_optional_string(v)); }},
    {"foreground", FieldRule::Defaulted,
     [](const Json& v, SituationWindowStyle& s) { return assign(s.foreground, read_optional_string(v)); }},
}};

// Lifts the record reader to an optional one, so that the four situation setters share one way of
// reading a nested style. It relies on the declaration in the header, since the definition comes
// later.
Read<std::optional<SituationWindowStyle>> opt_window_style(const Json& v) {
  return read_optional<SituationWindowStyle>(v, read_situation_window_style);
}

const std::array<FieldSpec<SituationStyles>, 4> kSituationFields{{
    {"root", FieldRule::Defaulted, [](const Json& v, SituationStyles& s) { return assign(s.root, opt_window_style(v)); }},
    {"ssh", FieldRule::Defaulted, [](const Json& v, SituationStyles& s) { return assign(s.ssh, opt_window_style(v)); }},
    {"git", FieldRule::Defaulted, [](const Json& v, SituationStyles& s) { return assign(s.git, opt_window_style(v)); }},
    {"error", FieldRule::Defaulted, [](const Json& v, SituationStyles& s) { return assign(s.error, opt_window_style(v)); }},
}};

// path has an optional reader because it can be unset; the other six members are plain values and
// use the plain readers, so they have no unset state to parse.
const std::array<FieldSpec<BackgroundImageModel>, 7> kImageFields{{
    {"path", FieldRule::Defaulted, [](const Json& v, BackgroundImageModel& m) { return assign(m.path, read_optional_string(v)); }},
    {"fit", FieldRule::Defaulted, [](const Json& v, BackgroundImageModel& m) { return assign(m.fit, read_enum<ImageFit>(v)); }},
    {"visibility", FieldRule::Defaulted,
     [](const Json& v, BackgroundImageModel& m) { return assign(m.visibility, pj::read_f32(v)); }},
    {"position", FieldRule::Defaulted,
     [](const Json& v, BackgroundImageModel& m) { return assign(m.position, read_enum<ImageAnchor>(v)); }},
    {"linear", FieldRule::Defaulted, [](const Json& v, BackgroundImageModel& m) { return assign(m.linear, pj::read_bool(v)); }},
    {"tint_gaps", FieldRule::Defaulted,
     [](const Json& v, BackgroundImageModel& m) { return assign(m.tint_gaps, pj::read_bool(v)); }},
    {"flip", FieldRule::Defaulted,
     [](const Json& v, BackgroundImageModel& m) { return assign(m.flip, read_enum<ImageMirror>(v)); }},
}};

}  // namespace

Json to_json(const FontModel& font) {
  Json out = Json::object();
  out["family"] = optional_to_json(font.family);
  out["size"] = optional_f32(font.size);
  out["fallbacks"] = string_list_to_json(font.fallbacks);
  out["bold_family"] = optional_to_json(font.bold_family);
  out["italic_family"] = optional_to_json(font.italic_family);
  // The test is for presence, not for value: a letter spacing of 0 that was set is still written.
  if (font.line_height_percent) out["line_height_percent"] = *font.line_height_percent;
  if (font.letter_spacing_px) out["letter_spacing_px"] = *font.letter_spacing_px;
  return out;
}

Json to_json(const CursorModel& cursor) {
  Json out = Json::object();
  // The optional is unwrapped before enum_to_json; an unset shape is written as an explicit null
  // so that the key stays in the object.
  out["shape"] = cursor.shape ? enum_to_json(*cursor.shape) : Json(nullptr);
  out["blink"] = optional_to_json(cursor.blink);
  out["color_override"] = to_json(cursor.color_override);
  out["trail_enabled"] = optional_to_json(cursor.trail_enabled);
  return out;
}

Json to_json(const EffectModel& effects) {
  Json out = Json::object();
  out["kitty_shader"] = optional_to_json(effects.kitty_shader);
  return out;
}

Json to_json(const TransparencyModel& transparency) {
  Json out = Json::object();
  out["opacity"] = optional_f32(transparency.opacity);
  out["blur"] = optional_to_json(transparency.blur);
  return out;
}

// An unset colour gives no key, so a style with neither colour becomes an empty object.
Json to_json(const SituationWindowStyle& style) {
  Json out = Json::object();
  if (style.background) out["background"] = *style.background;
  if (style.foreground) out["foreground"] = *style.foreground;
  return out;
}

// A situation that is set but holds no colours is still written, as an empty object, which keeps
// it apart from an unset one that has no key. With root holding background "#101010" alone, the
// result is {"root":{"background":"#101010"}}.
Json to_json(const SituationStyles& styles) {
  Json out = Json::object();
  if (styles.root) out["root"] = to_json(*styles.root);
  if (styles.ssh) out["ssh"] = to_json(*styles.ssh);
  if (styles.git) out["git"] = to_json(*styles.git);
  if (styles.error) out["error"] = to_json(*styles.error);
  return out;
}

Json to_json(const BackgroundImageModel& image) {
  Json out = Json::object();
  out["path"] = optional_to_json(image.path);
  out["fit"] = enum_to_json(image.fit);
  out["visibility"] = pj::f32(image.visibility);
  out["position"] = enum_to_json(image.position);
  out["linear"] = image.linear;
  out["tint_gaps"] = image.tint_gaps;
  out["flip"] = enum_to_json(image.flip);
  return out;
}

Json padding_to_json(const WindowPadding& padding) { return Json::array({padding[0], padding[1]}); }

Read<FontModel> read_font_model(const Json& v) { return read_record(v, "FontModel", kFontFields); }
Read<CursorModel> read_cursor_model(const Json& v) { return read_record(v, "CursorModel", kCursorFields); }
Read<EffectModel> read_effect_model(const Json& v) { return read_record(v, "EffectModel", kEffectFields); }
Read<TransparencyModel> read_transparency_model(const Json& v) {
  return read_record(v, "TransparencyModel", kTransparencyFields);
}
Read<SituationWindowStyle> read_situation_window_style(const Json& v) {
  return read_record(v, "SituationWindowStyle", kWindowStyleFields);
}
Read<SituationStyles> read_situation_styles(const Json& v) {
  return read_record(v, "SituationStyles", kSituationFields);
}
Read<BackgroundImageModel> read_background_image_model(const Json& v) {
  return read_record(v, "BackgroundImageModel", kImageFields);
}

// Checks run in the order type, elements, length, and the first failure is returned. So ["x"]
// reports the bad element rather than the missing one, [8] reports length 1, and [8, 12, "x"]
// reports length 3 without its third element being read.
Read<WindowPadding> read_window_padding(const Json& v) {
  constexpr std::string_view kExpected = "a tuple of size 2";
  if (!v.is_array()) return std::unexpected(pj::invalid_type(v, kExpected));
  WindowPadding out{};
  // Both bounds matter: the first keeps out from being overrun by a long array, the second keeps a
  // short one from being indexed past its end.
  for (std::size_t i = 0; i < 2 && i < v.size(); ++i)
    if (auto s = assign(out[i], pj::read_u16(v[i])); !s) return std::unexpected(std::move(s.error()));
  if (v.size() < 2) return std::unexpected(pj::invalid_length(v.size(), kExpected));
  if (v.size() > 2) return std::unexpected(pj::invalid_length(v.size(), "fewer elements in array"));
  return out;
}

}  // namespace zarnwick::design::model
