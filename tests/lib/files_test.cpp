/*
 * Exercises the file layer against a real temporary home: replacing and creating files, stamps,
 * folder listings, capped and partial reads, hex encoding, and the state, mode and content of a
 * path. Most tests set up a path on disk, call one function and compare its value or its exact
 * error text, with a LanguageScope where the wording depends on the language. The mode and content
 * tests instead use read_path_state as the yardstick, with and without a live SharedReads, so the
 * three readers must change together. Cases that need privileges or file system support are
 * skipped where the set-up call fails.
 */
#include "lib/files.hpp"
#include "lib/cpu.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <future>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::lib {
namespace {
namespace fs = std::filesystem;
using test::LanguageScope;
using test::TempHome;

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps the
// setuid, setgid and sticky bits beside the permissions, which the 04755 case needs. If lstat
// fails, the expectation is recorded and the zeroed struct gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Looks in the folder itself, not below it. The prefix has to stay the one the writer gives its
// temporary files, or the checks for leftovers would pass whatever was left behind.
bool has_temp_files(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".zarnwick-tmp-")) return true;
  return false;
}

// A given mode wins, otherwise the mode of the replaced file is kept, otherwise 0600 applies. So
// 0644 with 0600 given ends as 0600, while 04755 with nothing given keeps even its setuid bit.
TEST(AtomicWrite, ModeIsGivenElseKeptElse0600) {
  TempHome home;
  struct Case { std::optional<mode_t> existing, given; mode_t want; };
  const Case cases[] = {
      {0644, std::nullopt, 0644}, {0755, std::nullopt, 0755}, {std::nullopt, std::nullopt, 0600},
      {std::nullopt, 0640, 0640}, {0644, 0600, 0600},       {04755, std::nullopt, 04755},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path target = home.home() / ("f" + std::to_string(n++));
    if (c.existing) {
      home.write(target.filename(), "old");
      // The mode is set by chmod because, unlike the mode passed when a file is created, it is not
      // reduced by the umask.
      ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
    }
    ASSERT_TRUE(atomic_write(target, "new", c.given).has_value());
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_EQ(mode_of(target), c.want) << target;
  }
  EXPECT_FALSE(has_temp_files(home.home()));
}

// A rename replaces the name it is given and does not follow a link there. link.conf therefore
// becomes a regular file of its own, and real.conf keeps its content.
TEST(AtomicWrite, ReplacesASymbolicLinkWithoutTouchingItsTarget) {
  TempHome home;
  const auto real = home.write("real.conf", "real");
  const fs::path link = home.home() / "link.conf";
  fs::create_symlink(real, link);
  ASSERT_TRUE(atomic_write(link, "mine").has_value());
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(test::read_file(link), "mine");
  EXPECT_EQ(test::read_file(real), "real");
}

TEST(AtomicWrite, BothWritersCreateTheFolderChain) {
  TempHome home;
  // None of the folders between the home and the two files exist yet, so both writers have to make
  // several levels at once.
  const fs::path a = home.home() / "x/y/z/a.json", b = home.home() / "p/q/b.json";
  ASSERT_TRUE(atomic_write(a, "A").has_value());
  ASSERT_TRUE(atomic_write_new(b, "B").has_value());
  EXPECT_EQ(test::read_file(a), "A");
  EXPECT_EQ(test::read_file(b), "B");
  EXPECT_EQ(mode_of(b), 0600u);
}

TEST(AtomicWrite, FailuresLeaveTargetAsItWasAndNoTemporaryFile) {
  TempHome home;
  const auto& dir = home.home();
  // The target is a non-empty folder: the rename fails.
  home.write("busy/inner", "x");
  // A file cannot be renamed over a folder. This fails late, when the temporary file has already
  // been written, so the check for leftovers below shows that the writer removes it on this path.
  auto renamed = atomic_write(dir / "busy", "data");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().kind(), AppErrorKind::Io);
  EXPECT_TRUE(fs::is_directory(dir / "busy"));
  EXPECT_FALSE(has_temp_files(dir));

  // The write itself fails (file size limit).
  const auto target = home.write("big.txt", "old");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that atomic_write can return.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowering the soft limit alone allows it to be raised again without privileges, since the hard
  // limit stays as it was.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process. It and the signal handler are put back straight after
  // this call, before the first ASSERT, because an early return would otherwise leave later tests
  // unable to write more than four bytes to a file.
  auto too_big = atomic_write(target, "more than four bytes");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(too_big.has_value());
  EXPECT_EQ(too_big.error().kind(), AppErrorKind::Io);
  EXPECT_EQ(test::read_file(target), "old");
  EXPECT_FALSE(has_temp_files(dir));

  // No parent folder at all.
  auto no_parent = atomic_write("file-without-folder", "x");
  // A bare file name has an empty parent path. Both writers refuse it as Internal rather than Io,
  // with a text that begins with the name of the function called.
  ASSERT_FALSE(no_parent.has_value());
  EXPECT_EQ(no_parent.error().kind(), AppErrorKind::Internal);
  EXPECT_EQ(no_parent.error().text(), "atomic_write: target path has no parent directory: file-without-folder");
  EXPECT_EQ(atomic_write_new("x", "x").error().text(), "atomic_write_new: target path has no parent directory: x");

  // A folder that cannot be written: the temporary file cannot be created.
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  home.write("locked/a", "a");
  ::chmod(locked.c_str(), 0500);
  // Root is not held back by the folder's 0500 mode, so the refusal can be seen only by another
  // user. The two writers report it differently: atomic_write as Internal with the folder in its
  // text, atomic_write_new as Io.
  if (::geteuid() != 0) {
    auto refused = atomic_write(locked / "a", "b");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), AppErrorKind::Internal);
    EXPECT_TRUE(refused.error().text().starts_with("atomic_write: could not create temp file in "));
    auto refused_new = atomic_write_new(locked / "b", "b");
    EXPECT_EQ(refused_new.error().kind(), AppErrorKind::Io);
  }
  ::chmod(locked.c_str(), 0700);
}

