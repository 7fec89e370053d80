/*
 * Derives folder paths from environment variables, the password database and user-dirs.dirs. Bases
 * taken from HOME, the password database or an XDG variable are normalised before anything is
 * appended, so paths built on them share one spelling. When no base can be found, the helpers
 * return an empty optional, which the public functions turn into an error, and functions that
 * build on those pass the error on unchanged. Most functions only compute a path; downloads_dir
 * may create its folder, and unique_file_path writes a file.
 */
#include "lib/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::lib {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> home_folder() {
  // One folder is one path text whatever its spelling ("//", "/./", a final "/"), so that every
  // stored path compares equal to the same one found later.
  if (const char* home = std::getenv("HOME"); home && *home) return normalize_path_lexically(fs::path(home));
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; 16384 bytes are used then. The strings of pw
  // lie inside this buffer, so pw_dir must be copied into a path before the buffer goes.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and then sets found to null, so both are
  // tested before pw_dir is read.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return normalize_path_lexically(fs::path(found->pw_dir));
  return std::nullopt;
}

// An XDG variable counts only when it holds an absolute path.
std::optional<fs::path> xdg_folder(const char* variable, const char* below_home) {
  // Testing the first character also covers a variable set to nothing, since v[0] is then the
  // terminator. XDG_CACHE_HOME=cache is relative, so it is ignored and the result is home +
  // ".cache".
  if (const char* v = std::getenv(variable); v && v[0] == '/') return normalize_path_lexically(fs::path(v));
  auto home = home_folder();
  if (!home) return std::nullopt;
  *home /= below_home;
  return home;
}

Unexpected internal_error(std::string_view german, std::string_view english) {
  return Unexpected(AppError::internal(lang_text(german, english)));
}

// On failure the error of app_data_dir is handed on as it is; the name is appended only to a real
// folder.
Result<fs::path> below_app_data(const char* name) {
  auto base = app_data_dir();
  if (base) *base /= name;
  return base;
}

// An entry of user-dirs.dirs, read as xdg-user-dirs writes it: KEY= followed by a double-quoted
// "$HOME/..." or absolute path with backslash escapes.
std::optional<fs::path> user_dirs_entry(std::string_view key, const std::optional<fs::path>& home) {
  auto config = user_config_dir();
  if (!config) return std::nullopt;
  // A failed read counts the same as a file without the entry, so the callers fall back in both
  // cases.
  auto text = read_file_capped(*config / "user-dirs.dirs", 1024 * 1024);
  if (!text) return std::nullopt;
  const auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  // Later lines overwrite this and the scan runs to the end of the file, so the last usable line
  // for the key wins.
  std::optional<fs::path> result;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const auto eq = line.find('=');
    // The whole text before "=" must match, so a line commented out with "#" does not count: its
    // key reads "#XDG_DOWNLOAD_DIR".
    if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key) continue;
    std::string_view value = trim(line.substr(eq + 1));
    // A lone quote is both first and last character; without the length test the size() - 2 below
    // would wrap around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value == "$HOME/") continue;  // the entry is switched off
    bool relative = false;
    if (value.starts_with("$HOME/")) {
      relative = true;
      // All six characters of "$HOME/" go, the slash included, because appending a path that
      // starts with "/" would replace the home folder instead of extending it.
      value.remove_prefix(6);
    } else if (!value.starts_with("/")) {
      continue;
    }
    std::string unescaped;
    for (std::size_t k = 0; k < value.size(); ++k) {
      // A backslash is dropped and the character after it taken literally: My\"Files becomes
      // My"Files. A backslash at the very end has nothing to escape and is kept.
      if (value[k] == '\\' && k + 1 < value.size()) ++k;
      unescaped.push_back(value[k]);
    }
    if (relative) {
      if (!home) continue;
      result = *home / unescaped;
    } else {
      result = fs::path(unescaped);
    }
  }
  return result;
}

}  // namespace

