// The timeline through the dispatcher: saving states of the draft, listing and loading them.
#include "library/timeline/timeline.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::library::timeline {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// Follows a state of the draft from saving through listing to loading, and checks what each
// command refuses. The fixture stores a draft first, because a save takes its content from there
// and adds the name, time label and colours from the arguments. Snapshots lie in the same folder
// as the user's own designs and are told apart by the "tl-" at the start of the id. Saving leaves
// the draft alone, while loading replaces it.
Json save_args() {
  return {{"name", " Abend "}, {"timeLabel", " 09:05 "}, {"bgHex", "#0A0B0C"}, {"fgHex", "#f0f0f0"}};
}

// Uses the same unit as the snapshot ids, milliseconds since 1970, so a test can work out which
// file names a save will try next.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

class Timeline : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    auto d = design::document::new_empty_design("draft", "Entwurf");
    d.global.palette.name = "Nacht";
    d.extra["v2_target_terminal"] = "kitty";
    store(d);
  }
  fs::path designs() const { return data() / "designs"; }
};

// The bare id is used when it is free, even if "-2" is taken. Otherwise the suffix counts up from
// 2 to the first gap, so with tl-5, -2 and -3 present the result is tl-5-4.
TEST(TimelineId, Numbering) {
  EXPECT_EQ(unique_timeline_id(1700000000123, {}), "tl-1700000000123");
  EXPECT_EQ(unique_timeline_id(5, {"tl-5"}), "tl-5-2");
  EXPECT_EQ(unique_timeline_id(5, {"tl-5", "tl-5-2", "tl-5-3"}), "tl-5-4");
  EXPECT_EQ(unique_timeline_id(5, {"tl-5-2"}), "tl-5");
}

TEST_F(Timeline, SaveRefusals) {
  zarnwick::test::LanguageScope lang(true);
  // Each entry spoils one argument of an otherwise valid call, so a refusal can only be due to
  // that key. The label has 65 characters, the first colour five digits, and the last list names a
  // segment twice.
  const std::vector<std::pair<std::string, Json>> refusals = {
      {"name", Json("   ")},
      {"timeLabel", Json(std::string(65, 'x'))},
      {"bgHex", Json("#12345")},
      {"fgHex", Json("red")},
      {"fontSize", Json(7.5)},
      {"cursorStyle", Json("bar")},
      {"segments", Json::array()},
      {"segments", Json{"dir", "dir"}},
  };
  for (const auto& [key, value] : refusals) {
    Json args = save_args();
    args[key] = value;
    Json reply = run("v2_save_timeline_snapshot", args);
    ASSERT_TRUE(reply.is_string()) << key;
    EXPECT_TRUE(reply.get<std::string>().starts_with("!")) << key;
    if (key == "timeLabel") EXPECT_NE(reply.get<std::string>().find("Zeitpunkt"), std::string::npos) << reply;
  }
  // Not even the folder is created, so the arguments are checked before anything is written.
  EXPECT_FALSE(fs::exists(designs()));
}

