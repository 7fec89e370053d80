/*
 * Reads and writes .mirv exchange files, JSON documents that wrap one design with metadata and a
 * list of the capabilities it uses. On import, import_mirv_design has read_mirv_document check the
 * text step by step, then stores the design under an id no other design file has. On export,
 * export_draft_as_mirv takes the current draft, removes its draft markers and the folders of its
 * image paths, and passes it through build_mirv_document and mirv_document_to_json. The two
 * directions must agree: what the writer leaves out, the field tables must accept as absent, and
 * what it writes must pass check_metadata.
 */
#include "library/mirv/mirv.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "design/model/record_json.hpp"
#include "design/store/store.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/design.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/json/json.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/logo_names/logo_names.hpp"

namespace zarnwick::library::mirv {
namespace {

namespace pj = platform::json;
using design::document::DesignModel;
using lib::AppError;
using lib::lang_text;
using design::model::FieldRule;
using design::model::FieldSpec;
using design::model::Json;
using design::model::Status;

using design::validation::localized;

// Every string, member names before their values, in document order.
lib::Result<void> walk_text_safety(const Json& v) {
  // get_ref looks at the string in place, so walking a large document copies no text.
  if (v.is_string()) return lib::check_text_safety(v.get_ref<const std::string&>());
  if (v.is_array()) {
    for (const Json& item : v)
      if (auto r = walk_text_safety(item); !r) return r;
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (auto r = lib::check_text_safety(it.key()); !r) return r;
      if (auto r = walk_text_safety(it.value()); !r) return r;
    }
  }
  // Reached by numbers, booleans and null, which hold no text, and by arrays and objects whose
  // content has passed.
  return {};
}

// The ASCII controls up to 0x1F, then DEL (0x7F) together with the C1 controls up to 0x9F.
bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

// Calls `pred` on every code point; false when one fails it or the text is not UTF-8.
template <class Pred>
bool all_code_points(std::string_view text, Pred&& pred) {
  // decode_utf8_at moves pos past the code point it read, which is what advances the loop. An
  // empty text never enters it and passes.
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp || !pred(*cp)) return false;
  }
  return true;
}

// Text that is not valid UTF-8 counts as having a control character, because all_code_points is
// false for it as well. Callers therefore need no UTF-8 check of their own.
bool has_control(std::string_view text, std::u32string_view allowed = {}) {
  return !all_code_points(text, [&](char32_t cp) {
    return !is_control(cp) || allowed.find(cp) != std::u32string_view::npos;
  });
}

// Each row ties a JSON key to its rule and to a reader that fills one member. The rules mirror
// mirv_document_to_json, which leaves out author and description when unset and tags when empty:
// making one of these Required would keep exported files from being read back.
const std::array<FieldSpec<MirvMetadata>, 5> kMetadataFields{{
    {"name", FieldRule::Required, [](const Json& v, MirvMetadata& m) { return design::model::assign(m.name, pj::read_string(v)); }},
    {"author", FieldRule::Optional,
     [](const Json& v, MirvMetadata& m) { return design::model::assign(m.author, design::model::read_optional_string(v)); }},
    {"description", FieldRule::Optional,
     [](const Json& v, MirvMetadata& m) { return design::model::assign(m.description, design::model::read_optional_string(v)); }},
    {"created_at", FieldRule::Required,
     [](const Json& v, MirvMetadata& m) { return design::model::assign(m.created_at, pj::read_string(v)); }},
    {"tags", FieldRule::Defaulted,
     [](const Json& v, MirvMetadata& m) { return design::model::assign(m.tags, design::model::read_string_list(v)); }},
}};

// Both lists are Defaulted because the writer leaves out an empty one; a plain design is exported
// with an empty capabilities object.
const std::array<FieldSpec<MirvCapabilities>, 2> kCapabilityFields{{
    {"required", FieldRule::Defaulted,
     [](const Json& v, MirvCapabilities& c) { return design::model::assign(c.required, design::model::read_string_list(v)); }},
    {"optional", FieldRule::Defaulted,
     [](const Json& v, MirvCapabilities& c) { return design::model::assign(c.optional, design::model::read_string_list(v)); }},
}};

// Uses the design store's own JSON reader, so a design inside an exchange file is read by the same
// rules as any design that goes through that function. Its error text is handed on unchanged.
Status read_design_member(const Json& v, MirvDocument& d) {
  auto design = design::store::design_from_json_value(v);
  if (!design) return std::unexpected(std::move(design.error()));
  d.design = std::move(*design);
  return {};
}

