/*
 * Translates between the editor's block ids and starship layouts in both directions.
 * build_prompt_layout puts the wanted blocks into the places editor items held and leaves foreign
 * items in position; the reading functions extract ids, foreign modules and colours. The draft
 * functions pick the draft's layout, then the live one, then a default built by the same builder.
 * The last steps decide whether the character item keeps its native look.
 */
#include "workbench/live/prompt_blocks.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "design/validation/layout.hpp"
#include "lib/app_error.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::live {
namespace {

using design::model::ColorRgb;

// One row per block, searched in both directions, so ids and modules must each stay unique. The
// views returned by the lookups point at these literals and remain valid for the whole run.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kBlocks{{
    {"user", "username"},
    {"dir", "directory"},
    {"git", "git_branch"},
    {"time", "time"},
    {"status", "status"},
    {"rust", "rust"},
}};

LayoutItem new_item(std::string_view module) {
  LayoutItem item;
  item.module = std::string(module);
  return item;
}

}  // namespace

bool is_editor_item(const LayoutItem& item) { return prompt_block_for_module(item.module).has_value(); }

// Neither enabled nor keep_native counts as a setting here, so a disabled item with no styling is
// still bare.
bool is_bare(const LayoutItem& item) {
  return !item.symbol && !item.fg && !item.bg && !item.bold && !item.show && !item.min_seconds;
}

std::optional<std::string_view> prompt_block_for_module(std::string_view module) {
  for (const auto& [block, m] : kBlocks)
    if (m == module) return block;
  return std::nullopt;
}

std::optional<std::string_view> prompt_module_for_block(std::string_view block) {
  for (const auto& [b, module] : kBlocks)
    if (b == block) return module;
  return std::nullopt;
}

std::expected<StarshipLayout, std::string> build_prompt_layout(const std::optional<StarshipLayout>& existing,
                                                               const std::vector<std::string>& block_ids) {
  std::vector<std::string> wanted;
  // Translating before the duplicate check keeps the first position of a repeated id: git, dir,
  // git gives git_branch, directory.
  for (const std::string& id : block_ids)
    if (auto module = prompt_module_for_block(id))
      if (std::find(wanted.begin(), wanted.end(), *module) == wanted.end()) wanted.emplace_back(*module);

  StarshipLayout out;
  if (!existing) {
    out.lines.emplace_back();
    for (const std::string& module : wanted) out.lines[0].push_back(new_item(module));
    out.lines[0].push_back(new_item(kCharacterModule));
  } else {
    out = *existing;
    // Starting from a copy carries over the separator, symbols and other layout-wide settings;
    // just the policy and the lines change.
    out.format_policy = design::model::MergePolicy::Replace;
    if (out.lines.empty()) out.lines.emplace_back();

    // Editor items become slots; foreign items stay where they are.
    std::vector<std::vector<std::optional<LayoutItem>>> lines;
    // A slot is a line index and a position within that line. For username, hostname, directory,
    // character the slots are (0,0) and (0,2).
    std::vector<std::pair<std::size_t, std::size_t>> slots;
    std::vector<LayoutItem> pool;  // the first item of every editor module
    for (std::size_t li = 0; li < out.lines.size(); ++li) {
      auto& line = lines.emplace_back();
      for (const LayoutItem& item : out.lines[li]) {
        if (is_editor_item(item)) {
          slots.emplace_back(li, line.size());
          line.emplace_back(std::nullopt);
          // The pool saves an item's symbol, colours and rules before its place is emptied, so a
          // block that moves to another slot keeps its styling. Of duplicate modules the first one
          // supplies it.
          if (std::none_of(pool.begin(), pool.end(), [&](const LayoutItem& p) { return p.module == item.module; }))
            pool.push_back(item);
        } else {
          LayoutItem copy = item;
          // Bare foreign items are marked to keep starship's own look. This includes a bare
          // character item, whose mark apply_prompt_edit_markers or take_over_character_item can
          // clear again.
          if (is_bare(copy)) copy.keep_native = true;
          line.emplace_back(std::move(copy));
        }
      }
    }
    auto make = [&](const std::string& module) {
      auto it = std::find_if(pool.begin(), pool.end(), [&](const LayoutItem& p) { return p.module == module; });
      LayoutItem item = it != pool.end() ? *it : new_item(module);
      // A pooled item may have been disabled; asking for its block switches it on again.
      item.enabled = true;
      return item;
    };
    std::size_t k = 0;
    // Slots are filled in the requested order. With the slots (0,0) and (0,2) above, git alone
    // gives git_branch, hostname, character; the second slot stays empty and is dropped below.
    for (; k < wanted.size() && k < slots.size(); ++k) lines[slots[k].first][slots[k].second] = make(wanted[k]);
    if (k < wanted.size()) {
      std::vector<std::optional<LayoutItem>> rest;
      for (; k < wanted.size(); ++k) rest.emplace_back(make(wanted[k]));
      // Blocks left over mean every slot is filled. They go right after the last slot: git, dir,
      // user gives git_branch, hostname, directory, username, character. Inserting after the fill
      // loop keeps the recorded positions valid while they are used.
      if (!slots.empty()) {
        auto [li, index] = slots.back();
        lines[li].insert(lines[li].begin() + static_cast<std::ptrdiff_t>(index + 1), rest.begin(), rest.end());
      } else {
        auto& first = lines[0];
        // Without any slot the blocks go before the character item of the first line, or at its
        // end when that line has none.
        auto at = std::find_if(first.begin(), first.end(),
                               [](const std::optional<LayoutItem>& x) { return x && x->module == kCharacterModule; });
        first.insert(at, rest.begin(), rest.end());
      }
    }
    out.lines.clear();
    for (auto& line : lines) {
      std::vector<LayoutItem> kept;
      for (auto& item : line)
        if (item) kept.push_back(std::move(*item));
      // A line that held nothing but unused slots disappears, so removing blocks can turn a
      // two-line prompt into a single line.
      if (!kept.empty()) out.lines.push_back(std::move(kept));
    }
    if (out.lines.empty()) out.lines.emplace_back();
  }

  std::string errors;
  // Findings below error severity do not stop the build and are not reported.
  for (const auto& issue : design::validation::validate_prompt_layout(out)) {
    if (issue.severity != design::validation::IssueSeverity::Error) continue;
    if (!errors.empty()) errors += "; ";
    errors += issue.message;
  }
  if (!errors.empty())
    return std::unexpected(
        fmt::format(fmt::runtime(lib::lang_text("Prompt-Layout ungültig: {}", "Invalid prompt layout: {}")), errors));
  return out;
}

