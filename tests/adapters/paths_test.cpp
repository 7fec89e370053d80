/*
 * Checks the helpers that adapters share for ids, paths and files: the slug check, the removal of
 * private folders, the choice of starship's configuration file, and the reading, writing and
 * ownership check of files that may lie behind symbolic links. The tests that touch the disk build
 * a TempHome first and derive their paths and environment from it. Several messages are compared
 * word for word, so a LanguageScope picks the language before the call that produces them. Two
 * tests depend on the user id: one wants to go on without root's rights, the other needs them for
 * its last step.
 */
#include "adapters/paths.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "adapters/adapter.hpp"
#include "lib/lang_guard.hpp"
#include "support/log_capture.hpp"
#include "support/temp_home.hpp"
#include "support/unprivileged.hpp"

namespace zarnwick::adapters {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// The ids bracket the rule from both sides: lower-case letters, digits, '-' and '_' pass, and so
// do lengths of 1 and 64, while 0 and 65 are refused. An upper-case letter, a dot and a slash are
// each enough for a refusal.
TEST(AdapterPaths, SlugIds) {
  for (const std::string& id : std::vector<std::string>{"k", "gnome-terminal", "my_term2-x", std::string(64, 'a')})
    EXPECT_TRUE(check_slug_id(id)) << id;
  test::LanguageScope en(true);
  for (const std::string& id : std::vector<std::string>{"", "Kitty", "kitty.conf", "a/b", std::string(65, 'a')}) {
    auto refused = check_slug_id(id);
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(refused.error().text(), "Invalid terminal id '" + id + "'");
  }
  // The id is shown escaped, so a line feed in it cannot break the message in two. The raw string
  // holds the backslashes literally.
  EXPECT_EQ(check_slug_id("a\"b\\c\n").error().text(), R"(Invalid terminal id 'a\"b\\c\n')");
  // Opened while the English scope is still alive; the inner one decides the text from here on.
  test::LanguageScope de(false);
  EXPECT_EQ(check_slug_id("A").error().text(), "Ungültige Terminal-Kennung „A“");
}

// Folders the way an unpacked archive can leave them: read-only, closed, and closed around a
// read-only one.
void make_closed_tree(const fs::path& root) {
  // Inner folders are closed before outer ones below: once shut has mode 0000, an ordinary owner
  // can no longer reach shut/inner to change its mode.
  for (const auto* folder : {"ro/deep", "shut/inner", "wx"}) fs::create_directories(root / folder);
  // The files must exist before the modes are set, since an ordinary user could not create them in
  // a read-only or closed folder.
  for (const auto* file : {"ro/deep/a", "shut/inner/b", "wx/c"}) std::fclose(std::fopen((root / file).c_str(), "w"));
  // Points out of the tree, so a removal that followed links would reach /etc.
  fs::create_symlink("/etc", root / "link-out");
  ::chmod((root / "ro/deep").c_str(), 0555);
  ::chmod((root / "ro").c_str(), 0555);
  ::chmod((root / "shut/inner").c_str(), 0555);
  ::chmod((root / "shut").c_str(), 0000);
  ::chmod((root / "wx").c_str(), 0300);
}

// Covers three outcomes: a closed tree is opened and removed, a missing tree counts as success,
// and a temporary folder whose parent forbids the removal stays and leaves a log entry.
TEST(PrivateTree, FoldersClosedToTheirOwnerAreOpenedAndRemoved) {
  // As root every mode is open and the removal below proves nothing new; as nobody it does.
  TempHome home;
  const fs::path root = home.root() / "private";
  make_closed_tree(root);
  // Opening a folder means changing its mode, and chmod follows links, so a step through link-out
  // would show as changed permissions here.
  const auto etc_mode = fs::status("/etc").permissions();
  ASSERT_TRUE(remove_private_tree(root));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(fs::status("/etc").permissions(), etc_mode);  // the link was not followed
  EXPECT_TRUE(remove_private_tree(root));                // nothing there: nothing to do
  ZW_RUN_UNPRIVILEGED();
  if (::geteuid() == 0) return;
  // The first removal took the tree away, so it is built again by the user the rest runs as.
  make_closed_tree(root);
  ASSERT_TRUE(remove_private_tree(root));
  EXPECT_FALSE(fs::exists(root));
  // A temporary folder that still cannot go is logged, not silently kept.
  const fs::path parent = home.root() / "locked";
  fs::create_directories(parent);
  // Leads TempFolder::create into parent. Deleting an entry needs write permission on the folder
  // that holds it, so mode 0555 on parent then blocks the removal.
  home.set_env("TMPDIR", parent.string());
  // Declared outside the scope below because the path is still needed once the folder object is
  // gone.
  std::string kept;
  {
    // Has to enclose the inner scope: the message is written when folder is destroyed at that
    // scope's end.
    test::LogCapture log(home.root() / "log.txt");
    {
      auto folder = TempFolder::create("zw-test");
      ASSERT_TRUE(folder);
      kept = folder->path().string();
      ::chmod(parent.c_str(), 0555);
    }
    EXPECT_NE(log.text().find("The temporary folder " + kept + " could not be removed"), std::string::npos)
        << log.text();
  }
  ::chmod(parent.c_str(), 0755);
  EXPECT_TRUE(fs::exists(kept));
}

// A value is either taken exactly as given or replaced by starship.toml in the configuration
// folder. Zarnwick's own per-terminal file, a path outside home, a relative path and an empty
// value all lead to the replacement.
TEST(AdapterPaths, StarshipConfigVariable) {
  TempHome home;
  const fs::path fallback = home.config() / "starship.toml";
  const struct {
    std::string value;
    std::string expected;
  } cases[] = {
      {(home.config() / "zarnwick/terminals/kitty/starship.toml").string(), fallback.string()},
      {"/etc/starship.toml", fallback.string()},
      {"relative/starship.toml", fallback.string()},
      {"", fallback.string()},
      // Not yet existing, inside home: taken exactly as passed.
      {(home.home() / "dots/./new/starship.toml").string(), (home.home() / "dots/./new/starship.toml").string()},
      // A "..", resolved only for the comparison, that leaves home.
      {(home.home() / "../outside.toml").string(), fallback.string()},
  };
  for (const auto& c : cases) {
    home.set_env("STARSHIP_CONFIG", c.value);
    EXPECT_EQ(starship_config_path().config_path.string(), c.expected) << c.value;
  }
  home.set_env("STARSHIP_CONFIG", std::nullopt);
  const StarshipContext ctx = starship_config_path();
  EXPECT_EQ(ctx.config_path, fallback);
  EXPECT_EQ(ctx.timeout, std::chrono::seconds(10));
  EXPECT_EQ(ctx.executable, test::fakes_bin() / "starship");  // the stand-in is first on PATH
  // PATH now names a folder without a starship, so the executable stays empty while the call
  // itself still succeeds.
  home.set_env("PATH", (home.root() / "empty").string());
  EXPECT_FALSE(starship_config_path().executable);
}

// A missing file succeeds with an empty optional, which keeps "no file" apart from "unusable
// file". A dangling link counts as unusable, not as missing.
TEST(AdapterPaths, ReadStarshipToml) {
  TempHome home;
  test::LanguageScope en(true);
  auto missing = read_starship_toml(home.home() / "missing.toml");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  // 512 * 1024 = 524288 bytes: the limit itself is accepted, and the one extra byte in large.toml
  // is refused.
  const std::string exact(524288, 'a');
  auto at_cap = read_starship_toml(home.write("exact.toml", exact));
  ASSERT_TRUE(at_cap && *at_cap);
  EXPECT_EQ(**at_cap, exact);
  auto large = read_starship_toml(home.write("large.toml", exact + "a"));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind(), lib::AppErrorKind::InvalidInput);
  EXPECT_EQ(large.error().text(), "starship.toml is larger than 512 KiB");
  fs::create_directories(home.home() / "folder.toml");
  auto folder = read_starship_toml(home.home() / "folder.toml");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), (home.home() / "folder.toml").string() + " is not a regular file");
  const fs::path dangling = home.home() / "dangling.toml";
  fs::create_symlink(home.home() / "nowhere", dangling);
  auto link = read_starship_toml(dangling);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().kind(), lib::AppErrorKind::InvalidInput);
  EXPECT_EQ(link.error().text(), dangling.string() + " is a symbolic link whose target does not exist");
  // The byte 0xFF occurs nowhere in valid UTF-8, so one is enough.
  auto not_utf8 = read_starship_toml(home.write("bad.toml", "\xff"));
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().kind(), lib::AppErrorKind::Io);
}

