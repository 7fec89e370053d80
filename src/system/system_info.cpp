#include "system/system_info.hpp"

#include <fmt/format.h>

#include <array>

#include "system/json_read.hpp"
#include "system/process/process.hpp"

namespace zarnwick::system {
namespace json = platform::json;
using namespace json_read;

namespace {

constexpr std::array<std::string_view, 8> kFamilyNames = {"Arch", "Debian", "Fedora",       "Suse",
                                                          "Void", "Alpine", "GenericLinux", "Unknown"};
constexpr std::array<std::string_view, 4> kSessionNames = {"X11", "Wayland", "Tty", "Unknown"};
constexpr std::array<std::string_view, 8> kPackageManagerNames = {"Pacman", "Dnf",  "Apt", "Zypper",
                                                                  "Apk",    "Xbps", "Nix", "Guix"};
constexpr std::array<std::string_view, 11> kDesktopNames = {
    "Kde", "Gnome", "Hyprland", "Sway", "Xfce", "Lxqt", "Cinnamon", "Mate", "Cosmic", "Other", "Unknown"};
constexpr std::array<std::string_view, 12> kCompositorNames = {"KWinWayland", "KWinX11", "Mutter", "Hyprland",
                                                               "Sway",        "Wayfire", "Niri",   "Labwc",
                                                               "CosmicComp",  "Xfwm4",   "Other",  "Unknown"};
constexpr std::size_t kDesktopOther = 9;
constexpr std::size_t kCompositorOther = 10;

template <class E, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, E v) {
  return names[static_cast<std::size_t>(v)];
}

Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
template <class T>
Json optional_json(const std::optional<T>& v) {
  return v ? to_json(*v) : Json(nullptr);
}
template <class T>
Json list_json(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) {
    if constexpr (std::is_same_v<T, std::string>)
      out.push_back(item);
    else
      out.push_back(to_json(item));
  }
  return out;
}

template <class E, std::size_t N>
auto plain_enum_reader(std::string_view enum_name, const std::array<std::string_view, N>& names) {
  return [enum_name, &names](const Json& v) -> Read<E> {
    auto r = read_enum(v, enum_name, names, std::nullopt);
    if (!r) return std::unexpected(r.error());
    return static_cast<E>(r->index);
  };
}

template <class T, std::size_t N>
auto text_enum_reader(std::string_view enum_name, const std::array<std::string_view, N>& names,
                      std::size_t other) {
  return [enum_name, &names, other](const Json& v) -> Read<T> {
    auto r = read_enum(v, enum_name, names, other);
    if (!r) return std::unexpected(r.error());
    return T{static_cast<typename T::Kind>(r->index), std::move(r->text)};
  };
}

const auto read_family = plain_enum_reader<DistributionFamily>("DistributionFamily", kFamilyNames);
const auto read_session = plain_enum_reader<SessionType>("SessionType", kSessionNames);
const auto read_pm_kind = plain_enum_reader<PackageManagerKind>("PackageManagerKind", kPackageManagerNames);
const auto read_desktop =
    text_enum_reader<DesktopEnvironment>("DesktopEnvironment", kDesktopNames, kDesktopOther);
const auto read_compositor_kind =
    text_enum_reader<CompositorKind>("CompositorKind", kCompositorNames, kCompositorOther);

Read<std::vector<std::string>> read_string_list(const Json& v) { return read_list(v, read_string); }

template <class T, std::size_t N>
Read<T> finish(const Json& v, std::string_view struct_name, std::array<Field, N>& fields, T&& out) {
  if (auto f = read_record(v, struct_name, fields)) return std::unexpected(std::move(*f));
  return std::move(out);
}

Read<DistributionInfo> read_distribution(const Json& v) {
  DistributionInfo d;
  std::optional<std::string> version_id, build_id;
  std::array fields = {required("id", d.id, read_string),
                       required("id_like", d.id_like, read_string_list),
                       required("name", d.name, read_string),
                       required("pretty_name", d.pretty_name, read_string),
                       optional("version_id", d.version_id, read_string),
                       optional("build_id", d.build_id, read_string),
                       required("family", d.family, read_family)};
  return finish(v, "struct DistributionInfo", fields, std::move(d));
}

Read<CompositorInfo> read_compositor(const Json& v) {
  CompositorInfo c;
  std::array fields = {required("name", c.name, read_compositor_kind), required("raw", c.raw, read_string),
                       optional("version", c.version, read_string)};
  return finish(v, "struct CompositorInfo", fields, std::move(c));
}

Read<PackageManagerInfo> read_package_managers(const Json& v) {
  PackageManagerInfo p;
  auto read_kinds = [](const Json& x) { return read_list(x, read_pm_kind); };
  std::array fields = {optional("primary", p.primary, read_pm_kind),
                       required("available", p.available, read_kinds)};
  return finish(v, "struct PackageManagerInfo", fields, std::move(p));
}

Read<DetectedComponent> read_component(const Json& v) {
  DetectedComponent c;
  std::array fields = {required("id", c.id, read_string), required("name", c.name, read_string),
                       optional("path", c.path, read_string), optional("version", c.version, read_string),
                       required("available", c.available, read_bool)};
  return finish(v, "struct DetectedComponent", fields, std::move(c));
}

