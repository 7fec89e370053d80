/*
 * Checks how a probed system and a selected terminal and shell turn into a state for a catalogue
 * feature: supported, partial, unsupported or requiring a program. Tests build a SystemInfo by
 * hand with comp(), run it through state_of(), which evaluates the catalogue and picks one
 * feature, and hand the result to expect_state(), which compares the reason text word for word.
 * The wording depends on the language in force, so a LanguageGuard is created before the
 * evaluation wherever a reason is compared. The last tests cover the flattened report and the
 * version parser on their own.
 */
#include "adapters/capabilities/capabilities.hpp"

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"

#include "lib/app_error.hpp"

namespace zarnwick::adapters::capabilities {
namespace {

using system::CompositorInfo;
using system::CompositorKind;
using system::DetectedComponent;
using system::SessionType;
using system::SystemInfo;
using K = CompositorKind::Kind;

using LanguageGuard = test::LanguageScope;

// The name is read back from c.id because id has already been moved from at that point. A version
// left out stays nullopt, which the rules treat as installed with an unknown version, not as
// missing.
DetectedComponent comp(std::string id, bool available = true, std::optional<std::string> version = std::nullopt) {
  DetectedComponent c;
  c.id = std::move(id);
  c.name = c.id;
  c.available = available;
  c.version = std::move(version);
  return c;
}

// Every terminal the matrix names, plus one it does not, all available.
SystemInfo all_terminals() {
  SystemInfo s;
  // Only kitty gets a version. The loop variable is a plain char pointer, so the std::string
  // around "kitty" makes the comparison one of text and not of addresses.
  for (const char* id : {"kitty", "konsole", "alacritty", "ghostty", "terminator", "wezterm", "foot", "gnome-terminal",
                         "xfce4-terminal", "rxvt"})
    s.terminals.push_back(comp(id, true, id == std::string("kitty") ? std::optional<std::string>("0.40.0") : std::nullopt));
  // Order matters here: bash comes first, so it is the shell used when a selection names none.
  s.shells = {comp("bash"), comp("zsh"), comp("fish")};
  // The session is Wayland, but no compositor is set, so blur results that need a known compositor
  // cannot come out as supported with this fixture.
  s.session_type = SessionType::Wayland;
  return s;
}

// Evaluates the whole catalogue for one selection and searches the result by exact feature id.
// Leaving out the shell passes nullopt, which leaves the choice to the defaulting rules.
FeatureState state_of(const SystemInfo& s, std::optional<std::string> terminal, std::string_view feature,
                      std::optional<std::string> shell = std::nullopt) {
  for (auto& f : terminal_capabilities(s, {std::move(terminal), std::move(shell)}))
    if (f.id == feature) return f.state;
  // A mistyped feature id records a failure but does not stop the test. The Supported returned
  // after it is only a filler value, so a row expecting "S" still fails through this line.
  ADD_FAILURE() << "no feature " << feature;
  return Supported{};
}

// "S" for supported, else the expected reason text (unsupported unless "P:" leads it).
void expect_state(const FeatureState& got, std::string_view expected) {
  // Understands three of the four states. A Requires result fails whichever branch is taken, so
  // tests that expect one compare the FeatureState directly or read it with std::get.
  if (expected == "S") {
    EXPECT_TRUE(std::holds_alternative<Supported>(got));
  } else if (expected.starts_with("P:")) {
    // ASSERT leaves this helper when the state is of another kind, which keeps the std::get below
    // from throwing. It does not end the calling test, so later rows of a table still run.
    ASSERT_TRUE(std::holds_alternative<Partial>(got));
    // Dropping two characters removes the "P:" marker, so "P:Could not parse" is compared as
    // "Could not parse".
    EXPECT_EQ(std::get<Partial>(got).reason, expected.substr(2));
  } else {
    ASSERT_TRUE(std::holds_alternative<Unsupported>(got)) << expected;
    EXPECT_EQ(std::get<Unsupported>(got).reason, expected);
  }
}

TEST(CapabilityCatalog, TwentyEightFeaturesInOrderWithGroupsAndLanguage) {
  // True selects English and false German.
  LanguageGuard en(true);
  auto catalog = capability_catalog();
  // The size is asserted before the fixed indexes are read, so a shorter catalogue ends the test
  // here and is not read past its end. Inserting or moving a feature shifts the positions 3, 8, 20
  // and 24 used below.
  ASSERT_EQ(catalog.size(), 28u);
  EXPECT_EQ(catalog.front().id, "colors.custom_palette");
  EXPECT_EQ(catalog[8].id, "window.background_blur");
  EXPECT_EQ(catalog[8].group, 1);
  EXPECT_EQ(catalog[20].id, "prompt.starship");
  EXPECT_EQ(catalog[24].group, 5);
  EXPECT_EQ(catalog.back().id, "logo.image");
  EXPECT_EQ(catalog[3].description, "Custom font family and size selection");
  LanguageGuard de(false);
  // The catalogue is fetched again instead of reusing the variable above, because the description
  // is expected in the language in force when the catalogue is built.
  EXPECT_EQ(capability_catalog()[3].description, "Eigene Schriftart und Schriftgröße");
  // The list every component is planned with is the catalogue evaluated, in either language.
  for (const bool english : {true, false}) {
    LanguageGuard lang(english);
    // The selections cover nothing chosen, a terminal and shell that are both present, a terminal
    // without a rule of its own in the matrix, and the shell "nu", which the fixture does not
    // list. Both ways of evaluating must agree on the failing selections too.
    for (const auto& selection : {CapabilitySelection{}, CapabilitySelection{"foot", "fish"},
                                  CapabilitySelection{"rxvt", std::nullopt}, CapabilitySelection{"kitty", "nu"}})
      EXPECT_EQ(terminal_capabilities(all_terminals(), selection),
                evaluate_capabilities(capability_catalog(), all_terminals(), selection))
          << english << " " << selection.terminal.value_or("-");
  }
}

// One row of the terminal matrix. The expected text follows the notation of expect_state(), so a
// leading "P:" marks a partial state here as well.
struct MatrixCase {
  const char* feature;
  const char* terminal;
  const char* expected;  // "S" or the English reason
};

// Kitty's cursor trail and the blur of Kitty and Konsole are left out of the table, since they
// also depend on version, session or compositor and have tests of their own.
TEST(CapabilityCatalog, TerminalMatrix) {
  LanguageGuard en(true);
  const SystemInfo s = all_terminals();
  // Reasons are matched to the last character, and some end without a full stop, such as
  // Alacritty's on background images. The unknown "rxvt" is refused where a feature has rules per
  // terminal, yet it gets "S" for font.custom and cursor.color, which need only an available
  // terminal.
  const MatrixCase cases[] = {
      {"colors.custom_palette", "gnome-terminal", "S"},
      {"colors.custom_palette", "rxvt", "Terminal 'rxvt' is not currently recognized for custom palette configuration."},
      {"font.line_height", "kitty", "S"},
      {"font.line_height", "terminator", "Terminator has no configurable line height."},
      {"font.line_height", "foot", "Foot only knows an absolute line height, not a percentage."},
      {"font.line_height", "xfce4-terminal",
       "Terminal 'xfce4-terminal' cannot change the line height through its configuration."},
      {"font.letter_spacing", "foot", "S"},
      {"font.letter_spacing", "konsole", "KDE Konsole has no configurable letter spacing in its profile."},
      {"font.letter_spacing", "terminator", "Terminator has no configurable letter spacing."},
      {"font.letter_spacing", "rxvt", "Terminal 'rxvt' cannot change the letter spacing through its configuration."},
      {"window.transparency", "xfce4-terminal", "S"},
      {"window.transparency", "rxvt", "Terminal 'rxvt' does not support transparency configuration."},
      {"window.padding", "foot", "S"},
      {"window.padding", "konsole", "KDE Konsole does not support internal window padding configuration."},
      {"window.padding", "terminator", "Terminal 'terminator' does not support internal window padding."},
      {"window.background_image", "konsole", "S"},
      {"window.background_image", "alacritty", "Alacritty does not support native background images"},
      {"window.background_image", "terminator", "Terminator does not support native background images"},
      {"window.background_image", "wezterm", "Terminal 'wezterm' does not support native background images."},
      {"window.hide_decorations", "terminator", "S"},
      {"window.hide_decorations", "konsole",
       "KDE Konsole controls window decorations through KWin window rules, not through the profile"},
      {"window.hide_decorations", "gnome-terminal",
       "Terminal 'gnome-terminal' cannot hide the window decorations through its configuration."},
      {"terminal.shaders", "kitty",
       "Zarnwick does not integrate custom Kitty shaders yet (support, suitability and license must be checked first)."},
      {"terminal.shaders", "foot", "Custom terminal shaders are specific to Kitty and not supported by 'foot'."},
      {"logo.image", "wezterm", "S"},
      {"logo.image", "alacritty", "Alacritty does not support graphical image logos in the terminal."},
      {"logo.image", "foot", "Terminal 'foot' does not support graphical image logos."},
      {"font.custom", "rxvt", "S"},
      {"cursor.color", "rxvt", "S"},
      {"window.background_image_position", "ghostty", "S"},
      {"window.background_image_position", "kitty", "The image position cannot be set in 'kitty'."},
      {"window.background_image_position", "foot", "Terminal 'foot' does not support native background images."},
      {"window.background_image_scaling", "kitty", "S"},
      {"window.background_image_scaling", "konsole",
       "Smooth scaling and background-colored edges cannot be set in 'konsole'."},
      {"window.background_image_flip", "konsole", "S"},
      {"window.background_image_flip", "ghostty", "Mirroring the image cannot be set in 'ghostty'."},
      {"cursor.trail", "alacritty", "Alacritty does not support animated cursor trails."},
      {"cursor.trail", "ghostty", "Ghostty cursor trail shaders are not configured by Zarnwick."},
      {"cursor.trail", "konsole", "KDE Konsole does not support animated cursor trails."},
      {"cursor.trail", "foot", "Terminal 'foot' does not support animated cursor trails."},
      {"window.background_blur", "foot", "Foot does not support background blur."},
      {"window.background_blur", "alacritty",
       "Alacritty does not support native background blur (requires compositor window-rules)."},
      {"window.background_blur", "ghostty",
       "P:Background blur for Ghostty requires Wayland compositor verification and is currently experimental."},
      {"window.background_blur", "wezterm",
       "P:WezTerm blur depends on the compositor and is not written by Zarnwick yet."},
      {"window.background_blur", "rxvt", "Terminal 'rxvt' does not support background blur."},
  };
  for (const auto& c : cases) {
    // A failure is reported at a line inside expect_state(), which all rows share, so the trace is
    // what tells which feature and terminal broke.
    SCOPED_TRACE(std::string(c.feature) + " / " + c.terminal);
    expect_state(state_of(s, c.terminal, c.feature), c.expected);
  }
}

// Names put into a reason stay as they are, braces and all, in both languages; a reason holding
// two names (a translated label and the terminal) takes each in its place.
TEST(CapabilityCatalog, ReasonsTakeNamesVerbatim) {
  // The two added ids look like format placeholders. If a finished reason were run through
  // formatting a second time, "{0}" or "{}" would be replaced or rejected, and the name would no
  // longer appear as given.
  SystemInfo s = all_terminals();
  s.terminals.push_back(comp("rx{}vt", true));
  s.terminals.push_back(comp("{0}", true));
  // The language is part of the row because the German sentences use other quotation marks and
  // another word order. "S" is a marker and not a text, so it reads the same in German rows.
  const struct {
    bool english;
    const char* terminal;
    const char* feature;
    const char* expected;
  } cases[] = {
      {true, "rx{}vt", "window.transparency", "Terminal 'rx{}vt' does not support transparency configuration."},
      {false, "rx{}vt", "window.transparency", "Terminal „rx{}vt“ unterstützt keine einstellbare Transparenz."},
      {true, "{0}", "font.line_height", "Terminal '{0}' cannot change the line height through its configuration."},
      {true, "kitty", "window.background_image_position", "The image position cannot be set in 'kitty'."},
      {false, "kitty", "window.background_image_position", "Die Bildposition lässt sich in „kitty“ nicht einstellen."},
      {false, "konsole", "window.background_image_flip", "S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " / " + c.terminal);
    // Must come before state_of(), which is where the reason gets its wording.
    LanguageGuard language(c.english);
    expect_state(state_of(s, c.terminal, c.feature), c.expected);
  }
}

// The expected sentence proves both halves. An exact availability check would report 'KITTY' as
// not installed, and a matrix that folded case would return supported, as it does for "kitty" with
// this feature.
TEST(CapabilityCatalog, MatrixComparesIdsExactlyWhileAvailabilityFoldsCase) {
  LanguageGuard en(true);
  // "KITTY" is found available (folded), but the matrix knows only "kitty".
  expect_state(state_of(all_terminals(), "KITTY", "font.line_height"),
               "Terminal 'KITTY' cannot change the line height through its configuration.");
}

TEST(CapabilityCatalog, PreamblesInBothLanguages) {
  // One fixture serves both failures: kitty is listed but unavailable, so selecting nothing finds
  // no usable terminal, while naming "kitty" reaches the check for an installed one.
  SystemInfo none;
  none.terminals = {comp("kitty", false)};
  struct Case {
    bool english;
    std::optional<std::string> terminal;
    const char* feature;
    const char* expected;
  };
  // Features differ in the wording of the same refusal. Without a terminal, cursor.shape adds "on
  // the system" and logo.image does not; with an unavailable one, window.padding says "installed
  // or available" and the image flip only "installed". Merging the sentences would break these
  // rows.
  const Case cases[] = {
      {true, std::nullopt, "cursor.shape", "No terminal selected or detected on the system."},
      {true, std::nullopt, "logo.image", "No terminal selected or detected."},
      {false, std::nullopt, "cursor.shape", "Kein Terminal ausgewählt oder auf dem System erkannt."},
      {false, std::nullopt, "font.line_height", "Kein Terminal ausgewählt oder erkannt."},
      {true, "kitty", "window.padding", "Terminal 'kitty' is not installed or available on this system."},
      {true, "kitty", "window.background_image_flip", "Terminal 'kitty' is not installed on this system."},
      {false, "kitty", "window.background_blur",
       "Terminal „kitty“ ist auf diesem System nicht installiert oder nicht verfügbar."},
      {false, "kitty", "window.hide_decorations", "Terminal „kitty“ ist auf diesem System nicht installiert."},
  };
  for (const auto& c : cases) {
    LanguageGuard lang(c.english);
    SCOPED_TRACE(c.expected);
    expect_state(state_of(none, c.terminal, c.feature), c.expected);
  }
  // Program features and the ASCII generator do not depend on the terminal.
  LanguageGuard en(true);
  // The fixture has no optional programs, so eza comes back as Requires with the program's name,
  // not as unsupported. Here std::get doubles as the check, since it throws on any other state.
  expect_state(state_of(none, std::nullopt, "logo.ascii_generator"), "S");
  EXPECT_EQ(std::get<Requires>(state_of(none, std::nullopt, "tools.eza")).program, "eza");
}

TEST(CapabilityCatalog, TerminalDefaultsToFirstAvailable) {
  LanguageGuard en(true);
  SystemInfo s;
  // The unavailable kitty stands first on purpose. Taking simply the first entry would give a
  // reason about kitty not being installed, while skipping it gives Foot's own line height reason.
  s.terminals = {comp("kitty", false), comp("foot")};
  expect_state(state_of(s, std::nullopt, "font.line_height"), "Foot only knows an absolute line height, not a percentage.");
}

// A row for Kitty's version check. An empty version means that Kitty was found but its version was
// not, and installed becomes the available flag of the component.
struct VersionCase {
  bool english;
  std::optional<std::string> version;
  bool installed;
  const char* expected;
};

TEST(CapabilityCatalog, KittyCursorTrailVersions) {
  // The limit is inclusive: 0.37 counts as 0.37.0 and passes, 0.36.9 does not. A leading v in
  // either case and surrounding spaces are accepted. An old version is unsupported, but a missing
  // or unreadable one is only partial, because nothing proves that the trail is lacking. Reasons
  // quote the version text.
  const VersionCase cases[] = {
      {true, "v0.37.0", true, "S"},
      {true, "0.37", true, "S"},
      {true, " V0.38.1 ", true, "S"},
      {true, "0.36.9", true, "Cursor trail requires Kitty 0.37.0 or newer (detected version: 0.36.9)."},
      {false, "0.36.9", true, "Die Cursor-Spur braucht Kitty 0.37.0 oder neuer (gefunden: 0.36.9)."},
      {true, "0.26.5", true, "Cursor trail requires Kitty 0.37.0 or newer (detected version: 0.26.5)."},
      {true, "kitty 0.40.0", true, "P:Could not parse Kitty version string 'kitty 0.40.0'."},
      {false, "kitty 0.40.0", true, "P:Die Kitty-Version „kitty 0.40.0“ ließ sich nicht lesen."},
      {true, std::nullopt, true, "P:Kitty is installed but its version could not be determined."},
      {false, std::nullopt, true, "P:Kitty ist installiert, aber die Version ließ sich nicht ermitteln."},
  };
  for (const auto& c : cases) {
    LanguageGuard lang(c.english);
    SCOPED_TRACE(c.expected);
    SystemInfo s;
    s.terminals = {comp("kitty", c.installed, c.version)};
    expect_state(state_of(s, "kitty", "cursor.trail"), c.expected);
  }
}

TEST(CapabilityCatalog, KittyRuleFindsKittyWhateverItsCase) {
  LanguageGuard en(true);
  // Selected and found available under another case: the trail rule looks kitty up itself.
  SystemInfo s;
  // The listed id is "Kitty" and the selected one "kitty". An exact lookup inside the rule would
  // miss this entry and with it the version 0.40.0 that makes the trail supported.
  s.terminals = {comp("Kitty", true, "0.40.0")};
  expect_state(state_of(s, "kitty", "cursor.trail"), "S");
}

// Sets the name only, using the text that belongs to the kind; the other members keep their
// defaults.
CompositorInfo compositor(K kind) {
  CompositorInfo c;
  c.name = CompositorKind::of(kind);
  return c;
}

TEST(CapabilityCatalog, BlurRules) {
  struct Case {
    bool english;
    const char* terminal;
    SessionType session;
    std::optional<std::string> kitty_version;
    // Empty means that no compositor was detected, which is not the same as K::Unknown. The first
    // leaves blur unverified for lack of detection, the second reports a compositor that is not
    // recognized.
    std::optional<K> comp;
    const char* expected;
  };
  // For Kitty the session outranks the rest: X11 and TTY are refused even with version 0.40.0. On
  // Wayland the version must reach 0.34.0, so 0.33.9 fails under KWin, while 0.34.0 passes and the
  // compositor then decides. Konsole needs no version, and its result depends on the compositor
  // alone in these rows.
  const Case cases[] = {
      {true, "kitty", SessionType::X11, "0.40.0", std::nullopt,
       "Kitty supports background blur only on Wayland (current session is X11)."},
      {false, "kitty", SessionType::Tty, "0.40.0", std::nullopt,
       "Kitty unterstützt Hintergrund-Weichzeichnen nur unter Wayland (aktuelle Sitzung ist TTY)."},
      {true, "kitty", SessionType::Unknown, "0.40.0", std::nullopt,
       "P:The session type could not be determined; Kitty supports blur only on Wayland."},
      {true, "kitty", SessionType::Wayland, "0.33.9", K::KWinWayland,
       "Background blur on Wayland requires Kitty 0.34.0 or newer (detected version: 0.33.9)."},
      {true, "kitty", SessionType::Wayland, "0.34.0", std::nullopt,
       "P:The Wayland compositor could not be detected, so blur support cannot be verified."},
      {true, "kitty", SessionType::Wayland, "0.35.0", std::nullopt,
       "P:The Wayland compositor could not be detected, so blur support cannot be verified."},
      {true, "kitty", SessionType::Wayland, std::nullopt, K::KWinWayland,
       "P:Kitty is installed but its version could not be determined."},
      {true, "kitty", SessionType::Wayland, "x", K::KWinWayland, "P:Could not parse Kitty version string 'x'."},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::KWinWayland, "S"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Hyprland,
       "P:support for the Wayland background-blur extension is not verified for this compositor"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Other, "P:the compositor is not recognized"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Unknown, "P:the compositor is not recognized"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Mutter, "GNOME Mutter has no native window blur without extensions"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Sway, "Sway has no native background blur (requires the SwayFX fork)"},
      {true, "kitty", SessionType::Wayland, "0.35.0", K::Xfwm4,
       "Xfwm4 has no blur without a standalone compositor such as Picom"},
      {true, "konsole", SessionType::X11, std::nullopt, K::KWinX11,
       "KWin on X11 is not a Wayland compositor; Kitty only blurs on Wayland"},
      {false, "konsole", SessionType::X11, std::nullopt, K::KWinX11,
       "KWin unter X11 ist kein Wayland-Compositor; Kitty zeichnet nur unter Wayland weich"},
      {true, "konsole", SessionType::Wayland, std::nullopt, K::KWinWayland, "S"},
      {true, "konsole", SessionType::Wayland, std::nullopt, std::nullopt,
       "P:The compositor could not be detected, so Konsole blur support cannot be verified."},
  };
  for (const auto& c : cases) {
    LanguageGuard lang(c.english);
    SCOPED_TRACE(std::string(c.terminal) + ": " + c.expected);
    SystemInfo s;
    // Both terminals are present in each round, so the selected terminal decides which rule
    // applies. Konsole has no version, which must not affect its result.
    s.terminals = {comp("kitty", true, c.kitty_version), comp("konsole")};
    s.session_type = c.session;
    // Left unset when the row has no kind, since assigning even a default compositor would count
    // as detected.
    if (c.comp) s.compositor = compositor(*c.comp);
    expect_state(state_of(s, c.terminal, "window.background_blur"), c.expected);
  }
}

TEST(CapabilityCatalog, ProgramsFontsShellsAndAnimation) {
  LanguageGuard en(true);
  SystemInfo s;
  // Matugen is listed but unavailable and must count as missing. "FastFetch" is found for
  // sysinfo.fastfetch, so program ids are compared without regard to case.
  s.optional_programs = {comp("starship"), comp("matugen", false), comp("FastFetch")};
  s.shells = {comp("bash"), comp("zsh", false), comp("fish"), comp("nu")};
  // These features are evaluated with no terminal in the system at all. Whole states are compared
  // because expect_state() has no branch for Requires.
  EXPECT_EQ(state_of(s, std::nullopt, "prompt.starship"), FeatureState{Supported{}});
  EXPECT_EQ(state_of(s, std::nullopt, "colors.material_you"), FeatureState{Requires{"matugen"}});
  EXPECT_EQ(state_of(s, std::nullopt, "colors.dynamic_wallpaper"), FeatureState{Requires{"matugen"}});
  EXPECT_EQ(state_of(s, std::nullopt, "sysinfo.fastfetch"), FeatureState{Supported{}});
  expect_state(state_of(s, std::nullopt, "font.nerd_font_symbols"),
               "No Nerd Font detected on the host system. Install a Nerd Font to render symbols properly.");
  // A single entry in the font list is enough to turn the unsupported result above into a
  // supported one.
  s.nerd_fonts = {"JetBrainsMono Nerd Font"};
  expect_state(state_of(s, std::nullopt, "font.nerd_font_symbols"), "S");

  struct ShellCase {
    std::optional<std::string> shell;
    const char* feature;
    const char* expected;
  };
  // Zsh is listed but unavailable, so it is refused before any question of transient prompts. Nu
  // is available without being supported there: it fails for prompt.transient and still passes for
  // prompt.shell_native.
  const ShellCase cases[] = {
      {"fish", "prompt.transient", "S"},
      {"bash", "prompt.transient", "Transient prompt is not natively supported on Bash without complex custom hooks."},
      {"nu", "prompt.transient", "Shell 'nu' does not support transient prompt rendering."},
      {"zsh", "prompt.transient", "Shell 'zsh' is not installed or available on this system."},
      {"nu", "prompt.shell_native", "S"},
      {std::nullopt, "prompt.transient",  // defaults to the first available shell: bash
       "Transient prompt is not natively supported on Bash without complex custom hooks."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    expect_state(state_of(s, std::nullopt, c.feature, c.shell), c.expected);
  }
  // An available active shell wins over the list; an unavailable one does not.
  s.active_shell = comp("fish");
  // Without the active shell the default would be bash, first in the list, and the result
  // unsupported. Fish winning here and losing again once it is marked unavailable shows that
  // availability is checked before the preference.
  expect_state(state_of(s, std::nullopt, "prompt.transient"), "S");
  s.active_shell = comp("fish", false);
  expect_state(state_of(s, std::nullopt, "prompt.transient"),
               "Transient prompt is not natively supported on Bash without complex custom hooks.");

  SystemInfo no_shell;
  expect_state(state_of(no_shell, std::nullopt, "prompt.shell_native"), "No shell selected or detected on the system.");
  // The startup animation is judged by the installed shells. With an empty list it is unsupported,
  // and fish alone is enough below.
  expect_state(state_of(no_shell, std::nullopt, "animation.startup"),
               "No supported shell (Bash, Zsh or Fish) is installed to start the animation from");
  no_shell.shells = {comp("fish")};
  expect_state(state_of(no_shell, std::nullopt, "animation.startup"), "S");
}

TEST(CapabilityCatalog, PickAndReport) {
  SystemInfo s;
  s.terminals = {comp("foot")};
  for (bool english : {false, true}) {
    LanguageGuard lang(english);
    // Built inside the loop, after the guard, so that the reasons carry the language of this
    // round. The system lists no programs, which leaves starship as a requirement.
    auto list = terminal_capabilities(s, {"foot", std::nullopt});
    // The requirement text is German in both languages.
    EXPECT_EQ(pick_feature_support(list, "prompt.starship"),
              (CapabilityStatus{"partial", std::string("Benötigt zusätzlich: starship")}));
    // Feature ids are matched exactly here, unlike program names. An id that is not in the list
    // yields a partial status with a general reason instead of an error.
    EXPECT_EQ(pick_feature_support(list, "PROMPT.STARSHIP"),
              (CapabilityStatus{"partial", lib::lang_text("Fähigkeit nicht ermittelbar", "Capability could not be determined")}));
    auto report = build_capability_report("foot", list);
    EXPECT_EQ(report.terminal_id, "foot");
    // A supported feature has no reason at all, not an empty string, and the JSON output depends
    // on that difference.
    EXPECT_EQ(report.font_custom, (CapabilityStatus{"supported", std::nullopt}));
    EXPECT_EQ(report.background_image_position.status, "unsupported");
    EXPECT_EQ(report.background_image_position.reason,
              lib::lang_text("Terminal „foot“ unterstützt keine nativen Hintergrundbilder.",
                             "Terminal 'foot' does not support native background images."));
  }
  // Asserted first so that index 5 below is known to exist. Members pair a report name with a
  // feature id, and the two can differ, as fastfetch_support and sysinfo.fastfetch do.
  ASSERT_EQ(report_members().size(), 19u);
  EXPECT_EQ(report_members()[5].member, "fastfetch_support");
  EXPECT_EQ(report_members()[5].feature_id, "sysinfo.fastfetch");
}

TEST(CapabilityCatalog, VersionParsing) {
  struct Case {
    const char* text;
    // Empty means that the text cannot be read as a version. Zeros alone do not say so, because
    // missing parts are filled with 0.
    std::optional<ParsedVersion> expected;
  };
  // Only the first part is mandatory. "V2.x.7" gives 2, 0, 7: an unreadable middle part becomes 0
  // and the next is still read. A suffix such as "+git" and a fourth part are ignored. A number
  // too large for its type becomes 0 in the second part but rejects the whole text in the first,
  // and just one leading v is allowed.
  const Case cases[] = {
      {"0.37.0", ParsedVersion{0, 37, 0}},
      {"v1", ParsedVersion{1, 0, 0}},
      {"V2.x.7", ParsedVersion{2, 0, 7}},
      {"0.26.5+git", ParsedVersion{0, 26, 5}},
      {"1.2.3.4", ParsedVersion{1, 2, 3}},
      {"1.99999999999999999999999", ParsedVersion{1, 0, 0}},
      {"vv1.0", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999999.1", std::nullopt},
      {"kitty 0.26.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_terminal_version(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zarnwick::adapters::capabilities
