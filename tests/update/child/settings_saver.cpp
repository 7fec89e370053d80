// Saves the update settings over and over, each time with a different content, until killed.
// Writes one byte to the descriptor given as the first argument after the first save.
// With the argument "once" it saves one fixed document (beta channel, 1.6.0 ignored) and ends.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "update/settings.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::string(argv[1]) == "once") {
    zarnwick::update::UpdateSettingsDto once;
    once.channel = zarnwick::update::UpdateChannel::Beta;
    once.ignored_versions = {"1.6.0"};
    return zarnwick::update::save_update_settings(once) ? 0 : 1;
  }
  const int ready = std::atoi(argv[1]);
  zarnwick::update::UpdateSettingsDto s;
  s.custom_manifest_path = "/srv/manifest.json";
  for (unsigned long n = 1;; ++n) {
    s.channel = n % 2 ? zarnwick::update::UpdateChannel::Beta : zarnwick::update::UpdateChannel::Stable;
    s.auto_check_enabled = n % 3 == 0;
    s.last_checked_at = "2027-01-02T03:04:05." + std::to_string(n % 1000) + "+00:00";
    s.ignored_versions.assign(n % 64, "1." + std::to_string(n) + ".0");
    if (!zarnwick::update::save_update_settings(s)) return 1;
    if (n == 1) {
      (void)::write(ready, "r", 1);
      ::close(ready);
    }
  }
}
