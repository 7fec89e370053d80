// The self-update's installation: the plan's preconditions, the download under its watch and
// the verified replacement of the running AppImage, against a local HTTPS server on 127.0.0.1
// reached through the curl stand-in (which runs the real curl), with keys made at test time.
#include "update/install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "commands/call.hpp"
#include "commands/dispatch_internal.hpp"
#include "commands/dispatcher.hpp"
#include "lib/lang_guard.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "update/commands.hpp"
#include "update/download.hpp"
#include "update/release_server.hpp"
#include "update/signing_keys.hpp"
#include "update/version.hpp"

namespace zarnwick::update {
namespace {
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Both paths start at the local server's root and have the shape the plan builds: download prefix,
// "/v1.6.0/", file name, with ".minisig" added for the signature. The leading slash matters where
// one is joined to a folder: `/` with an absolute right side would throw the folder away, so the
// test that edits a signature takes substr(1) first.
constexpr std::string_view kRelease = "/o/r/releases/download/v1.6.0/Zarnwick_1.6.0_amd64.AppImage";
constexpr std::string_view kSignature = "/o/r/releases/download/v1.6.0/Zarnwick_1.6.0_amd64.AppImage.minisig";

// Shared by the whole suite, because the server is started once in SetUpTestSuite. SetUp clears
// its files before each test, so nothing published by one test can answer a request of the next.
ReleaseServer* server = nullptr;

// An AppImage as far as the installer looks: the ELF magic and the type-2 mark at offset 8.
std::string appimage_bytes(const std::string& tag, std::size_t size = 4096) {
  // The literals are split because a hex escape swallows all hex digits after it: "\x7f" followed
  // directly by E, or "\x00" followed by A, would become another byte. The explicit length 11 (4
  // magic bytes, 4 header bytes, 3 for the mark) keeps the zero byte, at which a plain C string
  // would end.
  std::string bytes("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
  bytes += tag;
  // The max keeps a size smaller than header and tag from cutting them off. With the default, 11
  // bytes and a tag of 17 are filled up with dots to 4096.
  bytes.resize(std::max(size, bytes.size()), '.');
  return bytes;
}

// A snapshot of one path, taken without following a link. The inode tells a hard link (same
// number) from a copy (a different one), which equal bytes alone cannot show. For a link `bytes`
// stays empty.
struct FileState {
  std::string bytes;
  mode_t mode = 0;
  ino_t inode = 0;
  bool is_link = false;
};
std::optional<FileState> state_of(const fs::path& p) {
  struct stat st {};
  // lstat describes the link itself, where stat would report the file it points to. Any failure
  // gives nullopt, not just a missing file.
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  FileState s;
  s.is_link = S_ISLNK(st.st_mode);
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so
  // a regular file's 0100755 compares equal to 0755.
  s.mode = st.st_mode & 07777;
  s.inode = st.st_ino;
  if (!s.is_link) s.bytes = test::read_file(p);
  return s;
}

// The names come in whatever order the directory gives them, so callers must not rely on it. The
// iterator throws if the folder does not exist.
std::vector<std::string> names_in(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(prefix)) out.push_back(name);
  }
  return out;
}

// Whether any process runs with `needle` among its arguments. Any of them may end while it is
// read: read_file gives what it could read and does not throw.
bool process_with_argument(const std::string& needle) {
  // /proc also holds entries that are not processes; they have no cmdline to match. The arguments
  // in cmdline are separated by zero bytes, so `needle` has to lie within a single argument.
  for (const auto& e : fs::directory_iterator("/proc")) {
    if (zarnwick::test::read_file(e.path() / "cmdline").find(needle) != std::string::npos) return true;
  }
  return false;
}

std::string curl_line(const std::string& url, const fs::path& destination, std::uint64_t limit) {
  return fmt::format(
      "curl --fail --silent --show-error --location --proto =https --proto-redir =https --max-redirs 5 "
      "--connect-timeout 10 --max-time 900 --max-filesize {} -o {} {}",
      limit, destination.string(), url);
}

// Server and keys are made once for the suite; the home folder, the environment and an installed
// old release are set up anew for each test. Direct calls get `settings_` as an argument, while
// the commands receive just a version and depend on the settings registered in SetUp.
class UpdateInstall : public commands::test::CommandTest {
 protected:
  static void SetUpTestSuite() {
    server = new ReleaseServer();
    // The server must exist first, since both key pairs are written below its folder.
    // TearDownTestSuite goes the other way round for the same reason.
    keys_ = new SigningKey(server->folder() / "keys", "update");
    other_keys_ = new SigningKey(server->folder() / "keys", "other");
  }
  static void TearDownTestSuite() {
    delete keys_;
    delete other_keys_;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    CommandTest::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so a server or key that is not
    // ready shows up as this message and not as a puzzling download error. TearDown still runs.
    ASSERT_TRUE(server->ready()) << "the local release server did not start";
    ASSERT_TRUE(keys_->ready() && other_keys_->ready()) << "minisign could not make keys";
    // curl reads these variables for proxies, its configuration folder and trusted certificates,
    // so values from the developer's machine could divert or break the local downloads. HTTP_PROXY
    // is not in the list because curl honours just the lowercase spelling of that one.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY", "CURL_HOME",
                             "SSL_CERT_FILE", "SSL_CERT_DIR", "APPDIR"})
      home_.set_env(name, std::nullopt);
    home_.set_env("NO_PROXY", "127.0.0.1");
    home_.set_env("no_proxy", "127.0.0.1");
    // Makes curl accept the local server's certificate through the environment, so the fixed
    // argument list needs no extra option for the tests.
    home_.set_env("CURL_CA_BUNDLE", server->trusted().string());
    server->clear_files();
    settings_ = {keys_->public_text(), server->url("/o/r/releases/download"), nullptr};
    // Must be undone in TearDown with nullopt, or commands called by later tests would go on using
    // this test's key and address.
    use_install_settings_for_test(settings_);
    target_ = home_.write("Apps/Zarnwick.AppImage", old_);
    fs::permissions(target_, fs::perms(0755));
    // install_update takes no path: the file it replaces is found through this variable.
    home_.set_env("APPIMAGE", target_.string());
  }
  void TearDown() override {
    use_install_settings_for_test(std::nullopt);
    CommandTest::TearDown();
  }

  fs::path apps() const { return target_.parent_path(); }
  fs::path previous() const { return apps() / "Zarnwick.AppImage.previous"; }
  // Signs `bytes` as the release file (so the signed name is the release's own) and serves both.
  void publish_release(const std::string& bytes, const std::string& options = "", const SigningKey* key = nullptr) {
    // Staging lies outside the Apps folder, so the checks for leftover temporary files there see
    // nothing of it. `options` goes to the signing call, for example "-l" for a legacy signature
    // or "-t" for a trusted comment of one's own.
    const fs::path staging = home_.root() / "staging";
    fs::create_directories(staging);
    const fs::path file = staging / "Zarnwick_1.6.0_amd64.AppImage";
    // The stream is a temporary that is closed at the end of this statement. A named stream still
    // open at the signing step could leave part of the bytes unwritten, and the signature would
    // then cover a shorter file.
    std::ofstream(file, std::ios::binary) << bytes;
    const fs::path sig = staging / "release.minisig";
    // A failed ASSERT leaves just this helper; the calling test runs on, without a published
    // release.
    ASSERT_TRUE((key ? key : keys_)->sign(file, sig, options));
    server->publish(kRelease, bytes);
    server->publish(kSignature, test::read_file(sig));
  }
  // The prefix matches both temporary files, the release (".zarnwick-update-" and six characters)
  // and the signature (".zarnwick-update-sig-" and six characters).
  std::vector<std::string> leftovers() const { return names_in(apps(), ".zarnwick-update-"); }

  static SigningKey* keys_;
  static SigningKey* other_keys_;
  test::TempHome home_;
  test::LanguageScope english_{true};
  UpdateInstallSettings settings_;
  fs::path target_;
  const std::string old_ = appimage_bytes("old release 1.5.1");
  const std::string new_ = appimage_bytes("new release 1.6.0", 3 * 1024 * 1024);
};
SigningKey* UpdateInstall::keys_ = nullptr;
SigningKey* UpdateInstall::other_keys_ = nullptr;

