#pragma once
// The "modules" array of fastfetch's config.jsonc, written from the design's items: how one item
// becomes one entry (key text, colours, options, JSON form), and the writer that reuses the
// user's entries with their comments, keeps the user's own custom rows and redraws the group
// rows of earlier runs instead of doubling them.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/zarnwick_lines.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// One remark about a key the generation could not or did not write.
struct GenerationNote {
  enum class Kind { modules_kept, native_entry_missing, key_skipped };
  Kind kind;
  std::optional<std::string> text;  // the module (native_entry_missing) or dotted key path (key_skipped)
  bool operator==(const GenerationNote&) const = default;
};

// The settings of one entry.
struct ModuleRow {
  std::optional<std::string> key;
  std::optional<std::string> key_color;
  std::optional<std::string> output_color;
  // Nothing: the option does not apply to the module.
  std::optional<bool> temp, health, show_empty_slots, show_all_ips;
  std::optional<design::sysinfo::BarMode> percent;
  // With no key to write: the key fastfetch shows anyway. An entry that spells it out keeps it.
  std::optional<std::string> shown_key;
  bool operator==(const ModuleRow&) const = default;
};

// Position of an item in its group (from 0) and the group's length; a break has (0, 0).
struct GroupPosition {
  std::size_t pos = 0;
  std::size_t len = 0;
};

struct ComposedKey {
  std::optional<std::string> text;      // the key text; nothing for an unkeyed module
  std::optional<std::string> to_write;  // without alignment; nothing lets fastfetch show its own
  bool operator==(const ComposedKey&) const = default;
};

std::string module_type_of(std::string_view module_id);
std::optional<ModuleKind> module_kind_of(std::string_view module_id);
ComposedKey compose_module_key(const design::sysinfo::FetchItem& item, bool tree, bool align, GroupPosition position);
lib::Result<ModuleRow> build_module_row(const design::sysinfo::FetchItem& item,
                                        const design::sysinfo::FetchLayout& layout, GroupPosition position,
                                        bool align_active, std::size_t aligned_width);
jsonc::Json module_entry_value(std::string_view module_id, const ModuleRow& row);
jsonc::Json percent_entry_value(design::sysinfo::BarMode mode);

// Group positions of a working list, in its order.
std::vector<GroupPosition> group_positions(const std::vector<design::sysinfo::FetchItem>& work);
// The aligned key column: the widest key of the design's items and of the kept entries
// (`native_entry(i)`: the entry a kept item stands for, or nullptr), plus the gap.
std::size_t aligned_key_width(const design::sysinfo::FetchLayout& layout,
                              const std::vector<design::sysinfo::FetchItem>& work,
                              const std::vector<GroupPosition>& positions,
                              const std::function<const jsonc::Node*(std::size_t)>& native_entry);
// Sets the row's key, colours, percent and flags on entry k of the array, as a run over an
// existing entry does.
void write_entry_settings(jsonc::Node& array, std::size_t k, const design::sysinfo::FetchItem& item,
                          const ModuleRow& row);

// Whether an existing entry of the type the module writes may stand for the module id.
bool entry_fits_item(const jsonc::Node& entry, std::string_view module_id);

// The group rows a run for this layout takes out of the array and draws again: the rows this
// system drew, whatever layout it drew them for, but not those the layout keeps as the user's
// (the import found no design that gives them back). In an array without the mark that the
// layout writes back unchanged when every row is taken as the user's, none: it is what a run
// for this layout left there.
std::vector<bool> layout_group_rows(const jsonc::Node& array, const design::sysinfo::FetchLayout& layout);
// The same with `generated_row_kinds` of the array already read, and each element's type text
// (`entry_type_text`) when given.
std::vector<bool> layout_group_rows(const jsonc::Node& array, const design::sysinfo::FetchLayout& layout,
                                    std::vector<GeneratedRowKind> kinds,
                                    std::span<const std::optional<std::string>> types = {});

// Writes the root's "modules" array. On error the document is half-edited: discard it.
// `widths`: the measure of the terminal the configuration is for (the group titles' fill).
// `entry_texts`: the array's elements as printed, when the caller has printed them already
// (their fingerprints are read off these).
lib::Result<void> write_modules_array(jsonc::Node& root, const design::sysinfo::FetchLayout& layout,
                                      std::vector<GenerationNote>& notes,
                                      lib::TerminalWidths widths = lib::TerminalWidths::Cells,
                                      std::span<const std::string_view> entry_texts = {});

}  // namespace zarnwick::adapters::fastfetch
