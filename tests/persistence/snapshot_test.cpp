/*
 * Checks how snapshots are captured, stored, loaded and validated, on a temporary home and in
 * memory. The disk tests write four paths through one fixture helper, then read the stored file
 * back as text, as a Json tree and through load_snapshot_file, often after altering it on disk.
 * The in-memory tests build a snapshot without files and look at its manifest hash and serialised
 * text. The manifest hash ties the parts together: an edit that leaves the document well formed
 * still has to fail against it. Expected messages depend on the language, so the tests that
 * compare them set it first.
 */
#include "persistence/snapshot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// Builds the expected state of a regular file. The hash covers the raw bytes, not their hex form:
// "alpha\n" is stored as 616c7068610a but hashed as six bytes.
lib::SavedRegular regular(std::string_view content, std::uint32_t mode) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}

// The mask drops the file type bits and keeps permissions with setuid, setgid and sticky, so a
// regular file's 0100600 compares as 0600. A failed stat is reported and gives 0 from the zeroed
// struct.
std::uint32_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Holds one path for each kind of state a snapshot can record: two regular files, a symlink and a
// path with nothing at it. The snapshot folder is named here but not created, so tests can tell
// whether and how the writer makes it.
class SnapshotDisk : public testing::Test {
 protected:
  void SetUp() override {
    a = home.write("a.conf", "alpha\n");
    // Set explicitly because the mode is part of the saved state, and permissions() does not
    // depend on the umask.
    fs::permissions(a, fs::perms(0640));
    b = home.home() / "sub/b.conf";
    home.write("sub/b.conf", "beta");
    // The target is relative on purpose: the saved state must hold the link's own text "a.conf",
    // neither a resolved path nor the content behind it.
    fs::create_symlink("a.conf", link = home.home() / "link");
    absent = home.home() / "absent";
    folder = home.data() / "zarnwick/snapshots";
  }
  fs::path file_of(const Snapshot& s) const { return folder / (lib::format_uuid(s.id) + ".json"); }
  // The order of the paths fixes the indices the tests use: files[0] is a, files[1] is b, files[2]
  // the link and files[3] the absent path.
  Snapshot take(std::optional<std::string> label = "Vor dem Anwenden des Designs") {
    auto s = write_snapshot({a, b, link, absent}, folder, std::move(label), std::nullopt);
    EXPECT_TRUE(s) << lib::describe_app_error(s.error());
    return *s;
  }

  test::TempHome home;
  fs::path a, b, link, absent, folder;
};

TEST_F(SnapshotDisk, StoredOnceInItsFormAndLoadedBack) {
  const Snapshot s = take();
  ASSERT_EQ(s.files.size(), 4u);
  EXPECT_EQ(s.files[0].state, lib::SavedFileState(regular("alpha\n", 0640)));
  // The hash of a symlink is taken over its target text, in the same way as a regular file's is
  // taken over its content.
  EXPECT_EQ(s.files[2].state, lib::SavedFileState(lib::SavedSymlink{lib::sha256_hex("a.conf"), lib::to_hex("a.conf")}));
  EXPECT_EQ(s.files[3].state, lib::SavedFileState(lib::SavedMissing{}));
  // The writer created this folder itself, so both modes are its own choice: saved file contents
  // must not be readable by other users.
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(file_of(s)), 0600u);

  const std::string text = test::read_file(file_of(s));
  EXPECT_NE(text.back(), '\n') << "no line break after the closing brace";
  // Pins the two-space indent, the header in front and the exact spelling of the first members.
  // The time itself varies, so the comparison stops at its opening quote.
  EXPECT_TRUE(text.starts_with("{\n  \"header\": {\n    \"schema_version\": 1,\n    \"kind\": \"snapshot\"\n  },\n  \"id\": \"" +
                               lib::format_uuid(s.id) + "\",\n  \"created_at\": \""))
      << text;
  const Json doc = platform::json::parse(text).value();
  std::vector<std::string> members;
  // Json keeps members in the order of the text, so this list shows the stored order as well as
  // the names.
  for (const auto& [k, v] : doc.items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"header", "id", "created_at", "label", "transaction_id", "files", "manifest_hash"}));
  // The file stores the time with "Z", while the manifest hash uses the same instant written with
  // "+00:00". Exchanging the two forms would break the hash.
  EXPECT_TRUE(doc["created_at"].get<std::string>().ends_with("Z"));
  EXPECT_TRUE(doc["transaction_id"].is_null());

  auto loaded = load_snapshot_file(s.id, folder);
  ASSERT_TRUE(loaded) << lib::describe_app_error(loaded.error());
  EXPECT_EQ(loaded->files, s.files);
  // Equality here means the stored text keeps the full precision of the time held in memory.
  EXPECT_EQ(loaded->created_at, s.created_at);
  EXPECT_EQ(loaded->manifest_hash, s.manifest_hash);
  EXPECT_EQ(loaded->label, s.label);
}

