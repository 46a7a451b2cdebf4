#pragma once

// How a summary or file text that may be HTML is read before it is shown,
// free of any widget, so the fuzz target and the benches run it as it is.

#include <string_view>

namespace vondi {
struct HtmlSanitizeOptions;
}

namespace quillory {

// After a byte-order mark, blanks, processing instructions and comments, the
// text begins with a doctype or an html element. An unterminated comment is no document.
bool isStandaloneHtmlDocument(std::string_view text);

// What a whole HTML document may keep: no scripts, frames, forms, refreshes or handlers.
const vondi::HtmlSanitizeOptions& htmlFileSanitizePolicy();

}  // namespace quillory
