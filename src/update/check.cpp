/*
 * Finds out whether a newer release exists for an update channel and reports the answer as a
 * result struct or as JSON. check_for_updates loads the settings, obtains a release list from a
 * manifest file or from the forge through curl, keeps the entries that suit the channel, sorts
 * them newest first and compares the first with the running version. When no list can be obtained,
 * the caller gets an offline answer instead of an error. The settings are loaded again under
 * update_settings_lock when the check time is stored. Nothing here downloads or installs a
 * release.
 */
#include "update/check.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "system/process/process.hpp"

namespace zarnwick::update {
namespace fs = std::filesystem;
namespace jr = system::json_read;

namespace {

constexpr std::string_view kLogTarget = "zarnwick_lib::update::service";
// 1048576 bytes is 1 MiB, the figure read_update_manifest also spells out in its error text, so
// the two must change together.
constexpr std::uint64_t kManifestCap = 1048576;
// The same number is passed to curl as --max-filesize in releases_from_forge; keep both equal.
constexpr std::size_t kForgeOutputCap = 1048576;
// Longer than the 8 seconds curl gets through --max-time, so curl normally gives up by itself
// before this outer limit ends the run.
constexpr std::chrono::seconds kCurlTimeout{10};

// The language is chosen at run time, so fmt cannot check the text while compiling. Both texts may
// use one placeholder at most; a second one would make fmt throw.
lib::Unexpected invalid_input(std::string_view german, std::string_view english, std::string_view arg) {
  return lib::Unexpected(
      lib::AppError::invalid_input(fmt::format(fmt::runtime(lib::lang_text(german, english)), arg)));
}

// An unset variable and one that is not valid UTF-8 look the same to the caller: both give
// nullopt.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !lib::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// stat follows symbolic links, so a dangling link counts as absent, as does a path that may not be
// searched. The kind of file is not looked at; for manifests read_update_manifest does that.
bool has_metadata(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// ---- readers ------------------------------------------------------------------------------
jr::Read<std::string> text_value(const Json& v) { return jr::read_string(v); }

// A manifest entry must carry a release_date although ReleaseItem can do without one, because
// forge releases may lack it. The required text is therefore read into a local string and moved
// over only once the whole record has been read.
jr::Read<ReleaseItem> read_release_item(const Json& v) {
  ReleaseItem r;
  std::string date;
  jr::Field fields[] = {
      jr::required("version", r.version, text_value),
      jr::required("channel", r.channel, read_update_channel),
      jr::required("release_date", date, text_value),
      jr::required("title", r.title, text_value),
      jr::required("changelog", r.changelog, text_value),
      jr::required("download_url", r.download_url, text_value),
      jr::optional("sha256", r.sha256, text_value),
      jr::optional("min_supported_version", r.min_supported_version, text_value),
      jr::defaulted("requires_data_migration", r.requires_data_migration, jr::read_bool),
      jr::optional("target_schema_version", r.target_schema_version, jr::read_u32),
  };
  if (auto fault = jr::read_record(v, "struct ReleaseItem", fields)) return std::unexpected(std::move(*fault));
  r.release_date = std::move(date);
  return r;
}

jr::Read<std::vector<ReleaseItem>> read_release_items(const Json& v) { return jr::read_list(v, read_release_item); }

jr::Read<UpdateManifest> read_manifest(const Json& v) {
  UpdateManifest m;
  jr::Field fields[] = {
      jr::required("schema_version", m.schema_version, jr::read_u32),
      jr::required("releases", m.releases, read_release_items),
  };
  if (auto fault = jr::read_record(v, "struct UpdateManifest", fields)) return std::unexpected(std::move(*fault));
  return m;
}

jr::Read<CodebergAssetDto> read_asset(const Json& v) {
  CodebergAssetDto a;
  jr::Field fields[] = {
      jr::required("name", a.name, text_value),
      jr::required("browser_download_url", a.browser_download_url, text_value),
  };
  if (auto fault = jr::read_record(v, "struct CodebergAssetDto", fields)) return std::unexpected(std::move(*fault));
  return a;
}

jr::Read<std::vector<CodebergAssetDto>> read_assets(const Json& v) { return jr::read_list(v, read_asset); }

// Only the tag and the page address are required. read_asset is stricter about each asset, which
// needs both its name and its download address.
jr::Read<CodebergReleaseDto> read_forge_release(const Json& v) {
  CodebergReleaseDto r;
  jr::Field fields[] = {
      jr::required("tag_name", r.tag_name, text_value),
      jr::optional("name", r.name, text_value),
      jr::optional("body", r.body, text_value),
      jr::required("html_url", r.html_url, text_value),
      jr::optional("prerelease", r.prerelease, jr::read_bool),
      jr::optional("created_at", r.created_at, text_value),
      jr::defaulted("assets", r.assets, read_assets),
  };
  if (auto fault = jr::read_record(v, "struct CodebergReleaseDto", fields)) return std::unexpected(std::move(*fault));
  return r;
}

jr::Read<std::vector<CodebergReleaseDto>> read_forge_list(const Json& v) { return jr::read_list(v, read_forge_release); }

// ---- the sources ----------------------------------------------------------------------------
lib::Result<std::vector<ReleaseItem>> releases_from_file(const fs::path& path, std::string_view german,
                                                          std::string_view english) {
  // Read errors are passed on as they are; the caller's two texts wrap parse errors only, with the
  // parser's message as their argument.
  auto text = read_update_manifest(path);
  if (!text) return lib::Unexpected(std::move(text.error()));
  auto manifest = parse_update_manifest(*text);
  if (!manifest) {
    return lib::Unexpected(
        lib::AppError::parse_error(fmt::format(fmt::runtime(lib::lang_text(german, english)), manifest.error())));
  }
  return std::move(manifest->releases);
}

// A missing curl, a failed run, an unreadable reply and an empty list all end in the same message.
// A forge without a single release is therefore reported as giving no answer, not as being up to
// date.
lib::Result<std::vector<ReleaseItem>> releases_from_forge(const ReleaseSource& source) {
  const auto no_answer = [] {
    return lib::Unexpected(lib::AppError::validation_failed(
        lib::lang_text("keine Antwort vom Release-Server (keine Internetverbindung?)",
                       "no answer from the release server (no internet connection?)")));
  };
  const auto curl = system::process::find_executable("curl");
  if (!curl) return no_answer();
  // "=https" limits curl to that one protocol. Neither --location nor --fail is given, so
  // redirects are not followed and an HTTP error status still counts as a successful run; such
  // replies are turned away only when the body does not parse as a release list.
  const std::vector<std::string> args = {
      "-s", "--proto", "=https", "--connect-timeout", "4", "--max-time", "8", "--max-filesize", "1048576",
      "-H", "Accept: application/json", source.release_list_url};
  auto run = system::process::run_captured(*curl, args, {}, kForgeOutputCap, kCurlTimeout);
  if (!run || !run->success) return no_answer();
  auto list = parse_forge_releases(run->stdout_text);
  if (!list || list->empty()) return no_answer();
  return release_item_from_forge(*list);
}

// The sources are tried in a fixed order: the path from the settings, the path from the
// environment, then the forge. A settings path ends the search even when its file is missing or
// broken, so the user hears about it instead of getting releases from elsewhere.
lib::Result<std::vector<ReleaseItem>> obtain_releases(const UpdateSettingsDto& settings, const ReleaseSource& source) {
  if (settings.custom_manifest_path) {
    const fs::path path = *settings.custom_manifest_path;
    if (!has_metadata(path))
      return invalid_input("Update-Manifest nicht gefunden: {}", "Update manifest not found: {}", *settings.custom_manifest_path);
    return releases_from_file(path, "Ungültiges Update-Manifest-JSON: {}", "Invalid update manifest JSON: {}");
  }
  // Unlike the settings path, an environment path that does not exist is passed over silently and
  // the forge is asked. If it exists but cannot be read or parsed, that error is returned.
  if (auto env_path = env_text("MRV_UPDATE_MANIFEST_PATH"); env_path && has_metadata(*env_path))
    return releases_from_file(*env_path, "Ungültiges Update-Manifest: {}", "Invalid update manifest: {}");
  return releases_from_forge(source);
}

// latest_version repeats the running version, so a reader comparing the two sees no update;
// is_offline and the message tell that the check did not take place.
UpdateCheckResult offline_answer(UpdateChannel channel, std::string message) {
  UpdateCheckResult r;
  r.current_version = std::string(kCurrentVersion);
  r.latest_version = std::string(kCurrentVersion);
  r.channel = channel;
  r.is_offline = true;
  r.status_message = std::move(message);
  r.migration_safety = migration_safety_report(std::nullopt);
  return r;
}

// Version, availability and pre-release mark stay with the caller, since this also fills in the
// details of the release already running.
void copy_details(UpdateCheckResult& r, const ReleaseItem& item) {
  r.release_date = item.release_date;
  r.title = item.title;
  r.changelog = item.changelog;
  r.download_url = item.download_url;
  r.sha256 = item.sha256;
}

// The time of a check that obtained a release list. A document that did not load is left as
// it is: saving over it would replace the user's settings with the defaults.
void record_check_time(const lib::Result<UpdateSettingsDto>& first) {
  // The lock is held from the load to the save, so another holder cannot write in between. Loading
  // afresh matters because the network request may have taken seconds, and saving the copy from
  // the start of the check would undo settings changed meanwhile.
  std::lock_guard guard(update_settings_lock());
  auto settings = load_update_settings();
  if (!settings) {
    if (!first) {
      ZW_LOG_WARN(kLogTarget, "Could not store the time of the update check: {}", lib::describe_app_error(settings.error()));
      return;
    }
    // The document loaded at the start of the check but not now, so that earlier copy is saved
    // with the new time instead of defaults.
    settings = *first;
  }
  settings->last_checked_at = lib::format_rfc3339_offset(lib::now_utc());
  if (auto saved = save_update_settings(*settings); !saved)
    ZW_LOG_WARN(kLogTarget, "Could not store the time of the update check: {}", lib::describe_app_error(saved.error()));
}

}  // namespace

const ReleaseSource& builtin_release_source() {
  // Adjacent literals are joined by the compiler, so the ZW_FORGE_ macros must expand to string
  // literals. The static lives until the program ends, which keeps the returned reference valid.
  static const ReleaseSource source{"https://" ZW_FORGE_HOST "/api/v1/repos/" ZW_FORGE_OWNER "/" ZW_FORGE_REPOSITORY
                                    "/releases"};
  return source;
}

lib::Result<std::string> read_update_manifest(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a manifest is refused below as not being a
  // regular file, as are directories and pipes.
  if (::lstat(path.c_str(), &st) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  if (!S_ISREG(st.st_mode))
    return invalid_input("Update-Manifest ist keine normale Datei: {}", "The update manifest is not a regular file: {}",
                         lib::path_to_lossy_text(path));
  const auto too_large = [] {
    return lib::Unexpected(lib::AppError::invalid_input(lib::lang_text(
        "Update-Manifest ist zu groß (höchstens 1 MiB)", "The update manifest is too large (at most 1 MiB)")));
  };
  // Refuses by the recorded size before reading anything: 1048576 bytes pass, 1048577 do not.
  if (static_cast<std::uint64_t>(st.st_size) > kManifestCap) return too_large();
  // One byte over the cap is read, so a file that grew since is noticed.
  auto bytes = lib::read_file_capped(path, kManifestCap + 1);
  if (!bytes) return bytes;
  if (bytes->size() > kManifestCap) return too_large();
  if (!lib::is_valid_utf8(*bytes))
    return lib::Unexpected(lib::AppError::io(lib::IoKind::InvalidData, "stream did not contain valid UTF-8"));
  return bytes;
}

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view text) {
  return jr::read_text<UpdateManifest>(text, read_manifest);
}

std::expected<std::vector<CodebergReleaseDto>, std::string> parse_forge_releases(std::string_view text) {
  return jr::read_text<std::vector<CodebergReleaseDto>>(text, read_forge_list);
}

// Gives one item per release in the forge's order and filters nothing; tags that are no version
// drop out in select_channel_candidate. The date is cut after ten bytes only if that does not
// split a UTF-8 character, so "2024-05-01T10:00:00Z" becomes "2024-05-01".
std::vector<ReleaseItem> release_item_from_forge(const std::vector<CodebergReleaseDto>& releases) {
  std::vector<ReleaseItem> out;
  out.reserve(releases.size());
  for (const CodebergReleaseDto& r : releases) {
    ReleaseItem item;
    std::string_view version = lib::trim_unicode(r.tag_name);
    // Removes a single lower-case v after trimming: " v1.4.0" becomes "1.4.0", while "V1.4.0"
    // keeps its letter.
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    item.version = std::string(version);
    item.channel = r.prerelease.value_or(false) ? UpdateChannel::Beta : UpdateChannel::Stable;
    // The date part of the timestamp; without one the release has no date rather than an
    // invented one.
    if (r.created_at && r.created_at->size() >= 10 &&
        (r.created_at->size() == 10 || (static_cast<unsigned char>((*r.created_at)[10]) & 0xC0) != 0x80))
      item.release_date = r.created_at->substr(0, 10);
    item.title = r.name.value_or(r.tag_name);
    item.changelog = r.body.value_or(std::string());
    // The release page is the fallback. The first asset whose name ends in exactly ".AppImage"
    // replaces it, so "x.AppImage.zsync" does not match.
    item.download_url = r.html_url;
    for (const CodebergAssetDto& asset : r.assets) {
      if (asset.name.ends_with(".AppImage")) {
        item.download_url = asset.browser_download_url;
        break;
      }
    }
    // The forge supplies neither of these two values, so they are fixed here. Schema 1 is also
    // what migration_safety_report assumes when no target is given.
    item.min_supported_version = "1.0.0";
    item.target_schema_version = 1;
    out.push_back(std::move(item));
  }
  return out;
}

std::optional<Candidate> select_channel_candidate(UpdateChannel channel, const ReleaseItem& item) {
  auto version = parse_version(item.version);
  if (!version) return std::nullopt;
  // Stable asks for both signs: a version without a pre-release part and an item filed under
  // Stable. Any other channel takes every item whose version parses, stable ones included.
  if (channel == UpdateChannel::Stable && (version->pre_release || item.channel != UpdateChannel::Stable))
    return std::nullopt;
  return Candidate{item, std::move(*version)};
}

MigrationSafety migration_safety_report(std::optional<std::uint32_t> target_schema_version) {
  MigrationSafety m;
  // An absent target becomes 1 and counts as updatable; only an explicit 0 sets safe_to_update to
  // false.
  m.target_schema_version = target_schema_version.value_or(1);
  m.safe_to_update = m.target_schema_version != 0;
  if (auto dir = design::store::designs_dir(); dir && has_metadata(*dir)) {
    std::error_code ec;
    // Counts by extension without opening the files. The error_code overloads keep a failing
    // directory from throwing; the loop then stops with the count reached so far.
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".json") ++m.designs_count;
  }
  auto ist = lib::ist_state_dir();
  const bool ist_present = ist && has_metadata(*ist);
  // Must come after the count and the target version are set, because the texts print both.
  m.details = {
      lib::lang_text("Sicherheits-Garantie: Updates installieren sich niemals automatisch im Hintergrund.",
                     "Safety guarantee: updates never install themselves automatically in the background."),
      lib::lang_text("Host-Schutz: Terminal- und Shell-Konfigurationsdateien werden bei Updates niemals still verändert.",
                     "System protection: terminal and shell configuration files are never changed silently by updates."),
      fmt::format(fmt::runtime(lib::lang_text("Design-Schutz: {} existierende Benutzerdesigns bleiben vollständig erhalten.",
                                              "Design protection: {} existing user designs are kept in full.")),
                  m.designs_count),
      fmt::format(fmt::runtime(lib::lang_text("Schema-Kompatibilität: Aktuell Version {}, Ziel-Version {}.",
                                              "Schema compatibility: currently version {}, target version {}.")),
                  m.current_schema_version, m.target_schema_version),
      ist_present ? lib::lang_text("Der Ursprungszustand ist geschützt und unberührt.",
                                   "The original state is protected and untouched.")
                  : lib::lang_text("Hinweis: Der Ursprungszustand wird beim ersten Anwenden eines Designs erfasst.",
                                   "Note: the original state is captured the first time a design is applied."),
  };
  return m;
}

// A requested channel applies to this check only and is not saved. Settings that fail to load are
// replaced by defaults in memory.
UpdateCheckResult check_for_updates(std::optional<UpdateChannel> requested, const ReleaseSource& source) {
  // Kept as a Result next to the plain settings, because record_check_time must know whether a
  // document was really loaded before it may write one.
  const lib::Result<UpdateSettingsDto> loaded = load_update_settings();
  const UpdateSettingsDto settings = loaded.value_or(UpdateSettingsDto{});
  const UpdateChannel channel = requested.value_or(settings.channel);
  // Dereferenced without a test, so kCurrentVersion must be text that parse_version accepts.
  const ReleaseVersion current = *parse_version(kCurrentVersion);

  // Comes before any source is touched, so a simulated offline check reads no manifest, starts no
  // curl and stores no check time. Only "true" and "1" switch it on, in exactly this spelling.
  if (auto offline = env_text("MRV_UPDATE_SIMULATE_OFFLINE"); offline && (*offline == "true" || *offline == "1")) {
    return offline_answer(channel, lib::lang_text("Offline-Modus: Keine Netzwerkverbindung verfügbar. Ihre Konfigurationen "
                                                  "und Designs bleiben vollständig geschützt.",
                                                  "Offline mode: no network connection. Your configurations and designs "
                                                  "stay fully protected."));
  }

  auto releases = obtain_releases(settings, source);
  // A missing or malformed manifest file ends here too, so is_offline can be true with a working
  // network; the message carries the actual reason.
  if (!releases) {
    return offline_answer(
        channel, fmt::format(fmt::runtime(lib::lang_text("Updateprüfung nicht möglich ({}). Es wurden keine Änderungen vorgenommen.",
                                                         "The update check is not possible ({}). Nothing was changed.")),
                             lib::describe_app_error(releases.error())));
  }

  std::vector<Candidate> candidates;
  for (const ReleaseItem& item : *releases)
    if (auto c = select_channel_candidate(channel, item)) candidates.push_back(std::move(*c));
  // Newest first. Returning true only for greater gives the strict order the sort requires, and
  // stability lets the entry listed first win among equal versions.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return compare_versions(a.version, b.version) == std::strong_ordering::greater;
  });

  // Runs whether or not an update is found. A failure to save is only logged and does not alter
  // the answer.
  record_check_time(loaded);

  UpdateCheckResult r;
  r.current_version = std::string(kCurrentVersion);
  r.channel = channel;
  // The emptiness test must come first, as front() needs an element. With 1.2.0 running and 1.1.0,
  // 1.3.0 and 1.2.0 listed, 1.3.0 stands in front and is offered.
  if (!candidates.empty() && compare_versions(candidates.front().version, current) == std::strong_ordering::greater) {
    const Candidate& best = candidates.front();
    // Compares the version text exactly, and only for the newest candidate. Ignoring 1.4.0
    // therefore does not bring up 1.3.0 in its place; the details of 1.4.0 are still filled in,
    // with update_available false.
    const bool ignored = std::ranges::find(settings.ignored_versions, best.item.version) != settings.ignored_versions.end();
    r.update_available = !ignored;
    r.latest_version = best.item.version;
    copy_details(r, best.item);
    r.is_prerelease = best.version.pre_release.has_value();
    r.status_message =
        ignored ? fmt::format(fmt::runtime(lib::lang_text("Update auf Version {} verfügbar, wurde jedoch vom Benutzer ignoriert.",
                                                          "An update to version {} is available but was ignored by the user.")),
                              best.item.version)
                : fmt::format(fmt::runtime(lib::lang_text("Neue Version {} verfügbar.", "New version {} available.")),
                              best.item.version);
    r.migration_safety = migration_safety_report(best.item.target_schema_version);
    return r;
  }
  r.latest_version = std::string(kCurrentVersion);
  // Looks for the running version's own entry so its title and changelog can be shown. The text
  // comparison also accepts an entry that is written alike; without a match the details stay
  // unset.
  for (const Candidate& c : candidates) {
    if (c.version == current || c.item.version == kCurrentVersion) {
      copy_details(r, c.item);
      break;
    }
  }
  r.status_message = lib::lang_text("Zarnwick ist auf dem neuesten Stand.", "Zarnwick is up to date.");
  r.migration_safety = migration_safety_report(std::nullopt);
  return r;
}

