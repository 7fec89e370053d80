/*
 * Checks the functions that turn environment variables, the password database and user-dirs.dirs
 * into the program's folders, and those that tidy paths and pick a free file name. Tests that need
 * a home take a TempHome, then change its environment variables or write files below it before
 * they ask for a folder. Most expectations sit in tables whose rows share one home, so a loop has
 * to set or clear whatever the previous row left behind. Error texts depend on the global message
 * language, which LanguageScope pins for as long as a message is made and compared.
 */
#include "lib/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::lib {
namespace {
namespace fs = std::filesystem;
using test::LanguageScope;
using test::TempHome;

// The home folder expected when HOME is empty. It asks the password database for the real user, so
// the expectation holds on whichever account runs the tests; a missing entry or a null folder
// gives an empty string.
std::string passwd_home() {
  struct passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(Paths, FoldersFollowHomeAndAbsoluteXdgVariables) {
  TempHome home;
  const std::string h = home.home().string();
  struct Case {
    std::optional<std::string> home, config, data;
    std::string want_config, want_data;
  };
  // A relative or empty XDG variable counts as unset: "relative/cfg" yields h + "/.config", just
  // as no value does. The config folder comes back bare, while the data folder has "zarnwick"
  // appended, so "/dat" becomes "/dat/zarnwick". The last row empties HOME and must land in the
  // password database's home.
  const Case cases[] = {
      {h, "/cfg", "/dat", "/cfg", "/dat/zarnwick"},
      {h, std::nullopt, std::nullopt, h + "/.config", h + "/.local/share/zarnwick"},
      {h, "relative/cfg", "relative/data", h + "/.config", h + "/.local/share/zarnwick"},
      {h, "", "", h + "/.config", h + "/.local/share/zarnwick"},
      {"", std::nullopt, std::nullopt, passwd_home() + "/.config", passwd_home() + "/.local/share/zarnwick"},
  };
  for (const auto& c : cases) {
    home.set_env("HOME", c.home);
    home.set_env("XDG_CONFIG_HOME", c.config);
    home.set_env("XDG_DATA_HOME", c.data);
    EXPECT_EQ(user_config_dir().value(), c.want_config);
    EXPECT_EQ(app_data_dir().value(), c.want_data);
  }
  // The last row left HOME empty, so the variables are put back before the derived folders are
  // compared with paths below h.
  home.set_env("HOME", h);
  home.set_env("XDG_CONFIG_HOME", std::nullopt);
  home.set_env("XDG_DATA_HOME", std::nullopt);
  const std::string d = h + "/.local/share/zarnwick";
  EXPECT_EQ(user_home_dir().value(), h);
  EXPECT_EQ(user_data_dir().value(), h + "/.local/share");
  EXPECT_EQ(ist_state_dir().value(), d + "/ist-state");
  EXPECT_EQ(journal_dir().value(), d + "/journal");
  EXPECT_EQ(snapshots_dir().value(), d + "/snapshots");
  EXPECT_EQ(logos_dir().value(), d + "/logos");
  EXPECT_EQ(ist_archive_dir().value(), d + "/ist-archiv");
  EXPECT_EQ(legacy_logos_dir().value(), h + "/.config/zarnwick/logos");
  EXPECT_EQ(backup_export_dir().value(), h + "/Zarnwick-Sicherung");
  EXPECT_EQ(legacy_ist_state_dir().value(), h + "/.local/share/mirevane/ist-state");
  EXPECT_FALSE(fs::exists(d));  // nothing is created
}

// The text itself, for paths already normal and for each part that is not.
TEST(Paths, LexicalNormalFormOfEveryKindOfPart) {
  // The results differ from std::filesystem's lexically_normal: "a/.." becomes empty rather than
  // ".", a leading ".." is dropped so "../a" becomes "a", and a trailing slash goes. Only parts
  // that are exactly "." or ".." are special; "b..", "..b" and "..." are ordinary names.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"/", "/"}, {"//", "/"}, {"/a", "/a"}, {"/a/", "/a"}, {"a", "a"}, {"a/", "a"},
      {"./a", "a"}, {"a/.", "a"}, {"a/..", ""}, {"/..", "/"}, {"../a", "a"}, {"/a//b", "/a/b"},
      {"/a/./b", "/a/b"}, {"/a/../b", "/b"}, {"/a/b..", "/a/b.."}, {"/.a/..b", "/.a/..b"},
      {"/a/.../b", "/a/.../b"}, {"/home/u/.config/kitty/kitty.conf", "/home/u/.config/kitty/kitty.conf"},
  };
  for (const auto& [in, out] : cases) {
    const fs::path given(in);
    // native() compares the characters. Comparing paths would go part by part and let "//b" and
    // "/b" pass as equal within a longer path.
    EXPECT_EQ(normalize_path_lexically(given).native(), out) << in;
    EXPECT_EQ(normalize_path_lexically(fs::path(in)).native(), out) << in << " (handed over)";
  }
}

TEST(Paths, RequireAbsoluteDirNamesTheRelativePath) {
  struct Case { std::string path; bool english; std::string error; };
  const Case cases[] = {
      {"", true, "The configuration folder could not be determined (relative path: )"},
      {"conf/kitty", true, "The configuration folder could not be determined (relative path: conf/kitty)"},
      {"conf/kitty", false, "Konfigurationsverzeichnis konnte nicht ermittelt werden (relativer Pfad: conf/kitty)"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so the language is set before the call and put back before the next
    // row sets its own.
    LanguageScope lang(c.english);
    auto r = require_absolute_dir(c.path);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), AppErrorKind::Internal);
    EXPECT_EQ(r.error().text(), c.error);
  }
  EXPECT_EQ(require_absolute_dir("/etc/x").value(), "/etc/x");
}

