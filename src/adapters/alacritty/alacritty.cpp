/*
 * Reads, merges and resets the managed keys in Alacritty's own configuration, as TOML or, for
 * older versions, as YAML. The program version fixes the form at construction, and with it the
 * file that is written. Reading turns a parsed document into a request through request_from;
 * generating sends a request through write_request and a KeySink into the parsed document, whose
 * printed text becomes a planned file. Removal walks managed_keys() and restores or drops each
 * key, so reader, writer and that list must agree. Reads and merges keep results per thread, keyed
 * by their input.
 */
#include "adapters/alacritty/alacritty.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>

#include <fmt/format.h>

#include "adapters/alacritty/yaml_block.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/last_parse.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/model/color.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::alacritty {

namespace toml = platform::toml;
using toml::Document;
using toml::Value;
using toml::ValueKind;

namespace {

// Table paths shared by request_from, write_request and managed_keys, for both file forms.
// Changing one here moves the key for reading, writing and resetting together.
const std::vector<std::string> kFont{"font"}, kFontNormal{"font", "normal"}, kFontOffset{"font", "offset"},
    kWindow{"window"}, kWindowPadding{"window", "padding"}, kCursorStyle{"cursor", "style"},
    kPrimary{"colors", "primary"}, kCursor{"colors", "cursor"}, kSelection{"colors", "selection"},
    kNormal{"colors", "normal"}, kBright{"colors", "bright"};
// The position is the colour index: entry i belongs to ansi[i] in the normal table and to ansi[8 +
// i] in the bright one, so "red" is 1 and 9. Another order would swap colours in both directions.
constexpr std::string_view kAnsiNames[8] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Takes whole numbers only. A float such as 2.0 gives nothing, so a padding or offset written that
// way is left out of the request.
std::optional<std::int64_t> integer_of(const std::optional<Value>& v) {
  if (v && v->kind == ValueKind::Integer) return v->integer;
  return std::nullopt;
}
// Accepts both number kinds, because a user may write size = 12 as well as size = 12.0.
std::optional<double> number_of(const std::optional<Value>& v) {
  if (v && v->kind == ValueKind::Float) return v->number;
  if (v && v->kind == ValueKind::Integer) return static_cast<double>(v->integer);
  return std::nullopt;
}
std::optional<std::string> string_of(const std::optional<Value>& v) {
  if (v && v->kind == ValueKind::String) return v->text;
  return std::nullopt;
}

std::string colour_text(const ColorRgb& c) { return design::model::format_hex(c); }

// Recognises the import items that point to a separate managed file, under either of its two
// names, bare or below ~/.config/alacritty. Surrounding white space is ignored; any other path
// belongs to the user and stays.
bool is_legacy_import(std::string_view text) {
  const auto t = lib::trim_unicode(text);
  return t == "zarnwick.toml" || t == "~/.config/alacritty/zarnwick.toml" || t == "mirevane.toml" ||
         t == "~/.config/alacritty/mirevane.toml";
}

// Removes the string items of table.import that `legacy` names; drops the key when that left it
// empty. True when anything was removed.
Result<bool> remove_imports(Document& doc, const std::vector<std::string>& table, bool (*legacy)(std::string_view)) {
  // A missing import key or one that holds no array is not an error, just nothing to remove.
  auto list = doc.value_at(table, "import");
  if (!list || list->kind != ValueKind::Array) return false;
  bool changed = false;
  // Runs from the back because the indexes come from the list as it was before the first removal.
  // With items 0 and 2 to go, removing 2 first leaves 0 valid; the other way round, index 2 would
  // have become 1.
  for (std::size_t i = list->items.size(); i-- > 0;) {
    const auto& item = list->items[i];
    if (item.kind == ValueKind::String && legacy(item.text)) {
      auto r = doc.remove_array_item(table, "import", i);
      if (!r) return std::unexpected(r.error());
      changed = changed || *r;
    }
  }
  // The key is dropped only if this call emptied it. An import = [] the user wrote stays.
  if (changed) {
    auto after = doc.value_at(table, "import");
    if (after && after->kind == ValueKind::Array && after->items.empty())
      if (auto r = doc.remove(table, "import"); !r) return std::unexpected(r.error());
  }
  return changed;
}

// The import list may stand in the [general] table or at the root of the file, so both places are
// cleaned. The result is true when either of them changed.
Result<bool> remove_legacy_imports(Document& doc, bool (*legacy)(std::string_view)) {
  auto general = remove_imports(doc, {"general"}, legacy);
  if (!general) return general;
  // [general] goes only when this call took an import out of it and no key is left, so an empty
  // table of the user's own survives.
  if (*general && doc.has_table({"general"}) && doc.keys({"general"}).empty())
    if (auto r = doc.remove({}, "general"); !r) return std::unexpected(r.error());
  auto root = remove_imports(doc, {}, legacy);
  if (!root) return root;
  return *general || *root;
}

constexpr toml::SetOptions kReplace{.replace = true};

// Tells whether a value carries no setting. A table counts as empty when it holds only empty
// tables and arrays, at any depth: a window table holding just an empty padding table is empty,
// while one with a single scalar, even false, is not. An array is empty only without items.
bool value_is_empty(const Value& v) {
  if (v.kind == ValueKind::Array) return v.items.empty();
  if (v.kind != ValueKind::Table) return false;
  return std::all_of(v.entries.begin(), v.entries.end(), [](const toml::TableEntry& e) {
    return (e.value.kind == ValueKind::Table || e.value.kind == ValueKind::Array) && value_is_empty(e.value);
  });
}

// Removes the tables along `table` (deepest first) that hold nothing any more.
Result<void> prune_empty_tables(Document& doc, std::vector<std::string> table) {
  // Works on its own copy of the path, shortened by one name per round. After the last key of
  // window.padding went, that table is removed first, then window is looked at in turn. The walk
  // ends at the first table that is absent or still has a key, since its parents cannot be empty
  // then.
  while (!table.empty()) {
    if (!doc.has_table(table) || !doc.keys(table).empty()) return {};
    const std::string last = table.back();
    table.pop_back();
    if (auto r = doc.remove(table, last); !r) return std::unexpected(r.error());
  }
  return {};
}

// Sets ok to false and returns an empty path when there is no user configuration folder. The
// caller must look at ok first: joining a file name to the empty path would give a relative one.
Path user_alacritty_folder(bool& ok) {
  auto config = lib::user_config_dir();
  ok = config.has_value();
  return ok ? *config / "alacritty" : Path{};
}

// Counts a dangling symbolic link as existing: the first check follows the link and fails, the
// second looks at the link itself. An error in the second check, such as a folder that cannot be
// searched, counts as not existing.
bool exists_following_then_not(const Path& p) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::status(p, ec))) return true;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Lists the error findings only, as [{field: ..., message: ..., severity: error, code: ...}], with
// "-" for a missing field or code. Other severities are passed over because they do not stop a
// generate.
std::string issue_list(const Issues& issues) {
  std::string out = "[";
  bool first = true;
  for (const auto& i : issues) {
    if (i.severity != design::validation::IssueSeverity::Error) continue;
    if (!first) out += ", ";
    first = false;
    out += fmt::format("{{field: {}, message: {}, severity: error, code: {}}}", i.field.value_or("-"), i.message,
                       i.code.value_or("-"));
  }
  return out + "]";
}

