/*
 * Cuts a config.jsonc down to an allowed subset and runs fastfetch on that instead of on the text
 * given. sanitize_fetch_config converts the parsed document into a tree of SanitizedValue, filters
 * the root members it keeps by separate rules and writes the result as compact JSON; the filters
 * share one `removed` list for what they drop. run_sanitized_fetch_config writes that JSON into a
 * temporary folder and starts fastfetch with "-c" pointing at it. test_run_fetch_config does this
 * without a logo and turns the captured output into a list of problems.
 */
#include "adapters/fastfetch/test_run.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/paths.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/text_checks.hpp"
#include "foundation/output_lines.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/json/json.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {
namespace jsonc = platform::jsonc;
using lib::AppError;
using lib::lang_text;
using Kind = SanitizedValue::Kind;

namespace {

using system::text::ascii_lower;

// Only `text` is lowered, so `needle` must already be in lower case.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
  return ascii_lower(text).find(needle) != std::string::npos;
}

bool is_one_of_ignoring_case(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view n) { return equals_ignoring_ascii_case(text, n); });
}

AppError not_an_object() {
  return AppError::parse_error(
      lang_text("config.jsonc muss ein JSON-Objekt enthalten", "config.jsonc must contain a JSON object"));
}

// Null stands both for a missing member and for one that is not a string. The pointer leads into
// `object`, so it is valid only while that object lives unchanged.
const std::string* string_member(const SanitizedValue& object, std::string_view key) {
  const SanitizedValue* v = object.get(key);
  return v && v->kind == Kind::string ? &v->text : nullptr;
}

// "$$" is one "$", "$1" to "$9" switch colours and show nothing; any other "$" is refused.
std::optional<std::string> visible_data_line(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$') {
      out += line[i];
      continue;
    }
    // Traced: "$1ab$$" becomes "ab$", while "$x" and a "$" at the end of the line are refused.
    if (i + 1 < line.size() && line[i + 1] == '$') out += '$';
    else if (i + 1 >= line.size() || line[i + 1] < '1' || line[i + 1] > '9') return std::nullopt;
    // Steps over the second character of the pair, on top of the loop's own step; otherwise "$1"
    // would leave a visible "1".
    ++i;
  }
  return out;
}

// Looks at the number as written, so the range is 0 to 999 and "-1", "1.5" and "1e2" all fail.
bool one_to_three_digits(const SanitizedValue& v) {
  return v.kind == Kind::number && !v.text.empty() && v.text.size() <= 3 &&
         std::ranges::all_of(v.text, [](char c) { return c >= '0' && c <= '9'; });
}

// Copies colour, position and padding onto a logo that has already been accepted. A value that
// fails its check is left out without an entry in `removed` and without costing the logo itself. A
// logo given as a plain string has no placement to copy.
void add_placement(const SanitizedValue& logo, SanitizedValue& out) {
  if (logo.kind != Kind::object) return;
  if (const SanitizedValue* color = logo.get("color"); color && color->kind == Kind::object) {
    SanitizedValue kept = SanitizedValue::object();
    for (const auto& [key, value] : color->members)
      if (key.size() == 1 && key[0] >= '1' && key[0] <= '9' && value.kind == Kind::string &&
          design::validation::is_native_fetch_color(value.text))
        kept.members.emplace_back(key, value);
    // An object whose members all failed is not written, so no empty "color" reaches the output;
    // padding is handled the same way.
    if (!kept.members.empty()) out.members.emplace_back("color", std::move(kept));
  }
  if (const std::string* position = string_member(logo, "position");
      position && is_one_of_ignoring_case(*position, {"auto", "left", "right", "top", "bottom"}))
    out.members.emplace_back("position", SanitizedValue::string(*position));
  if (const SanitizedValue* padding = logo.get("padding"); padding && padding->kind == Kind::object) {
    SanitizedValue kept = SanitizedValue::object();
    for (const auto& [key, value] : padding->members)
      if ((key == "left" || key == "right" || key == "top" || key == "bottom") && one_to_three_digits(value))
        kept.members.emplace_back(key, value);
    if (!kept.members.empty()) out.members.emplace_back("padding", std::move(kept));
  }
}

