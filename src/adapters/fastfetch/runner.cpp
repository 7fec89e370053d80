/*
 * Starts fastfetch and reads its configuration file. A context holds the configuration path and
 * the program found; the runner taken from it goes to run_fastfetch, where process failures become
 * worded errors, and run_fastfetch_text additionally demands a successful exit. On the reading
 * side, read_user_fetch_config takes the file's text and lets the record of the last apply replace
 * it with the user's own text where the record has one. Unknown folders and missing programs
 * travel as values inside the context and turn into errors when something needs them.
 */
#include "adapters/fastfetch/runner.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/paths.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "persistence/applied_state.hpp"

namespace zarnwick::adapters::fastfetch {
namespace process = system::process;
using lib::AppError;

namespace {

// Counts decoded characters, not bytes, so a multi-byte character is not cut in half: "äb" with a
// count of 1 gives both bytes of "ä". A byte that does not decode counts as one character and
// moves on by one, so the loop advances on broken input too.
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    const std::size_t before = pos;
    if (!lib::decode_utf8_at(text, pos)) pos = before + 1;
  }
  return std::string(text.substr(0, pos));
}

}  // namespace

// The length check comes first because the loop indexes both texts with one counter. Bytes outside
// A to Z stay as they are, so "Ä" and "ä" differ.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

FastfetchContext fastfetch_context() { return fastfetch_context_in(lib::user_config_dir()); }

lib::Result<Path> fastfetch_config_file(const lib::Result<Path>& config_dir) {
  if (!config_dir) return std::unexpected(config_dir.error());
  return *config_dir / "fastfetch" / "config.jsonc";
}

FastfetchContext fastfetch_context_in(const lib::Result<Path>& config_dir) {
  FastfetchContext ctx;
  ctx.config_path = fastfetch_config_file(config_dir);
  // Not finding the program leaves `executable` empty; run_fastfetch reports that when a run is
  // asked for.
  if (auto found = process::find_executable("fastfetch")) ctx.executable = Path(*found);
  return ctx;
}

lib::Result<CapturedOutput> run_fastfetch(const FastfetchRunner& runner, const std::vector<std::string>& args) {
  if (!runner.executable) return std::unexpected(AppError::capability_unsupported("fastfetch (not installed)"));
  auto run = process::run_captured(runner.executable->string(), args, {{"TERM", "xterm-256color"}},
                                   kFastfetchOutputCap, runner.timeout);
  if (run) return std::move(*run);
  // The last branch takes every failure type other than the two named ones, and each such type
  // needs a `text` member to compile.
  return std::visit(
      [&](const auto& f) -> lib::Result<CapturedOutput> {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, process::OutputTooLarge>) {
          return std::unexpected(AppError::parse_error(lib::lang_text(
              "Fastfetch hat eine unerwartet große Ausgabe erzeugt", "fastfetch produced unexpectedly large output")));
        } else if constexpr (std::is_same_v<F, process::TimedOut>) {
          // The cast cuts off fractions: 10000 ms reads "10s", 1500 ms reads "1s".
          const auto limit = fmt::format(
              "{}s", std::chrono::duration_cast<std::chrono::seconds>(runner.timeout).count());
          return std::unexpected(AppError::internal(fmt::format(
              fmt::runtime(lib::lang_text("Fastfetch ist nicht innerhalb von {} fertig geworden und wurde gestoppt",
                                          "fastfetch did not finish within {} and was stopped")),
              limit)));
        } else {
          return std::unexpected(AppError::internal(
              fmt::format(fmt::runtime(lib::lang_text("Fastfetch konnte nicht gestartet werden: {}",
                                                      "could not start fastfetch: {}")),
                          f.text)));
        }
      },
      run.error());
}

// Escapes go first, so they neither use up the 200 characters nor shield blanks at the ends from
// the trim. first_chars returns its own string, so the result does not depend on the temporaries.
std::string fetch_error_excerpt(std::string_view stderr_text) {
  return first_chars(lib::trim_unicode(strip_ansi_escapes(stderr_text)), 200);
}

lib::Result<std::string> run_fastfetch_text(const FastfetchRunner& runner, std::string_view arg) {
  auto out = run_fastfetch(runner, {std::string(arg)});
  if (!out) return std::unexpected(out.error());
  if (out->success) return std::move(out->stdout_text);
  return std::unexpected(
      AppError::internal(fmt::format("fastfetch {} failed: {}", arg, fetch_error_excerpt(out->stderr_text))));
}

lib::Result<std::optional<std::string>> read_fetch_config_optional(const Path& path) {
  return read_capped_config_text(path, kFetchConfigCap, "config.jsonc ist größer als 512 KiB",
                                 "config.jsonc is larger than 512 KiB");
}

lib::Result<std::optional<std::string>> read_fetch_config(const FastfetchContext& context) {
  if (!context.config_path) return std::unexpected(context.config_path.error());
  return read_fetch_config_optional(*context.config_path);
}

// Without a usable record, or with one that yields no text for this target, the answer is
// `existing`, so this lookup has no error of its own.
std::optional<std::string> user_fetch_text_at(const Path& target, const std::optional<std::string>& existing) {
  if (const auto record = persistence::load_applied_state_or_empty())
    if (auto kept = persistence::user_text_under(*record, target, existing)) return std::move(*kept);
  return existing;
}

// The record is asked about the link's target, not the link. When the target can't be resolved,
// the file's text is used as read.
std::optional<std::string> user_fetch_text(const Path& path, const std::optional<std::string>& existing) {
  auto target = resolve_link_target(path);
  if (!target) return existing;
  return user_fetch_text_at(*target, existing);
}

lib::Result<std::optional<std::string>> read_user_fetch_config(const FastfetchContext& context) {
  auto text = read_fetch_config(context);
  if (!text) return text;
  // config_path may be dereferenced here: read_fetch_config has already returned its error if it
  // held one.
  return user_fetch_text(*context.config_path, *text);
}

// Only the wanted name is trimmed, not the list entries. A blank name matches nothing, and the
// first match wins if two entries differ only in case.
std::optional<std::string> find_logo_ignoring_case(const std::vector<std::string>& logos, std::string_view name) {
  const std::string_view wanted = lib::trim_unicode(name);
  if (wanted.empty()) return std::nullopt;
  for (const auto& logo : logos)
    if (equals_ignoring_ascii_case(logo, wanted)) return logo;
  return std::nullopt;
}

}  // namespace zarnwick::adapters::fastfetch
