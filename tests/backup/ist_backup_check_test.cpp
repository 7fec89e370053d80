// Checking backup files from anywhere: the name and file rules, the size limit, the forms
// accepted and refused, paths moved between home folders, links judged by where they point,
// helpers kept only as the managed files refer to them, and modes never trusted.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "backup/ist_backup_check.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "ist_fixture_backup.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using test_support::link;
using test_support::missing;
using test_support::package_text;
using test_support::regular;

// Feeds made-up backup texts to the parser and checks what is kept, moved, skipped or refused.
// Anna's home stands for the machine a backup came from and Bert's for the one reading it; in the
// parser tests both are just paths. check() supplies Bert's home and its managed files, paths_of()
// shows what survived and reason_of() why an entry did not. The last tests use a real temporary
// home instead, because reading a backup by name depends on what kind of file lies on disk.
const fs::path kAnna = "/home/anna";
const fs::path kBert = "/home/bert";

// The files the parser is told this machine manages. Another file in a backup survives only as a
// helper that one of these refers to.
std::vector<fs::path> managed_in(const fs::path& h) {
  return {h / ".bashrc", h / ".zshrc", h / ".config/kitty/kitty.conf", h / ".config/kitty/zarnwick.conf"};
}

// The managed list is derived from the same home that is passed to the parser, so the two cannot
// disagree.
lib::Result<ParsedIstBackup> check(std::string_view text, const fs::path& home = kBert) {
  return parse_ist_backup(text, home, managed_in(home));
}

std::vector<fs::path> paths_of(const ParsedIstBackup& b) {
  std::vector<fs::path> out;
  for (const auto& f : b.files) out.push_back(f.path);
  return out;
}

// Takes the path in the form of the source machine, since skipped entries keep it. An entry that
// was not skipped gives an empty string, so comparing with a real reason fails.
std::string reason_of(const ParsedIstBackup& b, const fs::path& p) {
  for (const auto& s : b.skipped)
    if (s.path == p.native()) return s.reason;
  return "";
}

// The text is a function so that it is built afresh for each language, and the oversized one
// exists only while its case runs. The two messages are looked for as parts of the described
// error.
struct Refusal {
  std::string name;
  std::function<std::string()> text;
  std::string kind, english, german;
};

