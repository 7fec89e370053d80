/*
 * Makes running programs pick up new configuration, either by a signal to processes found by name
 * in /proc or by running a command with a deadline. For signals the process table is scanned once
 * for all names, and each candidate is recorded with its pid and start time. Before signalling,
 * every candidate is checked again for identity and for whether it handles the signal, since an
 * unhandled one could end the program. Failures are reported as results per component and do not
 * stop the remaining ones.
 */
#include "apply/reload.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "system/process/process.hpp"

namespace zarnwick::apply {
namespace {

namespace dv = design::validation;
namespace proc = system::process;

// Rejects entries such as "self" or "." that are not plain numbers. At most ten digits are read,
// so the 64-bit value cannot overflow, and the later range check still refuses 2147483648, which
// has ten digits but does not fit.
std::optional<pid_t> pid_of_entry(std::string_view name) {
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty() || name.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<pid_t>(value);
}

// Still the process that was found: same start time, same name.
bool still_the_same(const ReloadCandidate& c, const std::string& name) {
  // A pid can be reused after a process ends, which changes the start time, and a process can run
  // another program under the same pid, which usually changes the name. If either value cannot be
  // read, the answer is no.
  const auto start = read_process_start_time(c.pid);
  const auto now_named = read_process_name(c.pid);
  return start && *start == c.start_time && now_named && *now_named == name;
}

// One signal's bit in a mask line of /proc/<pid>/status ("SigCgt:\t0000000100000000").
std::optional<bool> mask_has(const std::string& status, std::string_view key, int signal) {
  // The leading newline ties the key to the start of a line. The position found is that newline,
  // so the value begins after the key plus two characters, the newline and the colon.
  const std::size_t at = status.find(fmt::format("\n{}:", key));
  if (at == std::string::npos || signal < 1 || signal > 64) return std::nullopt;
  std::size_t pos = at + key.size() + 2;
  while (pos < status.size() && (status[pos] == '\t' || status[pos] == ' ')) ++pos;
  std::uint64_t mask = 0;
  std::size_t digits = 0;
  // Sixteen hexadecimal digits fill the 64-bit mask exactly.
  for (; pos < status.size() && digits < 16; ++pos, ++digits) {
    const char c = status[pos];
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) break;
    mask = mask << 4 | static_cast<std::uint64_t>(v);
  }
  // No digits means unknown, not false; each caller picks the cautious reading with value_or.
  if (digits == 0) return std::nullopt;
  // Signal n sits at bit n - 1. For signal 10 a mask of 200 in hexadecimal, which is bit 9, gives
  // true.
  return (mask >> (signal - 1) & 1) != 0;
}

// The trimmed name in /proc/<pid>/comm, read into `text`. Read for every process of the
// machine at each apply: one open and one read of the short file (the kernel keeps at most 15
// bytes of a name), no path object, no format call, no allocation.
std::optional<std::string_view> read_name_into(pid_t pid, std::span<char, 256> text) {
  char path[40] = "/proc/";
  // The digits go after the six characters of "/proc/", and the limit keeps six bytes free at the
  // end for "/comm" and its terminating zero, which the copy below writes together.
  char* end = std::to_chars(path + 6, path + sizeof path - 6, pid).ptr;
  std::memcpy(end, "/comm", 6);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ssize_t n = 0;
  do n = ::read(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  // The view points into the caller's buffer, which must outlive it. Trimming removes the newline
  // that ends the kernel's text.
  return lib::trim_unicode(std::string_view(text.data(), static_cast<std::size_t>(n)));
}

std::string pid_list(const std::vector<pid_t>& pids) {
  std::string out = "[";
  for (std::size_t i = 0; i < pids.size(); ++i) out += (i ? ", " : "") + std::to_string(pids[i]);
  return out + "]";
}

}  // namespace

// A caught signal is accepted; an ignored one, or a mask that cannot be read, is refused. What
// remains is the default action, which is acceptable only while the signal is blocked in every
// thread that can be read.
bool process_takes_signal(pid_t pid, int signal) {
  auto status = lib::read_file_capped(fmt::format("/proc/{}/status", pid), 65536);
  if (!status) return false;
  if (mask_has(*status, "SigCgt", signal).value_or(false)) return true;
  if (mask_has(*status, "SigIgn", signal).value_or(true)) return false;
  // Blocked in every thread, the signal waits for the program to read it (a signalfd, as kitty
  // has); one thread that neither blocks nor catches it would let it end the program.
  DIR* tasks = ::opendir(fmt::format("/proc/{}/task", pid).c_str());
  if (tasks == nullptr) return false;
  bool all_block = true, any = false;
  while (const dirent* t = ::readdir(tasks)) {
    if (!pid_of_entry(t->d_name)) continue;
    auto thread = lib::read_file_capped(fmt::format("/proc/{}/task/{}/status", pid, t->d_name), 65536);
    // A thread that ended meanwhile blocks nothing any more, but cannot take the signal either.
    if (!thread) continue;
    // Without this flag a process with no readable thread would pass, because all_block starts out
    // true.
    any = true;
    if (!mask_has(*thread, "SigBlk", signal).value_or(false)) all_block = false;
  }
  ::closedir(tasks);
  return any && all_block;
}

// Returns a copy, since the name read is a view into the local buffer.
std::optional<std::string> read_process_name(pid_t pid) {
  char text[256];
  const auto name = read_name_into(pid, text);
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Gives the kernel's raw number, which is used here only to compare for equality. Any malformed or
// missing field yields nothing.
std::optional<std::uint64_t> read_process_start_time(pid_t pid) {
  auto text = lib::read_file_capped(fmt::format("/proc/{}/stat", pid), 65536);
  if (!text) return std::nullopt;
  // The name in parentheses may itself hold ")" and spaces: count from the last one.
  const std::size_t close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "42 (a) b) S 1" the rest is " S 1", so the loop counts S as field 3 and 1 as field 4.
  std::string_view rest = std::string_view(*text).substr(close + 1);
  // Fields after the name start at 3 (state); the start time is field 22.
  int field = 2;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
    if (pos >= rest.size()) break;
    const std::size_t end = std::min(rest.find(' ', pos), rest.size());
    ++field;
    if (field == 22) {
      std::uint64_t value = 0;
      const std::string_view digits = rest.substr(pos, end - pos);
      if (digits.empty()) return std::nullopt;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
      }
      return value;
    }
    pos = end;
  }
  return std::nullopt;
}

