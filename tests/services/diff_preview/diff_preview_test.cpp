// The diff preview on the real planner, in a temporary HOME holding Debian's kitty.conf and
// .bashrc as the user's files: the per-file entries, the draft and timeline previews through
// the dispatcher, the files edited by hand that the page sends back to the apply, and the JSON.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/preview.hpp"
#include "design/store/draft.hpp"
#include "design/store/store.hpp"
#include "commands/call.hpp"
#include "lib/files.hpp"
#include "persistence/applied_state.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "workbench/live/live_prompt.hpp"
#include "services/diff_preview/diff_preview.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::services::diff_preview {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// Builds `count` lines that differ in their number, so numbered(3, "l") gives l0, l1 and l2 with a
// line feed after each. No line matches another, so a diff against a different word finds nothing
// in common.
std::string numbered(int count, const std::string& word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + std::to_string(i) + "\n";
  return text;
}

// Runs build_file_diff_entry against one real file that is rewritten for each row, then checks two
// contents that must give an error instead of an entry.
TEST(FileDiffEntry, EdgeCases) {
  test::TempHome home;
  const fs::path file = home.home() / "f.conf";
  struct Case {
    const char* name;
    std::optional<std::string> current;  // nothing: no file
    std::string desired;
    // `exists` is about the file on disk before the apply, not about the outcome: the row without
    // a file expects false there although it has changes.
    bool exists, changes, truncated;
    std::uint64_t added, removed;
    // Counts the entries shown, including the "@@" header, so it is one more than the changed
    // lines when nothing is cut or summarised.
    std::size_t lines;
    const char* first_line;
  };
  // The rows sit on both sides of the limits. 23 removed lines plus the header make 24 entries and
  // fit; 24 plus the header make 25, so 24 are kept and `truncated` is set. With 2001 lines on
  // either side the entry holds just a header and one further line, `truncated` stays false, and
  // the counts still give the full 2001. A missing final line feed alone counts as no change.
  const Case cases[] = {
      {"identical", "a\nb\n", "a\nb\n", true, false, false, 0, 0, 0, ""},
      {"lost final line feed", "a\nb\n", "a\nb", true, false, false, 0, 0, 0, ""},
      {"not there yet", std::nullopt, "x\ny\n", false, true, false, 2, 0, 3, "@@ -0,0 +1,2 @@"},
      {"24 diff lines", numbered(23, "old"), "", true, true, false, 0, 23, 24, "@@ -1,23 +0,0 @@"},
      {"25 diff lines", numbered(24, "old"), "", true, true, true, 0, 24, 24, "@@ -1,24 +0,0 @@"},
      {"2001 lines", numbered(2001, "l"), "one\n", true, true, false, 1, 2001, 2, "@@ -1,2001 +1,1 @@"},
      {"2001 desired lines", "one\n", numbered(2001, "l"), true, true, false, 2001, 1, 2, "@@ -1,1 +1,2001 @@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the row that has no current text would find the file left by the row before it.
    // Removing a file that is not there is no error, so the first row passes too.
    fs::remove(file);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the entry is built.
    if (c.current) std::ofstream(file) << *c.current;
    auto entry = build_file_diff_entry(file, c.desired);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->target_path, file.string());
    EXPECT_EQ(entry->config_exists, c.exists);
    EXPECT_EQ(entry->has_changes, c.changes);
    EXPECT_EQ(entry->added, c.added);
    EXPECT_EQ(entry->removed, c.removed);
    EXPECT_EQ(entry->truncated, c.truncated);
    // An ASSERT, because the next line indexes the first entry. Rows that expect no entries leave
    // `first_line` empty and skip that comparison.
    ASSERT_EQ(entry->lines.size(), c.lines);
    if (c.lines > 0) EXPECT_EQ(entry->lines[0], c.first_line);
  }

  // The byte 0xff cannot occur in UTF-8. The desired text is valid, so the error must come from
  // the file on disk, and it has to name that file.
  std::ofstream(file, std::ios::trunc) << "ok\n\xff\n";
  auto not_text = build_file_diff_entry(file, "ok\n");
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error(), file.string() + ": stream did not contain valid UTF-8");
  // One byte more than 8 MiB, that is 8388609 bytes. Only the path at the start of the message is
  // pinned; the rest may change without breaking this test.
  std::ofstream(file, std::ios::trunc) << std::string(8 * 1024 * 1024 + 1, 'a');
  auto too_big = build_file_diff_entry(file, "");
  ASSERT_FALSE(too_big);
  EXPECT_TRUE(too_big.error().starts_with(file.string() + ": ")) << too_big.error();
}

