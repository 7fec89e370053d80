// The fetch wrapper's run: fastfetch started directly (no time-out, no cap: it runs at every
// terminal start and its output belongs on the screen whatever its size).
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "adapters/fastfetch/box_wrap.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

namespace proc = system::process;

constexpr std::string_view kNotFound = "zarnwick-fetch: fastfetch nicht gefunden oder nicht ausführbar: {}\n";
constexpr std::string_view kCannotStart = "zarnwick-fetch: konnte fastfetch nicht starten: {}\n";
constexpr std::string_view kProgram = "fastfetch";

struct CapturedRun {
  int status = 0;  // wait status
  std::string out, err;
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors are ignored: nothing better can be done at a terminal start
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Set, not empty, and a regular file after following links.
std::optional<std::string> configuration_path() {
  auto path = env_value("ZARNWICK_FASTFETCH_CONFIG");
  if (!path || path->empty()) return std::nullopt;
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return path;
}

// The file fastfetch reads when it is given none: the user's own, in the first configuration
// folder that holds one.
std::optional<std::string> fastfetch_default_configuration() {
  std::vector<std::string> folders;
  if (auto xdg = env_value("XDG_CONFIG_HOME"); xdg && !xdg->empty()) folders.push_back(*xdg);
  if (auto home = env_value("HOME"); home && !home->empty()) folders.push_back(*home + "/.config");
  for (const auto& folder : folders) {
    const std::string path = folder + "/fastfetch/config.jsonc";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return std::nullopt;
}

// Read whole: a configuration is small, and a file that cannot be read sets nothing.
FetchFileSettings read_fetch_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return read_fetch_settings(text);
}

proc::ChildCommand fastfetch_command(std::vector<std::string> args) {
  proc::ChildCommand child;
  child.program = std::string(kProgram);
  child.args = std::move(args);
  proc::sanitize_child_env(child);
  // fastfetch names its parent process as the shell; this tells it to look one process further
  // up, to the shell that started the wrapper, and to read that shell's version as it would.
  child.env.set("FFTS_IGNORE_PARENT", "1");
  return child;
}

// A fastfetch run whose standard output and error are being collected.
struct PipedRun {
  pid_t pid = -1;
  int fds[2] = {-1, -1};  // standard output, standard error; -1 once closed
  CapturedRun run;
  std::optional<int> read_error;
  bool reading() const { return fds[0] >= 0 || fds[1] >= 0; }
};

// `as_terminal`: fastfetch is told to print as for a terminal (its output is a pipe here), unless
// the user's configuration asks for plain output itself.
std::expected<PipedRun, std::string> start_fastfetch_piped(const std::optional<std::string>& config,
                                                           const std::vector<std::string>& args, bool as_terminal) {
  std::vector<std::string> argv;
  if (config) argv = {"--config", *config};
  if (as_terminal) argv.insert(argv.end(), {"--pipe", "false"});
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = fastfetch_command(std::move(argv));
  child.stdin_mode = proc::StdioMode::Null;
  child.stdout_mode = proc::StdioMode::Pipe;
  child.stderr_mode = proc::StdioMode::Pipe;
  auto started = proc::spawn_child(child);
  if (!started) return std::unexpected(started.error());
  PipedRun run;
  run.pid = started->pid;
  run.fds[0] = started->stdout_fd;
  run.fds[1] = started->stderr_fd;
  return run;
}

// Reads the pipes of every run together (so no child stalls on a full pipe while another is
// read) until `target` has closed both of its own. After each read of the first run's standard
// output, `progress` is called; it may add a run to `runs`.
void read_runs(std::vector<PipedRun*>& runs, const PipedRun& target, const std::function<void()>& progress) {
  char buf[16384];
  while (target.reading()) {
    std::vector<pollfd> fds;
    std::vector<std::pair<PipedRun*, int>> owners;
    for (PipedRun* r : runs)
      for (int i = 0; i < 2; ++i)
        if (r->fds[i] >= 0) {
          fds.push_back({r->fds[i], POLLIN, 0});
          owners.emplace_back(r, i);
        }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      for (PipedRun* r : runs) {
        r->read_error = errno;
        for (int& fd : r->fds)
          if (fd >= 0) ::close(fd), fd = -1;
      }
      return;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      auto [r, i] = owners[k];
      const ssize_t n = ::read(r->fds[i], buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) r->read_error = errno;
      if (n <= 0) {
        ::close(r->fds[i]);
        r->fds[i] = -1;
        continue;
      }
      (i == 0 ? r->run.out : r->run.err).append(buf, static_cast<std::size_t>(n));
      if (r == runs.front() && i == 0 && progress) progress();
    }
  }
}

