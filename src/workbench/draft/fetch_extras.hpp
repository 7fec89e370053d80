#pragma once
// The two small system-information commands beside the zone save: the extra fastfetch options
// of the draft's layout, and the labels and icons of single lines.
#include <array>
#include <optional>
#include <string_view>

#include "design/document/document.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "commands/handler.hpp"

namespace zarnwick::workbench::draft {

inline constexpr std::array<std::string_view, 8> DEFAULT_FETCH_MODULES = {
    "os", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"};

// The draft's fetch layout, created when missing (a copy of the live layout, else an empty one;
// a created layout without lines gets the default lines). A layout the draft already has is
// never refilled: a user who hid every line keeps them hidden.
design::sysinfo::FetchLayout& ensure_draft_fetch_layout(design::document::DesignModel& draft,
                                                        const std::optional<design::sysinfo::FetchLayout>& live_layout);

// {extras}: the stored extra options (V2FastfetchExtrasDto).
commands::Outcome v2_save_draft_fastfetch_extras(const commands::Args& args);
// {itemLabels?, itemIcons?}: null on success.
commands::Outcome v2_save_draft_sysinfo_items(const commands::Args& args);

}  // namespace zarnwick::workbench::draft