const std::array<FieldSpec<MirvDocument>, 6> kDocumentFields{{
    {"format", FieldRule::Required, [](const Json& v, MirvDocument& d) { return design::model::assign(d.format, pj::read_string(v)); }},
    {"format_version", FieldRule::Required,
     [](const Json& v, MirvDocument& d) { return design::model::assign(d.format_version, pj::read_u32(v)); }},
    {"created_with", FieldRule::Required,
     [](const Json& v, MirvDocument& d) { return design::model::assign(d.created_with, pj::read_string(v)); }},
    {"metadata", FieldRule::Required,
     [](const Json& v, MirvDocument& d) {
       // A nested record read with its own table; a fault inside it comes back as the error of the
       // whole document.
       return design::model::assign(d.metadata, design::model::read_record(v, "MirvMetadata", kMetadataFields));
     }},
    {"capabilities", FieldRule::Required,
     [](const Json& v, MirvDocument& d) {
       return design::model::assign(d.capabilities, design::model::read_record(v, "MirvCapabilities", kCapabilityFields));
     }},
    {"design", FieldRule::Required, read_design_member},
}};

// Lengths are counted in bytes of UTF-8, not in letters: 32 times "ä" already fills the 64 of the
// name. metadata_name_of cuts to the same limit on export, so the two must change together.
lib::Result<void> check_metadata(const MirvMetadata& m) {
  const std::string_view name = lib::trim_unicode(m.name);
  // Only the trimmed view is measured and checked; the metadata keep the name as it was read.
  if (name.empty() || name.size() > 64)
    return std::unexpected(AppError::validation_failed(lang_text("Der Name in den Metadaten muss 1 bis 64 Zeichen lang sein",
                                                                 "Metadata name must be between 1 and 64 characters")));
  if (has_control(name))
    return std::unexpected(AppError::validation_failed(lang_text("Der Name in den Metadaten darf keine Steuerzeichen enthalten",
                                                                 "Metadata name must not contain control characters")));
  if (m.author && (m.author->size() > 64 || has_control(*m.author)))
    return std::unexpected(AppError::validation_failed(
        lang_text("Der Autor in den Metadaten darf höchstens 64 Zeichen haben und keine Steuerzeichen enthalten",
                  "Metadata author must not exceed 64 characters or contain control characters")));
  if (m.description) {
    if (m.description->size() > 1000)
      return std::unexpected(AppError::validation_failed(lang_text("Die Beschreibung in den Metadaten darf höchstens 1000 Zeichen haben",
                                                                   "Metadata description must not exceed 1000 characters")));
    // A description may run over several lines, so tab, line feed and carriage return are let
    // through here, unlike in the name and the author.
    if (has_control(*m.description, U"\t\n\r"))
      return std::unexpected(AppError::validation_failed(lang_text("Die Beschreibung in den Metadaten enthält verbotene Steuerzeichen",
                                                                   "Metadata description contains forbidden control characters")));
  }
  if (m.tags.size() > 20)
    return std::unexpected(AppError::validation_failed(
        lang_text("Die Metadaten dürfen höchstens 20 Schlagwörter haben", "Metadata tags must not exceed 20 entries")));
  for (const std::string& tag : m.tags) {
    // The empty tag needs its own test, since all_code_points is true for an empty text. Letters
    // and digits of any script pass, so "größe" is a valid tag and "two words" is not.
    const bool ok = !tag.empty() && tag.size() <= 32 && all_code_points(tag, [](char32_t cp) {
      return cp == U'-' || cp == U'_' || lib::is_unicode_alphanumeric(cp);
    });
    if (!ok)
      return std::unexpected(AppError::validation_failed(localized(
          "Das Schlagwort „{}“ darf nicht leer sein, nur Buchstaben, Ziffern, Bindestrich und Unterstrich enthalten und "
          "höchstens 32 Zeichen haben",
          "Tag '{}' must be non-empty, alphanumeric or hyphen/underscore, max 32 characters", tag)));
  }
  return {};
}

// The sub-object's pretty text with its inner lines moved one level in.
void append_nested(std::string& out, const Json& value) {
  // Line breaks inside JSON strings are written as escapes, so each '\n' in this text comes from
  // the layout and can be followed by the indentation without changing a value.
  const std::string text = pj::write_pretty(value);
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "  ";
  }
}

