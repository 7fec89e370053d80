#include "adapters/fastfetch/generate_modules.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <unordered_map>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::fastfetch {

using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using jsonc::Json;

namespace {

constexpr std::string_view kOsAgeFormat = "{create-time:10} ({days} Tage)";

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> lower_ascii_if_any(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return lower_ascii(*text);
}

bool is_break_item(const FetchItem& item) { return item.module == "break"; }

std::uint64_t percent_number(BarMode mode) {
  switch (mode) {
    case BarMode::Off:
      return 0;
    case BarMode::Number:
      return 1;
    case BarMode::Bar:
      return 6;
    case BarMode::BarAndNumber:
      return 3;
  }
  return 0;
}

}  // namespace

// ---- one item, one entry ------------------------------------------------------------------

std::optional<ModuleKind> module_kind_of(std::string_view module_id) {
  if (equals_ignoring_ascii_case(module_id, "gpudriver")) return ModuleKind::gpudriver;
  if (equals_ignoring_ascii_case(module_id, "osage")) return ModuleKind::osage;
  if (design::sysinfo::fetch_catalog_match_disk_prefix(module_id)) return ModuleKind::disk_folder;
  return std::nullopt;
}

std::string module_type_of(std::string_view module_id) {
  const auto kind = module_kind_of(module_id);
  if (kind == ModuleKind::gpudriver) return "gpu";
  if (kind == ModuleKind::osage || kind == ModuleKind::disk_folder) return "disk";
  return std::string(module_id);
}

namespace {

// `entry`: the item's module in the catalog (nullptr for one it does not list).
ComposedKey compose_module_key(const design::sysinfo::FetchModuleEntry* entry, const FetchItem& item, bool tree,
                               bool align, GroupPosition position) {
  if (entry && !entry->has_key) return {};
  std::optional<std::string_view> mark;
  if (tree && position.pos > 0 && position.len > 1) mark = position.pos + 1 == position.len ? "└" : "├";

  std::string text;
  if (item.label) text = *item.label;
  else if (auto disk = disk_mount_default_key(item.module)) text = *disk;
  else if (entry) text = entry->label;
  else text = item.module;
  // A mark the user wrote into a label stays: without the tree it is part of the text.

  if (!item.label) {
    if (auto placeholder = module_key_placeholder(item.module)) text += " (" + std::string(*placeholder) + ")";
    if (align) {
      for (std::string_view p : {"{name}", "{mountpoint}", "{mount-from}"}) {
        const std::string ending = " (" + std::string(p) + ")";
        if (!text.ends_with(ending)) continue;
        text.resize(text.size() - ending.size());
        text += " {" + std::string(p.substr(1, p.size() - 2)) + "<14}";
        break;
      }
    }
  }

  std::optional<std::string_view> icon;
  if (item.icon && !item.icon->empty()) icon = *item.icon;
  ComposedKey out;
  out.text = build_key_text(mark, icon, text);
  if (mark || icon || item.label || module_kind_of(item.module) == ModuleKind::disk_folder ||
      is_always_keyed_module(item.module))
    out.to_write = out.text;
  return out;
}

}  // namespace

ComposedKey compose_module_key(const FetchItem& item, bool tree, bool align, GroupPosition position) {
  return compose_module_key(design::sysinfo::fetch_catalog_find_module(item.module), item, tree, align, position);
}

lib::Result<ModuleRow> build_module_row(const FetchItem& item, const FetchLayout& layout, GroupPosition position,
                                        bool align_active, std::size_t aligned_width) {
  ModuleRow row;
  const auto* entry = design::sysinfo::fetch_catalog_find_module(item.module);
  const ComposedKey key = compose_module_key(entry, item, layout.tree_prefixes, layout.align_values, position);
  if (key.text) {
    if (align_active) {
      row.key = *key.text;
      const std::size_t width = key_text_display_width(*key.text);
      if (width < aligned_width) row.key->append(aligned_width - width, ' ');
    } else {
      row.key = key.to_write;
      if (!row.key) row.shown_key = key.text;
    }
  }
  if (item.key_color) {
    auto text = fetch_color_text(*item.key_color);
    if (!text) return std::unexpected(text.error());
    row.key_color = std::move(*text);
  }
  if (item.value_color) {
    auto text = fetch_color_text(*item.value_color);
    if (!text) return std::unexpected(text.error());
    row.output_color = std::move(*text);
  }
  const std::string id = lower_ascii(item.module);
  if (id == "cpu" || id == "gpu") row.temp = layout.show_temps;
  if (id == "physicaldisk") row.health = layout.disk_health;
  if (id == "physicalmemory") row.show_empty_slots = layout.show_empty_ram_slots;
  if (id == "localip") row.show_all_ips = layout.show_all_ips;
  if (entry && entry->shows_percent) row.percent = item.bar;
  return row;
}