// Pins the JSON text byte for byte, so key order, nulls for absent entries, empty arrays and
// escaping all count. A new field in the reply has to be added here at its exact position.
TEST(DiffPreviewJson, Golden) {
  DiffPreview p;
  p.snapshot_id = "draft";
  p.terminal_id = "kitty";
  p.target_path = "/h/.config/kitty/zarnwick.conf";
  p.config_exists = true;
  p.has_changes = true;
  p.added = 1;
  p.removed = 1;
  p.lines = {"@@ -1,1 +1,1 @@", "- font_size 11", "+ font_size \"12\""};
  // `shell` is set while `starship` and `fastfetch` stay unset, so the expected text covers both
  // forms: a nested object and null.
  p.shell = FileDiffEntry{"/h/.bashrc", false, false, 0, 0, {}, false};
  // The path holds a real tab, which must come out as the two characters \t. The entry is marked
  // truncated with no further lines given, and `more_lines` is still written, as an empty array.
  p.extra_files.push_back(FileDiffEntry{"/h/a\tb", true, true, 0, 2, {"@@ -1,2 +1,0 @@", "- x", "- y"}, true});
  p.drifted_files = {"/h/.config/kitty/kitty.conf"};
  p.users_files_replaced = {"~/.config/kitty/zarnwick.conf"};
  p.protected_modules = {"custom.vpn"};
  EXPECT_EQ(platform::json::write_compact(diff_preview_to_json(p)),
            R"({"snapshot_id":"draft","terminal_id":"kitty","target_path":"/h/.config/kitty/zarnwick.conf",)"
            R"("config_exists":true,"has_changes":true,"added":1,"removed":1,)"
            R"("lines":["@@ -1,1 +1,1 @@","- font_size 11","+ font_size \"12\""],"truncated":false,"more_lines":[],)"
            R"("starship":null,"fastfetch":null,"shell":{"target_path":"/h/.bashrc","config_exists":false,)"
            R"("has_changes":false,"added":0,"removed":0,"lines":[],"truncated":false,"more_lines":[]},)"
            R"("extra_files":[{"target_path":"/h/a\tb","config_exists":true,"has_changes":true,"added":0,)"
            R"("removed":2,"lines":["@@ -1,2 +1,0 @@","- x","- y"],"truncated":true,"more_lines":[]}],"original_state_backup":null,)"
            R"("drifted_files":["/h/.config/kitty/kitty.conf"],"users_files_replaced":["~/.config/kitty/zarnwick.conf"],)"
            R"("protected_modules":["custom.vpn"],"skipped_areas":[]})");
}

// A terminal adapter of our own: its component is exactly the planned files it was given.
class FixtureTerminal final : public adapters::TerminalAdapter {
 public:
  // Takes both arguments by value and moves them in, so the adapter owns its list and the caller's
  // rows need not outlive it.
  FixtureTerminal(std::string id, std::vector<adapters::PlannedFile> files) : id_(std::move(id)), files_(std::move(files)) {}
  std::string adapter_id() const override { return id_; }
  std::string adapter_display_name() const override { return id_; }
  adapters::IntegrationTarget adapter_config_paths() const override { return adapters::DedicatedFile{"/nonexistent"}; }
  // An empty optional inside a successful result: there is no current setup to read, which is
  // different from a read that failed.
  lib::Result<std::optional<adapters::TerminalApplyRequest>> adapter_read_current() const override {
    return std::nullopt;
  }
  lib::Result<std::vector<lib::SavedPath>> adapter_removal_changes(const adapters::RemovalContext&) const override {
    return std::vector<lib::SavedPath>{};
  }
  std::optional<adapters::PreviewLaunch> adapter_preview_launch(const fs::path&) const override { return std::nullopt; }
  adapters::Issues adapter_validate_request(const adapters::TerminalApplyRequest&) const override { return {}; }
  // Ignores the request, so the draft's contents have no influence on the plan. The files are
  // copied rather than moved out, so planning twice with the same adapter gives the same
  // component.
  lib::Result<adapters::PlannedComponent> adapter_generate(const adapters::TerminalApplyRequest&) const override {
    adapters::PlannedComponent component;
    component.files = files_;
    return component;
  }
  // Reports success without touching the disk.
  lib::Result<void> adapter_write_managed_file(std::string_view) const override { return {}; }
  std::vector<fs::path> adapter_files() const override { return {}; }

 private:
  std::string id_;
  std::vector<adapters::PlannedFile> files_;
};

