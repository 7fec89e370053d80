// Palettes from an image through the matugen stand-in: the run, the role table and every refusal.
#include "images/palette.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "image_support.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::images {
namespace {

using test::ImageCommandTest;
using commands::Json;
namespace fs = std::filesystem;

// The position of a name in this list matters: full_output turns it into the green and blue bytes
// of the colour. background is 0, on_background 1, primary 2 and on_surface 11, and the role
// checks below hold these numbers, so a name put in the middle shifts every expectation after it.
const char* const kSchemes[] = {"background", "on_background", "primary",   "error",      "on_primary",
                                "secondary_container", "on_secondary_container", "outline", "secondary",
                                "tertiary",   "surface_container", "on_surface"};

// A matugen-like answer: each scheme colour with dark, light and default variants.
Json full_output() {
  // The answer is built so that each colour tells where it came from: red names the variant, green
  // and blue name the scheme colour. A role taken from the wrong place therefore shows a wrong
  // number instead of passing by chance.
  Json colors = Json::object();
  int i = 0;
  for (const char* name : kSchemes) {
    // The last byte is printed in upper-case hex and the others in lower case, so the reader of
    // the answer has to take both. For primary (i = 2) the dark variant becomes "#1002FD".
    auto hex = [&](int base) { return fmt::format("#{:02x}{:02x}{:02X}", base, i, 255 - i); };
    colors[name] = {{"dark", {{"color", hex(0x10)}}}, {"light", {{"color", hex(0xe0)}}}, {"default", {{"color", hex(0x80)}}}};
    // Counted up only after all three variants are built, because hex reads i by reference and the
    // variants of one name must share green and blue.
    ++i;
  }
  // The extra "base16" member stands beside "colors" in each accepted answer, so unknown top-level
  // members must not lead to a refusal.
  return {{"colors", colors}, {"base16", Json::object()}};
}

class PaletteTest : public ImageCommandTest {
 protected:
  // Every test starts with a real PNG at an absolute path, so a refusal in the cases below comes
  // from the mode or from the matugen answer and not from the image.
  void SetUp() override {
    ImageCommandTest::SetUp();
    image_ = test::make_image(home_.root() / "pics" / "wall.png", "png");
  }
  // Can be called again in the middle of a test: it rewrites the same file, and the next derive()
  // works from the new text.
  void answer(const std::string& text) {
    test::write_bytes(home_.root() / "matugen.json", text);
    home_.set_env("FAKE_MATUGEN_JSON", (home_.root() / "matugen.json").string());
  }
  // Goes through the command, not the function, so a refusal comes back as a string that starts
  // with "!" and a palette as an object. The mode is passed on as given, which lets tests send an
  // invalid one.
  Json derive(const std::string& mode = "dark") {
    return run("derive_generated_palette_cmd", {{"imagePath", image_.string()}, {"mode", mode}});
  }
  fs::path image_;
};

TEST_F(PaletteTest, RolesFromTheModeThenDefault) {
  Json out = full_output();
  answer(out.dump());
  const Json dark = derive("dark");
  ASSERT_TRUE(dark.is_object()) << dark;
  EXPECT_EQ(dark["generator"], "matugen");
  EXPECT_EQ(dark["mode"], "dark");
  EXPECT_EQ(dark["source_image"], image_.string());
  const Json& roles = dark["roles"];
  // Thirteen roles come out of twelve scheme colours, so at least one colour serves two roles.
  // accent and cursor are such a pair, both fed by primary.
  EXPECT_EQ(roles.size(), 13u);
  EXPECT_EQ(roles["background"], Json({{"r", 0x10}, {"g", 0}, {"b", 255}}));
  EXPECT_EQ(roles["foreground"], Json({{"r", 0x10}, {"g", 1}, {"b", 254}}));
  EXPECT_EQ(roles["accent"], roles["cursor"]);
  // The role comes from on_surface: position 11 gives green 11 and blue 255 - 11 = 244.
  EXPECT_EQ(roles["prompt_foreground"], Json({{"r", 0x10}, {"g", 11}, {"b", 244}}));
  EXPECT_FALSE(roles.contains("success") || roles.contains("ansi1_red"));
  // The line feed at the end closes the argument list, so an argument added after "saturation"
  // breaks the match.
  EXPECT_THAT(home_.read_fake_log(), ::testing::HasSubstr("matugen image " + image_.string() +
                                                          " --dry-run -j hex -m dark --prefer saturation\n"));
  // Same answer file, other mode: only red changes, from 0x10 to 0xe0.
  EXPECT_EQ(derive("light")["roles"]["background"], Json({{"r", 0xe0}, {"g", 0}, {"b", 255}}));

  // This replaces the whole primary object, so neither "dark" nor "light" is left and the colour
  // has to come from "default".
  out["colors"]["primary"] = {{"default", {{"color", "#123456"}}}};
  // A missing outline only drops the role muted_text. A missing error colour refuses the whole
  // answer, as the "no error colour" case in Refusals shows.
  out["colors"].erase("outline");
  answer(out.dump());
  const Json fallback = derive();
  ASSERT_TRUE(fallback.is_object()) << fallback;
  EXPECT_EQ(fallback["roles"]["accent"], Json({{"r", 0x12}, {"g", 0x34}, {"b", 0x56}}));
  EXPECT_EQ(fallback["roles"]["cursor"], fallback["roles"]["accent"]);
  EXPECT_FALSE(fallback["roles"].contains("muted_text"));
}

TEST_F(PaletteTest, Refusals) {
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // Builds the complete reply as the command gives it: a "!" followed by the dumped error
    // object. The comparison is on that text, so the kind, the translated prefix and the detail
    // all have to match.
    auto err = [&](std::string kind, std::string en, std::string de) {
      static const std::map<std::string, std::pair<std::string, std::string>> prefix = {
          {"invalid_input", {"Invalid input: ", "Ungültige Eingabe: "}},
          {"parse_error", {"Parse error: ", "Lesefehler: "}},
          {"internal", {"Internal error: ", "Interner Fehler: "}},
          {"capability_unsupported", {"Capability not supported: ", "Nicht unterstützt: "}}};
      // at() throws for a kind that has no prefix here, so a mistyped kind in a case cannot slip
      // through with an empty prefix.
      const auto& p = prefix.at(kind);
      return Json("!" + Json({{"kind", kind}, {"message", english ? p.first + en : p.second + de}}).dump());
    };
    Json out = full_output();
    // Each broken answer is a copy of the full one with a single change, so its refusal can have
    // no other cause.
    Json no_error = out;
    no_error["colors"].erase("error");
    // tertiary is optional, yet a malformed value in it refuses the whole answer; only absence is
    // forgiven.
    Json short_tertiary = out;
    short_tertiary["colors"]["tertiary"]["dark"]["color"] = "#abcde";
    // The "default" variant of background is still intact here. The fallback applies when the
    // mode's member is missing, not when it is there with the wrong type, so this is a refusal.
    Json mode_not_object = out;
    mode_not_object["colors"]["background"]["dark"] = "#101010";
    Json named_no_hash = out;
    named_no_hash["colors"]["on_surface"]["dark"]["color"] = "red";
    struct Case {
      std::string name, mode, matugen_mode, output;
      Json reply;
    } cases[] = {
        {"mode Dark", "Dark", "ok", out.dump(),
         err("invalid_input", "mode must be \"dark\" or \"light\"", "der Modus muss \"dark\" oder \"light\" sein")},
        {"no error colour", "dark", "ok", no_error.dump(),
         err("parse_error", "matugen output has no color \"error\" for mode dark",
             "die Ausgabe von Matugen hat keine Farbe \"error\" für den Modus dark")},
        {"mode member not an object", "dark", "ok", mode_not_object.dump(),
         err("parse_error", "matugen output has no color \"background\" for mode dark",
             "die Ausgabe von Matugen hat keine Farbe \"background\" für den Modus dark")},
        {"five digits in an optional row", "dark", "ok", short_tertiary.dump(),
         err("parse_error", "matugen color \"tertiary\" is not #rrggbb: #abcde",
             "die Matugen-Farbe \"tertiary\" ist kein #rrggbb: #abcde")},
        {"a colour name", "dark", "ok", named_no_hash.dump(),
         err("parse_error", "matugen color \"on_surface\" is not #rrggbb: red",
             "die Matugen-Farbe \"on_surface\" ist kein #rrggbb: red")},
        {"no colors", "dark", "ok", R"({"colours":{}})",
         err("parse_error", "matugen output has no \"colors\" object", "die Ausgabe von Matugen enthält kein \"colors\"-Objekt")},
        {"colors not an object", "dark", "ok", R"({"colors":[]})",
         err("parse_error", "matugen output has no \"colors\" object", "die Ausgabe von Matugen enthält kein \"colors\"-Objekt")},
        {"top level array", "dark", "ok", R"([{"colors":{}}])",
         err("parse_error", "matugen output has no \"colors\" object", "die Ausgabe von Matugen enthält kein \"colors\"-Objekt")},
        {"5 MiB", "dark", "big", "",
         err("parse_error", "matugen produced unexpectedly large output", "Matugen hat eine unerwartet große Ausgabe erzeugt")},
        {"exit 1", "dark", "fail", "",
         err("internal", "matugen failed: matugen: simulated failure", "Matugen ist fehlgeschlagen: matugen: simulated failure")},
    };
    for (const auto& c : cases) {
      answer(c.output);
      // The variable outlives the case, so every case sets its own mode; otherwise "big" or "fail"
      // would leak into the next one.
      home_.set_env("FAKE_MATUGEN_MODE", c.matugen_mode);
      EXPECT_EQ(derive(c.mode), c.reply) << c.name;
    }
    home_.set_env("FAKE_MATUGEN_MODE", "invalid");
    const Json invalid = derive();
    // The end of this message is the JSON parser's own wording, so only the translated start and
    // the position note are compared.
    EXPECT_THAT(invalid.get<std::string>(),
                ::testing::StartsWith(english ? R"(!{"kind":"parse_error","message":"Parse error: matugen output is not valid JSON: )"
                                              : R"(!{"kind":"parse_error","message":"Lesefehler: die Ausgabe von Matugen ist kein gültiges JSON: )"));
    EXPECT_THAT(invalid.get<std::string>(), ::testing::HasSubstr("line 1 column"));
    // Back to "ok", so that the refusal of the relative path cannot be mistaken for one caused by
    // the invalid output.
    home_.set_env("FAKE_MATUGEN_MODE", "ok");
    EXPECT_EQ(run("derive_generated_palette_cmd", {{"imagePath", "relative.png"}, {"mode", "dark"}}),
              err("invalid_input", "image path must be absolute", "der Bildpfad muss absolut sein"));
  }
  // A missing key is refused in the command's argument handling, with a plain text instead of the
  // kind and message object, so err() does not fit here.
  EXPECT_EQ(run("derive_generated_palette_cmd", {{"imagePath", image_.string()}}),
            Json("!invalid args `mode` for command `derive_generated_palette_cmd`: command derive_generated_palette_cmd missing required key mode"));
}

