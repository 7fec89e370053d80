#pragma once
// The one way the program starts outside programs: never through a shell, with a cleaned
// environment, stdin from /dev/null, every descriptor above 2 closed, an empty signal mask and
// default signal dispositions. Output is read concurrently and bounded while it is read.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zarnwick::system::process {

// ---- program lookup ---------------------------------------------------------------------

// A regular file (after following links) with at least one execute bit; false when the path
// cannot be queried.
bool is_executable_file(const std::string& path);
// A name starting with "/" is taken as it is; any other name is joined to each absolute PATH
// entry in turn. Empty and relative PATH entries are skipped, so nothing is ever started from
// the current folder.
std::optional<std::string> find_executable(std::string_view name);
// The same, passing over the PATH entries that lie under `skip_under` (callers pass the
// AppImage folder named by APPDIR, so the program never finds its own bundled copies).
std::optional<std::string> find_executable(std::string_view name, std::optional<std::string_view> skip_under);

// ---- child description ------------------------------------------------------------------

// The environment of a child: the program's own, with edits applied in order (later edits
// win). A removal is an edit without a value.
struct ChildEnv {
  std::vector<std::pair<std::string, std::optional<std::string>>> edits;
  void set(std::string name, std::string value) { edits.emplace_back(std::move(name), std::move(value)); }
  void remove(std::string name) { edits.emplace_back(std::move(name), std::nullopt); }
  // The final "NAME=value" list built from the current environment of this process.
  std::vector<std::string> build() const;
};

enum class StdioMode { Null, Pipe, Inherit };

struct ChildCommand {
  std::string program;            // name (looked up on PATH) or absolute path
  std::vector<std::string> args;  // without the program itself
  ChildEnv env;
  std::optional<std::string> cwd;  // working folder of the child
  StdioMode stdin_mode = StdioMode::Null;
  StdioMode stdout_mode = StdioMode::Null;
  StdioMode stderr_mode = StdioMode::Null;
  bool new_process_group = false;  // detached starts (terminals, openers)
};

// Removes the loader, toolkit and AppImage variables from the child's environment and, when
// the program runs from an AppImage (APPDIR set), strips the AppImage's entries from PATH and
// XDG_DATA_DIRS. Reads this process's environment at each call.
void sanitize_child_env(ChildCommand& child);
// The 19 names removed from every child.
const std::vector<std::string_view>& removed_child_variables();

struct StartedChild {
  pid_t pid = -1;
  int stdin_fd =
      -1;  // write end (write with SIGPIPE ignored); only for StdioMode::Pipe, else -1; the caller owns them
  int stdout_fd = -1;  // read ends
  int stderr_fd = -1;
};

// Starts the child (posix_spawn) without waiting for it. The error is the system's text, for
// example "No such file or directory (os error 2)".
std::expected<StartedChild, std::string> spawn_child(const ChildCommand& child);

// The system's text of an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int err);

// Blocks until the child ends (retrying on EINTR) and returns its wait status, or the errno.
std::expected<int, int> wait_child(pid_t pid);
// Asks without blocking: the wait status once the child has ended (it is then reaped), nullopt
// while it runs, or the errno.
std::expected<std::optional<int>, int> try_wait_child(pid_t pid);
// Returns once the child has ended or `at_most` has passed, whichever comes first; it does
// not reap. The polling loops use it in place of their sleep, so a child that ends is noticed
// at once instead of at the next tick. Where the kernel cannot watch a process it just sleeps.
void await_child(pid_t pid, std::chrono::milliseconds at_most);
// SIGKILL, then waits for it; errors are ignored. Only for a child not reaped yet.
void kill_and_reap(pid_t pid);

// ---- output capture ---------------------------------------------------------------------

