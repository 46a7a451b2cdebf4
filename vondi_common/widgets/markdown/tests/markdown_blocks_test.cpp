// The display-free stage: the math pre-pass and its edge cases, the
// extensions on and off, the nesting bound, and text that must stay literal.
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <ostream>
#include <string>
#include <vector>

namespace vondi {
namespace {

// Feeds Markdown strings to parseMarkdown and compares the resulting blocks with expected kinds,
// texts, formulas, links and markup. Block trees are flattened to pointers before being searched,
// so nested lists, quotes and table cells are checked like top-level blocks. Markup is judged by
// parsing it with Pango and walking the attribute runs, after link tags are taken out where a
// helper allows for them. Each test builds its own syntax and style sheet, so tests share no state
// and can run in any order. The flattened pointers borrow from the document, which has to stay
// alive while they are used.
MarkdownSyntax withMath() {
    MarkdownSyntax syntax;
    syntax.math = true;
    syntax.softBreaks = true;
    return syntax;
}

// Every text block in order, depth first.
void collect(const std::vector<MarkdownBlock>& blocks, std::vector<const MarkdownBlock*>& out) {
    for (const MarkdownBlock& block : blocks) {
        // The parent goes in before its children and table cells, so the last entry is the last
        // block reached. The link check in the math test relies on that order through back().
        out.push_back(&block);
        collect(block.children, out);
        for (const auto& row : block.rows) collect(row, out);
    }
}

// The pointers refer into document.blocks and are not copies. Keep the document in a named
// variable, because a list taken from a temporary would dangle after the statement.
std::vector<const MarkdownBlock*> all(const MarkdownDocument& document) {
    std::vector<const MarkdownBlock*> out;
    collect(document.blocks, out);
    return out;
}

// Whether some run of the markup's text is italic over piece.
bool italicAt(const MarkdownBlock& block, const std::string& piece) {
    // Looks only at the first byte of the first occurrence of piece, so pick a piece that does not
    // also appear earlier in the text. Link tags are not removed here, and Pango's parser does not
    // know them, so markup holding a link fails the expectation.
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    EXPECT_TRUE(pango_parse_markup(block.markup.c_str(), -1, 0, &attributes, &text, nullptr, nullptr)) << block.markup;
    const std::string plain = text ? text : "";
    g_free(text);
    // A byte offset, which is also how Pango counts its run ranges, so the two compare directly
    // even after non-ASCII text.
    const auto at = plain.find(piece);
    bool italic = false;
    if (at != std::string::npos && attributes) {
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        do {
            int start = 0, end = 0;
            pango_attr_iterator_range(it, &start, &end);
            // In a do-while, continue jumps to the loop condition, so the iterator still advances
            // past a run that does not cover the offset.
            if (static_cast<int>(at) < start || static_cast<int>(at) >= end) continue;
            // A run without a style attribute gives null here and leaves the answer false.
            if (auto* s = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_STYLE))) {
                italic = s->value == PANGO_STYLE_ITALIC;
            }
        } while (pango_attr_iterator_next(it));
        pango_attr_iterator_destroy(it);
    }
    // The list is null when the markup did not parse; otherwise the caller owns it, and the
    // iterator must be gone before it is released.
    if (attributes) pango_attr_list_unref(attributes);
    return italic;
}

