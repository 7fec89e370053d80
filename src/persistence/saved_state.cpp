/*
 * Turns saved states of paths into fingerprints and stored text, reads them back, and brings a
 * path on disk to such a state. File bytes and link targets travel as hex beside a hash of the
 * decoded bytes: the hex is decoded through a memo, the bytes are compared with the hash where a
 * caller asks for verification, and they are then hashed into a fingerprint or written out.
 * Fingerprints made from a stored record and from live content run through the same helpers, so
 * equal states give equal text. Two writers, one building a JSON tree and one appending text
 * directly, have to agree with the reader on member names.
 */
#include "persistence/saved_state.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"
#include "persistence/document.hpp"

namespace zarnwick::persistence {
namespace {

using platform::json::Json;

// The length in front keeps neighbouring parts apart: without it, "ab" followed by "c" would feed
// the hasher the same bytes as "a" followed by "bc".
void update_framed(lib::Sha256& hasher, std::string_view bytes) {
  char len[8];
  std::uint64_t n = bytes.size();
  // Filled from the last byte backwards, so the order does not depend on the machine. A length of
  // 5 becomes seven zero bytes and then 05.
  for (int i = 7; i >= 0; --i) {
    len[i] = static_cast<char>(n & 0xff);
    n >>= 8;
  }
  hasher.update(std::string_view(len, sizeof len));
  hasher.update(bytes);
}

// Either case. No table and no short-circuit, so that the decoding loop below runs on vector registers.
constexpr bool not_hex_digit(unsigned char c) {
  // Each test covers both ends of its range with one comparison, because a character below the
  // range wraps round to a large unsigned value: '/' minus '0' is 255, above 9. Setting bit 0x20
  // folds the case first, so 'G' becomes 'g', which is 6 past 'a' and is refused.
  return (static_cast<unsigned char>(c - '0') > 9) & (static_cast<unsigned char>((c | 0x20) - 'a') > 5);
}

bool is_hex_digit(char c) { return !not_hex_digit(static_cast<unsigned char>(c)); }

// The value of a hex digit of either case ('a' and 'A' are 0x61 and 0x41).
constexpr unsigned char hex_digit_value(unsigned char c) {
  // The shift gives 0 for a decimal digit and 1 for a letter: '7' (0x37) is 7 + 0, 'b' (0x62) is 2
  // + 9 = 11. For other characters the result means nothing, so callers have to test the digit as
  // well.
  return static_cast<unsigned char>((c & 15) + 9 * (c >> 6));
}

#if defined(__SSE2__)
// Sixteen characters at once: all ones in each lane that holds a hex digit of either case.
__m128i hex_digit_lanes(__m128i c) {
  // The same two range tests as not_hex_digit, with the answer turned round. SSE2 has no unsigned
  // "greater than" for bytes, so a saturating subtraction stands in: it leaves zero exactly when
  // the wrapped distance is at most 9, or at most 5 for letters.
  const __m128i zero_digit = _mm_set1_epi8('0'), small_a = _mm_set1_epi8('a'), case_bit = _mm_set1_epi8(0x20);
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5), none = _mm_setzero_si128();
  const __m128i decimal = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(c, zero_digit), nine), none);
  const __m128i letter = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(_mm_or_si128(c, case_bit), small_a), five), none);
  return _mm_or_si128(decimal, letter);
}
#endif

lib::AppError malformed(std::string_view what) {
  return lib::AppError::serialisation(std::string(what));
}

// States compare as text, so stored digits are brought to the case every capture writes;
// otherwise a state written with upper-case digits could never be verified after a restore.
std::string lower_hex(std::string text) {
  // Works in place on the string it was given and changes 'A' to 'F' alone. Anything else, a stray
  // 'G' included, passes through unchanged, so bad text is still refused when it is decoded.
  std::size_t i = 0;
#if defined(__SSE2__)
  // Every stored state's hex passes here when it is read: sixteen digits at a time.
  const __m128i capital_a = _mm_set1_epi8('A'), five = _mm_set1_epi8(5), case_bit = _mm_set1_epi8(0x20);
  const __m128i none = _mm_setzero_si128();
  for (; i + 16 <= text.size(); i += 16) {
    auto* at = reinterpret_cast<__m128i*>(text.data() + i);
    const __m128i v = _mm_loadu_si128(at);
    // A lane is all ones where the character lies from 'A' to 'F'. Masking the case bit with it
    // turns 'C' (0x43) into 'c' (0x63) and leaves digits and small letters alone.
    const __m128i capital = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, capital_a), five), none);
    _mm_storeu_si128(at, _mm_or_si128(v, _mm_and_si128(capital, case_bit)));
  }
