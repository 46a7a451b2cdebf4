#pragma once

// The regular expressions of the evidence readers: compiled once, run on
// valid UTF-8 only (invalid bytes become U+FFFD first).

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

// "[Qq][Tt][Yy]": letters matched in either ASCII case, nothing else folded.
std::string eitherCase(std::string_view word);

}  // namespace quillory::line_item_patterns
