#include "system/session.hpp"

#include "system/text/text.hpp"

namespace zarnwick::system {

SessionType detect_session_type(const EnvMap& env) {
  if (auto it = env.find("XDG_SESSION_TYPE"); it != env.end()) {
    auto v = text::unicode_lower(it->second);  // not trimmed: " x11" is not x11
    if (v == "x11") return SessionType::X11;
    if (v == "wayland") return SessionType::Wayland;
    if (v == "tty") return SessionType::Tty;
  }
  if (env.contains("WAYLAND_DISPLAY")) return SessionType::Wayland;
  if (env.contains("DISPLAY")) return SessionType::X11;
  return SessionType::Unknown;
}

}  // namespace zarnwick::system
