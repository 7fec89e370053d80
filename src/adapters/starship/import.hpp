#pragma once
// An existing starship.toml (or a preset's text) read back into a prompt layout, with a report
// of what was taken over, what stays starship's own and what has no place in the layout.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/prompt.hpp"
#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::starship {

struct UnmappedEntry {
  std::string kind;  // too_many_lines, unknown_module, all, text, spacing
  std::string detail;
  bool operator==(const UnmappedEntry&) const = default;
};

struct StarshipImportReport {
  bool format_present = false;
  bool format_fully_mapped = false;
  std::vector<std::string> imported_modules;
  std::vector<std::string> kept_native;
  std::vector<UnmappedEntry> unmapped;
  std::vector<std::string> other_tables;
  std::vector<std::string> protected_modules;
  bool operator==(const StarshipImportReport&) const = default;
};

struct StarshipImport {
  design::model::StarshipLayout layout;
  StarshipImportReport report;
  std::optional<bool> add_newline;
};

struct StarshipStyle {
  std::optional<design::model::ColorRgb> fg;
  std::optional<design::model::ColorRgb> bg;
  bool bold = false;
  bool operator==(const StarshipStyle&) const = default;
};

// What stands for starship's `$all` (and for a file without `format`): the modules it shows, or
// nothing, for a prompt built from the modules a file names.
enum class AllModules { Shown, Left };

// Fails only on text that is not TOML.
lib::Result<StarshipImport> import_starship_toml(std::string_view text, AllModules all = AllModules::Shown);
// Nothing when the style uses anything but bold, fg:#rrggbb, bg:#rrggbb and #rrggbb.
std::optional<StarshipStyle> parse_starship_style(std::string_view style);
// Exactly "#" and six hexadecimal digits.
std::optional<design::model::ColorRgb> parse_style_hex_color(std::string_view text);

platform::json::Json to_json(const StarshipImportReport& report);

// A module `format` of the shape the generator writes ("[" padding value padding "]($style)"),
// which the import reads back into the item's symbol and the layout's padding.
bool is_generated_module_format(std::string_view format, const design::model::PromptModuleSpec& row);

// The right prompt as this system writes it: `right_format` exactly "$" and one of the modules
// it offers there (time, cmd_duration, status), that module running: an off-by-default module
// with its own `disabled = false`, any other not disabled. Any other `right_format` is the
// user's own, kept and never taken for the design's right prompt.
std::optional<std::string> generated_right_prompt(const platform::toml::Value& root);

}  // namespace zarnwick::adapters::starship
