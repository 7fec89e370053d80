/*
 * Captures the states of a list of paths as a snapshot, stores it as a JSON document named after
 * its id, and loads it again. Writing runs from capture through building and validation to the
 * text and the file; loading parses the text, compares the id with the file name and validates.
 * Parsing checks the form alone, while validation recomputes the content hashes and the manifest
 * hash that covers the snapshot's other fields. Both writing and loading pass through that
 * validation before a snapshot is handed back.
 */
#include "persistence/snapshot.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <unordered_set>

#include <fmt/format.h>

#include "lib/files.hpp"

namespace zarnwick::persistence {
// Most significant byte first: 1 with width 4 gives 00 00 00 01. A number too large for the width
// loses its upper bytes.
std::string be_bytes(std::uint64_t n, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  for (int i = width - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(n & 0xff);
    n >>= 8;
  }
  return out;
}

// Paths are compared as their exact text, without normalising. An empty list passes.
lib::Result<void> check_manifest_paths(const std::vector<SavedPath>& files) {
  std::unordered_set<std::string> seen;
  for (const auto& f : files) {
    const std::string& p = f.path.native();
    // The test for empty has to come first, because `front()` on an empty string is undefined.
    if (p.empty() || p.front() != '/') {
      return lib::Unexpected(lib::AppError::validation_failed("backup manifests require absolute target paths"));
    }
    if (!seen.insert(p).second) {
      return lib::Unexpected(lib::AppError::validation_failed("backup manifest contains a duplicate path"));
    }
  }
  return {};
}

namespace {

// The manifest hash over the saved paths' own hashes, in file order.
std::string manifest_hash_over(const Snapshot& snapshot, std::vector<std::string> path_hashes) {
  // Owns every part while the hash is made. The views are taken after the last push, since a
  // growing vector moves its strings and would leave earlier views dangling.
  std::vector<std::string> owned;
  owned.reserve(8 + path_hashes.size());
  // From here on the order of the parts is part of the hash: adding, dropping or moving one makes
  // the manifest hashes of snapshots already stored stop matching.
  owned.push_back(be_bytes(snapshot.header.schema_version, 4));
  owned.emplace_back("snapshot");
  owned.emplace_back(snapshot.id.raw());
  // The hash takes the time in the offset form, whereas the stored document carries the other form
  // from format_rfc3339_z. A check therefore has to start from the parsed time, not from the
  // document's text.
  owned.push_back(lib::format_rfc3339_offset(snapshot.created_at));
  // The prefix keeps a label that reads "none" apart from no label at all: "some:none" against
  // "none".
  owned.push_back(snapshot.label ? "some:" + *snapshot.label : std::string("none"));
  // Without a transaction an empty part still takes this place, so the later parts keep their
  // positions.
  owned.push_back(snapshot.transaction_id ? std::string(snapshot.transaction_id->raw()) : std::string());
  owned.push_back(be_bytes(snapshot.files.size(), 8));
  for (auto& h : path_hashes) owned.push_back(std::move(h));
  std::vector<std::string_view> parts(owned.begin(), owned.end());
  return domain_sha256_hex(kSnapshotDomain, parts);
}

}  // namespace

// Hashes the states as they are recorded and does not compare them with their stored content
// hashes; validate_snapshot does that.
lib::Result<std::string> snapshot_manifest_hash(const Snapshot& snapshot) {
  std::vector<std::string> hashes;
  hashes.reserve(snapshot.files.size());
  for (const auto& f : snapshot.files) {
    auto h = saved_path_hash(f);
    if (!h) return lib::Unexpected(h.error());
    hashes.push_back(std::move(*h));
  }
  return manifest_hash_over(snapshot, std::move(hashes));
}

// Puts together a new snapshot with a fresh id and the current time. Paths and contents are not
// checked here, so a caller that stores the result has to validate it first.
lib::Result<Snapshot> build_target_snapshot(std::vector<SavedPath> files, std::optional<std::string> label,
                                            std::optional<lib::Uuid> transaction_id) {
  Snapshot s;
  s.id = lib::new_uuid_v4();
  s.created_at = lib::now_utc();
  s.label = std::move(label);
  s.transaction_id = transaction_id;
  s.files = std::move(files);
  // Computed last, because the hash covers the id, time, label, transaction and files set above.
  // The field `manifest_hash` itself is not among its parts.
  auto hash = snapshot_manifest_hash(s);
  if (!hash) return lib::Unexpected(hash.error());
  s.manifest_hash = std::move(*hash);
  return s;
}

// Goes from cheap to costly: header, then paths, then the decoding and hashing of each state, then
// the manifest. The first failure ends it.
lib::Result<void> validate_snapshot(const Snapshot& snapshot) {
  if (auto ok = check_document_header(snapshot.header, StoredDocumentKind::snapshot); !ok) return ok;
  if (auto ok = check_manifest_paths(snapshot.files); !ok) return ok;
  const std::string id = lib::format_uuid(snapshot.id);
  // Each state is checked against its stored hash and hashed for the manifest from one decoding.
  std::vector<std::string> hashes;
  hashes.reserve(snapshot.files.size());
  for (const auto& f : snapshot.files) {
    auto h = verified_saved_path_hash(f);
    if (!h) {
      // Whatever went wrong in a state, bad hex as well as a wrong hash, is reported as a failed
      // integrity check of this snapshot, with the inner message kept in the text.
      const std::string inner = lib::describe_app_error(h.error());
      return lib::Unexpected(lib::AppError::snapshot_integrity_failed(
          lib::english() ? fmt::format("snapshot {}: {}", id, inner) : fmt::format("Sicherung {}: {}", id, inner)));
    }
    hashes.push_back(std::move(*h));
  }
  if (manifest_hash_over(snapshot, std::move(hashes)) != snapshot.manifest_hash) {
    return lib::Unexpected(lib::AppError::snapshot_integrity_failed(
        lib::english() ? fmt::format("snapshot {} manifest mismatch", id)
                       : fmt::format("das Verzeichnis der Sicherung {} stimmt nicht", id)));
  }
  return {};
}

// Gives one state for each path, in the order asked, or the first error and no states. A path
// listed twice is captured twice and refused later by check_manifest_paths.
lib::Result<std::vector<SavedPath>> capture_path_states(const std::vector<std::filesystem::path>& paths) {
  std::vector<SavedPath> out;
  out.reserve(paths.size());
  for (const auto& p : paths) {
    auto state = lib::read_path_state(p);
    if (!state) return lib::Unexpected(state.error());
    out.push_back(std::move(*state));
  }
  return out;
}

// Walks up from the folder to the first ancestor that exists, then creates the missing ones from
// the outside in. With "/a" present, "/a/b/c" collects "/a/b/c" and "/a/b" and makes "/a/b" first.
// Folders already there keep their mode.
lib::Result<void> create_private_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
    // The root is its own parent, so without this the walk would not end. A relative path ends at
    // the empty parent instead.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return lib::Unexpected(lib::AppError::from_errno(errno));
  }
  return {};
}

