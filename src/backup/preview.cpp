/*
 * Compares saved file states with what is on disk and describes what a restore would do, as
 * structs and as JSON. For each target, build_restore_preview reads the current state, picks a
 * diff kind, runs line_diff on the display texts and adds a summary, a component label and
 * warnings. line_diff and diff_file_texts share one engine: texts are split into line views,
 * turned into an edit script and printed either whole or as hunks. Those views point into the
 * caller's texts, which must therefore outlive the diff run.
 */
#include "backup/preview.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// Bounds the table in edit_script, which has one 32-bit cell per pair of lines: 2000 by 2000 lines
// already take 2001 * 2001 * 4 bytes, about 16 MB.
constexpr std::size_t kMaxDiffLines = 2000;
// How many diff lines go into FileDiffEntry::lines before the rest moves to more_lines; the "@@"
// header lines count too.
constexpr std::size_t kMaxFileDiffLines = 24;

// Changes the bytes A to Z only, so multi-byte UTF-8 sequences pass through intact and the locale
// plays no part.
std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Returns a reference into the given state, so the state must outlive it; a missing file yields
// the shared empty string.
const std::string& state_hash(const lib::SavedFileState& s) {
  static const std::string none;
  if (const auto* r = std::get_if<lib::SavedRegular>(&s)) return r->hash;
  if (const auto* l = std::get_if<lib::SavedSymlink>(&s)) return l->hash;
  return none;
}

// The path's components from the root, "." left out.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const auto& c : path) {
    // A path that ends in a slash iterates with an empty last component; dropping it keeps "/a/b/"
    // equal to "/a/b" in the prefix test on the home folder. ".." is kept as it stands.
    if (c == "." || c.empty()) continue;
    out.push_back(c);
  }
  return out;
}

// The outermost matching path component wins, and within one component the id listed first. A
// substring is enough, whatever the ASCII case: a folder "My-Animations" matches the id
// "animation". The id is returned in its own spelling.
std::optional<std::string> match_components(const std::vector<std::string>& ids, const std::vector<fs::path>& parts,
                                            std::size_t from) {
  for (std::size_t i = from; i < parts.size(); ++i) {
    const std::string text = ascii_lower(lib::path_to_lossy_text(parts[i]));
    for (const auto& id : ids)
      if (text.find(ascii_lower(id)) != std::string::npos) return id;
  }
  return std::nullopt;
}

// Components of the home folder are skipped when the path lies below it, so a user name that
// happens to contain an id does not label every file of that user.
std::optional<std::string> match_with_ids(const std::vector<std::string>& ids, const fs::path& path) {
  const auto parts = components(path);
  std::size_t from = 0;
  if (auto home = lib::user_home_dir(); home && home->is_absolute()) {
    const auto home_parts = components(*home);
    // The size test must come first: this form of std::equal has no end for the second range and
    // would read past a path shorter than the home folder.
    if (home_parts.size() <= parts.size() && std::equal(home_parts.begin(), home_parts.end(), parts.begin()))
      from = home_parts.size();
  }
  return match_components(ids, parts, from);
}

// The name ends up in user-visible text and in JSON, so an empty or non-UTF-8 name is replaced by
// a neutral word.
std::string file_name_for_sentence(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || !lib::is_valid_utf8(name)) return "Datei";
  return name;
}

// fmt::runtime turns off the compile-time check of the format text, so both languages must take
// the same arguments in the same order. The line counts are used for modified files only.
std::string summary_for(RestoreDiffKind kind, const std::string& name, std::uint64_t added, std::uint64_t removed) {
  const bool en = lib::english();
  switch (kind) {
    case RestoreDiffKind::identical:
      return fmt::format(fmt::runtime(en ? "{} is unchanged (matches the backup)."
                                         : "{} ist unverändert (stimmt mit Sicherung überein)."),
                         name);
    case RestoreDiffKind::created:
      return fmt::format(fmt::runtime(en ? "{} will be created (it does not exist on disk at the moment)."
                                         : "{} wird neu angelegt (existiert derzeit nicht auf der Festplatte)."),
                         name);
    case RestoreDiffKind::deleted:
      return fmt::format(fmt::runtime(en ? "{} will be removed (it was not in the backup)."
                                         : "{} wird entfernt (war in der Sicherung nicht vorhanden)."),
                         name);
    case RestoreDiffKind::type_changed:
      return fmt::format(fmt::runtime(en ? "{} changes its file type (regular file ↔ symlink)."
                                         : "{} ändert den Dateityp (reguläre Datei ↔ Symlink)."),
                         name);
    case RestoreDiffKind::modified:
      // Leaves the switch for the sentence with the line counts below, which also gives the
      // function a return value after the switch.
      break;
  }
  return fmt::format(fmt::runtime(en ? "{}: {} line(s) added, {} line(s) removed."
                                     : "{}: {} Zeile(n) hinzugefügt, {} Zeile(n) entfernt."),
                     name, added, removed);
}

