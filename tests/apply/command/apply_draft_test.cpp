// v2_apply_draft through the dispatcher in a temporary HOME holding Debian's start files:
// the first apply captures the original state and writes the files, the reply byte for byte,
// the written files accepted by the programs that read them and their own lines kept, the
// safety snapshot giving every file back, hand edits refused unless named, a file changed
// while planning refused, the component results, the journal warning and the draft lock.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "apply/command/apply_draft.hpp"
#include "apply/running_script.hpp"
#include "apply/scope.hpp"
#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "design/presets/builtin.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"
#include "support/temp_home.hpp"
#include "support/unprivileged.hpp"
#include "system/scan.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

using namespace std::chrono_literals;
using design::document::DesignModel;

// What a path holds: kind, bytes, mode or link target.
lib::SavedFileState state_of(const fs::path& p) {
  auto s = lib::read_path_state(p);
  EXPECT_TRUE(s) << p << ": " << lib::describe_app_error(s.error());
  return s ? s->state : lib::SavedFileState{};
}

std::string exit_text(int status) {
  return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "killed by " + std::to_string(WTERMSIG(status));
}

class ApplyDraft : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    populate(home);
    auto draft = design::document::new_empty_design("d1", "  Abendrot  ");
    draft.extra["v2_target_terminal"] = Json("kitty");
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  // Debian's start files in a home, as a new user has them.
  static void populate(test::TempHome& h) {
    system::testing::reset_scan_cache();
    h.write(".bashrc", test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash")));
    h.write(".zshrc", test::read_file(test::installed_sample("/etc/zsh/newuser.zshrc.recommended", "zsh-common")));
    h.write(".config/fish/config.fish", test::read_file(test::installed_sample("/etc/fish/config.fish", "fish")));
    h.write(".config/foot/foot.ini", test::read_file(test::installed_sample("/etc/xdg/foot/foot.ini", "foot")));
    h.write(".config/kitty/kitty.conf", test::read_file(test::kitty_example_conf()));
    h.set_env("SHELL", "/usr/bin/bash");
  }
  void TearDown() override {
    CommandTest::TearDown();
    system::testing::reset_scan_cache();
  }
  std::shared_ptr<commands::test::Answer> apply(Json args) { return call("v2_apply_draft", std::move(args)); }
  Json kitty_args() { return Json{{"terminalId", "kitty"}, {"applyAll", false}}; }

  // A built-in design with a prompt layout and fetch settings, as the draft of `terminal`.
  void store_preset_draft(const std::string& terminal) {
    DesignModel d = design::presets::builtin_presets().front().design;
    d.name = "Abendrot";
    d.extra["v2_target_terminal"] = Json(terminal);
    ASSERT_TRUE(design::store::save_draft(d));
  }
  // Changes the stored draft of kitty.
  template <class F>
  void edit_draft(F change) {
    auto draft = design::store::load_draft_for_target_terminal("kitty").value();
    change(draft);
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  // Replaces the home folder's path in a text by "~".
  std::string homeless(std::string text) const {
    const std::string h = home.home().string();
    for (std::size_t at; (at = text.find(h)) != std::string::npos;) text.replace(at, h.size(), "~");
    return text;
  }

  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(ApplyDraft, FirstApplyCapturesTheOriginalStateAndWrites) {
  const std::string bashrc_before = test::read_file(home.home() / ".bashrc");
  auto reply = apply(kitty_args());
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  const Json& r = reply->value;
  EXPECT_EQ(r["terminal_id"], "kitty");
  EXPECT_TRUE(r["journal_warning"].is_null());
  ASSERT_TRUE(r["components"].is_array());
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"terminal_id", "applied_files", "journal_warning", "warnings", "components",
                                            "skipped_areas"}));
  bool kitty = false;
  for (const auto& c : r["components"]) {
    EXPECT_NE(c["result"], "failed") << c.dump();
    kitty = kitty || c["component"] == "kitty";
  }
  EXPECT_TRUE(kitty) << r.dump();

  // The original state holds the files as they were before.
  auto state = backup::load_original_state(lib::ist_state_dir().value());
  ASSERT_TRUE(state) << lib::describe_app_error(state.error());
  bool found = false;
  for (const auto& f : state->files)
    if (f.path == home.home() / ".bashrc") {
      found = true;
      EXPECT_EQ(persistence::decode_saved_hex(std::get<lib::SavedRegular>(f.state).content_hex).value(), bashrc_before);
    }
  EXPECT_TRUE(found);

  // The safety snapshot carries the trimmed design name.
  bool labelled = false;
  for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value())) {
    const std::string text = test::read_file(e.path());
    labelled = labelled || text.find("\"label\": \"Vor dem Anwenden von 'Abendrot'\"") != std::string::npos;
  }
  EXPECT_TRUE(labelled);
  for (const char* shell : {"bash -n ", "zsh -n "}) {
    const fs::path file = home.home() / (std::string(shell).starts_with("bash") ? ".bashrc" : ".zshrc");
    EXPECT_EQ(std::system((shell + file.string()).c_str()), 0) << file;
  }

  // A second apply finds the state present and leaves it as it was.
  const std::string stored = test::read_file(lib::ist_state_dir().value() / "original.json");
  auto again = apply(kitty_args());
  ASSERT_TRUE(again->ok) << again->value.dump();
  EXPECT_EQ(test::read_file(lib::ist_state_dir().value() / "original.json"), stored);
}

// A folder of the user's that is read-only: the apply and the restore say so in the reply's
// language, naming the folder and what to do, and change nothing.
TEST_F(ApplyDraft, AReadOnlyFolderIsNamedWithWhatToDoAndNothingIsWritten) {
  ZW_RUN_UNPRIVILEGED();
  home.set_env("SHELL", "/usr/bin/fish");
  system::testing::reset_scan_cache();
  store_preset_draft("kitty");
  const fs::path fish = home.config() / "fish";
  const std::string english_text = "Zarnwick may not write in the folder " + fish.string() +
                                   " (no write permission), so nothing was changed. Make the folder writable for "
                                   "yourself (for example: chmod u+w '" + fish.string() + "') and try again.";
  // The user's files: everything but the program's own data, cache and backup files.
  const auto before = [&] {
    std::map<fs::path, std::string> out;
    const auto own = [](const fs::path& p) {
      for (auto folder : {lib::app_data_dir(), lib::app_cache_dir(), lib::backup_export_dir()})
        if (p.string().starts_with(folder.value().string())) return true;
      return false;
    };
    for (const auto& e : fs::recursive_directory_iterator(home.home()))
      if (e.is_regular_file() && !own(e.path())) out[e.path()] = test::read_file(e.path());
    return out;
  };
  ASSERT_EQ(::chmod(fish.c_str(), 0555), 0);
  const auto files = before();
  auto refused = apply(kitty_args());
  ASSERT_FALSE(refused->ok) << refused->value.dump();
  EXPECT_EQ(refused->value, "I/O error: " + english_text);
  {
    test::LanguageScope german(false);
    auto again = apply(kitty_args());
    ASSERT_FALSE(again->ok);
    EXPECT_EQ(again->value, "Fehler beim Lesen oder Schreiben: Zarnwick darf im Ordner " + fish.string() +
                                " nicht schreiben (keine Schreibberechtigung), deshalb wurde nichts geändert. Mach den "
                                "Ordner für dich beschreibbar (zum Beispiel: chmod u+w '" + fish.string() +
                                "') und versuche es noch einmal.");
  }
  EXPECT_EQ(before(), files);
  EXPECT_TRUE(backup::ensure_no_pending_transactions(lib::journal_dir().value())) << "no journal left to resolve";

  // Writable again, applied; read-only once more, the restore is refused the same way.
  ASSERT_EQ(::chmod(fish.c_str(), 0755), 0);
  ASSERT_TRUE(apply(kitty_args())->ok);
  ASSERT_EQ(::chmod(fish.c_str(), 0555), 0);
  const auto applied = before();
  auto restore = call("restore_ist_state_cmd", Json::object());
  ASSERT_FALSE(restore->ok);
  EXPECT_EQ(restore->value["kind"], "io");
  EXPECT_EQ(restore->value["message"], "I/O error: " + english_text);
  EXPECT_EQ(before(), applied);
  ASSERT_EQ(::chmod(fish.c_str(), 0755), 0);
}

