#pragma once
// One line per member in the tables the design's records are read with: the member's name,
// its rule and the expression that reads it from `j`. The lambda captures nothing, so the
// tables hold plain function pointers.
#include <optional>
#include <string>

#include "design/model/record_json.hpp"

#define ZW_DESIGN_FIELD(Record, member, rule, expr)                                         \
  ::zarnwick::design::model::FieldSpec<Record> {                                            \
    #member, ::zarnwick::design::model::FieldRule::rule,                                    \
        [](const ::zarnwick::design::model::Json& j, Record& r) -> ::zarnwick::design::model::Status { \
          return ::zarnwick::design::model::assign(r.member, expr);                         \
        }                                                                                    \
  }

namespace zarnwick::design::sysinfo {

// A text, or unset for null.
inline model::Read<std::optional<std::string>> read_optional_string(const model::Json& j) {
  return model::read_optional<std::string>(j, platform::json::read_string);
}

}  // namespace zarnwick::design::sysinfo
