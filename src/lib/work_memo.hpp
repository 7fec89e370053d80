#pragma once
// One apply hashes, decodes and fingerprints the same file contents at many of its checks. While
// a WorkMemo lives on a thread, each distinct result is computed once there and afterwards
// looked up; a look-up compares the whole input, so every check still judges its own bytes.
// Without a memo (or on another thread) everything is computed as it is asked for.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnwick::lib {

// Bytes held unchanged elsewhere while a look-up's caller lives (the buffers of SharedReads): a
// memo keeps such an input by reference instead of a copy. SharedReads installs the look-up, so
// a program built without it keeps copies.
using HeldBytesLookup = std::shared_ptr<const std::string> (*)(std::string_view bytes);
void set_held_bytes_lookup(HeldBytesLookup lookup);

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
  // The same without a copy of the result: a view of the memo's own, or of `held` where no memo
  // keeps it (then `held` owns the result). The view lives as long as both. A result handed on
  // this way as the input of a later look-up is known by its place and needs no comparison.
  static std::optional<std::string_view> remembered_view(Work work, std::uint32_t tag, std::string_view input,
                                                         const std::function<std::optional<std::string>()>& compute,
                                                         std::string& held);
  // Whether a memo is active on this thread; `forget` then runs when it ends (for results a
  // caller keeps itself, so they live no longer than the memo).
  static bool active();
  static void at_end(std::function<void()> forget);

 private:
  // Inputs and results are kept once each, however many entries share them (the result of a
  // decoding is the input of its hash and of its fingerprint); they are never changed or freed
  // before the memo ends, so a view of one stays the same bytes.
  struct Entry {
    Work work;
    std::uint32_t tag;
    std::string_view input;
    std::string_view output;
  };
  std::deque<std::string> blobs_;
  // Inputs that are the bytes of a shared read (SharedReads), held instead of a copy.
  std::vector<std::shared_ptr<const std::string>> borrowed_;
  std::unordered_multimap<std::size_t, const std::string*> blob_index_;
  std::unordered_multimap<std::size_t, Entry> entries_;
  std::size_t held_bytes_ = 0;
  std::vector<std::function<void()>> at_end_;
  bool installed_ = false;
};

}  // namespace zarnwick::lib
