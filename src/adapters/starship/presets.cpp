/*
 * Asks the starship program for its presets and turns a chosen one into a JSON reply. The two
 * command handlers at the end build a StarshipProgram from the current context, call the function
 * that does the work, and wrap its value or error in an Outcome. An import checks the form of the
 * name, looks it up in a fresh listing, then runs starship again for the preset's text, which
 * import_starship_toml reads. No state is kept between calls.
 */
#include "adapters/starship/presets.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "adapters/starship/import.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::starship {
using lib::AppError;
using lib::lang_text;
using platform::json::Json;

namespace {

// Trimmed, then cut to its first 200 characters.
std::string error_excerpt(std::string_view text) {
  const std::string_view trimmed = lib::trim_unicode(text);
  std::size_t pos = 0, count = 0;
  // The limit counts decoded characters, not bytes, so the cut never lands inside a multi-byte
  // character: 200 two-byte letters keep 400 bytes.
  while (pos < trimmed.size() && count < 200) {
    lib::decode_utf8_at(trimmed, pos);
    ++count;
  }
  return std::string(trimmed.substr(0, pos));
}

lib::Result<system::process::CapturedOutput> run_with_own_cache(const StarshipProgram& program,
                                                                const std::vector<std::string>& args) {
  // The folder object must outlive the run, because starship is given its path as the cache.
  auto folder = TempFolder::create("zarnwick-starship-preset");
  if (!folder) return std::unexpected(folder.error());
  return run_starship(program, args, std::nullopt, folder->path());
}

}  // namespace

bool is_valid_preset_name(std::string_view name) {
  // The empty test must come first, since front() needs at least one character. A leading "-" is
  // refused because starship would read such an argument as an option.
  if (name.empty() || name.size() > 64 || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

lib::Result<std::vector<std::string>> list_starship_presets(const StarshipProgram& program) {
  auto run = run_with_own_cache(program, {"preset", "--list"});
  if (!run) return std::unexpected(run.error());
  if (!run->success)
    return std::unexpected(AppError::internal(
        fmt::format("starship preset --list failed: {}", error_excerpt(run->stderr_text))));
  std::vector<std::string> names;
  std::string_view rest = run->stdout_text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = lib::trim_unicode(rest.substr(0, end));
    // On a last line without a newline, end is npos, and npos + 1 wraps to 0, which would leave
    // rest unchanged and loop forever. For "a\nb" the rounds give "a", then "b", then an empty
    // rest.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    // One odd line fails the whole listing, so a returned list holds only names that pass
    // is_valid_preset_name.
    if (!is_valid_preset_name(line))
      return std::unexpected(
          AppError::parse_error(lang_text("Starship hat einen unerwarteten Vorlagennamen geliefert",
                                          "starship returned an unexpected preset name")));
    names.emplace_back(line);
  }
  return names;
}

lib::Result<Json> import_starship_preset(const StarshipProgram& program, std::string_view name) {
  const auto unknown = [&] {
    return AppError::invalid_input(fmt::format(
        fmt::runtime(lang_text("unbekannte Starship-Vorlage „{}“", "unknown Starship preset '{}'")), name));
  };
  // Checked before starship is started, so a malformed name costs no process and gets the same
  // error as an unlisted one.
  if (!is_valid_preset_name(name)) return std::unexpected(unknown());
  auto names = list_starship_presets(program);
  if (!names) return std::unexpected(names.error());
  if (std::find(names->begin(), names->end(), name) == names->end()) return std::unexpected(unknown());

  auto run = run_with_own_cache(program, {"preset", std::string(name)});
  if (!run) return std::unexpected(run.error());
  if (!run->success)
    return std::unexpected(AppError::internal(fmt::format(
        fmt::runtime(lang_text("Starship-Vorlage {} fehlgeschlagen: {}", "starship preset {} failed: {}")),
        name, error_excerpt(run->stderr_text))));
  auto imported = import_starship_toml(run->stdout_text);
  if (!imported) return std::unexpected(imported.error());
  Json reply = Json::object();
  reply["layout"] = design::model::to_json(imported->layout);
  // Null tells a preset that sets no add_newline apart from one that sets it to false.
  reply["add_newline"] = imported->add_newline ? Json(*imported->add_newline) : Json(nullptr);
  reply["report"] = to_json(imported->report);
  return reply;
}

commands::Outcome list_starship_presets_cmd(const commands::Args&) {
  auto names = list_starship_presets(StarshipProgram::of(starship_config_path()));
  if (!names) return commands::fail(std::move(names.error()));
  return commands::ok(Json(*names));
}

commands::Outcome import_starship_preset_cmd(const commands::Args& args) {
  auto reply = import_starship_preset(StarshipProgram::of(starship_config_path()), args.text("name"));
  if (!reply) return commands::fail(std::move(reply.error()));
  return commands::ok(std::move(*reply));
}

}  // namespace zarnwick::adapters::starship
