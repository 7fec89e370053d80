#pragma once
// One apply hashes, decodes and fingerprints the same file contents at many of its checks. While
// a WorkMemo lives on a thread, each distinct result is computed once there and afterwards
// looked up; a look-up compares the whole input, so every check still judges its own bytes.
// Without a memo (or on another thread) everything is computed as it is asked for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnwick::lib {

class WorkMemo {
 public:
  enum class Work { sha256_hex, hex_decode, file_fingerprint, link_fingerprint, utf8_check, state_fingerprint };

  // Active on this thread for its lifetime; inside another one it adds nothing.
  WorkMemo();
  ~WorkMemo();
  WorkMemo(const WorkMemo&) = delete;
  WorkMemo& operator=(const WorkMemo&) = delete;

  // The result of `compute(input)`, remembered under `work` and `tag` (a second part of the
  // input, such as a file mode) when a memo is active. A computation that fails (nothing) is
  // not remembered.
  static std::optional<std::string> remembered(Work work, std::uint32_t tag, std::string_view input,
                                               const std::function<std::optional<std::string>()>& compute);
  // Whether a memo is active on this thread; `forget` then runs when it ends (for results a
  // caller keeps itself, so they live no longer than the memo).
  static bool active();
  static void at_end(std::function<void()> forget);

 private:
  // The input and its result in one block (`bytes`, the input first): the memo of an apply
  // holds whole files, and each separate allocation is one more to free at its end.
  struct Entry {
    Work work;
    std::uint32_t tag;
    std::size_t input_size;
    std::string bytes;
  };
  std::unordered_multimap<std::size_t, Entry> entries_;
  std::size_t held_bytes_ = 0;
  std::vector<std::function<void()>> at_end_;
  bool installed_ = false;
};

}  // namespace zarnwick::lib
