// The building blocks an imported design needs on this machine: programs, the font, Nerd Font
// symbols, start-up scripts, text-frame animations and logo overrides, in both languages, with
// the start files in a temporary HOME and in an unpacked package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/document/document.hpp"
#include "import/blocks/building_blocks.hpp"
#include "import/import_language.hpp"
#include "packages/snapshots.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::import::blocks {
namespace {

namespace fs = std::filesystem;
using design::document::DesignModel;
using design::model::PromptType;
using system::PackageManagerKind;
using K = BuildingBlockKind;
using Opt = std::optional<std::string>;

// An English and a German text; a "{root}" in it stands for the inspected root.
struct Both {
  // Pairs are filled by position, English first. A swapped pair still compiles and then fails the
  // comparison in both language runs.
  std::string en, de;
};

// One expected entry, kept in both languages until expected_json picks one. Rows are filled by
// position, and several neighbours share a type (package and command, tested and installable), so
// a swap compiles and shows up only as a failed comparison.
struct Want {
  std::string id;
  K kind;
  Both name;
  Both effect;
  bool installed;
  // An empty optional is expected as JSON null, not as an empty string. The two are independent:
  // the Matugen row has a command but no package.
  Opt package, command;
  // These flags can differ. Matugen and 'Iosevka Nerd Font' on pacman expect tested true with
  // installable false, while the Debian and Fedora font rows expect false for both.
  bool tested, installable;
  // The pair is optional as a whole, so a row has guidance in both languages or in neither.
  std::optional<Both> guidance;
  std::string section;
};

// The effect texts are compared character for character, so a wording change in the inspected code
// has to be repeated here in both languages.
const Both kStarshipEffect{"Colors the prompt and shows the folder and Git status.",
                           "Färbt die Eingabezeile ein und zeigt Ordner sowie Git-Status an."};
const Both kFastfetchEffect{"Shows a logo and system information when the terminal opens.",
                            "Zeigt beim Öffnen des Terminals Logo und Systeminformationen an."};
const Both kMatugenEffect{"Creates matching color palettes from desktop wallpapers.",
                          "Berechnet passende Farbpaletten aus Schreibtisch-Hintergrundbildern."};
const Both kFontEffect{"Shows characters and symbols cleanly and sharply in the terminal.",
                       "Stellt Schriftzeichen und Symbole im Terminal sauber und scharf dar."};
// Belongs to the general 'nerd_font_symbols' entry. An entry for a font family named by the design
// uses kFontEffect instead.
const Both kSymbolsEffect{"Makes icons and arrows in the prompt and status bar show up without empty boxes.",
                          "Ermöglicht Icons und Pfeile in Eingabezeile und Statusleiste ohne leere Kästchen."};
const Both kScriptEffect{"Runs your own output or greetings when the terminal starts.",
                         "Führt beim Start des Terminals eigene Ausgaben oder Begrüßungen aus."};

// The id is the same for both spellings: 'JetBrainsMono Nerd Font' and 'JetBrains Mono Nerd Font'
// each give 'font:jetbrainsmono', with the Nerd Font suffix and spaces dropped and the letters in
// lower case. The name keeps the design's spelling and is not translated, hence the family twice.
Want jetbrains_on_pacman(std::string family) {
  return {"font:jetbrainsmono", K::NerdFont, {family, family}, kFontEffect, false, "ttf-jetbrains-mono-nerd",
          "sudo pacman -S --needed ttf-jetbrains-mono-nerd", true, true, std::nullopt, "font"};
}

// The id and name carry only the file name, while the guidance carries the full path. For
// 'hello.sh' and 'scripts/hello.sh' the text names '{root}/scripts/hello.sh', and with_root later
// puts in the home or the package folder, so one row serves both placements.
Want missing_script(const std::string& file, const std::string& relative) {
  return {"script:" + file,
          K::Script,
          {"Startup script '" + file + "'", "Start-Skript '" + file + "'"},
          kScriptEffect,
          false,
          std::nullopt,
          std::nullopt,
          false,
          false,
          Both{"The file is missing at '{root}/" + relative + "'. Please create or copy it there.",
               "Die Datei fehlt unter '{root}/" + relative + "'. Bitte dort anlegen oder kopieren."},
          "animation"};
}

// The id holds no script name, so two animating scripts give two identical entries and the list is
// expected to keep both. Installed is true because the entry reports something found in the start
// files, not something missing.
const Want kAnimation{"startup_animation_frames",
                      K::Animation,
                      {"Startup animation (text frames)", "Start-Animation (Text-Frames)"},
                      {"Plays a multi-step text animation when the terminal starts.",
                       "Spielt beim Terminal-Start eine mehrstufige Text-Animation ab."},
                      true,
                      std::nullopt,
                      std::nullopt,
                      false,
                      false,
                      Both{"Currently played by the startup script. Can be taken over as a template.",
                           "Wird derzeit über das Start-Skript abgespielt. Kann als Vorlage übernommen werden."},
                      "animation"};

// Expected once per inspection, not once per alias: the .zshrc case has three overriding aliases
// and still wants a single entry, placed after the script entries.
const Want kOverride{"fastfetch_logo_override",
                     K::Override,
                     {"Startup command overrides the logo", "Start-Befehl überstimmt Logo"},
                     {"A shell command or script forces a fixed logo and hides your design.",
                      "Ein Shell-Befehl oder Skript erzwingt ein festes Logo und verdeckt dein Design."},
                     true,
                     std::nullopt,
                     std::nullopt,
                     false,
                     false,
                     Both{"Can be turned off in the designer with the switch 'Turn off command shortcuts'.",
                          "Kann im Designer über den Schalter 'Befehlskürzel abschalten' deaktiviert werden."},
                     "fastfetch"};

// The parts of the system snapshot that a case varies; snapshot_of turns them into a SystemInfo.
struct Machine {
  std::string fixture;
  std::optional<PackageManagerKind> manager;
  std::vector<std::string> available;  // optional programs found
  // With this list and nerd_fonts both empty, a design's font is not reported as missing: the 'no
  // fonts listed' case asks for Iosevka and expects nothing. Cases that expect a missing font
  // therefore list at least one other font.
  std::vector<std::string> fonts;
  // Kept apart from fonts because a single entry here is enough to drop the general symbols entry,
  // as the Debian case with 'Hack Nerd Font' shows.
  std::vector<std::string> nerd_fonts;
};

// Programs are appended to whatever the fixture already holds, while both font lists are replaced,
// so an empty list in a Machine really means no fonts.
system::SystemInfo snapshot_of(const Machine& m) {
  auto s = packages::test::snapshot(m.fixture, m.manager);
  for (const auto& id : m.available) s.optional_programs.push_back({id, id, std::nullopt, std::nullopt, true});
  s.fonts = m.fonts;
  s.nerd_fonts = m.nerd_fonts;
  return s;
}

struct File {
  std::string relative;  // below the inspected root
  std::string content;
};

// One row of the table. The shape function changes a new empty design, the files are written below
// the inspected root, and want must match the result in order as well as in content.
struct Case {
  std::string label;
  std::function<void(DesignModel&)> shape;
  Machine machine;
  std::vector<File> files;
  std::vector<Want> want;
};

// A design left at its default prompt needs Starship and Nerd Font symbols. Switching to the
// native prompt removes both entries, so the font and script cases show only what they are about.
void native(DesignModel& d) { d.global.prompt.prompt_type = PromptType::Native; }
// The family is captured by value because the returned function outlives this parameter; a
// reference would dangle by the time the test calls it.
std::function<void(DesignModel&)> native_with_font(std::string family) {
  return [family](DesignModel& d) {
    native(d);
    d.global.font.family = family;
  };
}
// Leaves the prompt type alone, so symbols are still needed. The JetBrains cases using this expect
// only the font's own entry, which shows that a missing named Nerd Font takes the place of the
// general symbols entry.
std::function<void(DesignModel&)> starship_with_font(std::string family) {
  return [family](DesignModel& d) { d.global.font.family = family; };
}

// Without programs or fonts, a default design here lacks Starship and symbols, while a native one
// lacks nothing. That makes it the base for the start-file cases.
const Machine kArchBare{"arch", PackageManagerKind::Pacman, {}, {}, {}};
// Two plain fonts are listed so that a missing family can be noticed at all, and Starship is
// present so that it adds no entry of its own.
const Machine kArchStarship{"arch", PackageManagerKind::Pacman, {"starship"}, {"DejaVu Sans Mono", "Noto Sans"}, {}};

// Builds the table anew on each call. The order inside each want list is part of the expectation:
// programs come first, then the font entry; script findings keep the order in which they are met,
// and the override comes last.
std::vector<Case> cases() {
  return {
      {"native prompt, nothing else", native, {"arch", PackageManagerKind::Pacman, {}, {"DejaVu Sans Mono"}, {}}, {}, {}},
      {"programs on pacman, symbols block",
       [](DesignModel& d) {
         // Setting a logo is enough to make Fastfetch needed. The Fedora case leaves the Fastfetch
         // settings untouched, has no such program either, and expects no entry for it.
         d.global.fastfetch.logo = "arch";
         // A palette generated by Matugen brings in that program. Its entry is the one with a yay
         // command but no package, so it is expected as not installable.
         d.global.palette.generated = design::model::GeneratedPalette{"matugen", "dark", "/walls/a.png", {}};
       },
       kArchBare,
       {},
       {{"starship", K::Program, {"Starship", "Starship"}, kStarshipEffect, false, "starship",
         "sudo pacman -S --needed starship", true, true,
         Both{"Starship can be installed with the package manager or from starship.rs.",
              "Starship kann über den Paketmanager oder von starship.rs bezogen werden."},
         "prompt"},
        {"fastfetch", K::Program, {"Fastfetch", "Fastfetch"}, kFastfetchEffect, false, "fastfetch",
         "sudo pacman -S --needed fastfetch", true, true,
         Both{"Fastfetch can be installed with your package manager.",
              "Fastfetch kann über deinen Paketmanager installiert werden."},
         "fastfetch"},
        {"matugen", K::Program, {"Matugen", "Matugen"}, kMatugenEffect, false, std::nullopt, "yay -S matugen-bin",
         true, false,
         Both{"On Arch/CachyOS it can be installed from the AUR ('yay -S matugen-bin') or with Cargo ('cargo install "
              "matugen').",
              "Unter Arch/CachyOS über das AUR ('yay -S matugen-bin') oder per Cargo ('cargo install matugen') "
              "installierbar."},
         "colors"},
        {"nerd_font_symbols", K::NerdFont, {"Nerd-Font-Symbole", "Nerd-Font-Symbole"}, kSymbolsEffect, false,
         "ttf-jetbrains-mono-nerd", "sudo pacman -S --needed ttf-jetbrains-mono-nerd", true, true, std::nullopt,
         "font"}}},
      {"found programs and a Nerd Font need nothing",
       [](DesignModel& d) { d.global.fastfetch.modules = {"os"}; },
       {"debian", PackageManagerKind::Apt, {"Starship", "fastfetch"}, {}, {"Hack Nerd Font"}},
       {},
       {}},
      {"symbols block on Debian",
       [](DesignModel& d) { d.global.fastfetch.logo_color = "blue"; },
       {"debian", PackageManagerKind::Apt, {"starship", "fastfetch"}, {}, {}},
       {},
       {{"nerd_font_symbols", K::NerdFont, {"Nerd-Font-Symbole", "Nerd-Font-Symbole"}, kSymbolsEffect, false,
         std::nullopt, std::nullopt, false, false,
         Both{"Recommended for Debian/Ubuntu: download JetBrainsMono Nerd Font from nerd-fonts/releases and unpack it "
              "into ~/.local/share/fonts/.",
              "Empfehlung für Debian/Ubuntu: JetBrainsMono Nerd Font von nerd-fonts/releases herunterladen und nach "
              "~/.local/share/fonts/ entpacken."},
         "font"}}},
      {"symbols block on Fedora", [](DesignModel&) {}, {"fedora", PackageManagerKind::Dnf, {"starship"}, {}, {}}, {},
       {{"nerd_font_symbols", K::NerdFont, {"Nerd-Font-Symbole", "Nerd-Font-Symbole"}, kSymbolsEffect, false,
         std::nullopt, std::nullopt, false, false,
         Both{"Recommended for Fedora: copy the font into ~/.local/share/fonts/ or install 'fira-code-fonts' with DNF.",
              "Empfehlung für Fedora: Font nach ~/.local/share/fonts/ kopieren oder 'fira-code-fonts' per DNF "
              "installieren."},
         "font"}}},
      {"symbols block elsewhere", [](DesignModel&) {},
       {"opensuse-tumbleweed", PackageManagerKind::Zypper, {"starship"}, {}, {}}, {},
       {{"nerd_font_symbols", K::NerdFont, {"Nerd-Font-Symbole", "Nerd-Font-Symbole"}, kSymbolsEffect, false,
         std::nullopt, std::nullopt, false, false,
         Both{"Install any Nerd Font (for example JetBrainsMono Nerd Font) into ~/.local/share/fonts/.",
              "Installiere eine beliebige Nerd Font (z. B. JetBrainsMono Nerd Font) nach ~/.local/share/fonts/."},
         "font"}}},
      {"JetBrainsMono Nerd Font on pacman, no Nerd Font installed",
       starship_with_font("JetBrainsMono Nerd Font"),
       kArchStarship,
       {},
       {jetbrains_on_pacman("JetBrainsMono Nerd Font")}},
      {"JetBrains Mono Nerd Font with a space", starship_with_font("JetBrains Mono Nerd Font"), kArchStarship, {},
       {jetbrains_on_pacman("JetBrains Mono Nerd Font")}},
      {"JetBrains Mono against JetBrainsMono", native_with_font("JetBrains Mono"),
       {"arch", PackageManagerKind::Pacman, {}, {"JetBrainsMono"}, {}}, {}, {}},
      {"a Nerd Font whose base font is listed as a Nerd Font", native_with_font("FiraCode Nerd Font"),
       {"arch", PackageManagerKind::Pacman, {}, {"DejaVu Sans Mono"}, {"FiraCode Nerd Font Mono"}}, {}, {}},
      {"Iosevka Nerd Font on pacman", native_with_font("Iosevka Nerd Font"), kArchStarship, {},
       {{"font:iosevka", K::NerdFont, {"Iosevka Nerd Font", "Iosevka Nerd Font"}, kFontEffect, false, std::nullopt,
         std::nullopt, true, false,
         Both{"Install the font 'Iosevka Nerd Font' manually into ~/.local/share/fonts/ or choose an installed font.",
              "Installiere die Schriftart 'Iosevka Nerd Font' manuell nach ~/.local/share/fonts/ oder wähle eine "
              "installierte Schrift."},
         "font"}}},
      {"a plain font on Debian", native_with_font("Iosevka"),
       {"debian", PackageManagerKind::Apt, {}, {"DejaVu Sans Mono"}, {}}, {},
       {{"font:iosevka", K::Font, {"Iosevka", "Iosevka"}, kFontEffect, false, std::nullopt, std::nullopt, false, false,
         Both{"Download the font 'Iosevka' from nerd-fonts/releases and unpack it into ~/.local/share/fonts/ (no root "
              "needed).",
              "Lade die Schriftart 'Iosevka' von nerd-fonts/releases herunter und entpacke sie nach "
              "~/.local/share/fonts/ (kein Root nötig)."},
         "font"}}},
      {"a plain font on Fedora", native_with_font("Fira Code"),
       {"fedora", PackageManagerKind::Dnf, {}, {"DejaVu Sans Mono"}, {}}, {},
       {{"font:firacode", K::Font, {"Fira Code", "Fira Code"}, kFontEffect, false, std::nullopt, std::nullopt, false,
         false,
         Both{"Copy the font 'Fira Code' into ~/.local/share/fonts/ or install the font package with DNF.",
              "Schrift 'Fira Code' nach ~/.local/share/fonts/ kopieren oder Font-Paket per DNF installieren."},
         "font"}}},
      {"no fonts listed", native_with_font("Iosevka"), kArchBare, {}, {}},
      {"fish start file sourcing a missing script", native, kArchBare,
       {{".config/fish/config.fish", "# source ~/scripts/commented.sh\nif status is-interactive\n"
                                     "    source ~/scripts/hello.sh\nend\n"}},
       {missing_script("hello.sh", "scripts/hello.sh")}},
      {"two animating scripts; words outside the root or not scripts are passed over", native, kArchBare,
       {{".bashrc", "bash ~/bin/wave.sh\n(\"$HOME/bin/frames.sh\");\nsource /etc/zw-outside.sh\n"
                    ". ~/../zw-escape.sh\ncat ~/notes.txt\n{ ${HOME}/bin/none.bash; }\n"},
        {"bin/wave.sh", "for f in ~/art/frame*.txt; do cat \"$f\"; done\n"},
        {"bin/frames.sh", "cat logo.txt\nsleep 0.1\n"}},
       {kAnimation, kAnimation, missing_script("none.bash", "bin/none.bash")}},
      {"three overriding aliases; the finding's script comes first", native, kArchBare,
       {{".zshrc", "source ~/scripts/greet.sh\nalias fastfetch='fastfetch --logo arch'\n"
                   "alias fastfetch=\"fastfetch -l tux\"\nalias fastfetch ~/bin/logo.sh\n"},
        {"bin/logo.sh", "fastfetch --logo ~/art/logo.txt\nsleep 1\n"}},
       {kAnimation, missing_script("greet.sh", "scripts/greet.sh"), kOverride}},
  };
}

// The root must not itself contain the placeholder.
std::string with_root(std::string text, const std::string& root) {
  // Each search starts again at the front and the loop ends when no placeholder is left; 6 is the
  // length of '{root}'. With the root '/tmp/h', '{root}/bin/none.bash' becomes
  // '/tmp/h/bin/none.bash', and text without a placeholder comes back unchanged.
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// Turns the rows into real blocks and sends them through the same conversion as the actual result,
// so the comparison covers each converted field. A mistake in the conversion would affect both
// sides alike, which is why the JSON form has its own test below.
platform::json::Json expected_json(const std::vector<Want>& want, bool english, const std::string& root) {
  auto pick = [&](const Both& b) { return with_root(english ? b.en : b.de, root); };
  platform::json::Json list = platform::json::Json::array();
  for (const Want& w : want) {
    // Guidance starts empty here because pick needs a pair to choose from; it is filled in
    // afterwards only for rows that have one.
    MissingBuildingBlock b{w.id,      w.kind,   pick(w.name), pick(w.effect), w.installed, w.package,
                           w.command, w.tested, w.installable,  std::nullopt,   w.section};
    if (w.guidance) b.guidance = pick(*w.guidance);
    list.push_back(packages::missing_building_block_to_json(b));
  }
  return list;
}

// Keeps the order of the result without sorting, so a changed order of findings fails the test.
platform::json::Json actual_json(const std::vector<MissingBuildingBlock>& blocks) {
  platform::json::Json list = platform::json::Json::array();
  for (const auto& b : blocks) list.push_back(packages::missing_building_block_to_json(b));
  return list;
}

// The relative path must not start with a slash: joining an absolute path would discard the root
// and write outside the temporary folder.
void write_below(const fs::path& root, const File& f) {
  // The stream does not create folders, so '.config/fish' has to exist before config.fish can be
  // opened.
  fs::create_directories((root / f.relative).parent_path());
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // inspection reads it.
  std::ofstream(root / f.relative) << f.content;
}

// The package stands in for the home folder as well, so '~/bin/x.sh' in a packaged start file
// means 'bin/x.sh' inside the package. The package root additionally marks the boundary that
// scripts may not leave through a link.
ImportSourcePaths package_source(const fs::path& package) {
  ImportSourcePaths source;
  source.fish_folder = package / ".config/fish";
  source.home_root = package;
  source.package_root = package;
  return source;
}

// Runs the 17 cases in two placements and two languages, 68 comparisons in all. The expected
// entries are the same for both placements apart from the root in the guidance texts.
TEST(ImportBuildingBlocks, EveryCaseInBothLanguagesWithStartFilesInHomeAndInAPackage) {
  for (bool in_package : {false, true}) {
    for (const Case& c : cases()) {
      // A new home for each case and placement keeps start files of one case from adding findings
      // to the next.
      zarnwick::test::TempHome home;
      const fs::path package = home.root() / "unpacked";
      const fs::path root = in_package ? package : home.home();
      fs::create_directories(root);
      for (const File& f : c.files) write_below(root, f);
      std::optional<ImportSourcePaths> source;
      // Left empty for the home run, which makes the inspection use the user's own folders.
      if (in_package) source = package_source(package);
      DesignModel design = design::document::new_empty_design("d", "D");
      c.shape(design);
      const auto snapshot = snapshot_of(c.machine);
      for (bool english : {true, false}) {
        // The inspection gets no language argument, so this object has to exist before the call.
        // It is a named variable, not a temporary, so that it lives until the comparison is done.
        Language language(english);
        SCOPED_TRACE(c.label + (english ? " / en" : " / de") + (in_package ? " / package" : " / home"));
        // Indented output puts each field on its own line, so a failure shows the differing field
        // instead of one long string.
        EXPECT_EQ(actual_json(list_import_building_blocks(design, snapshot, source)).dump(2),
                  expected_json(c.want, english, root.string()).dump(2));
      }
    }
  }
}

// A script named in a package is never read when it is a link leading out of the package.
TEST(ImportBuildingBlocks, PackageScriptLinkingOutsideIsNotRead) {
  zarnwick::test::TempHome home;
  const fs::path package = home.root() / "unpacked";
  // This content alone counts as an animation, so following the link would produce an entry. An
  // empty script would let the test pass without proving anything.
  home.write("frames.sh", "cat frames/frame1.txt\n");
  write_below(package, {".bashrc", "bash ~/bin/frames.sh\n"});
  // Creating a link does not create its parent folder.
  fs::create_directories(package / "bin");
  fs::create_symlink(home.home() / "frames.sh", package / "bin/frames.sh");
  const ImportSourcePaths source = package_source(package);
  DesignModel design = design::document::new_empty_design("d", "D");
  // Removes the Starship and symbols entries, so an empty list depends on the script alone.
  native(design);
  // Empty also means that the refused script is not reported as a missing file.
  EXPECT_TRUE(list_import_building_blocks(design, snapshot_of(kArchBare), source).empty());
  // The same call for the user's own folders reads through the link.
  write_below(home.home(), {".bashrc", "bash ~/bin/frames.sh\n"});
  fs::create_directories(home.home() / "bin");
  fs::create_symlink(home.home() / "frames.sh", home.home() / "bin/frames.sh");
  // The counterpart to the check above: the same link target gives exactly one entry when no
  // package is set, so the empty result there comes from the package boundary and not from
  // unsuitable content.
  EXPECT_EQ(list_import_building_blocks(design, snapshot_of(kArchBare)).size(), 1u);
}

TEST(ImportBuildingBlocks, JsonFormKeepsFieldOrderEnumerationWordsAndNulls) {
  // Only five fields are set below. The false and null values in the expected text come from the
  // defaults of the type, so the test fixes those too.
  MissingBuildingBlock b;
  b.id = "script:a.sh";
  b.kind = K::Script;
  b.name = "n";
  b.effect = "e";
  b.target_section = "animation";
  // Compared as text rather than as parsed JSON, because only text reveals a changed key order or
  // a null key that was left out.
  EXPECT_EQ(platform::json::write_compact(packages::missing_building_block_to_json(b)),
            R"({"id":"script:a.sh","kind":"script","name":"n","effect":"e","installed":false,"package":null,)"
            R"("command":null,"tested":false,"installable_by_zarnwick":false,"guidance":null,)"
            R"("target_section":"animation"})");
  // The list is written by hand, so a new kind needs a row here; nothing fails on its own if it is
  // forgotten.
  const std::pair<K, const char*> words[] = {{K::Program, "program"}, {K::NerdFont, "nerd_font"},
                                             {K::Font, "font"},       {K::Script, "script"},
                                             {K::Override, "override"}, {K::Animation, "animation"}};
  for (auto [kind, word] : words) EXPECT_EQ(packages::enum_name(kind), word);
}

}  // namespace
}  // namespace zarnwick::import::blocks
