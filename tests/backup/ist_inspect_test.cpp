// What a backup would bring to this machine: the missing terminals, shells, programs and Nerd
// Fonts of the backed-up machine with their packages on Arch, Rocky Linux and NixOS, and the
// inspection reply through the dispatcher.
#include <gtest/gtest.h>

#include "backup/ist_inspect.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "ist_fixture_backup.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using system::DetectedComponent;
using system::PackageManagerKind;

// The id also serves as the second field and as the end of the path: available("fish", "3.7.1")
// gives /usr/bin/fish with version 3.7.1.
DetectedComponent available(std::string id, std::string version = "1.0") {
  return {id, id, "/usr/bin/" + id, version, true};
}

// Measured against machine(), kitty and zsh are already there and wezterm is not available, so
// ghostty, fish and eza remain, followed by the fonts.
system::SystemInfo backed_up_machine() {
  system::SystemInfo s;
  s.terminals = {available("kitty"), available("ghostty", "1.1.3")};
  DetectedComponent wezterm = available("wezterm");
  wezterm.available = false;  // present there, but not usable: never missing here
  s.terminals.push_back(wezterm);
  s.shells = {available("zsh"), available("fish", "3.7.1")};
  s.optional_programs = {available("eza")};
  // Five names shrink to three missing fonts. The two JetBrainsMono variants share one base name
  // and become one row, the Mono and Propo endings are dropped from the reported names, and
  // FiraCode is covered by the variant on the other machine.
  s.nerd_fonts = {"JetBrainsMono Nerd Font", "JetBrainsMono Nerd Font Mono", "MesloLGS Nerd Font Mono",
                  "Hack Nerd Font Propo", "FiraCode Nerd Font"};
  return s;
}

system::SystemInfo machine(std::string distribution, PackageManagerKind manager) {
  system::SystemInfo s;
  s.distribution = system::DistributionInfo{distribution, {}, distribution, distribution};
  s.package_manager = system::PackageManagerInfo{manager, {manager}};
  s.terminals = {available("kitty")};
  // Written in capitals so that the comparison with the backed-up zsh has to ignore case;
  // otherwise zsh would turn up as an extra row.
  s.shells = {available("ZSH")};
  s.nerd_fonts = {"FiraCode Nerd Font Mono"};  // another variant of the same base font
  return s;
}

// The part of an expected MissingComponent that differs from row to row; tested is the same for a
// whole distribution and sits in Case. Trailing members left out of an initializer are empty
// optionals, so a row of three or four values expects neither package nor command.
struct Row {
  std::string kind, id, name;
  std::optional<std::string> version, package, command;
};

