#pragma once

// Text cleaning shared by the file search and the tag rules: invalid UTF-8
// repaired first, white space as the project's set, locale-free lower case.

#include <string>
#include <string_view>
#include <vector>

namespace vondi::files_text {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);
// The repaired text in locale-free lower case.
std::string loweredForMatching(std::string_view text);
// Appends the repaired, lower-cased text to out without a copy for plain ASCII.
void appendLowered(std::string& out, std::string_view text);
// The runs between white space of valid UTF-8 text, empty ones dropped.
std::vector<std::string_view> splitAtWhitespace(std::string_view validText);

}  // namespace vondi::files_text
