#include "vondi_common/widgets/document/doc_prose.h"

#include "engine/ui/scoped_value.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/math/tex.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace vondi {
namespace {

// An inline formula drawn by the typesetter in the text's colour (or the style's).
class TexInline : public MarkdownInlineElement {
public:
    TexInline(std::shared_ptr<const math::TexFormula> formula, std::optional<Argb> color)
        : formula_(std::move(formula)), color_(color) {}
    double width() const override { return formula_->width(); }
    double ascent() const override { return formula_->ascent(); }
    double descent() const override { return formula_->descent(); }
    void draw(cairo_t* cr, const double colour[4]) const override {
        if (color_) {
            formula_->draw(cr, 0, 0, redOf(*color_) / 255.0, greenOf(*color_) / 255.0, blueOf(*color_) / 255.0,
                           alphaOf(*color_) / 255.0);
        } else {
            formula_->draw(cr, 0, 0, colour[0], colour[1], colour[2], colour[3]);
        }
    }

private:
    std::shared_ptr<const math::TexFormula> formula_;
    std::optional<Argb> color_;
};

// A backslash before every character that would make a label markdown.
std::string escapedLabel(const std::string& label) {
    std::string out;
    out.reserve(label.size() + 8);
    for (char c : label) {
        if (c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']' || c == '<' || c == '>') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

DocProse::DocProse(std::string text, std::optional<TextStyle> style)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), text_(std::move(text)), style_(std::move(style)) {
    set_name("doc_prose");
    set_halign(Gtk::ALIGN_START);
    // Built once it is inside a window, with that place's resolver and theme.
}

DocProse::~DocProse() { *alive_ = false; }

void DocProse::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (builds_ > 0) rebuild();
}

void DocProse::setStyle(std::optional<TextStyle> style) {
    if (style == style_) return;
    style_ = std::move(style);
    if (builds_ > 0) rebuild();
}

void DocProse::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::Box::on_hierarchy_changed(previous);
    applyScope();
}

void DocProse::applyScope() {
    if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) {
        scopeListener_ = {};
        themeListener_ = {};
        return;
    }
    scopeListener_ = engine::ui::listenScoped<DocReferences>(*this, docReferencesKey, [this](const DocReferences& scope) {
        if (scope.resolve != resolve_) rebuild();
    });
    themeListener_ = listenAppTheme(*this, [this](const AppThemeData&) { rebuildIfMoved(); });
    rebuildIfMoved();
}

std::string DocProse::withReferences(const std::string& text, const DocResolve* resolve) {
    return rewriteInternalIds(text, [resolve](const std::string& id) -> std::optional<std::string> {
        if (!resolve || !*resolve) return std::nullopt;
        const std::optional<DocReference> reference = (*resolve)(id);
        if (!reference) return std::nullopt;
        const std::string label = escapedLabel(reference->label);
        if (!reference->onTap) return label;
        return "[" + label + "](" + std::string(kReferenceScheme) + id + ")";
    });
}

MarkdownStyleSheet DocProse::styleSheet(const Gtk::Widget& widget, const std::optional<TextStyle>& style) {
    const AppThemeData& theme = appThemeOf(widget);
    MarkdownStyleSheet sheet;
    const TextStyle base = style.value_or(theme.textTheme.bodyMedium);
    sheet.p = base;
    sheet.strong = base.withWeight(700);
    sheet.em = base;
    sheet.code = base;
    sheet.code.fontFamily = "monospace";
    sheet.code.fontFamilyFallback.clear();
    sheet.codeBackground = theme.colorScheme.surfaceContainerHighest;
    sheet.a = docLinkStyle(widget, style);
    sheet.linkUnderline = theme.colorScheme.primary;
    sheet.listBullet = base;
    sheet.headings = {theme.textTheme.titleLarge, theme.textTheme.titleMedium, theme.textTheme.titleSmall,
                      base.withWeight(700), base.withWeight(700), base.withWeight(700)};
    // No space around paragraphs, 4 px between blocks.
    sheet.blockSpacing = 4;
    sheet.listIndent = 20;
    return sheet;
}

void DocProse::rebuildIfMoved() {
    // A new place may bring another resolver, selection area or theme.
    const AppThemeData& theme = appThemeOf(*this);
    if (builds_ == 0 || docReferencesOf(*this) != resolve_ || insideDocSelectionArea(*this) != selectable_ ||
        theme.colorScheme != builtScheme_ || theme.textTheme != builtText_) {
        rebuild();
    }
}

void DocProse::rebuild() {
    ++builds_;
    builtScheme_ = appThemeOf(*this).colorScheme;
    builtText_ = appThemeOf(*this).textTheme;
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        // A tapped link may rebuild from inside its own label's handler.
        engine::ui::destroyOnIdle(*child);
    }
    resolve_ = docReferencesOf(*this);
    selectable_ = insideDocSelectionArea(*this);
    document_ = {};
    const TextStyle textStyle = style_.value_or(appThemeOf(*this).textTheme.bodyMedium);
    if (text_.empty()) {
        markdown_.clear();
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_name("doc_prose_text");
        if (style_) setLabelTextStyle(*label, *style_);
        pack_start(*label, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    markdown_ = withReferences(text_, resolve_.get());

    MarkdownViewOptions options;
    options.syntax.math = true;
    options.syntax.softBreaks = true;
    options.styleSheet = styleSheet(*this, style_);
    options.namePrefix = "doc_prose";
    options.selectable = selectable_;
    options.shrinkWrap = true;
    options.onTapLink = [this, alive = alive_](const MarkdownLink& link) {
        if (*alive) tapLink(link.href);
    };
    options.inlineMath = [textStyle](const MarkdownMath& math) -> MarkdownMathElement {
        const double size = textStyle.fontSize.value_or(14);
        try {
            return {std::make_shared<TexInline>(math::TexFormula::typeset(math.tex, size, false), textStyle.color), nullptr};
        } catch (const math::TexError&) {
            return {nullptr, DocFormula::math(math.tex, textStyle, false)};
        }
    };
    options.displayMath = [textStyle](const MarkdownMath& math) -> Gtk::Widget* {
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroll->set_propagate_natural_width(true);
        scroll->set_propagate_natural_height(true);
        scroll->add(*DocFormula::math(math.tex, textStyle, true));
        return scroll;
    };
    document_ = parseMarkdown(markdown_, options.syntax, options.styleSheet);
    Gtk::Widget* body = makeMarkdownView(document_, options);
    pack_start(*body, Gtk::PACK_SHRINK);
    show_all();
}

void DocProse::tapLink(const std::string& href) {
    // Only references do anything: no address is ever opened from prose.
    if (!std::string_view(href).starts_with(kReferenceScheme)) return;
    const std::string id = href.substr(kReferenceScheme.size());
    const auto resolve = docReferencesOf(*this);
    if (!resolve || !*resolve) return;
    const std::optional<DocReference> reference = (*resolve)(id);
    if (reference && reference->onTap) runDocCallback(reference->onTap);
}

}  // namespace vondi
