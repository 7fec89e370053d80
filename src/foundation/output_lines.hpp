#pragma once
// The lines of a program's output that say something.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::foundation {

// The next line of `text` from `pos` without its line end ("\n" or "\r\n") and trailing white
// space, leading white space kept, skipping blank lines; nothing at the end.
std::optional<std::string_view> next_trimmed_line(std::string_view text, std::size_t& pos);

// Every line next_trimmed_line gives, in order.
std::vector<std::string> trimmed_output_lines(std::string_view text);

}  // namespace zarnwick::foundation
