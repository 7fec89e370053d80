#pragma once
// What an imported design needs and this machine may lack: starship, fastfetch or matugen, its
// font, Nerd Font symbols, start-up scripts its start files call, and the start-file commands
// that animate or force a fetch logo. Reads the design, the snapshot and the source's start
// files; changes, installs and runs nothing. Used by the import preview of foreign packages.
#include <optional>
#include <vector>

#include "design/document/document.hpp"
#include "import/source.hpp"
#include "packages/install_hint.hpp"
#include "system/system_info.hpp"

namespace zarnwick::import::blocks {

using packages::BuildingBlockKind;
using packages::MissingBuildingBlock;

// Never fails: whatever cannot be read only leaves its blocks out. Without a source record the
// user's own folders are inspected. Texts follow the language of the moment.
std::vector<MissingBuildingBlock> list_import_building_blocks(const design::document::DesignModel& design,
                                                              const system::SystemInfo& snapshot,
                                                              const std::optional<ImportSourcePaths>& source = std::nullopt);

}  // namespace zarnwick::import::blocks
