/*
 * Finds out which desktop, compositor, terminals, shells and helper programs are present, from
 * environment variables, the proc tree and executable lookups. Lists come from fixed tables: each
 * row is looked up first, then the versions of the found programs are probed side by side. A
 * version comes from the kept answers, from a probe started ahead by prefetch_versions, or from a
 * fresh run, in that order. The prefetch map is shared between threads and guarded by a mutex.
 * Active terminal and shell are picked from lists detected before.
 */
#include "system/detection.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"
#include "system/version_store.hpp"

namespace zarnwick::system {
namespace fs = std::filesystem;
using DE = DesktopEnvironment::Kind;
using CK = CompositorKind::Kind;

namespace {

// read_desktop_env copies just these into the map, and the desktop and compositor detection see
// nothing but that map. A variable they are to test has to be listed here too.
constexpr std::array<std::string_view, 11> kDesktopVariables = {"XDG_CURRENT_DESKTOP",
                                                                "ORIGINAL_XDG_CURRENT_DESKTOP",
                                                                "DESKTOP_SESSION",
                                                                "XDG_SESSION_DESKTOP",
                                                                "XDG_SESSION_TYPE",
                                                                "WAYLAND_DISPLAY",
                                                                "DISPLAY",
                                                                "HYPRLAND_INSTANCE_SIGNATURE",
                                                                "SWAYSOCK",
                                                                "KDE_FULL_SESSION",
                                                                "GNOME_DESKTOP_SESSION_ID"};

// Each row holds the id, the shown name and the program to look up. The order counts:
// detect_active_terminal falls back to the first available row. The ids are also matched against
// process names and TERM_PROGRAM, so they have to be lower case.
constexpr std::array<ComponentRow, 9> kTerminals = {{
    {"kitty", "Kitty", "kitty"},
    {"konsole", "KDE Konsole", "konsole"},
    {"alacritty", "Alacritty", "alacritty"},
    {"ghostty", "Ghostty", "ghostty"},
    {"foot", "Foot", "foot"},
    {"wezterm", "WezTerm", "wezterm"},
    {"gnome-terminal", "GNOME Terminal", "gnome-terminal"},
    {"xfce4-terminal", "XFCE Terminal", "xfce4-terminal"},
    {"terminator", "Terminator", "terminator"},
}};

// Id and program can differ: nushell is looked up as "nu".
constexpr std::array<ComponentRow, 4> kShells = {{
    {"fish", "Fish", "fish"},
    {"bash", "Bash", "bash"},
    {"zsh", "Zsh", "zsh"},
    {"nushell", "Nushell", "nu"},
}};

constexpr std::array<ComponentRow, 10> kOptionalPrograms = {{
    {"starship", "Starship Prompt", "starship"},
    {"fastfetch", "Fastfetch", "fastfetch"},
    {"matugen", "Matugen", "matugen"},
    {"eza", "eza", "eza"},
    {"onefetch", "Onefetch", "onefetch"},
    {"hyfetch", "Hyfetch", "hyfetch"},
    {"oh-my-posh", "Oh My Posh", "oh-my-posh"},
    {"bat", "bat", "bat"},
    {"zoxide", "zoxide", "zoxide"},
    {"fzf", "fzf", "fzf"},
}};

// Variables that hint at a terminal; one of them being set is enough, whatever its value.
struct Markers {
  std::string_view terminal;
  std::array<std::string_view, 3> variables;
};
constexpr std::array<Markers, 7> kMarkers = {{
    {"kitty", {"KITTY_PID", "KITTY_WINDOW_ID", ""}},
    {"konsole", {"KONSOLE_VERSION", "KONSOLE_DBUS_SERVICE", ""}},
    {"alacritty", {"ALACRITTY_LOG", "ALACRITTY_WINDOW_ID", "ALACRITTY_SOCKET"}},
    {"ghostty", {"GHOSTTY_BIN_DIR", "GHOSTTY_RESOURCES_DIR", ""}},
    {"foot", {"FOOT_SERVER_PATH", "", ""}},
    {"terminator", {"TERMINATOR_UUID", "", ""}},
    {"wezterm", {"WEZTERM_PANE", "WEZTERM_EXECUTABLE", ""}},
}};

// The part is compared with upper-cased input, so an entry in lower case would not match.
struct DesktopName {
  std::string_view part;
  DE kind;
};
constexpr std::array<DesktopName, 13> kDesktopNames = {{
    {"KDE", DE::Kde},
    {"PLASMA", DE::Kde},
    {"GNOME", DE::Gnome},
    {"HYPRLAND", DE::Hyprland},
    {"SWAY", DE::Sway},
    {"XFCE", DE::Xfce},
    {"X-XFCE", DE::Xfce},
    {"LXQT", DE::Lxqt},
    {"CINNAMON", DE::Cinnamon},
    {"X-CINNAMON", DE::Cinnamon},
    {"MATE", DE::Mate},
    {"COSMIC", DE::Cosmic},
    {"", DE::Unknown},
}};

// The process name is compared with lower-cased input. Linux cuts comm to 15 characters, so a
// longer entry could not match.
struct CompositorProcess {
  std::string_view process;
  CK kind;
};
constexpr std::array<CompositorProcess, 11> kCompositorProcesses = {{
    {"kwin_wayland", CK::KWinWayland},
    {"kwin_x11", CK::KWinX11},
    {"mutter", CK::Mutter},
    {"gnome-shell", CK::Mutter},
    {"hyprland", CK::Hyprland},
    {"sway", CK::Sway},
    {"wayfire", CK::Wayfire},
    {"niri", CK::Niri},
    {"labwc", CK::Labwc},
    {"cosmic-comp", CK::CosmicComp},
    {"xfwm4", CK::Xfwm4},
}};

CompositorInfo compositor(CK kind, std::string raw) {
  return {CompositorKind::of(kind), std::move(raw), std::nullopt};
}

// Reads up to the end of the stream instead of asking for a size, because files under proc report
// size 0. An empty file gives an empty text, not none.
std::optional<std::string> read_small_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// The last path component, or none ("/", "").
std::optional<std::string_view> last_component(std::string_view path) {
  auto parts = text::path_components(path);
  if (parts.empty() || parts.back() == "/" || parts.back() == "..") return std::nullopt;
  return parts.back();
}

// Fills in all but the version. The stored path is made valid UTF-8 for display, so a probe has to
// use the original path, which ProbedList keeps separately.
DetectedComponent unprobed_component(std::string id, std::string name, const std::string& path) {
  DetectedComponent c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.path = lib::lossy_utf8(path);
  c.available = true;
  return c;
}

// Version probes started ahead of the first scan (see prefetch_versions), by path.
struct Prefetched {
  // The moment the probe was launched, not when it ended; its age is measured from here.
  std::chrono::steady_clock::time_point started;
  std::shared_future<process::VersionProbe> version;
};
// Guards the map below. It is not held while waiting for an answer.
std::mutex g_prefetch_mutex;
std::map<std::string, Prefetched> g_prefetched;
// An answer older than the scan cache's lifetime is not used: the program may have changed since.
constexpr auto kPrefetchFresh = std::chrono::seconds(30);

process::VersionProbe probe_version_now(const std::string& path) {
  std::optional<Prefetched> ahead;
  {
    std::lock_guard lock(g_prefetch_mutex);
    if (auto it = g_prefetched.find(path); it != g_prefetched.end()) {
      // The entry is taken out, so an answer serves one request; a later request for the same path
      // runs the program again.
      ahead = std::move(it->second);
      g_prefetched.erase(it);
    }
  }
  // get() blocks until the background run has finished, which is why it happens after the lock is
  // released. An entry aged 30 seconds or more is dropped and the program is run anew.
  if (ahead && std::chrono::steady_clock::now() - ahead->started < kPrefetchFresh) return ahead->version.get();
  return process::probe_version_run(path, {"--version"});
}

std::optional<std::string> probe_version(const std::string& path) {
  auto known = known_versions();
  // Ties an answer to the state of the file. The stamp is taken before the run, so if the program
  // is replaced meanwhile, the answer is filed under the old stamp. Without a store or a stamp the
  // program is simply probed.
  const auto stamp = lib::file_stamp(path);
  if (known && stamp)
    if (auto answer = known->find(path, *stamp)) return *answer;
  auto probe = probe_version_now(path);
  // Only a run to the end is an answer to keep: a time-out under load is asked again next start.
  if (known && stamp && probe.ran) known->record(path, *stamp, probe.version);
  return probe.version;
}

DetectedComponent found_component(std::string id, std::string name, const std::string& path) {
  DetectedComponent c = unprobed_component(std::move(id), std::move(name), path);
  c.version = probe_version(path);
  return c;
}

// A missing program keeps its id and name, so the list still shows it, without path or version.
DetectedComponent missing_component(const ComponentRow& row) {
  return DetectedComponent{std::string(row.id), std::string(row.name), std::nullopt, std::nullopt, false};
}

// A list in the making: found entries get their version probes later, all side by side, each
// into its own entry, so the list comes out as if they had been probed one after another.
class ProbedList {
 public:
  const std::vector<DetectedComponent>& entries() const { return list_; }
  // Both add functions append to list_ and paths_ together, because probe() relies on equal
  // indexes in the two.
  void add_missing(const ComponentRow& row) {
    list_.push_back(missing_component(row));
    paths_.emplace_back();
  }
  void add_found(std::string id, std::string name, const std::string& path) {
    list_.push_back(unprobed_component(std::move(id), std::move(name), path));
    paths_.push_back(path);
  }
  // Uses up the object, hence the call on an rvalue: it has to be the last call, after all entries
  // are added.
  std::vector<DetectedComponent> probe() && {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < paths_.size(); ++i)
      if (paths_[i]) found.push_back(i);
    // Maps the worker's number to an entry: with paths set, none, set, found is {0, 2} and k = 1
    // probes entry 2. Each call writes its own element and the vector does not grow meanwhile, so
    // no lock is needed. The captures by reference need every call to have ended when
    // run_side_by_side returns.
    process::run_side_by_side(found.size(), [&](std::size_t k) {
      auto i = found[k];
      list_[i].version = probe_version(*paths_[i]);
    });
    return std::move(list_);
  }