// What a merge into the main file depends on, the file's text in full.
struct MergeInput {
  // Together these are the lookup key for kept merge results. Whatever else the merge comes to
  // depend on must be added here, or a result made from a different input could be handed back.
  AlacrittyFileForm form;
  SharedText existing;
  TerminalApplyRequest request;
  Path file;
  bool operator==(const MergeInput&) const = default;
};

class AlacrittyAdapter final : public TerminalAdapter {
 public:
  // The form is worked out from the member version_, not from the parameter, which has been moved
  // from by then. Members are initialised in the order of their declaration, so version_ has to
  // stay declared ahead of form_.
  AlacrittyAdapter(Path folder, std::optional<std::string> version)
      : folder_(std::move(folder)), version_(std::move(version)), form_(alacritty_file_form(version_)) {}

  std::string adapter_id() const override { return "alacritty"; }
  std::string adapter_display_name() const override { return "Alacritty"; }
  IntegrationTarget adapter_config_paths() const override { return StructuredMerge{main_path()}; }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return alacritty_read_current(folder_, form_);
  }
  std::optional<std::string> adapter_integration_note() const override {
    return fmt::format(
        fmt::runtime(lib::lang_text(
            "Zarnwick schreibt für Alacritty direkt in {} (E7). Beim Abschalten werden nur Zarnwick-Schlüssel "
            "auf den IST-Stand zurückgesetzt, sofern die Datei seitdem nicht von Hand geändert wurde.",
            "For Alacritty, Zarnwick writes directly into {} (E7). Turning it off only resets the Zarnwick "
            "keys to the original state, as long as the file has not been changed by hand since.")),
        main_name());
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override {
    return alacritty_removal_changes(ctx, form_);
  }
  // The copy keeps the real file's name, so its extension still tells TOML from YAML.
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    return PreviewLaunch{main_name(), {"--config-file", (temp_folder / main_name()).string()}};
  }
  std::uint16_t adapter_effective_line_height(std::uint16_t percent, std::optional<float> font_size) const override {
    return alacritty_effective_line_height(percent, font_size);
  }
  // The four fields reported here have no key in write_request, so these findings are the only
  // sign that they have no effect. Blur and cursor trail are reported only when switched on; an
  // explicit false asks for nothing that Alacritty lacks.
  Issues adapter_validate_request(const TerminalApplyRequest& r) const override {
    namespace dv = design::validation;
    auto issues = validate_terminal_request(r);
    if (r.background_image)
      dv::push_issue(issues, "background_image", "Alacritty unterstützt keine nativen Hintergrundbilder",
                     "Alacritty does not support native background images");
    if (r.background_blur.value_or(false))
      dv::push_issue(issues, "background_blur",
                     "Alacritty unterstützt kein eigenes Weichzeichnen (dafür braucht es Fensterregeln des Compositors)",
                     "Alacritty does not support native blur (requires compositor window rules)");
    if (r.cursor_trail.value_or(false))
      dv::push_issue(issues, "cursor_trail", "Alacritty unterstützt keine animierte Cursor-Spur",
                     "Alacritty does not support animated cursor trails");
    if (r.custom_shaders)
      dv::push_issue(issues, "custom_shaders", "Alacritty unterstützt keine eigenen Shader",
                     "Alacritty does not support custom shaders");
    return issues;
  }
  // Plans the merged main file and, if the separate legacy file is there, its removal. Nothing is
  // written. The folder check and the request check come before any file is read, and a main file
  // that cannot be read or parsed ends the call without a plan.
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override {
    if (auto dir = lib::require_absolute_dir(folder_); !dir) return std::unexpected(dir.error());
    const auto issues = adapter_validate_request(request);
    if (design::validation::has_errors(issues))
      return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
          "Prüfung für Alacritty fehlgeschlagen: {}", "Alacritty validation failed: {}", issue_list(issues))));
    SharedText existing{nullptr};
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link goes on to the reader instead of
    // passing for a file that is not there yet and merging into empty text.
    if (std::filesystem::exists(std::filesystem::symlink_status(main_path(), ec))) {
      auto text = lib::read_text_file_shared(main_path(), lib::kTextFileCap);
      if (!text) return std::unexpected(text.error());
      existing.bytes = std::move(*text);
    } else {
      existing.bytes = std::make_shared<const std::string>();
    }
    // Merged again only for another text or request than ones merged before; a refusal is never kept.
    static thread_local LastParse<MergeInput, Result<std::string>> last;
    // The function works only on the key it is handed. A value captured from outside would not
    // take part in the comparison and could leave an outdated result in use.
    auto merged = last.get(MergeInput{form_, std::move(existing), request, main_path()}, [](const MergeInput& in) {
      auto out = in.form == AlacrittyFileForm::Yaml ? alacritty_yaml_merge(in.existing.text(), in.request, in.file)
                                                    : alacritty_merge(in.existing.text(), in.request, in.file);
      const bool keep = out.has_value();
      return std::pair{std::move(out), keep};
    });
    if (!merged) return std::unexpected(merged.error());
    PlannedComponent out;
    out.files.push_back(new_planned_file(
        main_path(),
        fmt::format(fmt::runtime(lib::lang_text("Verwaltete Einstellungen in {} einfügen", "Merge managed settings into {}")),
                    main_name()),
        std::move(*merged)));
    // An unknown version is treated as TOML by main_name(), so the user is told which versions
    // will not read the file.
    if (form_ == AlacrittyFileForm::Unknown)
      out.notes.push_back(ComponentNote{
          "alacritty",
          lib::lang_text("Die Alacritty-Version war nicht zu erkennen; Zarnwick schreibt alacritty.toml, das Alacritty "
                         "erst ab 0.13 liest (ältere Versionen lesen alacritty.yml).",
                         "The Alacritty version could not be told; Zarnwick writes alacritty.toml, which Alacritty "
                         "reads from 0.13 on (older versions read alacritty.yml)."),
          true});
    // For the TOML form the merge has already taken out the import that names this file, so
    // removing it leaves no reference behind.
    const Path legacy = folder_ / "zarnwick.toml";
    if (exists_following_then_not(legacy))
      out.files.push_back(PlannedFile{legacy,
                                      lib::lang_text("Alte Alacritty-Datei zarnwick.toml entfernen",
                                                     "Remove legacy Alacritty zarnwick.toml"),
                                      managed::Remove{}});
    return out;
  }
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(main_path(), content);
  }
  // The same list whatever the version: the YAML file an older alacritty reads is captured and
  // restored like the others.
  std::vector<Path> adapter_files() const override {
    // Includes files this adapter does not write in the present form, so that a change of form
    // does not lose one of them.
    return {folder_ / "alacritty.toml", folder_ / "zarnwick.toml", folder_ / "alacritty.yml"};
  }

 private:
  std::string main_name() const { return form_ == AlacrittyFileForm::Yaml ? "alacritty.yml" : "alacritty.toml"; }
  Path main_path() const { return folder_ / main_name(); }
  Path folder_;
  std::optional<std::string> version_;
  AlacrittyFileForm form_;
};

}  // namespace