// An existing parent folder (links followed) without any write bit.
bool parent_write_protected(const fs::path& path) {
  const fs::path parent = path.parent_path();
  // The root folder is its own parent and a bare file name has an empty one; neither is checked.
  if (parent.empty() || parent == path) return false;
  struct stat st{};
  if (::stat(parent.c_str(), &st) != 0) return false;
  // Looks at the mode bits of owner, group and others together: 0555 counts as protected, 0755 and
  // 0575 do not.
  return (st.st_mode & 0222) == 0;
}

}  // namespace

// These names go into the JSON and also steer build_restore_preview, which compares them with each
// other and with "missing"; a changed spelling here must be followed there.
std::string_view saved_state_kind_name(const lib::SavedFileState& s) {
  if (std::holds_alternative<lib::SavedRegular>(s)) return "regular";
  if (std::holds_alternative<lib::SavedSymlink>(s)) return "symlink";
  return "missing";
}

// A final newline does not open another line, so "a\nb\n" and "a\nb" both give two lines, and
// empty text gives none.
std::vector<std::string_view> split_diff_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a carriage return directly before a newline is dropped; one at the very end of a text
    // without a final newline stays part of the line.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

// One line of the script. The view points into one of the two compared texts, not into storage of
// its own.
struct EditOp {
  char marker;  // ' ', '+' or '-'
  std::string_view line;
};

// The shortest edit script from a to b: the common start and end first (as diff does, so an
// appended block stays at the end), then a longest common subsequence of the middle.
struct CommonEnds {
  std::size_t head = 0, tail = 0;
};

CommonEnds common_ends(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  CommonEnds e;
  while (e.head < a.size() && e.head < b.size() && a[e.head] == b[e.head]) ++e.head;
  // The tail may only use lines the head has left over, or a repeated line would count twice: for
  // "x x" against "x x x" the head is 2 and the tail 0, leaving one added line in the middle.
  while (e.tail < a.size() - e.head && e.tail < b.size() - e.head && a[a.size() - 1 - e.tail] == b[b.size() - 1 - e.tail])
    ++e.tail;
  return e;
}

std::vector<EditOp> edit_script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const auto [head, tail] = common_ends(a, b);
  const std::size_t m = a.size() - head - tail, n = b.size() - head - tail;
  const auto x = [&](std::size_t i) { return a[head + i]; };
  const auto y = [&](std::size_t j) { return b[head + j]; };
  const std::size_t w = n + 1;
  // Cell (i, j) holds the length of the longest common subsequence of the first i middle lines of
  // a and the first j of b. Row 0 and column 0 stay zero, which is why both loops start at 1.
  std::vector<std::uint32_t> t((m + 1) * w, 0);
  for (std::size_t i = 1; i <= m; ++i)
    for (std::size_t j = 1; j <= n; ++j)
      t[i * w + j] = x(i - 1) == y(j - 1) ? t[(i - 1) * w + j - 1] + 1 : std::max(t[i * w + j - 1], t[(i - 1) * w + j]);
  std::vector<EditOp> middle;
  std::size_t i = m, j = n;
  // Walks back from the last cell, so the operations come out in reverse. On a tie the '+' is
  // taken first, which puts the '-' before the '+' once the order is turned round: "p" against "q"
  // becomes "- p", then "+ q".
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && x(i - 1) == y(j - 1)) {
      middle.push_back({' ', x(i - 1)});
      --i;
      --j;
    } else if (j > 0 && (i == 0 || t[i * w + j - 1] >= t[(i - 1) * w + j])) {
      middle.push_back({'+', y(j - 1)});
      --j;
    } else {
      middle.push_back({'-', x(i - 1)});
      --i;
    }
  }
  std::vector<EditOp> ops;
  ops.reserve(head + middle.size() + tail);
  for (std::size_t k = 0; k < head; ++k) ops.push_back({' ', a[k]});
  // The reverse iterators restore the reading order of the middle.
  ops.insert(ops.end(), middle.rbegin(), middle.rend());
  for (std::size_t k = a.size() - tail; k < a.size(); ++k) ops.push_back({' ', a[k]});
  return ops;
}