PromptBlocks prompt_blocks_from_modules(const Lines& lines) {
  PromptBlocks out;
  auto add = [](std::vector<std::string>& list, std::string_view value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.emplace_back(value);
  };
  for (const auto& line : lines)
    for (const LayoutItem& item : line) {
      if (auto block = prompt_block_for_module(item.module)) {
        // A disabled editor item lands in neither list: it is not shown, yet it is no foreign
        // module either.
        if (item.enabled) add(out.block_ids, *block);
      } else if (item.module != kCharacterModule) {
        add(out.protected_modules, item.module);
      }
    }
  return out;
}

std::map<std::string, std::string> prompt_segment_colors(const StarshipLayout& layout) {
  const bool filled = layout.separator != design::model::PromptSeparator::None;
  std::map<std::string, std::string> out;
  for (const auto& line : layout.lines)
    for (const LayoutItem& item : line) {
      if (!item.enabled) continue;
      auto block = prompt_block_for_module(item.module);
      if (!block) continue;
      // With a separator, a block's visible colour is its background; with None it is the text
      // colour.
      const auto& first = filled ? item.bg : item.fg;
      const auto& second = filled ? item.fg : item.bg;
      const auto& chosen = first ? first : second;
      if (!chosen) continue;
      // The fallback covers an absent colour, not a named or otherwise non-RGB one: if the
      // preferred colour is set but not RGB, the item gives no entry even when the other is RGB.
      const ColorRgb* rgb = std::get_if<ColorRgb>(&*chosen);
      if (rgb == nullptr) continue;
      // emplace leaves an existing entry alone, so the first item that yields a colour decides,
      // not merely the first item of the block.
      out.emplace(std::string(*block), design::model::format_hex(*rgb));
    }
  return out;
}

void apply_prompt_edit_markers(Lines& lines, const design::document::ExtraMap& extra) {
  if (!markers::flag(extra, markers::kPromptSymbolEdited) &&
      !markers::flag(extra, markers::kPromptAccentEdited))
    return;
  for (auto& line : lines)
    for (LayoutItem& item : line)
      if (item.module == kCharacterModule) item.keep_native = false;
}

std::expected<std::optional<StarshipLayout>, std::string> draft_prompt_or_live(
    const design::document::DesignModel& draft) {
  // A layout in the draft wins without the file being read, so an unreadable starship.toml matters
  // only for a draft without one.
  if (draft.global.prompt.layout) return draft.global.prompt.layout;
  auto live = read_live_starship_prompt();
  if (!live) return std::unexpected(live.error());
  return std::move(live->layout);
}

std::expected<StarshipLayout, std::string> draft_prompt_layout_or_default(const design::document::DesignModel& draft) {
  auto layout = draft_prompt_or_live(draft);
  if (!layout) return std::unexpected(layout.error());
  // One item of any kind is enough to keep the layout as it is, even a lone character or a
  // disabled block.
  if (*layout && std::any_of((*layout)->lines.begin(), (*layout)->lines.end(),
                             [](const auto& line) { return !line.empty(); }))
    return std::move(**layout);
  auto built = build_prompt_layout(std::nullopt, {"user", "dir", "git"});
  if (!built) return built;
  if (!*layout) return built;
  // A layout with settings but no items keeps those settings and takes just the default lines.
  StarshipLayout out = std::move(**layout);
  out.lines = std::move(built->lines);
  return out;
}

void take_over_character_item(StarshipLayout& layout) {
  bool found = false;
  for (auto& line : layout.lines)
    for (LayoutItem& item : line)
      if (item.module == kCharacterModule) {
        item.keep_native = false;
        found = true;
      }
  if (found) return;
  // The item carries the symbol and colour into the character's table; a format of the user's
  // that does not show the character stays theirs.
  if (layout.lines.empty()) layout.lines.emplace_back();
  layout.lines.back().push_back(new_item(kCharacterModule));
}

}  // namespace zarnwick::workbench::live
