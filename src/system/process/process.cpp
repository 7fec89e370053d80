/*
 * Runs child processes and captures what they print. run_captured and the probes prepare a cleaned
 * environment and hand it to collect, which reads both pipes on detached threads while the caller
 * polls for the child's end or the time-out. run_dialog does its own reading on the calling thread
 * and has no time limit. The version probe adds a temporary home folder around a probe run and
 * searches the output for something that looks like a version. The captured bytes live in
 * PipeCapture, shared between reader and caller under its mutex.
 */
#include "system/process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "system/text/text.hpp"

extern char** environ;

namespace zarnwick::system::process {
namespace {

constexpr const char* kLogTarget = "zarnwick_lib::system::process";

using Clock = std::chrono::steady_clock;

std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}


// `status` is the raw wait status, which exited_zero decodes. Truncation is kept for standard
// output only; a cut error stream goes unreported.
struct RawOutput {
  std::string out, err;
  bool out_truncated = false;
  int status = 0;
};

// The caps limit what is kept of each stream, while `chunk` is only the size of a single read.
struct CollectLimits {
  std::size_t stdout_cap;
  std::size_t stderr_cap;
  std::size_t chunk;
  std::chrono::milliseconds timeout;
};

// Starts the child with both outputs on pipes, reads them concurrently under their caps and
// asks every 10 ms at the latest, and at once when it ends, until it ends or the time-out passes.
std::expected<RawOutput, RunFailure> collect(ChildCommand command, const CollectLimits& limits) {
  // With no input to wait for, a child that asks a question sees the end of input at once instead
  // of hanging until the time-out.
  command.stdin_mode = StdioMode::Null;
  command.stdout_mode = StdioMode::Pipe;
  command.stderr_mode = StdioMode::Pipe;
  auto started = spawn_child(command);
  if (!started) return std::unexpected(StartFailure{started.error()});

  auto out_buf = start_pipe_capture(started->stdout_fd, limits.stdout_cap, limits.chunk);
  // The failed start has already closed the stdout descriptor, so only the stderr one is left to
  // close here, and the child must not be left running.
  if (!out_buf) {
    ::close(started->stderr_fd);
    kill_and_reap(started->pid);
    return std::unexpected(StartFailure{"cannot start an output reader: " + out_buf.error()});
  }
  auto err_buf = start_pipe_capture(started->stderr_fd, limits.stderr_cap, limits.chunk);
  // Both descriptors are spoken for by now: one belongs to the running reader, the other was
  // closed by the failed start.
  if (!err_buf) {
    kill_and_reap(started->pid);
    return std::unexpected(StartFailure{"cannot start an output reader: " + err_buf.error()});
  }

  const auto start = Clock::now();
  int status = 0;
  while (true) {
    // Two layers: the outer one fails when waiting itself fails, the inner one is empty while the
    // child still runs.
    auto ended = try_wait_child(started->pid);
    if (!ended) return std::unexpected(WaitFailure{os_error_text(ended.error())});
    if (*ended) {
      status = **ended;
      break;
    }
    // Checked after the child's state, so one that ended just at the limit still counts as
    // finished.
    if (Clock::now() - start >= limits.timeout) {
      kill_and_reap(started->pid);
      return std::unexpected(TimedOut{});
    }
    await_child(started->pid, std::chrono::milliseconds(10));
  }

  // A grandchild may hold the pipes open: give the readers one second in all, then take what
  // they have.
  const auto hand_over = Clock::now() + std::chrono::seconds(1);
  RawOutput raw;
  raw.status = status;
  // Both waits share one deadline, so the second gets only what the first left over. The result is
  // ignored on purpose: the snapshots below may be partial.
  for (const auto& b : {*out_buf, *err_buf}) b->wait_until(hand_over);
  auto out = (*out_buf)->snapshot();
  raw.out = std::move(out.data);
  raw.out_truncated = out.truncated;
  raw.err = (*err_buf)->snapshot().data;
  return raw;
}

// A child killed by a signal did not exit, so it counts as failed whatever the other status bits
// say.
bool exited_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

bool has_prefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// Blocks until the killed child is collected, so that no zombie stays behind; a signal that
// interrupts the wait just restarts it.
void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// ---- output capture ---------------------------------------------------------------------

bool PipeCapture::wait_until(std::chrono::steady_clock::time_point deadline) {
  // True when the reader has finished, false when the deadline came first; data gathered so far
  // can be read in either case.
  std::unique_lock lock(mutex_);
  return cv_.wait_until(lock, deadline, [&] { return done_; });
}

void PipeCapture::wait() {
  // Has no deadline: a grandchild that keeps the pipe open holds up the caller as well.
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return done_; });
}

