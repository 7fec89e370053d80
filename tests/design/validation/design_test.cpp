/*
 * Checks which findings `validate_design` returns for a whole design, in which order and with
 * which German and English text. Tests start from `valid_design`, break some fields and compare
 * either complete findings or just their paths. `design_findings` runs the check once per language
 * through the shared `findings` helper. Tests about severity call `validate_design` directly,
 * because they need the issues themselves.
 */
#include "design/validation/design.hpp"

#include <gtest/gtest.h>

#include "design/validation/findings.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::design::validation {
namespace {

using document::DesignModel;
using document::TerminalAssignment;
using test::Finding;
using test::findings;

// A new design has a blank palette name, which is itself a finding. Naming the palette brings the
// list down to zero, so findings in a test come from its own changes.
DesignModel valid_design() {
  DesignModel d = document::new_empty_design("draft", "Entwurf");
  d.global.palette.name = "Slate";
  return d;
}

// Warnings are included, so an empty result means neither errors nor warnings.
std::vector<Finding> design_findings(const DesignModel& d) {
  return findings([&] { return validate_design(d); });
}

// Keeps order and repeats, so a comparison also covers the walk order and how often a path is
// reported.
std::vector<std::string> paths(const std::vector<Finding>& f) {
  std::vector<std::string> out;
  for (const auto& x : f) out.push_back(x.field);
  return out;
}

// With no overrides set, such an assignment can be used to test ids and duplicates alone.
TerminalAssignment assignment(std::string id) { return TerminalAssignment{std::move(id), {}, {}}; }

TEST(ValidateDesign, ValidDesignHasNoFindings) {
  EXPECT_TRUE(design_findings(valid_design()).empty());
  // The empty design itself has a blank palette name.
  EXPECT_EQ(paths(design_findings(document::new_empty_design("draft", "Entwurf"))),
            std::vector<std::string>{"palette.name"});
}

// Controls that switch text direction are refused like control characters, because they can make a
// name display differently from its stored order. Hebrew letters, which run right to left by
// nature, stay allowed. U+2065 sits just below the second range, U+2066 to U+2069, and fixes its
// lower edge.
TEST(ValidateDesign, NamesWithBidirectionalControlsAreRefused) {
  for (char32_t cp : {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068',
                      U'\u2069'}) {
    DesignModel d = valid_design();
    d.name = "Abend " + lib::encode_utf8(cp) + "kool";
    EXPECT_EQ(design_findings(d),
              (std::vector<Finding>{{"name", "Der Design-Name darf nicht leer sein und keine Steuerzeichen enthalten",
                                     "Design name cannot be empty or contain control characters"}}))
        << static_cast<std::uint32_t>(cp);
  }
  for (const char* fine : {"\u05E9\u05DC\u05D5\u05DD Look", "Look \u2065"}) {
    DesignModel d = valid_design();
    d.name = fine;
    EXPECT_TRUE(design_findings(d).empty()) << fine;
  }
}

TEST(ValidateDesign, TopLevelRows) {
  // 0 and 2 are the neighbours of the one supported version, 1.
  for (std::uint32_t version : {0u, 2u}) {
    DesignModel d = valid_design();
    d.schema_version = version;
    const auto f = design_findings(d);
    // Stops the test before `f[0]` is read from a list that may be empty.
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], (Finding{"schema_version", fmt::format("Nicht unterstützte Version des Design-Formats: {} (erwartet 1)", version),
                             fmt::format("Unsupported design schema version: {} (expected 1)", version)}));
  }
  DesignModel d = valid_design();
  // Spaces alone count as empty, and the line break in the name counts as a control character.
  d.id = "   ";
  d.name = "a\nb";
  EXPECT_EQ(design_findings(d),
            (std::vector<Finding>{
                {"id", "Die Design-Kennung darf nicht leer sein und keine Steuerzeichen enthalten",
                 "Design ID cannot be empty or contain control characters"},
                {"name", "Der Design-Name darf nicht leer sein und keine Steuerzeichen enthalten",
                 "Design name cannot be empty or contain control characters"}}));
  // The design check is looser than `is_valid_design_id`: an inner space gives no finding here,
  // yet the id is not valid there. Code that needs the strict form has to call that function
  // itself.
  d = valid_design();
  d.id = "a b";
  EXPECT_TRUE(design_findings(d).empty());
  EXPECT_FALSE(is_valid_design_id(d.id));
}

