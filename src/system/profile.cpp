/*
 * Turns a system profile into JSON text and back, and loads it from its file in a folder. Reading
 * first tries one direct pass over the text and falls back to a parsed tree, which accepts further
 * shapes and supplies the error messages. Version and manifest hash are not judged while parsing;
 * load_system_profile checks them afterwards through validate_system_profile, so a caller that
 * reads text itself must make that call too.
 */
#include "system/profile.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "system/json_read.hpp"

namespace zarnwick::system {
namespace json = platform::json;
using namespace json_read;

namespace {

// A string that does not parse as a date fails with the parser's own text; any other JSON type
// fails with the type message.
Read<lib::Timestamp> read_timestamp(const Json& v) {
  if (!v.is_string()) return fail(json::invalid_type(v, "an RFC 3339 formatted date and time string"));
  auto t = lib::parse_rfc3339(v.get_ref<const std::string&>());
  if (!t) return fail(t.error().text());
  return *t;
}

Read<std::filesystem::path> read_path(const Json& v) {
  auto s = read_string(v);
  if (!s) return std::unexpected(s.error());
  return std::filesystem::path(*s);
}

Read<SystemProfile> read_profile(const Json& v) {
  SystemProfile p;
  // Each entry ties a key to its destination in p and the reader for its type. A new member has to
  // be added here, in system_profile_to_json and in read_profile_directly.
  std::array fields = {required("schema_version", p.schema_version, read_u32),
                       required("captured_at", p.captured_at, read_timestamp),
                       required("home", p.home, read_path),
                       required("ist_manifest_hash", p.ist_manifest_hash, read_string),
                       required("late", p.late, read_bool),
                       required("system", p.system, read_system_info_value)};
  // read_record hands back an error or nothing, so a value here means failure and the half-filled
  // p is dropped.
  if (auto f = read_record(v, "struct SystemProfile", fields)) return std::unexpected(std::move(*f));
  return p;
}

}  // namespace

std::expected<Json, std::string> system_profile_to_json(const SystemProfile& profile) {
  const std::string home = profile.home.string();
  // A Linux path may hold any bytes, but JSON text must be valid UTF-8, so such a home is refused
  // before the object is built.
  if (!lib::is_valid_utf8(home)) return std::unexpected("path contains invalid UTF-8 characters");
  Json o = Json::object();
  o["schema_version"] = profile.schema_version;
  o["captured_at"] = lib::format_rfc3339_z(profile.captured_at);
  o["home"] = home;
  o["ist_manifest_hash"] = profile.ist_manifest_hash;
  o["late"] = profile.late;
  o["system"] = to_json(profile.system);
  return o;
}

std::expected<std::string, std::string> serialize_system_profile(const SystemProfile& profile) {
  auto j = system_profile_to_json(profile);
  if (!j) return std::unexpected(j.error());
  return json::write_pretty(*j);
}

namespace {

// The profile read from its text without building a tree, for a text of the shape the program
// writes (every record with only its own members, each once). Nothing for any other text; the
// tree's reading then gives its answer.
std::optional<SystemProfile> read_profile_directly(std::string_view text) {
  // A profile returned from here is final and the tree is never consulted, so this pass must not
  // accept a text that the tree reading would refuse or read differently.
  json::Reader in(text);
  SystemProfile p;
  std::string value;
  // One bit for each member read: 1, 2, 4, 8, 16 and 32, together 63.
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "schema_version") {
      std::int64_t version = 0;
      // Read as 64 bits and then checked, so -1 or 4294967296 is turned down instead of wrapping
      // in the cast to 32 bits.
      if (!json::first_member(seen, 1) || !in.integer(version) || version < 0 || version > 0xffffffffLL) return false;
      p.schema_version = static_cast<std::uint32_t>(version);
      return true;
    }
    if (key == "captured_at") {
      if (!json::first_member(seen, 2) || !in.string(value)) return false;
      auto t = lib::parse_rfc3339(value);
      if (!t) return false;
      p.captured_at = *t;
      return true;
    }
    if (key == "home") {
      if (!json::first_member(seen, 4) || !in.string(value)) return false;
      p.home = std::move(value);
      return true;
    }
    if (key == "ist_manifest_hash") return json::first_member(seen, 8) && in.string(p.ist_manifest_hash);
    if (key == "late") return json::first_member(seen, 16) && in.boolean(p.late);
    if (key == "system") return json::first_member(seen, 32) && read_system_info_directly(in, p.system);
    // An unknown key gives up the direct pass; whether it is an error is left to the tree reading.
    return false;
  });
  // The mask catches missing members: a text without "late" ends at 47 and is turned down.
  if (!read || seen != 63 || !in.finish()) return std::nullopt;
  return p;
}

}  // namespace

std::expected<SystemProfile, std::string> read_system_profile(std::string_view text) {
  // An empty result is not yet an error, only a sign that the text needs the slower reading.
  if (auto direct = read_profile_directly(text)) return std::move(*direct);
  return read_system_profile_as_tree(text);
}

std::expected<SystemProfile, std::string> read_system_profile_as_tree(std::string_view text) {
  return read_text<SystemProfile>(text, read_profile);
}

// A JSON null is a success with an empty optional, which callers must tell apart from the error of
// a malformed profile.
std::expected<std::optional<SystemProfile>, std::string> deserialize_system_profile(const Json& value) {
  if (value.is_null()) return std::optional<SystemProfile>();
  auto r = read_profile(value);
  if (!r) return std::unexpected(r.error().message);
  return std::optional<SystemProfile>(std::move(*r));
}

lib::Result<void> validate_system_profile(const SystemProfile& profile,
                                          std::string_view expected_manifest_hash) {
  // Only version 1 passes. This check comes first, so a profile that fails both reports its
  // version. The format string is picked by language at run time, hence fmt::runtime, and both
  // texts need exactly one placeholder.
  if (profile.schema_version != 1)
    return std::unexpected(lib::AppError::validation_failed(
        fmt::format(fmt::runtime(lib::lang_text("nicht unterstützte Version des Systemprofils: {}",
                                                "unsupported system profile version: {}")),
                    profile.schema_version)));
  if (profile.ist_manifest_hash != expected_manifest_hash)
    return std::unexpected(lib::AppError::snapshot_integrity_failed(
        lib::lang_text("das Systemprofil gehört nicht zu diesem Ursprungszustand",
                       "the system profile does not belong to this original state")));
  return {};
}

// Has three outcomes: a checked profile, an empty optional when stat fails on the file, and an
// error when the file is there but cannot be read, parsed or validated.
lib::Result<std::optional<SystemProfile>> load_system_profile(const std::filesystem::path& folder,
                                                              std::string_view expected_manifest_hash) {
  const auto path = folder / kSystemProfileFile;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::optional<SystemProfile>();
  // The cap bounds how much a damaged or oversized file can bring into memory.
  auto bytes = lib::read_file_capped(path, kSystemProfileCap);
  if (!bytes) return std::unexpected(bytes.error());
  auto profile = read_system_profile(*bytes);
  if (!profile) return std::unexpected(lib::AppError::serialisation(profile.error()));
  // Runs before the profile is handed out, so callers never receive one that belongs to another
  // manifest.
  if (auto ok = validate_system_profile(*profile, expected_manifest_hash); !ok)
    return std::unexpected(ok.error());
  return std::optional<SystemProfile>(std::move(*profile));
}

}  // namespace zarnwick::system
