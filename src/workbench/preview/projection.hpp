#pragma once
// A stored design's prompt rebuilt on top of the prompt the user has now, before the design
// becomes a terminal's draft or is compared with the live files: of the design's layout only
// its blocks, their styling, its character segment and the layout-wide settings carry over.
#include <expected>
#include <optional>
#include <string>

#include "design/document/document.hpp"
#include "design/model/prompt.hpp"

namespace zarnwick::workbench::preview {

// The layout the design is to carry as global.prompt.layout (nothing: none). Reads the current
// draft and, only when neither it nor the design gives a base, the live starship.toml; writes
// nothing and leaves the design alone. The failure text is the current draft's English display
// text, the live reader's text, or build_prompt_layout's bilingual one.
std::expected<std::optional<design::model::StarshipLayout>, std::string> project_design_into_draft(
    const design::document::DesignModel& design);

}  // namespace zarnwick::workbench::preview