// The real planner over fixture terminals only (no shell, prompt or system-information adapter).
class FixturePlan : public ::testing::Test {
 protected:
  // Points the registry's old animation folder into the temporary HOME, so planning does not look
  // at a folder outside it.
  void SetUp() override {
    registry.legacy_animation_dir = std::make_shared<const fs::path>(home.config() / "mirevane/animation");
  }
  // Replaces the terminals in the registry and in the system snapshot together, so both know the
  // same ids in the same order. Lists from an earlier call are cleared first, which lets one test
  // run several plans.
  void terminals(std::vector<std::pair<std::string, std::vector<adapters::PlannedFile>>> list) {
    registry.terminals.clear();
    snapshot.terminals.clear();
    for (auto& [id, files] : list) {
      // Moves out of the by-value parameter `list`; `id` is copied, because the next line still
      // needs it for the snapshot.
      registry.terminals.push_back(std::make_shared<FixtureTerminal>(id, std::move(files)));
      snapshot.terminals.push_back({id, id, std::nullopt, std::nullopt, true});
    }
  }
  // Calls the builder directly with the fixture's registry and snapshot, without the dispatcher.
  // The error is therefore a plain string here, not a JSON reply as in PreviewCommands.
  std::expected<DiffPreview, std::string> preview(std::string_view id, bool apply_all) {
    return build_diff_preview(registry, snapshot, id, "draft", draft, apply_all, false);
  }
  static adapters::PlannedFile planned(fs::path target, adapters::ManagedEdit edit) {
    return {std::move(target), "fixture", std::move(edit)};
  }
  // Keeps the order of the entries, so comparing its result checks the order of the files as well
  // as which ones are listed.
  static std::vector<std::string> paths(const std::vector<FileDiffEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.target_path);
    return out;
  }

  // Declared first, so the temporary HOME exists before the other members are built and is
  // destroyed after them.
  test::TempHome home;
  // The expected messages are English texts, so the language is fixed here rather than taken from
  // the environment.
  test::LanguageScope english{true};
  adapters::AdapterRegistry registry;
  system::SystemInfo snapshot;
  design::document::DesignModel draft = design::document::new_empty_design("d1", "Abendrot");
};

// A terminal component without any whole-file write has no main file to show.
TEST_F(FixturePlan, NoWholeFileWriteIsNoFileWriteStep) {
  const fs::path own = home.write(".config/blocky/blocky.conf", "mine\n");
  struct Case {
    const char* name;
    adapters::ManagedEdit edit;
  };
  const Case cases[] = {
      {"managed block", adapters::managed::ManagedBlock{"font_size 12\n", "#"}},
      {"write with mode", adapters::managed::WriteWithMode{"#!/bin/sh\n", 0755}},
      {"removal", adapters::managed::Remove{}},
      {"block removal", adapters::managed::RemoveBlock{"#"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminals({{"blocky", {planned(own, c.edit)}}});
    // Both kinds of preview must refuse: the asked terminal needs a main file even when the apply
    // covers all terminals.
    for (bool all : {false, true}) {
      // The blanks around the id are deliberate. The message below names "blocky" without them, so
      // the id is trimmed before it is looked up and reported.
      auto p = preview(" blocky ", all);
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error(), "No file write step planned for blocky");
      // Opened after the English message is checked and closed at the end of the loop body,
      // because the next pass expects the English text again.
      test::LanguageScope german(false);
      EXPECT_EQ(preview("blocky", all).error(), "Kein Datei-Schreibschritt für blocky geplant");
    }
  }
  // One whole-file write after the block is enough, and only it is the main file.
  const fs::path managed = home.config() / "blocky/zarnwick.conf";
  terminals({{"blocky", {planned(own, adapters::managed::ManagedBlock{"x\n", "#"}),
                         planned(managed, adapters::managed::Write{"font_size 12\n"})}}});
  auto p = preview("blocky", false);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->target_path, managed.string());
  // The block is not the main file, but the apply changes that file too.
  EXPECT_EQ(paths(p->extra_files), std::vector<std::string>{own.string()});
  // The managed block was planned and previewed for this file, yet its text is unchanged: building
  // the preview does not carry out the edits.
  EXPECT_EQ(test::read_file(own), "mine\n");
}

