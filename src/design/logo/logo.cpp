/*
 * Converts the logo and animation sections of a design to and from JSON. Reading is driven by two
 * field tables, which tie each struct member to a rule and a reader and are handed to
 * model::read_record; writing is spelled out by hand in to_json. The two sides have to stay in
 * step: a member marked Optional is written even when unset, as null, while a Defaulted one is
 * left out at its default.
 */
#include "design/logo/logo.hpp"

#include "lib/utf8.hpp"

#include "design/sysinfo/fetch_catalog.hpp"
#include "design/sysinfo/field_spec.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::design::logo {

namespace pj = platform::json;
using model::FieldSpec;
using model::read_list;
using model::read_optional;


namespace {

// Every name a stored design may hold, in the order an error lists them; the first six are
// the lettering styles of older versions, all drawn the soft way now.
constexpr std::array<std::string_view, 8> kLogoStyleAccepted = {"ascii", "block", "rounded",         "shadow",
                                                                "soft",  "thin",  "distro_branding", "emblem"};

Read<std::optional<std::uint32_t>> opt_u32(const Json& j) { return read_optional<std::uint32_t>(j, pj::read_u32); }

// Takes a string of exactly one code point, however many bytes that needs: "é" in its two-byte
// form ends at position 2 of 2 and passes, while "ab" stops at 1 of 2 and is refused.
Read<char32_t> read_char(const Json& v) {
  if (!v.is_string()) return std::unexpected(pj::invalid_type(v, "a character"));
  const std::string& s = v.get_ref<const std::string&>();
  std::size_t pos = 0;
  auto cp = lib::decode_utf8_at(s, pos);
  if (!cp || pos != s.size()) return std::unexpected(pj::invalid_value(v, "a character"));
  return *cp;
}

Read<std::vector<std::vector<std::string>>> read_frames(const Json& j) {
  return read_list<std::vector<std::string>>(j, model::read_string_list);
}

// Holds one row for each member of LogoModel. A new member needs a row here, a higher count and a
// line in to_json, or it is lost between storing and reading.
const std::array<FieldSpec<LogoModel>, 13> kLogoFields = {{
    ZW_DESIGN_FIELD(LogoModel, text, Optional, sysinfo::read_optional_string(j)),
    ZW_DESIGN_FIELD(LogoModel, style, Optional, read_optional<LogoStyle>(j, read_logo_style)),
    ZW_DESIGN_FIELD(LogoModel, color_override, Optional, model::read_optional_color_rgb(j)),
    ZW_DESIGN_FIELD(LogoModel, mode, Defaulted, read_logo_mode(j)),
    ZW_DESIGN_FIELD(LogoModel, size, Defaulted, read_logo_size(j)),
    ZW_DESIGN_FIELD(LogoModel, ascii_char, Defaulted, read_optional<char32_t>(j, read_char)),
    ZW_DESIGN_FIELD(LogoModel, custom_art, Defaulted, model::read_string_list(j)),
    ZW_DESIGN_FIELD(LogoModel, line_colors, Defaulted, read_list<ColorRgb>(j, model::read_color_rgb)),
    ZW_DESIGN_FIELD(LogoModel, distro, Defaulted, sysinfo::read_optional_string(j)),
    ZW_DESIGN_FIELD(LogoModel, gradient_to, Defaulted, model::read_optional_color_rgb(j)),
    ZW_DESIGN_FIELD(LogoModel, position, Defaulted, read_optional<LogoSide>(j, sysinfo::read_logo_side)),
    ZW_DESIGN_FIELD(LogoModel, padding, Defaulted, read_optional<LogoPadding>(j, sysinfo::read_logo_padding)),
    ZW_DESIGN_FIELD(LogoModel, manual_align, Defaulted, pj::read_bool(j)),
}};

// Only animation_type is Required; no member of the logo is.
const std::array<FieldSpec<AnimationModel>, 9> kAnimationFields = {{
    ZW_DESIGN_FIELD(AnimationModel, animation_type, Required, read_animation_type(j)),
    ZW_DESIGN_FIELD(AnimationModel, speed, Optional, read_optional<float>(j, pj::read_f32)),
    ZW_DESIGN_FIELD(AnimationModel, repetitions, Optional, opt_u32(j)),
    ZW_DESIGN_FIELD(AnimationModel, animate_logo, Optional, read_optional<bool>(j, pj::read_bool)),
    ZW_DESIGN_FIELD(AnimationModel, transition, Defaulted, read_animation_transition(j)),
    ZW_DESIGN_FIELD(AnimationModel, show_sysinfo, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(AnimationModel, play_at_start, Defaulted, pj::read_bool(j)),
    ZW_DESIGN_FIELD(AnimationModel, custom_frames, Defaulted, read_frames(j)),
    ZW_DESIGN_FIELD(AnimationModel, frame_delay_ms, Defaulted, opt_u32(j)),
}};

}  // namespace

// The names come from EnumNames in the header, which has fewer styles than the reader accepts: a
// design read with "block" is written back with "soft".
Json to_json(LogoStyle v) { return model::enum_to_json(v); }
Json to_json(LogoMode v) { return model::enum_to_json(v); }
Json to_json(LogoSize v) { return model::enum_to_json(v); }
Json to_json(AnimationType v) { return model::enum_to_json(v); }
Json to_json(AnimationTransition v) { return model::enum_to_json(v); }

Read<LogoStyle> read_logo_style(const Json& v) {
  auto index = model::read_variant_index(v, kLogoStyleAccepted);
  if (!index) return std::unexpected(std::move(index.error()));
  // These are positions in kLogoStyleAccepted, so putting a name in front of them or reordering
  // the list would select the wrong style. "thin", at 5, falls through to Soft.
  if (*index == 6) return LogoStyle::DistroBranding;
  if (*index == 7) return LogoStyle::Emblem;
  return LogoStyle::Soft;
}
Read<LogoMode> read_logo_mode(const Json& v) { return model::read_enum<LogoMode>(v); }
Read<LogoSize> read_logo_size(const Json& v) { return model::read_enum<LogoSize>(v); }
Read<AnimationType> read_animation_type(const Json& v) { return model::read_enum<AnimationType>(v); }
Read<AnimationTransition> read_animation_transition(const Json& v) { return model::read_enum<AnimationTransition>(v); }

Read<LogoModel> read_logo_model(const Json& v) { return model::read_record(v, "LogoModel", kLogoFields); }
Read<AnimationModel> read_animation_model(const Json& v) {
  return model::read_record(v, "AnimationModel", kAnimationFields);
}

// A default-constructed logo gives just three members, text, style and color_override, all null.
Json to_json(const LogoModel& v) {
  Json out = Json::object();
  out["text"] = v.text ? Json(*v.text) : Json(nullptr);
  out["style"] = v.style ? to_json(*v.style) : Json(nullptr);
  out["color_override"] = model::to_json(v.color_override);
  // The rest only when it differs from its default.
  if (v.mode != LogoMode::Off) out["mode"] = to_json(v.mode);
  // Medium repeats the member's initializer in the header. If only one of the two changed, a size
  // that is no longer the default would be dropped from the output.
  if (v.size != LogoSize::Medium) out["size"] = to_json(v.size);
  // Written as UTF-8 text because read_char accepts nothing but a string.
  if (v.ascii_char) out["ascii_char"] = lib::encode_utf8(*v.ascii_char);
  if (!v.custom_art.empty()) out["custom_art"] = model::string_list_to_json(v.custom_art);
  if (!v.line_colors.empty()) {
    Json colors = Json::array();
    for (const ColorRgb& c : v.line_colors) colors.push_back(model::to_json(c));
    out["line_colors"] = std::move(colors);
  }
  if (v.distro) out["distro"] = *v.distro;
  if (v.gradient_to) out["gradient_to"] = model::to_json(*v.gradient_to);
  if (v.position) out["position"] = sysinfo::to_json(*v.position);
  if (v.padding) out["padding"] = sysinfo::to_json(*v.padding);
  if (v.manual_align) out["manual_align"] = true;
  return out;
}

Json to_json(const AnimationModel& v) {
  Json out = Json::object();
  out["animation_type"] = to_json(v.animation_type);
  out["speed"] = model::optional_f32(v.speed);
  out["repetitions"] = v.repetitions ? Json(*v.repetitions) : Json(nullptr);
  // Keeps unset (null) apart from false, because unset counts as true.
  out["animate_logo"] = v.animate_logo ? Json(*v.animate_logo) : Json(nullptr);
  if (v.transition != AnimationTransition::Direct) out["transition"] = to_json(v.transition);
  if (v.show_sysinfo) out["show_sysinfo"] = true;
  if (v.play_at_start) out["play_at_start"] = true;
  // Only the outer list is tested, so a list holding a single empty frame is still written.
  if (!v.custom_frames.empty()) {
    Json frames = Json::array();
    for (const auto& frame : v.custom_frames) frames.push_back(model::string_list_to_json(frame));
    out["custom_frames"] = std::move(frames);
  }
  // Tests whether a value is set, not whether it is non-zero, so a delay of 0 is written as 0.
  if (v.frame_delay_ms) out["frame_delay_ms"] = *v.frame_delay_ms;
  return out;
}

}  // namespace zarnwick::design::logo
