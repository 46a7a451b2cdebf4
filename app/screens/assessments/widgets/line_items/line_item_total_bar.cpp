#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"

#include "vondi_common/widgets/chat/chat_panel_keep_clear.h"

#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/currency_scope.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

Gtk::Label* namedLabel(const char* name, Gtk::Align halign) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_halign(halign);
    label->set_single_line_mode(true);
    return label;
}

// The cost's runs (symbol, whole part, smaller decimals) as escaped markup in bold and colour.
std::string totalMarkup(const CostText& cost, vondi::Argb color) {
    std::string markup = "<span weight=\"bold\" foreground=\"" + vondi::cssColor(vondi::withOpacity(color, 1.0)) + "\">";
    for (const CostTextSpan& span : cost.spans) {
        // Logical pixels as points at 96 dpi.
        const double size = span.fontSize ? *span.fontSize : (cost.style && cost.style->fontSize ? *cost.style->fontSize : 14);
        markup += "<span size=\"" + std::to_string(static_cast<int>(size * 0.75 * 1024)) + "\">" +
                  Glib::Markup::escape_text(span.text) + "</span>";
    }
    return markup + "</span>";
}

// Holds one line that is never wrapped or cut: laid out at its own width
// and, when the room is narrower, drawn scaled down as a whole, against the
// right edge and centred in height.
class TotalBarScaledLine : public Gtk::Box {
public:
    explicit TotalBarScaledLine(Gtk::Widget& line) {
        set_halign(Gtk::ALIGN_FILL);
        pack_start(line, false, false);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        int lineMinimum = 0;
        natural = 0;
        if (const Gtk::Widget* line = child()) line->get_preferred_width(lineMinimum, natural);
        minimum = std::min(natural, 1);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* line = child()) line->get_preferred_height(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* line = child();
        if (!line) return;
        Gtk::Requisition minimum;
        Gtk::Requisition natural;
        line->get_preferred_size(minimum, natural);
        scale_ = natural.width > allocation.get_width() && natural.width > 0
                     ? double(allocation.get_width()) / natural.width
                     : 1.0;
        // Its own size at the top-left corner; on_draw moves and scales it into place.
        Gtk::Allocation whole(allocation.get_x(), allocation.get_y(), std::max(natural.width, 1),
                              std::max(natural.height, 1));
        if (scale_ == 1.0) whole.set_width(allocation.get_width());
        line->size_allocate(whole);
        size_ = {whole.get_width(), whole.get_height()};
        set_clip(allocation);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        Gtk::Widget* line = child();
        if (!line) return false;
        cr->save();
        cr->translate(get_allocated_width() - size_.first * scale_, (get_allocated_height() - size_.second * scale_) / 2);
        cr->scale(scale_, scale_);
        propagate_draw(*line, cr);
        cr->restore();
        return false;
    }

private:
    Gtk::Widget* child() const {
        const auto children = const_cast<TotalBarScaledLine*>(this)->get_children();
        return children.empty() ? nullptr : children.front();
    }

    double scale_ = 1.0;
    std::pair<int, int> size_{0, 0};
};

}  // namespace

LineItemTotalBar::LineItemTotalBar(engine::Ref ref, LineItemTotalBarInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 12), inputs_(std::move(inputs)) {
    set_name("line_item_total_bar");
    // The prices stay in sight: the chat panel anchors itself above the bar.
    vondi::keepClearOfFloatingChatPanel(*this);
    rebuild();
}

LineItemTotalBar::~LineItemTotalBar() = default;

void LineItemTotalBar::onMount() { rebuild(); }

void LineItemTotalBar::setInputs(LineItemTotalBarInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void LineItemTotalBar::rebuild() {
    for (Gtk::Widget* old : get_children()) delete old;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& colors = theme.colorScheme;
    const auto& text = theme.textTheme;
    const bool full = inputs_.style == LineItemTotalBarStyle::full;
    const LineItemTotalTexts texts = lineItemTotalTexts(inputs_, vondi::currencySymbol(*this));

    setLineItemBackground(*this, vondi::withOpacity(colors.primaryContainer, 0.3), 0,
                          std::string(full ? "border-top" : "border-bottom") + ": 1px solid " +
                              vondi::cssColor(colors.outlineVariant) + "; padding: " + (full ? "12px 16px" : "6px 12px") +
                              ";");

    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    left->set_valign(Gtk::ALIGN_CENTER);
    if (full) {
        auto* title = namedLabel("total_bar_title", Gtk::ALIGN_START);
        setLabelLook(*title, "Total", {.style = &text.titleSmall, .bold = true});
        auto* caption = namedLabel("total_bar_caption", Gtk::ALIGN_START);
        setLabelLook(*caption, texts.caption, {.style = &text.bodySmall, .color = colors.onSurfaceVariant});
        left->pack_start(*title, false, false);
        left->pack_start(*caption, false, false);
    } else {
        auto* count = namedLabel("total_bar_count", Gtk::ALIGN_START);
        setLabelLook(*count, texts.count, {.style = &text.labelMedium});
        left->pack_start(*count, false, false);
        if (texts.marginLabel) {
            auto* margin = namedLabel("total_bar_margin", Gtk::ALIGN_START);
            setLabelLook(*margin, *texts.marginLabel, {.style = &text.labelSmall});
            left->pack_start(*margin, false, false);
        }
    }
    pack_start(*left, true, true);

    auto* amount = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    amount->set_valign(Gtk::ALIGN_CENTER);
    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    first->set_halign(Gtk::ALIGN_END);
    if (texts.exTax) {
        auto* exTax = namedLabel("total_bar_ex_tax", Gtk::ALIGN_END);
        exTax->set_valign(Gtk::ALIGN_BASELINE);
        setLabelLook(*exTax, *texts.exTax,
                     {.style = full ? &text.labelMedium : &text.labelSmall, .color = colors.onSurfaceVariant});
        first->pack_start(*exTax, false, false);
    }
    const vondi::TextStyle& totalStyle = full ? text.headlineSmall : text.titleMedium;
    auto* total = namedLabel("total_bar_total", Gtk::ALIGN_END);
    total->set_valign(Gtk::ALIGN_BASELINE);
    total->set_markup(totalMarkup(
        LineItemsComponents::costText(*this, CostTextStyle{totalStyle.fontSize}, inputs_.total), colors.primary));
    first->pack_start(*total, false, false);
    amount->pack_start(*Gtk::manage(new TotalBarScaledLine(*first)), false, false);
    if (texts.secondLine) {
        auto* second = namedLabel("total_bar_second_line", Gtk::ALIGN_END);
        setLabelLook(*second, *texts.secondLine, {.style = &text.labelSmall, .color = colors.onSurfaceVariant});
        amount->pack_start(*Gtk::manage(new TotalBarScaledLine(*second)), false, false);
    }
    pack_start(*amount, false, false);
    show_all_children();
}

}  // namespace quillory
