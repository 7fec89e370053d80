/*
 * Works out, without writing, what each file named by a plan should hold once the plan is applied.
 * resolve_managed_edits first turns down symbolic links across the whole plan, then hands every
 * planned file to resolve_one, which reads the file from disk where the edit builds on it and adds
 * the wanted bytes and mode to one shared Resolution. Hook lines go through apply_hook_line, which
 * picks a table entry or a root line and edits the text by byte offsets. Edits read the disk
 * rather than an earlier edit's result, so two edits of one file agree only if they yield the same
 * state.
 */
#include "adapters/managed/edits.hpp"

#include "lib/paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string.h>

#include <fmt/format.h>

#include "adapters/managed/managed_block.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::managed {
namespace fs = std::filesystem;
using lib::AppError;
using lib::SavedPath;

namespace {

// The format string is chosen at run time, so its placeholders are not checked at compile time:
// both languages must work with the same arguments, and a placeholder without an argument throws.
template <class... Args>
std::string say(std::string_view german, std::string_view english, Args&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<Args>(args)...);
}

std::string_view trim(std::string_view s) { return lib::trim_unicode(s); }

// ---- hook rules --------------------------------------------------------------------------
// Insertions and replacements keep every other byte of the user's file as it was (mixed line
// endings included); only the new line takes the file's line ending.
std::size_t offset_of(std::string_view text, std::string_view line) {
  // `line` must be a view into `text` itself, as split_text_lines gives; for a copy of the same
  // characters the pointer difference means nothing.
  return static_cast<std::size_t>(line.data() - text.data());
}

// The new line goes ahead of lines[index]; an index equal to the line count appends it.
std::string insert_line_at(std::string_view text, const std::vector<std::string_view>& lines, std::size_t index,
                           std::string_view line, std::string_view nl) {
  std::string out;
  if (index < lines.size()) {
    const std::size_t pos = offset_of(text, lines[index]);
    out.append(text.substr(0, pos));
    (out += line) += nl;
    out.append(text.substr(pos));
    return out;
  }
  out = std::string(text);
  // A last line without an ending is closed first, or the new line would run on from it: "a" plus
  // "b" gives "a\nb\n", not "ab\n".
  if (!out.empty() && !out.ends_with('\n')) out += nl;
  (out += line) += nl;
  return out;
}

std::string replace_line(std::string_view text, const std::vector<std::string_view>& lines, std::size_t index,
                         std::string_view line, std::string_view nl) {
  const std::size_t start = offset_of(text, lines[index]);
  std::string out(text.substr(0, start));
  out += line;
  // Lines are split without their "\r", so this tail starts with the replaced line's own ending,
  // which therefore survives even where it differs from `nl`.
  out.append(text.substr(start + lines[index].size()));
  if (index + 1 == lines.size() && !text.ends_with('\n')) out += nl;
  return out;
}

// Without a "=", find gives npos and the whole trimmed text counts as the key.
std::string_view before_equals(std::string_view s) { return trim(s.substr(0, s.find('='))); }

// The text between the first "[" and the last "]" after it, trimmed.
std::optional<std::string_view> list_part(std::string_view value) {
  const std::size_t open = value.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = value.rfind(']');
  // A "]" that stands only ahead of the "[" encloses nothing, and the length computed below would
  // wrap around.
  if (close == std::string_view::npos || close < open) return std::nullopt;
  return trim(value.substr(open + 1, close - open - 1));
}

// Looks at both end characters, so the argument has to be trimmed already.
bool is_table_header(std::string_view trimmed) { return trimmed.starts_with('[') && trimmed.ends_with(']'); }

