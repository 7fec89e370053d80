#pragma once
// The one lossy UTF-8 conversion of the program: every place where bytes (a path, a child's
// output) become text uses it, so the same bytes always give the same text.
#include <filesystem>
#include <string>
#include <string_view>

namespace zarnwick::lib {

bool is_valid_utf8(std::string_view bytes);
// Each maximal invalid subpart becomes one U+FFFD (as Rust's String::from_utf8_lossy).
std::string lossy_utf8(std::string_view bytes);
// Appends the UTF-8 bytes of one scalar value (callers pass scalars, never surrogates).
void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(char32_t cp);
// One byte of a refused text for an error message: "\"g\"" for printable ASCII, else
// "byte 0xc3" (a lone byte of a multi-byte character is no text of its own).
std::string describe_text_byte(char c);
// The path's bytes through lossy_utf8: the key text of a path.
std::string path_to_lossy_text(const std::filesystem::path& p);

}  // namespace zarnwick::lib
