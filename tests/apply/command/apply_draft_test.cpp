// v2_apply_draft through the dispatcher in a temporary HOME holding Debian's start files:
// the first apply captures the original state and writes the files, a hand edit is refused
// unless named, and a bad terminal id is refused before anything is written.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "apply/command/apply_draft.hpp"
#include "apply/scope.hpp"
#include "system/scan.hpp"
#include "backup/original_state.hpp"
#include "design/store/draft.hpp"
#include "lib/commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/snapshot.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

class ApplyDraft : public lib::commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home.write(".bashrc", test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash")));
    home.write(".zshrc", test::read_file(test::installed_sample("/etc/zsh/newuser.zshrc.recommended", "zsh-common")));
    home.write(".config/kitty/kitty.conf", test::read_file(test::kitty_example_conf()));
    auto draft = design::document::new_empty_design("d1", "  Abendrot  ");
    draft.extra["v2_target_terminal"] = Json("kitty");
    ASSERT_TRUE(design::store::save_draft(draft));
  }
  std::shared_ptr<lib::commands::test::Answer> apply(Json args) { return call("v2_apply_draft", std::move(args)); }
  Json kitty_args() { return Json{{"terminalId", "kitty"}, {"applyAll", false}}; }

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
  EXPECT_EQ(keys, (std::vector<std::string>{"terminal_id", "applied_files", "journal_warning", "warnings", "components"}));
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
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value,
            "Files changed outside Zarnwick are not overwritten without explicit confirmation: " + managed.string());
  auto allowed = apply(Json{{"terminalId", "kitty"}, {"applyAll", false}, {"overwriteDrifted", Json::array({managed.string()})}});
  EXPECT_TRUE(allowed->ok) << allowed->value.dump();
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

}  // namespace
}  // namespace zarnwick::apply::command
