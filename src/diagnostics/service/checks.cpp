/*
 * Gathers the data of a health report and turns it into entries whose texts are German or English.
 * run_diagnostic_checks scans the system, hands that snapshot to the steps for the machine, the
 * components and the capabilities, and takes the config targets and the managed layer entries from
 * the adapters' strategies. Outside changes are found by comparing the files saved in a baseline
 * with what is on disk now. A failed read or parse becomes a status, a flag or a text in its entry
 * and does not stop the collection. collect_warnings has to run after the other steps, because it
 * reads their entries, and its result alone decides overall_healthy.
 */
#include "diagnostics/service/checks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "adapters/managed/managed_block.hpp"
#include "backup/original_state.hpp"
#include "backup/preview.hpp"
#include "backup/snapshots.hpp"
#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "lib/uuid.hpp"
#include "lib/version.hpp"
#include "logging/sanitize.hpp"
#include "persistence/snapshot.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "platform/toml/toml.hpp"
#include "system/fonts.hpp"
#include "system/glyphs.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"

namespace zarnwick::diagnostics::service {
namespace fs = std::filesystem;
namespace proc = system::process;
using adapters::DedicatedFile;
using adapters::IncludeDirective;
using adapters::ManagedBlockTarget;
using adapters::ManagedStrategy;
using adapters::StructuredMerge;
using lib::lang_text;

namespace {

// Shared by the shell and the fish probe, so both run under the same limit.
constexpr std::size_t kProbeOutputCap = 65536;

// The language is picked at run time, so the format string cannot be checked while compiling. Both
// texts must fit the same arguments: a placeholder without one throws fmt::format_error when the
// text is built.
template <class... Args>
std::string text_of(std::string_view german, std::string_view english, Args&&... args) {
  return fmt::format(fmt::runtime(lang_text(german, english)), std::forward<Args>(args)...);
}

// The one path of a strategy, or the main file of an include.
const fs::path& main_path(const ManagedStrategy& s) {
  // The result refers into the strategy and is valid only while that lives. The lambda's explicit
  // reference return type matters: with a deduced type it would return a copy, and the caller
  // would get a dangling reference.
  return std::visit(
      [](const auto& v) -> const fs::path& {
        using T = std::decay_t<decltype(v)>;
        // An include has two files, so it needs its own branch. Every other alternative is read
        // through its path member, and a new strategy type without one stops the build here.
        if constexpr (std::is_same_v<T, IncludeDirective>) return v.main_config;
        else return v.path;
      },
      s);
}

// stat follows symbolic links, so a link whose target is gone counts as absent, and so does a path
// that stat cannot reach for another reason.
bool path_exists(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Compares component by component without touching the disk: /a//b equals /a/b, but two different
// links to one file stay different.
bool same_path(const fs::path& a, const fs::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Judges by the file name alone, never by the content. A name that gets no kind is dropped by
// config_targets and so has no validity entry.
std::optional<SyntaxKind> syntax_kind_of(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty()) return std::nullopt;
  const std::string lower = system::text::ascii_lower(name.native());
  const auto dot = lower.rfind('.');
  // A dot at position 0 marks a hidden file, not an extension: kitty.conf gives conf, while
  // .bashrc gives an empty extension and falls through to the rc rule below.
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : lower.substr(dot + 1);
  if (ext == "toml") return SyntaxKind::Toml;
  if (ext == "json" || ext == "jsonc") return SyntaxKind::Jsonc;
  if (ext == "conf") return SyntaxKind::Directives;
  if (ext == "fish") return SyntaxKind::Fish;
  if (lower.size() > 1 && lower.starts_with('.') && lower.ends_with("rc")) return SyntaxKind::ShellStartFile;
  return std::nullopt;
}

// A finished run that failed: the trimmed standard error through describe_syntax_error, or the
// fallback text.
std::optional<std::string> probe_failure(const std::optional<proc::ProbeOutput>& run, std::string_view kind,
                                         std::string_view german, std::string_view english) {
  // Only a run that finished and failed is evidence against the file; without a result the file is
  // not blamed.
  if (!run || run->success) return std::nullopt;
  const std::string_view err = lib::trim_unicode(run->stderr_text);
  if (!err.empty()) return logging::describe_syntax_error(kind, err);
  // A failed run that printed nothing still needs a text, because check_config_target reads an
  // empty optional as valid syntax.
  return lang_text(german, english);
}

// bash -n for bash's start files and zsh -n for zsh's: zsh accepts what bash refuses (glob
// qualifiers), so one shell cannot judge the other's file. A missing shell, a run that does
// not start or one that times out passes.
std::optional<std::string> shell_syntax_error(const fs::path& path) {
  // A test on the end of the name: .zshrc goes to zsh, and anything else that reaches this point,
  // such as .bashrc, goes to bash.
  const bool zsh = path.filename().native().ends_with("zshrc");
  auto shell = proc::find_executable(zsh ? "zsh" : "bash");
  if (!shell) return std::nullopt;
  // The -n flag makes the shell parse the file without running its commands. Without it, a mere
  // check would execute the user's start file.
  auto run = proc::run_probe(*shell, {"-n", lib::path_to_lossy_text(path)}, kProbeOutputCap, {});
  return probe_failure(run, "Shell", "Shell-Syntaxprüfung fehlgeschlagen", "Shell syntax check failed");
}

// fish --no-execute decides when it ran; the balance scan only stands in when fish is missing
// or gave no result (a one-line "function f; ...; end" is valid fish but unbalanced per line).
std::optional<std::string> fish_syntax_error(const fs::path& path, std::string_view text) {
  if (auto fish = proc::find_executable("fish")) {
    // As with the shells, --no-execute keeps this to parsing, so that none of the file's commands
    // run.
    auto run = proc::run_probe(*fish, {"--no-execute", lib::path_to_lossy_text(path)}, kProbeOutputCap, {});
    if (run) {
      return probe_failure(run, "Fish", "Fish-Syntaxprüfung fehlgeschlagen", "Fish syntax check failed");
    }
  }
  return fish_balance_error(text);
}

std::optional<std::string> syntax_error_of(const ConfigTarget& target, std::string_view text) {
  switch (target.kind) {
    case SyntaxKind::Toml: {
      auto parsed = platform::toml::Document::parse(text);
      if (parsed) return std::nullopt;
      return logging::describe_syntax_error(lang_text("Ungültiges TOML", "Invalid TOML"), parsed.error().text());
    }
    case SyntaxKind::Jsonc: {
      auto parsed = platform::jsonc::parse_value(text);
      if (parsed) return std::nullopt;
      return logging::describe_syntax_error(lang_text("Ungültiges JSONC", "Invalid JSONC"), parsed.error().text());
    }
    case SyntaxKind::Directives:
      if (auto line = find_invalid_directive(text))
        return text_of("Ungültige Kitty-Anweisung in Zeile {}", "Invalid kitty directive at line {}", *line);
      return std::nullopt;
    case SyntaxKind::Fish:
      return fish_syntax_error(target.path, text);
    case SyntaxKind::ShellStartFile:
      return shell_syntax_error(target.path);
  }
  // Each named kind returns above, so this is reached only by a value outside the enumeration.
  return std::nullopt;
}

// The group number is the index into the table, so the order of the names must follow the
// numbering of the groups: 2 gives Cursor. Numbers past the table, such as 9, fall back to Other.
std::string category_name(std::uint8_t group) {
  static constexpr std::string_view kNames[] = {"Appearance", "WindowEffects", "Cursor", "Prompt",
                                                "Sysinfo",    "Tools",         "Other"};
  return std::string(group < std::size(kNames) ? kNames[group] : kNames[6]);
}

// Chosen by the preprocessor, so it names the architecture the program was built for and asks
// nothing of the running kernel.
std::string_view kernel_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv)
  return "riscv64";
#else
  return "unknown";
#endif
}

std::uint64_t line_count(std::string_view text) {
  if (text.empty()) return 0;
  std::uint64_t n = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  // A last line without a newline counts too: "a\nb" has one newline and gives 2, and "a\nb\n" has
  // two and also gives 2.
  return text.back() == '\n' ? n : n + 1;
}

// A folder only counts when it is absolute: a relative one would be read below the working folder.
std::optional<fs::path> absolute_folder(const lib::Result<fs::path>& dir) {
  // A failed lookup and a relative folder look the same to the caller: choose_baseline then turns
  // to the original state, and original_state_baseline gives no baseline.
  if (!dir || dir->native().empty() || dir->native()[0] != '/') return std::nullopt;
  return *dir;
}

}  // namespace

