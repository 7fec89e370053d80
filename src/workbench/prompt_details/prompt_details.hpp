#pragma once
// The prompt zone's advanced settings: two-line prompt, input symbol, the visibility rules of
// user, host and command duration, block symbols, the short directory and the right prompt,
// written into the draft's prompt layout in one edit.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/handler.hpp"
#include "platform/json/json.hpp"
#include "workbench/live/prompt_details_view.hpp"

namespace zarnwick::workbench::prompt_details {

// One rule as the page sends it: an object (unknown keys ignored) or [module, show, min_seconds].
struct V2PromptRuleDto {
  std::string module;
  std::optional<std::string> show;
  std::optional<std::uint32_t> min_seconds;
  bool operator==(const V2PromptRuleDto&) const = default;
};
platform::json::Read<V2PromptRuleDto> read_prompt_rule(const platform::json::Json& value);
// The `rules` argument: a list of rules.
platform::json::Read<std::vector<V2PromptRuleDto>> read_prompt_rules(const platform::json::Json& value);

struct PromptDetailsInput {
  std::optional<bool> two_line;
  std::optional<std::string> symbol;
  std::optional<std::vector<V2PromptRuleDto>> rules;
  std::optional<std::vector<std::pair<std::string, std::string>>> segment_symbols;
  std::optional<bool> short_dir;
  std::optional<std::string> right_prompt;
};

// Under the draft lock: changes the draft's prompt layout (the draft's own, else the live one,
// else the default blocks) and saves it; the saved draft's details, or the refusal text. A
// refusal leaves the draft files as they were.
std::expected<workbench::live::PromptDetailsView, std::string> save_prompt_details(const PromptDetailsInput& input);

commands::Outcome v2_save_draft_prompt_details(const commands::Args& args);

}  // namespace zarnwick::workbench::prompt_details
