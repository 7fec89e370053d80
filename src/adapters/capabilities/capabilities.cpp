/*
 * Decides which appearance and shell features work on a detected system and gives a reason where
 * one does not. The path starts in checked_components, which settles on one terminal and one
 * shell; each row of kRows then has its check run against the snapshot and those two ids, giving a
 * FeatureState of Supported, Unsupported, Partial or Requires. pick_feature_support flattens such
 * a state into a status word plus an optional reason, and build_capability_report collects these
 * into one report per terminal. Nothing here probes the system: the answers rest on the SystemInfo
 * passed in, so a stale snapshot gives stale answers.
 */
#include "adapters/capabilities/capabilities.hpp"

#include <charconv>

#include <fmt/format.h>

#include "lib/app_error.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::capabilities {
namespace {

using system::CompositorKind;
using system::SessionType;
using system::SystemInfo;
using Opt = std::optional<std::string>;

// Picks the text for the language and fills its {} fields in order. The format string is only
// known at run time, so fmt cannot check it while compiling: a text with more fields than
// arguments throws fmt::format_error. Keep the fields of the German and English texts the same in
// number and order.
template <class... Args>
std::string say(std::string_view german, std::string_view english, Args&&... args) {
  // The catalogue is evaluated for every component of every plan: a text without a field (and
  // so without a brace to unescape) is already its own message.
  if constexpr (sizeof...(Args) == 0) {
    // Without arguments a brace can only be an escaped one, {{ or }}, and formatting turns it into
    // a single brace. Texts without braces skip that step.
    std::string text = lib::lang_text(german, english);
    if (text.find('{') == std::string::npos && text.find('}') == std::string::npos) return text;
    return fmt::format(fmt::runtime(text));
  } else {
    // The string from lang_text lives until the end of this full expression, so the view
    // fmt::runtime takes of it stays valid during formatting.
    return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<Args>(args)...);
  }
}

// Wrapping the reason in its own type lets the checks return it directly as a FeatureState, and
// lets both arms of a conditional expression have the same type, as terminal_preamble needs.
Unsupported unsupported(std::string text) { return Unsupported{std::move(text)}; }
Partial partial(std::string text) { return Partial{std::move(text)}; }

// ---- preambles -----------------------------------------------------------------------------
enum class Preamble { A, B };

// An Unsupported state when the terminal is missing or not available; nothing when it may go on.
std::optional<FeatureState> terminal_preamble(Preamble kind, const SystemInfo& snapshot, const Opt& terminal) {
  // The kind changes only the wording of the refusal, not the decision: A gives the longer texts,
  // B the shorter ones.
  if (!terminal)
    return kind == Preamble::A ? unsupported(say("Kein Terminal ausgewählt oder auf dem System erkannt.",
                                                 "No terminal selected or detected on the system."))
                               : unsupported(say("Kein Terminal ausgewählt oder erkannt.",
                                                 "No terminal selected or detected."));
  // The id here is one the user selected or checked_components found. A selected terminal that is
  // missing, or listed but not available, is refused by its name and not replaced by another one.
  if (!is_component_detected(snapshot.terminals, *terminal))
    return kind == Preamble::A
               ? unsupported(say("Terminal „{}“ ist auf diesem System nicht installiert oder nicht verfügbar.",
                                 "Terminal '{}' is not installed or available on this system.", *terminal))
               : unsupported(say("Terminal „{}“ ist auf diesem System nicht installiert.",
                                 "Terminal '{}' is not installed on this system.", *terminal));
  // Reaching this point proves that terminal holds a value. The checks rely on it: they
  // dereference *t right after the preamble, so the preamble has to stay their first step.
  return std::nullopt;
}

// The shell counterpart of terminal_preamble, with one wording for its callers. An empty result
// means that shell holds a value and names an available shell, so *shell may be read afterwards.
std::optional<FeatureState> shell_preamble(const SystemInfo& snapshot, const Opt& shell) {
  if (!shell)
    return unsupported(
        say("Keine Shell ausgewählt oder auf dem System erkannt.", "No shell selected or detected on the system."));
  if (!is_component_detected(snapshot.shells, *shell))
    return unsupported(say("Shell „{}“ ist auf diesem System nicht installiert oder nicht verfügbar.",
                           "Shell '{}' is not installed or available on this system.", *shell));
  return std::nullopt;
}

// ---- terminal matrix -------------------------------------------------------------------------
bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
  // The comparison is exact, upper and lower case included, unlike the folded one in
  // is_component_detected. The ids in these lists are therefore written in lower case, as the
  // checks expect them.
  for (auto candidate : ids)
    if (id == candidate) return true;
  return false;
}
// The terminals that several checks accept as a group. A terminal added here becomes Supported at
// once for line height, letter spacing and hidden decorations, and through is_known for palette
// and transparency, unless a check names it as an exception first.
bool is_seven(std::string_view id) {
  return is_one_of(id, {"kitty", "konsole", "alacritty", "ghostty", "terminator", "wezterm", "foot"});
}
// Adds the two terminals for which only the palette and transparency checks answer Supported; the
// checks built on is_seven refuse them with their general text.
bool is_known(std::string_view id) { return is_seven(id) || is_one_of(id, {"gnome-terminal", "xfce4-terminal"}); }

