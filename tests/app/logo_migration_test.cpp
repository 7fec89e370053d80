// Moving logo images out of the folder older versions used, in a throw-away home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/logo_migration.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::app {
namespace {

namespace fs = std::filesystem;

// Each test lays out files in a legacy and a target folder of a throw-away home, runs the
// migration and compares three things: the returned count, what lies in both folders afterwards,
// and the log records. The fixture's log callback adds to one list that lasts for the whole test,
// so a test that migrates repeatedly clears it or expects the sum. A test may point the folders
// elsewhere before it migrates, as they are read at the call.
struct Record {
  LogLevel level;
  std::string target, message;
};

class LogoMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    // A process-wide flag that decides the language of error texts, set here so that no earlier
    // test's choice carries over.
    lib::ui_language_english = false;
    legacy = home.config() / "zarnwick/logos";
    target = home.data() / "zarnwick/logos";
    fs::create_directories(legacy);
  }

  std::size_t migrate() {
    return migrate_logo_images(legacy, target, [this](LogLevel level, std::string_view t, const std::string& m) {
      records.push_back({level, std::string(t), m});
    });
  }
  // Creates the parent folders as well, so putting a file below the target also makes the target
  // folder.
  static void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.message);
    return out;
  }

  test::TempHome home;
  fs::path legacy, target;
  std::vector<Record> records;
};

