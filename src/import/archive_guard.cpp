/*
 * Unpacks tar and zip archives with the system's own programs, and only after their contents have
 * been checked. The archive is copied once into a work folder; that copy is listed twice, as bare
 * names and in long form, and the two listings are checked and compared by their number of
 * entries. Only then does the unpacker run, watched for time and growth, and the finished tree is
 * walked once more. A failed stage ends the sequence, so the order of the steps in
 * unpack_archive_guarded carries the protection.
 */
#include "import/archive_guard.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "adapters/paths.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/process/pipe_reader.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import {
namespace fs = std::filesystem;
namespace process = system::process;
namespace text = system::text;
using Clock = std::chrono::steady_clock;
using lib::AppError;
using lib::Unexpected;

namespace {

// Refusals of the archive itself are validation errors; failures of the system around it are
// returned as Io or errno errors instead.
Unexpected refuse(std::string message) { return Unexpected(AppError::validation_failed(std::move(message))); }

// German and English text with the same arguments, chosen when the refusal is built.
template <class... Args>
Unexpected refuse(fmt::format_string<Args...> german, fmt::format_string<Args...> english, Args&&... args) {
  // Only one of the two calls runs, so the arguments are forwarded once. Both texts must take the
  // same arguments, which the format_string types check at compile time.
  if (lib::english()) return refuse(fmt::format(english, std::forward<Args>(args)...));
  return refuse(fmt::format(german, std::forward<Args>(args)...));
}

Unexpected listing_too_large() {
  return refuse("Die Dateiliste des Archivs ist zu groß und wurde abgebrochen; es wurde nicht entpackt.",
                "The archive's file list is too large and was stopped; nothing was unpacked.");
}

// German only, whatever the language flag says.
Unexpected listing_unreadable() {
  return refuse(
      "Die Dateiliste des Archivs konnte nicht gelesen werden (beschädigtes oder nicht unterstütztes Archiv); "
      "es wurde nicht entpackt.");
}

// The sizes come from the archive and may be chosen freely. A sum that wrapped would look small
// and pass the limit; with a = max - 5 and b = 10 this stays at max instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Closes the descriptor on every return path. It must not be copied, since both copies would close
// the same number.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// A child ended by a signal has no exit code and does not count as success.
bool exited_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A missing or unreadable size is an error, never zero: counted as zero, the entry would slip past
// the limit on the declared total.
lib::Result<std::uint64_t> declared_size(const std::vector<std::string_view>& fields, std::size_t index) {
  std::optional<std::uint64_t> size;
  if (index < fields.size()) size = text::parse_plus_decimal(fields[index]);
  if (!size)
    return refuse("Die Größenangabe im Archiv konnte nicht gelesen werden; nicht entpackt.",
                  "The size information in the archive could not be read; not unpacked.");
  return *size;
}

// German only, whatever the language flag says.
Unexpected listing_unsafe() {
  return refuse("Die Dateiliste des Archivs konnte nicht sicher gelesen werden; das Archiv wurde nicht entpackt.");
}

Unexpected listing_invalid_characters() {
  return refuse("Die Dateiliste des Archivs enthält ungültige Zeichen; es wurde nicht entpackt.",
                "The archive's file list contains invalid characters; nothing was unpacked.");
}

Unexpected control_characters() {
  return refuse("Das Archiv enthält Steuerzeichen in einem Dateinamen und wurde nicht entpackt.",
                "The archive contains control characters in a file name and was not unpacked.");
}

// Lines split at line feeds only: a carriage return stays part of its line, so a name ending
// in one still holds it when the name is checked.
std::vector<std::string_view> listing_lines(std::string_view listing) {
  if (listing.empty()) return {};
  auto lines = text::split_all(listing, '\n');
  // The final line feed ends the last line and does not begin another: "a\nb\n" is two names.
  // Empty lines in between stay and are refused later as entries without a name.
  if (listing.back() == '\n') lines.pop_back();
  return lines;
}

// unzip shows a control character in a name as "^" and a letter ("^J" for a line feed, "^?"
// for DEL). A name that reads like that is taken for what it shows; "^I", a tab, may stand.
bool shows_zip_control_escape(std::string_view name) {
  // "a^Jb" is refused, while "x^2" and "a^b" pass, since "2" and "b" lie outside the range from
  // "@" to "_".
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const char next = name[i + 1];
    if (name[i] == '^' && ((next >= '@' && next <= '_' && next != 'I') || next == '?')) return true;
  }
  return false;
}

