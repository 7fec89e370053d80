#pragma once
// The header every state document opens with (original state, snapshots, journals) and the
// strict reading those documents share: a repeated member or text after the document is
// refused, members may come in any order and unknown ones are ignored.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "lib/rfc3339.hpp"
#include "lib/uuid.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::persistence {

using platform::json::Json;

// Cap for reading any stored state document.
inline constexpr std::uint64_t kStoredDocumentCap = 268435456;

enum class StoredDocumentKind { original_state, snapshot, transaction_journal };

struct StoredDocumentHeader {
  std::uint32_t schema_version = 1;
  StoredDocumentKind kind = StoredDocumentKind::snapshot;
  bool operator==(const StoredDocumentHeader&) const = default;
};

std::string_view stored_document_kind_name(StoredDocumentKind kind);

// Schema version 1 and the expected kind; the version is looked at first.
lib::Result<void> check_document_header(const StoredDocumentHeader& header, StoredDocumentKind expected);
// Sets the "header" member: {"schema_version": 1, "kind": "snapshot"}.
void write_document_header(Json& object, const StoredDocumentHeader& header);
lib::Result<StoredDocumentHeader> read_document_header(const Json& value);
// The header read straight from a text of the shape the program writes (both members, once
// each, a known kind); false for any other, which the tree's reading then judges. `text` is
// room for the kind's name.
bool read_document_header_directly(platform::json::Reader& in, std::string& text, StoredDocumentHeader& out);

// The text of a stored document as a JSON object; repeated members anywhere are refused.
// Failures are the JSON-failure variant.
lib::Result<Json> parse_stored_document(std::string_view text, std::string_view what);

// Typed members of a stored document; a missing member or a wrong type is the JSON-failure
// variant with the reader's wording ("missing field `id`").
lib::Result<const Json*> require_member(const Json& object, std::string_view name);
lib::Result<std::string> read_text_member(const Json& object, std::string_view name);
lib::Result<std::optional<std::string>> read_optional_text_member(const Json& object, std::string_view name);
lib::Result<lib::Uuid> read_uuid_member(const Json& object, std::string_view name);
lib::Result<std::optional<lib::Uuid>> read_optional_uuid_member(const Json& object, std::string_view name);
lib::Result<lib::Timestamp> read_time_member(const Json& object, std::string_view name);

// The path as stored text; a path that is not UTF-8 fails with the JSON-failure variant.
lib::Result<std::string> path_json_text(const std::filesystem::path& path);

}  // namespace zarnwick::persistence
