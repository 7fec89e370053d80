/*
 * Extracts the prompt details from a layout and writes them as JSON. The design overload passes
 * its layout to the other one, which fills the view through the two collectors; without a layout
 * the view keeps its defaults.
 */
#include "workbench/live/prompt_details_view.hpp"

#include "design/model/record_json.hpp"

namespace zarnwick::workbench::live {

using design::model::ModuleVisibility;
using platform::json::Json;

platform::json::Json to_json(const PromptDetailsView& view) {
  Json rules = Json::array();
  for (const PromptRuleView& r : view.rules) {
    Json rule = Json::object();
    rule["module"] = r.module;
    // The key is written even when the value is absent, so readers find the same three keys in
    // every rule.
    rule["show"] = r.show ? Json(*r.show) : Json(nullptr);
    rule["min_seconds"] = r.min_seconds ? Json(*r.min_seconds) : Json(nullptr);
    rules.push_back(std::move(rule));
  }
  Json symbols = Json::object();
  for (const auto& [block, symbol] : view.segment_symbols) symbols[block] = symbol;
  Json out = Json::object();
  out["two_line"] = view.two_line;
  out["symbol"] = view.symbol ? Json(*view.symbol) : Json(nullptr);
  out["rules"] = std::move(rules);
  out["segment_symbols"] = std::move(symbols);
  return out;
}

std::vector<PromptRuleView> collect_prompt_rules(const Lines& lines) {
  std::vector<PromptRuleView> out;
  for (const auto& line : lines)
    for (const LayoutItem& item : line) {
      // The model's visibility defaults decide which modules have a rule, so no module list is
      // kept here. Disabled items are listed as well, and show stays unset when the item does not
      // set it rather than being filled from the defaults.
      if (design::model::prompt_module_visibility_defaults(item.module).kind == ModuleVisibility::Kind::None)
        continue;
      PromptRuleView rule{item.module, std::nullopt, item.min_seconds};
      if (item.show) rule.show = std::string(design::model::enum_name(*item.show));
      out.push_back(std::move(rule));
    }
  return out;
}

std::map<std::string, std::string> collect_segment_symbols(const Lines& lines) {
  // Insertion in item order with replacement equals the stable sort by block id followed by
  // the map build.
  std::map<std::string, std::string> out;
  for (const auto& line : lines)
    for (const LayoutItem& item : line) {
      auto block = prompt_block_for_module(item.module);
      // An empty symbol counts as none and does not erase an earlier one: two directory items with
      // "A" and then "" give dir the symbol "A", while "A" and then "B" give "B".
      if (!block || !item.symbol || item.symbol->empty()) continue;
      out[std::string(*block)] = *item.symbol;
    }
  return out;
}

PromptDetailsView prompt_details_view(const std::optional<StarshipLayout>& layout) {
  PromptDetailsView view;
  if (!layout) return view;
  // Lines are counted whether or not they hold items.
  view.two_line = layout->lines.size() >= 2;
  view.symbol = layout->success_symbol;
  view.rules = collect_prompt_rules(layout->lines);
  view.segment_symbols = collect_segment_symbols(layout->lines);
  return view;
}

PromptDetailsView prompt_details_view(const design::document::DesignModel& design) {
  return prompt_details_view(design.global.prompt.layout);
}

}  // namespace zarnwick::workbench::live