// Once its pipes are closed: waits for the run's end.
std::expected<CapturedRun, std::string> finish_run(PipedRun& r) {
  auto status = proc::wait_child(r.pid);
  r.pid = -1;
  if (!status) return std::unexpected(proc::os_error_text(status.error()));
  if (r.read_error) return std::unexpected(proc::os_error_text(*r.read_error));
  r.run.status = *status;
  return std::move(r.run);
}

// A run that is not wanted after all.
void discard_run(PipedRun& r) {
  for (int& fd : r.fds)
    if (fd >= 0) ::close(fd), fd = -1;
  if (r.pid > 0) {
    ::kill(r.pid, SIGKILL);
    (void)proc::wait_child(r.pid);
  }
  r.pid = -1;
}

// The column of the line's box top when it is a row of ours: only the generator's boxes count, a
// user's own configuration is left as fastfetch drew it.
std::optional<std::size_t> generated_box_column(std::string_view line, lib::TerminalWidths widths) {
  if (auto top = parse_box_top(line, widths); top && is_generated_row_at(line, top->column, widths)) return top->column;
  return std::nullopt;
}

bool needs_logo_on_top(std::size_t column, std::size_t width) {
  return column > 0 && (width > column ? width - column : 0) < kNarrowBoxRoom;
}

int run_pass_through(const std::optional<std::string>& config, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  const bool has_config = std::any_of(args.begin(), args.end(), [](const auto& a) { return a == "--config" || a == "-c"; });
  if (config && !has_config) argv = {"--config", *config};
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = fastfetch_command(std::move(argv));
  child.stdin_mode = child.stdout_mode = child.stderr_mode = proc::StdioMode::Inherit;
  auto started = proc::spawn_child(child);
  if (!started) {
    write_all(2, fmt::format(fmt::runtime(kCannotStart), started.error()));
    return 1;
  }
  auto status = proc::wait_child(started->pid);
  if (!status) {
    write_all(2, fmt::format(fmt::runtime(kCannotStart), proc::os_error_text(status.error())));
    return 1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;
}

std::optional<std::size_t> terminal_width() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  auto columns = env_value("COLUMNS");
  if (!columns || !lib::is_valid_utf8(*columns)) return std::nullopt;
  return parse_columns(*columns);
}

std::optional<std::string> shell_name() {
  auto shell = env_value("SHELL");
  if (!shell || !lib::is_valid_utf8(*shell)) return std::nullopt;
  return shell_name_of(*shell);
}

// A letter or number of any script, "_" or "-" (numbers beyond decimal digits count too).
bool is_word_char(char32_t cp) { return cp == '_' || cp == '-' || lib::is_unicode_alphanumeric(cp); }

bool starts_with_word_char(std::string_view s) {
  std::size_t pos = 0;
  auto cp = lib::decode_utf8_at(s, pos);
  return cp && is_word_char(*cp);
}

bool ends_with_word_char(std::string_view s) {
  // The last scalar: step back over continuation bytes, at most three.
  for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    std::size_t pos = s.size() - back;
    if ((static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) continue;
    auto cp = lib::decode_utf8_at(s, pos);
    return cp && pos == s.size() && is_word_char(*cp);
  }
  return false;
}

}  // namespace