TEST_F(ApplyDraft, UnknownTerminalAndNoOriginalStateRefusedBeforeWriting) {
  const std::string before = test::read_file(home.home() / ".bashrc");
  auto unknown = apply(Json{{"terminalId", " NoSuchTerm "}, {"applyAll", false}});
  ASSERT_FALSE(unknown->ok);
  EXPECT_EQ(unknown->value, "Unknown terminal: nosuchterm");
  auto wrong = apply(Json{{"terminalId", "kitty"}, {"applyAll", "true"}});
  EXPECT_FALSE(wrong->ok) << "applyAll must be a boolean";

  // Only an earlier backup file and no active state: nothing new is captured or written.
  home.write("Zarnwick-Sicherung/Ausgangszustand-2025-01-01_000000.json", "{}");
  auto earlier = apply(kitty_args());
  ASSERT_FALSE(earlier->ok);
  EXPECT_TRUE(earlier->value.get<std::string>().starts_with("An earlier original state was found")) << earlier->value;
  EXPECT_EQ(test::read_file(home.home() / ".bashrc"), before);
  EXPECT_FALSE(fs::exists(lib::ist_state_dir().value()));
}

TEST_F(ApplyDraft, HandEditedFilesAreRefusedUnlessNamed) {
  ASSERT_TRUE(apply(kitty_args())->ok);
  // A changed design, and two recorded files edited by hand.
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  draft.name = "Zweiter";
  draft.global.font.family = "DejaVu Sans Mono";
  ASSERT_TRUE(design::store::save_draft(draft));
  const fs::path managed = home.config() / "kitty/zarnwick.conf";
  ASSERT_TRUE(fs::exists(managed));
  std::ofstream(managed, std::ios::app) << "# edited by hand\n";
  auto refused = apply(kitty_args());
  ASSERT_FALSE(refused->ok) << refused->value.dump();
  EXPECT_EQ(refused->value,
            "Files changed outside Zarnwick are not overwritten without explicit confirmation: " + managed.string());
  auto allowed = apply(Json{{"terminalId", "kitty"}, {"applyAll", false}, {"overwriteDrifted", Json::array({managed.string()})}});
  EXPECT_TRUE(allowed->ok) << allowed->value.dump();
}


// usermod -m after the first apply: the drift gate finds the record's entries at the files' new
// places and every file to write is found in the original state captured in the old home, as
// when nothing moved; nothing is written at the old place.
TEST_F(ApplyDraft, AHomeMovedSinceTheFirstApplyIsJudgedAtItsNewPlace) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved home" : "same home");
    test::TempHome h;
    populate(h);
    store_preset_draft("kitty");
    ASSERT_TRUE(apply(kitty_args())->ok);
    fs::path now = h.home();
    if (moved) {
      now = h.root() / "moved";
      fs::rename(h.home(), now);
      h.set_env("HOME", now.string());
      h.set_env("XDG_CONFIG_HOME", (now / ".config").string());
      h.set_env("XDG_DATA_HOME", (now / ".local/share").string());
      h.set_env("XDG_CACHE_HOME", (now / ".cache").string());
      system::testing::reset_scan_cache();
    }
    edit_draft([](DesignModel& d) { d.global.font.family = "DejaVu Sans Mono"; });
    const fs::path managed = now / ".config/kitty/zarnwick.conf";
    ASSERT_TRUE(fs::exists(managed));
    std::ofstream(managed, std::ios::app) << "# edited by hand\n";
    auto refused = apply(kitty_args());
    ASSERT_FALSE(refused->ok);
    EXPECT_EQ(refused->value,
              "Files changed outside Zarnwick are not overwritten without explicit confirmation: " + managed.string());
    auto allowed =
        apply(Json{{"terminalId", "kitty"}, {"applyAll", false}, {"overwriteDrifted", Json::array({managed.string()})}});
    EXPECT_TRUE(allowed->ok) << allowed->value.dump();
    EXPECT_NE(test::read_file(managed).find("DejaVu Sans Mono"), std::string::npos);
    EXPECT_EQ(fs::exists(h.home()), !moved) << "nothing is written at the old place";
  }
}

TEST_F(ApplyDraft, BlankNameLabelAndApplyAllParksEveryInstalledTerminal) {
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  draft.name = "   ";
  ASSERT_TRUE(design::store::save_draft(draft));
  auto reply = apply(Json{{"terminalId", "kitty"}, {"applyAll", true}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  bool labelled = false;
  for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value()))
    labelled = labelled || test::read_file(e.path()).find("\"label\": \"Vor dem Anwenden des Designs\"") != std::string::npos;
  EXPECT_TRUE(labelled);
  const auto terminals = list_apply_all_terminals(adapters::build_adapter_registry(), system::scan_system());
  ASSERT_FALSE(terminals.empty());
  for (const auto& id : terminals) {
    auto parked = design::store::load_autosave_draft(design::store::terminal_draft_path(id).value());
    ASSERT_TRUE(parked && *parked) << id;
    EXPECT_EQ((*parked)->extra.at("v2_target_terminal"), id);
  }
}

