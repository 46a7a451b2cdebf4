// The typesetter by geometry: where the parts of each construct land, what
// the subset refuses, and the product's own escaped text.
#include "vondi_common/widgets/document/math/tex.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace vondi::math {
namespace {

std::shared_ptr<const TexFormula> set(const std::string& tex, bool display = false) {
    return TexFormula::typeset(tex, 20, display);
}

TexPart only(const TexFormula& formula, const char* role) {
    const auto parts = formula.partsOf(role);
    EXPECT_EQ(parts.size(), 1u) << role;
    return parts.empty() ? TexPart{} : parts.front();
}

std::string glyphText(const TexFormula& formula) {
    std::string out;
    for (const TexItem& item : formula.items()) {
        if (item.kind == TexItemKind::glyph) out += item.text;
    }
    return out;
}

TEST(TexTest, EveryConstructOfTheSubsetTypesets) {
    const char* sources[] = {
        "a+b-c=d", "x^2", "x_{i+1}", "x^{2}_{3}", "\\frac{a}{b}", "\\dfrac12", "\\tfrac{1}{2}", "\\sqrt{x}",
        "\\sqrt[3]{x}", "\\left(\\frac{a}{b}\\right)", "\\left\\{x\\right.", "\\left|x\\right|", "\\overline{AB}",
        "a\\times b\\div c\\cdot d\\pm e\\mp f", "a\\le b\\leq c\\ge d\\geq e\\ne f\\neq g\\approx h\\equiv i\\sim j\\propto k",
        "a\\to b\\rightarrow c\\leftarrow d\\Rightarrow e", "\\infty\\partial\\circ 45\\degree 5\\%",
        "\\sum_{i=1}^{n} i", "\\prod_{k} k", "\\int_0^1 x\\,dx", "\\lceil x\\rceil\\lfloor y\\rfloor",
        "\\alpha\\beta\\gamma\\Gamma\\Delta\\Omega\\omega\\pi\\theta", "\\sin x\\cos y\\tan z\\log a\\ln b\\exp c\\min d\\max e",
        "\\operatorname{area}(w)", "\\text{Total } \\textbf{bold} \\mathrm{m} \\mathbf{v} \\mathit{x}",
        "a\\,b\\;c\\:d\\!e\\quad f\\qquad g~h", "\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}",
        "f(x) = \\begin{cases} 1 & x > 0 \\\\ 0 & \\text{otherwise} \\end{cases}", "(a+b)[c]|d|, e; f'",
    };
    for (const char* source : sources) {
        std::shared_ptr<const TexFormula> formula;
        ASSERT_NO_THROW(formula = set(source)) << source;
        EXPECT_GT(formula->width(), 0) << source;
        EXPECT_GT(formula->ascent() + formula->descent(), 0) << source;
    }
}

TEST(TexTest, PartsLandWhereTeXPutsThem) {
    const auto frac = set("\\frac{a}{b}");
    const TexPart num = only(*frac, "frac.num"), bar = only(*frac, "frac.bar"), den = only(*frac, "frac.den");
    EXPECT_LE(num.top + num.height, bar.top);
    EXPECT_GE(den.top, bar.top + bar.height);

    const auto scripts = set("x^2_3");
    const TexPart sup = only(*scripts, "sup"), sub = only(*scripts, "sub");
    EXPECT_LT(sup.top + sup.height, 0.0);  // wholly above the baseline
    EXPECT_GT(sub.top + sub.height, 0.0);  // reaching below it
    EXPECT_LT(sup.top, sub.top);

    const auto root = set("\\sqrt{x+y}");
    EXPECT_GT(only(*root, "sqrt").width, only(*root, "sqrt.body").width);

    const auto plain = set("\\left(x\\right)");
    const auto tall = set("\\left(\\frac{a}{b}\\right)");
    EXPECT_GT(only(*tall, "left").height, only(*plain, "left").height * 1.3);

    const auto text = set("\\frac{a}{b}", false);
    const auto display = set("\\frac{a}{b}", true);
    EXPECT_GT(display->ascent() + display->descent(), text->ascent() + text->descent());

    const auto sum = set("\\sum_{i=1}^{n} i", true);
    EXPECT_LT(only(*sum, "sup").top + only(*sum, "sup").height, only(*sum, "base").top + 1);
}

TEST(TexTest, OutsideTheSubsetIsRefused) {
    std::string deep;
    for (int i = 0; i < 65; ++i) deep += "{";
    deep += "x";
    for (int i = 0; i < 65; ++i) deep += "}";
    std::string fine;
    for (int i = 0; i < 63; ++i) fine += "{";
    fine += "x";
    for (int i = 0; i < 63; ++i) fine += "}";
    const std::string refused[] = {
        "\\foo x", "{a", "a}", "\\begin{tikzpicture}\\end{tikzpicture}", deep, std::string(10001, 'x'),
        "x^2^3", "\\frac{a}", "\\left( x", "a & b", "a \\\\ b", "$x$", "x % comment", "#1",
        "\\begin{aligned} a \\end{cases}", "\\text{a$b}", "\\sqrt[3", "\x01",
    };
    for (const std::string& source : refused) EXPECT_THROW(set(source), TexError) << source;
    EXPECT_NO_THROW(set(fine));
    EXPECT_NO_THROW(set(std::string(10000, 'x')));
}

TEST(TexTest, EscapedTextShowsItsLiteralCharacters) {
    const auto formula = set(
        "{\\text{a\\textbackslash{}b\\{c\\}d\\$e\\&f\\%g\\#h\\_i\\textasciicircum{}j\\textasciitilde{}k}}");
    EXPECT_EQ(glyphText(*formula), "a\\b{c}d$e&f%g#h_i^j~k");
}

TEST(TexTest, DrawsInk) {
    const auto formula = set("\\frac{a+b}{\\sqrt{c^2+d^2}}", true);
    const int w = static_cast<int>(formula->width()) + 4, h = static_cast<int>(formula->ascent() + formula->descent()) + 4;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    formula->draw(cr, 2, 2 + formula->ascent(), 0, 0, 0, 1);
    cairo_surface_flush(surface);
    int inked = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int i = 0; i < cairo_image_surface_get_stride(surface) * h; i += 4) inked += data[i + 3] > 0;
    EXPECT_GT(inked, 50);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace vondi::math
