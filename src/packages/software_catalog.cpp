/*
 * Joins a fixed table of programs and fonts with a snapshot of the machine, giving one entry per
 * table row. Each entry is built in a set order: texts, then detection, then package name, then
 * install command, then a manual way, because each later step reads what the earlier ones decided.
 * Nothing is kept between calls, so an entry is only as fresh as the snapshot passed in. The
 * command scans the system, builds the list and replies with it as JSON, while
 * catalog_package_names reduces the same list to its package names.
 */
#include "packages/software_catalog.hpp"

#include <algorithm>

#include "adapters/capabilities/capabilities.hpp"
#include "packages/install_hint.hpp"
#include "packages/manual_install.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {
using platform::json::Json;
using system::DetectedComponent;
using system::PackageManagerKind;
using system::SystemInfo;

// Where an entry is looked for in the snapshot.
enum class Found { Terminal, Shell, Program, NerdFontKey, JetBrainsMono };

// One line of the table. The views point at string literals, which live as long as the program, so
// a row owns nothing and copying it is cheap.
struct CatalogRow {
  // The key for detection, package lookup and manual instructions as well as the id in the reply.
  // Changing it means changing it wherever those lookups know it, or the entry shows up as not
  // installed or without a package.
  std::string_view id;
  std::string_view name;
  CatalogCategory category;
  Found found;
  // Empty only for the JetBrains Mono row, whose package name build_entry sets itself without a
  // lookup.
  std::optional<LookupKind> lookup;
  // English comes first in both pairs. All four are plain views, so swapped texts would compile
  // and show the wrong language.
  std::string_view description_en, description_de;
  std::string_view recommendation_en, recommendation_de;
  std::string_view website;
  // Compared with lower-case family names, so it must be lower case itself. A NerdFontKey row has
  // to set it: a search for an empty key succeeds in every string, and any Nerd Font at all would
  // then count as this one.
  std::string_view font_key = {};  // for Found::NerdFontKey
};

