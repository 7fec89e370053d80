/*
 * Keeps a record of the files an apply wrote: per normalised path a fingerprint, and optionally a
 * user text tied to that fingerprint. Each change reads the whole record, alters it in memory and
 * writes it back atomically; if the write fails the record is removed, so later readers see no
 * record rather than an outdated one. Most failures are logged or returned as empty and do not
 * stop the caller. A caller can keep the raw bytes before a change and put them back afterwards.
 */
#include "persistence/applied_state.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"
#include "logging/logging.hpp"
#include "persistence/document.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::persistence {
namespace {

namespace pj = platform::json;
using pj::Json;

// One value that is not a string rejects the whole map, so a partly readable record never passes
// for a complete one.
std::optional<std::map<std::string, std::string>> read_files_map(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [key, entry] : value.items()) {
    if (!entry.is_string()) return std::nullopt;
    // Keys are normalised on reading too, so lookups also find entries stored under another
    // spelling. If two spellings meet in one key, the one read later wins.
    out[applied_entry_key(key)] = entry.get<std::string>();
  }
  return out;
}

// Text or null per entry; anything else spoils the record.
std::optional<UserTexts> read_user_texts(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  UserTexts out;
  for (const auto& [key, entry] : value.items()) {
    if (entry.is_null()) out[applied_entry_key(key)] = std::nullopt;
    else if (entry.is_string()) out[applied_entry_key(key)] = entry.get<std::string>();
    else return std::nullopt;
  }
  return out;
}

// Selects only the wording of the warning; both cases remove the record after a failed write.
enum class Write { record, update };

void write_record(const std::filesystem::path& path, const AppliedState& state, Write why) {
  auto ok = lib::atomic_write(path, serialize_applied_state(state));
  if (ok) return;
  const std::string text = lib::describe_app_error(ok.error());
  if (why == Write::record) {
    ZW_LOG_WARN(kAppliedStateLogTarget, "applied-state record could not be written: {}", text);
  } else {
    ZW_LOG_WARN(kAppliedStateLogTarget, "applied-state record could not be updated: {}", text);
  }
  // A record is current or absent, never stale.
  remove_applied_state_record(path);
}

}  // namespace

// Entries are keyed by the path in normal form: a folder spelled otherwise ("//", "/./", a
// final "/") is still the same folder when the record is read.
std::string applied_entry_key(const std::filesystem::path& path) {
  return lib::path_to_lossy_text(lib::normalize_path_lexically(path));
}

// The pointer refers into state and is valid only while that entry exists.
const std::string* find_applied_entry(const AppliedState& state, const std::filesystem::path& path) {
  const auto it = state.files.find(applied_entry_key(path));
  return it == state.files.end() ? nullptr : &it->second;
}

// The outer optional says whether there is an answer, the inner one is the stored value, which may
// itself be null. With the entry "missing" and no current text the fingerprints agree and the
// stored value is returned; once the file has any text, its hash differs and the outer optional is
// empty. A "link:" entry never equals a bare hash, so links give no answer.
std::optional<std::optional<std::string>> user_text_under(const AppliedState& state, const std::filesystem::path& path,
                                                          const std::optional<std::string>& current) {
  const std::string* entry = find_applied_entry(state, path);
  const auto it = state.user_texts.find(applied_entry_key(path));
  if (entry == nullptr || it == state.user_texts.end()) return std::nullopt;
  const std::string now = current ? lib::sha256_hex(*current) : std::string("missing");
  if (now != *entry) return std::nullopt;
  return it->second;
}

std::optional<std::filesystem::path> applied_state_path() {
  auto data = lib::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "applied-state.json";
}

std::optional<AppliedState> parse_applied_state(std::string_view text) {
  pj::ParseOptions options;
  // Two "files" members would leave open which one holds, so such a document is rejected.
  options.reject_duplicate_root_keys = true;
  auto doc = pj::parse(text, options);
  if (!doc) return std::nullopt;
  const Json* files = nullptr;
  if (doc->is_object()) {
    files = pj::find_member(*doc, "files");
  } else if (doc->is_array() && doc->size() == 1) {
    // An array with a single element is accepted as well; that element is the files map, and this
    // form has no user texts.
    files = &(*doc)[0];
  }
  if (files == nullptr) return std::nullopt;
  auto map = read_files_map(*files);
  if (!map) return std::nullopt;
  AppliedState state{std::move(*map)};
  if (const Json* texts = doc->is_object() ? pj::find_member(*doc, "user_texts") : nullptr) {
    // Texts of another shape are not trusted, and the entries stand without them; a text whose
    // file has no entry is of no use: the file's state is unknown.
    if (auto read = read_user_texts(*texts))
      for (auto& [key, text] : *read)
        if (state.files.contains(key)) state.user_texts[key] = std::move(text);
  }
  return state;
}

namespace {
// Within one apply (while a WorkMemo is active) the record is read by several steps (the drift
// gate, the engine before its first write): the same bytes at the same path are parsed once.
struct ParsedRecord {
  std::string path;
  lib::SharedBytes bytes;
  std::optional<AppliedState> state;
};
// Per thread, so no lock is needed. An unreadable record is remembered too, as an empty state.
thread_local std::optional<ParsedRecord> record_in_this_apply;
}  // namespace

