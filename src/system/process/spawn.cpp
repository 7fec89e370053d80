// Finding and starting a child, apart from the runners: this source needs nothing but the C
// library and the text helpers, so the separate zarnwick-fetch program compiles it too.
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "system/process/process.hpp"
#include "system/text/text.hpp"

// Resolves a program name to an absolute path, builds the child's environment and argument list,
// and hands them to posix_spawn with actions that set up descriptors 0 to 2. A caller fills a
// ChildCommand, may pass it through sanitize_child_env, then calls spawn_child, which runs the
// lookup and ChildEnv::build itself. The returned pid goes to the wait functions: await_child only
// watches, while wait_child and try_wait_child reap. Nothing is kept between calls, but lookup and
// environment read this process's own variables each time.
extern char** environ;

namespace zarnwick::system::process {
namespace {

// Compares whole path components, so /tmp/app is a base of /tmp/app/bin but not of /tmp/app2.
bool path_starts_with(std::string_view path, std::string_view base) {
  auto p = text::path_components(path);
  auto b = text::path_components(base);
  if (b.size() > p.size()) return false;
  return std::equal(b.begin(), b.end(), p.begin());
}

std::string join(const std::vector<std::string_view>& parts, char sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back(sep);
    out.append(parts[i]);
  }
  return out;
}

}  // namespace

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// ---- lookup -----------------------------------------------------------------------------

bool is_executable_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Any one of the three execute bits is enough, even one that does not apply to this user, so a
  // start can still fail with a permission error.
  return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::optional<std::string> find_executable(std::string_view name) { return find_executable(name, std::nullopt); }

