#pragma once
// The program's own version.
#include <string_view>

namespace zarnwick::lib {

// The "current" version everywhere: the self-update compares offered releases with it, backups
// and reports name it.
inline constexpr std::string_view kCurrentVersion = "1.5.1";

}  // namespace zarnwick::lib