std::optional<AppliedState> load_applied_state(const std::filesystem::path& path) {
  auto bytes = lib::read_file_shared(path, kStoredDocumentCap);
  if (!bytes) return std::nullopt;
  if (!lib::WorkMemo::active()) return parse_applied_state(**bytes);
  if (record_in_this_apply && record_in_this_apply->path == path.native() &&
      (record_in_this_apply->bytes == *bytes || *record_in_this_apply->bytes == **bytes))
    return record_in_this_apply->state;
  auto state = parse_applied_state(**bytes);
  // Registered only while the slot is empty, so a replacement within the same apply adds no second
  // reset. Without the reset the parsed copy would outlive the apply.
  if (!record_in_this_apply) lib::WorkMemo::at_end([] { record_in_this_apply.reset(); });
  record_in_this_apply = ParsedRecord{path.native(), std::move(*bytes), state};
  return state;
}

std::optional<AppliedState> load_applied_state_or_empty() {
  auto path = applied_state_path();
  if (!path) return std::nullopt;
  return load_applied_state(*path);
}

// The prefix keeps a link apart from a regular file with the same hash.
std::string applied_entry_fingerprint_text(const lib::SavedFileState& state) {
  if (const auto* reg = std::get_if<lib::SavedRegular>(&state)) return reg->hash;
  if (const auto* link = std::get_if<lib::SavedSymlink>(&state)) return "link:" + link->hash;
  return "missing";
}

std::string serialize_applied_state(const AppliedState& state) {
  Json files = Json::object();
  for (const auto& [key, value] : state.files) files[key] = value;
  Json doc = Json::object();
  doc["files"] = std::move(files);
  if (!state.user_texts.empty()) {
    Json texts = Json::object();
    for (const auto& [key, text] : state.user_texts) texts[key] = text ? Json(*text) : Json(nullptr);
    doc["user_texts"] = std::move(texts);
  }
  return pj::write_pretty(doc);
}

// The keys of user_texts must already be in the form of applied_entry_key, as they are compared
// unchanged. An unreadable record counts as empty and is replaced.
void record_applied_files(const std::vector<lib::SavedPath>& files, const UserTexts& user_texts) {
  auto path = applied_state_path();
  if (!path) return;
  AppliedState state = load_applied_state(*path).value_or(AppliedState{});
  for (const auto& f : files) {
    const std::string key = applied_entry_key(f.path);
    state.files[key] = applied_entry_fingerprint_text(f.state);
    // A file written without a text loses its old one, which belonged to the previous fingerprint.
    if (const auto it = user_texts.find(key); it != user_texts.end()) state.user_texts[key] = it->second;
    else state.user_texts.erase(key);
  }
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) {
    ZW_LOG_WARN(kAppliedStateLogTarget, "applied-state record could not be written: {}", ec.message());
    remove_applied_state_record(*path);
    return;
  }
  write_record(*path, state, Write::record);
}

void forget_applied_entries(const std::vector<std::filesystem::path>& paths) {
  auto path = applied_state_path();
  if (!path) return;
  auto state = load_applied_state(*path);
  if (!state) return;
  std::size_t removed = 0;
  for (const auto& p : paths) {
    const std::string key = applied_entry_key(p);
    // Only file entries are counted: parsing drops texts without an entry, so no text can be left
    // to remove alone.
    removed += state->files.erase(key);
    state->user_texts.erase(key);
  }
  // Nothing changed, so the record is not rewritten and cannot be lost to a failed write.
  if (removed == 0) return;
  if (state->files.empty()) {
    remove_applied_state_record(*path);
    return;
  }
  write_record(*path, *state, Write::update);
}

void forget_applied_entries(const std::vector<lib::SavedPath>& files) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(files.size());
  for (const auto& f : files) paths.push_back(f.path);
  forget_applied_entries(paths);
}

// An empty result stands for no record, a failed read included; putting it back removes the
// record.
KeptAppliedState keep_applied_state_record() {
  auto path = applied_state_path();
  if (!path) return {};
  auto bytes = lib::read_file_shared(*path, kStoredDocumentCap);
  if (!bytes) return {};
  return KeptAppliedState{std::move(*bytes)};
}

void put_back_applied_state_record(const KeptAppliedState& kept) {
  auto path = applied_state_path();
  if (!path) return;
  if (!kept.bytes) {
    remove_applied_state_record(*path);
    return;
  }
  auto now = lib::read_file_shared(*path, kStoredDocumentCap);
  // Comparing the pointers first avoids comparing the contents when both share one buffer; equal
  // bytes need no write.
  if (now && (*now == kept.bytes || **now == *kept.bytes)) return;
  if (auto ok = lib::atomic_write(*path, *kept.bytes); !ok) {
    ZW_LOG_WARN(kAppliedStateLogTarget, "applied-state record could not be updated: {}",
                lib::describe_app_error(ok.error()));
    remove_applied_state_record(*path);
  }
}

// A record that is already absent is the desired result, so ENOENT is not logged.
void remove_applied_state_record(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    ZW_LOG_WARN(kAppliedStateLogTarget, "applied-state record could not be removed: {}", std::strerror(errno));
  }
}

}  // namespace zarnwick::persistence
