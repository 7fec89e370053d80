#pragma once
// The program's one JSON layer: nlohmann for the value tree and parsing, our own writer (exact
// number and escape rules, declaration order) and a typed reader whose error texts use the
// wording of serde ("missing field `x`", "invalid type: ..., expected ...").
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "lib/app_error.hpp"

namespace zarnwick::platform::json {

using Json = nlohmann::ordered_json;

// ---- writer ----------------------------------------------------------------------------
// Members in insertion order; escapes \" \\ \b \f \n \r \t, lower-case \u00xx for other
// control characters, everything else raw; text that is not UTF-8 goes through the lossy
// conversion; whole doubles keep ".0"; non-finite numbers are written null.
std::string write_compact(const Json& value);
// Two-space indentation, "key": value, empty containers as [] and {}.
std::string write_pretty(const Json& value);
// Appends the pretty form of a value that stands `level` objects or arrays deep in a pretty
// text, its inner lines indented as they are there (level 0 is write_pretty).
void append_pretty(std::string& out, const Json& value, unsigned level);
// write_compact's form of a value, or of a string, at the end of `out`.
void append_compact(std::string& out, const Json& value);
void append_string(std::string& out, std::string_view text);

// A value the writers put out as `text` itself, which must be one JSON value in write_compact's
// form: a large reply assembled from text kept elsewhere goes out without being built as a tree
// first. Anything that reads the value rather than writing it sees a byte array.
Json raw_text(std::string_view text);
// The text of such a value; nothing for any other value.
std::optional<std::string_view> raw_text_of(const Json& value);

// The shortest text that reads back as this double ("1.0", "0.1", "1e20", "1.5e-7").
std::string format_f64(double v);
// The shortest text that reads back as this float ("0.1" for 0.1f).
std::string format_f32(float v);

// A number holding the double whose shortest text is the float's shortest text, so 0.1f is
// written 0.1 and never 0.10000000149011612. Non-finite stays non-finite (written null).
Json f32(float v);

// The value, or null when there is none.
template <class T>
Json optional_to_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// ---- parser ----------------------------------------------------------------------------
struct ParseOptions {
  bool reject_duplicate_keys = false;  // else the last value wins, at the first one's position
  bool reject_duplicate_root_keys = false;  // only a repeated member of the root object is refused
  unsigned max_depth = 128;            // arrays and objects nested deeper are refused
};

// Strict JSON, nothing but white space after the value. Failures are AppError::serialisation
// with a text ending in " at line L column C". Never throws.
lib::Result<Json> parse(std::string_view text, ParseOptions options = {});

// For a number literal beyond a double's range: true when it is too large, false when it is too
// small (it then reads as zero). Any length of exponent is fine.
bool number_literal_too_large(std::string_view literal);

// Reads a JSON text of a known shape straight into the caller's own values, without building a
// tree: for the large files read whole at start (the design summaries), where the tree and its
// many small allocations cost more than the reading. Strict JSON as `parse` reads it. After the
// first fault every call returns false, and `error` names the fault as `parse` would.
class Reader {
 public:
  enum class Next { Null, Boolean, Number, String, Array, Object, End, Bad };

  explicit Reader(std::string_view text, unsigned max_depth = 128);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // What the next value is, from its first character; nothing is read.
  Next next();
  // Each member of the object that comes next: `member(std::string& key)` is called with the
  // reader at the member's value and reads it (or skips it); it may move the key away. A key
  // given twice is passed twice. `member` returning false is a fault.
  template <class F>
  bool object(F&& member) {
    return read_object(const_cast<void*>(static_cast<const void*>(&member)), [](void* f, std::string& key) {
      return (*static_cast<std::remove_reference_t<F>*>(f))(key);
    });
  }
  // Each item of the array that comes next: `item()` reads it.
  template <class F>
  bool array(F&& item) {
    return read_array(const_cast<void*>(static_cast<const void*>(&item)),
                      [](void* f) { return (*static_cast<std::remove_reference_t<F>*>(f))(); });
  }
  bool null();
  bool boolean(bool& out);
  // Only a number without fraction or exponent that fits.
  bool integer(std::int64_t& out);
  bool number(double& out);
  bool string(std::string& out);
  // The string's content as a view: of the text itself where it needs no decoding, else of
  // `decoded`, which then holds it. The view lives as long as both.
  bool text_view(std::string_view& out, std::string& decoded);
  // The string in write_compact's form at the end of `out`; one that needs no escape either way
  // goes over as it stands, undecoded.
  bool string_as_written(std::string& out);
  // Any value, read and dropped.
  bool skip();
  // Only white space is left.
  bool finish();
  bool failed() const;
  lib::AppError error() const;