TEST(Paths, DownloadsDirComesFromUserDirsElseHomeAndIsCreated) {
  TempHome home;
  const std::string h = home.home().string();
  struct Case { std::optional<std::string> user_dirs; std::string want; };
  const Case cases[] = {
      {std::nullopt, h + "/Downloads"},
      {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", h + "/Downloads"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Herunter\\ geladen\"\n", h + "/Herunter geladen"},
      {"XDG_DOWNLOAD_DIR=\"" + h + "/abs\"\n", h + "/abs"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", h + "/Downloads"},
  };
  for (const auto& c : cases) {
    // Rows share one home, so the file of the row before must go first; otherwise a row without
    // user_dirs would read the old entry. Removing a file that is not there is no error.
    fs::remove(home.config() / "user-dirs.dirs");
    if (c.user_dirs) home.write(".config/user-dirs.dirs", *c.user_dirs);
    EXPECT_EQ(downloads_dir().value(), c.want);
    EXPECT_TRUE(fs::is_directory(c.want));
  }
  fs::remove(home.config() / "user-dirs.dirs");
  // With a relative HOME the fallback becomes "relative-home/Downloads", which must be refused
  // instead of being created below the working directory.
  home.set_env("HOME", "relative-home");
  home.set_env("XDG_CONFIG_HOME", std::nullopt);
  LanguageScope lang(true);
  auto r = downloads_dir();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "downloads folder is not an absolute path: relative-home/Downloads");
}

TEST(Paths, PicturesDirComesFromTheSameUserDirsReader) {
  TempHome home;
  const std::string h = home.home().string();
  // Unlike the downloads folder there is no fallback: no file, no pictures entry and an entry that
  // is the home itself each give nullopt.
  EXPECT_EQ(user_pictures_dir(), std::nullopt);
  home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  EXPECT_EQ(user_pictures_dir(), std::nullopt);
  home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\\ 2\"\nXDG_DOWNLOAD_DIR=\"" + h + "/dl\"\n");
  EXPECT_EQ(user_pictures_dir(), fs::path(h + "/Bilder 2"));
  EXPECT_FALSE(fs::exists(h + "/Bilder 2"));  // looked up, not created
  EXPECT_EQ(downloads_dir().value(), h + "/dl");
  home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  EXPECT_EQ(user_pictures_dir(), std::nullopt);
}

TEST(Paths, UniqueFilePathTakesTheFirstFreeName) {
  TempHome home;
  const fs::path dir = home.home() / "out";
  struct Case { std::vector<std::string> present; bool dangling_first; std::string want; };
  const Case cases[] = {
      {{}, false, "report.json"},
      {{"report.json"}, false, "report-2.json"},
      {{"report.json", "report-2.json"}, false, "report-3.json"},
      {{"report-2.json"}, false, "report.json"},
      // A dangling link is a taken name: without this the same name failed 16 times.
      {{}, true, "report-2.json"},
  };
  for (const auto& c : cases) {
    // Each row starts from an empty folder, since a report written by the row before would count
    // as a taken name. remove_all deletes a link itself and does not follow it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& name : c.present) home.write("out/" + name, "old");
    // The target "gone" is never made, so a check that follows links would call report.json free,
    // though creating it exclusively fails because the link exists.
    if (c.dangling_first) fs::create_symlink(dir / "gone", dir / "report.json");
    auto r = unique_file_path(dir, "report", "json", "{}");
    ASSERT_TRUE(r.has_value()) << describe_app_error(r.error());
    EXPECT_EQ(*r, dir / c.want);
    EXPECT_EQ(test::read_file(*r), "{}");
    // The names already taken must keep their content: the new text goes to the free name alone.
    for (const auto& name : c.present) EXPECT_EQ(test::read_file(dir / name), "old");
  }
  home.write("file.txt", "");
  // The parent is a regular file, so no number can make the name usable; the call has to end with
  // an Io error.
  auto failed = unique_file_path(home.home() / "file.txt", "x", "json", "{}");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), AppErrorKind::Io);
}

}  // namespace
}  // namespace zarnwick::lib
