/*
 * Turns what fastfetch prints about its presets into the text of one preset file. A name has to
 * pass two steps: it must appear in the parsed "--list-presets" output, and the file it leads to
 * must resolve inside the presets folder of a folder taken from "--list-data-paths". The parsers
 * and the folder search work on plain text and paths, while the functions that take a runner do
 * the program starts. The two command functions at the end build a fresh context per call and wrap
 * the result or error for the page.
 */
#include "adapters/fastfetch/presets.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "adapters/paths.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {
namespace fs = std::filesystem;
using lib::AppError;

namespace {

// A slash is not in the set, so a part never spans two path levels. "." and ".." do pass here;
// where they lead is decided by the canonical path check in read_preset_from.
bool is_preset_part(std::string_view part) {
  if (part.empty() || part.size() > 64) return false;
  return std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// The text is chosen by language at run time, hence fmt::runtime. Both wordings must carry exactly
// one "{}" for the name.
std::string with_name(std::string_view german, std::string_view english, std::string_view name) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), name);
}

}  // namespace

// Traced: "examples/", "| 2.jsonc", "all.jsonc", "| 3.jsonc" gives "examples/2.jsonc" and
// "all.jsonc". The last entry is dropped because the top-level name before it ended the folder.
std::vector<std::string> parse_preset_list(std::string_view output) {
  std::vector<std::string> names;
  std::optional<std::string> prefix;
  for (std::string_view line : system::text::split_lines(output)) {
    const std::string_view start = lib::trim_unicode_start(line);
    // Tested before the folder rule, so "| sub/" counts as an entry, fails the name check for its
    // slash and does not become the current folder.
    if (start.starts_with('|')) {
      const std::string_view entry = lib::trim_unicode(start.substr(1));
      if (prefix && is_preset_part(entry)) names.push_back(*prefix + std::string(entry));
      continue;
    }
    const std::string_view trimmed = lib::trim_unicode(line);
    if (trimmed.ends_with('/')) {
      // A folder line that is not a usable name leaves the current folder as it was.
      const std::string_view folder = trimmed.substr(0, trimmed.size() - 1);
      // Kept with its trailing slash, so an entry can be appended directly.
      if (is_preset_part(folder)) prefix = std::string(trimmed);
      continue;
    }
    if (is_preset_part(trimmed) && trimmed.ends_with(".jsonc")) {
      names.emplace_back(trimmed);
      prefix.reset();
    }
  }
  return names;
}

lib::Result<std::vector<std::string>> list_fastfetch_presets(const FastfetchRunner& runner) {
  auto out = run_fastfetch_text(runner, "--list-presets");
  if (!out) return std::unexpected(out.error());
  return parse_preset_list(*out);
}

// `rest` moves past the line before the line is judged, so each call makes progress and the
// caller's loop ends. The second trim is for the space behind a marker: "(*) /usr/share" first
// becomes " /usr/share".
std::optional<std::string> next_fetch_data_path(std::string_view& rest) {
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    line = lib::trim_unicode(line);
    while (line.starts_with("(*)")) line.remove_prefix(3);
    line = lib::trim_unicode(line);
    if (line.starts_with('/')) return std::string(line);
  }
  return std::nullopt;
}

std::vector<fs::path> fetch_data_paths(std::string_view output) {
  std::vector<fs::path> folders;
  while (auto folder = next_fetch_data_path(output)) folders.emplace_back(std::move(*folder));
  return folders;
}

lib::Result<std::string> read_preset_from(const std::vector<fs::path>& data_folders, std::string_view name) {
  for (const fs::path& folder : data_folders) {
    const fs::path presets = folder / "presets";
    std::error_code ec;
    // canonical fails for a path that does not exist, so a data folder without presets, or without
    // this file, just hands over to the next one. Links are resolved on both sides before they are
    // compared.
    const fs::path real_presets = fs::canonical(presets, ec);
    if (ec) continue;
    const fs::path real_file = fs::canonical(presets / name, ec);
    if (ec || !path_is_inside(real_file, real_presets)) continue;

    // This folder decides; later ones are not asked.
    struct stat st{};
    if (::stat(real_file.c_str(), &st) != 0) return std::unexpected(AppError::from_errno(errno));
    // The cap is inclusive, and it is passed to the read as well because the file may change
    // between the two calls.
    if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kFetchConfigCap)
      return std::unexpected(AppError::invalid_input(
          with_name("die Vorlage „{}“ ist keine normale Datei passender Größe",
                    "preset '{}' is not a regular file of reasonable size", name)));
    return lib::read_text_file_capped(real_file, kFetchConfigCap);
  }
  return std::unexpected(AppError::invalid_input(
      with_name("die Vorlage „{}“ wurde nicht gefunden", "preset '{}' was not found", name)));
}

lib::Result<std::string> read_fastfetch_preset(const FastfetchRunner& runner, std::string_view name) {
  auto names = list_fastfetch_presets(runner);
  if (!names) return std::unexpected(names.error());
  // Only a name fastfetch listed goes near the file system.
  if (std::find(names->begin(), names->end(), name) == names->end())
    return std::unexpected(AppError::invalid_input(
        with_name("unbekannte Fastfetch-Vorlage „{}“", "unknown Fastfetch preset '{}'", name)));
  // A second start of fastfetch with its own time-out, reached only for a listed name.
  auto paths = run_fastfetch_text(runner, "--list-data-paths");
  if (!paths) return std::unexpected(paths.error());
  return read_preset_from(fetch_data_paths(*paths), name);
}

lib::Result<FetchImportResult> import_fastfetch_preset(std::string_view name) {
  auto text = read_fastfetch_preset(fastfetch_context().runner(), name);
  if (!text) return std::unexpected(text.error());
  return import_fetch_config(*text);
}

commands::Outcome list_fastfetch_presets_cmd(const commands::Args&) {
  auto names = list_fastfetch_presets(fastfetch_context().runner());
  if (!names) return commands::fail(std::move(names.error()));
  return commands::ok(commands::Json(*names));
}

commands::Outcome import_fastfetch_preset_cmd(const commands::Args& args) {
  auto imported = import_fastfetch_preset(args.text("name"));
  if (!imported) return commands::fail(std::move(imported.error()));
  commands::Json reply = commands::Json::object();
  reply["layout"] = design::sysinfo::to_json(imported->layout);
  reply["report"] = to_json(imported->report);
  return commands::ok(std::move(reply));
}

}  // namespace zarnwick::adapters::fastfetch