Json percent_entry_value(BarMode mode) {
  Json out = Json::object();
  out["type"] = percent_number(mode);
  return out;
}

Json module_entry_value(std::string_view module_id, const ModuleRow& row) {
  if (module_id == "break") return Json("break");
  Json out = Json::object();
  out["type"] = module_type_of(module_id);
  const auto kind = module_kind_of(module_id);
  if (kind == ModuleKind::gpudriver) {
    out["format"] = "{driver}";
  } else if (kind == ModuleKind::osage) {
    out["folders"] = "/";
    out["format"] = std::string(kOsAgeFormat);
  } else if (kind == ModuleKind::disk_folder) {
    out["folders"] = std::string(*design::sysinfo::fetch_catalog_match_disk_prefix(module_id));
  }
  if (row.key) out["key"] = *row.key;
  if (row.key_color) out["keyColor"] = *row.key_color;
  if (row.output_color) out["outputColor"] = *row.output_color;
  if (row.percent) out["percent"] = percent_entry_value(*row.percent);
  if (row.temp == true) out["temp"] = true;
  if (row.health == true) out["health"] = true;
  if (row.show_empty_slots == true) out["showEmptySlots"] = true;
  if (row.show_all_ips == true) out["showAllIps"] = true;
  if (out.size() == 1) return Json(std::string(module_id));
  return out;
}

std::vector<GroupPosition> group_positions(const std::vector<FetchItem>& work) {
  std::vector<GroupPosition> positions(work.size());
  for (std::size_t i = 0, start = 0; i < work.size(); ++i) {
    if (is_break_item(work[i])) {
      start = i + 1;
      continue;
    }
    if (i == start) {
      std::size_t end = start;
      while (end < work.size() && !is_break_item(work[end])) ++end;
      for (std::size_t m = start; m < end; ++m) positions[m] = {m - start, end - start};
    }
  }
  return positions;
}

// A kept entry's own key is part of the column the user lined up: without it the design's
// keys would shrink away from the kept ones.
std::size_t aligned_key_width(const FetchLayout& layout, const std::vector<FetchItem>& work,
                              const std::vector<GroupPosition>& positions,
                              const std::function<const jsonc::Node*(std::size_t)>& native_entry) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (is_break_item(work[i])) continue;
    if (work[i].keep_native) {
      const jsonc::Node* entry = native_entry(i);
      if (!entry || !entry->is_object()) continue;
      if (auto key = module_key_text(*entry)) width = std::max(width, key_text_display_width(lib::trim_unicode_end(*key)));
      continue;
    }
    if (auto key = compose_module_key(work[i], layout.tree_prefixes, true, positions[i]).text)
      width = std::max(width, key_text_display_width(*key));
  }
  return width + std::min<std::size_t>(layout.align_gap, 8);
}

// ---- matching existing entries --------------------------------------------------------------

bool entry_fits_item(const jsonc::Node& entry, std::string_view module_id) {
  const auto kind = module_kind_of(module_id);
  if (entry.is_object() && has_foreign_keys(entry, kind_extra_keys(kind))) return false;
  if (entry_module_kind(entry) != kind) return false;
  if (kind == ModuleKind::disk_folder) {
    const auto folder = entry_disk_folder(entry);
    if (!folder || *folder != *design::sysinfo::fetch_catalog_match_disk_prefix(module_id)) return false;
  }
  return true;
}

