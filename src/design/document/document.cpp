/*
 * Converts a design between its in-memory model and JSON, in both directions. Reading is driven by
 * field tables, and the records that tolerate unknown members keep them in `extra` so that the
 * next write puts them back. Writing either builds a Json tree or assembles the pretty text piece
 * by piece, reusing the pieces of a previous design that are equal and refusing numbers that are
 * not finite. Stored text is parsed, checked for its schema version and only then read into the
 * model. The reading tables, the tree writers and the text writer name the same members
 * separately, so a new member has to be added to each.
 */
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

// Each row gives the expression that reads one member from its JSON value `j`. The array size is
// part of the type: a row too many fails to compile, while a size too large leaves an empty entry
// at the end.
const std::array<FieldSpec<CapabilityFallbacks>, 4> kFallbackFields = {{
    ZW_DESIGN_FIELD(CapabilityFallbacks, cursor_trail, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, custom_shader, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, background_blur, Required, read_fallback_policy(j)),
    ZW_DESIGN_FIELD(CapabilityFallbacks, transparency, Required, read_fallback_policy(j)),
}};

// Every override may be absent. The writer puts null for an unset one, so these rows have to
// accept null as well as a value.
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

// Read through read_record_keeping_extra, so a member without a row here ends up in the
// assignment's `extra` instead of being dropped.
const std::array<FieldSpec<TerminalAssignment>, 2> kAssignmentFields = {{
    ZW_DESIGN_FIELD(TerminalAssignment, terminal_id, Required, pj::read_string(j)),
    ZW_DESIGN_FIELD(TerminalAssignment, overrides, Required, read_terminal_overrides(j)),
}};

// Keep these rows in step with kGlobalMembers. A member listed here counts as declared and is not
// put in `extra`, so if the writing table lacked it, its value would be read and then lost at the
// next save.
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

// The same seven names appear in to_json(DesignModel), in write_design_text and in its kTopMembers
// list. Only the description may be absent.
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
  // Arrays keep their element order, since it carries meaning; only the objects inside them are
  // sorted. {"b":1,"a":[{"d":2,"c":3}]} becomes {"a":[{"c":3,"d":2}],"b":1}.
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
  // An array has no member names, so nothing unrecognised could be kept from it; it is refused
  // before the general record reader sees it.
  if (!v.is_object()) return std::unexpected(model::invalid_record_type(v, struct_name));
  auto record = model::read_record(v, struct_name, fields);
  if (!record) return record;
  // The second pass collects what the table does not name. Values are stored with sorted keys, so
  // two inputs that differ only in the key order of an unknown object give equal `extra` entries.
  for (const auto& [key, value] : model::sorted_members(v)) {
    const bool declared = std::any_of(fields.begin(), fields.end(), [&](const FieldSpec<T>& f) { return f.name == key; });
    if (!declared) record->extra.emplace(std::string(key), sorted_json(*value));
  }
  return record;
}

// After the declared members; a declared member of the same name wins (reading never makes one).
void append_extra(Json& object, const ExtraMap& extra) {
  // The test is against what the object holds by now, not against the field table, so this has to
  // run after the declared members have been written.
  for (const auto& [key, value] : extra)
    if (!object.contains(key)) object[key] = sorted_json(value);
}

template <class T, class W>
Json or_null(const std::optional<T>& v, W writer) {
  return v ? writer(*v) : Json(nullptr);
}

