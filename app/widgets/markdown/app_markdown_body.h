#pragma once

// The shared Markdown body: a small subset of Markdown (paragraphs, bold,
// italics, links, inline code, lists, line breaks) as wrapping GTK labels,
// drawn by the program's markdown renderer. Raw HTML (comments included) is
// shown as the text it is, images are never loaded (their alt text stands
// in), and a tapped link only reaches onTapLink.

#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

using MarkdownStyleSheet = vondi::MarkdownStyleSheet;

struct AppMarkdownBodyArgs {
    std::string data;
    bool selectable = false;
    // For text someone must approve (an agent's permission request): nothing
    // the sender wrote may be hidden by the rendering. Link and image
    // addresses are shown after their text, reference definitions stay
    // text, and invisible or reordering characters are shown by code point.
    bool revealHidden = false;
    MarkdownStyleSheet styleSheet;
    std::function<void(const std::string& text, const std::string& href, const std::string& title)> onTapLink;
    // A single line break inside a paragraph shows as a break.
    bool softLineBreaks = false;
};

// A managed vertical box named "app_markdown_body".
Gtk::Widget* makeAppMarkdownBody(AppMarkdownBodyArgs args);

}  // namespace quillory