// The result has one list per name, at the same index as in names, and a list is empty when
// nothing matched. Names should be distinct, because a match is filed under the first equal one. A
// process that vanishes during the scan is skipped; only a failure to open /proc is an error.
std::expected<std::vector<std::vector<ReloadCandidate>>, std::string> collect_reload_candidates(
    const std::vector<std::string>& names) {
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) {
    return std::unexpected(dv::localized("laufende Programme konnten nicht geprüft werden: {}",
                                         "could not scan running processes: {}",
                                         lib::describe_app_error(lib::AppError::from_errno(errno))));
  }
  std::vector<std::vector<ReloadCandidate>> out(names.size());
  const uid_t uid = ::getuid();
  while (const dirent* entry = ::readdir(dir)) {
    const auto pid = pid_of_entry(entry->d_name);
    if (!pid) continue;
    // The name first: it rules out nearly every process, the owner only the few left.
    char text[256];
    const auto named = read_name_into(*pid, text);
    if (!named) continue;
    const auto which = std::find(names.begin(), names.end(), *named);
    if (which == names.end()) continue;
    struct stat st {};
    // Only processes of the current user are kept. The lookup is relative to the open directory,
    // so no path has to be built.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || st.st_uid != uid) continue;
    const auto start = read_process_start_time(*pid);
    if (!start) continue;
    out[static_cast<std::size_t>(which - names.begin())].push_back({*pid, *start});
  }
  ::closedir(dir);
  return out;
}

