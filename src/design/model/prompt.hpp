#pragma once
// The prompt section of a design and the built-in table of the starship modules the prompt
// editor offers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/color.hpp"

namespace zarnwick::design::model {

enum class PromptType : std::uint8_t { Starship, Native };
template <>
struct EnumNames<PromptType> {
  static constexpr std::array<std::string_view, 2> names = {"starship", "native"};
};

enum class PromptSeparator : std::uint8_t { None, PowerlineArrow, PowerlineArrowSpaced, Rounded, Slant, SlantSpaced };
template <>
struct EnumNames<PromptSeparator> {
  static constexpr std::array<std::string_view, 6> names = {
      "none", "powerline_arrow", "powerline_arrow_spaced", "rounded", "slant", "slant_spaced",
  };
};

enum class SegmentShow : std::uint8_t { Auto, Always };
template <>
struct EnumNames<SegmentShow> {
  static constexpr std::array<std::string_view, 2> names = {"auto", "always"};
};

// Also the system-information layout's modules policy.
enum class MergePolicy : std::uint8_t { Preserve, Replace };
template <>
struct EnumNames<MergePolicy> {
  static constexpr std::array<std::string_view, 2> names = {"preserve", "replace"};
};

struct LayoutItem {
  std::string module;
  bool enabled = true;
  std::optional<std::string> symbol;
  std::optional<ColorValue> fg;
  std::optional<ColorValue> bg;
  bool bold = false;
  bool keep_native = false;
  std::optional<SegmentShow> show;           // left out when unset
  std::optional<std::uint32_t> min_seconds;  // left out when unset
  bool operator==(const LayoutItem&) const = default;
};

struct StarshipLayout {
  std::vector<std::vector<LayoutItem>> lines;
  PromptSeparator separator = PromptSeparator::None;
  std::uint8_t padding = 0;
  std::optional<std::string> success_symbol;
  std::optional<std::string> error_symbol;
  MergePolicy format_policy = MergePolicy::Preserve;
  bool short_dir = false;
  std::optional<std::string> right_prompt;
  bool operator==(const StarshipLayout&) const = default;
};

struct PromptModel {
  PromptType prompt_type = PromptType::Starship;
  std::optional<std::string> preset;
  std::vector<std::string> modules;
  std::optional<bool> transient;
  std::optional<bool> add_newline;
  std::optional<StarshipLayout> layout;  // left out when unset
  bool operator==(const PromptModel&) const = default;
};

// ---- JSON ------------------------------------------------------------------------------
Json to_json(const LayoutItem& item);
Json to_json(const StarshipLayout& layout);
Json to_json(const PromptModel& prompt);
// A layout alone in the compact form, for replies that carry one.
std::string prompt_layout_to_value(const StarshipLayout& layout);

Read<LayoutItem> read_layout_item(const Json& v);
Read<StarshipLayout> read_starship_layout(const Json& v);
Read<PromptModel> read_prompt_model(const Json& v);

// ---- module table ----------------------------------------------------------------------
struct PromptModuleSpec {
  std::string_view id;
  std::string_view value_template;
  std::array<std::string_view, 2> style_key_slots;
  std::size_t style_key_count;
  ColorRgb default_fg;
  ColorRgb default_bg;
  bool off_by_default;  // starship ships it disabled; the generator enables it

  constexpr std::span<const std::string_view> style_keys() const { return {style_key_slots.data(), style_key_count}; }
};

// The seventeen rows in table order.
std::span<const PromptModuleSpec> prompt_module_table();
// Exact byte comparison; nullptr when no row has this id.
const PromptModuleSpec* prompt_catalog_find_module(std::string_view id);

struct ModuleVisibility {
  enum class Kind : std::uint8_t { None, Toggle, DurationThreshold };
  Kind kind = Kind::None;
  std::string_view key;       // Toggle: the module's starship key
  bool value_for_always = false;  // Toggle: the key's value under which the segment always shows
  bool operator==(const ModuleVisibility&) const = default;
};

ModuleVisibility prompt_module_visibility_defaults(std::string_view id);

}  // namespace zarnwick::design::model
