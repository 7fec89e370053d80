#pragma once
// A throw-away HOME with the XDG folders inside it, and the stand-ins of tests/fakes/bin first
// on PATH. Every test that touches files uses one; nothing reaches the real home folder.
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path config() const { return home_ / ".config"; }
  std::filesystem::path data() const { return home_ / ".local/share"; }
  std::filesystem::path cache() const { return home_ / ".cache"; }
  // The stand-ins write one line per call here.
  const std::filesystem::path& fake_log() const { return fake_log_; }
  std::string read_fake_log() const;

  // Sets (or with nullopt unsets) a variable for the life of this object.
  void set_env(const std::string& name, const std::optional<std::string>& value);
  // Writes a file below the home folder, creating its parents.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& content);

 private:
  std::filesystem::path root_, home_, fake_log_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Copies the named stand-ins of tests/fakes/bin (and their shared helper) into `folder`, which
// is created: a folder of programs a test can hand out as the system folders or as PATH.
std::filesystem::path install_stand_ins(const std::filesystem::path& folder,
                                        std::initializer_list<std::string_view> names);

// Source folder of the project (from ZW_SOURCE_DIR, set by CTest).
std::filesystem::path source_dir();
std::filesystem::path fakes_bin();
std::string read_file(const std::filesystem::path& p);

// A sample file where its Debian package installs it: the project keeps no copy of other
// people's text. When the file is missing the test fails, naming the package to install.
std::filesystem::path installed_sample(const std::filesystem::path& path, const std::string& package);
// kitty's own commented example configuration.
std::filesystem::path kitty_example_conf();

}  // namespace zarnwick::test