namespace {

// No empty, "." or ".." part: the text is its own normal form.
bool is_lexically_normal(std::string_view s) {
  // The leading "/" is stepped over, else it would read as an empty first part. "/" and the empty
  // text have no parts left and count as normal, while "/a/" ends in an empty part and does not.
  std::size_t at = !s.empty() && s.front() == '/' ? 1 : 0;
  if (at == s.size()) return true;
  while (true) {
    const std::size_t slash = s.find('/', at);
    const std::string_view part = s.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

// "." and empty parts dropped, ".." taking the one before it.
fs::path normal_form(const std::string& s) {
  const bool absolute = !s.empty() && s.front() == '/';
  // The parts are views into s, which must stay alive and unchanged until they are joined.
  // "/a/./b//../c/" keeps a and b, drops b at "..", then keeps c and gives "/a/c".
  std::vector<std::string_view> kept;
  std::string_view rest(s);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With nothing left to take back, ".." just disappears: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return fs::path(std::move(out));
}
}  // namespace

fs::path normalize_path_lexically(const fs::path& path) {
  // Most paths given are normal already (the program's own): kept as they are.
  if (is_lexically_normal(path.native())) return path;
  return normal_form(path.native());
}

// For temporaries: a path that is already normal is moved through without copying its text.
fs::path normalize_path_lexically(fs::path&& path) {
  if (is_lexically_normal(path.native())) return std::move(path);
  return normal_form(path.native());
}

Result<fs::path> user_home_dir() {
  if (auto home = home_folder()) return std::move(*home);
  return internal_error("Der Benutzerordner konnte nicht ermittelt werden", "Could not determine user home directory");
}

Result<fs::path> user_config_dir() {
  if (auto dir = xdg_folder("XDG_CONFIG_HOME", ".config")) return std::move(*dir);
  return internal_error("Der Konfigurationsordner des Benutzers konnte nicht ermittelt werden",
                        "Could not determine user config directory");
}

Result<fs::path> user_data_dir() {
  if (auto dir = xdg_folder("XDG_DATA_HOME", ".local/share")) return std::move(*dir);
  return internal_error("Der Datenordner des Benutzers konnte nicht ermittelt werden",
                        "Could not determine user data directory");
}

Result<fs::path> user_cache_dir() {
  if (auto dir = xdg_folder("XDG_CACHE_HOME", ".cache")) return std::move(*dir);
  return internal_error("Der Cache-Ordner des Benutzers konnte nicht ermittelt werden",
                        "Could not determine user cache directory");
}

Result<fs::path> app_cache_dir() {
  auto base = user_cache_dir();
  if (base) *base /= "zarnwick";
  return base;
}

// Finds the same base as user_data_dir, but does its own lookup because its error carries a
// different text.
Result<fs::path> app_data_dir() {
  if (auto dir = xdg_folder("XDG_DATA_HOME", ".local/share")) return std::move(*dir /= "zarnwick");
  // English in both languages.
  return Unexpected(AppError::internal(
      "Could not determine XDG app data directory. HOME may be unset or the platform is unsupported."));
}

// These functions only name their folders. Whether a folder exists is neither checked nor changed
// here, so success says nothing about the disk.
Result<fs::path> ist_state_dir() { return below_app_data("ist-state"); }
Result<fs::path> journal_dir() { return below_app_data("journal"); }
Result<fs::path> snapshots_dir() { return below_app_data("snapshots"); }
Result<fs::path> logos_dir() { return below_app_data("logos"); }
Result<fs::path> wallpapers_dir() { return below_app_data("wallpapers"); }
Result<fs::path> ist_archive_dir() { return below_app_data("ist-archiv"); }

Result<fs::path> legacy_logos_dir() {
  auto config = user_config_dir();
  if (!config) return config;
  return *config / "zarnwick" / "logos";
}

Result<fs::path> backup_export_dir() {
  auto home = user_home_dir();
  if (!home) return home;
  return *home / "Zarnwick-Sicherung";
}

Result<fs::path> legacy_ist_state_dir() {
  auto data = user_data_dir();
  if (!data) return data;
  return *data / "mirevane" / "ist-state";
}

// An empty path is refused like a relative one. The test looks at the text alone and does not
// touch the disk.
Result<fs::path> require_absolute_dir(const fs::path& dir) {
  const std::string& text = dir.native();
  if (!text.empty() && text[0] == '/') return dir;
  // The format text is chosen by language at run time, so fmt cannot check it while compiling;
  // both translations must keep exactly the one {} for the path.
  return Unexpected(AppError::internal(
      fmt::format(fmt::runtime(lang_text("Konfigurationsverzeichnis konnte nicht ermittelt werden (relativer Pfad: {})",
                                         "The configuration folder could not be determined (relative path: {})")),
                  path_to_lossy_text(dir))));
}

Result<fs::path> downloads_dir() {
  const auto home = home_folder();
  fs::path dir;
  // The entry goes before the home folder. An absolute entry works even when no home is known,
  // which is why a missing home is not an error yet.
  if (auto entry = user_dirs_entry("XDG_DOWNLOAD_DIR", home)) {
    dir = *entry;
  } else if (home) {
    dir = *home / "Downloads";
  } else {
    // Repeats the lookup that just came back empty, to return the same error text as
    // user_home_dir.
    return Unexpected(user_home_dir().error());
  }
  if (dir.empty() || dir.native()[0] != '/') {
    return Unexpected(AppError::internal(
        fmt::format(fmt::runtime(lang_text("der Download-Ordner ist kein absoluter Pfad: {}",
                                           "downloads folder is not an absolute path: {}")),
                    path_to_lossy_text(dir))));
  }
  struct stat st {};
  // stat follows symbolic links, so a download folder that is a link to an existing folder is
  // returned under the link's own path.
  if (::stat(dir.c_str(), &st) == 0) return dir;
  std::error_code ec;
  // Missing parent folders are created as well, and a failure arrives in ec instead of as an
  // exception.
  fs::create_directories(dir, ec);
  if (ec) return Unexpected(AppError::from_error_code(ec));
  return dir;
}

// Unlike downloads_dir this has no fallback and creates nothing; the caller must handle the empty
// case.
std::optional<fs::path> user_pictures_dir() { return user_dirs_entry("XDG_PICTURES_DIR", home_folder()); }

Result<fs::path> unique_file_path(const fs::path& folder, std::string_view stem, std::string_view extension,
                                  std::string_view bytes) {
  // lstat, not stat: a dangling symbolic link is a taken name too, else the same name would be
  // retried until the writer gives up although the next one is free.
  const auto taken = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
  };
  // Each pass that does not return stores its error here, so after the loop there is one to
  // report.
  std::optional<AppError> last;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path candidate = folder / fmt::format("{}.{}", stem, extension);
    // Counting starts at 2 and begins anew in each attempt: with logo.png and logo-2.png taken,
    // the candidate is logo-3.png. This look is only a first choice; another process can still
    // take the name before the write, and the write's result decides.
    for (unsigned long long n = 2; taken(candidate); ++n) {
      candidate = folder / fmt::format("{}-{}.{}", stem, n, extension);
    }
    auto written = atomic_write_new(candidate, bytes);
    if (written) return candidate;
    // Only a name taken in the meantime is worth another attempt; any other error ends the search
    // at once.
    if (!written.error().is_io(IoKind::AlreadyExists)) return Unexpected(written.error());
    last = written.error();
  }
  return Unexpected(*last);
}

std::string resolve_logo_source(const std::string& path_text) {
  auto logos = logos_dir();
  auto legacy = legacy_logos_dir();
  if (!logos || !legacy) return path_text;
  // Trimming serves the comparison only. When nothing was moved, the caller gets its text back
  // with the spaces it had.
  const std::string trimmed(trim_unicode(path_text));
  const fs::path path(trimmed);
  std::error_code ec;
  // Only files directly in the legacy folder qualify, not those in subfolders. symlink_status does
  // not follow links, so a dangling link there still counts as present and keeps its path.
  if (path.parent_path() == *legacy && !fs::exists(fs::symlink_status(path, ec))) {
    const fs::path moved = *logos / path.filename();
    // The new path is returned only if a regular file, or a link to one, is really there;
    // otherwise the old text stays.
    if (fs::is_regular_file(moved, ec)) return moved.string();
  }
  return path_text;
}

}  // namespace zarnwick::lib
