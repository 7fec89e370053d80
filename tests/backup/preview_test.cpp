// The line diff, the workbench's file diff and the restore preview built from saved states and
// the files on disk.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "backup/preview.hpp"
#include "persistence/applied_state.hpp"
#include "lib/app_error.hpp"
#include "lib/paths.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// Holds the global UI language flag for one scope. The old value is read in the initialiser list
// before the body overwrites it, and the destructor puts it back, also when an ASSERT leaves the
// test early. It needs a named object: an unnamed temporary would restore the flag at the end of
// its own statement.
struct Language {
  explicit Language(bool english) : saved(lib::ui_language_english.load()) { lib::ui_language_english.store(english); }
  ~Language() { lib::ui_language_english.store(saved); }
  bool saved;
};

// A saved state carries its content as hex next to the hash of the raw bytes, so both must come
// from the same string. Text and binary content go through the same helper.
lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}
lib::SavedSymlink symlink_to(std::string_view target) { return {lib::sha256_hex(target), lib::to_hex(target)}; }

// Each line ends in a newline, also the last. With n = 10 and a one-letter stem every line takes
// exactly 3 bytes, which the substr(9) further down relies on.
std::string numbered_lines(std::size_t n, std::string_view stem) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::string(stem) + std::to_string(i) + "\n";
  return out;
}