// The global palette is a plain member and is always there, so having at least one role is what
// marks it as custom.
bool palette_has_roles(const design::model::SemanticColorPalette& p) { return !p.roles.empty(); }

}  // namespace

// Used on both ways, after reading a file and before writing one, so the markers neither enter the
// library with an import nor leave with an export. Erasing a key that is not there does nothing.
void remove_draft_markers(DesignModel& design) {
  for (std::string_view key : kDraftMarkers) design.extra.erase(std::string(key));
}

// The checks run from cheap to costly and from general to specific: size, JSON syntax, text
// safety, structure, format and version, metadata, and the design itself last. The first one to
// fail decides the error.
lib::Result<MirvDocument> read_mirv_document(std::string_view text) {
  if (text.size() > kMirvMaxBytes)
    return std::unexpected(AppError::invalid_input(
        localized("Die Datei ({} Bytes) ist größer als die erlaubten {} Bytes",
                  "File size ({} bytes) exceeds maximum allowed limit of {} bytes", text.size(), kMirvMaxBytes)));
  auto value = pj::parse(text);
  if (!value)
    return std::unexpected(AppError::parse_error(localized("Ungültiges JSON in der .mirv-Datei: {}",
                                                           "Invalid JSON syntax in .mirv file: {}", value.error().text())));
  // Runs on the raw JSON tree, before the typed reading, so it also covers strings under members
  // that the field tables do not list.
  if (auto safe = walk_text_safety(*value); !safe) return std::unexpected(std::move(safe.error()));
  auto doc = design::model::read_record(*value, "MirvDocument", kDocumentFields);
  if (!doc)
    return std::unexpected(AppError::parse_error(localized("Der Aufbau der .mirv-Datei konnte nicht gelesen werden: {}",
                                                           "Failed to parse .mirv document schema: {}", doc.error())));
  if (doc->format != kMirvFormat)
    return std::unexpected(AppError::invalid_input(localized("Ungültige Formatkennung „{}“, erwartet „{}“",
                                                             "Invalid format identifier '{}', expected '{}'", doc->format,
                                                             kMirvFormat)));
  if (doc->format_version == 0)
    return std::unexpected(AppError::invalid_input(lang_text("Formatversion 0 ist ungültig", "Format version 0 is invalid")));
  // Versions from 1 up to kMirvFormatVersion are read by the same tables. A newer one gets an
  // error kind of its own with the advice to update.
  if (doc->format_version > kMirvFormatVersion)
    return std::unexpected(AppError::unsupported_version(localized(
        "Die Formatversion {} der Datei ist neuer als die unterstützte Version {}. Bitte aktualisiere Zarnwick.",
        "Document format version {} is newer than supported version {}. Please update Zarnwick.", doc->format_version,
        kMirvFormatVersion)));
  remove_draft_markers(doc->design);
  if (auto m = check_metadata(doc->metadata); !m) return std::unexpected(std::move(m.error()));
  // Findings below Error severity do not stop an import. The errors are gathered into one message,
  // so two of them read "field: message; field: message" and the user sees all of them at once.
  const auto issues = design::validation::validate_design(doc->design);
  std::string findings;
  for (const auto& issue : issues) {
    if (issue.severity != design::validation::IssueSeverity::Error) continue;
    if (!findings.empty()) findings += "; ";
    findings += fmt::format("{}: {}", issue.field.value_or("<field>"), issue.message);
  }
  if (!findings.empty())
    return std::unexpected(AppError::validation_failed(
        localized("Prüfung des Designs fehlgeschlagen: {}", "Design model validation failed: {}", findings)));
  return std::move(*doc);
}