// These names do not go through lang_text, so they stay the same in both languages, unlike the
// details beside them.
std::string_view status_name(ManagedLayerStatus s) {
  switch (s) {
    case ManagedLayerStatus::active: return "active";
    case ManagedLayerStatus::not_configured: return "not_configured";
    case ManagedLayerStatus::corrupted: return "corrupted";
    case ManagedLayerStatus::missing_target: return "missing_target";
  }
  // Reached only by a value outside the enumeration, since each named status returns above.
  return "not_configured";
}

std::string_view status_name(ExternalChangeStatus s) {
  switch (s) {
    case ExternalChangeStatus::in_sync: return "in_sync";
    case ExternalChangeStatus::drift_detected: return "drift_detected";
    case ExternalChangeStatus::no_baseline: return "no_baseline";
  }
  return "no_baseline";
}

std::string file_display_name(const fs::path& path) {
  const fs::path name = path.filename();
  // A name that is not valid UTF-8 is replaced as well, which keeps the texts built from it valid.
  // A path such as / has no final component and also gives "file".
  if (name.empty() || !lib::is_valid_utf8(name.native())) return "file";
  return name.native();
}

std::expected<std::string, std::string> read_file_for_report(const fs::path& path) {
  auto text = lib::read_text_file(path);
  if (text) return std::move(*text);
  // Redaction runs over the finished message, so the reader's own error text passes through it
  // too, not just the part written here.
  return std::unexpected(logging::redact_personal_data(text_of("{} ist nicht lesbar: {}", "{} is not readable: {}",
                                                      file_display_name(path), text.error().text())));
}

