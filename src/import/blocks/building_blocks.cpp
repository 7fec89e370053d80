/*
 * Compares what a design asks for with what the system snapshot reports and collects one block for
 * each gap found. Program and font checks work from the two inputs alone, while the start-file
 * part reads shell files and the scripts they mention from disk. The parts append to one shared
 * vector, so their call order is the order of the result. One fact passes between them: whether a
 * font block was added, which decides if the general symbols block may follow. Texts are picked in
 * German or English while a block is built, so a finished block keeps its language.
 */
#include "import/blocks/building_blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/fastfetch/override_check/override_check.hpp"
#include "import/start_files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/package_names.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import::blocks {
namespace {
namespace fs = std::filesystem;
namespace override_check = adapters::fastfetch;
using adapters::capabilities::ascii_equal_folded;
using adapters::capabilities::is_component_detected;
using design::document::DesignModel;
using lib::english;
using lib::lang_text;
using system::is_nerd_font_name;
using system::nerd_font_base_name;
using system::DistributionFamily;
using system::PackageManagerKind;
using system::SystemInfo;
using Path = fs::path;

// An absent package manager record and a record without a primary manager both come out as
// nullopt, so callers have one case to handle.
std::optional<PackageManagerKind> primary_manager(const SystemInfo& snapshot) {
  return snapshot.package_manager ? snapshot.package_manager->primary : std::nullopt;
}

// Gives nullopt when the snapshot has no distribution; the guidance functions then fall through to
// their general text.
std::optional<DistributionFamily> family_of(const SystemInfo& snapshot) {
  if (!snapshot.distribution) return std::nullopt;
  return snapshot.distribution->family;
}

// A logo, a logo colour or at least one module is enough. The answer drives both the fastfetch
// program block and the Nerd Font symbols block, so a new condition here changes both.
bool needs_fastfetch(const DesignModel& design) {
  const auto& fetch = design.global.fastfetch;
  return fetch.logo || fetch.logo_color || !fetch.modules.empty();
}

// Like needs_fastfetch, this is asked twice: for the program block and for the symbols block.
bool uses_starship(const DesignModel& design) {
  return design.global.prompt.prompt_type == design::model::PromptType::Starship;
}

// Fixed texts of one program, held as views into string literals so the constants can be
// constexpr. English comes before German here, while lang_text takes German first; keep that in
// mind when adding an entry, because a swap compiles without complaint.
struct ProgramBlock {
  std::string_view id;
  std::string_view name;
  std::string_view section;
  std::string_view effect_en, effect_de;
  std::string_view reason_en, reason_de;
};

constexpr ProgramBlock kStarship{"starship",
                                 "Starship",
                                 "prompt",
                                 "Colors the prompt and shows the folder and Git status.",
                                 "Färbt die Eingabezeile ein und zeigt Ordner sowie Git-Status an.",
                                 "Starship can be installed with the package manager or from starship.rs.",
                                 "Starship kann über den Paketmanager oder von starship.rs bezogen werden."};
constexpr ProgramBlock kFastfetch{"fastfetch",
                                  "Fastfetch",
                                  "fastfetch",
                                  "Shows a logo and system information when the terminal opens.",
                                  "Zeigt beim Öffnen des Terminals Logo und Systeminformationen an.",
                                  "Fastfetch can be installed with your package manager.",
                                  "Fastfetch kann über deinen Paketmanager installiert werden."};
constexpr ProgramBlock kMatugen{
    "matugen",
    "Matugen",
    "colors",
    "Creates matching color palettes from desktop wallpapers.",
    "Berechnet passende Farbpaletten aus Schreibtisch-Hintergrundbildern.",
    "Matugen can be installed with Cargo (cargo install matugen) or the package manager.",
    "Matugen kann über Cargo (cargo install matugen) oder den Paketmanager installiert werden."};

// Copies the constant's views into an owning request and lets build_install_hint shape the block.
// The language is chosen here through lang_text, and the whole snapshot goes along besides the
// primary manager, which may be nullopt.
MissingBuildingBlock program_block(const ProgramBlock& p, const SystemInfo& snapshot) {
  packages::InstallHintRequest request;
  request.reason = lang_text(p.reason_de, p.reason_en);
  request.id = std::string(p.id);
  request.name = std::string(p.name);
  request.effect = lang_text(p.effect_de, p.effect_en);
  request.target_section = std::string(p.section);
  request.system = snapshot;
  request.lookup_kind = packages::LookupKind::Tool;
  request.block_kind = BuildingBlockKind::Program;
  request.package_manager = primary_manager(snapshot);
  return packages::build_install_hint(request);
}

// Each program needs two things to be listed: the design uses it and the snapshot's optional
// programs do not show it as detected. The literals given to is_component_detected equal the ids
// in the constants above, so a renamed id has to change in both places.
void add_program_blocks(const DesignModel& design, const SystemInfo& snapshot, std::vector<MissingBuildingBlock>& out) {
  const auto& programs = snapshot.optional_programs;
  if (uses_starship(design) && !is_component_detected(programs, "starship"))
    out.push_back(program_block(kStarship, snapshot));
  if (needs_fastfetch(design) && !is_component_detected(programs, "fastfetch"))
    out.push_back(program_block(kFastfetch, snapshot));
  // Matugen matters only for a palette marked as generated; a palette with fixed colours adds no
  // block.
  if (design.global.palette.generated && !is_component_detected(programs, "matugen"))
    out.push_back(program_block(kMatugen, snapshot));
}

// Lower case without spaces, hyphens and underscores: "JetBrains Mono" meets "JetBrainsMono".
std::string squashed(std::string_view family) {
  // Lower-casing covers ASCII letters, and the erase then drops the three separators wherever they
  // stand: "Hack-Nerd_Font" becomes "hacknerdfont". Other characters, digits and dots included,
  // stay and must match.
  std::string s = system::text::ascii_lower(family);
  std::erase_if(s, [](char c) { return c == ' ' || c == '-' || c == '_'; });
  return s;
}

// Tries three comparisons from strict to loose and stops at the first hit: the name with ASCII
// case folded, the squashed name, then the base name without regard to how the variant is spelled.
// The last step treats plain and Nerd families differently.
bool font_installed(std::string_view family, const SystemInfo& snapshot) {
  const auto& fonts = snapshot.fonts;
  if (std::ranges::any_of(fonts, [&](const std::string& f) { return ascii_equal_folded(f, family); })) return true;
  const std::string flat = squashed(family);
  if (std::ranges::any_of(fonts, [&](const std::string& f) { return squashed(f) == flat; })) return true;
  const std::string base = nerd_font_base_name(family);
  // Without a base there is nothing to compare. Going on would make each installed font whose base
  // is also empty count as a match.
  if (base.empty()) return false;
  const auto has_base = [&](const std::string& f) { return nerd_font_base_name(f) == base; };
  // A plain family is satisfied by any installed font with the same base, a Nerd variant included.
  if (!is_nerd_font_name(family)) return std::ranges::any_of(fonts, has_base);
  // The reverse does not hold: a Nerd family needs a Nerd variant, since the plain font would lack
  // the symbols. It is looked for in the snapshot's Nerd Font list and also among the general
  // fonts whose names mark them as Nerd Fonts.
  return std::ranges::any_of(snapshot.nerd_fonts, has_base) ||
         std::ranges::any_of(fonts, [&](const std::string& f) { return is_nerd_font_name(f) && has_base(f); });
}

// Links the beginning of a font's base name to the pacman package that provides its Nerd variant.
struct PacmanFont {
  std::string_view key;
  std::string_view package;
};
// Keys are compared with starts_with and the first hit wins, so a longer key that begins with a
// shorter one has to stand before it. They must be written the way nerd_font_base_name writes its
// results.
constexpr std::array<PacmanFont, 4> kPacmanNerdFonts{{{"jetbrainsmono", "ttf-jetbrains-mono-nerd"},
                                                      {"firacode", "ttf-firacode-nerd"},
                                                      {"hack", "ttf-hack-nerd"},
                                                      {"meslo", "ttf-meslo-nerd"}}};

// Sets package, command and the installable flag together so that the three agree. Callers come
// here only after finding Pacman as the primary manager. With --needed, pacman skips a package
// that is already up to date.
void offer_pacman_package(MissingBuildingBlock& block, std::string_view package) {
  block.package = std::string(package);
  block.command = fmt::format("sudo pacman -S --needed {}", package);
  block.installable_by_zarnwick = true;
}

// Picks the manual instructions by distribution family. An empty optional equals no enum value, so
// an unknown family passes both tests and gets the general advice at the end, as do families other
// than Fedora and Debian.
std::string font_guidance(std::optional<DistributionFamily> family, std::string_view font) {
  if (family == DistributionFamily::Fedora)
    return english()
               ? fmt::format("Copy the font '{}' into ~/.local/share/fonts/ or install the font package with DNF.", font)
               : fmt::format("Schrift '{}' nach ~/.local/share/fonts/ kopieren oder Font-Paket per DNF installieren.", font);
  if (family == DistributionFamily::Debian)
    return english() ? fmt::format("Download the font '{}' from nerd-fonts/releases and unpack it into "
                                   "~/.local/share/fonts/ (no root needed).",
                                   font)
                     : fmt::format("Lade die Schriftart '{}' von nerd-fonts/releases herunter und entpacke sie nach "
                                   "~/.local/share/fonts/ (kein Root nötig).",
                                   font);
  return english()
             ? fmt::format("Install the font '{}' manually into ~/.local/share/fonts/ or choose an installed font.", font)
             : fmt::format("Installiere die Schriftart '{}' manuell nach ~/.local/share/fonts/ oder wähle eine "
                           "installierte Schrift.",
                           font);
}

// Shared start of both font blocks. The tested flag is true exactly when Pacman is the primary
// manager, and both callers read it back to choose between a package command and written guidance,
// so it has to be set before they decide.
MissingBuildingBlock font_section_block(std::string id, BuildingBlockKind kind, std::string name,
                                        const SystemInfo& snapshot) {
  MissingBuildingBlock block;
  block.id = std::move(id);
  block.kind = kind;
  block.name = std::move(name);
  block.target_section = "font";
  block.tested = primary_manager(snapshot) == PackageManagerKind::Pacman;
  return block;
}

// True when a font block was added.
bool add_font_block(const DesignModel& design, const SystemInfo& snapshot, std::vector<MissingBuildingBlock>& out) {
  const auto& family = design.global.font.family;
  // Three cases need no block: the design names no family, the snapshot lists no fonts, or the
  // font is found. The empty list is checked first because with no names to compare, a family
  // would be reported as missing without evidence.
  if (!family || snapshot.fonts.empty() || font_installed(*family, snapshot)) return false;
  const std::string base = nerd_font_base_name(*family);
  const bool nerd = is_nerd_font_name(*family);
  MissingBuildingBlock block =
      font_section_block("font:" + base, nerd ? BuildingBlockKind::NerdFont : BuildingBlockKind::Font, *family, snapshot);
  block.effect = lang_text("Stellt Schriftzeichen und Symbole im Terminal sauber und scharf dar.",
                           "Shows characters and symbols cleanly and sharply in the terminal.");
  // The end iterator stands for "no package known". It results from a plain font, from a manager
  // other than Pacman, and from a base that no key begins. For example, a base of "meslolgs"
  // starts with "meslo" and so leads to ttf-meslo-nerd.
  const auto pacman_font =
      nerd && block.tested
          ? std::ranges::find_if(kPacmanNerdFonts, [&](const PacmanFont& f) { return base.starts_with(f.key); })
          : kPacmanNerdFonts.end();
  if (pacman_font != kPacmanNerdFonts.end()) offer_pacman_package(block, pacman_font->package);
  else block.guidance = font_guidance(family_of(snapshot), *family);
  // The block is moved out here, so everything that reads or fills it has to happen earlier.
  out.push_back(std::move(block));
  return true;
}

// Counterpart of font_guidance for the case where no particular font is asked for, so the texts
// suggest one instead of naming the design's family. An unknown family gets the general text.
std::string nerd_symbols_guidance(std::optional<DistributionFamily> family) {
  if (family == DistributionFamily::Debian)
    return lang_text(
        "Empfehlung für Debian/Ubuntu: JetBrainsMono Nerd Font von nerd-fonts/releases herunterladen und nach "
        "~/.local/share/fonts/ entpacken.",
        "Recommended for Debian/Ubuntu: download JetBrainsMono Nerd Font from nerd-fonts/releases and unpack it into "
        "~/.local/share/fonts/.");
  if (family == DistributionFamily::Fedora)
    return lang_text(
        "Empfehlung für Fedora: Font nach ~/.local/share/fonts/ kopieren oder 'fira-code-fonts' per DNF installieren.",
        "Recommended for Fedora: copy the font into ~/.local/share/fonts/ or install 'fira-code-fonts' with DNF.");
  return lang_text("Installiere eine beliebige Nerd Font (z. B. JetBrainsMono Nerd Font) nach ~/.local/share/fonts/.",
                   "Install any Nerd Font (for example JetBrainsMono Nerd Font) into ~/.local/share/fonts/.");
}

void add_nerd_symbols_block(const DesignModel& design, const SystemInfo& snapshot, bool font_block_added,
                            std::vector<MissingBuildingBlock>& out) {
  // Symbols matter only when the prompt or the fetch output may draw them, and one Nerd Font of
  // any family is enough. A font block added before, plain or Nerd, also ends this, so the result
  // holds at most one block for the font section. An empty general font list does not stop this
  // check, unlike the one in add_font_block.
  if (!(uses_starship(design) || needs_fastfetch(design)) || !snapshot.nerd_fonts.empty() || font_block_added) return;
  // The name stays German in both languages.
  MissingBuildingBlock block =
      font_section_block("nerd_font_symbols", BuildingBlockKind::NerdFont, "Nerd-Font-Symbole", snapshot);
  block.effect = lang_text("Ermöglicht Icons und Pfeile in Eingabezeile und Statusleiste ohne leere Kästchen.",
                           "Makes icons and arrows in the prompt and status bar show up without empty boxes.");
  // With Pacman any Nerd Font would do, so one fixed package is offered without a table lookup.
  if (block.tested) offer_pacman_package(block, "ttf-jetbrains-mono-nerd");
  else block.guidance = nerd_symbols_guidance(family_of(snapshot));
  out.push_back(std::move(block));
}

// ---- start files ---------------------------------------------------------------------------

void add_unique(std::vector<Path>& list, const Path& path) {
  // A linear search keeps the order of first appearance, which becomes the order of the blocks.
  // Paths are compared by their elements and not on disk, so a link and its target remain two
  // entries.
  if (std::ranges::find(list, path) == list.end()) list.push_back(path);
}

bool is_script_name(const Path& path) {
  // The comparison is case-sensitive and looks at the last extension only: "intro.fish" passes,
  // "intro.SH" does not. A file named just ".sh" has no extension in std::filesystem terms and is
  // turned down.
  const Path ext = path.extension();
  return ext == ".sh" || ext == ".bash" || ext == ".fish";
}

// Scripts the findings name, then every script path a start file's words spell out.
std::vector<Path> start_file_scripts(const ImportSourcePaths& source, const StartFileSet& starts,
                                     const std::vector<override_check::LogoOverrideFinding>& findings) {
  std::vector<Path> scripts;
  // Scripts from the findings go in first and thus keep the front places; the same path met again
  // in a start file is dropped by add_unique.
  for (const auto& finding : findings)
    if (finding.script) add_unique(scripts, *finding.script);
  for (const Path& file : starts.paths) {
    auto text = read_import_text_file(source, file);
    // A start file that cannot be read is skipped, and the others are still searched.
    if (!text) continue;
    for (std::string_view raw : system::text::split_lines(*text)) {
      const std::string_view line = lib::trim_unicode(raw);
      // Only lines that begin with '#' after trimming are left out. A comment behind a command is
      // still split into words, so a script path in it is picked up.
      if (line.empty() || line.starts_with('#')) continue;
      for (std::string_view word : system::text::split_white(line)) {
        // Quotes, brackets and semicolons cling to words after splitting at white space. A word
        // such as "~/bin/intro.sh"; has to lose them before it can be read as a path. The root is
        // passed along for resolving it, and words that give no path or no script name are
        // ignored.
        auto path = override_check::start_file_word_path(override_check::trim_word_ends(word, "\"'(){};"), starts.root);
        if (path && is_script_name(*path)) add_unique(scripts, *path);
      }
    }
  }
  return scripts;
}

// fs::status follows links, so a dangling link counts as absent. The error_code overload keeps a
// lookup failure, such as a folder without search permission, from throwing; it gives false too,
// and the caller then lists the script as missing.
bool metadata_readable(const Path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

// The name ends up in the block's id and title, so it has to be valid UTF-8 and not empty.
// Otherwise the fixed name "skript.sh" takes its place.
std::string script_file_name(const Path& script) {
  std::string name = script.filename().string();
  if (name.empty() || !lib::is_valid_utf8(name)) return "skript.sh";
  return name;
}

// Common shape of the blocks that come from start files; parameters are taken by value and moved
// in.
MissingBuildingBlock start_block(std::string id, BuildingBlockKind kind, std::string name, std::string effect,
                                 std::string guidance, std::string section) {
  MissingBuildingBlock block;
  block.id = std::move(id);
  block.kind = kind;
  block.name = std::move(name);
  block.effect = std::move(effect);
  // Script blocks are built only for files that were not found, so they count as not installed.
  // Animations and overrides were seen in existing files and count as installed.
  block.installed = kind != BuildingBlockKind::Script;
  block.guidance = std::move(guidance);
  block.target_section = std::move(section);
  return block;
}

MissingBuildingBlock missing_script_block(const Path& script) {
  const std::string file = script_file_name(script);
  // The full path is only shown to the user, so bytes that are not text may be replaced here
  // instead of falling back to a fixed name.
  const std::string where = lib::path_to_lossy_text(script);
  return start_block(
      "script:" + file, BuildingBlockKind::Script,
      english() ? fmt::format("Startup script '{}'", file) : fmt::format("Start-Skript '{}'", file),
      lang_text("Führt beim Start des Terminals eigene Ausgaben oder Begrüßungen aus.",
                "Runs your own output or greetings when the terminal starts."),
      english() ? fmt::format("The file is missing at '{}'. Please create or copy it there.", where)
                : fmt::format("Die Datei fehlt unter '{}'. Bitte dort anlegen oder kopieren.", where),
      "animation");
}

// A guess from plain substrings; the script is never run or parsed. The '*' is matched literally,
// as in "for f in frame*.txt". The last test needs both parts but not near each other: "cat
// logo.txt; sleep 1" counts as an animation.
bool plays_text_frames(std::string_view text) {
  return text.contains("frames/frame") || text.contains("frame*.txt") ||
         (text.contains(".txt") && text.contains("sleep"));
}

MissingBuildingBlock animation_block() {
  return start_block("startup_animation_frames", BuildingBlockKind::Animation,
                     lang_text("Start-Animation (Text-Frames)", "Startup animation (text frames)"),
                     lang_text("Spielt beim Terminal-Start eine mehrstufige Text-Animation ab.",
                               "Plays a multi-step text animation when the terminal starts."),
                     lang_text("Wird derzeit über das Start-Skript abgespielt. Kann als Vorlage übernommen werden.",
                               "Currently played by the startup script. Can be taken over as a template."),
                     "animation");
}

MissingBuildingBlock logo_override_block() {
  return start_block("fastfetch_logo_override", BuildingBlockKind::Override,
                     lang_text("Start-Befehl überstimmt Logo", "Startup command overrides the logo"),
                     lang_text("Ein Shell-Befehl oder Skript erzwingt ein festes Logo und verdeckt dein Design.",
                               "A shell command or script forces a fixed logo and hides your design."),
                     lang_text("Kann im Designer über den Schalter 'Befehlskürzel abschalten' deaktiviert werden.",
                               "Can be turned off in the designer with the switch 'Turn off command shortcuts'."),
                     "fastfetch");
}

void add_start_file_blocks(const ImportSourcePaths& source, std::vector<MissingBuildingBlock>& out) {
  const auto starts = collect_import_shell_start_files(source);
  if (!starts) return;
  // The scan comes first because its findings feed the script list below and also decide on the
  // override block at the end.
  const auto findings = override_check::scan_start_files_for_logo_overrides(starts->paths, starts->root);
  for (const Path& script : start_file_scripts(source, *starts, findings)) {
    if (!metadata_readable(script)) {
      out.push_back(missing_script_block(script));
      continue;
    }
    // Only scripts that exist get here. One that cannot be read adds nothing. The bytes are
    // converted with replacement, so a stray non-UTF-8 byte does not keep the search from working.
    auto bytes = read_import_file_bytes(source, script);
    if (bytes && plays_text_frames(lib::lossy_utf8(*bytes))) out.push_back(animation_block());
  }
  // One block stands for all findings, however many start files or scripts force a logo.
  if (!findings.empty()) out.push_back(logo_override_block());
}

}  // namespace

std::vector<MissingBuildingBlock> list_import_building_blocks(const DesignModel& design, const SystemInfo& snapshot,
                                                              const std::optional<ImportSourcePaths>& source) {
  std::vector<MissingBuildingBlock> blocks;
  add_program_blocks(design, snapshot, blocks);
  // Has to run before the symbols check, which needs to know whether a font block is already in
  // the list.
  const bool font_block_added = add_font_block(design, snapshot, blocks);
  add_nerd_symbols_block(design, snapshot, font_block_added, blocks);
  // An absent source becomes a default-constructed one with no paths set; the temporary lives
  // until the call returns.
  add_start_file_blocks(source.value_or(ImportSourcePaths{}), blocks);
  return blocks;
}

}  // namespace zarnwick::import::blocks
