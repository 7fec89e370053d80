#include "library/gallery/summary_index.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

#include "lib/paths.hpp"
#include "logging/logging.hpp"

namespace zarnwick::library::gallery {
namespace {

using platform::json::Json;
using platform::json::Reader;

constexpr int kFormat = 1;
// A thousand summaries take well under a megabyte.
constexpr std::uint64_t kIndexCap = 32ull * 1024 * 1024;

std::mutex g_index_mutex;

// The summary's members in the order my_design_summary_to_json writes them, and what each holds
// besides null.
enum class Holds { Text, Flag, Number, TextList, TextMap };
struct MemberRule {
  std::string_view key;
  Holds holds;
  bool may_be_null;
};
constexpr std::array<MemberRule, 21> kMembers{{{"id", Holds::Text, false},
                                               {"name", Holds::Text, false},
                                               {"terminal_id", Holds::Text, true},
                                               {"bg_hex", Holds::Text, true},
                                               {"fg_hex", Holds::Text, true},
                                               {"font_family", Holds::Text, true},
                                               {"segments", Holds::TextList, true},
                                               {"accent_hex", Holds::Text, true},
                                               {"seg_colors", Holds::TextMap, false},
                                               {"show_logo", Holds::Flag, true},
                                               {"logo_style", Holds::Text, true},
                                               {"logo_text", Holds::Text, true},
                                               {"logo_color", Holds::Text, true},
                                               {"show_sysinfo", Holds::Flag, true},
                                               {"sysinfo_style", Holds::Text, true},
                                               {"sysinfo_modules", Holds::TextList, true},
                                               {"sysinfo_color", Holds::Text, true},
                                               {"opacity", Holds::Number, true},
                                               {"blur", Holds::Flag, true},
                                               {"cursor_blink", Holds::Flag, true},
                                               {"cursor_trail", Holds::Flag, true}}};

// The rule of `key`, tried first at `expected` since the members come in their order.
std::size_t rule_of(std::string_view key, std::size_t expected) {
  if (expected < kMembers.size() && kMembers[expected].key == key) return expected;
  for (std::size_t k = 0; k < kMembers.size(); ++k)
    if (kMembers[k].key == key) return k;
  return kMembers.size();
}

// One member's value, as my_design_summary_to_json would have it written, at the end of `out`;
// `fits` turns false when it holds what the summary does not (the value is then skipped).
// False on a fault of the text.
bool read_member(Reader& r, const MemberRule& rule, std::string& out, bool& fits) {
  using Next = Reader::Next;
  const Next next = r.next();
  if (next == Next::Null && rule.may_be_null) {
    out.append("null");
    return r.null();
  }
  const auto other = [&] {
    fits = false;
    return r.skip();
  };
  const auto text = [&] { return r.string_as_written(out); };
  switch (rule.holds) {
    case Holds::Text: return next == Next::String ? text() : other();
    case Holds::Flag: {
      bool b = false;
      if (next != Next::Boolean) return other();
      if (!r.boolean(b)) return false;
      out.append(b ? "true" : "false");
      return true;
    }
    case Holds::Number: {
      double d = 0;
      if (next != Next::Number) return other();
      if (!r.number(d)) return false;
      const float f = static_cast<float>(d);
      platform::json::append_compact(out, std::isfinite(f) ? platform::json::f32(f) : Json(nullptr));
      return true;
    }
    case Holds::TextList: {
      if (next != Next::Array) return other();
      out.push_back('[');
      bool first = true;
      const bool read = r.array([&] {
        if (r.next() != Next::String) return other();
        if (!first) out.push_back(',');
        first = false;
        return text();
      });
      out.push_back(']');
      return read;
    }
    case Holds::TextMap: {
      if (next != Next::Object) return other();
      // Sorted by key, the last of a repeated key kept: as the summary's map holds them.
      std::vector<std::pair<std::string, std::string>> pairs;
      const bool read = r.object([&](std::string& key) {
        if (r.next() != Next::String) return other();
        pairs.emplace_back(std::move(key), std::string());
        return r.string(pairs.back().second);
      });
      if (!read) return false;
      std::ranges::stable_sort(pairs, {}, &std::pair<std::string, std::string>::first);
      out.push_back('{');
      bool first = true;
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k + 1 < pairs.size() && pairs[k + 1].first == pairs[k].first) continue;
        if (!first) out.push_back(',');
        first = false;
        platform::json::append_string(out, pairs[k].first);
        out.push_back(':');
        platform::json::append_string(out, pairs[k].second);
      }
      out.push_back('}');
      return true;
    }
  }
  return other();
}

// Each member's key as the summary's text has it, `"key":`.
const std::array<std::string, kMembers.size()> kMemberHeads = [] {
  std::array<std::string, kMembers.size()> heads;
  for (std::size_t k = 0; k < kMembers.size(); ++k) {
    platform::json::append_string(heads[k], kMembers[k].key);
    heads[k].push_back(':');
  }
  return heads;
}();

// The summary under the reader in its reply form's text into `out`; `fits` turns false when a
// member is missing or holds the wrong kind. False on a fault of the text.
bool read_summary(Reader& r, std::string& out, bool& fits) {
  if (r.next() != Reader::Next::Object) {
    fits = false;
    return r.skip();
  }
  // The members' values side by side in one text, each where its last reading begins and ends.
  thread_local std::string values;
  values.clear();
  std::array<std::pair<std::size_t, std::size_t>, kMembers.size()> at{};
  std::bitset<kMembers.size()> seen;
  std::size_t expected = 0;
  const bool read = r.object([&](std::string& key) {
    const std::size_t k = rule_of(key, expected);
    if (k == kMembers.size()) return r.skip();  // a member a later version added
    expected = k + 1;
    seen.set(k);
    const std::size_t from = values.size();
    const bool ok = read_member(r, kMembers[k], values, fits);
    at[k] = {from, values.size()};
    return ok;
  });
  if (!read) return false;
  if (!seen.all()) fits = false;
  if (!fits) return true;
  out.clear();
  out.reserve(values.size() + 256);
  out.push_back('{');
  for (std::size_t k = 0; k < kMembers.size(); ++k) {
    if (k > 0) out.push_back(',');
    out.append(kMemberHeads[k]);
    out.append(values, at[k].first, at[k].second - at[k].first);
  }
  out.push_back('}');
  return true;
}

}  // namespace