// Checks a logo whose text stands in the configuration itself. Without `raw`, the lines are
// checked as they will look, with the colour codes taken out; raw text has no such codes and is
// checked as it is. One bad line refuses the whole logo.
std::optional<SanitizedValue> data_logo(const SanitizedValue& logo, bool raw) {
  const std::string* source = string_member(logo, "source");
  if (!source || source->size() > kLogoSourceCap) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string_view line : system::text::split_all(*source, '\n')) {
    if (raw) {
      lines.emplace_back(line);
      continue;
    }
    auto visible = visible_data_line(line);
    if (!visible) return std::nullopt;
    lines.push_back(std::move(*visible));
  }
  // A result here is a complaint, so a set value means refusal.
  if (design::validation::check_custom_logo_lines(lines)) return std::nullopt;
  SanitizedValue out = SanitizedValue::object();
  out.members.emplace_back("type", SanitizedValue::string(raw ? "data-raw" : "data"));
  // The source goes out unchanged, colour codes included; the stripped lines served only for the
  // check.
  out.members.emplace_back("source", SanitizedValue::string(*source));
  return out;
}

// Expects a string or an object, which sanitize_logo ensures before calling. A source has to be
// "none" or a known built-in name, so a file path is refused. An object without a source keeps
// just the type, which leaves the choice of logo to fastfetch.
std::optional<SanitizedValue> builtin_logo(const SanitizedValue& logo) {
  SanitizedValue out = SanitizedValue::object();
  // Written whatever type the input gave, so that an "auto" logo's source is taken as a built-in
  // name too.
  out.members.emplace_back("type", SanitizedValue::string("builtin"));
  const std::string* name = nullptr;
  if (logo.kind == Kind::string) {
    name = &logo.text;
  } else {
    const SanitizedValue* source = logo.get("source");
    if (!source) return out;
    if (source->kind != Kind::string) return std::nullopt;
    name = &source->text;
  }
  if (!equals_ignoring_ascii_case(*name, "none") && !design::validation::is_builtin_logo_name(*name))
    return std::nullopt;
  out.members.emplace_back("source", SanitizedValue::string(*name));
  return out;
}

SanitizedValue sanitize_logo(const SanitizedValue& logo, std::vector<std::string>& removed) {
  std::optional<SanitizedValue> kept;
  // Null for a logo that is not an object as well as for an object without a type; the conditions
  // below test for null before they read type->kind.
  const SanitizedValue* type = logo.kind == Kind::object ? logo.get("type") : nullptr;
  if (logo.kind == Kind::object && type && type->kind == Kind::string &&
      is_one_of_ignoring_case(type->text, {"data", "data-raw"})) {
    // "data-raw" has to be told apart here because "$" has a meaning only in "data".
    kept = data_logo(logo, equals_ignoring_ascii_case(type->text, "data-raw"));
  } else if (logo.kind == Kind::string || (logo.kind == Kind::object && !type) ||
             (logo.kind == Kind::object && type->kind == Kind::string &&
              is_one_of_ignoring_case(type->text, {"auto", "builtin", "small"}))) {
    kept = builtin_logo(logo);
  }
  // Other types, a type that is not a string, and sources that failed their check all end here.
  // The explicit "none" matters: with no logo member at all, fastfetch would show its default
  // logo.
  if (!kept) {
    removed.emplace_back("logo");
    return SanitizedValue::string("none");
  }
  add_placement(logo, *kept);
  return std::move(*kept);
}

// Keeps the order of the accepted entries. An entry is a bare name or an object with a string
// "type"; anything else is recorded as "module:invalid". A value that is not an array becomes an
// empty array.
SanitizedValue sanitize_modules(const SanitizedValue& modules, std::vector<std::string>& removed) {
  SanitizedValue out = SanitizedValue::array();
  if (modules.kind != Kind::array) {
    removed.emplace_back("modules");
    return out;
  }
  for (const SanitizedValue& entry : modules.items) {
    const std::string* type = entry.kind == Kind::string ? &entry.text
                              : entry.kind == Kind::object ? string_member(entry, "type")
                                                           : nullptr;
    if (!type) {
      removed.emplace_back("module:invalid");
      continue;
    }
    // These three are accepted without a catalogue lookup.
    const bool plain = is_one_of_ignoring_case(*type, {"break", "custom", "separator"});
    // Being in the catalogue is not enough: modules that run commands or use the network are
    // dropped even when it knows them. A dropped "Foo" is recorded as "module:foo".
    if (!plain && (!design::sysinfo::fetch_catalog_find_module(*type) || is_command_or_network_module(*type))) {
      removed.push_back("module:" + ascii_lower(*type));
      continue;
    }
    // An accepted type can still hold blocked members or strings, so each entry goes through the
    // nested filter as well.
    if (auto stripped = strip_blocked_entries(entry, removed)) out.items.push_back(std::move(*stripped));
  }
  return out;
}