TEST_F(Timeline, SaveListLoad) {
  const std::string draft_before = autosave_text();
  Json args = save_args();
  args["fontFamily"] = " Iosevka ";
  args["fontSize"] = 13.5;
  args["cursorStyle"] = "beam";
  args["segments"] = {"dir", "git"};
  Json saved = run("v2_save_timeline_snapshot", args);
  ASSERT_TRUE(saved.is_object()) << saved.dump();
  EXPECT_EQ(saved.size(), 42u);
  const std::string id = saved["id"];
  EXPECT_TRUE(id.starts_with("tl-"));
  EXPECT_EQ(saved["name"], "Abend");
  EXPECT_EQ(saved["time"], "09:05");
  EXPECT_EQ(saved["bg_hex"], "#0a0b0c");
  EXPECT_EQ(saved["font_family"], "Iosevka");
  EXPECT_EQ(saved["font_size"], 13.5);
  EXPECT_EQ(saved["cursor_style"], "beam");
  EXPECT_TRUE(saved["seg_colors"].is_object());
  EXPECT_EQ(autosave_text(), draft_before);  // the draft is not changed by a save

  auto snap = design::store::read_design_file(designs() / (id + ".json"));
  ASSERT_TRUE(snap);
  // The time label has no field of its own in the stored design; it is kept as the description.
  EXPECT_EQ(snap->description, "09:05");
  EXPECT_EQ(snap->extra.at("v2_target_terminal"), "kitty");
  ASSERT_TRUE(snap->global.prompt.layout);

  // Others in the folder: a damaged snapshot is skipped, a My design is not listed.
  home_.write(".local/share/zarnwick/designs/tl-1.json", "{ damaged");
  auto mine = design::document::new_empty_design("mine", "Mine");
  mine.global.palette.name = "x";
  ASSERT_TRUE(design::store::store_design(mine));
  Json list = run("v2_list_timeline_snapshots", Json::object());
  ASSERT_TRUE(list.is_array()) << list.dump();
  ASSERT_EQ(list.size(), 1u);
  // The list reads the state back from disk and must rebuild exactly the reply that the save gave.
  EXPECT_EQ(list[0], saved);

  Json loaded = run("v2_load_timeline_snapshot", {{"snapshotId", id}});
  ASSERT_TRUE(loaded.is_object()) << loaded.dump();
  // One field fewer than the 42 of a save: the time belongs to the timeline entry, not to the
  // loaded design.
  EXPECT_EQ(loaded.size(), 41u);
  EXPECT_FALSE(loaded.contains("time"));
  EXPECT_EQ(loaded["id"], id);
  EXPECT_EQ(loaded["name"], "Abend");
  EXPECT_EQ(stored().id, id);
}

TEST_F(Timeline, LoadRefusals) {
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // An id needs the full "tl-" at its start, so "tl" is refused like a foreign name. "tl-9" has
    // the right form and is looked up, but no such file exists.
    EXPECT_EQ(run("v2_load_timeline_snapshot", {{"snapshotId", "mine"}}),
              Json(english ? "!'mine' is not a state from the timeline" : "!„mine“ ist kein Stand aus dem Zeitstrahl"));
    EXPECT_EQ(run("v2_load_timeline_snapshot", {{"snapshotId", "tl"}}),
              Json(english ? "!'tl' is not a state from the timeline" : "!„tl“ ist kein Stand aus dem Zeitstrahl"));
    EXPECT_EQ(run("v2_load_timeline_snapshot", {{"snapshotId", "tl-9"}}), Json("!Stand „tl-9“ nicht gefunden"));
  }
  const std::string before = autosave_text();
  home_.write(".local/share/zarnwick/designs/tl-2.json", "{ damaged");
  Json refused = run("v2_load_timeline_snapshot", {{"snapshotId", "tl-2"}});
  EXPECT_TRUE(refused.get<std::string>().starts_with("!")) << refused;
  // A snapshot that cannot be read must leave the current draft as it was.
  EXPECT_EQ(autosave_text(), before);
}

TEST_F(Timeline, DamagedOrNewerFileWithTheIdIsNotReplaced) {
  // Damaged files for every millisecond of the next seconds: the save must step past them.
  const std::uint64_t start = now_ms();
  fs::create_directories(designs());
  // Covers 3000 milliseconds from the start, within which the save has to fall. Odd ones hold
  // broken JSON, even ones valid JSON with a higher schema version; neither may be taken for a
  // free id.
  for (std::uint64_t ms = start; ms < start + 3000; ++ms) {
    const std::string text = ms % 2 ? "{ damaged" : R"({"schema_version": 9, "id": "x"})";
    home_.write(".local/share/zarnwick/designs/tl-" + std::to_string(ms) + ".json", text);
  }
  Json saved = run("v2_save_timeline_snapshot", save_args());
  ASSERT_TRUE(saved.is_object()) << saved.dump();
  const std::string id = saved["id"];
  ASSERT_TRUE(id.ends_with("-2")) << id;
  // Cuts off "tl-" in front and "-2" behind, five characters in all: tl-1700000000123-2 has 18,
  // which leaves the 13 digits.
  const std::uint64_t ms = std::stoull(id.substr(3, id.size() - 5));
  // The parity of the millisecond tells which text was put there, and it must still be there
  // unchanged.
  EXPECT_EQ(zarnwick::test::read_file(designs() / fmt::format("tl-{}.json", ms)),
            ms % 2 ? "{ damaged" : R"({"schema_version": 9, "id": "x"})");
}

}  // namespace
}  // namespace zarnwick::library::timeline
