/*
 * Checks how an AppError turns into text: a German or English message for the interface, chosen by
 * the process-wide flag ui_language_english, and a description that stays English. Two tables pair
 * built errors with their expected texts, and the loops flip the flag between the expectations on
 * the same error object. Tests that store to the flag hold a LanguageGuard, so tests running later
 * in the same process find it as it was. Io errors are also checked for the kind derived from
 * errno, the file name put in front and the number kept at the end.
 */
#include "lib/app_error.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <system_error>

namespace zarnwick::lib {
namespace {

// Saves the flag on construction and stores it back on scope exit, also when a failed ASSERT
// returns early. It has to be declared before the first store to the flag, or it would save the
// changed value.
struct LanguageGuard {
  bool saved = ui_language_english.load();
  ~LanguageGuard() { ui_language_english.store(saved); }
};

// One row of the table. code is expected twice, from error.code() and as the first field of the
// CommandError, and english serves both as the English message and as the description.
struct KindCase {
  AppError error;
  std::string code;
  std::string english;
  std::string german;
};

TEST(AppError, EveryKindInBothLanguages) {
  LanguageGuard guard;
  // The rows follow the order of the AppErrorKind values, because the loop below compares a row's
  // index with the numeric kind. A new kind needs its row at the matching position, not simply at
  // the end.
  const std::vector<KindCase> cases = {
      {AppError::io(IoKind::Other, "x"), "io", "I/O error: x", "Fehler beim Lesen oder Schreiben: x"},
      {AppError::serialisation("x"), "serialization", "Serialisation error: x", "Daten konnten nicht gelesen werden: x"},
      {AppError::capability_unsupported("x"), "capability_unsupported", "Capability not supported: x", "Nicht unterstützt: x"},
      {AppError::adapter_not_found("x"), "adapter_not_found", "No adapter found for: x", "Kein Adapter gefunden für: x"},
      {AppError::validation_failed("x"), "validation_failed", "Validation failed: x", "Prüfung fehlgeschlagen: x"},
      {AppError::interrupted_transaction("x"), "interrupted_transaction", "Interrupted transaction detected: x",
       "Unterbrochene Änderung gefunden: x"},
      {AppError::apply_rolled_back("x"), "apply_rolled_back",
       "The change failed and was undone; your files are as they were before: x",
       "Die Änderung ist fehlgeschlagen und wurde rückgängig gemacht; deine Dateien sind wie vorher: x"},
      {AppError::apply_rollback_failed({"R", "B", "T", "L"}), "apply_rollback_failed",
       "restore failed (R) and the automatic rollback also failed (B); affected files may be left in an "
       "inconsistent state — transaction T at L: the app offers to resolve it at the next start",
       "Wiederherstellen fehlgeschlagen (R) und das automatische Zurücknehmen ist ebenfalls fehlgeschlagen (B); "
       "betroffene Dateien können in einem uneinheitlichen Zustand sein – Vorgang T in L: Die App bietet beim "
       "nächsten Start an, das zu beheben"},
      {AppError::ist_state_protected("x"), "ist_state_protected",
       "The original state is protected and cannot be overwritten: x",
       "Der Ursprungszustand ist geschützt und kann nicht überschrieben werden: x"},
      {AppError::ist_state_missing("x"), "ist_state_missing", "The original state is not safely stored: x",
       "Der Ursprungszustand ist nicht sicher gespeichert: x"},
      {AppError::snapshot_integrity_failed("x"), "snapshot_integrity_failed", "Snapshot integrity check failed: x",
       "Prüfsumme der Sicherung stimmt nicht: x"},
      {AppError::privilege_denied("x"), "privilege_denied", "Privilege elevation denied: x", "Erhöhte Rechte verweigert: x"},
      {AppError::invalid_input("x"), "invalid_input", "Invalid input: x", "Ungültige Eingabe: x"},
      {AppError::parse_error("x"), "parse_error", "Parse error: x", "Lesefehler: x"},
      {AppError::security_violation("x"), "security_violation", "Security violation: x", "Sicherheitsregel verletzt: x"},
      {AppError::unsupported_version("x"), "unsupported_version", "Unsupported version: x", "Nicht unterstützte Version: x"},
      {AppError::internal("x"), "internal", "Internal error: x", "Interner Fehler: x"},
  };
  // A kind added without a row makes the counts differ and stops the test here, before the index
  // comparisons.
  ASSERT_EQ(cases.size(), kAppErrorKindCount);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.code);
    // Row 0 is io and must have the value 0, row 1 is serialisation and must have the value 1, and
    // so on.
    EXPECT_EQ(static_cast<std::size_t>(c.error.kind()), i);
    EXPECT_EQ(c.error.code(), c.code);
    ui_language_english = false;
    // The whole CommandError is compared, so the code must stay the same in both languages while
    // the message changes.
    EXPECT_EQ(localize_app_error(c.error), (CommandError{c.code, c.german}));
    // Asked while the flag stands on German, the one setting in which a description that followed
    // the flag would differ.
    EXPECT_EQ(describe_app_error(c.error), c.english) << "display text is English whatever the flag";
    ui_language_english = true;
    EXPECT_EQ(localize_app_error(c.error), (CommandError{c.code, c.english}));
  }
}

