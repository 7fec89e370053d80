// The factory reset's archive: checked copies that sha256sum accepts, keeping their permission
// bits (never setuid/setgid/sticky) and listing the original modes so a restore can give them back, files from outside
// the home folder under _extern/, links only listed, a numbered folder when the name is taken,
// and a record whose content does not match its hash ending the archive before its copy.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "backup/cleanup_archive.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// Builds the record a capture would hold without touching the disk. The hash covers the raw bytes,
// while the content itself is stored as hex, so "x" is kept as "78" next to the hash of "x". Tests
// damage one of the two fields afterwards to make them disagree.
lib::SavedPath regular(fs::path p, std::string_view content, std::uint32_t mode = 0644) {
  return {std::move(p), lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)}};
}
// The target is stored as hex as well, which lets a target with bytes that are not valid UTF-8
// pass through the record unchanged.
lib::SavedPath link(fs::path p, std::string_view target) {
  return {std::move(p), lib::SavedSymlink{lib::sha256_hex(target), lib::to_hex(target)}};
}

// Uses lstat, so a link reports its own mode and not that of its target. The mask 07777 keeps the
// setuid, setgid and sticky bits, so a copy left at 06755 would not compare equal to 0755. If
// lstat fails, the expectation is recorded and the zeroed struct gives 0.
std::uint32_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Sorted because directory_iterator promises no order. Hidden names are included, subfolders are
// not entered.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class CleanupArchiveTest : public ::testing::Test {
 protected:
  // A fixed time makes the archive's folder name predictable and lets a second call collide with
  // the first on purpose.
  lib::LocalDateTime time() const {
    lib::LocalDateTime t;
    // tm_year counts from 1900 and tm_mon from 0, so 125, 2 and 9 stand for 2025-03-09. With
    // 14:15:02 the folder name ends in 2025-03-09_141502.
    t.fields.tm_year = 125;
    t.fields.tm_mon = 2;
    t.fields.tm_mday = 9;
    t.fields.tm_hour = 14;
    t.fields.tm_min = 15;
    t.fields.tm_sec = 2;
    return t;
  }
  test::TempHome home;
  // The expected error texts are English. A test that wants the German ones opens a second scope
  // inside its body.
  test::LanguageScope english_{true};
};

