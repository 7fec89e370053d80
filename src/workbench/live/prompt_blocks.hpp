#pragma once
// The prompt zone's six blocks and the step between a list of block ids and a starship layout:
// building a layout from block ids while keeping what the existing layout holds that the
// editor does not show, reading block ids, foreign modules and segment colours back, and
// fetching the layout a prompt command works on.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/document/document.hpp"
#include "design/model/prompt.hpp"

namespace zarnwick::workbench::live {

using design::model::LayoutItem;
using design::model::StarshipLayout;
using Lines = std::vector<std::vector<LayoutItem>>;

// The starship module of "character", starship's own input symbol.
inline constexpr std::string_view kCharacterModule = "character";

// The block of a module and the module of a block (exact byte comparison); nothing when the
// six-row table has none: user/username, dir/directory, git/git_branch, time, status, rust.
std::optional<std::string_view> prompt_block_for_module(std::string_view module);
std::optional<std::string_view> prompt_module_for_block(std::string_view block);

// A layout for the block ids (unknown ones dropped, repeats ignored) over the existing layout
// or none. Fails only when the result does not validate: "Invalid prompt layout: {}" /
// "Prompt-Layout ungültig: {}" with the error findings joined by "; ".
std::expected<StarshipLayout, std::string> build_prompt_layout(const std::optional<StarshipLayout>& existing,
                                                               const std::vector<std::string>& block_ids);

// An item of one of the six blocks (the others are foreign), and one that sets nothing but its
// module.
bool is_editor_item(const LayoutItem& item);
bool is_bare(const LayoutItem& item);

struct PromptBlocks {
  std::vector<std::string> block_ids;          // enabled editor items, first appearance
  std::vector<std::string> protected_modules;  // other modules but "character", enabled or not
  bool operator==(const PromptBlocks&) const = default;
};
PromptBlocks prompt_blocks_from_modules(const Lines& lines);

// Block id to "#rrggbb": the background of a filled layout's editor item, the foreground of an
// unfilled one's (the other when that one is absent); only explicit colours; the first item of
// a block wins. Sorted by block id.
std::map<std::string, std::string> prompt_segment_colors(const StarshipLayout& layout);

// When the draft's marker map sets "v2_prompt_symbol_edited" or "v2_prompt_accent_edited" to
// true, the character items stop keeping starship's native look.
void apply_prompt_edit_markers(Lines& lines, const design::document::ExtraMap& markers);

// The draft's layout, else the live one (which may be none); the live reader's failure text.
std::expected<std::optional<StarshipLayout>, std::string> draft_prompt_or_live(const design::document::DesignModel& draft);
// draft_prompt_or_live, with a layout without any item filled from the default blocks
// user, dir, git.
std::expected<StarshipLayout, std::string> draft_prompt_layout_or_default(const design::document::DesignModel& draft);

// The character items stop keeping the native look; a layout without one gets one at the end
// (its format policy unchanged).
void take_over_character_item(StarshipLayout& layout);

}  // namespace zarnwick::workbench::live