std::optional<std::string> find_executable(std::string_view name, std::optional<std::string_view> skip_under) {
  if (name.empty()) return std::nullopt;
  // An absolute name never reaches the PATH walk, so skip_under has no effect on it.
  if (name.front() == '/') {
    std::string p(name);
    if (is_executable_file(p)) return p;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  // The first match wins. With PATH "/usr/bin::bin" and the name "foo", only /usr/bin/foo is
  // tried.
  for (auto entry : text::split_all(path, ':')) {
    // An empty or relative entry would resolve against the current folder.
    if (entry.empty() || entry.front() != '/') continue;
    if (skip_under && !skip_under->empty() && path_starts_with(entry, *skip_under)) continue;
    std::string candidate(entry);
    if (candidate.back() != '/') candidate.push_back('/');
    candidate.append(name);
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// ---- environment ------------------------------------------------------------------------

const std::vector<std::string_view>& removed_child_variables() {
  static const std::vector<std::string_view> names = {"LD_LIBRARY_PATH",
                                                      "LD_PRELOAD",
                                                      "APPIMAGE",
                                                      "APPDIR",
                                                      "OWD",
                                                      "GDK_PIXBUF_MODULE_FILE",
                                                      "GDK_PIXBUF_MODULEDIR",
                                                      "GTK_PATH",
                                                      "GTK_EXE_PREFIX",
                                                      "GTK_DATA_PREFIX",
                                                      "GTK_IM_MODULE_FILE",
                                                      "GSETTINGS_SCHEMA_DIR",
                                                      "GIO_MODULE_DIR",
                                                      "GIO_EXTRA_MODULES",
                                                      "QT_PLUGIN_PATH",
                                                      "QML2_IMPORT_PATH",
                                                      "PYTHONHOME",
                                                      "PYTHONPATH",
                                                      "WEBKIT_DISABLE_DMABUF_RENDERER"};
  return names;
}

// Works on a list of slots plus an index from name to slot. With A=1 and B=2 inherited, the edits
// set B=3, remove A, set C=4 give "B=3", "C=4".
std::vector<std::string> ChildEnv::build() const {
  // Keep the inherited order; edits replace in place or append.
  std::vector<std::pair<std::string, std::optional<std::string>>> vars;
  std::map<std::string, std::size_t, std::less<>> index;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string name(entry.substr(0, eq));
    // The first of two entries with the same name wins, and the child gets the name once.
    if (index.contains(name)) continue;
    index[name] = vars.size();
    vars.emplace_back(std::move(name), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : edits) {
    auto it = index.find(name);
    if (it != index.end()) {
      // A removal empties the slot but leaves it indexed, so a later set of the same name fills it
      // again in its old place.
      vars[it->second].second = value;
    } else if (value) {
      index[name] = vars.size();
      vars.emplace_back(name, value);
    }
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [name, value] : vars)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

// Works by appending edits, so it overrides what the caller set before for the same names. A
// caller that wants to give the child one of the removed variables must set it after this call.
void sanitize_child_env(ChildCommand& child) {
  const char* appdir = std::getenv("APPDIR");
  if (appdir && *appdir) {
    for (const char* var : {"PATH", "XDG_DATA_DIRS"}) {
      const char* value = std::getenv(var);
      if (!value) continue;
      std::vector<std::string_view> kept;
      for (auto entry : text::split_all(value, ':'))
        if (!path_starts_with(entry, appdir)) kept.push_back(entry);
      // When every entry lay under APPDIR, XDG_DATA_DIRS is removed, while PATH gets no edit and
      // reaches the child as it stands.
      if (!kept.empty())
        child.env.set(var, join(kept, ':'));
      else if (std::string_view(var) == "XDG_DATA_DIRS")
        child.env.remove(var);
    }
  }
  for (auto name : removed_child_variables()) child.env.remove(std::string(name));
}

// ---- start ------------------------------------------------------------------------------

std::expected<StartedChild, std::string> spawn_child(const ChildCommand& child) {
  // The lookup uses this process's PATH; a PATH edit in child.env changes only what the child
  // sees. The result is absolute, so changing to cwd in the child does not affect which file is
  // started.
  auto path = find_executable(child.program);
  // An absolute path that is no executable file is still handed to the system, so that the
  // failure says why (permission denied, not a regular file).
  if (!path && !child.program.empty() && child.program.front() == '/') path = child.program;
  if (!path) return std::unexpected(os_error_text(ENOENT));

  // The value -1 marks an end that was never opened. close_all relies on it, and the fields of
  // StartedChild keep it for streams that are not pipes.
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  auto close_all = [&] {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      if (fd >= 0) ::close(fd);
  };
  // The arrays decay to pointers inside the pairs, so pipe2 fills the arrays declared above and
  // not copies.
  for (auto [mode, fds] : {std::pair{child.stdin_mode, in_pipe}, std::pair{child.stdout_mode, out_pipe},
                           std::pair{child.stderr_mode, err_pipe}}) {
    // Close-on-exec keeps these ends out of children that other threads start at the same time.
    // The copy that dup2 makes in the child does not carry the flag.
    if (mode == StdioMode::Pipe && ::pipe2(fds, O_CLOEXEC) != 0) {
      int e = errno;
      close_all();
      return std::unexpected(os_error_text(e));
    }
  }

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);

  // Only records actions; they run in the child, in the order they were added. Inherit records
  // none, and descriptors below 3 are spared by the closing step, so the stream stays this
  // process's own.
  auto setup_stream = [&](StdioMode mode, int target, int pipe_end, int null_flags) {
    switch (mode) {
      case StdioMode::Null:
        posix_spawn_file_actions_addopen(&fa, target, "/dev/null", null_flags, 0);
        break;
      case StdioMode::Pipe:
        posix_spawn_file_actions_adddup2(&fa, pipe_end, target);
        break;
      case StdioMode::Inherit:
        break;
    }
  };
  setup_stream(child.stdin_mode, 0, in_pipe[0], O_RDONLY);
  setup_stream(child.stdout_mode, 1, out_pipe[1], O_WRONLY);
  setup_stream(child.stderr_mode, 2, err_pipe[1], O_WRONLY);
  if (child.cwd) posix_spawn_file_actions_addchdir_np(&fa, child.cwd->c_str());
  // Must come after the dup2 actions, because it also closes the pipe ends they copy from.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);

  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this list a child of a process that
  // ignores SIGPIPE would ignore it too.
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP,
                  SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (child.new_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 makes the child the leader of a new group with its own pid, so a Ctrl+C at the
    // terminal, sent to the foreground group, does not reach it.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> argv_store;
  argv_store.reserve(child.args.size() + 1);
  // The child sees the name as the caller wrote it as argv[0], not the path found.
  argv_store.push_back(child.program);
  for (const auto& a : child.args) argv_store.push_back(a);
  std::vector<char*> argv;
  // Pointers are taken only once argv_store is complete; adding a string afterwards could move the
  // others and leave them dangling. The same holds for env_store below.
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_store = child.env.build();
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, so rc is what gets reported.
  int rc = ::posix_spawn(&pid, path->c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    close_all();
    return std::unexpected(os_error_text(rc));
  }
  StartedChild started;
  started.pid = pid;
  // The parent must drop its copies of the child's ends. While it held a write end of stdout or
  // stderr, a reader would never see end of file.
  for (int child_end : {in_pipe[0], out_pipe[1], err_pipe[1]})
    if (child_end >= 0) ::close(child_end);
  started.stdin_fd = in_pipe[1];
  started.stdout_fd = out_pipe[0];
  started.stderr_fd = err_pipe[0];
  return started;
}

std::expected<int, int> wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  return status;
}

std::expected<std::optional<int>, int> try_wait_child(pid_t pid) {
  int status = 0;
  while (true) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    // With WNOHANG, 0 means the child exists but has not changed state.
    if (r == 0) return std::nullopt;
    if (errno != EINTR) return std::unexpected(errno);
  }
}

void await_child(pid_t pid, std::chrono::milliseconds at_most) {
#ifdef SYS_pidfd_open
  // A child not reaped yet keeps its pid, so the descriptor names this child and no other.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd watch{fd, POLLIN, 0};
    // The descriptor becomes readable when the process ends. Polling leaves the exit status in
    // place, so the caller still has to reap the child.
    const int rc = ::poll(&watch, 1, static_cast<int>(at_most.count()));
    ::close(fd);
    if (rc >= 0) return;  // ended or timed out; an interrupted wait falls to the sleep
  }
#endif
  std::this_thread::sleep_for(at_most);
}

}  // namespace zarnwick::system::process