// A framed layout with a coloured, spinning custom logo, applied to all terminals: the first
// apply merges it into the user's config.jsonc and writes the spin file, and the written file is
// test-run once more; the second apply finds the text in place and plans no configuration write.
TEST_F(ApplyDraft, FetchLayoutIsMergedOnceAndTheWrittenFileIsTestRun) {
  namespace sysinfo = design::sysinfo;
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  sysinfo::FetchLayout layout;
  for (const char* m : {"os", "cpu", "memory"}) layout.items.push_back(sysinfo::new_fetch_item(m));
  layout.group_box = sysinfo::GroupBoxStyle::Rounded;
  layout.modules_policy = design::model::MergePolicy::Replace;
  layout.logo = sysinfo::FetchLogoCustom{.lines = {" /\\ ", "/__\\"}, .color = design::model::ColorRgb{220, 60, 40}};
  layout.logo_spin = true;
  draft.global.fastfetch.layout = layout;
  ASSERT_TRUE(design::store::save_draft(draft));
  const fs::path config = home.write(".config/fastfetch/config.jsonc", "// mine\n{\"display\": {\"separator\": \" \"}}\n");
  const fs::path spin = home.config() / "fastfetch/zarnwick-spin-logo.txt";
  const Json all{{"terminalId", "kitty"}, {"applyAll", true}};
  const auto test_runs = [](const fs::path& log) {
    const std::string text = test::read_file(log);
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find("--show-errors true", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const auto fastfetch_component = [](const Json& reply) -> const Json* {
    for (const auto& c : reply["components"])
      if (c["component"] == "fastfetch") return &c;
    return nullptr;
  };

  const fs::path first_log = home.root() / "first.log";
  home.set_env("FAKE_LOG", first_log.string());
  auto first = apply(all);
  ASSERT_TRUE(first->ok) << first->value.dump();
  const Json* fetch = fastfetch_component(first->value);
  ASSERT_NE(fetch, nullptr) << first->value.dump();
  EXPECT_EQ((*fetch)["result"], "next_window") << fetch->dump();
  EXPECT_EQ((*fetch)["files"], Json::array({config.string(), spin.string()}));
  const std::string merged = test::read_file(config);
  EXPECT_TRUE(merged.starts_with("// mine\n")) << merged;
  EXPECT_NE(merged.find(spin.string()), std::string::npos) << merged;
  EXPECT_EQ(test::read_file(spin), " /\\ \n/__\\\n");
  EXPECT_GE(test_runs(first_log), 2u) << "the current and the new text";

  struct stat before {};
  ASSERT_EQ(::stat(config.c_str(), &before), 0);
  const fs::path second_log = home.root() / "second.log";
  home.set_env("FAKE_LOG", second_log.string());
  auto second = apply(all);
  ASSERT_TRUE(second->ok) << second->value.dump();
  if (const Json* again = fastfetch_component(second->value)) {
    for (const auto& f : (*again)["files"]) EXPECT_NE(f, config.string()) << again->dump();
  }
  struct stat after {};
  ASSERT_EQ(::stat(config.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "config.jsonc was not written again";
  EXPECT_EQ(test::read_file(config), merged);
  EXPECT_EQ(test_runs(second_log), 0u) << test::read_file(second_log);

  // A problem fastfetch already reports for the current file lets the apply through, and the
  // verification of the written file still reports it.
  draft = design::store::load_draft_for_target_terminal("kitty").value();
  draft.global.fastfetch.layout->items.push_back(sysinfo::new_fetch_item("uptime"));
  ASSERT_TRUE(design::store::save_draft(draft));
  home.set_env("FAKE_FASTFETCH_STDERR", "Error: the logo failed\n");
  auto third = apply(all);
  ASSERT_TRUE(third->ok) << third->value.dump();
  fetch = fastfetch_component(third->value);
  ASSERT_NE(fetch, nullptr) << third->value.dump();
  EXPECT_EQ((*fetch)["result"], "failed");
  EXPECT_EQ((*fetch)["message_code"], "verify_failed");
  EXPECT_EQ((*fetch)["detail"], config.string() + ": Fastfetch reports an error: Error: the logo failed");
  EXPECT_NE(test::read_file(config).find("uptime"), std::string::npos);
}

TEST_F(ApplyDraft, NothingResolvedRunsNoTransaction) {
  auto safety = persistence::build_target_snapshot({}, std::nullopt, std::nullopt).value();
  auto result = write_and_record_apply({}, safety, lib::journal_dir().value());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->reloads.empty());
  EXPECT_FALSE(fs::exists(lib::journal_dir().value()));
  EXPECT_FALSE(fs::exists(home.data() / "zarnwick/applied-state.json"));
}

TEST_F(ApplyDraft, EndToEndReplyParsedResultsOwnLinesKeptAndTheSnapshotGivesEverythingBack) {
  for (const char* program : {"foot", "fish", "zsh"})
    if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << program << " is not installed (scripts/install-deps)";
  // A start file reached through a link, and one of a mode of its own.
  home.write("dotfiles/zshrc", test::read_file(home.home() / ".zshrc"));
  fs::remove(home.home() / ".zshrc");
  fs::create_symlink("dotfiles/zshrc", home.home() / ".zshrc");
  ::chmod((home.home() / ".bashrc").c_str(), 0600);
  store_preset_draft("foot");
  const fs::path h = home.home();
  const std::vector<fs::path> watched = {h / ".bashrc", h / ".zshrc", h / "dotfiles/zshrc", h / ".config/fish/config.fish",
                                         h / ".config/foot/foot.ini", h / ".config/kitty/kitty.conf"};
  struct Shell {
    std::string id, rc, check;
  };
  const std::vector<Shell> shells = {{"bash", ".bashrc", "bash -n "},
                                     {"zsh", "dotfiles/zshrc", "zsh -n "},
                                     {"fish", ".config/fish/config.fish", "fish --no-execute "}};
  for (const auto& shell : shells) {
    SCOPED_TRACE(shell.id);
    home.set_env("SHELL", "/usr/bin/" + shell.id);
    system::testing::reset_scan_cache();
    std::map<fs::path, lib::SavedFileState> before;
    std::map<fs::path, std::string> texts;
    for (const auto& p : watched) {
      before[p] = state_of(p);
      texts[p] = test::read_file(p);
    }
    std::set<std::string> snapshots_before;
    if (fs::exists(lib::snapshots_dir().value()))
      for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value())) snapshots_before.insert(e.path().string());

    auto reply = apply(Json{{"terminalId", "foot"}, {"applyAll", false}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    // The reply, byte for byte.
    const std::string text = homeless(platform::json::write_compact(reply->value));
    const std::string rc = "~/" + shell.rc;
    const std::string result = R"("result":"next_window","message_code":"next_window","detail":null})";
    EXPECT_EQ(text,
              R"({"terminal_id":"foot","applied_files":["~/.config/foot/zarnwick.ini","~/.config/foot/foot.ini",")" + rc +
                  R"(","~/.config/zarnwick/terminals/foot/starship.toml","~/.config/zarnwick/terminals/foot/fastfetch.jsonc",)"
                  R"("~/.local/bin/.zarnwick-fetch.managed",)"
                  R"("~/.local/bin/zarnwick-fetch"],"journal_warning":null,"warnings":[],"components":[)"
                  R"({"component":"foot","files":["~/.config/foot/zarnwick.ini","~/.config/foot/foot.ini"],)" + result +
                  R"(,{"component":")" + shell.id + R"(","files":[")" + rc + R"("],)" + result +
                  R"(,{"component":"terminal_override","files":["~/.config/zarnwick/terminals/foot/starship.toml",)"
                  R"("~/.config/zarnwick/terminals/foot/fastfetch.jsonc"],)" +
                  result +
                  R"(,{"component":"zarnwick_fetch","files":["~/.local/bin/.zarnwick-fetch.managed","~/.local/bin/zarnwick-fetch"],)" +
                  result + R"(],"skipped_areas":[]})");

    // The programs that read the files accept them.
    EXPECT_EQ(std::system((shell.check + (h / shell.rc).string()).c_str()), 0) << test::read_file(h / shell.rc);
    for (const auto& c : reply->value["components"])
      for (const auto& f : c["files"]) {
        const std::string path = f.get<std::string>();
        if (path.ends_with(".fish")) {
          EXPECT_EQ(std::system(("fish --no-execute " + path).c_str()), 0) << path;
        }
        if (path.ends_with(".bash") || path.ends_with("bashrc")) {
          EXPECT_EQ(std::system(("bash -n " + path).c_str()), 0) << path;
        }
      }
    const std::string foot_ini = (h / ".config/foot/foot.ini").string();
    const int foot_check = std::system(("foot --check-config --config=" + foot_ini + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(foot_check, 0) << exit_text(foot_check) << "\n" << test::read_file(h / ".config/foot/foot.ini");

    // Outside the managed blocks every line is as it was; foot's hook is a section with the
    // include line, appended.
    for (const auto& p : watched) {
      const std::string now = test::read_file(p);
      if (now == texts[p]) continue;
      const std::string outside = adapters::managed::remove_managed_block(now, "#");
      if (outside == texts[p]) continue;
      ASSERT_TRUE(outside.starts_with(texts[p])) << p;
      EXPECT_EQ(outside.substr(texts[p].size()), "\n[main]\ninclude=" + (h / ".config/foot/zarnwick.ini").string() + "\n") << p;
    }

    // The safety snapshot of this apply gives back every file, mode and link target.
    std::string safety;
    for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value()))
      if (!snapshots_before.count(e.path().string())) safety = e.path().stem().string();
    ASSERT_FALSE(safety.empty());
    auto restored = call("restore_snapshot_cmd", Json{{"id", safety}});
    ASSERT_TRUE(restored->ok) << restored->value.dump();
    for (const auto& p : watched) EXPECT_EQ(state_of(p), before[p]) << p;
  }
}

TEST_F(ApplyDraft, NamingOneOfTwoDriftedFilesListsExactlyTheOther) {
  const Json all = {{"terminalId", "kitty"}, {"applyAll", true}};
  ASSERT_TRUE(apply(all)->ok);
  edit_draft([](DesignModel& d) { d.global.font.family = "DejaVu Sans Mono"; });
  const fs::path kitty = home.config() / "kitty/zarnwick.conf";
  const fs::path foot = home.config() / "foot/zarnwick.ini";
  ASSERT_TRUE(fs::exists(kitty) && fs::exists(foot));
  std::ofstream(kitty, std::ios::app) << "# edited by hand\n";
  std::ofstream(foot, std::ios::app) << "# edited by hand\n";
  const std::string refusal = "Files changed outside Zarnwick are not overwritten without explicit confirmation: ";
  auto both = apply(all);
  ASSERT_FALSE(both->ok);
  EXPECT_EQ(both->value, refusal + kitty.string() + ", " + foot.string());
  Json one = all;
  one["overwriteDrifted"] = Json::array({kitty.string()});
  auto other = apply(one);
  ASSERT_FALSE(other->ok);
  EXPECT_EQ(other->value, refusal + foot.string());
  test::LanguageScope german(false);
  one["overwriteDrifted"] = Json::array({foot.string()});
  EXPECT_EQ(apply(one)->value,
            "Außerhalb von Zarnwick geänderte Dateien werden ohne ausdrückliche Bestätigung nicht überschrieben: " +
                kitty.string());
  one["overwriteDrifted"] = Json::array({foot.string(), kitty.string()});
  EXPECT_TRUE(apply(one)->ok);
}

TEST_F(ApplyDraft, FileChangedBetweenThePlansIsRefusedWithNothingWritten) {
  store_preset_draft("kitty");
  const fs::path starship = home.write(".config/starship.toml", "add_newline = true\n");
  // Each of starship's test runs appends a line to the real file, as a user editing it would.
  home.set_env("FAKE_STARSHIP_TOUCH", starship.string());
  const fs::path h = home.home();
  std::map<fs::path, std::string> before;
  for (const auto& p : {h / ".bashrc", h / ".zshrc", h / ".config/kitty/kitty.conf", h / ".config/foot/foot.ini"})
    before[p] = test::read_file(p);
  auto refused = apply(Json{{"terminalId", "kitty"}, {"applyAll", true}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value,
            "Validation failed: files changed while Zarnwick was preparing the change; nothing was written. Please apply again.");
  for (const auto& [p, text] : before) EXPECT_EQ(test::read_file(p), text) << p;
  std::string touched = test::read_file(starship);
  ASSERT_TRUE(touched.starts_with("add_newline = true\n")) << touched;
  for (std::size_t at; (at = touched.find("# touched during print-config\n")) != std::string::npos;) touched.erase(at, 30);
  EXPECT_EQ(touched, "add_newline = true\n") << "only the stand-in's own lines were added";
  EXPECT_FALSE(fs::exists(home.config() / "kitty/zarnwick.conf"));
  if (fs::exists(lib::journal_dir().value())) {
    for (const auto& e : fs::directory_iterator(lib::journal_dir().value()))
      EXPECT_NE(e.path().extension(), ".json") << "no transaction ran: " << e.path();
  }
  bool safety = false;
  for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value()))
    safety = safety || test::read_file(e.path()).find("\"label\": \"Vor dem Anwenden von 'Abendrot'\"") != std::string::npos;
  EXPECT_TRUE(safety) << "the safety snapshot was taken and is kept";
}