bool PipeCapture::truncated() {
  std::lock_guard lock(mutex_);
  return truncated_;
}

PipeCapture::Snapshot PipeCapture::snapshot() {
  std::lock_guard lock(mutex_);
  // Copies under the lock, so the three values belong to the same moment and the reader can go on
  // appending.
  return {data_, truncated_, done_};
}

void PipeCapture::read_all(int fd, std::size_t chunk) {
  // The lock is taken only to append, not during the blocking read, so a silent child does not
  // block a snapshot.
  std::vector<char> block(chunk);
  while (true) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    // With a cap of 4096 and 4000 bytes stored, a read of 200 keeps 96 and sets the truncated
    // mark. Reading goes on after that, because a full pipe would stall the child. Filling the cap
    // exactly is not a truncation.
    std::size_t room = cap_ > data_.size() ? cap_ - data_.size() : 0;
    std::size_t take = std::min<std::size_t>(room, static_cast<std::size_t>(n));
    data_.append(block.data(), take);
    if (take < static_cast<std::size_t>(n)) truncated_ = true;  // keep draining
  }
  ::close(fd);
  {
    // Set under the mutex so that a waiter cannot miss it between testing the condition and going
    // to sleep.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  cv_.notify_all();
}

// Takes over `fd` whatever the outcome: the reader closes it at the end of the stream, or it is
// closed here if no thread starts. Callers must not close it again.
std::expected<std::shared_ptr<PipeCapture>, std::string> start_pipe_capture(int fd, std::size_t cap,
                                                                            std::size_t chunk) {
  auto capture = std::make_shared<PipeCapture>(cap);
  try {
    // The thread owns its share: it may outlive the caller when a grandchild keeps the pipe open.
    std::thread([capture, fd, chunk] { capture->read_all(fd, chunk); }).detach();
  } catch (const std::exception& e) {
    ::close(fd);
    return std::unexpected(std::string(e.what()));
  }
  return capture;
}

// ---- runners ----------------------------------------------------------------------------

std::string describe_run_failure(const RunFailure& f) {
  struct V {
    std::string operator()(const StartFailure& s) const { return "failed to start: " + s.text; }
    std::string operator()(const WaitFailure& w) const { return "failed to wait: " + w.text; }
    std::string operator()(const TimedOut&) const { return "timed out"; }
    std::string operator()(const OutputTooLarge&) const { return "output too large"; }
  };
  return std::visit(V{}, f);
}

std::expected<CapturedOutput, RunFailure> run_captured(std::string_view program,
                                                       const std::vector<std::string>& args,
                                                       const EnvList& extra_env, std::size_t stdout_cap,
                                                       std::chrono::milliseconds timeout) {
  ChildCommand command;
  command.program = std::string(program);
  // The order decides who wins: inherited GIT_ and STARSHIP_ variables go first, then the locale
  // is fixed, and the caller's variables come last and may override both.
  sanitize_child_env(command);
  // Walks this process's own environment only to learn the names; the removal affects the child's
  // set alone.
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    auto name = entry.substr(0, eq);
    if (has_prefix(name, "GIT_") || has_prefix(name, "STARSHIP_")) command.env.remove(std::string(name));
  }
  command.args = args;
  command.env.set("LC_ALL", "C");
  command.env.set("LANG", "C");
  for (const auto& [k, v] : extra_env) command.env.set(k, v);

  auto raw = collect(std::move(command), {stdout_cap, kCapturedStderrCap, kCapturedChunk, timeout});
  if (!raw) return std::unexpected(raw.error());
  // Cut standard output is an error here, while run_probe returns the cut text as if it were
  // complete.
  if (raw->out_truncated) return std::unexpected(OutputTooLarge{});
  return CapturedOutput{lib::lossy_utf8(raw->out), lib::lossy_utf8(raw->err), exited_zero(raw->status)};
}

