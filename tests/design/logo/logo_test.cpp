/*
 * Pins down how the logo and animation records turn into JSON and back. The tests hand a reader
 * and rows of input and expected text to a shared checker, where a row expecting a failure starts
 * with "ERROR: ". Input may be an object or an array holding the members by position, and good
 * input comes back in the single form the writer produces. The expected texts fix the member order
 * and which defaults are left out, so a change to either shows up here.
 */
#include "design/logo/logo.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "design/record_cases.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::logo {
namespace {

namespace pj = platform::json;

using testing::check_record_cases;
// Yields the text written back after a read, or "ERROR: " and the message when the read fails, so
// both outcomes compare as plain strings.
constexpr auto round_trip = [](auto reader, std::string_view input) { return testing::read_and_write(reader, input); };

// These three members are written even when null; the other ten stay out while they have their
// defaults.
constexpr const char* kEmptyLogo = R"({"text":null,"style":null,"color_override":null})";

TEST(LogoModel, DefaultsOmissionsAndForms) {
  EXPECT_EQ(pj::write_compact(to_json(LogoModel{})), kEmptyLogo);
  // By position the first three elements are required, so [null,null] fails while three nulls are
  // enough. Output follows the record's order, not the input's: ascii_char comes in before mode
  // but goes out after size. Padding without top gets top 0, and a null mode is an error though an
  // absent one means off.
  check_record_cases(read_logo_model, {
      {"{}", kEmptyLogo},
      {"[null,null,null]", kEmptyLogo},
      {R"({"mode":"off","size":"medium","manual_align":false,"custom_art":[],"line_colors":[],"zz":1})", kEmptyLogo},
      {R"({"mode":"custom","size":"small","custom_art":["##"],"line_colors":[{"r":1,"g":2,"b":3}]})",
       R"({"text":null,"style":null,"color_override":null,"mode":"custom","size":"small","custom_art":["##"],)"
       R"("line_colors":[{"r":1,"g":2,"b":3}]})"},
      {R"({"text":"Hi","style":"emblem","color_override":{"r":9,"g":8,"b":7},"ascii_char":"\u00e9",)"
       R"("distro":"arch","gradient_to":{"r":0,"g":0,"b":0},"position":"right","padding":{"left":1,"right":2},)"
       R"("manual_align":true,"mode":{"distro":null},"size":"large"})",
       R"({"text":"Hi","style":"emblem","color_override":{"r":9,"g":8,"b":7},"mode":"distro","size":"large",)"
       "\"ascii_char\":\"\xC3\xA9\","
       R"("distro":"arch","gradient_to":{"r":0,"g":0,"b":0},"position":"right",)"
       R"("padding":{"left":1,"right":2,"top":0},"manual_align":true})"},
      {"[null,null]", "ERROR: invalid length 2, expected struct LogoModel with 13 elements"},
      {R"({"mode":null})", "ERROR: invalid type: null, expected string or map"},
      {R"({"size":null})", "ERROR: invalid type: null"},
      {R"({"ascii_char":"ab"})", "ERROR: invalid value: string \"ab\", expected a character"},
      {R"({"ascii_char":""})", "ERROR: invalid value: string \"\", expected a character"},
      {R"({"mode":"Off"})", "ERROR: unknown variant `Off`, expected one of `off`, `generated`, `distro`, `custom`"},
  });
}

TEST(LogoModel, OldStyleNamesReadAsSoft) {
  // Six accepted names collapse into one style, so "block" is written back as "soft" and the old
  // name is lost. Case matters: "Soft" is unknown.
  for (const char* old : {"ascii", "block", "rounded", "shadow", "thin", "soft"}) {
    const std::string text = std::string(R"({"style":")") + old + "\"}";
    EXPECT_EQ(round_trip(read_logo_model, text), R"({"text":null,"style":"soft","color_override":null})") << old;
  }
  EXPECT_EQ(round_trip(read_logo_model, R"({"style":"Soft"})"),
            "ERROR: unknown variant `Soft`, expected one of `ascii`, `block`, `rounded`, `shadow`, `soft`, `thin`, "
            "`distro_branding`, `emblem`");
}

TEST(AnimationModel, DefaultsOmissionsAndForms) {
  constexpr const char* kFade = R"({"animation_type":"fade","speed":null,"repetitions":null,"animate_logo":null})";
  // Whole speeds gain a fraction on writing (2 becomes 2.0). A set zero is kept: frame_delay_ms 0
  // is written, while an unset one is left out. An array needs at least four of the nine elements.
  check_record_cases(read_animation_model, {
      {R"({"animation_type":"fade"})", kFade},
      {R"(["fade",null,null,null])", kFade},
      {R"({"animation_type":"fade","transition":"direct","show_sysinfo":false,"custom_frames":[]})", kFade},
      {R"({"animation_type":"custom_frames","speed":2,"repetitions":0,"animate_logo":false,"transition":"hold",)"
       R"("show_sysinfo":true,"play_at_start":true,"custom_frames":[["a","b"],[]],"frame_delay_ms":0})",
       R"({"animation_type":"custom_frames","speed":2.0,"repetitions":0,"animate_logo":false,"transition":"hold",)"
       R"("show_sysinfo":true,"play_at_start":true,"custom_frames":[["a","b"],[]],"frame_delay_ms":0})"},
      {R"({"animation_type":"none","speed":0.1})",
       R"({"animation_type":"none","speed":0.1,"repetitions":null,"animate_logo":null})"},
      {R"({"speed":1})", "ERROR: missing field `animation_type`"},
      {R"(["fade",null,null])", "ERROR: invalid length 3, expected struct AnimationModel with 9 elements"},
      {R"({"animation_type":"fade","repetitions":-1})", "ERROR: invalid value: integer `-1`, expected u32"},
      {R"({"animation_type":"fade","repetitions":2.5})", "ERROR: invalid type: floating point `2.5`, expected u32"},
      {R"({"animation_type":"sparkle"})", "ERROR: unknown variant `sparkle`"},
      {R"({"animation_type":"fade","custom_frames":null})", "ERROR: invalid type: null"},
  });
  // A default model writes "none", yet reading does not fall back to it: the row without
  // animation_type above is an error.
  EXPECT_EQ(pj::write_compact(to_json(AnimationModel{})),
            R"({"animation_type":"none","speed":null,"repetitions":null,"animate_logo":null})");
}

}  // namespace
}  // namespace zarnwick::design::logo
