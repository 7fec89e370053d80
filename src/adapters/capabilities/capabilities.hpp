#pragma once
// Which design features the system can deliver for a terminal and shell on this machine, and
// why not. Every check looks only at the system snapshot and the chosen ids: no file is read and
// no program started.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "system/system_info.hpp"

namespace zarnwick::adapters::capabilities {

struct Supported {
  bool operator==(const Supported&) const = default;
};
struct Unsupported {
  std::string reason;
  bool operator==(const Unsupported&) const = default;
};
// The feature needs an optional program that is not installed.
struct Requires {
  std::string program;
  bool operator==(const Requires&) const = default;
};
// Works in part, or the system cannot confirm that it works.
struct Partial {
  std::string reason;
  bool operator==(const Partial&) const = default;
};
using FeatureState = std::variant<Supported, Unsupported, Requires, Partial>;

struct CapabilitySelection {
  std::optional<std::string> terminal;
  std::optional<std::string> shell;
};

using FeatureCheck = FeatureState (*)(const system::SystemInfo& snapshot, const std::optional<std::string>& terminal,
                                      const std::optional<std::string>& shell);

struct CatalogEntry {
  std::string id;
  std::string description;  // in the interface language of the moment the catalogue was built
  FeatureCheck check = nullptr;
  std::uint8_t group = 0;
};

struct FeatureSupport {
  FeatureState state;
  std::string id;
  std::string description;
  std::uint8_t group = 0;
  bool operator==(const FeatureSupport&) const = default;
};

// The page form of one feature.
struct CapabilityStatus {
  std::string status;  // "supported", "partial" or "unsupported"
  std::optional<std::string> reason;
  bool operator==(const CapabilityStatus&) const = default;
};

// terminal_id and the 19 features the page shows, in this member order.
struct TerminalCapabilityReport {
  std::string terminal_id;
  CapabilityStatus font_custom;
  CapabilityStatus cursor_shape;
  CapabilityStatus cursor_blink;
  CapabilityStatus cursor_trail;
  CapabilityStatus prompt_starship;
  CapabilityStatus fastfetch_support;
  CapabilityStatus opacity_support;
  CapabilityStatus blur_support;
  CapabilityStatus cursor_color;
  CapabilityStatus custom_palette;
  CapabilityStatus padding;
  CapabilityStatus logo_image;
  CapabilityStatus background_image;
  CapabilityStatus background_image_position;
  CapabilityStatus background_image_scaling;
  CapabilityStatus background_image_flip;
  CapabilityStatus hide_decorations;
  CapabilityStatus font_line_height;
  CapabilityStatus font_letter_spacing;
  bool operator==(const TerminalCapabilityReport&) const = default;
};

// A report member: its JSON name, the feature it shows, and where it lives in the record.
struct ReportMember {
  std::string_view member;
  std::string_view feature_id;
  CapabilityStatus TerminalCapabilityReport::*field;
};
// The 19 members in report order (header-only, so writers of the report need no link here).
inline const std::vector<ReportMember>& report_members() {
  using R = TerminalCapabilityReport;
  static const std::vector<ReportMember> members = {
      {"font_custom", "font.custom", &R::font_custom},
      {"cursor_shape", "cursor.shape", &R::cursor_shape},
      {"cursor_blink", "cursor.blink", &R::cursor_blink},
      {"cursor_trail", "cursor.trail", &R::cursor_trail},
      {"prompt_starship", "prompt.starship", &R::prompt_starship},
      {"fastfetch_support", "sysinfo.fastfetch", &R::fastfetch_support},
      {"opacity_support", "window.transparency", &R::opacity_support},
      {"blur_support", "window.background_blur", &R::blur_support},
      {"cursor_color", "cursor.color", &R::cursor_color},
      {"custom_palette", "colors.custom_palette", &R::custom_palette},
      {"padding", "window.padding", &R::padding},
      {"logo_image", "logo.image", &R::logo_image},
      {"background_image", "window.background_image", &R::background_image},
      {"background_image_position", "window.background_image_position", &R::background_image_position},
      {"background_image_scaling", "window.background_image_scaling", &R::background_image_scaling},
      {"background_image_flip", "window.background_image_flip", &R::background_image_flip},
      {"hide_decorations", "window.hide_decorations", &R::hide_decorations},
      {"font_line_height", "font.line_height", &R::font_line_height},
      {"font_letter_spacing", "font.letter_spacing", &R::font_letter_spacing},
  };
  return members;
}


// The 28 features in catalogue order, descriptions in the interface language of this moment.
std::vector<CatalogEntry> capability_catalog();
std::vector<FeatureSupport> evaluate_capabilities(const std::vector<CatalogEntry>& catalog,
                                                  const system::SystemInfo& snapshot,
                                                  const CapabilitySelection& selection);
std::vector<FeatureSupport> terminal_capabilities(const system::SystemInfo& snapshot,
                                                  const CapabilitySelection& selection);
// The terminal and shell the checks look at: the chosen ones, else the first available (the
// active shell first). The checks judge these, the snapshot and the language alone.
std::pair<std::optional<std::string>, std::optional<std::string>> checked_components(
    const system::SystemInfo& snapshot, const CapabilitySelection& selection);
// The feature's page form; the id is compared byte for byte.
CapabilityStatus pick_feature_support(const std::vector<FeatureSupport>& list, std::string_view feature_id);
// The report's members filled from an evaluated list.
TerminalCapabilityReport build_capability_report(std::string terminal_id, const std::vector<FeatureSupport>& list);
// Every member "partial" with the could-not-be-determined text (for a failed report).
TerminalCapabilityReport undetermined_capability_report(std::string terminal_id);

// Tool ids compare with ASCII letters folded to lower case; other bytes exactly.
inline char ascii_fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool ascii_equal_folded(std::string_view a, std::string_view b);

// An entry with this id (ASCII case folded) that is available.
bool is_component_detected(const std::vector<system::DetectedComponent>& components, std::string_view id);
// The first entry with this id (ASCII case folded), available or not: a terminal of the
// snapshot's terminals, a program of its optional programs.
const system::DetectedComponent* find_detected_terminal(const std::vector<system::DetectedComponent>& components,
                                                        std::string_view id);
const system::DetectedComponent* find_detected_program(const std::vector<system::DetectedComponent>& components,
                                                       std::string_view id);

struct ParsedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  auto operator<=>(const ParsedVersion&) const = default;
};
// "v0.37" -> 0.37.0; nothing when the major piece has no leading digits or overflows.
std::optional<ParsedVersion> parse_terminal_version(std::string_view text);

}  // namespace zarnwick::adapters::capabilities
