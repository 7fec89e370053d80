// Switching the current draft between terminals, opening a stored design in a terminal's
// draft and clearing the padding, against files in a throw-away home.
#include "terminal_view/draft_switch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "design/model/color.hpp"
#include "design/store/lock.hpp"
#include "design/store/store.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::terminal_view {
namespace {

namespace fs = std::filesystem;
using design::document::DesignModel;
using design::model::ColorRgb;
using design::model::PaletteRole;
using commands::Json;

// The values are chosen to be recognised in replies: the background reads back as "#102030" and
// the font as "Mono " plus the name. The target is stored exactly as given, so a test can pass odd
// spellings or none.
DesignModel design_for(std::string id, std::string name, std::optional<std::string> terminal) {
  DesignModel d = design::document::new_empty_design(id, name);
  d.global.palette.roles[PaletteRole::Background] = ColorRgb{0x10, 0x20, 0x30};
  d.global.font.family = "Mono " + name;
  if (terminal) d.extra["v2_target_terminal"] = *terminal;
  return d;
}

// Lists paths, not contents, so tests that expect no change compare the draft text as well. A
// folder that does not exist gives an empty list, and sorting is needed because the iteration
// order is unspecified.
std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) out.push_back(e.path().string());
  std::ranges::sort(out);
  return out;
}

class DraftSwitch : public workbench::test::DraftCommandTest {
 protected:
  // A successful switch replies with an object, a refused one with a string that starts with "!".
  Json switch_to(const std::string& id) { return run("v2_switch_terminal_draft", {{"terminalId", id}}); }
  // The lock file is made by the first lock; it is no draft.
  void make_lock_file() { design::store::release_draft_lock(design::store::acquire_draft_lock()); }
  // A missing copy reads as empty text, so a comparison fails with a readable difference instead
  // of an exception.
  std::string parked_text(std::string_view id) const {
    return fs::exists(parked(id)) ? zarnwick::test::read_file(parked(id)) : "";
  }
};

TEST_F(DraftSwitch, KittyFootKittyKeepsBothDraftsByteForByte) {
  store(design_for("k", "Kitty look", "kitty"));
  const std::string kitty = autosave_text();

  // The id is matched without regard to case: "Foot" is answered as "foot".
  const Json to_foot = switch_to("Foot");
  ASSERT_TRUE(to_foot.is_object()) << to_foot.dump();
  EXPECT_EQ(to_foot["terminal_id"], Json("foot"));
  EXPECT_TRUE(to_foot["draft_bg"].is_null());
  EXPECT_EQ(parked_text("kitty"), kitty);
  // Foot had no parked draft, so the switch starts a new one that is already bound to foot.
  const DesignModel fresh = stored();
  EXPECT_EQ(fresh.id, "draft");
  EXPECT_EQ(fresh.name, "Entwurf");
  EXPECT_EQ(design::store::draft_target_terminal(fresh), "foot");

  ASSERT_TRUE(run("v2_save_draft_font_cursor", {{"terminalId", "foot"}, {"fontSize", 14}}).is_object());
  const std::string foot = autosave_text();
  // An edit updates the parked copy along with the current draft, not only the next switch.
  EXPECT_EQ(parked_text("foot"), foot);

  const Json back = switch_to("kitty");
  ASSERT_TRUE(back.is_object()) << back.dump();
  EXPECT_EQ(back["draft_bg"], Json("#102030"));
  EXPECT_EQ(autosave_text(), kitty);
  EXPECT_EQ(parked_text("kitty"), kitty);
  EXPECT_EQ(parked_text("foot"), foot);
  // The second trip to foot shows that going back to kitty did not alter the foot draft either.
  ASSERT_TRUE(switch_to("foot").is_object());
  EXPECT_EQ(autosave_text(), foot);
  EXPECT_EQ(parked_text("kitty"), kitty);
}

TEST_F(DraftSwitch, UnknownTerminalWritesNothing) {
  store(design_for("k", "Kitty look", "kitty"));
  // Made before the listing is taken; otherwise a lock file that first appears during the command
  // would look like a write.
  make_lock_file();
  const auto before = folder_listing(data());
  const std::string text = autosave_text();
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // The message shows the id trimmed and in lower case, " XTerm " as xterm.
    EXPECT_EQ(switch_to(" XTerm "), Json(english ? "!Unknown terminal: xterm" : "!Unbekanntes Terminal: xterm"));
    EXPECT_EQ(run("v2_clear_draft_padding", {{"terminalId", "xterm"}}),
              Json(english ? "!Unknown terminal: xterm" : "!Unbekanntes Terminal: xterm"));
  }
  EXPECT_EQ(folder_listing(data()), before);
  EXPECT_EQ(autosave_text(), text);
}