// The start file changes while the second plan is made, outside its managed block: both plans
// agree, but the write stage must not write the text its earlier check resolved.
TEST_F(ApplyDraft, StartFileChangedWhileTheSecondPlanIsMadeIsNeverOverwrittenWithItsOlderText) {
  store_preset_draft("kitty");
  const fs::path bashrc = home.home() / ".bashrc";
  home.set_env("FAKE_STARSHIP_TOUCH", bashrc.string());
  const std::string user_text = test::read_file(bashrc);
  const std::string kitty_conf = test::read_file(home.config() / "kitty/kitty.conf");
  auto refused = apply(Json{{"terminalId", "kitty"}, {"applyAll", true}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value, "Validation failed: external change detected for " + bashrc.string());
  // The user's text with every line added meanwhile, and no block.
  const std::string now = test::read_file(bashrc);
  ASSERT_TRUE(now.starts_with(user_text)) << now;
  std::string added = now.substr(user_text.size());
  for (std::size_t at; (at = added.find("# touched during print-config\n")) != std::string::npos;) added.erase(at, 30);
  EXPECT_EQ(added, "");
  EXPECT_EQ(test::read_file(home.config() / "kitty/kitty.conf"), kitty_conf);
  EXPECT_FALSE(fs::exists(home.config() / "kitty/zarnwick.conf"));
  // Once nothing moves any more, the apply writes the block into the text as it is now.
  home.set_env("FAKE_STARSHIP_TOUCH", std::nullopt);
  ASSERT_TRUE(apply(Json{{"terminalId", "kitty"}, {"applyAll", true}})->ok);
  const std::string applied = test::read_file(bashrc);
  EXPECT_TRUE(applied.starts_with(now)) << applied;
  EXPECT_NE(applied.find(adapters::managed::kBeginMarker), std::string::npos) << applied;
}

// The user's start file changes after the drift gate resolved the first plan's edits and before
// the plan made for writing checks them: that check resolves them from the file as it is now,
// so a change that leaves them unresolvable is refused before any safety snapshot is taken, and
// a line added is kept in the file written.
TEST_F(ApplyDraft, StartFileChangedAfterTheDriftGateIsResolvedAgainByTheNextPlan) {
  store_preset_draft("kitty");
  ASSERT_TRUE(apply(Json{{"terminalId", "kitty"}, {"applyAll", true}})->ok);
  const fs::path bashrc = home.home() / ".bashrc";
  const std::string begin = "#" + std::string(adapters::managed::kBeginMarker) + "\n";
  struct Case {
    const char* name;
    std::string added;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"a second begin marker", begin,
       "Validation failed: Incomplete or duplicate managed block found from line "},
      {"a line of the user's", "alias la='ls -A'\n", std::nullopt},
  };
  const auto safety_snapshots = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value()))
      n += test::read_file(e.path()).find("\"label\": \"Vor dem Anwenden") != std::string::npos;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit_draft([](DesignModel& d) { d.global.font.size = d.global.font.size == 11 ? 12 : 11; });
    DesignModel planning = design::store::load_draft_for_target_terminal("kitty").value();
    planning.extra["v2_apply_all"] = Json(true);
    planning.extra["v2_konsole_set_default_profile"] = Json(false);
    const int snapshots_before = safety_snapshots();
    const lib::SharedReads reads;
    auto first = plan_draft_apply("kitty", planning, true);
    ASSERT_TRUE(first) << first.error();
    std::optional<EditResolution> gate;
    ASSERT_TRUE(check_drift_gate(first->components, std::nullopt, &gate));
    ASSERT_TRUE(gate) << "with an applied-state record the gate resolves the edits";
    const std::string user_text = test::read_file(bashrc);
    std::ofstream(bashrc, std::ios::app) << c.added;
    auto written = apply_plan_to_files(planning, first->scope, &*gate);
    if (c.refusal) {
      ASSERT_FALSE(written);
      EXPECT_TRUE(lib::describe_app_error(written.error()).starts_with(*c.refusal)) << lib::describe_app_error(written.error());
      EXPECT_EQ(safety_snapshots(), snapshots_before) << "refused before the safety snapshot";
      EXPECT_EQ(test::read_file(bashrc), user_text + c.added);
      std::ofstream(bashrc, std::ios::trunc) << user_text;
    } else {
      ASSERT_TRUE(written) << lib::describe_app_error(written.error());
      const std::string now = test::read_file(bashrc);
      EXPECT_NE(now.find(c.added), std::string::npos) << now;
      EXPECT_EQ(now.find(begin), now.rfind(begin)) << now;
    }
  }
}