// Depth-first search that stops at the first hit. `path` is one shared buffer: each step appends
// its part and cuts it back to `mark` afterwards, while `found` takes a copy at the moment of the
// hit. For {"a":[1.0,inf]} and an empty path the result is a[1].
void find_non_finite(const Json& v, std::string& path, std::optional<std::string>& found) {
  if (found) return;
  // Integers are always finite, so only floating-point values need the test.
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

// The members of the global section in writing order: how each is written (nothing for one
// the design leaves out) and whether two sections hold the same value for it.
struct GlobalMember {
  // Also the member's JSON name. The macro below makes it from the C++ field name, so renaming a
  // field changes the stored format.
  std::string_view key;
  std::optional<Json> (*write)(const GlobalDesignValues&);
  // Lets the text writer reuse a member's earlier text; it must not call two values equal when
  // their JSON would differ.
  bool (*same)(const GlobalDesignValues&, const GlobalDesignValues&);
};

// The body is variadic because it may hold several statements and commas. The lambdas capture
// nothing, which is what lets them convert to the plain function pointers of GlobalMember.
#define ZW_GLOBAL_MEMBER(field, ...)                                                        \
  GlobalMember {                                                                           \
    #field, [](const GlobalDesignValues& v) -> std::optional<Json> { __VA_ARGS__; },       \
        [](const GlobalDesignValues& a, const GlobalDesignValues& b) { return a.field == b.field; } \
  }

// The row number doubles as the index of the member's text in DesignTextParts, and the row order
// is the order in the file. The last three rows return nothing when unset, so their key is left
// out altogether rather than written as null.
const std::array<GlobalMember, 12> kGlobalMembers = {{
    ZW_GLOBAL_MEMBER(palette, return model::to_json(v.palette)),
    ZW_GLOBAL_MEMBER(font, return model::to_json(v.font)),
    ZW_GLOBAL_MEMBER(cursor, return model::to_json(v.cursor)),
    ZW_GLOBAL_MEMBER(prompt, return model::to_json(v.prompt)),
    ZW_GLOBAL_MEMBER(fastfetch, return sysinfo::to_json(v.fastfetch)),
    ZW_GLOBAL_MEMBER(logo, return logo::to_json(v.logo)),
    ZW_GLOBAL_MEMBER(animation, return logo::to_json(v.animation)),
    ZW_GLOBAL_MEMBER(effects, return model::to_json(v.effects)),
    ZW_GLOBAL_MEMBER(transparency, return model::to_json(v.transparency)),
    ZW_GLOBAL_MEMBER(situation_styles, if (!v.situation_styles) return std::nullopt;
                     return model::to_json(*v.situation_styles)),
    ZW_GLOBAL_MEMBER(background_image, if (!v.background_image) return std::nullopt;
                     return model::to_json(*v.background_image)),
    ZW_GLOBAL_MEMBER(hide_decorations, if (!v.hide_decorations) return std::nullopt;
                     return Json(*v.hide_decorations)),
}};
#undef ZW_GLOBAL_MEMBER

// The text parts: the global members in table order, then the terminal assignments.
constexpr std::size_t kAssignmentsPart = kGlobalMembers.size();

// The format text is picked by language at run time, hence fmt::runtime; both versions need
// exactly one placeholder for the path.
lib::AppError not_finite_refusal(const std::string& path) {
  return lib::AppError::validation_failed(fmt::format(
      fmt::runtime(lib::lang_text("Das Design kann nicht gespeichert werden: {} ist keine endliche Zahl",
                                  "The design cannot be stored: {} is not a finite number")),
      path));
}

// The pretty text of a value `level` deep, refused when it holds a number that is not finite;
// `path` names the value in the refusal.
lib::Result<std::string> finite_pretty(const Json& value, std::string path, unsigned level) {
  // JSON has no notation for NaN or infinity, so the value is searched before any text is made.
  // `path` is taken by value because the search uses it as its working buffer.
  std::optional<std::string> bad;
  find_non_finite(value, path, bad);
  if (bad) return std::unexpected(not_finite_refusal(*bad));
  std::string text;
  pj::append_pretty(text, value, level);
  return text;
}

// Starts a member of a pretty object `level` deep: the comma after the one before, the line
// break and indentation, the key.
void open_member(std::string& out, bool& first, unsigned level, std::string_view key) {
  // `first` belongs to the object being written and is shared by all calls for it; that is how a
  // comma lands between members and none before the first. A key at level 0 is indented by two
  // spaces, at level 1 by four, and its value has to be rendered one level deeper than the key.
  if (!first) out.push_back(',');
  first = false;
  out.push_back('\n');
  out.append(2 * (static_cast<std::size_t>(level) + 1), ' ');
  pj::append_pretty(out, Json(std::string(key)), 0);
  out.append(": ");
}

// Breaks the line before the brace in any case, so it suits objects that have at least one member,
// as both callers' objects do. Level 1 gives two spaces, in line with the key that opened the
// object.
void close_object(std::string& out, unsigned level) {
  out.push_back('\n');
  out.append(2 * static_cast<std::size_t>(level), ' ');
  out.push_back('}');
}

// Writes an object's unrecognised members after its declared ones, as append_extra does.
lib::Result<void> write_extra(std::string& out, bool& first, unsigned level, const ExtraMap& extra,
                              const std::vector<std::string_view>& declared, std::string_view path) {
  // `declared` holds the names already written, which take precedence over an extra of the same
  // name. With an empty `path` the refusal names the key alone, otherwise for example global.key.
  for (const auto& [key, value] : extra) {
    if (std::find(declared.begin(), declared.end(), key) != declared.end()) continue;
    auto text = finite_pretty(sorted_json(value), path.empty() ? key : fmt::format("{}.{}", path, key), level + 1);
    if (!text) return std::unexpected(text.error());
    open_member(out, first, level, key);
    out.append(*text);
  }
  return {};
}

}  // namespace

