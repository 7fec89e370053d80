/*
 * Keeps the version answers of programs in a JSON file, keyed by path and checked against each
 * file's stamp. The constructor loads the entries, find and record work on the map in memory, and
 * save writes the map back when something changed. mutex_ guards one store's map and dirty flag;
 * g_known_mutex guards the process-wide store, its path and the keep switch. Where both are
 * needed, g_known_mutex is taken first.
 */
#include "system/version_store.hpp"

#include <memory>

#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::system {

namespace {
namespace json = platform::json;
using json::Json;

// Far above what two dozen programs need; a larger file is not ours to trust.
constexpr std::uint64_t kStoreCap = 256 * 1024;
// A stored file with another number is read as an empty store, so a changed entry shape needs a
// new number here.
constexpr int kFormat = 1;

std::mutex g_known_mutex;
std::shared_ptr<VersionStore> g_known;
std::filesystem::path g_known_file;
bool g_keep = true;
}  // namespace

VersionStore::VersionStore(std::filesystem::path file) : file_(std::move(file)) {
  auto text = lib::read_text_file_capped(file_, kStoreCap);
  if (!text) return;
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object() || parsed->value("format", 0) != kFormat) return;
  const auto programs = parsed->find("programs");
  if (programs == parsed->end() || !programs->is_object()) return;
  for (const auto& item : programs->items()) {
    const std::string& path = item.key();
    const Json& e = item.value();
    if (!e.is_object()) continue;
    auto stamp = lib::read_file_stamp(e);
    auto version = e.find("version");
    // A malformed entry is skipped alone and the others still load. A null version is a recorded
    // "no version", not damage.
    if (!stamp || version == e.end() || !(version->is_string() || version->is_null())) continue;
    Entry entry{*stamp, std::nullopt};
    if (version->is_string()) entry.version = version->get<std::string>();
    entries_.emplace(path, std::move(entry));
  }
}

std::optional<std::optional<std::string>> VersionStore::find(const std::string& path, const lib::FileStamp& stamp) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end() || it->second.stamp != stamp) return std::nullopt;
  // An entry without a version still fills the outer optional: the caller gets a known "no
  // version", not the empty result that means unknown.
  return it->second.version;
}

void VersionStore::record(const std::string& path, const lib::FileStamp& stamp, const std::optional<std::string>& version) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  // The same answer for the same file: nothing to write.
  if (it != entries_.end() && it->second.stamp == stamp && it->second.version == version) return;
  entries_[path] = Entry{stamp, version};
  dirty_ = true;
}

void VersionStore::save() {
  std::string bytes;
  {
    // The lock covers building the bytes only, so find and record do not wait for the disk. dirty_
    // is cleared inside it, so an answer recorded during the write sets it again for the next
    // save.
    std::lock_guard lock(mutex_);
    if (!dirty_) return;
    Json programs = Json::object();
    for (const auto& [path, e] : entries_) {
      Json entry = Json::object();
      lib::write_file_stamp(e.stamp, entry);
      entry["version"] = e.version ? Json(*e.version) : Json(nullptr);
      programs[path] = std::move(entry);
    }
    Json root = Json::object();
    root["format"] = kFormat;
    root["programs"] = std::move(programs);
    bytes = json::write_compact(root);
    dirty_ = false;
  }
  if (auto written = lib::atomic_write(file_, bytes); !written)
    logging::log_formatted(logging::Level::Debug, "zarnwick_lib::system", "Program versions not kept: {}",
                           lib::describe_app_error(written.error()));
}

std::shared_ptr<VersionStore> known_versions() {
  // The folder is derived afresh, as every folder of the program: another home reads its own.
  auto dir = lib::app_cache_dir();
  std::lock_guard lock(g_known_mutex);
  if (!dir || !g_keep) return nullptr;
  auto file = *dir / "program-versions.json";
  if (!g_known || file != g_known_file) {
    // Unsaved answers go to the previous folder's file before the new store takes its place.
    if (g_known) g_known->save();
    g_known = std::make_shared<VersionStore>(file);
    g_known_file = std::move(file);
  }
  return g_known;
}

namespace testing {
void reset_known_versions() {
  std::lock_guard lock(g_known_mutex);
  g_known.reset();
  g_known_file.clear();
}
void keep_versions(bool on) {
  std::lock_guard lock(g_known_mutex);
  g_keep = on;
}
}  // namespace testing

}  // namespace zarnwick::system
