#pragma once
// The common argument reading of every command and its plain-text argument error.
#include <optional>
#include <string>
#include <string_view>

#include "commands/spec.hpp"

namespace zarnwick::commands {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string argument_error(std::string_view key, std::string_view command, std::string_view reason);
// "command {command} missing required key {key}"
std::string missing_key_reason(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// Checks one present, non-null value against its type; the error is the JSON reader's text.
std::expected<void, std::string> check_value(const ArgSpec& spec, const Json& value);

// Reads the command's arguments in catalogue order and stops at the first failure, returning
// the full argument error text; nullopt when every argument is readable.
std::optional<std::string> read_arguments(const CommandSpec& command, const Json& args, bool bytes_payload);

}  // namespace zarnwick::commands
