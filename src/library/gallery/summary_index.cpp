#include "library/gallery/summary_index.hpp"

#include <algorithm>
#include <mutex>

#include "lib/paths.hpp"
#include "logging/logging.hpp"

namespace zarnwick::library::gallery {
namespace {

using platform::json::Json;

constexpr int kFormat = 1;
// A thousand summaries take well under a megabyte.
constexpr std::uint64_t kIndexCap = 32ull * 1024 * 1024;

std::mutex g_index_mutex;

template <class T>
bool read_optional(const Json& o, const char* key, std::optional<T>& out) {
  auto it = o.find(key);
  if (it == o.end()) return false;
  if (it->is_null()) {
    out.reset();
    return true;
  }
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
    out = it->get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, float>) {
    if (!it->is_number()) return false;
    out = it->get<float>();
  } else {
    if (!it->is_array()) return false;
    std::vector<std::string> list;
    for (const Json& e : *it) {
      if (!e.is_string()) return false;
      list.push_back(e.get<std::string>());
    }
    out = std::move(list);
  }
  return true;
}

}  // namespace

std::optional<MyDesignSummary> my_design_summary_from_json(const Json& o) {
  if (!o.is_object()) return std::nullopt;
  MyDesignSummary s;
  auto id = o.find("id");
  auto name = o.find("name");
  auto colors = o.find("seg_colors");
  if (id == o.end() || !id->is_string() || name == o.end() || !name->is_string() || colors == o.end() ||
      !colors->is_object())
    return std::nullopt;
  s.id = id->get<std::string>();
  s.name = name->get<std::string>();
  for (const auto& item : colors->items()) {
    if (!item.value().is_string()) return std::nullopt;
    s.seg_colors[item.key()] = item.value().get<std::string>();
  }
  const bool ok = read_optional(o, "terminal_id", s.terminal_id) && read_optional(o, "bg_hex", s.bg_hex) &&
                  read_optional(o, "fg_hex", s.fg_hex) && read_optional(o, "font_family", s.font_family) &&
                  read_optional(o, "segments", s.segments) && read_optional(o, "accent_hex", s.accent_hex) &&
                  read_optional(o, "show_logo", s.show_logo) && read_optional(o, "logo_style", s.logo_style) &&
                  read_optional(o, "logo_text", s.logo_text) && read_optional(o, "logo_color", s.logo_color) &&
                  read_optional(o, "show_sysinfo", s.show_sysinfo) &&
                  read_optional(o, "sysinfo_style", s.sysinfo_style) &&
                  read_optional(o, "sysinfo_modules", s.sysinfo_modules) &&
                  read_optional(o, "sysinfo_color", s.sysinfo_color) && read_optional(o, "opacity", s.opacity) &&
                  read_optional(o, "blur", s.blur) && read_optional(o, "cursor_blink", s.cursor_blink) &&
                  read_optional(o, "cursor_trail", s.cursor_trail);
  if (!ok) return std::nullopt;
  return s;
}

SummaryIndex::SummaryIndex(std::filesystem::path file) : file_(std::move(file)) {
  auto text = lib::read_text_file_capped(file_, kIndexCap);
  if (!text) return;
  auto parsed = platform::json::parse(*text);
  if (!parsed || !parsed->is_object() || parsed->value("format", 0) != kFormat) return;
  auto designs = parsed->find("designs");
  if (designs == parsed->end() || !designs->is_object()) return;
  // The file is written in key order, so each entry goes in at the end of the map.
  for (auto& [stem, e] : designs->get_ref<Json::object_t&>()) {
    if (!e.is_object()) continue;
    auto stamp = lib::read_file_stamp(e);
    auto summary = e.find("summary");
    if (!stamp || summary == e.end() || !summary->is_object()) continue;
    entries_.emplace_hint(entries_.end(), stem, Entry{*stamp, std::move(*summary)});
  }
}

std::optional<MyDesignSummary> SummaryIndex::find(const std::string& stem, const lib::FileStamp& stamp) const {
  auto it = entries_.find(stem);
  if (it == entries_.end() || it->second.stamp != stamp) return std::nullopt;
  return my_design_summary_from_json(it->second.summary);
}

void SummaryIndex::put(const std::string& stem, const lib::FileStamp& stamp, const MyDesignSummary& summary) {
  entries_[stem] = Entry{stamp, my_design_summary_to_json(summary)};
  dirty_ = true;
}

void SummaryIndex::remove(const std::string& stem) { dirty_ = entries_.erase(stem) > 0 || dirty_; }

void SummaryIndex::keep_only(const std::vector<std::string>& stems) {
  // The folder's listing comes sorted: searched in place, it needs no copy of thousands of names.
  std::vector<std::string> sorted_copy;
  const std::vector<std::string>* kept = &stems;
  if (!std::ranges::is_sorted(stems)) {
    sorted_copy = stems;
    std::ranges::sort(sorted_copy);
    kept = &sorted_copy;
  }
  const auto gone = [kept](const auto& e) { return !std::ranges::binary_search(*kept, e.first); };
  dirty_ = std::erase_if(entries_, gone) > 0 || dirty_;
}

void SummaryIndex::save() {
  if (!dirty_) return;
  Json designs = platform::json::object_with_room(entries_.size());
  for (const auto& [stem, e] : entries_) {
    Json entry = Json::object();
    lib::write_file_stamp(e.stamp, entry);
    entry["summary"] = e.summary;
    platform::json::append_member(designs, stem, std::move(entry));  // the map's keys are unique
  }
  Json root = Json::object();
  root["format"] = kFormat;
  root["designs"] = std::move(designs);
  if (auto written = lib::atomic_write(file_, platform::json::write_compact(root)); !written) {
    ZW_LOG_DEBUG(kLogTarget, "The design summaries were not kept: {}", lib::describe_app_error(written.error()));
    return;
  }
  dirty_ = false;
}

std::optional<std::filesystem::path> summary_index_file() {
  auto dir = lib::app_cache_dir();
  if (!dir) return std::nullopt;
  return *dir / "my-designs-index.json";
}

void with_summary_index(const std::function<void(SummaryIndex&)>& edit) {
  auto file = summary_index_file();
  if (!file) return;
  std::lock_guard lock(g_index_mutex);
  SummaryIndex index(*file);
  edit(index);
  index.save();
}

}  // namespace zarnwick::library::gallery