// A space separates the marker from the line, so the text of each line starts at its third
// character.
void append_op(std::string& text, const EditOp& op) {
  text += op.marker;
  text += ' ';
  text += op.line;
  text += '\n';
}

// "start,count" as diff -u writes it: a single line without its count, an empty range at the
// line before it.
std::string hunk_range(std::size_t first, std::size_t count) {
  // first counts the lines before the hunk, from zero: (4, 1) gives "5", (4, 3) gives "5,3" and
  // (0, 0) gives "0,0".
  if (count == 1) return fmt::format("{}", first + 1);
  return fmt::format("{},{}", count == 0 ? first : first + 1, count);
}

constexpr std::size_t kHunkContext = 3;

// Hunks with three lines of context; changes at most six unchanged lines apart share one.
std::string unified_hunks(const std::vector<EditOp>& ops) {
  std::string text;
  std::size_t k = 0;
  std::size_t old_line = 0, new_line = 0;  // lines before ops[k]
  while (k < ops.size()) {
    std::size_t change = k;
    while (change < ops.size() && ops[change].marker == ' ') ++change;
    // Only unchanged lines are left, and they need no hunk.
    if (change == ops.size()) break;
    // Close to the start of the file there may be fewer than three lines to show as context.
    const std::size_t begin = change - std::min(kHunkContext, change - k);
    // The lines skipped here are all unchanged, so both counters move by the same amount.
    old_line += begin - k;
    new_line += begin - k;
    std::size_t end = change;  // one past the last change of the hunk
    for (std::size_t p = change; p < ops.size();) {
      if (ops[p].marker != ' ') {
        end = ++p;
        continue;
      }
      std::size_t same = p;
      while (same < ops.size() && ops[same].marker == ' ') ++same;
      // A run of more than six equal lines, or one that reaches the end of the script, closes the
      // hunk. A shorter run is stepped over, and the change after it extends the same hunk.
      if (same == ops.size() || same - p > 2 * kHunkContext) break;
      p = same;
    }
    const std::size_t stop = std::min(ops.size(), end + kHunkContext);
    std::size_t old_count = 0, new_count = 0;
    for (std::size_t p = begin; p < stop; ++p) {
      // An unchanged line belongs to both sides and raises both counts.
      if (ops[p].marker != '+') ++old_count;
      if (ops[p].marker != '-') ++new_count;
    }
    text += fmt::format("@@ -{} +{} @@\n", hunk_range(old_line, old_count), hunk_range(new_line, new_count));
    for (std::size_t p = begin; p < stop; ++p) append_op(text, ops[p]);
    old_line += old_count;
    new_line += new_count;
    // The next search starts behind the trailing context. As hunks are more than six equal lines
    // apart, at least four remain, enough for the full leading context of the next one.
    k = stop;
  }
  return text;
}

struct ScriptDiff {
  std::string text;
  LineDiff counts;
};