// The main file shows once: neither the terminal's own later writes of it nor another terminal
// writing it too (paths compared component by component) repeat it in extra_files. A removal of
// a file that is not there is not listed.
TEST_F(FixturePlan, MainFileIsNeverRepeated) {
  const fs::path main = home.write(".config/one/one.conf", "include zw.conf\n");
  const fs::path managed = home.write(".config/one/zw.conf", "old\n");
  const fs::path respelled = home.config() / "one//zw.conf";
  const fs::path own_extra = home.config() / "one/extra.conf";
  const fs::path other_own = home.config() / "two/two.conf";
  // The first component reaches the managed file three times: through the include with "new",
  // through a plain write with "second", and through a removal. The second terminal writes it once
  // more under the other spelling. All but the first of these must vanish from the listing, and so
  // must the removal of gone.conf, which does not exist.
  terminals({
      {"one",
       {planned(main, adapters::managed::IncludeManaged{main, "include zw.conf", managed, "new\n"}),
        planned(managed, adapters::managed::Write{"second\n"}), planned(own_extra, adapters::managed::Write{"e\n"}),
        planned(managed, adapters::managed::Remove{}),
        planned(home.config() / "one/gone.conf", adapters::managed::Remove{})}},
      {"two",
       {planned(respelled, adapters::managed::Write{"from two\n"}),
        planned(other_own, adapters::managed::Write{"t\n"}), planned(main, adapters::managed::Remove{})}},
  });
  // Guards the fixture itself: the two strings differ by the doubled slash, while the paths have
  // equal components. If they were the same text, the comparison by component would not be tested
  // at all.
  ASSERT_NE(respelled.string(), managed.string());

  auto single = preview("one", false);
  ASSERT_TRUE(single) << single.error();
  EXPECT_EQ(single->target_path, managed.string());
  // A range of one line is written without its count here, "-1" and not "-1,1". The summarised
  // 2001-line rows in the FileDiffEntry test do write "+1,1", so the two forms must not be mixed
  // up.
  EXPECT_EQ(single->lines, (std::vector<std::string>{"@@ -1 +1 @@", "- old", "+ new"}))
      << "the first whole-file write is the main file";
  EXPECT_EQ(paths(single->extra_files), std::vector<std::string>{own_extra.string()});

  // With all terminals included, the second one's own file and its removal of one.conf join the
  // list after the first terminal's extra file. The respelled write adds nothing.
  auto all = preview("one", true);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->target_path, managed.string());
  // The include's own main file is no whole-file write, so another terminal's removal lists it.
  EXPECT_EQ(paths(all->extra_files), (std::vector<std::string>{own_extra.string(), other_own.string(), main.string()}));
  EXPECT_TRUE(all->has_changes);
}