// The shell parameter stays unnamed in the terminal checks: it is there so that all checks share
// one signature and fit into the same table column.
FeatureState check_custom_palette(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (is_known(*t)) return Supported{};
  return unsupported(say("Für Terminal „{}“ kann Zarnwick noch keine eigene Farbpalette einstellen.",
                         "Terminal '{}' is not currently recognized for custom palette configuration.", *t));
}

// Terminator and foot are both in is_seven, so their refusals must come before that test; moved
// below it, they would never be reached and both would count as Supported.
FeatureState check_line_height(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::B, s, t)) return *p;
  if (*t == "terminator")
    return unsupported(say("Terminator kennt keine einstellbare Zeilenhöhe in der Konfiguration.",
                           "Terminator has no configurable line height."));
  if (*t == "foot")
    return unsupported(say("Foot kennt nur eine absolute Zeilenhöhe, keine prozentuale.",
                           "Foot only knows an absolute line height, not a percentage."));
  if (is_seven(*t)) return Supported{};
  return unsupported(say("Terminal „{}“ kann die Zeilenhöhe nicht über die Konfiguration ändern.",
                         "Terminal '{}' cannot change the line height through its configuration.", *t));
}

// Same pattern as check_line_height with other exceptions: konsole and terminator are turned away
// before is_seven would accept them, while foot passes here.
FeatureState check_letter_spacing(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::B, s, t)) return *p;
  if (*t == "konsole")
    return unsupported(say("KDE Konsole kennt im Profil keinen einstellbaren Zeichenabstand.",
                           "KDE Konsole has no configurable letter spacing in its profile."));
  if (*t == "terminator")
    return unsupported(say("Terminator kennt keinen einstellbaren Zeichenabstand in der Konfiguration.",
                           "Terminator has no configurable letter spacing."));
  if (is_seven(*t)) return Supported{};
  return unsupported(say("Terminal „{}“ kann den Zeichenabstand nicht über die Konfiguration ändern.",
                         "Terminal '{}' cannot change the letter spacing through its configuration.", *t));
}

// No exceptions among the known terminals: the whole is_known list passes, and any other installed
// terminal gets the general refusal with its id.
FeatureState check_transparency(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (is_known(*t)) return Supported{};
  return unsupported(say("Terminal „{}“ unterstützt keine einstellbare Transparenz.",
                         "Terminal '{}' does not support transparency configuration.", *t));
}

// Uses its own list instead of is_seven, because konsole and terminator are left out. Konsole gets
// a reason of its own; terminator, gnome-terminal and xfce4-terminal end in the general text.
FeatureState check_padding(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (*t == "konsole")
    return unsupported(say("KDE Konsole kennt keinen einstellbaren Innenabstand des Fensters.",
                           "KDE Konsole does not support internal window padding configuration."));
  if (is_one_of(*t, {"kitty", "alacritty", "ghostty", "wezterm", "foot"})) return Supported{};
  return unsupported(say("Terminal „{}“ unterstützt keinen Innenabstand des Fensters.",
                         "Terminal '{}' does not support internal window padding.", *t));
}

// Also the base of the three image options below through image_option, so a terminal added to this
// list also changes what those options answer.
FeatureState check_background_image(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::B, s, t)) return *p;
  if (is_one_of(*t, {"kitty", "konsole", "ghostty"})) return Supported{};
  if (*t == "alacritty")
    return unsupported(
        say("Alacritty unterstützt keine nativen Hintergrundbilder", "Alacritty does not support native background images"));
  if (*t == "terminator")
    return unsupported(say("Terminator unterstützt keine nativen Hintergrundbilder",
                           "Terminator does not support native background images"));
  return unsupported(say("Terminal „{}“ unterstützt keine nativen Hintergrundbilder.",
                         "Terminal '{}' does not support native background images.", *t));
}