using C = CatalogCategory;
using L = LookupKind;
// The order here is the order of the catalogue and of the reply. A new row also adds its package,
// where the machine has one for it, to the names catalog_package_names returns and so to what
// package changes may touch.
const CatalogRow kCatalogRows[] = {
    {"kitty", "Kitty", C::Terminal, Found::Terminal, L::Terminal,
     "Can show real images right in the window and supports a particularly large number of visual effects.",
     "Kann echte Bilder direkt im Fenster anzeigen und unterstützt besonders viele optische Effekte.",
     "Good choice for getting started with Zarnwick", "Gute Wahl für den Einstieg mit Zarnwick",
     "https://sw.kovidgoyal.net/kitty/"},
    {"terminator", "Terminator", C::Terminal, Found::Terminal, L::Terminal,
     "Can be split freely into several areas side by side and on top of each other.",
     "Lässt sich beliebig in mehrere Bereiche nebeneinander und untereinander aufteilen.",
     "Useful when several windows are needed side by side",
     "Sinnvoll, wenn mehrere Fenster nebeneinander gebraucht werden", "https://gnome-terminator.org"},
    {"alacritty", "Alacritty", C::Terminal, Found::Terminal, L::Terminal,
     "Deliberately does without extras and tabs – starts at once and responds without delay.",
     "Verzichtet bewusst auf Extras und Reiter – startet sofort und reagiert ohne Verzögerung.",
     "For anyone who wants a simple, fast terminal", "Für alle, die ein einfaches, schnelles Terminal möchten",
     "https://alacritty.org"},
    {"ghostty", "Ghostty", C::Terminal, Found::Terminal, L::Terminal,
     "Blends seamlessly into the system, with clear text and its own tabs.",
     "Fügt sich optisch nahtlos in das System ein, mit klarer Schrift und eigenen Reitern.",
     "Worth it for a modern, easy-to-read terminal", "Lohnt sich für ein modernes, gut lesbares Terminal",
     "https://ghostty.org"},
    {"konsole", "KDE Konsole", C::Terminal, Found::Terminal, L::Terminal,
     "Comes with profiles, tabs and many settings in menus – at home on KDE Plasma.",
     "Bringt Profile, Reiter und viele Einstellungen per Menü mit – zu Hause unter KDE Plasma.",
     "A good fit if you use KDE Plasma", "Passt gut, wenn KDE Plasma genutzt wird", "https://konsole.kde.org"},
    {"wezterm", "WezTerm", C::Terminal, Found::Terminal, L::Terminal,
     "Has tabs and split views built in and works the same on every system.",
     "Hat Reiter und geteilte Ansichten direkt eingebaut und läuft auf allen Systemen gleich.",
     "Worth it if you want a lot bundled in one terminal program",
     "Lohnt sich, wenn viel in einem Terminal-Programm gebündelt sein soll", "https://wezterm.org"},
    {"foot", "Foot", C::Terminal, Found::Terminal, L::Terminal,
     "Uses hardly any memory and starts instantly – built for modern Wayland desktops.",
     "Verbraucht kaum Speicher und startet augenblicklich – gebaut für moderne Wayland-Desktops.",
     "A good fit for lean desktops such as Sway or Hyprland", "Passend für schlanke Desktops wie Sway oder Hyprland",
     "https://codeberg.org/dnkl/foot"},
    {"fish", "Fish Shell", C::Shell, Found::Shell, L::Shell,
     "Suggests matching commands from your history while you type and highlights mistakes in color.",
     "Schlägt schon beim Tippen passende Befehle aus dem Verlauf vor und hebt Fehler farbig hervor.",
     "Good for beginners, since a lot works without setup",
     "Gut für Einsteiger, da vieles ohne Einrichtung funktioniert", "https://fishshell.com"},
    {"zsh", "Zsh (Z-Shell)", C::Shell, Found::Shell, L::Shell,
     "Can be extended very flexibly with add-ons (such as Oh My Zsh) and your own shortcuts.",
     "Lässt sich mit Erweiterungen (wie Oh My Zsh) und eigenen Kurzbefehlen sehr flexibel ausbauen.",
     "Worth it for anyone who wants to customise their shell a lot",
     "Lohnt sich für alle, die ihre Shell stark anpassen möchten", "https://www.zsh.org"},
    {"bash", "GNU Bash", C::Shell, Found::Shell, L::Shell,
     "The proven standard, preinstalled on almost every Linux system.",
     "Der bewährte Standard, der auf fast jedem Linux-System von Haus aus vorinstalliert ist.",
     "Usually already there, no need to switch", "Meist schon vorhanden, ein Wechsel ist nicht nötig",
     "https://www.gnu.org/software/bash/"},
    {"nushell", "Nushell", C::Shell, Found::Shell, L::Shell,
     "Shows the results of commands as clear, sortable tables instead of plain text.",
     "Bereitet Ergebnisse von Befehlen als übersichtliche, sortierbare Tabellen statt als reinen Text auf.",
     "For the curious who like to see results as tables", "Für Neugierige, die Ergebnisse gern als Tabellen sehen",
     "https://www.nushell.sh"},
    {"fastfetch", "Fastfetch", C::PromptAndInfo, Found::Program, L::Tool,
     "Shows a logo and the key facts about the computer at start (system, hardware, uptime).",
     "Blendet beim Start ein Logo und die wichtigsten Daten des Computers ein (System, Hardware, Laufzeit).",
     "Customised directly in Zarnwick's system info designer",
     "Wird direkt im Systeminfo-Designer von Zarnwick angepasst", "https://github.com/fastfetch-cli/fastfetch"},
    {"starship", "Starship Prompt", C::PromptAndInfo, Found::Program, L::Tool,
     "Automatically shows useful hints before the cursor, such as the current folder or programming details.",
     "Zeigt vor dem Cursor automatisch passende Hinweise an, etwa den aktuellen Ordner oder Programmier-Infos.",
     "Customised directly in Zarnwick's prompt designer",
     "Wird direkt im Eingabezeilen-Designer von Zarnwick angepasst", "https://starship.rs"},
    {"onefetch", "Onefetch", C::PromptAndInfo, Found::Program, L::Tool,
     "Shows the programming languages and contributors of a project folder at a glance.",
     "Zeigt für einen Projektordner auf einen Blick die genutzten Programmiersprachen und Mitwirkenden.",
     "Useful for anyone who works on programming projects",
     "Nützlich für alle, die mit Programmierprojekten arbeiten", "https://onefetch.dev"},
    {"hyfetch", "Hyfetch", C::PromptAndInfo, Found::Program, L::Tool,
     "Shows system details with a logo like Fastfetch, but colors the logo in gradients of your choice.",
     "Zeigt wie Fastfetch die Systemdaten samt Logo an, färbt das Logo aber in frei wählbaren Farbverläufen.",
     "A good fit if you know the older program Neofetch", "Passend, wenn das ältere Programm Neofetch bekannt ist",
     "https://github.com/hykilpikonna/hyfetch"},
    {"oh-my-posh", "Oh My Posh", C::PromptAndInfo, Found::Program, L::Tool,
     "Comes with hundreds of ready-made prompt designs that you can pick directly.",
     "Bringt Hunderte fertige Designs für die Eingabezeile mit, die sich direkt auswählen lassen.",
     "Worth it if you want many ready-made designs", "Lohnt sich bei Wunsch nach vielen fertigen Designs",
     "https://ohmyposh.dev"},
    {"nerd-fonts", "JetBrains Mono Nerd Font", C::Font, Found::JetBrainsMono, std::nullopt,
     "Clear, modern font with slightly taller letters – very pleasant for longer reading.",
     "Klare, moderne Schrift mit etwas höheren Buchstaben – sehr angenehm bei längerem Lesen.",
     "Needed so that icons in Starship and Fastfetch show up correctly",
     "Nötig, damit Icons in Starship und Fastfetch richtig erscheinen", "https://www.nerdfonts.com/font-downloads"},
    {"firacode-nerd", "FiraCode Nerd Font", C::Font, Found::NerdFontKey, L::Font,
     "Automatically joins character sequences such as '->' or '!=' into continuous arrows and symbols.",
     "Verbindet Zeichenfolgen wie '->' oder '!=' automatisch zu durchgehenden Pfeilen und Symbolen.",
     "Worth it for anyone who reads a lot of code", "Lohnt sich für alle, die viel Programmcode lesen",
     "https://www.nerdfonts.com/font-downloads", "fira"},
    {"hack-nerd", "Hack Nerd Font", C::Font, Found::NerdFontKey, L::Font,
     "Classic, bold font that stays sharp and clear even at small sizes.",
     "Klassische, kräftige Schrift, die auch bei kleinen Schriftgrößen scharf und deutlich bleibt.",
     "Worth it if small text should be easy to read", "Lohnt sich, wenn kleine Schrift gut lesbar sein soll",
     "https://www.nerdfonts.com/font-downloads", "hack"},
    {"matugen", "Matugen", C::Tool, Found::Program, L::Tool,
     "Reads the colors of the wallpaper and creates a matching color scheme from them.",
     "Liest die Farben des Hintergrundbilds aus und erstellt daraus ein passendes Farbschema.",
     "Used in the designer to create colors from wallpapers",
     "Wird im Designer genutzt, um Farben aus Hintergrundbildern zu erzeugen", "https://github.com/InioX/matugen"},
    {"eza", "eza", C::Tool, Found::Program, L::Tool,
     "Lists the contents of a folder clearly with symbols, colors and sizes (replaces 'ls').",
     "Listet den Inhalt eines Ordners übersichtlich mit Symbolen, Farben und Größenangaben auf (ersetzt 'ls').",
     "Useful for a clearer file list in the terminal", "Nützlich für eine übersichtlichere Dateiliste im Terminal",
     "https://eza.rocks"},
    {"bat", "bat", C::Tool, Found::Program, L::Tool,
     "Shows text and code files with color highlighting and line numbers (replaces 'cat').",
     "Zeigt Text- und Code-Dateien farbig hervorgehoben und mit Zeilennummern an (ersetzt 'cat').",
     "Useful for quickly reading text files and code",
     "Nützlich zum schnellen Lesen von Textdateien und Programmcode", "https://github.com/sharkdp/bat"},
    {"zoxide", "zoxide", C::Tool, Found::Program, L::Tool,
     "Remembers folders you visit often and jumps there with 'z' plus a few letters (replaces 'cd').",
     "Merkt sich oft besuchte Ordner und springt mit 'z' plus ein paar Buchstaben direkt dorthin (ersetzt 'cd').",
     "Saves typing when switching between folders", "Spart Tipparbeit beim Wechseln zwischen Ordnern",
     "https://github.com/ajeetdsouza/zoxide"},
    {"fzf", "fzf", C::Tool, Found::Program, L::Tool,
     "Searches files and earlier commands live while you type – a few letters are enough.",
     "Durchsucht Dateien und frühere Befehle live beim Tippen – wenige Buchstaben reichen für den Treffer.",
     "Useful for finding files and earlier commands quickly",
     "Nützlich, um Dateien und frühere Befehle schnell zu finden", "https://github.com/junegunn/fzf"},
};

