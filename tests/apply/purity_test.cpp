// Planning is pure: over Debian's own start files and terminal samples the planner leaves every
// byte, mode and time alone, and strace sees no write-open, rename or unlink.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "apply/scope.hpp"
#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// What the test remembers about one path. The modification time is part of it so that rewriting a
// file with the very same bytes still counts as a change.
struct FileState {
  std::string bytes;
  mode_t mode = 0;
  timespec mtime{};
  // Written out by hand because timespec has no comparison of its own. Nanoseconds count, so a
  // rewrite within the same second is still noticed.
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// Walks the tree below root and keys the result by path, so a file that appears or vanishes makes
// two maps unequal just as changed content does.
std::map<fs::path, FileState> states(const fs::path& root) {
  std::map<fs::path, FileState> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    // lstat describes a symbolic link itself and does not follow it. An entry that cannot be
    // examined is left out of the map.
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    FileState s;
    s.mode = st.st_mode;
    s.mtime = st.st_mtim;
    // Directories, links and other special entries keep empty bytes and are compared by mode and
    // time alone.
    if (S_ISREG(st.st_mode)) s.bytes = test::read_file(e.path());
    out[e.path()] = s;
  }
  return out;
}

// A fixed machine description, so the plan does not depend on which programs are really installed.
// Three shells are listed but bash is the active one, which is why DebianFiles expects bash in the
// plan and neither zsh nor fish.
system::SystemInfo debian_snapshot() {
  system::SystemInfo s;
  s.terminals = {component("kitty"), component("foot")};
  s.active_terminal = component("kitty");
  s.shells = {component("bash"), component("zsh"), component("fish")};
  s.active_shell = component("bash");
  return s;
}

// Switches on fonts, cursor, start-up output and a root style together, so that planning has work
// to do for several components at once.
DesignModel busy_draft() {
  DesignModel d = draft();
  d.extra["v2_target_terminal"] = "kitty";
  d.global.font.family = "DejaVu Sans Mono";
  d.global.font.size = 12;
  d.global.cursor.shape = design::model::CursorShape::Beam;
  d.global.fastfetch.run_at_start = true;
  d.global.animation.play_at_start = true;
  // Both nested values start out unset and must be emplaced from the outside in before the
  // background can be assigned.
  d.global.situation_styles.emplace();
  d.global.situation_styles->root.emplace();
  d.global.situation_styles->root->background = "#300000";
  return d;
}

// Run by the parent under strace: plans twice in the inherited HOME.
TEST(PlanPurity, ChildPlans) {
  // In an ordinary run the variable is missing and the test skips itself; DebianFiles sets it when
  // it starts this binary again.
  if (!std::getenv("ZW_PURITY_CHILD")) GTEST_SKIP() << "only run under strace by PlanPurity.DebianFiles";
  const auto registry = adapters::build_adapter_registry();
  auto first = plan_draft_apply(registry, debian_snapshot(), "kitty", busy_draft(), true);
  auto second = plan_draft_apply(registry, debian_snapshot(), "kitty", busy_draft(), true);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  // Two empty plans would also be equal, so the plan must contain something for the comparison to
  // mean anything.
  EXPECT_FALSE(first->components.empty());
}

TEST(PlanPurity, DebianFiles) {
  test::TempHome home;
  const std::pair<const char*, fs::path> sources[] = {
      {"/etc/skel/.bashrc", home.home() / ".bashrc"},
      {"/etc/zsh/newuser.zshrc.recommended", home.home() / ".zshrc"},
      {"/etc/fish/config.fish", home.config() / "fish/config.fish"},
      {"/usr/share/doc/kitty/examples/kitty.conf", home.config() / "kitty/kitty.conf"},
      {"/etc/xdg/foot/foot.ini", home.config() / "foot/foot.ini"},
  };
  for (const auto& [from, to] : sources) {
    // One missing sample skips the whole test, because the plan expected below is for the complete
    // set.
    if (!fs::exists(from)) GTEST_SKIP() << from << " is not installed";
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
  }
  // Has to be taken after the samples are copied and before the first plan, or the test's own
  // copying would look like a change.
  const auto before = states(home.home());

  // In process: equal plans, nothing changed.
  const auto registry = adapters::build_adapter_registry();
  // Planning twice over the same files also shows whether the first call left something behind
  // that alters the second.
  auto first = plan_draft_apply(registry, debian_snapshot(), "kitty", busy_draft(), true);
  auto second = plan_draft_apply(registry, debian_snapshot(), "kitty", busy_draft(), true);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*first, *second);
  std::vector<std::string> names;
  for (const auto& c : first->components) names.push_back(c.component);
  // The order is checked as well as the names.
  EXPECT_EQ(names, (std::vector<std::string>{"kitty", "foot", "bash", "animation", "zarnwick_fetch"}))
      << fmt::format("{}", fmt::join(names, ","));
  EXPECT_EQ(states(home.home()), before);

  // Under strace: no write-open, rename or unlink anywhere but the stand-ins' log.
  const fs::path log = home.root() / "strace.log";
  // Resolved here, in the test process, because the same link read inside strace would name strace
  // itself.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The -f option follows child processes and threads too, so a change made by a program the
  // planner starts is also logged.
  const std::string command = fmt::format(
      "ZW_PURITY_CHILD=1 strace -f -qq -o '{}' -e trace=open,openat,openat2,creat,rename,renameat,renameat2,unlink,"
      "unlinkat,rmdir,mkdir,mkdirat,truncate,link,linkat,symlink,symlinkat,chmod,fchmodat,utimensat "
      "'{}' --gtest_filter=PlanPurity.ChildPlans >'{}' 2>&1",
      log.string(), self, (home.root() / "child.out").string());
  // strace passes on the exit status of the program it ran, so a failed assertion in ChildPlans
  // ends up here, and its output is shown.
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file(home.root() / "child.out");
  std::istringstream lines(test::read_file(log));
  // Looks for a writing flag after the call name: O_RDONLY|O_CLOEXEC does not match,
  // O_WRONLY|O_CREAT does.
  const std::regex write_open(R"((open|openat|openat2|creat)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC))");
  const std::regex changing(R"(\b(rename|renameat|renameat2|unlink|unlinkat|rmdir|mkdir|mkdirat|truncate|link|linkat|symlink|symlinkat|chmod|fchmodat|utimensat)\()");
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    ++seen;
    // Building the registry asks foot for its version under a throw-away home of its own.
    if (line.find(home.fake_log().string()) != std::string::npos || line.find("\"/dev/") != std::string::npos ||
        line.find("zarnwick-probe-home") != std::string::npos)
      continue;
    // A failed call changed nothing, so a mkdir answered with -1 EEXIST is passed over. A failed
    // open for writing is not, since the attempt alone breaks the rule.
    if (line.find("= -1") != std::string::npos && !std::regex_search(line, write_open)) continue;
    EXPECT_FALSE(std::regex_search(line, write_open)) << line;
    EXPECT_FALSE(std::regex_search(line, changing)) << line;
  }
  // With an empty log the loop would check nothing and pass, so a minimum number of lines proves
  // that tracing worked.
  EXPECT_GT(seen, 10);
  EXPECT_EQ(states(home.home()), before);
}

}  // namespace
}  // namespace zarnwick::apply
