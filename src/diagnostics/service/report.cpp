/*
 * Turns a DiagnosticReport into JSON or Markdown and stores the chosen form in the download
 * folder. Both forms start from the copy that redacted() returns, so a text field added to the
 * report has to be added there as well as in the two writers. render_report picks the form by
 * name; the export path runs the checks, renders, finds the folder and writes the file, and stops
 * at the first error. The JSON form has fixed keys and writes null for absent values, while the
 * Markdown form follows the current message language and shows a dash or leaves a line out.
 */
#include "diagnostics/service/report.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logging/sanitize.hpp"
#include "system/text/text.hpp"

namespace zarnwick::diagnostics::service {
using platform::json::Json;
using lib::lang_text;

namespace {

// An absent value becomes JSON null instead of a missing key, so a reader of the JSON finds the
// same keys whether or not a value was found.
template <class T>
Json optional_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Shared by terminals, shells and optional programs, so the three lists have the same keys. It
// expects a component that has already been through redacted(), because it copies id, path and the
// rest as they are.
Json component_json(const DiagnosticComponent& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["kind"] = c.kind;
  j["installed"] = c.installed;
  j["version"] = optional_json(c.version);
  j["path"] = optional_json(c.path);
  j["is_active"] = c.is_active;
  j["managed_strategy"] = optional_json(c.managed_strategy);
  return j;
}

// Keeps the order of the vector. An empty vector gives an empty array, not null, since the array
// is created before the loop.
template <class T, class F>
Json list_json(const std::vector<T>& items, F&& f) {
  Json j = Json::array();
  for (const auto& item : items) j.push_back(f(item));
  return j;
}

// Builds the Markdown line by line; every line ends with one line feed.
class Lines {
 public:
  // The template is chosen at run time, so fmt cannot check it while compiling: a placeholder
  // without an argument throws fmt::format_error when the line is written. Both languages
  // therefore need placeholders that fit the same arguments, and a literal brace in either text
  // has to be doubled, even in lines without arguments.
  template <class... Args>
  void add(std::string_view german, std::string_view english, Args&&... args) {
    text_ += fmt::format(fmt::runtime(lang_text(german, english)), std::forward<Args>(args)...);
    text_ += '\n';
  }
  // For lines that read the same in both languages, such as table rules and rows made up of
  // values. It goes through add, so the same brace rules hold.
  template <class... Args>
  void same(std::string_view both, Args&&... args) {
    add(both, both, std::forward<Args>(args)...);
  }
  // Markdown needs the empty line before a table or list and after a heading block; the section
  // code calls this by hand, as add ends just its own line.
  void blank() { text_ += '\n'; }
  // Moves the text out, so it is the last call on the object; what text_ holds afterwards is
  // unspecified.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Gives the word in the message language, for table cells. The JSON writer keeps real booleans and
// does not use this.
std::string yes_no(bool v) { return lang_text(v ? "Ja" : "Nein", v ? "Yes" : "No"); }
// Stands in for an absent value in a table cell, where an empty cell would be easy to overlook. A
// value that is present but empty stays empty.
std::string or_dash(const std::optional<std::string>& v) { return v ? *v : std::string("-"); }

// The wording for the Markdown tables; the JSON writer takes status_name instead, so rewording
// here does not change the JSON.
std::string status_text(ManagedLayerStatus s) {
  switch (s) {
    case ManagedLayerStatus::active: return lang_text("Aktiv", "Active");
    case ManagedLayerStatus::not_configured: return lang_text("Nicht konfiguriert", "Not configured");
    case ManagedLayerStatus::corrupted: return lang_text("[Warnung] Beschädigt", "[Warning] Damaged");
    case ManagedLayerStatus::missing_target: return lang_text("[Warnung] Datei fehlt", "[Warning] File missing");
  }
  // Reached just by a value outside the enumerators. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point here when one is added.
  return {};
}

// Overload for the drift table; the type of the status argument selects between this and the one
// above.
std::string status_text(ExternalChangeStatus s) {
  switch (s) {
    case ExternalChangeStatus::in_sync: return lang_text("Synchron", "In sync");
    case ExternalChangeStatus::drift_detected:
      return lang_text("[Hinweis] Datei seit dem letzten Stand geändert", "[Note] File changed since the last state");
    case ExternalChangeStatus::no_baseline: return lang_text("Keine Baseline", "No baseline");
  }
  return {};
}

// Every text of the report, not only its path columns: details and messages quote paths too
// (an include line names the managed file by its full path).
DiagnosticReport redacted(DiagnosticReport r) {
  // Overwrites the string in place. The report came in by value, so these writes change the copy
  // and leave the caller's report as it was.
  const auto text = [](std::string& s) { s = logging::redact_personal_data(s); };
  const auto maybe = [&](std::optional<std::string>& s) {
    // An absent value stays absent, which lets the writers still tell null or a dash from a text.
    if (s) text(*s);
  };
  const auto each = [&](std::vector<std::string>& list) {
    for (auto& s : list) text(s);
  };
  text(r.timestamp);
  text(r.zarnwick_version);
  // Loops over pointers, not over the strings themselves: a braced list of strings would hold
  // copies, and the redaction would be lost with them.
  for (auto* s : {&r.os.name, &r.os.pretty_name, &r.os.family, &r.os.desktop_environment, &r.os.session_type,
                  &r.os.package_manager, &r.os.kernel_arch})
    text(*s);
  maybe(r.os.version_id);
  maybe(r.os.compositor);
  // The same pointer approach at two levels: the outer loop reaches the three component vectors,
  // the inner one the plain texts of each component. The optional texts follow separately because
  // they have another type.
  for (auto* list : {&r.terminals, &r.shells, &r.optional_programs})
    for (auto& c : *list) {
      for (auto* s : {&c.id, &c.name, &c.kind}) text(*s);
      maybe(c.version);
      maybe(c.path);
      maybe(c.managed_strategy);
    }
  for (auto& c : r.config_validity) {
    text(c.component);
    text(c.path);
    maybe(c.syntax_error);
  }
  each(r.fonts.nerd_font_families);
  for (auto& g : r.fonts.symbols_tested) {
    text(g.symbol_name);
    text(g.codepoint_hex);
  }
  for (auto& m : r.managed_layer)
    for (auto* s : {&m.component, &m.strategy, &m.target_path, &m.details}) text(*s);
  for (auto& x : r.external_changes)
    for (auto* s : {&x.component, &x.path, &x.details}) text(*s);
  for (auto& c : r.capabilities.entries) {
    text(c.key);
    text(c.category);
    maybe(c.reason);
  }
  each(r.warnings);
  return r;
}

}  // namespace

// Starts from the redacted copy, so callers pass the report as the checks delivered it. Numbers
// and booleans go through unchanged.
Json diagnostic_report_to_json(const DiagnosticReport& report) {
  const DiagnosticReport r = redacted(report);
  Json j = Json::object();
  j["timestamp"] = r.timestamp;
  j["zarnwick_version"] = r.zarnwick_version;
  j["overall_healthy"] = r.overall_healthy;
  Json os = Json::object();
  os["name"] = r.os.name;
  os["pretty_name"] = r.os.pretty_name;
  os["version_id"] = optional_json(r.os.version_id);
  os["family"] = r.os.family;
  os["desktop_environment"] = r.os.desktop_environment;
  os["session_type"] = r.os.session_type;
  os["compositor"] = optional_json(r.os.compositor);
  os["package_manager"] = r.os.package_manager;
  os["kernel_arch"] = r.os.kernel_arch;
  // The nested object is complete at this point and is moved in; os must not be used after this
  // line. The fonts, capabilities and privacy objects are handled the same way.
  j["os"] = std::move(os);
  j["terminals"] = list_json(r.terminals, component_json);
  j["shells"] = list_json(r.shells, component_json);
  j["optional_programs"] = list_json(r.optional_programs, component_json);
  j["config_validity"] = list_json(r.config_validity, [](const ConfigValidityEntry& c) {
    Json e = Json::object();
    e["component"] = c.component;
    e["path"] = c.path;
    e["exists"] = c.exists;
    e["readable"] = c.readable;
    e["writable"] = c.writable;
    e["valid_syntax"] = c.valid_syntax;
    // The size is an optional number, so an unknown size is null and can be told from a file of 0
    // bytes.
    e["file_size_bytes"] = optional_json(c.file_size_bytes);
    e["syntax_error"] = optional_json(c.syntax_error);
    return e;
  });
  Json fonts = Json::object();
  fonts["fontconfig_available"] = r.fonts.fontconfig_available;
  fonts["total_fonts_count"] = r.fonts.total_fonts_count;
  fonts["nerd_fonts_count"] = r.fonts.nerd_fonts_count;
  fonts["nerd_font_families"] = list_json(r.fonts.nerd_font_families, [](const std::string& s) { return Json(s); });
  fonts["symbols_tested"] = list_json(r.fonts.symbols_tested, [](const GlyphTestResult& g) {
    Json e = Json::object();
    e["symbol_name"] = g.symbol_name;
    e["codepoint_hex"] = g.codepoint_hex;
    e["available"] = g.available;
    return e;
  });
  j["fonts"] = std::move(fonts);
  j["managed_layer"] = list_json(r.managed_layer, [](const ManagedLayerEntry& m) {
    Json e = Json::object();
    e["component"] = m.component;
    e["strategy"] = m.strategy;
    e["target_path"] = m.target_path;
    // The status goes out as the name from status_name, not as the translated text that the
    // Markdown table shows.
    e["status"] = std::string(status_name(m.status));
    e["details"] = m.details;
    return e;
  });
  j["external_changes"] = list_json(r.external_changes, [](const ExternalChangeEntry& x) {
    Json e = Json::object();
    e["component"] = x.component;
    e["path"] = x.path;
    e["status"] = std::string(status_name(x.status));
    e["details"] = x.details;
    return e;
  });
  // The three counts are copied from the report and not recounted from the entries, so whoever
  // fills the report has to keep them in step with the list.
  Json caps = Json::object();
  caps["total"] = r.capabilities.total;
  caps["available_count"] = r.capabilities.available_count;
  caps["unavailable_count"] = r.capabilities.unavailable_count;
  caps["entries"] = list_json(r.capabilities.entries, [](const CapabilityEntry& c) {
    Json e = Json::object();
    e["key"] = c.key;
    e["category"] = c.category;
    e["available"] = c.available;
    e["reason"] = optional_json(c.reason);
    return e;
  });
  j["capabilities"] = std::move(caps);
  // The flags are copied as the report carries them; nothing in this function works them out.
  Json privacy = Json::object();
  privacy["shell_history_excluded"] = r.privacy.shell_history_excluded;
  privacy["passwords_tokens_excluded"] = r.privacy.passwords_tokens_excluded;
  privacy["file_contents_excluded"] = r.privacy.file_contents_excluded;
  privacy["usernames_sanitized"] = r.privacy.usernames_sanitized;
  privacy["never_uploaded"] = r.privacy.never_uploaded;
  j["privacy"] = std::move(privacy);
  j["warnings"] = list_json(r.warnings, [](const std::string& s) { return Json(s); });
  return j;
}

// The redaction happens inside diagnostic_report_to_json, so the text form needs no step of its
// own.
std::string diagnostic_report_json_text(const DiagnosticReport& report) {
  return platform::json::write_pretty(diagnostic_report_to_json(report));
}

// Writes the sections from top to bottom into one Lines object. Values are read from the redacted
// copy r and not from the parameter; using report in a new line would bypass the redaction.
std::string diagnostic_report_markdown(const DiagnosticReport& report) {
  const DiagnosticReport r = redacted(report);
  Lines md;
  md.add("# Zarnwick – Diagnosebericht", "# Zarnwick – Diagnostic report");
  md.blank();
  md.add("- **Erstellt am:** {}", "- **Created:** {}", r.timestamp);
  md.same("- **Version:** {}", r.zarnwick_version);
  // The status words are picked by language on their own and then put into a template that is
  // picked the same way, so both halves of the line need a translation.
  md.add("- **Gesamtstatus:** {}", "- **Overall status:** {}",
         r.overall_healthy ? lang_text("OK (Gesund)", "OK (healthy)")
                           : lang_text("[Hinweis] Hinweise/Warnungen vorhanden", "[Note] Notes/warnings present"));
  md.blank();
  // The lines of this section are fixed text and read nothing from the report. A change to what
  // the report holds has to be matched here by hand, in both languages.
  md.add("## Was dieser Bericht enthält und was nicht", "## What this report contains and what it does not");
  md.blank();
  md.add("- Keine Shell-History enthalten: OK", "- No shell history included: OK");
  md.add("- Keine Passwörter, Tokens oder Schlüssel enthalten: OK", "- No passwords, tokens or keys included: OK");
  md.add("- Keine Dateiinhalte exportiert (nur Metadaten): OK", "- No file contents exported (metadata only): OK");
  md.add("- Pfade auf `~` anonymisiert: OK", "- Paths anonymised to `~`: OK");
  md.add("- Vollständig lokal generiert (kein automatischer Upload): OK",
         "- Created entirely locally (no automatic upload): OK");
  md.blank();

  md.add("## 1. Systemübersicht", "## 1. System overview");
  md.blank();
  md.same("- **Distribution:** {}", r.os.pretty_name);
  md.add("- **Distro-Familie:** {}", "- **Distro family:** {}", r.os.family);
  md.same("- **Desktop Environment:** {}", r.os.desktop_environment);
  md.add("- **Sitzung:** {}", "- **Session:** {}", r.os.session_type);
  // Without a compositor the whole line is left out, unlike the table cells below, which show a
  // dash.
  if (r.os.compositor) md.same("- **Compositor:** {}", *r.os.compositor);
  md.add("- **Paketmanager:** {}", "- **Package manager:** {}", r.os.package_manager);
  md.add("- **Architektur:** {}", "- **Architecture:** {}", r.os.kernel_arch);
  md.blank();

  md.add("## 2. Terminals und Shells", "## 2. Terminals and shells");
  md.blank();
  // The header, the rule beneath it and the rows of all three loops must have the same six
  // columns; the first column tells the component types apart in the shared table.
  md.add("| Typ | Name | Installiert | Version | Pfad | Verwaltet |", "| Type | Name | Installed | Version | Path | Managed |");
  md.same("| --- | --- | --- | --- | --- | --- |");
  // Shows the strategy when there is one and otherwise the word for no, so the column never shows
  // a dash.
  const auto managed = [](const DiagnosticComponent& c) { return c.managed_strategy ? *c.managed_strategy : yes_no(false); };
  for (const auto& c : r.terminals)
    md.same("| Terminal | {} | {} | {} | {} | {} |", c.name, yes_no(c.installed), or_dash(c.version), or_dash(c.path),
            managed(c));
  // Name and active mark share one cell, hence the two adjoining placeholders. An installed active
  // shell "fish" with version "3.7.0", path "/usr/bin/fish" and no strategy gives, in English, "|
  // Shell | fish (active) | Yes | 3.7.0 | /usr/bin/fish | No |".
  for (const auto& c : r.shells)
    md.same("| Shell | {}{} | {} | {} | {} | {} |", c.name, c.is_active ? lang_text(" (aktiv)", " (active)") : "",
            yes_no(c.installed), or_dash(c.version), or_dash(c.path), managed(c));
  for (const auto& c : r.optional_programs)
    md.add("| Werkzeug | {} | {} | {} | {} | {} |", "| Tool | {} | {} | {} | {} | {} |", c.name, yes_no(c.installed),
           or_dash(c.version), or_dash(c.path), managed(c));
  md.blank();

  md.add("## 3. Konfigurations-Validität und Berechtigungen", "## 3. Configuration validity and permissions");
  md.blank();
  md.add("| Komponente | Pfad | Vorhanden | Lesbar | Schreibbar | Syntax | Größe |",
         "| Component | Path | Present | Readable | Writable | Syntax | Size |");
  md.same("| --- | --- | --- | --- | --- | --- | --- |");
  // The size is the exact byte count without rounding: 2048 is shown as "2048 B", an absent size
  // as "-".
  for (const auto& c : r.config_validity)
    md.same("| {} | `{}` | {} | {} | {} | {} | {} |", c.component, c.path, yes_no(c.exists), yes_no(c.readable),
            yes_no(c.writable), c.valid_syntax ? lang_text("Gültig", "Valid") : lang_text("Ungültig", "Invalid"),
            c.file_size_bytes ? fmt::format("{} B", *c.file_size_bytes) : std::string("-"));
  md.blank();

  md.same("## 4. Managed Configuration Layer");
  md.blank();
  md.add("| Komponente | Strategie | Zielpfad | Status | Details |", "| Component | Strategy | Target path | Status | Details |");
  md.same("| --- | --- | --- | --- | --- |");
  for (const auto& m : r.managed_layer)
    md.same("| {} | {} | `{}` | {} | {} |", m.component, m.strategy, m.target_path, status_text(m.status), m.details);
  md.blank();

  md.add("## 5. Externe Änderungen (Drift)", "## 5. External changes (drift)");
  md.blank();
  md.add("| Komponente | Pfad | Status | Details |", "| Component | Path | Status | Details |");
  md.same("| --- | --- | --- | --- |");
  for (const auto& x : r.external_changes)
    md.same("| {} | `{}` | {} | {} |", x.component, x.path, status_text(x.status), x.details);
  md.blank();

  md.add("## 6. Nerd Font und Glyphen-Status", "## 6. Nerd Font and glyph status");
  md.blank();
  md.add("- **Fontconfig verfügbar:** {}", "- **Fontconfig available:** {}", yes_no(r.fonts.fontconfig_available));
  md.add("- **Installierte Schriftfamilien gesamt:** {}", "- **Installed font families in total:** {}",
         r.fonts.total_fonts_count);
  md.add("- **Erkannte Nerd Fonts:** {}", "- **Detected Nerd Fonts:** {}", r.fonts.nerd_fonts_count);
  // An empty list would leave a label with nothing behind it, so the line is dropped. fmt::join
  // makes a view over the vector, which is fine here because r lives until the end of the
  // function.
  if (!r.fonts.nerd_font_families.empty())
    md.add("- **Nerd Font Familien:** {}", "- **Nerd Font families:** {}", fmt::join(r.fonts.nerd_font_families, ", "));
  md.blank();
  md.add("### Getestete Symbole:", "### Tested symbols:");
  md.blank();
  md.add("| Symbol | Codepoint | Verfügbar |", "| Symbol | Codepoint | Available |");
  md.same("| --- | --- | --- |");
  for (const auto& g : r.fonts.symbols_tested)
    md.same("| {} | `{}` | {} |", g.symbol_name, g.codepoint_hex, yes_no(g.available));
  md.blank();

  md.add("## 7. Fähigkeiten (Capabilities)", "## 7. Capabilities");
  md.blank();
  // Markdown gives just the counts; the single capabilities with their reasons appear in the JSON
  // form.
  md.add("- **Verfügbar:** {} von {}", "- **Available:** {} of {}", r.capabilities.available_count, r.capabilities.total);
  md.add("- **Nicht verfügbar:** {}", "- **Not available:** {}", r.capabilities.unavailable_count);
  md.blank();

  // The heading is written just when there is something to list, whereas the JSON form then holds
  // an empty array.
  if (!r.warnings.empty()) {
    md.add("## Hinweise und Warnungen", "## Notes and warnings");
    md.blank();
    for (const auto& w : r.warnings) md.same("- {}", w);
    md.blank();
  }
  return md.take();
}

// Lower-cases and trims before comparing, so " MD " is accepted as "md". The result is kept in a
// string of its own because the lower-cased temporary ends with this statement.
lib::Result<RenderedReport> render_report(const DiagnosticReport& report, std::string_view format) {
  const std::string wanted(lib::trim_unicode(system::text::unicode_lower(format)));
  if (wanted == "json") return RenderedReport{diagnostic_report_json_text(report), "json"};
  // Both spellings lead to the same extension "md", which the export later uses for the file name.
  if (wanted == "markdown" || wanted == "md") return RenderedReport{diagnostic_report_markdown(report), "md"};
  // The message quotes the normalised format, so " PDF " is reported as "pdf". It is passed as an
  // argument and not built into the template, so braces in it are printed as they are.
  return std::unexpected(lib::AppError::invalid_input(
      fmt::format(fmt::runtime(lang_text("Nicht unterstütztes Exportformat: {}. Erwartet „json“ oder „markdown“.",
                                         "Unsupported export format: {}. Expected 'json' or 'markdown'.")),
                  wanted)));
}

lib::Result<RenderedReport> render_diagnostic_report(std::string_view format) {
  const DiagnosticReport report = run_diagnostic_checks();
  return render_report(report, format);
}

// Returns the path of the written file as text. Rendering comes first, so an unsupported format
// ends here before any folder is looked up or file written; each later step likewise hands its own
// error on unchanged.
lib::Result<std::string> export_diagnostics_to_file(std::string_view format) {
  auto rendered = render_diagnostic_report(format);
  if (!rendered) return std::unexpected(rendered.error());
  auto folder = lib::downloads_dir();
  if (!folder) return std::unexpected(folder.error());
  auto written = lib::unique_file_path(*folder, "zarnwick-pruefbericht", rendered->extension, rendered->text);
  if (!written) return std::unexpected(written.error());
  return lib::path_to_lossy_text(*written);
}

// Adapts the export to the command interface: a success becomes a JSON string with the path, a
// failure goes through from_result.
commands::Outcome export_diagnostics_to_file_cmd(const commands::Args& args) {
  return commands::from_result(export_diagnostics_to_file(args.text("format")),
                                    [](std::string path) { return Json(std::move(path)); });
}

}  // namespace zarnwick::diagnostics::service
