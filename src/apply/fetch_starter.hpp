#pragma once
// The starter ~/.local/bin/zarnwick-fetch through which shells and the animation player reach
// the fetch wrapper, and its marker. A starter the system did not write is never replaced.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/records.hpp"
#include "design/document/document.hpp"

namespace zarnwick::apply {

inline constexpr std::string_view kFetchStarterMarkerContent = "managed-by-zarnwick\n";
std::string fetch_starter_marker_content();

// True when something is at the starter path that the system must not overwrite.
bool is_foreign_fetch_starter(const std::filesystem::path& starter, const std::filesystem::path& marker);

// The seven-line POSIX script starting `program_path --fetch-wrap`, falling back to fastfetch;
// nothing for a path that is not UTF-8, empty, relative or holds a control character.
std::optional<std::string> render_fetch_starter_script(std::string_view program_path);

// Where the starter's content can come from: the running program and $APPIMAGE.
struct FetchStarterSources {
  lib::Result<std::filesystem::path> program;
  std::optional<std::string> appimage;
};
FetchStarterSources running_fetch_starter_sources();

// May append the component "zarnwick_fetch"; fails only without a home folder.
lib::Result<void> plan_fetch_starter(const design::document::DesignModel& draft, std::vector<PlannedComponent>& plan);
lib::Result<void> plan_fetch_starter(const design::document::DesignModel& draft, std::vector<PlannedComponent>& plan,
                                     const FetchStarterSources& sources);

}  // namespace zarnwick::apply
