// The write stage's resolution of the planned edits is the earlier one handed on only while the
// edits are the same and no file they read has changed; any change a user can make to one of
// those files between the two (text, mode, a new file, a link in its place, a removal) makes
// the write stage resolve them again from the disk.
#include <sys/stat.h>

#include <cerrno>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "adapters/managed/edits.hpp"
#include "apply/edit_resolution.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;

class EditResolutionTest : public ::testing::Test {
 public:
  test::TempHome home;
  test::LanguageScope english_{true};

  fs::path bashrc() const { return home.home() / ".bashrc"; }
  fs::path main_conf() const { return home.config() / "kitty/kitty.conf"; }
  fs::path managed_conf() const { return home.config() / "kitty/zarnwick.conf"; }
  fs::path theme() const { return home.config() / "foot/zarnwick.ini"; }
  fs::path starter() const { return home.home() / ".local/bin/zarnwick-fetch"; }
  fs::path zshrc() const { return home.home() / ".zshrc"; }
  fs::path gone() const { return home.config() / "mirevane/animation/player.sh"; }

  std::vector<PlannedComponent> plan() const {
    PlannedComponent c;
    c.component = "kitty";
    c.files = {
        PlannedFile{bashrc(), "", managed::ManagedBlock{"export A=1\n", "#"}},
        PlannedFile{main_conf(), "", managed::IncludeManaged{main_conf(), "include zarnwick.conf", managed_conf(), "font_size 12\n"}},
        PlannedFile{theme(), "", managed::Write{"[colors]\nforeground=ffffff\n"}},
        PlannedFile{starter(), "", managed::WriteWithMode{"#!/bin/sh\n", 0755}},
        PlannedFile{zshrc(), "", managed::RemoveBlock{"#"}},
        PlannedFile{gone(), "", managed::Remove{}},
    };
    return {c};
  }
  void SetUp() override {
    home.write(".bashrc", "alias ll='ls -l'\n");
    home.write(".config/kitty/kitty.conf", "font_family Hack\n");
    home.write(".config/foot/zarnwick.ini", "[colors]\n");
    home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\n");
  }
};

void append(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::app) << text; }
void write_at(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(EditResolutionTest, HandedOnOnlyWhileNothingItReadHasChanged) {
  struct Case {
    const char* name;
    std::function<void(EditResolutionTest&, std::vector<PlannedComponent>&)> change;
    bool handed_on;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&, auto&) {}, true},
      {"a line added to the user's start file", [](auto& t, auto&) { append(t.bashrc(), "alias la='ls -A'\n"); }, false},
      {"the main file of an include edited",
       [](auto& t, auto&) { append(t.main_conf(), "include other.conf\n"); }, false},
      {"the managed file of an include made by hand, private",
       [](auto& t, auto&) {
         write_at(t.managed_conf(), "font_size 9\n");
         fs::permissions(t.managed_conf(), fs::perms::owner_read | fs::perms::owner_write);
       },
       false},
      {"the start file replaced by another of the same size",
       [](auto& t, auto&) {
         const fs::path beside = t.bashrc().string() + ".new";
         write_at(beside, "alias ll='ls -L'\n");
         fs::rename(beside, t.bashrc());
       },
       false},
      {"the mode of a file written whole changed",
       [](auto& t, auto&) { fs::permissions(t.theme(), fs::perms::owner_read | fs::perms::owner_write); }, false},
      {"a file whose block goes appeared", [](auto& t, auto&) { write_at(t.zshrc(), "# mine\n"); }, false},
      {"a link put in place of a file",
       [](auto& t, auto&) {
         fs::rename(t.bashrc(), t.bashrc().string() + ".real");
         fs::create_symlink(t.bashrc().string() + ".real", t.bashrc());
       },
       false},
      {"the start file removed", [](auto& t, auto&) { fs::remove(t.bashrc()); }, false},
      {"another desired text",
       [](auto&, auto& p) { std::get<managed::Write>(p[0].files[2].desired).content += "background=000000\n"; }, false},
      {"one file fewer", [](auto&, auto& p) { p[0].files.pop_back(); }, false},
      // A removal reads nothing: a file appearing there is the transaction's to see.
      {"something written where a file goes", [](auto& t, auto&) { write_at(t.gone(), "x"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : {bashrc(), zshrc(), gone(), managed_conf(), fs::path(bashrc().string() + ".real")}) fs::remove(p);
    SetUp();
    const auto first = plan();
    auto earlier = EditResolution::resolve(first);
    ASSERT_TRUE(earlier) << lib::describe_app_error(earlier.error());
    auto second = plan();
    c.change(*this, second);
    EXPECT_EQ(earlier->holds_for(second), c.handed_on);
    // Where it is not handed on, resolving afresh gives another result (or refuses): the change
    // mattered. Where it is, the same.
    auto fresh = managed::resolve_managed_edits(second);
    if (c.handed_on) {
      ASSERT_TRUE(fresh);
      EXPECT_EQ(*fresh, earlier->resolved());
    } else {
      EXPECT_TRUE(!fresh || *fresh != earlier->resolved());
    }
  }
}

// The status of a path as both queries, lstat and then stat, show it: what the resolution's
// single query must agree with for every kind of entry a user's home holds.
EditResolution::PathStatus both_queries(const fs::path& path) {
  EditResolution::PathStatus s;
  if (::lstat(path.c_str(), &s.lstat_status) != 0) s.lstat_error = errno ? errno : -1;
  if (::stat(path.c_str(), &s.stat_status) != 0) s.stat_error = errno ? errno : -1;
  return s;
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return lib::same_file_status(a, b) && a.st_nlink == b.st_nlink && a.st_blocks == b.st_blocks;
}

TEST_F(EditResolutionTest, OneStatusQueryAgreesWithBothForEveryKindOfEntry) {
  write_at(home.home() / "plain", "x");
  fs::create_directories(home.home() / "folder");
  fs::create_symlink(home.home() / "plain", home.home() / "to-plain");
  fs::create_symlink(home.home() / "folder", home.home() / "to-folder");
  fs::create_symlink(home.home() / "nowhere", home.home() / "dangling");
  fs::create_symlink(home.home() / "loop-b", home.home() / "loop-a");
  fs::create_symlink(home.home() / "loop-a", home.home() / "loop-b");
  fs::create_symlink("to-plain", home.home() / "to-link");
  const char* names[] = {"plain", "folder", "to-plain", "to-folder", "dangling", "loop-a", "to-link",
                         "missing", "missing/below", "plain/below", "to-folder/.", "folder/../plain"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path path = home.home() / name;
    const auto quick = EditResolution::status_of(path);
    const auto reference = both_queries(path);
    EXPECT_EQ(quick.lstat_error, reference.lstat_error);
    EXPECT_EQ(quick.stat_error, reference.stat_error);
    if (reference.lstat_error == 0) {
      EXPECT_TRUE(same_entry(quick.lstat_status, reference.lstat_status));
    }
    if (reference.stat_error == 0) {
      EXPECT_TRUE(same_entry(quick.stat_status, reference.stat_status));
    }
  }
}

}  // namespace
}  // namespace zarnwick::apply