namespace {

struct Existing {
  std::optional<std::string> type;
  std::optional<std::uint64_t> fingerprint;  // worked out when first needed
  bool used = false;  // also set for rows an earlier run generated: they never stand for an item
};

// The fingerprint of entry j, read off its text as printed before the writer ran when the
// caller has it (`texts`, one for each entry), else printed from the array.
std::uint64_t entry_fingerprint(const jsonc::Node& array, std::span<const std::string_view> texts, std::size_t j) {
  return texts.size() == array.size() ? design::sysinfo::fetch_fingerprint_number(texts[j])
                                      : fetch_fingerprint_number(array, j);
}

// A colour spelt otherwise but meaning the same ("#FF8800" for "#ff8800") stays as written.
void set_color_text(jsonc::Node& entry, std::string_view key, const std::optional<std::string>& text) {
  if (text)
    if (auto current = jsonc_as_string(entry.get(key)))
      if (*current != *text && parse_fetch_color_text(*current) == parse_fetch_color_text(*text)) return;
  set_or_remove_string(entry, key, text);
}

}  // namespace

void write_entry_settings(jsonc::Node& array, std::size_t k, const FetchItem& item, const ModuleRow& row) {
  jsonc::Node& entry = *array.element(k);
  if (entry.is_object()) {
    if (row.key || !row.shown_key || jsonc_as_string(entry.get("key")) != *row.shown_key)
      set_or_remove_string(entry, "key", row.key);
    set_color_text(entry, "keyColor", row.key_color);
    set_color_text(entry, "outputColor", row.output_color);
    if (row.percent) {
      const jsonc::Node* current = jsonc_as_object(entry.get("percent"));
      const bool same = current && jsonc_as_u64(current->get("type")) == percent_number(*row.percent);
      if (!same) entry.set("percent", percent_entry_value(*row.percent));
    } else {
      entry.remove("percent");
    }
    const std::array<std::pair<std::string_view, std::optional<bool>>, 4> flags = {{
        {"temp", row.temp}, {"health", row.health}, {"showEmptySlots", row.show_empty_slots},
        {"showAllIps", row.show_all_ips}}};
    for (const auto& [name, value] : flags)
      if (value) set_flag(entry, name, *value);
    return;
  }
  const bool says_something = row.key || row.key_color || row.output_color || row.percent || row.temp == true ||
                              row.health == true || row.show_empty_slots == true || row.show_all_ips == true;
  if (says_something) array.replace(k, module_entry_value(item.module, row));
}

namespace {

// The existing entry each working item stands for, in four passes of falling strictness. A kept
// item without a fingerprint cannot tell its entry from any other of its type: by position or
// origin it would take, on the next run, the entry written for the design's item in its place,
// so it only takes what is left of its type once the design's items have theirs.
// The unused entries of one kind in layout order. Entries only ever become used, so the cursor
// that skips the used ones at the front makes every "first unused" look-up cost its skips once.
struct EntryQueue {
  std::vector<std::size_t> entries;
  std::size_t front = 0;
  std::optional<std::size_t> first_unused(const std::vector<bool>& used) {
    while (front < entries.size() && used[entries[front]]) ++front;
    if (front == entries.size()) return std::nullopt;
    return entries[front];
  }
};

// The entries by type and by fingerprint. They do not change between the rounds of the
// caller's loop, so they are built once; each round starts the cursors again.
class EntryTables {
 public:
  // `texts`: the entries as printed before the writer ran, or none.
  EntryTables(const jsonc::Node& array, std::vector<Existing>& existing, std::span<const std::string_view> texts)
      : array_(array), existing_(existing), texts_(texts) {
    // Keyed by views into `existing`, which does not grow while they live.
    counted.reserve(existing.size());
    for (std::size_t j = 0; j < existing.size(); ++j) {
      if (existing[j].used) continue;
      counted.push_back(j);
      if (existing[j].type) by_type_[*existing[j].type].entries.push_back(j);
    }
  }

  void start_round() {
    for (auto& [type, queue] : by_type_) queue.front = 0;
    std::iota(named_front_.begin(), named_front_.end(), std::size_t{0});
  }

  EntryQueue* of_type(std::string_view type) {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : &it->second;
  }

