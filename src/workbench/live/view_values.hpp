#pragma once
// Parts of a design turned into the values the live/draft view and the design summary report,
// and the comparisons of a draft value with the live one. Pure and infallible.
#include <optional>
#include <string>
#include <vector>

#include "design/model/color.hpp"
#include "design/model/terminal_look.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::workbench::live {

using design::model::ColorRef;
using design::model::RoleMap;

// "#rrggbb" of the role's own colour in the map, or nothing.
std::optional<std::string> role_hex_of_map(const RoleMap& roles, design::model::PaletteRole role);

// The sixteen ANSI roles as "#rrggbb" in role order when every one is set in the map; else
// empty (derived or default colours never count).
std::vector<std::string> draft_ansi_hex_list(const RoleMap& roles);

struct BackgroundImageView {
  std::optional<std::string> path;
  std::string fit;
  float visibility = 0;
  std::string position;
  bool linear = false;
  bool tint_gaps = false;
  std::string flip;
  bool operator==(const BackgroundImageView&) const = default;
};
BackgroundImageView background_image_view(const design::model::BackgroundImageModel& image);
// Members in the order above; an unset path is null.
platform::json::Json to_json(const BackgroundImageView& view);

// Whether the draft's image differs from the live one: visibilities count as different from
// 0.005 on (taken in 32-bit arithmetic), paths byte for byte.
bool background_images_differ(const std::optional<design::model::BackgroundImageModel>& live,
                              const std::optional<design::model::BackgroundImageModel>& draft);

// Whether a live colour text shows the draft's logo colour: no live text matches anything; a
// draft colour that is not explicit RGB never matches; else "#rrggbb" ignoring ASCII case.
bool live_color_matches(const std::optional<std::string>& live, const std::optional<ColorRef>& draft);

// Whether a live custom logo and the draft's (custom) fetch logo give the same logo text and
// colours through fastfetch's coloured literal logo; a failed rendering is never equal.
bool custom_logos_render_equal(const std::optional<design::sysinfo::FetchLogoCustom>& live,
                               const design::sysinfo::FetchLogo& draft);

}  // namespace zarnwick::workbench::live