TEST(IstInspect, MissingComponentsOnThreeDistributions) {
  const std::vector<std::string> fonts = {"jetbrainsmono", "meslolgs", "hack"};
  struct Case {
    std::string distribution;
    PackageManagerKind manager;
    bool tested;
    std::vector<Row> rows;
  };
  // The order of rows counts, because they are compared by index: terminals, shells, programs,
  // then fonts in the order of the backup. Pacman rows carry package and command, the dnf rows
  // carry neither, and fish under nix has a package but no command.
  const std::vector<Case> cases = {
      {"arch", PackageManagerKind::Pacman, true,
       {{"terminal", "ghostty", "ghostty", "1.1.3", "ghostty", "sudo pacman -S --needed ghostty"},
        {"shell", "fish", "fish", "3.7.1", "fish", "sudo pacman -S --needed fish"},
        {"program", "eza", "eza", "1.0", "eza", "sudo pacman -S --needed eza"},
        {"nerd_font", "jetbrainsmono", "JetBrainsMono Nerd Font", std::nullopt, "ttf-jetbrains-mono-nerd",
         "sudo pacman -S --needed ttf-jetbrains-mono-nerd"},
        {"nerd_font", "meslolgs", "MesloLGS Nerd Font", std::nullopt, "ttf-meslo-nerd",
         "sudo pacman -S --needed ttf-meslo-nerd"},
        {"nerd_font", "hack", "Hack Nerd Font", std::nullopt, "ttf-hack-nerd", "sudo pacman -S --needed ttf-hack-nerd"}}},
      {"rocky", PackageManagerKind::Dnf, false,
       {{"terminal", "ghostty", "ghostty", "1.1.3"},
        {"shell", "fish", "fish", "3.7.1"},
        {"program", "eza", "eza", "1.0"},
        {"nerd_font", "jetbrainsmono", "JetBrainsMono Nerd Font"},
        {"nerd_font", "meslolgs", "MesloLGS Nerd Font"},
        {"nerd_font", "hack", "Hack Nerd Font"}}},
      {"nixos", PackageManagerKind::Nix, false,
       {{"terminal", "ghostty", "ghostty", "1.1.3"},
        {"shell", "fish", "fish", "3.7.1", "fish"},
        {"program", "eza", "eza", "1.0"},
        {"nerd_font", "jetbrainsmono", "JetBrainsMono Nerd Font"},
        {"nerd_font", "meslolgs", "MesloLGS Nerd Font"},
        {"nerd_font", "hack", "Hack Nerd Font"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distribution);
    const auto missing = find_missing_components(backed_up_machine(), machine(c.distribution, c.manager));
    ASSERT_EQ(missing.size(), c.rows.size());
    for (std::size_t i = 0; i < missing.size(); ++i) {
      const Row& r = c.rows[i];
      EXPECT_EQ(missing[i], (MissingComponent{r.kind, r.id, r.name, r.version, r.package, r.command, c.tested})) << i;
    }
  }
  // No package manager known: neither package nor command.
  system::SystemInfo bare = machine("arch", PackageManagerKind::Pacman);
  // The distribution remains arch, yet tested must turn false too, so the name of the distribution
  // alone is not enough for it.
  bare.package_manager.reset();
  for (const auto& m : find_missing_components(backed_up_machine(), bare)) {
    EXPECT_FALSE(m.package);
    EXPECT_FALSE(m.tested);
  }
}

class IstInspectCommand : public commands::test::CommandTest {
 protected:
  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(IstInspectCommand, ReplyThroughTheDispatcher) {
  const fs::path h = home.home();
  home.write(".bashrc", "# now\n");
  // The backup comes from /home/anna, while the home here is h. The stored .bashrc must be mapped
  // to the one in h, and notes.txt is there to be skipped.
  const std::string text =
      test_support::package_text({test_support::regular("/home/anna/.bashrc", "# anna\n"),
                                  test_support::regular("/home/anna/notes.txt", "x")},
                                 fs::path("/home/anna"), backed_up_machine());
  auto answer = call("inspect_ist_backup_cmd", Json{{"text", text}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  const Json& r = answer->value;
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "captured_at", "source_home", "file_count", "skipped",
                                            "has_profile", "profile_late", "profile", "package_manager", "missing",
                                            "preview"}));
  EXPECT_EQ(r["source_home"], Json("/home/anna"));
  // Two files are in the backup, but the count leaves out the skipped one.
  EXPECT_EQ(r["file_count"], Json(1));
  // A skipped file is reported with its path from the backed-up machine, whereas the preview below
  // shows the mapped path.
  EXPECT_EQ(r["skipped"], (Json::array({Json{{"path", "/home/anna/notes.txt"},
                                             {"reason", "not a file Zarnwick manages on this machine"}}})));
  EXPECT_EQ(r["has_profile"], Json(true));
  EXPECT_EQ(r["profile"]["shells"][1]["id"], Json("fish"));
  EXPECT_EQ(r["preview"]["source_id"], Json("ist-backup"));
  EXPECT_EQ(r["preview"]["source_label"], Json("Sicherungsdatei"));
  ASSERT_EQ(r["preview"]["files"].size(), 1u) << "skipped files are not previewed";
  EXPECT_EQ(r["preview"]["files"][0]["path"], Json((h / ".bashrc").native()));
  EXPECT_EQ(test::read_file(h / ".bashrc"), "# now\n") << "the inspection writes nothing";

  // A stored state without the package around it is accepted too. With no profile there is nothing
  // to compare, so missing is an empty list rather than null.
  auto bare = call("inspect_ist_backup_cmd",
                   Json{{"text", test_support::bare_state_text({test_support::regular(h / ".bashrc", "# b\n")})}});
  ASSERT_TRUE(bare->ok) << bare->value.dump();
  EXPECT_EQ(bare->value["has_profile"], Json(false));
  EXPECT_EQ(bare->value["profile_late"], Json(false));
  EXPECT_TRUE(bare->value["profile"].is_null());
  EXPECT_EQ(bare->value["missing"], Json::array());

  // This is valid JSON but an array, so the refusal is about the shape of the document, not about
  // parsing.
  auto refused = call("inspect_ist_backup_cmd", Json{{"text", "[]"}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value.value("message", ""), "Validation failed: this file is not a Zarnwick backup file");
}

}  // namespace
}  // namespace zarnwick::backup
