#pragma once
// Programs looked up in the system's own folders only, which an ordinary user cannot write.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::privilege {

// "/usr/bin", "/usr/sbin", "/bin", "/sbin", in this order.
const std::vector<std::string>& system_program_folders();

// The first folder + "/" + name that is an executable file; none for an empty name or one
// holding "/".
std::optional<std::string> find_in_system_folders(std::string_view name, const std::vector<std::string>& folders);
std::optional<std::string> find_system_program(std::string_view name);

}  // namespace zarnwick::privilege