  // The first unused entry with this fingerprint. The entries by fingerprint are worked out
  // when a kept item first asks: sorted by fingerprint, then in layout order, with a cursor for
  // each fingerprint at the place of its first entry.
  std::optional<std::size_t> first_named(std::uint64_t fingerprint, const std::vector<bool>& used) {
    if (!named_) {
      named_.emplace();
      named_->reserve(counted.size());
      for (std::size_t j : counted)
        if (existing_[j].type != "break") named_->emplace_back(fingerprint_of(j), j);
      std::sort(named_->begin(), named_->end());
      named_front_.resize(named_->size());
      std::iota(named_front_.begin(), named_front_.end(), std::size_t{0});
    }
    const std::vector<std::pair<std::uint64_t, std::size_t>>& all = *named_;
    const auto group = std::lower_bound(all.begin(), all.end(), std::pair<std::uint64_t, std::size_t>(fingerprint, 0));
    if (group == all.end() || group->first != fingerprint) return std::nullopt;
    std::size_t& k = named_front_[static_cast<std::size_t>(group - all.begin())];
    while (k < all.size() && all[k].first == fingerprint && used[all[k].second]) ++k;
    if (k == all.size() || all[k].first != fingerprint) return std::nullopt;
    return all[k].second;
  }

  // Worked out when first needed, and kept in `existing`.
  std::uint64_t fingerprint_of(std::size_t j) {
    if (!existing_[j].fingerprint) existing_[j].fingerprint = entry_fingerprint(array_, texts_, j);
    return *existing_[j].fingerprint;
  }

  // The entries that are no rows of an earlier run, in layout order.
  std::vector<std::size_t> counted;