// Puts `entry` under `header` in one of four ways: it appends a new table, leaves the text alone
// when the entry is there, merges two lists under the same key, or inserts a line. A key whose
// values cannot be merged is an error.
lib::Result<std::string> add_table_entry(std::string_view main, std::string_view header, std::string_view entry,
                                         std::string_view nl) {
  const std::vector<std::string_view> lines = split_text_lines(main);
  std::size_t h = 0;
  while (h < lines.size() && trim(lines[h]) != header) ++h;
  if (h == lines.size()) {
    std::string out;
    // An existing text is closed with a line ending and set apart by a blank line, while an empty
    // one starts directly with the header.
    if (!main.empty()) {
      out = std::string(main);
      if (!main.ends_with('\n')) out += nl;
      out += nl;
    }
    out += header;
    out += nl;
    out += entry;
    out += nl;
    return out;
  }
  // The table runs from the line below its header to the next header or the end of the text, and
  // the same key in another table is not considered.
  std::size_t end = h + 1;
  while (end < lines.size() && !is_table_header(trim(lines[end]))) ++end;
  // This pass over the whole table comes before the key comparison, so that applying the same
  // entry again returns the text unchanged instead of treating it as a second value.
  for (std::size_t i = h + 1; i < end; ++i)
    if (trim(lines[i]) == entry) return std::string(main);

  const std::string_view key = before_equals(entry);
  const std::size_t eq = entry.find('=');
  const std::string_view wanted_value = eq == std::string_view::npos ? std::string_view{} : trim(entry.substr(eq + 1));
  const auto wanted_list = list_part(wanted_value);
  for (std::size_t i = h + 1; i < end; ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.empty() || line.starts_with('#') || before_equals(line) != key) continue;
    const std::size_t line_eq = line.find('=');
    const auto existing_list =
        line_eq == std::string_view::npos ? std::nullopt : list_part(trim(line.substr(line_eq + 1)));
    // Only two bracketed lists can be joined. With a plain value on either side, one setting would
    // have to replace the other, so the user's line is kept and the edit refused.
    if (!existing_list || !wanted_list)
      return std::unexpected(AppError::validation_failed(say("„{}“ wird unter {} nicht eingefügt: Die vorhandene Zeile „{}“ widerspricht",
                                                             "refusing to add '{}' under {}: existing '{}' conflicts",
                                                             entry, header, line)));
    // The wanted items are looked for as one run of text: "b" with its quotes is found in ["a",
    // "b"]. An empty wanted list is found in every list, so it changes nothing.
    if (existing_list->find(*wanted_list) != std::string_view::npos) return std::string(main);
    std::string_view cleaned = *existing_list;
    // A trailing comma in the user's list would double up with the one added below: ["a",] is
    // first cut to "a", then joined to ["a", "b"].
    while (!cleaned.empty() && (cleaned.back() == ',' || lib::is_unicode_white_space(static_cast<unsigned char>(cleaned.back()))))
      cleaned.remove_suffix(1);
    const std::string merged = cleaned.empty() ? fmt::format("{} = [{}]", key, *wanted_list)
                                               : fmt::format("{} = [{}, {}]", key, cleaned, *wanted_list);
    return replace_line(main, lines, i, merged, nl);
  }
  // Directly below the header the entry is sure to belong to this table, whatever follows it.
  return insert_line_at(main, lines, h + 1, entry, nl);
}