 private:
  bool read_object(void* member, bool (*call)(void*, std::string&));
  bool read_array(void* item, bool (*call)(void*));
  struct State;
  std::unique_ptr<State> s_;
};

// For a direct reading: a member an object may name once, as the bit `member` of `seen`; false
// when it came before.
bool first_member(unsigned& seen, unsigned member);

// ---- error texts (serde wording) -------------------------------------------------------
std::string missing_field(std::string_view name);    // missing field `name`
std::string duplicate_field(std::string_view name);  // duplicate field `name`
std::string unknown_field(std::string_view name, std::span<const std::string_view> expected);
std::string unknown_field(std::string_view name, std::initializer_list<std::string_view> expected);
// unknown variant `x`, expected one of `a`, `b`, `c`
std::string unknown_variant(std::string_view got, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view got, std::initializer_list<std::string_view> expected);
// How serde names an unexpected value: string "x", integer `5`, floating point `1.5`,
// boolean `true`, null, map, sequence.
std::string describe_unexpected(const Json& got);
// invalid type: string "x", expected a boolean
std::string invalid_type(const Json& got, std::string_view expected);
// invalid value: integer `300`, expected u8
std::string invalid_value(const Json& got, std::string_view expected);
// Same, with the unexpected value already described (e.g. "string \"x\"").
std::string invalid_value_text(std::string_view unexpected, std::string_view expected);
// invalid length 2, expected struct X with 3 elements
std::string invalid_length(std::size_t length, std::string_view expected);

// ---- typed getters ---------------------------------------------------------------------
// The error is the serde-style text; callers add context and wrap it in an AppError.
template <class T>
using Read = std::expected<T, std::string>;

// An enumeration: its name as text, or an object with one member naming it. The index of the
// name in `variants`.
Read<std::size_t> read_variant(const Json& v, std::span<const std::string_view> variants);
Read<std::size_t> read_variant(const Json& v, std::initializer_list<std::string_view> variants);
Read<bool> read_bool(const Json& v);
Read<std::string> read_string(const Json& v);
// Only JSON integers; out of range is "invalid value: integer `300`, expected u8"; a number
// with a fraction part or exponent (255.0) is an invalid type.
Read<std::uint8_t> read_u8(const Json& v);
Read<std::uint16_t> read_u16(const Json& v);
Read<std::uint32_t> read_u32(const Json& v);
Read<std::uint64_t> read_u64(const Json& v);
Read<std::int32_t> read_i32(const Json& v);
Read<std::int64_t> read_i64(const Json& v);
// Any number; f32 is the nearest float.
Read<float> read_f32(const Json& v);
Read<double> read_f64(const Json& v);

// Member of an object, or nullptr when absent (or when v is not an object).
const Json* find_member(const Json& object, std::string_view key);

// An empty object with room for `members`: an object that grows copies every member it holds
// with all they hold, so one that takes a large member before its others starts with room.
Json object_with_room(std::size_t members);

// Adds a member the caller knows `object` does not have yet, at its end, without the look-up
// that makes filling a large object one member at a time quadratic. `object` must be an object.
void append_member(Json& object, std::string key, Json value);

// Wraps a reader error as the AppError the layer hands out.
inline lib::AppError to_app_error(std::string text) { return lib::AppError::serialisation(std::move(text)); }

}  // namespace zarnwick::platform::json