// Puts faults in many sections at once to fix the order of the list: version, the global sections,
// then the assignments with their overrides, and the duplicates last. A fault does not end the
// walk, so later sections are still examined.
TEST(ValidateDesign, EveryFindingInWalkOrder) {
  DesignModel d = valid_design();
  d.schema_version = 3;
  d.global.palette.name = "";
  d.global.font.size = 0.0f;
  d.global.prompt.modules = {"a..b"};
  d.global.prompt.layout = model::StarshipLayout{};  // no lines
  d.global.fastfetch.logo_color = "nope";
  d.global.fastfetch.layout = sysinfo::FetchLayout{};
  d.global.fastfetch.layout->align_gap = 9;
  d.global.logo.mode = logo::LogoMode::Distro;
  d.global.animation.repetitions = 0;
  d.global.effects.kitty_shader = "";
  d.global.transparency.opacity = 2.0f;
  d.global.situation_styles = model::SituationStyles{};
  d.global.situation_styles->git = model::SituationWindowStyle{"#12", std::nullopt};
  TerminalAssignment kitty = assignment("kitty");
  // A default palette has a blank name, which explains the second `palette.name` in the list. It
  // carries the same path as the global palette.
  kitty.overrides.palette = model::SemanticColorPalette{};
  kitty.overrides.padding = model::WindowPadding{501, 10};
  // `bad id!` fails on its characters, the second assignment brings the override findings, and the
  // last one repeats `kitty`.
  d.terminal_assignments = {assignment("bad id!"), kitty, assignment("kitty")};
  const auto f = design_findings(d);
  EXPECT_EQ(paths(f), (std::vector<std::string>{
                          "schema_version", "palette.name", "font.size", "prompt.modules[0]", "prompt.layout.lines",
                          "fastfetch.logo_color", "fastfetch.layout.align_gap", "logo.distro", "animation.repetitions",
                          "effects.kitty_shader", "transparency.opacity", "situation_styles.background",
                          "terminal_assignment.terminal_id", "palette.name", "overrides.padding",
                          "terminal_assignments"}));
  ASSERT_EQ(f.size(), 16u);
  // The padding finding is a warning and quotes both numbers, although only 501 is over the limit.
  EXPECT_EQ(f[14], (Finding{"overrides.padding", "Ungewöhnlich großer Innenabstand (501px, 10px)",
                            "Unusually large padding (501px, 10px)", IssueSeverity::Warning}));
  EXPECT_EQ(f[15], (Finding{"terminal_assignments", "Terminal „kitty“ ist doppelt zugeordnet",
                            "Duplicate terminal assignment for 'kitty'"}));
}

// Custom mode normally needs art with lines. An image logo in the fastfetch layout lifts that
// demand, but not the check of art that is present: one line of blanks is reported even with the
// image set.
TEST(ValidateDesign, ImageLogoStandsInForMissingCustomArt) {
  DesignModel d = valid_design();
  d.global.logo.mode = logo::LogoMode::Custom;
  EXPECT_EQ(design_findings(d), (std::vector<Finding>{{"logo.custom_art", "Eigenes Logo: das Logo hat keine Zeilen",
                                                       "Custom logo: the logo has no lines"}}));
  d.global.fastfetch.layout = sysinfo::FetchLayout{};
  d.global.fastfetch.layout->logo = sysinfo::FetchLogoImage{"~/logo.png", std::nullopt, std::nullopt};
  EXPECT_TRUE(design_findings(d).empty());
  // Art that has lines is still examined.
  d.global.logo.custom_art = {"  "};
  EXPECT_EQ(paths(design_findings(d)), std::vector<std::string>{"logo.custom_art"});
}

TEST(ValidateDesign, AssignmentsAndPaddingWarning) {
  DesignModel d = valid_design();
  // The second and fourth entries repeat the first, so there are two findings, one per repeat.
  // `Kitty` does not count as a repeat because ids are compared with case.
  d.terminal_assignments = {assignment("kitty"), assignment("kitty"), assignment("Kitty"), assignment("kitty")};
  EXPECT_EQ(paths(design_findings(d)), (std::vector<std::string>{"terminal_assignments", "terminal_assignments"}));

  d.terminal_assignments = {assignment("foot")};
  // 500 is the last value without a warning, on both numbers.
  d.terminal_assignments[0].overrides.padding = model::WindowPadding{500, 500};
  EXPECT_TRUE(validate_design(d).empty());
  // One number over the limit is enough for the warning.
  d.terminal_assignments[0].overrides.padding = model::WindowPadding{10, 501};
  const Issues issues = validate_design(d);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].severity, IssueSeverity::Warning);
  // A warning does not make the design count as faulty.
  EXPECT_FALSE(has_errors(issues));
}

// Overrides are reported under the paths of the global sections, with no index or terminal id, so
// a path alone does not tell which terminal is meant. The order differs from the global walk:
// transparency comes before effects here, and after them there. The default cursor adds no
// finding.
TEST(ValidateDesign, OverridesUseTheGlobalPaths) {
  DesignModel d = valid_design();
  TerminalAssignment a = assignment("alacritty");
  a.overrides.font = model::FontModel{};
  a.overrides.font->size = 200.0f;
  a.overrides.transparency = model::TransparencyModel{-1.0f, std::nullopt};
  a.overrides.effects = model::EffectModel{"x..y"};
  a.overrides.cursor = model::CursorModel{};
  d.terminal_assignments = {a};
  EXPECT_EQ(paths(design_findings(d)),
            (std::vector<std::string>{"font.size", "transparency.opacity", "effects.kitty_shader"}));
}

}  // namespace
}  // namespace zarnwick::design::validation
