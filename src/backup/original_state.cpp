/*
 * Stores the original state of the user's files once and reads it back checked. A state is a JSON
 * document and a marker file in one folder, with a system profile beside them that is tied to the
 * state by its manifest hash. Reading tries a direct reader first and falls back to a JSON tree,
 * then compares the contents with the manifest hash. Results are shared through one cache per
 * thread for the state and one for the profile, so several steps of an apply need not parse the
 * same bytes again. The listings of backup files and archived states build on the same loading.
 */
#include "backup/original_state.hpp"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <memory>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "adapters/last_parse.hpp"
#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"
#include "persistence/document.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using lib::AppError;
using persistence::Json;

// Follows links, so a link whose target is gone counts as absent. So does a path that cannot be
// examined, for example for lack of permission on its folder.
bool exists_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

AppError protected_state(const fs::path& folder) {
  return AppError::ist_state_protected(fmt::format(
      fmt::runtime(lib::lang_text("Der Ursprungszustand in {} existiert bereits und kann nicht überschrieben werden",
                                  "The original state at {} already exists and cannot be overwritten")),
      lib::path_to_lossy_text(folder)));
}

// Keeps the nanoseconds, so that two files changed within the same second can still be put in
// order.
lib::Timestamp modification_time(const struct stat& st) {
  return lib::Timestamp{std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)};
}

// Entries of a folder in listing order; entries that cannot be listed are left out.
std::vector<fs::path> folder_names(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // The overloads with an error code do not throw: a folder that is missing or cannot be opened
  // gives an empty list, the same as an empty folder.
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path().filename());
  }
  return out;
}

}  // namespace

// Either file is enough. A write that stopped after the document but before the marker therefore
// still counts as a state and stays protected against a second write.
bool ist_state_present(const fs::path& folder) {
  return exists_following_links(folder / kOriginalStateFile) || exists_following_links(folder / kLockedMarkerFile);
}

namespace {

// The parts are the schema version, the kind text, the capture time, the number of files and then
// one hash per file in list order, so two files make six parts. Stored hashes depend on this
// sequence and these formats: a change to either makes existing states fail their check.
// `path_hash` lets writing and checking share the one recipe.
template <class PathHash>
lib::Result<std::string> manifest_hash_with(const OriginalIstState& state, PathHash path_hash) {
  std::vector<std::string> owned;
  owned.reserve(4 + state.files.size());
  owned.push_back(persistence::be_bytes(state.header.schema_version, 4));
  owned.emplace_back("original_state");
  // Formatted from the parsed time and not taken from the document's text, so another spelling of
  // the same time in the document gives the same hash.
  owned.push_back(lib::format_rfc3339_offset(state.captured_at));
  owned.push_back(persistence::be_bytes(state.files.size(), 8));
  for (const auto& f : state.files) {
    auto h = path_hash(f);
    if (!h) return lib::Unexpected(h.error());
    owned.push_back(std::move(*h));
  }
  // The views point into `owned`, so they are made after its last `push_back`. Short strings keep
  // their bytes inside the string object, and a growing vector would move those away from under
  // the views.
  std::vector<std::string_view> parts(owned.begin(), owned.end());
  return persistence::domain_sha256_hex(persistence::kOriginalStateDomain, parts);
}

}  // namespace

lib::Result<std::string> original_state_manifest_hash(const OriginalIstState& state) {
  return manifest_hash_with(state, persistence::saved_path_hash);
}

// Header and paths are checked before the hash, so a document of the wrong kind is reported as
// that and not as a mismatch. An error in a single saved file comes back as it is; an integrity
// error from here means the parts are readable but do not add up to the stored hash.
lib::Result<void> validate_original_state(const OriginalIstState& state) {
  if (auto ok = persistence::check_document_header(state.header, persistence::StoredDocumentKind::original_state); !ok)
    return ok;
  if (auto ok = persistence::check_manifest_paths(state.files); !ok) return ok;
  // Each saved state is checked as its hash is taken: the bytes are decoded once.
  auto hash = manifest_hash_with(state, persistence::verified_saved_path_hash);
  if (!hash) return lib::Unexpected(hash.error());
  if (*hash != state.manifest_hash) {
    return lib::Unexpected(AppError::snapshot_integrity_failed(lib::lang_text(
        "der Ursprungszustand stimmt nicht mit seinem Verzeichnis überein", "the original state does not match its manifest")));
  }
  return {};
}