namespace {

void log_probe_failure(std::string_view program, const std::vector<std::string>& args, const RunFailure& failure) {
  struct V {
    std::string_view program;
    const std::vector<std::string>& args;
    void operator()(const StartFailure& s) const {
      ZW_LOG_DEBUG(kLogTarget, "Failed to execute probe command {} with args {}: {}", debug_quote(program),
                   debug_list(args), s.text);
    }
    void operator()(const WaitFailure& w) const {
      ZW_LOG_DEBUG(kLogTarget, "Failed waiting for probe command {}: {}", debug_quote(program), w.text);
    }
    void operator()(const TimedOut&) const {
      ZW_LOG_DEBUG(kLogTarget, "Probe command {} with args {} timed out after {}s", debug_quote(program),
                   debug_list(args), kProbeTimeout.count());
    }
    // collect does not produce this case; the overload is there because std::visit needs one for
    // every alternative.
    void operator()(const OutputTooLarge&) const {}
  };
  std::visit(V{program, args}, failure);
}

// A probe's run: the sanitised environment, C locale, the probe's caps and time limit.
std::expected<RawOutput, RunFailure> collect_probe(std::string_view program, const std::vector<std::string>& args,
                                                   std::size_t cap, const EnvList& extra_env) {
  ChildCommand command;
  command.program = std::string(program);
  sanitize_child_env(command);
  // Set before the locale, the reverse of run_captured: a probe's caller cannot change LC_ALL or
  // LANG.
  for (const auto& [k, v] : extra_env) command.env.set(k, v);
  command.args = args;
  command.env.set("LC_ALL", "C");
  command.env.set("LANG", "C");
  auto raw = collect(std::move(command), {cap, cap, kProbeChunk, kProbeTimeout});
  if (!raw) log_probe_failure(program, args, raw.error());
  return raw;
}

}  // namespace

std::optional<ProbeOutput> run_probe(std::string_view program, const std::vector<std::string>& args,
                                     std::size_t cap, const EnvList& extra_env) {
  auto raw = collect_probe(program, args, cap, extra_env);
  // The reason is already in the debug log, so the caller only learns that there is no result. A
  // child that ran but exited with an error still yields its output.
  if (!raw) return std::nullopt;
  return ProbeOutput{lib::lossy_utf8(raw->out), lib::lossy_utf8(raw->err), exited_zero(raw->status)};
}

// ---- dialogs ----------------------------------------------------------------------------

std::optional<DialogResult> run_dialog(const std::string& program, std::vector<std::string> args) {
  ChildCommand child;
  child.program = program;
  child.args = std::move(args);
  child.stdin_mode = StdioMode::Null;
  child.stdout_mode = StdioMode::Pipe;
  child.stderr_mode = StdioMode::Pipe;
  sanitize_child_env(child);
  auto started = spawn_child(child);
  if (!started) return std::nullopt;
  DialogResult result;
  std::string err;
  // Both pipes are watched together, since draining one first could leave the child stuck on the
  // other once it is full. The error text is collected only for that purpose and then dropped.
  std::array<pollfd, 2> fds{{{started->stdout_fd, POLLIN, 0}, {started->stderr_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &err};
  int open_streams = 2;
  char buf[4096];
  while (open_streams > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // poll ignores negative descriptors, which is how a closed stream drops out. Any event leads
      // to a read, so a hang-up is noticed as a read of zero bytes.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      ::close(fds[i].fd);
      fds[i].fd = -1;
      --open_streams;
    }
  }
  // Finds something to close only when poll failed and ended the loop early.
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  auto status = wait_child(started->pid);
  if (!status) return std::nullopt;
  result.status = *status;
  return result;
}


// ---- version probe ----------------------------------------------------------------------

void run_side_by_side(std::size_t count, const std::function<void(std::size_t)>& job) {
  // An exception leaving a thread would terminate the program, so it is swallowed here; a job has
  // to report failure through its own results.
  auto guarded = [&job](std::size_t i) noexcept {
    try {
      job(i);
    } catch (...) {
    }
  };
  std::vector<std::thread> threads;
  // With the room reserved, adding an entry needs no reallocation, so what can fail below is
  // starting the thread. That job then runs on the calling thread instead.
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(guarded, i);
    } catch (...) {
      guarded(i);
    }
  }
  // The threads refer to the caller's `job`, so returning before all have ended would leave them
  // with a dangling reference.
  for (auto& t : threads) t.join();
}