 private:
  std::vector<DetectedComponent> list_;
  std::vector<std::optional<std::string>> paths_;  // the path to probe; none for a missing entry
};

// Points into the given list, so the result must not outlive it.
const DetectedComponent* find_available(const std::vector<DetectedComponent>& list, std::string_view id) {
  for (const auto& c : list)
    if (c.available && c.id == id) return &c;
  return nullptr;
}

}  // namespace

// A value that is not valid UTF-8 is treated like an unset variable.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!lib::is_valid_utf8(s)) return std::nullopt;
  return s;
}

std::span<const std::string_view> desktop_variable_names() { return kDesktopVariables; }

// An unset variable gets no key at all, which is what the contains() tests on this map depend on.
EnvMap read_desktop_env() {
  EnvMap env;
  for (auto name : kDesktopVariables)
    if (auto v = env_value(std::string(name).c_str())) env[std::string(name)] = *v;
  return env;
}

std::optional<DesktopEnvironment> detect_desktop(const EnvMap& env) {
  // The first variable present decides, and later ones are not asked, even when its value is blank
  // or unknown. Only without a non-blank value do the session markers further down count.
  for (const char* var :
       {"XDG_CURRENT_DESKTOP", "ORIGINAL_XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
    auto it = env.find(var);
    if (it == env.end()) continue;
    const std::string& value = it->second;
    if (text::trim(value).empty()) break;  // a blank value falls to the session markers
    // The value can be a list. "ubuntu:GNOME" is tried as "UBUNTU", which has no row, then as
    // "GNOME", which matches.
    for (auto part : text::split_all(value, ':')) {
      auto upper = text::unicode_upper(text::trim(part));
      for (const auto& row : kDesktopNames)
        if (!row.part.empty() && row.part == upper) return DesktopEnvironment::of(row.kind);
    }
    // No part was known, so the whole value is kept as the name, not just one part.
    return DesktopEnvironment::other_named(value);
  }
  if (env.contains("HYPRLAND_INSTANCE_SIGNATURE")) return DesktopEnvironment::of(DE::Hyprland);
  if (env.contains("SWAYSOCK")) return DesktopEnvironment::of(DE::Sway);
  if (env.contains("KDE_FULL_SESSION")) return DesktopEnvironment::of(DE::Kde);
  if (env.contains("GNOME_DESKTOP_SESSION_ID")) return DesktopEnvironment::of(DE::Gnome);
  return std::nullopt;
}

// Answers with the first matching process in directory order; the folder is a parameter, so a
// prepared tree can stand in for /proc.
std::optional<CompositorInfo> scan_compositor_processes(const fs::path& proc) {
  std::error_code ec;
  if (!fs::exists(proc, ec)) return std::nullopt;
  fs::directory_iterator it(proc, ec), end;
  if (ec) return std::nullopt;
  for (; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    auto comm = read_small_file(it->path() / "comm");
    // Entries that are no processes have no comm file, and a process may end during the walk; both
    // are skipped here.
    if (!comm) continue;
    // comm ends with a newline, so it is trimmed before the comparison, and lower-casing lets
    // "Hyprland" match its row.
    auto name = text::unicode_lower(text::trim(*comm));
    for (const auto& row : kCompositorProcesses) {
      // Matches the exact name or the name followed by an underscore: "sway_x" counts as sway,
      // "swaybar" does not.
      bool match = name == row.process || (name.size() > row.process.size() &&
                                           name.starts_with(row.process) && name[row.process.size()] == '_');
      if (match) return compositor(row.kind, name);
    }
  }
  return std::nullopt;
}

// Goes from the surest sign to the weakest: a compositor's own variable, then what desktop and
// session type imply, then a walk through the processes. Only the walk touches proc.
std::optional<CompositorInfo> detect_compositor(const EnvMap& env, SessionType session,
                                                const std::optional<DesktopEnvironment>& desktop,
                                                const fs::path& proc) {
  if (env.contains("HYPRLAND_INSTANCE_SIGNATURE")) return compositor(CK::Hyprland, "hyprland");
  if (env.contains("SWAYSOCK")) return compositor(CK::Sway, "sway");
  if (!desktop) return scan_compositor_processes(proc);
  DE d = desktop->kind;
  switch (session) {
    case SessionType::X11:
      if (d == DE::Kde) return compositor(CK::KWinX11, "kwin_x11");
      if (d == DE::Gnome) return compositor(CK::Mutter, "mutter");
      if (d == DE::Xfce) return compositor(CK::Xfwm4, "xfwm4");
      if (d == DE::Cosmic) return compositor(CK::CosmicComp, "cosmic-comp");
      // A desktop with no fixed compositor in this session type leaves the switch and is settled
      // by the process walk.
      break;
    case SessionType::Wayland:
      if (d == DE::Kde) return compositor(CK::KWinWayland, "kwin_wayland");
      if (d == DE::Gnome) return compositor(CK::Mutter, "mutter");
      if (d == DE::Cosmic) return compositor(CK::CosmicComp, "cosmic-comp");
      break;
    case SessionType::Tty:
    case SessionType::Unknown:
      // These two give the same answer under X11 and Wayland, so the session type is not needed.
      // KDE is left out because its answer differs between the two, and it goes to the walk.
      if (d == DE::Gnome) return compositor(CK::Mutter, "mutter");
      if (d == DE::Cosmic) return compositor(CK::CosmicComp, "cosmic-comp");
      break;
  }
  return scan_compositor_processes(proc);
}

// The spans refer to constant tables that live as long as the program.
std::span<const ComponentRow> terminal_table() { return kTerminals; }
std::span<const ComponentRow> shell_table() { return kShells; }
std::span<const ComponentRow> optional_program_table() { return kOptionalPrograms; }

std::optional<std::string> program_version(const std::string& path) { return probe_version(path); }

// Starts background probes that probe_version_now picks up later. Calling it is optional: without
// an entry in the map the scan runs the program itself.
void prefetch_versions() {
  std::vector<std::string> paths;
  auto add = [&paths](std::string_view program) {
    auto path = process::find_executable(program);
    // Two rows leading to the same path would probe it twice, so a path is added once.
    if (path && std::find(paths.begin(), paths.end(), *path) == paths.end()) paths.push_back(*path);
  };
  for (const auto& row : kTerminals) add(row.program);
  for (const auto& row : kShells) add(row.program);
  for (const auto& row : kOptionalPrograms) add(row.program);
  // detect_optional_programs may use this name in place of bat.
  add("batcat");
  // A program whose answer is kept from an earlier start is not probed.
  auto known = known_versions();
  std::erase_if(paths, [&known](const std::string& path) {
    auto stamp = lib::file_stamp(path);
    return known && stamp && known->find(path, *stamp);
  });
  // Held while the threads are started. That cannot deadlock, because the workers touch their own
  // promise and not the map.
  std::lock_guard lock(g_prefetch_mutex);
  for (const auto& path : paths) {
    // An entry not yet picked up is left alone, so a repeated call does not start a second run for
    // it.
    if (g_prefetched.contains(path)) continue;
    std::promise<process::VersionProbe> promise;
    // The future has to be taken before the promise moves into the thread.
    Prefetched entry{std::chrono::steady_clock::now(), promise.get_future().share()};
    try {
      // Detached: a program that ends before the scan took the answer does not wait for it.
      std::thread([path, promise = std::move(promise)]() mutable {
        process::VersionProbe probe;
        // An exception leaving a thread would end the whole process, so it stops here and the
        // default probe result is delivered.
        try {
          probe = process::probe_version_run(path, {"--version"});
        } catch (...) {
        }
        // Reached after success and failure alike, so a scan waiting on the future gets an answer.
        promise.set_value(std::move(probe));
      }).detach();
    } catch (...) {
      continue;  // no thread: the scan probes this one itself
    }
    // Stored only once the thread is running; an entry without a thread would have nobody to
    // fulfil it.
    g_prefetched.emplace(path, std::move(entry));
  }
}

// Looks up and probes one program in the calling thread, unlike the lists, which collect first and
// probe together.
DetectedComponent detect_component(const ComponentRow& row) {
  auto path = process::find_executable(row.program);
  if (!path) return missing_component(row);
  return found_component(std::string(row.id), std::string(row.name), *path);
}

namespace {
// Each table row leaves one entry, found or not, so the list keeps the table's order.
void add_row(ProbedList& list, const ComponentRow& row, const std::optional<std::string>& path) {
  if (path)
    list.add_found(std::string(row.id), std::string(row.name), *path);
  else
    list.add_missing(row);
}
}  // namespace

std::vector<DetectedComponent> detect_terminals() {
  ProbedList out;
  for (const auto& row : kTerminals) add_row(out, row, process::find_executable(row.program));
  return std::move(out).probe();
}

// Tries four sources in turn: TERM_PROGRAM, the marker variables, the ancestors' process names,
// and last the first available terminal. Only available entries are returned, so a hint at a
// terminal that was not found moves on to the next source.
std::optional<DetectedComponent> detect_active_terminal(const std::vector<DetectedComponent>& terminals,
                                                        const fs::path& proc,
                                                        std::optional<pid_t> start_pid) {
  if (auto tp = env_value("TERM_PROGRAM")) {
    auto value = text::unicode_lower(*tp);
    // The id may also be just a part of the value. "WezTerm" is lower-cased to "wezterm" and
    // matches; a value holding no known id falls through to the markers.
    for (const auto& t : terminals)
      if (t.available && (t.id == value || value.find(t.id) != std::string::npos)) return t;
  }
  for (const auto& m : kMarkers) {
    bool marked = false;
    for (auto var : m.variables)
      if (!var.empty() && env_value(std::string(var).c_str())) marked = true;
    if (!marked) continue;
    // A marked terminal that is not available does not end the search; the next row is tried.
    if (const auto* t = find_available(terminals, m.terminal)) return *t;
  }
  // The process tree: this process and up to nine ancestors.
  std::uint32_t pid = static_cast<std::uint32_t>(start_pid.value_or(::getpid()));
  for (int read = 0; read < 10; ++read) {
    auto stat = read_small_file(proc / std::to_string(pid) / "stat");
    if (!stat) break;
    // The process name stands in parentheses and may hold spaces or parentheses itself, so the
    // first "(" and the last ")" are its limits. "812 (a (b)) S 640" gives the name "a (b)" and
    // the rest "S 640".
    auto open = stat->find('(');
    auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) break;
    std::string_view name = std::string_view(*stat).substr(open + 1, close - open - 1);
    // A prefix is enough because the kernel cuts the name to 15 characters:
    // "gnome-terminal-server" appears as "gnome-terminal-" and still matches its id.
    for (const auto& t : terminals)
      if (t.available && name.starts_with(t.id)) return t;
    auto words = text::split_white(text::trim(std::string_view(*stat).substr(close + 1)));
    if (words.size() < 2) break;
    // After the name come the state and then the parent's pid, so the second word is the one to
    // follow.
    auto word = words[1];
    // from_chars does not accept a leading plus sign.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    std::uint32_t parent = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), parent);
    // The whole word has to be a number; a partial parse would lead to a wrong process.
    if (ec != std::errc() || ptr != word.data() + word.size()) break;
    // 0 and 1 mark the top of the tree, and a process naming itself as parent would be read again
    // and again.
    if (parent == 0 || parent == 1 || parent == pid) break;
    pid = parent;
  }
  // Nothing pointed to a terminal, so the table order decides.
  for (const auto& t : terminals)
    if (t.available) return t;
  return std::nullopt;
}