TEST_F(ApplyDraft, RunningKittyWithPaddingAndAStarterThatLostItsExecuteBit) {
  // A process named kitty to be told to reload, and a starter that loses its execute bit as
  // soon as the transaction has written it: between the write and the read-back. The reload
  // signal is not waited for, so the bit is taken away here and not by the signalled process.
  testing::ScriptFolder folder;
  const fs::path starter = home.home() / ".local/bin/zarnwick-fetch";
  const fs::path log = folder.path() / "kitty.log";
  testing::Child kitty({folder.script("kitty", log).string()}, log);
  ASSERT_TRUE(kitty.wait_started());
  ASSERT_TRUE(call("v2_save_draft_window_details", Json{{"terminalId", "kitty"}, {"padding", 12}})->ok);
  edit_draft([](DesignModel& d) { d.global.fastfetch.run_at_start = true; });
  ASSERT_FALSE(fs::exists(starter)) << "the starter is first written by this apply";
  backup::set_step_written_observer([&](std::size_t) {
    std::error_code ec;
    if (fs::exists(starter, ec))
      fs::permissions(starter, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::remove, ec);
  });
  auto reply = apply(kitty_args());
  backup::set_step_written_observer({});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_TRUE(testing::wait_lines(log, 2)) << "kitty was signalled";
  std::map<std::string, Json> by_name;
  for (const auto& c : reply->value["components"]) by_name[c["component"].get<std::string>()] = c;
  ASSERT_TRUE(by_name.count("kitty") && by_name.count("zarnwick_fetch")) << reply->value.dump();
  EXPECT_EQ(by_name["kitty"]["result"], "reloaded");
  EXPECT_EQ(by_name["kitty"]["message_code"], "reloaded_padding_next_window");
  EXPECT_TRUE(by_name["kitty"]["detail"].is_null());
  EXPECT_EQ(by_name["zarnwick_fetch"]["result"], "failed");
  EXPECT_EQ(by_name["zarnwick_fetch"]["message_code"], "verify_failed");
  EXPECT_EQ(by_name["zarnwick_fetch"]["detail"], starter.string() + ": nicht ausführbar");
}

