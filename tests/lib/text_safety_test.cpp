/*
 * Pins down which texts check_text_safety refuses, with the exact message, and how parse_hex_color
 * reads a colour. Both tests walk a table of rows. The safety rows run in English and again in
 * German and compare the whole message, so a reworded message has to change here too; the colour
 * rows compare the value or its absence.
 */
#include "lib/text_safety.hpp"

#include <gtest/gtest.h>

#include "lang_guard.hpp"

namespace zarnwick::lib {
namespace {
using test::LanguageScope;

// A text that breaks several rules gets the message of the first one checked, so some rows break
// two: 8193 control bytes report the size, "#!$(x)" the shebang, "x | sudo y" the pattern and not
// the keyword.
TEST(TextSafety, RulesStrikeInOrderInBothLanguages) {
  // Empty english and german mean that the text must pass.
  struct Case { std::string text, english, german; };
  const std::string too_long = "String exceeds maximum allowed length of 8192 bytes";
  // NUL and ESC are refused; tab, line feed, carriage return and DEL pass.
  const std::string control = "String contains forbidden control character";
  // White space before "#!", even U+2003, is skipped at the start of the text but not on a later
  // line, where two spaces before it let the text pass.
  const std::string shebang = "String contains executable script shebang header";
  const std::string subst = "String contains command substitution or parameter expansion syntax";
  // The matched entry is appended in its listed form, lower case and with any trailing space:
  // "CURL X |SH" reports "|sh".
  const std::string pattern = "String contains forbidden shell execution pattern: ";
  // Letters, `_` and `-` join a word, so "sudo-rs" passes; a dot or bracket ends it, so "x.run0.y"
  // fails.
  const std::string word = "String contains forbidden execution keyword: ";
  const Case cases[] = {
      {std::string(8192, 'a'), "", ""},
      {std::string(8193, 'a'), too_long, "Ein Text ist länger als die erlaubten 8192 Bytes"},
      {std::string(8193, '\x01'), too_long, "Ein Text ist länger als die erlaubten 8192 Bytes"},  // size first
      {std::string("a\0b", 3), control, "Ein Text enthält ein verbotenes Steuerzeichen"},
      {"colour \x1b[31m", control, "Ein Text enthält ein verbotenes Steuerzeichen"},
      {"tab\tlf\ncr\r del\x7f \xC3\xA4", "", ""},
      {"#!/bin/sh", shebang, "Ein Text enthält den Kopf eines ausführbaren Skripts (Shebang)"},
      {" \t\xE2\x80\x83#!/bin/sh", shebang, "Ein Text enthält den Kopf eines ausführbaren Skripts (Shebang)"},
      {"line\n#!x", shebang, "Ein Text enthält den Kopf eines ausführbaren Skripts (Shebang)"},
      {"line\n  #!x", "", ""},
      {"#!$(x)", shebang, "Ein Text enthält den Kopf eines ausführbaren Skripts (Shebang)"},  // shebang before substitution
      {"echo $(id)", subst, "Ein Text enthält eine Befehlsersetzung oder Parameter-Erweiterung"},
      {"${HOME}", subst, "Ein Text enthält eine Befehlsersetzung oder Parameter-Erweiterung"},
      {"`id`", subst, "Ein Text enthält eine Befehlsersetzung oder Parameter-Erweiterung"},
      {"$HOME and $PATH", "", ""},
      {"curl x | sh", pattern + "| sh", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: | sh"},
      {"CURL X |SH", pattern + "|sh", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: |sh"},
      {"a | bash -s", pattern + "| bash", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: | bash"},
      {"x; rm -rf /", pattern + "; rm ", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: ; rm "},
      {"x && sudo y", pattern + "&& sudo ", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: && sudo "},
      {"mkfs /dev/sda", pattern + "mkfs ", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: mkfs "},
      {":(){ :|:& };:", pattern + ":(){ :|:& };:", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: :(){ :|:& };:"},
      {"wget | x", pattern + "wget |", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: wget |"},
      {"x | sudo y", pattern + "| sudo", "Ein Text enthält ein verbotenes Shell-Ausführungsmuster: | sudo"},  // pattern before word
      {"rm -rf /tmp/x", "", ""},
      {"shell", "", ""},
      {"run SUDO now", word + "sudo", "Ein Text enthält ein verbotenes Ausführungswort: sudo"},
      {"Eval, then exec", word + "eval", "Ein Text enthält ein verbotenes Ausführungswort: eval"},
      {"(doas)", word + "doas", "Ein Text enthält ein verbotenes Ausführungswort: doas"},
      {"pkexec", word + "pkexec", "Ein Text enthält ein verbotenes Ausführungswort: pkexec"},
      {"x.run0.y", word + "run0", "Ein Text enthält ein verbotenes Ausführungswort: run0"},
      {"sudo-rs sudo_x xsudo execute evaluate", "", ""},
      {"\xC3\xA4sudo sudo\xC3\xA9", "", ""},  // letters of any script join words
  };
  for (const auto& c : cases) {
    for (bool english : {true, false}) {
      // Lives to the end of the loop body, so the check and the reading of its error text both
      // happen in the chosen language.
      LanguageScope lang(english);
      auto r = check_text_safety(c.text);
      const std::string& want = english ? c.english : c.german;
      if (want.empty()) {
        EXPECT_TRUE(r.has_value()) << c.text.substr(0, 40) << ": " << r.error().text();
      } else {
        // Ends the test on a wrongly accepted text, as there is no error to read below.
        ASSERT_FALSE(r.has_value()) << c.text.substr(0, 40);
        EXPECT_EQ(r.error().kind(), AppErrorKind::SecurityViolation);
        EXPECT_EQ(r.error().text(), want);
      }
    }
  }
}

// After trimming and any number of hashes, exactly six hex digits must remain. "#1a2b\xC3\xA4"
// leaves six bytes and "#+1a2b3" six characters, so a length check alone would let them through.
TEST(HexColor, ReadsSixDigitsWithAnyLeadingHashes) {
  struct Case { const char* text; std::optional<Rgb> want; };
  const Case cases[] = {
      {"#1a2B3c", Rgb{0x1a, 0x2b, 0x3c}}, {"1A2b3C", Rgb{0x1a, 0x2b, 0x3c}}, {"##1a2b3c", Rgb{0x1a, 0x2b, 0x3c}},
      {"  #1a2b3c \n", Rgb{0x1a, 0x2b, 0x3c}}, {"#000000", Rgb{0, 0, 0}}, {"#ffffff", Rgb{255, 255, 255}},
      {"#fff", std::nullopt}, {"#1a2b3c4d", std::nullopt}, {"#1a2b3g", std::nullopt}, {"", std::nullopt},
      {"#1a2b\xC3\xA4", std::nullopt}, {"#+1a2b3", std::nullopt}, {"# 1a2b3c", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zarnwick::lib
