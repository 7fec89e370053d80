// The default draft and the lock discipline of the edit sequence.
#include "workbench/draft/edit.hpp"

#include <gtest/gtest.h>

#include "design/presets/builtin.hpp"
#include "draft_support.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::PaletteRole;
namespace fs = std::filesystem;

// A home without a saved draft gets a design derived from the first built-in preset: prompt
// layout, one palette role, fastfetch, logo, transparency and parts of the cursor do not come over
// from it. The last lines check that a saved draft takes precedence over all this.
TEST(LoadDraftOrDefault, TheAdaptedDefaultPreset) {
  zarnwick::test::TempHome home;
  const auto preset = design::presets::builtin_presets()[0].design;
  for (std::string starship : {"", "format = [\n"}) {  // missing, and not TOML: no layout either way
    SCOPED_TRACE(starship);
    if (!starship.empty()) home.write(".config/starship.toml", starship);
    auto d = load_draft_or_default();
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->id, preset.id);
    EXPECT_EQ(d->global.prompt.layout, std::nullopt);
    EXPECT_FALSE(d->global.palette.roles.count(PaletteRole::Accent));
    // One role fewer than the preset, so dropping a further role along with Accent would fail
    // here.
    EXPECT_EQ(d->global.palette.roles.size(), preset.global.palette.roles.size() - 1);
    const auto empty = design::document::new_empty_design("", "");
    EXPECT_EQ(d->global.fastfetch, empty.global.fastfetch);
    EXPECT_EQ(d->global.logo, empty.global.logo);
    EXPECT_EQ(d->global.transparency, design::model::TransparencyModel{});
    // The cursor is adapted by halves: blinking and trail are unset, the shape stays as in the
    // preset.
    EXPECT_EQ(d->global.cursor.blink, std::nullopt);
    EXPECT_EQ(d->global.cursor.trail_enabled, std::nullopt);
    EXPECT_EQ(d->global.cursor.shape, preset.global.cursor.shape);
    EXPECT_EQ(d->global.animation, preset.global.animation);
    EXPECT_TRUE(d->extra.empty());
    // Checked in both passes: had the first one saved its result, the second would read that file
    // instead of building the default again.
    EXPECT_FALSE(fs::exists(home.data() / "zarnwick" / "autosave_draft.json")) << "not saved here";
  }
  // The unreadable starship.toml of the second pass is still in this home and has no effect on a
  // stored draft.
  auto stored = design::document::new_empty_design("mine", "Mine");
  ASSERT_TRUE(design::store::save_draft(stored));
  EXPECT_EQ(load_draft_or_default(), stored);
}

class EditSequence : public workbench::test::DraftCommandTest {};

TEST_F(EditSequence, EveryPathReleasesTheLock) {
  store(design::document::new_empty_design("d", "D"));
  const std::string before = autosave_text();
  auto refuse_checks = [](const std::string&) -> Checked<int> { return std::unexpected(std::string("no")); };
  auto accept = [](const std::string&) -> Checked<int> { return 1; };
  // A change may return Checked<void> to refuse, or nothing at all like the next one; edit_draft
  // takes both forms.
  auto refuse_change = [](DesignModel&, int, const std::string&) -> Checked<void> {
    return std::unexpected(std::string("not now"));
  };
  auto change = [](DesignModel& d, int, const std::string&) { d.name = "changed"; };
  // Puts the design's name and the target id side by side, so one comparison shows that the reply
  // sees the changed design and the normalised id.
  auto reply = [](const DesignModel& d, int, const std::string& t) { return Json::array({d.name, t}); };
  auto early = EditTarget{std::nullopt, [] { return std::optional<std::string>("early"); }};

  EXPECT_EQ(*edit_draft(early, accept, change, reply).error().text(), "early");
  EXPECT_EQ(*edit_draft(EditTarget::terminal("nope"), accept, change, reply).error().text(), "Unbekanntes Terminal: nope");
  EXPECT_EQ(*edit_draft(EditTarget::none(), refuse_checks, change, reply).error().text(), "no");
  EXPECT_EQ(*edit_draft(EditTarget::none(), accept, refuse_change, reply).error().text(), "not now");
  // None of the four refusals has written, whether it came from the target, the checks or the
  // change.
  EXPECT_EQ(autosave_text(), before);
  // Another thread gets the lock at once after every refusal.
  std::thread([] { auto g = design::store::acquire_draft_lock(); }).join();

  // The id is trimmed and lower-cased before the callbacks see it: " KITTY" arrives as "kitty".
  EXPECT_EQ(*edit_draft(EditTarget::terminal(" KITTY"), accept, change, reply), Json::array({"changed", "kitty"}));
  EXPECT_EQ(stored().name, "changed");
  // A save that fails (a target id too long for a file name): the AppError, and the lock is
  // free again.
  auto overlong = [](DesignModel& d, int, const std::string&) {
    d.extra[std::string(design::store::kTargetTerminalKey)] = std::string(65, 'k');
  };
  auto failed = edit_draft(EditTarget::none(), accept, overlong, reply);
  ASSERT_FALSE(failed);
  // A failed save carries an AppError, whereas the refusals above are compared by their text.
  ASSERT_NE(failed.error().app_error(), nullptr);
  // A new thread is needed because the lock counts per thread; if the failed save had kept it,
  // this join would not return.
  std::thread([] { auto g = design::store::acquire_draft_lock(); }).join();
  auto outer = design::store::acquire_draft_lock();
  EXPECT_TRUE(outer.holds_mutex()) << "this thread's count is back at zero";
}

}  // namespace
}  // namespace zarnwick::workbench::draft