 private:
  const jsonc::Node& array_;
  std::vector<Existing>& existing_;
  std::span<const std::string_view> texts_;
  std::unordered_map<std::string_view, EntryQueue> by_type_;
  std::optional<std::vector<std::pair<std::uint64_t, std::size_t>>> named_;
  std::vector<std::size_t> named_front_;
};

// One item of the working list while it is settled.
struct WorkItem {
  const FetchItem* item;
  std::string_view type;  // the type it writes, in lower case
  // The fingerprint a kept item names; nothing for a text that is no fingerprint (it names no
  // entry).
  std::optional<std::uint64_t> fingerprint;
};

std::vector<std::optional<std::size_t>> match_items(const jsonc::Node& array, std::vector<Existing>& existing,
                                                    EntryTables& tables, const std::vector<WorkItem>& work,
                                                    bool at_place) {
  const std::size_t n = existing.size();
  std::vector<bool> used(n);
  for (std::size_t j = 0; j < n; ++j) used[j] = existing[j].used;
  std::vector<std::optional<std::size_t>> match(work.size());
  auto take = [&](std::size_t i, std::size_t j) {
    match[i] = j;
    used[j] = true;
  };
  tables.start_round();
  // Same position, counted without the rows of earlier runs: a top row must not shift every
  // entry of a framed layout away from its item.
  const std::vector<std::size_t>& counted = tables.counted;
  // Kept items that name their entry by its fingerprint come first: an entry that is exactly
  // the one a kept item was read from is that item's, whichever design item stands at its place
  // (once the kept item has it, the design item's own entry is written next to it, and found
  // again at every run). They search in layout order only: a position or an origin means another
  // entry once a run has moved them, so with several kept items naming one entry, or entries
  // alike, the pairs would change at the next run. Only on a settled list (`at_place`) does an
  // entry at the item's own place come first, which keeps it apart from an entry alike that a
  // design item has come to write.
  // The fingerprint covers the entry's type as written, which for a type fastfetch does not
  // know may be no type an item writes.
  // A break is never a kept entry: every break is one of the design's items (the import reads
  // each one as such), and the group rows are drawn at the breaks of the items.
  auto names = [&](std::size_t i, std::size_t j) {
    return work[i].fingerprint && existing[j].type != "break" && *work[i].fingerprint == tables.fingerprint_of(j);
  };
  // An entry at its place goes to the first kept item naming it, as the search in layout order
  // would give it: a later one taking it by place would leave the first without, and the next run
  // pair them otherwise.
  std::vector<std::uint64_t> passed;
  for (std::size_t i = 0; at_place && i < work.size() && i < counted.size(); ++i) {
    if (!work[i].item->keep_native || !work[i].fingerprint) continue;
    if (std::find(passed.begin(), passed.end(), *work[i].fingerprint) != passed.end()) continue;
    if (!used[counted[i]] && names(i, counted[i])) take(i, counted[i]);
    else passed.push_back(*work[i].fingerprint);
  }
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (match[i] || !work[i].item->keep_native || !work[i].fingerprint) continue;
    if (auto j = tables.first_named(*work[i].fingerprint, used)) take(i, *j);
  }
  // Then the design's own items: by position, by origin, by identity. The design has a few
  // dozen items at most; these passes go through one type's entries for each of them.
  auto open = [&](std::size_t i) { return !match[i] && !work[i].item->keep_native; };
  // A design item's own entry: of the type it writes, and fitting its module.
  auto fits = [&](std::size_t i, std::size_t j) {
    return existing[j].type == work[i].type && entry_fits_item(*array.element(j), work[i].item->module);
  };
  for (std::size_t i = 0; i < work.size() && i < counted.size(); ++i)
    if (open(i) && !used[counted[i]] && fits(i, counted[i])) take(i, counted[i]);
  for (std::size_t i = 0; i < work.size(); ++i) {
    const FetchItem& item = *work[i].item;
    if (!open(i) || !item.origin || *item.origin >= n || used[*item.origin]) continue;
    const std::size_t o = *item.origin;
    if (fits(i, o)) take(i, o);
  }
  // An entry of another type than the item's never matches it, nor does one without a type.
  auto first_fitting = [&](std::size_t i, auto&& fits) -> std::optional<std::size_t> {
    EntryQueue* queue = tables.of_type(work[i].type);
    if (!queue) return std::nullopt;
    for (std::size_t k = queue->front; k < queue->entries.size(); ++k)
      if (std::size_t j = queue->entries[k]; !used[j] && fits(j)) return j;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!open(i) || !work[i].item->origin) continue;
    if (auto j = first_fitting(i, [&](std::size_t j) { return fits(i, j); })) take(i, *j);
  }
  // By type alone, the design's own items first: an entry written for one of them on an earlier
  // run is not taken by a kept item whose own entry is gone.
  for (bool native : {false, true})
    for (std::size_t i = 0; i < work.size(); ++i) {
      if (match[i] || work[i].item->keep_native != native) continue;
      std::optional<std::size_t> j;
      if (native) {
        if (EntryQueue* queue = tables.of_type(work[i].type)) j = queue->first_unused(used);
      } else {
        j = first_fitting(i, [&](std::size_t j) { return entry_fits_item(*array.element(j), work[i].item->module); });
      }
      if (j) take(i, *j);
    }
  return match;
}

// Whether the run looks for group rows of earlier runs, or takes every row as the user's.
enum class EarlierRows { found, the_users };

lib::Result<void> write_rows(jsonc::Node& root, const FetchLayout& layout, std::vector<GenerationNote>& notes,
                             lib::TerminalWidths widths, EarlierRows earlier,
                             std::span<const std::string_view> entry_texts = {});

// Whether a run that takes every row of the array as the user's writes it back byte for byte.
// Any row it draws carries the mark, so for an unmarked array the measure titles are filled by
// does not matter.
bool written_back_as_the_users(const jsonc::Node& array, const FetchLayout& layout) {
  const std::string text = array.text();
  auto doc = jsonc::parse("{\"modules\": " + text + "}");
  if (!doc || !doc->root()) return false;
  std::vector<GenerationNote> notes;
  if (!write_rows(*doc->root(), layout, notes, lib::TerminalWidths::Cells, EarlierRows::the_users)) return false;
  const jsonc::Node* written = doc->root()->get("modules");
  return written && written->text() == text;
}