namespace {
lib::Result<void> write_snapshot_text(std::string& out, const Snapshot& snapshot);
}  // namespace

lib::Result<Snapshot> write_snapshot(const std::vector<std::filesystem::path>& paths,
                                     const std::filesystem::path& snapshots_folder,
                                     std::optional<std::string> label, std::optional<lib::Uuid> transaction_id) {
  auto files = capture_path_states(paths);
  if (!files) return lib::Unexpected(files.error());
  auto snapshot = build_target_snapshot(std::move(*files), std::move(label), transaction_id);
  if (!snapshot) return snapshot;
  // Runs before anything is written, so a relative or repeated path, or a state that disagrees
  // with its hash, leaves no file behind.
  if (auto ok = validate_snapshot(*snapshot); !ok) return lib::Unexpected(ok.error());
  // Every apply writes a snapshot of about the same size: its text goes into room kept on this
  // thread (up to a bound), not into fresh pages of memory each time.
  constexpr std::size_t kMostKeptRoom = 4u << 20;
  thread_local std::string text;
  // The destructor runs on every way out, errors included. Clearing keeps the room for the next
  // call; above the bound, 4 MiB, the swap with an empty string gives the memory back, which
  // `clear` would not do.
  struct Bounded {
    ~Bounded() {
      text.clear();
      if (text.capacity() > kMostKeptRoom) std::string().swap(text);
    }
  } const bounded;
  // The text is finished before the folder is made, so a path that cannot be encoded fails without
  // leaving an empty folder.
  if (auto ok = write_snapshot_text(text, *snapshot); !ok) return lib::Unexpected(ok.error());
  if (auto ok = create_private_folders(snapshots_folder); !ok) return lib::Unexpected(ok.error());
  // load_snapshot_file builds its file name the same way; the two have to stay alike.
  const auto file = snapshots_folder / (lib::format_uuid(snapshot->id) + ".json");
  if (auto ok = lib::atomic_write_new(file, text); !ok) return lib::Unexpected(ok.error());
  return snapshot;
}

