// The backup-file checker, fed any text, never crashes, and whatever it accepts is safe to
// write here: every path lies inside this home folder, no accepted file keeps setuid, setgid,
// sticky or other-write bits (a group of the user's own may write), and every accepted link
// points into this home folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backup/capture_scope.hpp"
#include "backup/ist_backup_check.hpp"
#include "persistence/saved_state.hpp"

using namespace zarnwick;
namespace fs = std::filesystem;

namespace {

// Lexically resolved from the link's folder (relative) or as it stands (absolute).
fs::path resolve(const fs::path& link, const std::string& target) {
  fs::path base = target.starts_with('/') ? fs::path("/") : link.parent_path();
  return (base / target).lexically_normal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path home = "/home/bert";
  static const std::vector<fs::path> managed = {home / ".bashrc", home / ".zshrc", home / ".config/kitty/kitty.conf",
                                                home / ".config/kitty/zarnwick.conf"};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = backup::parse_ist_backup(text, home, managed);
  if (!parsed) return 0;
  for (const auto& f : parsed->files) {
    if (!backup::plain_path_below(f.path, home)) std::abort();
    if (const auto* reg = std::get_if<lib::SavedRegular>(&f.state)) {
      if ((reg->mode & 07002) != 0) std::abort();
    } else if (const auto* link = std::get_if<lib::SavedSymlink>(&f.state)) {
      auto target = persistence::decode_saved_hex(link->target_hex);
      if (!target || !backup::path_within(resolve(f.path, *target), home)) std::abort();
    }
  }
  return 0;
}
