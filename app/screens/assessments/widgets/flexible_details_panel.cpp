#include "app/screens/assessments/widgets/flexible_details_panel.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

namespace {

LineItemDetailsViewInputs lineItemInputs(const FlexibleDetailsPanelInputs& in, vondi::LineItemPtr item) {
    auto update = in.onLineItemUpdate;
    if (!update) update = [](FieldChanges) {};
    return {.lineItem = std::move(item),
            .assessmentId = in.assessmentId,
            .onUpdate = std::move(update),
            .onCodeCompliance = in.onCodeCompliance,
            .onCitationTap = in.onCitationTap,
            .onOpenRelatedItem = in.onOpenRelatedItem,
            .isReadOnly = in.isReadOnly};
}

DamageItemDetailsViewInputs damageItemInputs(const FlexibleDetailsPanelInputs& in, vondi::DamageItemPtr item) {
    auto update = in.onDamageItemUpdate;
    if (!update) update = [](FieldChanges) {};
    auto compliance = in.onCodeCompliance;
    if (!compliance) compliance = [] {};
    return {.damageItem = std::move(item),
            .onUpdate = std::move(update),
            .onShowCodeCompliance = std::move(compliance),
            .onClose = in.onClose,
            .readOnly = in.isReadOnly,
            .onJumpToCitation = in.onCitationTap};
}

}  // namespace

FlexibleDetailsPanel::FlexibleDetailsPanel(engine::Ref ref, FlexibleDetailsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("flexible_details_panel");
    rebuild();
}

FlexibleDetailsPanel::~FlexibleDetailsPanel() = default;

void FlexibleDetailsPanel::setInputs(FlexibleDetailsPanelInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void FlexibleDetailsPanel::rebuild() {
    const auto& selection = inputs_.selection;
    const auto* lineItem = std::get_if<vondi::LineItemPtr>(&selection.item);
    const auto* damageItem = std::get_if<vondi::DamageItemPtr>(&selection.item);
    Shown want = Shown::empty;
    if (selection.type == SelectionType::lineItem && lineItem && *lineItem) want = Shown::lineItem;
    if (selection.type == SelectionType::damageItem && damageItem && *damageItem) want = Shown::damageItem;

    if (content_ && want == shown_) {
        if (want == Shown::lineItem) {
            auto* scope = static_cast<vondi::LineItemMeasurementJumpScope*>(content_);
            scope->setOnJumpToMeasurement(inputs_.onJumpToMeasurement);
            static_cast<LineItemDetailsView*>(scope->get_children().front())
                ->setInputs(lineItemInputs(inputs_, *lineItem));
        } else if (want == Shown::damageItem) {
            static_cast<DamageItemDetailsView*>(content_)->setInputs(damageItemInputs(inputs_, *damageItem));
        }
        return;
    }
    if (content_) engine::ui::destroyOnIdle(*content_);
    shown_ = want;
    switch (want) {
    case Shown::lineItem: {
        auto* view = Gtk::manage(new LineItemDetailsView(ref(), lineItemInputs(inputs_, *lineItem)));
        content_ = Gtk::manage(new vondi::LineItemMeasurementJumpScope(view, inputs_.onJumpToMeasurement));
        break;
    }
    case Shown::damageItem:
        content_ = Gtk::manage(new DamageItemDetailsView(ref(), damageItemInputs(inputs_, *damageItem)));
        break;
    case Shown::empty:
        content_ = buildEmptyState();
        break;
    }
    pack_start(*content_, true, true);
    content_->show_all();
}

Gtk::Widget* FlexibleDetailsPanel::buildEmptyState() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* holder = Gtk::manage(new Gtk::EventBox());
    holder->set_name("details_panel_empty");
    vondi::setOwnStylesheet(*holder, "details-empty",
                            "* { background-color: " + vondi::cssColor(scheme.surface) + "; }");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*tintedMaterialIcon("info", 48, vondi::withOpacity(scheme.onSurface, 0.3)), false,
                       false);
    auto* text = Gtk::manage(new Gtk::Label(kEmptyText));
    text->set_name("details_panel_empty_text");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    setLabelStyle(*text, theme.textTheme.bodyLarge.fontSize.value_or(16), 400,
                  vondi::withOpacity(scheme.onSurface, 0.6));
    column->pack_start(*text, false, false);
    holder->add(*column);
    return holder;
}

}  // namespace quillory
