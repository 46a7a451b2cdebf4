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
    const std::string fence(longestBacktickRun(value) + 1, '`');
    const bool pad = !value.empty() && (value.front() == '`' || value.back() == '`');
    std::string span = fence;
    if (pad) span += ' ';
    span += value;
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
