#pragma once
// The logo sources of the fetch zone that go beyond the style: a distribution logo by name or
// its small variant, the lettering of a generated logo, an image logo, per-line colours and a
// gradient; and the `logo` entry of the layout's cleared options.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/model/color.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::workbench::draft {

// Whether the draft (or, without a layout of its own, the live layout) shows a logo of its
// own rather than fastfetch's distribution logo.
bool draft_has_own_logo(const DesignModel& draft, const std::optional<design::sysinfo::FetchLayout>& live_layout);

// Sets or removes the distribution logo by name, or the small variant of the running
// distribution's logo. `current` is the logo the design shows before the save: a small
// built-in logo of that name there is kept as it is spelt, listed by fastfetch or not.
Checked<void> apply_distro_logo(DesignModel& draft, const std::optional<std::string>& logo_distro,
                                const std::optional<bool>& logo_small,
                                const std::optional<design::sysinfo::FetchLogo>& current = std::nullopt);

// remove: every occurrence goes; else the option is appended once when `had_own` is set.
void update_cleared_option(std::vector<design::sysinfo::ClearedFetchOption>& cleared,
                           design::sysinfo::ClearedFetchOption option, bool had_own, bool remove);

Checked<void> apply_lettered_logo(DesignModel& draft, std::string_view logo_style,
                                  const std::optional<std::string>& letters,
                                  const std::optional<std::string>& letter_style);

// `logo_type` is the checked, lower-cased protocol name.
Checked<design::sysinfo::FetchLogo> build_image_logo(const std::optional<design::sysinfo::FetchLogo>& previous,
                                                     const std::optional<std::string>& image_path,
                                                     const std::optional<std::uint8_t>& width,
                                                     const std::optional<std::string>& logo_type);

Checked<std::vector<design::model::ColorRgb>> parse_line_colors(const std::vector<std::string>& colors);

void apply_logo_gradient(DesignModel& draft, bool show_logo, std::string_view logo_style,
                         const std::optional<design::model::ColorRgb>& gradient);

}  // namespace zarnwick::workbench::draft