// The keys a reset may touch, 32 in all: 16 single ones and two sets of eight colours. A key that
// write_request sets but that is missing here would stay in the user's file after the integration
// is turned off. A key listed here but never written would be reset although it is the user's.
const std::vector<ManagedKey>& managed_keys() {
  static const std::vector<ManagedKey> keys = [] {
    std::vector<ManagedKey> k = {
        {kFont, "size"},           {kFontNormal, "family"},    {kFontOffset, "x"},       {kFontOffset, "y"},
        {kWindow, "opacity"},      {kWindow, "decorations"},   {kWindowPadding, "x"},    {kWindowPadding, "y"},
        {kCursorStyle, "shape"},   {kCursorStyle, "blinking"}, {kPrimary, "background"}, {kPrimary, "foreground"},
        {kCursor, "cursor"},       {kCursor, "text"},          {kSelection, "background"}, {kSelection, "text"},
    };
    for (auto name : kAnsiNames) k.push_back({kNormal, name});
    for (auto name : kAnsiNames) k.push_back({kBright, name});
    return k;
  }();
  return keys;
}

std::optional<Value> toml_lookup(const Document& doc, const std::vector<std::string>& table, std::string_view key) {
  return doc.value_at(table, key);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN becomes 0 because callers convert
// the result to integers, which is undefined for NaN.
double round_half_away(double v) {
  if (std::isnan(v)) return 0.0;
  return std::round(v);
}

// Estimates the cell height that turns a percentage into a pixel offset: 12 points give about 20
// px, 9 points about 15. A size that is missing, zero, negative or not finite falls back to 20, so
// the result can be used as a divisor.
double cell_height_px(std::optional<float> font_size) {
  if (font_size && std::isfinite(*font_size) && *font_size > 0)
    return static_cast<double>(*font_size * 1.3333334f * 1.25f);
  return 20.0;
}

// Converts a line height to the whole pixels stored in font.offset.y. At 9 points, 125 percent is
// 0.25 * 15 = 3.75, stored as 4; 100 percent is 0 at any size, and less than 100 gives a negative
// offset.
std::int64_t line_height_offset(std::uint16_t percent, std::optional<float> font_size) {
  const double h = cell_height_px(font_size);
  return static_cast<std::int64_t>(round_half_away((static_cast<double>(percent) - 100.0) / 100.0 * h));
}

// Goes to whole pixels and back to show what the rounding leaves: at 9 points, 125 percent becomes
// 4 px, and 4 * 100 / 15 + 100 rounds to 127. The offset is held to -128..127, the range
// line_height_from_offset accepts, and the answer to 90..160.
std::uint16_t alacritty_effective_line_height(std::uint16_t percent, std::optional<float> font_size) {
  const double h = cell_height_px(font_size);
  const double offset = std::clamp(static_cast<double>(line_height_offset(percent, font_size)), -128.0, 127.0);
  return static_cast<std::uint16_t>(std::clamp(round_half_away(offset * 100.0 / h + 100.0), 90.0, 160.0));
}

// Inverse of line_height_offset, for offsets found in a file. The percentage is converted back and
// must give the same offset, so that a later write does not move the user's value. With a 20 px
// cell, 4 gives 120 percent; 13 would be 165, is cut to 160, converts back to 12 and is therefore
// reported as nothing.
std::optional<std::uint16_t> line_height_from_offset(std::int64_t y, std::optional<float> font_size) {
  if (y < -128 || y > 127) return std::nullopt;
  const double h = cell_height_px(font_size);
  const double p = std::clamp(round_half_away(static_cast<double>(y) * 100.0 / h + 100.0), 90.0, 160.0);
  if (round_half_away((p - 100.0) / 100.0 * h) != static_cast<double>(y)) return std::nullopt;
  return static_cast<std::uint16_t>(p);
}

namespace {

using Lookup = std::function<std::optional<Value>(const std::vector<std::string>&, std::string_view)>;

// Changes slot and any only when the text is a readable colour; a missing or malformed one leaves
// both alone. any is never set back to false, so one flag can collect the answer over many calls.
void read_color(const Lookup& lookup, const std::vector<std::string>& table, std::string_view key, ColorRgb& slot,
                bool& any) {
  auto text = string_of(lookup(table, key));
  if (!text) return;
  std::string_view t = lib::trim_unicode(*text);
  // Alacritty also takes colours with a 0x prefix, so "0x1d1f21" is cut to "1d1f21" before
  // parsing.
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  auto c = lib::parse_hex_color(t);
  if (!c) return;
  slot = ColorRgb{c->r, c->g, c->b};
  any = true;
}
void read_color(const Lookup& lookup, const std::vector<std::string>& table, std::string_view key,
                std::optional<ColorRgb>& slot, bool& any) {
  // Works on a temporary so that an empty slot stays empty when no colour is found.
  ColorRgb value = slot.value_or(ColorRgb{});
  bool found = false;
  read_color(lookup, table, key, value, found);
  if (found) slot = value, any = true;
}

// The request the keys of either file form stand for.
TerminalApplyRequest request_from(const Lookup& lookup) {
  // Fields stay unset when their key is missing, has another type or is out of range, so an
  // unusable value reads the same as no value.
  TerminalApplyRequest r;
  r.terminal_id = "alacritty";
  if (auto v = number_of(lookup(kFont, "size"))) r.font_size = static_cast<float>(*v);
  if (auto v = string_of(lookup(kFontNormal, "family"))) r.font_family = *v;
  // A spacing outside -2..6 is dropped, not cut to the limit. The check also keeps the conversion
  // to eight bits from wrapping.
  if (auto v = integer_of(lookup(kFontOffset, "x")); v && *v >= -2 && *v <= 6)
    r.letter_spacing_px = static_cast<std::int8_t>(*v);
  // Needs font_size from above: the same offset stands for another percentage at another size. An
  // offset of 4 is 120 percent at 12 points but 127 at 9.
  if (auto v = integer_of(lookup(kFontOffset, "y"))) r.line_height_percent = line_height_from_offset(*v, r.font_size);
  if (auto v = number_of(lookup(kWindow, "opacity"))) r.background_opacity = static_cast<float>(*v);
  // Only the two values write_request produces are mapped. Any other decoration style leaves the
  // field unset, so writing the request back does not replace it.
  if (auto v = string_of(lookup(kWindow, "decorations"))) {
    const auto w = lower_ascii(*v);
    if (w == "none") r.hide_decorations = true;
    else if (w == "full") r.hide_decorations = false;
  }
  const auto pad = [&](std::string_view key) -> std::optional<std::uint16_t> {
    auto v = integer_of(lookup(kWindowPadding, key));
    // The bounds keep the conversion exact; without them -1 would become 65535.
    if (v && *v >= 0 && *v <= 65535) return static_cast<std::uint16_t>(*v);
    return std::nullopt;
  };
  const auto px = pad("x"), py = pad("y");
  // If only one side is given, it serves for both: x = 8 alone reads as 8 and 8.
  if (px) r.padding = design::model::WindowPadding{*px, py.value_or(*px)};
  else if (py) r.padding = design::model::WindowPadding{*py, *py};
  if (auto v = string_of(lookup(kCursorStyle, "shape"))) r.cursor_shape = lower_ascii(*v);
  if (auto v = string_of(lookup(kCursorStyle, "blinking"))) {
    const auto w = lower_ascii(*v);
    // Once the key holds a string, the field is set: "Always" and "On" mean blinking, every other
    // word means not blinking.
    r.cursor_blink = w == "always" || w == "on";
  }

  // The palette starts from the defaults because a request carries all 16 colours, while a file
  // may name just a few. If not one colour key could be read, the defaults are thrown away and
  // colors stays unset, so they do not pass for the user's choice.
  auto colors = adapters::default_dark_terminal_colors();
  bool any = false;
  read_color(lookup, kPrimary, "background", colors.background, any);
  read_color(lookup, kPrimary, "foreground", colors.foreground, any);
  read_color(lookup, kCursor, "cursor", colors.cursor, any);
  read_color(lookup, kCursor, "text", colors.cursor_text, any);
  read_color(lookup, kSelection, "background", colors.selection_background, any);
  read_color(lookup, kSelection, "text", colors.selection_foreground, any);
  for (std::size_t i = 0; i < 8; ++i) read_color(lookup, kNormal, kAnsiNames[i], colors.ansi[i], any);
  for (std::size_t i = 0; i < 8; ++i) read_color(lookup, kBright, kAnsiNames[i], colors.ansi[8 + i], any);
  if (any) r.colors = std::move(colors);
  return r;
}

// Where the keys of a request go: the TOML document or the YAML one.
struct KeySink {
  // One function per value kind, since the kind matters on the way back: integer_of would ignore
  // an offset or padding written as a float.
  std::function<Result<void>(const std::vector<std::string>&, std::string_view, std::string_view)> text;
  std::function<Result<void>(const std::vector<std::string>&, std::string_view, std::int64_t)> integer;
  std::function<Result<void>(const std::vector<std::string>&, std::string_view, double)> number;
};

// Writes only the fields that are set; the keys of unset ones keep what the file has. The first
// failure is the one returned, but later keys are still attempted, so on failure the document may
// be half changed and the caller must discard it.
Result<void> write_request(const TerminalApplyRequest& r, const KeySink& sink) {
  Result<void> step{};
  const auto run = [&](Result<void> done) {
    if (step && !done) step = std::move(done);
  };
  if (r.font_family) run(sink.text(kFontNormal, "family", *r.font_family));
  // Rounded to one decimal after widening, because a float such as 11.3 has no exact value and
  // would bring a tail of digits into the file. Opacity below gets two decimals for the same
  // reason.
  if (r.font_size) run(sink.number(kFont, "size", round_half_away(static_cast<double>(*r.font_size) * 10.0) / 10.0));
  // The offset is computed with the size of the same request, or with the 20 px fallback if that
  // is unset.
  if (r.line_height_percent)
    run(sink.integer(kFontOffset, "y", line_height_offset(*r.line_height_percent, r.font_size)));
  if (r.letter_spacing_px) run(sink.integer(kFontOffset, "x", *r.letter_spacing_px));
  if (r.background_opacity)
    run(sink.number(kWindow, "opacity", round_half_away(static_cast<double>(*r.background_opacity) * 100.0) / 100.0));
  if (r.hide_decorations) run(sink.text(kWindow, "decorations", *r.hide_decorations ? "None" : "Full"));
  if (r.padding) {
    run(sink.integer(kWindowPadding, "x", (*r.padding)[0]));
    run(sink.integer(kWindowPadding, "y", (*r.padding)[1]));
  }
  if (r.cursor_shape) {
    const auto s = lower_ascii(*r.cursor_shape);
    // Every shape other than underline and beam is written as Block.
    run(sink.text(kCursorStyle, "shape", s == "underline" ? "Underline" : s == "beam" ? "Beam" : "Block"));
  }
  if (r.cursor_blink) run(sink.text(kCursorStyle, "blinking", *r.cursor_blink ? "Always" : "Never"));
  if (r.colors) {
    const auto& c = *r.colors;
    run(sink.text(kPrimary, "background", colour_text(c.background)));
    run(sink.text(kPrimary, "foreground", colour_text(c.foreground)));
    if (c.cursor) run(sink.text(kCursor, "cursor", colour_text(*c.cursor)));
    if (c.cursor_text) run(sink.text(kCursor, "text", colour_text(*c.cursor_text)));
    if (c.selection_background) run(sink.text(kSelection, "background", colour_text(*c.selection_background)));
    if (c.selection_foreground) run(sink.text(kSelection, "text", colour_text(*c.selection_foreground)));
    for (std::size_t i = 0; i < 8; ++i) run(sink.text(kNormal, kAnsiNames[i], colour_text(c.ansi[i])));
    for (std::size_t i = 0; i < 8; ++i) run(sink.text(kBright, kAnsiNames[i], colour_text(c.ansi[8 + i])));
  }
  return step;
}

// Puts the file's name in front of a YAML parser or editor message, which is passed on as its
// reason.
lib::AppError not_yaml(const Path& file, const lib::AppError& why) {
  return lib::AppError::validation_failed(design::validation::localized(
      "Alacritty-Konfiguration {}: {}", "The Alacritty configuration {}: {}", file.string(), why.text()));
}

}  // namespace

Result<std::optional<TerminalApplyRequest>> alacritty_read_current(const Path& folder) {
  return alacritty_read_current(folder, AlacrittyFileForm::Toml);
}

// Takes the first file that exists. The TOML form tries alacritty.toml, then the legacy
// zarnwick.toml; the YAML form tries alacritty.yml ahead of these two. No file gives an empty
// optional, which differs from a file without managed keys: that one gives a request with just the
// terminal id.
Result<std::optional<TerminalApplyRequest>> alacritty_read_current(const Path& folder, AlacrittyFileForm form) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  std::error_code ec;
  // Follows links, so a dangling one counts as absent and the search moves on.
  const auto present = [&](const Path& p) { return std::filesystem::exists(std::filesystem::status(p, ec)); };
  Path file = folder / "alacritty.yml";
  if (form == AlacrittyFileForm::Toml || !present(file)) {
    file = folder / "alacritty.toml";
    if (!present(file)) {
      file = folder / "zarnwick.toml";
      if (!present(file)) {
        // Without a known version, a YAML file is all an older alacritty may have.
        file = folder / "alacritty.yml";
        if (form != AlacrittyFileForm::Unknown || !present(file)) return std::optional<TerminalApplyRequest>{};
      }
    }
  }
  auto text = lib::read_text_file_shared(file, lib::kTextFileCap);
  if (!text) return std::unexpected(text.error());
  // Read each time; parsed again only when the bytes differ from ones parsed before. A refusal
  // names the file and speaks the language of its moment: it is never kept.
  using Parsed = Result<std::optional<TerminalApplyRequest>>;
  // One store per thread, so adapters shared between threads need no lock here. The path is part
  // of the key because its extension chooses the parser and equal bytes may mean something else
  // under another name.
  static thread_local LastParse<std::pair<Path, SharedText>, Parsed> last;
  return last.get(std::pair{file, SharedText{std::move(*text)}}, [](const std::pair<Path, SharedText>& in) {
    const auto& file = in.first;
    const std::string& text = in.second.text();
    if (file.extension() == ".yml") {
      auto parsed = YamlBlockDocument::parse(text);
      if (!parsed) return std::pair{Parsed(std::unexpected(not_yaml(file, parsed.error()))), false};
      const YamlBlockDocument& doc = *parsed;
      return std::pair{Parsed(std::optional<TerminalApplyRequest>{request_from(
                           [&](const std::vector<std::string>& t, std::string_view k) { return doc.value_at(t, k); })}),
                       true};
    }
    auto parsed = Document::parse(text);
    if (!parsed)
      return std::pair{Parsed(std::unexpected(lib::AppError::validation_failed(design::validation::localized(
                           "Alacritty-Konfiguration {} ist kein gültiges TOML: {}",
                           "The Alacritty configuration {} is not valid TOML: {}", file.string(), parsed.error().text())))),
                       false};
    const Document& doc = *parsed;
    return std::pair{Parsed(std::optional<TerminalApplyRequest>{request_from(
                         [&](const std::vector<std::string>& t, std::string_view k) { return toml_lookup(doc, t, k); })}),
                     true};
  });
}