// ---- the plan ---------------------------------------------------------------------------------

TEST_F(UpdateInstall, PlanChecksItsPreconditionsInOrder) {
  // The link points to a file that passes the plan, so being a link is the one thing that can get
  // it refused.
  const fs::path link = apps() / "Link.AppImage";
  fs::create_symlink(target_, link);
  struct Case {
    std::optional<std::string> appimage;
    std::string version;
    std::string message;
  };
  // The order shows in rows that break more than one rule. The /opt and /usr rows get the package
  // manager's message whether or not such a file exists, so the path is judged before the file is
  // opened. The version rows place the installed version at 1.5.1 or above and below 1.6.0, so
  // raising the program's version means revising them.
  const std::vector<Case> cases = {
      {std::nullopt, "1.6.0", "Zarnwick is not running as an AppImage: please download the new version by hand"},
      {"", "1.6.0", "Zarnwick is not running as an AppImage: please download the new version by hand"},
      {"Apps/Zarnwick.AppImage", "1.6.0", "the AppImage path is not absolute"},
      {link.string(), "1.6.0", "the AppImage path is not a regular file (links are not replaced)"},
      {"/opt/Zarnwick/Zarnwick.AppImage", "1.6.0",
       "Zarnwick was installed through your package manager (for example the AUR): please update it there, for "
       "example with `yay -Syu`"},
      {"/usr/bin/zarnwick", "1.6.0",
       "Zarnwick was installed through your package manager (for example the AUR): please update it there, for "
       "example with `yay -Syu`"},
      // Compared by whole components: /usrlocal is not /usr, so the file itself is looked at.
      {"/usrlocal/Zarnwick.AppImage", "1.6.0",
       "cannot read the AppImage file: No such file or directory (os error 2)"},
      {target_.string(), "1.5.1", "the offered version is not newer than the installed one"},
      {target_.string(), "1.4.9", "the offered version is not newer than the installed one"},
      // The version is checked before APPIMAGE.
      {std::nullopt, "1.5.1", "the offered version is not newer than the installed one"},
  };
  for (const Case& c : cases) {
    auto plan = plan_update_install(c.appimage, c.version, settings_);
    EXPECT_EQ(test::error_of(plan), lib::AppError::validation_failed(c.message)) << c.appimage.value_or("<unset>");
  }
  auto short_version = plan_update_install(target_.string(), "1.6", settings_);
  // The expected error comes from the parser itself: the plan has to pass it on unchanged,
  // whatever its wording.
  EXPECT_EQ(test::error_of(short_version), test::error_of(parse_offered_version("1.6")));

  // Without a readable key nothing else is looked at.
  for (const std::string& key : {std::string(), std::string("not a key")}) {
    // Three things are wrong at once here: the key, the version "1.6" and the missing path. Since
    // the answer names the key, the full order is key, version, path.
    auto no_key = plan_update_install(std::nullopt, "1.6", {key, settings_.download_prefix, nullptr});
    EXPECT_EQ(test::error_of(no_key),
              lib::AppError::validation_failed(
                  "the update key is not set up in this build: please download the new version by hand"));
  }
  test::LanguageScope german(false);
  EXPECT_EQ(test::error_of(plan_update_install(target_.string(), "1.5.1", settings_)).text(),
            "die angebotene Version ist nicht neuer als die installierte");
}

