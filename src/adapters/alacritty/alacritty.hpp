#pragma once
// Alacritty: the design merged key by key into the user's alacritty.toml (32 keys, everything
// else kept), reset to the original values when the integration is turned off.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::alacritty {

struct ManagedKey {
  std::vector<std::string> table;
  std::string_view key;
};
// The 32 keys the adapter owns, in reset order.
const std::vector<ManagedKey>& managed_keys();

// Alacritty before 0.13 reads only alacritty.yml; from 0.13 on only alacritty.toml.
enum class AlacrittyFileForm { Toml, Yaml, Unknown };
// Unknown without a readable version.
AlacrittyFileForm alacritty_file_form(const std::optional<std::string>& version);

// Nothing when neither alacritty.toml nor the legacy zarnwick.toml exists.
Result<std::optional<TerminalApplyRequest>> alacritty_read_current(const Path& folder);
// For YAML, alacritty.yml first; for an unknown form, alacritty.yml when no TOML file exists.
Result<std::optional<TerminalApplyRequest>> alacritty_read_current(const Path& folder, AlacrittyFileForm form);

// The value under `key` of the table at `table` (headers, dotted keys or inline tables).
std::optional<platform::toml::Value> toml_lookup(const platform::toml::Document& doc,
                                                 const std::vector<std::string>& table, std::string_view key);

// Cell height in pixels for line-height arithmetic: size × 1.3333334 × 1.25, or 20 without a
// positive finite size.
double cell_height_px(std::optional<float> font_size);
// Rounded to the nearest whole number, halves away from zero; not-a-number gives 0.
double round_half_away(double v);
// The font.offset.y written for a line height.
std::int64_t line_height_offset(std::uint16_t percent, std::optional<float> font_size);
// The line height alacritty shows for a requested one (whole pixels only).
std::uint16_t alacritty_effective_line_height(std::uint16_t percent, std::optional<float> font_size);
// The line height a font.offset.y stands for, when the percentage range can express it.
std::optional<std::uint16_t> line_height_from_offset(std::int64_t y, std::optional<float> font_size);

// alacritty.toml's text with the request's keys set (legacy imports removed), ending in "\n".
Result<std::string> alacritty_merge(std::string_view existing, const TerminalApplyRequest& request,
                                    const Path& file_for_messages);

// The same keys merged into alacritty.yml (every other line kept), ending in a line end.
Result<std::string> alacritty_yaml_merge(std::string_view existing, const TerminalApplyRequest& request,
                                         const Path& file_for_messages);

struct ResetResult {
  std::string text;
  bool empty = false;  // nothing but empty tables, arrays or inline tables remains
};
// The managed keys set back to their values in `original` (or removed, with the tables they
// leave empty, when the original has none).
Result<ResetResult> alacritty_reset_keys(std::string_view current, const std::optional<std::string>& original);
Result<ResetResult> alacritty_yaml_reset_keys(std::string_view current, const std::optional<std::string>& original);
// Legacy import entries removed without a recorded original; nothing when nothing changed.
std::optional<std::string> alacritty_clean_legacy_imports(std::string_view text);

Result<std::vector<lib::SavedPath>> alacritty_removal_changes(const RemovalContext& ctx);
// For YAML the keys of alacritty.yml are reset.
Result<std::vector<lib::SavedPath>> alacritty_removal_changes(const RemovalContext& ctx, AlacrittyFileForm form);

}  // namespace zarnwick::adapters::alacritty
