/*
 * Puts the embedded handbook into the user's cache folder and starts the desktop's opener on that
 * copy. The steps build on each other: find the cache base, create the folder, write the file,
 * then spawn xdg-open with a path or a file URL. Failures travel as localized text in the error
 * side of std::expected, and the command handler turns that text into a failed outcome. The child
 * is reaped in the background, so the reply does not wait for the opener to end.
 */
#include "services/manual/manual.hpp"

#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"

namespace zarnwick::services::manual {
namespace fs = std::filesystem;
namespace proc = system::process;

namespace {

std::string home_unknown() {
  return lib::lang_text("HOME-Verzeichnis konnte nicht ermittelt werden", "The HOME folder could not be determined");
}

// The slash is let through as well, so the separators of a path survive the encoding.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_' || c == '~';
}

}  // namespace

std::expected<fs::path, std::string> manual_cache_base() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME")) {
    // Surrounding blanks are cut before the test: " /tmp/c " gives /tmp/c. A blank or relative
    // value is passed over and HOME is asked; HOME itself is taken untrimmed.
    const std::string_view trimmed = lib::trim_unicode(cache);
    if (trimmed.starts_with('/')) return fs::path(trimmed);
  }
  const char* home = std::getenv("HOME");
  if (!home || !lib::is_valid_utf8(home) || home[0] != '/') return std::unexpected(home_unknown());
  return fs::path(home) / ".cache";
}

std::expected<fs::path, std::string> manual_dir() {
  auto base = manual_cache_base();
  if (!base) return base;
  return *base / "zarnwick" / "manual";
}

std::optional<std::string> accepted_anchor(std::optional<std::string_view> anchor) {
  if (!anchor) return std::nullopt;
  const std::string_view trimmed = lib::trim_unicode(*anchor);
  // The size counts bytes, which equals characters for everything that passes the ASCII check
  // below. A refused anchor yields none instead of an error, so the handbook still opens, just
  // without a chapter.
  if (trimmed.empty() || trimmed.size() > 64) return std::nullopt;
  for (char c : trimmed) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return std::nullopt;
  }
  return std::string(trimmed);
}

std::string manual_open_argument(const fs::path& file, const std::optional<std::string>& anchor) {
  const std::string text = lib::path_to_lossy_text(file);
  if (!anchor) return text;
  std::string out = "file://";
  // Works byte by byte, unsigned so that a byte above 127 prints as two hex digits. "/a b" becomes
  // "/a%20b" and "ü" in UTF-8 becomes "%C3%BC". The anchor is appended unencoded, which holds for
  // the characters accepted_anchor lets through.
  for (unsigned char c : text) {
    if (is_unreserved(c)) out.push_back(static_cast<char>(c));
    else out += fmt::format("%{:02X}", c);
  }
  out += "#";
  out += *anchor;
  return out;
}

std::expected<std::string, std::string> open_manual(std::optional<std::string_view> /*lang*/,
                                                    std::optional<std::string_view> anchor) {
  auto folder = manual_dir();
  if (!folder) return std::unexpected(folder.error());
  std::error_code ec;
  // A folder that exists already is no error here, so repeated calls pass.
  fs::create_directories(*folder, ec);
  if (ec) {
    return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Handbuch-Ordner konnte nicht angelegt werden: {}",
                                                                   "The manual folder could not be created: {}")),
                                       proc::os_error_text(ec.value())));
  }
  const fs::path file = *folder / kManualFileName;
  // Written anew on each call, so the copy in the cache matches the handbook built into the
  // running program.
  if (auto written = lib::atomic_write(file, manual_html()); !written) {
    return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Handbuch-Datei konnte nicht geschrieben werden: {}",
                                                                   "The manual file could not be written: {}")),
                                       lib::describe_app_error(written.error())));
  }
  const std::string shown = lib::path_to_lossy_text(file);

  proc::ChildCommand child;
  child.program = proc::find_executable("xdg-open").value_or("xdg-open");
  child.args = {manual_open_argument(file, accepted_anchor(anchor))};
  child.new_process_group = true;  // detached from the window, like every opener
  proc::sanitize_child_env(child);
  auto started = proc::spawn_child(child);
  if (!started) {
    // The file is already written at this point, so the message names its path and the user can
    // open it by hand.
    return std::unexpected(fmt::format(
        fmt::runtime(lib::lang_text("Browser konnte nicht gestartet werden ({}). Du findest das Handbuch hier: {}",
                                    "The browser could not be started ({}). You can find the manual here: {}")),
        started.error(), shown));
  }
  const pid_t pid = started->pid;
  try {
    // A child that has ended stays a zombie until someone waits for it. The thread captures the
    // pid by value because it may outlive this call.
    std::thread([pid] { (void)proc::wait_child(pid); }).detach();
  } catch (const std::exception&) {
    (void)proc::wait_child(pid);  // no thread to spare: reap it here rather than leave a zombie
  }
  return shown;
}

commands::Outcome v2_open_manual(const commands::Args& args) {
  auto opened = open_manual(args.opt_text("lang"), args.opt_text("anchor"));
  if (!opened) return commands::fail_message(std::move(opened.error()));
  return commands::ok(std::move(*opened));
}

}  // namespace zarnwick::services::manual