// Returns the full new text of the main file and leaves writing to others. Text that does not
// parse is refused, as replacing it would lose the user's settings.
Result<std::string> alacritty_merge(std::string_view existing, const TerminalApplyRequest& r,
                                    const Path& file_for_messages) {
  auto parsed = Document::parse(existing);
  if (!parsed)
    return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
        "Bestehende Alacritty-Konfiguration {} ist kein gültiges TOML: {}",
        "The existing Alacritty configuration {} is not valid TOML: {}", file_for_messages.string(),
        parsed.error().text())));
  Document doc = std::move(*parsed);
  // Goes before the keys are set: an import left in place would still pull in the legacy file,
  // which adapter_generate plans to remove.
  if (auto removed = remove_legacy_imports(doc, is_legacy_import); !removed) return std::unexpected(removed.error());
  const KeySink sink{
      [&](const std::vector<std::string>& t, std::string_view k, std::string_view v) {
        return doc.set_string(t, k, v, kReplace);
      },
      [&](const std::vector<std::string>& t, std::string_view k, std::int64_t v) {
        return doc.set_integer(t, k, v, kReplace);
      },
      [&](const std::vector<std::string>& t, std::string_view k, double v) { return doc.set_float(t, k, v, kReplace); },
  };
  Result<void> step = write_request(r, sink);
  if (!step) return std::unexpected(step.error());
  std::string out = doc.print();
  if (!out.ends_with('\n')) out += '\n';
  return out;
}