// Sets only the two texts; everything else, the schema version included, keeps the defaults of
// DesignModel.
DesignModel new_empty_design(std::string_view id, std::string_view name) {
  DesignModel design;
  design.id = std::string(id);
  design.name = std::string(name);
  return design;
}

// The first entry wins if a terminal is listed twice. The pointer leads into `assignments` and
// lasts only until that vector changes; nullptr means the terminal has no entry.
const TerminalOverrides* find_terminal_assignment(const std::vector<TerminalAssignment>& assignments,
                                                  std::string_view terminal_id) {
  for (const TerminalAssignment& a : assignments)
    if (a.terminal_id == terminal_id) return &a.overrides;
  return nullptr;
}

// Looks at the global palette only; a terminal's own palette override plays no part.
std::optional<std::string> palette_role_hex(const DesignModel& design, model::PaletteRole role) {
  return model::role_hex(design.global.palette.roles, role);
}

// ---- writing -----------------------------------------------------------------------------
Json to_json(FallbackPolicy v) { return model::enum_to_json(v); }

// These keys must match the names in kFallbackFields, or the reader would miss a required member
// in what was written here.
Json to_json(const CapabilityFallbacks& v) {
  Json out = Json::object();
  out["cursor_trail"] = to_json(v.cursor_trail);
  out["custom_shader"] = to_json(v.custom_shader);
  out["background_blur"] = to_json(v.background_blur);
  out["transparency"] = to_json(v.transparency);
  return out;
}

// An unset override is written as null, so all six keys are present. This differs from the global
// section, where unset members have no key.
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

// The room is an upper bound, as unset optional members write nothing. They also leave their name
// free, so an extra with that name would be written.
Json to_json(const GlobalDesignValues& v) {
  Json out = pj::object_with_room(kGlobalMembers.size() + v.extra.size());
  for (const GlobalMember& m : kGlobalMembers)
    if (auto value = m.write(v)) pj::append_member(out, std::string(m.key), std::move(*value));
  append_extra(out, v.extra);
  return out;
}

// The 7 counts the declared members. Their order here has to stay that of write_design_text, so
// that the tree and the pretty text list them alike.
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

// Builds the whole tree and returns the path of the first offending number in writing order, such
// as one starting with terminal_assignments[0]; nothing when every number is finite.
std::optional<std::string> find_non_finite_member(const DesignModel& design) {
  std::string path;
  std::optional<std::string> found;
  find_non_finite(to_json(design), path, found);
  return found;
}