SanitizedValue sanitize_general(const SanitizedValue& general, std::vector<std::string>& removed) {
  SanitizedValue out = SanitizedValue::object();
  if (general.kind != Kind::object) {
    removed.emplace_back("general");
    return out;
  }
  // Compared byte for byte, so "Thread" is dropped and recorded as "general:Thread".
  static constexpr std::string_view kAllowed[] = {"thread", "wmiTimeout", "processingTimeout", "dsForceDrm",
                                                  "detectVersion"};
  for (const auto& [key, value] : general.members) {
    // Objects and arrays are refused even under an allowed key.
    const bool scalar = value.kind == Kind::boolean || value.kind == Kind::number || value.kind == Kind::string;
    if (!scalar || std::ranges::find(kAllowed, key) == std::end(kAllowed)) {
      removed.push_back("general:" + key);
      continue;
    }
    if (auto stripped = strip_blocked_entries(value, removed)) out.members.emplace_back(key, std::move(*stripped));
  }
  return out;
}

}  // namespace

SanitizedValue SanitizedValue::string(std::string s) {
  SanitizedValue v;
  v.kind = Kind::string;
  v.text = std::move(s);
  return v;
}

SanitizedValue SanitizedValue::object() {
  SanitizedValue v;
  v.kind = Kind::object;
  return v;
}

SanitizedValue SanitizedValue::array() {
  SanitizedValue v;
  v.kind = Kind::array;
  return v;
}