TEST(AtomicWrite, NewWriterRefusesAnExistingTargetWithoutTouchingIt) {
  TempHome home;
  const auto target = home.write("keep.json", "precious");
  ::chmod(target.c_str(), 0644);
  auto r = atomic_write_new(target, "other");
  ASSERT_FALSE(r.has_value());
  // Callers can tell "already there" from other failures by this kind, so it has to stay
  // AlreadyExists and not a general Io error.
  EXPECT_TRUE(r.error().is_io(IoKind::AlreadyExists));
  EXPECT_EQ(test::read_file(target), "precious");
  EXPECT_EQ(mode_of(target), 0644u);
  EXPECT_FALSE(has_temp_files(home.home()));
  // A dangling symbolic link is an existing target too.
  fs::create_symlink(home.home() / "nowhere", home.home() / "dangling");
  EXPECT_TRUE(atomic_write_new(home.home() / "dangling", "x").error().is_io(IoKind::AlreadyExists));
  // exists follows links, so this shows that nothing was created at the place the dangling link
  // points to.
  EXPECT_FALSE(fs::exists(home.home() / "nowhere"));
}

TEST(FileStamp, JsonRoundTripKeepsTheCachesOtherMembers) {
  using Json = nlohmann::ordered_json;
  // The fields are modification time, change time, size and inode. The nanosecond times near
  // 1.7e18 lie above 2^53, so passing them through a double would round them, and the comparison
  // after the round trip would fail.
  const FileStamp stamps[] = {
      {0, 0, 0, 0},
      {1'700'000'000'123'456'789, 1'700'000'001'000'000'007, 8 * 1024 * 1024, 1'234'567},
      {-5, -1, 1, std::uint64_t{1} << 40},  // times before 1970 stay negative
  };
  for (const auto& stamp : stamps) {
    Json object = {{"version", "1.2"}};
    write_file_stamp(stamp, object);
    // The object goes through text and back, as it would in a cache file. The parser then holds
    // non-negative numbers as unsigned and negative ones as signed, and the reader has to accept
    // both for the times.
    EXPECT_EQ(read_file_stamp(Json::parse(object.dump())), stamp) << object.dump();
    EXPECT_EQ(object["version"], "1.2");
  }
  // The members as the caches wrote them before there was one writer.
  EXPECT_EQ(read_file_stamp(Json::parse(R"({"mtime_ns":10,"ctime_ns":20,"size":30,"inode":40,"summary":{}})")),
            (FileStamp{10, 20, 30, 40}));
}

TEST(FileStamp, AMissingOrWrongTypedMemberGivesNoStamp) {
  using Json = nlohmann::ordered_json;
  // The first four texts each lack one member, the next five give one member a wrong type (string,
  // fraction, null, array, boolean), and the last two are not objects. A stamp is read whole or
  // not at all; no member falls back to a default.
  const char* const texts[] = {
      R"({"ctime_ns":2,"size":3,"inode":4})",
      R"({"mtime_ns":1,"size":3,"inode":4})",
      R"({"mtime_ns":1,"ctime_ns":2,"inode":4})",
      R"({"mtime_ns":1,"ctime_ns":2,"size":3})",
      R"({"mtime_ns":"1","ctime_ns":2,"size":3,"inode":4})",
      R"({"mtime_ns":1,"ctime_ns":2.5,"size":3,"inode":4})",
      R"({"mtime_ns":1,"ctime_ns":2,"size":null,"inode":4})",
      R"({"mtime_ns":1,"ctime_ns":2,"size":3,"inode":[4]})",
      R"({"mtime_ns":1,"ctime_ns":2,"size":3,"inode":true})",
      R"([1,2,3,4])",
      R"(null)",
  };
  for (const char* text : texts) EXPECT_EQ(read_file_stamp(Json::parse(text)), std::nullopt) << text;
}