// Pango's view of the markup, without the link tags GTK's label takes out first.
bool pangoAccepts(std::string markup) {
    for (std::size_t at = markup.find("<a href="); at != std::string::npos; at = markup.find("<a href=", at)) {
        // Erases up to and including the closing bracket. For <a href="x">go the tag starts at 0
        // and its bracket is at 11, so 12 characters go and "go" slides to 0, where the next
        // search resumes.
        markup.erase(at, markup.find('>', at) + 1 - at);
    }
    for (std::size_t at = markup.find("</a>"); at != std::string::npos; at = markup.find("</a>", at)) markup.erase(at, 4);
    // Only the verdict matters, so no output is requested and there is nothing to free.
    return pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST(MarkdownMathTest, EdgeCases) {
    // The character that stands in a block's text where an inline formula was. It is made a
    // std::string so that the cases can join it to literals.
    const std::string obj(kMarkdownObject);
    struct Case {
        std::string markdown;
        MarkdownBlockKind kind;
        std::string text;
        // Formulas in reading order: the TeX without its delimiters, then a flag that is true for
        // the display cases and false for the inline ones.
        std::vector<MarkdownMath> maths;
    };
    const Case cases[] = {
        {"Costs $5 and $10", MarkdownBlockKind::paragraph, "Costs $5 and $10", {}},
        {"Area is $w \\times h$", MarkdownBlockKind::paragraph, "Area is " + obj, {{"w \\times h", false}}},
        {"Use \\(a^2\\) here", MarkdownBlockKind::paragraph, "Use " + obj + " here", {{"a^2", false}}},
        {"2*3*4", MarkdownBlockKind::paragraph, "2*3*4", {}},
        {"$$\nx^2 +\ny^2\n$$", MarkdownBlockKind::math, "x^2 +\ny^2", {{"x^2 +\ny^2", true}}},
        {"\\[\na\\\\\nb\n\\]", MarkdownBlockKind::math, "a\\\\\nb", {{"a\\\\\nb", true}}},
        {"$$ x $$ dropped", MarkdownBlockKind::math, "x", {{"x", true}}},
        {"$$\nopen\nto the end", MarkdownBlockKind::math, "open\nto the end", {{"open\nto the end", true}}},
        {"`$x$`", MarkdownBlockKind::paragraph, "$x$", {}},
        {"```\n$$\nx\n$$\n```", MarkdownBlockKind::code, "$$\nx\n$$", {}},
        {"\\$5 and \\$6", MarkdownBlockKind::paragraph, "$5 and $6", {}},
        {"$a$, $b$ \u2014 and $ c$", MarkdownBlockKind::paragraph, obj + ", " + obj + " \u2014 and $ c$", {{"a", false}, {"b", false}}},
    };
    for (const Case& c : cases) {
        const MarkdownDocument document = parseMarkdown(c.markdown, withMath(), {});
        // An assertion rather than an expectation, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(document.blocks.size(), 1u) << c.markdown;
        const MarkdownBlock& block = document.blocks.front();
        EXPECT_EQ(block.kind, c.kind) << c.markdown;
        EXPECT_EQ(block.text, c.text) << c.markdown;
        EXPECT_EQ(block.maths, c.maths) << c.markdown;
    }
    // Emphasis: the literal asterisk needs a digit or opening bracket after it.
    const auto italic = [](const std::string& markdown, const std::string& piece) {
        // The document lives until italicAt has returned, so the reference into its blocks stays
        // valid. at(0) throws if nothing was parsed.
        const MarkdownDocument document = parseMarkdown(markdown, withMath(), {});
        return italicAt(document.blocks.at(0), piece);
    };
    // Both asterisks have a digit after them, so neither may open or close emphasis. In the next
    // line letters follow, and the b does turn italic.
    EXPECT_FALSE(italic("2*3*4", "3"));
    EXPECT_TRUE(italic("a*b*c", "b"));
    EXPECT_TRUE(italic("the *main* wall", "main"));
    EXPECT_FALSE(italic("(a+b)*(c+d)", "c"));
    // Code the pre-pass takes for prose (indented inside a list item) keeps its asterisks as written.
    {
        // The item's content starts at column 2, so six spaces make a code block inside it, and
        // two spaces keep the link paragraph in the same item. The asterisk in the address checks
        // that a link target comes out unaltered too.
        const MarkdownDocument document = parseMarkdown("- item\n\n      code 2*3 and \\*\n\n  a [link](https://e.com/2*3)", withMath(), {});
        std::string texts;
        for (const MarkdownBlock* block : all(document)) texts += block->text + "\n";
        // The newline in the needle ties the match to the end of a block's text, so extra
        // characters after the asterisk would fail.
        EXPECT_NE(texts.find("code 2*3 and \\*\n"), std::string::npos) << texts;
        ASSERT_EQ(all(document).back()->links.size(), 1u);
        EXPECT_EQ(all(document).back()->links[0].href, "https://e.com/2*3");
    }
    // The placeholders' own characters typed into a file name no formula.
    for (const std::string& typed : {std::string("\uE00299\uE001"), std::string("x \uE00099\uE001 y")}) {
        const MarkdownDocument document = parseMarkdown(typed, withMath(), {});
        ASSERT_EQ(document.blocks.size(), 1u);
        EXPECT_EQ(document.blocks[0].kind, MarkdownBlockKind::paragraph);
        EXPECT_TRUE(document.blocks[0].maths.empty());
    }
    // A formula between paragraphs stands alone; the paragraphs stay.
    const MarkdownDocument mixed = parseMarkdown("Before\n$$\nx\n$$\nAfter", withMath(), {});
    // There are no blank lines around the formula, so its delimiters alone must end one paragraph
    // and start the next.
    ASSERT_EQ(mixed.blocks.size(), 3u);
    EXPECT_EQ(mixed.blocks[1].kind, MarkdownBlockKind::math);
    EXPECT_EQ(mixed.blocks[2].text, "After");
}

TEST(MarkdownBlocksTest, ExtensionsNestingAndLiteralText) {
    struct Case {
        std::string name;
        std::string markdown;
        MarkdownSyntax syntax;
        // Each piece must be in the visible text or markup of some block.
        std::vector<std::string> texts;
        std::vector<std::string> markups;
        // Pieces that must be in neither the text nor the markup of the blocks.
        std::vector<std::string> absent;
    };
    MarkdownSyntax off;
    // Turns off the five extensions the cases try both ways or rely on. The default syntax in "on"
    // is expected to have them enabled.
    off.footnotes = off.taskLists = off.autolinks = off.tables = off.strikethrough = false;
    const MarkdownSyntax on;
    MarkdownSyntax flat;
    flat.maxNesting = 1;
    std::string deepList, deepQuote;
    // Each level is indented two more columns, the width of "- ", so every item nests in the one
    // above: level 3 starts after six spaces.
    for (int i = 0; i < 200; ++i) deepList += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- level\n";
    for (int i = 0; i < 200; ++i) deepQuote += "> ";
    deepQuote += "bottom **b**";
    const Case cases[] = {
        {"footnotes on", "Note[^1].\n\n[^1]: The source.", on, {"[1]", "The source."}, {"<sup>"}, {"[^1]"}},
        {"footnotes off", "Note[^1].\n\n[^1]: The source.", off, {}, {}, {"<sup>"}},
        {"tasks on", "- [x] done\n- [ ] open", on, {"done", "open"}, {}, {"[x]"}},
        {"tasks off", "- [x] done", off, {"[x] done"}, {}, {}},
        {"autolinks on", "See www.example.com now", on, {}, {"markdown-link:0"}, {}},
        {"autolinks off", "See www.example.com now", off, {"See www.example.com now"}, {}, {"markdown-link:"}},
        {"strikethrough off", "~~old~~", off, {"~~old~~"}, {}, {"<s>"}},
        {"strikethrough on", "~~old~~", on, {"old"}, {"<s>"}, {}},
        {"table", "| a | b |\n|---|--:|\n| 1 | 2 |", on, {"a", "b", "1", "2"}, {}, {"|"}},
        {"raw html", "<script>x</script>\n\nand <b>y</b>", on, {"<script>x</script>", "and <b>y</b>"}, {"&lt;b&gt;"}, {}},
        // Only the exact pair underlines: the editor writes underline so.
        {"underline", "<u>a</u> and <u><u>b</u></u>", on, {"a and b"}, {"<u>a</u> and <u><u>b</u></u>"}, {"&lt;u"}},
        {"underline with attributes", "<u class=x>a</u>", on, {"<u class=x>a</u>"}, {"&lt;u class=x&gt;a&lt;/u&gt;"}, {}},
        {"other tags", "<b>a</b> <u>open", on, {"<b>a</b> <u>open"}, {"&lt;b&gt;a&lt;/b&gt; &lt;u&gt;open"}, {}},
        {"image", "![the alt](https://example.com/i.png)", on, {"the alt"}, {}, {"example.com"}},
        // Past the bound, each block's text keeps a line of its own.
        {"flattened blocks", "> - first\n> - second\n>\n>   more\n> - | a | b |\n>   |---|---|\n>   | 1 | 2 |", flat,
         {"first\nsecond\nmore\na | b\n1 | 2"}, {}, {}},
        {"object character", "a \uFFFC b", on, {"a \uFFFD b"}, {}, {}},
        // cmark writes these two as single bytes that are not UTF-8: the label would refuse the markup.
        {"noncharacter entities", "a &#xFFFE; `&#xFFFF;` [&#xFFFF;](x \"&#xFFFE;\")", on, {"a \uFFFD &#xFFFF; \uFFFD"}, {}, {}},
    };
    for (const Case& c : cases) {
        const MarkdownDocument document = parseMarkdown(c.markdown, c.syntax, {});
        std::string texts, markups;
        for (const MarkdownBlock* block : all(document)) {
            // The newline after each block stops a piece without one from matching across two
            // neighbouring blocks.
            texts += block->text + "\n";
            markups += block->markup + "\n";
            // Checked for each block of every case, so a new case also tests that its markup is
            // well formed.
            EXPECT_TRUE(pangoAccepts(block->markup))
                << c.name << ": " << block->markup;
        }
        for (const auto& piece : c.texts) EXPECT_NE(texts.find(piece), std::string::npos) << c.name << ": " << piece << " in " << texts;
        for (const auto& piece : c.markups) EXPECT_NE(markups.find(piece), std::string::npos) << c.name << ": " << piece << " in " << markups;
        for (const auto& piece : c.absent) EXPECT_EQ((texts + markups).find(piece), std::string::npos) << c.name << ": " << piece;
    }
    // Tasks carry their check marks.
    const MarkdownDocument tasks = parseMarkdown("- [x] done\n- [ ] open", on, {});
    ASSERT_EQ(tasks.blocks.at(0).children.size(), 2u);
    EXPECT_EQ(tasks.blocks[0].children[0].marker, "\u2611");
    EXPECT_EQ(tasks.blocks[0].children[1].marker, "\u2610");

    // 200 levels are cut at the bound; the rest shows as plain text.
    for (const std::string& deep : {deepList, deepQuote}) {
        MarkdownSyntax bounded;
        bounded.maxNesting = 64;
        const MarkdownDocument document = parseMarkdown(deep, bounded, {});
        // Counts steps down the last branch. A list and its last item are one step, as is one
        // quote, so both inputs are measured on the same scale.
        int depth = 0;
        const std::vector<MarkdownBlock>* level = &document.blocks;
        const MarkdownBlock* last = nullptr;
        while (!level->empty()) {
            last = &level->back();
            if (last->kind == MarkdownBlockKind::list) {
                last = &last->children.back();
            }
            // Leaves before the count goes up, so the leaf itself is not counted.
            if (last->children.empty()) break;
            level = &last->children;
            ++depth;
        }
        // The upper limit shows that 200 levels really were cut near 64, and the lower one that
        // the cut did not come much too early.
        EXPECT_LE(depth, 65);
        EXPECT_GE(depth, 60);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->kind, MarkdownBlockKind::paragraph);
        // The quote's leaf must read "bottom b" without asterisks, so inline styles still apply
        // past the cut.
        EXPECT_NE(last->text.find(deep == deepQuote ? "bottom b" : "level"), std::string::npos) << last->text.substr(0, 80);
    }
}