TEST_F(SnapshotDisk, CaptureRefusalWritesNothing) {
  // One byte more than 8 MiB, 8388609 bytes. The file before it in the list is acceptable, so this
  // also shows that one refused path refuses the whole snapshot.
  fs::path big = home.write("big", std::string(8 * 1024 * 1024 + 1, 'x'));
  auto s = write_snapshot({a, big}, folder, std::nullopt, std::nullopt);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), lib::AppErrorKind::ValidationFailed);
  // The folder must not even exist, which means capture finishes before anything is created on
  // disk.
  EXPECT_FALSE(fs::exists(folder));
}

// Every hand edit of a stored snapshot is refused with the text that names what broke.
TEST_F(SnapshotDisk, TamperedSnapshotsAreRefused) {
  test::LanguageScope english(true);
  const Snapshot s = take();
  const std::string id = lib::format_uuid(s.id);
  const std::string original = test::read_file(file_of(s));
  // Reported when a file's content does not match the hash beside it; it names the path. The
  // manifest text below is for documents whose files agree with their own hashes but not with the
  // manifest hash.
  const std::string integrity = "snapshot " + id + ": Snapshot integrity check failed: integrity mismatch for " + a.string();
  const std::string manifest = "snapshot " + id + " manifest mismatch";
  // Starts from the original text on each call, so edits do not add up. Writing with the pretty
  // writer leaves the changed members as the difference.
  auto edit = [&](auto change) {
    Json doc = platform::json::parse(original).value();
    change(doc);
    return platform::json::write_pretty(doc);
  };
  // Edits the text itself, for faults a Json tree cannot hold, such as a member that appears
  // twice.
  auto replace = [&](std::string from, std::string to) {
    std::string t = original;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  struct Case {
    std::string name;
    std::string text;
    lib::AppErrorKind kind;
    std::string message;
  };
  const std::string later = "2031-01-02T03:04:05.5Z";
  // The rows also pin which check speaks first. Content changed alone fails at its own hash;
  // content changed together with its hash passes that and fails at the manifest. The schema 2 row
  // has a wrong kind too, yet the version is reported.
  const std::vector<Case> cases = {
      {"content digit", edit([](Json& d) { d["files"][0]["state"]["content_hex"] = lib::to_hex("alphA\n"); }),
       lib::AppErrorKind::SnapshotIntegrityFailed, integrity},
      {"content digit with its hash", edit([](Json& d) {
         d["files"][0]["state"]["content_hex"] = lib::to_hex("alphA\n");
         d["files"][0]["state"]["hash"] = lib::sha256_hex("alphA\n");
       }),
       lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"mode", edit([](Json& d) { d["files"][0]["state"]["mode"] = 0644; }), lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"label", edit([](Json& d) { d["label"] = "Vor dem Anwenden"; }), lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"label removed", edit([](Json& d) { d["label"] = nullptr; }), lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"time", edit([&](Json& d) { d["created_at"] = later; }), lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"order", edit([](Json& d) { std::swap(d["files"][0], d["files"][1]); }), lib::AppErrorKind::SnapshotIntegrityFailed, manifest},
      {"schema 2", edit([](Json& d) { d["header"]["schema_version"] = 2; d["header"]["kind"] = "transaction_journal"; }),
       lib::AppErrorKind::ValidationFailed, "unsupported persistence schema version: 2"},
      {"wrong kind", edit([](Json& d) { d["header"]["kind"] = "original_state"; }), lib::AppErrorKind::ValidationFailed,
       "stored document has the wrong kind"},
      {"relative path", edit([](Json& d) { d["files"][1]["path"] = "sub/b.conf"; }), lib::AppErrorKind::ValidationFailed,
       "backup manifests require absolute target paths"},
      {"duplicate path", edit([](Json& d) { d["files"][1]["path"] = d["files"][0]["path"]; }),
       lib::AppErrorKind::ValidationFailed, "backup manifest contains a duplicate path"},
      {"another id", edit([](Json& d) { d["id"] = "0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13"; }),
       lib::AppErrorKind::SnapshotIntegrityFailed, "snapshot id does not match its filename"},
      {"repeated member", replace("\"label\":", "\"label\": null,\n  \"label\":"), lib::AppErrorKind::Serialisation,
       "duplicate field `label`"},
      {"text after the document", original + "\n{}", lib::AppErrorKind::Serialisation, "trailing characters"},
      {"missing member", edit([](Json& d) { d.erase("manifest_hash"); }), lib::AppErrorKind::Serialisation,
       "missing field `manifest_hash`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole stored file under the same name, so the rows are independent of each
    // other and of their order.
    lib::atomic_write(file_of(s), c.text).value();
    auto r = load_snapshot_file(s.id, folder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    // Parse faults carry further text such as a position, so the message is searched for; the
    // other messages must match in full.
    if (c.kind == lib::AppErrorKind::Serialisation) {
      EXPECT_NE(r.error().text().find(c.message), std::string::npos) << r.error().text();
    } else {
      EXPECT_EQ(r.error().text(), c.message);
    }
  }
  // Loading the untouched text again shows that the refusals came from the edits and that no
  // earlier row left a lasting effect.
  lib::atomic_write(file_of(s), original).value();
  EXPECT_TRUE(load_snapshot_file(s.id, folder)) << "white space and the untouched text load";
  // A fresh id has no file, which has to be an input/output error and not a damaged document.
  auto missing = load_snapshot_file(lib::new_uuid_v4(), folder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), lib::AppErrorKind::Io);
}

TEST_F(SnapshotDisk, GermanTexts) {
  test::LanguageScope german(false);
  const Snapshot s = take();
  const std::string id = lib::format_uuid(s.id);
  Json doc = platform::json::parse(test::read_file(file_of(s))).value();
  doc["label"] = "anders";
  lib::atomic_write(file_of(s), platform::json::write_pretty(doc)).value();
  EXPECT_EQ(load_snapshot_file(s.id, folder).error().text(), "das Verzeichnis der Sicherung " + id + " stimmt nicht");
  // The changed label is still in the document, so its manifest is wrong as well. Getting the file
  // name message shows that the id is compared before the manifest hash.
  doc["id"] = lib::format_uuid(lib::new_uuid_v4());
  lib::atomic_write(file_of(s), platform::json::write_pretty(doc)).value();
  EXPECT_EQ(load_snapshot_file(s.id, folder).error().text(), "die Kennung der Sicherung passt nicht zu ihrem Dateinamen");
  Snapshot bad = s;
  // Changed in memory, without a file: validate_snapshot must find a hash that disagrees with the
  // content by itself. Just the prefix with the id is compared.
  std::get<lib::SavedRegular>(bad.files[0].state).hash = lib::sha256_hex("x");
  EXPECT_TRUE(validate_snapshot(bad).error().text().starts_with("Sicherung " + id + ": "));
}

TEST(SnapshotManifest, PartsOfTheHash) {
  Snapshot empty = build_target_snapshot({}, std::nullopt, std::nullopt).value();
  EXPECT_TRUE(validate_snapshot(empty));
  // The count goes into the hash as eight bytes and the version as four, most significant first.
  // Both need an explicit length, since a zero byte would end a plain C string.
  const std::string zero_count(8, '\0');
  const std::string version("\0\0\0\1", 4);
  // Rebuilds the hash from its parts. A change to their order, number or encoding makes the
  // manifest hashes of snapshots already stored fail to match.
  EXPECT_EQ(empty.manifest_hash,
            domain_sha256_hex(kSnapshotDomain, {version, "snapshot", empty.id.raw(), lib::format_rfc3339_offset(empty.created_at),
                                                "none", "", zero_count}))
      << "seven parts, the count part zero";
  EXPECT_TRUE(lib::format_rfc3339_offset(empty.created_at).ends_with("+00:00"));

  Snapshot named = empty;
  // A label that spells the marker for no label must still hash differently; the "some:" prefix on
  // present labels keeps the two apart.
  named.label = "none";
  EXPECT_NE(snapshot_manifest_hash(named).value(), empty.manifest_hash) << "\"some:none\" is not \"none\"";
  Snapshot with_tx = empty;
  with_tx.transaction_id = lib::new_uuid_v4();
  EXPECT_NE(snapshot_manifest_hash(with_tx).value(), empty.manifest_hash);
  Snapshot v2 = empty;
  // Both header members are wrong here, so the message tells which is checked first.
  v2.header.schema_version = 2;
  v2.header.kind = StoredDocumentKind::original_state;
  EXPECT_EQ(validate_snapshot(v2).error().text(), "unsupported persistence schema version: 2") << "version before kind";
}

// The stored text is the generic pretty writer's text of the document's tree, whatever the
// document holds: no files, every kind of state, texts that need escapes or are not UTF-8.
TEST(SnapshotText, TheGenericWritersTextOfTheTree) {
  // Builds the document member by member in stored order. serialize_snapshot must give the same
  // bytes, so a new or moved member has to be changed in both places.
  const auto tree_text = [](const Snapshot& s) {
    Json doc = Json::object();
    write_document_header(doc, s.header);
    doc["id"] = lib::format_uuid(s.id);
    doc["created_at"] = lib::format_rfc3339_z(s.created_at);
    doc["label"] = s.label ? Json(*s.label) : Json(nullptr);
    doc["transaction_id"] = s.transaction_id ? Json(lib::format_uuid(*s.transaction_id)) : Json(nullptr);
    doc["files"] = saved_paths_to_json(s.files).value();
    doc["manifest_hash"] = s.manifest_hash;
    return platform::json::write_pretty(doc);
  };
  // DEL needs no JSON escape. As saved content these 5000 bytes become 10000 hex digits, a long
  // value for the serialiser.
  const std::string big(5000, '\x7f');
  const std::vector<std::vector<SavedPath>> cases = {
      {},
      {{"/h/a", regular("alpha\n", 0640)}},
      {{"/h/a b/\"q\"\\", regular(big, 0755)}, {"/h/gone", lib::SavedMissing{}},
       {"/h/link", lib::SavedSymlink{lib::sha256_hex("a"), lib::to_hex("a")}}, {"/h/\xc3\xa4", regular("", 0)}},
      {{"/h/odd", lib::SavedRegular{"not\thex", 07777, "\xff\n"}}},
  };
  // Odd cases get a label with quotes, a line break, a control character and a byte that is not
  // UTF-8; case 2 gets a transaction id. Case 0 has neither, so both members are null.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Snapshot s = build_target_snapshot({}, k % 2 ? std::optional<std::string>("Vor \"x\"\n\x01 \xff") : std::nullopt,
                                       k == 2 ? std::optional<lib::Uuid>(lib::new_uuid_v4()) : std::nullopt)
                     .value();
    // Put in after building, so the manifest hash no longer fits the files. Serialising does not
    // check that, nor that "not\thex" is hex.
    s.files = cases[k];
    EXPECT_EQ(serialize_snapshot(s).value(), tree_text(s)) << k;
  }
  Snapshot bad = build_target_snapshot({}, std::nullopt, std::nullopt).value();
  // A path that is not UTF-8 is refused, unlike such a label. It stands second, after a path that
  // can be written, and the fault must be the same one saved_paths_to_json gives.
  bad.files = {{"/h/ok", lib::SavedMissing{}}, {"/h/\xff", lib::SavedMissing{}}};
  EXPECT_EQ(serialize_snapshot(bad).error().text(), saved_paths_to_json(bad.files).error().text());
}

// The manifest hash can be recomputed from the stored JSON alone by an independent reader.
TEST_F(SnapshotDisk, ManifestHashRecomputedByPython) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  // One label goes beyond ASCII and one is absent, so the script has to follow both forms of the
  // label part.
  for (auto label : {std::optional<std::string>("Vor Wiederherstellung von 'ä'"), std::optional<std::string>()}) {
    const Snapshot s = take(label);
    const std::string cmd = "python3 " + (test::source_dir() / "tests/persistence/manifest_hash.py").string() + " " +
                            file_of(s).string();
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buf[128] = {};
    // A SHA-256 in hex is 64 characters and the line break makes 65, well within the buffer.
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    ASSERT_EQ(::pclose(out), 0);
    EXPECT_EQ(std::string(buf, n), s.manifest_hash + "\n");
  }
}

}  // namespace
}  // namespace zarnwick::persistence
