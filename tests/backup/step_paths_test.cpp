// The way to a step's path as the system resolves it: links met on the way (absolute, relative,
// chained, with ".." after them), the last component followed or not, missing folders, loops.
#include "backup/step_paths.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using persistence::RouteLink;

TEST(StepPaths, TraceRouteResolvesAsTheSystemDoes) {
  test::TempHome home;
  const fs::path r = home.root() / "ways";
  fs::create_directories(r / "real/dir");
  std::ofstream(r / "real/dir/file") << "x";
  fs::create_symlink(r / "real", r / "abs-link");
  fs::create_symlink("real/dir", r / "rel-link");
  fs::create_symlink("abs-link", r / "chain");
  fs::create_symlink("real/", r / "slash-link");
  fs::create_symlink("../ways/real/dir", r / "up-link");
  fs::create_symlink("loop2", r / "loop1");
  fs::create_symlink("loop1", r / "loop2");
  const fs::path file = r / "real/dir/file";
  struct Case {
    std::string name;
    fs::path start;
    bool follow_last;
    std::vector<RouteLink> links;
    fs::path end;
  };
  const std::vector<Case> cases = {
      {"no link", file, false, {}, file},
      {"an absolute link", r / "abs-link/dir/file", false, {{r / "abs-link", r / "real"}}, file},
      {"a relative link", r / "rel-link/file", false, {{r / "rel-link", "real/dir"}}, file},
      {"a link to a link", r / "chain/dir/file", false, {{r / "chain", "abs-link"}, {r / "abs-link", r / "real"}}, file},
      {"'..' and '.' after a link", r / "abs-link/../real/./dir//file", false, {{r / "abs-link", r / "real"}}, file},
      {"a target with '..' in it", r / "up-link/file", false, {{r / "up-link", "../ways/real/dir"}}, file},
      {"a target ending in a slash", r / "slash-link/dir/file", false, {{r / "slash-link", "real/"}}, file},
      {"the last link followed", r / "abs-link", true, {{r / "abs-link", r / "real"}}, r / "real"},
      {"the last link not followed", r / "abs-link", false, {}, r / "abs-link"},
      {"a trailing slash", r / "abs-link/dir/", false, {{r / "abs-link", r / "real"}}, r / "real/dir"},
      {"'..' above the root", fs::path("/../..") / r.relative_path() / "rel-link/file", false,
       {{r / "rel-link", "real/dir"}}, file},
      {"a missing folder: the rest as written", r / "gone/../abs-link/x", false, {}, r / "abs-link/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto traced = trace_route(c.start, c.follow_last);
    ASSERT_TRUE(traced) << lib::describe_app_error(traced.error());
    EXPECT_EQ(traced->links, c.links);
    EXPECT_EQ(traced->end.native(), c.end.native());
  }
  EXPECT_FALSE(trace_route(r / "loop1/x", false)) << "a loop of links";
}

TEST(StepPaths, ParentComponentsAreWholeComponents) {
  for (const auto& [path, expected] : std::vector<std::pair<std::string, bool>>{
           {"/a/../b", true}, {"..", true}, {"a/..", true}, {"../a", true}, {"/a/b", false}, {"/a/..b/c", false},
           {"/a/b../c", false}, {"/a/.../c", false}, {"", false}, {"/", false}, {"a//b/./c/", false}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(has_parent_component(path), expected);
  }
}

}  // namespace
}  // namespace zarnwick::backup
