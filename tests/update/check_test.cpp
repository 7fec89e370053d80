// The update check over its three sources: a manifest named in the settings, one named by the
// environment, and the forge's release list from a local HTTPS server on 127.0.0.1 (never any
// outside address), reached through the curl stand-in that runs the real curl.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "design/store/store.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"
#include "logging/logging.hpp"
#include "support/temp_home.hpp"
#include "update/check.hpp"
#include "update/release_server.hpp"

namespace zarnwick::update {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One server serves the whole suite, since starting it for each test would be slow. It exists only
// between SetUpTestSuite and TearDownTestSuite. A test that asks the forge sets the answer with
// serve() first and must not rely on what another test left.
ReleaseServer* server = nullptr;

// ---- fixtures ------------------------------------------------------------------------------
Json release(std::string version, std::string channel = "stable", std::string title = "T",
             std::optional<std::string> date = "2027-01-01") {
  // Builds a manifest record. With std::nullopt as the date the member is missing altogether, not
  // null.
  Json r = {{"version", version}, {"channel", channel}};
  if (date) r["release_date"] = *date;
  r["title"] = title;
  // The version is part of this text and of the download address, so a test can tell from the
  // result which record was chosen.
  r["changelog"] = "notes of " + version;
  r["download_url"] = "https://example.invalid/" + version;
  return r;
}

// Wraps the records into a manifest with the two top-level members the reader requires.
std::string manifest(Json releases) { return Json{{"schema_version", 1}, {"releases", std::move(releases)}}.dump(); }

// Each test gets a fresh home and an environment in which the outcome depends only on what the
// test sets up. A test names a manifest in the settings, names one in the environment, or lets the
// server answer, and then calls check(). That is also the order in which the sources are tried: a
// manifest in the settings comes before the variable, and the forge is asked last.
class UpdateCheck : public commands::test::CommandTest {
 protected:
  static void SetUpTestSuite() { server = new ReleaseServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    CommandTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start is
    // reported once and not as a series of odd check results.
    ASSERT_TRUE(server->ready()) << "the local release server did not start";
    // Clears whatever could redirect the check or change how curl connects: the switches of the
    // update check itself, proxies, a curl configuration folder and other certificate stores. A
    // value inherited from the user's session would otherwise decide the outcome.
    for (const char* name : {"MRV_UPDATE_SIMULATE_OFFLINE", "MRV_UPDATE_MANIFEST_PATH", "https_proxy", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "CURL_HOME", "SSL_CERT_FILE", "SSL_CERT_DIR"})
      home_.set_env(name, std::nullopt);
    // Set in both spellings, so the local server is reached directly whichever one is looked at.
    home_.set_env("NO_PROXY", "127.0.0.1");
    home_.set_env("no_proxy", "127.0.0.1");
    // curl verifies the server's certificate against this bundle. The certificate failure test
    // points the same variable elsewhere to make the connection fail.
    home_.set_env("CURL_CA_BUNDLE", server->trusted().string());
    // check() passes this source on, so the forge request goes to the local server and not to the
    // built-in address.
    source_.release_list_url = server->url();
  }

  // Has to name the same place as the relative path in store_settings(), since one test reads here
  // what the other function wrote.
  fs::path settings_file() const { return home_.data() / "zarnwick/update_settings.json"; }
  void store_settings(const std::string& text) { home_.write(".local/share/zarnwick/update_settings.json", text); }
  // A manifest at `name` below the home folder, named in the settings.
  fs::path use_manifest(const std::string& text, const std::string& extra_settings = "") {
    // The location is the same for each call, so a second call replaces both the manifest and the
    // complete settings, including a recorded check time.
    const fs::path p = home_.write("m/" + std::string("manifest.json"), text);
    // Doubled braces are fmt's way of writing literal ones. extra_settings is put in right after
    // the path and so has to begin with a comma, as in , "ignored_versions": ["1.6.0"].
    store_settings(fmt::format(R"({{"channel": "stable", "custom_manifest_path": "{}"{}}})", p.string(), extra_settings));
    return p;
  }
  // Without a channel the one stored in the settings applies.
  UpdateCheckResult check(std::optional<UpdateChannel> channel = std::nullopt) {
    return check_for_updates(channel, source_);
  }
  // Gives nothing both when no time is recorded and when the settings do not load. A test that
  // needs to tell these apart has to load the settings itself.
  std::optional<std::string> last_checked() {
    auto s = load_update_settings();
    return s ? s->last_checked_at : std::nullopt;
  }

