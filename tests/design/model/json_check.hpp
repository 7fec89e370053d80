#pragma once
// Golden-text and reading checks shared by the record tests.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/json/json.hpp"

namespace zarnwick::design::model::test {

namespace pj = platform::json;

inline pj::Json parsed(std::string_view text) {
  auto v = pj::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : pj::Json();
}

// The pretty and compact texts of `value` are exactly the golden ones, and both read back to
// the same value and write back to the same text.
template <class T, class ReadFn>
void expect_golden(const T& value, std::string_view pretty, std::string_view compact, ReadFn read) {
  EXPECT_EQ(pj::write_pretty(to_json(value)), pretty);
  EXPECT_EQ(pj::write_compact(to_json(value)), compact);
  for (std::string_view text : {pretty, compact}) {
    auto back = read(parsed(text));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, value) << text;
    EXPECT_EQ(pj::write_pretty(to_json(*back)), pretty);
  }
}

// Reads `text` and returns the error text, or "ok" when it reads.
template <class ReadFn>
std::string read_error(std::string_view text, ReadFn read) {
  auto r = read(parsed(text));
  return r ? std::string("ok") : r.error();
}

// Reads `text` and returns the compact form of what was read, or the error text.
template <class ReadFn>
std::string read_back(std::string_view text, ReadFn read) {
  auto r = read(parsed(text));
  return r ? pj::write_compact(to_json(*r)) : r.error();
}

}  // namespace zarnwick::design::model::test
