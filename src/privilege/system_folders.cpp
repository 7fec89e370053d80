/*
 * Looks up programs by bare name in a fixed, ordered list of system folders without asking PATH,
 * so of two copies the one in the earlier folder wins.
 */
#include "privilege/system_folders.hpp"

#include "system/process/process.hpp"

namespace zarnwick::privilege {

const std::vector<std::string>& system_program_folders() {
  static const std::vector<std::string> folders = {"/usr/bin", "/usr/sbin", "/bin", "/sbin"};
  return folders;
}

std::optional<std::string> find_in_system_folders(std::string_view name, const std::vector<std::string>& folders) {
  // A slash is refused because a name such as "../x" would otherwise lead out of the given
  // folders.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const auto& folder : folders) {
    std::string candidate = folder;
    if (candidate.empty() || candidate.back() != '/') candidate.push_back('/');
    candidate.append(name);
    if (system::process::is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_system_program(std::string_view name) {
  return find_in_system_folders(name, system_program_folders());
}

}  // namespace zarnwick::privilege