  test::TempHome home_;
  // Makes English the language of each test. A test that wants German opens a further scope, which
  // lasts until its own block ends.
  test::LanguageScope english_{true};
  ReleaseSource source_;
};

// The answer of the simulated offline switch. It differs from kNoAnswer, which lets a test see
// whether the switch took effect or the forge was asked in vain.
const std::string kOffline =
    "Offline mode: no network connection. Your configurations and designs stay fully protected.";
// One text for all the forge failures tested here, from a missing curl to an answer of the wrong
// shape, so it does not reveal the cause.
const std::string kNoAnswer =
    "The update check is not possible (Validation failed: no answer from the release server (no internet "
    "connection?)). Nothing was changed.";

TEST_F(UpdateCheck, OfflineSwitchAnswersAtOnceOnlyForTrueAndOne) {
  // The beta channel and the old time are there to be found again: the offline answer must still
  // report the stored channel and leave the time as it is.
  store_settings(R"({"channel": "beta", "last_checked_at": "2027-01-01T00:00:00+00:00"})");
  for (const char* value : {"true", "1"}) {
    SCOPED_TRACE(value);
    home_.set_env("MRV_UPDATE_SIMULATE_OFFLINE", value);
    const auto r = check();
    EXPECT_TRUE(r.is_offline);
    EXPECT_EQ(r.status_message, kOffline);
    EXPECT_EQ(r.channel, UpdateChannel::Beta);
    // With nothing to compare, the running version is reported as the latest.
    EXPECT_EQ(r.latest_version, "1.5.1");
    EXPECT_EQ(last_checked(), "2027-01-01T00:00:00+00:00");
  }
  EXPECT_EQ(home_.read_fake_log(), "");  // curl was never started
  // An empty list counts as no answer from the forge. The values below therefore lead to
  // kNoAnswer, which proves that the switch did not take effect.
  server->serve("[]");
  // The comparison is exact: other spellings, an empty value and a byte that is not valid UTF-8
  // all leave the switch off.
  for (const char* value : {"TRUE", "yes", "0", "", "\xff"}) {
    SCOPED_TRACE(value);
    home_.set_env("MRV_UPDATE_SIMULATE_OFFLINE", value);
    EXPECT_EQ(check().status_message, kNoAnswer);  // the forge was asked
  }
  EXPECT_THAT(home_.read_fake_log(), HasSubstr("curl -s"));
}

// Pins the complete command line, since it carries the limits of the request: HTTPS only, 4
// seconds to connect, 8 seconds in all and at most 1048576 bytes. The limit of 1 MiB is the one
// that also applies to a manifest read from disk.
TEST_F(UpdateCheck, ForgeIsAskedWithExactlyTheseArguments) {
  server->serve(R"([{"tag_name": "v1.6.0", "html_url": "https://forge/r/1.6.0", "created_at": "2027-01-02T10:00:00Z"}])");
  const auto r = check();
  EXPECT_EQ(home_.read_fake_log(), "curl -s --proto =https --connect-timeout 4 --max-time 8 --max-filesize 1048576 -H "
                                   "Accept: application/json " + server->url() + "\n");
  // The server's record holds the path and the Accept header, parted by a tab. One line means one
  // request.
  EXPECT_EQ(server->requests(), "/api/v1/repos/o/r/releases\tapplication/json\n");
  EXPECT_FALSE(r.is_offline);
  EXPECT_TRUE(r.update_available);
  // The tag was v1.6.0; the leading v is dropped.
  EXPECT_EQ(r.latest_version, "1.6.0");
  EXPECT_EQ(r.status_message, "New version 1.6.0 available.");
  EXPECT_TRUE(last_checked().has_value());
  // Only looks at the built-in address and does not contact it.
  EXPECT_THAT(builtin_release_source().release_list_url, StartsWith("https://"));
  EXPECT_THAT(builtin_release_source().release_list_url, ::testing::EndsWith("/releases"));
}

TEST_F(UpdateCheck, ForgeFailuresAnswerOfflineAndLeaveTheCheckTimeAlone) {
  store_settings(R"({"channel": "stable", "last_checked_at": "2027-01-01T00:00:00+00:00"})");
  // A list the check can use, so the cases that serve it fail because of the certificate or the
  // protocol and not because of the content.
  const std::string kValid = R"([{"tag_name": "v1.6.0", "html_url": "h"}])";
  struct Case {
    // An empty url or ca stands for the working server and its trusted certificate, so a case
    // states only what it breaks.
    std::string name, body;
    std::string url = {};
    std::string ca = {};
  };
  const Case cases[] = {
      {"empty list", "[]"},
      {"not a list", R"({"tag_name": "v1.6.0"})"},
      {"not JSON", "<html>"},
      {"a record without html_url", R"([{"tag_name": "v1.6.0"}])"},
      {"not found", "", server->url("/none")},
      {"untrusted certificate", kValid, {}, server->untrusted().string()},
      {"plain http refused", kValid, "http://127.0.0.1:" + server->port() + "/api/v1/repos/o/r/releases"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->serve(c.body);
    if (c.name == "not found") std::filesystem::remove(server->trusted().parent_path() / "body");
    // Address and certificate are set in each pass, because those of the previous case would
    // otherwise remain.
    source_.release_list_url = c.url.empty() ? server->url() : c.url;
    home_.set_env("CURL_CA_BUNDLE", c.ca.empty() ? server->trusted().string() : c.ca);
    const auto r = check();
    EXPECT_TRUE(r.is_offline);
    EXPECT_FALSE(r.update_available);
    EXPECT_EQ(r.status_message, kNoAnswer);
    // Only a check that got an answer may record its time; here the old one must still be there.
    EXPECT_EQ(last_checked(), "2027-01-01T00:00:00+00:00");
  }
  // The counter-check: with address and certificate restored, the same body is accepted. Without
  // it the cases above could pass for an unrelated reason.
  source_.release_list_url = server->url();
  home_.set_env("CURL_CA_BUNDLE", server->trusted().string());
  server->serve(kValid);
  EXPECT_FALSE(check().is_offline);  // the same answer, trusted and over HTTPS, is read
  home_.set_env("FAKE_CURL_MODE", "fail");  // curl ends unsuccessfully
  EXPECT_EQ(check().status_message, kNoAnswer);
  // No curl on PATH at all.
  home_.set_env("PATH", (home_.root() / "empty").string());
  EXPECT_EQ(check().status_message, kNoAnswer);
}

// Goes through the sources in order of precedence. A manifest named in the settings must exist,
// while a variable that names nothing is skipped; once either source supplies a manifest, its
// errors are reported and do not lead on to the next source.
TEST_F(UpdateCheck, ManifestSources) {
  test::LanguageScope german(false);
  const fs::path missing = home_.home() / "no/manifest.json";
  store_settings(fmt::format(R"({{"channel": "stable", "custom_manifest_path": "{}"}})", missing.string()));
  auto r = check();
  EXPECT_TRUE(r.is_offline);
  // Only the inner text is translated; the kind in front of it, Invalid input, stays English in
  // both languages.
  EXPECT_EQ(r.status_message, "Updateprüfung nicht möglich (Invalid input: Update-Manifest nicht gefunden: " +
                                  missing.string() + "). Es wurden keine Änderungen vorgenommen.");
  test::LanguageScope english(true);
  EXPECT_EQ(check().status_message, "The update check is not possible (Invalid input: Update manifest not found: " +
                                        missing.string() + "). Nothing was changed.");

  // A link to a valid manifest is refused.
  const fs::path real = home_.write("real.json", manifest(Json::array()));
  const fs::path link = home_.home() / "link.json";
  // The target would be read without complaint, so the refusal is due to the link itself.
  fs::create_symlink(real, link);
  store_settings(fmt::format(R"({{"channel": "stable", "custom_manifest_path": "{}"}})", link.string()));
  EXPECT_EQ(check().status_message, "The update check is not possible (Invalid input: The update manifest is not a "
                                    "regular file: " + link.string() + "). Nothing was changed.");

  // Broken manifests: JSON errors for the settings' manifest, the other wording for the variable's.
  use_manifest(R"({"schema_version": 1})");
  // Column 21 is the closing brace of the object, the place where the absence of releases becomes
  // certain.
  EXPECT_EQ(check().status_message, "The update check is not possible (Parse error: Invalid update manifest JSON: "
                                    "missing field `releases` at line 1 column 21). Nothing was changed.");
  // The settings take precedence over the variable, so they have to go before the variable's
  // manifest is read.
  fs::remove(settings_file());
  const fs::path env_manifest = home_.write("env.json", R"({"schema_version": 1, "releases": [{"version": "1.6.0"}]})");
  home_.set_env("MRV_UPDATE_MANIFEST_PATH", env_manifest.string());
  // Column 55 is the closing brace of the single record, which holds a version but no channel.
  EXPECT_EQ(check().status_message, "The update check is not possible (Parse error: Invalid update manifest: "
                                    "missing field `channel` at line 1 column 55). Nothing was changed.");
  home_.write("env.json", manifest(Json::array({release("1.7.0")})));
  EXPECT_EQ(check().latest_version, "1.7.0");
  // Checked before the forge has its turn: not even the broken manifests may have started curl.
  EXPECT_EQ(home_.read_fake_log(), "");

  // A variable naming nothing is passed over: the forge is asked.
  home_.set_env("MRV_UPDATE_MANIFEST_PATH", (home_.home() / "none.json").string());
  server->serve(R"([{"tag_name": "1.8.0", "html_url": "h"}])");
  EXPECT_EQ(check().latest_version, "1.8.0");
  EXPECT_EQ(server->requests(), "/api/v1/repos/o/r/releases\tapplication/json\n");
}

// Tests the limit from both sides: 1048576 bytes are read, 1048577 are refused.
TEST_F(UpdateCheck, ManifestOfOneMebibyteIsReadOneByteMoreIsRefused) {
  std::string text = manifest(Json::array({release("1.6.0")}));
  // Fills up with spaces after the closing brace. JSON allows them there, so the text reaches the
  // exact size without changing its meaning.
  text.append(1048576 - text.size(), ' ');
  const fs::path p = use_manifest(text);
  EXPECT_EQ(check().latest_version, "1.6.0");
  home_.write("m/manifest.json", text + " ");
  EXPECT_EQ(check().status_message, "The update check is not possible (Invalid input: The update manifest is too large "
                                    "(at most 1 MiB)). Nothing was changed.");
  // Calls the reader directly, because the check turns errors into a status message and so hides
  // their kind.
  auto read = read_update_manifest(p);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind(), lib::AppErrorKind::InvalidInput);
  // The byte 0xff occurs in no valid UTF-8 text. It is reported as invalid data and not as a parse
  // error.
  home_.write("m/manifest.json", "{\"x\": \"\xff\"}");
  EXPECT_TRUE(read_update_manifest(p).error().is_io(lib::IoKind::InvalidData));
  // A folder is refused in the same way as a link: it is not a regular file.
  EXPECT_TRUE(read_update_manifest(home_.home()).error().kind() == lib::AppErrorKind::InvalidInput);
  // Here the missing file is still a plain I/O error; the wording "Update manifest not found"
  // belongs to the check.
  EXPECT_TRUE(read_update_manifest(home_.home() / "none").error().is_io(lib::IoKind::NotFound));
}

// An empty manifest is a valid answer, unlike an empty list from the forge, which counts as
// offline. The check therefore succeeds and records its time.
TEST_F(UpdateCheck, EmptyManifestIsUpToDateAndRecordsTheTime) {
  use_manifest(manifest(Json::array()));
  const auto before = lib::now_utc();
  const auto r = check();
  EXPECT_FALSE(r.is_offline);
  EXPECT_EQ(r.status_message, "Zarnwick is up to date.");
  auto stamp = last_checked();
  ASSERT_TRUE(stamp.has_value());
  // Accepts a fraction of 0, 3, 6 or 9 digits and requires the offset as +00:00, not as Z.
  EXPECT_THAT(*stamp, ::testing::MatchesRegex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{3}|\.[0-9]{6}|\.[0-9]{9})?\+00:00)"));
  auto parsed = lib::parse_rfc3339(*stamp);
  ASSERT_TRUE(parsed.has_value());
  // The stamp may be written with fewer digits than the clock has and then lie slightly before the
  // time taken above; the second of tolerance allows for that.
  EXPECT_GE(*parsed + std::chrono::seconds(1), before);
  // The settings' manifest path survives the save.
  EXPECT_THAT(test::read_file(settings_file()), HasSubstr("custom_manifest_path"));
}

TEST_F(UpdateCheck, ChannelFilterSortAndIgnoredVersions) {
  // For the stable channel no candidate is left: the first is a prerelease by its version although
  // its channel says stable, the second belongs to beta, the third is no version, and 1.4.9 is
  // older than the running 1.5.1.
  const Json releases = Json::array({release("1.6.0-beta.1", "stable", "beta one"), release("1.6.0", "beta", "beta channel"),
                                     release("garbage"), release("1.4.9")});
  use_manifest(manifest(releases));
  auto stable = check(UpdateChannel::Stable);
  EXPECT_FALSE(stable.update_available);
  EXPECT_EQ(stable.latest_version, "1.5.1");
  // No record supplies a title, since the running version is not listed either.
  EXPECT_EQ(stable.title, std::nullopt);
  // On beta both 1.6.0 records are candidates. By semantic versioning 1.6.0 ranks above
  // 1.6.0-beta.1, so the later entry wins.
  auto beta = check(UpdateChannel::Beta);
  EXPECT_TRUE(beta.update_available);
  EXPECT_EQ(beta.latest_version, "1.6.0");
  EXPECT_EQ(beta.title, "beta channel");
  // The flag follows the version and not the channel: 1.6.0 from the beta channel is no
  // prerelease, 1.6.0-beta.1 below is one.
  EXPECT_FALSE(beta.is_prerelease);
  EXPECT_EQ(beta.channel, UpdateChannel::Beta);

  use_manifest(manifest(Json::array({release("1.6.0-beta.1", "beta")})));
  auto pre = check(UpdateChannel::Beta);
  EXPECT_TRUE(pre.is_prerelease);
  EXPECT_EQ(pre.status_message, "New version 1.6.0-beta.1 available.");

  // Ignored: matched byte for byte, so "v1.6.0" does not hide "1.6.0".
  use_manifest(manifest(Json::array({release("1.6.0")})), R"(, "ignored_versions": ["1.6.0"])");
  auto ignored = check();
  EXPECT_FALSE(ignored.update_available);
  EXPECT_FALSE(ignored.is_offline);
  // An ignored version is still reported as the latest, so a user can see what is being held back.
  EXPECT_EQ(ignored.latest_version, "1.6.0");
  EXPECT_EQ(ignored.status_message, "An update to version 1.6.0 is available but was ignored by the user.");
  {
    test::LanguageScope german(false);
    EXPECT_EQ(check().status_message, "Update auf Version 1.6.0 verfügbar, wurde jedoch vom Benutzer ignoriert.");
  }
  use_manifest(manifest(Json::array({release("1.6.0")})), R"(, "ignored_versions": ["v1.6.0"])");
  EXPECT_TRUE(check().update_available);
}

// Covers the choice among several records: a tie at the top, nothing newer, and a record for the
// running version.
TEST_F(UpdateCheck, EqualGreatestOlderOnlyAndTheCurrentVersionListed) {
  // 1.7.0 and v1.7.0 are equal, because a leading v does not count. Of equal versions the one
  // listed first wins.
  use_manifest(manifest(Json::array({release("1.4.0"), release("1.7.0", "stable", "first"),
                                     release("v1.7.0", "stable", "second"), release("1.6.0")})));
  auto r = check();
  EXPECT_EQ(r.title, "first");
  EXPECT_EQ(r.latest_version, "1.7.0");

  use_manifest(manifest(Json::array({release("1.4.0"), release("1.0.0")})));
  r = check();
  EXPECT_FALSE(r.update_available);
  // Searches the whole text: an older record must lend the result neither a title nor an empty
  // member for it.
  EXPECT_EQ(platform::json::write_compact(update_check_result_to_json(r)).find("title"), std::string::npos);

  // Although there is no update, the record of the running version supplies title, date and
  // changelog. Its tag v1.5.1 shows in the changelog text, while latest_version has no v.
  use_manifest(manifest(Json::array({release("1.4.0"), release("v1.5.1", "stable", "this one", "2026-05-01")})));
  r = check();
  EXPECT_EQ(r.status_message, "Zarnwick is up to date.");
  EXPECT_EQ(r.title, "this one");
  EXPECT_EQ(r.release_date, "2026-05-01");
  EXPECT_EQ(r.changelog, "notes of v1.5.1");
  EXPECT_EQ(r.latest_version, "1.5.1");
}

// The four records differ in tag, name, date and assets, and each leads the conversion down
// another path.
TEST_F(UpdateCheck, ForgeRecordsBecomeReleaseItems) {
  const auto list = parse_forge_releases(R"([
    {"tag_name": " v1.6.0 ", "html_url": "https://forge/v1.6.0", "created_at": "2027-01-02T10:00:00Z",
     "assets": [{"name": "Zarnwick_1.6.0_amd64.AppImage.minisig", "browser_download_url": "sig"},
                {"name": "Zarnwick_1.6.0_amd64.AppImage", "browser_download_url": "https://forge/dl/1.6.0"},
                {"name": "second.AppImage", "browser_download_url": "no"}]},
    {"tag_name": "V2.0.0", "name": "Two", "body": "b", "html_url": "https://forge/two", "prerelease": true,
     "created_at": "2027", "assets": [{"name": "x.appimage", "browser_download_url": "lower"}], "extra": 1},
    {"tag_name": "3.0.0", "html_url": "h", "prerelease": null, "created_at": "2027-01-0\u00e4"},
    {"tag_name": "4.0.0", "html_url": "h", "created_at": "2027-01-02"}
  ])");
  ASSERT_TRUE(list.has_value()) << list.error();
  const auto items = release_item_from_forge(*list);
  ASSERT_EQ(items.size(), 4u);
  // The version is the tag without spaces and without v, while the title, for want of a name, is
  // the untouched tag. The date is the first ten bytes of created_at. The download is the first
  // asset ending in .AppImage, so neither the signature in front nor the later second.AppImage is
  // taken.
  EXPECT_EQ(items[0], (ReleaseItem{"1.6.0", UpdateChannel::Stable, "2027-01-02", " v1.6.0 ", "", "https://forge/dl/1.6.0",
                                   std::nullopt, "1.0.0", false, 1}));
  // A capital V is not removed. The prerelease flag alone leads to Beta, 2027 is too short for a
  // date, and the ending .appimage in lower case does not match, so the page address becomes the
  // download.
  EXPECT_EQ(items[1], (ReleaseItem{"V2.0.0", UpdateChannel::Beta, std::nullopt, "Two", "b", "https://forge/two",
                                   std::nullopt, "1.0.0", false, 1}));
  // 2027-01-0 takes nine bytes and the following letter two more, so a cut after ten would split
  // it. The date is dropped instead.
  EXPECT_EQ(items[2].release_date, std::nullopt);  // the eleventh byte is inside a character
  // A prerelease of null is read like false.
  EXPECT_EQ(items[2].channel, UpdateChannel::Stable);
  EXPECT_EQ(items[3].release_date, "2027-01-02");