TEST(LineDiff, Examples) {
  struct Case {
    std::string name, old_text, new_text, text;
    std::uint64_t added, removed;
  };
  // The single header spans both texts whole and writes its counts even when they are 1. An empty
  // side is "1,0" here, unlike the "0,0" expected from diff_file_texts below. Equal texts give no
  // header at all, and neither a carriage return nor a missing final newline makes a line differ.
  const std::vector<Case> cases = {
      {"changed middle line", "a\nb\n", "a\nc\n", "@@ -1,2 +1,2 @@\n  a\n- b\n+ c\n", 1, 1},
      {"equal", "a\nb\n", "a\nb\n", "", 0, 0},
      {"line ends only", "a\r\nb\r\n", "a\nb", "", 0, 0},
      {"both empty", "", "", "", 0, 0},
      {"created", "", "x\ny\n", "@@ -1,0 +1,2 @@\n+ x\n+ y\n", 2, 0},
      {"removed", "x\n", "", "@@ -1,1 +1,0 @@\n- x\n", 0, 1},
      {"a changed block: removed lines first", "k\na\nb\nk\n", "k\nc\nd\nk\n",
       "@@ -1,4 +1,4 @@\n  k\n- a\n- b\n+ c\n+ d\n  k\n", 2, 2},
      {"an empty line counts", "a\n\nb\n", "a\nb\n", "@@ -1,3 +1,2 @@\n  a\n- \n  b\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LineDiff d = line_diff(c.old_text, c.new_text);
    EXPECT_EQ(d.unified_text, c.text);
    EXPECT_EQ(d.lines_added, c.added);
    EXPECT_EQ(d.lines_removed, c.removed);
  }
}

TEST(LineDiff, OverSizeNoteAboveTwoThousandLines) {
  // One line past the limit on either side is enough for the note. The counts are then all lines
  // of both sides, 2001 removed and 3 added; the two texts share no line, so a real comparison
  // would give the same numbers.
  const LineDiff big = line_diff(numbered_lines(2001, "l"), "a\nb\nc\n");
  EXPECT_EQ(big.unified_text,
            "@@ -1,2001 +1,3 @@\n[Datei zu groß für vollständiges Diff: 2001 Zeilen aktuell, 3 Zeilen in Sicherung]");
  EXPECT_EQ(big.lines_added, 3u);
  EXPECT_EQ(big.lines_removed, 2001u);
  // 2000 against 2000 is still compared line by line.
  std::string changed = numbered_lines(2000, "l");
  // The newline in the search text pins the match to the whole line l1000, 6 bytes long. Swapping
  // it for "zz" changes one line and keeps the total at 2000.
  changed.replace(changed.find("l1000\n"), 6, "zz\n");
  const LineDiff full = line_diff(numbered_lines(2000, "l"), changed);
  EXPECT_EQ(full.lines_added, 1u);
  EXPECT_EQ(full.lines_removed, 1u);
  EXPECT_NE(full.unified_text.find("- l1000\n+ zz\n"), std::string::npos);
}

// The counts of the line diff are those of a minimal diff: GNU diff agrees over real files
// and random line edits of them.
TEST(LineDiff, CountsAgreeWithGnuDiffMinimal) {
  test::TempHome home;
  std::vector<std::string> texts = {test::read_file("/etc/skel/.bashrc"), test::read_file("/etc/bash.bashrc")};
  // kitty's sample is longer than the diff compares, so its first 1500 lines stand in for it.
  std::string kitty = test::read_file("/usr/share/doc/kitty/examples/kitty.conf");
  // A machine without these sample files fails the test here instead of comparing empty texts.
  ASSERT_FALSE(texts[0].empty() || texts[1].empty() || kitty.empty()) << "Debian's bash and kitty samples are needed";
  std::size_t at = 0;
  for (int n = 0; n < 1500 && at != std::string::npos; ++n) at = kitty.find('\n', at + 1);
  texts.push_back(kitty.substr(0, at + 1));
  // The fixed seed makes each run build the same pairs, so a failing index from SCOPED_TRACE can
  // be run again.
  std::mt19937 rng(20260319);
  auto edit = [&](const std::string& text) {
    auto parts = split_diff_lines(text);
    std::vector<std::string> lines(parts.begin(), parts.end());
    const int edits = 1 + static_cast<int>(rng() % 12);
    // The check for an empty list protects the modulo below, which has no defined result for a
    // size of 0 once erasures have used up the lines.
    for (int e = 0; e < edits && !lines.empty(); ++e) {
      const std::size_t i = rng() % lines.size();
      switch (rng() % 5) {
        case 0: lines.erase(lines.begin() + static_cast<long>(i)); break;
        case 1: lines.insert(lines.begin() + static_cast<long>(i), "inserted " + std::to_string(rng() % 100)); break;
        case 2: lines[i] = "# changed " + std::to_string(rng() % 1000); break;
        // Copying a line from elsewhere creates repeats, where several alignments are equally
        // short. The added and removed counts are the same for all of them, which is why the test
        // compares counts and not the diff text.
        case 3: lines.insert(lines.begin() + static_cast<long>(i), lines[rng() % lines.size()]); break;
        default: lines[i] += "\r"; break;  // only a line end: the same line for both
      }
    }
    std::string out;
    // The last line gets its newline too. GNU diff reports a missing final newline as a change,
    // while line_diff does not, so a text without one could make the counts disagree.
    for (const auto& l : lines) out += l + "\n";
    return out;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  // Three texts give 9 ordered pairs, each text against itself included, where both counts must be
  // 0. The loop after it adds 201 edited pairs to reach 210.
  for (const auto& a : texts)
    for (const auto& b : texts) pairs.emplace_back(a, b);
  while (pairs.size() < 210) {
    const std::string& base = texts[rng() % texts.size()];
    // Despite its name this becomes the new side of the pair. The old side is either the untouched
    // base or a second, independent edit of it, so both near and more distant texts occur.
    std::string first = edit(base);
    pairs.emplace_back(rng() % 2 ? base : edit(base), std::move(first));
  }
  const fs::path old_file = home.root() / "old", new_file = home.root() / "new", out = home.root() / "out";
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    SCOPED_TRACE(k);
    // The unnamed stream is closed at the end of its statement, so the content is on disk before
    // diff reads it.
    std::ofstream(old_file, std::ios::trunc) << pairs[k].first;
    std::ofstream(new_file, std::ios::trunc) << pairs[k].second;
    const std::string cmd = "diff --minimal --strip-trailing-cr '" + old_file.string() + "' '" + new_file.string() +
                            "' > '" + out.string() + "'";
    // diff exits with 1 when the files differ, which is the normal case here, so only -1, a shell
    // that could not be started, stops the test.
    ASSERT_NE(std::system(cmd.c_str()), -1);
    std::uint64_t added = 0, removed = 0;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      // In diff's default format new lines start with "> " and old ones with "< ". Position lines
      // such as "3c3" and the "---" separator match neither.
      if (line.starts_with("> ")) ++added;
      if (line.starts_with("< ")) ++removed;
    }
    const LineDiff d = line_diff(pairs[k].first, pairs[k].second);
    EXPECT_EQ(d.lines_added, added);
    EXPECT_EQ(d.lines_removed, removed);
  }
}

