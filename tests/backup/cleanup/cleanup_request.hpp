#pragma once
// The request of a confirmed cleanup in one mode with every deletion off, as the page sends it,
// with members of `extra` added or replaced.
#include <string>

#include "platform/json/json.hpp"

namespace zarnwick::backup::test_support {

inline platform::json::Json cleanup_request(std::string mode, platform::json::Json extra = platform::json::Json::object()) {
  platform::json::Json r = {{"mode", mode},           {"delete_designs", false},         {"delete_snapshots", false},
                            {"delete_app_data", false}, {"packages_to_remove", platform::json::Json::array()},
                            {"confirmed", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return r;
}

}  // namespace zarnwick::backup::test_support
