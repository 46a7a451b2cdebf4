#pragma once

// A formula: one TeX expression, or a short derivation written as lines,
// folded to its last line (the result) with the earlier lines behind a tap
// on the chip. Also the one place TeX becomes a view, with the fallback
// disclosure when the typesetter refuses it.

#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

namespace math {
class TexFormula;
}

struct DocFormulaInputs {
    std::vector<std::string> steps;
    std::optional<TextStyle> style;
};

class DocFormula : public Gtk::Box {
public:
    explicit DocFormula(DocFormulaInputs inputs);
    ~DocFormula() override;
    // New steps; expanded stays.
    void setInputs(DocFormulaInputs inputs);
    bool expanded() const { return expanded_; }

    // The steps of an authored formula text.
    static std::vector<std::string> stepsOf(std::string_view text);
    // The TeX body of a text, or none when it is not TeX.
    static std::optional<std::string> texOf(std::string_view text);
    // Typeset TeX (managed), display or text style, size and colour from
    // style; the disclosure "Formula could not render · View source" when refused.
    static Gtk::Widget* math(const std::string& tex, const std::optional<TextStyle>& style, bool display);
    // Whether text reads as authored prose rather than a bare formula.
    static bool looksLikeProse(std::string_view text);

private:
    void rebuild();
    Gtk::Widget* lineView(const std::string& line, const TextStyle& style);

    DocFormulaInputs inputs_;
    bool expanded_ = false;
    Gtk::Widget* chip_ = nullptr;
    std::unique_ptr<DocThemeFollow> follow_;
};

// A typeset formula as a widget (named "doc_formula_math").
class DocMathView : public Gtk::DrawingArea {
public:
    DocMathView(std::shared_ptr<const math::TexFormula> formula, std::optional<Argb> color);
    const math::TexFormula& formula() const { return *formula_; }
    // The baseline's distance from the top.
    int baseline() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::shared_ptr<const math::TexFormula> formula_;
    std::optional<Argb> color_;
};

}  // namespace vondi