namespace {

// write_pretty's text of the document, written straight out into `out` (emptied first): the
// saved states' hex is most of it, and a tree would hold every one of them once more.
lib::Result<void> write_snapshot_text(std::string& out, const Snapshot& snapshot) {
  out.clear();
  out.reserve(saved_paths_text_size(snapshot.files) + 512 + (snapshot.label ? snapshot.label->size() : 0));
  // Writes the separator, the indentation and the key for the outermost object. Exactly one
  // member, the first, has to pass true, since that call opens the brace.
  const auto member = [&](std::string_view key, bool first = false) {
    out.append(first ? "{\n  " : ",\n  ");
    platform::json::append_string(out, key);
    out.append(": ");
  };
  const auto text_or_null = [&](const std::optional<std::string>& text) {
    if (text) platform::json::append_string(out, *text);
    else out.append("null");
  };
  // The header alone goes through a small tree, because write_document_header fills a Json object;
  // its "header" member is then printed one level deep.
  Json header = Json::object();
  write_document_header(header, snapshot.header);
  member("header", true);
  platform::json::append_pretty(out, header["header"], 1);
  member("id");
  platform::json::append_string(out, lib::format_uuid(snapshot.id));
  member("created_at");
  platform::json::append_string(out, lib::format_rfc3339_z(snapshot.created_at));
  member("label");
  text_or_null(snapshot.label);
  member("transaction_id");
  text_or_null(snapshot.transaction_id ? std::optional<std::string>(lib::format_uuid(*snapshot.transaction_id))
                                       : std::nullopt);
  member("files");
  // Level 1, because the key "files" stands one level inside the document.
  if (auto ok = append_saved_paths_pretty(out, snapshot.files, 1); !ok) return lib::Unexpected(ok.error());
  member("manifest_hash");
  platform::json::append_string(out, snapshot.manifest_hash);
  out.append("\n}");
  return {};
}

}  // namespace

// Returns the text write_snapshot would store, in a string of its own. After an error the partial
// text is dropped with it.
lib::Result<std::string> serialize_snapshot(const Snapshot& snapshot) {
  std::string out;
  if (auto ok = write_snapshot_text(out, snapshot); !ok) return lib::Unexpected(ok.error());
  return out;
}

// Checks that members are present and well formed, not that they agree with each other: contents
// and manifest hash are left to validate_snapshot. The first bad member ends the reading.
lib::Result<Snapshot> parse_snapshot(std::string_view text) {
  auto doc = parse_stored_document(text, "Snapshot");
  if (!doc) return lib::Unexpected(doc.error());
  Snapshot s;
  auto header = require_member(*doc, "header");
  if (!header) return lib::Unexpected(header.error());
  auto h = read_document_header(**header);
  if (!h) return lib::Unexpected(h.error());
  s.header = *h;
  auto id = read_uuid_member(*doc, "id");
  if (!id) return lib::Unexpected(id.error());
  s.id = *id;
  auto created = read_time_member(*doc, "created_at");
  if (!created) return lib::Unexpected(created.error());
  s.created_at = *created;
  auto label = read_optional_text_member(*doc, "label");
  if (!label) return lib::Unexpected(label.error());
  s.label = std::move(*label);
  auto tid = read_optional_uuid_member(*doc, "transaction_id");
  if (!tid) return lib::Unexpected(tid.error());
  s.transaction_id = *tid;
  auto files_member = require_member(*doc, "files");
  if (!files_member) return lib::Unexpected(files_member.error());
  // The argument is an lvalue, so the copying overload is chosen and the parsed document keeps its
  // texts.
  auto files = read_saved_paths(**files_member);
  if (!files) return lib::Unexpected(files.error());
  s.files = std::move(*files);
  auto hash = read_text_member(*doc, "manifest_hash");
  if (!hash) return lib::Unexpected(hash.error());
  s.manifest_hash = std::move(*hash);
  return s;
}

lib::Result<Snapshot> load_snapshot_file(const lib::Uuid& id, const std::filesystem::path& snapshots_folder) {
  const auto file = snapshots_folder / (lib::format_uuid(id) + ".json");
  auto bytes = lib::read_file_shared(file, kStoredDocumentCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  auto snapshot = parse_snapshot(**bytes);
  if (!snapshot) return snapshot;
  // Validation compares the document with itself and would accept a snapshot stored under another
  // one's name. This comparison catches a file that was renamed or copied.
  if (snapshot->id != id) {
    return lib::Unexpected(lib::AppError::snapshot_integrity_failed(
        lib::lang_text("die Kennung der Sicherung passt nicht zu ihrem Dateinamen", "snapshot id does not match its filename")));
  }
  if (auto ok = validate_snapshot(*snapshot); !ok) return lib::Unexpected(ok.error());
  return snapshot;
}

}  // namespace zarnwick::persistence
