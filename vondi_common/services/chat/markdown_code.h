#pragma once

// Markdown code that shows a value verbatim: a value holding backticks cannot
// close the span or fence early and have the rest read as markup.

#include <string>
#include <string_view>

namespace vondi {

// The length of the longest run of backticks in the text.
std::size_t longestBacktickRun(std::string_view text);

// An inline code span: fenced by one backtick more than the longest run in the
// value, and padded with a blank on each side when the value starts or ends
// with a backtick (CommonMark strips one blank on each side). Line breaks
// become blanks, as a span shows them. A one-line value without backticks
// gives "`" + value + "`".
std::string markdownCodeSpan(std::string_view value);

// A fenced code block with an info string ("diff"): at least three backticks,
// and more than the longest run in the value.
std::string markdownCodeBlock(std::string_view value, std::string_view info);

}  // namespace vondi