// A folder's stamps as file_stamp gives them for the whole path: links followed, nothing for a
// missing name, and the same answers where the folder could not be opened.
TEST(FileStamp, AFoldersStampsAreTheWholePathsStamps) {
  TempHome home;
  const fs::path folder = home.home() / "designs";
  home.write("designs/a.json", "{}");
  home.write("designs/b.json", "{\"longer\":1}");
  fs::create_symlink("a.json", folder / "link.json");
  fs::create_symlink("gone.json", folder / "dangling.json");
  // One is constructed on an existing folder, the other before its folder exists. The second must
  // still give right answers once the folder appears, as checked at the end of the test.
  const FolderStamps open(folder), unopened(home.home() / "not-yet");
  for (const char* name : {"a.json", "b.json", "link.json", "dangling.json", "missing.json"}) {
    EXPECT_EQ(open.of(name), file_stamp(folder / name)) << name;
    EXPECT_EQ(unopened.of(name), std::nullopt) << name;
  }
  EXPECT_EQ(open.of("link.json"), file_stamp(folder / "a.json"));
  // Two empty results would also compare equal above, so this makes sure a real stamp was found.
  EXPECT_NE(open.of("a.json"), std::nullopt);
  // The folder created after: each stat takes the whole path.
  home.write("not-yet/a.json", "{}");
  EXPECT_EQ(unopened.of("a.json"), file_stamp(home.home() / "not-yet/a.json"));
  EXPECT_NE(unopened.of("a.json"), std::nullopt);
}

// Every name but "." and "..", with the type the listing gives where the file system gives one.
TEST(FolderEntries, NamesAndTypesWithoutTheDots) {
  TempHome home;
  home.write("f/file", "x");
  fs::create_directories(home.home() / "f/sub");
  fs::create_symlink("sub", home.home() / "f/link");
  std::map<std::string, unsigned char> seen;
  EXPECT_TRUE(for_each_folder_entry(home.home() / "f", [&](std::string_view name, unsigned char type) {
    seen.emplace(std::string(name), type);
  }));
  // With "." and ".." passed on there would be five names.
  ASSERT_EQ(seen.size(), 3u);
  // Some file systems leave the type out of their listing and report DT_UNKNOWN, so a caller must
  // be ready to find the type by another call.
  for (const auto& [name, want] : {std::pair{"file", DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK}})
    EXPECT_TRUE(seen.at(name) == want || seen.at(name) == DT_UNKNOWN) << name;
  // The return value tells whether the folder could be listed; a missing folder and a regular file
  // both give false.
  EXPECT_FALSE(for_each_folder_entry(home.home() / "none", [](std::string_view, unsigned char) {}));
  EXPECT_FALSE(for_each_folder_entry(home.home() / "f/file", [](std::string_view, unsigned char) {}));
}

TEST(ReadFileCapped, RefusesSpecialFilesAtOnceAndFilesOverTheCap) {
  TempHome home;
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here.
  const fs::path fifo = home.home() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  home.write("dir/x", "");
  const auto exact = home.write("exact", std::string(100, 'a'));
  const auto over_4k = home.write("over-4k", std::string(4097, 's'));
  struct Case { fs::path path; std::uint64_t cap; bool english; std::string error; };
  const std::string h = home.home().string();
  // The message names the cap and not the file's size, in the largest unit that fits: 99 gives "99
  // bytes" and 4096 gives "4 KiB". Both files are just one byte over their cap.
  const Case cases[] = {
      {fifo, 1024, true, h + "/fifo is not a regular file (pipe, device or folder) and is not read."},
      {fifo, 1024, false, h + "/fifo ist keine normale Datei (Pipe, Gerät oder Ordner) und wird nicht gelesen."},
      {"/dev/null", 1024, true, "/dev/null is not a regular file (pipe, device or folder) and is not read."},
      {home.home() / "dir", 1024, true, h + "/dir is not a regular file (pipe, device or folder) and is not read."},
      {exact, 99, true, h + "/exact is larger than 99 bytes and is not read."},
      {exact, 99, false, h + "/exact ist größer als 99 Bytes und wird nicht gelesen."},
      {over_4k, 4096, true, h + "/over-4k is larger than 4 KiB and is not read."},
      {over_4k, 4096, false, h + "/over-4k ist größer als 4 KiB und wird nicht gelesen."},
  };
  for (const auto& c : cases) {
    LanguageScope lang(c.english);
    // Run apart so that a read that blocks fails the test instead of hanging it.
    auto pending = std::async(std::launch::async, [&] { return read_file_capped(c.path, c.cap); });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.path;
    auto r = pending.get();
    ASSERT_FALSE(r.has_value()) << c.path;
    EXPECT_TRUE(r.error().is_io(IoKind::InvalidData));
    EXPECT_EQ(r.error().text(), c.error);
  }
  // The cap is inclusive: 100 bytes pass under a cap of 100 and fail under 99. An empty file
  // passes even under a cap of 0.
  EXPECT_EQ(read_file_capped(exact, 100).value(), std::string(100, 'a'));
  EXPECT_EQ(read_file_capped(home.write("empty", ""), 0).value(), "");
  auto missing = read_file_capped(home.home() / "missing", 10);
  EXPECT_TRUE(missing.error().is_io(IoKind::NotFound));

  // Every size around the string's own room and its first growths, at, under and over the cap.
  for (std::size_t size = 0; size < 70; ++size) {
    std::string bytes;
    // Running letters instead of one repeated letter make a lost, doubled or shifted piece visible
    // in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    const auto file = home.write("sized", bytes);
    EXPECT_EQ(read_file_capped(file, size).value(), bytes) << size;
    EXPECT_EQ(read_file_capped(file, size + 1).value(), bytes) << size;
    // Size 0 is left out because size - 1 would wrap round to the largest unsigned value.
    if (size > 0) EXPECT_FALSE(read_file_capped(file, size - 1)) << size;
  }

  const std::uint64_t mib16 = 16ull * 1024 * 1024;
  // One byte over 16 MiB: refused with the cap at 16 MiB, read whole with the cap one byte higher.
  const auto big = home.write("big", std::string(mib16 + 1, 'b'));
  LanguageScope lang(true);
  EXPECT_EQ(read_file_capped(big, mib16).error().text(), big.string() + " is larger than 16 MiB and is not read.");
  EXPECT_EQ(read_file_capped(big, mib16 + 1).value().size(), mib16 + 1);
}

