#include "app/screens/assessments/widgets/line_item_details/line_item_rate_buildup.h"

#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <fmt/format.h>
#include <gtkmm/label.h>

#include <cmath>

namespace quillory {
namespace {

std::string recordText(const ExplanationRecords& records, const char* name) {
    const auto found = records.find(std::string(name));
    return found == records.end() ? std::string() : found->second;
}

Gtk::Label* stripTerm(const vondi::AppThemeData& theme, const std::string& text, std::optional<vondi::Argb> color = {},
                      bool bold = false) {
    auto* term = Gtk::manage(new Gtk::Label(text));
    term->set_name("line_item_details_formula_term");
    vondi::setLabelTextStyle(*term, smallBodyAt(theme, 12, bold ? std::optional<int>(700) : std::nullopt),
                             color.value_or(theme.colorScheme.onSurface));
    return term;
}

// The wrap with each run centred across the width.
class CentredWrap : public vondi::DocTagWrap {
public:
    CentredWrap() : DocTagWrap(8, 4, Gtk::ALIGN_START) {}

protected:
    int arrange(int width, std::vector<Place>* places) const override {
        const int height = DocTagWrap::arrange(width, places);
        if (!places) return height;
        std::size_t runStart = 0;
        int lastX = -1;
        const auto centre = [&](std::size_t end) {
            int right = 0;
            for (std::size_t j = runStart; j < end; ++j) right = std::max(right, (*places)[j].x + (*places)[j].width);
            const int shift = std::max(0, (width - right) / 2);
            for (std::size_t j = runStart; j < end; ++j) (*places)[j].x += shift;
        };
        for (std::size_t i = 0; i < places->size(); ++i) {
            if (!children()[i]->get_visible()) continue;
            if ((*places)[i].x <= lastX) {
                centre(i);
                runStart = i;
            }
            lastX = (*places)[i].x;
        }
        centre(places->size());
        return height;
    }
};

std::string rateSourceValue(const std::string& text) {
    const RateSourceClass rateClass = classifyRateSource(text);
    return rateClass == RateSourceClass::unknown ? text : std::string(rateSourceLabel(rateClass));
}

}  // namespace

std::string fmtPercent(double fraction) {
    std::string text = fmt::format("{:.1f}", fraction * 100);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

std::string fmtQty(double quantity) {
    // Rounded as a double: a quantity beyond the integer range still reads as itself.
    const double cents = std::round(quantity * 100);
    // Adding 0 turns a rounded -0 into 0.
    if (std::fmod(cents, 100) == 0) return fmt::format("{:.0f}", cents / 100 + 0.0);
    return fmt::format("{:.2f}", cents / 100);
}

bool isContainerItem(const vondi::LineItem& item) {
    const std::string type = vondi::upperCaseForMatching(item.lineItemType.value_or(""));
    return type == "GROUP" || type == "SOQ";
}

bool showRateSection(const vondi::LineItem& item) {
    return !isContainerItem(item) && (item.unitPrice || item.cost());
}

Gtk::Widget* kvRow(const vondi::AppThemeData& theme, const std::string& label, const std::string& value, bool bold) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("line_item_details_kv_row");
    row->set_margin_top(4);
    Gtk::Label* name = detailsLabel(label, smallBodyAt(theme, 12), mutedTextColor(theme));
    name->set_name("line_item_details_kv_label");
    name->set_valign(Gtk::ALIGN_BASELINE);
    auto* shown = Gtk::manage(new Gtk::Label(value));
    shown->set_name("line_item_details_kv_value");
    shown->set_xalign(1);
    shown->set_ellipsize(Pango::ELLIPSIZE_END);
    shown->set_valign(Gtk::ALIGN_BASELINE);
    vondi::setLabelTextStyle(*shown, smallBodyAt(theme, 12, bold ? std::optional<int>(700) : std::nullopt),
                             theme.colorScheme.onSurface);
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*shown, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* buildFormulaStrip(const Gtk::Widget& moneyContext, const vondi::AppThemeData& theme,
                               const vondi::LineItem& item) {
    const auto money = [&](double value) { return LineItemsComponents::formatMoney(moneyContext, value); };
    const double discount = item.discount.value_or(0);
    std::vector<Gtk::Label*> terms;
    terms.push_back(stripTerm(theme, money(item.unitPrice.value_or(0))));
    terms.push_back(stripTerm(theme, "×"));
    terms.push_back(stripTerm(theme, fmtQty(item.quantity.value_or(0)) + (item.unit ? " " + *item.unit : "")));
    if (discount > 0) {
        terms.push_back(stripTerm(theme, "×"));
        terms.push_back(stripTerm(theme, "(1 − " + fmtPercent(discount) + "%)"));
    }
    // Always the margin factor: the cost is made that way whatever the markup preference shows.
    terms.push_back(stripTerm(theme, "÷"));
    terms.push_back(stripTerm(theme, "(1 − " + fmtPercent(item.margin.value_or(0)) + "%)"));
    terms.push_back(stripTerm(theme, "=", mutedTextColor(theme)));
    terms.push_back(stripTerm(theme, money(item.cost().value_or(0)), std::nullopt, true));

    auto* wrap = Gtk::manage(new CentredWrap());
    wrap->set_name("line_item_details_formula_terms");
    for (Gtk::Label* term : terms) wrap->append(*term);
    vondi::CardSurface* strip = lowestSurfaceBox(theme, vondi::EdgeInsets::symmetric(10, 8));
    strip->set_name("line_item_details_formula_strip");
    strip->set_margin_top(8);
    strip->pack_start(*wrap, Gtk::PACK_SHRINK);
    return strip;
}

LineItemRateBuildUp::LineItemRateBuildUp(engine::Ref ref, LineItemDetailsContext context)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), context_(std::move(context)) {
    set_name("line_item_details_rate_buildup");
}

LineItemRateBuildUp::~LineItemRateBuildUp() = default;

void LineItemRateBuildUp::onMount() {
    listen(lineItemShowMarkupProvider, [this](const bool& showMarkup) { rebuild(showMarkup); },
           {.fireImmediately = true});
}

void LineItemRateBuildUp::rebuild(bool showMarkup) {
    if (content_) {
        remove(*content_);
        engine::ui::destroyOnIdle(*content_);
    }
    ++builds_;
    const vondi::LineItem& item = *context_.item;
    const auto& theme = vondi::appThemeOf(*this);
    const auto money = [&](double value) { return LineItemsComponents::formatMoney(*this, value); };
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->pack_start(*sectionHeading(theme, "Rate & build-up"), Gtk::PACK_SHRINK);
    if (item.unitPrice) {
        column->pack_start(*kvRow(theme, "Rate", money(*item.unitPrice) + (item.unit ? " / " + *item.unit : ""), true),
                           Gtk::PACK_SHRINK);
    }
    const ExplanationRecords& records = context_.explanationRecords;
    if (const std::string source = recordText(records, "rate source"); !source.empty()) {
        column->pack_start(*kvRow(theme, "Rate source", rateSourceValue(source)), Gtk::PACK_SHRINK);
    }
    if (item.margin) {
        const double margin = *item.margin;
        if (showMarkup) {
            const double markup = 1 - margin > 0 ? margin / (1 - margin) : 0;
            column->pack_start(*kvRow(theme, "Markup", fmtPercent(markup) + "%"), Gtk::PACK_SHRINK);
        } else {
            column->pack_start(*kvRow(theme, "Margin", fmtPercent(margin) + "%"), Gtk::PACK_SHRINK);
        }
    }
    if (item.discount && *item.discount > 0) {
        column->pack_start(*kvRow(theme, "Discount", fmtPercent(*item.discount) + "%"), Gtk::PACK_SHRINK);
    }
    if (const auto cost = item.cost()) {
        if (!item.unitPrice || !item.quantity) {
            column->pack_start(*kvRow(theme, "Lump sum", money(*cost), true), Gtk::PACK_SHRINK);
        } else {
            column->pack_start(*buildFormulaStrip(*this, theme, item), Gtk::PACK_SHRINK);
        }
    }
    const std::pair<const char*, const char*> notes[] = {
        {"source ref", "Source ref: "}, {"decomposition", "Decomposition: "}, {"formula", "Formula: "}};
    for (const auto& [name, prefix] : notes) {
        if (const std::string text = recordText(records, name); !text.empty()) {
            column->pack_start(*noteLine(theme, prefix + text), Gtk::PACK_SHRINK);
        }
    }
    content_ = column;
    pack_start(*column, Gtk::PACK_SHRINK);
    column->show_all();
}

Gtk::Widget* buildRateAndBuildUp(const LineItemDetailsContext& context) {
    if (!showRateSection(*context.item)) return nullptr;
    auto* block = Gtk::manage(new LineItemRateBuildUp(context.ref, context));
    block->show();
    return block;
}

}  // namespace quillory