TEST_F(PaletteTest, WithoutMatugenAnyCallIsUnsupported) {
  // The new folder stays empty and stands first on PATH. The system folders follow it, so the test
  // needs a machine without a matugen in /usr/bin or /bin.
  const fs::path bin = home_.root() / "bin";
  fs::create_directories(bin);
  home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    EXPECT_EQ(derive("Dark"), Json("!" + Json({{"kind", "capability_unsupported"},
                                               {"message", english ? "Capability not supported: matugen (not installed)"
                                                                   : "Nicht unterstützt: matugen (not installed)"}})
                                              .dump()));
  }
}

TEST_F(PaletteTest, HangingMatugenIsStoppedAtTheTimeOut) {
  zarnwick::test::LanguageScope english(true);
  home_.set_env("FAKE_MATUGEN_MODE", "hang");
  const auto start = std::chrono::steady_clock::now();
  // Called directly, because derive() has no way to pass a time limit. The "1s" in the expected
  // message is the limit given here.
  auto r = derive_palette_from_image(image_.string(), "dark", std::chrono::seconds(1));
  EXPECT_EQ(r, lib::Result<design::model::GeneratedPalette>(lib::Unexpected(
                   lib::AppError::internal("matugen did not finish within 1s and was stopped"))));
}

}  // namespace
}  // namespace zarnwick::images
