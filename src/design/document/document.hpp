#pragma once
// The design document: its top-level members, the global section, the per-terminal
// assignments and the capability fallbacks; the empty design; the pretty (stored) and compact
// (reply) JSON forms; reading with unrecognised members kept at the document, in the global
// section and in each assignment.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/logo/logo.hpp"
#include "design/model/color.hpp"
#include "design/model/prompt.hpp"
#include "design/model/record_json.hpp"
#include "design/model/terminal_look.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::design::document {

using model::Json;
using model::Read;

// Unrecognised members, kept unchanged and written back in ascending byte order of their keys.
using ExtraMap = std::map<std::string, Json>;

enum class FallbackPolicy : std::uint8_t { Skip, WarnAndSkip };

struct CapabilityFallbacks {
  FallbackPolicy cursor_trail = FallbackPolicy::Skip;
  FallbackPolicy custom_shader = FallbackPolicy::Skip;
  FallbackPolicy background_blur = FallbackPolicy::Skip;
  FallbackPolicy transparency = FallbackPolicy::Skip;
  bool operator==(const CapabilityFallbacks&) const = default;
};

// Values for one terminal; unset ones leave the global value in force.
struct TerminalOverrides {
  std::optional<model::SemanticColorPalette> palette;
  std::optional<model::FontModel> font;
  std::optional<model::CursorModel> cursor;
  std::optional<model::TransparencyModel> transparency;
  std::optional<model::EffectModel> effects;
  std::optional<model::WindowPadding> padding;  // pixels, horizontal then vertical
  bool operator==(const TerminalOverrides&) const = default;
};

struct TerminalAssignment {
  std::string terminal_id;
  TerminalOverrides overrides;
  ExtraMap extra;
  bool operator==(const TerminalAssignment&) const = default;
};

struct GlobalDesignValues {
  model::SemanticColorPalette palette;
  model::FontModel font;
  model::CursorModel cursor;
  model::PromptModel prompt;
  sysinfo::FastfetchModel fastfetch;
  logo::LogoModel logo;
  logo::AnimationModel animation;
  model::EffectModel effects;
  model::TransparencyModel transparency;
  std::optional<model::SituationStyles> situation_styles;
  std::optional<model::BackgroundImageModel> background_image;
  std::optional<bool> hide_decorations;
  ExtraMap extra;
  bool operator==(const GlobalDesignValues&) const = default;
};

inline constexpr std::uint32_t kDesignSchemaVersion = 1;

struct DesignModel {
  std::uint32_t schema_version = kDesignSchemaVersion;
  std::string id;
  std::string name;
  std::optional<std::string> description;
  GlobalDesignValues global;
  std::vector<TerminalAssignment> terminal_assignments;
  CapabilityFallbacks capability_fallbacks;
  ExtraMap extra;  // the draft's "v2_" marker keys live here
  bool operator==(const DesignModel&) const = default;
};

// The empty design with copies of the two texts as id and name.
DesignModel new_empty_design(std::string_view id, std::string_view name);

// The overrides of the first assignment whose terminal id equals `terminal_id` byte for byte.
const TerminalOverrides* find_terminal_assignment(const std::vector<TerminalAssignment>& assignments,
                                                  std::string_view terminal_id);

// "#rrggbb" of a role in the global palette's own role map; nothing when it has no such role.
std::optional<std::string> palette_role_hex(const DesignModel& design, model::PaletteRole role);

// ---- JSON --------------------------------------------------------------------------------
Json to_json(FallbackPolicy v);
Json to_json(const CapabilityFallbacks& v);
Json to_json(const TerminalOverrides& v);
Json to_json(const TerminalAssignment& v);
Json to_json(const GlobalDesignValues& v);
// The document's members in writing order. A value that is not finite stays non-finite here
// (the JSON writer turns it into null); check it with find_non_finite_member before storing.
Json to_json(const DesignModel& v);

// The dotted path (list indexes in brackets) of the first number in the design that is not
// finite, such as "global.background_image.visibility"; nothing when every number is finite.
// Written as null, such a number makes the stored design unreadable or changes its meaning.
std::optional<std::string> find_non_finite_member(const DesignModel& design);

// Appends the pretty form (two-space indentation, no line feed at the end) to `sink`, its
// first line at the sink's current nesting `level` (0 for a design file). Refuses, as a
// validation failure naming the member, a design holding a number that is not finite, so
// that no stored design ever becomes unreadable; the sink is then left unchanged.
lib::Result<void> write_design_json(const DesignModel& design, std::string& sink, unsigned level = 0);

// The texts of a design's larger parts (each member of `global`, the list of terminal
// assignments) as they stand in its stored text; nothing for a member the design leaves out.
struct DesignTextParts {
  std::vector<std::optional<std::string>> texts;
};
// A design and the parts of the text write_design_text made of it.
struct PreviousDesignText {
  const DesignModel& design;
  const DesignTextParts& parts;
};
// The stored text of a design, as write_design_json makes it at level 0. With `previous`, a
// part whose value is equal in both designs is copied from the previous text instead of being
// written again, so that storing a design changed in one place costs that place; `parts`
// receives the parts of the new text.
lib::Result<std::string> write_design_text(const DesignModel& design, const PreviousDesignText* previous = nullptr,
                                           DesignTextParts* parts = nullptr);

// The compact form for command replies: the same members without white space.
std::string write_design_compact(const DesignModel& design);

Read<FallbackPolicy> read_fallback_policy(const Json& v);
Read<CapabilityFallbacks> read_capability_fallbacks(const Json& v);
Read<TerminalOverrides> read_terminal_overrides(const Json& v);
Read<TerminalAssignment> read_terminal_assignment(const Json& v);
Read<GlobalDesignValues> read_global_design_values(const Json& v);
// Reads a parsed design; checks no value rule (schema version, id, ranges).
Read<DesignModel> read_design_model(const Json& v);

// ---- stored designs ----------------------------------------------------------------------
// Refuses a `schema_version` that is a non-negative integer other than 1 (0 as invalid, the
// rest as newer than supported); every other shape is left to the reader.
lib::Result<void> check_design_schema_version(const Json& value);

// Parses and reads the text of a stored design from `path` (the path only names it in
// messages). A reading error caused by an unknown enumeration name is reported as a design
// from a newer version.
lib::Result<DesignModel> parse_stored_design(std::string_view text, std::string_view path);

}  // namespace zarnwick::design::document

namespace zarnwick::design::model {
template <>
struct EnumNames<document::FallbackPolicy> {
  static constexpr std::array<std::string_view, 2> names = {"skip", "warn_and_skip"};
};
}  // namespace zarnwick::design::model