// Stops at the first bad name. `count` is set only on success, and the caller compares it with the
// entries of the long listing.
lib::Result<void> check_names(std::string_view names, ArchiveFormat format, std::size_t& count) {
  const auto lines = listing_lines(names);
  for (auto line : lines) {
    std::string name(line);
    if (format == ArchiveFormat::Tar) {
      auto decoded = decode_tar_escaped_name(line);
      if (!decoded) return listing_unsafe();
      // The listing was valid UTF-8 as text, but its escapes can produce any byte: "\303\274"
      // decodes to "ü", "\377" to a byte that is refused here.
      if (!lib::is_valid_utf8(*decoded)) return listing_invalid_characters();
      name = std::move(*decoded);
    } else if (shows_zip_control_escape(line)) {
      return control_characters();
    }
    if (auto ok = check_archive_entry_name(name); !ok) return Unexpected(ok.error());
  }
  count = lines.size();
  return {};
}

// Each entry must appear once in both listings. A name that spreads over two lines, for example,
// gives three names for two entries; the listing could then be read in more than one way and is
// refused.
lib::Result<ArchiveListingTotals> finish_listing_check(std::size_t names, std::uint64_t lines,
                                                       std::uint64_t declared) {
  if (lines != names)
    return refuse("Die Dateiliste des Archivs ist nicht eindeutig lesbar; das Archiv wurde nicht entpackt.",
                  "The archive's file list cannot be read unambiguously; the archive was not unpacked.");
  return check_archive_totals(lines, declared);
}

// A zip attribute field of the systems without Unix modes: "-rw-a--" and the like.
bool is_zip_attribute_field(std::string_view field) {
  if (field.size() != 7 || (field[0] != '-' && field[0] != 'd')) return false;
  return std::all_of(field.begin() + 1, field.end(),
                     [](char c) { return std::string_view("rwxahs-").find(c) != std::string_view::npos; });
}

// The archive has to follow the option directly, because the "f" of tar's "-tf" takes the next
// argument as its file. The fixed locale is set after the environment is cleaned, and keeps the
// output in the form the parsers below expect.
process::ChildCommand listing_command(const std::string& program, std::string_view option,
                                      const fs::path& archive) {
  process::ChildCommand command;
  command.program = program;
  command.args = {std::string(option), archive.native()};
  process::sanitize_child_env(command);
  command.env.set("LC_ALL", "C");
  return command;
}

// A folder of the package that its own modes keep closed (0000, or readable but not
// enterable): what it holds cannot be checked, so the package is not taken.
Unexpected unreadable_folder(const fs::path& root, const fs::path& folder) {
  std::error_code ec;
  const fs::path relative = fs::relative(folder, root, ec);
  const std::string shown = ec || relative.empty() ? std::string(".") : lib::path_to_lossy_text(relative);
  return refuse("Das Paket enthält einen Ordner, der sich nicht lesen lässt ({}), und wurde nicht übernommen.",
                "The package contains a folder that cannot be read ({}) and was not taken.", shown);
}

// Bytes below the folder: every entry that is not a folder counts with its own size, links
// too. What cannot be read while the unpacker works is skipped.
std::uint64_t measure_tree(const fs::path& root) {
  // Folders wait on a list instead of a recursion, so deep nesting cannot exhaust the stack. lstat
  // keeps links from being followed, which rules out loops and counting files outside the tree.
  std::uint64_t total = 0;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    // An error ends the walk of this one folder and the next one is taken, as the unpacker may
    // change the tree at any moment.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        pending.push_back(it->path());
      else
        total = saturating_add(total, static_cast<std::uint64_t>(st.st_size));
    }
  }
  return total;
}

}  // namespace