TEST_F(ApplyDraft, ApplyAllNullIsFalse) {
  auto reply = apply(Json{{"terminalId", "kitty"}, {"applyAll", nullptr}, {"konsoleSetDefaultProfile", nullptr}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_FALSE(fs::exists(design::store::terminal_draft_path("foot").value())) << "no draft parked for the others";
  EXPECT_FALSE(fs::exists(home.config() / "foot/zarnwick.ini"));
  auto draft = design::store::load_draft_for_target_terminal("kitty").value();
  EXPECT_FALSE(draft.extra.contains("v2_apply_all")) << "the flags live only in the planning copy";
}

TEST_F(ApplyDraft, AJournalThatCannotBeSavedGivesTheWarning) {
  // Once every step is applied, the journal's file becomes a folder: storing it as committed fails.
  const fs::path journal = lib::journal_dir().value();
  backup::set_step_written_observer([&](std::size_t) {
    for (const auto& e : fs::directory_iterator(journal)) {
      if (e.path().extension() != ".json" || !e.is_regular_file()) continue;
      auto j = persistence::load_transaction_journal(e.path());
      if (!j) continue;
      bool all = true;
      for (const auto& step : j->steps) all = all && step.status == persistence::TransactionStepStatus::applied;
      if (!all) continue;
      fs::remove(e.path());
      fs::create_directories(e.path() / "blocked");
    }
  });
  test::LanguageScope german(false);
  auto reply = apply(kitty_args());
  backup::set_step_written_observer({});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["journal_warning"], "Dateien geschrieben, aber Journal-Eintrag konnte nicht gespeichert werden.");
  EXPECT_TRUE(fs::exists(home.config() / "kitty/zarnwick.conf")) << "the files were written";
}

// Parking the drafts comes after the commit: its failure is a warning on the successful apply.
TEST_F(ApplyDraft, AFailureAfterTheCommitIsAWarning) {
  const auto terminals = list_apply_all_terminals(adapters::build_adapter_registry(), system::scan_system());
  const auto other = std::find_if(terminals.begin(), terminals.end(), [](const std::string& id) { return id != "kitty"; });
  if (other == terminals.end()) GTEST_SKIP() << "only kitty is installed here";
  const fs::path blocked = design::store::terminal_draft_path(*other).value();
  fs::create_directories(blocked / "in-the-way");
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    auto reply = apply(Json{{"terminalId", "kitty"}, {"applyAll", true}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    const std::string start = english ? "The files were written, but the draft for " + *other + " could not be kept: "
                                      : "Die Dateien wurden geschrieben, aber der Entwurf für " + *other +
                                            " konnte nicht abgelegt werden: ";
    ASSERT_FALSE(reply->value["warnings"].empty()) << reply->value.dump();
    EXPECT_TRUE(reply->value["warnings"].back().get<std::string>().starts_with(start)) << reply->value["warnings"].dump();
    EXPECT_TRUE(fs::exists(home.config() / "kitty/zarnwick.conf")) << "the files were written";
    EXPECT_TRUE(persistence::scan_transaction_journals(lib::journal_dir().value()).value().journals.empty())
        << "the journal is committed";
  }
}

TEST_F(ApplyDraft, DraftLockIsFreeWhileTheTransactionRuns) {
  std::atomic<bool> checked = false, free_lock = false;
  backup::set_step_written_observer([&](std::size_t) {
    if (checked.exchange(true)) return;
    // Another thread takes the draft lock; the apply's thread must not be holding it.
    auto taken = std::async(std::launch::async, [] { design::store::acquire_draft_lock(); });
    free_lock = taken.wait_for(5s) == std::future_status::ready;
  });
  auto reply = apply(kitty_args());
  backup::set_step_written_observer({});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(free_lock) << "the draft lock is let go before the transaction lock is taken";
}

// The apply in a process of its own, slowed down just before it stores the draft: an edit made
// meanwhile by another writer waits for the draft lock and is kept.
TEST_F(ApplyDraft, DraftEditDuringLoadAndStoreIsKept) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path data = home.data() / "zarnwick";
  const fs::path out = home.root() / "child.out";
  // The first rename is the stored draft's; it is held back for two seconds.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=rename -e inject=rename:delay_enter=2000000:when=1 " ZW_APPLY_CHILD " kitty >" +
                          out.string() + " 2>&1";
  auto child = std::async(std::launch::async, [&] { return std::system(cmd.c_str()); });
  // The child is under way once its draft's temporary file exists.
  bool waiting = false;
  for (int i = 0; i < 3000 && !waiting; ++i) {
    for (const auto& e : fs::directory_iterator(data))
      waiting = waiting || e.path().filename().string().starts_with(".zarnwick-tmp-");
    if (!waiting) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(waiting) << test::read_file(out);
  const auto begin = std::chrono::steady_clock::now();
  {
    auto lock = design::store::acquire_draft_lock();
    auto draft = design::store::load_draft_for_target_terminal("kitty").value();
    draft.extra["edited_meanwhile"] = Json(true);
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  const auto waited = std::chrono::steady_clock::now() - begin;
  const int status = child.get();
  ASSERT_EQ(status, 0) << exit_text(status) << ": " << test::read_file(out);
  EXPECT_GE(waited, 500ms) << "the edit waited for the apply's draft lock";
  auto stored = design::store::load_draft_for_target_terminal("kitty").value();
  EXPECT_EQ(stored.extra.at("edited_meanwhile"), true) << "the edit was not overwritten";
  EXPECT_EQ(stored.extra.at("v2_target_terminal"), "kitty");
}

// Makes one file immutable for as long as it lives (root may write anything else).
class Immutable {
 public:
  explicit Immutable(fs::path p) : path_(std::move(p)) { ok_ = std::system(("chattr +i '" + path_.string() + "' 2>/dev/null").c_str()) == 0; }
  ~Immutable() {
    if (ok_) (void)std::system(("chattr -i '" + path_.string() + "'").c_str());
  }
  bool ok() const { return ok_; }

 private:
  fs::path path_;
  bool ok_ = false;
};

// The bytes of every path, the absent ones as absent.
std::map<fs::path, std::optional<std::string>> bytes_of(const std::vector<fs::path>& paths) {
  std::map<fs::path, std::optional<std::string>> out;
  for (const auto& p : paths) out[p] = fs::exists(p) ? std::optional(test::read_file(p)) : std::nullopt;
  return out;
}

// A failed apply is undone as a whole: the files, the applied-state record and the original state
// are as before it, so a hand edit made afterwards is still asked about. Each file of the apply
// made unwritable in turn; after every failure each recorded file is edited by hand and the apply
// tried again: the refusal lists the same files as without any failure before, nothing is lost.
TEST_F(ApplyDraft, AFailedApplyLeavesTheRecordSoHandEditsAreStillAskedAbout) {
  store_preset_draft("kitty");
  const Json all = {{"terminalId", "kitty"}, {"applyAll", true}};
  // Two designs applied in turn: a file the switch does not write lets the apply succeed.
  std::vector<DesignModel> designs(2, design::store::load_draft_for_target_terminal("kitty").value());
  designs[1].global.font.family = "DejaVu Sans Mono";
  designs[1].name = "Zweiter";
  std::size_t applied = 0;
  const auto apply_other = [&] {
    EXPECT_TRUE(design::store::save_draft(designs[1 - applied]));
    auto reply = apply(all);
    if (reply->ok) applied = 1 - applied;
    return reply;
  };
  ASSERT_TRUE(design::store::save_draft(designs[0]));
  ASSERT_TRUE(apply(all)->ok);
  const fs::path record = persistence::applied_state_path().value();
  const fs::path original = lib::ist_state_dir().value() / "original.json";
  std::vector<fs::path> files;
  const auto recorded = persistence::load_applied_state(record).value();
  for (const auto& [key, entry] : recorded.files)
    if (entry != "missing" && !entry.starts_with("link:")) files.emplace_back(key);
  ASSERT_GE(files.size(), 5u);
  {
    Immutable probe(files.front());
    if (!probe.ok()) GTEST_SKIP() << "chattr +i is not possible here";
  }
  const std::string refusal = "Files changed outside Zarnwick are not overwritten without explicit confirmation: ";
  // Every file edited by hand: the refusal names the drifted ones, and no byte of them is lost.
  std::optional<std::string> asked[2];
  const auto hand_edits_are_asked_about = [&] {
    const auto clean = bytes_of(files);
    for (const auto& f : files) {
      const std::string ext = f.extension().string();
      if (ext == ".json") continue;
      std::ofstream(f, std::ios::app) << (ext == ".jsonc" ? "// edited by hand\n" : "# edited by hand\n");
    }
    const auto edited = bytes_of(files);
    const std::size_t state = applied;
    auto again = apply_other();
    ASSERT_FALSE(again->ok) << "a hand edit was overwritten: " << again->value.dump();
    const std::string text = again->value.get<std::string>();
    ASSERT_TRUE(text.starts_with(refusal)) << text;
    EXPECT_NE(text.find((home.config() / "kitty/zarnwick.conf").string()), std::string::npos) << text;
    // The first time in each state is the control, with no failed apply before it.
    if (!asked[state]) asked[state] = text;
    EXPECT_EQ(text, *asked[state]);
    EXPECT_EQ(bytes_of(files), edited) << "nothing of the hand edits lost";
    for (const auto& [p, text] : clean) std::ofstream(p, std::ios::trunc) << *text;
  };
  hand_edits_are_asked_about();

  std::size_t failed = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    const auto before = bytes_of(files);
    const auto stored = bytes_of({record, original});
    {
      Immutable frozen(f);
      ASSERT_TRUE(frozen.ok());
      if (apply_other()->ok) continue;  // this file was not written by the switch
      ++failed;
    }
    EXPECT_EQ(bytes_of(files), before) << "every file as before the failed apply";
    EXPECT_EQ(bytes_of({record, original}), stored) << "the record and the original state as before";
    hand_edits_are_asked_about();
  }
  EXPECT_GE(failed, 3u) << "the sweep made applies fail";
}

// A built-in design with a framed, spinning custom logo: an apply to every terminal writes the
// most files it can.
DesignModel widest_design() {
  DesignModel d = design::presets::builtin_presets().front().design;
  d.name = "Abendrot";
  d.extra["v2_target_terminal"] = Json("kitty");
  design::sysinfo::FetchLayout layout;
  for (const char* m : {"os", "cpu"}) layout.items.push_back(design::sysinfo::new_fetch_item(m));
  layout.group_box = design::sysinfo::GroupBoxStyle::Rounded;
  layout.logo = design::sysinfo::FetchLogoCustom{.lines = {" /\\ ", "/__\\"}, .color = design::model::ColorRgb{220, 60, 40}, .line_colors = {}};
  layout.logo_spin = true;
  d.global.fastfetch.layout = layout;
  d.global.fastfetch.run_at_start = true;
  return d;
}

// Every path an apply writes made, before the first apply, a link to a file of the user inside
// the home folder and outside it: the apply writes through the link, and the restore of the
// original state gives back the link and its target byte for byte with the target's mode.
TEST_F(ApplyDraft, EveryWrittenPathMadeALinkIsGivenBackWithItsTargetByTheRestore) {
  const Json all = {{"terminalId", "kitty"}, {"applyAll", true}};
  ASSERT_TRUE(design::store::save_draft(widest_design()));
  auto plain = apply(all);
  ASSERT_TRUE(plain->ok) << plain->value.dump();
  std::vector<fs::path> written;
  for (const auto& f : plain->value["applied_files"]) {
    const fs::path p = f.get<std::string>();
    if (fs::is_regular_file(fs::symlink_status(p))) written.push_back(fs::relative(p, home.home()));
  }
  ASSERT_GE(written.size(), 8u) << plain->value.dump();
  EXPECT_NE(std::find(written.begin(), written.end(), ".config/fastfetch/zarnwick-spin-logo.txt"), written.end());

  for (const auto& relative : written)
    for (const bool inside : {true, false}) {
      SCOPED_TRACE(relative.string() + (inside ? " -> a file in the home folder" : " -> a file outside it"));
      test::TempHome h;
      populate(h);
      ASSERT_TRUE(design::store::save_draft(widest_design()));
      const fs::path link = h.home() / relative;
      const fs::path target = (inside ? h.home() / "notes" : h.root() / "outside") / relative.filename();
      const std::string ext = relative.extension().string();
      const std::string own = fs::exists(link) ? test::read_file(link)
                              : ext == ".lua"  ? "-- the user's own notes\nlocal config = {}\nreturn config\n"
                              : ext == ".jsonc" ? "// the user's own notes\n{}\n"
                                                : "# the user's own notes\n";
      fs::create_directories(target.parent_path());
      std::ofstream(target, std::ios::binary) << own;
      fs::permissions(target, fs::perms(0640));
      fs::remove(link);
      fs::create_directories(link.parent_path());
      fs::create_symlink(target, link);

      auto reply = apply(all);
      if (!inside && relative.filename() == "config.jsonc") {
        // The spin logo lies beside the link's target: outside the home folder with no link on
        // its way there, so no crash could be taken back there. Refused, and nothing written.
        ASSERT_FALSE(reply->ok);
        EXPECT_NE(reply->value.dump().find("outside the home folder"), std::string::npos) << reply->value.dump();
        EXPECT_EQ(test::read_file(target), own);
        EXPECT_FALSE(lib::entry_exists(target.parent_path() / "zarnwick-spin-logo.txt"));
        continue;
      }
      ASSERT_TRUE(reply->ok) << reply->value.dump();
      EXPECT_TRUE(fs::is_symlink(link)) << "the apply writes through the user's link";
      auto restored = call("restore_ist_state_cmd", Json::object());
      ASSERT_TRUE(restored->ok) << restored->value.dump();
      ASSERT_TRUE(fs::is_symlink(link)) << "the link is back";
      EXPECT_EQ(fs::read_symlink(link), target);
      EXPECT_EQ(test::read_file(target), own);
      EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    }
}

// A link made after the original state was taken: the file it leads to is added to the
// original state before the apply writes it, and the restore gives it back.
TEST_F(ApplyDraft, ALinkMadeAfterTheFirstApplyLeadsToAFileTheRestoreGivesBack) {
  const Json all = {{"terminalId", "kitty"}, {"applyAll", true}};
  ASSERT_TRUE(design::store::save_draft(widest_design()));
  ASSERT_TRUE(apply(all)->ok);
  ASSERT_TRUE(call("restore_ist_state_cmd", Json::object())->ok);
  const fs::path spin = home.config() / "fastfetch/zarnwick-spin-logo.txt";
  ASSERT_FALSE(fs::exists(spin));
  for (const fs::path& notes : {home.home() / "notes.txt", home.root() / "elsewhere/notes.txt"}) {
    SCOPED_TRACE(notes.string());
    fs::create_directories(notes.parent_path());
    std::ofstream(notes) << "my notes\n";
    fs::permissions(notes, fs::perms(0600));
    fs::remove(spin);
    // The restore took away the folder the first apply had made.
    fs::create_directories(spin.parent_path());
    fs::create_symlink(notes, spin);
    auto reply = apply(all);
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    EXPECT_NE(test::read_file(notes), "my notes\n") << "the logo is written through the link";
    auto restored = call("restore_ist_state_cmd", Json::object());
    ASSERT_TRUE(restored->ok) << restored->value.dump();
    EXPECT_EQ(test::read_file(notes), "my notes\n");
    EXPECT_EQ(fs::status(notes).permissions(), fs::perms(0600));
    EXPECT_FALSE(lib::entry_exists(spin)) << "the original state had no file there";
  }
}

// foot.ini at 0664 (a group of one's own): every restore gives it back with that mode, the one
// from the backup file in the home folder as well.
TEST_F(ApplyDraft, EveryRestoreKeepsTheModeOfTheUsersFile) {
  const fs::path foot = home.config() / "foot/foot.ini";
  const std::string own = test::read_file(foot);
  fs::permissions(foot, fs::perms(0664));
  const auto backup_text = [&] {
    for (const auto& e : fs::directory_iterator(home.home() / "Zarnwick-Sicherung")) return test::read_file(e.path());
    return std::string();
  };
  struct Restore {
    const char* command;
    std::function<Json()> args;
  };
  const std::vector<Restore> restores = {
      {"restore_from_ist_backup_cmd", [&] { return Json{{"text", backup_text()}, {"confirmed", true}, {"adoptAsIst", false}}; }},
      {"restore_ist_state_cmd", [] { return Json::object(); }},
      {"v2_restore_ist", [] { return Json{{"terminalId", "foot"}}; }},
  };
  for (const auto& r : restores) {
    SCOPED_TRACE(r.command);
    auto applied = apply(Json{{"terminalId", "foot"}, {"applyAll", false}});
    ASSERT_TRUE(applied->ok) << applied->value.dump();
    ASSERT_NE(test::read_file(foot), own);
    auto restored = call(r.command, r.args());
    ASSERT_TRUE(restored->ok) << restored->value.dump();
    EXPECT_EQ(test::read_file(foot), own);
    EXPECT_EQ(fs::status(foot).permissions(), fs::perms(0664));
  }
}

// A home under .../home/alice with every terminal applied: the diagnostics report in either
// format names no one, not in the path columns and not in a detail that quotes a line of a file
// (foot's include line holds the full path).
TEST_F(ApplyDraft, TheDiagnosticsReportNamesNoOne) {
  const fs::path alice = home.root() / "home/alice";
  fs::create_directories(alice);
  fs::rename(home.home() / ".bashrc", alice / ".bashrc");
  fs::rename(home.home() / ".config", alice / ".config");
  fs::create_directories(alice / ".local/share");
  fs::rename(home.data() / "zarnwick", alice / ".local/share/zarnwick");
  home.set_env("HOME", alice.string());
  home.set_env("XDG_CONFIG_HOME", (alice / ".config").string());
  home.set_env("XDG_DATA_HOME", (alice / ".local/share").string());
  home.set_env("XDG_CACHE_HOME", (alice / ".cache").string());
  system::testing::reset_scan_cache();
  ASSERT_TRUE(design::store::save_draft(widest_design()));
  auto applied = apply(Json{{"terminalId", "kitty"}, {"applyAll", true}});
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  ASSERT_NE(test::read_file(alice / ".config/foot/foot.ini").find("include=" + alice.string()), std::string::npos);
  for (const char* format : {"markdown", "json"}) {
    SCOPED_TRACE(format);
    auto exported = call("export_diagnostics_to_file_cmd", Json{{"format", format}});
    ASSERT_TRUE(exported->ok) << exported->value.dump();
    std::vector<fs::path> reports;
    for (const auto& e : fs::recursive_directory_iterator(alice))
      if (e.path().filename().string().starts_with("zarnwick-pruefbericht")) reports.push_back(e.path());
    ASSERT_FALSE(reports.empty());
    const std::string text = test::read_file(reports.back());
    EXPECT_NE(text.find("foot"), std::string::npos);
    EXPECT_EQ(text.find("alice"), std::string::npos) << text.substr(text.find("alice") > 200 ? text.find("alice") - 200 : 0, 400);
    fs::remove(reports.back());
  }
}

// Debian's own foot.ini: the apply only appends "[main]" and the include line, so the preview
// lists it among the files replaced no more than it lists an untouched file.
TEST_F(ApplyDraft, ThePreviewDoesNotCallAnAppendedIncludeAReplacement) {
  auto diff = call("v2_preview_draft_diff", Json{{"terminalId", "foot"}, {"applyAll", false}});
  ASSERT_TRUE(diff->ok) << diff->value.dump();
  EXPECT_EQ(diff->value["users_files_replaced"], Json::array()) << diff->value["users_files_replaced"].dump();
}

// A home path with a line break cannot stand in foot's include line: that apply is refused,
// naming foot.ini, and nothing is written; the shells' files quote such a path and are fine.
TEST_F(ApplyDraft, AHomePathWithALineBreakIsRefusedForFootsInclude) {
  const fs::path odd = home.root() / "ho\nme";
  fs::create_directories(odd);
  fs::rename(home.home() / ".config", odd / ".config");
  home.set_env("XDG_CONFIG_HOME", (odd / ".config").string());
  system::testing::reset_scan_cache();
  const fs::path foot = odd / ".config/foot/foot.ini";
  const std::string before = test::read_file(foot);
  for (const bool english : {true, false}) {
    test::LanguageScope language(english);
    auto reply = apply(Json{{"terminalId", "foot"}, {"applyAll", false}});
    ASSERT_FALSE(reply->ok);
    const std::string text = reply->value.get<std::string>();
    EXPECT_NE(text.find(foot.string()), std::string::npos) << text;
    EXPECT_NE(text.find(english ? "line break" : "Zeilenumbruch"), std::string::npos) << text;
    EXPECT_EQ(test::read_file(foot), before);
    EXPECT_FALSE(fs::exists(odd / ".config/foot/zarnwick.ini"));
  }
}

TEST(ReadLogoColorKeys, ColourAndGradientFromTheExtraKeys) {
  using design::model::ColorRgb;
  const ColorRgb red{0xff, 0, 0}, blue{0, 0, 0xff}, old{1, 2, 3};
  struct Case {
    std::string name;
    std::optional<Json> colour, gradient;
    bool line_colours;
    std::optional<ColorRgb> want_colour, want_gradient;
  };
  const std::vector<Case> cases = {
      {"colour and gradient", Json("#ff0000"), Json("#0000ff"), false, red, blue},
      {"gradient missing clears it", Json("#ff0000"), std::nullopt, false, red, std::nullopt},
      {"gradient invalid clears it", Json("#ff0000"), Json("blue"), false, red, std::nullopt},
      {"gradient not a text clears it", Json("#ff0000"), Json(7), false, red, std::nullopt},
      {"line colours win", Json("#ff0000"), Json("#0000ff"), true, old, old},
      {"invalid colour", Json("#ff00"), Json("#0000ff"), false, old, old},
      {"colour not a text", Json(16711680), Json("#0000ff"), false, old, old},
      {"no colour", std::nullopt, Json("#0000ff"), false, old, old},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignModel d = design::document::new_empty_design("d", "D");
    d.global.logo.color_override = old;
    d.global.logo.gradient_to = old;
    if (c.line_colours) d.global.logo.line_colors = {blue, red};
    if (c.colour) d.extra["v2_logo_color"] = *c.colour;
    if (c.gradient) d.extra["v2_logo_gradient_to"] = *c.gradient;
    read_logo_color_keys(d);
    EXPECT_EQ(d.global.logo.color_override, c.want_colour);
    EXPECT_EQ(d.global.logo.gradient_to, c.want_gradient);
  }
}

}  // namespace
}  // namespace zarnwick::apply::command