// The table's shells come first, then those named only in the given shells file. Nothing is probed
// before the list is complete.
std::vector<DetectedComponent> detect_shells(const fs::path& etc_shells) {
  ProbedList shells;
  std::vector<std::string> found_paths;
  for (const auto& row : kShells) {
    auto path = process::find_executable(row.program);
    add_row(shells, row, path);
    if (path) found_paths.push_back(*path);
  }
  struct stat st {};
  // Without a readable file the table's shells are the whole answer, not an error.
  if (::stat(etc_shells.c_str(), &st) != 0) return std::move(shells).probe();
  auto content = lib::read_text_file(etc_shells);
  if (!content) return std::move(shells).probe();
  std::vector<std::string> kept;
  // Blank lines, comments and paths that do not exist are dropped, and a path listed twice is kept
  // once.
  for (auto raw : text::split_lines(*content)) {
    auto line = text::trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::error_code ec;
    if (!fs::exists(fs::path(std::string(line)), ec)) continue;
    bool dup = false;
    for (const auto& k : kept) dup = dup || text::same_path(k, line);
    if (!dup) kept.emplace_back(line);
  }
  for (const auto& path : kept) {
    bool known = false;
    // Skips a shell that the table lookup already found under the same path.
    for (const auto& p : found_paths) known = known || text::same_path(p, path);
    if (known) continue;
    auto base = last_component(path);
    if (!base || !lib::is_valid_utf8(*base)) continue;
    // Names in the file that are not offered as shells of their own.
    if (*base == "sh" || *base == "rbash" || *base == "git-shell" || *base == "systemd-home-fallback-shell")
      continue;
    bool have_id = false;
    // Keeps ids unique. With /usr/bin/bash found from the table, /bin/bash is skipped here by its
    // id even if the paths compare as different. Rows that were not found count as well.
    for (const auto& s : shells.entries()) have_id = have_id || s.id == *base;
    if (have_id) continue;
    shells.add_found(std::string(*base), std::string(*base), path);
    found_paths.push_back(path);
  }
  return std::move(shells).probe();
}

