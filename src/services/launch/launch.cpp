/*
 * Opens terminal programs that run on independently of this one, either plain or with a draft's
 * settings. For a draft, launch_draft_preview first finds the program, loads the draft and renders
 * its texts, and only then creates a private temporary folder, writes the files and passes their
 * paths on through arguments and environment. launch_terminal_detached records the process id in
 * that folder, and a waiting thread deletes the folder when the terminal ends. Folders left behind
 * are removed at the start of a later preview, by that process id or by age.
 */
#include "services/launch/launch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "adapters/capabilities/capabilities.hpp"
#include "apply/command/apply_draft.hpp"
#include "apply/settings.hpp"
#include "design/validation/issue.hpp"
#include "lib/app_error.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::services::launch {
namespace fs = std::filesystem;
namespace process = system::process;

namespace {

// create_preview_folder builds its names with this prefix and clean_up_preview_folders deletes by
// it, so both must use the same one.
constexpr std::string_view kFolderPrefix = "zarnwick-preview-";
constexpr std::chrono::seconds kFolderLifetime{3600};
// The preview terminal's process id, so that a later start can tell the folder is unused.
constexpr const char* kTerminalPidFile = "terminal.pid";

// The German text comes first, the English one second. Both are formatted at run time, so each
// needs placeholders that fit the arguments.
std::string msg(std::string_view german, std::string_view english_text, std::string_view arg) {
  return fmt::format(fmt::runtime(lib::english() ? english_text : german), arg);
}
std::string msg(std::string_view german, std::string_view english_text, std::string_view a, std::string_view b) {
  return fmt::format(fmt::runtime(lib::english() ? english_text : german), a, b);
}

// The view points into the environment and holds only as long as the variable is not changed.
std::optional<std::string_view> appdir() {
  const char* a = std::getenv("APPDIR");
  if (!a) return std::nullopt;
  return std::string_view(a);
}

// Removes everything below the open folder without following a link.
void remove_below(int dir_fd) {
  // On success the stream owns dir_fd and closedir closes it; on failure it is still ours to
  // close. Either way the caller must not use or close the descriptor afterwards.
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  // The names are collected first, since it is not defined what readdir returns for entries
  // changed while it runs.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  for (const auto& n : names) {
    struct stat st {};
    if (::fstatat(dirfd(dir), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // If the folder was replaced by a link since the check above, O_NOFOLLOW makes the open fail
      // and nothing behind the link is touched.
      int sub = ::openat(dirfd(dir), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) remove_below(sub);
      ::unlinkat(dirfd(dir), n.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirfd(dir), n.c_str(), 0);
    }
  }
  ::closedir(dir);
}

// Randomness only makes a clash unlikely; the mkdir in create_preview_folder is what guarantees a
// new folder.
std::string random_suffix() {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string s(6, 'x');
  for (char& c : s) c = kChars[pick(gen)];
  return s;
}

// Creates the file new with `mode` and writes all of `text`; the errno on failure.
std::expected<void, int> create_new_file(const fs::path& path, std::string_view text, mode_t mode) {
  // O_EXCL refuses a name that exists already, a link included, so no existing file is
  // overwritten. The umask can still take rights away from `mode`.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return std::unexpected(errno);
  // One write may take only a part of the text, so the rest is offered again until nothing is
  // left. An empty text gives an empty file.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close can change errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(e);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // On Linux the descriptor is released even when close is interrupted, so EINTR is neither an
  // error nor a reason to close again.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(errno);
  return {};
}

std::optional<fs::path> own_executable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace

// Returns the entry of the static table, not the argument, so the view stays valid after `id` is
// gone. The comparison is exact, upper and lower case included.
std::optional<std::string_view> terminal_program(std::string_view id) {
  static constexpr std::array<std::string_view, 7> kPrograms = {"kitty",      "alacritty", "ghostty", "konsole",
                                                                "terminator", "wezterm",   "foot"};
  for (auto p : kPrograms)
    if (p == id) return p;
  return std::nullopt;
}

// None means that this terminal cannot be started with a configuration of its own. The adapter
// must carry exactly the id asked for; one found under another id is refused.
std::optional<adapters::PreviewLaunch> terminal_preview_launch(std::string_view id, const fs::path& folder) {
  const auto registry = adapters::registry::build_adapter_registry();
  auto adapter = adapters::find_terminal_adapter(registry.terminals, id);
  if (!adapter || adapter->adapter_id() != id) return std::nullopt;
  return adapter->adapter_preview_launch(folder);
}

// The order of the planned files matters: the first one of these four kinds gives the text, and
// other kinds are passed over.
std::optional<std::string> first_generated_text(const std::vector<adapters::managed::PlannedFile>& files) {
  namespace m = adapters::managed;
  for (const auto& f : files) {
    if (auto* w = std::get_if<m::Write>(&f.desired)) return w->content;
    if (auto* w = std::get_if<m::WriteWithMode>(&f.desired)) return w->content;
    if (auto* b = std::get_if<m::ManagedBlock>(&f.desired)) return b->body;
    if (auto* i = std::get_if<m::IncludeManaged>(&f.desired)) return i->content;
  }
  return std::nullopt;
}

// Success means that the process was started, not that its window opened. With `own_folder` the
// function takes over that folder's removal, but only after a successful start; on failure it
// stays with the caller.
Checked<void> launch_terminal_detached(const std::string& program_path, std::string_view name,
                                       const std::vector<std::string>& args, const EnvEntries& env,
                                       const std::optional<fs::path>& own_folder) {
  process::ChildCommand child;
  child.program = program_path;
  process::sanitize_child_env(child);
  child.args = args;
  // Set after sanitize_child_env, so that the cleaning cannot remove or change these entries.
  for (const auto& [k, v] : env) child.env.set(k, v);
  if (auto home = lib::user_home_dir()) child.cwd = home->string();
  child.stdin_mode = child.stdout_mode = child.stderr_mode = process::StdioMode::Null;
  // A signal sent to our own process group, such as Ctrl+C in a shell, then does not reach the
  // terminal.
  child.new_process_group = true;
  auto started = process::spawn_child(child);
  if (!started)
    return std::unexpected(msg("{} konnte nicht gestartet werden: {}", "{} could not be started: {}", name, started.error()));
  const pid_t pid = started->pid;
  // A failure is ignored on purpose: the terminal runs already, and without the file its folder
  // falls under the age rule.
  if (own_folder) (void)write_preview_file(*own_folder / kTerminalPidFile, fmt::format("{}\n", pid));
  try {
    // The thread outlives this call, so it holds copies of the process id and the path. Waiting
    // also collects the ended child.
    std::thread([pid, own_folder] {
      (void)process::wait_child(pid);
      // The terminal's folder is of no use once it has ended.
      std::error_code ec;
      if (own_folder) fs::remove_all(*own_folder, ec);
    }).detach();
  } catch (...) {
    // The terminal runs; without a waiter it stays a zombie after it ends, nothing worse.
  }
  return {};
}

// Checks in order that the id is known, that its program may be opened and that it is installed.
// Each failure has its own message, and the result holds the id, the program name and the full
// path.
Checked<FoundTerminal> find_terminal(std::string_view terminal_id) {
  auto id = adapters::registry::resolve_terminal_id(terminal_id);
  if (!id) return std::unexpected(std::move(id.error()));
  auto program = terminal_program(*id);
  if (!program)
    return std::unexpected(msg("„{}“ kann von Zarnwick nicht zum Testen geöffnet werden.",
                               "Zarnwick cannot open '{}' for testing.", *id));
  auto path = process::find_executable(*program, appdir());
  if (!path)
    return std::unexpected(msg("{} ist nicht installiert oder nicht im PATH – es kann nicht geöffnet werden.",
                               "{} is not installed or not in PATH – it cannot be opened.", *program));
  return FoundTerminal{std::move(*id), std::string(*program), std::move(*path)};
}

fs::path preview_temp_root() {
  // A relative TMPDIR would put the folder below our working folder while the terminal starts
  // in the home folder, where the relative paths point nowhere.
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR fails this test too and leads to /tmp.
  if (t && t[0] == '/') return t;
  return "/tmp";
}

namespace {

// The folder names a terminal that is no longer running. A folder without the file (its
// terminal still starting, or an older program's) is left to the age rule.
bool terminal_has_ended(int folder_fd) {
  int fd = ::openat(folder_fd, kTerminalPidFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 32> buf{};
  // One byte less than the buffer is read, so the zero that strtol needs as an end remains.
  const ssize_t n = ::read(fd, buf.data(), buf.size() - 1);
  ::close(fd);
  if (n <= 0) return false;
  char* end = nullptr;
  const long pid = std::strtol(buf.data(), &end, 10);
  if (pid <= 0 || end == buf.data()) return false;
  // Signal 0 sends nothing and only asks whether the process exists. Any error but ESRCH, such as
  // EPERM for another user's process, counts as still running.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// Works without reporting anything: an entry that cannot be examined or opened is skipped, and a
// preview can start all the same.
void clean_up_preview_folders(const fs::path& temp_root) {
  int root_fd = ::open(temp_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return;
  DIR* dir = ::fdopendir(root_fd);
  if (!dir) {
    ::close(root_fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (std::string_view(e->d_name).starts_with(kFolderPrefix)) names.emplace_back(e->d_name);
  const auto now = std::chrono::system_clock::now();
  for (const auto& n : names) {
    struct stat st {};
    if (::fstatat(dirfd(dir), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The temporary folder is shared, so only real folders of our own user are removed; links and
    // the folders of others stay.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    int sub = ::openat(dirfd(dir), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    // A folder changed ten minutes ago stays while its terminal runs or has no readable process
    // id, and goes once the terminal has ended. After an hour without a change it goes in either
    // case.
    if (now < modified + kFolderLifetime && !terminal_has_ended(sub)) {
      ::close(sub);
      continue;
    }
    // Takes over `sub` and closes it, so there is no close here.
    remove_below(sub);
    ::unlinkat(dirfd(dir), n.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

Checked<fs::path> create_preview_folder(const fs::path& temp_root, std::string_view terminal_id) {
  int last = EEXIST;
  for (int attempt = 0; attempt < 64; ++attempt) {
    fs::path folder = temp_root / fmt::format("{}{}-{}-{}", kFolderPrefix, terminal_id, ::getpid(), random_suffix());
    // mkdir creates the folder or fails in one step, so a name taken by another process is
    // noticed. 0700 keeps other users out.
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    last = errno;
    // Only a name already in use is worth another try with a new suffix; a full disk or a missing
    // right would fail again.
    if (last != EEXIST) break;
  }
  return std::unexpected(msg("Temporärer Vorschau-Ordner konnte nicht angelegt werden: {}",
                             "The temporary preview folder could not be created: {}", process::os_error_text(last)));
}

// Only our user can read the file. The name must be new, so a second write to the same path fails.
Checked<void> write_preview_file(const fs::path& path, std::string_view text) {
  if (auto r = create_new_file(path, text, 0600); !r)
    return std::unexpected(msg("Vorschau-Datei konnte nicht geschrieben werden: {}",
                               "The preview file could not be written: {}", process::os_error_text(r.error())));
  return {};
}

// Within single quotes the shell treats just the quote itself specially. It is written as '\''
// which closes the text, adds a quote and opens it again: it's becomes 'it'\''s'.
std::string preview_starter_text(std::string_view executable) {
  std::string quoted;
  for (char c : lib::lossy_utf8(executable)) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  // exec replaces the shell, so no extra process stays behind, and "$@" hands the arguments on
  // unchanged, spaces included.
  return fmt::format("#!/bin/sh\nexec '{}' --fetch-wrap \"$@\"\n", quoted);
}

Checked<EnvEntries> write_preview_starter(const fs::path& folder, const fs::path& executable,
                                          const std::optional<std::string>& path_value) {
  const fs::path bin = folder / "bin";
  // Fails when bin/ exists, so this works once per preview folder.
  if (::mkdir(bin.c_str(), 0700) != 0)
    return std::unexpected(msg("Vorschau-Ordner bin/ konnte nicht angelegt werden: {}",
                               "The preview folder bin/ could not be created: {}", process::os_error_text(errno)));
  const fs::path starter = bin / "zarnwick-fetch";
  if (auto r = create_new_file(starter, preview_starter_text(executable.native()), 0700); !r)
    return std::unexpected(msg("Vorschau-Wrapper konnte nicht geschrieben werden: {}",
                               "The preview starter could not be written: {}", process::os_error_text(r.error())));
  // PATH cannot carry a folder whose name holds ":"; the bin folder then stands alone.
  std::string path = bin.string();
  // The bin folder stands in front, so its starter is found before a program of the same name
  // elsewhere. Without a PATH of our own it is the only entry.
  if (path_value && path.find(':') == std::string::npos) path += ":" + *path_value;
  return EnvEntries{{"ZARNWICK_FETCH_BIN", starter.string()}, {"PATH", std::move(path)}};
}

// Everything that can fail without a folder is done before one is created, so a missing program or
// an invalid draft leaves nothing on disk. The reply is the terminal's id or, for Konsole, a text
// of its own.
Checked<std::string> launch_draft_preview(std::string_view terminal_id, const LoadDraft& load, const RenderTexts& render) {
  auto found = find_terminal(terminal_id);
  if (!found) return std::unexpected(std::move(found.error()));
  const std::string& id = found->id;
  auto draft = load();
  if (!draft) return std::unexpected(std::move(draft.error()));
  const system::SystemInfo snapshot = system::scan_system();
  const auto registry = adapters::registry::build_adapter_registry();

  std::optional<std::string> config_text;
  // Asked with an empty path only to learn whether the terminal supports a preview configuration.
  // Without it config_text stays empty, and the terminal opens with its usual settings.
  if (terminal_preview_launch(id, fs::path())) {
    auto adapter = adapters::find_terminal_adapter(registry.terminals, id);
    if (!adapter) return std::unexpected(msg("Für {} konnte keine Vorschau-Konfiguration erzeugt werden.",
                                             "No preview configuration could be created for {}.", id));
    const auto capabilities = adapter->adapter_capabilities(snapshot);
    auto current = adapter->adapter_read_current();
    if (!current) return std::unexpected(lib::describe_app_error(current.error()));
    apply::Notes notes;
    // The draft is applied on top of the current settings, or of an empty request when there are
    // none.
    auto request = apply::resolve_terminal_settings(*draft, id, current->value_or(adapters::TerminalApplyRequest{}),
                                                    capabilities, notes);
    // This inner `found` is the detected terminal and hides the outer one. If it was not detected,
    // the request keeps the version it had.
    if (const auto* found = adapters::capabilities::find_detected_terminal(snapshot.terminals, id))
      request.program_version = found->version;
    const auto issues = adapter->adapter_capability_notes(request);
    // Only errors stop the preview; issues of lower severity do not.
    const bool has_error = std::ranges::any_of(
        issues, [](const auto& i) { return i.severity == design::validation::IssueSeverity::Error; });
    if (has_error)
      return std::unexpected(msg("Der Entwurf ist für {} nicht gültig: {}", "The draft is not valid for {}: {}", id,
                                 design::validation::errors_debug_list(issues)));
    auto generated = adapter->adapter_generate(request);
    if (!generated) return std::unexpected(lib::describe_app_error(generated.error()));
    config_text = first_generated_text(generated->files);
    if (!config_text)
      return std::unexpected(msg("Für {} konnte keine Vorschau-Konfiguration erzeugt werden.",
                                 "No preview configuration could be created for {}.", id));
  }
  auto texts = render(*draft, snapshot, registry);
  if (!texts) return std::unexpected(std::move(texts.error()));

  const fs::path temp_root = preview_temp_root();
  // Runs before the new folder is made, so it only meets those of earlier previews.
  clean_up_preview_folders(temp_root);
  auto folder = create_preview_folder(temp_root, id);
  if (!folder) return std::unexpected(std::move(folder.error()));

  std::vector<std::string> args;
  if (config_text) {
    // The same question as above, now with the real folder, so that the arguments can name the
    // file written here.
    if (auto launch = terminal_preview_launch(id, *folder)) {
      if (auto w = write_preview_file(*folder / launch->config_file_name, *config_text); !w)
        return std::unexpected(std::move(w.error()));
      args = std::move(launch->args);
    }
  }
  EnvEntries env;
  if (texts->starship) {
    if (auto w = write_preview_file(*folder / "starship.toml", *texts->starship); !w)
      return std::unexpected(std::move(w.error()));
    env.emplace_back("STARSHIP_CONFIG", (*folder / "starship.toml").string());
  }
  if (texts->fastfetch) {
    if (auto w = write_preview_file(*folder / "fastfetch.jsonc", *texts->fastfetch); !w)
      return std::unexpected(std::move(w.error()));
    env.emplace_back("ZARNWICK_FASTFETCH_CONFIG", (*folder / "fastfetch.jsonc").string());
  }
  // If our own path cannot be read, the preview still starts, just without the starter and the
  // changed PATH.
  if (auto exe = own_executable()) {
    std::optional<std::string> path_value;
    if (const char* p = std::getenv("PATH")) path_value = p;
    auto entries = write_preview_starter(*folder, *exe, path_value);
    if (!entries) return std::unexpected(std::move(entries.error()));
    env.insert(env.end(), entries->begin(), entries->end());
  }
  if (auto started = launch_terminal_detached(found->path, id, args, env, *folder); !started) {
    std::error_code ec;
    // No waiting thread exists after a failed start, so the folder has to be removed here.
    fs::remove_all(*folder, ec);
    return std::unexpected(std::move(started.error()));
  }
  return id == "konsole" ? std::string(kKonsolePreviewReply) : id;
}

commands::Outcome v2_launch_test_terminal(const commands::Args& args) {
  auto found = find_terminal(args.text("terminalId"));
  if (!found) return commands::fail_message(std::move(found.error()));
  // No arguments, environment or folder are given: the terminal opens with the user's own
  // configuration and there is nothing to clean up.
  if (auto started = launch_terminal_detached(found->path, found->program, {}, {}); !started)
    return commands::fail_message(std::move(started.error()));
  return commands::ok(found->program);
}

commands::Outcome v2_launch_draft_preview_terminal(const commands::Args& args) {
  // Called by launch_draft_preview only after the terminal was found, so a terminal that is not
  // installed is reported before any problem with the draft.
  const LoadDraft load = []() -> Checked<design::document::DesignModel> {
    auto draft = workbench::draft::load_draft_or_default();
    if (draft) apply::command::read_logo_color_keys(*draft);
    return draft;
  };
  auto reply = launch_draft_preview(args.text("terminalId"), load, services::diff_preview::render_tool_config_texts);
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(std::move(*reply));
}

}  // namespace zarnwick::services::launch
