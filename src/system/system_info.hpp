#pragma once
// The description of the machine the program runs on, and its JSON form. Plain values: every
// reader works on its own copy.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "system/json_read.hpp"

namespace zarnwick::system {

using platform::json::Json;

enum class DistributionFamily { Arch, Debian, Fedora, Suse, Void, Alpine, GenericLinux, Unknown };
enum class SessionType { X11, Wayland, Tty, Unknown };
enum class PackageManagerKind { Pacman, Dnf, Apt, Zypper, Apk, Xbps, Nix, Guix };

// An enumeration whose Other value carries the desktop's own name.
struct DesktopEnvironment {
  enum class Kind { Kde, Gnome, Hyprland, Sway, Xfce, Lxqt, Cinnamon, Mate, Cosmic, Other, Unknown };
  Kind kind = Kind::Unknown;
  std::string other;  // only for Kind::Other
  static DesktopEnvironment of(Kind k) { return {k, {}}; }
  static DesktopEnvironment other_named(std::string name) { return {Kind::Other, std::move(name)}; }
  bool operator==(const DesktopEnvironment&) const = default;
};

struct CompositorKind {
  enum class Kind {
    KWinWayland,
    KWinX11,
    Mutter,
    Hyprland,
    Sway,
    Wayfire,
    Niri,
    Labwc,
    CosmicComp,
    Xfwm4,
    Other,
    Unknown
  };
  Kind kind = Kind::Unknown;
  std::string other;
  static CompositorKind of(Kind k) { return {k, {}}; }
  static CompositorKind other_named(std::string name) { return {Kind::Other, std::move(name)}; }
  bool operator==(const CompositorKind&) const = default;
};

struct DistributionInfo {
  std::string id;
  std::vector<std::string> id_like;
  std::string name;
  std::string pretty_name;
  std::optional<std::string> version_id;
  std::optional<std::string> build_id;
  DistributionFamily family = DistributionFamily::Unknown;
  bool operator==(const DistributionInfo&) const = default;
};

struct CompositorInfo {
  CompositorKind name;
  std::string raw;
  std::optional<std::string> version;
  bool operator==(const CompositorInfo&) const = default;
};

struct PackageManagerInfo {
  std::optional<PackageManagerKind> primary;
  std::vector<PackageManagerKind> available;
  bool operator==(const PackageManagerInfo&) const = default;
};

struct DetectedComponent {
  std::string id;
  std::string name;
  std::optional<std::string> path;
  std::optional<std::string> version;
  bool available = false;
  bool operator==(const DetectedComponent&) const = default;
};

struct SystemInfo {
  std::optional<DistributionInfo> distribution;
  std::optional<DesktopEnvironment> desktop_environment;
  SessionType session_type = SessionType::Unknown;
  std::optional<CompositorInfo> compositor;
  std::optional<PackageManagerInfo> package_manager;
  std::vector<DetectedComponent> terminals;
  std::optional<DetectedComponent> active_terminal;
  std::vector<DetectedComponent> shells;
  std::optional<DetectedComponent> active_shell;
  std::vector<DetectedComponent> optional_programs;
  std::vector<std::string> fonts;
  std::vector<std::string> nerd_fonts;
  bool operator==(const SystemInfo&) const = default;
};

// ---- names ------------------------------------------------------------------------------
std::string_view enum_name(DistributionFamily v);
std::string_view enum_name(SessionType v);
std::string_view enum_name(PackageManagerKind v);
std::string_view enum_name(DesktopEnvironment::Kind v);
std::string_view enum_name(CompositorKind::Kind v);

// The debug form of the scan's log record: Gnome, Other("Pantheon").
std::string debug_form(const DesktopEnvironment& v);
std::string debug_form(const CompositorKind& v);

// ---- writing ----------------------------------------------------------------------------
Json to_json(const SystemInfo& v);
Json to_json(const DistributionInfo& v);
Json to_json(const CompositorInfo& v);
Json to_json(const PackageManagerInfo& v);
Json to_json(const DetectedComponent& v);
Json to_json(const DesktopEnvironment& v);
Json to_json(const CompositorKind& v);
Json to_json(SessionType v);
Json to_json(DistributionFamily v);
Json to_json(PackageManagerKind v);

// Appends the compact form.
void serialize_system_info(const SystemInfo& v, std::string& out);
void write_detected_component(const DetectedComponent& v, std::string& out);
void write_package_manager_kind(PackageManagerKind v, std::string& out);
// The indented form of the stored documents.
std::string serialize_system_info_pretty(const SystemInfo& v);

// ---- reading ----------------------------------------------------------------------------
// The error is the reading message; read from text it ends with " at line L column C".
std::expected<SystemInfo, std::string> read_system_info(std::string_view text);
std::expected<SystemInfo, std::string> read_system_info(const Json& value);
// The same reader for a snapshot inside a larger record; the fault keeps its place.
json_read::Read<SystemInfo> read_system_info_value(const Json& value);
// The snapshot that comes next in `in`, read without a tree, when it has the shape
// serialize_system_info writes: every record with only its own members, each once, and the
// names of the enumerations as written. False for anything else; the tree's reading of the
// same text then gives the answer.
bool read_system_info_directly(platform::json::Reader& in, SystemInfo& out);

}  // namespace zarnwick::system