// ---- listing ----------------------------------------------------------------------------

Unexpected archive_too_large(std::uint64_t bytes) {
  // MB here means 1024 * 1024 bytes, for the size and for the limit alike.
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  const double limit = static_cast<double>(kArchiveFileLimit) / (1024.0 * 1024.0);
  return refuse("Das Archiv ist zu groß ({:.1f} MB). Maximal erlaubt sind {:.1f} MB.",
                "The archive is too large ({:.1f} MB). At most {:.1f} MB are allowed.", mb, limit);
}

lib::Result<std::string> find_archive_program(std::string_view name) {
  if (auto found = process::find_executable(name)) return *found;
  return refuse("Das Systemprogramm '{}' wurde nicht gefunden, um das Archiv zu entpacken.",
                "The system program '{}' was not found to unpack the archive.", name);
}

lib::Result<std::string> tar_list_archive(const std::string& tar, const fs::path& archive,
                                          std::string_view option) {
  auto command = listing_command(tar, option, archive);
  // Without this, GNU tar reads a file name with a colon, such as "a:b.tar", as an archive on
  // another host.
  command.args.emplace_back("--force-local");
  // Every name one token: control characters, backslashes and bytes beyond ASCII as escapes.
  command.args.emplace_back("--quoting-style=escape");
  return run_archive_listing(std::move(command));
}

lib::Result<std::string> unzip_list_archive(const std::string& unzip, const fs::path& archive,
                                            std::string_view option) {
  return run_archive_listing(listing_command(unzip, option, archive));
}

// Returns the child's whole standard output or an error, never a part of it. The loop ends the
// child for too much output or too much time; what follows the loop decides whether the output is
// complete.
lib::Result<std::string> run_archive_listing(process::ChildCommand command) {
  command.stdin_mode = process::StdioMode::Null;
  command.stdout_mode = process::StdioMode::Pipe;
  // The program's own messages are discarded, so a failure is reported with a fixed text.
  command.stderr_mode = process::StdioMode::Null;
  auto started = process::spawn_child(command);
  if (!started) return Unexpected(AppError::io(lib::IoKind::Other, started.error()));
  const pid_t pid = started->pid;
  auto capture = process::start_pipe_capture(started->stdout_fd, kListingOutputCap, kListingChunk);
  // The child is already running here and has to be ended and reaped, or it would be left behind.
  if (!capture) {
    process::kill_and_reap(pid);
    return Unexpected(AppError::io(lib::IoKind::Other, capture.error()));
  }

  const auto start = Clock::now();
  int status = 0;
  while (true) {
    // Looked at before the child's state, so an endless listing is stopped at the cap and does not
    // run on until the time limit.
    if ((*capture)->truncated()) {
      process::kill_and_reap(pid);
      return listing_too_large();
    }
    auto ended = process::try_wait_child(pid);
    if (!ended) return Unexpected(AppError::from_errno(ended.error()));
    // Two layers: the outer one says whether waiting worked, the inner one is empty while the
    // child still runs. Hence the double dereference for the status.
    if (*ended) {
      status = **ended;
      break;
    }
    // The cast drops fractions: 10.9 seconds count as 10.
    if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start) > kListingSecondsAllowed) {
      process::kill_and_reap(pid);
      return refuse(
          "Das Lesen der Archiv-Dateiliste dauert zu lange und wurde abgebrochen; es wurde nicht entpackt.",
          "Reading the archive's file list takes too long and was stopped; nothing was unpacked.");
    }
    std::this_thread::sleep_for(kListingPoll);
  }

  // The reader is let go afterwards, never joined: whatever still holds the pipe keeps it alone.
  (*capture)->wait_until(Clock::now() + kListingReaderWait);
  auto output = (*capture)->snapshot();
  // Asked again, since the last bytes can cross the cap after the loop has looked for the last
  // time.
  if (output.truncated) return listing_too_large();
  if (!exited_zero(status)) return listing_unreadable();
  // A listing still being written when the wait ran out is not the whole archive: checking
  // only its start would let the rest unpack unchecked.
  if (!output.done) return listing_unreadable();
  // Later checks read the text as UTF-8 characters, so broken bytes are refused before a name is
  // looked at.
  if (!lib::is_valid_utf8(output.data)) return listing_invalid_characters();
  return std::move(output.data);
}

