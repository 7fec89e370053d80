#pragma once
// The ".mirv" exchange file: one design wrapped with a format tag, a version, the writing
// program, descriptive metadata and the capabilities the design uses. The reader is strict
// about every byte from outside; the writer produces the pretty text other machines read.
// The import stores an exchanged design among My designs; the export writes the draft into the
// download folder without its private markers and with local paths cut to file names.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::library::mirv {

inline constexpr std::string_view kMirvFormat = "mirv";
inline constexpr std::uint32_t kMirvFormatVersion = 1;
inline constexpr std::string_view kMirvCreatedWith = "Zarnwick v1.5.1";
inline constexpr std::size_t kMirvMaxBytes = 1048576;

struct MirvMetadata {
  std::string name;
  std::optional<std::string> author;
  std::optional<std::string> description;
  std::string created_at;
  std::vector<std::string> tags;
  bool operator==(const MirvMetadata&) const = default;
};

struct MirvCapabilities {
  std::vector<std::string> required;
  std::vector<std::string> optional;
  bool operator==(const MirvCapabilities&) const = default;
};

struct MirvDocument {
  std::string format;
  std::uint32_t format_version = 0;
  std::string created_with;
  MirvMetadata metadata;
  MirvCapabilities capabilities;
  design::document::DesignModel design;
  bool operator==(const MirvDocument&) const = default;
};

// The draft's private top-level markers; they never leave the machine.
inline constexpr std::string_view kDraftMarkers[] = {"v2_target_terminal", "v2_apply_all",
                                                     "v2_konsole_set_default_profile"};
// Removes the markers from the design's top-level extra keys only.
void remove_draft_markers(design::document::DesignModel& design);

// Checks an untrusted text and returns the accepted document; the first failing check is
// the error. Reads no file.
lib::Result<MirvDocument> read_mirv_document(std::string_view text);
// The document the export writes for a design, created now.
MirvDocument build_mirv_document(const design::document::DesignModel& design);
// The capability lists of a design: deduplicated, each in ascending byte order.
MirvCapabilities design_capabilities(const design::document::DesignModel& design);
// The pretty text (two-space indentation, no line feed at the end).
lib::Result<std::string> mirv_document_to_json(const MirvDocument& doc);

// "\" read as "/", trailing "/" removed, the last part kept; without a "." it is
// "wallpaper.png".
std::string strip_to_file_name(std::string_view path);
// The file stem of an export named `name`.
std::string export_file_stem(std::string_view name);

// Reads the text and stores its design under a free id in the designs folder; returns the
// stored design (with its new id). Nothing is stored on failure.
lib::Result<design::document::DesignModel> import_mirv_design(std::string_view content);
// Writes the current draft (renamed when `name` holds something) as a new .mirv file in the
// download folder and returns its path. The draft itself is never written. Failures are the
// command's plain rejection texts.
std::expected<std::filesystem::path, std::string> export_draft_as_mirv(const std::optional<std::string>& name);

}  // namespace zarnwick::library::mirv
