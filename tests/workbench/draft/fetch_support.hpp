#pragma once
// The fetch zone's record as the page sends it, and a check that a refused call left the draft
// alone and let the lock go.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "design/store/lock.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::workbench::test {

using platform::json::Json;

// Every key the page sends (all but logoColorAuto), null where the zone has no value.
inline Json page_record() {
  return Json::parse(R"({
    "showLogo": true, "logoStyle": "distro", "logoText": null, "logoColor": null, "logoGradientTo": null,
    "logoLineColors": null, "logoImagePath": null, "showSysinfo": true, "sysinfoStyle": "standard",
    "sysinfoModules": null, "sysinfoColor": null, "runAtStart": null, "barMode": null, "barStyle": null,
    "treePrefixes": null, "logoWidth": null, "logoType": null, "groupBox": null, "groupTitles": null,
    "groupColors": null, "sysinfoValueColor": null, "itemKeyColors": null, "itemValueColors": null,
    "showSysinfoIcons": null, "sysinfoSeparator": null, "logoLetters": null, "logoLetterStyle": null,
    "logoSmall": null, "logoDistro": null, "alignValues": null, "alignGap": null, "showTemps": null,
    "barTrafficLight": null})");
}

// The record with some keys replaced.
inline Json page_record(const Json& changes) {
  Json r = page_record();
  for (auto it = changes.begin(); it != changes.end(); ++it) r[it.key()] = it.value();
  return r;
}

// Another thread takes the draft lock within a second.
inline bool lock_is_free() {
  auto taken = std::async(std::launch::async, [] { auto guard = design::store::acquire_draft_lock(); });
  return taken.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
}

}  // namespace zarnwick::workbench::test