TEST(ReadFileHead, ReadsAtMostTheStartAndKeepsToItsLinkRule) {
  TempHome home;
  LanguageScope lang(true);
  const auto file = home.write("f.bin", "0123456789");
  fs::create_symlink(file, home.home() / "link");
  const fs::path fifo = home.home() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The count is an upper bound: 4 gives the first four bytes, 11 on a file of ten gives the ten
  // there are, and 0 gives an empty string without an error.
  EXPECT_EQ(read_file_head(file, 4, false).value(), "0123");
  EXPECT_EQ(read_file_head(file, 10, false).value(), "0123456789");
  EXPECT_EQ(read_file_head(file, 11, false).value(), "0123456789");
  EXPECT_EQ(read_file_head(file, 0, false).value(), "");
  // The last argument decides whether a symbolic link at the path may be followed.
  EXPECT_EQ(read_file_head(home.home() / "link", 3, true).value(), "012");
  auto link = read_file_head(home.home() / "link", 3, false);
  ASSERT_FALSE(link);
  // ELOOP is what open reports for a link when told not to follow one, so the errno value is
  // handed on unchanged.
  EXPECT_EQ(link.error().io_error()->os_error, ELOOP);
  auto pending = std::async(std::launch::async, [&] { return read_file_head(fifo, 10, true); });
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(pending.get().error().text(), fifo.string() + " is not a regular file (pipe, device or folder) and is not read.");
  EXPECT_TRUE(read_file_head(home.home() / "missing", 1, true).error().is_io(IoKind::NotFound));
}

