/*
 * Remembers the results of repeated computations over the same bytes for as long as a WorkMemo
 * lives on a thread. The outermost WorkMemo puts itself into a thread-local pointer, through which
 * the static functions find it. A look-up hashes a sample of the input with the kind of work and
 * the tag, then confirms a candidate by comparing the whole input. A miss runs the computation and
 * stores the input and the result as blobs that later entries can share. Past the size budget the
 * result goes into the caller's string and is not remembered.
 */
#include "lib/work_memo.hpp"

#include <atomic>
#include <cstring>

namespace zarnwick::lib {
namespace {

// Shared by all threads. Relaxed order is enough because only the pointer itself passes between
// them, with no data behind it.
std::atomic<HeldBytesLookup> held_bytes{nullptr};

thread_local WorkMemo* active_memo = nullptr;

// Kept small: a memo must never hold more than a few apply's worth of files.
constexpr std::size_t kMostHeldBytes = 64u << 20;

// A cheap key of bytes: their size and a sample of them; the full comparison decides.
std::size_t sample_key(std::string_view input) {
  std::size_t h = std::hash<std::size_t>{}(input.size());
  const auto mix = [&](std::string_view part) { h ^= std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  constexpr std::size_t kSample = 64;
  // Up to 192 bytes the whole input is hashed. A 1000-byte input gives the 64 bytes at 0, 500 and
  // 936, so inputs that differ elsewhere share a key.
  if (input.size() <= 3 * kSample) {
    mix(input);
  } else {
    mix(input.substr(0, kSample));
    mix(input.substr(input.size() / 2, kSample));
    mix(input.substr(input.size() - kSample));
  }
  return h;
}

std::size_t entry_key(WorkMemo::Work work, std::uint32_t tag, std::size_t sampled) {
  // The shift puts the work above the 32 bits of the tag: hex_decode (1) with tag 5 gives
  // 0x100000005, so no two pairs mix.
  return sampled ^ std::hash<std::size_t>{}(static_cast<std::size_t>(work) << 32 | tag);
}

// The same bytes: the very bytes the memo keeps (a view it handed out), or equal ones.
bool same_bytes(std::string_view kept, std::string_view input) {
  return kept.size() == input.size() &&
         (kept.data() == input.data() || std::memcmp(kept.data(), input.data(), input.size()) == 0);
}

std::shared_ptr<const std::string> held_lookup_of(std::string_view input) {
  const HeldBytesLookup lookup = held_bytes.load(std::memory_order_relaxed);
  return lookup ? lookup(input) : nullptr;
}

}  // namespace

void set_held_bytes_lookup(HeldBytesLookup lookup) { held_bytes.store(lookup, std::memory_order_relaxed); }

WorkMemo::WorkMemo() {
  if (active_memo == nullptr) {
    active_memo = this;
    installed_ = true;
  }
}

WorkMemo::~WorkMemo() {
  if (!installed_) return;
  // Cleared before the callbacks run, so one that calls at_end adds nothing to the vector being
  // walked here.
  active_memo = nullptr;
  for (auto& forget : at_end_) forget();
}

bool WorkMemo::active() { return active_memo != nullptr; }

void WorkMemo::at_end(std::function<void()> forget) {
  if (active_memo != nullptr) active_memo->at_end_.push_back(std::move(forget));
}

std::optional<std::string> WorkMemo::remembered(Work work, std::uint32_t tag, std::string_view input,
                                                const std::function<std::optional<std::string>()>& compute) {
  std::string held;
  const auto out = remembered_view(work, tag, input, compute, held);
  if (!out) return std::nullopt;
  // The view covers `held` only when no memo kept the result; that string is then returned without
  // another copy.
  if (out->data() == held.data() && out->size() == held.size()) return held;
  return std::string(*out);
}

std::optional<std::string_view> WorkMemo::remembered_view(Work work, std::uint32_t tag, std::string_view input,
                                                          const std::function<std::optional<std::string>()>& compute,
                                                          std::string& held) {
  WorkMemo* memo = active_memo;
  if (memo == nullptr) {
    auto output = compute();
    if (!output) return std::nullopt;
    held = std::move(*output);
    return std::string_view(held);
  }
  const std::size_t sampled = sample_key(input);
  const std::size_t key = entry_key(work, tag, sampled);
  for (auto [at, end] = memo->entries_.equal_range(key); at != end; ++at) {
    const Entry& e = at->second;
    if (e.work == work && e.tag == tag && same_bytes(e.input, input)) return e.output;
  }
  // Runs before the blobs are searched, since a computation may itself use this memo and add to
  // them.
  std::optional<std::string> output = compute();
  if (!output) return std::nullopt;
  // The input and the result, each kept once: bytes the memo holds already are not copied again.
  const auto find = [&](std::size_t sample, std::string_view bytes) -> const std::string* {
    for (auto [at, end] = memo->blob_index_.equal_range(sample); at != end; ++at)
      if (same_bytes(*at->second, bytes)) return at->second;
    return nullptr;
  };
  const std::size_t output_sampled = sample_key(*output);
  const std::string* kept_input = find(sampled, input);
  const std::string* kept_output = find(output_sampled, *output);
  const std::size_t added = (kept_input ? 0 : input.size()) + (kept_output ? 0 : output->size());
  // With 60 MiB held, a new 5 MiB input exceeds the 64 MiB and nothing is stored; an input already
  // held would have counted as 0.
  if (memo->held_bytes_ + added > kMostHeldBytes) {
    held = std::move(*output);
    return std::string_view(held);
  }
  memo->held_bytes_ += added;
  const auto add = [&](std::size_t sample, std::string bytes) {
    // A deque leaves its elements in place as it grows, so these pointers and the views of the
    // entries stay valid.
    const std::string* blob = &memo->blobs_.emplace_back(std::move(bytes));
    memo->blob_index_.emplace(sample, blob);
    return blob;
  };
  if (!kept_input) {
    // Bytes a shared read holds never change while held: kept by reference, not copied.
    if (std::shared_ptr<const std::string> borrowed = held_lookup_of(input)) {
      // The pointer is to the shared string, not to the vector's slot, so growth of the vector
      // does not disturb it.
      kept_input = memo->borrowed_.emplace_back(std::move(borrowed)).get();
      memo->blob_index_.emplace(sampled, kept_input);
    } else {
      kept_input = add(sampled, std::string(input));
    }
  }
  if (!kept_output) kept_output = add(output_sampled, std::move(*output));
  // The entry views the kept strings, never the caller's input, which may be gone by the next
  // look-up.
  memo->entries_.emplace(key, Entry{work, tag, *kept_input, *kept_output});
  return std::string_view(*kept_output);
}

}  // namespace zarnwick::lib