// Sends the requests through the command dispatcher, so argument parsing, the stored draft,
// planning and the JSON reply are tested together. SetUp leaves a saved draft for kitty and the
// user's two files in the temporary HOME.
class PreviewCommands : public commands::test::CommandTest {
 protected:
  // The base class is set up first. The sample files are read from the installed system and
  // copied, so the tests can change the copies freely.
  void SetUp() override {
    CommandTest::SetUp();
    home.write(".bashrc", test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash")));
    home.write(".config/kitty/kitty.conf", test::read_file(test::installed_sample("/etc/xdg/kitty/kitty.conf", "kitty")));
    auto draft = design::document::new_empty_design("d1", "Abendrot");
    draft.global.palette.name = "Palette";
    draft.global.font.family = "DejaVu Sans Mono";
    // Ties the draft to kitty. PlansForTheTerminalAskedAbout replaces this value to show that the
    // requested terminal counts, not the one named here.
    draft.extra["v2_target_terminal"] = Json("kitty");
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  std::shared_ptr<commands::test::Answer> preview(Json args) {
    return call("v2_preview_draft_diff", std::move(args));
  }
  // Loads kitty's stored draft, lets the caller change it and saves it again, so earlier edits in
  // the same test are kept. A failed ASSERT here marks the test as failed but returns only from
  // this helper, not from the test body that called it.
  void edit_draft(const std::function<void(design::document::DesignModel&)>& edit) {
    auto draft = design::store::load_draft_for_target_terminal("kitty").value();
    edit(draft);
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  // Adds the modules in the order given; the tests rely on that order when they compare a changed
  // layout with the applied one.
  static design::sysinfo::FetchLayout fetch_layout(std::initializer_list<const char*> modules) {
    design::sysinfo::FetchLayout layout;
    for (const char* m : modules) layout.items.push_back(design::sysinfo::new_fetch_item(m));
    return layout;
  }

  test::TempHome home;
  test::LanguageScope english{true};
};

TEST_F(PreviewCommands, DraftPreviewBeforeAndAfterTheApplyAndTheHandEditedFile) {
  // Kept from before the first call for two uses: to work out the expected hunk in kitty.conf, and
  // to show afterwards that the preview left the file alone.
  const std::string kitty_before = test::read_file(home.config() / "kitty/kitty.conf");
  auto first = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(first->ok) << first->value.dump();
  const Json& p = first->value;
  // Collects the keys as the reply iterates over them, so their order is part of the check and not
  // just their presence.
  std::vector<std::string> keys;
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"snapshot_id", "terminal_id", "target_path", "config_exists", "has_changes",
                                            "added", "removed", "lines", "truncated", "more_lines", "starship", "fastfetch", "shell",
                                            "extra_files", "original_state_backup", "drifted_files",
                                            "users_files_replaced", "protected_modules", "skipped_areas"}));
  EXPECT_EQ(p["snapshot_id"], "draft");
  EXPECT_EQ(p["terminal_id"], "kitty");
  const fs::path main = p["target_path"].get<std::string>();
  EXPECT_EQ(main.parent_path(), home.config() / "kitty");
  EXPECT_FALSE(p["config_exists"]);
  EXPECT_TRUE(p["has_changes"]);
  EXPECT_GT(p["added"].get<int>(), 0);
  // The prefix tested here is 11 characters long, which is what substr(11) skips below. From "@@
  // -0,0 +1,40 @@" the rest is "40 @@", and stoul stops at the blank and returns 40.
  EXPECT_TRUE(p["lines"][0].get<std::string>().starts_with("@@ -0,0 +1,")) << p["lines"][0];
  // The new main file is longer than the cut: the rest comes along for the page's "more" button.
  const std::size_t new_lines = std::stoul(p["lines"][0].get<std::string>().substr(11));
  ASSERT_GT(new_lines, 24u);
  EXPECT_TRUE(p["truncated"]);
  // The header is the one entry beyond the file's lines. With 40 new lines there are 41 entries,
  // 24 in `lines` and 17 in `more_lines`, so nothing is lost or sent twice.
  EXPECT_EQ(p["lines"].size() + p["more_lines"].size(), new_lines + 1);
  for (const auto& e : p["extra_files"]) EXPECT_NE(e["target_path"], main.string()) << "the main file is never repeated";
  // The include line the apply appends to kitty's own file is listed too, as a hunk at its end.
  const std::string kitty_conf = (home.config() / "kitty/kitty.conf").string();
  // A lambda called on the spot, so the result can be const. It gives null when kitty.conf is not
  // listed, and the ASSERT after it stops the test before anything is indexed.
  const auto lines_of_kitty = [&]() -> Json {
    for (const auto& e : p["extra_files"])
      if (e["target_path"] == kitty_conf) return e["lines"];
    return Json(nullptr);
  }();
  ASSERT_TRUE(lines_of_kitty.is_array()) << p["extra_files"].dump();
  const std::size_t kitty_lines = backup::split_diff_lines(kitty_before).size();
  // A hunk shows up to three unchanged lines before the appended one. For a file of 100 lines the
  // context is 3 and the start is 100 - 3 + 1 = 98, which gives "@@ -98,3 +98,4 @@". A file of one
  // line gives "@@ -1 +1,2 @@", because a count of one is left out.
  const std::size_t context = std::min<std::size_t>(3, kitty_lines), start = kitty_lines - context + 1;
  const std::string old_range = context == 1 ? fmt::format("{}", start) : fmt::format("{},{}", start, context);
  EXPECT_EQ(lines_of_kitty[0], fmt::format("@@ -{} +{},{} @@", old_range, start, context + 1));
  // Unchanged lines carry two blanks in front, added ones "+ " and removed ones "- ", so counting
  // the two blanks counts the context.
  EXPECT_EQ(std::count_if(lines_of_kitty.begin(), lines_of_kitty.end(),
                          [](const Json& l) { return l.get<std::string>().starts_with("  "); }),
            static_cast<std::ptrdiff_t>(context))
      << "the lines before the appended one as context";
  ASSERT_TRUE(p["original_state_backup"].is_object()) << "the first apply writes the original state's backup file";
  // The star is a literal character in the reply, compared as text; the test matches no pattern
  // here.
  EXPECT_EQ(p["original_state_backup"]["target_path"], (home.home() / "Zarnwick-Sicherung/Ausgangszustand-*.json").string());
  EXPECT_FALSE(p["original_state_backup"]["config_exists"]);
  EXPECT_EQ(p["drifted_files"], Json::array()) << "nothing was applied yet";
  EXPECT_EQ(p["protected_modules"], Json::array());
  EXPECT_EQ(test::read_file(home.config() / "kitty/kitty.conf"), kitty_before) << "a preview writes nothing";
  EXPECT_FALSE(fs::exists(main));

  // Absent and null flags are false; a flag of another type is an argument error.
  auto null_flags = preview(Json{{"terminalId", "kitty"}, {"applyAll", nullptr}, {"konsoleSetDefaultProfile", nullptr}});
  ASSERT_TRUE(null_flags->ok);
  // Compares the whole reply, which also shows that a second preview of the same state gives the
  // same answer.
  EXPECT_EQ(null_flags->value, p);
  EXPECT_FALSE(preview(Json{{"terminalId", "kitty"}, {"applyAll", "true"}})->ok);
  EXPECT_FALSE(preview(Json{{"terminalId", "kitty"}, {"konsoleSetDefaultProfile", 1}})->ok);
  // The id is trimmed and put in lower case before the lookup, as the message shows: " NoSuch " is
  // reported as "nosuch".
  auto unknown = preview(Json{{"terminalId", " NoSuch "}});
  ASSERT_FALSE(unknown->ok);
  EXPECT_EQ(unknown->value, "Unknown terminal: nosuch");