bool is_path_writable(const fs::path& path) {
  // c_str() ends at the first NUL, so without this test a path containing one would be checked as
  // a different, shorter path.
  if (path.native().find('\0') != std::string::npos) return false;
  fs::path p = path;
  while (!p.empty()) {
    struct stat st {};
    // The first path that exists decides, whatever lies above it. If /home/u/.config exists but
    // its kitty folder does not, a target of /home/u/.config/kitty/kitty.conf is judged by whether
    // .config can be written to.
    if (::stat(p.c_str(), &st) == 0) return ::access(p.c_str(), W_OK) == 0;
    fs::path parent = p.parent_path();
    // The parent of / is / itself, so the walk would never end without this break. A relative path
    // instead shrinks to an empty one and ends the loop.
    if (parent == p) break;
    p = std::move(parent);
  }
  return false;
}

// The target is passed apart from the strategy because an include reports its managed file here,
// not the main file that main_path would give.
ManagedLayerEntry make_managed_layer_entry(std::string component, const ManagedStrategy& strategy,
                                           const fs::path& target, ManagedLayerStatus status, std::string details) {
  return ManagedLayerEntry{std::move(component), std::string(adapters::integration_target_name(strategy)),
                           logging::tilde_path(target), status, std::move(details)};
}

DiagnosticOsInfo os_info_from(const system::SystemInfo& snapshot) {
  DiagnosticOsInfo os;
  if (const auto& d = snapshot.distribution) {
    os.name = d->name;
    os.pretty_name = d->pretty_name;
    os.version_id = d->version_id;
    os.family = std::string(system::enum_name(d->family));
  } else {
    // Without a detected distribution the names get fixed fallbacks, and version_id stays empty.
    os.name = "Unknown";
    os.pretty_name = "Linux";
    os.family = "Unknown";
  }
  using DeKind = system::DesktopEnvironment::Kind;
  // No desktop at all and one detected as Unknown are reported alike. This test has to come first,
  // as the branches below dereference the optional.
  if (!snapshot.desktop_environment || snapshot.desktop_environment->kind == DeKind::Unknown) {
    os.desktop_environment = "Unknown";
  } else if (snapshot.desktop_environment->kind == DeKind::Other) {
    // An Other desktop carries its own text instead of a fixed enumeration name, so that text goes
    // through desktop_name_text first. The compositor below is handled the same way.
    os.desktop_environment = logging::desktop_name_text(snapshot.desktop_environment->other);
  } else {
    os.desktop_environment = std::string(system::enum_name(snapshot.desktop_environment->kind));
  }
  os.session_type = std::string(system::enum_name(snapshot.session_type));
  // A missing compositor leaves the field empty, while a missing desktop or package manager is
  // written as "Unknown".
  if (snapshot.compositor) {
    const auto& c = snapshot.compositor->name;
    os.compositor =
        c.kind == system::CompositorKind::Kind::Other ? logging::desktop_name_text(c.other) : std::string(system::enum_name(c.kind));
  }
  // Two levels can be empty: no package manager information at all, or information without a
  // primary one. Both end as "Unknown".
  if (snapshot.package_manager && snapshot.package_manager->primary)
    os.package_manager = std::string(system::enum_name(*snapshot.package_manager->primary));
  else
    os.package_manager = "Unknown";
  os.kernel_arch = std::string(kernel_arch());
  return os;
}

