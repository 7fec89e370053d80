// The readers of the cleanup commands' arguments: the mode and the whole request, from any
// JSON the page could send. Nothing crashes; what reads is read the same way again, and a
// mode read back from its own name is the same mode.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backup/cleanup.hpp"
#include "backup/cleanup_plan.hpp"
#include "platform/json/json.hpp"

namespace backup = zarnwick::backup;
namespace json = zarnwick::platform::json;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = json::parse(text);
  if (!doc) return 0;
  if (auto mode = backup::deserialize_cleanup_mode(*doc)) {
    auto again = backup::deserialize_cleanup_mode(json::Json(backup::serialize_cleanup_mode(*mode)));
    require(again && *again == *mode);
  }
  auto request = backup::read_cleanup_request(*doc);
  auto twice = backup::read_cleanup_request(*doc);
  require(request.has_value() == twice.has_value());
  if (request) {
    require(request->mode == twice->mode && request->packages_to_remove == twice->packages_to_remove &&
            request->confirmed == twice->confirmed && request->delete_ist_state == twice->delete_ist_state);
    // A request names every required member, so the same object without its optional ones reads too.
    json::Json trimmed = *doc;
    if (trimmed.is_object()) {
      trimmed.erase("delete_ist_state");
      trimmed.erase("confirmed_ist_deletion");
      auto bare = backup::read_cleanup_request(trimmed);
      require(bare && !bare->delete_ist_state && !bare->confirmed_ist_deletion);
    }
  } else {
    require(request.error() == twice.error() && !request.error().empty());
  }
  return 0;
}
