#include "adapters/managed/edits.hpp"

namespace zarnwick::adapters::managed {

std::filesystem::path normalize_path_lexically(const std::filesystem::path& path) {
  const std::string& s = path.native();
  const bool absolute = !s.empty() && s.front() == '/';
  std::vector<std::string_view> kept;
  std::string_view rest(s);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return std::filesystem::path(std::move(out));
}

}  // namespace zarnwick::adapters::managed