std::expected<std::vector<ReloadCandidate>, std::string> collect_reload_candidates(const std::string& name) {
  auto found = collect_reload_candidates(std::vector<std::string>{name});
  if (!found) return std::unexpected(std::move(found.error()));
  return std::move(found->front());
}

// Each candidate ends in exactly one of four groups: gone, left alone, signalled or failed. The
// status is then chosen by rank: any failure decides first, then a run with nothing signalled, and
// otherwise the reload counts as done.
ReloadResult signal_reload_candidates(const std::string& component, const adapters::ReloadSignal& action,
                                      const std::vector<ReloadCandidate>& candidates) {
  const std::string& name = action.process_name;
  if (candidates.empty()) {
    return {ReloadStatus::not_reloaded,
            dv::localized("kein laufendes „{}“ gefunden", "no running '{}' process found", name), component};
  }
  std::vector<pid_t> failed;
  std::size_t signalled = 0, gone = 0, left_alone = 0;
  for (const auto& c : candidates) {
    // Opened before the identity check on purpose: the handle stays tied to one process, so the
    // check and the signal concern the same one even if the pid is reused in between. If no handle
    // can be had, plain kill is used instead.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, c.pid, 0));
    if (!still_the_same(c, name)) {
      ++gone;
    } else if (!process_takes_signal(c.pid, action.signal)) {
      // Not a window that reloads (kitty +kitten, +runpy run as "kitty" too): the signal would end it.
      ++left_alone;
    } else if (handle >= 0 ? ::syscall(SYS_pidfd_send_signal, handle, action.signal, nullptr, 0) == 0
                           : ::kill(c.pid, action.signal) == 0) {
      ++signalled;
    } else {
      failed.push_back(c.pid);
    }
    if (handle >= 0) ::close(handle);
  }
  // One failure is enough: with two processes signalled and one refused, the result is failed and
  // lists only the refused pid.
  if (!failed.empty()) {
    return {ReloadStatus::failed,
            dv::localized("„{}“ (Prozess {}) konnte nicht benachrichtigt werden", "failed to signal '{}' process id(s) {}",
                          name, pid_list(failed)),
            component};
  }
  // If some processes were left alone and others had ended, this message takes precedence.
  if (signalled == 0 && left_alone > 0) {
    return {ReloadStatus::not_reloaded,
            dv::localized("kein laufendes „{}“ nimmt das Signal {} an; sie wurden nicht benachrichtigt",
                          "no running '{}' process takes signal {}; none was signalled", name, action.signal),
            component};
  }
  if (signalled == 0 && gone > 0) {
    return {ReloadStatus::not_reloaded,
            dv::localized("„{}“ wurde beendet, bevor es benachrichtigt werden konnte",
                          "the '{}' process ended before it could be signalled", name),
            component};
  }
  // Reached only with at least one signal sent. The count leaves out processes that ended or were
  // left alone.
  return {ReloadStatus::reloaded,
          dv::localized("Signal {} an {} laufende(s) „{}“ gesendet", "sent signal {} to {} running '{}' process(es)",
                        action.signal, signalled, name),
          component};
}

ReloadResult signal_processes(const std::string& component, const adapters::ReloadSignal& action) {
  auto candidates = collect_reload_candidates(action.process_name);
  if (!candidates) return {ReloadStatus::failed, candidates.error(), component};
  return signal_reload_candidates(component, action, *candidates);
}

