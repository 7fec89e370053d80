// The sync state after real applies in a temporary HOME: every zone's mark, the files it lists,
// the texts of drifted files as the applied-state record keys them, and the reply document.
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "adapters/managed/edits.hpp"
#include "adapters/registry/registry.hpp"
#include "apply/scope.hpp"
#include "diagnostics/drift/drift.hpp"
#include "lib/files.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/saved_state.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/view/view.hpp"
#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "library/sync/sync_reply.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"
#include "library/sync/sync.hpp"

namespace zarnwick::library::sync {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// Takes a draft through saving, applying and disturbing, and after each step compares the state of
// every zone with what is expected. The fixture's sync() is the hub: it asks both the command and
// compute_sync_state and wants one answer, so the state checks cover the reply as well. The
// expected marks depend on the tools found on the machine, which the two detection helpers look
// up. The last two tests leave the fixture: one writes and records the files itself under an odd
// home, the other pins the encoded JSON. The order counts: store the draft, apply it, and only
// then edit files by hand.
std::string zone_states(const SyncState& s) {
  std::string out;
  for (const auto& z : s.zones) out += z.zone + "=" + std::string(zone_sync_status_name(z.state)) + " ";
  return out;
}

// Returns a reference into s, so the state must outlive it. Calls such as zone(sync(),
// "font").state are fine because the temporary lives to the end of the statement; a reference kept
// longer needs a named SyncState, as in the logo test.
const ZoneSyncState& zone(const SyncState& s, std::string_view name) {
  for (const auto& z : s.zones)
    if (z.zone == name) return z;
  // A missing zone has no object to refer to, so it ends the test with an exception, which
  // GoogleTest reports as a failure.
  throw std::runtime_error("no zone");
}

// Scans the system anew on each call, so the answer follows the environment the test has set up by
// then.
bool starship_installed() {
  const auto registry = adapters::build_adapter_registry();
  return adapters::registry::starship_detected(system::scan_system(), registry.prompts);
}
bool fastfetch_installed() {
  const auto registry = adapters::build_adapter_registry();
  return adapters::registry::fastfetch_detected(system::scan_system(), registry.sysinfo);
}

// The members are built before SetUp runs, so the temporary home is in place when the first files
// are written. The English scope holds for the whole test, because message texts are compared word
// for word.
class SyncZones : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home.write(".bashrc", test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash")));
    home.write(".config/kitty/kitty.conf", test::read_file(test::installed_sample("/etc/xdg/kitty/kitty.conf", "kitty")));
  }
  // Sets a palette, a font and the target terminal but no prompt. The FIFO test relies on that
  // gap: without a prompt the terminal's own starship.toml is due for removal.
  design::document::DesignModel draft() {
    auto d = design::document::new_empty_design("d1", "Abendrot");
    d.global.palette.name = "Palette";
    d.global.font.family = "DejaVu Sans Mono";
    d.extra["v2_target_terminal"] = Json("kitty");
    return d;
  }
  // Uses EXPECT throughout, since the ASSERT macros only work in functions that return void.
  SyncState sync() {
    auto reply = call("v2_get_sync_state", Json{{"terminalId", "kitty"}});
    EXPECT_TRUE(reply->ok) << reply->value.dump();
    auto s = compute_sync_state("kitty");
    EXPECT_TRUE(s) << s.error();
    EXPECT_EQ(reply->value, library::sync::sync_state_json(*s)) << "the command replies with the same state";
    return *s;
  }

  test::TempHome home;
  test::LanguageScope english{true};
};

// The expected string also fixes the order of the five zones: window, font, logo, sysinfo, prompt.
// Logo and sysinfo both depend on fastfetch, the prompt on starship.
TEST_F(SyncZones, WithoutADraftEveryInstalledZoneIsUnknown) {
  const SyncState s = sync();
  EXPECT_EQ(s.terminal_id, "kitty");
  const std::string prompt = starship_installed() ? "unknown" : "not_installed";
  const std::string fetch = fastfetch_installed() ? "unknown" : "not_installed";
  EXPECT_EQ(zone_states(s),
            "window=unknown font=unknown logo=" + fetch + " sysinfo=" + fetch + " prompt=" + prompt + " ");
  for (const auto& z : s.zones) {
    EXPECT_TRUE(z.files.empty());
    EXPECT_FALSE(z.drift_known);
    EXPECT_EQ(z.granularity, "file");
  }
  auto unknown = call("v2_get_sync_state", Json{{"terminalId", "NoSuch"}});
  ASSERT_FALSE(unknown->ok);
  // The id comes back in lower case: "NoSuch" is reported as "nosuch".
  EXPECT_EQ(unknown->value, "Unknown terminal: nosuch");
}