// ---- the single checks ------------------------------------------------------------------

std::optional<std::string> decode_tar_escaped_name(std::string_view shown) {
  // Undoes tar's escape quoting, so that the checks see the real name and not its printed form.
  // Anything that does not fit the scheme gives nothing, which the caller treats as an unsafe
  // listing.
  std::string name;
  name.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      name.push_back(shown[i]);
      continue;
    }
    // A backslash at the very end has nothing to escape.
    if (++i == shown.size()) return std::nullopt;
    const char c = shown[i];
    if (c >= '0' && c <= '7') {
      // Octal escapes have exactly three digits; fewer are refused and not guessed at.
      if (i + 2 >= shown.size()) return std::nullopt;
      unsigned value = 0;
      for (std::size_t k = i; k < i + 3; ++k) {
        if (shown[k] < '0' || shown[k] > '7') return std::nullopt;
        value = value * 8 + static_cast<unsigned>(shown[k] - '0');
      }
      // Three octal digits reach 511, but a byte ends at 255: "\377" is the largest accepted
      // value, "\400" is refused.
      if (value > 0xFF) return std::nullopt;
      name.push_back(static_cast<char>(value));
      // Skips two of the three digits; the loop's own step takes the third.
      i += 2;
      continue;
    }
    // The two texts correspond by position: "n" is at index 3 of the first and the line feed at
    // index 3 of the second. A new escape has to go into both at the same place.
    static constexpr std::string_view kFrom = "abfnrtv\\\"'? ", kTo = "\a\b\f\n\r\t\v\\\"'? ";
    const auto at = kFrom.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    name.push_back(kTo[at]);
  }
  return name;
}

// Expects the real name, already decoded for tar. A name passes if it is relative, has no ".."
// part and no control character except the tab.
lib::Result<void> check_archive_entry_name(std::string_view name) {
  if (name.empty())
    return refuse("Das Archiv enthält einen Eintrag ohne Namen.", "The archive contains an entry without a name.");
  // A backslash counts as a separator as well, here and in the ".." check below.
  if (name.front() == '/' || name.front() == '\\')
    return refuse("Das Archiv enthält einen absoluten Pfad ({}) und wurde nicht entpackt.",
                  "The archive contains an absolute path ({}) and was not unpacked.", name);
  for (std::size_t pos = 0; pos < name.size();) {
    // Remembers the start of the character, because decoding moves `pos`. After a failed decode
    // the loop goes on exactly one byte later, so it always advances.
    const std::size_t at = pos;
    const auto cp = lib::decode_utf8_at(name, pos);
    if (!cp) {
      pos = at + 1;  // listings are UTF-8 by now; a stray byte is no control character
      continue;
    }
    // Compares whole characters, not bytes: U+0085 is refused, while "À", whose second byte is
    // 0x80, passes.
    if ((*cp < 0x20 && *cp != 0x09) || (*cp >= 0x7F && *cp <= 0x9F)) return control_characters();
  }
  std::size_t start = 0;
  // The comparison is by whole parts: "a/../b" and "a/.." are refused, "a..b" and "..." pass. With
  // <= the part after a trailing separator is looked at too, even if empty.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..")
      return refuse("Das Archiv enthält einen Pfad mit '..' ({}) und wurde nicht entpackt.",
                    "The archive contains a path with '..' ({}) and was not unpacked.", name);
    start = end + 1;
  }
  return {};
}

