#pragma once

// The regular expressions of the evidence readers, compiled once and run on
// valid UTF-8 only (invalid bytes become U+FFFD first), and the scanning
// helpers of the readers that go without one.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GRegex GRegex;

namespace quillory::line_item_patterns {

// Compiles pattern (PCRE, UTF-8) for the life of the process; aborts on a bad pattern.
GRegex* compile(const char* pattern);

// text as valid UTF-8, unchanged when it already is.
std::string validUtf8(std::string_view text);

// Calls back with the groups of every match in text (group 0 first); a group
// that did not take part is empty.
void forEachMatch(GRegex* regex, const std::string& text,
                  const std::function<void(const std::vector<std::string>& groups)>& onMatch);

// The byte length of the white-space character (as VONDI_ES_SPACE matches it)
// at pos, or 0 when there is none there.
std::size_t spaceAt(std::string_view text, std::size_t pos);
// Whether the ASCII word (lower case) starts text at pos, in either ASCII case.
bool wordAt(std::string_view text, std::size_t pos, std::string_view word);
// [A-Za-z0-9_]
bool isAsciiWordChar(char c);

}  // namespace quillory::line_item_patterns
