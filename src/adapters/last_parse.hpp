#pragma once
// An apply plans three times in a row, and each plan reads every tool's files and parses them
// again. The files are read each time (a change between the plans is seen); a parse of bytes
// equal to ones parsed before is handed out again. While a lib::WorkMemo lives on the thread a
// reader keeps its last few results beside the whole inputs they came from, and hands one out
// only for an equal input; without a memo, and for a parse that also read other files, every
// call parses.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lib/files.hpp"
#include "lib/work_memo.hpp"

namespace zarnwick::adapters {

// A file's text as lib::read_text_file_shared hands it on, for an input's whole-text comparison
// without a copy: a buffer held here never changes, so the same buffer is equal at once and
// only different buffers compare their bytes.
struct SharedText {
  lib::SharedBytes bytes;
  const std::string& text() const { return *bytes; }
  bool operator==(const SharedText& other) const { return bytes == other.bytes || *bytes == *other.bytes; }
};

// One per reader (a thread_local of the reader's own function): `Input` holds everything the
// parse reads, the file texts in full among it. A few are kept, for readers that serve several
// files in turn (bash and zsh).
template <class Input, class Output>
class LastParse {
 public:
  // `parse(input)` gives the output and whether it came from the input alone.
  template <class Parse>
  Output get(Input input, Parse&& parse) {
    for (const auto& [held_input, held_output] : held_)
      if (held_input == input) return held_output;
    auto parsed = parse(std::as_const(input));
    if (!parsed.second || !lib::WorkMemo::active()) return std::move(parsed.first);
    if (!registered_) {
      lib::WorkMemo::at_end([this] {
        held_.clear();
        registered_ = false;
      });
      registered_ = true;
    }
    constexpr std::size_t kKept = 4;
    if (held_.size() == kKept) held_.erase(held_.begin());
    held_.emplace_back(std::move(input), std::move(parsed.first));
    return held_.back().second;
  }

 private:
  std::vector<std::pair<Input, Output>> held_;
  bool registered_ = false;
};

}  // namespace zarnwick::adapters