// The type letter and nine permission letters, as in "-rw-r--r--". Types that are not allowed, "?"
// included, still count as a mode column here, so check_archive_entry_type can refuse them with a
// fitting message.
bool parse_tar_mode_column(std::string_view field) {
  if (field.size() != 10 || std::string_view("-dlhcbps?").find(field[0]) == std::string_view::npos) return false;
  return std::all_of(field.begin() + 1, field.end(),
                     [](char c) { return std::string_view("rwxsStT-").find(c) != std::string_view::npos; });
}

// Only regular files and folders pass. Links are refused before unpacking, because a later entry
// could be written through a link to a place outside the target. An empty mode falls through to
// the special files.
lib::Result<void> check_archive_entry_type(std::string_view mode, std::string_view line) {
  const char type = mode.empty() ? '\0' : mode.front();
  if (type == '-' || type == 'd') return {};
  if (type == 'h' || type == 'l')
    return refuse(fmt::format(
        "Das Archiv enthält Verknüpfungen ({}) und wurde nicht entpackt. Entpacke es selbst und öffne den Ordner.",
        line));
  return refuse("Das Archiv enthält Sonderdateien ({}) und wurde nicht entpackt.",
                "The archive contains special files ({}) and was not unpacked.", line);
}

// Both limits are inclusive: an archive with exactly the permitted number of entries or bytes
// passes.
lib::Result<ArchiveListingTotals> check_archive_totals(std::uint64_t entries, std::uint64_t declared_bytes) {
  if (entries > kArchiveEntryLimit)
    return refuse("Das Archiv enthält mehr als {} Einträge (mögliche Archivbombe).",
                  "The archive contains more than {} entries (possible archive bomb).", kArchiveEntryLimit);
  if (declared_bytes > kArchiveDeclaredByteLimit)
    return refuse("Das Archiv würde entpackt größer als {} MB (mögliche Archivbombe).",
                  "Unpacked, the archive would be larger than {} MB (possible archive bomb).",
                  kArchiveDeclaredByteLimit / (1024 * 1024));
  return ArchiveListingTotals{entries, declared_bytes};
}

// Unlike the zip listing, tar's long form has no header or summary, so a line without a mode
// column makes the whole listing unsafe.
lib::Result<ArchiveListingTotals> check_tar_listing(std::string_view names, std::string_view verbose) {
  std::size_t name_count = 0;
  if (auto ok = check_names(names, ArchiveFormat::Tar, name_count); !ok) return Unexpected(ok.error());
  std::uint64_t lines = 0, declared = 0;
  for (auto line : listing_lines(verbose)) {
    const auto fields = text::split_white(line);
    if (fields.empty() || !parse_tar_mode_column(fields[0])) return listing_unsafe();
    if (auto ok = check_archive_entry_type(fields[0], text::trim(line)); !ok) return Unexpected(ok.error());
    if (fields[0].front() == '-') {
      // In "-rw-r--r-- root/root 1234 ..." the size is field 2, counted from zero.
      auto size = declared_size(fields, 2);
      if (!size) return Unexpected(size.error());
      declared = saturating_add(declared, *size);
    }
    ++lines;
  }
  return finish_listing_check(name_count, lines, declared);
}

// Names are checked only in the bare listing; the long one supplies types, sizes and the number of
// entries.
lib::Result<ArchiveListingTotals> check_zip_listing(std::string_view names, std::string_view long_listing) {
  std::size_t name_count = 0;
  if (auto ok = check_names(names, ArchiveFormat::Zip, name_count); !ok) return Unexpected(ok.error());
  std::uint64_t lines = 0, declared = 0;
  for (auto line : listing_lines(long_listing)) {
    const auto fields = text::split_white(line);
    // Header and summary lines start with words; only entry lines are checked and counted.
    if (fields.empty() || !(parse_tar_mode_column(fields[0]) || is_zip_attribute_field(fields[0]))) continue;
    if (auto ok = check_archive_entry_type(fields[0], text::trim(line)); !ok) return Unexpected(ok.error());
    if (fields[0].front() == '-') {
      // In "-rw-r--r-- 3.0 unx 1234 ..." the size is field 3, one further than in tar's listing.
      auto size = declared_size(fields, 3);
      if (!size) return Unexpected(size.error());
      declared = saturating_add(declared, *size);
    }
    // An entry line that was skipped above is missing from this count. It then no longer matches
    // the number of names, so the archive is refused and the entry does not go unnoticed.
    ++lines;
  }
  return finish_listing_check(name_count, lines, declared);
}