// What Pango gives the first character of piece in a block's markup.
struct Effective {
    // Zero and the empty string mean that Pango found no such attribute, which is how the cases
    // expect an unset family.
    int weight = 0, style = 0, size = 0;
    std::string family, foreground;
    // Compares all five fields, so a case has to state the whole look, not just the part it is
    // about.
    bool operator==(const Effective&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Effective& e) {
    return out << "weight " << e.weight << " style " << e.style << " size " << e.size << " family '" << e.family
               << "' foreground " << e.foreground;
}
// Takes the markup by value because it strips the link tags from its own copy.
Effective effectiveAt(std::string markup, const std::string& piece) {
    // GTK's label takes the link tags out before Pango reads the rest.
    for (std::size_t at = markup.find("<a href="); at != std::string::npos; at = markup.find("<a href=", at)) {
        markup.erase(at, markup.find('>', at) + 1 - at);
    }
    for (std::size_t at = markup.find("</a>"); at != std::string::npos; at = markup.find("</a>", at)) markup.erase(at, 4);
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    EXPECT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, &attributes, &text, nullptr, nullptr)) << markup;
    const std::string plain = text ? text : "";
    g_free(text);
    Effective out;
    const auto at = plain.find(piece);
    // The test goes on after this fails: npos cast to int is -1, below every run's start, so no
    // run matches and the empty look is returned.
    EXPECT_NE(at, std::string::npos) << piece << " in " << plain;
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    do {
        int start = 0, end = 0;
        pango_attr_iterator_range(it, &start, &end);
        if (static_cast<int>(at) < start || static_cast<int>(at) >= end) continue;
        const auto integer = [&](PangoAttrType type) {
            auto* a = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, type));
            return a ? a->value : 0;
        };
        out.weight = integer(PANGO_ATTR_WEIGHT);
        out.style = integer(PANGO_ATTR_STYLE);
        out.size = integer(PANGO_ATTR_SIZE);
        // Copied into a std::string, as the attribute belongs to the list released below.
        if (auto* a = reinterpret_cast<PangoAttrString*>(pango_attr_iterator_get(it, PANGO_ATTR_FAMILY))) out.family = a->value;
        if (auto* a = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
            // Pango writes 16 bits a channel, so an 8-bit value appears doubled: 0xFF6750A4
            // becomes #67675050a4a4. The string is newly allocated and must be freed.
            gchar* color = pango_color_to_string(&a->color);
            out.foreground = color;
            g_free(color);
        }
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    pango_attr_list_unref(attributes);
    return out;
}

