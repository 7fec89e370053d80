#include "privilege/runner.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "privilege/privileged_log.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::privilege {
namespace {

namespace proc = system::process;
using lib::AppError;
using lib::lang_text;
using Clock = std::chrono::steady_clock;

constexpr const char* kTarget = "zarnwick_lib::privilege";
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kGracePoll = std::chrono::milliseconds(25);
constexpr std::size_t kReadChunk = 8192;

bool is_allowed(std::string_view program) {
  const auto& list = privileged_program_allow_list();
  return std::find(list.begin(), list.end(), program) != list.end();
}

lib::Unexpected io_error(int err) { return lib::Unexpected(AppError::from_errno(err)); }

// Waits for the child without blocking longer than one poll interval at a time.
enum class Poll { Exited, Running, Failed };
Poll poll_child(pid_t pid, int& status, int& err) {
  while (true) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return Poll::Exited;
    if (r == 0) return Poll::Running;
    if (errno == EINTR) continue;
    err = errno;
    return Poll::Failed;
  }
}

}  // namespace

const std::vector<std::string>& privileged_program_allow_list() {
  static const std::vector<std::string> list = {"pacman", "dnf", "apt-get"};
  return list;
}

std::optional<std::string> find_elevation_helper(const std::vector<std::string>& folders) {
  if (auto found = find_in_system_folders("pkexec", folders)) return found;
  auto on_path = proc::find_executable("pkexec");
  if (!on_path) return std::nullopt;
  struct stat st {};
  if (::stat(on_path->c_str(), &st) != 0) return std::nullopt;
  if (st.st_uid != 0 || (st.st_mode & S_ISUID) == 0) {
    ZW_LOG_WARN(kTarget, "pkexec at {} is not a root-owned setuid program; not used", *on_path);
    return std::nullopt;
  }
  // Start the file that was checked, not whatever a link in the PATH folder points to later.
  std::error_code ec;
  auto real = std::filesystem::canonical(*on_path, ec);
  if (ec) return std::nullopt;
  return real.string();
}

std::string privileged_stderr_excerpt(std::string_view stderr_bytes) {
  const std::string text(system::text::trim(lib::lossy_utf8(stderr_bytes)));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == kStderrExcerptChars) return text.substr(0, i) + " [...]";
    ++chars;
  }
  return text;
}

std::string privileged_timeout_text(std::chrono::milliseconds timeout) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
  if (secs < 60) return fmt::format("{}{}", std::max<long long>(secs, 1), lang_text(" Sekunden", " seconds"));
  return fmt::format("{}{}", secs / 60, lang_text(" Minuten", " minutes"));
}