TEST_F(CleanupArchiveTest, CopiesPassSha256sumAndLinksAreOnlyListed) {
  const fs::path h = home.home();
  // None of these paths is created first: the archive takes its content from the records alone.
  // The list mixes five regular files, two links and one missing path, and its order is the order
  // the listings must keep.
  const std::vector<lib::SavedPath> records = {
      regular(h / ".config/kitty/kitty.conf", "font_size 11\n"),
      regular(h / ".local/bin/tool.sh", "#!/bin/sh\necho hi\n", 0755),
      lib::SavedPath{h / ".config/gone.conf", lib::SavedMissing{}},
      link(h / ".config/starship.toml", "../dotfiles/starship/.config/starship.toml"),
      regular("/etc/xdg/zwtest/tool.conf", "system = 1\n"),
      link(h / ".bashrc", std::string("dotfiles/\xff") + "bashrc"),
      regular(h / ".ssh/config", "Host *\n", 0600),
      regular(h / ".local/bin/setid", "#!/bin/sh\n", 06755),
  };
  auto archive = write_cleanup_archive(h, records, time());
  ASSERT_TRUE(archive) << lib::describe_app_error(archive.error());
  EXPECT_EQ(archive->folder, h / "Zarnwick-Archiv-2025-03-09_141502");
  // Eight records give five files and two links; the missing one appears in neither number.
  EXPECT_EQ(archive->file_count, 5u);
  EXPECT_EQ(archive->link_count, 2u);
  EXPECT_EQ(mode_of(archive->folder), 0700u);
  const fs::path a = archive->folder;
  EXPECT_EQ(names_in(a), (std::vector<std::string>{".config", ".local", ".ssh", "LIES-MICH.txt", "LINKS.txt", "MODES.txt", "SHA256SUMS", "_extern"}));
  EXPECT_EQ(test::read_file(a / "_extern/etc/xdg/zwtest/tool.conf"), "system = 1\n");
  EXPECT_EQ(mode_of(a / ".local/bin/tool.sh"), 0755u) << "the copy keeps its permission bits";
  EXPECT_EQ(mode_of(a / ".ssh/config"), 0600u);
  // 06755 without its special bits is 0755. The full 6755 survives in MODES.txt, checked below.
  EXPECT_EQ(mode_of(a / ".local/bin/setid"), 0755u) << "never setuid, setgid or sticky on a copy";
  EXPECT_EQ(mode_of(a / ".config/kitty/kitty.conf"), 0644u);
  EXPECT_EQ(mode_of(a / ".local/bin"), 0700u);
  for (const char* f : {"SHA256SUMS", "LIES-MICH.txt", "LINKS.txt", "MODES.txt"}) EXPECT_EQ(mode_of(a / f), 0600u) << f;
  // The lines follow the record order, not the alphabet, and name paths relative to the archive,
  // with _extern/ in front of the system file.
  EXPECT_EQ(test::read_file(a / "MODES.txt"),
            "0644  .config/kitty/kitty.conf\n0755  .local/bin/tool.sh\n0644  _extern/etc/xdg/zwtest/tool.conf\n"
            "0600  .ssh/config\n6755  .local/bin/setid\n");
  EXPECT_FALSE(fs::exists(a / ".config/gone.conf"));
  // symlink_status looks at the link itself. A plain exists() would also report false for a link
  // whose target is missing, and so would miss a link that was copied.
  EXPECT_FALSE(fs::exists(fs::symlink_status(a / ".config/starship.toml")));
  EXPECT_EQ(test::read_file(a / "SHA256SUMS"),
            lib::sha256_hex("font_size 11\n") + "  .config/kitty/kitty.conf\n" + lib::sha256_hex("#!/bin/sh\necho hi\n") +
                "  .local/bin/tool.sh\n" + lib::sha256_hex("system = 1\n") + "  _extern/etc/xdg/zwtest/tool.conf\n" +
                lib::sha256_hex("Host *\n") + "  .ssh/config\n" + lib::sha256_hex("#!/bin/sh\n") + "  .local/bin/setid\n");
  // The listed paths are relative, so the check has to run from inside the archive. Exit status 0
  // means that the listed files are all there and match.
  EXPECT_EQ(std::system(("cd '" + a.string() + "' && sha256sum --quiet -c SHA256SUMS").c_str()), 0);
  // The byte 0xFF in the target is shown as U+FFFD, which is EF BF BD in UTF-8. The literal is
  // split before "bashrc" because a hex escape would otherwise take in the letters b and a as
  // further digits.
  EXPECT_EQ(test::read_file(a / "LINKS.txt"), (h / ".config/starship.toml").string() +
                                                  " -> ../dotfiles/starship/.config/starship.toml\n" + (h / ".bashrc").string() +
                                                  " -> dotfiles/\xEF\xBF\xBD" "bashrc\n");
  const std::string readme = test::read_file(a / "LIES-MICH.txt");
  // The length is in bytes and is also expected by the factory reset test, so a changed text needs
  // the new number in both places.
  EXPECT_EQ(readme.size(), 707u);
  EXPECT_EQ(readme, kArchiveReadmeText);
  EXPECT_NE(readme.find("mit:  sha256sum -c SHA256SUMS\n"), std::string::npos);

  // The same second again: a numbered folder; only links: an empty checksum list.
  auto second = write_cleanup_archive(h, {link(h / ".config/x", "y")}, time());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->folder, h / "Zarnwick-Archiv-2025-03-09_141502-2");
  EXPECT_EQ(test::read_file(second->folder / "SHA256SUMS"), "");
  EXPECT_EQ(test::read_file(second->folder / "MODES.txt"), "");
  EXPECT_EQ(test::read_file(second->folder / "LINKS.txt"), (h / ".config/x").string() + " -> y\n");
  // A plain file takes a name just as a folder does: -2 exists from the call above, -3 is this
  // file, so the next archive gets -4.
  home.write("Zarnwick-Archiv-2025-03-09_141502-3", "a file of that name");
  auto fourth = write_cleanup_archive(h, {regular(h / ".zshrc", "x\n")}, time());
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->folder, h / "Zarnwick-Archiv-2025-03-09_141502-4");
  EXPECT_FALSE(fs::exists(fourth->folder / "LINKS.txt")) << "no link, no link list";
}