// The hash is taken last because it covers the header, the time and the files; a change to one of
// them afterwards makes the state fail `validate_original_state`. The list of paths is not checked
// here, `write_original_state` does that through the validation.
lib::Result<OriginalIstState> build_original_state(std::vector<lib::SavedPath> files) {
  OriginalIstState state;
  state.captured_at = lib::now_utc();
  state.files = std::move(files);
  auto hash = original_state_manifest_hash(state);
  if (!hash) return lib::Unexpected(hash.error());
  state.manifest_hash = std::move(*hash);
  return state;
}

// Writes the manifest hash the state carries and does not compute it anew, so the state has to be
// validated before, as `write_original_state` does.
lib::Result<Json> original_state_to_json(const OriginalIstState& state) {
  Json doc = Json::object();
  persistence::write_document_header(doc, state.header);
  doc["captured_at"] = lib::format_rfc3339_z(state.captured_at);
  if (auto ok = persistence::write_saved_paths_json(doc, state.files); !ok) return lib::Unexpected(ok.error());
  doc["manifest_hash"] = state.manifest_hash;
  return doc;
}

lib::Result<std::string> serialize_original_state(const OriginalIstState& state) {
  auto doc = original_state_to_json(state);
  if (!doc) return lib::Unexpected(doc.error());
  return platform::json::write_pretty(*doc);
}

namespace {

// From a const value or, moving the saved states out, from one the caller gives up.
template <class J>
lib::Result<OriginalIstState> read_state_value(J& value) {
  // Checks the shape only: the members must be there and readable. Whether the manifest hash fits
  // is left to `validate_original_state`.
  if (!value.is_object()) {
    return lib::Unexpected(platform::json::to_app_error(platform::json::invalid_type(value, "struct OriginalIstState")));
  }
  OriginalIstState state;
  auto header = persistence::require_member(value, "header");
  if (!header) return lib::Unexpected(header.error());
  auto h = persistence::read_document_header(**header);
  if (!h) return lib::Unexpected(h.error());
  state.header = *h;
  auto captured = persistence::read_time_member(value, "captured_at");
  if (!captured) return lib::Unexpected(captured.error());
  state.captured_at = *captured;
  auto files_member = persistence::require_member(value, "files");
  if (!files_member) return lib::Unexpected(files_member.error());
  lib::Result<std::vector<lib::SavedPath>> files;
  if constexpr (std::is_const_v<J>)
    files = persistence::read_saved_paths(**files_member);
  else  // the member is part of `value`, which is not const
    files = persistence::read_saved_paths(std::move(const_cast<Json&>(**files_member)));
  if (!files) return lib::Unexpected(files.error());
  state.files = std::move(*files);
  auto hash = persistence::read_text_member(value, "manifest_hash");
  if (!hash) return lib::Unexpected(hash.error());
  state.manifest_hash = std::move(*hash);
  return state;
}

}  // namespace

// The constant argument selects the copying branch, so `value` still holds its files afterwards.
lib::Result<OriginalIstState> read_original_state_value(const Json& value) { return read_state_value(value); }

