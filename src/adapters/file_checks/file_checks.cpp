/*
 * Checks configuration text for syntax, either from memory or from a file that was just written.
 * Both ways first require valid UTF-8, then drop a byte order mark and hand the rest to the TOML
 * or JSONC parser. For the main files of starship and fastfetch the file check goes on to a test
 * run of the tool, but only when its executable is found. An empty result means there is no
 * complaint; otherwise the string is the message to show.
 */
#include "adapters/file_checks/file_checks.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "adapters/fastfetch/test_run.hpp"
#include "adapters/paths.hpp"
#include "adapters/starship/run.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::file_checks {
namespace {

namespace fs = std::filesystem;
namespace dv = design::validation;
using lib::AppError;

std::string_view without_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// "line L, column C: what" into "what on line L column C".
std::string jsonc_message(const std::string& text) {
  unsigned line = 0, column = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "line %u, column %u: %n", &line, &column, &used) == 2 && used > 0)
    return fmt::format("{} on line {} column {}", text.substr(static_cast<std::size_t>(used)), line, column);
  return text;
}

}  // namespace

std::optional<std::string> syntax_kind(const fs::path& p) {
  // The comparison is case-sensitive, and a name such as ".json" has no extension for
  // std::filesystem, so both "A.JSON" and ".json" give nothing.
  const std::string ext = p.extension().string();
  if (ext == ".json" || ext == ".jsonc" || ext == ".toml") return ext.substr(1);
  return std::nullopt;
}

std::optional<std::string> check_text_syntax(std::string_view kind, std::string_view bytes) {
  if (!lib::is_valid_utf8(bytes)) {
    // The validity check only says yes or no; decoding again from the start finds the position. It
    // counts bytes of the input, including a byte order mark.
    std::size_t pos = 0;
    while (pos < bytes.size() && lib::decode_utf8_at(bytes, pos)) {
    }
    return dv::localized("kein UTF-8: {}", "not UTF-8: {}", fmt::format("invalid utf-8 sequence from index {}", pos));
  }
  const std::string_view text = without_bom(bytes);
  if (kind == "toml") {
    auto doc = platform::toml::Document::parse(text);
    if (doc) return std::nullopt;
    // The parser's text may run over several lines, but callers are promised one. If the first
    // line is empty, a general message stands in, so that a failure never yields an empty string.
    const std::string line = first_line(doc.error().text());
    return line.empty() ? lib::lang_text("Syntaxfehler", "syntax error") : line;
  }
  // Every kind other than "toml" lands here, so "json" and "jsonc" are read by the same parser.
  auto doc = platform::jsonc::parse(text);
  if (doc) return std::nullopt;
  return jsonc_message(doc.error().text());
}

std::optional<std::string> verify_written_file(const fs::path& path) {
  const std::string shown = lib::path_to_lossy_text(path);
  if (path.filename() == "zarnwick-fetch") {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // A starter that does not exist is no complaint; any other failure of stat is.
      if (errno == ENOENT) return std::nullopt;
      return dv::localized("{}: nicht lesbar ({})", "{}: cannot be read ({})", shown,
                           lib::describe_app_error(AppError::from_errno(errno)));
    }
    if (st.st_size == 0) return dv::localized("{}: Datei ist leer", "{}: file is empty", shown);
    // One execute bit of owner, group or others is enough: 0700 passes, 0644 does not.
    if ((st.st_mode & 0111) == 0) return fmt::format("{}: nicht ausführbar", shown);
    return std::nullopt;
  }
  const auto kind = syntax_kind(path);
  if (!kind) return std::nullopt;
  auto bytes = lib::read_file_shared(path, lib::kManagedFileCap);
  if (!bytes) {
    return dv::localized("{}: nicht lesbar ({})", "{}: cannot be read ({})", shown, lib::describe_app_error(bytes.error()));
  }
  if (!lib::is_valid_utf8(**bytes)) return dv::localized("{}: kein gültiger UTF-8-Text", "{}: not valid UTF-8 text", shown);
  // text is a view into the buffer that bytes holds, so bytes must stay alive until the last use
  // below, test runs included.
  const std::string_view text = without_bom(**bytes);
  if (*kind == "toml") {
    auto doc = platform::toml::Document::parse(text);
    if (!doc) return fmt::format("{}: TOML-Fehler: {}", shown, doc.error().text());
    if (path.filename() != "starship.toml") return std::nullopt;
    const auto context = starship_config_path();
    // Without an installed starship the successful parse is the whole check.
    if (!context.executable) return std::nullopt;
    auto complaints = starship::test_run_starship(starship::StarshipProgram::of(context), text);
    if (!complaints) {
      return fmt::format("{}: Starship-Prüfung fehlgeschlagen: {}", shown, lib::describe_app_error(complaints.error()));
    }
    // Only lines with one of these two marks fail the file; other output of the run is let
    // through.
    for (const auto& line : *complaints)
      if (line.find("[ERROR]") != std::string::npos || line.find("Unable to parse") != std::string::npos)
        return dv::localized("{}: Starship meldet Fehler: {}", "{}: Starship reports an error: {}", shown, line);
    return std::nullopt;
  }
  auto root = fastfetch::parse_fetch_config_root(text);
  if (!root) return fmt::format("{}: {}", shown, lib::describe_app_error(root.error()));
  if (path.filename() != "config.jsonc" && path.filename() != "fastfetch.jsonc") return std::nullopt;
  const auto context = fastfetch::fastfetch_context();
  if (!context.executable) return std::nullopt;
  auto problems = fastfetch::test_run_fetch_config(context.runner(), text);
  if (!problems) {
    return fmt::format("{}: Fastfetch-Prüfung fehlgeschlagen: {}", shown, lib::describe_app_error(problems.error()));
  }
  // The test run also lists settings fastfetch does not know. Such a line fails the file only if
  // it contains one of these two words.
  for (const auto& line : *problems)
    if (line.find("Error:") != std::string::npos || line.find("failed") != std::string::npos)
      return dv::localized("{}: Fastfetch meldet Fehler: {}", "{}: Fastfetch reports an error: {}", shown, line);
  return std::nullopt;
}

}  // namespace zarnwick::adapters::file_checks