// When the outgoing draft names no terminal, an unknown one or something shaped like a path, it is
// not parked under any name. The only new file is the copy of the fresh kitty draft.
TEST_F(DraftSwitch, TargetsThatParkNothing) {
  struct Case {
    std::optional<std::string> target;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt}, {"xterm"}, {"../x"}}) {
    // The home lasts for the whole test, so what the previous case parked has to go first.
    fs::remove_all(data());
    store(design_for("o", "Other", c.target));
    make_lock_file();
    auto expected = folder_listing(data() / "drafts");
    expected.push_back(parked("kitty").string());
    std::ranges::sort(expected);
    ASSERT_TRUE(switch_to("kitty").is_object());
    EXPECT_EQ(folder_listing(data() / "drafts"), expected);
    EXPECT_EQ(stored().name, "Entwurf") << c.target.value_or("none");
    EXPECT_EQ(parked_text("kitty"), autosave_text());
  }
}

// The current draft is the authority over its parked copy, which is only best effort.
TEST_F(DraftSwitch, CurrentDraftNamingTheTerminalStaysCurrent) {
  struct Case {
    std::string name;
    std::optional<std::string> parked;  // what the parked kitty file holds
  };
  const std::vector<Case> cases = {
      {"stale copy", design::store::design_file_text(design_for("s", "Stale", "kitty")).value()},
      {"damaged copy", "{"},
      {"no copy", std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove_all(data());
    // The odd spelling still counts as kitty, so the switch finds the current draft already in
    // place and must not load the parked copy over it.
    store(design_for("k", "Kitty look", " KITTY "));
    if (c.parked) home_.write(fs::relative(parked("kitty"), home_.home()), *c.parked);
    else fs::remove(parked("kitty"));
    const Json reply = switch_to("kitty");
    ASSERT_TRUE(reply.is_object()) << c.name << reply.dump();
    const DesignModel now = stored();
    EXPECT_EQ(now.name, "Kitty look") << c.name;
    EXPECT_EQ(design::store::draft_target_terminal(now), "kitty") << c.name;
    // The switch also repairs the copy: stale, damaged or absent before, it now equals the current
    // draft.
    EXPECT_EQ(parked_text("kitty"), autosave_text()) << c.name;
    EXPECT_EQ(reply["draft_font_family"], Json("Mono Kitty look")) << c.name;
  }
}

TEST_F(DraftSwitch, NewerVersionDraftRefusesTheSwitchWritingNothing) {
  const std::string newer = R"({"schema_version": 2, "id": "n", "name": "N", "v2_target_terminal": "kitty"})";
  // Written straight to the file, since the text stands for a draft whose schema version the store
  // refuses to load.
  home_.write(fs::relative(autosave(), home_.home()), newer);
  make_lock_file();
  const auto before = folder_listing(data());
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    const auto error = design::store::current_draft();
    ASSERT_FALSE(error);
    // Taken from the store in the language of this pass, so the test follows the store's wording
    // instead of repeating it.
    const std::string english_text = lib::describe_app_error(error.error());
    EXPECT_EQ(switch_to("foot"), Json("!" + english_text));
    // Even a switch to the terminal the draft names is refused, so the unreadable draft is not
    // replaced by a fresh one.
    EXPECT_EQ(switch_to("kitty"), Json("!" + english_text));
  }
  EXPECT_EQ(autosave_text(), newer);
  EXPECT_EQ(folder_listing(data()), before);
}

TEST_F(DraftSwitch, ClearPaddingOnlyTouchesThatTerminalsPadding) {
  DesignModel d = design_for("k", "Kitty look", "kitty");
  // kitty appears twice on purpose: both of its entries must lose their padding, while foot in
  // between keeps its own.
  for (std::string id : {"kitty", "foot", "kitty"}) {
    design::document::TerminalAssignment a;
    a.terminal_id = id;
    a.overrides.padding = design::model::WindowPadding{8, 2};
    // A second override on each entry shows that only the padding goes and the assignment itself
    // stays.
    a.overrides.font = design::model::FontModel{};
    d.terminal_assignments.push_back(a);
  }
  store(d);
  EXPECT_EQ(run("v2_clear_draft_padding", {{"terminalId", " Kitty"}}), Json(nullptr));
  const DesignModel after = stored();
  ASSERT_EQ(after.terminal_assignments.size(), 3u);
  EXPECT_FALSE(after.terminal_assignments[0].overrides.padding);
  EXPECT_TRUE(after.terminal_assignments[0].overrides.font);
  EXPECT_TRUE(after.terminal_assignments[1].overrides.padding);
  EXPECT_FALSE(after.terminal_assignments[2].overrides.padding);
  // A terminal without an assignment: saved unchanged.
  const std::string text = autosave_text();
  EXPECT_EQ(run("v2_clear_draft_padding", {{"terminalId", "alacritty"}}), Json(nullptr));
  EXPECT_EQ(autosave_text(), text);
}