// Names the features a design uses, looking at the global settings and, where a terminal can
// override them, at every terminal's overrides. Custom colours and a font family are listed as
// required, the rest as optional. Prompt, fastfetch and animation are taken from the global
// settings alone.
MirvCapabilities design_capabilities(const DesignModel& design) {
  const auto& g = design.global;
  // True when the global settings or at least one terminal's overrides use the feature; the
  // overrides are not looked at once the global test has passed.
  auto any = [&](auto&& global_test, auto&& override_test) {
    if (global_test()) return true;
    return std::ranges::any_of(design.terminal_assignments,
                               [&](const design::document::TerminalAssignment& a) { return override_test(a.overrides); });
  };
  MirvCapabilities caps;
  if (any([&] { return palette_has_roles(g.palette); },
          [](const design::document::TerminalOverrides& o) { return o.palette && palette_has_roles(*o.palette); }))
    caps.required.emplace_back("colors.custom_palette");
  // A family that is set but empty names no font and does not count.
  auto names_family = [](const design::model::FontModel& f) { return f.family && !f.family->empty(); };
  if (any([&] { return names_family(g.font); },
          [&](const design::document::TerminalOverrides& o) { return o.font && names_family(*o.font); }))
    caps.required.emplace_back("font.custom");
  if (any([&] { return g.palette.generated.has_value(); },
          [](const design::document::TerminalOverrides& o) { return o.palette && o.palette->generated; }))
    caps.optional.emplace_back("colors.material_you");
  // Comparing the optional with true treats unset and false alike, as does the blur test below.
  // Opacity differs: it counts as soon as it has a value, whichever it is.
  if (any([&] { return g.cursor.trail_enabled == true; },
          [](const design::document::TerminalOverrides& o) { return o.cursor && o.cursor->trail_enabled == true; }))
    caps.optional.emplace_back("cursor.trail");
  if (any([&] { return g.effects.kitty_shader.has_value(); },
          [](const design::document::TerminalOverrides& o) { return o.effects && o.effects->kitty_shader; }))
    caps.optional.emplace_back("effects.kitty_shaders");
  if (any([&] { return g.transparency.opacity.has_value(); },
          [](const design::document::TerminalOverrides& o) { return o.transparency && o.transparency->opacity; }))
    caps.optional.emplace_back("window.transparency");
  if (any([&] { return g.transparency.blur == true; },
          [](const design::document::TerminalOverrides& o) { return o.transparency && o.transparency->blur == true; }))
    caps.optional.emplace_back("window.blur");
  if (g.prompt.prompt_type == design::model::PromptType::Starship) caps.optional.emplace_back("shell.starship");
  if (g.fastfetch.logo) caps.optional.emplace_back("fastfetch.custom_logo");
  if (g.animation.animation_type != design::logo::AnimationType::None) caps.optional.emplace_back("terminal.start_animation");
  // Sorting gives the file a fixed order that does not depend on the order of the tests above.
  // std::unique needs it too, since it only drops equal neighbours.
  for (auto* list : {&caps.required, &caps.optional}) {
    std::ranges::sort(*list);
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  return caps;
}

// The reader takes a metadata name of at most 64 bytes: a longer design name is cut there, on a
// character boundary, so every exported file imports again (the design keeps its whole name).
namespace {
std::string metadata_name_of(std::string_view name) {
  std::size_t end = 0;
  while (end < name.size()) {
    std::size_t next = end;
    // A byte that cannot be decoded is taken as one unit, so the loop always moves on. With 63
    // ASCII letters and then "ä", next becomes 65, which is over 64, and the cut falls at 63
    // instead of inside the "ä".
    if (!lib::decode_utf8_at(name, next) || next <= end) next = end + 1;
    if (next > 64) break;
    end = next;
  }
  return std::string(name.substr(0, end));
}
}  // namespace

// Fills in no author and no tags, which the writer then leaves out. The design is copied in as it
// is: removing draft markers and folder paths is up to the caller and has to happen before this
// call.
MirvDocument build_mirv_document(const DesignModel& design) {
  MirvDocument doc;
  doc.format = std::string(kMirvFormat);
  doc.format_version = kMirvFormatVersion;
  doc.created_with = std::string(kMirvCreatedWith);
  doc.metadata.name = metadata_name_of(design.name);
  doc.metadata.description = design.description;
  doc.metadata.created_at = lib::format_rfc3339_offset(lib::now_utc());
  doc.capabilities = design_capabilities(design);
  doc.design = design;
  return doc;
}

// The outer object is put together by hand so that its members keep this order and
// write_design_json can append the design straight to the same string. The result ends at the
// closing brace, without a line break.
lib::Result<std::string> mirv_document_to_json(const MirvDocument& doc) {
  Json metadata = Json::object();
  metadata["name"] = doc.metadata.name;
  if (doc.metadata.author) metadata["author"] = *doc.metadata.author;
  if (doc.metadata.description) metadata["description"] = *doc.metadata.description;
  metadata["created_at"] = doc.metadata.created_at;
  if (!doc.metadata.tags.empty()) metadata["tags"] = doc.metadata.tags;
  Json caps = Json::object();
  if (!doc.capabilities.required.empty()) caps["required"] = doc.capabilities.required;
  if (!doc.capabilities.optional.empty()) caps["optional"] = doc.capabilities.optional;

  std::string out = "{\n  \"format\": ";
  // Going through write_compact gives the text its quotes and escapes; appended raw, a quote in it
  // would break the JSON.
  out += pj::write_compact(Json(doc.format));
  out += ",\n  \"format_version\": " + std::to_string(doc.format_version);
  out += ",\n  \"created_with\": " + pj::write_compact(Json(doc.created_with));
  out += ",\n  \"metadata\": ";
  append_nested(out, metadata);
  out += ",\n  \"capabilities\": ";
  append_nested(out, caps);
  out += ",\n  \"design\": ";
  if (auto w = design::document::write_design_json(doc.design, out, 1); !w) return std::unexpected(AppError::serialisation(w.error().text()));
  out += "\n}";
  return out;
}

// "C:\Pics\sea.jpg" becomes "sea.jpg". Closing slashes are removed first, as the cut after the
// last slash would otherwise leave nothing. A last part without a dot, such as "walls" from
// "/data/walls/", is replaced by the fixed name, and so is an empty path.
std::string strip_to_file_name(std::string_view path) {
  std::string p(path);
  std::ranges::replace(p, '\\', '/');
  while (!p.empty() && p.back() == '/') p.pop_back();
  if (auto slash = p.rfind('/'); slash != std::string::npos) p.erase(0, slash + 1);
  if (p.find('.') == std::string::npos) return "wallpaper.png";
  return p;
}

// Turns a design name into a lower-case ASCII file stem: "Über Größe!" first becomes
// "ueber-groesse-" and, once its edges are trimmed, "ueber-groesse".
std::string export_file_stem(std::string_view name) {
  std::string stem;
  std::size_t pos = 0;
  while (pos < name.size()) {
    auto cp = lib::decode_utf8_at(name, pos);
    if (!cp) {
      // Steps over the single bad byte, which would otherwise be tried again without end, and puts
      // a hyphen in its place.
      ++pos;
      stem += '-';
      continue;
    }
    const char32_t c = *cp;
    if (c == U'Ä' || c == U'ä') stem += "ae";
    else if (c == U'Ö' || c == U'ö') stem += "oe";
    else if (c == U'Ü' || c == U'ü') stem += "ue";
    else if (c == U'ß') stem += "ss";
    else if (c >= U'A' && c <= U'Z') stem += static_cast<char>(c - U'A' + 'a');
    else if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'_') stem += static_cast<char>(c);
    else stem += '-';
  }
  std::string folded;
  // Runs of hyphens shrink to one, so "a - b" goes from "a---b" to "a-b". Underscores in a row are
  // kept.
  for (char c : stem)
    if (!(c == '-' && !folded.empty() && folded.back() == '-')) folded += c;
  auto edge = [](char c) { return c == '-' || c == '_'; };
  while (!folded.empty() && edge(folded.back())) folded.pop_back();
  std::size_t start = 0;
  while (start < folded.size() && edge(folded[start])) ++start;
  folded.erase(0, start);
  if (folded.size() > 60) {
    // The stem is pure ASCII by now, so cutting at a byte cannot split a character. The cut may
    // leave a hyphen at the end, hence the second trim.
    folded.resize(60);
    while (!folded.empty() && folded.back() == '-') folded.pop_back();
  }
  // A name made only of symbols, such as "!!!", has nothing left at this point and gets the fixed
  // stem.
  return folded.empty() ? std::string("zarnwick-design") : folded;
}

