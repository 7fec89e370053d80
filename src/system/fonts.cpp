/*
 * Collects font family names, mainly by running fc-list with different patterns and splitting its
 * comma-separated output into sorted sets. When the full query of detect_installed_fonts gives no
 * result, names are derived from font file names instead. The monospace list is the one result
 * kept between calls; a mutex guards it, and a generation counter stops a scan that overlapped a
 * clear from being stored. The remaining functions check a family name given by the caller or rank
 * it as a symbol font.
 */
#include <array>
#include "system/fonts.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "lib/unicode.hpp"
#include "system/package_names.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::system {
namespace fs = std::filesystem;

namespace {

// Compared with lower-cased names, so new entries must be lower case.
constexpr std::string_view kFontFileSuffixes[] = {".pcf", ".pcf.gz", ".bdf", ".bdf.gz", ".snf",
                                                  ".fon", ".pfb",    ".pfa", ".ttf",    ".otf"};

// One fc-list run: its output when it started, ended in time and exited with 0.
std::optional<std::string> run_fc_list(const std::string& fc_list, const std::string& pattern) {
  auto out = process::run_probe(fc_list, {pattern, "family"}, kFcListCap, {});
  if (!out || !out->success) return std::nullopt;
  return out->stdout_text;
}

// The runs at once, one output per pattern: each run loads fontconfig's whole cache.
template <std::size_t N>
std::array<std::optional<std::string>, N> run_fc_lists(const std::string& fc_list,
                                                       const std::array<const char*, N>& patterns) {
  std::array<std::optional<std::string>, N> outputs;
  // Each run writes only its own slot, so the array needs no lock. The lambda refers to locals,
  // which relies on all runs having ended when this call returns.
  process::run_side_by_side(N, [&](std::size_t i) { outputs[i] = run_fc_list(fc_list, patterns[i]); });
  return outputs;
}

// Sets drop duplicates and give sorted lists. Every name in nerd is also in fonts.
struct NameSets {
  std::set<std::string> fonts, nerd;
};

// Adds to the sets without clearing them, so the output of several queries can be united.
void add_fc_output(std::string_view output, NameSets& sets) {
  for (auto raw : text::split_lines(output)) {
    auto line = text::trim(raw);
    if (line.empty()) continue;
    for (auto part : text::split_all(line, ',')) {
      auto name = text::trim(part);
      if (!is_font_family_name(name)) continue;
      sets.fonts.emplace(name);
      if (is_nerd_font_name(name)) sets.nerd.emplace(name);
    }
  }
}

std::vector<std::string> to_list(const std::set<std::string>& s) { return {s.begin(), s.end()}; }

// Keeps the order of first and appends what it lacks: {B} with {A, B, C} gives {B, A, C}. Repeats
// within rest are not removed, so callers pass lists made from sets.
std::vector<std::string> merged(const std::vector<std::string>& first, const std::vector<std::string>& rest) {
  std::set<std::string> seen(first.begin(), first.end());
  std::vector<std::string> out = first;
  for (const auto& n : rest)
    if (!seen.contains(n)) out.push_back(n);
  return out;
}

// Guards the two variables below.
std::mutex monospace_mutex;
std::optional<MonospaceFontScan> monospace_kept;
std::uint64_t monospace_generation = 0;  // bumped by every clear

}  // namespace

bool is_font_family_name(std::string_view name) {
  auto t = text::trim(name);
  if (t.empty()) return false;
  auto lower = text::ascii_lower(t);
  for (auto suffix : kFontFileSuffixes)
    if (std::string_view(lower).ends_with(suffix)) return false;
  return true;
}

FontLists parse_fc_list_families(std::string_view output) {
  NameSets sets;
  add_fc_output(output, sets);
  return {to_list(sets.fonts), to_list(sets.nerd)};
}

void scan_font_dir(const fs::path& folder, std::set<std::string>& fonts, std::set<std::string>& nerd_fonts,
                   int depth) {
  if (depth <= 0) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code sec;
    // Does not follow links, so a linked folder is not entered and cannot cause a loop. A link to
    // a font file still counts by its own name.
    auto st = it->symlink_status(sec);
    if (!sec && fs::is_directory(st)) {
      scan_font_dir(it->path(), fonts, nerd_fonts, depth - 1);
      continue;
    }
    auto ext = it->path().extension().string();
    if (ext.empty()) continue;
    auto lower = text::ascii_lower(std::string_view(ext).substr(1));
    if (lower != "ttf" && lower != "otf" && lower != "woff2") continue;
    std::string family = it->path().stem().string();
    // The style stays part of the name: "Noto_Sans-Bold.ttf" becomes "Noto Sans Bold", so these
    // names are coarser than those from fc-list.
    for (char& c : family)
      if (c == '-' || c == '_') c = ' ';
    if (is_nerd_font_name(family)) nerd_fonts.insert(family);
    fonts.insert(family);
  }
}

