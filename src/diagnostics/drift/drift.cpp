/*
 * Finds files that were changed after a design was applied to them. For each resolved edit it
 * compares three states: the fingerprint recorded at the last apply, the file as it is now and the
 * content wanted now. A file counts as drifted when its present state matches neither of the
 * others and, for plain text, differs in more than white space. The overload without a resolver
 * supplies one that works out the edits itself.
 */
#include "diagnostics/drift/drift.hpp"

#include <algorithm>

#include "adapters/managed/edits.hpp"
#include "backup/restore.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::diagnostics::drift {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;

// Looks at the text after the last dot and respects case. A file named just ".json" counts as
// structured too.
bool structured(const fs::path& p) {
  const std::string name = p.filename().native();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return ext == "toml" || ext == "json" || ext == "jsonc";
}

// Gives nothing for a path that is not a regular file, for content that cannot be decoded and for
// bytes that are not UTF-8; the caller then treats the texts as different.
std::optional<std::string> saved_text_content(const lib::SavedFileState& state) {
  const auto* reg = std::get_if<lib::SavedRegular>(&state);
  if (!reg) return std::nullopt;
  auto bytes = persistence::decode_saved_hex(reg->content_hex);
  if (!bytes || !lib::is_valid_utf8(*bytes)) return std::nullopt;
  return *bytes;
}

// Words separated by Unicode white space, joined by one space.
std::string normalize_line_whitespace(std::string_view line) {
  std::string out;
  std::size_t pos = 0, word = std::string::npos;
  // Closes the open word, if there is one; npos in `word` means that none is open. Adding the
  // space before a word and not after it avoids a trailing one.
  const auto flush = [&](std::size_t end) {
    if (word == std::string::npos) return;
    if (!out.empty()) out += ' ';
    out.append(line.substr(word, end - word));
    word = std::string::npos;
  };
  while (pos < line.size()) {
    const std::size_t at = pos;
    const auto cp = lib::decode_utf8_at(line, pos);
    // An invalid byte is stepped over and treated as part of a word.
    if (!cp) ++pos;
    if (cp && lib::is_unicode_white_space(*cp)) {
      flush(at);
    } else if (word == std::string::npos) {
      word = at;
    }
  }
  flush(line.size());
  return out;
}

// A final line feed adds no line, so "a" and "a" with a line feed are equal. Blank lines do count.
std::vector<std::string> normalized_lines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(normalize_line_whitespace(line));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace

bool texts_equal_ignoring_whitespace(const lib::SavedPath& current, const lib::SavedPath& desired) {
  // White space can be part of a value in these formats, so they get no tolerance.
  if (structured(current.path) || structured(desired.path)) return false;
  const auto a = saved_text_content(current.state);
  const auto b = saved_text_content(desired.state);
  if (!a || !b) return false;
  return normalized_lines(*a) == normalized_lines(*b);
}

std::expected<std::vector<std::string>, std::string> find_drifted_files(
    const std::vector<managed::PlannedComponent>& components) {
  // Lives outside the lambda because the lambda returns a pointer into it, which must stay valid
  // while the other overload runs.
  lib::Result<std::vector<lib::SavedPath>> resolved;
  return find_drifted_files(components, [&]() -> lib::Result<const std::vector<lib::SavedPath>*> {
    resolved = managed::resolve_managed_edits(components);
    if (!resolved) return std::unexpected(resolved.error());
    return &*resolved;
  });
}

std::expected<std::vector<std::string>, std::string> find_drifted_files(
    const std::vector<managed::PlannedComponent>& components, const ResolveEdits& resolve) {
  const auto record = backup::load_applied_state_for_this_home();
  // Without a record nothing can have drifted, and the edits are not even resolved.
  if (!record) return std::vector<std::string>{};
  const auto resolved = resolve();
  if (!resolved) return std::unexpected(lib::describe_app_error(resolved.error()));
  // Files of this component are left out of the comparison, both the targets and the managed files
  // they include. Paths are normalized on both sides so that different spellings match.
  std::vector<fs::path> excluded;
  for (const auto& c : components) {
    if (c.component != "zarnwick_fetch") continue;
    for (const auto& f : c.files) {
      excluded.push_back(managed::normalize_path_lexically(f.target));
      if (const auto* include = std::get_if<managed::IncludeManaged>(&f.desired))
        excluded.push_back(managed::normalize_path_lexically(include->managed_file));
    }
  }
  std::vector<std::string> out;
  for (const auto& desired : **resolved) {
    if (!excluded.empty()) {
      const fs::path normal = managed::normalize_path_lexically(desired.path);
      if (std::find(excluded.begin(), excluded.end(), normal) != excluded.end()) continue;
    }
    const std::string* entry = persistence::find_applied_entry(*record, desired.path);
    if (entry == nullptr) continue;
    auto current = lib::read_path_state_shared(desired.path);
    // A file whose state cannot be read is skipped and not reported.
    if (!current) continue;
    const std::string now = persistence::applied_entry_fingerprint_text((*current)->state);
    if (now == persistence::applied_entry_fingerprint_text(desired.state)) continue;
    // With A recorded and C wanted, a file still at A is merely out of date, and a file at C was
    // passed over above. A file at B was edited and is reported, unless B and C differ only in
    // white space.
    if (now == *entry || texts_equal_ignoring_whitespace(**current, desired)) continue;
    std::string key = lib::path_to_lossy_text(desired.path);
    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
  }
  return out;
}

}  // namespace zarnwick::diagnostics::drift
