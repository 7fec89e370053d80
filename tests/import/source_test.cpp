// Reading an import source: plain files without a package, only small regular files inside it
// with one.
#include "import/source.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/import_language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::import {
namespace {

namespace fs = std::filesystem;

// Sets one group of files against two sources: without a package root size and links do not
// matter, with one they do.
TEST(ImportSourceReading, PackageFilesMustBeSmallRegularFilesInside) {
  Language english(true);
  test::TempHome home;
  const fs::path package = home.home() / "package";
  // Twice the 1 MiB limit, filled with comment signs.
  const fs::path big = home.write("package/starship.toml", std::string(2 * 1024 * 1024, '#'));
  const fs::path small = home.write("package/kitty.conf", "font_size 12\n");
  const fs::path outside = home.write("outside.conf", "font_size 12\n");
  // Both links lead to small regular files, so their refusal in the package is due to the link
  // itself, wherever it points.
  fs::create_symlink(small, package / "inner-link.conf");
  fs::create_symlink(outside, package / "outer-link.conf");
  fs::create_directories(package / "folder");

  const ImportSourcePaths system{};
  ImportSourcePaths in_package;
  in_package.package_root = package;

  // Without a package the 2 MiB file is read like any other.
  auto plain = read_import_text_file(system, big);
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(plain->size(), 2u * 1024 * 1024);
  // The same link is refused further down once a package root is set.
  EXPECT_TRUE(read_import_text_file(system, package / "inner-link.conf"));

  struct Case {
    const char* name;
    fs::path path;
    bool readable;
  };
  const Case cases[] = {
      {"small regular file", small, true},
      {"over 1 MiB", big, false},
      {"link to a file inside", package / "inner-link.conf", false},
      {"link to a file outside", package / "outer-link.conf", false},
      {"a folder", package / "folder", false},
      {"a file outside the package", outside, false},
  };
  // The text reader and the byte reader must give the same verdict and the same note; a rule added
  // to only one of them fails here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = read_import_text_file(in_package, c.path);
    auto bytes = read_import_file_bytes(in_package, c.path);
    EXPECT_EQ(text.has_value(), c.readable);
    EXPECT_EQ(bytes.has_value(), c.readable);
    if (!c.readable) {
      // The note gives one shared wording for a link, a folder, a file that is too large and one
      // outside, so it does not tell which check refused the file.
      const std::string note = c.path.string() + " was not read: not a regular file in the package or larger than 1 MiB";
      EXPECT_EQ(text.error().text(), note);
      EXPECT_EQ(bytes.error().text(), note);
    }
  }
}

// The German part has its own block, because Language puts the saved setting back at the closing
// brace, before the English one is set for the rest of the test.
TEST(ImportSourceReading, NoteAndBlockedEntryInBothLanguages) {
  {
    Language german(false);
    EXPECT_EQ(import_not_read_note("/p/a.toml"),
              "/p/a.toml wurde nicht gelesen: keine normale Datei im Paket oder größer als 1 MiB");
    const ImportComponent c = blocked_import_component("kitty", "/p/kitty/kitty.conf");
    EXPECT_EQ(c.warnings, std::vector<std::string>{"Nicht gelesen: Eine Datei von kitty im Paket ist eine Verknüpfung, "
                                                   "keine normale Datei, größer als 1 MiB oder liegt außerhalb des "
                                                   "Pakets."});
  }
  Language english(true);
  // A blocked entry carries the component's name and path with status failed. Both feature lists
  // stay empty, and the single warning names the component but not the file.
  const ImportComponent c = blocked_import_component("fish", "/p/fish/config.fish");
  EXPECT_EQ(c.component, "fish");
  EXPECT_EQ(c.file_path, "/p/fish/config.fish");
  EXPECT_EQ(c.status, ComponentStatus::failed);
  EXPECT_TRUE(c.extracted_features.empty());
  EXPECT_TRUE(c.unmapped_features.empty());
  EXPECT_EQ(c.warnings, std::vector<std::string>{"Not read: a file of fish in the package is a link, not a regular "
                                                 "file, larger than 1 MiB or outside the package."});
  // Pins the exact JSON, including the order of the keys and the empty lists, which are written
  // out and not left away.
  EXPECT_EQ(platform::json::write_compact(to_json(c)),
            R"({"component":"fish","file_path":"/p/fish/config.fish","status":"failed","extracted_features":[],)"
            R"("unmapped_features":[],"warnings":["Not read: a file of fish in the package is a link, not a regular )"
            R"(file, larger than 1 MiB or outside the package."]})");
}

TEST(ImportSourceReading, MissingCandidatesNeverBlockLinksDo) {
  test::TempHome home;
  const fs::path package = home.home() / "package";
  const fs::path conf = home.write("package/kitty/kitty.conf", "font_size 12\n");
  ImportSourcePaths source;
  // Without a package root there is nothing to be inside of, so even a path that does not exist
  // passes.
  EXPECT_TRUE(all_inside_import_root(source, std::vector<fs::path>{package / "nothing"}));
  source.package_root = package;
  // Only kitty.conf exists at this point. An optional file that is missing must not spoil the
  // whole group.
  EXPECT_TRUE(all_inside_import_root(source, std::vector<fs::path>{conf, package / "kitty/zarnwick.conf"}));
  // The target does not exist, so a check that follows links would report the path as missing and
  // let it through.
  fs::create_symlink("/nowhere", package / "kitty/zarnwick.conf");
  // A dangling link still has a link status: it blocks.
  EXPECT_FALSE(all_inside_import_root(source, std::vector<fs::path>{conf, package / "kitty/zarnwick.conf"}));
}

}  // namespace
}  // namespace zarnwick::import
