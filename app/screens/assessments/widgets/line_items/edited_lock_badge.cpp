#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"

#include "app/core/layout/anchored_popover.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace quillory {

EditedLockBadgeInputs EditedLockBadgeInputs::fromEditState(const vondi::LineItemEditState& state,
                                                           std::function<void()> onUnlock) {
    return {state.locked, state.source, state.byName, state.at, std::move(onUnlock)};
}

EditedLockBadge::EditedLockBadge(engine::Ref ref, EditedLockBadgeInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("edited_lock_badge");
    rebuild();
}

EditedLockBadge::~EditedLockBadge() = default;

void EditedLockBadge::onMount() { rebuild(); }

void EditedLockBadge::setInputs(EditedLockBadgeInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

std::string EditedLockBadge::currentMessage() const {
    return message(inputs_.at, inputs_.byName, vondi::DateTime::now(), inputs_.source);
}

void EditedLockBadge::rebuild() {
    for (Gtk::Widget* old : get_children()) delete old;
    // Unlocked: nothing at all, not even the margin.
    set_no_show_all(!inputs_.locked);
    set_visible(inputs_.locked);
    if (!inputs_.locked) return;
    Gtk::Widget* icon = lineItemIcon("lock", 14, vondi::appThemeOf(*this).colorScheme.onSurfaceVariant);
    const std::string text = currentMessage();
    if (!inputs_.onUnlock) {
        icon->set_name("edited_lock_badge_icon");
        icon->set_margin_start(4);
        icon->set_margin_end(4);
        icon->set_margin_top(4);
        icon->set_margin_bottom(4);
        icon->set_tooltip_text(text);
        pack_start(*icon, false, false);
    } else {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("edited_lock_badge_button");
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text(text);
        button->add(*icon);
        vondi::setOwnStylesheet(*button, "quillory-lock-badge", "* { padding: 4px; min-height: 0; min-width: 0; }");
        button->signal_clicked().connect([this, button] { openMenu(*button); });
        pack_start(*button, false, false);
    }
    show_all_children();
}

void EditedLockBadge::openMenu(Gtk::Widget& anchor) {
    auto* menu = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    menu->set_name("edited_lock_badge_menu");
    auto* unlock = Gtk::manage(new Gtk::Button());
    unlock->set_name("edited_lock_badge_unlock");
    unlock->set_relief(Gtk::RELIEF_NONE);
    unlock->set_size_request(-1, 48);
    auto* label = Gtk::manage(new Gtk::Label("Unlock (let automation update)"));
    label->set_halign(Gtk::ALIGN_START);
    label->set_margin_start(12);
    label->set_margin_end(12);
    unlock->add(*label);
    // The menu may outlive the badge: it holds its own copy of the action.
    unlock->signal_clicked().connect([onUnlock = inputs_.onUnlock, unlock] {
        auto call = onUnlock;
        closeAnchoredPopover(*unlock);
        if (call) call();
    });
    menu->pack_start(*unlock, false, false);
    menu->show_all();
    engine::unawaited(showAnchoredPopover(anchor, lineItemPopoverCard(*menu, "edited_lock_badge_card")));
}

}  // namespace quillory