// The rows the shapes and the drawing find as earlier runs', less those the layout keeps.
std::vector<bool> found_group_rows(const jsonc::Node& array, const FetchLayout& layout,
                                   std::vector<GeneratedRowKind> kinds,
                                   std::span<const std::optional<std::string>> types) {
  std::vector<bool> ours = our_group_rows(array, RowReading::as_drawn, std::move(kinds), types);
  struct Kept {
    std::string fingerprint;
    std::optional<std::uint32_t> origin;
  };
  std::vector<Kept> kept;
  for (const FetchItem& item : layout.items)
    if (item.module == "custom" && item.keep_native && item.fingerprint) kept.push_back({*item.fingerprint, item.origin});
  if (kept.empty()) return ours;
  std::vector<std::string> prints(ours.size());
  for (std::size_t j = 0; j < ours.size(); ++j)
    if (ours[j]) prints[j] = fetch_fingerprint(array, j);
  // A kept row stands for one row: the one at its place when that is it, else the first alike
  // that is ours, unless one alike that is the user's already stands for it. Rows alike (two
  // boxes of one shape) are told apart so, and the others stay ours.
  std::vector<bool> taken(ours.size(), false);
  auto alike = [&](std::size_t j, const std::string& print) {
    return ours[j] ? prints[j] == print : fetch_fingerprint(array, j) == print;
  };
  for (const Kept& k : kept) {
    if (k.origin && *k.origin < ours.size() && !taken[*k.origin] && alike(*k.origin, k.fingerprint)) {
      taken[*k.origin] = true;
      continue;
    }
    std::optional<std::size_t> row;
    for (std::size_t j = 0; j < ours.size() && !row; ++j)
      if (!taken[j] && alike(j, k.fingerprint)) row = j;
    if (row) taken[*row] = true;
  }
  for (std::size_t j = 0; j < ours.size(); ++j)
    if (taken[j]) ours[j] = false;
  return ours;
}

}  // namespace

// Without the mark, what a run left cannot be told from what an earlier version drew by the
// rows alone: a run that draws no group row leaves the user's rows in frame shapes where the
// entries it dropped stood, and there they can frame or head a group just as an earlier run's
// rows do. Taken for an earlier run's at the next run, one more of them would go at every run.
// So an unmarked array that the layout writes back unchanged when every row is taken as the
// user's is what this layout writes: nothing of it is an earlier run's.
std::vector<bool> layout_group_rows(const jsonc::Node& array, const FetchLayout& layout) {
  return layout_group_rows(array, layout, generated_row_kinds(array));
}

std::vector<bool> layout_group_rows(const jsonc::Node& array, const FetchLayout& layout,
                                    std::vector<GeneratedRowKind> kinds,
                                    std::span<const std::optional<std::string>> types) {
  std::vector<bool> ours = found_group_rows(array, layout, std::move(kinds), types);
  if (std::none_of(ours.begin(), ours.end(), [](bool b) { return b; }) || holds_marked_rows(array)) return ours;
  if (written_back_as_the_users(array, layout)) ours.assign(ours.size(), false);
  return ours;
}

lib::Result<void> write_modules_array(jsonc::Node& root, const FetchLayout& layout,
                                      std::vector<GenerationNote>& notes, lib::TerminalWidths widths,
                                      std::span<const std::string_view> entry_texts) {
  return write_rows(root, layout, notes, widths, EarlierRows::found, entry_texts);
}

