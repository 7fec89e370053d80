#pragma once
// The page commands whose work lives in the system probing.
#include "lib/commands/handler.hpp"

namespace zarnwick::system {

// family (text), codepoints (list of u32) -> [{"codepoint":…,"supported":…}, …]
lib::commands::Outcome check_glyph_support_cmd(const lib::commands::Args& args);

}  // namespace zarnwick::system
