#pragma once
// What a command handler sees and returns. Header-only, so a subsystem can write its handlers
// without linking the dispatcher (the dispatcher links the subsystem, never the other way).
//
// Binding a command:
//   1. Write, in the owning subsystem, a function with the Handler signature:
//        commands::Outcome v2_rename_my_design(const commands::Args& args) {
//          auto renamed = library::rename_my_design(args.text("id"), args.text("newName"));
//          if (!renamed) return commands::fail(renamed.error());   // AppError
//          return commands::ok();                                  // resolves with null
//        }
//   2. In src/command_table/catalogue.cpp put its address in the command's row (the last
//      column, nullptr until then), include its header, and add the subsystem's target to
//      DEPS in src/command_table/CMakeLists.txt.
// By the time the handler runs every argument of its row has been read and checked in order,
// so the getters below cannot fail for the row's keys and types. A structured argument arrives
// as its JSON value; give the row a StructuredCheck (spec.hpp) that reads it with the same
// reader the handler uses, so a malformed value is reported as the argument error.
// Synchronous and inline handlers run on the GUI thread; asynchronous ones on the blocking
// pool, with their own copy of the arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::commands {

using platform::json::Json;
// A map of text to text in the order the page sent it.
using TextMap = std::vector<std::pair<std::string, std::string>>;

class Args {
 public:
  Args() = default;
  explicit Args(Json object) : json_(std::move(object)) {}

  const Json& json() const { return json_; }

  std::string text(std::string_view key) const { return opt_text(key).value_or(std::string()); }
  std::optional<std::string> opt_text(std::string_view key) const {
    const Json* v = get(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get_ref<const std::string&>();
  }
  bool boolean(std::string_view key) const { return opt_bool(key).value_or(false); }
  std::optional<bool> opt_bool(std::string_view key) const {
    const Json* v = get(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
  }
  float f32(std::string_view key) const { return opt_f32(key).value_or(0.0f); }
  std::optional<float> opt_f32(std::string_view key) const {
    const Json* v = get(key);
    if (!v || !v->is_number()) return std::nullopt;
    return static_cast<float>(v->get<double>());
  }
  std::optional<std::uint32_t> opt_u32(std::string_view key) const { return opt_int<std::uint32_t>(key); }
  std::optional<std::uint16_t> opt_u16(std::string_view key) const { return opt_int<std::uint16_t>(key); }
  std::optional<std::int8_t> opt_i8(std::string_view key) const { return opt_int<std::int8_t>(key); }
  std::vector<std::string> text_list(std::string_view key) const {
    return opt_text_list(key).value_or(std::vector<std::string>{});
  }
  std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const {
    const Json* v = get(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const Json& item : *v)
      if (item.is_string()) out.push_back(item.get_ref<const std::string&>());
    return out;
  }
  TextMap text_map(std::string_view key) const { return opt_text_map(key).value_or(TextMap{}); }
  std::optional<TextMap> opt_text_map(std::string_view key) const {
    const Json* v = get(key);
    if (!v || !v->is_object()) return std::nullopt;
    TextMap out;
    for (auto it = v->begin(); it != v->end(); ++it)
      if (it.value().is_string()) out.emplace_back(it.key(), it.value().get_ref<const std::string&>());
    return out;
  }
  std::vector<std::uint32_t> u32_list(std::string_view key) const {
    const Json* v = get(key);
    std::vector<std::uint32_t> out;
    if (!v || !v->is_array()) return out;
    for (const Json& item : *v)
      if (item.is_number_unsigned()) out.push_back(static_cast<std::uint32_t>(item.get<std::uint64_t>()));
    return out;
  }
  // A structured argument as sent; null when an optional one is absent.
  const Json& structured(std::string_view key) const {
    static const Json null_value;
    const Json* v = get(key);
    return v ? *v : null_value;
  }

 private:
  const Json* get(std::string_view key) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(key);
    if (it == json_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  template <class T>
  std::optional<T> opt_int(std::string_view key) const {
    const Json* v = get(key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return static_cast<T>(v->get<std::uint64_t>());
    if (v->is_number_integer()) return static_cast<T>(v->get<std::int64_t>());
    return std::nullopt;
  }

  Json json_ = Json::object();
};

// A failure of a command's work. The command's error form decides how it is rejected: an
// AppError becomes the CommandError object or its English display text; a message is sent as
// it is (plain-text commands) or as the detail of an internal error (CommandError commands).
// An unwritable reply is always plain text.
class Failure {
 public:
  enum class Kind { Error, Message, ReplyUnwritable };

  static Failure error(lib::AppError e) { return Failure(Kind::Error, std::move(e)); }
  static Failure message(std::string text) { return Failure(Kind::Message, std::move(text)); }
  static Failure reply_unwritable(std::string text) { return Failure(Kind::ReplyUnwritable, std::move(text)); }

  Kind kind() const { return kind_; }
  const lib::AppError* app_error() const { return std::get_if<lib::AppError>(&value_); }
  const std::string* text() const { return std::get_if<std::string>(&value_); }

 private:
  Failure(Kind k, std::variant<lib::AppError, std::string> v) : kind_(k), value_(std::move(v)) {}
  Kind kind_;
  std::variant<lib::AppError, std::string> value_;
};

// The work's result: the reply value (null for a command without one) or its failure.
using Outcome = std::expected<Json, Failure>;

inline Outcome ok(Json value = nullptr) { return Outcome(std::move(value)); }
inline Outcome fail(lib::AppError e) { return std::unexpected(Failure::error(std::move(e))); }
inline Outcome fail_message(std::string text) { return std::unexpected(Failure::message(std::move(text))); }
// From a Result: the value through `encode`, the error as the failure.
template <class T, class Encode>
Outcome from_result(lib::Result<T> r, Encode&& encode) {
  if (!r) return fail(std::move(r.error()));
  return ok(std::forward<Encode>(encode)(std::move(*r)));
}

using Handler = Outcome (*)(const Args& args);

}  // namespace zarnwick::commands