// Every reader and writer names the file its Io error happened to, so that the message does.
TEST(FileErrors, NameTheFile) {
  TempHome home;
  LanguageScope english(true);
  const fs::path bad = home.write("bad.txt", "ok \xFF");
  const fs::path dangling = home.home() / "alacritty.yml";
  // The error must name the link that was asked for, not the missing file it points to.
  fs::create_symlink(home.home() / "gone.yml", dangling);
  // The parent of x.conf is a regular file, so the system answers "Not a directory" (20) for reads
  // and writes below it.
  const fs::path blocked = home.write("plain", "a file where a folder belongs") / "x.conf";
  // Linux file systems commonly limit one name to 255 bytes; 300 gives ENAMETOOLONG before the
  // question of existence comes up.
  const fs::path long_name = home.home() / std::string(300, 'n');
  struct Case {
    const char* what;
    Result<void> result;
    fs::path file;
    std::string text;
  };
  // Throws away the value and keeps the error, so that results of different types fit into one
  // table of Result<void>. The calls run while the table is being built, not in the loop.
  const auto drop = [](auto r) -> Result<void> {
    if (!r) return Unexpected(r.error());
    return {};
  };
  const std::vector<Case> cases = {
      {"not UTF-8", drop(read_text_file(bad)), bad, "stream did not contain valid UTF-8"},
      {"dangling link", drop(read_config_text(dangling)), dangling, "No such file or directory (os error 2)"},
      {"name too long", drop(read_file_capped(long_name, 10)), long_name, "File name too long (os error 36)"},
      {"state, name too long", drop(read_path_state(long_name)), long_name, "File name too long (os error 36)"},
      {"head of a missing file", drop(read_file_head(home.home() / "missing", 4, true)), home.home() / "missing",
       "No such file or directory (os error 2)"},
      {"write below a file", atomic_write(blocked, "x"), blocked, "Not a directory (os error 20)"},
      {"new file below a file", atomic_write_new(blocked, "x"), blocked, "Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.result);
    // io_error gives null when the error is of another kind, so the ASSERT has to come before the
    // file is read through the pointer.
    const IoError* io = c.result.error().io_error();
    ASSERT_NE(io, nullptr) << describe_app_error(c.result.error());
    EXPECT_EQ(io->file, c.file.string());
    EXPECT_EQ(describe_app_error(c.result.error()), "I/O error: " + c.file.string() + ": " + c.text);
  }
}

TEST(ReadTextFile, RequiresUtf8AndKeepsTheByteOrderMark) {
  TempHome home;
  // The byte 0xFF does not occur in valid UTF-8 at any position.
  auto bad = read_text_file(home.write("bad.txt", "ok \xFF"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().is_io(IoKind::InvalidData));
  EXPECT_EQ(bad.error().text(), "stream did not contain valid UTF-8");
  // The three bytes EF BB BF stay at the front, so a caller that compares or parses the start of
  // the text has to expect them. The escape ends before "hi" because h is not a hex digit.
  EXPECT_EQ(read_text_file(home.write("bom.txt", "\xEF\xBB\xBFhi")).value(), "\xEF\xBB\xBFhi");
  EXPECT_EQ(read_config_text(home.write("c.txt", "x = 1\n")).value(), "x = 1\n");
}

TEST(ReadPathState, CapturesMissingLinksAndRegularFiles) {
  TempHome home;
  const auto file = home.write("a.conf", "abc");
  ::chmod(file.c_str(), 0640);
  const fs::path link = home.home() / "dangling";
  fs::create_symlink("no/such/target", link);

  EXPECT_EQ(read_path_state(home.home() / "missing").value().state, SavedFileState(SavedMissing{}));
  // For a regular file the state holds the SHA-256 of the content, the mode, and the content in
  // hex: "abc" is 61 62 63.
  EXPECT_EQ(read_path_state(file).value(),
            (SavedPath{file, SavedRegular{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 0640,
                                          "616263"}}));
  // For a link the hash and hex are made from the target's text, not from a file's content. The
  // target therefore need not exist.
  const auto target_hex = to_hex("no/such/target");
  EXPECT_EQ(read_path_state(link).value().state, SavedFileState(SavedSymlink{sha256_hex("no/such/target"), target_hex}));
}

TEST(Hex, EveryByteValueInEveryPositionOfABlockAndOfTheTail) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Both forms of the encoder (the wide one where the processor has it).
  for (const bool wide : {true, false}) {
    // The switch is process-wide, so it is set anew for each pass and turned on again at the end
    // of the test.
    set_use_avx2(wide);
    // Lengths around the sixteen- and thirty-two-byte blocks, each starting at a different byte value.
    for (std::size_t length : {0, 1, 8, 9, 14, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 255, 256}) {
      for (std::size_t start = 0; start < 256; start += 37) {
        std::string bytes;
        // The step of 7 shares no factor with 256, so no byte value repeats within a run, and the
        // length of 256 covers every value once. For start 37 the run begins 37, 44, 51.
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(all[(start + i * 7) % 256]);
        std::string expected;
        for (unsigned char c : bytes) expected += fmt::format("{:02x}", c);
        EXPECT_EQ(to_hex(bytes), expected) << "length " << length << ", start " << start << ", wide " << wide;
        // The comparison with the hex it would make: equal, and one digit or its case off, or a digit more.
        EXPECT_TRUE(is_hex_of(bytes, expected)) << "length " << length << ", start " << start;
        // No bytes give an empty hex string, which has no digit to change; the remainder by its
        // size below would divide by zero.
        if (length == 0) continue;
        const std::size_t at = (start * 3) % expected.size();
        std::string changed = expected;
        // Replaces the digit by 0, or by 1 where it already is 0. The string thus always differs
        // in one place yet remains valid hex.
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_FALSE(is_hex_of(bytes, changed)) << "length " << length << ", digit " << at;
        std::string upper = expected;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Capital digits do not count as equal. Where the hex has no letters, as in "00", the
        // capital form is the same string and must match.
        EXPECT_EQ(is_hex_of(bytes, upper), upper == expected) << "length " << length << ", start " << start;
        EXPECT_FALSE(is_hex_of(bytes, expected + "00"));
        // One digit fewer leaves an odd length, which no run of bytes can have as its hex.
        EXPECT_FALSE(is_hex_of(bytes, expected.substr(1)));
      }
    }
    // Expected values written out by hand, independent of the formatting used above. This block of
    // 16 passes from 9f to a0, so both digits cross the step between numerals and letters.
    EXPECT_EQ(to_hex(all.substr(0x9a, 16)), "9a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9");
    EXPECT_EQ(to_hex(all.substr(0xe0, 32)), "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  }
  set_use_avx2(true);
}

TEST(ReadPathState, RefusesWhatTheProgramMustNotTakeOver) {
  TempHome home;
  const std::string h = home.home().string();
  home.write("folder/x", "");
  // One byte over the 8 MiB up to which a file is managed.
  const auto big = home.write("big", std::string(8 * 1024 * 1024 + 1, 'x'));
  const auto other = home.write("other", "x");
  // Giving a file to another owner needs privileges. The result is kept so that the rows depending
  // on it are skipped instead of failing on an ordinary account.
  const bool can_chown = ::chown(other.c_str(), 65534, 65534) == 0;
  const auto tagged = home.write("tagged", "x");
  // Whether user attributes can be set depends on the file system under the temporary home.
  const bool has_xattr = ::setxattr(tagged.c_str(), "user.note", "1", 1, 0) == 0;
  const fs::path fifo = home.home() / "fifo";
  ::mkfifo(fifo.c_str(), 0600);

  // applies is true unless a row says otherwise; it is false when the set-up for that row could
  // not be made on this machine.
  struct Case { fs::path path; bool english; std::string error; bool applies = true; };
  const Case cases[] = {
      {home.home() / "folder", true, "unsupported file type for backup: " + h + "/folder"},
      {home.home() / "folder", false, "nicht unterstützter Dateityp für die Sicherung: " + h + "/folder"},
      {fifo, true, "unsupported file type for backup: " + h + "/fifo"},
      {big, true, "refusing to manage a file larger than 8 MiB: " + h + "/big"},
      {big, false, "eine Datei größer als 8 MiB wird nicht verwaltet: " + h + "/big"},
      {other, true, "refusing to manage a file not owned by the current user: " + h + "/other", can_chown},
      {other, false, "eine Datei, die nicht dem aktuellen Benutzer gehört, wird nicht verwaltet: " + h + "/other", can_chown},
      {tagged, true, "refusing to manage a file with ACLs or extended attributes: " + h + "/tagged", has_xattr},
      {tagged, false, "eine Datei mit ACLs oder erweiterten Attributen wird nicht verwaltet: " + h + "/tagged", has_xattr},
  };
  for (const auto& c : cases) {
    if (!c.applies) continue;
    LanguageScope lang(c.english);
    auto r = read_path_state(c.path);
    ASSERT_FALSE(r.has_value()) << c.path;
    // These are refusals by rule and not failures of the system, so they carry ValidationFailed
    // and no errno.
    EXPECT_EQ(r.error().kind(), AppErrorKind::ValidationFailed);
    EXPECT_EQ(r.error().text(), c.error);
  }
  if (!can_chown) std::cout << "[ note ] chown unavailable: other-owner case not run\n";
  if (!has_xattr) std::cout << "[ note ] user extended attributes unsupported here: xattr case not run\n";
}

// The mode alone is read for every kind of path with the refusals and errors of the whole
// state: alone, and while the reads are shared, first, after the bytes and after the state.
TEST(ReadPathMode, GivesWhatTheWholeStateGivesForEveryKindOfPath) {
  TempHome home;
  const auto file = home.write("a.conf", "abc");
  ::chmod(file.c_str(), 0640);
  const auto empty = home.write("empty", "");
  const fs::path link = home.home() / "link";
  fs::create_symlink(file, link);
  const fs::path dangling = home.home() / "dangling";
  fs::create_symlink("no/such/target", dangling);
  home.write("folder/x", "");
  const fs::path fifo = home.home() / "fifo";
  ::mkfifo(fifo.c_str(), 0600);
  const auto big = home.write("big", std::string(8 * 1024 * 1024 + 1, 'x'));
  const auto other = home.write("other", "x");
  const bool can_chown = ::chown(other.c_str(), 65534, 65534) == 0;
  const auto tagged = home.write("tagged", "x");
  const bool has_xattr = ::setxattr(tagged.c_str(), "user.note", "1", 1, 0) == 0;
  const auto closed = home.write("closed", "x");
  ::chmod(closed.c_str(), 0);
  // Covers successes, refusals and system errors alike: the path below a.conf has a file as its
  // parent, the last name is too long, and closed has no permission bits, so a non-root user
  // cannot read it. The mode reader must then fail just as the whole state does, although the mode
  // itself could be had without opening the file.
  const fs::path paths[] = {home.home() / "missing", file, empty, link, dangling, home.home() / "folder", fifo,
                            "/dev/null", big, other, tagged, closed, home.home() / "a.conf" / "below",
                            home.home() / std::string(300, 'n')};
  // What is read from the path just before, while the reads are shared, so that the call under
  // test may meet results already held.
  enum class Before { nothing, bytes, state };
  for (const bool english : {true, false}) {
    LanguageScope lang(english);
    for (const bool shared : {false, true})
      for (const Before before : {Before::nothing, Before::bytes, Before::state})
        for (const auto& path : paths) {
          // Earlier reads matter only while a SharedReads lives, so the unshared pass runs once.
          // That makes four passes per language, and 14 paths in two languages give 112
          // comparisons.
          if (!shared && before != Before::nothing) continue;
          SCOPED_TRACE(fmt::format("{} shared={} before={}", path.string(), shared, static_cast<int>(before)));
          // Held in an optional so that sharing can be ended by reset in the middle of a round.
          std::optional<SharedReads> reads;
          if (shared) reads.emplace();
          if (before == Before::bytes) (void)read_file_capped(path, kManagedFileCap);
          if (before == Before::state) (void)read_path_state(path);
          const auto mode = read_path_mode(path);
          // Sharing ends before the state is read, so the yardstick comes from the disk and not
          // from what the mode call or an earlier read left behind.
          reads.reset();
          const auto state = read_path_state(path);
          ASSERT_EQ(mode.has_value(), state.has_value())
              << describe_app_error(mode ? state.error() : mode.error());
          if (!state) {
            EXPECT_EQ(mode.error().kind(), state.error().kind());
            EXPECT_EQ(describe_app_error(mode.error()), describe_app_error(state.error()));
            continue;
          }
          const auto* regular = std::get_if<SavedRegular>(&state->state);
          // A missing path or a link is a success without a mode, not an error. Callers have to
          // test the result first and then the optional inside it.
          EXPECT_EQ(*mode, regular ? std::optional<std::uint32_t>(regular->mode) : std::nullopt);
        }
  }
  // The loop only compares two answers with each other; this pins one of them to a known value.
  EXPECT_EQ(read_path_mode(file).value(), 0640u);
  if (!can_chown) std::cout << "[ note ] chown unavailable: other-owner case not run\n";
  if (!has_xattr) std::cout << "[ note ] user extended attributes unsupported here: xattr case not run\n";
}

// The content holds what the whole state is made of, with its very refusals and errors, for
// every kind of path: alone, and while the reads are shared, first, after the bytes and after
// the state.
TEST(ReadPathContent, HoldsWhatTheWholeStateIsMadeOfForEveryKindOfPath) {
  TempHome home;
  const auto file = home.write("kitty.conf", "font_size 11\nbackground #1e1e2e\n");
  ::chmod(file.c_str(), 0644);
  // The byte values from 255 down to 0 include NUL and sequences that are not UTF-8: content is
  // taken as raw bytes, with no text check.
  std::string binary;
  for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(255 - b));
  const auto script = home.write("bin/prompt", binary);
  ::chmod(script.c_str(), 0755);
  const auto empty = home.write("empty", "");
  ::chmod(empty.c_str(), 0600);
  const fs::path link = home.home() / ".config/stowed.conf";
  fs::create_symlink(file, link);
  const fs::path dangling = home.home() / "dangling";
  fs::create_symlink("../dotfiles/no/such/target", dangling);
  home.write("folder/x", "");
  const fs::path fifo = home.home() / "fifo";
  ::mkfifo(fifo.c_str(), 0600);
  const auto big = home.write("big", std::string(8 * 1024 * 1024 + 1, 'x'));
  const auto other = home.write("other", "x");
  const bool can_chown = ::chown(other.c_str(), 65534, 65534) == 0;
  const auto tagged = home.write("tagged", "x");
  const bool has_xattr = ::setxattr(tagged.c_str(), "user.note", "1", 1, 0) == 0;
  const auto closed = home.write("closed", "x");
  ::chmod(closed.c_str(), 0);
  const fs::path paths[] = {home.home() / "missing", file, script, empty, link, dangling, home.home() / "folder", fifo,
                            big, other, tagged, closed, home.home() / "kitty.conf" / "below"};
  enum class Before { nothing, bytes, state };
  for (const bool english : {true, false}) {
    LanguageScope lang(english);
    for (const bool shared : {false, true})
      for (const Before before : {Before::nothing, Before::bytes, Before::state})
        for (const auto& path : paths) {
          if (!shared && before != Before::nothing) continue;
          SCOPED_TRACE(fmt::format("{} shared={} before={}", path.string(), shared, static_cast<int>(before)));
          std::optional<SharedReads> reads;
          if (shared) reads.emplace();
          if (before == Before::bytes) (void)read_file_capped(path, kManagedFileCap);
          if (before == Before::state) (void)read_path_state(path);
          const auto content = read_path_content(path);
          // Read while sharing still lasts, unlike in the mode test, so content and state must
          // agree when both may draw on the same shared bytes.
          const auto state = read_path_state(path);
          reads.reset();
          ASSERT_EQ(content.has_value(), state.has_value())
              << describe_app_error(content ? state.error() : content.error());
          if (!state) {
            EXPECT_EQ(content.error().kind(), state.error().kind());
            EXPECT_EQ(describe_app_error(content.error()), describe_app_error(state.error()));
            continue;
          }
          EXPECT_EQ(state->path, path);
          // The kind decides what may be used: bytes is null for a missing path and has to be left
          // alone there, and mode is compared for a regular file alone.
          switch (content->kind) {
            case PathContent::Kind::missing:
              EXPECT_EQ(state->state, SavedFileState(SavedMissing{}));
              EXPECT_EQ(content->bytes, nullptr);
              break;
            case PathContent::Kind::regular:
              ASSERT_NE(content->bytes, nullptr);
              // The saved state can be rebuilt from the content: the hash and the hex of its
              // bytes, plus its mode. A change to how either side reads a file shows here.
              EXPECT_EQ(state->state, SavedFileState(SavedRegular{sha256_hex(*content->bytes), content->mode,
                                                                  to_hex(*content->bytes)}));
              break;
            case PathContent::Kind::symlink:
              ASSERT_NE(content->bytes, nullptr);
              // For a link the bytes are the target's text as stored in the link, so a relative
              // target stays relative.
              EXPECT_EQ(state->state,
                        SavedFileState(SavedSymlink{sha256_hex(*content->bytes), to_hex(*content->bytes)}));
              break;
          }
        }
  }
  // Fixed values beside the comparison above, which would also hold if both readers were wrong in
  // the same way.
  EXPECT_EQ(*read_path_content(script).value().bytes, binary);
  EXPECT_EQ(read_path_content(script).value().mode, 0755u);
  EXPECT_EQ(*read_path_content(dangling).value().bytes, "../dotfiles/no/such/target");
  if (!can_chown) std::cout << "[ note ] chown unavailable: other-owner case not run\n";
  if (!has_xattr) std::cout << "[ note ] user extended attributes unsupported here: xattr case not run\n";
}

// While shared, a file changed on disk is read again; one unchanged hands on the very bytes.
TEST(ReadPathContent, SharedBytesWhileUnchangedAndTheDisksOnceChanged) {
  TempHome home;
  const auto file = home.write("kitty.conf", "font_size 11\n");
  // Lives until the end of the test, so each read below may be answered from earlier ones and has
  // to notice the changes made in between.
  const SharedReads reads;
  const auto first = read_path_content(file).value();
  // Compares the pointers and not the text: an unchanged file must hand on the same object,
  // without a second copy.
  EXPECT_EQ(read_path_content(file).value().bytes, first.bytes);
  EXPECT_EQ(read_file_shared(file, kManagedFileCap).value(), first.bytes);
  ::chmod(file.c_str(), 0640);
  const auto after_chmod = read_path_content(file).value();
  EXPECT_EQ(after_chmod.mode, 0640u);
  // The new text is as long as the old one, 13 bytes, so the size alone cannot reveal the change.
  // The write puts a new file in place by rename, which changes the inode.
  ASSERT_TRUE(atomic_write(file, "font_size 12\n"));
  EXPECT_EQ(*read_path_content(file).value().bytes, "font_size 12\n");
  fs::remove(file);
  // The path now holds another kind of thing altogether, so the kind has to be found anew along
  // with the bytes.
  fs::create_symlink("elsewhere", file);
  const auto now = read_path_content(file).value();
  EXPECT_EQ(now.kind, PathContent::Kind::symlink);
  EXPECT_EQ(*now.bytes, "elsewhere");
}

// A file changed after its bytes were shared is judged as it is now.
TEST(ReadPathMode, SeesAChangeAfterTheSharedRead) {
  TempHome home;
  LanguageScope english(true);
  const auto file = home.write("kitty.conf", "font_size 11\n");
  ::chmod(file.c_str(), 0600);
  const SharedReads reads;
  // Puts a first answer in place while the reads are shared; the chmod that follows must not be
  // hidden by it.
  ASSERT_EQ(read_path_mode(file).value(), 0600u);
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(read_path_mode(file).value(), 0644u);
  // Shares the bytes again after the chmod, so that the change of owner below meets a fresh entry.
  ASSERT_TRUE(read_file_capped(file, kManagedFileCap));
  // A change of owner leaves content, size and modification time as they were and moves the change
  // time. Judging by size and modification time alone would miss it and hand out the mode of a
  // file that must be refused. Without the privilege to chown, this part is passed over.
  if (::chown(file.c_str(), 65534, 65534) == 0) {
    const auto refused = read_path_mode(file);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "refusing to manage a file not owned by the current user: " + file.string());
  }
}

}  // namespace
}  // namespace zarnwick::lib
