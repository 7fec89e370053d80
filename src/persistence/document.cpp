/*
 * Writes and reads the header shared by the stored state documents, and gives their readers typed
 * access to the members of a parsed JSON object. A text first goes through parse_stored_document,
 * which yields an object; the member readers then pick values from it, each building on
 * require_member, so a missing member fails the same way whichever type was wanted. Reading a
 * header and judging it are separate steps: read_document_header takes any 32-bit schema version,
 * and check_document_header decides whether version and kind will do.
 */
#include "persistence/document.hpp"

#include <fmt/format.h>

#include "lib/utf8.hpp"

namespace zarnwick::persistence {
namespace {

namespace pj = platform::json;

lib::Unexpected malformed(std::string text) { return lib::Unexpected(pj::to_app_error(std::move(text))); }

// In the order of the StoredDocumentKind enumerators: a kind's value is the index of its name when
// written, and the index found becomes the value when read, so snapshot is 1 both ways.
constexpr std::string_view kKindNames[] = {"original_state", "snapshot", "transaction_journal"};

}  // namespace

std::string_view stored_document_kind_name(StoredDocumentKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

lib::Result<void> check_document_header(const StoredDocumentHeader& header, StoredDocumentKind expected) {
  if (header.schema_version != 1) {
    return lib::Unexpected(lib::AppError::validation_failed(
        fmt::format("unsupported persistence schema version: {}", header.schema_version)));
  }
  if (header.kind != expected) {
    return lib::Unexpected(lib::AppError::validation_failed("stored document has the wrong kind"));
  }
  return {};
}

void write_document_header(Json& object, const StoredDocumentHeader& header) {
  Json h = Json::object();
  h["schema_version"] = header.schema_version;
  h["kind"] = stored_document_kind_name(header.kind);
  object["header"] = std::move(h);
}

bool read_document_header_directly(pj::Reader& in, std::string& text, StoredDocumentHeader& out) {
  // One bit for each member met, 1 for the version and 2 for the kind, so 3 at the end means that
  // both were there.
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key_text) {
    const std::string_view key = key_text;
    if (key == "schema_version") {
      std::int64_t version = 0;
      // The number arrives as a signed 64-bit value and is narrowed below, so its range is checked
      // first: 4294967296 would otherwise turn into version 0.
      if (!pj::first_member(seen, 1) || !in.integer(version) || version < 0 || version > 0xffffffffLL) return false;
      out.schema_version = static_cast<std::uint32_t>(version);
      return true;
    }
    if (key == "kind") {
      if (!pj::first_member(seen, 2) || !in.string(text)) return false;
      for (const auto kind : {StoredDocumentKind::original_state, StoredDocumentKind::snapshot,
                              StoredDocumentKind::transaction_journal})
        if (text == stored_document_kind_name(kind)) {
          out.kind = kind;
          return true;
        }
      return false;
    }
    return false;
  });
  return read && seen == 3;
}

lib::Result<StoredDocumentHeader> read_document_header(const Json& value) {
  if (!value.is_object()) return malformed(pj::invalid_type(value, "struct StoredDocumentHeader"));
  StoredDocumentHeader header;
  auto version = require_member(value, "schema_version");
  if (!version) return lib::Unexpected(version.error());
  auto v = pj::read_u32(**version);
  if (!v) return malformed(v.error());
  header.schema_version = *v;
  auto kind = read_text_member(value, "kind");
  if (!kind) return lib::Unexpected(kind.error());
  for (std::size_t i = 0; i < std::size(kKindNames); ++i) {
    if (*kind == kKindNames[i]) {
      header.kind = static_cast<StoredDocumentKind>(i);
      return header;
    }
  }
  return malformed(pj::unknown_variant(*kind, kKindNames));
}

lib::Result<Json> parse_stored_document(std::string_view text, std::string_view what) {
  pj::ParseOptions options;
  options.reject_duplicate_keys = true;
  auto doc = pj::parse(text, options);
  if (!doc) return lib::Unexpected(doc.error());
  if (!doc->is_object()) return malformed(pj::invalid_type(*doc, fmt::format("struct {}", what)));
  return doc;
}

lib::Result<const Json*> require_member(const Json& object, std::string_view name) {
  const Json* m = pj::find_member(object, name);
  if (m == nullptr) return malformed(pj::missing_field(name));
  return m;
}

lib::Result<std::string> read_text_member(const Json& object, std::string_view name) {
  auto m = require_member(object, name);
  if (!m) return lib::Unexpected(m.error());
  auto s = pj::read_string(**m);
  if (!s) return malformed(s.error());
  return *s;
}

lib::Result<std::optional<std::string>> read_optional_text_member(const Json& object, std::string_view name) {
  auto m = require_member(object, name);
  if (!m) return lib::Unexpected(m.error());
  // Null and missing differ: a null member is a success holding an empty optional, while an absent
  // one has already failed above.
  if ((*m)->is_null()) return std::optional<std::string>();
  auto s = pj::read_string(**m);
  if (!s) return malformed(s.error());
  return std::optional<std::string>(*s);
}

lib::Result<lib::Uuid> read_uuid_member(const Json& object, std::string_view name) {
  auto text = read_text_member(object, name);
  if (!text) return lib::Unexpected(text.error());
  auto id = lib::parse_uuid(*text);
  if (!id) return malformed(fmt::format("invalid value: string {:?}, expected a UUID ({})", *text, id.error().text()));
  return *id;
}

lib::Result<std::optional<lib::Uuid>> read_optional_uuid_member(const Json& object, std::string_view name) {
  auto m = require_member(object, name);
  if (!m) return lib::Unexpected(m.error());
  if ((*m)->is_null()) return std::optional<lib::Uuid>();
  // Null had to be sorted out before this call, which wants a text and would refuse it.
  auto id = read_uuid_member(object, name);
  if (!id) return lib::Unexpected(id.error());
  return std::optional<lib::Uuid>(*id);
}

lib::Result<lib::Timestamp> read_time_member(const Json& object, std::string_view name) {
  auto text = read_text_member(object, name);
  if (!text) return lib::Unexpected(text.error());
  auto t = lib::parse_rfc3339(*text);
  if (!t) return malformed(fmt::format("invalid value: string {:?}, expected an RFC 3339 time ({})", *text, t.error().text()));
  return *t;
}

lib::Result<std::string> path_json_text(const std::filesystem::path& path) {
  const std::string& p = path.native();
  // A path here is a string of bytes in any encoding, but JSON holds Unicode text. Storing a lossy
  // form would name another file when read back, so such a path fails, and the lossy form serves
  // only the message.
  if (!lib::is_valid_utf8(p)) {
    return malformed(fmt::format("path is not valid UTF-8: {}", lib::lossy_utf8(p)));
  }
  return p;
}

}  // namespace zarnwick::persistence
