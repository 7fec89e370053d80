/*
 * Reads and writes the prompt records as JSON and keeps a constant table of prompt modules.
 * Reading is table driven: a read function hands its field table to read_record, which runs one
 * lambda per member it finds, and nested values go down from model to layout, lines and items
 * until the first error stops the read. Writing is spelled out by hand, so a renamed member must
 * change in both its field table and its to_json. The module lookups share no state with the JSON
 * half.
 */
#include "design/model/prompt.hpp"

namespace zarnwick::design::model {

namespace pj = platform::json;

namespace {

// Row order is part of the format, because an item given as an array is read by position:
// ["directory", false] sets module and enabled and leaves the rest at their defaults. Inserting a
// row anywhere but at the end would shift the meaning of stored arrays.
const std::array<FieldSpec<LayoutItem>, 9> kItemFields{{
    {"module", FieldRule::Required, [](const Json& v, LayoutItem& i) { return assign(i.module, pj::read_string(v)); }},
    {"enabled", FieldRule::Defaulted, [](const Json& v, LayoutItem& i) { return assign(i.enabled, pj::read_bool(v)); }},
    {"symbol", FieldRule::Defaulted, [](const Json& v, LayoutItem& i) { return assign(i.symbol, read_optional_string(v)); }},
    {"fg", FieldRule::Defaulted, [](const Json& v, LayoutItem& i) { return assign(i.fg, read_optional_color_value(v)); }},
    {"bg", FieldRule::Defaulted, [](const Json& v, LayoutItem& i) { return assign(i.bg, read_optional_color_value(v)); }},
    {"bold", FieldRule::Defaulted, [](const Json& v, LayoutItem& i) { return assign(i.bold, pj::read_bool(v)); }},
    {"keep_native", FieldRule::Defaulted,
     [](const Json& v, LayoutItem& i) { return assign(i.keep_native, pj::read_bool(v)); }},
    {"show", FieldRule::Defaulted,
     [](const Json& v, LayoutItem& i) { return assign(i.show, read_optional<SegmentShow>(v, read_enum<SegmentShow>)); }},
    {"min_seconds", FieldRule::Defaulted,
     [](const Json& v, LayoutItem& i) { return assign(i.min_seconds, read_optional<std::uint32_t>(v, pj::read_u32)); }},
}};

// One prompt line is itself an array, so read_list runs twice: over the lines below, and here over
// the items of a line.
Read<std::vector<LayoutItem>> read_line(const Json& v) { return read_list<LayoutItem>(v, read_layout_item); }

// A null right_prompt reads as unset, whereas a null separator is an invalid type, since read_enum
// accepts only a string or a map.
const std::array<FieldSpec<StarshipLayout>, 8> kLayoutFields{{
    {"lines", FieldRule::Required,
     [](const Json& v, StarshipLayout& l) { return assign(l.lines, read_list<std::vector<LayoutItem>>(v, read_line)); }},
    {"separator", FieldRule::Defaulted,
     [](const Json& v, StarshipLayout& l) { return assign(l.separator, read_enum<PromptSeparator>(v)); }},
    {"padding", FieldRule::Defaulted, [](const Json& v, StarshipLayout& l) { return assign(l.padding, pj::read_u8(v)); }},
    {"success_symbol", FieldRule::Defaulted,
     [](const Json& v, StarshipLayout& l) { return assign(l.success_symbol, read_optional_string(v)); }},
    {"error_symbol", FieldRule::Defaulted,
     [](const Json& v, StarshipLayout& l) { return assign(l.error_symbol, read_optional_string(v)); }},
    {"format_policy", FieldRule::Defaulted,
     [](const Json& v, StarshipLayout& l) { return assign(l.format_policy, read_enum<MergePolicy>(v)); }},
    {"short_dir", FieldRule::Defaulted, [](const Json& v, StarshipLayout& l) { return assign(l.short_dir, pj::read_bool(v)); }},
    {"right_prompt", FieldRule::Defaulted,
     [](const Json& v, StarshipLayout& l) { return assign(l.right_prompt, read_optional_string(v)); }},
}};

// The last row that is not Defaulted is add_newline, the fifth, so the array form needs at least
// five values, with null standing for an unset preset, transient or add_newline. In the object
// form those three may simply be missing.
const std::array<FieldSpec<PromptModel>, 6> kPromptFields{{
    {"prompt_type", FieldRule::Required,
     [](const Json& v, PromptModel& p) { return assign(p.prompt_type, read_enum<PromptType>(v)); }},
    {"preset", FieldRule::Optional, [](const Json& v, PromptModel& p) { return assign(p.preset, read_optional_string(v)); }},
    {"modules", FieldRule::Required, [](const Json& v, PromptModel& p) { return assign(p.modules, read_string_list(v)); }},
    {"transient", FieldRule::Optional, [](const Json& v, PromptModel& p) { return assign(p.transient, read_optional_bool(v)); }},
    {"add_newline", FieldRule::Optional, [](const Json& v, PromptModel& p) { return assign(p.add_newline, read_optional_bool(v)); }},
    {"layout", FieldRule::Defaulted,
     [](const Json& v, PromptModel& p) {
       return assign(p.layout, read_optional<StarshipLayout>(v, read_starship_layout));
     }},
}};

// The casts keep the low eight bits of each shift: 0x9a348e gives r 0x9a, g 0x34 (cut from 0x9a34)
// and b 0x8e.
constexpr ColorRgb rgb(std::uint32_t hex) {
  return ColorRgb{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                  static_cast<std::uint8_t>(hex)};
}

constexpr PromptModuleSpec row(std::string_view id, std::string_view value_template, std::uint32_t fg,
                               std::uint32_t bg, bool off_by_default) {
  // The second style key slot stays empty, and the count of 1 keeps style_keys() from exposing it.
  return PromptModuleSpec{id, value_template, {"style", {}}, 1, rgb(fg), rgb(bg), off_by_default};
}

// username is written out in full because it has two style keys, which row cannot express. Ids
// must stay unique, since the lookup returns the first match.
constexpr std::array<PromptModuleSpec, 17> kPromptModules = {{
    row("os", "$symbol", 0xeeeeee, 0x9a348e, true),
    PromptModuleSpec{"username", "$user", {"style_user", "style_root"}, 2, rgb(0xeeeeee), rgb(0x9a348e), false},
    row("hostname", "$hostname", 0xeeeeee, 0x6c5ce7, false),
    row("directory", "$path", 0xeeeeee, 0xda627d, false),
    row("git_branch", "$branch(:$remote_branch)", 0x1e1e2e, 0xfca17d, false),
    row("git_status", "$all_status$ahead_behind", 0x1e1e2e, 0xfca17d, false),
    row("cmd_duration", "$duration", 0xeeeeee, 0x555753, false),
    row("time", "$time", 0xeeeeee, 0x33467c, true),
    row("nodejs", "($version)", 0x1e1e2e, 0x86bbd8, false),
    row("python", "($version)", 0x1e1e2e, 0x86bbd8, false),
    row("rust", "($version)", 0x1e1e2e, 0x86bbd8, false),
    row("golang", "($version)", 0x1e1e2e, 0x86bbd8, false),
    row("docker_context", "$context", 0xeeeeee, 0x06969a, false),
    row("package", "$version", 0x1e1e2e, 0xfca17d, false),
    row("jobs", "$number", 0xeeeeee, 0x555753, false),
    row("status", "$status", 0xeeeeee, 0xcc0000, true),
    row("character", "$symbol", 0x4e9a06, 0x1e1e2e, false),
}};

}  // namespace

Json to_json(const LayoutItem& item) {
  Json out = Json::object();
  out["module"] = item.module;
  out["enabled"] = item.enabled;
  // Unset symbol, fg and bg are written as null, while show and min_seconds are left out; the
  // reader turns both forms back into unset.
  out["symbol"] = optional_to_json(item.symbol);
  out["fg"] = to_json(item.fg);
  out["bg"] = to_json(item.bg);
  out["bold"] = item.bold;
  out["keep_native"] = item.keep_native;
  if (item.show) out["show"] = enum_to_json(*item.show);
  if (item.min_seconds) out["min_seconds"] = *item.min_seconds;
  return out;
}

Json to_json(const StarshipLayout& layout) {
  Json lines = Json::array();
  // A line without items is still written as [], so the number of lines survives a round trip.
  for (const auto& line : layout.lines) {
    Json items = Json::array();
    for (const auto& item : line) items.push_back(to_json(item));
    lines.push_back(std::move(items));
  }
  Json out = Json::object();
  out["lines"] = std::move(lines);
  out["separator"] = enum_to_json(layout.separator);
  out["padding"] = layout.padding;
  out["success_symbol"] = optional_to_json(layout.success_symbol);
  out["error_symbol"] = optional_to_json(layout.error_symbol);
  out["format_policy"] = enum_to_json(layout.format_policy);
  out["short_dir"] = layout.short_dir;
  out["right_prompt"] = optional_to_json(layout.right_prompt);
  return out;
}

Json to_json(const PromptModel& prompt) {
  Json out = Json::object();
  out["prompt_type"] = enum_to_json(prompt.prompt_type);
  out["preset"] = optional_to_json(prompt.preset);
  out["modules"] = string_list_to_json(prompt.modules);
  out["transient"] = optional_to_json(prompt.transient);
  out["add_newline"] = optional_to_json(prompt.add_newline);
  // Leaving the member out is readable again because its field row is Defaulted.
  if (prompt.layout) out["layout"] = to_json(*prompt.layout);
  return out;
}

std::string prompt_layout_to_value(const StarshipLayout& layout) { return pj::write_compact(to_json(layout)); }

Read<LayoutItem> read_layout_item(const Json& v) { return read_record(v, "LayoutItem", kItemFields); }
Read<StarshipLayout> read_starship_layout(const Json& v) { return read_record(v, "StarshipLayout", kLayoutFields); }
Read<PromptModel> read_prompt_model(const Json& v) { return read_record(v, "PromptModel", kPromptFields); }

std::span<const PromptModuleSpec> prompt_module_table() { return kPromptModules; }

// The pointer refers to an element of the constant table, so it stays valid for the whole program
// and must not be freed.
const PromptModuleSpec* prompt_catalog_find_module(std::string_view id) {
  for (const auto& spec : kPromptModules)
    if (spec.id == id) return &spec;
  return nullptr;
}

ModuleVisibility prompt_module_visibility_defaults(std::string_view id) {
  using Kind = ModuleVisibility::Kind;
  // The threshold kind has no toggle key, so key stays empty here.
  if (id == "cmd_duration") return {Kind::DurationThreshold, {}, false};
  if (id == "username") return {Kind::Toggle, "show_always", true};
  // The value that means "always" depends on the key: show_always must be true, but ssh_only must
  // be false, as true limits the segment to SSH sessions.
  if (id == "hostname") return {Kind::Toggle, "ssh_only", false};
  // An id without a rule above, whether or not the table knows it, gets Kind::None.
  return {};
}

}  // namespace zarnwick::design::model
