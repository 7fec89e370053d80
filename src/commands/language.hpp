#pragma once
// The page's choice of message language.
#include <string_view>

#include "commands/handler.hpp"

namespace zarnwick::commands {

// True when the value, trimmed of white space at both ends and with A-Z lower-cased, is at
// least two bytes long and begins with "en".
bool language_is_english(std::string_view value);

// Inline command: stores the choice in ui_language_english and resolves with null.
Outcome set_backend_language(const Args& args);

}  // namespace zarnwick::commands
