// The page command's work: the probe plus one fastfetch run per module on eight workers.
#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "lib/app_error.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"
#include "services/identity/identity.hpp"

namespace zarnwick::services::identity {
namespace process = system::process;
using namespace std::chrono_literals;

namespace {

// Limits one fastfetch run, not the whole probe; every module starts a new one.
constexpr auto kRunDeadline = 2s;
constexpr auto kPollStep = 15ms;
constexpr std::size_t kOutputCap = 65536;
// physicaldisk reports the drives' health only when asked through a configuration.
constexpr std::string_view kPhysicalDiskConfig =
    R"({"logo":{"type":"none"},"modules":[{"type":"physicaldisk","health":true}]})";
// Pins the length, so an accidental edit of the JSON stops the build.
static_assert(kPhysicalDiskConfig.size() == 74);

// 0 leaves every start alone; n makes the n-th start throw before its thread is created, which
// exercises the failure path without exhausting threads.
std::atomic<std::size_t> failing_worker_start{0};

// Writes all bytes, SIGPIPE blocked for this thread so a reader that went away is only EPIPE.
void write_all_no_sigpipe(int fd, std::string_view bytes) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  bool broken = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      broken = errno == EPIPE;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // The blocked SIGPIPE is still pending on this thread. It has to be taken before the old mask
  // returns, or it would be delivered then and by default end the process. The zero timeout only
  // polls.
  if (broken) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The wait after the kill collects the exit status, so no zombie stays behind.
void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  (void)process::wait_child(pid);
}

// Yields the module's text only when the child started, exited with 0 and its output ended in
// time; every other outcome is an empty result, so one bad module costs only its own value.
std::optional<std::string> run_module(const std::string& fastfetch, std::string_view module) {
  const bool physicaldisk = module == "physicaldisk";
  process::ChildCommand child;
  child.program = fastfetch;
  process::sanitize_child_env(child);
  // The health option needs a configuration, which is passed through stdin ("-c -"); the other
  // modules run without one and are picked by name with "-s".
  if (physicaldisk)
    child.args = {"--pipe", "-c", "-"};
  else
    child.args = {"--config", "none", "--logo", "none", "--pipe", "-s", std::string(module)};
  child.stdin_mode = physicaldisk ? process::StdioMode::Pipe : process::StdioMode::Null;
  child.stdout_mode = process::StdioMode::Pipe;
  child.stderr_mode = process::StdioMode::Null;
  auto started = process::spawn_child(child);
  if (!started) return std::nullopt;
  // One deadline serves both waits below: a child that exits after 1.5 s leaves about 0.5 s for
  // its pipe to reach the end.
  const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
  // Read while it runs, so output beyond the pipe's buffer cannot hold it up until the deadline.
  auto capture = process::start_pipe_capture(started->stdout_fd, kOutputCap, 4096);
  if (!capture) {
    if (started->stdin_fd >= 0) ::close(started->stdin_fd);
    kill_and_reap(started->pid);
    return std::nullopt;
  }
  // Closing after the write gives fastfetch the end of input, which marks the configuration as
  // complete.
  if (started->stdin_fd >= 0) {
    write_all_no_sigpipe(started->stdin_fd, kPhysicalDiskConfig);
    ::close(started->stdin_fd);
  }
  int status = 0;
  while (true) {
    // 0 means still running, so the loop sleeps and asks again. An interrupted call is retried at
    // once; any other error is treated like a missed deadline.
    const pid_t r = ::waitpid(started->pid, &status, WNOHANG);
    if (r == started->pid) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) {
      kill_and_reap(started->pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  // Text printed before a failing exit or a fatal signal is discarded too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // A descendant still holding the pipe must not hold the worker beyond the run's deadline.
  if (!(*capture)->wait_until(deadline)) return std::nullopt;
  return lib::lossy_utf8((*capture)->snapshot().data);
}

bool is_row_module(std::string_view module) { return module == "physicaldisk" || module == "diskio"; }

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !lib::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

// Each name is both the fastfetch argument and the key of its result, so a renamed entry changes
// both. The two names in is_row_module must match the spelling here.
const std::vector<std::string_view>& preview_fetch_modules() {
  static const std::vector<std::string_view> modules = {
      "os",        "kernel",         "shell",    "de",           "wm",           "cpu",
      "memory",    "host",           "board",    "bios",         "display",      "monitor",
      "cpuusage",  "cpucache",       "physicalmemory", "swap",   "physicaldisk", "diskio",
      "btrfs",     "zpool",          "gpu",      "gpudriver",    "vulkan",       "opengl",
      "opencl",    "codec",          "sound",    "battery",      "bluetooth",    "bluetoothradio",
      "keyboard",  "mouse",          "gamepad",  "camera",       "tpm",          "lm",
      "theme",     "icons",          "font",     "terminal",     "terminalfont", "terminaltheme",
      "terminalsize", "locale",      "osage",    "player",       "uptime",       "packages"};
  return modules;
}

// The shared counter hands each index to exactly one worker, so a slow module holds up only its
// own worker. Relaxed order is enough because only uniqueness matters here. Each worker draws one
// index past the end before it stops: with 48 modules and 8 workers the counter ends at 56.
FetchOutputs run_fetch_modules(const std::string& fastfetch, std::atomic<std::size_t>& next) {
  FetchOutputs out;
  const auto& modules = preview_fetch_modules();
  for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < modules.size();)
    if (auto text = run_module(fastfetch, modules[i])) out.emplace_back(std::string(modules[i]), std::move(*text));
  return out;
}

// Splits at the first colon, so "Uptime: 3:05" passes " 3:05" to the filter whole.
std::optional<std::string> fetch_line_value(std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return filter_identity_value(line.substr(colon + 1));
}

std::vector<FetchRow> parse_fetch_rows(std::string_view output) {
  std::vector<FetchRow> rows;
  std::size_t counter = 0;
  for (auto line : system::text::split_lines(output)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto value = filter_identity_value(line.substr(colon + 1));
    if (!value) continue;
    // Counts accepted lines, named or not: if the first row has a name and the second has none,
    // the second gets fallback_drive_name(2).
    ++counter;
    std::string_view label = line.substr(0, colon);
    std::optional<std::string> name;
    // First "(" to last ")", so nested brackets survive: "Disk (A (B))" gives "A (B)". A missing
    // pair or a rejected name leads to the numbered fallback.
    auto open = label.find('(');
    auto close = label.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      name = filter_identity_value(label.substr(open + 1, close - open - 1));
    rows.push_back({name ? std::move(*name) : fallback_drive_name(counter), std::move(*value)});
  }
  return rows;
}

// A row module is stored twice, as rows and as the joined value, because the row branch does not
// skip the rest. Values "a" and "b" become "a, b", and the joined text must pass the filter once
// more.
void add_fetch_outputs(PreviewIdentity& identity, const FetchOutputs& outputs) {
  for (const auto& [module, text] : outputs) {
    if (is_row_module(module)) {
      auto rows = parse_fetch_rows(text);
      if (!rows.empty()) identity.fastfetch_rows[module] = std::move(rows);
    }
    std::string joined;
    bool any = false;
    for (auto line : system::text::split_lines(text)) {
      auto v = fetch_line_value(line);
      if (!v) continue;
      if (any) joined += ", ";
      joined += *v;
      any = true;
    }
    if (!any) continue;
    if (auto v = filter_identity_value(joined)) identity.fastfetch_values[module] = std::move(*v);
  }
}

// The system's own values come first and are returned alone when fastfetch is not found. A failure
// to start or join a worker is an error instead, and the collected identity is dropped with it.
std::expected<PreviewIdentity, std::string> probe_preview_identity(std::size_t workers) {
  const system::SystemInfo info = system::scan_system();
  IdentityProbeInput input;
  input.root = "/";
  if (auto home = lib::user_home_dir()) input.home = *home;
  input.user = env_text("USER");  // an empty USER counts as set
  // LOGNAME is asked only when USER is unset or not valid UTF-8.
  if (!input.user) input.user = env_text("LOGNAME");
  PreviewIdentity identity = collect_system_identity(input, info);

  std::optional<std::string_view> appdir;
  if (const char* a = std::getenv("APPDIR")) appdir = a;
  auto fastfetch = process::find_executable("fastfetch", appdir);
  if (!fastfetch) return identity;

  auto outputs = run_fetch_workers(*fastfetch, workers);
  if (!outputs) return std::unexpected(std::move(outputs.error()));
  for (const auto& result : *outputs) add_fetch_outputs(identity, result);
  return identity;
}

std::expected<std::vector<FetchOutputs>, std::string> run_fetch_workers(const std::string& fastfetch,
                                                                        std::size_t workers) {
  // Shared with the workers; a worker that outlives a failed join still finds it alive.
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::vector<std::optional<FetchOutputs>> results;
  };
  auto shared = std::make_shared<Shared>();
  // Sized before any thread starts: each worker writes only its own slot and the vector never
  // moves, so no lock is needed.
  shared->results.resize(workers);
  std::vector<std::thread> threads;
  std::optional<std::string> failure;
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      const std::size_t fail_at = failing_worker_start.load();
      if (fail_at != 0 && fail_at == i + 1)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread could not be started");
      // The pointer and the path are captured by value, so a detached worker does not depend on
      // this function's locals.
      threads.emplace_back([shared, i, path = fastfetch] {
        try {
          shared->results[i] = run_fetch_modules(path, shared->next);
        } catch (...) {
          shared->results[i].reset();  // a failed worker adds nothing
        }
      });
    } catch (const std::exception& e) {
      // No more workers are started, but those already running are still joined below before the
      // error is returned; their results are not used.
      failure = e.what();
      break;
    }
  }
  for (auto& t : threads) {
    try {
      t.join();
    } catch (const std::exception& e) {
      if (!failure) failure = e.what();
      if (t.joinable()) t.detach();
    }
  }
  if (failure) return std::unexpected(system_values_failure(*failure));
  // Reached only after every join succeeded, which makes the workers' writes visible here. Slots
  // emptied by an exception are skipped.
  std::vector<FetchOutputs> out;
  for (auto& result : shared->results)
    if (result) out.push_back(std::move(*result));
  return out;
}

// The format is chosen at run time, so fmt cannot check it while compiling; both texts must keep
// exactly one "{}".
std::string system_values_failure(std::string_view detail) {
  return fmt::format(
      fmt::runtime(lib::english() ? "System values could not be read: {}" : "Systemwerte konnten nicht gelesen werden: {}"),
      detail);
}

namespace testing {
// Stays in force for later runs until 0 is stored.
void fail_worker_start(std::size_t n) { failing_worker_start.store(n); }
}  // namespace testing

}  // namespace zarnwick::services::identity
