#include "apply/write_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "adapters/fastfetch/test_run.hpp"
#include "adapters/paths.hpp"
#include "adapters/starship/run.hpp"
#include "apply/scope.hpp"
#include "design/validation/issue.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "persistence/saved_state.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::apply {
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

std::optional<std::string> syntax_kind(const fs::path& p) {
  const std::string ext = p.extension().string();
  if (ext == ".json" || ext == ".jsonc" || ext == ".toml") return ext.substr(1);
  return std::nullopt;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool same_plan(const PlannedComponent& a, const PlannedComponent& b) {
  if (a.component != b.component || a.files.size() != b.files.size() || !(a.reload == b.reload)) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].target != b.files[i].target || !(a.files[i].desired == b.files[i].desired)) return false;
  return true;
}

}  // namespace

std::optional<std::string> check_text_syntax(std::string_view kind, std::string_view bytes) {
  if (!lib::is_valid_utf8(bytes)) {
    std::size_t pos = 0;
    while (pos < bytes.size() && lib::decode_utf8_at(bytes, pos)) {
    }
    return dv::localized("kein UTF-8: {}", "not UTF-8: {}", fmt::format("invalid utf-8 sequence from index {}", pos));
  }
  const std::string_view text = without_bom(bytes);
  if (kind == "toml") {
    auto doc = platform::toml::Document::parse(text);
    if (doc) return std::nullopt;
    const std::string line = first_line(doc.error().text());
    return line.empty() ? lib::lang_text("Syntaxfehler", "syntax error") : line;
  }
  auto doc = platform::jsonc::parse(text);
  if (doc) return std::nullopt;
  return jsonc_message(doc.error().text());
}

lib::Result<void> check_planned_syntax(const std::vector<lib::SavedPath>& resolved) {
  for (const auto& saved : resolved) {
    const auto* reg = std::get_if<lib::SavedRegular>(&saved.state);
    const auto kind = syntax_kind(saved.path);
    if (!reg || !kind) continue;
    auto content = persistence::decode_saved_hex(reg->content_hex);
    if (!content) {
      return lib::Unexpected(AppError::internal(
          fmt::format("desired content of {}: {}", lib::path_to_lossy_text(saved.path), content.error().text())));
    }
    const auto message = check_text_syntax(*kind, *content);
    if (!message) continue;
    auto on_disk = lib::read_config_file_capped(saved.path, lib::kManagedFileCap);
    const bool invalid_before = on_disk && check_text_syntax(*kind, *on_disk).has_value();
    const std::string path = lib::path_to_lossy_text(saved.path);
    if (invalid_before) {
      return lib::Unexpected(AppError::validation_failed(dv::localized(
          "{} ist schon vor dieser Änderung kein gültiges {} ({}); bitte zuerst berichtigen oder verschieben – es wurde "
          "nichts geschrieben",
          "{} is not valid {} even before this change ({}); fix or move it first — nothing was written", path,
          upper(*kind), *message)));
    }
    return lib::Unexpected(AppError::validation_failed(
        dv::localized("diese Änderung würde {} zu ungültigem {} machen ({}); es wurde nichts geschrieben",
                      "this change would leave {} invalid {} ({}); nothing was written", path, upper(*kind), *message)));
  }
  return {};
}

lib::Result<void> compare_plans(const std::vector<PlannedComponent>& a, const std::vector<PlannedComponent>& b) {
  const bool equal = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_plan);
  if (equal) return {};
  return lib::Unexpected(AppError::validation_failed(
      "files changed while Zarnwick was preparing the change; nothing was written. Please apply again."));
}

std::vector<std::string> collect_target_path_texts(const std::vector<PlannedComponent>& components) {
  std::vector<std::string> out;
  const auto add = [&](const fs::path& p) {
    std::string text = lib::path_to_lossy_text(p);
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  };
  for (const auto& c : components)
    for (const auto& f : c.files) {
      add(f.target);
      if (const auto* include = std::get_if<adapters::managed::IncludeManaged>(&f.desired)) add(include->managed_file);
    }
  return out;
}

std::optional<std::string> verify_written_file(const fs::path& path) {
  const std::string shown = lib::path_to_lossy_text(path);
  if (path.filename() == "zarnwick-fetch") {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return std::nullopt;
      return dv::localized("{}: nicht lesbar ({})", "{}: cannot be read ({})", shown,
                           lib::describe_app_error(AppError::from_errno(errno)));
    }
    if (st.st_size == 0) return dv::localized("{}: Datei ist leer", "{}: file is empty", shown);
    if ((st.st_mode & 0111) == 0) return fmt::format("{}: nicht ausführbar", shown);
    return std::nullopt;
  }
  const auto kind = syntax_kind(path);
  if (!kind) return std::nullopt;
  auto bytes = lib::read_config_file_capped(path, lib::kManagedFileCap);
  if (!bytes) {
    return dv::localized("{}: nicht lesbar ({})", "{}: cannot be read ({})", shown, lib::describe_app_error(bytes.error()));
  }
  if (!lib::is_valid_utf8(*bytes)) return dv::localized("{}: kein gültiger UTF-8-Text", "{}: not valid UTF-8 text", shown);
  const std::string_view text = without_bom(*bytes);
  if (*kind == "toml") {
    auto doc = platform::toml::Document::parse(text);
    if (!doc) return fmt::format("{}: TOML-Fehler: {}", shown, doc.error().text());
    if (path.filename() != "starship.toml") return std::nullopt;
    const auto context = adapters::starship_config_path();
    if (!context.executable) return std::nullopt;
    auto complaints = adapters::starship::test_run_starship(adapters::starship::StarshipProgram::of(context), text);
    if (!complaints) {
      return fmt::format("{}: Starship-Prüfung fehlgeschlagen: {}", shown, lib::describe_app_error(complaints.error()));
    }
    for (const auto& line : *complaints)
      if (line.find("[ERROR]") != std::string::npos || line.find("Unable to parse") != std::string::npos)
        return dv::localized("{}: Starship meldet Fehler: {}", "{}: Starship reports an error: {}", shown, line);
    return std::nullopt;
  }
  auto root = adapters::fastfetch::parse_fetch_config_root(text);
  if (!root) return fmt::format("{}: {}", shown, lib::describe_app_error(root.error()));
  if (path.filename() != "config.jsonc" && path.filename() != "fastfetch.jsonc") return std::nullopt;
  const auto context = adapters::fastfetch::fastfetch_context();
  if (!context.executable) return std::nullopt;
  auto problems = adapters::fastfetch::test_run_fetch_config(context.runner(), text);
  if (!problems) {
    return fmt::format("{}: Fastfetch-Prüfung fehlgeschlagen: {}", shown, lib::describe_app_error(problems.error()));
  }
  for (const auto& line : *problems)
    if (line.find("Error:") != std::string::npos || line.find("failed") != std::string::npos)
      return dv::localized("{}: Fastfetch meldet Fehler: {}", "{}: Fastfetch reports an error: {}", shown, line);
  return std::nullopt;
}

}  // namespace zarnwick::apply