// Where the root section of a TOML-like text ends: the first line that starts a table header
// while no bracket or string is open. Within a state the bytes that cannot change it are
// passed over in one go.
std::size_t root_section_end(const std::vector<std::string_view>& lines) {
  enum class Str { None, Basic, MultiBasic, Literal, MultiLiteral };
  // String state and bracket depth live outside the line loop, because a value may span lines. In
  // "x = [", "[1],", "]" the second line begins with a bracket but is read at depth 1, so it does
  // not end the root section.
  Str str = Str::None;
  int depth = 0;
  // One look-up per byte: most bytes of a configuration mean nothing outside a string.
  static constexpr auto kMeaning = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("#[{]}\"'")) table[c] = true;
    return table;
  }();
  // The cast matters: where char is signed, a byte of 0x80 or above would index the table with a
  // negative number.
  const auto outside_meaning = [](char c) { return kMeaning[static_cast<unsigned char>(c)]; };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (str == Str::None && depth == 0) {
      constexpr std::string_view kBom = "\xEF\xBB\xBF";
      std::string_view head = line;
      // Marks are rare: only a line whose first byte could start one is looked at for them.
      if (!head.empty() && head.front() == kBom.front())
        while (head.starts_with(kBom)) head.remove_prefix(kBom.size());
      // A line that starts with printable ASCII starts with its first byte once trimmed.
      const bool plain_start = !head.empty() && head.front() > ' ' && head.front() < 0x7F;
      // Anything else, such as an indented header or a line led by non-ASCII white space, takes
      // the slower trim before the test.
      if (plain_start ? head.front() == '[' : lib::trim_unicode_start(head).starts_with('[')) return n;
    }
    std::size_t i = 0;
    while (i < line.size()) {
      switch (str) {
        case Str::None: {
          while (i < line.size() && !outside_meaning(line[i])) ++i;
          if (i == line.size()) break;
          const char c = line[i];
          const std::string_view rest = line.substr(i);
          if (c == '#') {
            i = line.size();
            break;
          }
          if (c == '[' || c == '{') {
            ++depth;
          } else if (c == ']' || c == '}') {
            // A stray closing bracket is ignored; a negative depth would fail the depth == 0 test
            // and hide later headers.
            if (depth > 0) --depth;
          } else if (c == '"') {
            if (rest.starts_with("\"\"\"")) {
              str = Str::MultiBasic;
              // Two quotes are passed here and the third by the shared step below, so the closing
              // search starts after the whole opening mark.
              i += 2;
            } else {
              str = Str::Basic;
            }
          } else if (rest.starts_with("'''")) {
            str = Str::MultiLiteral;
            i += 2;
          } else {
            str = Str::Literal;
          }
          ++i;
          break;
        }
        case Str::Basic:
        case Str::MultiBasic:
          while (i < line.size() && line[i] != '\\' && line[i] != '"') ++i;
          if (i == line.size()) break;
          if (line[i] == '\\') {
            // A backslash takes the next byte with it, so an escaped quote does not close the
            // string. At the end of a line this leaves i one past the size, which the loop
            // condition also ends on.
            i += 2;
          } else if (str == Str::Basic) {
            str = Str::None;
            ++i;
          } else if (line.substr(i).starts_with("\"\"\"")) {
            str = Str::None;
            i += 3;
          } else {
            // One or two quotes inside a multi-line string are content, so they are stepped over
            // singly until three stand together.
            ++i;
          }
          break;
        // Literal strings know no escapes: a backslash before the closing quote is plain content,
        // hence no case for it here.
        case Str::Literal:
        case Str::MultiLiteral:
          while (i < line.size() && line[i] != '\'') ++i;
          if (i == line.size()) break;
          if (str == Str::Literal) {
            str = Str::None;
            ++i;
          } else if (line.substr(i).starts_with("'''")) {
            str = Str::None;
            i += 3;
          } else {
            ++i;
          }
          break;
      }
    }
  }
  // With no header found, the whole text is root section, and an insert at this index becomes an
  // append.
  return lines.size();
}

// Adds a top-level line at the end of the root section; behind the first header it would be read
// as part of that table. The order of the checks matters: a copy in the root wins over one in a
// table, and only then are rival values for the key looked for.
lib::Result<std::string> add_root_line(std::string_view main, std::string_view hook, std::string_view nl) {
  const std::vector<std::string_view> lines = split_text_lines(main);
  const std::size_t end = root_section_end(lines);
  // The hook already in the root section leaves the text as it is; only inside a table it is
  // refused. A line that reads as the hook holds it, so only the lines around each place the
  // text holds it are compared (every line for an empty hook).
  bool in_root = false, in_table = false;
  const auto judge = [&](std::size_t i) {
    if (trim(lines[i]) != hook) return;
    (i < end ? in_root : in_table) = true;
  };
  if (hook.empty()) {
    for (std::size_t i = 0; i < lines.size() && !in_root; ++i) judge(i);
  } else {
    // The C library's substring search: far quicker over a whole main file than a skip table.
    const auto find_from = [&](std::size_t from) {
      if (from >= main.size()) return std::string_view::npos;
      const void* hit = ::memmem(main.data() + from, main.size() - from, hook.data(), hook.size());
      return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - main.data());
    };
    for (std::size_t at = find_from(0); at != std::string_view::npos && !in_root;) {
      // upper_bound finds the first line starting after the hit, and the one before it holds the
      // hit. With lines at 0, 4 and 9, a hit at 6 gives the line at 9, less one the line at 4.
      const auto line = std::upper_bound(lines.begin(), lines.end(), at,
                                         [&](std::size_t pos, std::string_view l) { return pos < offset_of(main, l); }) -
                        1;
      judge(static_cast<std::size_t>(line - lines.begin()));
      // Goes on behind this line's content, so several hits in one line are judged once. In a CRLF
      // text this lands on the "\n", which a trimmed hook cannot start with.
      at = find_from(offset_of(main, *line) + line->size() + 1);
    }
  }
  if (in_root) return std::string(main);
  if (in_table)
    return std::unexpected(AppError::validation_failed(say(
        "„{}“ wird nicht eingefügt: Dieselbe Zeile steht weiter unten in der Datei innerhalb einer Tabelle, wo sie als "
        "Eintrag der obersten Ebene nicht wirkt; bitte entferne sie von Hand und versuche es dann erneut",
        "refusing to add '{}': an identical line already exists later in the file, nested inside a table, where it "
        "has no effect as a root-level entry; please remove it manually before retrying",
        hook)));
  if (hook.find('=') != std::string_view::npos) {
    const std::string_view key = before_equals(hook);
    // "config-file" is exempt from the conflict check, so a new line with that key can stand
    // beside the user's others; any other key may have one value only.
    if (!key.empty() && key != "config-file")
      for (std::size_t i = 0; i < end; ++i) {
        const std::string_view line = trim(lines[i]);
        if (line.empty() || line.starts_with('#') || line == hook || before_equals(line) != key) continue;
        return std::unexpected(AppError::validation_failed(
            say("„{}“ wird nicht eingefügt: Es gibt schon eine andere „{}“-Zeile, die sich damit widersprechen würde",
                "refusing to add '{}': an existing, different '{}' line is already present and would conflict", hook,
                line)));
      }
  }
  return insert_line_at(main, lines, end, hook, nl);
}