SummaryIndex::SummaryIndex(std::filesystem::path file) : file_(std::move(file)) {
  // The reader checks the UTF-8 of every string, and any other byte beyond ASCII is no JSON: a
  // pass over the whole file for UTF-8 first would check it all twice.
  auto text = lib::read_file_capped(file_, kIndexCap);
  if (!text) return;
  // Read straight into the entries: the file holds thousands of summaries, and a tree of them
  // costs more than the listing's own work.
  using Next = Reader::Next;
  Reader r(*text);
  std::int64_t format = 0;
  std::vector<Entry> read;
  const auto entry = [&](std::string& stem) {
    if (r.next() != Next::Object) return r.skip();
    Entry e;
    std::bitset<4> stamped;
    bool fits = true;
    const bool whole = r.object([&](std::string& key) {
      if (key == "summary") return read_summary(r, e.summary, fits);
      const int member = lib::file_stamp_member(key);
      if (member < 0) return r.skip();
      std::int64_t value = 0;
      if (r.next() != Next::Number) {
        fits = false;
        return r.skip();
      }
      if (!r.integer(value)) return false;
      lib::set_file_stamp_member(e.stamp, member, value);
      stamped.set(static_cast<std::size_t>(member));
      return true;
    });
    if (whole && fits && stamped.all() && !e.summary.empty()) {
      e.stem = std::move(stem);
      read.push_back(std::move(e));
    }
    return whole;
  };
  const bool whole = r.object([&](std::string& key) {
    if (key == "format") return r.integer(format);
    if (key == "designs") return r.object(entry);
    return r.skip();
  }) && r.finish();
  if (!whole || format != kFormat) return;
  // Written in stem order, each once; another writer's file is put in order, the last of a
  // repeated stem kept.
  const auto by_stem = [](const Entry& a, const Entry& b) { return a.stem < b.stem; };
  // Strictly increasing stems: in order and each once.
  const auto own_order = [](const Entry& a, const Entry& b) { return !(a.stem < b.stem); };
  if (std::ranges::adjacent_find(read, own_order) != read.end()) {
    std::ranges::stable_sort(read, by_stem);
    std::vector<Entry> once;
    for (auto& e : read) {
      if (!once.empty() && once.back().stem == e.stem) once.back() = std::move(e);
      else once.push_back(std::move(e));
    }
    read = std::move(once);
  }
  for (const auto& e : read) text_size_ += e.summary.size();
  entries_ = std::move(read);
}

std::size_t SummaryIndex::locate(const std::string& stem) const {
  if (next_ < entries_.size() && entries_[next_].stem == stem) return next_++;
  auto it = std::ranges::lower_bound(entries_, stem, {}, &Entry::stem);
  if (it == entries_.end() || it->stem != stem) return entries_.size();
  next_ = static_cast<std::size_t>(it - entries_.begin()) + 1;
  return next_ - 1;
}

const std::string* SummaryIndex::find(const std::string& stem, const lib::FileStamp& stamp) const {
  const std::size_t at = locate(stem);
  return at < entries_.size() && entries_[at].stamp == stamp ? &entries_[at].summary : nullptr;
}

void SummaryIndex::put(const std::string& stem, const lib::FileStamp& stamp, std::string summary) {
  dirty_ = true;
  auto it = std::ranges::lower_bound(entries_, stem, {}, &Entry::stem);
  if (it != entries_.end() && it->stem == stem) {
    it->stamp = stamp;
    it->summary = std::move(summary);
    return;
  }
  entries_.insert(it, Entry{stem, stamp, std::move(summary)});
}

void SummaryIndex::remove(const std::string& stem) {
  auto it = std::ranges::lower_bound(entries_, stem, {}, &Entry::stem);
  if (it == entries_.end() || it->stem != stem) return;
  entries_.erase(it);
  dirty_ = true;
}

void SummaryIndex::keep_only(const std::vector<std::string>& stems) {
  // The folder's listing comes sorted: walked beside the entries, it needs no copy and no search.
  std::vector<std::string> sorted_copy;
  const std::vector<std::string>* kept = &stems;
  if (!std::ranges::is_sorted(stems)) {
    sorted_copy = stems;
    std::ranges::sort(sorted_copy);
    kept = &sorted_copy;
  }
  auto at = kept->begin();
  std::size_t staying = 0;
  for (Entry& e : entries_) {
    while (at != kept->end() && *at < e.stem) ++at;
    if (at == kept->end() || *at != e.stem) continue;
    if (&entries_[staying] != &e) entries_[staying] = std::move(e);
    ++staying;
  }
  if (staying == entries_.size()) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(staying), entries_.end());
  dirty_ = true;
}

void SummaryIndex::save() {
  if (!dirty_) return;
  Json designs = platform::json::object_with_room(entries_.size());
  for (const auto& e : entries_) {
    Json entry = Json::object();
    lib::write_file_stamp(e.stamp, entry);
    entry["summary"] = platform::json::raw_text(e.summary);
    platform::json::append_member(designs, e.stem, std::move(entry));  // each stem is there once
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