// A plain substring test without case folding; the caller lowers the text first and passes the
// part in lower case.
bool contains(const std::string& lower, std::string_view part) { return lower.find(part) != std::string::npos; }

// Both spellings occur in family names: "JetBrainsMono Nerd Font" matches the first, "Jet Brains
// Mono" the second.
bool names_jetbrains(const std::string& lower) { return contains(lower, "jetbrains") || contains(lower, "jet brains"); }

// A JetBrains Nerd Font family: any such entry of the Nerd Font list, else a general font whose
// name also says Nerd Font.
std::optional<std::string> jetbrains_nerd_family(const SystemInfo& s) {
  // This list needs no further test of the name, since its members already count as Nerd Fonts.
  // The family is returned in its original spelling; the lowered copy serves only the comparison.
  for (const auto& family : s.nerd_fonts)
    if (names_jetbrains(system::text::ascii_lower(family))) return family;
  for (const auto& family : s.fonts) {
    const std::string lower = system::text::ascii_lower(family);
    // The general list also holds the ordinary JetBrains Mono, which lacks the icons, so the name
    // must say more. "JetBrainsMono NF" becomes "jetbrainsmono nf" and passes through "nf";
    // "JetBrains Mono" contains neither mark and is passed over.
    if (names_jetbrains(lower) && (contains(lower, "nerd") || contains(lower, "nf"))) return family;
  }
  return std::nullopt;
}

