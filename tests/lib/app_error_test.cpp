#include "lib/app_error.hpp"

#include <gtest/gtest.h>

namespace zarnwick::lib {
namespace {

struct LanguageGuard {
  bool saved = ui_language_english.load();
  ~LanguageGuard() { ui_language_english.store(saved); }
};

struct KindCase {
  AppError error;
  std::string code;
  std::string english;
  std::string german;
};

TEST(AppError, EveryKindInBothLanguages) {
  LanguageGuard guard;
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
  ASSERT_EQ(cases.size(), kAppErrorKindCount);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(static_cast<std::size_t>(c.error.kind()), i);
    EXPECT_EQ(c.error.code(), c.code);
    ui_language_english = false;
    EXPECT_EQ(localize_app_error(c.error), (CommandError{c.code, c.german}));
    EXPECT_EQ(describe_app_error(c.error), c.english) << "display text is English whatever the flag";
    ui_language_english = true;
    EXPECT_EQ(localize_app_error(c.error), (CommandError{c.code, c.english}));
  }
}

TEST(AppError, GermanAtStartThenEnglish) {
  LanguageGuard guard;
  ui_language_english = false;
  auto e = AppError::invalid_input("Name fehlt");
  EXPECT_EQ(localize_app_error(e).message, "Ungültige Eingabe: Name fehlt");
  ui_language_english = true;
  EXPECT_EQ(localize_app_error(e).message, "Invalid input: Name fehlt");
}

TEST(AppError, IoErrorForMissingFileNamesOsError) {
  auto e = AppError::from_errno(ENOENT);
  EXPECT_TRUE(e.is_io(IoKind::NotFound));
  EXPECT_EQ(describe_app_error(e), "I/O error: No such file or directory (os error 2)");
  EXPECT_TRUE(AppError::from_errno(EEXIST).is_io(IoKind::AlreadyExists));
}

TEST(AppError, PlaceholdersTakeTextUnchanged) {
  auto e = AppError::internal("{} braces \"quoted\" and {0}");
  EXPECT_EQ(describe_app_error(e), "Internal error: {} braces \"quoted\" and {0}");
}

TEST(AppError, CommandErrorJsonHasExactlyKindAndMessage) {
  auto j = command_error_to_json({"io", "m"});
  EXPECT_EQ(j.dump(), R"({"kind":"io","message":"m"})");
}

}  // namespace
}  // namespace zarnwick::lib
