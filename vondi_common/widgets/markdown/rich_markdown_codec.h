#pragma once

// Markdown to the rich-text editor's blocks and back, on cmark-gfm both ways:
// import parses with the table, strikethrough, autolink and task-list
// extensions; export builds a cmark node tree and writes it with cmark's own
// commonmark renderer. Underline, which markdown lacks, is written as the
// pair <u>...</u> and read back from exactly that pair; other raw HTML is
// literal text.

#include <string>
#include <string_view>
#include <vector>

struct cmark_node;

namespace vondi {

struct RichBlock;

// For an inline "<u>" node, the "</u>" among the nodes after it that closes
// it (pairs nest); none when it has none, and then it is literal text.
cmark_node* underlineCloser(cmark_node* opening);

// Paragraphs, headings 1-3 (deeper ones read as 3), bulleted, numbered and
// task lists (nested ones flattened), quotes and inline styles; code blocks
// and tables become lines of text.
std::vector<RichBlock> importRichMarkdown(std::string_view markdown);

// Empty blocks are left out: markdown has no empty paragraph. Blocks that a
// reader might take otherwise are read back and, where they would be, written
// with less styling: the text is kept, and markdown read and written again
// comes out the same.
std::string exportRichMarkdown(const std::vector<RichBlock>& blocks);

// Whether a block's markdown certainly reads back as the block, blanks at its
// ends unstyled, so that export need not read it back.
bool richBlockReadsBackAsWritten(const RichBlock& block);

// The blocks' text, the non-empty ones one a line: what a round trip keeps.
std::string richDocumentText(const std::vector<RichBlock>& blocks);

}  // namespace vondi