#endif
  // Takes what the blocks of sixteen left over: of 40 characters the last 8, or the whole text
  // where SSE2 is not available.
  for (; i < text.size(); ++i) {
    char& c = text[i];
    c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  }
  return text;
}

}  // namespace

// The domain is hashed as the first framed part, so the same parts under two different domains
// give different digests. The order of the parts counts too.
std::string domain_sha256_hex(std::string_view domain, std::span<const std::string_view> parts) {
  lib::Sha256 hasher;
  update_framed(hasher, domain);
  for (auto p : parts) update_framed(hasher, p);
  return hasher.hex_digest();
}

// Lets callers write the parts in braces. The array behind the list lives until the end of the
// calling expression, which is long enough for the span.
std::string domain_sha256_hex(std::string_view domain, std::initializer_list<std::string_view> parts) {
  return domain_sha256_hex(domain, std::span<const std::string_view>(parts.begin(), parts.size()));
}

namespace {

lib::Result<std::string> decode_hex_now(std::string_view hex) {
  // Refused before any decoding: halving the size would otherwise drop the last digit silently,
  // and "abc" would pass as one byte. Empty text is even and decodes to an empty string.
  if (hex.size() % 2 != 0) {
    return std::unexpected(lib::AppError::validation_failed(
        fmt::format("hex text has an odd number of digits ({})", hex.size())));
  }
  // Decoded without a branch per digit; a bad digit is looked for only once one was seen.
  std::string out;
  out.resize_and_overwrite(hex.size() / 2, [&](char*, std::size_t) { return hex.size() / 2; });  // every byte written below
  const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  unsigned char bad = 0;
  const std::size_t n = out.size();  // held: the byte stores could alias the string's own size
  std::size_t i = 0;
#if defined(__SSE2__)
  // Every saved file of an apply is decoded from its hex: 32 digits at a time, checked and
  // valued as the loop below does, then each pair joined into its byte.
  {
    const __m128i low_nibble = _mm_set1_epi8(15), one = _mm_set1_epi8(1), low_byte = _mm_set1_epi16(0x00ff);
    // Gathers the verdict of every block. A lane cleared once stays cleared, so a single test
    // after the loop is enough.
    __m128i ok = _mm_set1_epi8(-1);
    const auto values = [&](__m128i c) {
      ok = _mm_and_si128(ok, hex_digit_lanes(c));
      // The shift works on 16-bit lanes and drags in bits of the neighbouring byte; the mask with
      // 1 leaves just bit 6 of each character, which tells letters from decimal digits.
      const __m128i above = _mm_and_si128(_mm_srli_epi16(c, 6), one);
      // Nine times `above`, built as eight times plus once, since SSE2 has no byte multiplication.
      // `above` is 0 or 1, so the shift cannot spill into the next byte.
      const __m128i v = _mm_add_epi8(_mm_and_si128(c, low_nibble), _mm_add_epi8(_mm_slli_epi16(above, 3), above));
      // Each 16-bit lane holds a pair, its first digit in the low byte: first << 4 | second.
      return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low_byte), 4), _mm_srli_epi16(v, 8));
    };
    // `i` counts bytes written, so the input is read at twice that offset. A content of 20 bytes
    // takes one round here and leaves 4 bytes to the loop below.
    for (; i + 16 <= n; i += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
      // With valid digits each 16-bit lane is at most 255, so the saturating pack changes no value
      // and just narrows the lanes. The two calls may run in either order, because they touch `ok`
      // with nothing but an "and".
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(values(first), values(second)));
    }
    if (_mm_movemask_epi8(ok) != 0xffff) bad = 1;
  }