// ---- unpacking --------------------------------------------------------------------------

process::ChildCommand tar_unpack_command(const std::string& tar, const fs::path& archive, const fs::path& target) {
  process::ChildCommand command;
  command.program = tar;
  // The last two options make the files belong to the current user and follow the umask, even when
  // tar runs as root and would otherwise restore the archive's owners and modes.
  command.args = {"-xf", archive.native(), "--force-local", "-C", target.native(), "--no-same-owner",
                  "--no-same-permissions"};
  process::sanitize_child_env(command);
  return command;
}

process::ChildCommand unzip_unpack_command(const std::string& unzip, const fs::path& archive,
                                           const fs::path& target) {
  process::ChildCommand command;
  command.program = unzip;
  // With "-o" unzip overwrites without asking; a question about a duplicate entry would have
  // nobody to answer it.
  command.args = {"-q", "-o", archive.native(), "-d", target.native()};
  process::sanitize_child_env(command);
  return command;
}

// Succeeds only if the child exits with zero. Every other end leaves the loop with a message, and
// what has been written by then stays in the target folder.
lib::Result<void> run_monitored_unpack(process::ChildCommand command, const fs::path& target,
                                       std::chrono::milliseconds time_limit) {
  command.stdin_mode = process::StdioMode::Null;
  command.stdout_mode = process::StdioMode::Null;
  command.stderr_mode = process::StdioMode::Pipe;
  auto started = process::spawn_child(command);
  if (!started) return Unexpected(AppError::io(lib::IoKind::Other, started.error()));
  const pid_t pid = started->pid;
  // The error output is drained while the child runs. Otherwise a full pipe would block the child,
  // and it would end only at the time limit.
  const auto errors = process::spawn_pipe_reader(started->stderr_fd);
  const auto start = Clock::now();

  std::string message;
  bool reaped = false;
  while (true) {
    auto ended = process::try_wait_child(pid);
    if (!ended) {
      message = lib::lang_text(fmt::format("Das Entpacken konnte nicht überwacht werden: {}",
                                           process::os_error_text(ended.error())),
                               fmt::format("Unpacking could not be monitored: {}",
                                           process::os_error_text(ended.error())));
      break;
    }
    if (*ended) {
      reaped = true;
      const int status = **ended;
      // The tree is not measured again after a successful exit; check_unpacked_tree counts the
      // finished result.
      if (exited_zero(status)) return {};
      // Exit code 2 is shown as "Some(2)", an end by signal as "None".
      const std::string code = WIFEXITED(status) ? fmt::format("Some({})", WEXITSTATUS(status)) : "None";
      const std::string output = process::take_captured_output(errors);
      message = lib::lang_text(fmt::format("Entpacken fehlgeschlagen (Exit-Code {}): {}", code, output),
                               fmt::format("Unpacking failed (exit code {}): {}", code, output));
      break;
    }
    // The real growth is watched because the sizes in the listing are only the archive's own
    // claim. The tree can pass the limit by what is written between two looks.
    if (measure_tree(target) > kUnpackGrowthLimit) {
      message = lib::lang_text("Das Archiv wird beim Entpacken zu groß (mögliche Archivbombe) und wurde abgebrochen.",
                               "The archive grows too large while unpacking (possible archive bomb) and was stopped.");
      break;
    }
    if (Clock::now() - start > time_limit) {
      message = lib::lang_text("Das Entpacken dauert zu lange und wurde abgebrochen.",
                               "Unpacking takes too long and was stopped.");
      break;
    }
    std::this_thread::sleep_for(kUnpackPoll);
  }
  // Once reaped, the process number may already belong to another process, so it must not be
  // signalled any more.
  if (!reaped) process::kill_and_reap(pid);
  return refuse(std::move(message));
}