std::vector<fs::path> font_folders() {
  const char* h = std::getenv("HOME");
  std::string home = h ? h : "";
  return {home + "/.local/share/fonts", home + "/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"};
}

FontLists detect_installed_fonts() {
  if (auto fc_list = process::find_executable("fc-list")) {
    // The monospace query counts only when the full one answered.
    const auto [all, mono_out] =
        run_fc_lists(*fc_list, std::array<const char*, 2>{":scalable=true", ":scalable=true:spacing=mono"});
    // Successful but empty output also counts as an answer and does not start the folder scan.
    if (all) {
      auto a = parse_fc_list_families(*all);
      FontLists mono;
      if (mono_out) mono = parse_fc_list_families(*mono_out);
      return {merged(mono.fonts, a.fonts), merged(mono.nerd_fonts, a.nerd_fonts)};
    }
  }
  std::set<std::string> fonts, nerd;
  for (const auto& folder : font_folders()) {
    std::error_code ec;
    if (fs::exists(folder, ec)) scan_font_dir(folder, fonts, nerd, 3);
  }
  return {to_list(fonts), to_list(nerd)};
}

MonospaceFontScan list_monospace_font_families() {
  std::uint64_t started;
  {
    std::lock_guard lock(monospace_mutex);
    if (monospace_kept) return *monospace_kept;
    // Remembers the generation, then releases the lock so that the slow queries block neither
    // other callers nor a clear.
    started = monospace_generation;
  }
  auto fc_list = process::find_executable("fc-list");
  if (!fc_list) return {{}, false};
  const auto outputs = run_fc_lists(
      *fc_list, std::array<const char*, 3>{":scalable=true", ":scalable=true:spacing=100", ":scalable=true:spacing=90"});
  const auto& all = outputs[0];
  // Failures are returned without being kept, so the next call tries again.
  if (!all) return {{}, false};
  NameSets mono;
  // A family is monospace if either query names it; a failed query adds nothing.
  add_fc_output(outputs[1].value_or(""), mono);
  add_fc_output(outputs[2].value_or(""), mono);
  MonospaceFontScan scan;
  scan.fc_list_available = true;
  for (const auto& family : parse_fc_list_families(*all).fonts)
    scan.families.push_back({family, is_nerd_font_name(family), mono.fonts.contains(family)});
  std::lock_guard lock(monospace_mutex);
  // If started was 0 and a clear raised the counter to 1 meanwhile, this caller still gets its
  // scan, but later calls query afresh.
  if (monospace_generation != started) return scan;       // fonts changed while the queries ran
  if (!monospace_kept) monospace_kept = std::move(scan);  // the first result stored wins
  return *monospace_kept;
}

void clear_monospace_font_cache() {
  std::lock_guard lock(monospace_mutex);
  monospace_kept.reset();
  ++monospace_generation;
}

std::optional<std::string> list_font_families(std::uint32_t codepoint) {
  auto fc_list = process::find_executable("fc-list");
  if (!fc_list) return std::nullopt;
  // The code point goes into the pattern as bare lower-case hex: 0xE0B0 gives ":charset=e0b0".
  return run_fc_list(*fc_list, fmt::format(":charset={:x}", codepoint));
}

lib::Result<void> check_font_family_length(std::string_view family) {
  bool ok = !text::trim(family).empty();
  std::size_t count = 0;
  for (std::size_t i = 0; ok && i < family.size();) {
    std::size_t at = i;
    auto cp = lib::decode_utf8_at(family, i);
    // An invalid byte counts as one character, and decoding resumes right behind it, so the loop
    // always advances.
    if (!cp) i = at + 1;
    ++count;
    if (cp && (*cp < 32 || (*cp >= 127 && *cp <= 159))) ok = false;
  }
  // The limit counts code points rather than bytes, and surrounding spaces are included: 200
  // two-byte letters pass.
  if (ok && count <= 200) return {};
  return std::unexpected(lib::AppError::invalid_input(
      lib::lang_text("die Schriftart muss 1 bis 200 Zeichen lang sein und darf keine Steuerzeichen enthalten",
                     "font family must be 1\u2013200 characters without control characters")));
}

// Beyond the length check, refuses quotes, commas, semicolons, backslashes, braces and
// parentheses.
bool is_safe_font_family(std::string_view family) {
  if (!check_font_family_length(family)) return false;
  return family.find_first_of("'\",;\\{}()") == std::string_view::npos;
}

// Exact names must be tested first, because "symbols nerd font mono" would also match the suffix
// test below and get 2 instead of 0.
int symbol_font_priority(std::string_view family) {
  auto lower = text::unicode_lower(family);
  if (lower == "symbols nerd font mono") return 0;
  if (lower == "symbols nerd font") return 1;
  if (std::string_view(lower).ends_with("nerd font mono")) return 2;
  if (lower.find("nerd font") != std::string::npos) return 3;
  return 4;
}

}  // namespace zarnwick::system
