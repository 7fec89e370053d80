#pragma once
// The steps both zone commands share around the zone's own change.
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "commands/handler.hpp"

namespace zarnwick::import::zone {

// "Unbekannter Bereich: {}": German only, in both interface languages.
std::string unknown_zone_message(std::string_view zone);

// Removes the six logo markers for "logo", the twelve system-information markers for
// "sysinfo"; any other zone changes nothing.
void remove_zone_draft_keys(design::document::ExtraMap& extra, std::string_view zone);

// Names the terminal, drops the apply-all choice and saves. A failed save is the AppError.
lib::Result<void> store_zone_draft(design::document::DesignModel& draft, const std::string& terminal);

}  // namespace zarnwick::import::zone
