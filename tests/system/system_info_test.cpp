/*
 * Pins down the JSON form of SystemInfo in both directions: the exact text written, the reading
 * back of that text, the looser forms the reader takes and the messages for input it refuses.
 * full_snapshot() feeds the writing and round-trip tests, while kMinimal and with() build small
 * texts for the reader tests. The reader takes either text or an already parsed Json value, and
 * only errors from text end in a line and column. A result holds a snapshot or an error string, so
 * the case loops check which one it is before using it.
 */
#include "system/system_info.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnwick::system {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives each of the twelve members a value that differs from the empty snapshot, so a member
// dropped by the writer or the reader breaks the equality in the round trip.
SystemInfo full_snapshot() {
  SystemInfo s;
  s.distribution = DistributionInfo{"debian", {"x", "y"},   "Debian GNU/Linux",        "Debian 12",
                                    "12",     std::nullopt, DistributionFamily::Debian};
  // The quotes inside the name make the writer escape them; a name without special characters
  // would not show that.
  s.desktop_environment = DesktopEnvironment::other_named("Pantheon \"x\"");
  s.session_type = SessionType::Wayland;
  s.compositor = CompositorInfo{CompositorKind::other_named("weird"), "weird", "1.0"};
  s.package_manager =
      PackageManagerInfo{PackageManagerKind::Apt, {PackageManagerKind::Apt, PackageManagerKind::Nix}};
  // One entry has both path and version, the other has neither, so text and null are both covered
  // for these fields.
  s.terminals = {{"kitty", "Kitty", "/usr/bin/kitty", "0.26.5", true},
                 {"foot", "Foot", std::nullopt, std::nullopt, false}};
  // The active entry is a whole record of its own, not an index into the list, so its fields
  // appear a second time in the text.
  s.active_terminal = s.terminals[0];
  s.shells = {{"fish", "Fish", "/usr/bin/fish", "3.6.0", true}};
  s.active_shell = s.shells[0];
  s.optional_programs = {{"starship", "Starship Prompt", std::nullopt, std::nullopt, false}};
  s.fonts = {"DejaVu Sans Mono", "Hack Nerd Font"};
  s.nerd_fonts = {"Hack Nerd Font"};
  return s;
}

// The comparison is on the whole text, so it fixes the order of the members as well as their
// values: absent optionals stay in the text as null and empty lists as [].
TEST(SystemInfoJson, WritesEveryMemberInOrderWithNulls) {
  SystemInfo empty;
  std::string out;
  serialize_system_info(empty, out);
  EXPECT_EQ(
      out,
      "{\"distribution\":null,\"desktop_environment\":null,\"session_type\":\"Unknown\",\"compositor\":null,"
      "\"package_manager\":null,\"terminals\":[],\"active_terminal\":null,\"shells\":[],\"active_shell\":"
      "null,"
      "\"optional_programs\":[],\"fonts\":[],\"nerd_fonts\":[]}");

  std::string comp;
  write_detected_component({"kitty", "Kitty", std::nullopt, std::nullopt, false}, comp);
  EXPECT_EQ(comp, "{\"id\":\"kitty\",\"name\":\"Kitty\",\"path\":null,\"version\":null,\"available\":false}");
  std::string kind;
  write_package_manager_kind(PackageManagerKind::Zypper, kind);
  EXPECT_EQ(kind, "\"Zypper\"");

  // The filled snapshot is checked by fragments. Variants that carry a text become an object with
  // one key, {"Other":"..."}, while plain ones such as Debian or Apt are bare strings.
  SystemInfo s = full_snapshot();
  std::string text;
  serialize_system_info(s, text);
  EXPECT_THAT(text, HasSubstr("\"desktop_environment\":{\"Other\":\"Pantheon \\\"x\\\"\"}"));
  EXPECT_THAT(
      text,
      HasSubstr("\"compositor\":{\"name\":{\"Other\":\"weird\"},\"raw\":\"weird\",\"version\":\"1.0\"}"));
  EXPECT_THAT(text, HasSubstr("\"family\":\"Debian\""));
  EXPECT_THAT(text, HasSubstr("\"package_manager\":{\"primary\":\"Apt\",\"available\":[\"Apt\",\"Nix\"]}"));
}

