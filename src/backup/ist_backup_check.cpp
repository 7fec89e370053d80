/*
 * Reads a backup file by name and turns its text into a list of files that may be restored into
 * this home folder. parse_ist_backup first settles the document's shape, then finds the home
 * folder the backup came from, and then sorts the files in two passes. The first pass accepts
 * managed files; the second accepts helper files that the accepted ones refer to, so it can only
 * run once the first is complete. Problems with the document as a whole fail the check, while a
 * single unsuitable file usually just lands in the skipped list with a reason. Nothing is written
 * to disk here.
 */
#include "backup/ist_backup_check.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "animation/animation.hpp"
#include "backup/capture_scope.hpp"
#include "backup/ist_backup.hpp"
#include "backup/original_state.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "persistence/document.hpp"
#include "persistence/saved_state.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using lib::AppError;
using platform::json::Json;

// Counted in decoded bytes: the content is stored as two hex digits per byte, so a helper of
// exactly 1048576 bytes (2097152 digits) still passes.
constexpr std::uint64_t kHelperContentLimit = 1048576;
// A helper must lie fewer than this many path components below its allowed folder, so a/b/c/d is
// accepted and a/b/c/d/e is not.
constexpr std::size_t kHelperFolderDepth = 5;
// Bits a restored file never gets back: setuid, setgid, sticky and write for others. Group
// write stays: with a group of one's own (Debian's default) 0664 is an ordinary mode.
constexpr std::uint32_t kClearedModeBits = 07002;

// The one answer for any text whose shape cannot be read, whichever member is at fault.
AppError not_a_backup() {
  return AppError::validation_failed(
      lib::lang_text("diese Datei ist keine Zarnwick-Sicherungsdatei", "this file is not a Zarnwick backup file"));
}

AppError too_large() {
  return AppError::validation_failed(lib::lang_text("diese Datei ist zu groß für eine Zarnwick-Sicherungsdatei",
                                                    "this file is too large to be a Zarnwick backup file"));
}

