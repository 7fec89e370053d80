/*
 * Turns page commands into calls of the settings, check and install code, and wraps each result or
 * error as a command outcome. Structured arguments pass through readers first, and one that cannot
 * be read ends the command before anything is saved or checked. Planning and installing take their
 * settings from one mutex-guarded slot that a test can fill; installing also needs the busy flag.
 */
#include "update/commands.hpp"

#include <mutex>

#include "update/check.hpp"
#include "update/settings.hpp"

namespace zarnwick::update {

namespace {

struct TestSettings {
  std::mutex mutex;
  std::optional<UpdateInstallSettings> settings;
};
TestSettings& test_settings() {
  static TestSettings s;
  return s;
}

// Returns a copy made under the lock, so swapping the test record later does not change the
// settings of an installation already under way.
UpdateInstallSettings install_settings() {
  TestSettings& s = test_settings();
  std::lock_guard lock(s.mutex);
  return s.settings ? *s.settings : builtin_install_settings();
}

// Holds the busy flag for one installation and gives it back on every way out.
class BusyGuard {
 public:
  // exchange returns the old value: false means this guard set the flag, true means another
  // installation holds it, and then the destructor must leave it set.
  BusyGuard() : acquired_(!update_install_busy().exchange(true)) {}
  ~BusyGuard() {
    if (acquired_) update_install_busy().store(false);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  bool acquired() const { return acquired_; }

 private:
  bool acquired_;
};

}  // namespace

void use_install_settings_for_test(std::optional<UpdateInstallSettings> settings) {
  TestSettings& s = test_settings();
  std::lock_guard lock(s.mutex);
  s.settings = std::move(settings);
}

std::expected<void, std::string> check_update_settings_arg(const Json& value) {
  auto r = read_update_settings(value);
  if (!r) return std::unexpected(std::move(r.error().message));
  return {};
}

std::expected<void, std::string> check_update_channel_arg(const Json& value) {
  auto r = read_update_channel(value);
  if (!r) return std::unexpected(std::move(r.error().message));
  return {};
}

commands::Outcome get_update_settings_cmd(const commands::Args&) {
  return commands::from_result(load_update_settings(), update_settings_to_json);
}

commands::Outcome save_update_settings_cmd(const commands::Args& args) {
  auto settings = read_update_settings(args.structured("settings"));
  if (!settings) return commands::fail(platform::json::to_app_error(std::move(settings.error().message)));
  // Taken only once the argument has been read, and held until the save returns, so two saves
  // through this command cannot interleave.
  std::lock_guard guard(update_settings_lock());
  if (auto saved = save_update_settings(*settings); !saved) return commands::fail(std::move(saved.error()));
  return commands::ok(update_settings_to_json(*settings));
}

commands::Outcome check_for_updates_cmd(const commands::Args& args) {
  std::optional<UpdateChannel> channel;
  // A JSON null leaves the optional empty, which passes the choice of channel on to
  // check_for_updates.
  if (const Json& value = args.structured("channel"); !value.is_null()) {
    auto read = read_update_channel(value);
    if (!read) return commands::fail(platform::json::to_app_error(std::move(read.error().message)));
    channel = *read;
  }
  return commands::ok(update_check_result_to_json(check_for_updates(channel)));
}

commands::Outcome plan_update_install_cmd(const commands::Args& args) {
  return commands::from_result(plan_update_install(appimage_from_environment(), args.text("version"), install_settings()),
                               update_install_plan_to_json);
}

commands::Outcome install_update_cmd(const commands::Args& args) {
  // Declared first so that the flag stays set until install_update has returned and its outcome is
  // built.
  BusyGuard guard;
  if (!guard.acquired())
    return commands::fail(lib::AppError::validation_failed(
        lib::lang_text("ein Update wird bereits installiert", "an update is already being installed")));
  return commands::from_result(install_update(args.text("version"), install_settings()), update_install_result_to_json);
}

}  // namespace zarnwick::update