// ---- resolution --------------------------------------------------------------------------
bool is_link(const fs::path& path) {
  // lstat looks at the link itself where stat would follow it. A path that does not exist makes it
  // fail and so counts as no link, which lets new files through.
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

lib::Result<void> refuse_link(const fs::path& path) {
  if (!is_link(path)) return {};
  return std::unexpected(AppError::validation_failed(fmt::format(
      "{} is a symbolic link; the plan must name the file behind it (apply::plan::resolve_link_targets)", path.string())));
}

lib::SavedRegular regular_of(std::string_view bytes, std::uint32_t mode) {
  return lib::SavedRegular{lib::sha256_hex(bytes), mode, lib::to_hex(bytes)};
}

// The text at `path` with the mode it has today (0644 for a new file).
lib::Result<SavedPath> regular_state(const fs::path& path, std::string_view text) {
  auto mode = lib::read_path_mode(path);
  if (!mode) return std::unexpected(mode.error());
  return SavedPath{normalize_path_lexically(path), regular_of(text, mode->value_or(0644))};
}

lib::Result<lib::SharedBytes> current_text(const fs::path& path) {
  auto text = lib::read_text_file_shared(path, lib::kTextFileCap);
  if (text) return text;
  // A missing file reads as empty text, so a block or hook can be planned for a file that is yet
  // to be created.
  if (text.error().is_io(lib::IoKind::NotFound)) return std::make_shared<const std::string>();
  if (text.error().kind() == lib::AppErrorKind::Io) return text;
  // Errors of other kinds are rewrapped as I/O errors with their text kept, so callers see one
  // kind of failure for reading.
  return std::unexpected(AppError::io(lib::IoKind::Other, text.error().text()));
}

// Collects the states in the order they arrive, with one entry per path. Paths are compared as
// they are, so callers must normalise them first, or "a/./b" and "a/b" would pass as two files.
class Resolution {
 public:
  lib::Result<void> add(lib::Result<SavedPath> state) {
    if (!state) return std::unexpected(state.error());
    for (const auto& have : out_)
      if (have.path == state->path) {
        // An identical repeat is dropped, as when two components put the same hook into one main
        // file.
        if (have.state == state->state) return {};
        return std::unexpected(AppError::validation_failed(
            say("Widerspruch im Anwenden-Plan: zwei Schritte wollen für {} verschiedene Inhalte schreiben",
                "apply plan conflict: two steps produced different desired content for {}", state->path.string())));
      }
    out_.push_back(std::move(*state));
    return {};
  }
  std::vector<SavedPath> take() { return std::move(out_); }

 private:
  std::vector<SavedPath> out_;
};

// Turns one planned edit into one or two states. The last branch serves the remaining edit type,
// which takes a managed block out again.
lib::Result<void> resolve_one(Resolution& result, const PlannedFile& file) {
  const fs::path& path = file.target;
  return std::visit(
      [&](const auto& edit) -> lib::Result<void> {
        using T = std::decay_t<decltype(edit)>;
        if constexpr (std::is_same_v<T, Write>) {
          return result.add(regular_state(path, edit.content));
        } else if constexpr (std::is_same_v<T, WriteWithMode>) {
          // Only a failure counts here: the mode found on disk is not used, since the edit brings
          // its own. The mask keeps the permission and special bits and drops file type bits, so
          // 0100600 becomes 0600.
          auto current = lib::read_path_mode(path);
          if (!current) return std::unexpected(current.error());
          return result.add(SavedPath{normalize_path_lexically(path), regular_of(edit.content, edit.mode & 07777)});
        } else if constexpr (std::is_same_v<T, ManagedBlock>) {
          auto text = current_text(path);
          if (!text) return std::unexpected(text.error());
          auto updated = upsert_managed_block(**text, edit.comment_prefix, edit.body);
          if (!updated) return std::unexpected(updated.error());
          return result.add(regular_state(path, *updated));
        } else if constexpr (std::is_same_v<T, IncludeManaged>) {
          // This edit yields two states, the managed file ahead of the main file that refers to
          // it, and takes both paths from the edit, not from `path`.
          if (auto added = result.add(regular_state(edit.managed_file, edit.content)); !added) return added;
          auto text = current_text(edit.main_config);
          if (!text) return std::unexpected(text.error());
          auto hooked = apply_hook_line(**text, edit.hook_line);
          if (!hooked) return std::unexpected(hooked.error());
          return result.add(regular_state(edit.main_config, *hooked));
        } else if constexpr (std::is_same_v<T, Remove>) {
          return result.add(SavedPath{normalize_path_lexically(path), lib::SavedMissing{}});
        } else {
          // Checked before reading, because current_text would turn an absent file into empty text
          // and the plan would then create an empty file just to remove a block from it.
          struct stat st{};
          if (::stat(path.c_str(), &st) != 0)
            return result.add(SavedPath{normalize_path_lexically(path), lib::SavedMissing{}});
          auto text = current_text(path);
          if (!text) return std::unexpected(text.error());
          return result.add(regular_state(path, remove_managed_block(**text, edit.comment_prefix)));
        }
      },
      file.desired);
}

}  // namespace

