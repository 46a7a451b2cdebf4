#include "vondi_common/widgets/document/doc_formula.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/math/tex.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

namespace vondi {
namespace {

constexpr double kDefaultMathSize = 14;
constexpr int kPad = 1;

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

bool matches(const char* pattern, GRegexCompileFlags flags, std::string_view text) {
    // Compiled once per pattern; the texts are short lines.
    static std::vector<std::pair<const char*, GRegex*>> cache;
    GRegex* regex = nullptr;
    for (const auto& [key, compiled] : cache) {
        if (key == pattern) regex = compiled;
    }
    if (!regex) {
        regex = g_regex_new(pattern, static_cast<GRegexCompileFlags>(flags | G_REGEX_OPTIMIZE), static_cast<GRegexMatchFlags>(0), nullptr);
        cache.emplace_back(pattern, regex);
    }
    if (!regex) return false;
    const std::string owned(text);
    return g_regex_match(regex, owned.c_str(), static_cast<GRegexMatchFlags>(0), nullptr);
}

// A "^" or "_" after a backslash is an escaped sign, as prose writes it.
constexpr const char* kLooksLikeTex = "\\\\[A-Za-z]+|(?<!\\\\)[\\^_](?:\\{|[A-Za-z0-9+-])";
constexpr const char* kLooksLikeProse =
    "(?<!\\\\)\\$|\\\\[([]|\\*\\*|^\\s*(?:[-*+]|[0-9]+[.)]|#{1,6})\\s|\\]\\(|`|(?:^|\\s)[*_][^\\n]+[*_]";

TextStyle monospaceOf(const std::optional<TextStyle>& style) {
    TextStyle out = style.value_or(TextStyle{});
    out.fontFamily = "monospace";
    out.fontFamilyFallback.clear();
    return out;
}

}  // namespace

DocMathView::DocMathView(std::shared_ptr<const math::TexFormula> formula, std::optional<Argb> color)
    : formula_(std::move(formula)), color_(color) {
    set_name("doc_formula_math");
    set_size_request(static_cast<int>(std::ceil(formula_->width())) + 2 * kPad,
                     static_cast<int>(std::ceil(formula_->ascent() + formula_->descent())) + 2 * kPad);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
}

int DocMathView::baseline() const { return kPad + static_cast<int>(std::ceil(formula_->ascent())); }

bool DocMathView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    double rgba[4];
    if (color_) {
        rgba[0] = redOf(*color_) / 255.0;
        rgba[1] = greenOf(*color_) / 255.0;
        rgba[2] = blueOf(*color_) / 255.0;
        rgba[3] = alphaOf(*color_) / 255.0;
    } else {
        const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
        rgba[0] = color.get_red();
        rgba[1] = color.get_green();
        rgba[2] = color.get_blue();
        rgba[3] = color.get_alpha();
    }
    formula_->draw(cr->cobj(), kPad, baseline(), rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

bool DocFormula::looksLikeProse(std::string_view text) {
    return matches(kLooksLikeProse, G_REGEX_MULTILINE, text);
}

std::optional<std::string> DocFormula::texOf(std::string_view text) {
    const std::string t = trimmed(text);
    static const std::pair<std::string_view, std::string_view> pairs[] = {
        {"$$", "$$"}, {"\\[", "\\]"}, {"\\(", "\\)"}, {"$", "$"}};
    for (const auto& [open, close] : pairs) {
        if (open.size() + close.size() >= t.size()) continue;
        if (!std::string_view(t).starts_with(open) || !std::string_view(t).ends_with(close)) continue;
        const std::string inner = trimmed(std::string_view(t).substr(open.size(), t.size() - open.size() - close.size()));
        if (inner.find(open) == std::string::npos && inner.find(close) == std::string::npos) return inner;
    }
    if (!looksLikeProse(t) && matches(kLooksLikeTex, static_cast<GRegexCompileFlags>(0), t)) return t;
    return std::nullopt;
}

std::vector<std::string> DocFormula::stepsOf(std::string_view text) {
    const std::string t = trimmed(text);
    if (texOf(t) || looksLikeProse(t)) return {t};
    std::vector<std::string> steps;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = t.find('\n', start);
        steps.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return steps;
}

Gtk::Widget* DocFormula::math(const std::string& tex, const std::optional<TextStyle>& style, bool display) {
    const double size = style && style->fontSize ? *style->fontSize : kDefaultMathSize;
    try {
        auto formula = math::TexFormula::typeset(tex, size, display);
        return Gtk::manage(new DocMathView(std::move(formula), style ? style->color : std::nullopt));
    } catch (const math::TexError&) {
        auto* source = Gtk::manage(new Gtk::Label(tex));
        source->set_name("doc_formula_source");
        source->set_xalign(0);
        source->set_line_wrap(true);
        source->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        source->set_selectable(true);
        setLabelTextStyle(*source, monospaceOf(style), style ? style->color : std::nullopt);
        auto* disclosure = Gtk::manage(new DocDisclosure({"Formula could not render \u00B7 View source", source, false}));
        disclosure->set_name("doc_formula_error");
        return disclosure;
    }
}

DocFormula::DocFormula(DocFormulaInputs inputs) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("doc_formula");
    set_halign(Gtk::ALIGN_START);
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData&) { rebuild(); });
}

