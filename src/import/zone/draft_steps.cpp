/*
 * Holds what the zone commands have in common: the refusal for an unknown zone, the clearing of a
 * zone's markers and the final save. Changes are made in the caller's draft in memory, and only
 * the last step stores them.
 */
#include "import/zone/draft_steps.hpp"

#include <fmt/format.h>

#include "design/store/draft.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::import::zone {
namespace markers = workbench::live::markers;

namespace {

constexpr std::string_view kLogoMarkers[] = {
    markers::kLogoDistro,     markers::kLogoDistroAuto, markers::kLogoGradientTo,
    markers::kLogoStyle,      markers::kLogoColor,      markers::kLogoColorAuto,
};
constexpr std::string_view kSysinfoMarkers[] = {
    markers::kSysinfoStyle,    markers::kSysinfoColor,     markers::kSysinfoValueColor, markers::kItemKeyColors,
    markers::kItemValueColors, markers::kSysinfoIcons,     markers::kItemIcons,         markers::kTreePrefixesSet,
    markers::kGroupBoxSet,     markers::kAlignValuesSet,   markers::kShowTempsSet,      markers::kBarTrafficLightSet,
};

}  // namespace

std::string unknown_zone_message(std::string_view zone) { return fmt::format("Unbekannter Bereich: {}", zone); }

void remove_zone_draft_keys(design::document::ExtraMap& extra, std::string_view zone) {
  // Erasing a key that is not there does nothing, so a draft with only some of the markers needs
  // no check first.
  auto erase_all = [&](std::span<const std::string_view> keys) {
    for (std::string_view key : keys) extra.erase(std::string(key));
  };
  if (zone == "logo") erase_all(kLogoMarkers);
  if (zone == "sysinfo") erase_all(kSysinfoMarkers);
}

lib::Result<void> store_zone_draft(design::document::DesignModel& draft, const std::string& terminal) {
  // The draft passed in is changed before the save, so after a failed save it already names the
  // terminal and must not be taken for the stored state.
  draft.extra[std::string(markers::kTargetTerminal)] = terminal;
  draft.extra.erase(std::string(markers::kApplyAll));
  return design::store::save_draft(draft);
}

}  // namespace zarnwick::import::zone