// Null means the scan knows no such component, and the entry keeps its defaults: not installed, no
// version. A component that was found but is not available stays not installed, yet still hands
// over whatever version it carries.
void take_detection(SoftwareCatalogEntry& entry, const DetectedComponent* found) {
  if (!found) return;
  entry.installed = found->available;
  entry.version = found->version;
}

// The managers with a working backend, the same three that unsupported_backend_message names. A
// kind added here without a backend would offer a button whose installation is refused.
bool one_click_manager(PackageManagerKind m) {
  return m == PackageManagerKind::Pacman || m == PackageManagerKind::Dnf || m == PackageManagerKind::Apt;
}

// On Apt the JetBrains Mono row gets no package name, hence no command and no one-click flag, and
// if the font is missing the manual instructions are looked up. On Pacman the same missing font
// gets its package, a command and the one-click flag, and the manual lookup is skipped.
SoftwareCatalogEntry build_entry(const CatalogRow& row, const SystemInfo& s, std::optional<PackageManagerKind> manager) {
  SoftwareCatalogEntry entry;
  entry.id = row.id;
  entry.name = row.name;
  entry.category = row.category;
  // lang_text takes the German text first, the reverse of the order in the row.
  entry.description = lib::lang_text(row.description_de, row.description_en);
  entry.recommendation = lib::lang_text(row.recommendation_de, row.recommendation_en);
  entry.website = std::string(row.website);

  namespace caps = adapters::capabilities;
  // Terminals, shells and other programs sit in separate lists of the snapshot, so the row says
  // which one to search. The two font cases have no detected component to read and work from
  // family names instead.
  switch (row.found) {
    case Found::Terminal: take_detection(entry, caps::find_detected_terminal(s.terminals, row.id)); break;
    case Found::Shell: take_detection(entry, caps::find_detected_program(s.shells, row.id)); break;
    case Found::Program: take_detection(entry, caps::find_detected_program(s.optional_programs, row.id)); break;
    case Found::NerdFontKey:
      // One matching family is enough: "FiraCode Nerd Font" is lowered to "firacode nerd font" and
      // contains "fira". The version stays empty, as a family name carries none.
      entry.installed = std::ranges::any_of(
          s.nerd_fonts, [&](const std::string& f) { return contains(system::text::ascii_lower(f), row.font_key); });
      break;
    case Found::JetBrainsMono:
      // For this row the version field holds the name of the family found, not a number.
      entry.version = jetbrains_nerd_family(s);
      entry.installed = entry.version.has_value();
      break;
  }

  // An empty manager compares unequal to Pacman and also fails the second branch, so without a
  // manager no entry receives a package name.
  if (row.found == Found::JetBrainsMono) {
    // Only Arch packages this font; elsewhere it is a manual download.
    if (manager == PackageManagerKind::Pacman) entry.package_name = "ttf-jetbrains-mono-nerd";
  } else if (manager) {
    // Null when the distribution is unknown. The pointer refers into the snapshot and is used only
    // for the lookup on the next line.
    const system::DistributionInfo* distribution = s.distribution ? &*s.distribution : nullptr;
    // May come back empty when the tool has no package under this manager; everything below that
    // depends on a package is then skipped.
    entry.package_name = package_name_for_tool(row.lookup, row.id, *manager, distribution);
  }
  // The command is filled for installed programs and for managers without a backend too, so its
  // presence does not mean that one click works. With Zypper, a missing program that has a package
  // gets a command to copy, while the flag stays false and the manual way is looked up as well.
  if (manager && entry.package_name) {
    entry.install_command = format_install_command(manager, *entry.package_name);
    // Must follow the detection above, because it reads installed.
    entry.installable_1click = one_click_manager(*manager) && !entry.installed;
  }
  // A manual way only for what is missing and cannot be installed in one click.
  if (!entry.installed && !entry.installable_1click) {
    // Not every program has instructions; without them both fallback fields stay empty. The texts
    // are moved out, as the result is not used again.
    if (auto manual = manual_install_instructions(row.id, s)) {
      entry.fallback_command = std::move(manual->fallback_command);
      entry.fallback_guidance = std::move(manual->fallback_guidance);
    }
  }
  return entry;
}