  // From here on the main file exists with the contents of this draft, so the same preview must
  // find no difference. The apply is also what the later edit by hand is measured against.
  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  auto applied = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  EXPECT_TRUE(applied->value["config_exists"]);
  EXPECT_FALSE(applied->value["has_changes"]);
  EXPECT_EQ(applied->value["lines"], Json::array());

  // A hand edit and a changed draft: the file is listed, and the apply accepts it when sent back.
  std::ofstream(main, std::ios::app) << "# by hand\n";
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  draft.global.font.family = "Noto Mono";
  ASSERT_TRUE(design::store::save_draft(draft));
  auto drifted = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(drifted->ok) << drifted->value.dump();
  EXPECT_TRUE(drifted->value["has_changes"]);
  EXPECT_EQ(drifted->value["drifted_files"], Json::array({main.string()}));
  // Without the list of drifted files the apply must refuse. This has to run before the confirmed
  // apply, which accepts the edited file and would leave nothing to refuse.
  EXPECT_FALSE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  auto confirmed =
      call("v2_apply_draft", Json{{"terminalId", "kitty"}, {"overwriteDrifted", drifted->value["drifted_files"]}});
  EXPECT_TRUE(confirmed->ok) << confirmed->value.dump();

  // A target file that is not UTF-8 fails the whole preview.
  const fs::path override_file = workbench::view::terminal_config_folder("kitty").value() / "starship.toml";
  // `home.write` takes a path relative to the HOME folder, hence the conversion. Neither byte can
  // occur in UTF-8, and although this is not the main file, its error is the reply.
  home.write(fs::relative(override_file, home.home()), "\xfe\xff");
  auto broken = preview(Json{{"terminalId", "kitty"}});
  ASSERT_FALSE(broken->ok);
  EXPECT_EQ(broken->value, override_file.string() + ": stream did not contain valid UTF-8");
}

TEST_F(PreviewCommands, EmptiedOverrideAndRemovals) {
  // The draft has no prompt, so the terminal's own starship.toml would be emptied.
  auto folder = workbench::view::terminal_config_folder("kitty");
  ASSERT_TRUE(folder);
  home.write(fs::relative(*folder / "starship.toml", home.home()), "format = \"$all\"\nadd_newline = false\n");
  // Animation files the draft no longer plays are removed.
  const fs::path animation = adapters::registry::animation_folder();
  home.write(fs::relative(animation / "manifest", home.home()), "version=1\nframes=2\n");
  // This apply brings the main file up to date, so the top-level flag checked at the end cannot
  // come from it. The two leftover files are then written again for the preview to find.
  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  home.write(fs::relative(*folder / "starship.toml", home.home()), "format = \"$all\"\nadd_newline = false\n");
  home.write(fs::relative(animation / "manifest", home.home()), "version=1\nframes=2\n");

  auto reply = call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  const Json& p = reply->value;
  ASSERT_TRUE(p["starship"].is_object()) << p.dump();
  EXPECT_EQ(p["starship"]["target_path"], (*folder / "starship.toml").string());
  EXPECT_TRUE(p["starship"]["config_exists"]);
  EXPECT_EQ(p["starship"]["added"], 0);
  EXPECT_EQ(p["starship"]["removed"], 2);
  // The file is emptied, not deleted: both old lines are removed and the new range is "+0,0".
  EXPECT_EQ(p["starship"]["lines"], Json::array({"@@ -1,2 +0,0 @@", "- format = \"$all\"", "- add_newline = false"}));
  // Needed because the checks inside the loop would pass silently if the manifest were not listed
  // at all.
  bool manifest = false;
  for (const auto& e : p["extra_files"])
    if (e["target_path"] == (animation / "manifest").string()) {
      manifest = true;
      EXPECT_EQ(e["removed"], 2);
      EXPECT_EQ(e["added"], 0);
    }
  EXPECT_TRUE(manifest) << p.dump();
  EXPECT_TRUE(p["has_changes"]) << "the removal is an extra file";
}

