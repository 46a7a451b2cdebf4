#pragma once

// The program's markdown renderer, first stage: markdown (cmark-gfm) to a
// tree of blocks, each text block as Pango markup. Needs no display, so
// fuzzing and markup checks run without GTK. Raw HTML is shown as its text,
// images as their alt text, links only as indices into the block's links.

#include "vondi_common/theme/app_theme.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct MarkdownStyleSheet {
    TextStyle p, strong, em, a, code, listBullet;
    // Heading levels 1..6 in order; a missing level is p in bold.
    std::vector<TextStyle> headings;
    // Behind inline code.
    std::optional<Argb> codeBackground;
    // Links underlined in this colour.
    std::optional<Argb> linkUnderline;
    double blockSpacing = 8;
    double listIndent = 24;
    // Paragraphs in a row without links, formulas or images share one label,
    // spaced as blocks are: long prose costs a widget, not one a paragraph.
    bool joinParagraphs = false;
    // For a body in a column that gives it its width anyway: a text block asks
    // for a reading line as its natural width instead of laying its text out
    // unwrapped to find it, so a first show shapes it once.
    bool fillsWidth = false;
};

struct MarkdownSyntax {
    // cmark-gfm's own extensions.
    bool strikethrough = true;
    bool tables = true;
    bool autolinks = true;
    bool taskLists = true;
    bool footnotes = true;
    // Display math ($$ and \[ lines), inline $…$ and \(…\), and the literal
    // asterisk between a factor and a digit or bracket.
    bool math = false;
    // A single line break inside a paragraph shows as a break.
    bool softBreaks = false;
    // Nothing the sender wrote is hidden: link and image addresses after
    // their text, reference definitions kept as text, invisible or
    // reordering characters by code point.
    bool revealHidden = false;
    // Blocks and inlines nested deeper are shown as plain text.
    int maxNesting = 64;
};

struct MarkdownMath {
    std::string tex;
    bool display = false;
    friend bool operator==(const MarkdownMath&, const MarkdownMath&) = default;
};

struct MarkdownLink {
    std::string text, href, title;
};

struct MarkdownImage {
    std::string src, title, alt;
};

enum class MarkdownBlockKind { paragraph, heading, code, html, list, item, quote, table, rule, math, footnotes };

// In a text block's markup, an inline formula is this character (U+FFFC),
// matched in order with the block's maths; links are "markdown-link:N".
inline constexpr std::string_view kMarkdownObject = "\xEF\xBF\xBC";
inline constexpr std::string_view kMarkdownLinkPrefix = "markdown-link:";

struct MarkdownBlock {
    MarkdownBlockKind kind = MarkdownBlockKind::paragraph;
    // Heading level.
    int level = 0;
    // Text blocks (paragraph, heading, code, html, table cells): Pango markup.
    std::string markup;
    // What a reader sees of it (formulas as their TeX), for checks.
    std::string text;
    std::vector<MarkdownMath> maths;
    std::vector<MarkdownLink> links;
    // Images in the text, in order; the markup holds their alt text.
    std::vector<MarkdownImage> images;
    // list: its items; item: marker ("•", "3.", "☐", "☑") and its blocks.
    bool ordered = false;
    std::string marker;
    // table: rows of cells (text blocks), the first the header; per column 'l', 'c', 'r' or 0.
    std::vector<std::vector<MarkdownBlock>> rows;
    std::vector<char> alignments;
    std::vector<MarkdownBlock> children;
};

struct MarkdownDocument {
    std::vector<MarkdownBlock> blocks;
};

MarkdownDocument parseMarkdown(std::string_view source, const MarkdownSyntax& syntax, const MarkdownStyleSheet& sheet);

// The prose with its formulas taken out: placeholders in the text and the
// formulas in order, literal multiplication asterisks as a mark of their
// own. Code spans and fenced or indented code keep their text.
struct MarkdownMathPass {
    std::string text;
    std::vector<MarkdownMath> maths;
    // What each placeholder stood for, to put back where it lands in code.
    std::vector<std::string> sources;
};
MarkdownMathPass extractMarkdownMath(std::string_view source);

// Pango span attributes for a style (sizes in logical pixels).
std::string markdownSpanAttributes(const TextStyle& style);

}  // namespace vondi
