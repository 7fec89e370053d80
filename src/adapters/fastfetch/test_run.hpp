#pragma once
// The test run: fastfetch reads a rebuilt copy of a configuration, never the text as written,
// because a configuration can start programs (command modules, Lua, pre-run commands) and reach
// the network. The copy keeps only what shows whether fastfetch accepts the layout.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/runner.hpp"
#include "lib/app_error.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

inline constexpr unsigned kSanitizedMaxDepth = 24;
inline constexpr std::size_t kLogoSourceCap = 8192;

struct SanitizedMember;

// A plain JSON value without comments; numbers keep their literal text, strings are decoded.
struct SanitizedValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool flag = false;
  std::string text;  // a number's literal or a string's decoded text
  std::vector<SanitizedValue> items;
  std::vector<SanitizedMember> members;  // keys unique, in order

  static SanitizedValue string(std::string s);
  static SanitizedValue object();
  static SanitizedValue array();
  const SanitizedValue* get(std::string_view key) const;
};

struct SanitizedMember {
  std::string key;
  SanitizedValue value;
};

struct SanitizedConfig {
  std::string text;                  // compact JSON and one line feed
  std::vector<std::string> removed;  // what was left out, in order
};

// fastfetch run as "-c FILE" and `args`, FILE holding the sanitised copy of the text in a
// fresh private folder (named after `stem`) that is removed again whatever happens. A text
// over 512 KiB is refused before anything is written.
lib::Result<CapturedOutput> run_sanitized_fetch_config(const FastfetchRunner& runner, std::string_view text,
                                                       std::string_view stem, std::vector<std::string> args);
// The problems fastfetch reports for the text (empty: accepted), or an error of the run itself.
lib::Result<std::vector<std::string>> test_run_fetch_config(const FastfetchRunner& runner, std::string_view text);
lib::Result<SanitizedConfig> sanitize_fetch_config(std::string_view text);
// The root has depth 0; entries and member values one more than their container.
lib::Result<SanitizedValue> fetch_config_to_value(const platform::jsonc::Node& node, unsigned depth);
// Drops members that start programs and strings that hold Lua; nothing when the value itself
// goes. Each removal notes "lua".
std::optional<SanitizedValue> strip_blocked_entries(const SanitizedValue& value, std::vector<std::string>& removed);
std::string write_sanitized_value(const SanitizedValue& value);
lib::Result<std::string> temp_path_text(const Path& path);
// The problem lines of one run: standard error, the failed exit, standard output lines that
// report errors or settings fastfetch does not know.
std::vector<std::string> fetch_test_run_problems(const CapturedOutput& output);

}  // namespace zarnwick::adapters::fastfetch