TEST_F(PreviewCommands, ApplyAllListsTheUsersOwnPromptModules) {
  home.write(".config/starship.toml", "format = \"$username$directory$nodejs$character\"\n");
  auto live = workbench::live::read_live_starship_prompt();
  ASSERT_TRUE(live) << live.error();
  // Guards the comparison further down, which would prove nothing if the live prompt had no
  // modules of the user's own.
  ASSERT_FALSE(live->protected_modules.empty());
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  // The draft takes over the layout read from the user's file, so the preview compares that file
  // with a prompt derived from it.
  draft.global.prompt.layout = live->layout;
  ASSERT_TRUE(draft.global.prompt.layout);
  ASSERT_TRUE(design::store::save_draft(draft));
  auto all = call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}, {"applyAll", true}});
  ASSERT_TRUE(all->ok) << all->value.dump();
  // Skipping ends the test here, so the checks on the prompt, including those for a single
  // terminal, run only where starship is found.
  if (all->value["starship"].is_null()) GTEST_SKIP() << "starship is not found on PATH";
  EXPECT_EQ(all->value["protected_modules"], Json(live->protected_modules));
  EXPECT_EQ(all->value["starship"]["target_path"], (home.config() / "starship.toml").string());
  auto single = call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(single->ok) << single->value.dump();
  EXPECT_EQ(single->value["protected_modules"], Json::array()) << "only an apply to all terminals keeps them";
  EXPECT_EQ(single->value["starship"]["target_path"],
            (workbench::view::terminal_config_folder("kitty").value() / "starship.toml").string())
      << "a single terminal's prompt goes into its own file";
  EXPECT_FALSE(single->value["starship"]["config_exists"]);
}

// The preview plans for the terminal it was asked about, as the apply does, even when the draft it
// found still names another terminal: that terminal's own files are not the apply's business.
TEST_F(PreviewCommands, PlansForTheTerminalAskedAbout) {
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  draft.extra["v2_target_terminal"] = Json("foot");
  ASSERT_TRUE(design::store::save_draft(draft));
  // Without kitty's own stored draft the load falls back to one that still names foot. The next
  // line confirms this, since otherwise the test would not reach the case it is about.
  fs::remove(design::store::terminal_draft_path("kitty").value());
  ASSERT_EQ(design::store::load_draft_for_target_terminal("kitty").value(), draft);
  const fs::path foot_own = workbench::view::terminal_config_folder("foot").value() / "starship.toml";
  home.write(fs::relative(foot_own, home.home()), "format = \"$all\"\n");
  // The state is read and recorded before the line is added. In the reverse order the edited text
  // would count as applied and the file would not be drifted, so the empty list below would prove
  // nothing.
  auto recorded = lib::read_path_state(foot_own);
  ASSERT_TRUE(recorded);
  persistence::record_applied_files({*recorded});
  std::ofstream(foot_own, std::ios::app) << "# by hand\n";

  auto reply = call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["drifted_files"], Json::array()) << "foot's own prompt file is not part of kitty's apply";
  EXPECT_TRUE(reply->value["starship"].is_null());
}

// After an apply, changes that reach only the shell block or the terminal's own fastfetch file
// leave the top-level flag false: the page's "nothing to apply" reads the main and extra files.
TEST_F(PreviewCommands, ShellAndFetchOnlyChangesLeaveTheTopLevelUnchanged) {
  // Chooses bash, so the shell entry is about .bashrc, the file SetUp copied into the HOME folder.
  home.set_env("SHELL", "/bin/bash");
  edit_draft([](design::document::DesignModel& d) { d.global.fastfetch.layout = fetch_layout({"os", "kernel"}); });
  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);

  // Changes when fastfetch runs, not what it shows. That is why the shell entry gains lines while
  // the fastfetch entry stays unchanged.
  edit_draft([](design::document::DesignModel& d) { d.global.fastfetch.run_at_start = true; });
  auto shell_only = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(shell_only->ok) << shell_only->value.dump();
  const Json& s = shell_only->value;
  ASSERT_TRUE(s["shell"].is_object()) << s.dump();
  EXPECT_EQ(s["shell"]["target_path"], (home.home() / ".bashrc").string());
  EXPECT_TRUE(s["shell"]["has_changes"]);
  EXPECT_GT(s["shell"]["added"].get<int>(), 0);
  EXPECT_FALSE(s["fastfetch"]["has_changes"]);
  EXPECT_FALSE(s["has_changes"]);
  EXPECT_EQ(s["lines"], Json::array());
  for (const auto& e : s["extra_files"]) EXPECT_FALSE(e["has_changes"]) << e.dump();

  // Nothing was applied since the previous edit, so the change to the shell block is still pending
  // and both entries now report changes.
  edit_draft([](design::document::DesignModel& d) { d.global.fastfetch.layout = fetch_layout({"os", "kernel", "uptime"}); });
  auto fetch_too = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(fetch_too->ok) << fetch_too->value.dump();
  EXPECT_TRUE(fetch_too->value["fastfetch"]["has_changes"]);
  EXPECT_EQ(fetch_too->value["fastfetch"]["target_path"],
            (workbench::view::terminal_config_folder("kitty").value() / "fastfetch.jsonc").string());
  EXPECT_TRUE(fetch_too->value["shell"]["has_changes"]);
  EXPECT_FALSE(fetch_too->value["has_changes"]);
}