// Null keeps the key in the object, so a reader finds the same set of keys in every entry.
Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// These names go into the JSON reply, where the reader depends on them; renaming an enumerator
// must not change its text.
std::string_view enum_name(CatalogCategory category) {
  switch (category) {
    case CatalogCategory::Terminal: return "terminal";
    case CatalogCategory::Shell: return "shell";
    case CatalogCategory::PromptAndInfo: return "prompt_and_info";
    case CatalogCategory::Font: return "font";
    case CatalogCategory::Tool: return "tool";
    case CatalogCategory::ToolAndFont: return "tool_and_font";
  }
  // Reached only by a value outside the enumerators, which then falls back to the default category
  // of an entry.
  return "tool";
}

// The result has one entry for each row, whether or not the program is installed or obtainable, so
// its size does not depend on the machine.
std::vector<SoftwareCatalogEntry> build_software_catalog(const SystemInfo& system) {
  // Two cases end up as no manager: the snapshot has no package manager part, or it has one
  // without a primary.
  const std::optional<PackageManagerKind> manager =
      system.package_manager ? system.package_manager->primary : std::nullopt;
  std::vector<SoftwareCatalogEntry> out;
  out.reserve(std::size(kCatalogRows));
  for (const CatalogRow& row : kCatalogRows) out.push_back(build_entry(row, system, manager));
  return out;
}

// Installed programs are included, since their package name is set regardless of detection; a list
// of only missing ones would leave out exactly the packages a removal needs. Without a known
// manager the list is empty, and then no name passes a check against it.
std::vector<std::string> catalog_package_names(const SystemInfo& system) {
  std::vector<std::string> out;
  // The loop keeps the temporary catalogue alive until it ends, so the names can be moved out
  // instead of copied.
  for (auto& entry : build_software_catalog(system))
    if (entry.package_name) out.push_back(std::move(*entry.package_name));
  return out;
}

// The keys are a contract with the reader of the reply. A new member of the entry reaches it only
// when it is added here too.
Json software_catalog_entry_to_json(const SoftwareCatalogEntry& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["name"] = e.name;
  // The view is turned into a string that the JSON value can own.
  j["category"] = std::string(enum_name(e.category));
  j["description"] = e.description;
  j["installed"] = e.installed;
  j["version"] = optional_text(e.version);
  j["package_name"] = optional_text(e.package_name);
  j["install_command"] = optional_text(e.install_command);
  j["fallback_command"] = optional_text(e.fallback_command);
  j["fallback_guidance"] = optional_text(e.fallback_guidance);
  j["installable_1click"] = e.installable_1click;
  j["recommendation"] = optional_text(e.recommendation);
  j["website"] = optional_text(e.website);
  return j;
}

// Takes no arguments into account and has no error reply of its own: on a machine where nothing
// was detected the full list is still returned, with every program marked as not installed.
commands::Outcome get_software_catalog_cmd(const commands::Args&) {
  Json reply = Json::array();
  // Asks for a system scan at each request, so an installation made in between can show up in the
  // next reply.
  for (const auto& entry : build_software_catalog(system::scan_system()))
    reply.push_back(software_catalog_entry_to_json(entry));
  return commands::ok(std::move(reply));
}

}  // namespace zarnwick::packages
