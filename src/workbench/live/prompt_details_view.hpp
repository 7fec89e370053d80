#pragma once
// The prompt details as the prompt zone reports them (two-line prompt, input symbol, the
// visibility rules and the block symbols), read from a design's prompt layout. Pure, so the
// design summary and the live/draft view use the same reading as the prompt-details command.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design/document/document.hpp"
#include "platform/json/json.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::live {

struct PromptRuleView {
  std::string module;
  std::optional<std::string> show;  // "auto" or "always"
  std::optional<std::uint32_t> min_seconds;
  bool operator==(const PromptRuleView&) const = default;
};

struct PromptDetailsView {
  bool two_line = false;
  std::optional<std::string> symbol;
  std::vector<PromptRuleView> rules;
  std::map<std::string, std::string> segment_symbols;  // block id → symbol
  bool operator==(const PromptDetailsView&) const = default;
};

// {"two_line", "symbol", "rules": [{"module", "show", "min_seconds"}], "segment_symbols"};
// absent values are null.
platform::json::Json to_json(const PromptDetailsView& view);

// One entry per item (duplicates kept) of username, hostname and cmd_duration, in line order.
std::vector<PromptRuleView> collect_prompt_rules(const Lines& lines);
// Block id → the non-empty symbol of its items; a later item of the same block wins.
std::map<std::string, std::string> collect_segment_symbols(const Lines& lines);
// The details of the design's prompt layout; a design without one reports nothing set.
PromptDetailsView prompt_details_view(const design::document::DesignModel& design);
PromptDetailsView prompt_details_view(const std::optional<StarshipLayout>& layout);

}  // namespace zarnwick::workbench::live
