#pragma once
// The kind of graphical session, from variables its caller read once.
#include <map>
#include <string>

#include "system/system_info.hpp"

namespace zarnwick::system {

// Variable name to value; a variable is in the map when it was set, even to the empty text.
using EnvMap = std::map<std::string, std::string, std::less<>>;

SessionType detect_session_type(const EnvMap& env);

}  // namespace zarnwick::system