// A user copying the archive back and running chmod per line of the listing gets every mode back.
TEST_F(CleanupArchiveTest, TheModeListingGivesTheModesBackAfterACopyBack) {
  const fs::path h = home.home();
  auto archive = write_cleanup_archive(
      h, {regular(h / ".local/bin/run", "#!/bin/sh\n", 0755), regular(h / ".netrc", "machine x\n", 0600),
          regular(h / ".config/shared.conf", "a = 1\n", 0664)},
      time());
  ASSERT_TRUE(archive) << lib::describe_app_error(archive.error());
  const fs::path back = h / "restored";
  // read splits off the mode and leaves the rest of the line as the path. The chmod 0600 between
  // copy and final chmod wipes out whatever mode cp carried over, so the modes checked below can
  // come only from MODES.txt. Any failing step ends the loop with status 1.
  const std::string script = "cd '" + archive->folder.string() + "' && while read -r m p; do mkdir -p \"" + back.string() +
                             "/$(dirname \"$p\")\" && cp \"$p\" \"" + back.string() + "/$p\" && chmod 0600 \"" + back.string() +
                             "/$p\" && chmod \"$m\" \"" + back.string() + "/$p\" || exit 1; done < MODES.txt";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(mode_of(back / ".local/bin/run"), 0755u);
  EXPECT_EQ(mode_of(back / ".netrc"), 0600u);
  EXPECT_EQ(mode_of(back / ".config/shared.conf"), 0664u);
  EXPECT_EQ(test::read_file(back / ".local/bin/run"), "#!/bin/sh\n");
}

TEST_F(CleanupArchiveTest, ARecordNotMatchingItsHashEndsTheArchiveBeforeItsCopy) {
  const fs::path h = home.home();
  auto bad = regular(h / ".zshrc", "the captured text\n");
  // Swaps the hash and leaves the content alone, so the record still decodes and fails only on the
  // comparison.
  std::get<lib::SavedRegular>(bad.state).hash = lib::sha256_hex("another text\n");
  // The bad record sits between two good ones, which shows both sides of the stop: .bashrc is
  // copied, .profile is not reached.
  auto failed = write_cleanup_archive(h, {regular(h / ".bashrc", "first\n"), bad, regular(h / ".profile", "third\n")}, time());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
  EXPECT_EQ(lib::describe_app_error(failed.error()),
            "Snapshot integrity check failed: the captured content of " + (h / ".zshrc").string() + " does not match its hash");
  const fs::path a = h / "Zarnwick-Archiv-2025-03-09_141502";
  // The checksum list, the mode list and the readme are absent too, so a broken-off archive can be
  // told from a finished one.
  EXPECT_EQ(names_in(a), (std::vector<std::string>{".bashrc"})) << "the earlier copy stays, nothing after it";

  test::LanguageScope german(false);
  auto undecodable = regular(h / ".zshrc", "x");
  // A single hex digit cannot form a byte. Decoding fails before there is any content to hash,
  // hence the Internal kind here and not SnapshotIntegrityFailed.
  std::get<lib::SavedRegular>(undecodable.state).content_hex = "7";
  auto corrupt = write_cleanup_archive(h, {undecodable}, time());
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().kind(), lib::AppErrorKind::Internal);
  EXPECT_EQ(corrupt.error().text(), "beschädigter Datei-Eintrag: hex text has an odd number of digits (1)");

  // The record list is empty, so the error can come only from creating the folder. A missing
  // parent is reported with the system's reason and not created.
  auto unwritable = write_cleanup_archive(h / "no-such-folder", {}, time());
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().text(), "der Archivordner kann nicht angelegt werden " + (h / "no-such-folder").string() +
                                           "/Zarnwick-Archiv-2025-03-09_141502: No such file or directory");
}

}  // namespace
}  // namespace zarnwick::backup