#endif
  for (; i < n; ++i) {
    const unsigned char hi = in[2 * i], lo = in[2 * i + 1];
    bad |= static_cast<unsigned char>(not_hex_digit(hi) | not_hex_digit(lo));
    bytes[i] = static_cast<unsigned char>((hex_digit_value(hi) << 4) | hex_digit_value(lo));
  }
  // The whole text is searched again to name the first bad digit, counted from zero: "4g" reports
  // position 1. The search uses the same digit test that set `bad`, so it finds one and `hex[at]`
  // stays within the text.
  if (bad) {
    const auto at = static_cast<std::size_t>(std::find_if_not(hex.begin(), hex.end(), is_hex_digit) - hex.begin());
    return std::unexpected(lib::AppError::validation_failed(
        fmt::format("invalid hex character {} at position {}", lib::describe_text_byte(hex[at]), at)));
  }
  return out;
}

// `compute` remembered for the apply under way (see lib/work_memo.hpp), handed out in place:
// the view lives as long as the memo and `held`; the error passed on.
lib::Result<std::string_view> remembered_view(lib::WorkMemo::Work work, std::uint32_t tag, std::string_view input,
                                              const std::function<lib::Result<std::string>()>& compute,
                                              std::string& held) {
  // The memo's callback can say "no value" but not why, so the error leaves through this variable
  // beside it.
  std::optional<lib::AppError> failure;
  auto out = lib::WorkMemo::remembered_view(
      work, tag, input,
      [&]() -> std::optional<std::string> {
        auto r = compute();
        if (r) return std::move(*r);
        failure = std::move(r.error());
        return std::nullopt;
      },
      held);
  // An empty result is taken to mean that `compute` ran and failed, the one case in which
  // `failure` is filled.
  if (!out) return std::unexpected(std::move(*failure));
  return *out;
}

// The owning form of remembered_view, for callers whose result has to outlast the memo.
lib::Result<std::string> remembered(lib::WorkMemo::Work work, std::uint32_t tag, std::string_view input,
                                    const std::function<lib::Result<std::string>()>& compute) {
  std::string held;
  auto out = remembered_view(work, tag, input, compute, held);
  if (!out) return std::unexpected(std::move(out.error()));
  // When the view covers exactly `held`, that string is given back itself and no second copy is
  // made. Any other view points at memory this function does not own and has to be copied.
  if (out->data() == held.data() && out->size() == held.size()) return held;
  return std::string(*out);
}

// The bytes a saved hex text stands for, without a copy of them where the memo keeps them.
lib::Result<std::string_view> decoded_view(std::string_view hex, std::string& held) {
  // The view may point into `held`, so the caller has to keep that string alive and unchanged for
  // as long as it uses the bytes. Kind of work, tag and input are the same as in decode_saved_hex.
  return remembered_view(lib::WorkMemo::Work::hex_decode, 0, hex, [&] { return decode_hex_now(hex); }, held);
}

}  // namespace

lib::Result<std::string> decode_saved_hex(std::string_view hex) {
  return remembered(lib::WorkMemo::Work::hex_decode, 0, hex, [&] { return decode_hex_now(hex); });
}

