#pragma once
// Table checks for the readers and writers of design records: each case is an input text and
// either the compact text the record is written back as, or "ERROR: " and the start of the
// reading error.
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/json/json.hpp"

namespace zarnwick::design::testing {

struct RecordCase {
  const char* input;
  const char* output;
};

// Reads `input` with `reader` and writes the record back compactly with `to_json`.
template <class R>
std::string read_and_write(R reader, std::string_view input) {
  auto v = platform::json::parse(input);
  if (!v) return "PARSE: " + v.error().text();
  auto r = reader(*v);
  if (!r) return "ERROR: " + r.error();
  return platform::json::write_compact(to_json(*r));
}

template <class R>
void check_record_cases(R reader, std::initializer_list<RecordCase> cases) {
  for (const RecordCase& c : cases) {
    const std::string got = read_and_write(reader, c.input);
    const std::string want = c.output;
    if (want.starts_with("ERROR: ")) {
      EXPECT_TRUE(got.starts_with(want)) << c.input << "\n got: " << got;
    } else {
      EXPECT_EQ(got, want) << c.input;
    }
  }
}

}  // namespace zarnwick::design::testing