// Takes the managed keys back to the original text and leaves the other keys of the current text
// alone. If the original had opacity 0.9 and the current text has 0.8, then 0.9 returns; a font
// size the original lacked is removed. No original at all means every managed key is removed.
Result<ResetResult> alacritty_reset_keys(std::string_view current, const std::optional<std::string>& original) {
  auto parsed = Document::parse(current);
  if (!parsed)
    return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
        "alacritty.toml enthält ungültiges TOML und kann nicht zurückgesetzt werden: {}",
        "alacritty.toml contains invalid TOML and cannot be reset: {}", parsed.error().text())));
  std::optional<Document> orig;
  // Both texts are parsed before the first change, so a broken original stops the reset.
  if (original) {
    auto o = Document::parse(*original);
    if (!o)
      return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
          "IST-alacritty.toml ist ungültiges TOML: {}", "The original-state alacritty.toml is invalid TOML: {}",
          o.error().text())));
    orig = std::move(*o);
  }
  Document doc = std::move(*parsed);
  if (auto removed = remove_legacy_imports(doc, is_legacy_import); !removed) return std::unexpected(removed.error());
  for (const auto& mk : managed_keys()) {
    std::optional<Value> before;
    if (orig) before = orig->value_at(mk.table, mk.key);
    if (before) {
      if (auto r = doc.set_value(mk.table, mk.key, *before, kReplace); !r) return std::unexpected(r.error());
      continue;
    }
    auto removed = doc.remove(mk.table, mk.key);
    if (!removed) return std::unexpected(removed.error());
    // Pruned only if a key was really removed here, so a table that was already empty stays.
    if (*removed)
      if (auto r = prune_empty_tables(doc, mk.table); !r) return std::unexpected(r.error());
  }
  ResetResult out;
  out.text = doc.print();
  const auto root = doc.root();
  // True when no setting is left at the root. Comments do not count, so a file of comments alone
  // is empty too; the caller therefore also checks whether the file existed originally before
  // deleting it.
  out.empty = std::all_of(root.entries.begin(), root.entries.end(), [](const toml::TableEntry& e) {
    return (e.value.kind == ValueKind::Table || e.value.kind == ValueKind::Array) && value_is_empty(e.value);
  });
  return out;
}

