// The per-terminal copies: removals in path order for an apply to all terminals, and the
// single-terminal cases that remove or refuse.
#include "apply/overrides.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/registry/registry.hpp"
#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace fs = std::filesystem;

struct Overrides : ::testing::Test {
  test::TempHome home;
  adapters::AdapterRegistry registry = adapters::build_adapter_registry();
  system::SystemInfo snapshot;
  Language en{true};
  fs::path folder = home.config() / "zarnwick/terminals";

  lib::Result<std::vector<PlannedComponent>> plan(const DesignModel& d) {
    std::vector<PlannedComponent> out;
    auto r = plan_terminal_overrides(registry, d, snapshot, out);
    // On an error the components collected so far are dropped and the error alone is passed on.
    if (!r) return std::unexpected(r.error());
    return out;
  }
  static DesignModel targeted(const char* terminal, bool all = false) {
    DesignModel d = draft();
    d.extra["v2_target_terminal"] = terminal;
    // The key is left out rather than set to false, so single-terminal drafts do not carry it.
    if (all) d.extra["v2_apply_all"] = true;
    return d;
  }
};

TEST_F(Overrides, ApplyAllRemovesEveryCopyInPathOrder) {
  home.write(".config/zarnwick/terminals/kitty/starship.toml", "");
  home.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", "");
  home.write(".config/zarnwick/terminals/foot/starship.toml", "");
  // A plain file directly in the overrides folder belongs to no terminal. The three removals
  // expected below leave it out.
  home.write(".config/zarnwick/terminals/stray-file", "");
  auto out = plan(targeted("kitty", true));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 1u);
  const auto& c = (*out)[0];
  EXPECT_EQ(c.component, "terminal_override");
  ASSERT_EQ(c.files.size(), 3u);
  // The terminal folders come in name order, foot before kitty, although kitty was written first.
  // Inside kitty, starship.toml comes before fastfetch.jsonc, which is not alphabetical.
  EXPECT_EQ(c.files[0].target, folder / "foot/starship.toml");
  EXPECT_EQ(c.files[1].target, folder / "kitty/starship.toml");
  EXPECT_EQ(c.files[2].target, folder / "kitty/fastfetch.jsonc");
  EXPECT_EQ(c.files[2].description, "Remove per-terminal override fastfetch.jsonc");
  for (const auto& f : c.files) EXPECT_TRUE(std::holds_alternative<adapters::managed::Remove>(f.desired));

  // A linked overrides folder is left alone.
  fs::rename(folder, home.home() / "elsewhere");
  // The three copies can still be reached through the link, yet nothing is planned, because
  // removing them would change a folder elsewhere.
  fs::create_symlink(home.home() / "elsewhere", folder);
  auto linked = plan(targeted("kitty", true));
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->empty());
}

TEST_F(Overrides, SingleTarget) {
  EXPECT_TRUE(plan(draft())->empty());
  // A target made of spaces counts as no target and is not an unknown id.
  EXPECT_TRUE(plan(targeted("  "))->empty());

  auto unknown = plan(targeted("xterm"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "Unknown terminal id 'xterm' in override plan");
  auto upper = plan(targeted("Kitty"));
  ASSERT_FALSE(upper);
  EXPECT_EQ(upper.error().text(), "Invalid terminal id 'Kitty'");  // the adapter lookup folds case, the folder does not

  // Prompt layout without starship installed, and a dangling link as the fastfetch copy.
  home.write(".config/zarnwick/terminals/kitty/starship.toml", "format = '$all'\n");
  // Needs the kitty folder made by the write above. Nothing exists at the end of the link, so a
  // check that follows links would miss it, but the link itself must be planned for removal.
  fs::create_symlink(home.home() / "gone.jsonc", folder / "kitty/fastfetch.jsonc");
  // The spaces around the id are trimmed: the descriptions and the folder below use plain kitty.
  DesignModel d = targeted(" kitty ");
  // A layout alone would ask for a Starship copy. The snapshot does not list starship, so the
  // existing copy is removed instead.
  d.global.prompt.layout.emplace();
  auto out = plan(d);
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->size(), 1u);
  ASSERT_EQ((*out)[0].files.size(), 2u);
  EXPECT_EQ((*out)[0].files[0].description, "Remove disabled Starship override for kitty");
  EXPECT_EQ((*out)[0].files[1].target, folder / "kitty/fastfetch.jsonc");
  EXPECT_EQ((*out)[0].files[1].description, "Remove disabled Fastfetch override for kitty");
}

TEST_F(Overrides, StarshipCopyIsWrittenForTheTarget) {
  // This entry makes the difference from the test above: with starship available the layout leads
  // to a write.
  snapshot.optional_programs = {component("starship")};
  DesignModel d = targeted("kitty");
  d.global.prompt.layout.emplace();
  d.global.prompt.layout->lines = {{design::model::LayoutItem{.module = "directory"}}};
  auto out = plan(d);
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->size(), 1u);
  // No Fastfetch copy exists in this fresh home, so no removal joins the write.
  ASSERT_EQ((*out)[0].files.size(), 1u);
  EXPECT_EQ((*out)[0].files[0].target, folder / "kitty/starship.toml");
  EXPECT_EQ((*out)[0].files[0].description, "Write per-terminal Starship override for kitty");
  const auto& text = std::get<adapters::managed::Write>((*out)[0].files[0].desired).content;
  // Checks that the module reached the text without pinning the rest of the generated file.
  EXPECT_NE(text.find("$directory"), std::string::npos) << text;
}

}  // namespace
}  // namespace zarnwick::apply
