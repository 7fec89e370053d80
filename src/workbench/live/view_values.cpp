/*
 * Turns parts of a design into plain text and JSON values, and decides whether a draft value still
 * agrees with the live one. A background image passes through background_image_view before
 * to_json, so enum values are already text when the JSON is built. The comparisons treat a missing
 * side differently: a missing draft image is no difference, a missing live colour is a match, and
 * a missing live logo is unequal.
 */
#include "workbench/live/view_values.hpp"

#include <cmath>
#include <variant>

#include "adapters/fastfetch/generate.hpp"
#include "design/model/record_json.hpp"
#include "system/text/text.hpp"

namespace zarnwick::workbench::live {

using design::model::ColorRgb;
using design::model::enum_name;

std::optional<std::string> role_hex_of_map(const RoleMap& roles, design::model::PaletteRole role) {
  return design::model::role_hex(roles, role);
}

std::vector<std::string> draft_ansi_hex_list(const RoleMap& roles) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < 16; ++i) {
    auto hex = role_hex_of_map(roles, design::model::ansi_role(i));
    // One unset role discards what was gathered so far, so callers get sixteen entries or none,
    // never a shorter list.
    if (!hex) return {};
    out.push_back(std::move(*hex));
  }
  return out;
}

BackgroundImageView background_image_view(const design::model::BackgroundImageModel& image) {
  return BackgroundImageView{image.path,
                             std::string(enum_name(image.fit)),
                             image.visibility,
                             std::string(enum_name(image.position)),
                             image.linear,
                             image.tint_gaps,
                             std::string(enum_name(image.flip))};
}

platform::json::Json to_json(const BackgroundImageView& view) {
  platform::json::Json out = platform::json::Json::object();
  out["path"] = view.path ? platform::json::Json(*view.path) : platform::json::Json(nullptr);
  out["fit"] = view.fit;
  out["visibility"] = platform::json::f32(view.visibility);
  out["position"] = view.position;
  out["linear"] = view.linear;
  out["tint_gaps"] = view.tint_gaps;
  out["flip"] = view.flip;
  return out;
}

bool background_images_differ(const std::optional<design::model::BackgroundImageModel>& live,
                              const std::optional<design::model::BackgroundImageModel>& draft) {
  if (!draft) return false;
  // With no live image, a draft record without a path counts as equal, whatever its other
  // settings.
  if (!live) return draft->path.has_value();
  const float visibility_step = 0.005f;
  // The negated less-than makes a NaN visibility count as different, which a plain >= would miss.
  // 0.50 against 0.503 counts as equal, 0.50 against 0.51 as different.
  return live->path != draft->path || live->fit != draft->fit || live->position != draft->position ||
         live->flip != draft->flip || live->linear != draft->linear || live->tint_gaps != draft->tint_gaps ||
         !(std::fabs(live->visibility - draft->visibility) < visibility_step);
}

bool live_color_matches(const std::optional<std::string>& live, const std::optional<ColorRef>& draft) {
  if (!live) return true;
  const ColorRgb* rgb = draft ? std::get_if<ColorRgb>(&*draft) : nullptr;
  if (rgb == nullptr) return false;
  // Only the live text is lowered, so the match relies on format_hex writing lower-case digits.
  return design::model::format_hex(*rgb) == system::text::ascii_lower(*live);
}

bool custom_logos_render_equal(const std::optional<design::sysinfo::FetchLogoCustom>& live,
                               const design::sysinfo::FetchLogo& draft) {
  const auto* own = std::get_if<design::sysinfo::FetchLogoCustom>(&draft);
  if (own == nullptr || !live) return false;
  // The writer pads every line to the logo's width; blanks at a line's end draw nothing.
  const auto unpadded = [](std::vector<std::string> lines) {
    // On a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased; "ab  " gives 1 + 1 and keeps "ab".
    for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
  };
  auto a = adapters::fastfetch::build_logo_color_text(unpadded(live->lines), live->color, live->gradient_to,
                                                      live->line_colors);
  auto b = adapters::fastfetch::build_logo_color_text(unpadded(own->lines), own->color, own->gradient_to,
                                                      own->line_colors);
  if (!a || !b) return false;
  return a->source == b->source && a->colors == b->colors;
}

}  // namespace zarnwick::workbench::live