TEST(IstBackupCheck, RefusalsInBothLanguages) {
  const std::string valid = package_text({regular(kBert / ".bashrc", "# b\n")}, kBert);
  // Changes one spot in a copy of a valid package, so a refusal can be traced to that spot. The
  // check on the position reports which phrase was not found if the package format changes.
  auto replace = [&](std::string from, std::string to) {
    std::string t = valid;
    auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const std::vector<Refusal> cases = {
      {"not JSON", [] { return std::string("{"); }, "validation_failed", "this file is not a Zarnwick backup file",
       "diese Datei ist keine Zarnwick-Sicherungsdatei"},
      {"array", [] { return std::string("[]"); }, "validation_failed", "this file is not a Zarnwick backup file",
       "diese Datei ist keine Zarnwick-Sicherungsdatei"},
      {"other format", [&] { return replace("\"zarnwick-ist-sicherung\"", "\"zarnwick-design\""); }, "validation_failed",
       "this file is not a Zarnwick backup file", "diese Datei ist keine Zarnwick-Sicherungsdatei"},
      {"no created_at", [&] { return replace("\"created_at\"", "\"made_at\""); }, "validation_failed",
       "this file is not a Zarnwick backup file", "diese Datei ist keine Zarnwick-Sicherungsdatei"},
      {"version 2", [&] { return replace("\"version\": 1", "\"version\": 2"); }, "unsupported_version",
       "backup file version 2 is not supported", "Version 2 der Sicherungsdatei wird nicht unterstützt"},
      {"relative home", [&] { return replace("\"home\": \"/home/bert\"", "\"home\": \"home/bert\""); },
       "validation_failed", "the home directory in the backup file is not an absolute path",
       "der Benutzerordner in der Sicherungsdatei ist kein absoluter Pfad"},
      {"no home known", [] { return test_support::bare_state_text({regular("/srv/x/.bashrc", "x")}); },
       "validation_failed", "cannot tell which home directory this backup file came from",
       "es ist nicht erkennbar, aus welchem Benutzerordner diese Sicherungsdatei stammt"},
      {"too large", [] { return std::string(kBackupTextLimit + 1, ' '); }, "validation_failed",
       "this file is too large to be a Zarnwick backup file", "diese Datei ist zu groß für eine Zarnwick-Sicherungsdatei"},
  };
  for (const auto& c : cases) {
    for (bool english : {true, false}) {
      SCOPED_TRACE(c.name + (english ? " en" : " de"));
      // Set before the check runs, so the language holds both while the error is created and while
      // it is described.
      test::LanguageScope language{english};
      auto parsed = check(c.text());
      ASSERT_FALSE(parsed);
      EXPECT_EQ(lib::localize_app_error(parsed.error()).kind, c.kind);
      EXPECT_EQ(lib::describe_app_error(parsed.error()).find(english ? c.english : c.german) != std::string::npos, true)
          << lib::describe_app_error(parsed.error());
    }
  }
  // A corrupt link record ends the whole check, in both languages.
  std::string bad_link = package_text({link(kBert / ".bashrc", "x")}, kBert);
  // The target "x" is stored as 78. The 18 characters from the opening quote of the key to the
  // closing quote of the value are replaced, leaving the single digit 7, which is not a whole
  // byte.
  bad_link.replace(bad_link.find("\"target_hex\": \"78\""), 18, "\"target_hex\": \"7\"");
  // An odd digit count cannot be fingerprinted either; the state check reports it first.
  EXPECT_FALSE(check(bad_link));
}

TEST(IstBackupCheck, ExactlyTheLimitIsChecked) {
  std::string text = package_text({regular(kBert / ".bashrc", "# b\n")}, kBert);
  // Whitespace after a JSON document is allowed, so padding with spaces reaches the exact limit
  // without changing what the text means.
  text.append(kBackupTextLimit - text.size(), ' ');
  ASSERT_EQ(text.size(), kBackupTextLimit);
  auto parsed = check(text);
  ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
  // One more byte tips it over: the limit itself is accepted and limit + 1 is refused.
  text.push_back(' ');
  test::LanguageScope english{true};
  auto refused = check(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(lib::describe_app_error(refused.error()), "Validation failed: this file is too large to be a Zarnwick backup file");
}

TEST(IstBackupCheck, HexIsKeptInLowerCaseAndOneChangedDigitIsRefused) {
  const std::string text = package_text({regular(kBert / ".bashrc", "# bash\n"), link(kBert / ".zshrc", "/etc/zshrc")}, kBert);
  std::string upper = text;
  for (const char* key : {"\"content_hex\": \"", "\"target_hex\": \""}) {
    // The key includes the opening quote, so this is the position of the first hex digit.
    const auto at = upper.find(key) + std::strlen(key);
    for (auto i = at; upper[i] != '"'; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  }
  // Guards against a test that changes nothing: the newline is stored as 0a and the slash as 2f,
  // so both values hold a letter to turn into upper case.
  ASSERT_NE(upper, text);
  // Bash's file alone is passed as managed, so it is certain to be the first entry, whatever
  // happens to the link to /etc/zshrc.
  auto parsed = parse_ist_backup(upper, kBert, {kBert / ".bashrc"});
  ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
  EXPECT_EQ(std::get<lib::SavedRegular>(parsed->files[0].state).content_hex, lib::to_hex("# bash\n"));

  std::string changed = text;
  const auto at = changed.find("\"content_hex\": \"") + 16;
  // The content starts with # (hex 23), so its second digit 3 becomes 4 and the byte reads 24.
  // That is still valid hex, so only the comparison with the recorded hash can notice the change.
  changed[at + 1] = changed[at + 1] == '3' ? '4' : '3';
  EXPECT_FALSE(check(changed));
}

TEST(IstBackupCheck, PathsAndInsideLinksMoveToThisHome) {
  // Six entries, of which two are kept and four set aside. Each stands for a different rule, named
  // beside it.
  const std::string text = package_text(
      {
          link(kAnna / ".bashrc", "dotfiles/bash/.bashrc"),             // stow: relative, stays inside
          link(kAnna / ".zshrc", "/home/anna/dotfiles/zsh/.zshrc"),     // absolute inside: moved
          link(kAnna / ".config/kitty/kitty.conf", "/etc/xdg/kitty.conf"),  // points out: set aside
          link(kAnna / ".config/kitty/zarnwick.conf", "../../../../etc/passwd"),  // climbs out
          regular(kAnna / "dotfiles/bash/.bashrc", "# bash\n"),          // nobody refers to it
          regular("/etc/hostname", "anna\n"),
      },
      kAnna);
  test::LanguageScope english{true};
  auto parsed = check(text);
  ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
  EXPECT_EQ(parsed->source_home, kAnna);
  EXPECT_EQ(paths_of(*parsed), (std::vector<fs::path>{kBert / ".bashrc", kBert / ".zshrc"}));
  // A relative target that stays inside the home means the same under any home, so it is kept as
  // it is.
  EXPECT_EQ(std::get<lib::SavedSymlink>(parsed->files[0].state).target_hex, lib::to_hex("dotfiles/bash/.bashrc"));
  const auto& moved = std::get<lib::SavedSymlink>(parsed->files[1].state);
  EXPECT_EQ(moved.target_hex, lib::to_hex("/home/bert/dotfiles/zsh/.zshrc"));
  // The hash of a link covers its target, so it has to be computed again after the target is
  // moved. With the old hash the entry would no longer match its own content.
  EXPECT_EQ(moved.hash, lib::sha256_hex("/home/bert/dotfiles/zsh/.zshrc"));
  const std::string out = "a link that points outside the home directory is not restored";
  EXPECT_EQ(reason_of(*parsed, kAnna / ".config/kitty/kitty.conf"), out);
  // From /home/anna/.config/kitty, four steps up lead through .config, anna and home to the root,
  // so the target is /etc/passwd. A relative link is judged by where it ends, not by how it is
  // written.
  EXPECT_EQ(reason_of(*parsed, kAnna / ".config/kitty/zarnwick.conf"), out);
  EXPECT_EQ(reason_of(*parsed, "/etc/hostname"), "outside the home directory of the backed-up machine");
  // The .bashrc link points at this file, but that does not make it a helper. The link is restored
  // without the file it leads to.
  EXPECT_EQ(reason_of(*parsed, kAnna / "dotfiles/bash/.bashrc"), "not a file Zarnwick manages on this machine");
  ASSERT_EQ(parsed->skipped.size(), 4u);
  // Entries outside the home are sorted out first and helpers afterwards, so this one comes last
  // although it precedes /etc/hostname in the package.
  EXPECT_EQ(parsed->skipped.back().path, (kAnna / "dotfiles/bash/.bashrc").native()) << "helpers after the home test";
  test::LanguageScope german{false};
  // Reasons are stored as finished text in the parser's result, so the text has to be parsed again
  // to get them in German.
  auto de = check(text);
  EXPECT_EQ(reason_of(*de, kAnna / ".config/kitty/kitty.conf"),
            "eine Verknüpfung, die aus dem Benutzerordner hinaus zeigt, wird nicht wiederhergestellt");
}

TEST(IstBackupCheck, ProfileLessBackupsGuessTheirHome) {
  struct Case {
    fs::path file;
    std::optional<fs::path> home;
  };
  // A folder directly under /home and /root are recognised as homes. /srv/anna is not, and without
  // a known home the paths cannot be moved, so the whole backup is refused.
  for (const auto& c : std::vector<Case>{{kBert / ".bashrc", kBert},
                                         {kAnna / ".bashrc", kAnna},
                                         {"/root/.bashrc", fs::path("/root")},
                                         {"/srv/anna/.bashrc", std::nullopt}}) {
    SCOPED_TRACE(c.file);
    // Both forms without a profile are tried: a package that leaves it out, and a bare state with
    // no package around it.
    for (const auto& text : {package_text({regular(c.file, "# b\n")}, std::nullopt),
                             test_support::bare_state_text({regular(c.file, "# b\n")})}) {
      auto parsed = check(text);
      if (!c.home) {
        EXPECT_FALSE(parsed);
        continue;
      }
      ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
      EXPECT_EQ(parsed->source_home, *c.home);
      EXPECT_FALSE(parsed->profile);
      // Whatever home was guessed, the file ends up in Bert's: /root/.bashrc becomes
      // /home/bert/.bashrc.
      EXPECT_EQ(paths_of(*parsed), (std::vector<fs::path>{kBert / ".bashrc"}));
    }
  }
  // A bare state's created_at is its captured_at.
  auto bare = check(test_support::bare_state_text({regular(kBert / ".bashrc", "x")}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->created_at, bare->captured_at);
}

TEST(IstBackupCheck, ModesAreNeverTrusted) {
  // Each helper below is named here by an include line. Those that are skipped are therefore
  // skipped for their depth, mode or size, not for lack of a reference.
  const std::string kitty = "include ~/.config/theme/a/b/c/four.conf\ninclude ~/.config/theme/a/b/c/d/five.conf\n"
                            "include ~/.config/theme/suid.conf\ninclude ~/.config/theme/big.conf\n";
  // 1024 * 1024 + 1 bytes, one more than a mebibyte.
  const std::string big(1048577, 'x');
  std::vector<lib::SavedPath> files = {
      regular(kAnna / ".bashrc", "# b\n", 04777),
      regular(kAnna / ".config/kitty/kitty.conf", kitty, 0666),
      regular(kAnna / ".config/theme/a/b/c/four.conf", "4", 0775),
      regular(kAnna / ".config/theme/a/b/c/d/five.conf", "5"),
      regular(kAnna / ".config/theme/suid.conf", "s", 04755),
      regular(kAnna / ".config/theme/big.conf", big),
  };
  test::LanguageScope english{true};
  auto parsed = check(package_text(files, kAnna));
  ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
  EXPECT_EQ(paths_of(*parsed), (std::vector<fs::path>{kBert / ".bashrc", kBert / ".config/kitty/kitty.conf",
                                                       kBert / ".config/theme/a/b/c/four.conf"}));
  // Managed files are kept with a reduced mode: 04777 becomes 0775, and 0666 below becomes 0664.
  // Setuid and write for others go, the rest stays.
  EXPECT_EQ(std::get<lib::SavedRegular>(parsed->files[0].state).mode, 0775u);
  EXPECT_EQ(std::get<lib::SavedRegular>(parsed->files[1].state).mode, 0664u);
  // Already without special bits or write for others, so the helper's mode passes unchanged.
  EXPECT_EQ(std::get<lib::SavedRegular>(parsed->files[2].state).mode, 0775u);
  EXPECT_EQ(reason_of(*parsed, kAnna / ".config/theme/a/b/c/d/five.conf"), "not a file Zarnwick manages on this machine");
  // A helper with such bits is dropped entirely, unlike a managed file, where the bits are just
  // cleared.
  EXPECT_EQ(reason_of(*parsed, kAnna / ".config/theme/suid.conf"),
            "a helper file with setuid, setgid or sticky bits is not restored");
  EXPECT_EQ(reason_of(*parsed, kAnna / ".config/theme/big.conf"), "a helper file is too large");
}

TEST(IstBackupCheck, AtMostAThousandHelpers) {
  std::string kitty = "include ~/.config/many/\n";
  // The included x.conf is not in the backup. The reference still brings in the other files of its
  // folder, and this is how one line yields a thousand helpers.
  std::vector<lib::SavedPath> files = {regular(kBert / ".config/kitty/kitty.conf", "include ~/.config/many/x.conf\n")};
  // Creates 0000.conf to 1000.conf. The padding to four digits makes the order by name the same as
  // the order by number, so it is clear which one exceeds the limit.
  for (int i = 0; i < 1001; ++i) files.push_back(regular(kBert / fmt::format(".config/many/{:04}.conf", i), "x"));
  test::LanguageScope english{true};
  auto parsed = check(package_text(files, kBert));
  ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
  // kitty.conf itself plus 1000 helpers. The managed file does not count towards the limit, and
  // the backup as a whole is still accepted.
  EXPECT_EQ(parsed->files.size(), 1001u);
  EXPECT_EQ(reason_of(*parsed, kBert / ".config/many/1000.conf"), "too many helper files");
}

// Needs a real home, since the command under test finds the file by name in the backup folder. The
// language is pinned to English for the messages.
class ReadBackupFile : public commands::test::CommandTest {
 protected:
  fs::path folder() const { return home.home() / "Zarnwick-Sicherung"; }
  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(ReadBackupFile, NameAndFileRules) {
  const std::string text = package_text({regular(home.home() / ".bashrc", "# b\n")}, home.home());
  home.write("Zarnwick-Sicherung/Ausgangszustand-2025-03-07_142501.json", text);
  // The link leads to a valid backup in the same folder, so its refusal can only come from being a
  // link.
  fs::create_symlink(folder() / "Ausgangszustand-2025-03-07_142501.json", folder() / "Ausgangszustand-link.json");
  fs::create_directory(folder() / "Ausgangszustand-dir.json");
  // The byte e9 followed by a quote is not valid UTF-8, so the text cannot be passed on as JSON.
  home.write("Zarnwick-Sicherung/Ausgangszustand-latin1.json", "{\"x\": \"\xe9\"}");
  {
    // The inner block closes the stream, so all bytes are on disk before the size is checked.
    std::ofstream big(folder() / "Ausgangszustand-big.json");
    big << std::string(kBackupTextLimit + 1, ' ');
  }

  auto answer = call("read_ist_backup_file_cmd", Json{{"name", "Ausgangszustand-2025-03-07_142501.json"}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  // The command returns the file's text unchanged as one JSON string; checking the content is left
  // to the parser.
  EXPECT_EQ(answer->value, Json(text));

  struct Case {
    std::string name, kind, message;
  };
  // The first name passes the name rule with nothing between prefix and ending, and fails only
  // because no such file exists, hence the kind io. The names with a slash, an extra dot, a space
  // or no prefix are refused as names.
  for (const auto& c : std::vector<Case>{
           {"Ausgangszustand-.json", "io", ""},
           {"Ausgangszustand-a/b.json", "invalid_input", "not the name of a backup file"},
           {"Ausgangszustand-..json", "invalid_input", "not the name of a backup file"},
           {"Ausgangszustand- 1.json", "invalid_input", "not the name of a backup file"},
           {"backup.json", "invalid_input", "not the name of a backup file"},
           {"Ausgangszustand-link.json", "validation_failed", "the backup file is not a plain file"},
           {"Ausgangszustand-dir.json", "validation_failed", "the backup file is not a plain file"},
           {"Ausgangszustand-big.json", "validation_failed", "this file is too large to be a Zarnwick backup file"},
           {"Ausgangszustand-latin1.json", "validation_failed", "this file is not a Zarnwick backup file"},
       }) {
    SCOPED_TRACE(c.name);
    auto refused = call("read_ist_backup_file_cmd", Json{{"name", c.name}});
    ASSERT_FALSE(refused->ok);
    EXPECT_EQ(refused->value.value("kind", ""), c.kind) << refused->value.dump();
    const std::string message = refused->value.value("message", "");
    // Compares the end, because the message begins with a general part for its kind. The empty
    // message of the io case matches anything, so that case checks just the kind.
    EXPECT_TRUE(message.ends_with(c.message)) << message;
  }
  test::LanguageScope german{false};
  auto de = call("read_ist_backup_file_cmd", Json{{"name", "Ausgangszustand-link.json"}});
  EXPECT_EQ(de->value.value("message", ""), "Prüfung fehlgeschlagen: die Sicherungsdatei ist keine normale Datei");
  EXPECT_EQ(call("read_ist_backup_file_cmd", Json{{"name", "x"}})->value.value("message", ""),
            "Ungültige Eingabe: kein Name einer Sicherungsdatei");
}

}  // namespace
}  // namespace zarnwick::backup
