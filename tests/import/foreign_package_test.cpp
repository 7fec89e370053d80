// Foreign packages: the edge cases of the walk and its classification, and one realistic
// dotfiles tree analysed as a folder and packed as .tar.gz, .tar.xz and .zip.
#include "import/foreign/foreign_package.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dotfiles_package.hpp"
#include "lib/lang_guard.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::import {
namespace {
namespace fs = std::filesystem;
using Language = test::LanguageScope;
using Strings = std::vector<std::string>;
using test::error_of;

bool has(const Strings& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class ForeignPackage : public ::testing::Test {
 public:
  ForeignPackage() {
    // The temporary folders of the analysis go here, where the test can see what is left.
    fs::create_directories(tmp_);
    home_.set_env("TMPDIR", tmp_.string());
  }
  ~ForeignPackage() override { EXPECT_TRUE(fs::is_empty(tmp_)) << "a temporary folder was left behind"; }

  fs::path write(const std::string& relative, const std::string& content) {
    return home_.write(fs::path("../pkg") / relative, content);
  }
  fs::path pkg() const { return home_.root() / "pkg"; }

  test::TempHome home_;
  fs::path tmp_ = home_.root() / "tmp";
  Language english_{true};
};

TEST_F(ForeignPackage, EdgeCasesOfTheWalk) {
  struct Case {
    std::string label;
    std::function<void(ForeignPackage&)> fill;
    std::function<void(const ImportPreview&)> check;
  };
  const std::vector<Case> cases = {
      {"a folder holding a theme folder",
       [](ForeignPackage& t) { t.write("theme/kitty.conf", "font_size 13\n"); },
       [](const ImportPreview& p) {
         EXPECT_EQ(p.recognized_files, Strings{"theme/kitty.conf"});
         EXPECT_EQ(p.design.name, "Template: pkg");
         EXPECT_EQ(p.source_name, "pkg");
       }},
      {"two kitty.conf files: the first met wins",
       [](ForeignPackage& t) {
         t.write("kitty.conf", "font_size 13\n");
         t.write("sub/kitty.conf", "font_size 9\n");
       },
       [](const ImportPreview& p) {
         EXPECT_EQ(p.recognized_files, Strings{"kitty.conf"});
         EXPECT_FALSE(has(p.unmanaged_files, "sub/kitty.conf"));
       }},
      {"a 2 MiB starship.toml is not read",
       [](ForeignPackage& t) { t.write("starship.toml", std::string(2 * 1024 * 1024, '#')); },
       [](const ImportPreview& p) {
         EXPECT_TRUE(has(p.warnings, "1 file(s) larger than 1 MiB were not read: starship.toml"));
         for (const auto& c : p.components)
           if (c.component == "starship") {
             EXPECT_EQ(c.status, ComponentStatus::not_found);
           }
       }},
      {"2500 files: the walk is cut short, German whatever the language",
       [](ForeignPackage& t) {
         for (int i = 0; i < 2500; ++i) t.write(fmt::format("many/f{}", i), "");
       },
       [](const ImportPreview& p) {
         EXPECT_TRUE(has(p.warnings,
                         "Der Ordner enthält mehr als 2000 Dateien; er wurde nur teilweise durchsucht. Wähle am "
                         "besten den Ordner, der nur die Konfiguration enthält."));
       }},
      {"unmanaged tools by file name and by a neofetch folder",
       [](ForeignPackage& t) {
         t.write("polybar.ini", "x");
         t.write("neofetch/config.conf", "x");
         t.write("i3/config", "x");
         t.write("home/.bashrc", "x");
       },
       [](const ImportPreview& p) {
         Strings unmanaged = p.unmanaged_files;
         std::sort(unmanaged.begin(), unmanaged.end());
         EXPECT_EQ(unmanaged, (Strings{"home/.bashrc", "neofetch/config.conf", "polybar.ini"}));
       }},
      {"an animation script comes first among the notes",
       [](ForeignPackage& t) {
         t.write("a-helper.sh", "echo one\necho two\n");
         t.write("install.sh", "#!/bin/sh\nFRAME_DELAY=0.05\n1\n2\n3\n4\n5\n");
       },
       [](const ImportPreview& p) {
         ASSERT_EQ(p.script_notes.size(), 2u);
         EXPECT_EQ(p.script_notes[0], (ScriptNote{"install.sh", "install.sh", "#!/bin/sh\nFRAME_DELAY=0.05\n1\n2\n3"}));
         EXPECT_EQ(p.script_notes[1].file_path, "a-helper.sh");
         EXPECT_TRUE(has(p.recognized_files, "install.sh"));
         EXPECT_TRUE(has(p.warnings, "The package contains 2 shell scripts. Zarnwick never runs foreign scripts; "
                                     "they are for information only."));
       }},
      {"frames sort by path: frame10 before frame2",
       [](ForeignPackage& t) {
         t.write("frames/frame2.txt", "two\n");
         t.write("frames/frame10.txt", "ten\r\nten\n");
         t.write("frames/other.txt", "not a frame\n");
       },
       [](const ImportPreview& p) {
         const auto& a = p.design.global.animation;
         EXPECT_EQ(a.animation_type, design::logo::AnimationType::CustomFrames);
         EXPECT_EQ(a.custom_frames, (std::vector<Strings>{{"ten", "ten"}, {"two"}}));
         EXPECT_EQ(a.frame_delay_ms, 70u);
         EXPECT_TRUE(has(p.recognized_files, "frames/ (2 Frames)"));
         EXPECT_TRUE(has(p.extracted_summary, "Startup animation with 2 frames from 'frames'"));
       }},
      {"nothing recognisable",
       [](ForeignPackage& t) { t.write("README.md", "hello\n"); },
       [](const ImportPreview& p) {
         EXPECT_TRUE(p.recognized_files.empty());
         EXPECT_TRUE(has(p.warnings, "No known configuration files (Kitty, Alacritty, Starship, Fastfetch, Fish or "
                                     "logos) were found in this package."));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(pkg());
    fs::create_directories(pkg());
    c.fill(*this);
    auto preview = analyse_foreign_package(pkg(), {});
    ASSERT_TRUE(preview) << preview.error().text();
    c.check(*preview);
  }
}

TEST_F(ForeignPackage, RefusalsOfTheRootChoice) {
  const fs::path kitty = write("kitty.conf", "font_size 13\n");
  EXPECT_EQ(error_of(analyse_foreign_package(kitty, {})).text(),
            "Unknown archive format for '" + kitty.string() +
                "'. Supported are folders, .zip, .tar.gz, .tar.xz and .tar.");
  const fs::path missing = home_.root() / "missing.zip";
  const auto gone = error_of(analyse_foreign_package(missing, {}));
  EXPECT_TRUE(gone.is_io(lib::IoKind::NotFound));
  EXPECT_EQ(gone.text(), "Path does not exist: " + missing.string());
  const fs::path big = write("big.zip", "");
  fs::resize_file(big, kForeignArchiveLimit + 1);
  EXPECT_EQ(error_of(analyse_foreign_package(big, {})).text(),
            "The archive is too large (50.0 MB). At most 50.0 MB are allowed.");
  // A corrupt archive: the guard's refusal, and the temporary folder is gone all the same.
  const fs::path corrupt = write("x.tar.gz", "not an archive");
  EXPECT_EQ(error_of(analyse_foreign_package(corrupt, {})).text(),
            "Die Dateiliste des Archivs konnte nicht gelesen werden (beschädigtes oder nicht unterstütztes Archiv); "
            "es wurde nicht entpackt.");
}

TEST_F(ForeignPackage, SuffixesDecideTheFormatButStayInTheName) {
  write("src/theme/kitty.conf", "font_size 13\n");
  for (const auto& [name, flag] : {std::pair{"Theme.TAR.GZ", "z"}, std::pair{"theme.txz", "J"}}) {
    const fs::path archive = home_.root() / name;
    const std::string pack = fmt::format("tar -c{}f '{}' -C '{}' theme", flag, archive.string(), (pkg() / "src").string());
    ASSERT_EQ(std::system(pack.c_str()), 0);
    auto preview = analyse_foreign_package(archive, {});
    ASSERT_TRUE(preview) << preview.error().text();
    EXPECT_EQ(preview->design.name, std::string("Template: ") + name);
    // The single top folder is entered: paths are relative to it.
    EXPECT_EQ(preview->recognized_files, Strings{"kitty.conf"});
  }
}

TEST_F(ForeignPackage, AnUnpackedTreeOfOneFolderAndAHiddenFileIsAnalysedFromTheRoot) {
  write("src/theme/kitty.conf", "font_size 13\n");
  write("src/.hidden", "x");
  const fs::path archive = home_.root() / "pack.tar";
  ASSERT_EQ(std::system(fmt::format("tar -cf '{}' -C '{}' theme .hidden", archive.string(), (pkg() / "src").string()).c_str()), 0);
  auto preview = analyse_foreign_package(archive, {});
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->recognized_files, Strings{"theme/kitty.conf"});
}

TEST_F(ForeignPackage, ADotfilesTreeGivesOnePreviewAsFolderAndAsEachArchive) {
  ASSERT_TRUE(test::write_dotfiles_package(pkg() / "src"));

  const fs::path src = pkg() / "src";
  auto folder = analyse_foreign_package(src / "dotfiles", {});
  ASSERT_TRUE(folder) << folder.error().text();
  EXPECT_EQ(folder->design.name, "Template: dotfiles");
  for (const auto* expected : {"kitty/kitty.conf", "starship.toml", "fastfetch/config.jsonc", "fish/config.fish",
                               "logo.ansi", "frames/ (12 Frames)"})
    EXPECT_TRUE(has(folder->recognized_files, expected)) << expected;
  EXPECT_EQ(folder->design.global.logo.mode, design::logo::LogoMode::Custom);
  EXPECT_EQ(folder->script_notes.size(), 1u);
  // The preview names no path of the temporary folder: the components' files are relative too.
  ASSERT_FALSE(folder->components.empty());
  EXPECT_EQ(folder->components[0].file_path, "kitty/kitty.conf");
  // The greeting script that config.fish sources is missing; the empty snapshot lacks starship.
  const auto& blocks = folder->missing_building_blocks;
  const auto script = std::find_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.id == "script:greeting.sh"; });
  ASSERT_NE(script, blocks.end());
  EXPECT_EQ(script->guidance, test::kMissingGreetingGuidance);
  EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const auto& b) { return b.id == "starship"; }));

  const std::vector<std::string> packers = {"tar -czf '{0}.tar.gz' -C '{1}' dotfiles", "tar -cJf '{0}.tar.xz' -C '{1}' dotfiles",
                                            "cd '{1}' && zip -qr '{0}.zip' dotfiles"};
  const std::vector<std::string> suffixes = {".tar.gz", ".tar.xz", ".zip"};
  for (std::size_t i = 0; i < packers.size(); ++i) {
    SCOPED_TRACE(suffixes[i]);
    const fs::path stem = home_.root() / "dotfiles";
    ASSERT_EQ(std::system(fmt::format(fmt::runtime(packers[i]), stem.string(), src.string()).c_str()), 0);
    auto packed = analyse_foreign_package(stem.string() + suffixes[i], {});
    ASSERT_TRUE(packed) << packed.error().text();
    EXPECT_EQ(packed->source_name, "dotfiles" + suffixes[i]);
    packed->source_name = folder->source_name;
    EXPECT_EQ(packed->components.size(), folder->components.size());
    for (std::size_t c = 0; c < packed->components.size() && c < folder->components.size(); ++c) {
      EXPECT_EQ(packed->components[c].file_path, folder->components[c].file_path);
      EXPECT_EQ(packed->components[c].warnings, folder->components[c].warnings);
      EXPECT_EQ(packed->components[c], folder->components[c]) << c;
    }
    EXPECT_EQ(packed->design, folder->design);
    EXPECT_EQ(packed->recognized_files, folder->recognized_files);
    EXPECT_EQ(packed->script_notes, folder->script_notes);
    EXPECT_EQ(packed->warnings, folder->warnings);
    EXPECT_EQ(packed->missing_building_blocks, folder->missing_building_blocks);
    EXPECT_EQ(*packed, *folder);
  }
}

}  // namespace
}  // namespace zarnwick::import
