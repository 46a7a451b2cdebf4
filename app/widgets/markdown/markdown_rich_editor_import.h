#pragma once

// Markdown read into the editor's blocks of styled runs, without a display.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class RichTextBlockKind { paragraph, heading, bullet, ordered, quote, code };

// Inline styles of a run, as bits.
enum RichTextStyle : unsigned {
    richBold = 1u << 0,
    richItalic = 1u << 1,
    richUnderline = 1u << 2,
    richStrike = 1u << 3,
    richCode = 1u << 4,
    richLink = 1u << 5,
};

struct RichTextRun {
    std::string text;
    unsigned styles = 0;
    bool operator==(const RichTextRun&) const = default;
};

struct RichTextBlock {
    RichTextBlockKind kind = RichTextBlockKind::paragraph;
    // Heading level 1-3, or list depth from 1.
    int level = 0;
    std::vector<RichTextRun> runs;
};

// One block a line: paragraphs, headings (4-6 read as 3), list items with
// their marker as text, quotes, code blocks, table rows with " | " between
// cells. Raw HTML stays literal text. The walk needs no recursion, so any
// nesting is safe; lists deeper than the editor shows keep its last indent.
std::vector<RichTextBlock> importMarkdownBlocks(std::string_view markdown);

// The blocks' text, one line a block.
std::string richTextPlain(const std::vector<RichTextBlock>& blocks);

}  // namespace quillory