// Checks what is really on disk, and changes it: links that lead outside or nowhere are deleted.
// The unpacker must have ended, or the tree could change behind the walk.
lib::Result<void> check_unpacked_tree(const fs::path& root_in) {
  std::error_code ec;
  // Link targets are resolved to canonical paths below, so the root has to be canonical too for
  // the comparison to hold.
  const fs::path root = fs::canonical(root_in, ec);
  if (ec) return Unexpected(AppError::from_error_code(ec));
  std::uint64_t entries = 0, bytes = 0;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    // The folder is read whole before any link in it is deleted.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
      if (ec) break;
      children.push_back(it->path());
    }
    // A failed step ends the iteration like a normal end, so the error has to be asked for after
    // the loop as well.
    if (ec) return unreadable_folder(root, folder);
    for (const auto& child : children) {
      // Folders and links count towards this limit too, not only files.
      if (++entries > kUnpackedEntryLimit)
        return refuse("Das Paket enthält mehr als {} Dateien (mögliche Archivbombe).",
                      "The package contains more than {} files (possible archive bomb).", kUnpackedEntryLimit);
      // Looks at the entry itself and not at a link's target. A link to a folder therefore lands
      // in the link branch and is never put on the list of folders to walk.
      const auto status = fs::symlink_status(child, ec);
      if (ec) return unreadable_folder(root, folder);
      if (fs::is_symlink(status)) {
        std::error_code resolve;
        // Resolves the whole chain, so a link to another link that leads outside is caught. A
        // dangling link fails to resolve and is deleted as well.
        const fs::path to = fs::canonical(child, resolve);
        if (!resolve && adapters::path_is_inside(to, root)) continue;  // stays, never followed
        std::error_code removal;
        fs::remove(child, removal);
        if (removal) {
          const std::string os = AppError::from_error_code(removal).text();
          return refuse("Unsicherer Symlink im Paket konnte nicht entfernt werden: {}",
                        "An unsafe symlink in the package could not be removed: {}", os);
        }
      } else if (fs::is_directory(status)) {
        pending.push_back(child);
      } else if (fs::is_regular_file(status)) {
        std::error_code size_error;
        const auto size = fs::file_size(child, size_error);
        // On failure file_size returns the largest possible number, which would push the total
        // over the limit by itself.
        if (!size_error) bytes = saturating_add(bytes, size);
        if (bytes > kUnpackedByteLimit)
          return refuse("Das entpackte Paket überschreitet die Größenbegrenzung von {} MB.",
                        "The unpacked package exceeds the size limit of {} MB.", kUnpackedByteLimit / (1024 * 1024));
      }
    }
  }
  return {};
}

// Many packages wrap their content in one folder: a root holding only "theme" gives that folder,
// while "theme" beside a "README" gives the root. An empty root, a single file or a read error
// gives the root too.
fs::path descend_single_top_folder(const fs::path& root) {
  std::error_code ec;
  std::optional<fs::path> only;
  for (fs::directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
    if (ec) return root;
    if (only) return root;
    only = it->path();
  }
  if (ec || !only) return root;
  return fs::is_directory(*only, ec) ? *only : root;
}