DocFormula::~DocFormula() = default;

void DocFormula::setInputs(DocFormulaInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

Gtk::Widget* DocFormula::lineView(const std::string& line, const TextStyle& style) {
    if (const auto tex = texOf(line)) {
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroll->set_propagate_natural_width(true);
        scroll->set_propagate_natural_height(true);
        scroll->add(*math(*tex, style, line.find('\n') != std::string::npos));
        return scroll;
    }
    return Gtk::manage(new DocProse(line, style));
}

void DocFormula::rebuild() {
    // A keyboard user who flipped the chip keeps the focus on the new one.
    const bool chipFocused = chip_ && chip_->is_focus();
    chip_ = nullptr;
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    std::vector<std::string> lines;
    for (const std::string& step : inputs_.steps) {
        std::string line = trimmed(step);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    if (lines.empty()) return;
    const AppThemeData& theme = appThemeOf(*this);
    TextStyle style = inputs_.style.value_or(theme.textTheme.bodyMedium);
    style.fontFeatures.emplace_back("tnum", 1);

    auto* chip = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 4));
    chip->setLook({.fill = theme.colorScheme.surfaceContainerHighest, .radius = 8});
    chip->set_halign(Gtk::ALIGN_START);
    Gtk::Widget* result = lineView(lines.back(), style);
    result->set_margin_start(8);
    result->set_margin_top(4);
    result->set_margin_bottom(4);
    result->set_valign(Gtk::ALIGN_CENTER);
    chip->pack_start(*result, Gtk::PACK_SHRINK);
    const bool folds = lines.size() > 1;
    if (folds) {
        Gtk::Widget* icon = Gtk::manage(Glib::wrap(materialIcon(expanded_ ? "expand_less" : "expand_more", 16)));
        icon->set_name(expanded_ ? "doc_formula_expand_less" : "doc_formula_expand_more");
        setDocInk(*icon, theme.colorScheme.onSurfaceVariant);
        icon->set_valign(Gtk::ALIGN_CENTER);
        icon->set_margin_end(8);
        chip->pack_start(*icon, Gtk::PACK_SHRINK);
    } else {
        result->set_margin_end(8);
    }
    if (folds) {
        // A focusable tap target with the press wash inside the chip's corners.
        auto* button = Gtk::manage(new DocTapArea(
            [this] {
                expanded_ = !expanded_;
                rebuild();
            },
            8));
        button->set_name("doc_formula_chip");
        button->set_halign(Gtk::ALIGN_START);
        button->add(*chip);
        pack_start(*button, Gtk::PACK_SHRINK);
        chip_ = button;
    } else {
        pack_start(*chip, Gtk::PACK_SHRINK);
    }
    if (folds && expanded_) {
        auto* derivation = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        derivation->set_name("doc_formula_derivation");
        derivation->set_halign(Gtk::ALIGN_START);
        derivation->set_margin_top(2);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            Gtk::Widget* line = lineView(lines[i], style);
            line->set_margin_top(2);
            line->set_margin_bottom(2);
            line->set_halign(Gtk::ALIGN_START);
            derivation->pack_start(*line, Gtk::PACK_SHRINK);
        }
        pack_start(*derivation, Gtk::PACK_SHRINK);
    }
    show_all();
    if (chipFocused && chip_) chip_->grab_focus();
}

}  // namespace vondi