// Returns the first member of that name. Adding members may move the storage, so the pointer
// should not be kept across a change.
const SanitizedValue* SanitizedValue::get(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

// Copies a parsed node and everything below it, with the root at depth 0. A value at exactly
// kSanitizedMaxDepth is still converted; one level deeper fails the whole conversion, which bounds
// the recursion here and in the filters and the writer that walk the same tree.
lib::Result<SanitizedValue> fetch_config_to_value(const jsonc::Node& node, unsigned depth) {
  if (depth > kSanitizedMaxDepth)
    return std::unexpected(AppError::invalid_input(
        lang_text("config.jsonc ist zu tief verschachtelt", "config.jsonc is nested too deeply")));
  SanitizedValue out;
  switch (node.kind()) {
    case jsonc::Kind::null:
      return out;
    case jsonc::Kind::boolean:
      out.kind = Kind::boolean;
      out.flag = node.bool_value().value_or(false);
      return out;
    case jsonc::Kind::number:
      out.kind = Kind::number;
      // The number stays text, so writing it out again loses no digits to a floating-point
      // conversion.
      out.text = std::string(lib::trim_unicode(node.number_text().value_or("")));
      return out;
    case jsonc::Kind::string: {
      auto decoded = node.string_value();
      if (!decoded || !lib::is_valid_utf8(*decoded))
        return std::unexpected(AppError::parse_error(lang_text("config.jsonc enthält einen Wert, der kein gültiges JSON ist",
                                                               "config.jsonc contains a value that is not valid JSON")));
      return SanitizedValue::string(std::move(*decoded));
    }
    case jsonc::Kind::array: {
      out.kind = Kind::array;
      for (std::size_t i = 0; i < node.size(); ++i) {
        auto item = fetch_config_to_value(*node.element(i), depth + 1);
        if (!item) return std::unexpected(item.error());
        out.items.push_back(std::move(*item));
      }
      return out;
    }
    case jsonc::Kind::object: {
      out.kind = Kind::object;
      for (const std::string& key : node.keys()) {
        if (!lib::is_valid_utf8(key))
          return std::unexpected(AppError::parse_error(
              lang_text("config.jsonc hat einen unlesbaren Schlüssel", "config.jsonc has an unreadable key")));
        // `get` sees only the first member of a name, so the later filters rely on keys being
        // unique. The comparison is exact: "logo" and "Logo" count as two keys.
        if (out.get(key))
          return std::unexpected(AppError::invalid_input(
              lib::english() ? fmt::format("config.jsonc contains the key \"{}\" twice; Fastfetch would read it "
                                           "ambiguously, so it is neither run nor previewed",
                                           key)
                             : fmt::format("config.jsonc enthält den Schlüssel \"{}\" zweimal; Fastfetch würde ihn "
                                           "mehrdeutig lesen, deshalb wird die Datei weder ausgeführt noch in der "
                                           "Vorschau gezeigt",
                                           key)));
        const jsonc::Node* value = node.get(key);
        if (!value)
          return std::unexpected(AppError::parse_error(
              lang_text("config.jsonc hat einen Schlüssel ohne Wert", "config.jsonc has a key without value")));
        auto converted = fetch_config_to_value(*value, depth + 1);
        if (!converted) return std::unexpected(converted.error());
        out.members.emplace_back(key, std::move(*converted));
      }
      return out;
    }
  }
  return out;
}

// Walks the whole value and returns a filtered copy. A blocked key goes together with everything
// below it; a string containing "lua:" anywhere, in any case, yields nothing, which makes the
// caller leave out that member or item. Traced: {"format": "lua:x", "key": "CPU"} becomes {"key":
// "CPU"} with one "lua" in `removed`. Objects and arrays come back even when nothing is left in
// them.
std::optional<SanitizedValue> strip_blocked_entries(const SanitizedValue& value, std::vector<std::string>& removed) {
  switch (value.kind) {
    case Kind::object: {
      SanitizedValue out = SanitizedValue::object();
      for (const auto& [key, member] : value.members) {
        if (is_one_of_ignoring_case(key, {"lua", "preload", "prerun", "exec", "command", "shell"})) {
          removed.emplace_back("lua");
          continue;
        }
        if (auto kept = strip_blocked_entries(member, removed)) out.members.emplace_back(key, std::move(*kept));
      }
      return out;
    }
    case Kind::array: {
      SanitizedValue out = SanitizedValue::array();
      // A dropped item leaves no gap, so later items move up by one.
      for (const SanitizedValue& item : value.items)
        if (auto kept = strip_blocked_entries(item, removed)) out.items.push_back(std::move(*kept));
      return out;
    }
    case Kind::string:
      if (contains_ignoring_ascii_case(value.text, "lua:")) {
        removed.emplace_back("lua");
        return std::nullopt;
      }
      return value;
    default:
      return value;
  }
}

std::string write_sanitized_value(const SanitizedValue& value) {
  switch (value.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.flag ? "true" : "false";
    case Kind::number:
      return value.text;
    case Kind::string:
      // The JSON library does the quoting and escaping; object keys below are wrapped as strings
      // to take the same way.
      return platform::json::write_compact(platform::json::Json(value.text));
    case Kind::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.items.size(); ++i) out += (i ? "," : "") + write_sanitized_value(value.items[i]);
      return out + "]";
    }
    // Members are written in stored order without blanks: a = 1 and b = [true] give
    // {"a":1,"b":[true]}.
    case Kind::object: {
      std::string out = "{";
      for (std::size_t i = 0; i < value.members.size(); ++i)
        out += (i ? "," : "") + write_sanitized_value(SanitizedValue::string(value.members[i].key)) + ":" +
               write_sanitized_value(value.members[i].value);
      return out + "}";
    }
  }
  return "null";
}

// The output order is fixed as modules, logo, display, general, whatever the order in the file,
// and a member missing from the input stays missing. Other root keys are recorded as "root:" plus
// the key, except "$schema", which is dropped silently.
lib::Result<SanitizedConfig> sanitize_fetch_config(std::string_view text) {
  auto doc = parse_fetch_config_root(text);
  if (!doc) return std::unexpected(doc.error());
  auto root = fetch_config_to_value(*doc->root(), 0);
  if (!root) return std::unexpected(root.error());
  if (root->kind != Kind::object) return std::unexpected(not_an_object());
  SanitizedConfig result;
  for (const auto& [key, value] : root->members)
    if (key != "modules" && key != "logo" && key != "display" && key != "general" && key != "$schema")
      result.removed.push_back("root:" + key);
  SanitizedValue out = SanitizedValue::object();
  if (const SanitizedValue* modules = root->get("modules"))
    out.members.emplace_back("modules", sanitize_modules(*modules, result.removed));
  if (const SanitizedValue* logo = root->get("logo"))
    out.members.emplace_back("logo", sanitize_logo(*logo, result.removed));
  // Display has no list of allowed keys; it passes through the nested filter only, and is left out
  // if it is itself a blocked string.
  if (const SanitizedValue* display = root->get("display"))
    if (auto kept = strip_blocked_entries(*display, result.removed)) out.members.emplace_back("display", std::move(*kept));
  if (const SanitizedValue* general = root->get("general"))
    out.members.emplace_back("general", sanitize_general(*general, result.removed));
  result.text = write_sanitized_value(out);
  // ">=" leaves room for the newline added below: 524287 bytes plus one make 524288, which is just
  // within the inclusive cap.
  if (result.text.size() >= kFetchConfigCap)
    return std::unexpected(AppError::invalid_input(
        lang_text("config.jsonc ist zu groß zum Ausführen", "config.jsonc is too large to run")));
  result.text += '\n';
  return result;
}