ComponentLists components_from(const system::SystemInfo& snapshot, const StrategyList& strategies) {
  // Fills in what the three kinds share and leaves is_active at false, because each loop below
  // decides that by a rule of its own.
  const auto convert = [&](const system::DetectedComponent& c, std::string_view kind) {
    DiagnosticComponent out;
    out.id = c.id;
    out.name = c.name;
    out.kind = std::string(kind);
    out.installed = c.available;
    out.version = c.version;
    if (c.path) out.path = logging::tilde_path(fs::path(*c.path));
    // The first strategy with the component's id wins. Without a match managed_strategy stays
    // empty, which marks a component that no strategy covers.
    for (const auto& [id, strategy] : strategies) {
      if (id == c.id) {
        out.managed_strategy = std::string(adapters::integration_target_name(strategy));
        break;
      }
    }
    return out;
  };
  ComponentLists lists;
  std::optional<std::string> active_terminal;
  if (snapshot.active_terminal) {
    active_terminal = snapshot.active_terminal->id;
  } else {
    // With no active terminal detected, the first available one in list order stands in. If none
    // is available either, active_terminal stays empty and no terminal is marked active.
    for (const auto& t : snapshot.terminals)
      if (t.available) {
        active_terminal = t.id;
        break;
      }
  }
  for (const auto& t : snapshot.terminals) {
    auto c = convert(t, "terminal");
    c.is_active = active_terminal && *active_terminal == t.id;
    lists.terminals.push_back(std::move(c));
  }
  for (const auto& s : snapshot.shells) {
    auto c = convert(s, "shell");
    // Shells have no such fallback: without a detected active shell, none is marked.
    c.is_active = snapshot.active_shell && snapshot.active_shell->id == s.id;
    lists.shells.push_back(std::move(c));
  }
  for (const auto& p : snapshot.optional_programs) {
    auto c = convert(p, "tool");
    // Programs have no notion of a current one, so being installed counts as being active.
    c.is_active = c.installed;
    lists.optional_programs.push_back(std::move(c));
  }
  return lists;
}

std::vector<ConfigTarget> config_targets(const StrategyList& strategies) {
  std::vector<ConfigTarget> out;
  const auto add = [&](const std::string& label, const fs::path& path) {
    if (auto kind = syntax_kind_of(path)) out.push_back(ConfigTarget{label, path, *kind});
  };
  for (const auto& [id, strategy] : strategies) {
    add(id, main_path(strategy));
    // An include brings two files to check. The comparison keeps one file from being listed twice
    // when both paths are the same, and the suffix tells the entries apart: kitty and
    // kitty-managed.
    if (const auto* inc = std::get_if<IncludeDirective>(&strategy); inc && !same_path(inc->managed_file, inc->main_config))
      add(id + "-managed", inc->managed_file);
  }
  return out;
}