// A span writes only what differs from the spans around it, and every
// character keeps what it had when each span wrote its whole style: an
// emphasis inside bold keeps its own weight, inline code its own family and
// size, a link everything of its own.
TEST(MarkdownBlocksTest, SpansWriteWhatDiffersAndKeepEachCharactersLook) {
    MarkdownStyleSheet sheet;
    const auto style = [](Argb color, double size, int weight) {
        TextStyle s;
        s.color = color;
        s.fontSize = size;
        s.fontWeight = weight;
        return s;
    };
    sheet.p = style(0xFF202020u, 11, 400);
    sheet.strong = style(0xFF202020u, 11, 700);
    // Same weight as plain text on purpose for the cases: emphasis inside bold must then state 400
    // again, or it would inherit 700.
    sheet.em = style(0xFF202020u, 11, 400);
    sheet.code = style(0xFF6750A4u, 10, 400);
    sheet.code.fontFamily = "monospace";
    sheet.a = style(0xFF0000FFu, 11, 500);
    sheet.headings = {style(0xFF101010u, 20, 700)};
    // Pango sizes are 1024ths of a point and the sheet's sizes are scaled by 0.75, so 11 becomes
    // 8.25 points, or 8448. Code gives 7680 and the heading 15360.
    const int p = 11 * 0.75 * 1024, code = 10 * 0.75 * 1024, heading = 20 * 0.75 * 1024;
    const struct {
        const char* source;
        const char* piece;
        Effective look;
    } cases[] = {
        {"plain **bold** text", "bold", {700, 0, p, "", "#202020202020"}},
        {"plain **bold** text", "text", {400, 0, p, "", "#202020202020"}},
        {"**bold *both* x**", "both", {400, PANGO_STYLE_ITALIC, p, "", "#202020202020"}},
        {"*it **strong** x*", "strong", {700, PANGO_STYLE_ITALIC, p, "", "#202020202020"}},
        {"**a `mono` b**", "mono", {400, 0, code, "monospace", "#67675050a4a4"}},
        {"**go [there](https://example.test) now**", "there", {500, 0, p, "", "#00000000ffff"}},
        {"**go [*there*](https://example.test) now**", "there", {400, PANGO_STYLE_ITALIC, p, "", "#202020202020"}},
        {"# Title **bold**", "Title", {700, 0, heading, "", "#101010101010"}},
        {"# Title **bold**", "bold", {700, 0, p, "", "#202020202020"}},
        {"~~**gone**~~ <u>**under**</u>", "under", {700, 0, p, "", "#202020202020"}},
    };
    for (const auto& c : cases) {
        // Adds the source to each failure message below, since the looks alone do not say which
        // case failed.
        SCOPED_TRACE(c.source);
        const MarkdownDocument document = parseMarkdown(c.source, {}, sheet);
        ASSERT_EQ(document.blocks.size(), 1u);
        EXPECT_EQ(effectiveAt(document.blocks.front().markup, c.piece), c.look) << document.blocks.front().markup;
    }
    // strong differs from p only in weight, so the exact span pins that colour and size are left
    // out. The markup is copied before the temporary document goes away.
    const std::string bold = parseMarkdown("plain **bold**", {}, sheet).blocks.front().markup;
    EXPECT_NE(bold.find("<span weight=\"700\">bold</span>"), std::string::npos) << bold;
}

}  // namespace
}  // namespace vondi
