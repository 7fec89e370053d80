#include "support/temp_home.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zarnwick::test {
namespace fs = std::filesystem;

namespace {
// An unset variable stays distinct from an empty one, so the destructor can tell which to unset
// and which to set to empty.
std::optional<std::string> get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}
}  // namespace

// The support library's compiled-in folder, not __FILE__: a compiler cache's base folder makes
// __FILE__ relative to the build folder, and a test's namespace-scope path is built before
// test_env.cpp sets ZW_SOURCE_DIR. The benches compile this file on their own, without it.
fs::path source_dir() {
  if (auto v = get_env("ZW_SOURCE_DIR")) return *v;
#ifdef ZW_SUPPORT_SOURCE_DIR
  return ZW_SUPPORT_SOURCE_DIR;
#else
  return fs::path(__FILE__).parent_path().parent_path().parent_path();
#endif
}

fs::path fakes_bin() {
  if (auto v = get_env("ZW_FAKES_BIN")) return *v;
  return source_dir() / "tests/fakes/bin";
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path install_stand_ins(const fs::path& folder, std::initializer_list<std::string_view> names) {
  fs::create_directories(folder);
  fs::copy_file(fakes_bin() / ".fake-common.sh", folder / ".fake-common.sh", fs::copy_options::overwrite_existing);
  for (auto name : names)
    fs::copy_file(fakes_bin() / name, folder / name, fs::copy_options::overwrite_existing);
  return folder;
}

fs::path installed_sample(const fs::path& path, const std::string& package) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  // Thrown rather than returned: the test stops here with this message as its failure.
  throw std::runtime_error(path.string() + " is missing: install the Debian package \"" + package +
                           "\" (scripts/install-deps)");
}

fs::path kitty_example_conf() { return installed_sample("/usr/share/doc/kitty/examples/kitty.conf", "kitty"); }

TempHome::TempHome() {
  // mkdtemp overwrites the X characters in place, so the template must be writable and holds the
  // real name afterwards.
  std::string tmpl = (fs::temp_directory_path() / "zw-home-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  home_ = root_ / "home";
  fs::create_directories(home_ / ".config");
  fs::create_directories(home_ / ".local/share");
  fs::create_directories(home_ / ".cache");
  fake_log_ = root_ / "fake.log";
  set_env("HOME", home_.string());
  set_env("XDG_CONFIG_HOME", config().string());
  set_env("XDG_DATA_HOME", data().string());
  set_env("XDG_CACHE_HOME", cache().string());
  set_env("FAKE_LOG", fake_log_.string());
  std::string path = fakes_bin().string();
  // Without an old PATH no colon is added: an empty entry would mean the current folder.
  if (auto old = get_env("PATH")) path += ":" + *old;
  set_env("PATH", path);
}

TempHome::~TempHome() {
  for (const auto& [name, value] : saved_) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so links are ruled out, or a folder outside the tree would
    // change its mode. The mode is widened before increment steps into the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

std::string TempHome::read_fake_log() const { return read_file(fake_log_); }

void TempHome::set_env(const std::string& name, const std::optional<std::string>& value) {
  // Later calls for the same name keep the first record, so PATH set twice still goes back to its
  // value from before this object.
  if (!saved_.contains(name)) saved_[name] = get_env(name);
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
}

fs::path TempHome::write(const fs::path& relative, const std::string& content) {
  fs::path p = home_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return p;
}

}  // namespace zarnwick::test
