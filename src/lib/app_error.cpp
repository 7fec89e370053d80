/*
 * Turns failures into AppError values and those values into the messages people read. Each error
 * pairs a kind with one of three payloads: plain text, an IoError or a RollbackFailure. The kind
 * picks a row in one table of codes and templates, and the payload fills that row's placeholders.
 * describe_app_error uses the English template whatever language is set, while localize_app_error
 * asks for the language at the moment it is called. A system error is stored with the system's own
 * text and number, and its German wording is put in only when the message is rendered.
 */
#include "lib/app_error.hpp"

#include <cstring>

#include <fmt/format.h>

#include "lib/utf8.hpp"

namespace zarnwick::lib {

std::atomic<bool> ui_language_english{false};

namespace {

// One row per error kind: the code that goes out with the error and a message template in each
// language.
struct Templates {
  std::string_view code;
  std::string_view english;
  std::string_view german;
};

// Rows are found by the numeric value of AppErrorKind, so their order must follow the enum; a row
// moved or inserted alone would give later kinds the wrong code and text. Each template takes one
// placeholder, except apply_rollback_failed, which takes four in the order render passes them.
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

// EACCES and EPERM fold into one kind, so a caller testing for PermissionDenied need not know
// which of them the system gave. InvalidData does not come from a number; it is set by creators
// that pass a kind themselves.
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

// The German words for the system's texts users meet with their files; the number stays, so
// that the page still knows a refused permission by "os error 13".
std::string_view german_os_text(int err) {
  switch (err) {
    case EPERM: return "Die Operation ist nicht erlaubt";
    case ENOENT: return "Datei oder Verzeichnis nicht gefunden";
    case EACCES: return "Keine Berechtigung";
    case EEXIST: return "Die Datei existiert bereits";
    case ENOTDIR: return "Ist kein Verzeichnis";
    case EISDIR: return "Ist ein Verzeichnis";
    case ENOSPC: return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case EROFS: return "Das Dateisystem ist nur lesbar";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case ELOOP: return "Zu viele Ebenen aus symbolischen Links";
    case ENOTEMPTY: return "Das Verzeichnis ist nicht leer";
    case EBUSY: return "Das Gerät oder die Ressource ist belegt";
    case EXDEV: return "Ungültiger Link über Gerätegrenzen hinweg";
    case EIO: return "Eingabe-/Ausgabefehler";
    default: return {};
  }
}

constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The payload of an Io error as a message shows it: the file it happened to in front.
std::string io_description(const IoError& io, bool english_text) {
  std::string text = io.text;
  if (!english_text) {
    const std::string_view german = german_os_text(io.os_error);
    // The German text replaces the stored one only if that is exactly what from_errno builds for
    // this number. With error 13, "Permission denied (os error 13)" becomes "Keine Berechtigung
    // (os error 13)", while a text somebody else wrote stays untouched.
    if (!german.empty() && io.text == fmt::format("{} (os error {})", std::strerror(io.os_error), io.os_error))
      text = fmt::format("{} (os error {})", german, io.os_error);
    else if (io.text == kNotUtf8)
      text = "enthält kein gültiges UTF-8";
  }
  if (io.file.empty()) return text;
  return fmt::format("{}: {}", io.file, text);
}

// The template is chosen at run time, so fmt cannot check it while compiling; a placeholder
// without a matching argument would throw here. The rollback payload is tested first because it
// supplies four arguments instead of one.
std::string render(std::string_view tmpl, const AppError& e, bool english_text) {
  if (const auto* f = e.rollback_failure()) {
    return fmt::format(fmt::runtime(tmpl), f->restore_error, f->rollback_error, f->transaction_id, f->location);
  }
  if (const auto* io = e.io_error()) return fmt::format(fmt::runtime(tmpl), io_description(*io, english_text));
  return fmt::format(fmt::runtime(tmpl), e.text());
}

}  // namespace

AppError AppError::io(IoKind kind, std::string text) {
  return AppError(AppErrorKind::Io, IoError{kind, std::move(text), 0, {}});
}

AppError AppError::from_errno(int err) {
  return AppError(AppErrorKind::Io,
                  IoError{io_kind_of(err), fmt::format("{} (os error {})", std::strerror(err), err), err, {}});
}

// On Linux the values of both categories are errno numbers, so they can take the errno route and
// keep their number. Another category's value means something else; its message is kept and
// os_error stays 0.
AppError AppError::from_error_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return from_errno(ec.value());
  }
  return io(IoKind::Other, ec.message());
}

AppError AppError::from_errno(int err, const std::filesystem::path& file) { return from_errno(err).in_file(file); }

AppError AppError::from_error_code(const std::error_code& ec, const std::filesystem::path& file) {
  return from_error_code(ec).in_file(file);
}

// The first name given wins: an inner function that knows the exact file is not overruled by an
// outer wrapper naming its own. It works on an rvalue and moves the error on, so the payload is
// not copied.
AppError AppError::in_file(const std::filesystem::path& file) && {
  if (auto* io = std::get_if<IoError>(&payload_); io && io->file.empty() && !file.empty())
    io->file = path_to_lossy_text(file);
  return std::move(*this);
}

AppError AppError::serialisation(std::string text) { return AppError(AppErrorKind::Serialisation, std::move(text)); }

AppError AppError::apply_rollback_failed(RollbackFailure f) {
  return AppError(AppErrorKind::ApplyRollbackFailed, std::move(f));
}

// The reference points into the payload, so it lives no longer than the error itself.
const std::string& AppError::text() const {
  if (const auto* s = std::get_if<std::string>(&payload_)) return *s;
  if (const auto* io = std::get_if<IoError>(&payload_)) return io->text;
  return std::get<RollbackFailure>(payload_).restore_error;
}

std::string_view app_error_code(AppErrorKind kind) { return kTemplates[static_cast<std::size_t>(kind)].code; }

std::string_view AppError::code() const { return app_error_code(kind_); }

std::string describe_app_error(const AppError& e) {
  return render(kTemplates[static_cast<std::size_t>(e.kind())].english, e, true);
}

CommandError localize_app_error(const AppError& e) {
  const auto& t = kTemplates[static_cast<std::size_t>(e.kind())];
  // Read once and used for both template and payload, so a language switch in between cannot mix
  // the two in one message.
  const bool english_text = english();
  return CommandError{std::string(t.code), render(english_text ? t.english : t.german, e, english_text)};
}

nlohmann::ordered_json command_error_to_json(const CommandError& e) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["kind"] = e.kind;
  j["message"] = e.message;
  return j;
}

}  // namespace zarnwick::lib
