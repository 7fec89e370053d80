#pragma once
// A row of the fixed catalogue of page commands: name, kind, arguments in reading order, error
// form, join-failure reply and handler. The table itself is the command table's
// (command_table/catalogue.cpp), which defines the two look-ups at the end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "commands/handler.hpp"

namespace zarnwick::commands {

enum class CommandKind : std::uint8_t { Inline, Sync, Async };

// How a failure of the work is rejected. Argument errors are plain text whatever the form.
enum class ErrorForm : std::uint8_t { CommandError, PlainText, None };

enum class ArgType : std::uint8_t {
  Text,
  OptText,
  Bool,
  OptBool,
  F32,
  OptF32,
  OptU32,
  OptU16,
  OptI8,
  TextList,
  OptTextList,
  TextMap,
  OptTextMap,
  U32List,
  Structured,
  OptStructured,
};

bool is_optional(ArgType type);

// Reads a structured value; the error is the JSON reader's text. Null reaches the check for a
// required structured argument (the owning type decides whether null is allowed); for an
// optional one null means absent and the check is not called.
using StructuredCheck = std::expected<void, std::string> (*)(const Json& value);

struct ArgSpec {
  std::string_view key;
  ArgType type = ArgType::Text;
  StructuredCheck check = nullptr;  // structured types only
};

inline constexpr std::size_t kMaxArgs = 8;

struct ArgList {
  std::array<ArgSpec, kMaxArgs> items{};
  std::uint8_t count = 0;
  constexpr std::span<const ArgSpec> view() const { return {items.data(), count}; }
};

// What an asynchronous command answers when its blocking work is cancelled.
enum class JoinReply : std::uint8_t {
  Reject,           // the common reply of its error form (plus join_prefix for plain text)
  ResolveNull,      // never rejects: resolves with null
  ResolveEmpty,     // never rejects: resolves with an empty list
  RunWorkInTask,    // never rejects: runs the work once more inside the task
};

// The prefix of a plain-text join-failure reply, in the language of the moment of the reply.
struct JoinPrefix {
  std::string_view english;
  std::string_view german;
};

struct CommandSpec {
  std::string_view name;
  CommandKind kind = CommandKind::Sync;
  ErrorForm form = ErrorForm::CommandError;
  ArgList args;
  Handler handler = nullptr;  // every row has one (the catalogue test checks)
  JoinReply join = JoinReply::Reject;
  JoinPrefix join_prefix = {};  // prefix of the plain-text join-failure reply
  bool work_in_task = false;          // async work runs on the worker, not the blocking pool
};

// All commands in table order: inline, synchronous, asynchronous, each by name.
std::span<const CommandSpec> command_catalogue();
// Exact byte match; nullptr when unknown. Allocates nothing.
const CommandSpec* find_command(std::string_view name);

}  // namespace zarnwick::commands