// The lines are views into `text`, which must outlive them. "a\r\n\nb" gives "a", "" and "b"; an
// empty text gives no lines at all.
std::vector<std::string_view> split_text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Room for lines of a usual length at once: a long file's lines go in without the vector
  // growing a dozen times (counting them first costs more than that).
  lines.reserve(text.size() / 32 + 1);
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view text_line_ending(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

fs::path normalize_path_lexically(const fs::path& path) { return lib::normalize_path_lexically(path); }

// A hook of the form "[header]", line break, "entry" becomes a table entry; any other shape is
// handled as a root line. Trimming both parts also removes a "\r" left by a CRLF break.
lib::Result<std::string> apply_hook_line(std::string_view main_text, std::string_view hook_line) {
  const std::string_view hook = trim(hook_line);
  const std::string_view nl = text_line_ending(main_text);
  const std::size_t brk = hook.find('\n');
  if (brk != std::string_view::npos) {
    const std::string_view header = trim(hook.substr(0, brk));
    const std::string_view entry = trim(hook.substr(brk + 1));
    if (is_table_header(header) && !entry.empty() && entry.find_first_of("\r\n") == std::string_view::npos)
      return add_table_entry(main_text, header, entry, nl);
  }
  return add_root_line(main_text, hook, nl);
}

lib::Result<std::vector<SavedPath>> resolve_managed_edits(const std::vector<PlannedComponent>& components) {
  for (const auto& component : components)
    for (const auto& file : component.files) {
      // A removal may name a link, since nothing is read or written through it: the path itself is
      // just marked missing.
      if (std::holds_alternative<Remove>(file.desired)) continue;
      if (auto ok = refuse_link(file.target); !ok) return std::unexpected(ok.error());
      if (const auto* hook = std::get_if<IncludeManaged>(&file.desired)) {
        if (auto ok = refuse_link(hook->main_config); !ok) return std::unexpected(ok.error());
        if (auto ok = refuse_link(hook->managed_file); !ok) return std::unexpected(ok.error());
      }
    }
  // Resolving starts only after every link check has passed, so a link late in the plan is
  // reported before any file's text is read.
  Resolution result;
  for (const auto& component : components)
    for (const auto& file : component.files)
      if (auto ok = resolve_one(result, file); !ok) return std::unexpected(ok.error());
  return result.take();
}

}  // namespace zarnwick::adapters::managed