namespace {

// The kind is hashed in front of the target, so a link to "x" and a file containing "x" get
// different fingerprints. The memo's answer is dereferenced unchecked because the callback has no
// path that returns nullopt.
std::string symlink_fingerprint(std::string_view target) {
  return *lib::WorkMemo::remembered(lib::WorkMemo::Work::link_fingerprint, 0, target, [&]() -> std::optional<std::string> {
    return domain_sha256_hex(kFileStateDomain, {"symlink", target});
  });
}

// The mode serves as the memo's tag because it is part of what is hashed: the same content under
// 0644 and 0600 must not share one remembered result.
std::string regular_fingerprint(std::uint32_t mode, std::string_view content) {
  return *lib::WorkMemo::remembered(lib::WorkMemo::Work::file_fingerprint, mode, content, [&]() -> std::optional<std::string> {
    // Most significant byte first, independent of the machine: mode 0644 is 0x1a4 and becomes 00
    // 00 01 a4.
    const char bytes[4] = {static_cast<char>((mode >> 24) & 0xff), static_cast<char>((mode >> 16) & 0xff),
                           static_cast<char>((mode >> 8) & 0xff), static_cast<char>(mode & 0xff)};
    // The length 4 is given explicitly, since the mode bytes usually contain zeros that would end
    // a C string early.
    return domain_sha256_hex(kFileStateDomain, {"regular", std::string_view(bytes, 4), content});
  });
}

// Hashes the decoded bytes, not their hex, and compares the digest as text. The path serves the
// error message alone.
lib::Result<void> check_saved_bytes(const SavedPath& saved, std::string_view bytes, const std::string& hash) {
  if (lib::sha256_hex(bytes) != hash) {
    return std::unexpected(
        lib::AppError::snapshot_integrity_failed(fmt::format("integrity mismatch for {}", saved.path.string())));
  }
  return {};
}

}  // namespace

// Depends on kind, mode and content. The stored hash is not looked at, so a fingerprint coming
// back says nothing about whether the record agrees with itself; verify_saved_file_state answers
// that.
lib::Result<std::string> file_state_fingerprint(const SavedFileState& state) {
  if (std::holds_alternative<lib::SavedMissing>(state)) return domain_sha256_hex(kFileStateDomain, {"missing"});
  if (const auto* link = std::get_if<lib::SavedSymlink>(&state)) {
    std::string held;
    auto target = decoded_view(link->target_hex, held);
    if (!target) return std::unexpected(target.error());
    return symlink_fingerprint(*target);
  }
  const auto& reg = std::get<lib::SavedRegular>(state);
  // Looked up by the stored hex itself: a state asked again is matched on its whole hex text
  // and its mode, without a decoded copy.
  return remembered(lib::WorkMemo::Work::state_fingerprint, reg.mode, reg.content_hex, [&]() -> lib::Result<std::string> {
    std::string held;
    auto content = decoded_view(reg.content_hex, held);
    if (!content) return std::unexpected(content.error());
    return regular_fingerprint(reg.mode, *content);
  });
}

// Has to hash the same parts as file_state_fingerprint for the same state, which is why both use
// the two helpers above. The bytes are dereferenced for links and regular files, so those kinds
// must come with content.
std::string content_fingerprint(const lib::PathContent& current) {
  switch (current.kind) {
    case lib::PathContent::Kind::missing: return domain_sha256_hex(kFileStateDomain, {"missing"});
    case lib::PathContent::Kind::symlink: return symlink_fingerprint(*current.bytes);
    case lib::PathContent::Kind::regular: break;
  }
  return regular_fingerprint(current.mode, *current.bytes);
}

// Ties the state to its place: the same content at two paths gives two hashes. The path goes in as
// its native bytes, so one that is not UTF-8 can be hashed although it cannot be stored as JSON.
lib::Result<std::string> saved_path_hash(const SavedPath& saved) {
  auto fp = file_state_fingerprint(saved.state);
  if (!fp) return std::unexpected(fp.error());
  return domain_sha256_hex(kSavedPathDomain, {saved.path.native(), *fp});
}

lib::Result<void> verify_saved_file_state(const SavedPath& saved) {
  // Both kinds that carry bytes are reduced to a hash and a hex text, so the decoding and the
  // comparison stand here once.
  const std::string* hash = nullptr;
  const std::string* hex = nullptr;
  if (const auto* reg = std::get_if<lib::SavedRegular>(&saved.state)) {
    hash = &reg->hash;
    hex = &reg->content_hex;
  } else if (const auto* link = std::get_if<lib::SavedSymlink>(&saved.state)) {
    hash = &link->hash;
    hex = &link->target_hex;
  } else {
    return {};
  }
  std::string held;
  auto bytes = decoded_view(*hex, held);
  if (!bytes) return std::unexpected(bytes.error());
  return check_saved_bytes(saved, *bytes, *hash);
}