ScriptDiff script_diff(std::string_view old_text, std::string_view new_text, bool hunks) {
  const auto a = split_diff_lines(old_text);
  const auto b = split_diff_lines(new_text);
  // Compares split lines, so texts that differ only in CRLF against LF or in the final newline
  // count as equal and give an empty diff.
  if (a == b) return {};
  const std::size_t m = a.size(), n = b.size();
  // The hunks compare only what lies between the common start and end, so a long file with a
  // line appended still gets its hunk; the whole-file form keeps the limit on the whole file.
  const CommonEnds ends = hunks ? common_ends(a, b) : CommonEnds{};
  // With hunks, 5000 lines plus one appended line leave 0 and 1 lines to compare and are diffed in
  // full; without hunks the ends are zero and the same pair exceeds the limit.
  if (m - ends.head - ends.tail > kMaxDiffLines || n - ends.head - ends.tail > kMaxDiffLines) {
    std::string text = fmt::format("@@ -1,{} +1,{} @@\n", m, n);
    text += fmt::format("[Datei zu groß für vollständiges Diff: {} Zeilen aktuell, {} Zeilen in Sicherung]", m, n);
    // Without a script every line counts as replaced: all n new lines added, all m old lines
    // removed.
    return {text, {text, n, m}};
  }
  const auto ops = edit_script(a, b);
  LineDiff counts;
  for (const auto& op : ops) {
    if (op.marker == '+') ++counts.lines_added;
    if (op.marker == '-') ++counts.lines_removed;
  }
  std::string text;
  if (hunks) {
    text = unified_hunks(ops);
  } else {
    // The whole-file form is a single block: one header, then every line, unchanged ones included.
    text = fmt::format("@@ -1,{} +1,{} @@\n", m, n);
    for (const auto& op : ops) append_op(text, op);
  }
  return {std::move(text), counts};
}

}  // namespace

LineDiff line_diff(std::string_view old_text, std::string_view new_text) {
  auto diff = script_diff(old_text, new_text, false);
  // script_diff keeps its text beside the counts; it is moved in here because the result carries
  // both.
  diff.counts.unified_text = std::move(diff.text);
  return diff.counts;
}

FileDiffEntry diff_file_texts(std::string target_path, bool config_exists, std::string_view old_text,
                              std::string_view new_text) {
  const ScriptDiff diff = script_diff(old_text, new_text, true);
  FileDiffEntry entry;
  entry.target_path = std::move(target_path);
  entry.config_exists = config_exists;
  // Follows from the diff text, so a change of line endings alone does not count as a change.
  entry.has_changes = !diff.text.empty();
  entry.added = diff.counts.lines_added;
  entry.removed = diff.counts.lines_removed;
  // No line is lost: a diff of 30 lines puts 24 into lines and 6 into more_lines, and truncated
  // then tells that there is a second part.
  for (std::string_view line : split_diff_lines(diff.text)) {
    if (entry.lines.size() < kMaxFileDiffLines) entry.lines.emplace_back(line);
    else entry.more_lines.emplace_back(line);
  }
  entry.truncated = !entry.more_lines.empty();
  return entry;
}

std::string_view restore_diff_kind_name(RestoreDiffKind kind) {
  switch (kind) {
    case RestoreDiffKind::identical: return "identical";
    case RestoreDiffKind::modified: return "modified";
    case RestoreDiffKind::created: return "created";
    case RestoreDiffKind::deleted: return "deleted";
    case RestoreDiffKind::type_changed: return "type_changed";
  }
  // Reached only by a value outside the enumerators.
  return "identical";
}

// None for a missing file, for hex that does not decode and for a regular file that is not UTF-8.
// The preview then diffs empty text in its place, while the kind of change still comes from the
// state and its hash.
std::optional<std::string> saved_state_display_text(const lib::SavedFileState& state) {
  if (const auto* r = std::get_if<lib::SavedRegular>(&state)) {
    auto bytes = persistence::decode_saved_hex(r->content_hex);
    if (!bytes || !lib::is_valid_utf8(*bytes)) return std::nullopt;
    return std::move(*bytes);
  }
  if (const auto* l = std::get_if<lib::SavedSymlink>(&state)) {
    auto bytes = persistence::decode_saved_hex(l->target_hex);
    if (!bytes) return std::nullopt;
    // A link target is shown even when it is not UTF-8, with its bytes made displayable; a link
    // therefore always diffs as text of its own.
    return "symlink -> " + lib::lossy_utf8(*bytes);
  }
  return std::nullopt;
}

// The order matters, since match_components returns the first id that fits a component: terminals,
// prompts, system info, shells, and "animation" last.
std::vector<std::string> collect_component_ids(const adapters::AdapterRegistry& registry) {
  std::vector<std::string> ids;
  for (const auto& t : registry.terminals)
    if (t) ids.push_back(t->adapter_id());
  for (const auto& p : registry.prompts)
    if (p) ids.push_back(p->adapter_id());
  for (const auto& s : registry.sysinfo)
    if (s) ids.push_back(s->adapter_id());
  for (const auto& s : registry.shells)
    if (s) ids.push_back(s->adapter_id());
  ids.emplace_back("animation");
  return ids;
}

