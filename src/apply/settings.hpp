#pragma once
// What of a design a terminal takes on this machine, and the planner's small helpers: the owner
// check of planned files, the first sub-folder, the logo path of older designs, colour text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/records.hpp"
#include "design/document/document.hpp"
#include "lib/paths.hpp"

namespace zarnwick::apply {

using design::document::DesignModel;

// True when the capability is available; otherwise appends the not-available note.
bool require_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id, std::string_view field,
                        bool flag, Notes& notes);

// The live request completed from the design's values the terminal can take; each dropped value
// leaves a note. Never fails.
TerminalApplyRequest resolve_terminal_settings(const DesignModel& design, std::string_view terminal_id,
                                               TerminalApplyRequest live, const std::vector<FeatureSupport>& capabilities,
                                               Notes& notes);

// adapters::check_file_owner on every written path of the plan, each replaced by the path it returns.
lib::Result<void> check_planned_file_owners(std::vector<PlannedComponent>& components);

// The first entry of the folder that is itself a folder (not following links).
std::optional<std::filesystem::path> first_subdirectory_entry(const std::filesystem::path& folder);

// The logo path an image logo is read from (the draft commands use it too).
using lib::resolve_logo_source;

// "#rrggbb", lower case.
std::string format_rgb_hex(const design::model::ColorRgb& color);

}  // namespace zarnwick::apply
