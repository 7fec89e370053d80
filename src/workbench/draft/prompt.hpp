#pragma once
// The prompt zone's draft commands: which blocks the prompt shows and in which order; the
// empty line, the transient prompt and the separator style; the accent and block colours.
// They work on the current draft, whatever terminal it belongs to.
#include <optional>
#include <string_view>

#include "design/model/prompt.hpp"
#include "commands/handler.hpp"

namespace zarnwick::workbench::draft {

// The style of a separator name the page sends (trimmed, lower-cased: "arrow" is
// powerline_arrow); nothing for an unknown name.
std::optional<design::model::PromptSeparator> parse_separator_name(std::string_view text);

commands::Outcome v2_save_draft_prompt(const commands::Args& args);
commands::Outcome v2_save_draft_prompt_options(const commands::Args& args);
commands::Outcome v2_save_draft_prompt_colors(const commands::Args& args);

}  // namespace zarnwick::workbench::draft