FetchFileSettings read_fetch_settings(std::string_view text) {
  FetchFileSettings settings;
  settings.generated_rows = text.find(kGeneratedRowMarkInFile) != std::string_view::npos;
  auto value = platform::jsonc::parse_value(text);
  if (!value || !*value || !(*value)->is_object()) return settings;
  const auto display = (*value)->find("display");
  if (display == (*value)->end() || !display->is_object()) return settings;
  const auto pipe = display->find("pipe");
  settings.pipe = pipe != display->end() && pipe->is_boolean() && pipe->get<bool>();
  return settings;
}

lib::TerminalWidths wrapper_terminal_widths(const SeenTerminal& seen, std::optional<std::string_view> config) {
  if (seen.in_tmux) return lib::TerminalWidths::Tmux;
  constexpr std::string_view kFolder = "/zarnwick/terminals/";
  if (config) {
    if (const auto at = config->rfind(kFolder); at != std::string_view::npos) {
      const std::string_view rest = config->substr(at + kFolder.size());
      if (const auto slash = rest.find('/'); slash != std::string_view::npos && slash > 0)
        return lib::terminal_widths_for(rest.substr(0, slash));
    }
  }
  if (seen.terminal) return lib::terminal_widths_for(*seen.terminal);
  return lib::TerminalWidths::Cells;
}

std::vector<std::string> wrapper_arguments(std::span<const std::string_view> process_args) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < process_args.size(); ++i)
    if (process_args[i] != "--fetch-wrap") out.emplace_back(process_args[i]);
  return out;
}

bool is_box_mode(const std::vector<std::string>& args) {
  if (args.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (option != "-l" && option != "--logo" && !option.starts_with("--logo-")) return false;
  }
  return true;
}