Read<std::vector<DetectedComponent>> read_component_list(const Json& v) {
  return read_list(v, read_component);
}

Read<SystemInfo> read_info(const Json& v) {
  SystemInfo s;
  std::array fields = {optional("distribution", s.distribution, read_distribution),
                       optional("desktop_environment", s.desktop_environment, read_desktop),
                       required("session_type", s.session_type, read_session),
                       optional("compositor", s.compositor, read_compositor),
                       optional("package_manager", s.package_manager, read_package_managers),
                       required("terminals", s.terminals, read_component_list),
                       optional("active_terminal", s.active_terminal, read_component),
                       required("shells", s.shells, read_component_list),
                       optional("active_shell", s.active_shell, read_component),
                       required("optional_programs", s.optional_programs, read_component_list),
                       required("fonts", s.fonts, read_string_list),
                       required("nerd_fonts", s.nerd_fonts, read_string_list)};
  return finish(v, "struct SystemInfo", fields, std::move(s));
}

}  // namespace

// ---- names ------------------------------------------------------------------------------

std::string_view enum_name(DistributionFamily v) { return name_in(kFamilyNames, v); }
std::string_view enum_name(SessionType v) { return name_in(kSessionNames, v); }
std::string_view enum_name(PackageManagerKind v) { return name_in(kPackageManagerNames, v); }
std::string_view enum_name(DesktopEnvironment::Kind v) { return name_in(kDesktopNames, v); }
std::string_view enum_name(CompositorKind::Kind v) { return name_in(kCompositorNames, v); }

namespace {
template <class T>
std::string debug_with_text(const T& v) {
  if (v.kind == T::Kind::Other) return fmt::format("Other({})", process::debug_quote(v.other));
  return std::string(enum_name(v.kind));
}
template <class T>
Json json_with_text(const T& v) {
  if (v.kind == T::Kind::Other) {
    Json o = Json::object();
    o["Other"] = v.other;
    return o;
  }
  return Json(std::string(enum_name(v.kind)));
}
}  // namespace

std::string debug_form(const DesktopEnvironment& v) { return debug_with_text(v); }
std::string debug_form(const CompositorKind& v) { return debug_with_text(v); }

// ---- writing ----------------------------------------------------------------------------

Json to_json(SessionType v) { return Json(std::string(enum_name(v))); }
Json to_json(DistributionFamily v) { return Json(std::string(enum_name(v))); }
Json to_json(PackageManagerKind v) { return Json(std::string(enum_name(v))); }
Json to_json(const DesktopEnvironment& v) { return json_with_text(v); }
Json to_json(const CompositorKind& v) { return json_with_text(v); }

Json to_json(const DistributionInfo& v) {
  Json o = Json::object();
  o["id"] = v.id;
  o["id_like"] = list_json(v.id_like);
  o["name"] = v.name;
  o["pretty_name"] = v.pretty_name;
  o["version_id"] = optional_json(v.version_id);
  o["build_id"] = optional_json(v.build_id);
  o["family"] = to_json(v.family);
  return o;
}

Json to_json(const CompositorInfo& v) {
  Json o = Json::object();
  o["name"] = to_json(v.name);
  o["raw"] = v.raw;
  o["version"] = optional_json(v.version);
  return o;
}

Json to_json(const PackageManagerInfo& v) {
  Json o = Json::object();
  o["primary"] = optional_json(v.primary);
  o["available"] = list_json(v.available);
  return o;
}

Json to_json(const DetectedComponent& v) {
  Json o = Json::object();
  o["id"] = v.id;
  o["name"] = v.name;
  o["path"] = optional_json(v.path);
  o["version"] = optional_json(v.version);
  o["available"] = v.available;
  return o;
}

Json to_json(const SystemInfo& v) {
  Json o = Json::object();
  o["distribution"] = optional_json(v.distribution);
  o["desktop_environment"] = optional_json(v.desktop_environment);
  o["session_type"] = to_json(v.session_type);
  o["compositor"] = optional_json(v.compositor);
  o["package_manager"] = optional_json(v.package_manager);
  o["terminals"] = list_json(v.terminals);
  o["active_terminal"] = optional_json(v.active_terminal);
  o["shells"] = list_json(v.shells);
  o["active_shell"] = optional_json(v.active_shell);
  o["optional_programs"] = list_json(v.optional_programs);
  o["fonts"] = list_json(v.fonts);
  o["nerd_fonts"] = list_json(v.nerd_fonts);
  return o;
}

void serialize_system_info(const SystemInfo& v, std::string& out) { out += json::write_compact(to_json(v)); }
void write_detected_component(const DetectedComponent& v, std::string& out) {
  out += json::write_compact(to_json(v));
}
void write_package_manager_kind(PackageManagerKind v, std::string& out) {
  out += json::write_compact(to_json(v));
}
std::string serialize_system_info_pretty(const SystemInfo& v) { return json::write_pretty(to_json(v)); }

// ---- reading ----------------------------------------------------------------------------

json_read::Read<SystemInfo> read_system_info_value(const Json& value) { return read_info(value); }

std::expected<SystemInfo, std::string> read_system_info(std::string_view text) {
  return read_text<SystemInfo>(text, read_info);
}

std::expected<SystemInfo, std::string> read_system_info(const Json& value) {
  auto r = read_info(value);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

}  // namespace zarnwick::system