std::optional<std::string> match_component_path(const adapters::AdapterRegistry& registry, const fs::path& path) {
  return match_with_ids(collect_component_ids(registry), path);
}

// Builds a registry on each call; code with many paths should collect the ids once, as
// build_restore_preview does.
std::string component_label_for_path(const fs::path& path) {
  return match_component_path(adapters::build_adapter_registry(), path).value_or("system");
}

lib::Result<RestorePreview> build_restore_preview(std::string source_id, std::optional<std::string> source_label,
                                                  lib::Timestamp captured_at,
                                                  const std::vector<lib::SavedPath>& targets) {
  // One registry for the whole preview: building one may probe a terminal's version.
  const adapters::AdapterRegistry registry = adapters::build_adapter_registry();
  const std::vector<std::string> ids = collect_component_ids(registry);
  const bool en = lib::english();
  RestorePreview preview;
  std::uint64_t changed = 0;
  std::uint64_t drifted = 0;
  // What this program last wrote: a file that still holds it was not changed outside.
  const std::optional<persistence::AppliedState> applied = persistence::load_applied_state_or_empty();
  // True only if the applied state has an entry for this path and its fingerprint equals that of
  // the present content. The key is the lossy path text, so lookups must use the same conversion
  // as here.
  const auto written_by_us = [&](const fs::path& path, const lib::SavedFileState& now) {
    if (!applied) return false;
    const auto it = applied->files.find(lib::path_to_lossy_text(path));
    return it != applied->files.end() && it->second == persistence::applied_entry_fingerprint_text(now);
  };
  for (const auto& target : targets) {
    auto current = lib::read_path_state(target.path);
    // One target that cannot be read ends the whole preview with its error; no partial list is
    // returned.
    if (!current) return lib::Unexpected(current.error());
    RestorePreviewFile file;
    file.path = target.path;
    file.current_state = saved_state_kind_name(current->state);
    file.target_state = saved_state_kind_name(target.state);
    const auto now_text = saved_state_display_text(current->state);
    const auto target_text = saved_state_display_text(target.state);
    // The views borrow from now_text and target_text, which live until the end of this round.
    const std::string_view now_view = now_text ? std::string_view(*now_text) : std::string_view();
    const std::string_view target_view = target_text ? std::string_view(*target_text) : std::string_view();
    const std::optional<std::string> component = match_with_ids(ids, target.path);
    const bool now_missing = file.current_state == "missing", target_missing = file.target_state == "missing";
    if (now_missing && target_missing) {
      file.diff_kind = RestoreDiffKind::identical;
    } else if (now_missing) {
      file.diff_kind = RestoreDiffKind::created;
      // Everything in the target counts as added. A symlink enters as its one display line, so
      // creating it shows one added line.
      LineDiff d = line_diff("", target_view);
      file.lines_added = std::max<std::uint64_t>(d.lines_added, split_diff_lines(target_view).size());
      file.lines_removed = d.lines_removed;
      file.unified_diff = std::move(d.unified_text);
    } else if (target_missing) {
      file.diff_kind = RestoreDiffKind::deleted;
      LineDiff d = line_diff(now_view, "");
      file.lines_added = d.lines_added;
      file.lines_removed = std::max<std::uint64_t>(d.lines_removed, split_diff_lines(now_view).size());
      file.unified_diff = std::move(d.unified_text);
    } else if (file.current_state != file.target_state) {
      file.diff_kind = RestoreDiffKind::type_changed;
      // A file and a link share no comparable text, so a sentence stands in for the line diff and
      // no line counts are set.
      file.unified_diff = fmt::format(
          fmt::runtime(en ? "Type change: now {}, target in the backup {}" : "Typänderung: aktuell {}, Ziel in Sicherung {}"),
          file.current_state, file.target_state);
    } else if (state_hash(current->state) == state_hash(target.state)) {
      // Both states are of the same kind here and neither is missing, so two empty hashes of
      // missing files never meet in this comparison.
      file.diff_kind = RestoreDiffKind::identical;
    } else {
      file.diff_kind = RestoreDiffKind::modified;
      LineDiff d = line_diff(now_view, target_view);
      file.lines_added = d.lines_added;
      file.lines_removed = d.lines_removed;
      file.unified_diff = std::move(d.unified_text);
    }
    const std::string name = file_name_for_sentence(target.path);
    file.semantic_summary = summary_for(file.diff_kind, name, file.lines_added, file.lines_removed);
    // Where the component is a terminal and both texts are readable, the settings its adapter
    // reports replace the line counts in the summary. An empty report keeps the counts.
    if (file.diff_kind == RestoreDiffKind::modified && now_text && target_text && component) {
      if (auto terminal = adapters::find_terminal_adapter(registry.terminals, *component)) {
        const auto entries = terminal->adapter_shadowed_settings(*now_text, *target_text);
        if (!entries.empty()) {
          std::string joined;
          for (const auto& e : entries) joined += (joined.empty() ? "" : ", ") + e;
          file.semantic_summary = fmt::format("{}: {}", name, joined);
        }
      }
    }
    file.component = component.value_or("system");
    if (file.diff_kind != RestoreDiffKind::identical) ++changed;
    // Example: the backup holds A and this program last wrote B. With B on disk the file is
    // changed but not drifted; with C on disk it is both.
    file.is_externally_modified = file.diff_kind != RestoreDiffKind::identical && !written_by_us(target.path, current->state);
    if (file.is_externally_modified) ++drifted;
    // Checked for every target, identical ones included, and one protected folder is enough to
    // clear the flag for the whole preview.
    if (parent_write_protected(target.path)) {
      preview.warnings.push_back(fmt::format(
          fmt::runtime(en ? "The target folder for {} is write-protected." : "Zielordner für {} ist schreibgeschützt."),
          target.path.string()));
      preview.is_safe_to_restore = false;
    }
    preview.files.push_back(std::move(file));
  }
  if (changed > 0) {
    preview.warnings.push_back(fmt::format(
        fmt::runtime(en ? "{} file(s) on disk differ from the saved state and will be overwritten (a restore point is "
                          "created automatically first)."
                        : "{} Datei(en) auf der Festplatte weichen vom gesicherten Stand ab und werden überschrieben "
                          "(vorher wird automatisch ein Wiederherstellungspunkt angelegt)."),
        changed));
  }
  preview.source_id = std::move(source_id);
  preview.source_label = std::move(source_label);
  preview.captured_at = captured_at;
  // Counts all targets, also those that are identical and need no change.
  preview.total_files = targets.size();
  preview.changed_files_count = changed;
  preview.external_drift_count = drifted;
  return preview;
}