TEST(DiffFileTexts, KeepsTwentyFourLinesAndMarksTheCut) {
  // The full diff is one header, 15 removed and 15 added lines, 31 in all. The first 24 stay in
  // lines and the other 7 go to more_lines, while added and removed still count the whole diff.
  const FileDiffEntry cut = diff_file_texts("/t/a.conf", true, numbered_lines(15, "old"), numbered_lines(15, "new"));
  EXPECT_EQ(cut.target_path, "/t/a.conf");
  EXPECT_TRUE(cut.config_exists);
  EXPECT_TRUE(cut.has_changes);
  EXPECT_EQ(cut.added, 15u);
  EXPECT_EQ(cut.removed, 15u);
  ASSERT_EQ(cut.lines.size(), 24u);
  EXPECT_EQ(cut.lines.front(), "@@ -1,15 +1,15 @@");
  EXPECT_EQ(cut.lines[1], "- old0");
  EXPECT_TRUE(cut.truncated);

  EXPECT_EQ(cut.more_lines.size(), 7u) << "the cut lines stay for the page to show on request";

  // Hunks numbered as diff -u numbers them, with three lines of context; exactly 24 lines are
  // not cut.
  const FileDiffEntry fits = diff_file_texts("/t/b", false, "keep\n" + numbered_lines(22, "x"), "keep\n");
  EXPECT_EQ(fits.lines.size(), 24u);
  EXPECT_FALSE(fits.truncated);
  EXPECT_EQ(fits.lines[0], "@@ -1,23 +1 @@");
  EXPECT_EQ(fits.lines[1], "  keep");
  struct Hunks {
    std::string old_text, new_text;
    std::vector<std::string> headers;
  };
  const std::string ten = numbered_lines(10, "l");
  const Hunks hunks[] = {
      {ten, ten + "end\n", {"@@ -8,3 +8,4 @@"}},
      {"", "a\nb\n", {"@@ -0,0 +1,2 @@"}},
      {ten, "new\n" + ten, {"@@ -1,3 +1,4 @@"}},
      {ten + ten, "x\n" + ten.substr(9) + ten + "y\n", {"@@ -1,6 +1,4 @@", "@@ -18,3 +16,4 @@"}},
      {ten, "l0\nl1\nX\nl3\nl4\nl5\nl6\nl7\nl8\nY\n", {"@@ -1,10 +1,10 @@"}},
  };
  // A long file with one line appended is still one hunk at its end.
  const std::string long_text = numbered_lines(2500, "k");
  // 2500 lines are past the size at which line_diff gives up and writes its note, yet this
  // function must still deliver the real lines.
  EXPECT_EQ(diff_file_texts("/t/l", true, long_text, long_text + "include x\n").lines,
            (std::vector<std::string>{"@@ -2498,3 +2498,4 @@", "  k2497", "  k2498", "  k2499", "+ include x"}));
  for (const auto& h : hunks) {
    const FileDiffEntry e = diff_file_texts("/t/h", true, h.old_text, h.new_text);
    std::vector<std::string> headers;
    // Content lines start with "+ ", "- " or two spaces, so a text line can't be mistaken for a
    // header.
    for (const auto& line : e.lines)
      if (line.starts_with("@@")) headers.push_back(line);
    EXPECT_EQ(headers, h.headers) << h.new_text;
  }

  const FileDiffEntry none = diff_file_texts("/t/c", true, "a\r\n", "a\n");
  EXPECT_FALSE(none.has_changes);
  EXPECT_TRUE(none.lines.empty());
}

TEST(ComponentLabel, PathsBelowTheHomeFolder) {
  test::TempHome home;
  const fs::path h = home.home();
  EXPECT_EQ(component_label_for_path(h / ".config/kitty/kitty.conf"), "kitty");
  EXPECT_EQ(component_label_for_path(h / ".bashrc"), "bash");
  EXPECT_EQ(component_label_for_path(h / ".config/starship.toml"), "starship");
  EXPECT_EQ(component_label_for_path(h / ".local/share/zarnwick/state.json"), "system");
  // The "." part is skipped and letter case does not matter.
  EXPECT_EQ(component_label_for_path(h / ".config/./FISH/config.fish"), "fish");
  // Outside the home folder the walk starts at the root.
  EXPECT_EQ(component_label_for_path("/opt/footnotes/readme"), "foot");

  // A user named after a tool does not own every file of the home folder.
  for (const std::string user : {"footprint", "fisher", "bashir"}) {
    SCOPED_TRACE(user);
    const fs::path named = home.root() / user;
    fs::create_directories(named);
    // The label depends on HOME, so it has to point at the new folder before the calls below.
    home.set_env("HOME", named.string());
    EXPECT_EQ(component_label_for_path(named / ".bashrc"), "bash");
    EXPECT_EQ(component_label_for_path(named / ".config/kitty/kitty.conf"), "kitty");
    EXPECT_EQ(component_label_for_path(named / "notes.txt"), "system");
    EXPECT_EQ(component_label_for_path(named), "system");
  }
}