namespace {

lib::Result<void> write_rows(jsonc::Node& root, const FetchLayout& layout, std::vector<GenerationNote>& notes,
                             lib::TerminalWidths widths, EarlierRows earlier,
                             std::span<const std::string_view> entry_texts) {
  jsonc::Node* array = root.get("modules");
  if (array && array->is_array()) {
    if (layout.modules_policy == design::sysinfo::MergePolicy::Preserve) {
      notes.push_back({GenerationNote::Kind::modules_kept, std::nullopt});
      return {};
    }
  } else if (array) {
    notes.push_back({GenerationNote::Kind::key_skipped, "modules"});
    return {};
  }

  // The entries as the matching reads them, and the user's own custom entries that the layout
  // does not represent, at their places among the user's entries.
  std::vector<Existing> existing;
  struct Remembered {
    std::size_t position;
    std::uint64_t fingerprint;
  };
  std::vector<Remembered> remembered;
  if (array) {
    existing.reserve(array->size());
    std::vector<std::uint64_t> native;
    // A kept row without a fingerprint cannot tell which row was its own: standing for the first
    // one would move the user's other rows between runs (it is matched to another), so it stands
    // for none, and every row stays the user's own, in its place.
    // A kept item of any module names its entry by the fingerprint alone (which covers the
    // type as written): a custom row it names is the layout's, never also a row kept beside it
    // that the two would take from each other between runs.
    for (const FetchItem& item : layout.items)
      if (item.keep_native && item.fingerprint)
        if (auto number = design::sysinfo::read_fetch_fingerprint(*item.fingerprint)) native.push_back(*number);
    // Kept items find their entries by fingerprint, and the user's own custom rows are found
    // again by theirs: each is worked out when first asked for (the others are never read).
    std::vector<GeneratedRowKind> shapes(array->size(), GeneratedRowKind::not_generated);
    std::vector<std::optional<std::string>> types(array->size());
    bool shaped = false;
    for (std::size_t j = 0; j < array->size(); ++j) {
      const jsonc::Node& e = *array->element(j);
      types[j] = entry_type_text(e);
      Existing ex{lower_ascii_if_any(types[j]), std::nullopt};
      const bool custom = ex.type == "custom";
      // Every group row is a custom row.
      if (custom) shapes[j] = classify_generated_entry(e, types[j], j == 0 || existing[j - 1].type == "break");
      shaped = shaped || shapes[j] != GeneratedRowKind::not_generated;
      existing.push_back(std::move(ex));
    }
    // Only rows in the shape of a group row can be ours; their shapes, read above, are handed on.
    const std::vector<bool> ours = shaped && earlier == EarlierRows::found
                                       ? layout_group_rows(*array, layout, shapes, types)
                                       : std::vector<bool>(array->size(), false);
    std::size_t p = 0;
    std::vector<std::size_t> connectors;
    for (std::size_t j = 0; j < array->size(); ++j) {
      Existing& ex = existing[j];
      const GeneratedRowKind kind = ours[j] ? shapes[j] : GeneratedRowKind::not_generated;
      if (kind == GeneratedRowKind::connector_line) {
        // A connector is the break it replaced: it keeps that break's place and the comments
        // around it, so the user's rows after it keep theirs and nothing wanders on a second run.
        connectors.push_back(j);
        ex.type = "break";
        ex.fingerprint.reset();  // that of the break, once it stands there (below)
        ++p;
        continue;
      }
      if (kind != GeneratedRowKind::not_generated) {
        ex.used = true;
        continue;
      }
      if (ex.type == "custom") {
        if (!ex.fingerprint) ex.fingerprint = entry_fingerprint(*array, entry_texts, j);
        const std::uint64_t fp = *ex.fingerprint;
        auto taken = std::find(native.begin(), native.end(), fp);
        if (taken != native.end()) {
          native.erase(taken);
        } else {
          remembered.push_back({p, fp});
        }
      }
      ++p;
    }
    for (std::size_t j : connectors) {
      array->replace(j, Json("break"));
      existing[j].fingerprint = fetch_fingerprint_number(*array, j);
    }
  }

  if (!array) array = root.append("modules", Json::array());
  if (!array->is_array()) array = root.set("modules", Json::array());

  // A kept-native item whose entry is gone is dropped before the working list is settled, so
  // that it moves neither the user's custom entries nor the positions of the others.
  std::vector<bool> dropped(layout.items.size(), false);
  std::vector<std::string> types;
  for (const FetchItem& item : layout.items) types.push_back(lower_ascii(module_type_of(item.module)));
  std::vector<WorkItem> listed;
  for (std::size_t i = 0; i < layout.items.size(); ++i) {
    const FetchItem& item = layout.items[i];
    std::optional<std::uint64_t> fingerprint;
    if (item.keep_native && item.fingerprint) fingerprint = design::sysinfo::read_fetch_fingerprint(*item.fingerprint);
    listed.push_back({&item, types[i], fingerprint});
  }
  // The user's own custom rows the layout does not hold stay as they are, each found by the
  // fingerprint of its entry.
  FetchItem kept_row = design::sysinfo::new_fetch_item("custom");
  kept_row.keep_native = true;
  const std::string custom_type = lower_ascii(module_type_of(kept_row.module));
  EntryTables tables(*array, existing, entry_texts);
  std::vector<WorkItem> settling;
  std::vector<std::optional<std::size_t>> match;
  // Which kept items are missing is settled without positions (an item that goes missing shifts
  // the ones after it); then, on the settled list, a kept item takes the entry alike its own
  // that stands at its place. Only a kept item of the layout can go missing (the user's own
  // rows stand for the entries they were found by): without one the list is settled already.
  const bool may_go_missing = std::any_of(layout.items.begin(), layout.items.end(),
                                          [](const FetchItem& item) { return item.enabled && item.keep_native; });
  bool at_place = !may_go_missing;
  for (bool again = true; again;) {
    settling.clear();
    std::vector<std::optional<std::size_t>> from;
    // The layout's items with each kept row at its place among them (or last, when fewer come
    // before it): the places rise, so one merge puts every row where inserting it would.
    std::size_t item = 0;
    const auto next_item = [&] {
      for (; item < layout.items.size(); ++item)
        if (layout.items[item].enabled && !dropped[item]) {
          settling.push_back(listed[item]);
          from.push_back(item++);
          return true;
        }
      return false;
    };
    for (const auto& r : remembered) {
      while (settling.size() < r.position && next_item()) {
      }
      settling.push_back(WorkItem{&kept_row, custom_type, r.fingerprint});
      from.push_back(std::nullopt);
    }
    while (next_item()) {
    }
    match = match_items(*array, existing, tables, settling, at_place);
    again = false;
    for (std::size_t i = 0; i < settling.size(); ++i) {
      if (match[i] || !settling[i].item->keep_native || !from[i]) continue;
      dropped[*from[i]] = true;
      notes.push_back({GenerationNote::Kind::native_entry_missing, settling[i].item->module});
      again = true;
    }
    if (again) at_place = false;
    else if (!at_place) at_place = again = true;
  }
  // Only the entries written count for the group positions: a kept row whose entry another
  // kept item took is not written, and would leave a tree mark or a join for a row that is not
  // there, which the next run, without it, draws otherwise.
  std::vector<FetchItem> work;
  work.reserve(settling.size());
  std::vector<std::optional<std::size_t>> written_match;
  for (std::size_t i = 0; i < settling.size(); ++i) {
    if (!match[i] && settling[i].item->keep_native) continue;
    work.push_back(*settling[i].item);
    written_match.push_back(match[i]);
  }
  match = std::move(written_match);

  const std::vector<GroupPosition> positions = group_positions(work);
  const bool align = layout.align_values;
  const std::size_t width =
      align ? aligned_key_width(layout, work, positions,
                                [&](std::size_t i) { return match[i] ? array->element(*match[i]) : nullptr; })
            : 0;
  const std::size_t n = existing.size();

  // Matched entries first, in item order; the rest leave from the end.
  std::vector<std::size_t> order;
  std::vector<bool> placed(n, false);
  for (const auto& m : match)
    if (m) {
      order.push_back(*m);
      placed[*m] = true;
    }
  const std::size_t kept = order.size();
  for (std::size_t j = 0; j < n; ++j)
    if (!placed[j]) order.push_back(j);
  if (n >= 2) array->rearrange(order);
  array->erase_from(kept);

  std::size_t k = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const FetchItem& item = work[i];
    if (match[i]) {
      if (!item.keep_native) {
        auto row = build_module_row(item, layout, positions[i], align, width);
        if (!row) return std::unexpected(row.error());
        if (!is_break_item(item)) write_entry_settings(*array, k, item, *row);
      }
    } else {
      auto row = build_module_row(item, layout, positions[i], align, width);
      if (!row) return std::unexpected(row.error());
      array->insert(k, module_entry_value(item.module, *row));
    }
    ++k;
  }

  // A kept or matched entry is a break as read (a connector stands as one), and one written
  // anew when its module's type is.
  std::vector<bool> breaks(work.size());
  for (std::size_t i = 0; i < work.size(); ++i)
    breaks[i] = match[i] ? existing[*match[i]].type == "break" : lower_ascii(module_type_of(work[i].module)) == "break";
  write_group_rows(*array, layout, widths, std::move(breaks));
  return {};
}

}  // namespace

}  // namespace zarnwick::adapters::fastfetch