namespace {

namespace pj = platform::json;

// Hex as the program writes it: in lower case, so that the tree's lower-casing would change nothing.
// The hex is most of the document's bytes: sixteen at a time.
bool read_lower_hex(pj::Reader& in, std::string& out) {
  if (!in.string(out)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
  const std::size_t size = out.size();
  std::size_t i = 0;
  bool capital = false;
#if defined(__SSE2__)
  const __m128i capital_a = _mm_set1_epi8('A'), five = _mm_set1_epi8(5), none = _mm_setzero_si128();
  __m128i any = none;
  for (; i + 16 <= size; i += 16) {
    // Finds the bytes from A to F without a branch. Subtracting 'A' maps these six to 0 to 5, and
    // the saturating subtraction of 5 turns exactly those into 0. For 'C' the steps are 2, then 0,
    // a hit; for 'a' 32, then 27; for '7' the first step wraps to 246, then 241. Hits are gathered
    // in `any` and looked at once after the loop.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, capital_a), five), none));
  }
  capital = _mm_movemask_epi8(any) != 0;
#endif
  // Takes the bytes left over from the blocks of sixteen: of 40 bytes the last 8, or the whole
  // text where SSE2 is not available. Only capitals are looked for; whether the text is hex at all
  // is not decided here.
  for (; i < size; ++i) capital |= bytes[i] >= 'A' && bytes[i] <= 'F';
  return !capital;
}

// One saved state with exactly the members its kind is written with, each once.
bool read_state_directly(pj::Reader& in, std::string& text, lib::SavedFileState& out) {
  // One bit per member, so that `seen` tells at the end exactly which members were read.
  enum : unsigned { kKind = 1, kHash = 2, kContent = 4, kMode = 8, kTarget = 16 };
  unsigned seen = 0;
  std::string hash, hex;
  std::int64_t mode = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "kind") return pj::first_member(seen, kKind) && in.string(text);
    if (key == "hash") return pj::first_member(seen, kHash) && in.string(hash);
    // Content and target share the buffer `hex`, so each is refused once the other was read.
    if (key == "content_hex") return pj::first_member(seen, kContent) && (seen & kTarget) == 0 && read_lower_hex(in, hex);
    if (key == "target_hex") return pj::first_member(seen, kTarget) && (seen & kContent) == 0 && read_lower_hex(in, hex);
    // The range is checked before the cast to 32 bits below, which then loses nothing.
    if (key == "mode") return pj::first_member(seen, kMode) && in.integer(mode) && mode >= 0 && mode <= 0xffffffffLL;
    return false;
  });
  if (!read) return false;
  // Decided after the whole object is read, because "kind" may come behind the members it governs.
  // The sums must match exactly: 1 for a missing file, 1+2+4+8 = 15 for a regular one, 1+2+16 = 19
  // for a symlink. A missing file that carries a hash gives 3 and is refused.
  if (seen == kKind && text == "missing") {
    out = lib::SavedMissing{};
  } else if (seen == (kKind | kHash | kContent | kMode) && text == "regular") {
    out = lib::SavedRegular{std::move(hash), static_cast<std::uint32_t>(mode), std::move(hex)};
  } else if (seen == (kKind | kHash | kTarget) && text == "symlink") {
    out = lib::SavedSymlink{std::move(hash), std::move(hex)};
  } else {
    return false;
  }
  return true;
}

// The state read from its text without building a tree, for a text of the shape the program
// writes: every object holds only the members it is written with, each once and of its type.
// Nothing for any other text; the tree's reading then gives its answer.
std::optional<OriginalIstState> read_state_directly(std::string_view text) {
  pj::Reader in(text);
  OriginalIstState state;
  // Scratch text shared by the header, the time, the paths and the kinds. Each use must be
  // finished with it, or have moved it out, before the next string is read.
  std::string value;
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "header") return pj::first_member(seen, 1) && persistence::read_document_header_directly(in, value, state.header);
    if (key == "captured_at") {
      if (!pj::first_member(seen, 2) || !in.string(value)) return false;
      auto t = lib::parse_rfc3339(value);
      if (!t) return false;
      state.captured_at = *t;
      return true;
    }
    if (key == "files") {
      if (!pj::first_member(seen, 4)) return false;
      return in.array([&] {
        lib::SavedPath entry;
        unsigned entry_seen = 0;
        const bool entry_read = in.object([&](const std::string& entry_key) {
          if (entry_key == "path") {
            if (!pj::first_member(entry_seen, 1) || !in.string(value)) return false;
            entry.path = std::move(value);
            return true;
          }
          if (entry_key == "state") return pj::first_member(entry_seen, 2) && read_state_directly(in, value, entry.state);
          return false;
        });
        // Path (1) and state (2) must both have been read; an entry with just one of them ends the
        // direct reading.
        if (!entry_read || entry_seen != 3) return false;
        state.files.push_back(std::move(entry));
        return true;
      });
    }
    if (key == "manifest_hash") return pj::first_member(seen, 8) && in.string(state.manifest_hash);
    return false;
  });
  // The four members add up to 1+2+4+8 = 15. A document without "files" reaches 11 and goes to the
  // tree reader, which words the error. What was filled into `state` until then is dropped.
  if (!read || seen != 15 || !in.finish()) return std::nullopt;
  return state;
}

}  // namespace

