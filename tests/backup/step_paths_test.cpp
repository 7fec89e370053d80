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
  // The expected link lists name only links below this folder, so the temporary root's own path
  // must hold no symlink, or every traced list would gain an entry.
  const fs::path r = home.root() / "ways";
  fs::create_directories(r / "real/dir");
  std::ofstream(r / "real/dir/file") << "x";
  fs::create_symlink(r / "real", r / "abs-link");
  // A relative target counts from the folder that holds the link, not from the working directory,
  // so this one leads to real/dir below r.
  fs::create_symlink("real/dir", r / "rel-link");
  fs::create_symlink("abs-link", r / "chain");
  fs::create_symlink("real/", r / "slash-link");
  fs::create_symlink("../ways/real/dir", r / "up-link");
  // A symlink's target need not exist when it is made, so loop1 can point at loop2 before that is
  // there.
  fs::create_symlink("loop2", r / "loop1");
  fs::create_symlink("loop1", r / "loop2");
  const fs::path file = r / "real/dir/file";
  struct Case {
    std::string name;
    fs::path start;
    bool follow_last;
    // Links in the order they are met, each with its target as stored and not resolved: chain
    // gives "abs-link" first, then abs-link gives the absolute path of real.
    std::vector<RouteLink> links;
    fs::path end;
  };
  // In "abs-link/../real/./dir//file" the link leads to real, ".." goes back to r, and
  // real/dir/file follows. Cancelling "abs-link/.." as text would reach the same end, so only the
  // recorded link tells the two apart. After a missing folder the rest is handled as text:
  // "gone/../abs-link/x" ends at abs-link/x, with abs-link not followed.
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
    // Comparing paths goes by component and would take "a//b" for "a/b"; the native strings must
    // match to the character.
    EXPECT_EQ(traced->end.native(), c.end.native());
  }
  // The loop stands before the last component, so it has to be followed even with follow_last
  // false, and the trace must end in an error.
  EXPECT_FALSE(trace_route(r / "loop1/x", false)) << "a loop of links";
}

// The answer from a route just traced and the one that asks the disk again agree on every
// shape of path: plain ones (answered from the trace), and those through links, with "." or
// "..", missing folders, a file as a folder, and none that exists (asked again).
TEST(StepPaths, InHomeFromATraceAgreesWithTheDisk) {
  test::TempHome temp;
  const fs::path r = temp.root() / "homes";
  const fs::path h = r / "user";
  fs::create_directories(h / ".config/kitty");
  fs::create_directories(r / "elsewhere/kitty");
  std::ofstream(h / ".config/kitty/kitty.conf") << "x";
  std::ofstream(h / "plain.txt") << "x";
  fs::create_symlink(r / "elsewhere", h / "out-link");
  fs::create_symlink(".config", h / "in-link");
  // This link lies outside the home but leads into it, the reverse of out-link: the answer depends
  // on where a path leads, not on how it is spelled.
  fs::create_symlink(h, r / "home-link");
  const fs::path home = canonical_home(h);
  enum class Answer { inside, outside, refused };
  const std::vector<std::pair<fs::path, Answer>> cases = {
      {h / ".config/kitty/kitty.conf", Answer::inside},
      {h / ".config/kitty/new.conf", Answer::inside},
      {h / "new/folders/file", Answer::inside},
      {h / "plain.txt/below", Answer::inside},
      {h / "in-link/kitty/kitty.conf", Answer::inside},
      {h / "out-link/kitty/kitty.conf", Answer::outside},
      {r / "home-link/.config/kitty/kitty.conf", Answer::inside},
      {r / "elsewhere/kitty/kitty.conf", Answer::outside},
      {h / ".config/../out-link/kitty/kitty.conf", Answer::outside},
      {h / "./.config//kitty/kitty.conf", Answer::inside},
      {h / ".config/kitty/", Answer::inside},
      {fs::path("/zarnwick-no-such-folder/x"), Answer::outside},
      {fs::path("relative/path"), Answer::refused},
      {fs::path(), Answer::refused},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path.native());
    const auto asked = lies_in_home(path, home);
    auto traced = trace_route(path, false);
    // Tracing has to succeed even for the relative and the empty path; the refusal comes from the
    // two home checks.
    ASSERT_TRUE(traced) << lib::describe_app_error(traced.error());
    const auto answered = lies_in_home_after_trace(path, *traced, home);
    ASSERT_EQ(asked.has_value(), answered.has_value());
    if (!asked) {
      EXPECT_EQ(expected, Answer::refused);
      EXPECT_EQ(lib::describe_app_error(asked.error()), lib::describe_app_error(answered.error()));
      continue;
    }
    EXPECT_EQ(*asked, *answered);
    // Agreement alone would also hold if both were wrong in the same way, so the answer is
    // compared with the table too.
    EXPECT_EQ(*asked, expected == Answer::inside);
  }
}

// Two dots inside a longer name, as in "..b", "b.." or "...", do not count, so a plain search for
// ".." in the text would fail here.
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