// resolve_link_target follows a path that is a link and returns a plain or absent one as given.
// resolve_path_for_comparison works on the whole path, including parts that do not exist yet.
TEST(AdapterPaths, LinksAndComparisonForm) {
  TempHome home;
  const fs::path real = home.home() / "real";
  fs::create_directories(real);
  const fs::path file = home.write("real/starship.toml", "x");
  fs::create_symlink(real, home.home() / "ln");
  fs::create_symlink(file, home.home() / "file-link.toml");
  const fs::path canonical_file = fs::canonical(file);

  EXPECT_EQ(resolve_link_target(file), file);
  EXPECT_EQ(resolve_link_target(home.home() / "absent"), home.home() / "absent");
  EXPECT_EQ(resolve_link_target(home.home() / "file-link.toml"), canonical_file);

  // ln leads to real, and the missing "not" is cancelled by the ".." after it, which leaves
  // real/yet/there.toml.
  EXPECT_EQ(resolve_path_for_comparison(home.home() / "ln/not/../yet/there.toml"), fs::canonical(real) / "yet/there.toml");
  EXPECT_EQ(resolve_path_for_comparison(home.home() / "ln/./starship.toml"), canonical_file);
  // Whole components are compared: /a/bc begins with the characters of /a/b but is not inside it.
  // A folder counts as inside itself, with or without a trailing slash.
  EXPECT_TRUE(path_is_inside(fs::path("/a/b/c"), fs::path("/a/b")));
  EXPECT_TRUE(path_is_inside(fs::path("/a/b"), fs::path("/a/b/")));
  EXPECT_FALSE(path_is_inside(fs::path("/a/bc"), fs::path("/a/b")));

  // The shared files and write operations of the prompt and system-information adapters.
  EXPECT_EQ(config_files_of(file), std::vector<Path>{file});
  // A link gives two entries, first the link and then the file it leads to.
  EXPECT_EQ(config_files_of(home.home() / "file-link.toml"),
            (std::vector<Path>{home.home() / "file-link.toml", canonical_file}));
  // The new content goes to the link's target and the link itself stays.
  ASSERT_TRUE(write_config_file(home.home() / "file-link.toml", "new"));
  EXPECT_TRUE(fs::is_symlink(home.home() / "file-link.toml"));
  EXPECT_EQ(test::read_file(file), "new");
  ASSERT_TRUE(write_config_file(home.config() / "fresh/dir/config.jsonc", "{}"));
  EXPECT_EQ(test::read_file(home.config() / "fresh/dir/config.jsonc"), "{}");
}