// Asks SHELL first and the user database only when that is unset or not valid UTF-8. A blank SHELL
// gives none without asking the database.
std::optional<DetectedComponent> detect_active_shell(const std::vector<DetectedComponent>& shells) {
  std::optional<std::string> value = env_value("SHELL");
  if (!value) {
    passwd entry{};
    passwd* pw = nullptr;
    // The strings in entry point into this buffer, so the shell's path is copied out before the
    // buffer goes.
    std::vector<char> buf(16384);
    // getpwuid_r also returns 0 when there is no such user; pw is null then.
    if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &pw) == 0 && pw && pw->pw_shell &&
        lib::is_valid_utf8(pw->pw_shell))
      value = std::string(pw->pw_shell);
  }
  if (!value || text::trim(*value).empty()) return std::nullopt;
  std::string base = std::string(last_component(*value).value_or(*value));
  // The id alone is enough: SHELL "/bin/zsh" finds an entry with path "/usr/bin/zsh" because its
  // base is "zsh".
  for (const auto& s : shells)
    if (s.available && s.path && (*s.path == *value || s.id == base)) return s;
  // A shell outside the list still gets an entry, named after its last path component and probed
  // right here.
  return found_component(base, base, *value);
}

std::vector<DetectedComponent> detect_optional_programs() {
  ProbedList out;
  for (const auto& row : kOptionalPrograms) {
    auto path = process::find_executable(row.program);
    // Some distributions install bat under this name; the entry keeps the id "bat" either way.
    if (row.id == "bat" && !path) path = process::find_executable("batcat");
    add_row(out, row, path);
  }
  return std::move(out).probe();
}

}  // namespace zarnwick::system