// HOME and the XDG folders point into a fresh temporary folder, so a program that follows them
// does not touch the user's own settings. Without such a folder the program is not started at all.
VersionProbe probe_version_run(std::string_view program, const std::vector<std::string>& args) {
  auto held = lib::create_held_temp_folder("zarnwick-probe-home.");
  if (!held) {
    ZW_LOG_WARN(kLogTarget, "no throw-away HOME for the version probe of {}; skipped", debug_quote(program));
    return {};
  }
  const std::string home = held->path.string();
  auto raw = collect_probe(program, args, kVersionProbeCap,
                           {{"HOME", home},
                            {"XDG_CONFIG_HOME", home + "/.config"},
                            {"XDG_DATA_HOME", home + "/.local/share"},
                            {"XDG_STATE_HOME", home + "/.local/state"},
                            {"XDG_CACHE_HOME", home + "/.cache"}});
  // Cleaned up before the result is examined, so a failed run leaves no early exit past it; an
  // error while deleting is ignored.
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ::close(held->fd);
  if (!raw) return {};
  // The line break keeps the last word of one stream from merging with the first of the other. The
  // true marks a finished run, even with a failing exit status or no version found.
  return {extract_version(lib::lossy_utf8(raw->out) + "\n" + lib::lossy_utf8(raw->err)), true};
}

std::optional<std::string> probe_version_isolated(std::string_view program,
                                                  const std::vector<std::string>& args) {
  return probe_version_run(program, args).version;
}

namespace {

std::string_view trim_chars(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool ieq_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Strips surrounding punctuation, then a leading v if a digit follows: "(v1.2.3)," becomes
// "1.2.3", while "version" stays whole.
std::string clean_version_token(std::string_view word) {
  auto w = trim_chars(word, "\"'(),:;[]");
  if (w.size() >= 2 && (w[0] == 'v' || w[0] == 'V') && is_digit(w[1])) w.remove_prefix(1);
  return std::string(w);
}

// Accepts a leading digit followed by a dotted part with a digit in its first segment, or eight
// leading digits with a hyphen somewhere: "1.2" and "20240101-abc" pass, "3." and "2024-01-01" do
// not.
bool is_version_like(std::string_view s) {
  if (s.empty() || s.size() > 64 || !is_digit(s[0])) return false;
  if (auto dot = s.find('.'); dot != std::string_view::npos) {
    auto rest = s.substr(dot + 1);
    auto segment = rest.substr(0, rest.find('.'));
    if (std::any_of(segment.begin(), segment.end(), is_digit)) return true;
  }
  if (s.size() >= 8 && std::all_of(s.begin(), s.begin() + 8, is_digit) &&
      s.find('-') != std::string_view::npos)
    return true;
  return false;
}

std::optional<std::string> extract_version(std::string_view output) {
  std::vector<std::vector<std::string_view>> lines;
  for (auto line : text::split_lines(output)) {
    line = text::trim(line);
    if (line.empty()) continue;
    lines.push_back(text::split_white(line));
  }
  // The word after "version" on the same line has priority over any earlier number: "Foo 1.0
  // build, version 2.3" gives "2.3". Only if no line offers that does the second pass take the
  // first version-like word.
  for (const auto& words : lines) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (!ieq_ascii(trim_chars(words[i], ",:;"), "version")) continue;
      auto candidate = clean_version_token(words[i + 1]);
      if (is_version_like(candidate)) return candidate;
    }
  }
  for (const auto& words : lines) {
    for (auto w : words) {
      auto candidate = clean_version_token(w);
      if (is_version_like(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// ---- debug forms ------------------------------------------------------------------------

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug_quote(items[i]);
  }
  out += "]";
  return out;
}

}  // namespace zarnwick::system::process