TEST_F(SyncZones, AfterAnApplyDraftChangesHandEditsAndUnreadableFiles) {
  ASSERT_TRUE(design::store::save_draft(draft()));
  // Before any apply: the files differ and nothing was recorded.
  SyncState before = sync();
  EXPECT_EQ(zone(before, "window").state, ZoneSyncStatus::DraftChanged);
  // Without an applied-state record there is nothing to measure hand edits against, so drift is
  // not known even though the files differ from the draft.
  EXPECT_FALSE(zone(before, "window").drift_known);

  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  SyncState applied = sync();
  const ZoneSyncState& window = zone(applied, "window");
  EXPECT_EQ(window.state, ZoneSyncStatus::InSync) << zone_states(applied);
  EXPECT_TRUE(window.drift_known);
  const fs::path managed = home.config() / "kitty/zarnwick.conf";
  const fs::path main = home.config() / "kitty/kitty.conf";
  EXPECT_NE(std::ranges::find(window.files, managed.string()), window.files.end());
  EXPECT_NE(std::ranges::find(window.files, main.string()), window.files.end());
  // For kitty the window and font zones rest on the same files, so the font zone must equal a copy
  // of the window zone in everything but its name.
  EXPECT_EQ(zone(applied, "font"), [&] {
    auto font = window;
    font.zone = "font";
    return font;
  }());

  // Only spaces changed inside the lines of a plain-text file: still in sync.
  std::string text = test::read_file(managed);
  const auto space = text.find(' ');
  ASSERT_NE(space, std::string::npos);
  const std::string as_applied = text;
  // Widens the first existing space from one to four or more; no word is split and no line is
  // added, so only the amount of white space differs.
  text.insert(space, "   ");
  // The unnamed stream is closed at the end of the statement, so the text is on disk before sync()
  // reads the file.
  std::ofstream(managed, std::ios::trunc) << text;
  EXPECT_EQ(zone(sync(), "window").state, ZoneSyncStatus::InSync);
  // Puts the applied bytes back, so that the drift further down can only come from the appended
  // line.
  std::ofstream(managed, std::ios::trunc) << as_applied;

  // A changed draft: pending; a hand edit as well: drifted.
  auto changed = draft();
  changed.global.font.family = "Noto Mono";
  ASSERT_TRUE(design::store::save_draft(changed));
  EXPECT_EQ(zone(sync(), "window").state, ZoneSyncStatus::DraftChanged);
  std::ofstream(managed, std::ios::app) << "# by hand\n";
  const SyncState drifted = sync();
  // The changed draft is still pending here, so this also shows that Drifted takes precedence over
  // DraftChanged.
  EXPECT_EQ(zone(drifted, "window").state, ZoneSyncStatus::Drifted);
  // Both files belong to the zone, but only the edited one is named; kitty.conf still matches its
  // record.
  EXPECT_EQ(zone(drifted, "window").drifted_files, std::vector<std::string>{managed.string()});
  EXPECT_EQ(zone(drifted, "font").state, ZoneSyncStatus::Drifted);

}

TEST_F(SyncZones, AnUnreadableFileMakesItsZoneUnknown) {
  if (!starship_installed()) GTEST_SKIP() << "the prompt zone needs starship (the stand-in on PATH)";
  ASSERT_TRUE(design::store::save_draft(draft()));
  // The draft has no prompt, so the terminal's own starship.toml is to be removed; it is a FIFO,
  // which read_path_state refuses.
  const fs::path override_file = workbench::view::terminal_config_folder("kitty").value() / "starship.toml";
  // mkfifo does not create parent folders, so the folder has to exist first.
  fs::create_directories(override_file.parent_path());
  // An ordinary open for reading would wait on a FIFO until a writer appears. The test therefore
  // also shows that the state is worked out without such a wait.
  ASSERT_EQ(::mkfifo(override_file.c_str(), 0600), 0);
  const ZoneSyncState prompt = zone(sync(), "prompt");
  EXPECT_EQ(prompt.state, ZoneSyncStatus::Unknown);
  // The file that could not be read is still listed, so the reply shows which path the unknown
  // state concerns.
  EXPECT_EQ(prompt.files, std::vector<std::string>{override_file.string()});
  EXPECT_FALSE(prompt.drift_known);
  EXPECT_TRUE(prompt.drifted_files.empty());
}