ConfigValidityEntry check_config_target(const ConfigTarget& target) {
  ConfigValidityEntry e;
  e.component = target.component;
  e.path = logging::tilde_path(target.path);
  // Set before the existence test, so a missing file also gets an answer, namely whether its
  // nearest existing folder can be written to.
  e.writable = is_path_writable(target.path);
  if (!path_exists(target.path)) {
    // A missing file has nothing to get wrong, so it counts as valid; exists and readable stay
    // false.
    e.valid_syntax = true;
    return e;
  }
  e.exists = true;
  // Changes the entry through the captured reference and returns a copy of it. exists is already
  // true by then, so the caller sees a file that is there but cannot be read.
  const auto read_failed = [&](std::string error, std::optional<std::uint64_t> size) {
    e.readable = false;
    e.valid_syntax = false;
    e.file_size_bytes = size;
    e.syntax_error = logging::redact_personal_data(text_of("Lesefehler: {}", "Read error: {}", error));
    return e;
  };
  // The file may vanish between path_exists and this call, so a failing stat is handled again; no
  // size is known in that case.
  struct stat st {};
  if (::stat(target.path.c_str(), &st) != 0)
    return read_failed(lang_text("keine normale Datei", "not a regular file"), std::nullopt);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Stops folders, pipes and devices before the read below, since opening a pipe can block until a
  // writer appears.
  if (!S_ISREG(st.st_mode)) return read_failed(lang_text("keine normale Datei", "not a regular file"), size);
  // Asking for one byte more than the limit shows whether the file is too large without loading
  // all of it: 1048577 bytes returned means over the limit, while a file of exactly 1048576 bytes
  // is still checked.
  auto bytes = lib::read_file_head(target.path, kSyntaxInspectionLimit + 1, true);
  if (!bytes) return read_failed(bytes.error().text(), size);
  if (!lib::is_valid_utf8(*bytes)) return read_failed("stream did not contain valid UTF-8", size);
  e.readable = true;
  e.file_size_bytes = size;
  if (bytes->size() > kSyntaxInspectionLimit) {
    // A skipped check counts as valid, and syntax_error then holds only a note. Code that wants to
    // know about errors must look at valid_syntax, not at whether a text is present.
    e.valid_syntax = true;
    e.syntax_error = lang_text("Datei ist größer als 1 MB; Syntaxprüfung übersprungen",
                               "File exceeds 1 MB inspection limit; syntax check skipped");
    return e;
  }
  e.syntax_error = syntax_error_of(target, *bytes);
  e.valid_syntax = !e.syntax_error;
  return e;
}

FontDiagnostics font_diagnostics() {
  struct Symbol {
    std::string_view english, german, hex;
    std::uint32_t codepoint;
  };
  static constexpr Symbol kSymbols[] = {
      {"Git Branch", "Git-Zweig", "U+E0A0", 0xE0A0},
      {"Folder / Directory", "Ordner", "U+F07B", 0xF07B},
      {"Terminal Prompt", "Terminal-Prompt", "U+F120", 0xF120},
      {"Linux / OS Icon", "Linux-/OS-Symbol", "U+F303", 0xF303},
      {"Codicon Symbol", "Codicon-Symbol", "U+EA85", 0xEA85},
  };
  FontDiagnostics f;
  // Judged by whether the fc-list program can be found; nothing is run for this flag.
  f.fontconfig_available = proc::find_executable("fc-list").has_value();
  const auto lists = system::detect_installed_fonts();
  f.total_fonts_count = lists.fonts.size();
  f.nerd_fonts_count = lists.nerd_fonts.size();
  f.nerd_font_families = lists.nerd_fonts;
  std::vector<std::uint32_t> codepoints;
  for (const auto& s : kSymbols) codepoints.push_back(s.codepoint);
  // Starts with each symbol unavailable, so a missing tool, no Nerd Font, a refused check or a
  // failed query all leave that answer standing.
  std::vector<bool> available(std::size(kSymbols), false);
  if (f.fontconfig_available && !lists.nerd_fonts.empty()) {
    // Only the first Nerd Font family is asked, so the symbol results speak for that one family
    // and not for the others listed.
    const std::string& family = lists.nerd_fonts.front();
    if (system::check_font_family_length(family) && system::validate_glyph_codepoints(codepoints)) {
      auto answers = system::query_glyph_support(codepoints, system::text::unicode_lower(lib::trim_unicode(family)));
      if (answers) {
        // Answers are matched by position, which works because codepoints was filled in the order
        // of kSymbols. The second bound covers an answer list shorter than the question.
        for (std::size_t i = 0; i < available.size() && i < answers->size(); ++i) available[i] = (*answers)[i].supported;
      }
    }
  }
  // Each symbol gets a row even when nothing could be queried, so the table in the report keeps
  // its shape.
  for (std::size_t i = 0; i < std::size(kSymbols); ++i) {
    const auto& s = kSymbols[i];
    f.symbols_tested.push_back({lang_text(s.german, s.english), std::string(s.hex), available[i]});
  }
  return f;
}