// On success the answer is the file at the end of the chain, not the link it began with. Fifteen
// links are followed, sixteen are refused.
TEST(CheckFileOwner, LinkChainsMissingFoldersAndForeignLinks) {
  test::TempHome home;
  const fs::path dir = home.home() / "links";
  fs::create_directories(dir);
  const fs::path file = dir / "real.conf";
  home.write("links/real.conf", "x");
  // Builds the chain from the file outwards and returns the outermost link: chain(2, "a") makes a0
  // to real.conf and a1 to a0, and returns a1. The stem keeps two chains apart, since
  // create_symlink fails on a name that exists.
  auto chain = [&](int links, const std::string& stem) {
    fs::path next = file;
    for (int i = 0; i < links; ++i) {
      const fs::path link = dir / fmt::format("{}{}", stem, i);
      fs::create_symlink(next.filename(), link);  // relative targets
      next = link;
    }
    return next;
  };
  auto fifteen = check_file_owner(chain(15, "a"));
  ASSERT_TRUE(fifteen) << fifteen.error().text();
  EXPECT_EQ(*fifteen, file);
  {
    test::LanguageScope en(true);
    const fs::path start = chain(16, "b");
    auto sixteen = check_file_owner(start);
    ASSERT_FALSE(sixteen);
    EXPECT_EQ(sixteen.error().text(), start.string() + " has too many levels of symbolic links");
  }
  const fs::path dangling = dir / "dotfile";
  fs::create_symlink("/nonexistent-repo/kitty/kitty.conf", dangling);
  auto missing = check_file_owner(dangling);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(),
            dangling.string() +
                " is a link to /nonexistent-repo/kitty/kitty.conf, whose folder does not exist; Zarnwick does not "
                "create it (is the dotfile repository cloned?)");
  // A missing file in an existing folder is written where it is.
  EXPECT_EQ(*check_file_owner(dir / "new.conf"), dir / "new.conf");
  const fs::path to_dir = dir / "to-dir";
  fs::create_symlink(dir, to_dir);
  // The link resolves without trouble, but it ends at a folder instead of a file.
  EXPECT_FALSE(check_file_owner(to_dir));

  if (::geteuid() != 0) GTEST_SKIP() << "chown -h to another user needs root";
  const fs::path foreign = dir / "foreign";
  fs::create_symlink(file, foreign);
  // lchown changes the link itself and leaves real.conf alone, so the refusal below comes from the
  // link's own owner.
  ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
  test::LanguageScope en(true);
  auto refused = check_file_owner(foreign);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "refusing to manage a file not owned by the current user: " + foreign.string());
}

}  // namespace
}  // namespace zarnwick::adapters