TEST_F(SyncZones, ThePromptZoneComparesTheTerminalsOwnStarshipFile) {
  if (!starship_installed()) GTEST_SKIP() << "the prompt zone needs starship (the stand-in on PATH)";
  home.write(".config/starship.toml", "format = \"$username$directory$character\"\n");
  auto live = workbench::live::read_live_starship_prompt();
  ASSERT_TRUE(live && live->layout);
  auto d = draft();
  d.global.prompt.layout = live->layout;
  // One module more than the file shows: the unchanged import would write the file as it is.
  ASSERT_FALSE(d.global.prompt.layout->lines.empty());
  auto& line = d.global.prompt.layout->lines.front();
  // Puts the module before the last item, so a line of username, directory, character gets
  // git_branch ahead of character. For an empty line the offset is 0, as stepping back from end()
  // would leave the range.
  line.insert(line.end() - (line.empty() ? 0 : 1), design::model::LayoutItem{"git_branch"});
  ASSERT_TRUE(design::store::save_draft(d));
  const fs::path own = workbench::view::terminal_config_folder("kitty").value() / "starship.toml";
  // Kept to prove after the apply that the global file has the same bytes as before.
  const std::string global_before = test::read_file(home.config() / "starship.toml");

  // Before the apply the prompt zone renders the draft for starship alone (the global file).
  const ZoneSyncState before = zone(sync(), "prompt");
  EXPECT_EQ(before.state, ZoneSyncStatus::DraftChanged);
  EXPECT_NE(std::ranges::find(before.files, (home.config() / "starship.toml").string()), before.files.end());

  ASSERT_TRUE(call("v2_apply_draft", Json{{"terminalId", "kitty"}})->ok);
  ASSERT_TRUE(fs::exists(own));
  EXPECT_EQ(test::read_file(home.config() / "starship.toml"), global_before) << "a single terminal keeps its own prompt";
  const ZoneSyncState applied = zone(sync(), "prompt");
  EXPECT_EQ(applied.state, ZoneSyncStatus::InSync);
  EXPECT_TRUE(applied.drift_known);
  // The zone's file has moved: before the apply it listed the global starship.toml, now it lists
  // the terminal's own file and nothing else.
  EXPECT_EQ(applied.files, std::vector<std::string>{own.string()});

  // A TOML file is never excused for white space.
  std::ofstream(own, std::ios::app) << "\n";
  const ZoneSyncState edited = zone(sync(), "prompt");
  EXPECT_EQ(edited.state, ZoneSyncStatus::Drifted);
  EXPECT_EQ(edited.drifted_files, std::vector<std::string>{own.string()});
}

TEST_F(SyncZones, AnimationFilesJoinTheLogoZone) {
  ASSERT_TRUE(design::store::save_draft(draft()));
  const fs::path manifest = adapters::registry::animation_folder() / "manifest";
  // home.write is given paths relative to the home folder, so the absolute manifest path is
  // converted first.
  home.write(fs::relative(manifest, home.home()), "version=1\n");
  // Held in a named variable because logo below refers into it.
  const SyncState s = sync();
  const ZoneSyncState& logo = zone(s, "logo");
  EXPECT_EQ(logo.state, ZoneSyncStatus::DraftChanged) << "the draft removes the animation, fastfetch or not";
  EXPECT_NE(std::ranges::find(logo.files, manifest.string()), logo.files.end());
  if (!fastfetch_installed()) EXPECT_EQ(zone(s, "sysinfo").state, ZoneSyncStatus::NotInstalled);
}