// `previous->parts` must be the texts made from `previous->design`: a part is reused because the
// two designs compare equal there, and its text is not checked again. Both pointers may be null,
// which means writing everything and handing no parts back.
lib::Result<std::string> write_design_text(const DesignModel& design, const PreviousDesignText* previous,
                                           DesignTextParts* parts) {
  // A parts list of another length, such as an empty one, is ignored and every part is written
  // anew. The expected length is 13: twelve global members and the assignments.
  const bool reuse = previous != nullptr && previous->parts.texts.size() == kAssignmentsPart + 1;
  DesignTextParts made;
  // Sized once, up front: `chosen` keeps pointers to these elements, and a later growth would
  // leave them dangling.
  made.texts.resize(kAssignmentsPart + 1);
  // Each part's text: the previous design's where the part is equal in both (taken from its
  // text, copied only when the caller asks for the parts), else written and checked into `made`.
  std::vector<const std::optional<std::string>*> chosen(kAssignmentsPart + 1, nullptr);
  // `write` and `path` are passed as callables so that a reused part costs neither a Json tree nor
  // a path text.
  auto part = [&](std::size_t index, bool same, auto&& write, auto&& path, unsigned level) -> lib::Result<void> {
    if (reuse && same) {
      chosen[index] = &previous->parts.texts[index];
      return {};
    }
    chosen[index] = &made.texts[index];
    std::optional<Json> value = write();
    // The entry stays empty, which marks a member the design leaves out; the caller then writes no
    // key for it.
    if (!value) return {};
    auto text = finite_pretty(*value, path(), level);
    if (!text) return std::unexpected(text.error());
    made.texts[index] = std::move(*text);
    return {};
  };

  std::string out = "{";
  bool first = true;
  // No search for non-finite numbers is needed here, since these values are an integer, texts or
  // null.
  const auto small = [&](std::string_view key, const Json& value) {
    open_member(out, first, 0, key);
    pj::append_pretty(out, value, 1);
  };
  small("schema_version", Json(design.schema_version));
  small("id", Json(design.id));
  small("name", Json(design.name));
  small("description", design.description ? Json(*design.description) : Json(nullptr));

  const GlobalDesignValues& global = design.global;
  open_member(out, first, 0, "global");
  out.push_back('{');
  bool first_in_global = true;
  std::vector<std::string_view> written;
  for (std::size_t i = 0; i < kGlobalMembers.size(); ++i) {
    const GlobalMember& m = kGlobalMembers[i];
    const bool same = reuse && m.same(global, previous->design.global);
    if (auto ok = part(
            i, same, [&] { return m.write(global); }, [&] { return fmt::format("global.{}", m.key); }, 2);
        !ok)
      return std::unexpected(ok.error());
    // Has to come before open_member, which would already have put out the comma and the key.
    if (!*chosen[i]) continue;
    open_member(out, first_in_global, 1, m.key);
    out.append(**chosen[i]);
    // Collects the members really written, not the whole table, so an extra named like an omitted
    // member is still put out, just as append_extra does for the tree.
    written.push_back(m.key);
  }
  if (auto ok = write_extra(out, first_in_global, 1, global.extra, written, "global"); !ok)
    return std::unexpected(ok.error());
  close_object(out, 1);

  // The assignments form a single part: a change to one terminal renders the whole list again.
  const bool same_assignments = reuse && design.terminal_assignments == previous->design.terminal_assignments;
  auto assignments = [&]() -> std::optional<Json> {
    Json list = Json::array();
    for (const TerminalAssignment& a : design.terminal_assignments) list.push_back(to_json(a));
    return list;
  };
  if (auto ok = part(
          kAssignmentsPart, same_assignments, assignments, [] { return std::string("terminal_assignments"); }, 1);
      !ok)
    return std::unexpected(ok.error());
  open_member(out, first, 0, "terminal_assignments");
  // The lambda above returns a list even when there are no assignments, so a freshly made text is
  // present here; a reused parts list must hold one too.
  out.append(**chosen[kAssignmentsPart]);

  // Not kept as a part, so this small object is rendered and checked on each call.
  auto fallbacks = finite_pretty(to_json(design.capability_fallbacks), "capability_fallbacks", 1);
  if (!fallbacks) return std::unexpected(fallbacks.error());
  open_member(out, first, 0, "capability_fallbacks");
  out.append(*fallbacks);
  static const std::vector<std::string_view> kTopMembers = {
      "schema_version", "id", "name", "description", "global", "terminal_assignments", "capability_fallbacks"};
  if (auto ok = write_extra(out, first, 0, design.extra, kTopMembers, ""); !ok) return std::unexpected(ok.error());
  close_object(out, 0);
  // Reached only on success, so a refusal leaves the caller's `parts` as it was. Reused texts are
  // copied in, which makes the set complete and fit to serve as `previous` for the next write.
  if (parts != nullptr) {
    for (std::size_t i = 0; i < made.texts.size(); ++i)
      if (chosen[i] != &made.texts[i]) made.texts[i] = *chosen[i];
    *parts = std::move(made);
  }
  return out;
}

