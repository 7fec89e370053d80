#pragma once
// Foot: the managed file zarnwick.ini beside foot.ini, included from a "[main]" section of its
// own appended to foot.ini, and the reader of what both files set today.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"

namespace zarnwick::adapters::foot {

inline constexpr std::string_view kManagedHeader =
    "# Managed by Zarnwick. foot.ini only includes this file; your own settings stay there.";

// Whether the version text names a Foot older than 1.24 (no or an unreadable version: no).
bool foot_is_older_than_1_24(const std::optional<std::string>& version);
// Whether the line is "include=<path_text>" (spaces round both parts allowed).
bool is_include_line(std::string_view line, std::string_view path_text);
// foot.ini's text with the include section appended (unchanged when it already includes).
std::string foot_main_with_include(std::string_view text, std::string_view path_text);
// foot.ini's text without the include lines and the "[main]" sections that only carried them.
std::string foot_main_without_include(std::string_view text, std::string_view path_text);

Issues foot_validate_request(const TerminalApplyRequest& request);
std::string foot_managed_text(const TerminalApplyRequest& request, bool older_than_1_24);
Result<PlannedComponent> foot_render_managed(const FootAdapterData& data, const TerminalApplyRequest& request);

TerminalApplyRequest foot_parse_settings(std::string_view text);
Result<std::optional<TerminalApplyRequest>> foot_read_current(const Path& folder);
Result<std::vector<lib::SavedPath>> foot_removal_changes(const RemovalContext& ctx);

}  // namespace zarnwick::adapters::foot