// Returns the design as stored, with the id it was given here, which can differ from the one in
// the file. An existing design is never overwritten.
lib::Result<DesignModel> import_mirv_design(std::string_view content) {
  auto dir = design::store::designs_dir();
  if (!dir) return std::unexpected(std::move(dir.error()));
  auto doc = read_mirv_document(content);
  if (!doc) return std::unexpected(std::move(doc.error()));
  DesignModel design = std::move(doc->design);

  std::string base = design.id;
  // The prefix comes before the validity check because it can itself make the id invalid; such an
  // id, like one that was invalid from the start, falls back to the fixed one.
  if (design::store::is_reserved_design_id(base)) base = "imported-" + base;
  if (!design::validation::is_valid_design_id(base)) base = "imported-design";

  // The first round tries the id itself, the next ones "neon-import-1", "neon-import-2" and so on
  // for "neon". The counter has 64 bits, so it can pass the 32-bit limit and end the loop.
  for (std::uint64_t n = 0; n <= 0xFFFFFFFFull; ++n) {
    std::string candidate = base;
    if (n > 0) {
      const std::string suffix = fmt::format("-import-{}", n);
      // The base gives way, not the number, to keep the id within 128 bytes: a base of 128 is cut
      // to 119 to make room for the 9 of "-import-1".
      candidate = base.substr(0, std::min(base.size(), 128 - suffix.size())) + suffix;
    }
    // The id is part of the stored text, so the design is serialised anew for each candidate; file
    // name and id then always agree.
    design.id = candidate;
    std::string text;
    if (auto w = design::document::write_design_json(design, text); !w)
      return std::unexpected(AppError::internal(localized("Das Design konnte nicht gespeichert werden: {}",
                                                          "Failed to serialize design: {}", w.error().text())));
    auto written = lib::atomic_write_new(*dir / (candidate + ".json"), text);
    if (written) return design;
    // Only a name already taken leads to the next candidate. Leaving that test to the write
    // itself, not to an earlier look at the folder, means a file that appears in between is not
    // replaced. Other failures, such as a full disk, end the import.
    if (!written.error().is_io(lib::IoKind::AlreadyExists)) return std::unexpected(std::move(written.error()));
  }
  return std::unexpected(AppError::internal(
      lang_text("Zu viele importierte Designs mit derselben Kennung", "Too many imported designs with the same ID")));
}

