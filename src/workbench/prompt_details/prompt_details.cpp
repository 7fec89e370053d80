/*
 * Edits the advanced settings of the draft's prompt. The command handler gathers its arguments
 * into a PromptDetailsInput, save_prompt_details opens one draft edit and fetches a layout to work
 * on, and change_layout applies the settings and validates the result. Only then does the layout
 * go back into the design, and the details of the saved draft are returned as JSON. A refusal at
 * any step travels back as text through the same chain.
 */
#include "workbench/prompt_details/prompt_details.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "design/validation/issue.hpp"
#include "design/validation/layout.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/app_error.hpp"
#include "commands/record.hpp"
#include "lib/unicode.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::prompt_details {
namespace {

namespace json = platform::json;
using design::model::LayoutItem;
using design::model::ModuleVisibility;
using design::model::StarshipLayout;
using design::validation::localized;
using workbench::draft::Checked;
using workbench::draft::DesignModel;

// These refusals are German whatever the language setting.
template <class... T>
std::string german_only(std::string_view german, T&&... values) {
  // fmt::runtime is needed because the format text arrives as a parameter; a placeholder that does
  // not fit the values throws at run time instead of failing to compile.
  return fmt::format(fmt::runtime(german), std::forward<T>(values)...);
}

std::string not_in_prompt(std::string_view name) {
  return localized("Baustein „{}“ ist nicht im Prompt.", "Block '{}' is not in the prompt.", name);
}

// Gives a pointer into the layout, valid only until its lines are rebuilt, so change_layout runs
// set_two_line before any lookup. If a module occurs twice, only the first one is found and
// edited.
LayoutItem* first_item_of(StarshipLayout& layout, std::string_view module) {
  for (auto& line : layout.lines)
    for (LayoutItem& item : line)
      if (item.module == module) return &item;
  return nullptr;
}

void set_two_line(StarshipLayout& layout, bool two_line) {
  // Counts lines, not their content: a layout of three lines already passes as two-line and stays
  // as it is, and an empty one passes as single-line.
  if ((layout.lines.size() >= 2) == two_line) return;
  std::vector<LayoutItem> items;
  for (auto& line : layout.lines)
    for (LayoutItem& item : line) items.push_back(std::move(item));
  LayoutItem character;
  character.module = std::string(workbench::live::kCharacterModule);
  auto it = std::find_if(items.begin(), items.end(),
                         [](const LayoutItem& item) { return item.module == workbench::live::kCharacterModule; });
  if (it != items.end()) {
    character = std::move(*it);
    items.erase(it);
  }
  layout.lines.clear();
  // With one line [a, character, b] the two-line form becomes [a, b] and [character]; going back
  // gives [a, b, character], so the segment's old place is not restored. A layout without the
  // segment gains one.
  if (two_line) {
    layout.lines.push_back(std::move(items));
    layout.lines.push_back({std::move(character)});
  } else {
    items.push_back(std::move(character));
    layout.lines.push_back(std::move(items));
  }
  layout.format_policy = design::model::MergePolicy::Replace;
}

// Stops at the first refusal with earlier changes already made. The caller must then drop both the
// layout and d, whose extra markers are changed in place.
Checked<void> change_layout(DesignModel& d, StarshipLayout& layout, const PromptDetailsInput& in) {
  if (in.two_line) set_two_line(layout, *in.two_line);

  if (in.symbol) {
    const std::string_view symbol = lib::trim_unicode(*in.symbol);
    const std::string key(workbench::live::markers::kPromptSymbolEdited);
    // A blank symbol clears the marker too, since project_design_into_draft takes a set marker as
    // reason to carry over the character segment even when it is keep_native.
    if (symbol.empty()) {
      layout.success_symbol.reset();
      d.extra.erase(key);
    } else {
      if (!design::validation::is_valid_prompt_symbol(symbol))
        return std::unexpected(lib::lang_text("Dieses Zeichen kann nicht als Eingabezeichen dienen.",
                                              "This character cannot be used as the input character."));
      layout.success_symbol = std::string(symbol);
      d.extra[key] = true;
    }
    workbench::live::take_over_character_item(layout);
  }

  if (in.short_dir) layout.short_dir = *in.short_dir;

  if (in.right_prompt) {
    const std::string_view right = lib::trim_unicode(*in.right_prompt);
    if (right.empty())
      layout.right_prompt.reset();
    else
      layout.right_prompt = std::string(right);
  }

  if (in.segment_symbols) {
    auto entries = *in.segment_symbols;
    // Sorting fixes which refusal is reported first when several blocks are wrong. Being stable,
    // it keeps repeated blocks in the order sent, so for b=x, a=y, b=z the last value z stays on
    // b.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [block, value] : entries) {
      auto module = workbench::live::prompt_module_for_block(block);
      if (!module) return std::unexpected(german_only("Unbekannter Baustein „{}“", block));
      const std::string_view symbol = lib::trim_unicode(value);
      if (!symbol.empty() && !design::validation::is_valid_prompt_symbol(symbol))
        return std::unexpected(
            localized("Dieses Symbol kann für „{}“ nicht verwendet werden (keine [ ] ( ) \\ \" ' `).",
                      "This symbol cannot be used for '{}' (no [ ] ( ) \\ \" ' `).", block));
      LayoutItem* item = first_item_of(layout, *module);
      if (item == nullptr) return std::unexpected(not_in_prompt(block));
      if (symbol.empty())
        item->symbol.reset();
      else
        item->symbol = std::string(symbol);
      // Cleared even when the symbol was just removed: once edited here, the segment no longer
      // counts as starship's native one.
      item->keep_native = false;
    }
  }

