#include "system/system_info.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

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

namespace {

using Next = json::Reader::Next;

bool optional_text(json::Reader& in, std::optional<std::string>& out) {
  if (in.next() == Next::Null) return in.null();
  return in.string(out.emplace());
}

bool text_list(json::Reader& in, std::vector<std::string>& out) {
  return in.array([&] { return in.string(out.emplace_back()); });
}

// An enumeration as written: its name, or for the variant with a text {"Other": "text"}.
template <std::size_t N>
bool enum_directly(json::Reader& in, const std::array<std::string_view, N>& names, std::optional<std::size_t> other,
                   std::size_t& index, std::string& text) {
  if (in.next() == Next::Object) {
    if (!other) return false;
    unsigned seen = 0;
    const bool read = in.object([&](const std::string& key) {
      return key == names[*other] && json::first_member(seen, 1) && in.string(text);
    });
    index = *other;
    return read && seen == 1;
  }
  std::string name;
  if (!in.string(name)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) {
      index = i;
      return i != other;
    }
  return false;
}

template <class E, std::size_t N>
bool plain_enum_directly(json::Reader& in, const std::array<std::string_view, N>& names, E& out) {
  std::size_t index = 0;
  std::string unused;
  if (!enum_directly(in, names, std::nullopt, index, unused)) return false;
  out = static_cast<E>(index);
  return true;
}

template <class T, std::size_t N>
bool text_enum_directly(json::Reader& in, const std::array<std::string_view, N>& names, std::size_t other, T& out) {
  std::size_t index = 0;
  std::string text;
  if (!enum_directly(in, names, other, index, text)) return false;
  out = T{static_cast<typename T::Kind>(index), std::move(text)};
  return true;
}

// Null for an optional member, as the tree's reading leaves it unset then.
template <class T, class Read>
bool optional_directly(json::Reader& in, std::optional<T>& out, Read read) {
  if (in.next() == Next::Null) return in.null();
  return read(in, out.emplace());
}

bool distribution_directly(json::Reader& in, DistributionInfo& d) {
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "id") return json::first_member(seen, 1) && in.string(d.id);
    if (key == "id_like") return json::first_member(seen, 2) && text_list(in, d.id_like);
    if (key == "name") return json::first_member(seen, 4) && in.string(d.name);
    if (key == "pretty_name") return json::first_member(seen, 8) && in.string(d.pretty_name);
    if (key == "version_id") return json::first_member(seen, 16) && optional_text(in, d.version_id);
    if (key == "build_id") return json::first_member(seen, 32) && optional_text(in, d.build_id);
    if (key == "family") return json::first_member(seen, 64) && plain_enum_directly(in, kFamilyNames, d.family);
    return false;
  });
  return read && (seen & 79) == 79;
}

bool compositor_directly(json::Reader& in, CompositorInfo& c) {
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "name") return json::first_member(seen, 1) && text_enum_directly(in, kCompositorNames, kCompositorOther, c.name);
    if (key == "raw") return json::first_member(seen, 2) && in.string(c.raw);
    if (key == "version") return json::first_member(seen, 4) && optional_text(in, c.version);
    return false;
  });
  return read && (seen & 3) == 3;
}

bool package_managers_directly(json::Reader& in, PackageManagerInfo& p) {
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "primary")
      return json::first_member(seen, 1) && optional_directly(in, p.primary, [](json::Reader& r, PackageManagerKind& k) {
               return plain_enum_directly(r, kPackageManagerNames, k);
             });
    if (key == "available")
      return json::first_member(seen, 2) &&
             in.array([&] { return plain_enum_directly(in, kPackageManagerNames, p.available.emplace_back()); });
    return false;
  });
  return read && (seen & 2) == 2;
}

bool component_directly(json::Reader& in, DetectedComponent& c) {
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "id") return json::first_member(seen, 1) && in.string(c.id);
    if (key == "name") return json::first_member(seen, 2) && in.string(c.name);
    if (key == "path") return json::first_member(seen, 4) && optional_text(in, c.path);
    if (key == "version") return json::first_member(seen, 8) && optional_text(in, c.version);
    if (key == "available") return json::first_member(seen, 16) && in.boolean(c.available);
    return false;
  });
  return read && (seen & 19) == 19;
}

bool components_directly(json::Reader& in, std::vector<DetectedComponent>& out) {
  return in.array([&] { return component_directly(in, out.emplace_back()); });
}

}  // namespace

bool read_system_info_directly(json::Reader& in, SystemInfo& s) {
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key) {
    if (key == "distribution") return json::first_member(seen, 1) && optional_directly(in, s.distribution, distribution_directly);
    if (key == "desktop_environment")
      return json::first_member(seen, 2) &&
             optional_directly(in, s.desktop_environment, [](json::Reader& r, DesktopEnvironment& d) {
               return text_enum_directly(r, kDesktopNames, kDesktopOther, d);
             });
    if (key == "session_type") return json::first_member(seen, 4) && plain_enum_directly(in, kSessionNames, s.session_type);
    if (key == "compositor") return json::first_member(seen, 8) && optional_directly(in, s.compositor, compositor_directly);
    if (key == "package_manager")
      return json::first_member(seen, 16) && optional_directly(in, s.package_manager, package_managers_directly);
    if (key == "terminals") return json::first_member(seen, 32) && components_directly(in, s.terminals);
    if (key == "active_terminal")
      return json::first_member(seen, 64) && optional_directly(in, s.active_terminal, component_directly);
    if (key == "shells") return json::first_member(seen, 128) && components_directly(in, s.shells);
    if (key == "active_shell") return json::first_member(seen, 256) && optional_directly(in, s.active_shell, component_directly);
    if (key == "optional_programs") return json::first_member(seen, 512) && components_directly(in, s.optional_programs);
    if (key == "fonts") return json::first_member(seen, 1024) && text_list(in, s.fonts);
    if (key == "nerd_fonts") return json::first_member(seen, 2048) && text_list(in, s.nerd_fonts);
    return false;
  });
  constexpr unsigned kRequired = 4 | 32 | 128 | 512 | 1024 | 2048;
  return read && (seen & kRequired) == kRequired;
}

std::expected<SystemInfo, std::string> read_system_info(std::string_view text) {
  return read_text<SystemInfo>(text, read_info);
}

std::expected<SystemInfo, std::string> read_system_info(const Json& value) {
  auto r = read_info(value);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

}  // namespace zarnwick::system