// One background-image option, supported only in `only`.
FeatureState image_option(const SystemInfo& s, const Opt& t, std::string_view only, std::string_view label_de,
                          std::string_view label_en) {
  // The general question comes first, so its reason wins. For alacritty the position check says
  // that it has no background images at all; for kitty, which has them, it says that the position
  // cannot be set there. No shell is passed because the base check ignores it.
  FeatureState base = check_background_image(s, t, std::nullopt);
  if (!std::holds_alternative<Supported>(base)) return base;
  if (*t == only) return Supported{};
  // The label is chosen by language first and then goes in as an argument, so it is inserted as it
  // stands and not read as a format string. The label fills the first field, the terminal id the
  // second.
  return unsupported(say("{} lässt sich in „{}“ nicht einstellen.", "{} cannot be set in '{}'.",
                         lib::lang_text(label_de, label_en), *t));
}
// Each of the three options passes exactly one terminal: the position ghostty, scaling kitty,
// mirroring konsole. The label begins the refusal sentence, so it is written with a capital letter
// and its article where it has one.
FeatureState check_image_position(const SystemInfo& s, const Opt& t, const Opt&) {
  return image_option(s, t, "ghostty", "Die Bildposition", "The image position");
}
FeatureState check_image_scaling(const SystemInfo& s, const Opt& t, const Opt&) {
  return image_option(s, t, "kitty", "Glattes Skalieren und Ränder in Hintergrundfarbe",
                      "Smooth scaling and background-colored edges");
}
FeatureState check_image_flip(const SystemInfo& s, const Opt& t, const Opt&) {
  return image_option(s, t, "konsole", "Das Spiegeln des Bildes", "Mirroring the image");
}

// Konsole is in is_seven and must be refused before that test. The other six pass, terminator and
// foot included.
FeatureState check_hide_decorations(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::B, s, t)) return *p;
  if (*t == "konsole")
    return unsupported(say("KDE Konsole steuert Fensterrahmen über KWin-Fensterregeln, nicht über das Profil",
                           "KDE Konsole controls window decorations through KWin window rules, not through the profile"));
  if (is_seven(*t)) return Supported{};
  return unsupported(say("Terminal „{}“ kann den Fensterrahmen nicht über die Konfiguration ausblenden.",
                         "Terminal '{}' cannot hide the window decorations through its configuration.", *t));
}

// Has no Supported result: kitty is refused because the integration is not offered, other
// terminals because the feature is specific to Kitty. The kitty case only serves to give the more
// fitting reason.
FeatureState check_shaders(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (*t == "kitty")
    return unsupported(
        say("Eigene Kitty-Shader bindet Zarnwick noch nicht ein (Unterstützung, Eignung und Lizenz müssen erst geprüft "
            "werden).",
            "Zarnwick does not integrate custom Kitty shaders yet (support, suitability and license must be checked "
            "first)."));
  return unsupported(say("Eigene Terminal-Shader gibt es nur für Kitty, „{}“ unterstützt sie nicht.",
                         "Custom terminal shaders are specific to Kitty and not supported by '{}'.", *t));
}

// Four terminals pass. Alacritty has its own sentence; terminator and foot, though in is_seven,
// are refused by the general text.
FeatureState check_logo_image(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::B, s, t)) return *p;
  if (is_one_of(*t, {"kitty", "konsole", "ghostty", "wezterm"})) return Supported{};
  if (*t == "alacritty")
    return unsupported(say("Alacritty unterstützt keine grafischen Bildlogos im Terminal.",
                           "Alacritty does not support graphical image logos in the terminal."));
  return unsupported(say("Terminal „{}“ unterstützt keine grafischen Bildlogos.",
                         "Terminal '{}' does not support graphical image logos.", *t));
}

// For features that need no more than an available terminal, such as font choice and cursor shape.
// It also accepts terminals outside is_known.
FeatureState check_any_terminal(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  return Supported{};
}

// ---- kitty versions ------------------------------------------------------------------------
std::string version_text(const ParsedVersion& v) { return fmt::format("{}.{}.{}", v.major, v.minor, v.patch); }

// Shared by the cursor trail and blur checks, which return it as Partial: an installed Kitty of
// unknown version may well have the feature, so it is not ruled out.
std::string kitty_version_unknown() {
  return say("Kitty ist installiert, aber die Version ließ sich nicht ermitteln.",
             "Kitty is installed but its version could not be determined.");
}
// The raw text goes into the message so that the user sees what was read. This is reached when
// parse_terminal_version finds no leading number, as with a text like \"unknown\".
std::string kitty_version_unparsable(std::string_view text) {
  return say("Die Kitty-Version „{}“ ließ sich nicht lesen.", "Could not parse Kitty version string '{}'.", text);
}

