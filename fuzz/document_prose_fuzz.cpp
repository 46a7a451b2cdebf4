// Arbitrary text through the prose pipeline without a display: the math
// pre-pass, cmark-gfm and the block stage (with math and every extension on,
// and a small nesting bound), then each formula found, and the whole input,
// through the TeX parser and layout. A refusal is a TexError and nothing
// else; every block's formulas match its object characters, and Pango
// accepts every block's markup (a refused markup shows nothing at all).

#include "fuzz/fuzz_require.h"
#include "fuzz/pango_link_markup.h"
#include "vondi_common/widgets/document/math/tex.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzing::require;

namespace {

std::size_t count(const std::string& text, std::string_view piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

void typeset(const std::string& tex, bool display) {
    try {
        const auto formula = vondi::math::TexFormula::typeset(tex, 14, display);
        require(formula->ascent() >= 0 && formula->descent() >= 0, "sane extent", tex);
    } catch (const vondi::math::TexError&) {
    }
}

void check(const std::vector<vondi::MarkdownBlock>& blocks, int depth) {
    require(depth < 80, "nesting bound holds", std::to_string(depth));
    for (const vondi::MarkdownBlock& block : blocks) {
        if (block.kind != vondi::MarkdownBlockKind::math) {
            require(count(block.text, vondi::kMarkdownObject) == block.maths.size(), "one object per formula", block.text);
        }
        if (!block.markup.empty()) require(pangoAcceptsLabelMarkup(block.markup), "markup accepted", block.markup);
        for (const vondi::MarkdownMath& math : block.maths) typeset(math.tex, math.display);
        check(block.children, depth + 1);
        for (const auto& row : block.rows) check(row, depth + 1);
    }
}

}  // namespace

// The font map and fontconfig's caches live as long as the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 20000) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    vondi::MarkdownSyntax syntax;
    syntax.math = true;
    syntax.softBreaks = true;
    syntax.maxNesting = 16;
    syntax.revealHidden = size % 2 == 1;
    const vondi::MarkdownDocument document = vondi::parseMarkdown(text, syntax, {});
    check(document.blocks, 0);
    typeset(text, size % 3 == 0);
    return 0;
}