// The name is optional: missing or blank, it leaves the draft's own name in place. The draft is
// not saved here, so a given name ends up in the exported file alone.
std::expected<std::filesystem::path, std::string> export_draft_as_mirv(const std::optional<std::string>& name) {
  auto draft = workbench::draft::load_draft_or_default();
  if (!draft) return std::unexpected(std::move(draft.error()));
  if (name) {
    const std::string_view trimmed = lib::trim_unicode(*name);
    if (!trimmed.empty()) {
      if (has_control(trimmed))
        return std::unexpected(
            lang_text("Der Name darf keine Steuerzeichen enthalten.", "The name must not contain control characters."));
      std::size_t pos = 0, count = 0;
      // Keeps at most 80 code points, whatever their size: 100 times "ä" is cut at byte 160. The
      // design in the file carries these 80, while its metadata name is cut further, to 32 of
      // them.
      while (pos < trimmed.size() && count < 80) {
        if (!lib::decode_utf8_at(trimmed, pos)) ++pos;
        ++count;
      }
      draft->name = std::string(trimmed.substr(0, pos));
    }
  }
  auto folder = lib::downloads_dir();
  if (!folder) return std::unexpected(lib::describe_app_error(folder.error()));
  // Taken before the draft is moved into copy below, after which its name can no longer be relied
  // on.
  const std::string stem = export_file_stem(draft->name);

  DesignModel copy = std::move(*draft);
  remove_draft_markers(copy);
  // A distribution logo that follows the detected distribution has no name in the draft, and a
  // file without one cannot be read back: the file names the logo shown now.
  if (copy.global.logo.mode == design::logo::LogoMode::Distro && !copy.global.logo.distro)
    copy.global.logo.distro = workbench::logo_names::pick_distro_preview_logo(false, std::nullopt).name;
  // Leaves just the file name, so the folders of this computer do not travel with the design. An
  // empty path stays empty; strip_to_file_name would turn it into an image name.
  auto strip = [](std::string& path) {
    if (!path.empty()) path = strip_to_file_name(path);
  };
  if (copy.global.palette.generated) strip(copy.global.palette.generated->source_image);
  if (copy.global.background_image && copy.global.background_image->path) strip(*copy.global.background_image->path);
  if (copy.global.fastfetch.layout)
    if (auto* image = std::get_if<design::sysinfo::FetchLogoImage>(&copy.global.fastfetch.layout->logo)) strip(image->path);
  for (auto& assignment : copy.terminal_assignments)
    if (assignment.overrides.palette && assignment.overrides.palette->generated)
      strip(assignment.overrides.palette->generated->source_image);

  // Comes after all changes to copy, so the capabilities and the metadata describe the design
  // exactly as it is exported.
  auto text = mirv_document_to_json(build_mirv_document(copy));
  if (!text) return std::unexpected(lib::describe_app_error(text.error()));
  auto path = lib::unique_file_path(*folder, stem, "mirv", *text);
  if (!path) return std::unexpected(lib::describe_app_error(path.error()));
  return std::move(*path);
}

}  // namespace zarnwick::library::mirv