// For most terminals the answer depends on the id alone; only kitty needs its version. Wezterm,
// foot and terminator have no case of their own and fall through to the general refusal.
FeatureState check_cursor_trail(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (*t == "alacritty")
    return unsupported(
        say("Alacritty unterstützt keine animierte Cursor-Spur.", "Alacritty does not support animated cursor trails."));
  if (*t == "ghostty")
    return unsupported(say("Cursor-Spur-Shader für Ghostty richtet Zarnwick nicht ein.",
                           "Ghostty cursor trail shaders are not configured by Zarnwick."));
  if (*t == "konsole")
    return unsupported(say("KDE Konsole unterstützt keine animierte Cursor-Spur.",
                           "KDE Konsole does not support animated cursor trails."));
  if (*t == "kitty") {
    // The lookup returns the first entry with this id, available or not, while the preamble
    // accepts any available one. With two kitty entries the first may be the unavailable one,
    // hence the second test of available.
    const auto* kitty = find_detected_terminal(s.terminals, "kitty");
    if (!kitty || !kitty->available)
      return unsupported(say("Kitty ist auf diesem System nicht installiert.", "Kitty is not installed on this system."));
    // An absent version and an unreadable one both end in Partial, but with different reasons.
    // Both tests must come before the comparison, which dereferences the parsed value.
    if (!kitty->version) return partial(kitty_version_unknown());
    auto parsed = parse_terminal_version(*kitty->version);
    if (!parsed) return partial(kitty_version_unparsable(*kitty->version));
    // The bound itself is allowed: \"0.37\" parses as 0.37.0, which is not less than {0, 37, 0},
    // and so gives Supported.
    if (*parsed < ParsedVersion{0, 37, 0})
      return unsupported(say("Die Cursor-Spur braucht Kitty 0.37.0 oder neuer (gefunden: {}).",
                             "Cursor trail requires Kitty 0.37.0 or newer (detected version: {}).", version_text(*parsed)));
    return Supported{};
  }
  return unsupported(say("Terminal „{}“ unterstützt keine animierte Cursor-Spur.",
                         "Terminal '{}' does not support animated cursor trails.", *t));
}

// ---- blur ----------------------------------------------------------------------------------
FeatureState compositor_rule(const system::CompositorInfo& compositor) {
  using K = CompositorKind::Kind;
  // The switch names each kind and has no default, so a compiler with switch warnings can point
  // out a kind added later. Without a case of its own, such a kind would end in the Partial below
  // the switch.
  switch (compositor.name.kind) {
    case K::KWinWayland:
      return Supported{};
    case K::KWinX11:
      return unsupported(say("KWin unter X11 ist kein Wayland-Compositor; Kitty zeichnet nur unter Wayland weich",
                             "KWin on X11 is not a Wayland compositor; Kitty only blurs on Wayland"));
    case K::Mutter:
      return unsupported(say("GNOME Mutter kann Fenster ohne Erweiterungen nicht weichzeichnen",
                             "GNOME Mutter has no native window blur without extensions"));
    case K::Sway:
      return unsupported(say("Sway kann den Hintergrund nicht selbst weichzeichnen (dafür braucht es SwayFX)",
                             "Sway has no native background blur (requires the SwayFX fork)"));
    case K::Xfwm4:
      return unsupported(say("Xfwm4 kann ohne eigenen Compositor wie Picom nicht weichzeichnen",
                             "Xfwm4 has no blur without a standalone compositor such as Picom"));
    // These share one answer because support is unverified, not known to be absent: Partial keeps
    // the feature on offer with a caveat, where Unsupported would rule it out.
    case K::Hyprland:
    case K::Wayfire:
    case K::Niri:
    case K::Labwc:
    case K::CosmicComp:
      return partial(say("für diesen Compositor ist nicht geprüft, ob er die Wayland-Erweiterung zum Weichzeichnen "
                         "unterstützt",
                         "support for the Wayland background-blur extension is not verified for this compositor"));
    // Leaves the switch for the shared return below, which also gives the function a result on
    // every path.
    case K::Other:
    case K::Unknown:
      break;
  }
  return partial(say("der Compositor wurde nicht erkannt", "the compositor is not recognized"));
}

// Tests in the order session type, Kitty version, compositor, and stops at the first obstacle. An
// old Kitty on Wayland is thus told about its version even when the compositor could not blur
// either. The caller has already made sure that an available kitty exists.
FeatureState kitty_blur(const SystemInfo& s) {
  switch (s.session_type) {
    case SessionType::Wayland: {
      const auto* kitty = find_detected_terminal(s.terminals, "kitty");
      // A missing entry and a missing version are treated alike here, since check_blur has already
      // run the preamble for the terminal.
      if (!kitty || !kitty->version) return partial(kitty_version_unknown());
      auto parsed = parse_terminal_version(*kitty->version);
      if (!parsed) return partial(kitty_version_unparsable(*kitty->version));
      // The version bound of the blur is lower than that of the cursor trail. A Kitty 0.35.0
      // passes this test but is refused by check_cursor_trail.
      if (*parsed < ParsedVersion{0, 34, 0})
        return unsupported(say("Weichzeichnen unter Wayland braucht Kitty 0.34.0 oder neuer (gefunden: {}).",
                               "Background blur on Wayland requires Kitty 0.34.0 or newer (detected version: {}).",
                               version_text(*parsed)));
      // Must precede the dereference below. No compositor entry at all gives this text; an entry
      // of kind Other or Unknown gives the closing text of compositor_rule.
      if (!s.compositor)
        return partial(say("Der Wayland-Compositor wurde nicht erkannt, deshalb lässt sich Weichzeichnen nicht prüfen.",
                           "The Wayland compositor could not be detected, so blur support cannot be verified."));
      return compositor_rule(*s.compositor);
    }
    case SessionType::Unknown:
      return partial(say("Der Sitzungstyp konnte nicht ermittelt werden; Kitty unterstützt Weichzeichnen nur unter Wayland.",
                         "The session type could not be determined; Kitty supports blur only on Wayland."));
    case SessionType::X11:
    case SessionType::Tty:
      break;
  }
  // Only X11 and Tty get this far, as the other two cases return. That is why one test is enough
  // to choose between the two names; a new session type added to the break would be shown as TTY.
  return unsupported(say("Kitty unterstützt Hintergrund-Weichzeichnen nur unter Wayland (aktuelle Sitzung ist {}).",
                         "Kitty supports background blur only on Wayland (current session is {}).",
                         s.session_type == SessionType::X11 ? "X11" : "TTY"));
}