TEST_F(UpdateInstall, PlanNamesThePathsAndAddresses) {
  // The spaces are deliberate: the version is trimmed before it goes into the result and the
  // addresses, where a space would break the URL.
  auto plan = plan_update_install(target_.string(), " 1.6.0 ", settings_);
  ASSERT_TRUE(plan) << plan.error().text();
  const std::string prefix = server->url("/o/r/releases/download");
  EXPECT_EQ(*plan, (UpdateInstallPlan{"1.6.0", target_.string(), target_.string() + ".previous",
                                      prefix + "/v1.6.0/Zarnwick_1.6.0_amd64.AppImage",
                                      prefix + "/v1.6.0/Zarnwick_1.6.0_amd64.AppImage.minisig"}));
  // A test build carries a readable key of its own (a throw-away one unless one was given), and
  // a key given as its bare line works.
  auto builtin = plan_update_install(target_.string(), "1.6.0");
  EXPECT_TRUE(builtin) << builtin.error().text();
  const std::string text = keys_->public_text();
  // The public text has a comment line above the key. Cutting after the first line break leaves
  // the bare key line.
  EXPECT_TRUE(plan_update_install(target_.string(), "1.6.0",
                                  {text.substr(text.find('\n') + 1), settings_.download_prefix, nullptr}));
  // Through the dispatcher, APPIMAGE from the environment.
  auto answer = call("plan_update_install_cmd", Json{{"version", "1.6.0"}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  // Comparing the dumped text fixes the order of the fields as well as their values.
  EXPECT_EQ(answer->value.dump(), update_install_plan_to_json(*plan).dump());
  EXPECT_EQ(answer->value.begin().key(), "version");
  home_.set_env("APPIMAGE", std::nullopt);
  auto refused = call("plan_update_install_cmd", Json{{"version", "1.6.0"}});
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->value, (Json{{"kind", "validation_failed"},
                                  {"message",
                                   "Validation failed: Zarnwick is not running as an AppImage: please download the "
                                   "new version by hand"}}));
}

TEST_F(UpdateInstall, PlanRefusesAFolderTheUserCannotWrite) {
  // Changing to another user with setpriv needs root, so an ordinary test run skips this.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run the plan as another user";
  // A folder the other user can read but not write, with the key readable for it.
  const fs::path shared = fs::path(home_.root()) / "shared";
  fs::create_directories(shared);
  const fs::path appimage = shared / "Zarnwick.AppImage";
  std::ofstream(appimage) << old_;
  const fs::path key = shared / "update.pub";
  std::ofstream(key) << keys_->public_text();
  // Mode 0755 lets the other user enter both folders and read in them, but leaves writing to the
  // owner. Without it on the outer folder the child might not reach the file at all and would be
  // refused for another reason.
  for (const fs::path& p : {home_.root(), shared}) fs::permissions(p, fs::perms(0755));
  for (const fs::path& p : {appimage, key}) fs::permissions(p, fs::perms(0644));
  // Builds "env APPIMAGE=... [setpriv ...] installer plan 1.6.0 key prefix". With an empty `user`
  // the installer runs directly as root.
  const auto plan_as = [&](const std::vector<std::string>& user) {
    std::vector<std::string> args = {"APPIMAGE=" + appimage.string()};
    args.insert(args.end(), user.begin(), user.end());
    for (std::string a : {std::string(ZW_UPDATE_INSTALLER), std::string("plan"), std::string("1.6.0"), key.string(),
                          settings_.download_prefix})
      args.push_back(a);
    auto run = system::process::run_captured("/usr/bin/env", args, {}, 1 << 16, std::chrono::seconds(30));
    return run ? run->stdout_text : std::string("did not run");
  };
  // The child speaks the program's first language.
  EXPECT_EQ(plan_as({"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"}),
            "validation_failed: in den Ordner des AppImage kann nicht geschrieben werden: Bitte lade die neue "
            "Version von Hand herunter\n");
  // The counter-check: the same folder, file and key pass for root, so the refusal above came from
  // the missing right to write.
  EXPECT_THAT(plan_as({}), StartsWith("ok {\"version\":\"1.6.0\""));
}

// ---- the download ------------------------------------------------------------------------------

TEST_F(UpdateInstall, DownloadRefusesAddressesOutsideThePrefixBeforeCurlStarts) {
  const std::string prefix = settings_.download_prefix;
  const fs::path destination = home_.write("dl/file", "keep");
  // Each address misses the prefix rule in its own way: another repository, a longer name that
  // merely starts with the same text ("downloadx"), nothing after the prefix, "..", then a space,
  // a tab and a no-break space, and last http, made by dropping the 5 characters of "https".
  for (const std::string& url :
       {server->url("/o/other/releases/download/v1.6.0/x"), prefix + "x/v1.6.0/x", prefix,
        prefix + "/v1.6.0/../../../other/x", prefix + "/v1.6.0/a b", prefix + "/v1.6.0/a\tb",
        prefix + "/v1.6.0/a\xc2\xa0" "b", std::string("http") + prefix.substr(5) + "/v1.6.0/x"}) {
    auto r = download_release_file(url, destination, 4096, prefix);
    EXPECT_EQ(test::error_of(r),
              lib::AppError::validation_failed("refused: the download address is not a Zarnwick release"))
        << url;
  }
  EXPECT_EQ(home_.read_fake_log(), "");
  EXPECT_EQ(test::read_file(destination), "keep");
}

TEST_F(UpdateInstall, DownloadFailuresRemoveTheDestination) {
  const std::string prefix = settings_.download_prefix;
  // "grow" sends a body without announcing its length, so curl cannot refuse it up front and the
  // size watch has to stop it.
  server->publish("/o/r/releases/download/v1/grow", "", "grow");
  server->publish("/o/r/releases/download/v1/plain", "", "redirect");
  // The ".redirect" entry holds the address to send curl to. Replacing the first 5 characters
  // turns "https" into "http", which --proto-redir =https forbids.
  server->publish("/o/r/releases/download/v1/plain.redirect", server->url("/x").replace(0, 5, "http"));
  server->publish("/o/r/releases/download/v1/empty", "");
  server->publish("/o/r/releases/download/v1/big", std::string(5000, 'b'));
  struct Case {
    std::string path;
    std::uint64_t limit;
    std::string message;  // the start of the English message
    bool removed;
  };
  // The numbers in brackets are curl's exit codes: 22 for an HTTP error under --fail, 1 for a
  // protocol that is not allowed, 63 for a file over the limit, here 5000 bytes against 4096.
  const std::vector<Case> cases = {
      {"/v1/missing", 4096, "the download failed: curl: (22) The requested URL returned error: 404", true},
      {"/v1/plain", 4096, "the download failed: curl: (1) ", true},
      // Announced sizes are refused by curl itself.
      {"/v1/big", 4096, "the download failed: curl: (63) ", true},
      {"/v1/grow", 1 << 20, "the download is larger than allowed", true},
      // After curl succeeded the caller keeps its file.
      {"/v1/empty", 4096, "the downloaded file has an implausible size", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Written anew in each round, because most rounds end with the file removed.
    const fs::path destination = home_.write("dl/file", "old");
    const auto start = std::chrono::steady_clock::now();
    auto r = download_release_file(prefix + c.path, destination, c.limit, prefix);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_THAT(r.error().text(), StartsWith(c.message));
    EXPECT_EQ(fs::exists(destination), !c.removed);
    // The destination is one of curl's arguments, so finding it in /proc means that curl outlived
    // the call. This matters most for "grow", where the transfer is cut off while still running.
    EXPECT_FALSE(process_with_argument(destination.string())) << "curl was left running";
  }
  // The stand-in saw exactly the fixed arguments.
  const std::string log = home_.read_fake_log();
  EXPECT_THAT(log, HasSubstr(curl_line(prefix + "/v1/grow", home_.home() / "dl/file", 1 << 20) + "\n"));
  test::LanguageScope german(false);
  auto r = download_release_file(prefix + "/v1/missing", home_.write("dl/file", "x"), 4096, prefix);
  EXPECT_THAT(test::error_of(r).text(), StartsWith("der Download ist fehlgeschlagen: curl: (22)"));
}

TEST_F(UpdateInstall, DownloadThatCannotStartCurl) {
  // With no curl to be found through PATH, starting it fails with ENOENT, which is os error 2.
  // This also shows that curl is looked up by name.
  home_.set_env("PATH", (home_.root() / "empty").string());
  auto r = download_release_file(settings_.download_prefix + "/v1/x", home_.write("dl/file", ""), 4096,
                                 settings_.download_prefix);
  EXPECT_EQ(test::error_of(r), lib::AppError::validation_failed(
                                   "the download could not be started: No such file or directory (os error 2)"));
}

// ---- the installation ----------------------------------------------------------------------------

TEST_F(UpdateInstall, ASignedReleaseReplacesTheRunningAppImage) {
  publish_release(new_);
  // Taken before the installation, because the inode of the old file can be compared only if it is
  // known from the start.
  const auto before = state_of(target_);
  auto result = install_update("1.6.0", settings_);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(*result, (UpdateInstallResult{"1.6.0", target_.string(), previous().string()}));
  const auto now = state_of(target_);
  const auto kept = state_of(previous());
  ASSERT_TRUE(now && kept);
  EXPECT_EQ(now->bytes, new_);
  // The new release arrives as a newly made temporary file, so the execute bits have to be given
  // to it; without them the program could not be started again.
  EXPECT_EQ(now->mode, 0755u);
  // The old release lives on as a hard link: the same file, not a copy.
  EXPECT_EQ(kept->bytes, old_);
  EXPECT_EQ(kept->inode, before->inode);
  EXPECT_THAT(leftovers(), ::testing::IsEmpty());
  // Two downloads, each with exactly the fixed arguments, into the temporary files.
  const std::string log = home_.read_fake_log();
  const std::string prefix = settings_.download_prefix;
  // The whole log has to match, so the order counts and a third curl call would fail the test. The
  // signature comes first with a limit of 4096 bytes, then the release with 419430400, which is
  // 400 * 1024 * 1024.
  EXPECT_THAT(log, ::testing::MatchesRegex(
                       "curl --fail --silent --show-error --location --proto =https --proto-redir =https "
                       "--max-redirs 5 --connect-timeout 10 --max-time 900 --max-filesize 4096 -o " +
                       apps().string() + "/\\.zarnwick-update-sig-[A-Za-z0-9]{6} " + prefix +
                       "/v1\\.6\\.0/Zarnwick_1\\.6\\.0_amd64\\.AppImage\\.minisig\n"
                       "curl --fail --silent --show-error --location --proto =https --proto-redir =https "
                       "--max-redirs 5 --connect-timeout 10 --max-time 900 --max-filesize 419430400 -o " +
                       apps().string() + "/\\.zarnwick-update-[A-Za-z0-9]{6} " + prefix +
                       "/v1\\.6\\.0/Zarnwick_1\\.6\\.0_amd64\\.AppImage\n"));
}

TEST_F(UpdateInstall, RefusalsLeaveTheRunningAppImageAndThePreviousFileAlone) {
  // The same header as in appimage_bytes but with zeros at offsets 8 to 10. It is published with a
  // valid signature, so the missing mark is the one reason left to refuse it.
  const std::string elf_without_mark = std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00", 11) + "program";
  struct Case {
    std::string name;
    std::function<void()> serve;
    std::string message;  // the start of the English text
  };
  const std::vector<Case> cases = {
      {"one flipped byte",
       [&] {
         publish_release(new_);
         std::string flipped = new_;
         // Offset 100000 lies in the padding of the 3 MiB file, where '.' (0x2e) becomes 0x0e.
         // Size, header and mark stay as they were, so nothing but the signature check can notice.
         flipped[100000] ^= 0x20;
         server->publish(kRelease, flipped);
       },
       "the download is not signed by the Zarnwick key: signature verification failed"},
      {"another key", [&] { publish_release(new_, "", other_keys_); },
       "signature does not match the update key: the signature was made with key"},
      {"legacy signature", [&] { publish_release(new_, "-l"); },
       "signature does not match the update key: legacy signature"},
      {"trusted comment edited",
       [&] {
         publish_release(new_);
         std::string sig = test::read_file(server->folder() / "files" / std::string(kSignature.substr(1)));
         // Adds a digit to the time stamp, so "timestamp:17" would become "timestamp:917". The
         // signature over the release still fits; the second one, which covers the trusted
         // comment, does not.
         sig.replace(sig.find("timestamp:"), 10, "timestamp:9");
         server->publish(kSignature, sig);
       },
       "the download is not signed by the Zarnwick key: the signature of the trusted comment did not verify"},
      {"other file named", [&] { publish_release(new_, "-t 'timestamp:1\tfile:Zarnwick_1.5.9_amd64.AppImage'"); },
       "the signature was made for a different file (expected Zarnwick_1.6.0_amd64.AppImage)"},
      {"ELF without the mark", [&] { publish_release(elf_without_mark); }, "the downloaded file is not an AppImage"},
      {"not found", [] {}, "the download failed: curl: (22) The requested URL returned error: 404"},
      {"redirect to plain http",
       [&] {
         publish_release(new_);
         server->publish(kSignature, "", "redirect");
         server->publish(std::string(kSignature) + ".redirect", server->url("/x").replace(0, 5, "http"));
       },
       "the download failed: curl: (1) "},
      {"signature growing without a length",
       [&] {
         publish_release(new_);
         server->publish(kSignature, "", "grow");
       },
       "the download is larger than allowed"},
      {"empty signature",
       [&] {
         publish_release(new_);
         server->publish(kSignature, "");
       },
       "the downloaded file has an implausible size"},
      {"signature not text",
       [&] {
         publish_release(new_);
         // The byte 0xff cannot occur in UTF-8, so the file is refused as text before its content
         // is parsed.
         server->publish(kSignature, "untrusted comment: \xff\n");
       },
       "the signature file is not text"},
      {"signature not a signature",
       [&] {
         publish_release(new_);
         server->publish(kSignature, "hello\n");
       },
       "invalid signature file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before serve(): the "not found" case publishes nothing and counts on an empty
    // server, and a redirect left from an earlier case would change the later ones.
    server->clear_files();
    c.serve();
    // Stands for the release kept by an earlier update. It must survive a refusal, so the
    // installation may not touch this path until the download has been verified.
    std::ofstream(previous(), std::ios::binary) << "older release";
    auto r = install_update("1.6.0", settings_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_THAT(r.error().text(), StartsWith(c.message));
    EXPECT_EQ(test::read_file(target_), old_);
    EXPECT_EQ(state_of(target_)->mode, 0755u);
    EXPECT_EQ(test::read_file(previous()), "older release");
    EXPECT_THAT(leftovers(), ::testing::IsEmpty());
  }
  // A broken built-in key is reported by the plan already.
  auto no_key = install_update("1.6.0", {"", settings_.download_prefix, nullptr});
  EXPECT_THAT(test::error_of(no_key).text(), HasSubstr("the update key is not set up"));
}

TEST_F(UpdateInstall, ALinkAtThePreviousPathIsReplacedAndItsTargetUntouched) {
  const fs::path elsewhere = home_.write("elsewhere/keep.txt", "not mine to change");
  // Writing through this link would overwrite keep.txt. The installation has to replace the
  // directory entry itself.
  fs::create_symlink(elsewhere, previous());
  publish_release(new_);
  ASSERT_TRUE(install_update("1.6.0", settings_));
  const auto kept = state_of(previous());
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->is_link);
  EXPECT_EQ(kept->bytes, old_);
  EXPECT_EQ(test::read_file(elsewhere), "not mine to change");
}

// A folder where the old release is to be kept: the refusal says which path, in the reply's
// language, and the running release stays.
TEST_F(UpdateInstall, AFolderAtThePreviousPathIsNamedInTheRefusal) {
  fs::create_directories(previous() / "inside");
  publish_release(new_);
  // The second round needs no new setup, because a refused installation leaves the release, the
  // folder and the running file in place.
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    auto reply = call("install_update_cmd", Json{{"version", "1.6.0"}});
    ASSERT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, (Json{{"kind", "io"},
                                  {"message", english ? "I/O error: " + previous().string() + ": Is a directory (os error 21)"
                                                      : "Fehler beim Lesen oder Schreiben: " + previous().string() +
                                                            ": Ist ein Verzeichnis (os error 21)"}}));
  }
  EXPECT_EQ(test::read_file(target_), old_);
  EXPECT_TRUE(fs::is_directory(previous() / "inside"));
  EXPECT_THAT(leftovers(), ::testing::IsEmpty());
}

TEST_F(UpdateInstall, WithoutHardLinksTheOldReleaseIsCopied) {
  // Fails the way link(2) does on a file system without hard links. The installation then has to
  // fall back to copying, which the differing inode below confirms.
  settings_.make_hard_link = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  publish_release(new_);
  const auto before = state_of(target_);
  ASSERT_TRUE(install_update("1.6.0", settings_));
  const auto kept = state_of(previous());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, old_);
  EXPECT_NE(kept->inode, before->inode);
  EXPECT_EQ(test::read_file(target_), new_);
}