std::optional<std::size_t> parse_columns(std::string_view value) {
  std::string_view v = lib::trim_unicode(value);
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  if (n == 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

std::optional<std::string> shell_name_of(std::optional<std::string_view> shell) {
  if (!shell) return std::nullopt;
  std::string_view base = *shell;
  if (auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  base = lib::trim_unicode(base);
  if (base.empty() || base == "zarnwick" || base == "zarnwick-fetch") return std::nullopt;
  return std::string(base);
}

std::string fix_shell_line(std::string_view line, std::string_view shell_name) {
  if (line.find("Shell") == std::string_view::npos) return std::string(line);
  std::string out(line);
  if (auto at = line.find("zarnwick-fetch"); at != std::string_view::npos) {
    out.replace(at, std::string_view("zarnwick-fetch").size(), shell_name);
    return out;
  }
  constexpr std::string_view kName = "zarnwick";
  auto at = line.find(kName);
  if (at == std::string_view::npos || at == 0) return out;
  const std::string before = strip_ansi_escapes(line.substr(0, at));
  const std::string_view after = line.substr(at + kName.size());
  if (ends_with_word_char(before) || starts_with_word_char(after)) return out;
  out.replace(at, kName.size(), shell_name);
  return out;
}

std::string fix_shell_lines(std::string_view text, std::optional<std::string_view> shell_name) {
  if (!shell_name) return std::string(text);
  const std::string_view name = lib::trim_unicode(*shell_name);
  if (name.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!first) out.push_back('\n');
    first = false;
    out += fix_shell_line(line, name);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (text.ends_with('\n')) out.push_back('\n');
  return out;
}

int run_fetch_wrapper(std::span<const std::string_view> process_args) {
  const auto args = wrapper_arguments(process_args);
  const auto config = configuration_path();
  if (!is_box_mode(args)) return run_pass_through(config, args);

  const auto width = terminal_width();
  const auto seen = detect_terminal([](std::string_view name) { return env_value(std::string(name).c_str()); });
  const auto widths =
      wrapper_terminal_widths(seen, config ? std::optional<std::string_view>(*config) : std::nullopt);
  // The user's own "pipe": true stands: fastfetch then prints no colour and no mark of ours.
  const auto read_config = config ? config : fastfetch_default_configuration();
  const FetchFileSettings settings = read_config ? read_fetch_file(*read_config) : FetchFileSettings{};
  const bool as_terminal = !settings.pipe;
  auto first = start_fastfetch_piped(config, args, as_terminal);
  if (!first) {
    write_all(2, fmt::format(fmt::runtime(kNotFound), first.error()));
    return 1;
  }
  // The logo-on-top run, started beside the first where the width makes it likely, or as soon
  // as the first's output shows a box of ours too far right; used only when the whole first
  // output asks for it. Its arguments are its own: the wrapper's are not passed on.
  std::optional<PipedRun> second;
  bool second_failed = false;
  std::vector<PipedRun*> runs = {&*first};
  const auto start_second = [&] {
    if (second || second_failed) return;
    auto started = start_fastfetch_piped(config, {"--logo-position", "top", "--logo-padding-top", "0"}, as_terminal);
    if (!started) {
      second_failed = true;
      return;
    }
    second = std::move(*started);
    runs.push_back(&*second);
  };
  // Without a row of ours in the file no box of ours is printed, and no second run is made.
  if (width && *width < kNarrowBoxRoom + kLikelyLogoColumn && settings.generated_rows && as_terminal) start_second();
  std::size_t scanned = 0;
  bool top_seen = false;
  const auto watch_first = [&] {
    const std::string& out = first->run.out;
    for (std::size_t nl; !top_seen && (nl = out.find('\n', scanned)) != std::string::npos; scanned = nl + 1) {
      if (auto column = generated_box_column(std::string_view(out).substr(scanned, nl - scanned), widths)) {
        top_seen = true;
        if (needs_logo_on_top(*column, *width)) start_second();
      }
    }
  };
  read_runs(runs, *first, width ? std::function<void()>(watch_first) : nullptr);
  auto run = finish_run(*first);
  if (!run) {
    if (second) discard_run(*second);
    write_all(2, fmt::format(fmt::runtime(kNotFound), run.error()));
    return 1;
  }
  const auto shell = shell_name();
  const auto shell_view = shell ? std::optional<std::string_view>(*shell) : std::nullopt;
  std::string text = fix_shell_lines(lib::lossy_utf8(run->out), shell_view);

  std::optional<std::size_t> column;
  if (width) {
    for (std::size_t start = 0; start < text.size() && !column;) {
      std::size_t nl = text.find('\n', start);
      column = generated_box_column(
          std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start), widths);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  if (column && needs_logo_on_top(*column, *width)) {
    start_second();
    if (second) {
      runs = {&*second};
      read_runs(runs, *second, nullptr);
      auto top = finish_run(*second);
      second.reset();
      if (top && WIFEXITED(top->status) && WEXITSTATUS(top->status) == 0) {
        run = std::move(top);
        text = fix_shell_lines(lib::lossy_utf8(run->out), shell_view);
      }
    }
  } else if (second) {
    discard_run(*second);
  }

  // Colour and cursor movement only for a terminal, and never under NO_COLOR; a dumb terminal
  // gets no cursor-column sequence either.
  const bool is_terminal = ::isatty(STDOUT_FILENO) == 1;
  const auto no_color = env_value("NO_COLOR");
  const bool plain = !is_terminal || (no_color && !no_color->empty());
  const bool cursor_column = !plain && env_value("TERM") != "dumb";
  RedrawOptions options;
  options.plain = plain;
  options.widths = widths;

  // A closed terminal must not end the wrapper before its exit code is returned.
  std::signal(SIGPIPE, SIG_IGN);
  write_all(1, redraw_boxes(text, cursor_column, width.has_value(), width.value_or(0), options));
  if (!run->err.empty()) write_all(2, run->err);
  return WIFEXITED(run->status) ? WEXITSTATUS(run->status) : 0;
}

}  // namespace zarnwick::adapters::fastfetch