// Splits by terminal first: foot and alacritty are refused, ghostty and wezterm get a fixed
// Partial, and only konsole and kitty look further into the snapshot.
FeatureState check_blur(const SystemInfo& s, const Opt& t, const Opt&) {
  if (auto p = terminal_preamble(Preamble::A, s, t)) return *p;
  if (*t == "foot")
    return unsupported(say("Foot unterstützt kein Hintergrund-Weichzeichnen.", "Foot does not support background blur."));
  if (*t == "alacritty")
    return unsupported(
        say("Alacritty kann den Hintergrund nicht selbst weichzeichnen (dafür braucht es Fensterregeln des Compositors).",
            "Alacritty does not support native background blur (requires compositor window-rules)."));
  if (*t == "ghostty")
    return partial(say("Hintergrund-Weichzeichnen in Ghostty hängt vom Wayland-Compositor ab und ist noch experimentell.",
                       "Background blur for Ghostty requires Wayland compositor verification and is currently "
                       "experimental."));
  if (*t == "wezterm")
    return partial(say("Weichzeichnen in WezTerm hängt vom Compositor ab und wird von Zarnwick noch nicht geschrieben.",
                       "WezTerm blur depends on the compositor and is not written by Zarnwick yet."));
  // Konsole is judged by the compositor alone; unlike kitty, neither its version nor the session
  // type is read here.
  if (*t == "konsole") {
    if (!s.compositor)
      return partial(
          say("Der Compositor wurde nicht erkannt, deshalb lässt sich nicht prüfen, ob Konsole weichzeichnen kann.",
              "The compositor could not be detected, so Konsole blur support cannot be verified."));
    return compositor_rule(*s.compositor);
  }
  if (*t == "kitty") return kitty_blur(s);
  return unsupported(say("Terminal „{}“ unterstützt kein Hintergrund-Weichzeichnen.",
                         "Terminal '{}' does not support background blur.", *t));
}

// ---- programs, fonts, shells ---------------------------------------------------------------
template <const char* Program>
FeatureState check_program(const SystemInfo& s, const Opt&, const Opt&) {
  // The chosen terminal and shell play no part. A missing program gives Requires with its name,
  // not Unsupported, because installing it is enough; pick_feature_support later reports that as
  // \"partial\".
  if (is_component_detected(s.optional_programs, Program)) return Supported{};
  return Requires{Program};
}
// Named arrays because a string literal cannot be a template argument, while an array with static
// storage can. Each name makes its own check_program function, whose plain pointer fits into kRows
// without any captured state.
constexpr char kMatugen[] = "matugen";
constexpr char kStarship[] = "starship";
constexpr char kFastfetch[] = "fastfetch";
constexpr char kEza[] = "eza";

// One entry in the font list is enough; whether the selected font is a Nerd Font is not looked at.
FeatureState check_nerd_font(const SystemInfo& s, const Opt&, const Opt&) {
  if (!s.nerd_fonts.empty()) return Supported{};
  return unsupported(say("Auf diesem System wurde keine Nerd Font gefunden. Installiere eine Nerd Font, damit Symbole "
                         "richtig angezeigt werden.",
                         "No Nerd Font detected on the host system. Install a Nerd Font to render symbols properly."));
}

// Any available shell passes, without a list of known ones.
FeatureState check_shell_native(const SystemInfo& s, const Opt&, const Opt& shell) {
  if (auto p = shell_preamble(s, shell)) return *p;
  return Supported{};
}

// Zsh and fish pass. Bash gets a reason of its own, and any other installed shell is refused by
// name.
FeatureState check_transient(const SystemInfo& s, const Opt&, const Opt& shell) {
  if (auto p = shell_preamble(s, shell)) return *p;
  if (*shell == "zsh" || *shell == "fish") return Supported{};
  if (*shell == "bash")
    return unsupported(say("Ein vorübergehender Prompt geht in Bash nicht ohne aufwendige eigene Hooks.",
                           "Transient prompt is not natively supported on Bash without complex custom hooks."));
  return unsupported(say("Shell „{}“ unterstützt keinen vorübergehenden Prompt.",
                         "Shell '{}' does not support transient prompt rendering.", *shell));
}

