#include "design/document/document.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "design/sysinfo/field_spec.hpp"

namespace zarnwick::design::document {

namespace pj = platform::json;
using model::FieldSpec;
using model::read_list;
using model::read_optional;


namespace {

const std::array<FieldSpec<CapabilityFallbacks>, 4> kFallbackFields = {{
    ZW_DESIGN_FIELD(CapabilityFallbacks, cursor_trail, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, custom_shader, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, background_blur, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, transparency, Required, read_fallback_policy(j)),
}};

const std::array<FieldSpec<TerminalOverrides>, 6> kOverrideFields = {{
    ZW_DESIGN_FIELD(TerminalOverrides, palette, Optional,
             read_optional<model::SemanticColorPalette>(j, model::read_semantic_color_palette)),
    ZW_DESIGN_FIELD(TerminalOverrides, font, Optional, read_optional<model::FontModel>(j, model::read_font_model)),
    ZW_DESIGN_FIELD(TerminalOverrides, cursor, Optional, read_optional<model::CursorModel>(j, model::read_cursor_model)),
    ZW_DESIGN_FIELD(TerminalOverrides, transparency, Optional,
             read_optional<model::TransparencyModel>(j, model::read_transparency_model)),
    ZW_DESIGN_FIELD(TerminalOverrides, effects, Optional, read_optional<model::EffectModel>(j, model::read_effect_model)),
    ZW_DESIGN_FIELD(TerminalOverrides, padding, Optional, read_optional<model::WindowPadding>(j, model::read_window_padding)),
}};

const std::array<FieldSpec<TerminalAssignment>, 2> kAssignmentFields = {{
    ZW_DESIGN_FIELD(TerminalAssignment, terminal_id, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(TerminalAssignment, overrides, Required, read_terminal_overrides(j)),
}};

const std::array<FieldSpec<GlobalDesignValues>, 12> kGlobalFields = {{
    ZW_DESIGN_FIELD(GlobalDesignValues, palette, Required, model::read_semantic_color_palette(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, font, Required, model::read_font_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, cursor, Required, model::read_cursor_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, prompt, Required, model::read_prompt_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, fastfetch, Required, sysinfo::read_fastfetch_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, logo, Required, logo::read_logo_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, animation, Required, logo::read_animation_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, effects, Required, model::read_effect_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, transparency, Required, model::read_transparency_model(j)),
    ZW_DESIGN_FIELD(GlobalDesignValues, situation_styles, Optional,
             read_optional<model::SituationStyles>(j, model::read_situation_styles)),
    ZW_DESIGN_FIELD(GlobalDesignValues, background_image, Optional,
             read_optional<model::BackgroundImageModel>(j, model::read_background_image_model)),
    ZW_DESIGN_FIELD(GlobalDesignValues, hide_decorations, Optional, read_optional<bool>(j, pj::read_bool)),
}};

const std::array<FieldSpec<DesignModel>, 7> kDesignFields = {{
    ZW_DESIGN_FIELD(DesignModel, schema_version, Required, pj::read_u32(j)),
    ZW_DESIGN_FIELD(DesignModel, id, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(DesignModel, name, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(DesignModel, description, Optional, sysinfo::read_optional_string(j)),
    ZW_DESIGN_FIELD(DesignModel, global, Required, read_global_design_values(j)),
    ZW_DESIGN_FIELD(DesignModel, terminal_assignments, Required, read_list<TerminalAssignment>(j, read_terminal_assignment)),
    ZW_DESIGN_FIELD(DesignModel, capability_fallbacks, Required, read_capability_fallbacks(j)),
}};

// A copy with every object's members in ascending key order, at every depth.
Json sorted_json(const Json& v) {
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& item : v) out.push_back(sorted_json(item));
    return out;
  }
  if (!v.is_object()) return v;
  Json out = Json::object();
  for (const auto& [key, value] : model::sorted_members(v)) out[std::string(key)] = sorted_json(*value);
  return out;
}

// Records that keep unrecognised members: objects only, declared members read as usual.
template <class T, std::size_t N>
Read<T> read_record_keeping_extra(const Json& v, std::string_view struct_name, const std::array<FieldSpec<T>, N>& fields) {
  if (!v.is_object()) return std::unexpected(model::invalid_record_type(v, struct_name));
  auto record = model::read_record(v, struct_name, fields);
  if (!record) return record;
  for (const auto& [key, value] : model::sorted_members(v)) {
    const bool declared = std::any_of(fields.begin(), fields.end(), [&](const FieldSpec<T>& f) { return f.name == key; });
    if (!declared) record->extra.emplace(std::string(key), sorted_json(*value));
  }
  return record;
}

// After the declared members; a declared member of the same name wins (reading never makes one).
void append_extra(Json& object, const ExtraMap& extra) {
  for (const auto& [key, value] : extra)
    if (!object.contains(key)) object[key] = sorted_json(value);
}

template <class T, class W>
Json or_null(const std::optional<T>& v, W writer) {
  return v ? writer(*v) : Json(nullptr);
}

void find_non_finite(const Json& v, std::string& path, std::optional<std::string>& found) {
  if (found) return;
  if (v.is_number_float()) {
    if (!std::isfinite(v.get<double>())) found = path;
    return;
  }
  if (v.is_array()) {
    for (std::size_t i = 0; i < v.size() && !found; ++i) {
      const std::size_t mark = path.size();
      path += fmt::format("[{}]", i);
      find_non_finite(v[i], path, found);
      path.resize(mark);
    }
    return;
  }
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end() && !found; ++it) {
      const std::size_t mark = path.size();
      if (!path.empty()) path += '.';
      path += it.key();
      find_non_finite(it.value(), path, found);
      path.resize(mark);
    }
  }
}

}  // namespace

DesignModel new_empty_design(std::string_view id, std::string_view name) {
  DesignModel design;
  design.id = std::string(id);
  design.name = std::string(name);
  return design;
}

const TerminalOverrides* find_terminal_assignment(const std::vector<TerminalAssignment>& assignments,
                                                  std::string_view terminal_id) {
  for (const TerminalAssignment& a : assignments)
    if (a.terminal_id == terminal_id) return &a.overrides;
  return nullptr;
}

std::optional<std::string> palette_role_hex(const DesignModel& design, model::PaletteRole role) {
  return model::role_hex(design.global.palette.roles, role);
}

// ---- writing -----------------------------------------------------------------------------
Json to_json(FallbackPolicy v) { return model::enum_to_json(v); }

Json to_json(const CapabilityFallbacks& v) {
  Json out = Json::object();
  out["cursor_trail"] = to_json(v.cursor_trail);
  out["custom_shader"] = to_json(v.custom_shader);
  out["background_blur"] = to_json(v.background_blur);
  out["transparency"] = to_json(v.transparency);
  return out;
}

Json to_json(const TerminalOverrides& v) {
  auto write = [](const auto& x) { return model::to_json(x); };
  Json out = Json::object();
  out["palette"] = or_null(v.palette, write);
  out["font"] = or_null(v.font, write);
  out["cursor"] = or_null(v.cursor, write);
  out["transparency"] = or_null(v.transparency, write);
  out["effects"] = or_null(v.effects, write);
  out["padding"] = or_null(v.padding, [](const model::WindowPadding& p) { return model::padding_to_json(p); });
  return out;
}

Json to_json(const TerminalAssignment& v) {
  Json out = Json::object();
  out["terminal_id"] = v.terminal_id;
  out["overrides"] = to_json(v.overrides);
  append_extra(out, v.extra);
  return out;
}

Json to_json(const GlobalDesignValues& v) {
  Json out = pj::object_with_room(12 + v.extra.size());
  out["palette"] = model::to_json(v.palette);
  out["font"] = model::to_json(v.font);
  out["cursor"] = model::to_json(v.cursor);
  out["prompt"] = model::to_json(v.prompt);
  out["fastfetch"] = sysinfo::to_json(v.fastfetch);
  out["logo"] = logo::to_json(v.logo);
  out["animation"] = logo::to_json(v.animation);
  out["effects"] = model::to_json(v.effects);
  out["transparency"] = model::to_json(v.transparency);
  if (v.situation_styles) out["situation_styles"] = model::to_json(*v.situation_styles);
  if (v.background_image) out["background_image"] = model::to_json(*v.background_image);
  if (v.hide_decorations) out["hide_decorations"] = *v.hide_decorations;
  append_extra(out, v.extra);
  return out;
}

Json to_json(const DesignModel& v) {
  Json out = pj::object_with_room(7 + v.extra.size());
  out["schema_version"] = v.schema_version;
  out["id"] = v.id;
  out["name"] = v.name;
  out["description"] = v.description ? Json(*v.description) : Json(nullptr);
  out["global"] = to_json(v.global);
  Json assignments = Json::array();
  for (const TerminalAssignment& a : v.terminal_assignments) assignments.push_back(to_json(a));
  out["terminal_assignments"] = std::move(assignments);
  out["capability_fallbacks"] = to_json(v.capability_fallbacks);
  append_extra(out, v.extra);
  return out;
}

std::optional<std::string> find_non_finite_member(const DesignModel& design) {
  std::string path;
  std::optional<std::string> found;
  find_non_finite(to_json(design), path, found);
  return found;
}

lib::Result<void> write_design_json(const DesignModel& design, std::string& sink, unsigned level) {
  const Json value = to_json(design);
  std::string path;
  std::optional<std::string> bad;
  find_non_finite(value, path, bad);
  if (bad)
    return std::unexpected(lib::AppError::validation_failed(fmt::format(
        fmt::runtime(lib::lang_text("Das Design kann nicht gespeichert werden: {} ist keine endliche Zahl",
                                    "The design cannot be stored: {} is not a finite number")),
        *bad)));
  std::string text = pj::write_pretty(value);
  if (level == 0) {
    if (sink.empty())
      sink = std::move(text);  // a whole design file: no copy of it
    else
      sink.append(text);
    return {};
  }
  // Strings never hold a raw line feed (it is escaped), so every one in the text starts a line.
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  for (char c : text) {
    sink.push_back(c);
    if (c == '\n') sink.append(indent);
  }
  return {};
}

std::string write_design_compact(const DesignModel& design) { return pj::write_compact(to_json(design)); }

// ---- reading -----------------------------------------------------------------------------
Read<FallbackPolicy> read_fallback_policy(const Json& v) { return model::read_enum<FallbackPolicy>(v); }

Read<CapabilityFallbacks> read_capability_fallbacks(const Json& v) {
  return model::read_record(v, "CapabilityFallbacks", kFallbackFields);
}

Read<TerminalOverrides> read_terminal_overrides(const Json& v) {
  return model::read_record(v, "TerminalOverrides", kOverrideFields);
}

Read<TerminalAssignment> read_terminal_assignment(const Json& v) {
  return read_record_keeping_extra(v, "TerminalAssignment", kAssignmentFields);
}

Read<GlobalDesignValues> read_global_design_values(const Json& v) {
  return read_record_keeping_extra(v, "GlobalDesignValues", kGlobalFields);
}

Read<DesignModel> read_design_model(const Json& v) { return read_record_keeping_extra(v, "DesignModel", kDesignFields); }

// ---- stored designs ----------------------------------------------------------------------
namespace {

lib::AppError schema_version_refusal(std::uint64_t version) {
  if (version == 0)
    return lib::AppError::validation_failed(
        lib::lang_text("Version 0 des Design-Formats ist ungültig", "Design schema version 0 is invalid"));
  return lib::AppError::unsupported_version(fmt::format(
      fmt::runtime(lib::lang_text(
          "Die Version {} des Design-Formats ist neuer als die unterstützte Version {}. Bitte aktualisiere Zarnwick.",
          "Design schema version {} is newer than supported version {}. Please update Zarnwick.")),
      version, kDesignSchemaVersion));
}

}  // namespace

lib::Result<void> check_design_schema_version(const Json& value) {
  const Json* version = pj::find_member(value, "schema_version");
  if (version == nullptr || !version->is_number_integer()) return {};
  if (!version->is_number_unsigned() && version->get<std::int64_t>() < 0) return {};
  const auto n = version->get<std::uint64_t>();
  if (n == kDesignSchemaVersion) return {};
  return std::unexpected(schema_version_refusal(n));
}

lib::Result<DesignModel> parse_stored_design(std::string_view text, std::string_view path) {
  auto failed_to_parse = [&](std::string_view message) {
    return lib::AppError::parse_error(fmt::format(
        fmt::runtime(lib::lang_text("{} konnte nicht gelesen werden: {}", "Failed to parse {}: {}")), path, message));
  };
  auto value = pj::parse(text);
  if (!value) return std::unexpected(failed_to_parse(value.error().text()));
  if (auto ok = check_design_schema_version(*value); !ok) return std::unexpected(ok.error());
  auto design = read_design_model(*value);
  if (!design) {
    if (design.error().find("unknown variant") != std::string::npos)
      return std::unexpected(lib::AppError::unsupported_version(
          fmt::format(fmt::runtime(lib::lang_text("Das Design in {} nutzt eine Funktion aus einer neueren Zarnwick-Version: {}",
                                                  "Design in {} uses a feature from a newer Zarnwick version: {}")),
                      path, design.error())));
    return std::unexpected(failed_to_parse(design.error()));
  }
  if (design->schema_version != kDesignSchemaVersion)
    return std::unexpected(schema_version_refusal(design->schema_version));
  return std::move(*design);
}

}  // namespace zarnwick::design::document