AlacrittyFileForm alacritty_file_form(const std::optional<std::string>& version) {
  if (!version) return AlacrittyFileForm::Unknown;
  // A version text without any digit cannot be compared, so it counts as unknown and not as old.
  // Otherwise "0.12.3" gives Yaml and "0.13.0" gives Toml.
  const auto digit = version->find_first_of("0123456789");
  if (digit == std::string::npos) return AlacrittyFileForm::Unknown;
  return version_older_than(version, 0, 13) ? AlacrittyFileForm::Yaml : AlacrittyFileForm::Toml;
}

// The YAML counterpart of alacritty_merge: the same write_request runs over another sink, so both
// forms get the same keys and roundings. set_raw takes text ready for the file, so each function
// of the sink does its own formatting.
Result<std::string> alacritty_yaml_merge(std::string_view existing, const TerminalApplyRequest& r,
                                         const Path& file_for_messages) {
  auto parsed = YamlBlockDocument::parse(existing);
  if (!parsed) return std::unexpected(not_yaml(file_for_messages, parsed.error()));
  YamlBlockDocument& doc = *parsed;
  const KeySink sink{
      [&](const std::vector<std::string>& t, std::string_view k, std::string_view v) {
        // Quoting is needed for colours above all: in YAML an unquoted value that starts with "#"
        // would be read as a comment.
        return doc.set_raw(t, k, YamlBlockDocument::quoted(v));
      },
      [&](const std::vector<std::string>& t, std::string_view k, std::int64_t v) {
        return doc.set_raw(t, k, fmt::format("{}", v));
      },
      [&](const std::vector<std::string>& t, std::string_view k, double v) {
        return doc.set_raw(t, k, YamlBlockDocument::number(v));
      },
  };
  if (auto done = write_request(r, sink); !done) return std::unexpected(not_yaml(file_for_messages, done.error()));
  std::string out = doc.print();
  // The added line end follows the file: one CRLF anywhere in the old text makes it CRLF.
  if (!out.ends_with('\n')) out += existing.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  return out;
}

