#pragma once
// Reading a record argument (one of the page's structs) the one way every command reads it.
// Header-only, like handler.hpp, so the owning subsystem's reader and the catalogue row's
// StructuredCheck are the same code.
//
// How a record looks to its reader:
//   - an object by member name, unknown members ignored, or an array of the members in
//     declaration order with exactly as many elements as the record has members;
//   - each key once. The page builds its arguments as script objects and the bridge reads the
//     message with the last of a repeated key kept (platform/json's default), so by the time
//     a command sees a record a repeated key has become its last value, and that value is
//     what the reader checks. A reader never guesses at a repetition it cannot see.
//   - a missing required member, a member of the wrong type or an array of the wrong length
//     is the JSON reader's text, which the command layer turns into the argument error.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"

namespace zarnwick::commands {

class RecordFields {
 public:
  // `name` as serde names the type ("struct V2PromptRuleDto"), `count` its members.
  static platform::json::Read<RecordFields> open(const platform::json::Json& value, std::string_view name,
                                                 std::size_t count) {
    if (value.is_object()) return RecordFields(value, false);
    if (value.is_array()) {
      if (value.size() < count)
        return std::unexpected(platform::json::invalid_length(
            value.size(),
            std::string(name) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements")));
      if (value.size() > count)
        return std::unexpected(platform::json::invalid_length(value.size(), "fewer elements in array"));
      return RecordFields(value, true);
    }
    return std::unexpected(platform::json::invalid_type(value, name));
  }

  // The member at `index` (array form) or named `key` (object form); nullptr when the object
  // lacks it. JSON null is returned as it is: optional members treat it as absent.
  const platform::json::Json* get(std::size_t index, std::string_view key) const {
    if (array_) return &(*value_)[index];
    return platform::json::find_member(*value_, key);
  }

 private:
  RecordFields(const platform::json::Json& value, bool array) : value_(&value), array_(array) {}
  const platform::json::Json* value_;
  bool array_;
};

}  // namespace zarnwick::commands
