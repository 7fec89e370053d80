#pragma once
// Whether the draft still holds something the live configuration does not show. One-sided:
// only what the draft sets counts, so a value the draft leaves unset never makes it dirty.
#include <optional>
#include <string>
#include <string_view>

#include "adapters/adapter.hpp"
#include "design/document/document.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {

using workbench::live::DesignSummary;

// Equal after trimming Unicode white space at both ends, ASCII letters without case.
bool texts_equal_ci(std::string_view a, std::string_view b);
// Draft set: the live map must be set, of the same size, and hold every draft key with a value
// equal under texts_equal_ci. An unset draft map never differs.
bool text_maps_differ_ci(const std::optional<workbench::live::TextMap>& live, const std::optional<workbench::live::TextMap>& draft);

// True as soon as one value the draft sets is not shown by the live summary.
bool design_summaries_differ(const DesignSummary& live, const DesignSummary& draft);

// The live twin of summarize_design for a terminal's own values; nothing without settings.
std::optional<DesignSummary> summarize_live_terminal(const std::optional<adapters::TerminalApplyRequest>& settings);

// The dirty flag of the font and cursor commands: the terminal's own values and the global
// prompt's segment list are read live, nothing else. Never fails: what cannot be read is unset.
bool terminal_draft_dirty(std::string_view terminal_id, const design::document::DesignModel& saved);

}  // namespace zarnwick::workbench::draft