// Neither way of reading compares the manifest hash; `load_checked_state` does that as its next
// step.
lib::Result<OriginalIstState> parse_original_state(std::string_view text) {
  if (auto direct = read_state_directly(text)) return std::move(*direct);
  return parse_original_state_as_tree(text);
}

lib::Result<OriginalIstState> parse_original_state_as_tree(std::string_view text) {
  auto doc = persistence::parse_stored_document(text, "OriginalIstState");
  if (!doc) return lib::Unexpected(doc.error());
  // `doc` is a local value that is not constant, so the saved states are moved out of the tree and
  // not copied.
  return read_state_value(*doc);
}

namespace {
// Within one apply (while a WorkMemo is active) the original state is read by several steps:
// bytes equal to ones parsed and checked before at the same path are handed the one result
// (shared, so that a later load replacing it leaves it whole for the step holding it).
using CheckedState = lib::Result<std::shared_ptr<OriginalIstState>>;  // never changed: handed out as const, or copied

// A file's path and bytes as read; the very bytes held before need no comparison.
struct FileRead {
  std::string file;
  lib::SharedBytes bytes;
  bool operator==(const FileRead& other) const {
    return file == other.file && (bytes == other.bytes || *bytes == *other.bytes);
  }
};

// The file is read on every call, and only the parsing and checking can be spared: changed bytes
// make a different key and are parsed anew. The flag in the returned pair is true only for a state
// that was both parsed and validated.
CheckedState load_checked_state(const fs::path& folder) {
  const fs::path file = folder / kOriginalStateFile;
  auto bytes = lib::read_file_shared(file, persistence::kStoredDocumentCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  // One per thread, so using it needs no lock.
  static thread_local adapters::LastParse<FileRead, CheckedState> last;
  return last.get({file.native(), std::move(*bytes)}, [](const FileRead& read) {
    auto state = parse_original_state(*read.bytes);
    if (!state) return std::pair(CheckedState(lib::Unexpected(state.error())), false);
    if (auto ok = validate_original_state(*state); !ok) return std::pair(CheckedState(lib::Unexpected(ok.error())), false);
    return std::pair(CheckedState(std::make_shared<OriginalIstState>(std::move(*state))), true);
  });
}

using SharedProfile = lib::Result<std::shared_ptr<const system::SystemProfile>>;
}  // namespace

// Gives the caller a state of its own, free to be changed without touching the shared one.
lib::Result<OriginalIstState> load_original_state(const fs::path& folder) {
  auto state = load_checked_state(folder);
  if (!state) return lib::Unexpected(state.error());
  // A result no one else holds is given away; one the apply keeps is copied.
  if (state->use_count() == 1) return std::move(**state);
  return **state;
}

// For callers that only read: no copy of the file contents is made, and the pointer keeps the
// state alive however long it is held.
lib::Result<std::shared_ptr<const OriginalIstState>> load_shared_original_state(const fs::path& folder) {
  auto state = load_checked_state(folder);
  if (!state) return lib::Unexpected(state.error());
  return std::shared_ptr<const OriginalIstState>(std::move(*state));
}

// Besides an error there are two good results: a null pointer when there is no profile file, and a
// profile that passed the check against `manifest_hash`. Callers have to test the pointer as well
// as the result.
lib::Result<std::shared_ptr<const system::SystemProfile>> load_shared_state_profile(const fs::path& folder,
                                                                                  std::string_view manifest_hash) {
  if (!lib::WorkMemo::active()) {
    auto profile = system::load_system_profile(folder, manifest_hash);
    if (!profile) return lib::Unexpected(profile.error());
    if (!*profile) return std::shared_ptr<const system::SystemProfile>();
    return std::make_shared<const system::SystemProfile>(std::move(**profile));
  }
  // system::load_system_profile's steps, on bytes this reading keeps.
  const fs::path path = folder / system::kSystemProfileFile;
  struct stat st {};
  // A failing `stat` counts as no profile. Once it has succeeded, a failing read is an error, also
  // when the file vanished in between.
  if (::stat(path.c_str(), &st) != 0) return std::shared_ptr<const system::SystemProfile>();
  auto bytes = lib::read_file_shared(path, system::kSystemProfileCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  // Within one apply the profile is read by several steps as well.
  using Read = std::pair<FileRead, std::string>;  // path and bytes, manifest hash
  static thread_local adapters::LastParse<Read, SharedProfile> last;
  return last.get({FileRead{path.native(), std::move(*bytes)}, std::string(manifest_hash)}, [](const Read& read) {
    auto profile = system::read_system_profile(*read.first.bytes);
    if (!profile) return std::pair(SharedProfile(lib::Unexpected(lib::AppError::serialisation(profile.error()))), false);
    if (auto ok = system::validate_system_profile(*profile, read.second); !ok)
      return std::pair(SharedProfile(lib::Unexpected(ok.error())), false);
    return std::pair(SharedProfile(std::make_shared<const system::SystemProfile>(std::move(*profile))), true);
  });
}

// Like `load_shared_state_profile`, but with a copy of the caller's own; a null pointer from there
// becomes an empty optional here.
lib::Result<std::optional<system::SystemProfile>> load_state_profile(const fs::path& folder,
                                                                    std::string_view manifest_hash) {
  if (!lib::WorkMemo::active()) return system::load_system_profile(folder, manifest_hash);
  auto profile = load_shared_state_profile(folder, manifest_hash);
  if (!profile) return lib::Unexpected(profile.error());
  if (!*profile) return std::optional<system::SystemProfile>();
  return std::optional<system::SystemProfile>(**profile);
}

// The order matters: presence and validity are settled before anything is written, and the
// document goes first. If writing the marker fails, the error is returned while the document
// stays, and `ist_state_present` then refuses a further write to this folder.
lib::Result<void> write_original_state(const OriginalIstState& state, const fs::path& folder) {
  if (ist_state_present(folder)) return lib::Unexpected(protected_state(folder));
  if (auto ok = validate_original_state(state); !ok) return ok;
  auto text = serialize_original_state(state);
  if (!text) return lib::Unexpected(text.error());
  const fs::path document = folder / kOriginalStateFile;
  if (auto written = lib::atomic_write_new(document, *text); !written) {
    struct stat st {};
    // Tells an existing document from other write errors, for instance when another process stored
    // one after the check above. `lstat` does not follow links, so a dangling link at this path,
    // which `ist_state_present` takes for absent, is reported as protected too.
    if (::lstat(document.c_str(), &st) == 0) return lib::Unexpected(protected_state(folder));
    return written;
  }
  const fs::path marker = folder / kLockedMarkerFile;
  if (auto ok = lib::atomic_write(marker, kLockedMarkerText); !ok) return ok;
  ::chmod(document.c_str(), 0400);
  ::chmod(marker.c_str(), 0400);
  return {};
}

std::string no_original_state_text() {
  return lib::lang_text("es wurde noch kein Ursprungszustand erfasst", "no original state has been captured yet");
}

lib::Result<void> require_original_state(const fs::path& folder) {
  if (!ist_state_present(folder)) return lib::Unexpected(AppError::ist_state_missing(no_original_state_text()));
  // Only whether it reads: no copy of it is made.
  auto loaded = load_checked_state(folder);
  if (!loaded) {
    // An unreadable state gets the same error kind as a missing one, so callers refuse in both
    // cases alike; the cause is kept in the text.
    return lib::Unexpected(AppError::ist_state_missing(
        fmt::format(fmt::runtime(lib::lang_text("er ist nicht lesbar: {}", "it cannot be read: {}")),
                    lib::describe_app_error(loaded.error()))));
  }
  return {};
}

// `manifest_hash` has to be that of the state stored in the same folder, because loading compares
// the profile with the hash of that state.
system::SystemProfile build_system_profile(const system::SystemInfo& snapshot, const fs::path& home,
                                           std::string manifest_hash) {
  system::SystemProfile profile;
  profile.schema_version = 1;
  profile.captured_at = lib::now_utc();
  profile.home = home;
  profile.ist_manifest_hash = std::move(manifest_hash);
  profile.late = false;
  profile.system = snapshot;
  return profile;
}

// Creates the file but does not replace one, like the document in `write_original_state`. Whether
// a state is stored in `folder` is not looked at here.
lib::Result<void> write_system_profile(const system::SystemProfile& profile, const fs::path& folder) {
  auto text = system::serialize_system_profile(profile);
  if (!text) return lib::Unexpected(AppError::serialisation(text.error()));
  const fs::path file = folder / system::kSystemProfileFile;
  if (auto written = lib::atomic_write_new(file, *text); !written) {
    struct stat st {};
    // Something at the path, be it a dangling link, means the profile is taken; otherwise the
    // original write error is passed on.
    if (::lstat(file.c_str(), &st) == 0) {
      return lib::Unexpected(AppError::ist_state_protected(
          lib::lang_text("das Systemprofil des Ursprungszustands existiert bereits und kann nicht ersetzt werden",
                         "the system profile of the original state already exists and cannot be replaced")));
    }
    return written;
  }
  ::chmod(file.c_str(), 0400);
  return {};
}

std::vector<BackupFileEntry> list_backup_files(const fs::path& folder) {
  std::vector<BackupFileEntry> out;
  for (const auto& name : folder_names(folder)) {
    const std::string& raw = name.native();
    const fs::path path = folder / name;
    struct stat st {};
    // `lstat` with the regular-file test leaves out links, even those leading to a proper backup
    // file, as well as folders.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Compared byte by byte, so a name ending in ".JSON" is not listed. The contents are not
    // looked at.
    if (raw.size() < 16 || !raw.starts_with(kBackupFilePrefix) || !raw.ends_with(".json")) continue;
    // The name is lossy text for showing, while the path keeps the exact bytes, so the file can
    // still be opened.
    out.push_back({lib::lossy_utf8(raw), path, static_cast<std::uint64_t>(st.st_size), modification_time(st)});
  }
  // Newest first; files with equal times keep the order of the listing.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.modified > b.modified; });
  return out;
}

std::vector<ArchivedStateEntry> list_archived_states(const fs::path& folder) {
  std::vector<ArchivedStateEntry> out;
  for (const auto& name : folder_names(folder)) {
    const fs::path path = folder / name;
    struct stat st {};
    // `stat` follows links, so unlike in the backup listing a link counts here when it leads to a
    // folder.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // Each archived state is loaded with its full check, and a folder that fails it is left out
    // without a message. The cost therefore grows with the size of the archived states.
    auto state = load_original_state(path);
    if (!state) continue;
    // The profile is only looked for and not read, so `has_profile` does not say that it would
    // load.
    out.push_back({lib::lossy_utf8(name.native()), state->captured_at, state->files.size(),
                   exists_following_links(path / system::kSystemProfileFile), path});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.captured_at > b.captured_at; });
  return out;
}

// Cannot fail, as the path goes out as lossy text; a caller that must not show a changed path
// checks it before, as `serialize_ist_overview` does.
Json backup_file_entry_to_json(const BackupFileEntry& entry) {
  Json j = Json::object();
  j["name"] = entry.name;
  j["path"] = lib::path_to_lossy_text(entry.path);
  j["size"] = entry.size;
  j["modified"] = lib::format_rfc3339_z(entry.modified);
  return j;
}

Json archived_state_entry_to_json(const ArchivedStateEntry& entry) {
  Json j = Json::object();
  j["id"] = entry.id;
  j["captured_at"] = lib::format_rfc3339_z(entry.captured_at);
  j["file_count"] = entry.file_count;
  j["has_profile"] = entry.has_profile;
  j["path"] = lib::path_to_lossy_text(entry.path);
  return j;
}

}  // namespace zarnwick::backup
