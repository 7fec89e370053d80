#include "design/store/store.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace zarnwick::design::store {
namespace {

namespace fs = std::filesystem;

TEST(RemoveFileIfExists, Table) {
  test::TempHome home;
  fs::path file = home.write("f", "x");
  fs::path target = home.write("target", "keep");
  fs::path link = home.home() / "link";
  fs::create_symlink(target, link);
  fs::path folder = home.home() / "folder";
  fs::create_directories(folder);

  EXPECT_TRUE(remove_file_if_exists(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(remove_file_if_exists(file)) << "a missing file is success";
  EXPECT_TRUE(remove_file_if_exists(link));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target)) << "the link's target stays";
  auto r = remove_file_if_exists(folder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(r.error().text(), "refusing to remove directory: " + folder.string());
  EXPECT_TRUE(fs::exists(folder));
}

TEST(DesignsDir, UnderTheDataFolderWhetherOrNotItExists) {
  test::TempHome home;
  auto dir = designs_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, home.data() / "zarnwick" / "designs");
  EXPECT_FALSE(fs::exists(*dir));
}

}  // namespace
}  // namespace zarnwick::design::store
