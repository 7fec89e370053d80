#include "lib/work_memo.hpp"

#include <cstring>

namespace zarnwick::lib {
namespace {

thread_local WorkMemo* active_memo = nullptr;

// Kept small: a memo must never hold more than a few apply's worth of files.
constexpr std::size_t kMostHeldBytes = 64u << 20;

// A cheap key: the kind, the size and a sample of the bytes; the full comparison decides.
std::size_t key_of(WorkMemo::Work work, std::uint32_t tag, std::string_view input) {
  std::size_t h = std::hash<std::size_t>{}((input.size() << 8 | static_cast<std::size_t>(work)) ^ (std::size_t{tag} << 40));
  const auto mix = [&](std::string_view part) { h ^= std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  constexpr std::size_t kSample = 64;
  if (input.size() <= 3 * kSample) {
    mix(input);
  } else {
    mix(input.substr(0, kSample));
    mix(input.substr(input.size() / 2, kSample));
    mix(input.substr(input.size() - kSample));
  }
  return h;
}

}  // namespace

WorkMemo::WorkMemo() {
  if (active_memo == nullptr) {
    active_memo = this;
    installed_ = true;
  }
}

WorkMemo::~WorkMemo() {
  if (!installed_) return;
  active_memo = nullptr;
  for (auto& forget : at_end_) forget();
}

bool WorkMemo::active() { return active_memo != nullptr; }

void WorkMemo::at_end(std::function<void()> forget) {
  if (active_memo != nullptr) active_memo->at_end_.push_back(std::move(forget));
}

std::optional<std::string> WorkMemo::remembered(Work work, std::uint32_t tag, std::string_view input,
                                                const std::function<std::optional<std::string>()>& compute) {
  WorkMemo* memo = active_memo;
  if (memo == nullptr) return compute();
  const std::size_t key = key_of(work, tag, input);
  for (auto [at, end] = memo->entries_.equal_range(key); at != end; ++at) {
    const Entry& e = at->second;
    if (e.work == work && e.tag == tag && e.input_size == input.size() &&
        std::memcmp(e.bytes.data(), input.data(), input.size()) == 0)
      return e.bytes.substr(e.input_size);
  }
  std::optional<std::string> output = compute();
  if (!output) return output;
  const std::size_t size = input.size() + output->size();
  if (memo->held_bytes_ + size <= kMostHeldBytes) {
    memo->held_bytes_ += size;
    std::string bytes;
    bytes.reserve(size);
    bytes.append(input).append(*output);
    memo->entries_.emplace(key, Entry{work, tag, input.size(), std::move(bytes)});
  }
  return output;
}

}  // namespace zarnwick::lib
