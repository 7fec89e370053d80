#pragma once
// The one error value of the whole program, its two message forms and the message language.
#include <array>
#include <atomic>
#include <cerrno>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <nlohmann/json.hpp>

namespace zarnwick::lib {

// German (false) at start; written only by set_backend_language. Bilingual messages read it
// when they are built.
extern std::atomic<bool> ui_language_english;

inline bool english() { return ui_language_english.load(std::memory_order_relaxed); }
// Picks the text of the language of this moment.
inline std::string lang_text(std::string_view german, std::string_view english_text) {
  return std::string(english() ? english_text : german);
}

enum class AppErrorKind {
  Io,
  Serialisation,
  CapabilityUnsupported,
  AdapterNotFound,
  ValidationFailed,
  InterruptedTransaction,
  ApplyRolledBack,
  ApplyRollbackFailed,
  IstStateProtected,
  IstStateMissing,
  SnapshotIntegrityFailed,
  PrivilegeDenied,
  InvalidInput,
  ParseError,
  SecurityViolation,
  UnsupportedVersion,
  Internal,
};
inline constexpr std::size_t kAppErrorKindCount = 17;

// What kind of file-system or operating-system failure an Io error is; callers test for
// AlreadyExists and NotFound.
enum class IoKind { NotFound, PermissionDenied, AlreadyExists, InvalidData, InvalidInput, Other };

struct IoError {
  IoKind kind = IoKind::Other;
  std::string text;  // "No such file or directory (os error 2)" or the creator's message
  int os_error = 0;  // 0 when the error has no number
  std::string file;  // the file it happened to, as text; empty when the creator did not know it
};

struct RollbackFailure {
  std::string restore_error;
  std::string rollback_error;
  std::string transaction_id;
  std::string location;
};

class AppError {
 public:
  static AppError io(IoKind kind, std::string text);
  // From an errno value: the system's text plus " (os error N)".
  static AppError from_errno(int err);
  static AppError from_error_code(const std::error_code& ec);
  // The same, naming the file it happened to.
  static AppError from_errno(int err, const std::filesystem::path& file);
  static AppError from_error_code(const std::error_code& ec, const std::filesystem::path& file);
  // An Io error that names no file yet names `file`; any other error stays as it is.
  AppError in_file(const std::filesystem::path& file) &&;
  static AppError serialisation(std::string text);
  static AppError capability_unsupported(std::string text) { return {AppErrorKind::CapabilityUnsupported, std::move(text)}; }
  static AppError adapter_not_found(std::string text) { return {AppErrorKind::AdapterNotFound, std::move(text)}; }
  static AppError validation_failed(std::string text) { return {AppErrorKind::ValidationFailed, std::move(text)}; }
  static AppError interrupted_transaction(std::string text) { return {AppErrorKind::InterruptedTransaction, std::move(text)}; }
  static AppError apply_rolled_back(std::string text) { return {AppErrorKind::ApplyRolledBack, std::move(text)}; }
  static AppError apply_rollback_failed(RollbackFailure f);
  static AppError ist_state_protected(std::string text) { return {AppErrorKind::IstStateProtected, std::move(text)}; }
  static AppError ist_state_missing(std::string text) { return {AppErrorKind::IstStateMissing, std::move(text)}; }
  static AppError snapshot_integrity_failed(std::string text) { return {AppErrorKind::SnapshotIntegrityFailed, std::move(text)}; }
  static AppError privilege_denied(std::string text) { return {AppErrorKind::PrivilegeDenied, std::move(text)}; }
  static AppError invalid_input(std::string text) { return {AppErrorKind::InvalidInput, std::move(text)}; }
  static AppError parse_error(std::string text) { return {AppErrorKind::ParseError, std::move(text)}; }
  static AppError security_violation(std::string text) { return {AppErrorKind::SecurityViolation, std::move(text)}; }
  static AppError unsupported_version(std::string text) { return {AppErrorKind::UnsupportedVersion, std::move(text)}; }
  static AppError internal(std::string text) { return {AppErrorKind::Internal, std::move(text)}; }

  AppErrorKind kind() const { return kind_; }
  // The stable snake_case code ("io", "invalid_input", ...).
  std::string_view code() const;
  // The payload's text (for ApplyRollbackFailed the restore error; use rollback_failure()).
  const std::string& text() const;
  // Only for Io errors; nullptr otherwise.
  const IoError* io_error() const { return std::get_if<IoError>(&payload_); }
  const RollbackFailure* rollback_failure() const { return std::get_if<RollbackFailure>(&payload_); }
  bool is_io(IoKind k) const { auto* e = io_error(); return e && e->kind == k; }

  bool operator==(const AppError&) const = default;

 private:
  AppError(AppErrorKind kind, std::string text) : kind_(kind), payload_(std::move(text)) {}
  AppError(AppErrorKind kind, IoError e) : kind_(kind), payload_(std::move(e)) {}
  AppError(AppErrorKind kind, RollbackFailure f) : kind_(kind), payload_(std::move(f)) {}

  AppErrorKind kind_;
  std::variant<std::string, IoError, RollbackFailure> payload_;
};

inline bool operator==(const IoError& a, const IoError& b) {
  return a.kind == b.kind && a.text == b.text && a.os_error == b.os_error && a.file == b.file;
}
inline bool operator==(const RollbackFailure& a, const RollbackFailure& b) {
  return a.restore_error == b.restore_error && a.rollback_error == b.rollback_error &&
         a.transaction_id == b.transaction_id && a.location == b.location;
}

template <class T>
using Result = std::expected<T, AppError>;
using Unexpected = std::unexpected<AppError>;

// The result with its Io error naming `file` (see AppError::in_file).
template <class T>
Result<T> in_file(Result<T> result, const std::filesystem::path& file) {
  if (!result) return Unexpected(std::move(result.error()).in_file(file));
  return result;
}

// The code of a kind, in the table's order.
std::string_view app_error_code(AppErrorKind kind);

// English template with the payload: the display text. An Io error that names its file shows
// it in front of its text ("I/O error: /h/.config/starship.toml: Permission denied (os error 13)");
// the German message also gives the system's text in German where it is a common one.
std::string describe_app_error(const AppError& e);

struct CommandError {
  std::string kind;
  std::string message;
  bool operator==(const CommandError&) const = default;
};

// Code plus the message in the language of this moment. Never fails.
CommandError localize_app_error(const AppError& e);
// {"kind": ..., "message": ...}, nothing else.
nlohmann::ordered_json command_error_to_json(const CommandError& e);

}  // namespace zarnwick::lib