// Returns the destination once all bytes are written. If copying fails midway, the partial file
// stays there, so the caller has to own the folder and clear it.
lib::Result<fs::path> copy_archive_once(const fs::path& archive, const fs::path& destination) {
  // Non-blocking, so that a pipe put in the archive's place cannot hold the open.
  const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return Unexpected(AppError::from_errno(errno));
  const FdCloser close_in{in};
  struct stat st {};
  // Asks the open descriptor and not the path, so the file that is checked is the one that is
  // read, even if the path has been replaced meanwhile.
  if (::fstat(in, &st) != 0) return Unexpected(AppError::from_errno(errno));
  if (!S_ISREG(st.st_mode)) {
    const std::string shown = lib::path_to_lossy_text(archive);
    return Unexpected(AppError::io(lib::IoKind::InvalidData,
                                   lib::lang_text(fmt::format("{} ist keine normale Datei.", shown),
                                                  fmt::format("{} is not a regular file.", shown))));
  }
  // Refused by its size before the destination is created, so nothing is left behind in this case.
  if (static_cast<std::uint64_t>(st.st_size) > kArchiveFileLimit)
    return archive_too_large(static_cast<std::uint64_t>(st.st_size));
  // Creating fails if the name already exists, even as a link, so nothing is overwritten or
  // written through a link. The copy is readable by its owner only.
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return Unexpected(AppError::from_errno(errno));
  const FdCloser close_out{out};
  std::uint64_t copied = 0;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unexpected(AppError::from_errno(errno));
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    // A file that grows while it is copied is still held to the limit.
    if (copied > kArchiveFileLimit) return archive_too_large(copied);
    // write may take fewer bytes than offered; the loop passes on the rest until the block is
    // complete.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Unexpected(AppError::from_errno(errno));
      done += w;
    }
  }
  return destination;
}

// Expects `work` to be an existing folder that holds neither the archive's name nor the unpack
// folder yet. On success the result is the unpack folder inside it; the copy stays beside it, and
// so do the remains after a failure.
lib::Result<fs::path> unpack_archive_guarded(ArchiveFormat format, const fs::path& archive, const fs::path& work) {
  auto program = find_archive_program(format == ArchiveFormat::Tar ? "tar" : "unzip");
  if (!program) return Unexpected(program.error());
  // The one copy is listed twice and unpacked: a file swapped in at the given path meanwhile
  // changes nothing.
  const fs::path name = archive.filename().empty() ? fs::path("archive") : archive.filename();
  auto copy = copy_archive_once(archive, work / name);
  if (!copy) return Unexpected(copy.error());
  // The copy lies next to this folder and not in it, so it counts neither towards the growth while
  // unpacking nor towards the final check.
  const fs::path target = work / kUnpackFolderName;
  // Fails if the folder already exists, so unpacking starts in an empty one.
  if (::mkdir(target.c_str(), 0700) != 0) return Unexpected(AppError::from_errno(errno));
  if (format == ArchiveFormat::Tar) {
    auto names = tar_list_archive(*program, *copy, "-tf");
    if (!names) return Unexpected(names.error());
    auto verbose = tar_list_archive(*program, *copy, "-tvf");
    if (!verbose) return Unexpected(verbose.error());
    // Both listings have to pass before the unpacker is started; moving the unpack step up would
    // put unchecked names on disk.
    if (auto ok = check_tar_listing(*names, *verbose); !ok) return Unexpected(ok.error());
    if (auto ok = run_monitored_unpack(tar_unpack_command(*program, *copy, target), target); !ok)
      return Unexpected(ok.error());
  } else {
    // "-Z1" prints bare names, one per line, and "-Z" the long form with modes and sizes; they
    // play the parts of tar's "-tf" and "-tvf".
    auto names = unzip_list_archive(*program, *copy, "-Z1");
    if (!names) return Unexpected(names.error());
    auto long_listing = unzip_list_archive(*program, *copy, "-Z");
    if (!long_listing) return Unexpected(long_listing.error());
    if (auto ok = check_zip_listing(*names, *long_listing); !ok) return Unexpected(ok.error());
    if (auto ok = run_monitored_unpack(unzip_unpack_command(*program, *copy, target), target); !ok)
      return Unexpected(ok.error());
  }
  // The last word belongs to the files themselves: the listing checks rely on what the archive
  // says, this one on what was unpacked.
  if (auto ok = check_unpacked_tree(target); !ok) return Unexpected(ok.error());
  return target;
}

}  // namespace zarnwick::import