// Same rule as alacritty_reset_keys: a key the original had gets its value back, the others are
// removed. Errors are passed on without a file name.
Result<ResetResult> alacritty_yaml_reset_keys(std::string_view current, const std::optional<std::string>& original) {
  auto parsed = YamlBlockDocument::parse(current);
  if (!parsed) return std::unexpected(parsed.error());
  std::optional<YamlBlockDocument> orig;
  if (original) {
    auto o = YamlBlockDocument::parse(*original);
    if (!o) return std::unexpected(o.error());
    orig = std::move(*o);
  }
  YamlBlockDocument& doc = *parsed;
  for (const auto& mk : managed_keys()) {
    // The original scalar goes back exactly as it was written.
    std::optional<std::string> before;
    if (orig) before = orig->raw_at(mk.table, mk.key);
    if (before) {
      if (auto r = doc.set_raw(mk.table, mk.key, *before); !r) return std::unexpected(r.error());
      continue;
    }
    if (auto r = doc.remove(mk.table, mk.key); !r) return std::unexpected(r.error());
  }
  return ResetResult{doc.print(), doc.empty()};
}

// Returns the new text, or nothing when there is no legacy import to take out, so a caller writes
// only on a real result. An edit that fails also gives nothing.
std::optional<std::string> alacritty_clean_legacy_imports(std::string_view text) {
  if (auto parsed = Document::parse(text)) {
    Document doc = std::move(*parsed);
    const auto legacy = [](std::string_view t) {
      return t == "zarnwick.toml" || t == "mirevane.toml" || t == "~/.config/alacritty/zarnwick.toml";
    };
    auto changed = remove_legacy_imports(doc, legacy);
    if (!changed || !*changed) return std::nullopt;
    return doc.print();
  }
  // Text that is not valid TOML cannot be edited by key. Here only whole lines in these two exact
  // spellings are taken out, and the rest of the text is kept.
  std::string out(text);
  bool removed = false;
  for (std::string_view line : {std::string_view("import = [\"zarnwick.toml\"]"), std::string_view("import = [\"mirevane.toml\"]")}) {
    if (out.find(line) == std::string::npos) continue;
    out = remove_lines_equal_to(out, line);
    removed = true;
  }
  if (!removed) return std::nullopt;
  return out;
}