// Comparing the read result directly with the snapshot covers failure too, because a result that
// holds an error does not equal any snapshot.
TEST(SystemInfoJson, RoundTripsCompactAndIndented) {
  SystemInfo s = full_snapshot();
  std::string compact;
  serialize_system_info(s, compact);
  EXPECT_EQ(read_system_info(std::string_view(compact)), s);
  std::string pretty = serialize_system_info_pretty(s);
  // Two spaces per level: "distribution" is indented by two, its "id" by four.
  EXPECT_THAT(pretty, StartsWith("{\n  \"distribution\": {\n    \"id\": \"debian\","));
  EXPECT_EQ(read_system_info(std::string_view(pretty)), s);
  EXPECT_EQ(read_system_info(to_json(s)), s);

  SystemInfo empty;
  std::string e;
  serialize_system_info(empty, e);
  EXPECT_EQ(read_system_info(std::string_view(e)), empty);

  // The desktop and compositor variants without text, all of them.
  for (int k = 0; k <= static_cast<int>(DesktopEnvironment::Kind::Unknown); ++k) {
    // The cast relies on the enumerators being numbered from 0 without gaps and ending in Unknown.
    // A kind added after Unknown would not be tried here.
    auto kind = static_cast<DesktopEnvironment::Kind>(k);
    // Other needs a text with it, so of() does not fit; its round trip is covered by
    // full_snapshot().
    if (kind == DesktopEnvironment::Kind::Other) continue;
    SystemInfo d;
    d.desktop_environment = DesktopEnvironment::of(kind);
    EXPECT_EQ(read_system_info(to_json(d)), d) << enum_name(kind);
  }
}

// Has none of the six optional members, so with() can add one of those without a clash. Adding a
// name that is already here, such as fonts, produces a duplicate on purpose.
const char* kMinimal =
    R"({"session_type":"X11","terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})";

// Inserts right after the opening brace, so the new member comes first: "a":1 gives
// {"a":1,"session_type":"X11",...}. The argument must be a full name and value without a trailing
// comma, and the comma added here is valid only because kMinimal is not an empty object.
std::string with(const std::string& member_json) {
  std::string s = kMinimal;
  s.insert(1, member_json + ",");
  return s;
}