// What a reader thread took from one pipe: the first `cap` bytes. The reader goes on to end of
// file and drops the rest, so the writer never gets SIGPIPE for output nobody keeps.
class PipeCapture {
 public:
  explicit PipeCapture(std::size_t cap) : cap_(cap) {}
  struct Snapshot {
    std::string data;
    bool truncated = false;  // bytes beyond the cap were dropped
    bool done = false;       // the reader reached end of file (or a read error) and closed the pipe
  };
  // True when the reader finished before the deadline.
  bool wait_until(std::chrono::steady_clock::time_point deadline);
  void wait();
  Snapshot snapshot();
  // The truncation flag alone, without copying the bytes.
  bool truncated();
  // The reader's work: reads fd in blocks of `chunk` bytes to its end, then closes it.
  void read_all(int fd, std::size_t chunk);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t cap_;
  std::string data_;
  bool truncated_ = false;
  bool done_ = false;
};

// Starts a detached reader thread that owns fd (closed also when the thread cannot start).
std::expected<std::shared_ptr<PipeCapture>, std::string> start_pipe_capture(int fd, std::size_t cap,
                                                                            std::size_t chunk);

// ---- dialogs ----------------------------------------------------------------------------

// A desktop dialog (kdialog, zenity) runs until the user closes it: no time-out. Both streams
// are read until they close; the standard output is kept.
struct DialogResult {
  int status = 0;  // wait status
  std::string out;
};
// Nothing when it could not be started or waited for.
std::optional<DialogResult> run_dialog(const std::string& program, std::vector<std::string> args);

// ---- the two runners --------------------------------------------------------------------

struct CapturedOutput {
  std::string stdout_text;  // lossy UTF-8
  std::string stderr_text;
  bool success = false;  // exited normally with code 0
  bool operator==(const CapturedOutput&) const = default;
};

struct StartFailure {
  std::string text;
};
struct WaitFailure {
  std::string text;
};
struct TimedOut {};
struct OutputTooLarge {};
using RunFailure = std::variant<StartFailure, WaitFailure, TimedOut, OutputTooLarge>;
// English text of a failure, for logs and callers' messages.
std::string describe_run_failure(const RunFailure& f);

using EnvList = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kCapturedChunk = 8192;
inline constexpr std::size_t kCapturedStderrCap = 65536;
inline constexpr std::size_t kProbeChunk = 4096;
inline constexpr std::chrono::seconds kProbeTimeout{5};
inline constexpr std::size_t kVersionProbeCap = 65536;

std::expected<CapturedOutput, RunFailure> run_captured(std::string_view program,
                                                       const std::vector<std::string>& args,
                                                       const EnvList& extra_env, std::size_t stdout_cap,
                                                       std::chrono::milliseconds timeout);

using ProbeOutput = CapturedOutput;
std::optional<ProbeOutput> run_probe(std::string_view program, const std::vector<std::string>& args,
                                     std::size_t cap, const EnvList& extra_env);

// Runs job(0) … job(count - 1) each on a thread of its own and returns once all have ended, so
// probes that mostly wait for their child overlap. A job whose thread cannot be started runs on
// the calling thread; an exception a job lets out ends that job only (its result stays as it was).
void run_side_by_side(std::size_t count, const std::function<void(std::size_t)>& job);

// What a version query learnt. `ran` says the program ran to its end, whatever it printed: only
// then is `version` (or its absence) an answer about the program. A start that failed or a query
// that timed out says nothing about it and may go otherwise the next time.
struct VersionProbe {
  std::optional<std::string> version;
  bool ran = false;
};

// Runs a version query under a throw-away HOME (and XDG folders inside it) and extracts the
// version number from whatever the program printed.
VersionProbe probe_version_run(std::string_view program, const std::vector<std::string>& args);
std::optional<std::string> probe_version_isolated(std::string_view program,
                                                  const std::vector<std::string>& args);

// The version extraction, on the text the program printed (stdout, "\n", stderr).
std::optional<std::string> extract_version(std::string_view text);
std::string clean_version_token(std::string_view word);
bool is_version_like(std::string_view s);

// The way the debug records show a text: double-quoted with escapes.
std::string debug_quote(std::string_view s);
// ["a", "b"]
std::string debug_list(const std::vector<std::string>& items);

}  // namespace zarnwick::system::process
