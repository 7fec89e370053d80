/*
 * Decides whether a saved draft differs from what a terminal uses now. terminal_draft_dirty
 * reduces both sides to a DesignSummary, the live one from the adapter's settings plus the live
 * prompt, and design_summaries_differ compares them field by field. The comparison is one-sided: a
 * field the draft leaves unset generally counts as no change, with the logo rule as an exception.
 * The small helpers differ in how they treat case, rounding and a value the live side lacks.
 */
#include "workbench/draft/dirty.hpp"

#include <algorithm>
#include <cmath>

#include "adapters/registry/registry.hpp"
#include "design/model/color.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "workbench/live/live_prompt.hpp"

namespace zarnwick::workbench::draft {
namespace {

template <class T>
using Opt = std::optional<T>;

// For colours, names and styles, where case and surrounding blanks do not matter: "#FFAA00" equals
// "#ffaa00". A draft value with no live counterpart is a difference.
bool text_differs(const Opt<std::string>& live, const Opt<std::string>& draft) {
  return draft && (!live || !texts_equal_ci(*live, *draft));
}
// For values where each character, element and its order count, such as segments, labels and
// flags. Here an unset live flag differs even from a draft false.
template <class T>
bool exact_differs(const Opt<T>& live, const Opt<T>& draft) {
  return draft && (!live || *live != *draft);
}
// A box without a title of its own is drawn untitled, so a title left out equals an empty one.
bool titles_differ(const Opt<std::vector<std::string>>& live, const Opt<std::vector<std::string>>& draft) {
  if (!draft) return false;
  if (!live) return true;
  // Compares up to the longer list and reads missing entries as empty: {"System"} equals
  // {"System", ""}. That leniency needs a live list; with none at all, the check above has already
  // reported a difference.
  const std::size_t n = std::max(live->size(), draft->size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view a = i < live->size() ? std::string_view((*live)[i]) : std::string_view();
    const std::string_view b = i < draft->size() ? std::string_view((*draft)[i]) : std::string_view();
    if (a != b) return true;
  }
  return false;
}
bool number_differs(const Opt<float>& live, const Opt<float>& draft, double tolerance) {
  if (!draft) return false;
  if (!live) return true;
  const double diff = std::fabs(static_cast<double>(*live) - static_cast<double>(*draft));
  // Written as a negation so that NaN, which fails each comparison, counts as a difference. With a
  // tolerance of 0.05, font sizes 12 and 12.04 are equal while 12 and 12.1 are not.
  return !(diff < tolerance);
}
// Treats an unset live flag as off, so a draft false against it is no change.
bool lenient_flag_differs(const Opt<bool>& live, const Opt<bool>& draft) {
  return draft && *draft != live.value_or(false);
}
// Length and order matter, but case and surrounding blanks do not.
bool lenient_list_differs(const Opt<std::vector<std::string>>& live, const Opt<std::vector<std::string>>& draft) {
  if (!draft) return false;
  if (!live || live->size() != draft->size()) return true;
  for (std::size_t i = 0; i < draft->size(); ++i)
    if (!texts_equal_ci((*live)[i], (*draft)[i])) return true;
  return false;
}
// Asks whether the live map contains the draft's entries; extra live entries are ignored. An empty
// draft map therefore never differs, not even from an unset live one, which is why that test sits
// inside the loop.
bool contained_map_differs(const Opt<workbench::live::TextMap>& live, const Opt<workbench::live::TextMap>& draft) {
  if (!draft) return false;
  for (const auto& [key, value] : *draft) {
    if (!live) return true;
    auto it = live->find(key);
    if (it == live->end() || it->second != value) return true;
  }
  return false;
}
// The draft sets a logo style that shows this value, leaves the value unset, and the live side has one.
bool unchosen_logo_value_differs(const DesignSummary& live, const DesignSummary& draft,
                                 std::initializer_list<std::string_view> styles, const Opt<std::string>& draft_value,
                                 const Opt<std::string>& live_value) {
  // The one case where an unset draft value counts. The comparison with true also rules out an
  // unset show_logo, and the style test must precede the dereference below.
  if (draft.show_logo != true || !draft.logo_style || draft_value || !live_value) return false;
  for (std::string_view s : styles)
    if (*draft.logo_style == s) return true;
  return false;
}

bool prompt_details_differ(const Opt<workbench::live::PromptDetailsView>& live, const Opt<workbench::live::PromptDetailsView>& draft) {
  if (!draft) return false;
  static const workbench::live::PromptDetailsView empty;
  // Missing live details are compared as default ones, so a draft holding nothing but defaults is
  // not reported as changed.
  const workbench::live::PromptDetailsView& other = live ? *live : empty;
  if (draft->two_line != other.two_line) return true;
  if (draft->symbol && (!other.symbol || *other.symbol != *draft->symbol)) return true;
  if (draft->segment_symbols != other.segment_symbols) return true;
  // The rules are compared only when live details exist; without them, differing rules are not a
  // change.
  return live && draft->rules != live->rules;
}

}  // namespace

// Trims both sides before folding case; the lenient comparisons of texts, lists and maps in this
// namespace build on it.
bool texts_equal_ci(std::string_view a, std::string_view b) {
  return system::text::ascii_lower(lib::trim_unicode(a)) == system::text::ascii_lower(lib::trim_unicode(b));
}

bool text_maps_differ_ci(const std::optional<workbench::live::TextMap>& live, const std::optional<workbench::live::TextMap>& draft) {
  if (!draft) return false;
  // Equal sizes plus each draft key being found on the live side prove the same set of keys, so no
  // second pass is needed. Keys must match exactly; just the values are compared leniently.
  if (!live || live->size() != draft->size()) return true;
  for (const auto& [key, value] : *draft) {
    auto it = live->find(key);
    if (it == live->end() || !texts_equal_ci(it->second, value)) return true;
  }
  return false;
}

// The live side comes first and the draft second; swapping them changes the result, since unset
// values are judged differently. A new field in DesignSummary goes unnoticed until it gets a
// clause here. Some clauses supply a default for an unset live value: 100 for the line height, 0
// for the letter spacing and an empty right prompt, so a draft line height of 100 against an unset
// live one is no change.
bool design_summaries_differ(const DesignSummary& l, const DesignSummary& d) {
  return text_differs(l.bg, d.bg) || text_differs(l.fg, d.fg) || text_differs(l.font_family, d.font_family) ||
         text_differs(l.cursor_style, d.cursor_style) ||                                     // 1
         number_differs(l.font_size, d.font_size, 0.05) ||                                   // 2
         exact_differs(l.segments, d.segments) ||                                            // 3
         text_differs(l.accent, d.accent) ||                                                 // 4
         text_maps_differ_ci(l.seg_colors, d.seg_colors) ||                                  // 5
         exact_differs(l.show_logo, d.show_logo) ||                                          // 6
         text_differs(l.logo_style, d.logo_style) ||                                         // 7
         exact_differs(l.logo_small, d.logo_small) ||                                        // 8
         text_differs(l.logo_distro, d.logo_distro) ||                                       // 9
         unchosen_logo_value_differs(l, d, {"minimal", "distro"}, d.logo_distro, l.logo_distro) ||  // 10
         exact_differs(l.logo_text, d.logo_text) ||                                          // 11
         text_differs(l.logo_color, d.logo_color) || text_differs(l.logo_gradient_to, d.logo_gradient_to) ||  // 12
         unchosen_logo_value_differs(l, d, {"block", "custom", "emblem", "generated"}, d.logo_gradient_to,
                                     l.logo_gradient_to) ||                                  // 13
         exact_differs(l.show_sysinfo, d.show_sysinfo) ||                                    // 14
         text_differs(l.sysinfo_style, d.sysinfo_style) ||                                   // 15
         exact_differs(l.sysinfo_modules, d.sysinfo_modules) ||                              // 16
         text_differs(l.sysinfo_color, d.sysinfo_color) ||                                   // 17
         lenient_flag_differs(l.run_at_start, d.run_at_start) ||                             // 18
         number_differs(l.opacity, d.opacity, 0.015) ||                                      // 19
         exact_differs(l.blur, d.blur) || exact_differs(l.cursor_blink, d.cursor_blink) ||   // 20
         text_differs(l.bar_mode, d.bar_mode) ||                                             // 21
         exact_differs(l.bar_style, d.bar_style) ||                                          // 22
         exact_differs(l.tree_prefixes, d.tree_prefixes) ||                                  // 23
         exact_differs(l.logo_width, d.logo_width) ||                                        // 24
         text_differs(l.logo_type, d.logo_type) || text_differs(l.group_box, d.group_box) ||  // 25
         titles_differ(l.group_titles, d.group_titles) || exact_differs(l.group_colors, d.group_colors) ||  // 26
         text_differs(l.sysinfo_value_color, d.sysinfo_value_color) ||                       // 27
         text_maps_differ_ci(l.item_key_colors, d.item_key_colors) ||
         text_maps_differ_ci(l.item_value_colors, d.item_value_colors) ||                    // 28
         exact_differs(l.item_labels, d.item_labels) ||                                      // 29
         contained_map_differs(l.item_icons, d.item_icons) ||                                // 30
         exact_differs(l.layout_item_icons, d.layout_item_icons) ||                          // 31
         exact_differs(l.show_sysinfo_icons, d.show_sysinfo_icons) ||                        // 32
         exact_differs(l.sysinfo_separator, d.sysinfo_separator) ||                          // 33
         exact_differs(l.align_values, d.align_values) ||                                    // 34
         exact_differs(l.align_gap, d.align_gap) ||                                          // 35
         exact_differs(l.show_temps, d.show_temps) ||
         exact_differs(l.bar_traffic_light, d.bar_traffic_light) ||                          // 36
         exact_differs(l.ff_extras, d.ff_extras) ||                                          // 37
         exact_differs(l.cursor_trail, d.cursor_trail) ||                                    // 38
         lenient_flag_differs(l.hide_decorations, d.hide_decorations) ||                     // 39
         (d.line_height_percent && *d.line_height_percent != l.line_height_percent.value_or(100)) ||  // 40
         (d.letter_spacing_px && *d.letter_spacing_px != l.letter_spacing_px.value_or(0)) ||          // 41
         lenient_flag_differs(l.short_dir, d.short_dir) ||                                   // 42
         (d.right_prompt && *d.right_prompt != l.right_prompt.value_or(std::string())) ||    // 43
         exact_differs(l.add_newline, d.add_newline) || exact_differs(l.transient, d.transient) ||  // 44
         text_differs(l.separator, d.separator) ||                                           // 45
         lenient_list_differs(l.ansi, d.ansi) ||                                             // 46
         text_differs(l.cursor_color, d.cursor_color) ||                                     // 47
         prompt_details_differ(l.prompt_details, d.prompt_details);                          // 48
}

std::optional<DesignSummary> summarize_live_terminal(const std::optional<adapters::TerminalApplyRequest>& settings) {
  // No settings gives no summary, which a caller can tell from settings whose fields are all
  // unset.
  if (!settings) return std::nullopt;
  using design::model::format_hex;
  DesignSummary s;
  if (const auto& c = settings->colors) {
    s.bg = format_hex(c->background);
    s.fg = format_hex(c->foreground);
    // Creates the list before filling it, since ansi is an optional and must hold a value before
    // push_back.
    s.ansi.emplace();
    for (const auto& colour : c->ansi) s.ansi->push_back(format_hex(colour));
    if (c->cursor) s.cursor_color = format_hex(*c->cursor);
  }
  // These are copied as optionals, so a setting the terminal did not report stays unset in the
  // summary.
  s.font_family = settings->font_family;
  s.font_size = settings->font_size;
  s.opacity = settings->background_opacity;
  s.line_height_percent = settings->line_height_percent;
  s.letter_spacing_px = settings->letter_spacing_px;
  s.blur = settings->background_blur;
  s.cursor_blink = settings->cursor_blink;
  s.cursor_trail = settings->cursor_trail;
  s.hide_decorations = settings->hide_decorations;
  if (settings->cursor_shape) {
    const std::string shape = system::text::ascii_lower(lib::trim_unicode(*settings->cursor_shape));
    // Brings different names for one shape together: " IBeam " is trimmed and lowered to "ibeam",
    // then becomes "beam". Other names pass through in lower case, so the comparison with the
    // draft does not depend on the terminal's own wording.
    const bool beam = shape == "bar" || shape == "line" || shape == "ibeam" || shape == "vertical";
    s.cursor_style = beam ? std::string("beam") : shape;
  }
  return s;
}

bool terminal_draft_dirty(std::string_view terminal_id, const design::document::DesignModel& saved) {
  const DesignSummary draft = workbench::live::summarize_design(saved);
  std::optional<adapters::TerminalApplyRequest> settings;
  const auto registry = adapters::build_adapter_registry();
  // An unknown terminal, a failed read and a read without settings all leave settings empty and
  // raise no error. registry is a named local so that the adapter it holds stays alive during the
  // read.
  if (auto adapter = adapters::find_terminal_adapter(registry.terminals, terminal_id))
    if (auto current = adapter->adapter_read_current(); current) settings = std::move(*current);
  // Without settings the live side is an empty summary, so a draft font or colour then counts as a
  // change.
  DesignSummary live = summarize_live_terminal(settings).value_or(DesignSummary{});
  // The segments come from the live Starship prompt, not from the terminal's settings, and must be
  // filled in before the comparison.
  if (auto prompt = workbench::live::read_live_starship_prompt()) live.segments = prompt->segments;
  return design_summaries_differ(live, draft);
}

}  // namespace zarnwick::workbench::draft
