// The memo of an apply: a result is computed once per distinct input and kind, a look-up never
// answers for other bytes (even bytes that differ only where the key does not sample them), a
// failure is computed again, and outside a memo or on another thread nothing is remembered.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"

namespace zarnwick::lib {
namespace {

using Work = WorkMemo::Work;

struct Counted {
  int calls = 0;
  std::optional<std::string> operator()(Work work, std::uint32_t tag, const std::string& input, bool fail = false) {
    return WorkMemo::remembered(work, tag, input, [&]() -> std::optional<std::string> {
      ++calls;
      if (fail) return std::nullopt;
      return std::to_string(static_cast<int>(work)) + "/" + std::to_string(tag) + "/" + input;
    });
  }
};

TEST(WorkMemo, EachDistinctInputOnce) {
  const std::string big(10000, 'x');
  std::string middle = big;
  middle[5000] = 'y';  // outside what the key samples
  Counted f;
  {
    const WorkMemo memo;
    EXPECT_EQ(f(Work::sha256_hex, 0, big), "0/0/" + big);
    EXPECT_EQ(f(Work::sha256_hex, 0, big), "0/0/" + big);
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(f(Work::sha256_hex, 0, middle), "0/0/" + middle);
    EXPECT_EQ(f(Work::hex_decode, 0, big), "1/0/" + big);
    EXPECT_EQ(f(Work::file_fingerprint, 0644, big), "2/420/" + big);
    EXPECT_EQ(f(Work::file_fingerprint, 0600, big), "2/384/" + big);
    EXPECT_EQ(f(Work::sha256_hex, 0, ""), "0/0/");
    EXPECT_EQ(f.calls, 6);
    EXPECT_EQ(f(Work::sha256_hex, 0, "bad", true), std::nullopt);
    EXPECT_EQ(f(Work::sha256_hex, 0, "bad", true), std::nullopt);
    EXPECT_EQ(f.calls, 8) << "a failure is not remembered";
    {
      const WorkMemo inner;  // adds nothing: the outer one goes on remembering
    }
    EXPECT_EQ(f(Work::sha256_hex, 0, middle), "0/0/" + middle);
    EXPECT_EQ(f.calls, 8);
    std::thread([&] {
      Counted other;
      other(Work::sha256_hex, 0, big);
      EXPECT_EQ(other.calls, 1) << "another thread computes for itself";
    }).join();
  }
  f(Work::sha256_hex, 0, big);
  f(Work::sha256_hex, 0, big);
  EXPECT_EQ(f.calls, 10) << "nothing is remembered after the memo";
}

// A result handed out in place, and handed back as the next look-up's input, is known by its
// place; bytes of the caller's own are compared in full every time, even when they stand where
// they stood at an earlier look-up and have changed since.
TEST(WorkMemo, ResultsInPlaceAndTheCallersOwnBytes) {
  int calls = 0;
  const auto view = [&](Work work, std::string_view input, std::string& held) {
    return *WorkMemo::remembered_view(work, 0, input, [&]() -> std::optional<std::string> {
      ++calls;
      return "out:" + std::string(input);
    }, held);
  };
  std::string input(10000, 'x');
  {
    std::string held;
    EXPECT_EQ(view(Work::hex_decode, input, held), "out:" + input);
    EXPECT_EQ(held, "out:" + input) << "without a memo the caller holds the result";
  }
  const WorkMemo memo;
  std::string held;
  const std::string_view first = view(Work::hex_decode, input, held);
  EXPECT_TRUE(held.empty()) << "the memo holds it";
  EXPECT_EQ(first, "out:" + input);
  EXPECT_EQ(view(Work::hex_decode, input, held).data(), first.data()) << "the same result, not a copy";
  const std::string_view second = view(Work::sha256_hex, first, held);
  EXPECT_EQ(second, "out:out:" + input);
  EXPECT_EQ(view(Work::sha256_hex, first, held).data(), second.data());
  EXPECT_EQ(view(Work::sha256_hex, std::string(first), held).data(), second.data()) << "equal bytes elsewhere";
  EXPECT_EQ(calls, 3);
  for (std::size_t at : {std::size_t{0}, std::size_t{4000}, input.size() - 1}) {
    input[at] = 'y';  // in the very buffer of the first look-up
    EXPECT_EQ(view(Work::hex_decode, input, held), "out:" + input) << at;
    EXPECT_EQ(view(Work::hex_decode, input, held), "out:" + input) << at;
  }
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(WorkMemo::remembered(Work::hex_decode, 0, input, [&]() -> std::optional<std::string> { return "other"; }),
            "out:" + input);
}

TEST(WorkMemo, HashesAndUtf8ChecksAreTheSameWithAndWithout) {
  const std::string text = "font_size 11\n" + std::string(3000, 'a');
  const std::string plain = sha256_hex(text);
  const WorkMemo memo;
  EXPECT_EQ(sha256_hex(text), plain);
  EXPECT_EQ(sha256_hex(text), plain);
  EXPECT_EQ(sha256_hex(text + "b"), sha256_hex(text + "b"));
  EXPECT_NE(sha256_hex(text + "b"), plain);
  // A long text checked once, then the same length with a broken sequence where the key does
  // not sample it.
  std::string long_text(20000, 'a');
  EXPECT_TRUE(is_valid_utf8(long_text));
  long_text[10000] = '\xff';
  EXPECT_FALSE(is_valid_utf8(long_text));
  long_text[10000] = 'a';
  EXPECT_TRUE(is_valid_utf8(long_text));
}

}  // namespace
}  // namespace zarnwick::lib