// Under a home folder whose name is not UTF-8 the drifted texts are the record's keys exactly.
TEST(SyncStateKeys, DriftedTextsEqualTheAppliedStateKeys) {
  test::TempHome base;
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so each of them counts as one invalid
  // byte later on.
  const fs::path odd = base.root() / "h\xff\xfe";
  fs::create_directories(odd);
  // The XDG variables are moved along with HOME; any left behind would still lead to the outer
  // home, whose path lacks the odd bytes.
  base.set_env("HOME", odd.string());
  base.set_env("XDG_CONFIG_HOME", (odd / ".config").string());
  base.set_env("XDG_DATA_HOME", (odd / ".local/share").string());
  base.set_env("XDG_CACHE_HOME", (odd / ".cache").string());
  fs::create_directories(odd / ".config/kitty");
  std::ofstream(odd / ".config/kitty/kitty.conf") << "font_size 11\n";
  test::LanguageScope english(true);
  commands::test::CommandRuntime runtime;
  auto d = design::document::new_empty_design("d1", "Abendrot");
  d.global.palette.name = "Palette";
  d.global.font.family = "DejaVu Sans Mono";
  d.extra["v2_target_terminal"] = Json("kitty");
  ASSERT_TRUE(design::store::save_draft(d));
  // The apply's journal refuses paths that are not UTF-8, so the files are written and recorded
  // here as the apply writes and records them.
  auto planning = d;
  // The flag goes on a copy, so the draft d that is changed and stored again below does not carry
  // it.
  planning.extra["v2_apply_all"] = Json(false);
  auto plan = apply::plan_draft_apply("kitty", planning, false);
  ASSERT_TRUE(plan) << plan.error();
  auto desired = adapters::managed::resolve_managed_edits(plan->components);
  ASSERT_TRUE(desired);
  // Only regular files are written; their content is held as hex and must be decoded to bytes
  // first. Entries with another state are passed over here but still handed to the record.
  for (const auto& f : *desired)
    if (const auto* regular = std::get_if<lib::SavedRegular>(&f.state))
      ASSERT_TRUE(lib::atomic_write(f.path, persistence::decode_saved_hex(regular->content_hex).value()));
  persistence::record_applied_files(*desired);
  // Changing the draft after recording makes the zone pending as well, so the expected "drifted"
  // must again win over a pending draft.
  d.global.font.family = "Noto Mono";
  ASSERT_TRUE(design::store::save_draft(d));
  std::ofstream(odd / ".config/kitty/zarnwick.conf", std::ios::app) << "# by hand\n";

  auto reply = runtime.call("v2_get_sync_state", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  // The window zone comes first in the fixed zone order.
  const Json& window = reply->value["zones"][0];
  ASSERT_EQ(window["state"], "drifted") << reply->value.dump();
  ASSERT_EQ(window["drifted_files"].size(), 1u);
  const std::string text = window["drifted_files"][0].get<std::string>();
  EXPECT_NE(text.find("\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos) << "one U+FFFD per invalid byte";
  auto record = platform::json::parse(test::read_file(odd / ".local/share/zarnwick/applied-state.json"));
  ASSERT_TRUE(record);
  // Accepts two shapes of the record: an object with "files" at the top, or a list whose first
  // entry holds it.
  const Json& files = record->contains("files") ? (*record)["files"] : (*record)[0]["files"];
  // The replacement characters cannot be turned back into the original bytes, so the reply's text
  // is only useful as a key if the record was written with the same conversion.
  EXPECT_TRUE(files.contains(text)) << text;
  // The apply's drift gate finds the same text.
  auto planning_again = d;
  planning_again.extra["v2_apply_all"] = Json(false);
  auto replanned = apply::plan_draft_apply("kitty", planning_again, false);
  ASSERT_TRUE(replanned);
  EXPECT_EQ(diagnostics::drift::find_drifted_files(replanned->components).value(), std::vector<std::string>{text});
}

TEST(SyncStateJson, Golden) {
  SyncState s;
  s.terminal_id = "kitty";
  ZoneSyncState window{"window", ZoneSyncStatus::Drifted, {"/h/.config/kitty/zarnwick.conf", "/h/\"q\"\x01"},
                       {"/h/.config/kitty/zarnwick.conf"}, true, "file"};
  ZoneSyncState logo{"logo", ZoneSyncStatus::NotInstalled, {}, {}, false, "file"};
  ZoneSyncState prompt{"prompt", ZoneSyncStatus::Unknown, {"/h/\xc3\xa4"}, {}, false, "file"};
  // The last two zones give only a name and a state, so their expected output also pins the
  // defaults: empty lists, drift_known false and granularity "file". Zones are written in list
  // order, not sorted.
  s.zones = {window, logo, prompt, ZoneSyncState{"font", ZoneSyncStatus::InSync}, ZoneSyncState{"sysinfo", ZoneSyncStatus::DraftChanged}};
  // The literal is split around ä because a raw string would keep \xc3 as four characters instead
  // of one byte.
  EXPECT_EQ(library::sync::encode_sync_state(s),
            R"({"terminal_id":"kitty","zones":[)"
            R"({"zone":"window","state":"drifted","files":["/h/.config/kitty/zarnwick.conf","/h/\"q\"\u0001"],)"
            R"("drifted_files":["/h/.config/kitty/zarnwick.conf"],"drift_known":true,"granularity":"file"},)"
            R"({"zone":"logo","state":"not_installed","files":[],"drifted_files":[],"drift_known":false,"granularity":"file"},)"
            R"({"zone":"prompt","state":"unknown","files":["/h/)"
            "\xc3\xa4"
            R"("],"drifted_files":[],"drift_known":false,"granularity":"file"},)"
            R"({"zone":"font","state":"in_sync","files":[],"drifted_files":[],"drift_known":false,"granularity":"file"},)"
            R"({"zone":"sysinfo","state":"draft_changed","files":[],"drifted_files":[],"drift_known":false,"granularity":"file"}]})");
}

}  // namespace
}  // namespace zarnwick::library::sync
