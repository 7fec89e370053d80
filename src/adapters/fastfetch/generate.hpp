#pragma once
// The edit primitives with which the configuration generator changes the user's config.jsonc.
// Each works on one object of the tree. A property whose value already equals the new one is
// left as it is, so its spelling and the comments beside it stay; new properties go last.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/logo/logo.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"
#include "logo_gen/text_logo.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The object under key: an existing object, or a new empty one appended when the key is
// missing. Nothing when the key holds another kind of value: the caller reports the key as
// skipped and leaves it alone.
jsonc::Node* object_at_key(jsonc::Node& object, std::string_view key);

// With a text: keeps a string that decodes to it, otherwise writes the string. Without: removes
// the property.
void set_or_remove_string(jsonc::Node& object, std::string_view key, std::optional<std::string_view> text);

// With a number: keeps a number that reads as the same unsigned integer, otherwise writes it.
// Without: removes the property.
void set_or_remove_number(jsonc::Node& object, std::string_view key, std::optional<std::uint64_t> number);

// Keeps a number that reads as the same signed 64-bit integer, otherwise writes it in decimal.
void set_integer(jsonc::Node& object, std::string_view key, std::int64_t number);

// True: the property becomes true. False: an existing true is removed; false, other values and
// a missing key stay.
void set_flag(jsonc::Node& object, std::string_view key, bool value);

// Removes the property at the end of the path through nested objects (nothing when a step is
// missing or not an object), then each parent left empty by that, up to but never the root.
// True when something was removed.
bool remove_key_path(jsonc::Node& root, std::span<const std::string_view> path);
bool remove_key_path(jsonc::Node& root, std::initializer_list<std::string_view> path);

// What the logo writer puts into the configuration's "logo" object.
struct FetchLogoSpinSettings {
  std::optional<std::int16_t> tilt;
  std::optional<std::uint8_t> speed_per_frame;
  std::optional<std::int16_t> angle;
  bool operator==(const FetchLogoSpinSettings&) const = default;
};
struct FetchLogoSettings {
  std::vector<std::pair<std::string, std::string>> colors;  // keys "1" to "9" in order
  std::optional<std::string> source;
  std::optional<std::string> type;
  bool data = false;  // the source is literal logo text
  std::optional<std::uint8_t> width;
  std::optional<FetchLogoSpinSettings> spin;
  bool operator==(const FetchLogoSettings&) const = default;
};

// Carries the logo zone's choice into the fetch layout (colour, padding that centres it against
// the information lines, position). Returns the lettered rendering in the generated mode.
std::optional<logo_gen::RenderedTextLogo> resolve_fetch_logo(design::sysinfo::FetchLayout& layout,
                                                             const design::logo::LogoModel& logo);

// fastfetch's coloured literal logo: "$N" switches to colour N of the map, "$" is doubled.
lib::Result<FetchLogoSettings> build_logo_color_text(const std::vector<std::string>& lines,
                                                     const std::optional<design::model::ColorRef>& color,
                                                     const std::optional<design::model::ColorRef>& gradient_to,
                                                     const std::vector<design::model::ColorRef>& line_colors);
// "#rrggbb" for rgb, a native text unchanged; a palette role is refused.
lib::Result<std::string> fetch_color_text(const design::model::ColorRef& color);
// Per channel a + (b - a) * t, halves away from zero, clamped; red in the lowest byte.
std::uint32_t mix_rgb(std::uint32_t a, std::uint32_t b, double t);

}  // namespace zarnwick::adapters::fastfetch