// Must give the same text as saved_path_hash for the same state, because a snapshot's manifest
// hash is built with that function and checked with this one. The bytes are at hand after the
// check, so they go straight to the fingerprint helpers.
lib::Result<std::string> verified_saved_path_hash(const SavedPath& saved) {
  std::string fp;
  std::string held;
  if (const auto* reg = std::get_if<lib::SavedRegular>(&saved.state)) {
    auto content = decoded_view(reg->content_hex, held);
    if (!content) return std::unexpected(content.error());
    if (auto ok = check_saved_bytes(saved, *content, reg->hash); !ok) return std::unexpected(ok.error());
    fp = regular_fingerprint(reg->mode, *content);
  } else if (const auto* link = std::get_if<lib::SavedSymlink>(&saved.state)) {
    auto target = decoded_view(link->target_hex, held);
    if (!target) return std::unexpected(target.error());
    if (auto ok = check_saved_bytes(saved, *target, link->hash); !ok) return std::unexpected(ok.error());
    fp = symlink_fingerprint(*target);
  } else {
    fp = domain_sha256_hex(kFileStateDomain, {"missing"});
  }
  return domain_sha256_hex(kSavedPathDomain, {saved.path.native(), fp});
}

namespace {

// `hash` and `hex` are what a capture records of `bytes`: the hex is theirs, in lower case as
// the capture writes it (any other text does not match), and the hash is theirs.
bool recorded_as(std::string_view bytes, const std::string& hash, std::string_view hex) {
  // The hex is compared first, and the digest is computed only when it matches.
  return lib::is_hex_of(bytes, hex) && lib::sha256_hex(bytes) == hash;
}

}  // namespace

// Compares in the direction of the disk: the bytes just read are held against the stored hex, so
// nothing stored is decoded. A difference is the answer false; an error means the path could not
// be read.
lib::Result<bool> path_matches_saved_state(const SavedPath& saved) {
  auto current = lib::read_path_content(saved.path);
  if (!current) return std::unexpected(current.error());
  switch (current->kind) {
    case lib::PathContent::Kind::missing: return std::holds_alternative<lib::SavedMissing>(saved.state);
    case lib::PathContent::Kind::symlink: {
      const auto* link = std::get_if<lib::SavedSymlink>(&saved.state);
      // A path that has turned from a link into a file or the reverse has no matching alternative,
      // so the pointer is null and the answer is false. A link's mode plays no part.
      return link != nullptr && recorded_as(*current->bytes, link->hash, link->target_hex);
    }
    case lib::PathContent::Kind::regular: break;
  }
  const auto* regular = std::get_if<lib::SavedRegular>(&saved.state);
  // The mode is compared before the content, which spares the hashing when the mode alone differs.
  return regular != nullptr && regular->mode == current->mode &&
         recorded_as(*current->bytes, regular->hash, regular->content_hex);
}

// Makes the link under a temporary name in the target's own folder and renames it over the path.
// Rename replaces the old entry in one step, so a reader finds either the old entry or the new
// link; symlink itself cannot replace an existing name.
lib::Result<void> atomic_replace_symlink(const std::filesystem::path& path, std::string_view target) {
  std::filesystem::path parent = path.parent_path();
  // A bare name such as "link" has an empty parent and is refused, because the temporary name
  // needs a folder to stand in.
  if (parent.empty()) {
    return std::unexpected(
        lib::AppError::internal(fmt::format("atomic_replace_symlink: target path has no parent: {}", path.string())));
  }
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return std::unexpected(lib::AppError::from_error_code(ec, path));
  // Declared outside the block so that the name outlives the handle, which ends before the link is
  // made.
  std::filesystem::path temp_name;
  {
    auto temp = lib::create_temp_beside(parent);
    if (!temp) return std::unexpected(std::move(temp.error()).in_file(path));
    temp_name = temp->path();
    // The temporary file only reserved a unique name; the link takes it over.
  }
  ::unlink(temp_name.c_str());
  // symlink wants zero-terminated text, which a string_view does not promise.
  std::string target_z(target);
  if (::symlink(target_z.c_str(), temp_name.c_str()) != 0) return std::unexpected(lib::AppError::from_errno(errno, path));
  if (::rename(temp_name.c_str(), path.c_str()) != 0) {
    // Kept before the clean-up, since unlink may overwrite errno and the caller would be told the
    // wrong reason.
    int err = errno;
    ::unlink(temp_name.c_str());
    return std::unexpected(lib::AppError::from_errno(err, path));
  }
  // Syncs the folder, because the rename is a change to the folder's entries. An error from here
  // arrives when the new link is already in place.
  return lib::fsync_folder(parent);
}