// The whole reply after an apply, a hand edit of the main file and a changed fetch layout, the
// home folder written as "~".
TEST_F(PreviewCommands, GoldenReplyWithFetchRows) {
  home.set_env("SHELL", "/bin/bash");
  edit_draft([](design::document::DesignModel& d) { d.global.fastfetch.layout = fetch_layout({"os", "kernel"}); });
  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  // Added after the apply, so the main file differs from what was written and the golden reply
  // covers a drifted file as well.
  std::ofstream(home.config() / "kitty/zarnwick.conf", std::ios::app) << "# mine\n";
  edit_draft([](design::document::DesignModel& d) {
    d.global.fastfetch.layout = fetch_layout({"os", "uptime", "kernel"});
    d.global.fastfetch.layout->separator = " > ";
  });
  auto reply = preview(Json{{"terminalId", "kitty"}, {"applyAll", false}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  std::string text = platform::json::write_pretty(reply->value);
  // Replaces one occurrence per round until none is left. It ends because "~" does not contain the
  // HOME path, and `at` gets its value in the condition before the body reads it. Without this
  // step the golden file would depend on where the temporary folder lies.
  for (std::size_t at; (at = text.find(home.home().string())) != std::string::npos;)
    text.replace(at, home.home().string().size(), "~");
  EXPECT_EQ(text, test::read_file(test::source_dir() / "tests/services/diff_preview/golden/fetch_preview.json")) << text;
}

// Without starship and fastfetch the prompt and the system information are left out; the
// preview says so before and the apply's reply after.
TEST_F(PreviewCommands, AreasWhoseToolIsMissingAreNamedBeforeAndAfter) {
  // Narrows the search path to the system folders. A tool installed in one of them would still be
  // found, so the test skips in that case.
  home.set_env("PATH", "/usr/bin:/bin");
  if (fs::exists("/usr/bin/starship") || fs::exists("/usr/bin/fastfetch")) GTEST_SKIP() << "starship or fastfetch is installed";
  edit_draft([](design::document::DesignModel& d) {
    d.global.fastfetch.layout = fetch_layout({"os", "kernel"});
    // An empty layout is still a set one: the draft asks for a prompt, and so the area can be
    // reported as skipped.
    d.global.prompt.layout = design::model::StarshipLayout{};
  });
  auto before = preview(Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(before->ok) << before->value.dump();
  EXPECT_EQ(before->value["skipped_areas"], (Json::array({"starship", "fastfetch"})));
  auto applied = call("v2_apply_draft", Json{{"terminalId", "kitty"}});
  // A missing tool is not an error. The apply goes through and names the areas it left out, in the
  // same order as the preview.
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  EXPECT_EQ(applied->value["skipped_areas"], (Json::array({"starship", "fastfetch"})));
  EXPECT_TRUE(call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}})->value["original_state_backup"].is_null())
      << "the backup file exists after the first apply";
}

TEST_F(PreviewCommands, TimelinePreview) {
  struct Case {
    const char* id;
    const char* message;
  };
  // The first three ids do not begin with a lower-case "tl-" and are refused for their form.
  // "tl-404" has the right form but names no stored design, and "tl-a b" passes the prefix but
  // fails as an identifier because of the blank.
  const Case refused[] = {
      {"tl", "'tl' is not a state from the timeline"},
      {"TL-1", "'TL-1' is not a state from the timeline"},
      {"my-1", "'my-1' is not a state from the timeline"},
      {"tl-404", "Stand „tl-404“ nicht gefunden"},
      {"tl-a b", "Invalid input: Design ID 'tl-a b' is not a valid identifier."},
  };
  for (const Case& c : refused) {
    auto r = call("v2_preview_diff", Json{{"terminalId", "kitty"}, {"snapshotId", c.id}});
    ASSERT_FALSE(r->ok) << c.id;
    EXPECT_EQ(r->value, c.message);
  }
  auto missing_key = call("v2_preview_diff", Json{{"terminalId", "kitty"}});
  ASSERT_FALSE(missing_key->ok);
  // Looks for the name of the missing argument alone, so the wording around it is free to change.
  EXPECT_NE(missing_key->value.get<std::string>().find("snapshotId"), std::string::npos) << missing_key->value;

  auto state = design::document::new_empty_design("tl-1", "Morgens");
  state.global.palette.name = "Palette";
  ASSERT_TRUE(design::store::store_design(state));
  // The padded terminal id comes back trimmed in the reply. Nothing has been applied in this test,
  // so the stored state must show changes.
  auto reply = call("v2_preview_diff", Json{{"terminalId", " kitty "}, {"snapshotId", "tl-1"}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["snapshot_id"], "tl-1");
  EXPECT_EQ(reply->value["terminal_id"], "kitty");
  EXPECT_TRUE(reply->value["has_changes"]);
}

}  // namespace
}  // namespace zarnwick::services::diff_preview

