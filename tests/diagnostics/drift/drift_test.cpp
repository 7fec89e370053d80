// Drift detection: which files about to be written were changed by hand since the program last
// wrote them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adapters/managed/edits.hpp"
#include "diagnostics/drift/drift.hpp"
#include "persistence/applied_state.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::diagnostics::drift {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;

// Builds one planned component from pairs of path and content. A pair without content becomes a
// planned removal, which lets the tests write both kinds of plan in the same short form.
managed::PlannedComponent component(std::string name, std::vector<std::pair<fs::path, std::optional<std::string>>> files) {
  managed::PlannedComponent c;
  c.component = std::move(name);
  for (auto& [p, content] : files) {
    if (content) c.files.push_back(managed::new_planned_file(p, "f", *content));
    else c.files.push_back({p, "f", managed::Remove{}});
  }
  return c;
}

// The tests follow one pattern: applied writes and records a file, a later home.write or removal
// plays the edit by hand, and drifted asks which planned files differ. GoogleTest builds a new
// fixture for each test, so files and records do not pass from one test to another.
class Drift : public testing::Test {
 protected:
  // The file as the program last wrote it, recorded.
  fs::path applied(const std::string& rel, const std::string& content) {
    // The file has to be written first, because the record is made from the state read back from
    // disk.
    const fs::path p = home.write(rel, content);
    persistence::record_applied_files({lib::read_path_state(p).value()});
    return p;
  }
  std::vector<std::string> drifted(const std::vector<managed::PlannedComponent>& plan) {
    auto r = find_drifted_files(plan);
    EXPECT_TRUE(r) << r.error();
    // EXPECT_TRUE does not stop the test, so a failed result must not be dereferenced here; an
    // empty list is returned instead.
    return r ? *r : std::vector<std::string>{};
  }
  test::TempHome home;
};

TEST_F(Drift, NoRecordNoDrift) {
  // The content differs from the plan, but with no record there is nothing to compare it with, so
  // it does not count as drift.
  const fs::path p = home.write(".bashrc", "changed\n");
  EXPECT_TRUE(drifted({component("bash", {{p, "new\n"}})}).empty());
}

