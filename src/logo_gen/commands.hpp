#pragma once
// Page commands of the lettered logo.
#include "commands/handler.hpp"

namespace zarnwick::logo_gen {

// The logo text rendered in the large and the small form, for the page to offer as choices.
commands::Outcome generate_logo_suggestions_cmd(const commands::Args& args);

}  // namespace zarnwick::logo_gen