  if (in.rules)
    for (const V2PromptRuleDto& rule : *in.rules) {
      const auto kind = design::model::prompt_module_visibility_defaults(rule.module).kind;
      if (kind == ModuleVisibility::Kind::None)
        return std::unexpected(
            localized("Für „{}“ gibt es keine Regel.", "There is no rule for '{}'.", rule.module));
      LayoutItem* item = first_item_of(layout, rule.module);
      if (item == nullptr) return std::unexpected(not_in_prompt(rule.module));
      // The kind decides which field of the rule is read. For a duration module, show "always"
      // with min_seconds 5 sets 5 and ignores show; for the others min_seconds is ignored. A
      // missing value clears the setting.
      if (kind == ModuleVisibility::Kind::DurationThreshold) {
        item->min_seconds = rule.min_seconds;
      } else if (!rule.show) {
        item->show.reset();
      } else if (*rule.show == "auto") {
        item->show = design::model::SegmentShow::Auto;
      } else if (*rule.show == "always") {
        item->show = design::model::SegmentShow::Always;
      } else {
        return std::unexpected(german_only("Unbekannte Regel: {}", *rule.show));
      }
      item->keep_native = false;
    }

  // Checks the finished layout, so an error the draft already had is refused too, even if the
  // input did not touch it; lower severities pass.
  for (const auto& issue : design::validation::validate_prompt_layout(layout))
    if (issue.severity == design::validation::IssueSeverity::Error)
      return std::unexpected(german_only("Ungültige Prompt-Einstellung: {}", issue.message));
  return {};
}

}  // namespace

json::Read<V2PromptRuleDto> read_prompt_rule(const json::Json& value) {
  // The indexes given to get are the positions in the list form, so ["x", null, 5] reads as module
  // x, no show and 5 seconds; their order must stay.
  auto fields = commands::RecordFields::open(value, "struct V2PromptRuleDto", 3);
  if (!fields) return std::unexpected(fields.error());
  V2PromptRuleDto rule;
  const json::Json* module = fields->get(0, "module");
  if (module == nullptr) return std::unexpected(json::missing_field("module"));
  auto name = json::read_string(*module);
  if (!name) return std::unexpected(name.error());
  rule.module = std::move(*name);
  if (const json::Json* show = fields->get(1, "show"); show != nullptr && !show->is_null()) {
    auto text = json::read_string(*show);
    if (!text) return std::unexpected(text.error());
    rule.show = std::move(*text);
  }
  if (const json::Json* seconds = fields->get(2, "min_seconds"); seconds != nullptr && !seconds->is_null()) {
    auto number = json::read_u32(*seconds);
    if (!number) return std::unexpected(number.error());
    rule.min_seconds = *number;
  }
  return rule;
}

json::Read<std::vector<V2PromptRuleDto>> read_prompt_rules(const json::Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<V2PromptRuleDto> out;
  for (const json::Json& item : value) {
    auto rule = read_prompt_rule(item);
    if (!rule) return std::unexpected(rule.error());
    out.push_back(std::move(*rule));
  }
  return out;
}

std::expected<workbench::live::PromptDetailsView, std::string> save_prompt_details(const PromptDetailsInput& input) {
  workbench::live::PromptDetailsView view;
  auto outcome = workbench::draft::edit_draft(
      workbench::draft::EditTarget::none(), [](const std::string&) -> Checked<bool> { return true; },
      [&](DesignModel& d, bool, const std::string&) -> Checked<void> {
        auto layout = workbench::live::draft_prompt_layout_or_default(d);
        if (!layout) return std::unexpected(layout.error());
        if (auto changed = change_layout(d, *layout, input); !changed) return changed;
        d.global.prompt.layout = std::move(*layout);
        return {};
      },
      [&](const DesignModel& saved, bool, const std::string&) {
        // The typed view leaves through the captured variable, because the callback itself has to
        // return JSON; the null is not used.
        view = workbench::live::prompt_details_view(saved);
        return commands::Json(nullptr);
      });
  if (outcome) return view;
  const commands::Failure& failure = outcome.error();
  if (const lib::AppError* e = failure.app_error()) return std::unexpected(lib::describe_app_error(*e));
  // A failure with neither an AppError nor a text gives an empty refusal.
  return std::unexpected(failure.text() ? *failure.text() : std::string());
}

commands::Outcome v2_save_draft_prompt_details(const commands::Args& args) {
  // A field left unset means no change, unlike a blank text, which clears the symbol or the right
  // prompt.
  PromptDetailsInput input;
  input.two_line = args.opt_bool("twoLine");
  input.symbol = args.opt_text("symbol");
  if (const json::Json& rules = args.structured("rules"); !rules.is_null()) {
    // The catalogue row has read the same value with this reader already.
    auto read = read_prompt_rules(rules);
    if (!read) return commands::fail(json::to_app_error(read.error()));
    input.rules = std::move(*read);
  }
  input.segment_symbols = args.opt_text_map("segmentSymbols");
  input.short_dir = args.opt_bool("shortDir");
  input.right_prompt = args.opt_text("rightPrompt");
  auto saved = save_prompt_details(input);
  if (!saved) return commands::fail_message(std::move(saved.error()));
  return commands::ok(workbench::live::to_json(*saved));
}

}  // namespace zarnwick::workbench::prompt_details