lib::Result<std::string> run_privileged(const PrivilegedCommand& command, const PrivilegedRunSettings& settings) {
  auto helper = find_elevation_helper(settings.folders);
  if (!helper)
    return lib::Unexpected(AppError::privilege_denied(lang_text(
        "Auf diesem System wurde kein unterstütztes grafisches Werkzeug für erhöhte Rechte (pkexec/polkit) "
        "gefunden",
        "No supported graphical privilege elevation helper (pkexec/polkit) found on this system")));
  if (!is_allowed(command.program))
    return lib::Unexpected(AppError::validation_failed(fmt::format(
        fmt::runtime(lang_text("Erhöhte Rechte für „{}“ abgelehnt: Das Programm steht nicht auf der erlaubten Liste {}",
                               "Refusing to elevate privileges for program '{}': not on the allowed list {}")),
        command.program, proc::debug_list(privileged_program_allow_list()))));
  auto program = find_in_system_folders(command.program, settings.folders);
  if (!program) {
    ZW_LOG_WARN(kTarget, "privileged action refused: '{}' not found in system folders", command.program);
    return lib::Unexpected(AppError::privilege_denied(fmt::format(
        fmt::runtime(lang_text("Das Programm „{}“ wurde in den Systemordnern nicht gefunden; es wurde nichts ausgeführt",
                               "Program '{}' was not found in the system folders; nothing was run")),
        command.program)));
  }

  proc::ChildCommand child;
  child.program = *helper;
  proc::sanitize_child_env(child);
  child.args.push_back(*program);
  child.args.insert(child.args.end(), command.args.begin(), command.args.end());
  child.stdin_mode = proc::StdioMode::Null;
  child.stdout_mode = proc::StdioMode::Pipe;
  child.stderr_mode = proc::StdioMode::Pipe;

  const std::string args_text = proc::debug_list(command.args);
  ZW_LOG_INFO(kTarget, "privileged action started: {} -> {} {}", command.label, *program, args_text);
  if (settings.log_enabled) append_privileged_log(fmt::format("START {} -> {} {}", command.label, *program, args_text));

  auto started = proc::spawn_child(child);
  if (!started) return lib::Unexpected(AppError::io(lib::IoKind::Other, started.error()));
  const pid_t pid = started->pid;

  auto out = proc::start_pipe_capture(started->stdout_fd, kPrivilegedCaptureCap, kReadChunk);
  auto err = out ? proc::start_pipe_capture(started->stderr_fd, kPrivilegedCaptureCap, kReadChunk)
                 : std::expected<std::shared_ptr<proc::PipeCapture>, std::string>(std::unexpected(out.error()));
  if (!out || !err) {
    if (!out) ::close(started->stderr_fd);
    ::kill(pid, SIGKILL);
    (void)proc::wait_child(pid);
    return lib::Unexpected(AppError::io(lib::IoKind::Other, "cannot start an output reader: " +
                                                                (out ? err.error() : out.error())));
  }

  const auto start = Clock::now();
  int status = 0;
  int poll_err = 0;
  while (true) {
    const Poll p = poll_child(pid, status, poll_err);
    if (p == Poll::Failed) return io_error(poll_err);  // the readers end on their own
    if (p == Poll::Exited) break;
    if (Clock::now() - start >= settings.timeout) {
      (void)::kill(pid, SIGKILL);  // may fail once pkexec runs as root
      const auto killed_at = Clock::now();
      while (true) {
        const Poll q = poll_child(pid, status, poll_err);
        if (q == Poll::Failed) return io_error(poll_err);
        if (q == Poll::Exited) break;
        if (Clock::now() - killed_at >= settings.grace) {
          try {
            std::thread([pid] { (void)proc::wait_child(pid); }).detach();
          } catch (const std::exception&) {
          }
          break;
        }
        std::this_thread::sleep_for(kGracePoll);
      }
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.timeout).count();
      ZW_LOG_WARN(kTarget, "privileged action timed out after {}s: {}", seconds, command.label);
      if (settings.log_enabled) append_privileged_log(fmt::format("TIMEOUT {}", command.label));
      return lib::Unexpected(AppError::internal(fmt::format(
          fmt::runtime(lang_text("{} Die Aktion mit erhöhten Rechten „{}“ ist nicht in {} fertig geworden und wurde "
                                 "gestoppt; ihr Ergebnis ist unbekannt, bitte prüfe den Paketstand",
                                 "{} Privileged action '{}' did not finish in {} and was stopped; its result is "
                                 "unknown, please check the package state")),
          kTimeoutMarker, command.label, privileged_timeout_text(settings.timeout))));
    }
    std::this_thread::sleep_for(kPoll);
  }

  (*out)->wait();
  (*err)->wait();
  const int exit_code = WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
  ZW_LOG_INFO(kTarget, "privileged action finished with exit code {}: {}", exit_code, command.label);
  if (settings.log_enabled) append_privileged_log(fmt::format("END exit={} {}", exit_code, command.label));

  if (WIFEXITED(status) && exit_code == 0) return lib::lossy_utf8((*out)->snapshot().data);
  if (exit_code == 126)
    return lib::Unexpected(AppError::privilege_denied(lang_text(
        "Die Abfrage für erhöhte Rechte wurde abgebrochen oder geschlossen",
        "Privilege elevation was cancelled or dismissed by the user")));
  if (exit_code == 127)
    return lib::Unexpected(AppError::privilege_denied(lang_text(
        "Die Berechtigung wurde nicht erteilt (falsches Passwort, oder dieser Benutzer darf nicht als "
        "Administrator handeln) (pkexec-Exit-Code 127)",
        "Authorization was not granted (wrong password, or this user may not act as administrator) (pkexec "
        "exit code 127)")));
  return lib::Unexpected(AppError::internal(fmt::format(
      fmt::runtime(lang_text("Die Aktion mit erhöhten Rechten „{}“ ist mit Exit-Code {} fehlgeschlagen: {}",
                             "Privileged action '{}' failed with exit code {}: {}")),
      command.label, exit_code, privileged_stderr_excerpt((*err)->snapshot().data))));
}

}  // namespace zarnwick::privilege