// The stored bytes are decoded and checked before the path is touched, so a record that fails its
// check leaves the path as it was. A missing state has no bytes to check and goes straight to
// removal.
lib::Result<void> write_saved_state(const SavedPath& saved) {
  if (std::holds_alternative<lib::SavedMissing>(saved.state)) return design::store::remove_file_if_exists(saved.path);
  // The bytes that were checked against the stored hash are the bytes written.
  std::string held;
  if (const auto* reg = std::get_if<lib::SavedRegular>(&saved.state)) {
    auto content = decoded_view(reg->content_hex, held);
    if (!content) return std::unexpected(content.error());
    if (auto ok = check_saved_bytes(saved, *content, reg->hash); !ok) return ok;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644.
    return lib::atomic_write(saved.path, *content, static_cast<mode_t>(reg->mode & 07777));
  }
  const auto& link = std::get<lib::SavedSymlink>(saved.state);
  auto target = decoded_view(link.target_hex, held);
  if (!target) return std::unexpected(target.error());
  if (auto ok = check_saved_bytes(saved, *target, link.hash); !ok) return ok;
  return atomic_replace_symlink(saved.path, *target);
}

lib::Result<void> check_fingerprint_text(std::string_view text) {
  // Every fingerprint of a journal is checked each time it is stored or read: no branch per digit.
  unsigned char bad = text.size() != 64;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen digits at a time.
  if (!bad) {
    // Reached only with 64 characters, so four rounds cover the text and leave nothing to the loop
    // below.
    __m128i ok = _mm_set1_epi8(-1);
    for (; i + 16 <= text.size(); i += 16)
      ok = _mm_and_si128(ok, hex_digit_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i))));
    if (_mm_movemask_epi8(ok) != 0xffff) bad = 1;
  }
#endif
  // Does the whole check where SSE2 is not available. `bad` only gains bits here, so a wrong
  // length noted earlier stays noted.
  for (; i < text.size(); ++i) bad |= static_cast<unsigned char>(not_hex_digit(static_cast<unsigned char>(text[i])));
  if (bad) return std::unexpected(lib::AppError::validation_failed("transaction contains an invalid fingerprint"));
  return {};
}

// The member names are those read_state_from looks up, and append_state_pretty writes the same
// ones; a change has to be made in all three. The mode is stored whole, without the mask
// write_saved_state applies.
Json saved_file_state_to_json(const SavedFileState& state) {
  Json j = Json::object();
  if (std::holds_alternative<lib::SavedMissing>(state)) {
    j["kind"] = "missing";
  } else if (const auto* reg = std::get_if<lib::SavedRegular>(&state)) {
    j["kind"] = "regular";
    j["hash"] = reg->hash;
    j["content_hex"] = reg->content_hex;
    j["mode"] = reg->mode;
  } else {
    const auto& link = std::get<lib::SavedSymlink>(state);
    j["kind"] = "symlink";
    j["hash"] = link.hash;
    j["target_hex"] = link.target_hex;
  }
  return j;
}

// Keeps the order of `files`, which matters because a snapshot's manifest hash runs over the paths
// in that order. The first path that cannot be written as text ends the whole conversion.
lib::Result<Json> saved_paths_to_json(const std::vector<SavedPath>& files) {
  Json arr = Json::array();
  for (const auto& f : files) {
    auto p = path_json_text(f.path);
    if (!p) return std::unexpected(p.error());
    Json entry = Json::object();
    entry["path"] = *p;
    entry["state"] = saved_file_state_to_json(f.state);
    arr.push_back(std::move(entry));
  }
  return arr;
}

