#include "vondi_common/services/chat/markdown_code.h"

#include <algorithm>

namespace vondi {

std::size_t longestBacktickRun(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string markdownCodeSpan(std::string_view value) {
    // A line break would let the next line start a block of its own (a
    // heading, a list, HTML) before the span is read; a span shows each line
    // break as a blank anyway.
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        text += value[i] == '\r' || value[i] == '\n' ? ' ' : value[i];
    }
    const std::string fence(longestBacktickRun(text) + 1, '`');
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
    std::string span = fence;
    if (pad) span += ' ';
    span += text;
    if (pad) span += ' ';
    span += fence;
    return span;
}

std::string markdownCodeBlock(std::string_view value, std::string_view info) {
    const std::string fence(std::max<std::size_t>(3, longestBacktickRun(value) + 1), '`');
    std::string block = fence;
    block += info;
    block += '\n';
    block += value;
    block += '\n';
    block += fence;
    return block;
}

}  // namespace vondi
