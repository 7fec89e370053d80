#include "commands/arguments.hpp"

#include <fmt/format.h>

namespace zarnwick::commands {
namespace json = platform::json;
namespace {

using Check = std::expected<void, std::string>;

template <class T>
Check drop_value(const json::Read<T>& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

Check check_i8(const Json& v) {
  auto wide = json::read_i64(v);
  if (!wide) {
    // Keep the reader's wording but name the type asked for.
    if (v.is_number_integer()) return std::unexpected(json::invalid_value(v, "i8"));
    return std::unexpected(json::invalid_type(v, "i8"));
  }
  if (*wide < -128 || *wide > 127) return std::unexpected(json::invalid_value(v, "i8"));
  return {};
}

Check check_text_list(const Json& v) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
  for (const Json& item : v)
    if (auto r = json::read_string(item); !r) return std::unexpected(r.error());
  return {};
}

Check check_u32_list(const Json& v) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
  for (const Json& item : v)
    if (auto r = json::read_u32(item); !r) return std::unexpected(r.error());
  return {};
}

Check check_text_map(const Json& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  for (const auto& [_, item] : v.items())
    if (auto r = json::read_string(item); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace

std::string argument_error(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

Check check_value(const ArgSpec& spec, const Json& value) {
  switch (spec.type) {
    case ArgType::Text:
    case ArgType::OptText: return drop_value(json::read_string(value));
    case ArgType::Bool:
    case ArgType::OptBool: return drop_value(json::read_bool(value));
    case ArgType::F32:
    case ArgType::OptF32: return drop_value(json::read_f32(value));
    case ArgType::OptU32: return drop_value(json::read_u32(value));
    case ArgType::OptU16: return drop_value(json::read_u16(value));
    case ArgType::OptI8: return check_i8(value);
    case ArgType::TextList:
    case ArgType::OptTextList: return check_text_list(value);
    case ArgType::TextMap:
    case ArgType::OptTextMap: return check_text_map(value);
    case ArgType::U32List: return check_u32_list(value);
    case ArgType::Structured:
    case ArgType::OptStructured: return spec.check ? spec.check(value) : Check{};
  }
  return {};
}

std::optional<std::string> read_arguments(const CommandSpec& command, const Json& args, bool bytes_payload) {
  for (const ArgSpec& arg : command.args.view()) {
    if (bytes_payload) return argument_error(arg.key, command.name, bytes_payload_reason(command.name, arg.key));
    const Json* value = args.is_object() ? json::find_member(args, arg.key) : nullptr;
    const bool optional = is_optional(arg.type);
    if (!value) {
      if (optional) continue;
      return argument_error(arg.key, command.name, missing_key_reason(command.name, arg.key));
    }
    if (value->is_null() && optional) continue;
    if (auto ok = check_value(arg, *value); !ok) return argument_error(arg.key, command.name, ok.error());
  }
  return std::nullopt;
}

bool is_optional(ArgType type) {
  switch (type) {
    case ArgType::OptText:
    case ArgType::OptBool:
    case ArgType::OptF32:
    case ArgType::OptU32:
    case ArgType::OptU16:
    case ArgType::OptI8:
    case ArgType::OptTextList:
    case ArgType::OptTextMap:
    case ArgType::OptStructured: return true;
    default: return false;
  }
}

}  // namespace zarnwick::commands
