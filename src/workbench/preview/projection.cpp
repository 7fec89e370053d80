#include "workbench/preview/projection.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "design/store/draft.hpp"
#include "lib/app_error.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::preview {
namespace {

using design::model::LayoutItem;
using design::model::StarshipLayout;
namespace markers = workbench::live::markers;

bool is_character(const LayoutItem& item) { return item.module == workbench::live::kCharacterModule; }

const LayoutItem* first_item(const workbench::live::Lines& lines, auto&& pred) {
  for (const auto& line : lines)
    for (const LayoutItem& item : line)
      if (pred(item)) return &item;
  return nullptr;
}

// Two or more lines, the last holding the character segment alone.
bool has_character_line_shape(const StarshipLayout& layout) {
  return layout.lines.size() >= 2 && layout.lines.back().size() == 1 && is_character(layout.lines.back().front());
}

}  // namespace

std::expected<std::optional<StarshipLayout>, std::string> project_design_into_draft(
    const design::document::DesignModel& design) {
  auto current = design::store::current_draft();
  if (!current) return std::unexpected(lib::describe_app_error(current.error()));
  std::optional<StarshipLayout> base;
  if (*current && (*current)->global.prompt.layout) base = std::move((*current)->global.prompt.layout);

  const auto& theirs = design.global.prompt.layout;
  if (!theirs) return base;
  const std::vector<std::string> blocks = workbench::live::prompt_blocks_from_modules(theirs->lines).block_ids;
  if (blocks.empty()) return base;

  if (!base) {
    auto live = workbench::live::read_live_starship_prompt();
    if (!live) return std::unexpected(std::move(live.error()));
    base = std::move(live->layout);
  }
  // The same blocks in the same order keep the layout as it is: its order, the modules the user
  // turned off and its own format stay (a rebuild would fill a turned-off module's place).
  StarshipLayout out;
  const bool kept = base && workbench::live::prompt_blocks_from_modules(base->lines).block_ids == blocks;
  if (kept) {
    out = std::move(*base);
    // As a rebuild leaves it: the line is the design's now, and bare foreign modules keep
    // starship's own look.
    out.format_policy = design::model::MergePolicy::Replace;
    for (auto& line : out.lines)
      for (LayoutItem& item : line)
        if (!workbench::live::is_editor_item(item) && workbench::live::is_bare(item)) item.keep_native = true;
  } else {
    auto built = workbench::live::build_prompt_layout(base, blocks);
    if (!built) return std::unexpected(std::move(built.error()));
    out = std::move(*built);
  }

  // The blocks look as the design styled them.
  for (auto& line : out.lines)
    for (LayoutItem& item : line) {
      if (!workbench::live::prompt_block_for_module(item.module)) continue;
      const LayoutItem* styled = first_item(theirs->lines, [&](const LayoutItem& t) { return t.module == item.module; });
      if (!styled) continue;
      const bool enabled = kept ? item.enabled : true;  // a module the user turned off stays off
      item = *styled;
      item.enabled = enabled;
    }

  // The design's character segment, when it is its own rather than starship's native one.
  if (const LayoutItem* character = first_item(theirs->lines, is_character);
      character && (!character->keep_native || markers::flag(design.extra, markers::kPromptSymbolEdited))) {
    bool replaced = false;
    for (auto& line : out.lines)
      for (LayoutItem& item : line)
        if (is_character(item)) {
          item = *character;
          replaced = true;
        }
    if (!replaced && !out.lines.empty()) out.lines.back().push_back(*character);
  }

  // The input symbol on a line of its own exactly when the design has it so.
  const bool design_shape = has_character_line_shape(*theirs);
  if (design_shape != has_character_line_shape(out)) {
    std::vector<LayoutItem> joined;
    for (auto& line : out.lines) std::move(line.begin(), line.end(), std::back_inserter(joined));
    const auto at = std::find_if(joined.begin(), joined.end(), is_character);
    if (at == joined.end()) {
      out.lines = {std::move(joined)};
    } else {
      LayoutItem character = std::move(*at);
      joined.erase(at);
      if (design_shape) {
        out.lines = {std::move(joined), {std::move(character)}};
      } else {
        joined.push_back(std::move(character));
        out.lines = {std::move(joined)};
      }
    }
  }

  out.separator = theirs->separator;
  out.padding = theirs->padding;
  out.success_symbol = theirs->success_symbol;
  out.error_symbol = theirs->error_symbol;
  out.short_dir = theirs->short_dir;
  out.right_prompt = theirs->right_prompt;
  workbench::live::apply_prompt_edit_markers(out.lines, design.extra);
  return out;
}

}  // namespace zarnwick::workbench::preview
