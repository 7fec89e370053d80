// A start-up script and a .bashrc, split at the first NUL byte, in a fixed home tree: reading
// their assignments, finding the override script, expanding its logo argument and the legacy
// animation's settings never crash, and every path taken lies under the home root.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "adapters/paths.hpp"
#include "import/configs/configs.hpp"

namespace fs = std::filesystem;
namespace configs = zarnwick::import::configs;
using zarnwick::adapters::path_is_inside;

namespace {

// The home root sits one level below the temporary folder, which leaves room beside it for a file
// that exists but is out of bounds.
struct Tree {
  zarnwick::adapters::TempFolder folder;
  fs::path home;
};

// Parent folders come first because ofstream creates none. Truncation matters since the same paths
// are written for each input: a shorter text must not keep the tail of a longer one.
void put(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Built once, on the first call, and shared by later inputs. The home path is a copy, so it stays
// good when the folder object is moved into the result.
const Tree& tree() {
  static const Tree t = [] {
    auto folder = zarnwick::adapters::TempFolder::create("zw-fuzz-logo");
    if (!folder) std::abort();
    const fs::path home = folder->path() / "home";
    put(home / "bin/logo.txt", "\x1b[31m/\\\n\\/\x1b[0m\n");
    put(home / "logo.txt", "art\n");
    put(home / "art/logos/logo.txt", "art\n");
    put(home / ".config/brisolen/frames/frame1.txt", "~\n");
    put(folder->path() / "outside.txt", "outside\n");
    // Accepting this link unresolved as a logo would abort in the target, because lstat looks at
    // the link and not at the file behind it.
    fs::create_symlink(home / "logo.txt", home / "link.txt");
    return Tree{std::move(*folder), home};
  }();
  return t;
}

// Plain ASCII ranges keep the locale and negative char values out of it: "a_1" passes, "1a" and ""
// do not.
bool is_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void check_under_home(const std::optional<fs::path>& path, const fs::path& home) {
  if (path && (!path_is_inside(*path, home) || configs::has_parent_dir_component(*path))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Tree& t = tree();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view script = input.substr(0, nul);
  // Without a NUL, nul is npos and nul + 1 wraps to 0, so substr would return the whole input a
  // second time; hence the test.
  const std::string_view bashrc = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  std::string_view rest = script;
  std::vector<configs::ShellAssignment> variables;
  while (auto a = configs::next_shell_assignment(rest)) {
    if (!is_name(a->name)) std::abort();
    variables.push_back(std::move(*a));
  }
  // A reader that gave up early would drop later assignments unnoticed, so the loop may end only
  // with the whole script consumed.
  if (!rest.empty()) std::abort();

  if (auto argument = configs::find_logo_argument(script)) {
    auto expanded = configs::expand_logo_argument(*argument, variables, t.home / "bin", t.home);
    if (expanded && expanded->size() > configs::kLogoExpansionCap) std::abort();
    if (expanded) {
      auto accepted = configs::accepted_logo_path(*expanded, t.home);
      check_under_home(accepted, t.home);
      // An accepted logo must exist as a regular file; 65536 bytes still pass, 65537 abort.
      struct stat st {};
      if (accepted && (::lstat(accepted->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536))
        std::abort();
    }
  }

  const fs::path script_path = t.home / "bin/ff.sh";
  // Both files are rewritten even when their half is empty, so nothing from an earlier input shows
  // through, and before the finders below look at the tree.
  put(script_path, script);
  put(t.home / ".bashrc", bashrc);
  zarnwick::import::ImportSourcePaths located;
  located.fish_folder = t.home / ".config/fish";
  located.home_root = t.home;
  const auto override_script = configs::find_override_script(located);
  check_under_home(override_script, t.home);
  // Takes the path just written, not the finder's answer, so this lookup also runs when no
  // override script was found.
  check_under_home(configs::override_script_logo_path(located, script_path, t.home), t.home);
  check_under_home(configs::find_animation_script(located, std::nullopt), t.home);

  const auto settings = configs::read_animation_settings(script);
  if (settings.cycles < 1 || settings.cycles > 20 || settings.frame_delay_ms < 15 || settings.frame_delay_ms > 1000)
    std::abort();
  return 0;
}