Result<std::vector<lib::SavedPath>> alacritty_removal_changes(const RemovalContext& ctx) {
  return alacritty_removal_changes(ctx, AlacrittyFileForm::Toml);
}

// Plans the file states that take the integration out. The main file is reset only if its original
// state is on record and it has not changed since the last apply. Without either, a strict call
// refuses, while a lenient one leaves the file or, for TOML without a record, removes just the
// legacy imports. A refusal also discards the deletions planned at the start.
Result<std::vector<lib::SavedPath>> alacritty_removal_changes(const RemovalContext& ctx, AlacrittyFileForm form) {
  std::vector<lib::SavedPath> out;
  bool ok = false;
  const Path folder = user_alacritty_folder(ok);
  if (!ok) return out;
  if (ctx.remove_managed_files) out = plan_managed_file_removal({folder / "zarnwick.toml", folder / "mirevane.toml"});

  const bool yaml = form == AlacrittyFileForm::Yaml;
  const Path file = folder / (yaml ? "alacritty.yml" : "alacritty.toml");
  std::error_code ec;
  // Without a main file there is nothing to reset, but the deletions planned above are still
  // returned.
  if (!std::filesystem::is_regular_file(file, ec)) return out;
  const auto refusal = [] {
    return lib::AppError::validation_failed(lib::lang_text(
        "Die Alacritty-Datei wurde nach Zarnwick geändert. Übernimm den Stand zuerst in den Entwurf oder stelle den "
        "Ursprung wieder her.",
        "The Alacritty file was changed after Zarnwick. Take that state into the draft first or restore the original "
        "state."));
  };
  std::optional<lib::SavedPath> original;
  if (ctx.original_entry) original = ctx.original_entry(file);
  // Stays false when no check is supplied, so a file of unknown state is handled like one edited
  // by hand.
  bool unchanged = false;
  if (ctx.unchanged_since_apply) {
    auto u = ctx.unchanged_since_apply(file);
    if (!u) return std::unexpected(u.error());
    unchanged = *u;
  }
  // The rewritten file keeps the mode it has now, not the recorded one.
  const auto mode = file_mode_or_default(file);
  if (!original) {
    if (!ctx.lenient) return std::unexpected(refusal());
    if (yaml) return out;
    auto text = lib::read_config_text(file);
    // A lenient call passes over a file it cannot read; the strict path below reports the same
    // failure.
    if (!text) return out;
    if (auto cleaned = alacritty_clean_legacy_imports(*text)) out.push_back(saved_regular_file(file, *cleaned, mode));
    return out;
  }
  if (!unchanged) {
    if (ctx.lenient) return out;
    return std::unexpected(refusal());
  }
  auto text = lib::read_config_text(file);
  if (!text) return std::unexpected(text.error());
  // If the path was a link originally, no reset is planned for it.
  if (std::holds_alternative<lib::SavedSymlink>(original->state)) return out;
  std::optional<std::string> original_text;
  // A missing original and a recorded one without usable text both lead to the removal of all
  // managed keys. This flag keeps them apart, because only in the first case may the file itself
  // go.
  const bool originally_missing = std::holds_alternative<lib::SavedMissing>(original->state);
  if (const auto* regular = std::get_if<lib::SavedRegular>(&original->state))
    original_text = recorded_text(*regular).value_or(std::string{});
  auto reset = yaml ? alacritty_yaml_reset_keys(*text, original_text) : alacritty_reset_keys(*text, original_text);
  if (!reset) return std::unexpected(reset.error());
  // Only a file the apply created goes away; a file the user had (even an all-comments
  // template) keeps its reset text.
  if (reset->empty && originally_missing) out.push_back(lib::SavedPath{file, lib::SavedMissing{}});
  else if (reset->text != *text) out.push_back(saved_regular_file(file, reset->text, mode));
  return out;
}

}  // namespace zarnwick::adapters::alacritty

namespace zarnwick::adapters {
// The adapter class is local to this source file, so this function is the way to get one, and
// callers see only the interface. The version may be unset, which selects the unknown form.
std::shared_ptr<const TerminalAdapter> make_alacritty_adapter(const AlacrittyAdapterData& data) {
  return std::make_shared<const alacritty::AlacrittyAdapter>(data.folder, data.version);
}
}  // namespace zarnwick::adapters