  // Through the server: a release without a usable date has no release_date member.
  server->serve(R"([{"tag_name": "v1.6.0", "html_url": "https://forge/v1.6.0", "created_at": "2027"}])");
  const auto r = check();
  EXPECT_EQ(r.download_url, "https://forge/v1.6.0");
  EXPECT_EQ(r.title, "v1.6.0");
  // The member has to be left out entirely, not written as null.
  EXPECT_EQ(platform::json::write_compact(update_check_result_to_json(r)).find("release_date"), std::string::npos);
}

TEST_F(UpdateCheck, MigrationReportCountsJsonDesignsAndSeesTheOriginalState) {
  const fs::path designs = *design::store::designs_dir();
  // Makes the folder a.json's equal: only names whose extension is exactly .json count, so b.JSON,
  // c.txt and e.json.bak do not. The name .json has no extension for std::filesystem. With a.json
  // that makes two.
  fs::create_directories(designs / "d.json");  // any entry counts
  for (const char* name : {"a.json", "b.JSON", "c.txt", ".json", "e.json.bak"}) std::ofstream(designs / name) << "{}";
  auto m = migration_safety_report(std::nullopt);
  EXPECT_EQ(m.designs_count, 2u);
  EXPECT_EQ(m.details[2], "Design protection: 2 existing user designs are kept in full.");
  EXPECT_EQ(m.details[4], "Note: the original state is captured the first time a design is applied.");
  // Leaves a.json as the only design that counts.
  fs::remove(designs / "d.json");
  // The existence of this folder alone switches the last detail from the note about a later
  // capture to the statement that the state is protected.
  fs::create_directories(*lib::ist_state_dir());
  // Target 0 lies below the current schema version 1, and going back is not reported as fit for an
  // update.
  m = migration_safety_report(0);
  EXPECT_EQ(m.designs_count, 1u);
  EXPECT_FALSE(m.safe_to_update);
  EXPECT_EQ(m.target_schema_version, 0u);
  EXPECT_EQ(m.details[3], "Schema compatibility: currently version 1, target version 0.");
  EXPECT_EQ(m.details[4], "The original state is protected and untouched.");
  // A missing designs folder counts as zero designs and not as an error.
  fs::remove_all(designs);
  EXPECT_EQ(migration_safety_report(7).designs_count, 0u);
}

// Compares complete replies as text, so names, order and omission of members are pinned along with
// the wording. Any change to a text needs its counterpart in the other language.
TEST_F(UpdateCheck, ReplyMembersAndTextsInBothLanguages) {
  fs::create_directories(*design::store::designs_dir());
  std::ofstream(*design::store::designs_dir() / "a.json") << "{}";
  // Adds the optional members of a record, so the first reply shows sha256 and the target schema
  // version 2 of the record.
  Json r = release("1.6.0");
  r["sha256"] = "ab12";
  r["target_schema_version"] = 2;
  r["requires_data_migration"] = true;
  r["min_supported_version"] = "1.0.0";
  use_manifest(manifest(Json::array({r})));
  // The design count 1 comes from the a.json created above, and the final note from the original
  // state not being captured yet.
  EXPECT_EQ(platform::json::write_compact(update_check_result_to_json(check())),
            R"({"update_available":true,"current_version":"1.5.1","latest_version":"1.6.0","channel":"stable",)"
            R"("release_date":"2027-01-01","title":"T","changelog":"notes of 1.6.0",)"
            R"("download_url":"https://example.invalid/1.6.0","sha256":"ab12","is_prerelease":false,)"
            R"("is_offline":false,"status_message":"New version 1.6.0 available.","migration_safety":)"
            R"({"safe_to_update":true,"current_schema_version":1,"target_schema_version":2,"designs_count":1,)"
            R"("ist_state_protected":true,"configs_protected":true,"designs_protected":true,"details":[)"
            R"("Safety guarantee: updates never install themselves automatically in the background.",)"
            R"("System protection: terminal and shell configuration files are never changed silently by updates.",)"
            R"("Design protection: 1 existing user designs are kept in full.",)"
            R"("Schema compatibility: currently version 1, target version 2.",)"
            R"("Note: the original state is captured the first time a design is applied."]}})");
  test::LanguageScope german(false);
  home_.set_env("MRV_UPDATE_SIMULATE_OFFLINE", "1");
  fs::create_directories(*lib::ist_state_dir());
  // Members without a value, such as title, changelog and download_url, are missing here instead
  // of null. The channel given to check() is reported, not the stable one from the settings.
  EXPECT_EQ(platform::json::write_compact(update_check_result_to_json(check(UpdateChannel::Beta))),
            R"({"update_available":false,"current_version":"1.5.1","latest_version":"1.5.1","channel":"beta",)"
            R"("is_prerelease":false,"is_offline":true,"status_message":"Offline-Modus: Keine Netzwerkverbindung )"
            R"(verfügbar. Ihre Konfigurationen und Designs bleiben vollständig geschützt.","migration_safety":)"
            R"({"safe_to_update":true,"current_schema_version":1,"target_schema_version":1,"designs_count":1,)"
            R"("ist_state_protected":true,"configs_protected":true,"designs_protected":true,"details":[)"
            R"("Sicherheits-Garantie: Updates installieren sich niemals automatisch im Hintergrund.",)"
            R"("Host-Schutz: Terminal- und Shell-Konfigurationsdateien werden bei Updates niemals still verändert.",)"
            R"("Design-Schutz: 1 existierende Benutzerdesigns bleiben vollständig erhalten.",)"
            R"("Schema-Kompatibilität: Aktuell Version 1, Ziel-Version 1.",)"
            R"("Der Ursprungszustand ist geschützt und unberührt."]}})");
  // As long as the switch is on, neither a manifest nor the forge would be consulted.
  home_.set_env("MRV_UPDATE_SIMULATE_OFFLINE", std::nullopt);
  use_manifest(manifest(Json::array()));
  EXPECT_EQ(check().status_message, "Zarnwick ist auf dem neuesten Stand.");
  use_manifest(manifest(Json::array({release("1.6.0")})));
  EXPECT_EQ(check().status_message, "Neue Version 1.6.0 verfügbar.");
  server->serve("[]");
  // Without settings no manifest is named, so the check goes on to the forge, whose empty list
  // counts as no answer.
  fs::remove(settings_file());
  EXPECT_EQ(check().status_message, "Updateprüfung nicht möglich (Validation failed: keine Antwort vom Release-Server "
                                    "(keine Internetverbindung?)). Es wurden keine Änderungen vorgenommen.");
}

