/*
 * Checks that reads made while a SharedReads object lives are served from one read of the disk,
 * yet never differ from plain reads. Opens counts real file opens through inotify, which shows
 * reuse that returned values cannot; other tests compare pointers or watch lifetimes with weak
 * pointers. The usual course is to read, change the file on disk, then read again and expect the
 * new content. The last two tests add a WorkMemo, which outlives the sharing and has to keep alive
 * the bytes it remembers results for.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "lib/files.hpp"
#include "lib/work_memo.hpp"
#include "lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::lib {
namespace {
namespace fs = std::filesystem;
using test::TempHome;

// How often files in a folder are opened, as the kernel reports it: what the program hands on
// instead of reading again shows here, not in what it returns. The kernel merges an event with
// an identical one still unread, so each read is followed by a look (`after`).
class Opens {
 public:
  // Non-blocking, because take() reads until the queue is empty and would otherwise wait there for
  // the next event.
  explicit Opens(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    // The folder is watched rather than the file, so events carry the entry's name and the count
    // goes on when a rename puts a new file under that name.
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
  }
  ~Opens() { ::close(fd_); }
  // The result of a read, its opens counted.
  template <class T>
  T after(T result) {
    // The read itself has already happened, since the argument is evaluated before the call; its
    // event is therefore waiting in the queue here.
    take();
    return result;
  }
  // Opens of `name` since the last call.
  int of(const std::string& name) {
    take();
    // Handing out the count also resets it, so each expectation covers just the reads since the
    // one before. A name never seen starts at 0.
    return std::exchange(counted_[name], 0);
  }

 private:
  // Empties the event queue into the counts. Events are read in place through a cast pointer, so
  // the buffer needs the alignment of inotify_event.
  void take() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        // An event without a name concerns the watched folder itself and is not counted.
        if (e->len > 0) ++counted_[e->name];
        // Records vary in length: the name follows the fixed part, and len includes its padding,
        // so this lands on the next record.
        at += sizeof(inotify_event) + e->len;
      }
  }
  int fd_;
  std::map<std::string, int> counted_;
};

// Works for a regular file only; std::get throws for a link or a missing entry, which fails the
// test.
std::string content_of(const SavedPath& saved) { return std::get<SavedRegular>(saved.state).content_hex; }

TEST(SharedReads, AFileIsOpenedOnceWhileUnchangedAndReadAgainOnceItChangedOrTheSharingEnded) {
  TempHome home;
  const fs::path file = home.write("conf/kitty.conf", "font_size 11\n");
  Opens opens(file.parent_path());
  {
    const SharedReads reads;
    EXPECT_EQ(opens.after(read_file_capped(file, 1 << 20)).value(), "font_size 11\n");
    const SavedPath first = opens.after(read_path_state(file)).value();
    EXPECT_EQ(opens.after(read_path_state(file)).value(), first);
    EXPECT_EQ(opens.after(read_text_file(file)).value(), "font_size 11\n");
    EXPECT_EQ(opens.of("kitty.conf"), 1) << "the capture and the later reads take the first read's bytes";
    
    // Each way a file changes on disk: rewritten in place (another size), its mode changed,
    // replaced by a rename, turned into a link.
    struct Change {
      const char* what;
      std::function<void()> make;
      std::string expected;
    };
    // The rows build on each other: the mode change expects the two lines that the append left,
    // and the replacement then puts a new file in their place. Keep the order, or the expected
    // contents no longer hold.
    const std::vector<Change> changes = {
        {"written in place", [&] { std::ofstream(file, std::ios::app) << "font_size 12\n"; }, "font_size 11\nfont_size 12\n"},
        {"mode changed", [&] { fs::permissions(file, fs::perms(0600)); }, "font_size 11\nfont_size 12\n"},
        {"replaced", [&] { home.write("conf/other", "font_size 13\n"), fs::rename(home.home() / "conf/other", file); },
         "font_size 13\n"},
    };
    for (const auto& c : changes) {
      // Appending opens kitty.conf too, so the opens caused by the change are dropped before the
      // reads are counted.
      c.make();
      (void)opens.of("kitty.conf");
      // Two captures and one plain read follow each change, and together they may open the file
      // once. The mode change leaves the bytes alike but still has to cause a new read.
      const SavedPath now = opens.after(read_path_state(file)).value();
      EXPECT_EQ(now, opens.after(read_path_state(file)).value());
      EXPECT_EQ(opens.after(read_file_capped(file, 1 << 20)).value(), c.expected) << c.what;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      // The mask removes the file type from st_mode and leaves the permission bits with setuid,
      // setgid and sticky.
      EXPECT_EQ(std::get<SavedRegular>(now.state).mode, st.st_mode & 07777) << c.what;
      EXPECT_EQ(content_of(now), to_hex(c.expected)) << c.what;
      EXPECT_EQ(opens.of("kitty.conf"), 1) << c.what << ": read again once";
    }
    fs::remove(file);
    // The file's path now holds a link whose target does not exist. A capture records the link
    // itself, while a plain read follows it and fails, so neither may answer from the file that
    // was there before.
    fs::create_symlink("elsewhere", file);
    EXPECT_TRUE(std::holds_alternative<SavedSymlink>(read_path_state(file).value().state));
    EXPECT_FALSE(read_file_capped(file, 1 << 20).has_value()) << "a dangling link is no file to read";
    fs::remove(file);
    EXPECT_TRUE(std::holds_alternative<SavedMissing>(read_path_state(file).value().state));
    home.write("conf/kitty.conf", "font_size 14\n");
    EXPECT_EQ(read_file_capped(file, 1 << 20).value(), "font_size 14\n");
    (void)opens.of("kitty.conf");

    // Ends the sharing while the object is still in scope. The plain read and the capture after it
    // each open the file, which makes 2.
    SharedReads::end_on_this_thread();
    EXPECT_EQ(opens.after(read_file_capped(file, 1 << 20)).value(), "font_size 14\n");
    (void)opens.after(read_path_state(file));
    EXPECT_EQ(opens.of("kitty.conf"), 2) << "once the sharing ended every read goes to the disk";
  }
  (void)read_file_capped(file, 1 << 20);
  // With the object gone as well, one read is again one open.
  EXPECT_EQ(opens.of("kitty.conf"), 1);
}

// A first capture while sharing gives what a capture without it gives, for every kind of entry.
TEST(SharedReads, AFirstCaptureIsThePlainCapture) {
  TempHome home;
  const fs::path fifo = home.home() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path file = home.write("file", "x = 1\n");
  fs::create_symlink("file", home.home() / "link");
  fs::create_directories(home.home() / "folder");
  // Besides the ordinary kinds there is a fifo, whose plain opening for reading would wait for a
  // writer, and a path below a regular file, where the lookup fails differently from a missing
  // name. Whether a capture succeeds is not fixed here, just that all ways agree.
  for (const fs::path& p : {fifo, file, home.home() / "link", home.home() / "folder", home.home() / "missing",
                            file / "below-a-file"}) {
    const auto plain = read_path_state(p);
    // Compares values when the plain capture succeeded and error texts when it failed. ASSERT_EQ
    // leaves only this lambda, but it does so before the wrong side of a result is touched.
    const auto same = [&](const auto& got, const std::string& what) {
      ASSERT_EQ(got.has_value(), plain.has_value()) << p << what;
      if (plain) EXPECT_EQ(*got, *plain) << p << what;
      else EXPECT_EQ(got.error().text(), plain.error().text()) << p << what;
    };
    const auto unshared = read_path_state_shared(p);
    // The shared reader returns a pointer to the state, so the state is copied into a plain result
    // to be compared by value.
    same(unshared ? Result<SavedPath>(**unshared) : Result<SavedPath>(Unexpected(unshared.error())), " unshared");
    // Whichever reader comes first does the real work and the others can take it over, so both
    // orders are tried, each under a fresh SharedReads.
    for (const bool state_first : {false, true}) {
      const SharedReads reads;
      const auto by_state = [&] {
        auto got = read_path_state_shared(p);
        return got ? Result<SavedPath>(**got) : Result<SavedPath>(Unexpected(got.error()));
      };
      if (state_first) same(by_state(), " shared first");
      same(read_path_state(p), " shared");
      same(by_state(), " shared again");
    }
  }
}

TEST(SharedReads, TheChecksOfACaptureStillJudgeSharedBytes) {
  TempHome home;
  // The refusal is recognised by its English wording, so the language is fixed for the whole test.
  const test::LanguageScope english(true);
  // One byte over the cap is the smallest size that a capture must refuse.
  const fs::path big = home.write("conf/big", std::string(kManagedFileCap + 1, 'x'));
  const fs::path labelled = home.write("conf/labelled", "a = 1\n");
  const SharedReads reads;
  // Read with twice the cap, the file is accepted and its bytes are there to be shared. The
  // capture and the read with the smaller cap must still apply their own limits to them.
  ASSERT_TRUE(read_file_capped(big, kManagedFileCap * 2).has_value());
  auto refused = read_path_state(big);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(describe_app_error(refused.error()).find("larger than 8 MiB"), std::string::npos) << describe_app_error(refused.error());
  EXPECT_FALSE(read_file_capped(big, kManagedFileCap).has_value()) << "a smaller cap still refuses a shared file";

  // Read before the attribute is set, so that a capture which relied on the shared bytes alone
  // would miss it.
  ASSERT_TRUE(read_file_capped(labelled, 1 << 20).has_value());
  // Not every file system takes user attributes; where this one does not, the remaining check is
  // skipped and those above still count.
  if (::setxattr(labelled.c_str(), "user.origin", "x", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
  EXPECT_FALSE(read_path_state(labelled).has_value()) << "a file with extended attributes is refused";
}

TEST(SharedReads, KeptWritesAreHandedBackAsWrittenWhileTheDiskHoldsThem) {
  TempHome home;
  const fs::path folder = home.home() / "journal";
  fs::create_directories(folder);
  const fs::path journal = folder / "a.json";
  const fs::path outside = home.write("conf/b.json", "{}");
  Opens opens(folder);
  Opens outside_opens(outside.parent_path());
  {
    // Sharing is limited to the journal folder, and files written there are kept as well, so that
    // reading one back needs no open.
    const SharedReads reads(folder, SharedReads::Writes::keep);
    ASSERT_TRUE(atomic_write_new(journal, "{\"status\": \"prepared\"}").has_value());
    EXPECT_EQ(opens.after(read_file_capped(journal, 1 << 20)).value(), "{\"status\": \"prepared\"}");
    ASSERT_TRUE(atomic_write(journal, "{\"status\": \"applying\"}").has_value());
    EXPECT_EQ(opens.after(read_file_capped(journal, 1 << 20)).value(), "{\"status\": \"applying\"}");
    // Two writes and two reads without one open of a.json: the content came from the writes, the
    // second replacing the first.
    EXPECT_EQ(opens.of("a.json"), 0) << "the journal is kept as written";
    (void)outside_opens.after(read_file_capped(outside, 1 << 20));
    (void)outside_opens.after(read_file_capped(outside, 1 << 20));
    EXPECT_EQ(outside_opens.of("b.json"), 2) << "files outside the folder are not shared";

    // Another writer replaces the file: the disk's version is read.
    const fs::path other = folder / "other";
    // Written under another name and moved into place, so the other writer never opens a.json and
    // the single open counted below is the read.
    std::ofstream(other) << "{\"status\": \"abandoned\"}";
    fs::rename(other, journal);
    EXPECT_EQ(read_file_capped(journal, 1 << 20).value(), "{\"status\": \"abandoned\"}");
    EXPECT_EQ(opens.of("a.json"), 1);
  }
}

// The readers that hand on shared bytes give what the copying readers give, bytes and errors
// alike, without sharing, on a first read while sharing and on a later one.
TEST(SharedReads, SharedBytesAreWhatTheCopyingReadersGive) {
  TempHome home;
  const test::LanguageScope english(true);
  const fs::path text = home.write("conf/kitty.conf", "font_size 11\n");
  const fs::path binary = home.write("conf/logo.bin", std::string("\xff\xfe", 2));
  const fs::path big = home.write("conf/big", std::string(100, 'x'));
  const fs::path fifo = home.home() / "conf/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The 100-byte file is read with caps of 99 and 100 to test both sides of the limit. The two
  // bytes of logo.bin are not valid UTF-8, so the byte reader and the text reader part ways there.
  const std::vector<std::pair<fs::path, std::uint64_t>> cases = {
      {text, 1 << 20}, {binary, 1 << 20}, {big, 99}, {big, 100}, {fifo, 1 << 20}, {home.home() / "conf/missing", 1 << 20}};
  // The shared result is dereferenced twice, once for the result and once for the pointer, so
  // contents are compared here and not addresses.
  const auto same = [](const auto& copied, const Result<SharedBytes>& shared, const std::string& what) {
    ASSERT_EQ(shared.has_value(), copied.has_value()) << what;
    if (copied) EXPECT_EQ(**shared, *copied) << what;
    else EXPECT_EQ(describe_app_error(shared.error()), describe_app_error(copied.error())) << what;
  };
  for (const auto& [path, cap] : cases) {
    const auto bytes = read_file_capped(path, cap);
    const auto text_bytes = read_text_file_capped(path, cap);
    same(bytes, read_file_shared(path, cap), path.string() + " alone");
    same(text_bytes, read_text_file_shared(path, cap), path.string() + " as text alone");
    // Text first means the UTF-8 check runs on a fresh read; bytes first means it runs on bytes
    // already shared. A refusal as text must not spoil the later read as bytes.
    for (const bool text_first : {false, true}) {
      const SharedReads reads;
      const std::string what = path.string() + (text_first ? " text first" : " bytes first");
      if (text_first) same(text_bytes, read_text_file_shared(path, cap), what + ", first");
      same(bytes, read_file_shared(path, cap), what);
      same(text_bytes, read_text_file_shared(path, cap), what + ", as text");
      same(text_bytes, read_text_file_shared(path, cap), what + ", as text again");
      EXPECT_EQ(read_text_file_capped(path, cap).has_value(), text_bytes.has_value()) << what;
      EXPECT_EQ(read_file_capped(path, cap).has_value(), bytes.has_value()) << what;
    }
  }
  const SharedReads reads;
  const SharedBytes first = read_file_shared(text, 1 << 20).value();
  // Both sides are shared pointers, so equality means the same object; equal bytes in a second
  // copy would fail.
  EXPECT_EQ(read_text_file_shared(text, 1 << 20).value(), first) << "the very bytes, not a copy";
  EXPECT_EQ(read_file_shared(text, 1 << 20).value(), first);
  // Turned into bytes that are no UTF-8, with the same size: the check runs on the new bytes.
  home.write("conf/other", "font_size \xff\n");
  fs::rename(home.home() / "conf/other", text);
  // The earlier bytes passed the text check, and that verdict must not carry over to the new ones.
  EXPECT_FALSE(read_text_file_shared(text, 1 << 20).has_value());
  EXPECT_FALSE(read_text_file_capped(text, 1 << 20).has_value());
  EXPECT_EQ(*first, "font_size 11\n") << "bytes handed out stay as they were";
}

// A memo keeps a shared read's bytes by reference: they stay alive, unchanged, as long as the
// memo may answer for them, and a file read again after a change is judged by its new bytes.
TEST(SharedReads, AMemoHoldsTheSharedBytesItAnswersFor) {
  TempHome home;
  const fs::path file = home.write("conf/kitty.conf", std::string(5000, 'a'));
  const std::string hash_a = sha256_hex(std::string(5000, 'a')), hash_b = sha256_hex(std::string(5000, 'b'));
  // Watches the first bytes without keeping them alive, so expired() tells whether anyone else
  // still holds them.
  std::weak_ptr<const std::string> watched;
  {
    // Declared outside the sharing so that it outlives it; what is still alive after the inner
    // block is held by the memo.
    const WorkMemo memo;
    {
      const SharedReads reads;
      const SharedBytes first = read_file_shared(file, 1 << 20).value();
      watched = first;
      EXPECT_EQ(sha256_hex(*first), hash_a);
      const SavedPath saved = read_path_state(file).value();
      EXPECT_EQ(std::get<SavedRegular>(saved.state).hash, hash_a);
      // Rewritten with the same size: what is read now is hashed anew.
      ASSERT_TRUE(atomic_write(file, std::string(5000, 'b')).has_value());
      // The size is still 5000, so a result looked up by size alone would return the hash of the
      // old bytes.
      const SharedBytes second = read_file_shared(file, 1 << 20).value();
      EXPECT_EQ(*second, std::string(5000, 'b'));
      EXPECT_EQ(sha256_hex(*second), hash_b);
      EXPECT_EQ(std::get<SavedRegular>(read_path_state(file).value().state).hash, hash_b);
    }
    // Both the sharing and the local pointers are gone here. If the memo let the bytes go, another
    // string could later occupy their address and be given their hash.
    EXPECT_FALSE(watched.expired()) << "the memo holds the bytes it compares by their place";
    EXPECT_EQ(*watched.lock(), std::string(5000, 'a'));
  }
  EXPECT_TRUE(watched.expired()) << "and lets them go when it ends";
  // Without sharing, bytes of the caller's own are copied, as before.
  const WorkMemo memo;
  std::string own(5000, 'c');
  const std::string hash = sha256_hex(own);
  // Changes one byte in place: address and size stay the same, so a memo that compared just these
  // would return the old hash.
  own[2500] = 'd';
  EXPECT_NE(sha256_hex(own), hash);
}

// A shared state is the very one while the entry is unchanged, a new one once it changed; a memo
// keeps a shared state's hex by reference too.
TEST(SharedReads, SharedStatesAreHandedOnAsTheyAreAndTheirHexIsHeldByAMemo) {
  TempHome home;
  const fs::path file = home.write("conf/kitty.conf", std::string(3000, 'a'));
  std::weak_ptr<const SavedPath> watched;
  int computed = 0;
  // Asks the active memo for a fingerprint and counts how often it has to be computed. The
  // callback always returns a value, so the optional can be dereferenced.
  const auto fingerprint = [&](std::string_view hex) {
    return *WorkMemo::remembered(WorkMemo::Work::state_fingerprint, 0644, hex, [&]() -> std::optional<std::string> {
      ++computed;
      return sha256_hex(hex);
    });
  };
  {
    const WorkMemo memo;
    {
      const SharedReads reads;
      const SharedSavedPath first = read_path_state_shared(file).value();
      EXPECT_EQ(read_path_state_shared(file).value(), first) << "the very state, not a copy";
      EXPECT_EQ(read_path_state(file).value(), *first);
      watched = first;
      const std::string& hex = std::get<SavedRegular>(first->state).content_hex;
      EXPECT_EQ(fingerprint(hex), sha256_hex(hex));
      EXPECT_EQ(fingerprint(hex), sha256_hex(hex));
      // The second call was answered from the memo, so the callback ran once for two requests.
      EXPECT_EQ(computed, 1);
      ASSERT_TRUE(atomic_write(file, std::string(3000, 'b')).has_value());
      const SharedSavedPath second = read_path_state_shared(file).value();
      // A pointer comparison again: the changed file must get a new state, because the old one may
      // still be in use and has to stay as it was.
      EXPECT_NE(second, first);
      EXPECT_EQ(std::get<SavedRegular>(second->state).content_hex, to_hex(std::string(3000, 'b')));
      EXPECT_EQ(fingerprint(std::get<SavedRegular>(second->state).content_hex),
                sha256_hex(to_hex(std::string(3000, 'b'))));
      // The new hex is also 6000 characters long under the same mode, and still has to be computed
      // afresh.
      EXPECT_EQ(computed, 2);
    }
    // Only the memo can hold the first state now. The hex is a member of that state, so keeping it
    // valid means keeping the whole state.
    EXPECT_FALSE(watched.expired()) << "the memo holds the state whose hex it compares by place";
    EXPECT_EQ(std::get<SavedRegular>(watched.lock()->state).content_hex, to_hex(std::string(3000, 'a')));
  }
  // The memo's end must release the state, or each captured file would stay in memory.
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace zarnwick::lib
