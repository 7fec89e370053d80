/*
 * Condenses starship.toml text into the settings the live view compares against.
 * read_live_starship_prompt locates and reads the file, then live_prompt_from_toml imports it and
 * derives blocks, colours and separator from the one imported layout.
 */
#include "workbench/live/live_prompt.hpp"

#include "adapters/paths.hpp"
#include "adapters/starship/import.hpp"
#include "design/model/record_json.hpp"
#include "lib/app_error.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::live {

std::expected<LivePromptSettings, std::string> live_prompt_from_toml(const std::optional<std::string>& text) {
  LivePromptSettings out;
  // Here segments stays unset, whereas an imported layout without any known block gives a set but
  // empty list.
  if (!text) return out;
  auto imported = adapters::starship::import_starship_toml(*text);
  if (!imported) return std::unexpected(lib::describe_app_error(imported.error()));
  PromptBlocks blocks = prompt_blocks_from_modules(imported->layout.lines);
  out.segments = std::move(blocks.block_ids);
  out.protected_modules = std::move(blocks.protected_modules);
  out.segment_colors = prompt_segment_colors(imported->layout);
  out.separator = std::string(design::model::enum_name(imported->layout.separator));
  // starship's default prompt (no `format`) is no layout of ours either: a rewrite replaces it.
  out.own_format = !imported->report.format_fully_mapped;
  out.add_newline = imported->add_newline;
  // The move comes last because the blocks, colours and separator above are all read from this
  // layout.
  out.layout = std::move(imported->layout);
  return out;
}

std::expected<LivePromptSettings, std::string> read_live_starship_prompt() {
  const auto context = adapters::starship_config_path();
  auto text = adapters::read_starship_toml(context.config_path);
  if (!text) return std::unexpected(lib::describe_app_error(text.error()));
  return live_prompt_from_toml(*text);
}

}  // namespace zarnwick::workbench::live