TEST(AppError, GermanAtStartThenEnglish) {
  LanguageGuard guard;
  ui_language_english = false;
  // The error is built once and asked twice, which shows that the language is picked when the
  // message is made and not when the error is created. The payload is passed on untranslated in
  // both.
  auto e = AppError::invalid_input("Name fehlt");
  EXPECT_EQ(localize_app_error(e).message, "Ungültige Eingabe: Name fehlt");
  ui_language_english = true;
  EXPECT_EQ(localize_app_error(e).message, "Invalid input: Name fehlt");
}

TEST(AppError, IoErrorForMissingFileNamesOsError) {
  // The kind comes from the errno value and the text from the system's words for it; 2 is ENOENT
  // on Linux.
  auto e = AppError::from_errno(ENOENT);
  EXPECT_TRUE(e.is_io(IoKind::NotFound));
  EXPECT_EQ(describe_app_error(e), "I/O error: No such file or directory (os error 2)");
  EXPECT_TRUE(AppError::from_errno(EEXIST).is_io(IoKind::AlreadyExists));
}

// An Io error that knows its file names it in front of the system's text, in both languages;
// the German message gives the common system texts in German and keeps the number.
TEST(AppError, IoErrorNamesItsFileInTheMessagesLanguage) {
  LanguageGuard guard;
  struct Case {
    AppError error;
    std::string english, german;
  };
  const std::string f = "/h/.config/starship.toml";
  // The file gets in by three ways: in_file, the second argument of from_errno and that of
  // from_error_code. The first row has no errno, so its text ends without a number, yet its phrase
  // is still turned into German. The numbers are Linux's, for example 13 for EACCES and 36 for
  // ENAMETOOLONG.
  const std::vector<Case> cases = {
      {AppError::io(IoKind::InvalidData, "stream did not contain valid UTF-8").in_file(f),
       "I/O error: " + f + ": stream did not contain valid UTF-8",
       "Fehler beim Lesen oder Schreiben: " + f + ": enthält kein gültiges UTF-8"},
      {AppError::from_errno(EACCES, f), "I/O error: " + f + ": Permission denied (os error 13)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Keine Berechtigung (os error 13)"},
      {AppError::from_errno(EPERM, f), "I/O error: " + f + ": Operation not permitted (os error 1)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Die Operation ist nicht erlaubt (os error 1)"},
      {AppError::from_errno(ENAMETOOLONG, f), "I/O error: " + f + ": File name too long (os error 36)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Der Dateiname ist zu lang (os error 36)"},
      {AppError::from_error_code(std::make_error_code(std::errc::no_such_file_or_directory), f),
       "I/O error: " + f + ": No such file or directory (os error 2)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Datei oder Verzeichnis nicht gefunden (os error 2)"},
      {AppError::from_errno(EISDIR, f), "I/O error: " + f + ": Is a directory (os error 21)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Ist ein Verzeichnis (os error 21)"},
      // The first file named stays; a file-less error keeps its text; an uncommon number keeps
      // the system's words.
      {AppError::from_errno(EACCES, f).in_file("/other"), "I/O error: " + f + ": Permission denied (os error 13)",
       "Fehler beim Lesen oder Schreiben: " + f + ": Keine Berechtigung (os error 13)"},
      {AppError::from_errno(EACCES), "I/O error: Permission denied (os error 13)",
       "Fehler beim Lesen oder Schreiben: Keine Berechtigung (os error 13)"},
      {AppError::from_errno(EDOM, f), "I/O error: " + f + ": " + std::strerror(EDOM) + " (os error 33)",
       "Fehler beim Lesen oder Schreiben: " + f + ": " + std::strerror(EDOM) + " (os error 33)"},
      {AppError::invalid_input("x").in_file(f), "Invalid input: x", "Ungültige Eingabe: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    ui_language_english = false;
    EXPECT_EQ(localize_app_error(c.error).message, c.german);
    EXPECT_EQ(describe_app_error(c.error), c.english);
    ui_language_english = true;
    EXPECT_EQ(localize_app_error(c.error).message, c.english);
  }
  // text() gives neither the prefix nor the file: the file is kept beside the payload and joined
  // to it when a message is made.
  EXPECT_EQ(AppError::from_errno(EACCES, f).text(), "Permission denied (os error 13)") << "the payload stays the system's";
}

TEST(AppError, PlaceholdersTakeTextUnchanged) {
  // Payloads may hold braces, for instance from a quoted config file. If the text were used as a
  // format string instead of an argument, {} and {0} would be replaced or rejected.
  auto e = AppError::internal("{} braces \"quoted\" and {0}");
  EXPECT_EQ(describe_app_error(e), "Internal error: {} braces \"quoted\" and {0}");
}

TEST(AppError, CommandErrorJsonHasExactlyKindAndMessage) {
  // Comparing the dumped string pins the member names, their order and the absence of further
  // members. The code of a CommandError appears under the name "kind".
  auto j = command_error_to_json({"io", "m"});
  EXPECT_EQ(j.dump(), R"({"kind":"io","message":"m"})");
}

}  // namespace
}  // namespace zarnwick::lib