// A POSIX path may hold any bytes except zero, so the text has to be checked before it is passed
// on as an argument.
lib::Result<std::string> temp_path_text(const Path& path) {
  const std::string& bytes = path.native();
  if (!lib::is_valid_utf8(bytes)) return std::unexpected(AppError::invalid_input("temporary path is not valid UTF-8"));
  return bytes;
}

// Every line on standard error counts as a problem, even after a successful exit. The general
// sentence is added only when a failed run left standard error empty, so that a failure never
// gives an empty list. Matching lines from standard output follow after these.
std::vector<std::string> fetch_test_run_problems(const CapturedOutput& output) {
  std::vector<std::string> problems = foundation::trimmed_output_lines(strip_ansi_escapes(output.stderr_text));
  if (!output.success && problems.empty())
    problems.push_back(lang_text("Fastfetch wurde mit einem Fehler beendet", "fastfetch exited with an error"));
  // fastfetch 2.65 names unknown module types and unknown module members on standard output,
  // without "Error" and with exit status 0: those are settings it would silently ignore.
  for (std::string& line : foundation::trimmed_output_lines(strip_ansi_escapes(output.stdout_text)))
    if (line.find("Error") != std::string::npos || line.find(": Unknown module type") != std::string::npos ||
        line.find(": Unknown JSON key ") != std::string::npos)
      problems.push_back(std::move(line));
  return problems;
}

// Runs the filtered configuration with the caller's arguments. The size is checked before parsing,
// and each later step returns its error at once, so fastfetch starts only when the file has been
// written.
lib::Result<CapturedOutput> run_sanitized_fetch_config(const FastfetchRunner& runner, std::string_view text,
                                                       std::string_view stem, std::vector<std::string> args) {
  if (text.size() > kFetchConfigCap)
    return std::unexpected(AppError::invalid_input(
        lang_text("config.jsonc ist größer als 512 KiB", "config.jsonc is larger than 512 KiB")));
  auto sanitized = sanitize_fetch_config(text);
  if (!sanitized) return std::unexpected(sanitized.error());
  // `folder` stays in scope until the function returns, so it is held for as long as fastfetch
  // needs the file.
  auto folder = TempFolder::create(stem);
  if (!folder) return std::unexpected(folder.error());
  const Path file = folder->path() / "config.jsonc";
  if (auto written = lib::atomic_write_new(file, sanitized->text); !written)
    return std::unexpected(written.error());
  auto path_text = temp_path_text(file);
  if (!path_text) return std::unexpected(path_text.error());
  // "-c" and the path go in front of the caller's arguments. `args` is a copy, so the caller's
  // list does not change.
  args.insert(args.begin(), {"-c", std::move(*path_text)});
  return run_fastfetch(runner, args);
}

// An empty list means fastfetch reported nothing; an error means there is no finished run to
// judge, for example after a time-out or a text that did not parse. Since "--logo none" is passed,
// the logo settings are not exercised here.
lib::Result<std::vector<std::string>> test_run_fetch_config(const FastfetchRunner& runner, std::string_view text) {
  auto run = run_sanitized_fetch_config(runner, text, "zarnwick-fastfetch-test",
                                        {"--pipe", "true", "--logo", "none", "--show-errors", "true"});
  if (!run) return std::unexpected(run.error());
  return fetch_test_run_problems(*run);
}

}  // namespace zarnwick::adapters::fastfetch
