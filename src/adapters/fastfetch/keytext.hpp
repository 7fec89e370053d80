#pragma once
// Reading fastfetch's config.jsonc: its root object and typed values out of the JSONC tree.
// The accessors never fail; nothing stands for an absent or unsuitable value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/color.hpp"
#include "lib/app_error.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The parsed text, whose root is guaranteed to be an object. Errors are parse_error:
// "config.jsonc is not valid JSONC: {parser message}" or "config.jsonc must contain a JSON
// object" (German when the message language is German), whatever file the text came from.
lib::Result<jsonc::Document> parse_fetch_config_root(std::string_view text);

// Property names in document order.
std::vector<std::string> jsonc_object_keys(const jsonc::Node& object);
// The value of the property with that exact name (the last one when it is repeated).
const jsonc::Node* jsonc_get(const jsonc::Node& object, std::string_view name);
jsonc::Node* jsonc_get(jsonc::Node& object, std::string_view name);
// A string's decoded text; a number is never turned into a text.
std::optional<std::string> jsonc_as_string(const jsonc::Node* value);
// Only numbers whose literal text (trimmed) is an optional "+" and decimal digits within 64 bits.
std::optional<std::uint64_t> jsonc_as_u64(const jsonc::Node* value);
const jsonc::Node* jsonc_as_object(const jsonc::Node* value);
jsonc::Node* jsonc_as_object(jsonc::Node* value);
// A number whose literal is an optional sign and decimal digits within -32768..32767.
std::optional<std::int16_t> jsonc_get_i16(const jsonc::Node& object, std::string_view name);
// A text of exactly one plain character.
std::optional<std::string> jsonc_get_single_char(const jsonc::Node& object, std::string_view name);

// "#" and six hexadecimal digits read as rgb; else fastfetch's own colour notation kept as written.
std::optional<design::model::ColorRef> parse_fetch_color_text(std::string_view text);

// Tree mark, icon and label: the mark first (taken off the label's front when not given), the
// icon and one space only when both icon and label are there.
std::string build_key_text(std::optional<std::string_view> mark, std::optional<std::string_view> icon,
                           std::string_view label);
std::optional<std::string> module_key_text(const jsonc::Node& module);
// A text entry's own text or an object's "type" text, as written.
std::optional<std::string> entry_type_text(const jsonc::Node& entry);
// The same, ASCII-lower-cased.
std::optional<std::string> module_type_lowercase(const jsonc::Node& entry);
// Whether that type is "break" in any case, as fastfetch takes it.
bool is_break_entry(const jsonc::Node& entry);
std::optional<std::string_view> module_key_placeholder(std::string_view module_id);
// "Disk (label)" for a "disk:" + path id, "{mount-from}" standing in for a label-less path.
std::optional<std::string> disk_mount_default_key(std::string_view module_id);
bool is_always_keyed_module(std::string_view module_id);

// Columns of a key text; the three 14-column placeholders the generator writes count 14.
std::size_t key_text_display_width(std::string_view text);
std::size_t max_key_text_width(const std::vector<std::string>& texts, std::size_t start);
// A character below U+0020 or in U+007F..U+009F.
bool has_control_char(std::string_view text);
bool is_command_or_network_module(std::string_view module_id);
// "/" and "/home" as they are, else the last component unless it looks generated or is long.
std::optional<std::string> folder_display_label(std::string_view path);

}  // namespace zarnwick::adapters::fastfetch
