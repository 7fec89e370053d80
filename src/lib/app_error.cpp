#include "lib/app_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace zarnwick::lib {

std::atomic<bool> ui_language_english{false};

namespace {

struct Templates {
  std::string_view code;
  std::string_view english;
  std::string_view german;
};

constexpr std::array<Templates, kAppErrorKindCount> kTemplates{{
    {"io", "I/O error: {}", "Fehler beim Lesen oder Schreiben: {}"},
    {"serialization", "Serialisation error: {}", "Daten konnten nicht gelesen werden: {}"},
    {"capability_unsupported", "Capability not supported: {}", "Nicht unterstützt: {}"},
    {"adapter_not_found", "No adapter found for: {}", "Kein Adapter gefunden für: {}"},
    {"validation_failed", "Validation failed: {}", "Prüfung fehlgeschlagen: {}"},
    {"interrupted_transaction", "Interrupted transaction detected: {}", "Unterbrochene Änderung gefunden: {}"},
    {"apply_rolled_back",
     "The change failed and was undone; your files are as they were before: {}",
     "Die Änderung ist fehlgeschlagen und wurde rückgängig gemacht; deine Dateien sind wie vorher: {}"},
    {"apply_rollback_failed",
     "restore failed ({}) and the automatic rollback also failed ({}); affected files may be left in an "
     "inconsistent state \u2014 transaction {} at {}: the app offers to resolve it at the next start",
     "Wiederherstellen fehlgeschlagen ({}) und das automatische Zurücknehmen ist ebenfalls fehlgeschlagen "
     "({}); betroffene Dateien können in einem uneinheitlichen Zustand sein \u2013 Vorgang {} in {}: Die App "
     "bietet beim nächsten Start an, das zu beheben"},
    {"ist_state_protected", "The original state is protected and cannot be overwritten: {}",
     "Der Ursprungszustand ist geschützt und kann nicht überschrieben werden: {}"},
    {"ist_state_missing", "The original state is not safely stored: {}",
     "Der Ursprungszustand ist nicht sicher gespeichert: {}"},
    {"snapshot_integrity_failed", "Snapshot integrity check failed: {}", "Prüfsumme der Sicherung stimmt nicht: {}"},
    {"privilege_denied", "Privilege elevation denied: {}", "Erhöhte Rechte verweigert: {}"},
    {"invalid_input", "Invalid input: {}", "Ungültige Eingabe: {}"},
    {"parse_error", "Parse error: {}", "Lesefehler: {}"},
    {"security_violation", "Security violation: {}", "Sicherheitsregel verletzt: {}"},
    {"unsupported_version", "Unsupported version: {}", "Nicht unterstützte Version: {}"},
    {"internal", "Internal error: {}", "Interner Fehler: {}"},
}};

IoKind io_kind_of(int err) {
  switch (err) {
    case ENOENT: return IoKind::NotFound;
    case EACCES:
    case EPERM: return IoKind::PermissionDenied;
    case EEXIST: return IoKind::AlreadyExists;
    case EINVAL: return IoKind::InvalidInput;
    default: return IoKind::Other;
  }
}

std::string render(std::string_view tmpl, const AppError& e) {
  if (const auto* f = e.rollback_failure()) {
    return fmt::format(fmt::runtime(tmpl), f->restore_error, f->rollback_error, f->transaction_id, f->location);
  }
  return fmt::format(fmt::runtime(tmpl), e.text());
}

}  // namespace

AppError AppError::io(IoKind kind, std::string text) {
  return AppError(AppErrorKind::Io, IoError{kind, std::move(text), 0});
}

AppError AppError::from_errno(int err) {
  return AppError(AppErrorKind::Io,
                  IoError{io_kind_of(err), fmt::format("{} (os error {})", std::strerror(err), err), err});
}

AppError AppError::from_error_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return from_errno(ec.value());
  }
  return io(IoKind::Other, ec.message());
}

AppError AppError::serialisation(std::string text) { return AppError(AppErrorKind::Serialisation, std::move(text)); }

AppError AppError::apply_rollback_failed(RollbackFailure f) {
  return AppError(AppErrorKind::ApplyRollbackFailed, std::move(f));
}

const std::string& AppError::text() const {
  if (const auto* s = std::get_if<std::string>(&payload_)) return *s;
  if (const auto* io = std::get_if<IoError>(&payload_)) return io->text;
  return std::get<RollbackFailure>(payload_).restore_error;
}

std::string_view app_error_code(AppErrorKind kind) { return kTemplates[static_cast<std::size_t>(kind)].code; }

std::string_view AppError::code() const { return app_error_code(kind_); }

std::string describe_app_error(const AppError& e) {
  return render(kTemplates[static_cast<std::size_t>(e.kind())].english, e);
}

CommandError localize_app_error(const AppError& e) {
  const auto& t = kTemplates[static_cast<std::size_t>(e.kind())];
  return CommandError{std::string(t.code), render(english() ? t.english : t.german, e)};
}

nlohmann::ordered_json command_error_to_json(const CommandError& e) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["kind"] = e.kind;
  j["message"] = e.message;
  return j;
}

}  // namespace zarnwick::lib