TEST(ComponentIds, RegistryOrderThenAnimation) {
  test::TempHome home;
  const auto registry = adapters::build_adapter_registry();
  std::vector<std::string> expected = {"kitty", "konsole", "alacritty", "ghostty", "terminator", "wezterm", "foot",
                                       "starship", "fastfetch", "fish", "bash", "zsh", "animation"};
  // An adapter not built into this program has no id to offer.
  std::erase_if(expected, [&](const std::string& id) { return registry.place(id) && !registry.place(id)->available; });
  EXPECT_EQ(collect_component_ids(registry), expected);
}

TEST(SavedStateDisplayText, Kinds) {
  EXPECT_EQ(saved_state_display_text(lib::SavedMissing{}), std::nullopt);
  EXPECT_EQ(saved_state_display_text(regular("a\n")), "a\n");
  // The explicit length keeps the NUL byte, at which a plain literal would end. Regular content
  // that is not text has no display form, whereas a bad byte in a symlink target is replaced by
  // U+FFFD and the rest is still shown.
  EXPECT_EQ(saved_state_display_text(regular(std::string("\xff\x00", 2))), std::nullopt);
  EXPECT_EQ(saved_state_display_text(symlink_to("themes/\xff")), "symlink -> themes/\xEF\xBF\xBD");
}

// Each test gets a new fixture and with it a fresh home folder, so files written by one test don't
// reach the next.
class RestorePreviewTest : public testing::Test {
 protected:
  // The compact JSON with the home folder written as "~".
  std::string golden(const RestorePreview& p) {
    std::string text = platform::json::write_compact(serialize_restore_preview(p));
    const std::string h = home.home().string();
    // The temporary path differs from run to run and would break a fixed expectation. Searching
    // from the start again ends because "~" can't contain the path it replaces.
    for (auto at = text.find(h); at != std::string::npos; at = text.find(h)) text.replace(at, h.size(), "~");
    return text;
  }
  test::TempHome home;
};