// An include is judged by its line in the main file, a block by its markers, and any other
// strategy by whether its file exists.
ManagedLayerEntry managed_layer_entry(const std::string& component, const ManagedStrategy& strategy) {
  using S = ManagedLayerStatus;
  if (const auto* inc = std::get_if<IncludeDirective>(&strategy)) {
    const auto entry = [&](S status, std::string details) {
      return make_managed_layer_entry(component, strategy, inc->managed_file, status, std::move(details));
    };
    const std::string main_name = file_display_name(inc->main_config);
    const auto not_included = [&] {
      return entry(S::not_configured, text_of("Keine verwaltete Einbindung in {}", "No managed include in {}", main_name));
    };
    // Without the main file nothing includes the managed file, whether or not it exists.
    if (!path_exists(inc->main_config)) return not_included();
    auto text = read_file_for_report(inc->main_config);
    // The file exists but cannot be read, so whether the include is present is unknown; it is
    // reported as corrupted with the read error as details.
    if (!text) return entry(S::corrupted, text.error());
    bool found = false;
    std::string_view rest = *text;
    while (!found && !rest.empty()) {
      // Without another newline, substr(0, npos) takes all that is left and rest becomes empty, so
      // a last line without a newline is still compared.
      const auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      // The whole trimmed line must equal the hook line. Indentation does no harm, but a hook line
      // that is commented out or followed by more text does not count.
      found = lib::trim_unicode(line) == inc->hook_line;
    }
    if (!found) return not_included();
    if (path_exists(inc->managed_file))
      return entry(S::active, text_of("Einbindung '{}' ist aktiv", "Include directive '{}' is active", inc->hook_line));
    // The hook line is there, so the layer was set up, but it points to nothing. This is kept
    // apart from not_configured, where the line itself is absent.
    return entry(S::missing_target, text_of("{} verweist auf {}, aber die Zieldatei fehlt",
                                            "{} references {}, but target file is missing", main_name,
                                            file_display_name(inc->managed_file)));
  }
  if (const auto* block = std::get_if<ManagedBlockTarget>(&strategy)) {
    const std::string name = file_display_name(block->path);
    const auto entry = [&](S status, std::string details) {
      return make_managed_layer_entry(component, strategy, block->path, status, std::move(details));
    };
    const auto no_block = [&] {
      return entry(S::not_configured, text_of("Kein verwalteter Block in {}", "No managed block in {}", name));
    };
    if (!path_exists(block->path)) return no_block();
    auto text = read_file_for_report(block->path);
    if (!text) return entry(S::corrupted, text.error());
    // Balance is tested before presence, so a damaged pair of markers is reported as corrupted
    // whatever has_managed_block would say about it.
    if (adapters::managed::managed_markers_unbalanced(*text, block->comment_prefix))
      return entry(S::corrupted, text_of("Unvollständige oder beschädigte Zarnwick-Markierungen in {}",
                                         "Unbalanced or corrupted Zarnwick markers in {}", name));
    if (adapters::managed::has_managed_block(*text, block->comment_prefix))
      return entry(S::active, text_of("Verwalteter Block in {} ist intakt", "Managed block intact in {}", name));
    return no_block();
  }
  // For the remaining strategies the existence of the file is the whole test; its content is not
  // looked at.
  const fs::path& path = main_path(strategy);
  const std::string name = file_display_name(path);
  if (path_exists(path))
    return make_managed_layer_entry(component, strategy, path, S::active,
                                    text_of("Verwaltete Konfiguration in {} vorhanden",
                                            "Managed configuration present in {}", name));
  return make_managed_layer_entry(component, strategy, path, S::not_configured,
                                  text_of("Kein {} gefunden", "No {} found", name));
}

namespace {

// An unusable folder or a state that does not load gives an empty result, which external_changes
// reports as no_baseline.
std::optional<Baseline> original_state_baseline() {
  const auto folder = absolute_folder(lib::ist_state_dir());
  if (!folder) return std::nullopt;
  auto state = backup::load_original_state(*folder);
  if (!state) return std::nullopt;
  return Baseline{lang_text("Ursprungszustand (Original)", "Original state"), std::move(state->files)};
}

}  // namespace