namespace {

// A line break and the indentation of `level` in write_pretty's form.
void pretty_line(std::string& out, unsigned level) {
  out.push_back('\n');
  // Two spaces for each level, so level 2 starts its line with four.
  out.append(2 * static_cast<std::size_t>(level), ' ');
}

// `"key": ` on a line of its own inside an object standing `level` deep; the first member
// opens the object, every other one follows a comma.
void pretty_member(std::string& out, std::string_view key, unsigned level, bool first) {
  out.push_back(first ? '{' : ',');
  pretty_line(out, level + 1);
  platform::json::append_string(out, key);
  out.append(": ");
}

void pretty_string_member(std::string& out, std::string_view key, std::string_view value, unsigned level, bool first) {
  pretty_member(out, key, level, first);
  platform::json::append_string(out, value);
}

// Writes just the closing brace. The opening one comes from the first pretty_member, so an object
// needs at least one member before this call.
void pretty_close(std::string& out, unsigned level) {
  pretty_line(out, level);
  out.push_back('}');
}

// Writes the members in the order saved_file_state_to_json sets them. The two have to change
// together, or the direct text and the tree's text drift apart.
void append_state_pretty(std::string& out, const SavedFileState& state, unsigned level) {
  if (std::holds_alternative<lib::SavedMissing>(state)) {
    pretty_string_member(out, "kind", "missing", level, true);
  } else if (const auto* reg = std::get_if<lib::SavedRegular>(&state)) {
    pretty_string_member(out, "kind", "regular", level, true);
    pretty_string_member(out, "hash", reg->hash, level, false);
    pretty_string_member(out, "content_hex", reg->content_hex, level, false);
    pretty_member(out, "mode", level, false);
    // Written in decimal, so a mode of 0644 reads 420 in the document.
    out.append(std::to_string(reg->mode));
  } else {
    const auto& link = std::get<lib::SavedSymlink>(state);
    pretty_string_member(out, "kind", "symlink", level, true);
    pretty_string_member(out, "hash", link.hash, level, false);
    pretty_string_member(out, "target_hex", link.target_hex, level, false);
  }
  pretty_close(out, level);
}

}  // namespace

// An estimate for reserving, not a bound: escapes in a path and deeper indentation are not
// counted, and falling short costs one more growth of the string. One missing state at
// "/etc/hosts" gives 2 + 10 + 192 = 204.
std::size_t saved_paths_text_size(const std::vector<SavedPath>& files) {
  std::size_t size = 2;
  for (const auto& f : files) {
    size += f.path.native().size() + 192;
    if (const auto* reg = std::get_if<lib::SavedRegular>(&f.state)) size += reg->hash.size() + reg->content_hex.size();
    if (const auto* link = std::get_if<lib::SavedSymlink>(&f.state)) size += link->hash.size() + link->target_hex.size();
  }
  return size;
}

lib::Result<void> append_saved_paths_pretty(std::string& out, const std::vector<SavedPath>& files, unsigned level) {
  // An empty list stays on one line; the general form below would put a line break between the
  // brackets.
  if (files.empty()) {
    out.append("[]");
    return {};
  }
  out.push_back('[');
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    auto p = path_json_text(f.path);
    // The text appended so far stays in `out`, so after an error the caller has to discard it.
    if (!p) return std::unexpected(p.error());
    if (i > 0) out.push_back(',');
    pretty_line(out, level + 1);
    // With `level` 1 the entry's brace stands four spaces in, its "path" and "state" six, and the
    // members of the state eight, which is why the state is written at `level + 2`.
    pretty_string_member(out, "path", *p, level + 1, true);
    pretty_member(out, "state", level + 1, false);
    append_state_pretty(out, f.state, level + 2);
    pretty_close(out, level + 1);
  }
  pretty_line(out, level);
  out.push_back(']');
  return {};
}

// "files" is set once the whole array exists, so after an error the object is unchanged.
lib::Result<void> write_saved_paths_json(Json& object, const std::vector<SavedPath>& files) {
  auto arr = saved_paths_to_json(files);
  if (!arr) return std::unexpected(arr.error());
  object["files"] = std::move(*arr);
  return {};
}