TEST_F(RestorePreviewTest, GoldenOfEveryKind) {
  const Language english(true);
  const fs::path h = home.home();
  home.write(".bashrc", "alias ll='ls -l'\n");
  home.write(".config/kitty/kitty.conf", "font_size 11\nbackground #000000\n");
  home.write(".config/retired.conf", "a\nb\n");
  home.write(".config/alacritty/alacritty.toml", "[font]\n");
  // The file has to exist before its folder becomes read-only, since nothing can be created in it
  // afterwards.
  home.write(".config/locked/app.ini", "x\n");
  ::chmod((h / ".config/locked").c_str(), 0555);
  // The order matters, because the expected files array follows it. Only the text of .bashrc
  // matches the disk; its saved mode is 0600 instead of the helper's default, and identical is
  // still expected.
  const std::vector<lib::SavedPath> targets = {
      {h / ".bashrc", regular("alias ll='ls -l'\n", 0600)},
      {h / ".config/starship.toml", regular("a\nb\nc\n")},
      {h / ".config/retired.conf", lib::SavedMissing{}},
      {h / ".config/kitty/kitty.conf", regular("font_size 12\nbackground #000000\n")},
      {h / ".config/alacritty/alacritty.toml", symlink_to("../kitty/kitty.conf")},
      {h / ".config/locked/app.ini", regular("x\ny\n")},
  };
  // The folder must be read-only while the preview is built, and is made writable again before the
  // ASSERT, which could otherwise return early and leave a folder whose content can't be deleted.
  // 1741183620 seconds is the 2025-03-05T14:07:00Z of the expected JSON.
  auto preview = build_restore_preview("ABC", "Vor dem Anwenden", lib::Timestamp{std::chrono::seconds(1741183620)}, targets);
  ::chmod((h / ".config/locked").c_str(), 0755);
  ASSERT_TRUE(preview) << lib::describe_app_error(preview.error());
  // Five of six files differ, and with no apply recorded all five count as external drift. The
  // write-protected folder makes the restore unsafe; drift alone gives only a warning, as the next
  // test shows. An identical file has a null diff, and a type change has a sentence in place of
  // line counts.
  EXPECT_EQ(golden(*preview),
            R"({"source_id":"ABC","source_label":"Vor dem Anwenden","captured_at":"2025-03-05T14:07:00Z","files":[)"
            R"({"path":"~/.bashrc","component":"bash","current_state":"regular","target_state":"regular","diff_kind":"identical","lines_added":0,"lines_removed":0,"unified_diff":null,"semantic_summary":".bashrc is unchanged (matches the backup).","is_externally_modified":false},)"
            R"({"path":"~/.config/starship.toml","component":"starship","current_state":"missing","target_state":"regular","diff_kind":"created","lines_added":3,"lines_removed":0,"unified_diff":"@@ -1,0 +1,3 @@\n+ a\n+ b\n+ c\n","semantic_summary":"starship.toml will be created (it does not exist on disk at the moment).","is_externally_modified":true},)"
            R"({"path":"~/.config/retired.conf","component":"system","current_state":"regular","target_state":"missing","diff_kind":"deleted","lines_added":0,"lines_removed":2,"unified_diff":"@@ -1,2 +1,0 @@\n- a\n- b\n","semantic_summary":"retired.conf will be removed (it was not in the backup).","is_externally_modified":true},)"
            R"({"path":"~/.config/kitty/kitty.conf","component":"kitty","current_state":"regular","target_state":"regular","diff_kind":"modified","lines_added":1,"lines_removed":1,"unified_diff":"@@ -1,2 +1,2 @@\n- font_size 11\n+ font_size 12\n  background #000000\n","semantic_summary":"kitty.conf: Schriftgröße: 11 → 12","is_externally_modified":true},)"
            R"({"path":"~/.config/alacritty/alacritty.toml","component":"alacritty","current_state":"regular","target_state":"symlink","diff_kind":"type_changed","lines_added":0,"lines_removed":0,"unified_diff":"Type change: now regular, target in the backup symlink","semantic_summary":"alacritty.toml changes its file type (regular file ↔ symlink).","is_externally_modified":true},)"
            R"({"path":"~/.config/locked/app.ini","component":"system","current_state":"regular","target_state":"regular","diff_kind":"modified","lines_added":1,"lines_removed":0,"unified_diff":"@@ -1,1 +1,2 @@\n  x\n+ y\n","semantic_summary":"app.ini: 1 line(s) added, 0 line(s) removed.","is_externally_modified":true}],)"
            R"("total_files":6,"changed_files_count":5,"external_drift_count":5,"is_safe_to_restore":false,)"
            R"("warnings":["The target folder for ~/.config/locked/app.ini is write-protected.","5 file(s) on disk differ from the saved state and will be overwritten (a restore point is created automatically first)."]})");
}