std::optional<Baseline> choose_baseline() {
  const auto folder = absolute_folder(lib::snapshots_dir());
  if (!folder) return original_state_baseline();
  auto listing = backup::list_snapshot_files(*folder);
  // A listing that fails is treated like an empty one: the original state takes over. Only a
  // snapshot that is listed but does not load ends without a baseline.
  if (!listing || listing->snapshots.empty()) return original_state_baseline();
  // A newest snapshot that does not load leaves no baseline: an older state would hide it.
  const auto& newest = listing->snapshots.front();
  auto snapshot = persistence::load_snapshot_file(newest.id, *folder);
  if (!snapshot) return std::nullopt;
  const std::string id = lib::format_uuid(newest.id);
  // The first 8 characters are the first group of the UUID's text, so 1b4e28ba-2fa1-... is shown
  // as 1b4e28ba.
  return Baseline{text_of("Sicherung {}", "Snapshot {}", id.substr(0, 8)), std::move(snapshot->files)};
}

std::vector<ExternalChangeEntry> external_changes(const std::optional<Baseline>& baseline,
                                                  const StrategyList& strategies) {
  using S = ExternalChangeStatus;
  std::vector<ExternalChangeEntry> out;
  // The strategies matter only here. With a baseline, the entries come from its saved files
  // instead, so a managed file that the baseline does not hold gets no entry.
  if (!baseline) {
    for (const auto& [id, strategy] : strategies)
      out.push_back({id, logging::tilde_path(main_path(strategy)), S::no_baseline,
                     lang_text("Noch kein Wiederherstellungspunkt und kein Ursprungszustand erfasst",
                               "No baseline restore point or original state captured yet")});
    return out;
  }
  const std::string& label = baseline->label;
  for (const auto& saved : baseline->files) {
    // Starts as in sync; the branches below change the status only where they find a difference.
    ExternalChangeEntry e{backup::component_label_for_path(saved.path), logging::tilde_path(saved.path), S::in_sync, {}};
    const bool was_missing = std::holds_alternative<lib::SavedMissing>(saved.state);
    const bool now_exists = path_exists(saved.path);
    // The two flags give four cases: absent both times is unchanged, gone now is deleted, new now
    // is created, and only present both times needs the contents compared.
    if (!now_exists && was_missing) {
      e.details = text_of("Unverändert (Datei gab es in {} nicht und gibt es auch jetzt nicht)",
                          "Unchanged (file did not exist in {} and does not exist on disk)", label);
    } else if (!now_exists) {
      e.status = S::drift_detected;
      e.details = text_of("Datei wurde nach {} außerhalb von Zarnwick gelöscht", "File was deleted externally after {}", label);
    } else if (was_missing) {
      e.status = S::drift_detected;
      e.details = text_of("Datei wurde nach {} außerhalb von Zarnwick angelegt", "File was created externally after {}", label);
    } else if (auto current = lib::read_config_text(saved.path); !current) {
      // A file that cannot be read cannot be shown to match, so it counts as drift with the read
      // error as details.
      e.status = S::drift_detected;
      e.details = logging::redact_personal_data(text_of("Datei konnte nicht gelesen werden (Vergleich: {}): {}",
                                               "File on disk could not be read (baseline: {}): {}", label,
                                               current.error().text()));
    } else {
      const std::string before = backup::saved_state_display_text(saved.state).value_or(std::string());
      // The whole texts are compared and the line counts only illustrate the result: changing one
      // word in a file of 40 lines reports 40 lines on both sides.
      if (*current != before) {
        e.status = S::drift_detected;
        e.details = text_of("Datei seit der Sicherung geändert (jetzt: {} Zeilen, vorher: {} Zeilen in {})",
                            "File changed since snapshot (current: {} lines, baseline: {} lines in {})",
                            line_count(*current), line_count(before), label);
      } else {
        e.details = text_of("Stimmt mit {} überein", "In sync with {}", label);
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

CapabilitySummary capability_summary(const std::vector<adapters::capabilities::FeatureSupport>& features) {
  namespace cap = adapters::capabilities;
  CapabilitySummary s;
  for (const auto& f : features) {
    CapabilityEntry e{f.id, category_name(f.group), false, std::nullopt};
    if (std::holds_alternative<cap::Supported>(f.state)) {
      e.available = true;
    } else if (const auto* r = std::get_if<cap::Requires>(&f.state)) {
      e.reason = text_of("Benötigt die Installation von {}", "Requires installation of {}", r->program);
    } else if (const auto* u = std::get_if<cap::Unsupported>(&f.state)) {
      e.reason = u->reason;
    } else if (const auto* p = std::get_if<cap::Partial>(&f.state)) {
      // A partly supported feature keeps available at false and so counts as unavailable, with its
      // reason: 4 supported, 2 partial and 1 that needs a program give 4 available, 3 unavailable
      // and 7 in total.
      e.reason = p->reason;
    }
    if (e.available) ++s.available_count;
    s.entries.push_back(std::move(e));
  }
  s.total = s.entries.size();
  // Derived instead of counted, so the two numbers add up to the total.
  s.unavailable_count = s.total - s.available_count;
  return s;
}

std::vector<std::string> collect_warnings(const DiagnosticReport& report) {
  std::vector<std::string> w;
  if (report.fonts.nerd_fonts_count == 0)
    w.push_back(lang_text("Keine Nerd Fonts erkannt. Prompt-Symbole können fehlerhaft dargestellt werden.",
                          "No Nerd Fonts detected. Prompt symbols may not display correctly."));
  for (const auto& c : report.config_validity) {
    // One file can raise several warnings. An existing file that fails to read gives this one and
    // the syntax one below, which then carries the read error.
    if (c.exists && !c.readable)
      w.push_back(text_of("Konfigurationsdatei {} ist nicht lesbar.", "Configuration file {} is not readable.", c.path));
    // Does not ask whether the file exists, so a missing file in a folder that cannot be written
    // to also raises a warning.
    if (!c.writable) w.push_back(text_of("Keine Schreibrechte für Pfad {}.", "No write permission for path {}.", c.path));
    if (c.exists && !c.valid_syntax)
      w.push_back(text_of("Syntaxfehler in {}: {}", "Syntax error in {}: {}", c.path,
                          c.syntax_error ? *c.syntax_error : lang_text("Unbekannter Fehler", "Unknown error")));
  }
  // Only corrupted raises a warning here; missing_target and not_configured appear in their
  // entries alone. In the same way, no_baseline raises none below.
  for (const auto& m : report.managed_layer)
    if (m.status == ManagedLayerStatus::corrupted)
      w.push_back(text_of("Managed Layer für {} ist beschädigt: {}.", "Managed layer for {} is damaged: {}.", m.component,
                          m.details));
  for (const auto& x : report.external_changes)
    if (x.status == ExternalChangeStatus::drift_detected)
      w.push_back(text_of("Externe Änderung an {} erkannt: {}", "External change detected in {}: {}", x.path, x.details));
  return w;
}

DiagnosticReport run_diagnostic_checks() {
  DiagnosticReport r;
  // One scan serves the capabilities, the system details and the components, so these parts of the
  // report describe the same moment.
  const system::SystemInfo snapshot = system::scan_system();
  const auto features = adapters::capabilities::terminal_capabilities(snapshot, {});
  r.os = os_info_from(snapshot);
  const StrategyList strategies = collect_managed_strategies(adapters::registry::build_adapter_registry());
  auto lists = components_from(snapshot, strategies);
  r.terminals = std::move(lists.terminals);
  r.shells = std::move(lists.shells);
  r.optional_programs = std::move(lists.optional_programs);
  for (const auto& target : config_targets(strategies)) r.config_validity.push_back(check_config_target(target));
  r.fonts = font_diagnostics();
  for (const auto& [id, strategy] : collect_managed_strategies(adapters::registry::build_adapter_registry()))
    r.managed_layer.push_back(managed_layer_entry(id, strategy));
  const auto baseline = choose_baseline();
  // An empty strategy list is enough when there is a baseline, because external_changes then works
  // from the saved files only.
  r.external_changes = external_changes(
      baseline, baseline ? StrategyList{} : collect_managed_strategies(adapters::registry::build_adapter_registry()));
  r.capabilities = capability_summary(features);
  // Must stay after the fonts, config, managed layer and external change steps; a step moved below
  // this line could no longer raise a warning.
  r.warnings = collect_warnings(r);
  // A single warning of any sort, even the one about missing Nerd Fonts, makes this false.
  r.overall_healthy = r.warnings.empty();
  r.zarnwick_version = std::string(lib::kCurrentVersion);
  r.privacy = PrivacyFlags{};
  r.timestamp = lib::format_rfc3339_offset(lib::now_utc());
  return r;
}

}  // namespace zarnwick::diagnostics::service
