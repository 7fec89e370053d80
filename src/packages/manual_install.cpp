/*
 * Supplies hand-written installation advice for programs the package table can't serve on a given
 * system. A request reduces the system snapshot to a distribution family and an Ubuntu flag, then
 * walks a constant table from top to bottom. The first row with the right id and a condition that
 * holds provides the command and the text in the user's language. Row order is therefore part of
 * the logic: for one id, narrow conditions must stand before wide ones. Nothing is run here; the
 * result is only text to show.
 */
#include "packages/manual_install.hpp"

#include <algorithm>

#include "lib/app_error.hpp"

namespace zarnwick::packages {
namespace {
using system::DistributionFamily;

// The condition under which a row applies. Any and Otherwise both hold on every system and differ
// only in what they tell a reader: Any is used for an id with a single row, Otherwise closes a
// group of more specific rows.
enum class When { Any, Arch, Debian, UbuntuLike, Fedora, Otherwise };

// One piece of advice for one id under one condition. The views refer to string literals, so the
// table needs no allocation, and strings are made only for the row that is returned.
struct ManualRow {
  // Compared exactly, including case. Several rows may share an id, and then they must stand in
  // order of preference.
  std::string_view id;
  When when;
  // Either a shell command or the plain address of a download page, as in the rows for "foot" and
  // for "bat" outside Debian. Code that shows or uses this value can't assume that it can be run.
  std::string_view command;
  // The table lists English before German, while lang_text takes German first. The lookup swaps
  // them by name, so a new row must keep the order of these fields.
  std::string_view english;
  std::string_view german;
};

// Shared by the Arch rows whose command uses pacman. The rows that use yay have their own text,
// because their packages come from the AUR and not from the extra repository.
constexpr std::string_view kArchPackage = "Official Arch Linux package from the extra repository.";
constexpr std::string_view kArchPackageDe = "Offizielles Arch Linux Paket aus dem Extra-Repository.";
// Used by two Starship rows, Debian and Otherwise, which differ only in their text. Both of those
// texts speak of the official install script, so they have to change along with this command.
constexpr std::string_view kStarshipScript = "curl -sS https://starship.rs/install.sh | sh";
// A page and not a command. The Debian row and the closing Fastfetch row share it; the Ubuntu row
// stands before both and offers the PPA instead.
constexpr std::string_view kFastfetchReleases = "https://github.com/fastfetch-cli/fastfetch/releases";
// The command of the closing row for all three font ids. It fetches the installer getnf and
// doesn't name a font, so the accompanying text has to explain what to do with it.
constexpr std::string_view kGetnf = "curl -fsSL https://raw.githubusercontent.com/getnf/getnf/main/install.sh | bash";
// Shared by the Hack and Fira Code rows. The general "nerd-fonts" row uses the same command but
// has its own wording, so a change here doesn't reach it.
constexpr std::string_view kNerdFontDownload =
    "Download the font with the getnf installer or directly from the Nerd Fonts website "
    "(https://www.nerdfonts.com) into ~/.local/share/fonts; the standard packages of the distributions "
    "contain no Nerd Font symbols.";
// German counterpart of the text above; the two must be changed together, as the language setting
// alone decides which one is shown.
constexpr std::string_view kNerdFontDownloadDe =
    "Lade die Schrift mit dem Installer getnf oder direkt von der Nerd-Fonts-Website "
    "(https://www.nerdfonts.com) nach ~/.local/share/fonts; die Standardpakete der Distributionen "
    "enthalten keine Nerd-Font-Symbole.";

// The first row of an id whose condition holds wins.
constexpr ManualRow kManualRows[] = {
    {"bat", When::Debian, "sudo apt install -y bat",
     "On Ubuntu/Debian available as the package 'bat' (command 'batcat').",
     "In Ubuntu/Debian als Paket 'bat' (Befehl 'batcat') verfügbar."},
    {"bat", When::Otherwise, "https://github.com/sharkdp/bat/releases",
     "bat is available through your distribution's package manager or as a release from its project page.",
     "bat ist über den Paketmanager deiner Distribution oder als Release von der Projektseite verfügbar."},
    {"fzf", When::Any, "git clone --depth 1 https://github.com/junegunn/fzf.git ~/.fzf && ~/.fzf/install",
     "Can be installed as the package 'fzf' in almost every distribution, or with Git.",
     "In nahezu allen Distributionen als Paket 'fzf' oder per Git installierbar."},
    {"foot", When::Any, "https://codeberg.org/dnkl/foot",
     "Wayland-native terminal emulator, available in the standard package manager of many distributions.",
     "Wayland-nativer Terminal-Emulator, in vielen Distributionen im Standard-Paketmanager verfügbar."},
    {"zoxide", When::Any, "curl -sS https://raw.githubusercontent.com/ajeetdsouza/zoxide/main/install.sh | bash",
     "Available through the official install script or your distribution's package manager.",
     "Über das offizielle Installations-Skript oder den Paketmanager deiner Distribution verfügbar."},
    {"ghostty", When::Fedora, "sudo dnf copr enable pgdev/ghostty && sudo dnf install ghostty",
     "On Fedora, Ghostty is available through the COPR repository 'pgdev/ghostty'.",
     "Unter Fedora ist Ghostty über das COPR-Repository 'pgdev/ghostty' verfügbar."},
    {"ghostty", When::Otherwise, "https://ghostty.org/docs/install/binary",
     "Ghostty is available as a prebuilt binary directly from its website.",
     "Ghostty ist als fertig gebautes Programm direkt von seiner Website erhältlich."},
    {"matugen", When::Arch, "yay -S matugen-bin",
     "On Arch/CachyOS it can be installed from the AUR ('yay -S matugen-bin') or with Cargo ('cargo install "
     "matugen').",
     "Unter Arch/CachyOS über das AUR ('yay -S matugen-bin') oder per Cargo ('cargo install matugen') "
     "installierbar."},
    {"matugen", When::Otherwise, "cargo install matugen",
     "Matugen is easiest to install with Cargo ('cargo install matugen') or as a binary from its project page.",
     "Matugen lässt sich am einfachsten per Cargo ('cargo install matugen') oder als Binärdatei von der "
     "Projektseite installieren."},
    {"wezterm", When::Any, "flatpak install flathub org.wezfurlong.wezterm",
     "WezTerm is available as a Flatpak or as a release package directly from its website.",
     "WezTerm ist als Flatpak oder als Release-Paket direkt von seiner Website verfügbar."},
    {"nushell", When::Any, "cargo install nu",
     "Nushell can be installed with Cargo ('cargo install nu') or as a release from its project page.",
     "Nushell lässt sich per Cargo ('cargo install nu') oder als Release von der Projektseite installieren."},
    {"hyfetch", When::Arch, "sudo pacman -S --needed hyfetch", kArchPackage, kArchPackageDe},
    {"hyfetch", When::Otherwise, "pip install hyfetch",
     "Can be installed with Python pip ('pip install hyfetch') or from GitHub.",
     "Über Python Pip ('pip install hyfetch') oder GitHub installierbar."},
    {"onefetch", When::Any, "cargo install onefetch",
     "Can be installed with Cargo ('cargo install onefetch') or as a GitHub release.",
     "Über Cargo ('cargo install onefetch') oder als GitHub-Release installierbar."},
    {"starship", When::Debian, kStarshipScript,
     "On Debian/Ubuntu, Starship is available through the official install script ('curl -sS "
     "https://starship.rs/install.sh | sh') or as a Snap ('sudo snap install starship --classic').",
     "Unter Debian/Ubuntu ist Starship über das offizielle Installations-Skript ('curl -sS "
     "https://starship.rs/install.sh | sh') oder als Snap ('sudo snap install starship --classic') verfügbar."},
    {"starship", When::Fedora, "sudo dnf copr enable atim/starship && sudo dnf install starship",
     "Starship is not in the package sources of this distribution; the Starship project recommends the COPR "
     "repository 'atim/starship' (for Fedora and CentOS/RHEL).",
     "Starship ist nicht in den Paketquellen dieser Distribution; das Starship-Projekt empfiehlt das "
     "COPR-Repository 'atim/starship' (für Fedora und CentOS/RHEL)."},
    {"starship", When::Otherwise, kStarshipScript,
     "Starship is available through the official install script from its website.",
     "Starship ist über das offizielle Installations-Skript von seiner Website verfügbar."},
    {"fastfetch", When::UbuntuLike,
     "sudo add-apt-repository -y ppa:zhangsongcui3371/fastfetch && sudo apt update && sudo apt install -y fastfetch",
     "Fastfetch is not in the package sources of this Ubuntu; the Fastfetch developers offer it through the PPA "
     "'ppa:zhangsongcui3371/fastfetch'.",
     "Fastfetch ist nicht in den Paketquellen dieses Ubuntu; die Fastfetch-Entwickler bieten es über das PPA "
     "'ppa:zhangsongcui3371/fastfetch' an."},
    {"fastfetch", When::Debian, kFastfetchReleases,
     "Fastfetch is in the package sources only from Debian 13 on. Download the file 'fastfetch-linux-amd64.deb' "
     "from the release page and open it with a double click.",
     "Fastfetch ist erst ab Debian 13 in den Paketquellen. Lade die Datei 'fastfetch-linux-amd64.deb' von der "
     "Release-Seite und öffne sie per Doppelklick."},
    {"fastfetch", When::Otherwise, kFastfetchReleases, "Can be installed from the official Fastfetch release page.",
     "Über die offizielle Fastfetch Release-Seite installierbar."},
    {"hack-nerd", When::Arch, "sudo pacman -S --needed ttf-hack-nerd", kArchPackage, kArchPackageDe},
    {"hack-nerd", When::Otherwise, kGetnf, kNerdFontDownload, kNerdFontDownloadDe},
    {"firacode-nerd", When::Arch, "sudo pacman -S --needed ttf-firacode-nerd", kArchPackage, kArchPackageDe},
    {"firacode-nerd", When::Otherwise, kGetnf, kNerdFontDownload, kNerdFontDownloadDe},
    {"nerd-fonts", When::Arch, "sudo pacman -S --needed ttf-jetbrains-mono-nerd", kArchPackage, kArchPackageDe},
    {"nerd-fonts", When::Otherwise, kGetnf,
     "Use the interactive Nerd Font installer (getnf) or download the font manually from the Nerd Fonts website "
     "(https://www.nerdfonts.com) into ~/.local/share/fonts.",
     "Nutze den interaktiven Nerd-Font-Installer (getnf) oder lade die Schrift manuell von der Nerd-Fonts-Website "
     "(https://www.nerdfonts.com) nach ~/.local/share/fonts."},
    {"oh-my-posh", When::Arch, "yay -S oh-my-posh-bin",
     "Can be installed from the AUR ('yay -S oh-my-posh-bin') or with the official curl script.",
     "Über das AUR ('yay -S oh-my-posh-bin') oder das offizielle curl-Skript installierbar."},
    {"oh-my-posh", When::Otherwise, "curl -s https://ohmyposh.dev/install.sh | bash -s",
     "Can be installed with the official install script ('curl -s https://ohmyposh.dev/install.sh | bash -s').",
     "Über das offizielle Installations-Skript ('curl -s https://ohmyposh.dev/install.sh | bash -s') "
     "installierbar."},
};

// Decides whether a row's condition fits the machine. The ubuntu flag matters only for UbuntuLike;
// the other conditions look at the family or at nothing.
bool holds(When when, DistributionFamily family, bool ubuntu) {
  switch (when) {
    case When::Any:
    // Holds without checking that earlier rows failed. An Otherwise row placed above a specific
    // one would win on every system and make the specific row unreachable.
    case When::Otherwise: return true;  // "otherwise" rows come last for their id
    case When::Arch: return family == DistributionFamily::Arch;
    // Also true for an Ubuntu system whose family is Debian. The fastfetch row for UbuntuLike
    // therefore has to come before the Debian one, or Ubuntu users would be sent to the release
    // page and never see the PPA.
    case When::Debian: return family == DistributionFamily::Debian;
    // Asks for the family as well as the flag, so a system that names Ubuntu as a relative but is
    // classed under another family doesn't get PPA commands.
    case When::UbuntuLike: return family == DistributionFamily::Debian && ubuntu;
    case When::Fedora: return family == DistributionFamily::Fedora;
  }
  // Reached only by a value outside the enumerators; such a row then never applies.
  return false;
}

}  // namespace

// Gives none only for an id without any row, such as "eza" or "kitty": every id in the table ends
// with an Any or Otherwise row, so a listed one gets an answer on any system. A new id with only
// specific rows would break that, and callers would keep their own guidance on the remaining
// systems.
std::optional<ManualInstall> manual_install_instructions(std::string_view id, const system::SystemInfo& system) {
  const auto& d = system.distribution;
  // A missing distribution becomes Unknown, which matches no specific condition. Only the Any and
  // Otherwise rows can apply then, so "matugen" gives the Cargo command and not the AUR one.
  const DistributionFamily family = d ? d->family : DistributionFamily::Unknown;
  // The id_like words count as well as the id, so derivatives of Ubuntu are included. This is
  // wider than apt_package_available, which accepts only the exact id "ubuntu": a derivative can
  // be refused the apt package there and still get the PPA advice here.
  const bool ubuntu = d && (d->id == "ubuntu" || std::ranges::find(d->id_like, "ubuntu") != d->id_like.end());
  // For "fastfetch", a Debian family with the ubuntu flag stops at the PPA row, the same family
  // without it goes on to the Debian row, and Fedora falls through to the release page.
  for (const ManualRow& row : kManualRows)
    if (row.id == id && holds(row.when, family, ubuntu))
      return ManualInstall{std::string(row.command), lib::lang_text(row.german, row.english)};
  return std::nullopt;
}

}  // namespace zarnwick::packages