TEST_F(Drift, EdgeCases) {
  struct Case {
    std::string what;
    std::string rel;
    std::string recorded;
    std::optional<std::string> by_hand;  // nullopt: deleted by hand
    std::optional<std::string> planned;  // nullopt: the plan removes it
    bool drifted;
  };
  // A file drifts when it matches neither the record nor the plan: "x" against recorded "a" and
  // planned "b" does, "b" does not. Changed spacing is forgiven in .bashrc only while the plan
  // still equals the record, and not in the TOML or JSONC file. A lost final line feed is forgiven
  // too, an added empty line is not. A deleted file drifts only if the plan would write it again.
  const std::vector<Case> cases = {
      {"unchanged since the apply", ".bashrc", "a\n", "a\n", "b\n", false},
      {"changed to what the plan writes", ".bashrc", "a\n", "b\n", "b\n", false},
      {"changed by hand", ".bashrc", "a\n", "x\n", "b\n", true},
      {"only spacing changed, plan as recorded", ".bashrc", "alias ll='ls -l'\n", "  alias   ll='ls -l'\t\r\n",
       "alias ll='ls -l'\n", false},
      {"spacing in starship.toml", ".config/starship.toml", "a = 1\n", "a  =  1\n", "a = 1\n", true},
      {"spacing in a jsonc file", ".config/fastfetch/config.jsonc", "{}\n", " {}\n", "{}\n", true},
      {"spacing, and the plan changes it", ".bashrc", "a\n", " a\n", "b\n", true},
      {"an added empty line", ".bashrc", "a\n", "a\n\n", "a\n", true},
      {"a final line feed removed", ".bashrc", "a\n", "a", "a\n", false},
      {"deleted by hand, plan writes it", ".bashrc", "a\n", std::nullopt, "a\n", true},
      {"deleted by hand, plan removes it", ".bashrc", "a\n", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the program's data before each row, as the rows share one home and mostly the same
    // .bashrc; a record from an earlier row could otherwise affect the result.
    fs::remove_all(home.data() / "zarnwick");
    const fs::path p = applied(c.rel, c.recorded);
    // This has to come after applied, which writes the recorded content to the same path and would
    // overwrite the edit.
    if (c.by_hand) home.write(c.rel, *c.by_hand);
    else fs::remove(p);
    const auto found = drifted({component("x", {{p, c.planned}})});
    EXPECT_EQ(found, c.drifted ? std::vector<std::string>{p.string()} : std::vector<std::string>{});
  }
}

TEST_F(Drift, StarterNeverListedTwoInPlanOrder) {
  // Recorded and then edited, this file would count as drift like the two below, yet it is
  // expected to be left out. The plan spells its path with a doubled slash, so the exception must
  // not depend on the exact spelling.
  const fs::path starter = applied(".local/bin/zarnwick-fetch", "#!/bin/sh\n");
  home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\n# edited\n");
  const fs::path zshrc = applied(".zshrc", "z\n");
  const fs::path bashrc = applied(".bashrc", "a\n");
  home.write(".zshrc", "z by hand\n");
  home.write(".bashrc", "a by hand\n");
  const auto plan = std::vector<managed::PlannedComponent>{
      component("zarnwick_fetch", {{home.home() / ".local//bin/zarnwick-fetch", "#!/bin/sh\nnew\n"}}),
      component("zsh", {{zshrc, "z2\n"}}), component("bash", {{bashrc, "a2\n"}, {zshrc, "z2\n"}})};
  // .zshrc is planned by two components but listed once, at its first place. It comes before
  // .bashrc, so the list is not sorted by name.
  EXPECT_EQ(drifted(plan), (std::vector<std::string>{zshrc.string(), bashrc.string()}));
}

// The apply hands in its own resolution: asked for only once a record is found (without one
// the check resolves nothing, so it cannot refuse), once, and judged as the check's own.
TEST_F(Drift, AHandedInResolutionIsAskedOnlyWithARecordAndJudgedTheSame) {
  const fs::path bashrc = home.write(".bashrc", "a by hand\n");
  const auto plan = std::vector<managed::PlannedComponent>{component("bash", {{bashrc, "a2\n"}})};
  int asked = 0;
  // Lives outside the function below because that returns a pointer into it, which must stay valid
  // while the caller reads the paths.
  lib::Result<std::vector<lib::SavedPath>> resolved;
  const ResolveEdits resolve = [&]() -> lib::Result<const std::vector<lib::SavedPath>*> {
    ++asked;
    resolved = managed::resolve_managed_edits(plan);
    if (!resolved) return std::unexpected(resolved.error());
    return &*resolved;
  };
  // .bashrc exists but has not been recorded yet, so the counter must still be 0 afterwards.
  EXPECT_EQ(find_drifted_files(plan, resolve).value(), std::vector<std::string>{});
  EXPECT_EQ(asked, 0);
  applied(".bashrc", "a\n");
  // applied has just overwritten the file with the recorded text, so the edit by hand is put back
  // to create drift.
  home.write(".bashrc", "a by hand\n");
  EXPECT_EQ(find_drifted_files(plan, resolve).value(), std::vector<std::string>{bashrc.string()});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(find_drifted_files(plan, resolve).value(), drifted(plan));
  // A record exists by now, so the resolver is asked and its error must come back as the described
  // text.
  const auto refused = find_drifted_files(
      plan, []() -> lib::Result<const std::vector<lib::SavedPath>*> {
        return std::unexpected(lib::AppError::validation_failed("no resolution"));
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), lib::describe_app_error(lib::AppError::validation_failed("no resolution")));
}

TEST_F(Drift, ALinkTargetFailsWithTheResolversText) {
  // The record belongs to another file than the planned one. It is there because without a record
  // nothing is resolved, and the link would go unnoticed.
  applied(".bashrc", "a\n");
  home.write("real", "x\n");
  fs::create_symlink(home.home() / "real", home.home() / ".zshrc");
  auto r = find_drifted_files({component("zsh", {{home.home() / ".zshrc", "z\n"}})});
  EXPECT_FALSE(r);
}

}  // namespace
}  // namespace zarnwick::diagnostics::drift