// ---- the settings file the check may not save ----------------------------------------------
class CapturedLog {
 public:
  // Redirects file descriptor 2 and not just a stream object, so the log is caught however it is
  // written to standard error. The flush comes first, so text still buffered goes to the old
  // target and not into the capture. The old descriptor is kept as a duplicate, without which
  // finish() could not restore it.
  explicit CapturedLog(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // Ends the capture and returns what was logged. The flush must come before the descriptor is
  // switched back, or buffered lines would miss the capture and land on the real standard error.
  std::string finish() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    // Tells the destructor that the descriptor is already restored and closed, so this happens
    // once.
    saved_ = -1;
    return test::read_file(file_);
  }
  // Restores standard error if a test leaves its scope without calling finish().
  ~CapturedLog() {
    if (saved_ >= 0) finish();
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// Settings that do not load are replaced by defaults for this one check only. Saving the check
// time would write those defaults over the user's text, so the save is given up and a warning
// logged.
TEST_F(UpdateCheck, SettingsThatDoNotLoadAreNeverOverwritten) {
  logging::init_logging();
  // Without visible warnings the comparison of the log could not succeed, so the test is skipped
  // and not failed.
  if (!logging::enabled(logging::Level::Warn, "zarnwick_lib::update::service"))
    GTEST_SKIP() << "the logger was set up with a filter that hides warnings";
  // The manifest comes from the variable, because settings that do not load cannot name one.
  home_.set_env("MRV_UPDATE_MANIFEST_PATH", home_.write("env.json", manifest(Json::array({release("1.6.0")}))).string());
  // The first text is invalid JSON because of its trailing comma; the second is valid JSON that
  // still does not load. Both list 1.6.0 as ignored, so an available update shows that their
  // content was not used.
  for (const std::string broken : {std::string("{\"channel\": \"stable\", \"ignored_versions\": [\"1.6.0\"],}"),
                                   std::string(R"({"auto_check_enabled": true, "ignored_versions": ["1.6.0"]})")}) {
    SCOPED_TRACE(broken);
    store_settings(broken);
    // Taken before the capture begins, and from the same loader, so the log has to give the very
    // reason for which loading fails.
    const std::string expected_error = lib::describe_app_error(load_update_settings().error());
    CapturedLog log(home_.root() / "stderr.txt");
    const auto r = check();
    // Ends the capture before the checks, so their own output goes to the real standard error.
    const std::string lines = log.finish();
    EXPECT_TRUE(r.update_available);  // defaults: nothing ignored
    EXPECT_EQ(r.channel, UpdateChannel::Stable);
    EXPECT_EQ(test::read_file(settings_file()), broken);
    EXPECT_THAT(lines, HasSubstr(" WARN  zarnwick_lib::update::service] Could not store the time of the update check: " +
                                 expected_error + "\n"));
  }
}

// The limit of ignored versions applies when saving and not when loading: an overlong list still
// filters, but the check time cannot be stored.
TEST_F(UpdateCheck, SixtyFiveIgnoredVersionsStillFilterAndTheRefusedSaveIsLogged) {
  logging::init_logging();
  if (!logging::enabled(logging::Level::Warn, "zarnwick_lib::update::service"))
    GTEST_SKIP() << "the logger was set up with a filter that hides warnings";
  Json ignored = Json::array();
  // Adds 1.100.0 to 1.163.0, which fills the limit of 64 exactly.
  for (int i = 0; i < 64; ++i) ignored.push_back(fmt::format("1.{}.0", 100 + i));
  // The 65th entry goes over the limit and is the one that matters. If loading cut the list to 64,
  // this entry would be lost and the update would be offered.
  ignored.push_back("1.6.0");
  use_manifest(manifest(Json::array({release("1.6.0")})), ", \"ignored_versions\": " + ignored.dump());
  const std::string before = test::read_file(settings_file());
  CapturedLog log(home_.root() / "stderr.txt");
  const auto r = check();
  const std::string lines = log.finish();
  EXPECT_FALSE(r.update_available);
  EXPECT_EQ(r.status_message, "An update to version 1.6.0 is available but was ignored by the user.");
  // The refused save must leave the text untouched, not shortened to the permitted number.
  EXPECT_EQ(test::read_file(settings_file()), before);
  EXPECT_THAT(lines, HasSubstr(" WARN  zarnwick_lib::update::service] Could not store the time of the update check: "
                               "Invalid input: too many ignored versions (at most 64)\n"));
}

// ---- through the dispatcher ------------------------------------------------------------------
TEST_F(UpdateCheck, CommandChecksTheStoredChannelUnlessOneIsGiven) {
  home_.set_env("FAKE_CURL_MODE", "fail");  // the built-in address is never reached from a test
  use_manifest(manifest(Json::array({release("1.6.0-beta.1", "beta")})));
  // Replaces the settings that use_manifest() wrote with stable, and names the same manifest
  // again.
  store_settings(fmt::format(R"({{"channel": "beta", "custom_manifest_path": "{}"}})",
                             (home_.home() / "m/manifest.json").string()));
  // A missing channel and one of null mean the same: the stored beta applies.
  for (const Json& args : {Json::object(), Json{{"channel", nullptr}}}) {
    auto answer = call("check_for_updates_cmd", args);
    ASSERT_TRUE(answer->ok) << answer->value.dump();
    EXPECT_EQ(answer->value.value("channel", ""), "beta");
    EXPECT_EQ(answer->value.value("latest_version", ""), "1.6.0-beta.1");
    EXPECT_EQ(answer->value.value("is_prerelease", false), true);
  }
  // A given channel takes precedence over the stored one. The only record belongs to beta, so
  // stable is up to date.
  auto stable = call("check_for_updates_cmd", Json{{"channel", "stable"}});
  ASSERT_TRUE(stable->ok);
  EXPECT_EQ(stable->value.value("channel", ""), "stable");
  EXPECT_EQ(stable->value.value("status_message", ""), "Zarnwick is up to date.");
  EXPECT_EQ(stable->value.value("update_available", true), false);
  // An unknown channel is refused with a message naming the accepted ones and does not fall back
  // to the stored channel.
  auto bad = call("check_for_updates_cmd", Json{{"channel", "nightly"}});
  EXPECT_FALSE(bad->ok);
  EXPECT_EQ(bad->value, Json("invalid args `channel` for command `check_for_updates_cmd`: "
                             "unknown variant `nightly`, expected `stable` or `beta`"));
  auto mistyped = call("check_for_updates_cmd", Json{{"channel", 1}});
  EXPECT_FALSE(mistyped->ok);
  // Neither the checks nor the refused calls started curl.
  EXPECT_EQ(home_.read_fake_log(), "");
}

}  // namespace
}  // namespace zarnwick::update