// Ignores the selected shell: one available shell of the three is enough. With nushell selected
// and bash installed, the answer is still Supported.
FeatureState check_animation(const SystemInfo& s, const Opt&, const Opt&) {
  for (std::string_view shell : {"bash", "zsh", "fish"})
    if (is_component_detected(s.shells, shell)) return Supported{};
  return unsupported(say("Es ist keine passende Shell (Bash, Zsh oder Fish) installiert, aus der die Animation starten kann",
                         "No supported shell (Bash, Zsh or Fish) is installed to start the animation from"));
}

// Gives the table a check for a feature that depends on nothing in the snapshot, so that it is
// evaluated like the other rows.
FeatureState check_always(const SystemInfo&, const Opt&, const Opt&) { return Supported{}; }

// The leading ASCII digits of a piece; nothing without digits or on overflow.
std::optional<std::uint64_t> leading_number(std::string_view piece) {
  // Counts the digits before any parsing, so a suffix is cut off: \"12rc1\" gives 12, while
  // \"rc1\" has no leading digit and gives nothing.
  std::size_t n = 0;
  while (n < piece.size() && piece[n] >= '0' && piece[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + n, value);
  // As the range holds digits only, the error left here is a number beyond 18446744073709551615,
  // the largest 64-bit value. It gives nothing rather than a wrapped number.
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// One line of the built-in catalogue. The views point to string literals, which live as long as
// the program, so rows own nothing; a text built at run time must not be put here.
struct Row {
  // The key by which pick_feature_support finds a result. It has to be unique, since the first
  // match wins, and renaming it makes look-ups by the old name fall back to \"could not be
  // determined\".
  std::string_view id;
  // Both languages are stored because the choice is made by lang_text on each call, not when the
  // table is set up.
  std::string_view german;
  std::string_view english;
  // Handed through unchanged to the catalogue entry and the result; no check reads it.
  std::uint8_t group;
  // Called with the snapshot, the terminal and the shell. Either id may be empty, so a check that
  // needs one must run its preamble first.
  FeatureCheck check;
};

// The order of the rows is the order of the results in capability_catalog and
// terminal_capabilities. Rows are filled by position, so a new field in Row has to be added at the
// same place in all of them. Several rows may share one check, as both matugen features do.
const Row kRows[] = {
    {"colors.custom_palette", "Eigene Farbpalette mit 16 ANSI-Farben und 24-Bit-TrueColor",
     "Custom 16-color ANSI and 24-bit TrueColor palette", 0, check_custom_palette},
    {"colors.material_you", "Dynamische Material-You-Palette aus dem Hintergrundbild",
     "Dynamic Material You palette extracted from wallpaper", 0, check_program<kMatugen>},
    {"colors.dynamic_wallpaper", "Farben passen sich automatisch an, wenn sich das Hintergrundbild ändert",
     "Automatic color adaptation on wallpaper changes", 0, check_program<kMatugen>},
    {"font.custom", "Eigene Schriftart und Schriftgröße", "Custom font family and size selection", 0, check_any_terminal},
    {"font.nerd_font_symbols", "Nerd-Font-Zeichen und Powerline-Symbole", "Nerd Font glyphs and Powerline symbols", 0,
     check_nerd_font},
    {"font.line_height", "Zeilenhöhe des Terminaltexts", "Line height of the terminal text", 0, check_line_height},
    {"font.letter_spacing", "Zusätzlicher Abstand zwischen den Zeichen", "Extra spacing between characters", 0,
     check_letter_spacing},
    {"window.transparency", "Deckkraft und Transparenz des Fensterhintergrunds",
     "Window background opacity and transparency", 1, check_transparency},
    {"window.background_blur", "Weichzeichnen des Hintergrunds hinter transparenten Fenstern durch den Compositor",
     "Compositor-level background blur behind transparent windows", 1, check_blur},
    {"window.padding", "Innenabstand des Fensters um den Terminalinhalt", "Internal window padding around terminal content",
     1, check_padding},
    {"window.background_image", "Hintergrundbild hinter dem Terminaltext", "Native background image behind the terminal text",
     1, check_background_image},
    {"window.background_image_position", "Position des Hintergrundbilds im Fenster",
     "Position of the background image in the window", 1, check_image_position},
    {"window.background_image_scaling", "Glattes Skalieren des Hintergrundbilds und Ränder in Hintergrundfarbe",
     "Smooth scaling of the background image and tinted gaps", 1, check_image_scaling},
    {"window.background_image_flip", "Spiegeln des Hintergrundbilds", "Mirroring of the background image", 1,
     check_image_flip},
    {"window.hide_decorations", "Randloses Fenster ohne Titelleiste", "Borderless window without title bar", 1,
     check_hide_decorations},
    {"cursor.shape", "Form des Cursors (Block, Strich, Unterstrich)", "Cursor shape (Block, Beam, Underline)", 2,
     check_any_terminal},
    {"cursor.blink", "Blinkender Cursor", "Cursor blinking animation", 2, check_any_terminal},
    {"cursor.color", "Eigene Vorder- und Hintergrundfarbe für den Cursor",
     "Independent cursor foreground and background colors", 2, check_any_terminal},
    {"cursor.trail", "Weiche, animierte Cursor-Spur", "Smooth animated cursor trails", 2, check_cursor_trail},
    {"terminal.shaders", "Eigene GLSL-Shader und Nachbearbeitungseffekte im Terminal",
     "Custom GLSL terminal shaders and post-processing effects", 2, check_shaders},
    {"prompt.starship", "Anpassbarer Prompt für alle Shells aus einzelnen Bausteinen",
     "Cross-shell customizable prompt with modular segments", 3, check_program<kStarship>},
    {"prompt.shell_native", "Prompt direkt in der Shell einstellen", "Native shell prompt configuration", 3,
     check_shell_native},
    {"prompt.transient", "Vorübergehender Prompt (frühere Befehlszeilen werden nach dem Absenden verkürzt)",
     "Transient prompt (compact previous command line on submit)", 3, check_transient},
    {"sysinfo.fastfetch", "Übersicht über Hardware und Software des Systems",
     "System hardware and software summary presentation", 4, check_program<kFastfetch>},
    {"tools.eza", "Moderne, farbige Verzeichnislisten mit Symbolen", "Modern colorized directory listings with icons", 5,
     check_program<kEza>},
    {"animation.startup", "Vorbereitete Logo-Animationen beim Start", "Pre-configured startup logo animations", 0,
     check_animation},
    {"logo.ascii_generator", "ASCII-Logo-Generator mit mehreren Schriftstilen",
     "Automated ASCII logo generator with multiple font styles", 0, check_always},
    {"logo.image", "Grafisches Bildlogo im Terminal (Kitty- oder Sixel-Protokoll)",
     "Graphical image logo rendering in the terminal (Kitty/Sixel protocol)", 0, check_logo_image},
};

}  // namespace

// Reads up to three numbers separated by dots and ignores what follows them: \"v0.35.2-1\" splits
// into \"0\", \"35\" and \"2-1\" and gives 0.35.2. Only the first number is required, so
// \"20240203-110809\" gives 20240203.0.0, while a text with a name in front, such as \"kitty
// 0.35\", gives nothing.
std::optional<ParsedVersion> parse_terminal_version(std::string_view text) {
  std::string_view rest = lib::trim_unicode(text);
  // Only a single v or V is dropped, and only after trimming, since white space in front would
  // otherwise hide it.
  if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  std::optional<std::string_view> pieces[3];
  for (auto& piece : pieces) {
    const std::size_t dot = rest.find('.');
    // Without a dot, npos as the length takes all that is left. The piece has to be stored before
    // the break, or the last number would be lost.
    piece = rest.substr(0, dot);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  // Pieces the loop did not reach are still empty and give no number, the same as a piece without
  // leading digits.
  auto number = [](const std::optional<std::string_view>& piece) {
    return piece ? leading_number(*piece) : std::nullopt;
  };
  auto major = number(pieces[0]);
  if (!major) return std::nullopt;
  // A missing or unreadable minor or patch counts as 0, so \"0.37\" and \"0.37.x\" both become
  // 0.37.0 and satisfy a bound of exactly that version.
  return ParsedVersion{*major, number(pieces[1]).value_or(0), number(pieces[2]).value_or(0)};
}

// Compares byte by byte after folding each side. The length test comes first because the loop uses
// the positions of a to index b; two empty texts are equal.
bool ascii_equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  return true;
}

// Entries that are listed but not available are passed over, and the search goes on behind them,
// so a later available entry with the same id still counts.
bool is_component_detected(const std::vector<system::DetectedComponent>& components, std::string_view id) {
  for (const auto& c : components)
    if (c.available && ascii_equal_folded(c.id, id)) return true;
  return false;
}

namespace {
// Unlike is_component_detected this ignores availability, so callers that care must test it on the
// result. The pointer leads into the given vector and is valid only while that vector lives and is
// not changed; no match gives nullptr.
const system::DetectedComponent* find_detected(const std::vector<system::DetectedComponent>& components,
                                               std::string_view id) {
  for (const auto& c : components)
    if (ascii_equal_folded(c.id, id)) return &c;
  return nullptr;
}
}  // namespace

// Named entry point over find_detected for the terminal list. The caller passes the right list
// itself, here snapshot.terminals.
const system::DetectedComponent* find_detected_terminal(const std::vector<system::DetectedComponent>& components,
                                                        std::string_view id) {
  return find_detected(components, id);
}

// The same look-up for a list of programs, with the same rules for availability and for how long
// the pointer stays valid.
const system::DetectedComponent* find_detected_program(const std::vector<system::DetectedComponent>& components,
                                                       std::string_view id) {
  return find_detected(components, id);
}

// Hands out an owned copy of the rows that a caller may filter or extend before passing it to
// evaluate_capabilities. The descriptions are put in their language at this moment, whereas the
// reasons are worded only when the checks run.
std::vector<CatalogEntry> capability_catalog() {
  std::vector<CatalogEntry> out;
  out.reserve(std::size(kRows));
  for (const Row& row : kRows)
    out.push_back(CatalogEntry{std::string(row.id), lib::lang_text(row.german, row.english), row.check, row.group});
  return out;
}

// Chooses the pair of ids that all checks of one evaluation share. An explicit selection is taken
// as it is, even if not installed, so that the preambles can report it by name. An id stays empty
// when nothing suitable was found.
std::pair<Opt, Opt> checked_components(const SystemInfo& snapshot, const CapabilitySelection& selection) {
  Opt terminal = selection.terminal;
  if (!terminal)
    for (const auto& t : snapshot.terminals)
      if (t.available) {
        // The first available terminal in the order of the snapshot wins, so that order matters
        // when nothing is selected.
        terminal = t.id;
        break;
      }
  Opt shell = selection.shell;
  // The active shell goes before the list, but only if available. With an unavailable active fish
  // and an available zsh in the list, the loop below picks zsh.
  if (!shell && snapshot.active_shell && snapshot.active_shell->available) shell = snapshot.active_shell->id;
  if (!shell)
    for (const auto& s : snapshot.shells)
      if (s.available) {
        shell = s.id;
        break;
      }
  return {std::move(terminal), std::move(shell)};
}

std::vector<FeatureSupport> evaluate_capabilities(const std::vector<CatalogEntry>& catalog, const SystemInfo& snapshot,
                                                  const CapabilitySelection& selection) {
  // Settled once before the loop, so all entries are judged for the same terminal and shell.
  const auto [terminal, shell] = checked_components(snapshot, selection);
  std::vector<FeatureSupport> out;
  out.reserve(catalog.size());
  // Keeps the order of the catalogue and gives one result per entry. The entry's check is called
  // without a test, so each entry must carry a callable one.
  for (const auto& entry : catalog)
    out.push_back(FeatureSupport{entry.check(snapshot, terminal, shell), entry.id, entry.description, entry.group});
  return out;
}

// The catalogue's rows evaluated as they stand: an apply asks this for every component it
// plans, and a catalogue copied first only to be copied again costs as much as the checks.
std::vector<FeatureSupport> terminal_capabilities(const SystemInfo& snapshot, const CapabilitySelection& selection) {
  const auto [terminal, shell] = checked_components(snapshot, selection);
  std::vector<FeatureSupport> out;
  out.reserve(std::size(kRows));
  // Gives the same results in the same order as evaluating a fresh capability_catalog. The two
  // paths build FeatureSupport separately, so a change to its fields has to be made in both.
  for (const Row& row : kRows)
    out.push_back(FeatureSupport{row.check(snapshot, terminal, shell), std::string(row.id),
                                 lib::lang_text(row.german, row.english), row.group});
  return out;
}

// Turns the state of the first entry with this id into a status word and a reason. Only
// \"supported\" comes without a reason. Requires is reported as \"partial\" and names the program,
// so callers deal with three words instead of four states.
CapabilityStatus pick_feature_support(const std::vector<FeatureSupport>& list, std::string_view feature_id) {
  for (const auto& f : list) {
    if (f.id != feature_id) continue;
    return std::visit(
        [](const auto& state) -> CapabilityStatus {
          using T = std::decay_t<decltype(state)>;
          // Chosen at compile time for each alternative, so each branch may read members that only
          // its own type has. The last branch takes what is left and needs a program member; a new
          // alternative without one will not compile.
          if constexpr (std::is_same_v<T, Supported>) return {"supported", std::nullopt};
          else if constexpr (std::is_same_v<T, Unsupported>) return {"unsupported", state.reason};
          else if constexpr (std::is_same_v<T, Partial>) return {"partial", state.reason};
          else return {"partial", fmt::format("Benötigt zusätzlich: {}", state.program)};
        },
        f.state);
  }
  // Reached when the id is not in the list, an empty list included. It reports \"partial\", since
  // an unanswered question is no proof that the feature is missing.
  return {"partial", lib::lang_text("Fähigkeit nicht ermittelbar", "Capability could not be determined")};
}

// Fills the report through the table of report_members, which pairs a pointer to a report field
// with a feature id. A further field therefore needs an entry there and no change here; an id
// absent from the list leaves that field marked as undetermined.
TerminalCapabilityReport build_capability_report(std::string terminal_id, const std::vector<FeatureSupport>& list) {
  TerminalCapabilityReport report;
  report.terminal_id = std::move(terminal_id);
  for (const auto& m : report_members()) report.*(m.field) = pick_feature_support(list, m.feature_id);
  return report;
}

// With an empty list each look-up ends in the fallback of pick_feature_support, so the listed
// fields all read \"partial\" with the same reason. This keeps one place that defines what
// undetermined looks like.
TerminalCapabilityReport undetermined_capability_report(std::string terminal_id) {
  return build_capability_report(std::move(terminal_id), {});
}

}  // namespace zarnwick::adapters::capabilities
