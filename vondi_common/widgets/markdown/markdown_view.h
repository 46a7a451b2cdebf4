#pragma once

// The program's markdown renderer, second stage: the blocks as GTK widgets.
// Paragraphs and headings are wrapping labels with their inline runs as
// Pango attributes; lists, quotes, code, tables in a grid and rules are
// widgets. Inline formulas sit in the line as Pango shapes drawn by the
// caller's element; display formulas are the caller's widgets. A tapped link
// only reaches onTapLink: no label ever opens an address itself.

#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace Gtk {
class Widget;
}

namespace vondi {

// Something drawn inside a line of text at the current point (the left end of its baseline).
class MarkdownInlineElement {
public:
    virtual ~MarkdownInlineElement() = default;
    virtual double width() const = 0;
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    // colour: the text's colour where it sits, as r, g, b, a in 0..1.
    virtual void draw(cairo_t* cr, const double colour[4]) const = 0;
};

struct MarkdownMathElement {
    // In the line; null draws the TeX as inline code.
    std::shared_ptr<const MarkdownInlineElement> inlineElement;
    // Placed under the paragraph (a fallback's disclosure); managed, may be null.
    Gtk::Widget* below = nullptr;
};

struct MarkdownViewOptions {
    MarkdownSyntax syntax;
    MarkdownStyleSheet styleSheet;
    // Widget names: prefix + "_body", "_text", "_bullet", "_list", "_code",
    // "_quote", "_table", "_rule", "_math".
    std::string namePrefix = "markdown";
    bool selectable = false;
    // The body takes its content's width instead of the full width.
    bool shrinkWrap = false;
    std::function<void(const MarkdownLink& link)> onTapLink;
    // Inline math: what to draw in the line.
    std::function<MarkdownMathElement(const MarkdownMath& math)> inlineMath;
    // Display math: the widget (managed); absent shows the TeX as code.
    std::function<Gtk::Widget*(const MarkdownMath& math)> displayMath;
    // Images: the widget (managed) placed under their text block, which a
    // block of images alone gives up; absent or null keeps the alt text only.
    std::function<Gtk::Widget*(const MarkdownImage& image)> image;
};

// A managed vertical box named prefix + "_body", shown.
Gtk::Widget* makeMarkdownView(const std::string& source, const MarkdownViewOptions& options);
Gtk::Widget* makeMarkdownView(const MarkdownDocument& document, const MarkdownViewOptions& options);

// Adds the document's top-level blocks [from, to) to the end of a body made by
// makeMarkdownView, spaced as the whole document would show them, and shows
// them: a long document can be built a slice at a time. To a body that holds
// blocks already they come in one box of their own.
void appendMarkdownBlocks(Gtk::Widget& body, const MarkdownDocument& document, std::size_t from, std::size_t to,
                          const MarkdownViewOptions& options);

}  // namespace vondi
