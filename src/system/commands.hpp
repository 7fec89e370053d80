#pragma once
// The page commands whose work lives in the system probing.
#include "commands/handler.hpp"

namespace zarnwick::system {

// family (text), codepoints (list of u32) -> [{"codepoint":…,"supported":…}, …]
commands::Outcome check_glyph_support_cmd(const commands::Args& args);

}  // namespace zarnwick::system