// ---- the command ---------------------------------------------------------------------------------

TEST_F(UpdateInstall, OneInstallationAtATimeThroughTheCommand) {
  // The first installation waits on its signature and then finds no release.
  server->publish(kSignature, "", "delay");
  // Holds the signature request back, so the first installation stays busy while the second and
  // third calls are made and refused.
  server->publish(std::string(kSignature) + ".delay", "2");
  auto [first_channel, first] = commands::test::fake_reply();
  // Dispatched without waiting for the answer, unlike call(), so that more commands can be sent
  // while this one runs.
  commands::dispatch_command({"install_update_cmd", Json{{"version", "1.6.0"}}, std::move(first_channel)});
  // The flag is set at some moment after the dispatch, so it is polled: at most 12000 times 5 ms,
  // one minute, and on as soon as it is set.
  for (int i = 0; i < 12000 && !update_install_busy().load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(update_install_busy().load());

  auto second = call("install_update_cmd", Json{{"version", "1.6.0"}});
  EXPECT_FALSE(second->ok);
  EXPECT_EQ(second->value, (Json{{"kind", "validation_failed"},
                                 {"message", "Validation failed: an update is already being installed"}}));
  {
    test::LanguageScope german(false);
    auto third = call("install_update_cmd", Json{{"version", "1.6.0"}});
    EXPECT_EQ(third->value.value("message", ""), "Prüfung fehlgeschlagen: ein Update wird bereits installiert");
  }
  // A call without its argument does not touch the flag.
  auto missing = call("install_update_cmd", Json::object());
  EXPECT_FALSE(missing->ok);
  // A missing argument is answered with a plain string and not with the kind and message object of
  // the installer's own errors.
  EXPECT_TRUE(missing->value.is_string());

  pump_until({first});
  EXPECT_FALSE(first->ok);
  EXPECT_THAT(first->value.value("message", ""), HasSubstr("the download failed: curl: (22)"));
  EXPECT_FALSE(update_install_busy().load());

  // After the failure the next call is accepted, and this one installs.
  server->clear_files();
  publish_release(new_);
  auto next = call("install_update_cmd", Json{{"version", "1.6.0"}});
  ASSERT_TRUE(next->ok) << next->value.dump();
  EXPECT_EQ(next->value.dump(), update_install_result_to_json({"1.6.0", target_.string(), previous().string()}).dump());
  EXPECT_EQ(test::read_file(target_), new_);
}

TEST_F(UpdateInstall, ABrokenDownTaskIsReportedAndFreesTheFlag) {
  commands::cancel_next_blocking_for_test(1);
  auto cancelled = call("install_update_cmd", Json{{"version", "1.6.0"}});
  EXPECT_FALSE(cancelled->ok);
  EXPECT_EQ(cancelled->value.value("kind", ""), "internal");
  EXPECT_THAT(cancelled->value.value("message", ""), StartsWith("Internal error: update task failed: "));
  EXPECT_FALSE(update_install_busy().load());
  // Version 1.5.0 gives a quick answer without any release on the server. Were the flag still set,
  // the message would be that an update is already being installed.
  auto next = call("install_update_cmd", Json{{"version", "1.5.0"}});
  EXPECT_EQ(next->value.value("message", ""),
            "Validation failed: the offered version is not newer than the installed one");
}


// ---- crash safety ----------------------------------------------------------------------------------

// Runs the installer child in a process group of its own (with its curl), so one signal ends both.
pid_t start_installer(const fs::path& key_file, const std::string& prefix) {
  // The child does no more than a few system calls before exec, since after a fork in a process
  // with threads, locks may be held by threads that do not exist in the child. Status 127 reports
  // that exec failed.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execl(ZW_UPDATE_INSTALLER, ZW_UPDATE_INSTALLER, "install", "1.6.0", key_file.c_str(), prefix.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Set on both sides of the fork, because either may run first. The parent can then signal the
  // group at once, even if the child has not yet got to its own call.
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

TEST_F(UpdateInstall, KilledAtRandomMomentsTheAppImageIsAlwaysWhole) {
  // 24 MiB make the download and the check last longer, which gives the kills more room to land in
  // the middle of the work.
  const std::string big_new = appimage_bytes("new release 1.6.0", 24 * 1024 * 1024);
  publish_release(big_new);
  const fs::path key_file = home_.write("update.pub", keys_->public_text());
  // The old release goes into a new file that is renamed over the target. Writing into the target
  // directly could also change the file at the previous path, as both may be one inode after a
  // kill between the link and the replacement. Temporary files are removed here because a killed
  // installer cannot do it.
  const auto reset = [&] {
    const fs::path fresh = apps() / "fresh";
    std::ofstream(fresh, std::ios::binary) << old_;
    fs::permissions(fresh, fs::perms(0755));
    fs::rename(fresh, target_);
    for (const std::string& name : names_in(apps(), ".zarnwick-update-")) fs::remove(apps() / name);
  };
  // One whole run sets the span the kills are spread over.
  const auto started = std::chrono::steady_clock::now();
  const pid_t whole = start_installer(key_file, settings_.download_prefix);
  int status = 0;
  ASSERT_EQ(::waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the installer did not succeed on its own";
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(test::read_file(target_), big_new);

  std::mt19937 random(20261219);
  // Reaches 20 percent past the measured run: with a span of 500000 us the kills fall between 0
  // and 600000 us, so some come after the installation is done. The fixed seed repeats the drawn
  // moments in proportion, but the timing of the runs still varies.
  std::uniform_int_distribution<long> moment(0, span.count() * 12 / 10);
  int old_seen = 0, new_seen = 0;
  constexpr int kRuns = 120;
  for (int run = 0; run < kRuns; ++run) {
    reset();
    const pid_t pid = start_installer(key_file, settings_.download_prefix);
    ASSERT_GT(pid, 0);
    // An installer that has already ended stays a zombie until waitpid, so its process id cannot
    // pass to another process before the kill.
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    const auto now = state_of(target_);
    // Removing the old file before putting the new one in place would show up here as a moment
    // with nothing at the path; a rename over it has no such moment.
    ASSERT_TRUE(now) << "run " << run << ": nothing at the AppImage path";
    ASSERT_FALSE(now->is_link);
    ASSERT_EQ(now->mode & 0111, 0111u) << "run " << run << ": not executable";
    ASSERT_TRUE(now->bytes == old_ || now->bytes == big_new) << "run " << run << ": neither release, whole";
    ++(now->bytes == old_ ? old_seen : new_seen);
  }
  // The kills landed before and after the replacement.
  EXPECT_GT(old_seen, 0);
  // Guards the test itself: if all kills fell on one side of the replacement, the checks in the
  // loop would pass without having tried the critical part.
  EXPECT_GT(new_seen, 0);
  std::printf("[ crash    ] %d kills over %lld us: %d found the old release, %d the new one\n", kRuns,
              static_cast<long long>(span.count()), old_seen, new_seen);
}

}  // namespace
}  // namespace zarnwick::update
