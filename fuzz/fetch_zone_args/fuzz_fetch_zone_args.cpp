// The fetch zone's records from any JSON the page could send: the readers never fail other
// than with a reader's text, a record that reads has its four required members, and the array
// form of a read record reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/json.hpp"
#include "workbench/draft/fetch_args.hpp"

namespace json = zarnwick::platform::json;
namespace draft = zarnwick::workbench::draft;

namespace {

// The record's members in declaration order, as the page's array form sends them.
json::Json as_array(const json::Json& object) {
  json::Json out = json::Json::array();
  for (std::string_view key : draft::kSaveFastfetchArgsKeys) {
    const json::Json* v = json::find_member(object, key);
    out.push_back(v ? *v : json::Json(nullptr));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  auto args = draft::deserialize_save_fastfetch_args(*value);
  if (args) {
    if (value->is_object()) {
      for (std::string_view key : {"showLogo", "logoStyle", "showSysinfo", "sysinfoStyle"})
        if (!json::find_member(*value, key)) std::abort();
      auto again = draft::deserialize_save_fastfetch_args(as_array(*value));
      if (!again || *again != *args) std::abort();
    }
  } else if (args.error().empty()) {
    std::abort();
  }
  (void)draft::deserialize_bar_style_dto(*value);
  if (auto extras = draft::deserialize_fetch_extras(*value); !extras && extras.error().empty()) std::abort();
  return 0;
}