// Writes the design as a value nested `level` deep. The text is finished before `sink` is touched,
// so a refused design leaves the sink unchanged.
lib::Result<void> write_design_json(const DesignModel& design, std::string& sink, unsigned level) {
  auto written = write_design_text(design);
  if (!written) return std::unexpected(written.error());
  std::string& text = *written;
  if (level == 0) {
    if (sink.empty())
      sink = std::move(text);  // a whole design file: no copy of it
    else
      sink.append(text);
    return {};
  }
  // Strings never hold a raw line feed (it is escaped), so every one in the text starts a line.
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  // The first line gets no indentation because it continues the line the sink already ends with.
  // At level 1 a line that began with two spaces begins with four.
  for (char c : text) {
    sink.push_back(c);
    if (c == '\n') sink.append(indent);
  }
  return {};
}

// Has no way to report an error, so a caller who needs to know about numbers that are not finite
// asks find_non_finite_member.
std::string write_design_compact(const DesignModel& design) { return pj::write_compact(to_json(design)); }

// ---- reading -----------------------------------------------------------------------------
Read<FallbackPolicy> read_fallback_policy(const Json& v) { return model::read_enum<FallbackPolicy>(v); }

Read<CapabilityFallbacks> read_capability_fallbacks(const Json& v) {
  return model::read_record(v, "CapabilityFallbacks", kFallbackFields);
}

// Uses the plain record reader: unrecognised members are not kept for the next write, unlike those
// of the assignment around it.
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

// Expects a version other than the supported one. Zero is reported as invalid input, any other
// number as an unsupported version.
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
  // A missing version or one that is not an integer passes here and is left to the record reader,
  // where the member is required.
  if (version == nullptr || !version->is_number_integer()) return {};
  // Negative numbers are left to the reader too. Converted to unsigned, -1 would turn into
  // 18446744073709551615 and be reported as a newer version.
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
  // Checked on the raw JSON before the record is read: a design of a newer format may not fit the
  // tables, and the user should then see the version message, not a complaint about some member.
  if (auto ok = check_design_schema_version(*value); !ok) return std::unexpected(ok.error());
  auto design = read_design_model(*value);
  if (!design) {
    // Relies on the wording of the reader's error. An enum value this build does not know is taken
    // as a sign of a newer design; if that wording changed, such designs would be reported as
    // plain parse errors.
    if (design.error().find("unknown variant") != std::string::npos)
      return std::unexpected(lib::AppError::unsupported_version(
          fmt::format(fmt::runtime(lib::lang_text("Das Design in {} nutzt eine Funktion aus einer neueren Zarnwick-Version: {}",
                                                  "Design in {} uses a feature from a newer Zarnwick version: {}")),
                      path, design.error())));
    return std::unexpected(failed_to_parse(design.error()));
  }
  // The raw check lets some values through, so the version actually read is compared again. Every
  // design returned from here carries kDesignSchemaVersion.
  if (design->schema_version != kDesignSchemaVersion)
    return std::unexpected(schema_version_refusal(design->schema_version));
  // The reader's result carries a text as its error and this function's an AppError, so the model
  // itself is moved out instead of returning `design`.
  return std::move(*design);
}

}  // namespace zarnwick::design::document