TEST_F(RestorePreviewTest, GermanTextsAndEdgeCases) {
  const Language german(false);
  const fs::path h = home.home();
  home.write(".config/crlf.conf", "a\r\nb\r\n");
  home.write(".config/blob.bin", std::string("\x00\xff\x01", 3));
  // crlf.conf differs in bytes but not in lines, so it is modified with 0 lines either way.
  // empty.conf is created with no lines. Both have an empty diff text, not an absent one. gone is
  // missing in both places and therefore identical.
  const std::vector<lib::SavedPath> targets = {
      {h / ".config/crlf.conf", regular("a\nb")},
      {h / ".config/empty.conf", regular("")},
      {h / ".config/blob.bin", regular("text\n")},
      {h / ".config/gone", lib::SavedMissing{}},
  };
  auto preview = build_restore_preview("id", std::nullopt, lib::Timestamp{}, targets);
  ASSERT_TRUE(preview);
  const auto& f = preview->files;
  EXPECT_EQ(f[0].diff_kind, RestoreDiffKind::modified);
  EXPECT_EQ(f[0].unified_diff, "");
  EXPECT_EQ(f[0].semantic_summary, "crlf.conf: 0 Zeile(n) hinzugefügt, 0 Zeile(n) entfernt.");
  EXPECT_EQ(f[1].diff_kind, RestoreDiffKind::created);
  EXPECT_EQ(f[1].lines_added, 0u);
  EXPECT_EQ(f[1].unified_diff, "");
  EXPECT_EQ(f[1].semantic_summary, "empty.conf wird neu angelegt (existiert derzeit nicht auf der Festplatte).");
  EXPECT_EQ(f[2].diff_kind, RestoreDiffKind::modified);  // binary on disk: diffed as empty text
  EXPECT_EQ(f[2].lines_added, 1u);
  EXPECT_EQ(f[3].diff_kind, RestoreDiffKind::identical);
  EXPECT_EQ(f[3].semantic_summary, "gone ist unverändert (stimmt mit Sicherung überein).");
  EXPECT_TRUE(preview->is_safe_to_restore);
  // The three are crlf.conf, empty.conf and blob.bin; a file that is yet to be created counts as
  // differing too.
  EXPECT_EQ(preview->warnings,
            std::vector<std::string>{"3 Datei(en) auf der Festplatte weichen vom gesicherten Stand ab und werden "
                                     "überschrieben (vorher wird automatisch ein Wiederherstellungspunkt angelegt)."});

  // Having nothing to restore is a valid preview, not an error.
  auto empty = build_restore_preview("id", std::nullopt, lib::Timestamp{}, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->total_files, 0u);
  EXPECT_TRUE(empty->is_safe_to_restore);
  EXPECT_TRUE(empty->warnings.empty());
}

TEST_F(RestorePreviewTest, UserNamedAfterAToolKeepsComponentLabels) {
  const fs::path named = home.root() / "footprint";
  fs::create_directories(named);
  // HOME is switched before the preview is built, so the label must come from the path below
  // "footprint" and not from that name.
  home.set_env("HOME", named.string());
  std::ofstream(named / ".bashrc") << "x\n";
  auto preview = build_restore_preview("id", std::nullopt, lib::Timestamp{}, {{named / ".bashrc", regular("y\n")}});
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->files.at(0).component, "bash");
}

// A file that still holds what an apply of this program wrote differs from the saved state, but
// was not changed outside the program; one changed after that apply was.
TEST_F(RestorePreviewTest, WhatThisProgramWroteIsNoChangeOutsideIt) {
  const Language english(true);
  const fs::path h = home.home();
  const fs::path ours = home.write(".config/kitty/zarnwick.conf", "background #101010\n");
  const fs::path theirs = home.write(".config/kitty/kitty.conf", "include zarnwick.conf\n");
  // The record has to be made before the edit below: it stands for what the program last wrote,
  // and the edit is then what sets kitty.conf apart from it.
  persistence::record_applied_files({{ours, regular("background #101010\n")}, {theirs, regular("include zarnwick.conf\n")}});
  home.write(".config/kitty/kitty.conf", "include zarnwick.conf\nfont_size 20\n");  // the user's own edit
  const std::vector<lib::SavedPath> targets = {{ours, lib::SavedMissing{}}, {theirs, regular("font_size 11\n")}};
  auto preview = build_restore_preview("ist", std::nullopt, lib::Timestamp{}, targets);
  ASSERT_TRUE(preview);
  // Both files differ from the saved state, but zarnwick.conf still equals its record and only
  // kitty.conf matches neither. Changed is measured against the target, drift against the record
  // as well.
  EXPECT_EQ(preview->changed_files_count, 2u);
  EXPECT_EQ(preview->external_drift_count, 1u);
  ASSERT_EQ(preview->files.size(), 2u);
  EXPECT_FALSE(preview->files[0].is_externally_modified);
  EXPECT_TRUE(preview->files[1].is_externally_modified);
}

TEST_F(RestorePreviewTest, UnreadableTargetFailsThePreview) {
  // A pipe is neither a regular file, a symlink nor missing, so its state can't be expressed.
  // Opening one for reading without a writer blocks, so the preview has to recognise it by type or
  // this test would hang.
  const fs::path fifo = home.home() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(build_restore_preview("id", std::nullopt, lib::Timestamp{}, {{fifo, lib::SavedMissing{}}}));
}

}  // namespace
}  // namespace zarnwick::backup