// The permitted characters leave out the slash, so folder / name cannot lead out of the folder or
// into a subfolder. An empty name fails on the prefix.
bool valid_backup_name(std::string_view name) {
  if (!name.starts_with(kBackupFilePrefix) || !name.ends_with(".json") || name.find("..") != std::string_view::npos)
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

struct ReadPackage {
  OriginalIstState ist;
  std::optional<system::SystemProfile> profile;
  lib::Timestamp created_at{};
};

// Reads the members of a packaged backup. A missing or unreadable one gives the general "not a
// backup" error; only a readable package with another version number gets the version error.
lib::Result<ReadPackage> read_package(const Json& doc) {
  auto format = persistence::read_text_member(doc, "format");
  auto version_member = platform::json::find_member(doc, "version");
  auto created = persistence::read_time_member(doc, "created_at");
  auto app_version = persistence::read_text_member(doc, "app_version");
  auto ist_member = platform::json::find_member(doc, "ist");
  if (!format || !version_member || !created || !app_version || !ist_member) return lib::Unexpected(not_a_backup());
  auto version = platform::json::read_u32(*version_member);
  if (!version) return lib::Unexpected(not_a_backup());
  auto ist = read_original_state_value(*ist_member);
  if (!ist) return lib::Unexpected(not_a_backup());
  std::optional<system::SystemProfile> profile;
  // A package without this member is accepted, but a profile that is present and unreadable
  // rejects the whole file.
  if (const Json* p = platform::json::find_member(doc, "profile")) {
    auto read = system::deserialize_system_profile(*p);
    if (!read) return lib::Unexpected(not_a_backup());
    profile = std::move(*read);
  }
  if (*format != kIstBackupFormat) return lib::Unexpected(not_a_backup());
  // Tested last, so a package of another version whose state or profile cannot be read here is
  // reported as not a backup instead.
  if (*version != 1) {
    return lib::Unexpected(AppError::unsupported_version(
        fmt::format(fmt::runtime(lib::lang_text("Version {} der Sicherungsdatei wird nicht unterstützt",
                                                "backup file version {} is not supported")),
                    *version)));
  }
  return ReadPackage{std::move(*ist), std::move(profile), *created};
}

// The target of a link at `link`, resolved lexically from its folder (relative targets) or
// taken as it is (absolute ones), lies in the home folder.
bool link_stays_in_home(const fs::path& link, std::string_view target, const fs::path& home) {
  // Example: the link /home/a/.config/x with target ../dots/x starts as home, a, .config; the ".."
  // drops .config, and the result /home/a/dots/x lies in /home/a. With ../../../etc/x all three
  // parts are dropped and /etc/x is refused.
  std::vector<std::string> parts;
  if (!target.starts_with('/'))
    for (const auto& c : link.parent_path())
      if (c != "/" && !c.empty()) parts.push_back(c.native());
  std::size_t pos = 0;
  // Runs once more when pos equals the size, which handles an empty last part; after that pos is
  // past the end. An empty target therefore resolves to the link's own folder.
  while (pos <= target.size()) {
    const std::size_t slash = std::min(target.find('/', pos), target.size());
    const std::string_view part = target.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Going up from the root stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  fs::path resolved = "/";
  for (const auto& p : parts) resolved /= p;
  return path_within(resolved, home);
}

enum class EntryKind { file, folder };
struct AllowedEntry {
  EntryKind kind;
  fs::path path;
};

// Both sides are relative to the home folder. A file entry matches that one path; a folder entry
// matches the folder path itself and what lies below it down to the depth limit.
bool matches_allowed(const fs::path& relative, const std::vector<AllowedEntry>& allowed) {
  for (const auto& entry : allowed) {
    if (entry.kind == EntryKind::file) {
      if (same_path(entry.path, relative)) return true;
    } else if (same_path(entry.path, relative)) {
      return true;
    } else if (auto below = plain_path_below(relative, entry.path)) {
      if (static_cast<std::size_t>(std::distance(below->begin(), below->end())) < kHelperFolderDepth) return true;
    }
  }
  return false;
}

std::string skipped_path_text(const fs::path& p) { return p.native(); }

}  // namespace

lib::Result<std::string> read_backup_file_text(const fs::path& folder, std::string_view name) {
  if (!valid_backup_name(name)) {
    return lib::Unexpected(
        AppError::invalid_input(lib::lang_text("kein Name einer Sicherungsdatei", "not the name of a backup file")));
  }
  const fs::path path = folder / name;
  struct stat st {};
  // lstat does not follow links, so a symbolic link with a valid backup name is refused by the
  // plain-file test below.
  if (::lstat(path.c_str(), &st) != 0) return lib::Unexpected(AppError::from_errno(errno));
  if (!S_ISREG(st.st_mode)) {
    return lib::Unexpected(AppError::validation_failed(
        lib::lang_text("die Sicherungsdatei ist keine normale Datei", "the backup file is not a plain file")));
  }
  if (static_cast<std::uint64_t>(st.st_size) > kBackupTextLimit) return lib::Unexpected(too_large());
  // The limit is passed again because the file can change between the lstat and this read.
  auto bytes = lib::read_config_file_capped(path, kBackupTextLimit);
  if (!bytes) return lib::Unexpected(bytes.error());
  if (!lib::is_valid_utf8(*bytes)) return lib::Unexpected(not_a_backup());
  return bytes;
}

std::vector<fs::path> collect_managed_paths(const adapters::AdapterRegistry& registry) {
  std::vector<fs::path> out;
  auto add = [&](const fs::path& p) {
    // Compares with same_path against everything collected so far, which keeps the list free of
    // duplicates and in registry order.
    if (std::none_of(out.begin(), out.end(), [&](const fs::path& q) { return same_path(p, q); })) out.push_back(p);
  };
  for (const auto& a : registry.terminals)
    for (const auto& p : a->adapter_files()) add(p);
  for (const auto& a : registry.shells)
    for (const auto& p : a->shell_files()) add(p);
  for (const auto& a : registry.prompts)
    for (const auto& p : a->prompt_files()) add(p);
  for (const auto& a : registry.sysinfo)
    for (const auto& p : a->sysinfo_files()) add(p);
  if (registry.legacy_animation_dir)
    for (const auto& p : animation::animation_file_names(*registry.legacy_animation_dir)) add(p);
  return out;
}

// The order of the steps matters: state and profile are validated before the source home is taken
// from them, paths are moved before they are compared with the managed ones, and helpers are
// judged last.
lib::Result<ParsedIstBackup> parse_ist_backup(std::string_view text, const fs::path& home,
                                              const std::vector<fs::path>& managed_paths) {
  if (text.size() > kBackupTextLimit) return lib::Unexpected(too_large());
  auto doc = platform::json::parse(text);
  if (!doc || !doc->is_object()) return lib::Unexpected(not_a_backup());

  ReadPackage package;
  // Two shapes are accepted. A "format" member marks a package; without it, "manifest_hash" and
  // "files" together mark a bare original state, whose capture time then also serves as its
  // creation time.
  if (platform::json::find_member(*doc, "format")) {
    auto read = read_package(*doc);
    if (!read) return lib::Unexpected(read.error());
    package = std::move(*read);
  } else if (platform::json::find_member(*doc, "manifest_hash") && platform::json::find_member(*doc, "files")) {
    auto ist = read_original_state_value(*doc);
    if (!ist) return lib::Unexpected(not_a_backup());
    package.ist = std::move(*ist);
    package.created_at = package.ist.captured_at;
  } else {
    return lib::Unexpected(not_a_backup());
  }
  const OriginalIstState& ist = package.ist;
  if (auto ok = validate_original_state(ist); !ok) return lib::Unexpected(ok.error());

  ParsedIstBackup parsed;
  parsed.created_at = package.created_at;
  parsed.captured_at = ist.captured_at;
  if (package.profile) {
    // The profile must belong to this very state, since its home folder decides below how all the
    // paths are moved.
    if (auto ok = system::validate_system_profile(*package.profile, ist.manifest_hash); !ok)
      return lib::Unexpected(ok.error());
    if (!package.profile->home.native().starts_with('/')) {
      return lib::Unexpected(AppError::validation_failed(
          lib::lang_text("der Benutzerordner in der Sicherungsdatei ist kein absoluter Pfad",
                         "the home directory in the backup file is not an absolute path")));
    }
    parsed.source_home = package.profile->home;
  } else if (std::all_of(ist.files.begin(), ist.files.end(),
                         [&](const lib::SavedPath& f) { return path_within(f.path, home); })) {
    // Without a profile, a state whose paths all lie in this home is taken to come from here, and
    // its paths map to themselves. Otherwise the home is guessed from the paths, and failing that
    // the text is rejected.
    parsed.source_home = home;
  } else if (auto guessed = guess_home_of(ist.files)) {
    parsed.source_home = std::move(*guessed);
  } else {
    return lib::Unexpected(AppError::validation_failed(
        lib::lang_text("es ist nicht erkennbar, aus welchem Benutzerordner diese Sicherungsdatei stammt",
                       "cannot tell which home directory this backup file came from")));
  }
  // Only the profile is moved out. ist refers to package.ist and the candidates below point into
  // its files, so that part of package must stay unchanged until the helper pass is done.
  parsed.profile = std::move(package.profile);

  struct Candidate {
    fs::path new_path;
    const lib::SavedPath* original;
  };
  std::vector<lib::SavedPath> accepted;
  std::vector<Candidate> candidates;
  const std::string outside_reason = lib::lang_text("außerhalb des Benutzerordners des gesicherten Rechners",
                                                    "outside the home directory of the backed-up machine");
  const std::string link_reason =
      lib::lang_text("eine Verknüpfung, die aus dem Benutzerordner hinaus zeigt, wird nicht wiederhergestellt",
                     "a link that points outside the home directory is not restored");
  for (const auto& f : ist.files) {
    auto rest = plain_path_below(f.path, parsed.source_home);
    if (!rest) {
      parsed.skipped.push_back({skipped_path_text(f.path), outside_reason});
      continue;
    }
    // With source home /home/old and this home /home/new, /home/old/.bashrc becomes
    // /home/new/.bashrc.
    fs::path new_path = home / *rest;
    if (std::none_of(managed_paths.begin(), managed_paths.end(), [&](const fs::path& m) { return same_path(m, new_path); })) {
      // Not managed here, but perhaps a helper; that can be decided only when the contents of all
      // accepted files are known.
      candidates.push_back({std::move(new_path), &f});
      continue;
    }
    // A copy, because the mode or link target may be changed while the package keeps what the
    // backup recorded.
    lib::SavedFileState state = f.state;
    if (auto* reg = std::get_if<lib::SavedRegular>(&state)) {
      // For example 04777 becomes 0775, while 0664 stays as it is.
      reg->mode &= ~kClearedModeBits;
    } else if (auto* link = std::get_if<lib::SavedSymlink>(&state)) {
      auto target = persistence::decode_saved_hex(link->target_hex);
      // Unlike a link that merely points elsewhere, an undecodable target fails the whole check.
      if (!target) {
        return lib::Unexpected(AppError::validation_failed(fmt::format(
            fmt::runtime(lib::lang_text("beschädigter Verknüpfungs-Eintrag: {}", "corrupt link record: {}")),
            lib::describe_app_error(target.error()))));
      }
      // An absolute target in the old home is moved along with the files: /home/old/dots/zshrc
      // becomes /home/new/dots/zshrc. The old home itself is tested separately. Other targets,
      // including those that are not valid UTF-8, stay unset here and must pass
      // link_stays_in_home.
      std::optional<fs::path> moved;
      if (lib::is_valid_utf8(*target) && target->starts_with('/')) {
        if (auto below = plain_path_below(*target, parsed.source_home))
          moved = home / *below;
        else if (same_path(*target, parsed.source_home))
          moved = home;
      }
      if (moved) {
        // Target and hash are replaced together, as the recorded hash would no longer match the
        // new target.
        link->target_hex = lib::to_hex(moved->native());
        link->hash = lib::sha256_hex(moved->native());
      } else if (!link_stays_in_home(new_path, *target, home)) {
        // Kept as it is only while it still points into this home (stow's relative links).
        parsed.skipped.push_back({skipped_path_text(f.path), link_reason});
        continue;
      }
    }
    accepted.push_back({std::move(new_path), std::move(state)});
  }

  std::vector<AllowedEntry> allowed;
  // File contents are not rewritten, so a reference may still name the old home as well as this
  // one.
  const std::vector<fs::path> homes = {parsed.source_home, home};
  for (const auto& f : accepted) {
    const auto* reg = std::get_if<lib::SavedRegular>(&f.state);
    if (!reg) continue;
    auto content = persistence::decode_saved_hex(reg->content_hex);
    // Content that cannot be decoded adds no references; the file itself stays accepted.
    if (!content) continue;
    // At this point accepted holds managed files only. A file named solely by another helper is
    // therefore not allowed in.
    for (const auto& relative : find_helper_references(lib::lossy_utf8(*content), homes)) {
      auto ref = classify_helper_reference(relative);
      if (!ref) continue;
      const EntryKind kind = ref->kind == HelperKind::file ? EntryKind::file : EntryKind::folder;
      if (std::none_of(allowed.begin(), allowed.end(),
                       [&](const AllowedEntry& a) { return a.kind == kind && same_path(a.path, ref->path); }))
        allowed.push_back({kind, ref->path});
    }
  }

  // Counts accepted helpers only, so skipped candidates do not use up the total limit.
  std::size_t helpers = 0;
  for (const auto& c : candidates) {
    const std::string path_text = skipped_path_text(c.original->path);
    const auto* reg = std::get_if<lib::SavedRegular>(&c.original->state);
    const auto relative = plain_path_below(c.new_path, home);
    const std::string name = c.new_path.filename().native();
    // The first condition that applies supplies the reason. A helper must be a regular file with a
    // valid UTF-8 name that does not look secret, and must match a reference; links are never
    // accepted as helpers.
    if (!relative || !reg || !lib::is_valid_utf8(name) || is_secret_name(name) || allowed.empty() ||
        !matches_allowed(*relative, allowed)) {
      parsed.skipped.push_back({path_text, lib::lang_text("keine Datei, die Zarnwick auf diesem Rechner verwaltet",
                                                          "not a file Zarnwick manages on this machine")});
    } else if ((reg->mode & 07000) != 0) {
      parsed.skipped.push_back(
          {path_text, lib::lang_text("eine Hilfsdatei mit setuid-, setgid- oder Sticky-Bit wird nicht wiederhergestellt",
                                     "a helper file with setuid, setgid or sticky bits is not restored")});
    } else if (reg->content_hex.size() / 2 > kHelperContentLimit) {
      parsed.skipped.push_back({path_text, lib::lang_text("eine Hilfsdatei ist zu groß", "a helper file is too large")});
    } else if (helpers >= kHelperTotalLimit) {
      parsed.skipped.push_back({path_text, lib::lang_text("zu viele Hilfsdateien", "too many helper files")});
    } else {
      ++helpers;
      lib::SavedRegular state = *reg;
      // Special bits were refused above, not cleared as for managed files, so only write for
      // others can still be removed here: 0666 becomes 0664.
      state.mode &= ~kClearedModeBits;
      accepted.push_back({c.new_path, std::move(state)});
    }
  }
  // Runs on the final list, because the paths now differ from those validated in the backup.
  if (auto ok = persistence::check_manifest_paths(accepted); !ok) return lib::Unexpected(ok.error());
  parsed.files = std::move(accepted);
  return parsed;
}

// Recorded paths may hold bytes that are not UTF-8, which JSON text cannot carry, so they are
// converted with loss.
Json serialize_skipped_entries(const std::vector<SkippedBackupEntry>& entries) {
  Json out = Json::array();
  for (const auto& e : entries) out.push_back(Json{{"path", lib::lossy_utf8(e.path)}, {"reason", e.reason}});
  return out;
}

// Replies with the raw text. Its contents are not parsed here; that happens when the text is
// passed to parse_ist_backup.
commands::Outcome read_ist_backup_file_cmd(const commands::Args& args) {
  auto folder = lib::backup_export_dir();
  if (!folder) return commands::fail(folder.error());
  auto text = read_backup_file_text(*folder, args.text("name"));
  if (!text) return commands::fail(std::move(text.error()));
  return commands::ok(Json(std::move(*text)));
}

}  // namespace zarnwick::backup