Json update_check_result_to_json(const UpdateCheckResult& r) {
  Json out = Json::object();
  out["update_available"] = r.update_available;
  out["current_version"] = r.current_version;
  out["latest_version"] = r.latest_version;
  write_update_channel(out, r.channel);
  // Holds pointers into r, so the texts are copied only when written. Unset ones are left out of
  // the object rather than written as null, and readers must expect missing keys.
  const std::pair<const char*, const std::optional<std::string>*> optional_texts[] = {
      {"release_date", &r.release_date}, {"title", &r.title}, {"changelog", &r.changelog},
      {"download_url", &r.download_url}, {"sha256", &r.sha256}};
  for (const auto& [key, value] : optional_texts)
    if (*value) out[key] = **value;
  out["is_prerelease"] = r.is_prerelease;
  out["is_offline"] = r.is_offline;
  out["status_message"] = r.status_message;
  const MigrationSafety& m = r.migration_safety;
  Json safety = Json::object();
  safety["safe_to_update"] = m.safe_to_update;
  safety["current_schema_version"] = m.current_schema_version;
  safety["target_schema_version"] = m.target_schema_version;
  safety["designs_count"] = m.designs_count;
  safety["ist_state_protected"] = m.ist_state_protected;
  safety["configs_protected"] = m.configs_protected;
  safety["designs_protected"] = m.designs_protected;
  safety["details"] = m.details;
  out["migration_safety"] = std::move(safety);
  return out;
}

}  // namespace zarnwick::update