TEST(SystemInfoJson, ReadingAcceptsSerdeForms) {
  // The six optional members may be left out.
  auto minimal = read_system_info(std::string_view(kMinimal));
  ASSERT_TRUE(minimal.has_value()) << minimal.error();
  EXPECT_EQ(minimal->session_type, SessionType::X11);
  EXPECT_FALSE(minimal->distribution.has_value());

  struct Case {
    std::string text;
    SessionType session;
    std::optional<DesktopEnvironment> desktop;
  };
  // A variant without text may be a bare string or an object holding null, so {"Wayland":null}
  // means the same as "Wayland". A null desktop reads as absent, and an unknown member is skipped
  // together with everything nested in it.
  const std::vector<Case> cases = {
      {R"({"session_type":{"Wayland":null},"terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       SessionType::Wayland, std::nullopt},
      {with(R"("desktop_environment":null)"), SessionType::X11, std::nullopt},
      {with(R"("desktop_environment":{"Gnome":null})"), SessionType::X11,
       DesktopEnvironment::of(DesktopEnvironment::Kind::Gnome)},
      {with(R"("desktop_environment":{"Other":"Pantheon"})"), SessionType::X11,
       DesktopEnvironment::other_named("Pantheon")},
      {with(R"("future_member":{"deep":[1,2,{"x":null}]})"), SessionType::X11, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = read_system_info(std::string_view(cases[i].text));
    ASSERT_TRUE(r.has_value()) << cases[i].text << ": " << r.error();
    EXPECT_EQ(r->session_type, cases[i].session);
    EXPECT_EQ(r->desktop_environment, cases[i].desktop) << cases[i].text;
  }

  // The array form with every member, optional ones as null.
  auto arr = read_system_info(std::string_view(
      R"([null,null,"Tty",null,{"primary":null,"available":["Apt"]},[],null,[],null,[],["A"],[]])"));
  // In the array form the position decides the member: "Tty" at index 2 is the session type, the
  // object at index 4 the package manager and ["A"] at index 10 the fonts.
  ASSERT_TRUE(arr.has_value()) << arr.error();
  EXPECT_EQ(arr->session_type, SessionType::Tty);
  ASSERT_TRUE(arr->package_manager.has_value());
  // A package manager record whose primary is null is still a record, unlike a package manager
  // that is null itself.
  EXPECT_FALSE(arr->package_manager->primary.has_value());
  EXPECT_EQ(arr->package_manager->available, std::vector{PackageManagerKind::Apt});
  EXPECT_EQ(arr->fonts, std::vector<std::string>{"A"});

  // Unknown members inside nested records are ignored too.
  auto nested = read_system_info(std::string_view(
      R"({"session_type":"X11","terminals":[{"id":"kitty","name":"Kitty","available":false,"new":{"a":[]}}],)"
      R"("shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})"));
  ASSERT_TRUE(nested.has_value()) << nested.error();
  ASSERT_EQ(nested->terminals.size(), 1u);
  EXPECT_EQ(nested->terminals[0].id, "kitty");
}

TEST(SystemInfoJson, ReadingRefusalsNameTheFault) {
  struct Case {
    std::string text;
    std::string message_start;
  };
  const std::string comp_ok = R"({"id":"a","name":"A","available":true})";
  // Members added by with() stand before those of kMinimal. For "fonts":null the bad value
  // therefore comes first in the text, yet the expected message is the duplicate: a repeated name
  // wins over a wrong value.
  const std::vector<Case> cases = {
      {R"({"session_type":"X11","terminals":[],"shells":[],"optional_programs":[],"nerd_fonts":[]})",
       "missing field `fonts`"},
      {R"({"terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       "missing field `session_type`"},
      {R"({"session_type":"wayland","terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       "unknown variant `wayland`, expected one of `X11`, `Wayland`, `Tty`, `Unknown`"},
      {with(R"("desktop_environment":"Other")"), "invalid type: unit variant, expected newtype variant"},
      {with(R"("desktop_environment":"Budgie")"),
       "unknown variant `Budgie`, expected one of `Kde`, `Gnome`, `Hyprland`, `Sway`, `Xfce`, `Lxqt`, "
       "`Cinnamon`, "
       "`Mate`, `Cosmic`, `Other`, `Unknown`"},
      {with(R"("desktop_environment":{"Other":5})"), "invalid type: integer `5`, expected a string"},
      {with(R"("desktop_environment":5)"), "invalid type: integer `5`, expected enum DesktopEnvironment"},
      {with(R"("distribution":"debian")"),
       "invalid type: string \"debian\", expected struct DistributionInfo"},
      {with(R"("distribution":{"id":"d","id_like":[],"name":"D","pretty_name":"D"})"),
       "missing field `family`"},
      {with(R"("compositor":{"name":"Niri"})"), "missing field `raw`"},
      {with(R"("package_manager":{"primary":"Apt"})"), "missing field `available`"},
      {with(R"("active_terminal":{"id":"a","name":"A"})"), "missing field `available`"},
      {with(R"("active_shell":[1,2])"), "invalid type: integer `1`, expected a string"},
      {with(R"("active_shell":["a","A",null])"),
       "invalid length 3, expected struct DetectedComponent with 5 elements"},
      {with(R"("active_shell":["a","A",null,null,true,1])"),
       "invalid length 6, expected fewer elements in array"},
      {R"([null,null,"X11"])", "invalid length 3, expected struct SystemInfo with 12 elements"},
      {"[]", "invalid length 0, expected struct SystemInfo with 12 elements"},
      {R"({"session_type":null,"terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       "invalid type: null, expected enum SessionType"},
      {with(R"("fonts":null)"), "duplicate field `fonts`"},
      {R"({"session_type":"X11","terminals":[],"shells":[],"optional_programs":[],"fonts":null,"nerd_fonts":[]})",
       "invalid type: null, expected a sequence"},
      {R"({"session_type":"X11","terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]} x)",
       ""},
      {"\"x\"", "invalid type: string \"x\", expected struct SystemInfo"},
      {with(R"("session_type":{"X11":1})"), "duplicate field `session_type`"},
      {R"({"session_type":{"X11":1},"terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       "invalid type: integer `1`, expected unit variant"},
      {R"({"session_type":{"X11":null,"Tty":null},"terminals":[],"shells":[],"optional_programs":[],"fonts":[],"nerd_fonts":[]})",
       "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : cases) {
    auto r = read_system_info(std::string_view(c.text));
    ASSERT_FALSE(r.has_value()) << c.text;
    // Only the start is compared, as the position follows it. For the text after the closing brace
    // the start is empty, so that case checks just the refusal and the position.
    EXPECT_THAT(r.error(), StartsWith(c.message_start)) << c.text;
    EXPECT_THAT(r.error(), ::testing::ContainsRegex(" at line [0-9]+ column [0-9]+$")) << r.error();
  }
  // The distribution given as the string "X11" inside the array form.
  auto arr = read_system_info(std::string_view(R"(["X11"])"));
  // Index 0 is the distribution, so the wrong type there is reported before the array is found to
  // be too short. With [null,null,"X11"] the values fit and the length is the fault.
  EXPECT_THAT(arr.error(), StartsWith("invalid type: string \"X11\", expected struct DistributionInfo"));
}

TEST(SystemInfoJson, PositionsPointAtTheFault) {
  // The refused value ends at column 16 of line 3.
  std::string text = "{\n  \"session_type\": \"X11\",\n  \"terminals\": 7,\n  \"shells\": []\n}";
  auto r = read_system_info(std::string_view(text));
  ASSERT_FALSE(r.has_value());
  // Two blanks, eleven characters for the quoted name, the colon and a blank take fifteen columns,
  // which puts the 7 at column 16.
  EXPECT_EQ(r.error(), "invalid type: integer `7`, expected a sequence at line 3 column 16");
  // A missing member is reported at the end of its object.
  auto m = read_system_info(std::string_view("{\"session_type\":\"X11\"}"));
  // The closing brace is character 22. Several required members are absent here, and the one named
  // is the first of them in member order.
  EXPECT_EQ(m.error(), "missing field `terminals` at line 1 column 22");
  // A parsed value carries no position.
  auto v = read_system_info(Json::parse(R"({"session_type":"X11"})"));
  EXPECT_EQ(v.error(), "missing field `terminals`");
}

}  // namespace
}  // namespace zarnwick::system
