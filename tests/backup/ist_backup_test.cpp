// Backup files of the original state: numbered names that never replace anything, the two
// documents copied member for member, private modes, no leftovers after a failed write, and
// the export command reached through the dispatcher.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "backup/ist_backup.hpp"
#include "backup/original_state.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "ist_fixture.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using test_support::march7;
using test_support::names_in;
using test_support::mode_of;
using platform::json::Json;


// Each test gets its own fixture and temporary home, so state and backup files never carry over to
// the next test.
class IstBackup : public commands::test::CommandTest {
 protected:
  // A stored original state (and profile) as the capture leaves it.
  OriginalIstState store(bool with_profile) {
    const fs::path h = home.home();
    home.write(".bashrc", "# bash\n");
    // One regular file and one missing path, so the document carries both kinds of saved state;
    // .bashrc must be on disk before it is read here.
    auto s = build_original_state({{h / ".bashrc", lib::read_path_state(h / ".bashrc")->state},
                                   {h / ".zshrc", lib::SavedMissing{}}})
                 .value();
    fs::create_directories(ist());
    EXPECT_TRUE(write_original_state(s, ist()));
    if (with_profile) {
      system::SystemInfo info;
      info.shells.push_back({"bash", "bash", "/usr/bin/bash", "5.2.15", true});
      // The profile is tied to the state through manifest_hash; one carrying another hash would
      // not be accepted as belonging to this state.
      EXPECT_TRUE(write_system_profile(build_system_profile(info, h, s.manifest_hash), ist()));
    }
    return s;
  }
  fs::path ist() const { return lib::ist_state_dir().value(); }
  fs::path backups() const { return home.home() / "Zarnwick-Sicherung"; }

  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(IstBackup, NumberedNamesInOneSecond) {
  const auto s = store(false);
  const auto package = build_ist_backup_package(s, std::nullopt);
  std::vector<std::string> written;
  // All three calls get the same time stamp, so only the suffix can keep the names apart: the
  // first file has none, the second gets -2, the third -3.
  for (int i = 0; i < 3; ++i) {
    auto p = write_ist_backup_file(backups(), package, march7());
    ASSERT_TRUE(p) << lib::describe_app_error(p.error());
    written.push_back(p->filename().string());
    EXPECT_EQ(mode_of(*p), 0600u);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"Ausgangszustand-2025-03-07_142501.json",
                                               "Ausgangszustand-2025-03-07_142501-2.json",
                                               "Ausgangszustand-2025-03-07_142501-3.json"}));
  EXPECT_EQ(mode_of(backups()), 0700u);

  // Any entry holding the next name counts as taken and is left alone.
  fs::create_directory(backups() / "Ausgangszustand-2025-03-07_142501-4.json");
  // The link's target does not exist, so a check that follows links would call this name free. The
  // directory holds -4 and the link -5, which leaves -6 as the first name to use.
  fs::create_symlink("nowhere", backups() / "Ausgangszustand-2025-03-07_142501-5.json");
  auto next = write_ist_backup_file(backups(), package, march7());
  ASSERT_TRUE(next) << lib::describe_app_error(next.error());
  EXPECT_EQ(next->filename(), "Ausgangszustand-2025-03-07_142501-6.json");
  EXPECT_TRUE(fs::is_directory(backups() / "Ausgangszustand-2025-03-07_142501-4.json"));
  EXPECT_TRUE(fs::is_symlink(backups() / "Ausgangszustand-2025-03-07_142501-5.json"));
  // Three files from the loop plus -6 make four; the directory and the link are not listed
  // although their names fit.
  EXPECT_EQ(list_backup_files(backups()).size(), 4u);
}

TEST_F(IstBackup, AnExistingFolderKeepsItsMode) {
  const auto s = store(false);
  // The folder is there before the write, so the 0700 seen for a newly created one must not be
  // forced on it.
  fs::create_directories(backups());
  ::chmod(backups().c_str(), 0755);
  ASSERT_TRUE(write_ist_backup_file(backups(), build_ist_backup_package(s, std::nullopt), march7()));
  EXPECT_EQ(mode_of(backups()), 0755u);
}

TEST_F(IstBackup, ExportHoldsBothDocumentsMemberForMember) {
  const auto s = store(true);
  const auto before = test::read_file(ist() / "original.json");
  auto reply = call("export_ist_backup_cmd", Json::object());
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  ASSERT_TRUE(reply->value.is_string());
  const fs::path file = reply->value.get<std::string>();
  EXPECT_EQ(file.parent_path(), backups());
  EXPECT_TRUE(file.filename().string().starts_with("Ausgangszustand-"));
  const std::string text = test::read_file(file);
  EXPECT_FALSE(text.ends_with("\n"));
  const Json doc = platform::json::parse(text).value();
  std::vector<std::string> members;
  for (auto it = doc.begin(); it != doc.end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"format", "version", "created_at", "app_version", "ist", "profile"}));
  EXPECT_EQ(doc["format"], "zarnwick-ist-sicherung");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["app_version"], "1.5.1");
  EXPECT_EQ(doc["ist"], platform::json::parse(test::read_file(ist() / "original.json")).value());
  EXPECT_EQ(doc["profile"], platform::json::parse(test::read_file(ist() / "system-profile.json")).value());
  // Goes beyond comparing parsed values: writing the embedded state again must give the very bytes
  // of original.json, so member order and layout survive the export.
  EXPECT_EQ(platform::json::write_pretty(doc["ist"]), before) << "the same writer, byte for byte";
  EXPECT_EQ(test::read_file(ist() / "original.json"), before) << "the export only reads";
}

TEST_F(IstBackup, ExportWithoutProfileOrState) {
  auto none = call("export_ist_backup_cmd", Json::object());
  ASSERT_FALSE(none->ok);
  EXPECT_EQ(none->value["kind"], "validation_failed") << none->value.dump();
  EXPECT_NE(none->value.dump().find("There is no original state yet"), std::string::npos) << none->value.dump();
  // The refusal has to come before the folder is created, or a failed export would leave an empty
  // one behind.
  EXPECT_FALSE(fs::exists(backups()));

  store(false);
  auto reply = call("export_ist_backup_cmd", Json::object());
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_TRUE(platform::json::parse(test::read_file(reply->value.get<std::string>())).value()["profile"].is_null());
}

TEST_F(IstBackup, FailedWriteLeavesNoTemporaryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the write as nobody";
  const auto s = store(false);
  const auto package = build_ist_backup_package(s, std::nullopt);
  // A folder nobody can reach but not write.
  char tmpl[] = "/tmp/zw-backup-XXXXXX";
  // mkdtemp creates the folder with mode 0700, so it is opened to 0755 below; otherwise user 65534
  // would already fail on the way to the inner folder.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path outer = tmpl;
  const fs::path folder = outer / "Zarnwick-Sicherung";
  fs::create_directory(folder);
  ::chmod(outer.c_str(), 0755);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ::chmod(folder.c_str(), 0500);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since setgid is no longer allowed once root is given up, and root
    // itself would ignore the 0500 mode. The exit code carries the result: 0 for a successful
    // write, 1 for an Io error, 2 for a failed change of user, 3 for another error. _exit skips
    // destructors, so the child does not remove the parent's temporary home.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    auto r = write_ist_backup_file(folder, package, march7());
    ::_exit(r ? 0 : r.error().kind() == lib::AppErrorKind::Io ? 1 : 3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // The parent is still root and can list the folder, so an empty result means that neither a
  // temporary nor a final file is left.
  EXPECT_TRUE(names_in(folder).empty());
  fs::remove_all(outer);
}

}  // namespace
}  // namespace zarnwick::backup
