/*
 * Replaces the running AppImage with a newer signed release. Planning makes the checks that need
 * no download and derives the paths and addresses; installing plans again, then fetches the
 * signature and the AppImage into temporary files in the target's folder. Key, signature, signed
 * file name and file type must all pass before the installed file is touched. Only then is the old
 * release kept under a second name and the new one renamed over it, so a failure before the rename
 * leaves the installed release in place.
 */
#include "update/install.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "update/refusal.hpp"
#include "system/text/text.hpp"
#include "update/download.hpp"
#include "update/minisign.hpp"
#include "update/version.hpp"

namespace zarnwick::update {
namespace {
namespace fs = std::filesystem;

lib::Unexpected io_failure(int err, const fs::path& file) { return lib::Unexpected(lib::AppError::from_errno(err, file)); }

std::expected<MinisignPublicKey, std::string> read_update_key(const UpdateInstallSettings& settings) {
  return parse_minisign_public_key(settings.update_key);
}

// Below /usr or /opt by whole components: the package manager's places.
bool below_system_folders(std::string_view path) {
  const auto parts = system::text::path_components(path);
  // The root counts as the first component: "/usr/bin/x" matches through "usr", while
  // "/optional/x" does not, because its second component is compared whole.
  return parts.size() >= 2 && parts[0] == "/" && (parts[1] == "usr" || parts[1] == "opt");
}

// Takes what follows the last slash, or the whole text if there is none.
std::string file_name_of_url(std::string_view url) {
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace

// The null last member makes install_update use the system's link call.
const UpdateInstallSettings& builtin_install_settings() {
  static const UpdateInstallSettings settings{ZW_UPDATE_PUBLIC_KEY, ZW_RELEASE_DOWNLOAD_PREFIX, nullptr};
  return settings;
}

std::atomic<bool>& update_install_busy() {
  static std::atomic<bool> busy{false};
  return busy;
}

// Both addresses are built from the version text the parser returns, not from the caller's. For
// 1.2.3 the path below the prefix is v1.2.3/Zarnwick_1.2.3_amd64.AppImage, and the signature's
// adds .minisig.
lib::Result<ReleaseUrls> release_download_urls(std::string_view version, std::string_view prefix) {
  auto accepted = parse_offered_version(version);
  if (!accepted) return lib::Unexpected(std::move(accepted.error()));
  ReleaseUrls urls;
  urls.appimage_url = fmt::format("{}/v{}/Zarnwick_{}_amd64.AppImage", prefix, *accepted, *accepted);
  urls.signature_url = urls.appimage_url + ".minisig";
  return urls;
}

// Creates and changes no files, so it can be called just to show the plan. The first check that
// fails decides the message: a build without a usable key is reported before anything about the
// version or the path.
lib::Result<UpdateInstallPlan> plan_update_install(const std::optional<std::string>& appimage, std::string_view version,
                                                   const UpdateInstallSettings& settings) {
  if (!read_update_key(settings))
    return refused(
        "in dieser Version ist kein Update-Schlüssel eingerichtet: Bitte lade die neue Version von Hand herunter",
        "the update key is not set up in this build: please download the new version by hand");
  auto accepted = parse_offered_version(version);
  if (!accepted) return lib::Unexpected(std::move(accepted.error()));
  const auto offered = parse_version(*accepted);
  const auto current = parse_version(kCurrentVersion);
  // An equal version is refused as well, so reinstalling the current release or going back to an
  // older one is not possible here.
  if (!offered || !current || compare_versions(*offered, *current) <= 0)
    return refused("die angebotene Version ist nicht neuer als die installierte",
                   "the offered version is not newer than the installed one");
  if (!appimage || appimage->empty())
    return refused("Zarnwick läuft nicht als AppImage: Bitte lade die neue Version von Hand herunter",
                   "Zarnwick is not running as an AppImage: please download the new version by hand");
  const std::string& target = *appimage;
  if (target.front() != '/') return refused("der Pfad zum AppImage ist nicht absolut", "the AppImage path is not absolute");
  // Comes before the file and folder checks, so a packaged installation gets the package manager
  // hint rather than a complaint about write access.
  if (below_system_folders(target))
    return refused(
        "Zarnwick wurde über deinen Paketmanager installiert (zum Beispiel das AUR): Bitte aktualisiere es dort, zum "
        "Beispiel mit `yay -Syu`",
        "Zarnwick was installed through your package manager (for example the AUR): please update it there, for "
        "example with `yay -Syu`");
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link fails the regular-file test below instead
  // of being followed to its target.
  if (::lstat(target.c_str(), &st) != 0)
    return refused_with("die AppImage-Datei ist nicht lesbar: {}", "cannot read the AppImage file: {}",
                        system::process::os_error_text(errno));
  if (!S_ISREG(st.st_mode))
    return refused("der Pfad zum AppImage ist keine normale Datei (Verknüpfungen werden nicht ersetzt)",
                   "the AppImage path is not a regular file (links are not replaced)");
  const fs::path target_path(target);
  const fs::path folder = target_path.parent_path();
  // The folder's permission is what counts, not the file's: creating the temporary files, linking
  // and renaming all change folder entries.
  if (::access(folder.c_str(), W_OK) != 0)
    return refused(
        "in den Ordner des AppImage kann nicht geschrieben werden: Bitte lade die neue Version von Hand herunter",
        "the folder of the AppImage is not writable: please download the new version by hand");
  auto urls = release_download_urls(*accepted, settings.download_prefix);
  if (!urls) return lib::Unexpected(std::move(urls.error()));
  UpdateInstallPlan plan;
  plan.version = *accepted;
  plan.target_path = target;
  // Stays in the same folder, which a hard link needs because it cannot cross file systems.
  // App.AppImage becomes App.AppImage.previous.
  plan.previous_path = (folder / (target_path.filename().string() + ".previous")).string();
  plan.appimage_url = std::move(urls->appimage_url);
  plan.signature_url = std::move(urls->signature_url);
  return plan;
}

// Needs the first 11 bytes: the ELF magic at 0 to 3, then "AI" and the byte 2 at 8 to 10, which
// mark a type 2 AppImage. A shorter or unreadable file counts as no AppImage.
bool is_appimage_file(const fs::path& path) {
  auto head = lib::read_file_head(path, 11, true);
  if (!head || head->size() < 11) return false;
  const std::string& h = *head;
  return h[0] == '\x7f' && h[1] == 'E' && h[2] == 'L' && h[3] == 'F' && h[8] == 'A' && h[9] == 'I' && h[10] == '\x02';
}

// Looks for a whole tab-separated piece of the trusted comment equal to "file:" plus the name. As
// the name contains the version, a correctly signed file of another release is refused. A
// signature that does not parse ends in the same refusal.
lib::Result<void> check_signature_file_name(std::string_view signature_text, std::string_view file_name) {
  const std::string wanted = "file:" + std::string(file_name);
  if (auto signature = parse_minisign_signature(signature_text))
    for (std::string_view piece : system::text::split_all(signature->trusted_comment, '\t'))
      if (piece == wanted) return {};
  return refused_with("die Signatur gehört zu einer anderen Datei (erwartet {})",
                      "the signature was made for a different file (expected {})", file_name);
}

// An unset variable and one that is not UTF-8 both give nullopt; an empty one comes back as an
// empty string, which the plan refuses just the same.
std::optional<std::string> appimage_from_environment() {
  const char* value = std::getenv("APPIMAGE");
  if (!value || !lib::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Makes its own plan instead of accepting one, so the path and version checks describe the state
// at the time of installing. The steps run from cheap to irreversible, and each failure returns at
// once.
lib::Result<UpdateInstallResult> install_update(std::string_view version, const UpdateInstallSettings& settings) {
  auto plan = plan_update_install(appimage_from_environment(), version, settings);
  if (!plan) return lib::Unexpected(std::move(plan.error()));
  const fs::path target(plan->target_path);
  const fs::path folder = target.parent_path();

  // Both are removed when this function returns, unless the download became the AppImage.
  auto download = lib::create_temp_beside(folder, ".zarnwick-update-");
  if (!download) return lib::Unexpected(std::move(download.error()));
  auto signature_file = lib::create_temp_beside(folder, ".zarnwick-update-sig-");
  if (!signature_file) return lib::Unexpected(std::move(signature_file.error()));
  // curl writes to this file by path, so the descriptor is not needed. The download's descriptor
  // stays open because it is used for the sync later.
  signature_file->close();

  // The small signature file comes first, so a release without one fails before the large download
  // starts.
  if (auto got = download_release_file(plan->signature_url, signature_file->path(), kSignatureLimit,
                                       settings.download_prefix);
      !got)
    return lib::Unexpected(std::move(got.error()));
  auto signature_text = lib::read_file_capped(signature_file->path(), kSignatureLimit);
  if (!signature_text) {
    std::error_code ec;
    const auto size = fs::file_size(signature_file->path(), ec);
    // Separates a file over the limit from other read errors; if its size cannot be read either,
    // the reader's own error is shown.
    if (!ec && size > kSignatureLimit)
      return refused_with("die Signaturdatei ist größer als {}", "the signature file is larger than {}",
                          lib::size_limit_text(kSignatureLimit));
    return refused_with("die Signaturdatei konnte nicht gelesen werden: {}", "the signature file could not be read: {}",
                        signature_text.error().text());
  }
  if (!lib::is_valid_utf8(*signature_text))
    return refused("die Signaturdatei ist kein Text", "the signature file is not text");

  if (auto got = download_release_file(plan->appimage_url, download->path(), kAppImageLimit, settings.download_prefix);
      !got)
    return lib::Unexpected(std::move(got.error()));

  auto key = read_update_key(settings);
  if (!key) return refused_with("ungültiger Update-Schlüssel: {}", "invalid update key: {}", key.error());
  auto signature = parse_minisign_signature(*signature_text);
  if (!signature) return refused_with("ungültige Signaturdatei: {}", "invalid signature file: {}", signature.error());
  // Tested ahead of the file verification so that a signature from another key gets its own
  // message.
  if (auto matches = check_signature_key(*signature, *key); !matches)
    return refused_with("die Signatur passt nicht zum Update-Schlüssel: {}",
                        "signature does not match the update key: {}", matches.error());
  if (auto verified = verify_minisign_file(download->path(), *signature, *key); !verified) {
    // A failure to read the file is passed on as an I/O error, not reported as a bad signature.
    if (verified.error().io) return lib::Unexpected(std::move(*verified.error().io));
    return refused_with("der Download ist nicht mit dem Zarnwick-Schlüssel signiert: {}",
                        "the download is not signed by the Zarnwick key: {}", verified.error().description);
  }
  // Verification shows that the key signed these bytes; this step ties them to the version that
  // was asked for.
  if (auto named = check_signature_file_name(*signature_text, file_name_of_url(plan->appimage_url)); !named)
    return lib::Unexpected(std::move(named.error()));
  if (!is_appimage_file(download->path()))
    return refused("die heruntergeladene Datei ist kein AppImage", "the downloaded file is not an AppImage");

  // The rename carries the temporary file's mode over to the target, so the execute bits have to
  // be set beforehand.
  if (::chmod(download->path().c_str(), 0755) != 0) return io_failure(errno, download->path());
  // On disk before it replaces the running release, so a power cut cannot leave a hollow file.
  if (::fsync(download->fd()) != 0) return io_failure(errno, download->path());
  // Closing can still report a write error, and that must stop the installation while the old
  // release is in place.
  if (const int err = download->close(); err != 0) return io_failure(err, download->path());

  const fs::path previous(plan->previous_path);
  struct stat st {};
  // An older backup has to go first, because both link and the copy below fail on an existing
  // name. lstat also finds a dangling link, and unlink removes the link itself.
  if (::lstat(previous.c_str(), &st) == 0 && ::unlink(previous.c_str()) != 0) return io_failure(errno, previous);
  int (*make_link)(const char*, const char*) = settings.make_hard_link;
  if (!make_link) make_link = &::link;
  // Linking leaves the target's name in place, so the program can still be started from its path
  // during this step. The copy serves file systems without hard links.
  if (make_link(target.c_str(), previous.c_str()) != 0) {
    std::error_code ec;
    fs::copy_file(target, previous, fs::copy_options::none, ec);
    if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec, previous));
  }
  // Within one folder the rename swaps the file in a single step, so the path holds either the old
  // release or the new one. The backup name keeps the old contents.
  if (::rename(download->path().c_str(), target.c_str()) != 0)
    return refused_with("das neue AppImage konnte nicht eingesetzt werden: {}",
                        "the new AppImage could not be put in place: {}", system::process::os_error_text(errno));
  // The temporary name no longer exists, so its owner must give up removing it.
  download->release();
  (void)lib::fsync_folder(folder);
  // The result of the folder sync is ignored, since the new release is already in place by then.
  return UpdateInstallResult{plan->version, plan->target_path, plan->previous_path};
}

Json update_install_plan_to_json(const UpdateInstallPlan& plan) {
  Json out = Json::object();
  out["version"] = plan.version;
  out["target_path"] = plan.target_path;
  out["previous_path"] = plan.previous_path;
  out["appimage_url"] = plan.appimage_url;
  out["signature_url"] = plan.signature_url;
  return out;
}

Json update_install_result_to_json(const UpdateInstallResult& result) {
  Json out = Json::object();
  out["version"] = result.version;
  out["installed_path"] = result.installed_path;
  out["previous_path"] = result.previous_path;
  return out;
}

}  // namespace zarnwick::update
