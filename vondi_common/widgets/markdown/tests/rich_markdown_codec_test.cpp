// Markdown to the editor's blocks and back: what each construct becomes and
// the markdown written for it.
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondi {
namespace {

// A block as "type[level|checked]: text" with styled runs in brackets, e.g. "paragraph: a [bold:b]".
std::string describe(const RichBlock& block) {
    std::string out = richBlockTypeName(block.type);
    if (block.type == RichBlockType::heading) out += std::to_string(block.level);
    if (block.checked) out += *block.checked ? "[x]" : "[ ]";
    out += ":";
    for (const auto& span : block.delta) {
        std::string styles;
        for (unsigned attribute : kRichInlineAll) {
            if (span.attrs & attribute) styles += std::string(styles.empty() ? "" : "+") + richInlineName(attribute);
        }
        if (!span.href.empty()) styles += std::string(styles.empty() ? "" : "+") + "link=" + span.href;
        out += styles.empty() ? " " + span.text : " [" + styles + ":" + span.text + "]";
    }
    return out;
}

std::vector<std::string> describe(const std::vector<RichBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& block : blocks) out.push_back(describe(block));
    return out;
}

TEST(RichMarkdownCodec, ReadsEachConstructAndWritesItBack) {
    const struct {
        const char* markdown;
        std::vector<std::string> blocks;
        const char* written;
    } cases[] = {
        {"# One\n## Two\n### Three\n#### Four", {"heading1: One", "heading2: Two", "heading3: Three", "heading3: Four"},
         "# One\n\n## Two\n\n### Three\n\n### Four\n"},
        {"- a\n- b", {"bulleted_list: a", "bulleted_list: b"}, "  - a\n  - b\n"},
        {"1. a\n2. b", {"numbered_list: a", "numbered_list: b"}, "1.  a\n2.  b\n"},
        {"- [x] done\n- [ ] open", {"todo_list[x]: done", "todo_list[ ]: open"}, "- [x] done\n- [ ] open\n"},
        {"> quoted\n>\n> twice", {"quote: quoted", "quote: twice"}, "> quoted\n> \n> twice\n"},
        {"**b** *i* ~~s~~ `c` <u>u</u>",
         {"paragraph: [bold:b]   [italic:i]   [strikethrough:s]   [code:c]   [underline:u]"},
         "**b** *i* ~~s~~ `c` <u>u</u>\n"},
        // White space at the edge of a style goes outside it.
        {"***both** only*", {"paragraph: [bold+italic:both] [italic: only]"}, "***both*** *only*\n"},
        {"[site](https://example.com/a) after", {"paragraph: [link=https://example.com/a:site]  after"},
         "[site](https://example.com/a) after\n"},
        // Lists of different kinds in a row, with no separator between them.
        {"- a\n\n1. b\n\n- [ ] c", {"bulleted_list: a", "numbered_list: b", "todo_list[ ]: c"}, "  - a\n\n1.  b\n\n- [ ] c\n"},
        {"`` a`b ``", {"paragraph: [code:a`b]"}, "``a`b``\n"},
        {"<u class=x>a</u> <b>b</b>", {"paragraph: <u class=x>a</u> <b>b</b>"}, "\\<u class=x\\>a\\</u\\> \\<b\\>b\\</b\\>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        const auto blocks = importRichMarkdown(c.markdown);
        std::vector<std::string> joined;
        for (auto text : describe(blocks)) joined.push_back(text);
        EXPECT_EQ(joined, c.blocks);
        const std::string written = exportRichMarkdown(blocks);
        EXPECT_EQ(written, c.written);
        // Read again, the same text, and written the same.
        const auto again = importRichMarkdown(written);
        EXPECT_EQ(richDocumentText(again), richDocumentText(blocks));
        EXPECT_EQ(exportRichMarkdown(again), written);
    }
}

// Styles markdown cannot say here are written plainer, never losing text, and
// a second round writes the same markdown.
TEST(RichMarkdownCodec, WhatCannotBeWrittenStyledIsWrittenPlainWithItsText) {
    const auto styled = [](std::vector<RichSpan> delta) { return std::vector<RichBlock>{RichBlock{.delta = std::move(delta)}}; };
    const struct {
        const char* what;
        std::vector<RichBlock> blocks;
        const char* written;
    } cases[] = {
        {"bold punctuation after a letter", styled({{.text = "now"}, {.text = "!", .attrs = richBold}}), "now\\!\n"},
        {"bold with blanks at its ends",
         styled({{.text = "a"}, {.text = " b ", .attrs = richBold}, {.text = "c"}}),
         "a **b** c\n"},
        {"blanks at the block's ends", styled({{.text = "  lead and trail "}}), "&#32;&#32;lead and trail&#32;\n"},
        {"a literal underline pair", styled({{.text = "<u>x</u>"}}), "\\<u\\>x\\</u\\>\n"},
        {"a noncharacter", styled({{.text = "a\uFFFFb"}}), "a\uFFFDb\n"},
        {"an empty block", {RichBlock{}, RichBlock{.type = RichBlockType::todoList, .checked = true}}, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = exportRichMarkdown(c.blocks);
        EXPECT_EQ(written, c.written);
        const auto read = importRichMarkdown(written);
        if (std::string(c.what) != "a noncharacter") EXPECT_EQ(richDocumentText(read), richDocumentText(c.blocks));
        EXPECT_EQ(exportRichMarkdown(read), written);
    }
    // From the fuzz target: "~#*\xAB*\x19~#" reads as one paragraph and writes back stably.
    const std::string found = "~#*\xC2\xAB*\x19~#";
    const auto blocks = importRichMarkdown(found);
    const std::string once = exportRichMarkdown(blocks);
    EXPECT_EQ(richDocumentText(importRichMarkdown(once)), richDocumentText(blocks));
    EXPECT_EQ(exportRichMarkdown(importRichMarkdown(once)), once);
}

// Markdown the reader takes in another way than it reads, found by the fuzz
// target: read, written, read and written again, the same text and markdown.
TEST(RichMarkdownCodec, MarkdownReadOtherwiseIsWrittenSoItReadsTheSame) {
    const struct {
        const char* markdown;
        const char* written;
    } cases[] = {
        // Autolinking takes "scheme://" and "www." as written, escapes and all.
        {"*\"http://1**", "\"http&#58;//1\\*\n"},
        {"*http://*1**", "*http&#58;//1*\n"},
        {"http://c\x05", "http&#58;//c&#5;\n"},
        {"**www.a.b_c**", "**&#119;ww.a.b\\_c**\n"},
        {"see https://example.com/a_b now", "see <https://example.com/a_b> now\n"},
        {"visit www.example.com today", "visit [www.example.com](http://www.example.com) today\n"},
        {"mail bob@example.com please", "mail bob@example.com please\n"},
        // A reader drops a byte order mark at the very start.
        {"#\n\n\xEF\xBB\xBF" "a", "&#65279;a\n"},
        {"R&D and AT&T; x &amp; y", "R\\&D and AT\\&T; x & y\n"},
        {"2*www.a.b_h*", "2&#119;ww.a.b\\_h\n"},
        // An address found in styled text reads back as a link: written as one.
        {"*-@*a.b**", "[*-@a.b*](mailto:-@a.b)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        const auto blocks = importRichMarkdown(c.markdown);
        const std::string written = exportRichMarkdown(blocks);
        EXPECT_EQ(written, c.written);
        const auto again = importRichMarkdown(written);
        EXPECT_EQ(richDocumentText(again), richDocumentText(blocks));
        EXPECT_EQ(exportRichMarkdown(again), written);
    }
}

// Which blocks export writes without reading them back, and that they read back as written.
TEST(RichMarkdownCodec, OnlyBlocksThatSurelyReadBackAreWrittenWithoutReadingThem) {
    const auto block = [](std::vector<RichSpan> delta) { return RichBlock{.delta = std::move(delta)}; };
    const struct {
        const char* what;
        RichBlock block;
        bool plainly;
    } cases[] = {
        {"styled words",
         block({{.text = "The "}, {.text = "north", .attrs = richBold}, {.text = " and "},
                {.text = "tiles", .attrs = richItalic}, {.text = " near "}, {.text = "ridge()", .attrs = richCode},
                {.text = " and "}, {.text = "moss", .attrs = richUnderline}, {.text = " at "},
                {.text = "eaves", .attrs = richStrikethrough}, {.text = "."}}),
         true},
        {"blanks at the ends", block({{.text = "  lead "}, {.text = "bold", .attrs = richBold}, {.text = " trail  "}}),
         true},
        {"a style ending in punctuation", block({{.text = "now "}, {.text = "go!", .attrs = richBold}}), false},
        {"two styles side by side", block({{.text = "a", .attrs = richBold}, {.text = "b", .attrs = richItalic}}),
         false},
        {"two styles at once", block({{.text = "ab", .attrs = richBold | richItalic}}), false},
        {"a link", block({{"site", 0, "https://x.y"}}), false},
        {"an ampersand", block({{.text = "R&D"}}), false},
        {"an address", block({{.text = "a@b.cd"}}), false},
        {"a control character", block({{.text = "a\x01"}}), false},
        {"code with a backtick", block({{.text = "a`b", .attrs = richCode}}), false},
        {"code with a blank at an end", block({{.text = "a "}, {.text = " b", .attrs = richCode}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(richBlockReadsBackAsWritten(c.block), c.plainly);
        if (!c.plainly) continue;
        const auto read = importRichMarkdown(exportRichMarkdown({c.block}));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(richDocumentText(read), richDocumentText({c.block}));
    }
    const auto read = importRichMarkdown(exportRichMarkdown({cases[0].block}));
    EXPECT_EQ(read.front(), cases[0].block);
}

}  // namespace
}  // namespace vondi