TEST_F(LogoMigration, MovesRegularImagesAndLeavesDotFilesLinksAndFolders) {
  put(legacy / "arch.png", "PNG-A");
  put(legacy / "mark.txt", "ascii");
  put(legacy / ".hidden.png", "dot");
  fs::create_directory(legacy / "sub");
  fs::create_symlink(legacy / "arch.png", legacy / "link.png");

  EXPECT_EQ(migrate(), 2u);
  EXPECT_EQ(test::read_file(target / "arch.png"), "PNG-A");
  EXPECT_EQ(test::read_file(target / "mark.txt"), "ascii");
  EXPECT_FALSE(fs::exists(legacy / "arch.png"));
  EXPECT_TRUE(fs::exists(legacy / ".hidden.png"));
  // Asks for the link itself: its image has moved away, so exists, which follows links, would say
  // false.
  EXPECT_TRUE(fs::is_symlink(legacy / "link.png"));
  EXPECT_TRUE(fs::is_directory(legacy / "sub"));
  EXPECT_FALSE(fs::exists(target / ".hidden.png"));
  EXPECT_FALSE(fs::exists(target / "link.png"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, LogLevel::Info);
  EXPECT_EQ(records[0].target, "zarnwick_lib::v2::logo");
  EXPECT_EQ(records[0].message, "Moved 2 logo image(s) to " + target.string());
}

// An identical file at the target makes the legacy copy redundant: it is removed and counted. With
// different bytes neither file is touched, the count stays at one and no record mentions it.
TEST_F(LogoMigration, SameBytesAtTheTargetCountsAndDifferentBytesKeepBoth) {
  put(legacy / "same.png", "one");
  put(target / "same.png", "one");
  put(legacy / "other.png", "mine");
  put(target / "other.png", "theirs");

  EXPECT_EQ(migrate(), 1u);
  EXPECT_FALSE(fs::exists(legacy / "same.png"));
  EXPECT_EQ(test::read_file(target / "same.png"), "one");
  EXPECT_EQ(test::read_file(legacy / "other.png"), "mine");
  EXPECT_EQ(test::read_file(target / "other.png"), "theirs");
  EXPECT_TRUE(fs::is_directory(legacy));  // still holds other.png
  EXPECT_EQ(messages(), std::vector<std::string>{"Moved 1 logo image(s) to " + target.string()});
}

TEST_F(LogoMigration, TargetThatIsNoRealFolderStopsWithAWarning) {
  for (bool as_link : {false, true}) {
    records.clear();
    // Clears the first round's plain file so that the link can take its name; remove_all deletes a
    // link without following it.
    fs::remove_all(target);
    put(legacy / "a.png", "a");
    if (as_link) {
      fs::create_directories(home.root() / "elsewhere");
      fs::create_directories(target.parent_path());
      fs::create_directory_symlink(home.root() / "elsewhere", target);
    } else {
      put(target, "file");
    }
    EXPECT_EQ(migrate(), 0u);
    EXPECT_TRUE(fs::exists(legacy / "a.png"));
    ASSERT_EQ(records.size(), 1u) << as_link;
    EXPECT_EQ(records[0].level, LogLevel::Warn);
    EXPECT_EQ(records[0].message, "Logo image migration skipped: " + target.string() + " is not a regular folder");
  }
}

TEST_F(LogoMigration, NothingHappensWithoutARealLegacyFolder) {
  // A link to a folder is not the legacy folder; a missing one is nothing to do; nor is the target itself.
  fs::remove_all(legacy);
  EXPECT_EQ(migrate(), 0u);
  put(home.root() / "real/a.png", "a");
  fs::create_directory_symlink(home.root() / "real", legacy);
  EXPECT_EQ(migrate(), 0u);
  EXPECT_TRUE(fs::exists(home.root() / "real/a.png"));
  EXPECT_TRUE(fs::is_symlink(legacy));
  fs::remove(legacy);
  fs::create_directories(legacy);
  put(legacy / "b.png", "b");
  // The same folder in another spelling must be recognised. Taken for two folders, each image
  // would find its own bytes at the target, and removing the legacy copy could delete the only
  // one.
  EXPECT_EQ(migrate_logo_images(legacy, legacy / "." / "", [](auto...) {}), 0u);
  EXPECT_EQ(migrate_logo_images(legacy, home.config() / "zarnwick/../zarnwick/logos", [](auto...) {}), 0u);
  EXPECT_TRUE(fs::exists(legacy / "b.png"));
  EXPECT_TRUE(records.empty());
}

TEST_F(LogoMigration, EmptiedLegacyFolderAndItsZarnwickParentAreRemoved) {
  put(legacy / "a.png", "a");
  // This entry point takes no folders and has to arrive at the same two as the fixture.
  EXPECT_EQ(migrate_legacy_logos([](auto...) {}), 1u);
  EXPECT_EQ(test::read_file(home.data() / "zarnwick/logos/a.png"), "a");
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_FALSE(fs::exists(home.config() / "zarnwick"));
}

TEST_F(LogoMigration, ParentStaysWhenNotEmptyOrNotNamedZarnwick) {
  put(legacy / "a.png", "a");
  put(home.config() / "zarnwick/terminals/kitty/x.conf", "x");
  EXPECT_EQ(migrate(), 1u);
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_TRUE(fs::exists(home.config() / "zarnwick/terminals/kitty/x.conf"));

  // The new parent is left empty by the migration as well, but it is called old, so it stays.
  legacy = home.root() / "old/logos";
  put(legacy / "b.png", "b");
  EXPECT_EQ(migrate(), 1u);
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_TRUE(fs::is_directory(home.root() / "old"));
}

TEST_F(LogoMigration, CopiesAcrossFileSystemsAndRefusesImagesOverTheCap) {
  struct stat shm{}, tmp{};
  // Rename cannot cross file systems, so the copying path is reached only if the two device
  // numbers differ.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home.root().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system other than the temporary home's";
  std::string dir_template = "/dev/shm/zw-logos-XXXXXX";
  // mkdtemp writes the final name over the X characters, hence the modifiable string.
  ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
  fs::path other = dir_template;
  // The throw-away home does not cover this folder. The destructor removes it even when an
  // assertion leaves the test early, and the error code keeps it from throwing.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{other};
  legacy = other / "logos";
  put(legacy / "small.png", "small");
  // One byte over the cap of 16 MiB: 16,777,217 instead of 16,777,216.
  const std::string big(16u * 1024 * 1024 + 1, 'x');
  put(legacy / "big.png", big);

  EXPECT_EQ(migrate(), 1u);
  EXPECT_EQ(test::read_file(target / "small.png"), "small");
  EXPECT_FALSE(fs::exists(legacy / "small.png"));
  EXPECT_TRUE(fs::exists(legacy / "big.png"));
  EXPECT_FALSE(fs::exists(target / "big.png"));
  // The capped reader's own text, in German: the page has chosen no language yet.
  auto refusal = lib::read_file_capped(legacy / "big.png", 16u * 1024 * 1024);
  ASSERT_FALSE(refusal);
  ASSERT_NE(refusal.error().io_error(), nullptr);
  // The refused image does not stop the other one, and the summary follows the warning whichever
  // file is read first.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, LogLevel::Warn);
  EXPECT_EQ(records[0].message,
            "Logo image " + (legacy / "big.png").string() + " not migrated: " + refusal.error().io_error()->text);
  EXPECT_EQ(records[1].message, "Moved 1 logo image(s) to " + target.string());
}

}  // namespace
}  // namespace zarnwick::app