platform::json::Json serialize_restore_preview(const RestorePreview& preview) {
  using platform::json::Json;
  Json files = Json::array();
  for (const auto& f : preview.files) {
    Json o = Json::object();
    // JSON text must be UTF-8, so a path with other bytes appears in its lossy form and cannot be
    // relied on to find the file again.
    o["path"] = lib::path_to_lossy_text(f.path);
    o["component"] = f.component;
    o["current_state"] = f.current_state;
    o["target_state"] = f.target_state;
    o["diff_kind"] = restore_diff_kind_name(f.diff_kind);
    o["lines_added"] = f.lines_added;
    o["lines_removed"] = f.lines_removed;
    // Null means that no diff was made, as for identical files; an empty string means that one was
    // made and found no differing lines to show.
    o["unified_diff"] = f.unified_diff ? Json(*f.unified_diff) : Json(nullptr);
    o["semantic_summary"] = f.semantic_summary;
    o["is_externally_modified"] = f.is_externally_modified;
    files.push_back(std::move(o));
  }
  Json j = Json::object();
  j["source_id"] = preview.source_id;
  j["source_label"] = preview.source_label ? Json(*preview.source_label) : Json(nullptr);
  j["captured_at"] = lib::format_rfc3339_z(preview.captured_at);
  j["files"] = std::move(files);
  j["total_files"] = preview.total_files;
  j["changed_files_count"] = preview.changed_files_count;
  j["external_drift_count"] = preview.external_drift_count;
  j["is_safe_to_restore"] = preview.is_safe_to_restore;
  j["warnings"] = preview.warnings;
  return j;
}

}  // namespace zarnwick::backup
