#pragma once
// The prompt layout written into the user's own starship.toml: only the keys the layout decides
// change; every other key, table and comment keeps its bytes.
#include <optional>
#include <string>
#include <string_view>

#include "adapters/adapter.hpp"
#include "design/model/prompt.hpp"
#include "lib/app_error.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::starship {

inline constexpr std::string_view kDefaultPromptSymbol = "\u276f";  // ❯

// Nothing when the request has no layout; else the current text (or the empty document) with
// the layout merged in. A current text that is not TOML is a parse_error.
lib::Result<std::optional<std::string>> merge_starship_toml(const PromptApplyRequest& request,
                                                            const std::optional<std::string>& current_text);

// Whether merging the item into the document (`printed`: its text) would change its module's
// table (or add one).
lib::Result<bool> merge_changes_module(const platform::toml::Document& doc, std::string_view printed,
                                       const design::model::StarshipLayout& layout,
                                       const design::model::LayoutItem& item);

// The top-level `format` value for the layout: one text per line, joined by "\n".
std::string build_starship_format(const design::model::StarshipLayout& layout);

}  // namespace zarnwick::adapters::starship