namespace {

// Reads from a const value by copying its texts, from a value the caller gives up by moving
// them out: the hex texts of a stored state are most of its bytes.
template <class J>
lib::Result<SavedFileState> read_state_from(J& value) {
  // `J` is either `Json` or `const Json`, and that constness alone decides between moving and
  // copying. The first missing or mistyped member ends the reading.
  if (!value.is_object()) return std::unexpected(malformed("invalid type: expected a saved file state object"));
  // In the moving form a text is gone from the value once it was asked for, so each member may be
  // read only once.
  auto text_member = [&](const char* name) -> lib::Result<std::string> {
    auto it = value.find(name);
    if (it == value.end()) return std::unexpected(malformed(platform::json::missing_field(name)));
    if (!it->is_string()) return std::unexpected(malformed(platform::json::invalid_type(*it, "a string")));
    if constexpr (std::is_const_v<J>)
      return it->template get<std::string>();
    else
      return std::move(it->template get_ref<std::string&>());
  };
  auto kind = text_member("kind");
  if (!kind) return std::unexpected(kind.error());
  // Returns before any other member is looked up, so a hash or mode beside the kind "missing" goes
  // unnoticed.
  if (*kind == "missing") return lib::SavedMissing{};
  if (*kind == "regular") {
    auto hash = text_member("hash");
    if (!hash) return std::unexpected(hash.error());
    auto content = text_member("content_hex");
    if (!content) return std::unexpected(content.error());
    auto it = value.find("mode");
    if (it == value.end()) return std::unexpected(malformed(platform::json::missing_field("mode")));
    auto mode = platform::json::read_u32(*it);
    if (!mode) return std::unexpected(malformed(mode.error()));
    // The hex is brought to lower case but not checked here; an odd length or a bad digit shows up
    // when the state is decoded.
    return lib::SavedRegular{std::move(*hash), *mode, lower_hex(std::move(*content))};
  }
  if (*kind == "symlink") {
    auto hash = text_member("hash");
    if (!hash) return std::unexpected(hash.error());
    auto target = text_member("target_hex");
    if (!target) return std::unexpected(target.error());
    return lib::SavedSymlink{std::move(*hash), lower_hex(std::move(*target))};
  }
  static constexpr std::string_view kinds[] = {"missing", "regular", "symlink"};
  return std::unexpected(malformed(platform::json::unknown_variant(*kind, kinds)));
}

// Reads all entries or fails with the first bad one. `auto&` takes over the constness of `files`,
// so read_state_from picks the same form, copying or moving, as the path below.
template <class J>
lib::Result<std::vector<SavedPath>> read_paths_from(J& files) {
  if (!files.is_array()) return std::unexpected(malformed(platform::json::invalid_type(files, "a sequence")));
  std::vector<SavedPath> out;
  out.reserve(files.size());
  for (auto& entry : files) {
    if (!entry.is_object()) return std::unexpected(malformed(platform::json::invalid_type(entry, "struct SavedPath")));
    auto p = entry.find("path");
    if (p == entry.end()) return std::unexpected(malformed(platform::json::missing_field("path")));
    if (!p->is_string()) return std::unexpected(malformed(platform::json::invalid_type(*p, "a string")));
    auto s = entry.find("state");
    if (s == entry.end()) return std::unexpected(malformed(platform::json::missing_field("state")));
    auto state = read_state_from(*s);
    if (!state) return std::unexpected(state.error());
    if constexpr (std::is_const_v<J>)
      out.push_back({std::filesystem::path(p->template get<std::string>()), std::move(*state)});
    else
      out.push_back({std::filesystem::path(std::move(p->template get_ref<std::string&>())), std::move(*state)});
  }
  return out;
}

}  // namespace

lib::Result<SavedFileState> read_saved_file_state(const Json& value) { return read_state_from(value); }

lib::Result<std::vector<SavedPath>> read_saved_paths(const Json& files) { return read_paths_from(files); }

// Inside the function `files` is an lvalue of plain `Json`, so the moving form is chosen. The
// texts already taken are gone from the caller's value even if a later entry fails.
lib::Result<std::vector<SavedPath>> read_saved_paths(Json&& files) { return read_paths_from(files); }

}  // namespace zarnwick::persistence