class OpenDesign : public DraftSwitch {
 protected:
  void put_design(const DesignModel& d) {
    ASSERT_TRUE(design::store::write_design_file(design::store::design_file_path(d.id).value(), d));
  }
};

TEST_F(OpenDesign, RefusalsInBothLanguages) {
  struct Case {
    std::string id, terminal, english, german;
  };
  // No design called "mine" is stored here, yet the case with xterm expects the terminal message,
  // so the terminal is checked before the design is looked up.
  const std::vector<Case> cases = {
      {"tl-20260101", "kitty", "'tl-20260101' is not a draft from 'My drafts'",
       "„tl-20260101“ ist kein Entwurf aus „Meine Entwürfe“"},
      {"autosave", "kitty", "'autosave' is not a draft from 'My drafts'",
       "„autosave“ ist kein Entwurf aus „Meine Entwürfe“"},
      {"mine", "xterm", "Unknown terminal: xterm", "Unbekanntes Terminal: xterm"},
      {"missing", "kitty", "Draft 'missing' not found", "Entwurf „missing“ nicht gefunden"},
      {"a b", "kitty", "Design ID 'a b' is not a valid identifier.", "Die Design-Kennung „a b“ ist ungültig."},
  };
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      auto r = open_design_in_draft(c.id, c.terminal);
      ASSERT_FALSE(r) << c.id;
      // A malformed id is an invalid-input error, shown with its kind.
      const std::string prefix = c.id == "a b" ? "Invalid input: " : "";
      EXPECT_EQ(r.error(), prefix + (english ? c.english : c.german));
    }
  }
  // None of the ten refused calls may leave a current draft behind.
  EXPECT_FALSE(fs::exists(autosave()));
}

TEST_F(OpenDesign, TheDesignBecomesTheTerminalsDraft) {
  put_design(design_for("mine", "My look", std::nullopt));
  // The current draft belongs to another terminal, so opening has to change both the content and
  // the target.
  store(design_for("f", "Foot look", "foot"));
  auto reply = open_design_in_draft("mine", "KITTY");
  ASSERT_TRUE(reply) << reply.error();
  const Json o = serialize_design_load_reply(*reply);
  EXPECT_EQ(o["id"], Json("mine"));
  EXPECT_EQ(o["name"], Json("My look"));
  EXPECT_EQ(o["colors"]["terminal_id"], Json("kitty"));
  EXPECT_EQ(o["colors"]["draft_font_family"], Json("Mono My look"));
  EXPECT_EQ(o["capabilities"]["terminal_id"], Json("kitty"));
  // The stored design names no terminal; the target comes from the argument, in lower case.
  EXPECT_EQ(design::store::draft_target_terminal(stored()), "kitty");
  EXPECT_EQ(parked_text("kitty"), autosave_text());
}

// A draft edit that loaded the old draft before the design was opened must not write over it.
TEST_F(OpenDesign, WaitsForADraftEditInProgress) {
  put_design(design_for("mine", "My look", std::nullopt));
  store(design_for("k", "Kitty look", "kitty"));
  std::atomic<bool> editing = false;
  std::thread edit([&] {
    auto guard = design::store::acquire_draft_lock();
    // Set only after the lock is held, so the main thread cannot start the opening before the edit
    // owns the draft.
    editing = true;
    DesignModel old = **design::store::current_draft();
    // Keeps the old draft in memory long enough for an opening that ignored the lock to finish
    // first; the save below would then bring back "Kitty look".
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    old.global.font.size = 20.0f;
    ASSERT_TRUE(design::store::save_draft(old));
    design::store::release_draft_lock(std::move(guard));
  });
  while (!editing) std::this_thread::yield();
  // Starts as an error, so a reply that was never assigned fails the check below.
  std::expected<DesignLoadReply, std::string> reply = std::unexpected(std::string("not run"));
  std::thread open([&] { reply = open_design_in_draft("mine", "kitty"); });
  // The reply is a plain variable written by the other thread, so it may be read only after this
  // join.
  open.join();
  edit.join();
  ASSERT_TRUE(reply) << reply.error();
  // The edit came first and the design replaced it; then an edit on the main thread lands on
  // the opened design.
  EXPECT_EQ(stored().name, "My look");
  ASSERT_TRUE(run("v2_save_draft_font_cursor", {{"terminalId", "kitty"}, {"fontSize", 15}}).is_object());
  EXPECT_EQ(stored().name, "My look");
  // The size is 15 and not the 20 of the first edit, and the name is still the design's, so the
  // later edit worked on the opened design.
  EXPECT_EQ(stored().global.font.size, 15.0f);
  EXPECT_EQ(parked_text("kitty"), autosave_text());
}

}  // namespace
}  // namespace zarnwick::terminal_view