// Waits by polling, so that the deadline can be enforced. The child is reaped on the ordinary
// paths as well as after a stop.
ReloadResult run_reload_command(const std::string& component, const adapters::ReloadCommand& action,
                                std::chrono::milliseconds deadline) {
  const std::string& program = action.program;
  proc::ChildCommand child;
  child.program = program;
  child.args = action.args;
  proc::sanitize_child_env(child);
  auto started = proc::spawn_child(child);
  if (!started) {
    return {ReloadStatus::failed,
            dv::localized("„{}“ konnte nicht gestartet werden: {}", "failed to run '{}': {}", program, started.error()),
            component};
  }
  const pid_t pid = started->pid;
  // The wait after the kill collects the ended child, which would otherwise remain as a zombie.
  const auto stop = [pid] {
    ::kill(pid, SIGKILL);
    (void)proc::wait_child(pid);
  };
  // The steady clock keeps the deadline independent of changes to the system time.
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // The error text is taken before stop, whose system calls may overwrite errno.
      const std::string text = proc::os_error_text(errno);
      stop();
      return {ReloadStatus::failed,
              dv::localized("auf „{}“ konnte nicht gewartet werden: {}", "failed to wait for '{}': {}", program, text),
              component};
    }
    if (r == pid) {
      // Only a normal exit with status 0 counts as reloaded; other exit codes and death by a
      // signal are failures.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {ReloadStatus::reloaded,
                dv::localized("„{}“ wurde erfolgreich beendet", "'{}' exited successfully", program), component};
      }
      const std::string how = WIFEXITED(status) ? fmt::format("exit status: {}", WEXITSTATUS(status))
                                                : fmt::format("signal: {}", WTERMSIG(status));
      return {ReloadStatus::failed, dv::localized("„{}“ wurde mit {} beendet", "'{}' exited with {}", program, how),
              component};
    }
    // Checked after the poll, so a child that has just finished is judged by its exit even when
    // time is up, and a deadline of zero still gets one look. The message shows whole seconds, cut
    // off: 2500 ms reads as 2.
    if (std::chrono::steady_clock::now() >= until) {
      stop();
      return {ReloadStatus::failed,
              dv::localized("„{}“ ist nicht innerhalb von {} s fertig geworden und wurde gestoppt",
                            "'{}' did not finish within {} s and was stopped", program,
                            std::chrono::duration_cast<std::chrono::seconds>(deadline).count()),
              component};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Results follow the plan's order. Components without files, or with neither a signal nor a
// command, yield no entry.
std::vector<ReloadResult> reload_running_terminals(const std::vector<PlannedComponent>& components) {
  // One look at the process table for every name the plan signals, before the first signal.
  std::vector<std::string> names;
  for (const auto& c : components)
    if (const auto* s = std::get_if<adapters::ReloadSignal>(&c.reload); s && !c.files.empty())
      if (std::find(names.begin(), names.end(), s->process_name) == names.end()) names.push_back(s->process_name);
  // Starts as a successful empty result, so a plan without signals needs no scan and is not
  // mistaken for a failed one.
  std::expected<std::vector<std::vector<ReloadCandidate>>, std::string> running{};
  if (!names.empty()) running = collect_reload_candidates(names);
  std::vector<ReloadResult> out;
  for (const auto& c : components) {
    if (c.files.empty()) continue;
    if (const auto* s = std::get_if<adapters::ReloadSignal>(&c.reload)) {
      // A failed scan is reported for each component that wanted a signal, while components with a
      // command still run theirs.
      if (!running) {
        out.push_back({ReloadStatus::failed, running.error(), c.component});
        continue;
      }
      // The name is sure to be found, because the first loop collected names under the same
      // conditions: a signal action and at least one file.
      const auto at = static_cast<std::size_t>(std::find(names.begin(), names.end(), s->process_name) - names.begin());
      out.push_back(signal_reload_candidates(c.component, *s, (*running)[at]));
    } else if (const auto* cmd = std::get_if<adapters::ReloadCommand>(&c.reload)) {
      out.push_back(run_reload_command(c.component, *cmd));
    }
  }
  return out;
}

}  // namespace zarnwick::apply
