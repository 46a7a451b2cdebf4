/*
 * Builds the bar that appears over ticked line items and carries out what its menu offers: pricing
 * requests, customer quotes, moving, measurements and deletion. The bar widget holds only a count,
 * some flags and callbacks; the list makes those from its own state and decides whether the bar is
 * shown, updated in place or made again. It sits either as a row in the list's content or as an
 * overlay that follows the host's scrolling. The actions that open a dialog and wait for it check
 * afterwards whether the list has ended, and only then touch the selection, show a toast and tell
 * the host.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_bulk.h"

#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/services/api/line_items_api.h"
#include "app/widgets/shared/components/create_customer_quote_dialog.h"
#include "app/widgets/shared/components/create_quote_request_dialog.h"
#include "vondi_common/models/quote_request.h"
#include "engine/async/task_scope.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>

#include <algorithm>

namespace quillory {

namespace {

// Every delete together; the first failure, in list order, once all are done.
engine::Future<void> deleteAll(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client,
                               std::vector<std::string> ids) {
    // The client is awaited before any request is made, so a client that fails means nothing is
    // deleted. The ids are taken by value because the coroutine goes on using them after its
    // caller has moved on.
    auto api = std::make_shared<LineItemsApi>(co_await client);
    std::vector<engine::Future<void>> requests;
    for (const auto& id : ids) requests.push_back(api->del(id));
    co_await engine::whenAll(std::move(requests));
}

// Takes everything by value and never touches the list, so the move can run on to its end even if
// the list goes away meanwhile.
engine::Future<void> moveUnder(engine::Future<LineItemEdits> edits, LineItems items, vondi::LineItemPtr parent) {
    auto service = co_await edits;
    co_await _moveItemsToParent(std::move(service), std::move(items), std::move(parent));
}

}  // namespace

// With 1 root this reads "delete 1 line item and any nested items?", with 3 "delete 3 line items
// and any nested items?". With 0 the part about nested items is left out.
std::string lineItemDeleteQuestion(std::size_t roots) {
    const std::string noun = roots == 1 ? "line item" : "line items";
    return "Are you sure you want to delete " + std::to_string(roots) + " " + noun +
           (roots == 0 ? "" : " and any nested items") + "? This cannot be undone.";
}

// The menu's entries are fixed here from the flags in the inputs; later only the count and the
// measurements entry can change, through update().
_LineItemBulkActionBar::_LineItemBulkActionBar(LineItemBulkBarInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), inputs_(std::move(inputs)) {
    set_name("line_items_bulk_bar");
    get_style_context()->add_class("quillory-bulk-bar");
    set_border_width(6);
    count_ = Gtk::manage(new Gtk::Label(std::to_string(inputs_.selectedCount) + " selected"));
    count_->set_name("line_items_bulk_count");
    pack_start(*count_, false, false);
    auto* clear = Gtk::manage(new Gtk::Button("Clear"));
    clear->set_name("line_items_bulk_clear");
    clear->set_relief(Gtk::RELIEF_NONE);
    // The callback is copied before it is called, so it stays alive while it runs even if clearing
    // the selection gets rid of this bar.
    clear->signal_clicked().connect([this] {
        if (auto action = inputs_.onClear) action();
    });
    pack_start(*clear, false, false);

    actions_ = Gtk::manage(new Gtk::MenuButton());
    actions_->set_name("line_items_bulk_actions");
    actions_->set_tooltip_text("Selected line item actions");
    actions_->set_size_request(-1, 36);
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    face->pack_start(*lineItemIcon("more_vert", 16, vondi::appThemeOf(*this).colorScheme.onSurface), false, false);
    face->pack_start(*Gtk::manage(new Gtk::Label("Actions")), false, false);
    actions_->add(*face);
    menu_ = Gtk::manage(new Gtk::Popover(*actions_));
    menu_->set_name("line_items_bulk_menu");
    menu_->set_transitions_enabled(false);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    list->set_border_width(4);
    // Entries that need an assessment are greyed out without one, not left out, so the menu keeps
    // its shape.
    entry(*list, "line_item_bulk_request_quote", "request_quote", "Send for pricing", "request_quote",
          inputs_.hasAssessment, inputs_.onRequestQuote);
    entry(*list, "line_item_bulk_send_to_customer", "send_to_customer", "Send to Customer", "send", inputs_.hasAssessment,
          inputs_.onSendToCustomer);
    entry(*list, "line_item_bulk_move_to_parent", "move_to_parent", "Move to child of...", "subdirectory_arrow_right",
          true, inputs_.onMoveToParent);
    // Measurements belong to a single item, so this needs exactly one ticked row. The button is
    // kept because update() has to switch it as the count changes.
    measurements_ = entry(*list, "line_item_measurements_action", "measurements", "Measurements...", "straighten",
                          inputs_.hasAssessment && inputs_.selectedCount == 1, inputs_.onMeasurements);
    // Delete and its divider exist only when deletion is allowed. They cannot be added later,
    // which is why update() refuses a change of canDelete.
    if (inputs_.canDelete) {
        auto* divider = Gtk::manage(new Gtk::Separator());
        divider->set_name("line_item_bulk_divider");
        divider->set_margin_top(8);
        divider->set_margin_bottom(8);
        list->pack_start(*divider, false, false);
        auto* remove = entry(*list, "line_item_bulk_delete", "delete", "Delete", "delete", true, inputs_.onDelete);
        remove->get_style_context()->add_class("theme-error");
    }
    // Opening a popover shows the popover itself but not what is inside it, so the entries are
    // shown here.
    list->show_all();
    menu_->add(*list);
    actions_->set_popover(*menu_);
    pack_end(*actions_, false, false);
}

// New callbacks in the inputs are not taken over: the buttons keep those they were built with.
// That works because the list's callbacks capture the list and look up its state when clicked.
// Going from 1 to 3 ticked rows sets "3 selected" and disables measurements; a changed flag
// returns false before anything is altered.
bool _LineItemBulkActionBar::update(const LineItemBulkBarInputs& inputs) {
    if (inputs.hasAssessment != inputs_.hasAssessment || inputs.canDelete != inputs_.canDelete) return false;
    inputs_.selectedCount = inputs.selectedCount;
    count_->set_text(std::to_string(inputs_.selectedCount) + " selected");
    measurements_->set_sensitive(inputs_.hasAssessment && inputs_.selectedCount == 1);
    return true;
}

// Makes one menu row, adds it to the list and returns its button for callers that need to style or
// switch it. The value "delete" also selects the error colour for the icon.
Gtk::Button* _LineItemBulkActionBar::entry(Gtk::Box& list, const char* name, const char* value, const std::string& label,
                                           const char* icon, bool enabled, std::function<void()> action) {
    auto* item = Gtk::manage(new Gtk::Button());
    item->set_name(name);
    item->set_relief(Gtk::RELIEF_NONE);
    item->set_size_request(-1, 48);
    // Only the pointer is stored, not a copy of the text, so value must outlive the button. The
    // callers pass string literals.
    item->set_data("value", const_cast<char*>(value));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    const bool danger = std::string(value) == "delete";
    const auto& colors = vondi::appThemeOf(*this).colorScheme;
    row->pack_start(*lineItemIcon(icon, 18, danger ? colors.error : colors.onSurfaceVariant), false, false);
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_xalign(0);
    row->pack_start(*text, true, true);
    item->add(*row);
    item->set_sensitive(enabled);
    // The menu is closed first because the action may lead to the bar being removed; after the
    // action no member is used.
    item->signal_clicked().connect([this, action = std::move(action)] {
        menu_->popdown();
        if (action) action();
    });
    list.pack_start(*item, false, false);
    return item;
}

// The list's side.

void HierarchicalLineItemsList::refreshBulkBar() {
    // The single decision on whether the bar should be visible: something is ticked and the list
    // can be edited. Below, the bar's parent tells which of the two places it was made for.
    const bool wanted = !inputs_.readOnly && !state_.selectedIds.empty();
    // A host switching the layout: the bar made for the other place goes, and is made again here.
    if (bulkBar_ && (bulkBar_->get_parent() == overlay_) != inputs_.shrinkWrap) {
        // The pending frame callback and the scroll connection are dropped before the bar, as both
        // work on bulkBar_.
        stickyBarAfterFrame_ = {};
        stickyScroll_.disconnect();
        bulkBar_->get_parent()->remove(*bulkBar_);
        engine::ui::destroyOnIdle(*bulkBar_);
        bulkBar_ = nullptr;
    }
    if (inputs_.shrinkWrap) {
        syncStickyBulkBar(wanted);
        return;
    }
    // A tick changes the count only: the bar stays and takes it. Emptied, it is hidden
    // rather than dropped, so ticking on and off does not make it again each time.
    if (bulkBar_ && !wanted) {
        // The hidden bar stays in bulkBar_, so code that wants to know whether a bar is on screen
        // must ask bulkBar(), which returns null for it.
        bulkBar_->hide();
        return;
    }
    // A false from update() means the set of entries no longer fits, and control falls through to
    // making a new bar.
    if (bulkBar_ && bulkBar_->update(bulkBarInputs())) {
        bulkBar_->show();
        return;
    }
    if (bulkBar_) {
        content_->remove(*bulkBar_);
        bulkBar_ = nullptr;
    }
    if (!wanted) return;
    bulkBar_ = Gtk::manage(new _LineItemBulkActionBar(bulkBarInputs()));
    content_->pack_start(*bulkBar_, false, false);
    // Under the host's header, above the rows.
    content_->reorder_child(*bulkBar_, header_ ? 1 : 0);
    bulkBar_->show_all();
}

_LineItemBulkActionBar* HierarchicalLineItemsList::bulkBar() {
    return bulkBar_ && bulkBar_->get_visible() ? bulkBar_ : nullptr;
}

// Makes a fresh snapshot of count and flags. The callbacks hold only the list, so an old bar's
// buttons still act on the current selection. Whether Delete is offered depends on the host having
// given onItemsDeleted.
LineItemBulkBarInputs HierarchicalLineItemsList::bulkBarInputs() {
    LineItemBulkBarInputs in;
    in.selectedCount = state_.selectedIds.size();
    in.hasAssessment = !inputs_.assessmentId.empty();
    in.canDelete = inputs_.onItemsDeleted != nullptr;
    in.onClear = [this] { clearSelection(); };
    in.onRequestQuote = [this] { engine::unawaited(handleRequestQuote()); };
    in.onSendToCustomer = [this] { engine::unawaited(handleSendToCustomer()); };
    in.onMoveToParent = [this] { engine::unawaited(handleMoveSelectedToParent()); };
    in.onMeasurements = [this] { handleMeasurementsOfSelected(); };
    in.onDelete = [this] { engine::unawaited(handleDeleteSelected()); };
    return in;
}

void HierarchicalLineItemsList::syncStickyBulkBar(bool wanted) {
    // Settled after the frame, so a burst of ticks shows or hides the bar once.
    stickyBarAfterFrame_ = afterFrame([this, wanted] {
        // The frame may come after the list has ended, in which case there is nothing left to
        // show.
        if (scopes().ended()) return;
        if (bulkBar_ && wanted && bulkBar_->update(bulkBarInputs())) {
            placeStickyBulkBar();
            return;
        }
        // Reached when the bar is no longer wanted or its flags changed. Unlike the bar in the
        // content, this one is removed and not hidden.
        if (bulkBar_) {
            static_cast<Gtk::Container*>(overlay_)->remove(*bulkBar_);
            engine::ui::destroyOnIdle(*bulkBar_);
            bulkBar_ = nullptr;
        }
        // Disconnected before a new connection is made, so scrolling drives one handler only, and
        // none once the bar is gone.
        stickyScroll_.disconnect();
        if (!wanted) return;
        bulkBar_ = Gtk::manage(new _LineItemBulkActionBar(bulkBarInputs()));
        bulkBar_->get_style_context()->add_class("quillory-bulk-bar-floating");
        bulkBar_->set_valign(Gtk::ALIGN_START);
        bulkBar_->set_halign(Gtk::ALIGN_FILL);
        overlay_->add_overlay(*bulkBar_);
        bulkBar_->show_all();
        if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
            stickyScroll_ = scroll->get_vadjustment()->signal_value_changed().connect([this] { placeStickyBulkBar(); });
        }
        // Placed once at once, since the list may already be scrolled when the first row is
        // ticked.
        placeStickyBulkBar();
    });
    // Asks for a frame, which the callback above waits for.
    queue_draw();
}

void HierarchicalLineItemsList::placeStickyBulkBar() {
    if (!bulkBar_) return;
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    int x = 0;
    int y = 0;
    // y is where the list's top edge lies in the viewport, negative once it has been scrolled past
    // the top.
    if (!scroll || !translate_coordinates(*scroll, 0, 0, x, y)) return;
    // Held at the top of the host's viewport while the list passes under it, never below the list.
    int minimum = 0;
    int natural = 0;
    bulkBar_->get_preferred_height(minimum, natural);
    // Never negative, because std::clamp needs its upper bound to be no less than its lower one.
    // For a list 1000 high, a natural height of 48 and y = -300, room is 952 and top is 300. With
    // y = 40 the list starts below the viewport's top and top is 0.
    const int room = std::max(0, get_allocated_height() - natural);
    const int top = std::clamp(-y, 0, room);
    if (bulkBar_->get_margin_top() != top) bulkBar_->set_margin_top(top);
}

void HierarchicalLineItemsList::clearSelection() {
    state_.selectedIds = {};
    rebuild();
    publishSelection();
}

engine::Future<void> HierarchicalLineItemsList::handleRequestQuote() {
    if (inputs_.assessmentId.empty()) co_return;
    const auto created = co_await CreateQuoteRequestDialog::show(*this, containerRef(), inputs_.items,
                                                                 inputs_.assessmentId, state_.selectedIds.ids());
    // Cancelling leaves the ticks as they are, so the user can try again with the same rows.
    if (scopes().ended() || !created) co_return;
    clearSelection();
    BuildContextExtensions::showSuccessToast(*this, "Quote request created");
    if (auto done = inputs_.onQuoteRequestCreated) done();
}

engine::Future<void> HierarchicalLineItemsList::handleSendToCustomer() {
    if (inputs_.assessmentId.empty()) co_return;
    const auto result = co_await CreateCustomerQuoteDialog::show(*this, containerRef(), inputs_.items,
                                                                 inputs_.assessmentId, state_.selectedIds.ids());
    if (scopes().ended() || !result) co_return;
    clearSelection();
    // No compose result means the quote was made but no email came of it. The host is still told
    // below, because the quote exists in each of these cases.
    if (!result->composeResult) {
        BuildContextExtensions::showInfoToast(*this, "Quote created; email not sent");
    } else {
        switch (*result->composeResult) {
            case vondi::MailboxComposeResult::sent:
            case vondi::MailboxComposeResult::scheduled:
                BuildContextExtensions::showSuccessToast(*this, "Quote created and email sending");
                break;
            case vondi::MailboxComposeResult::draftSaved:
                BuildContextExtensions::showInfoToast(*this, "Quote created and email draft saved");
                break;
        }
    }
    if (auto done = inputs_.onCustomerQuoteCreated) done();
}

engine::Future<void> HierarchicalLineItemsList::handleMoveSelectedToParent() {
    // The ids are copied before the dialog opens, so the move applies to what was ticked then,
    // whatever happens to the selection while it is open.
    const std::vector<std::string> selected = state_.selectedIds.ids();
    if (selected.empty()) co_return;
    const std::unordered_set<std::string> ids(selected.begin(), selected.end());
    auto targets = _availableMoveTargets(inputs_.items, ids);
    if (targets.empty()) {
        BuildContextExtensions::showWarningToast(*this, "No available parent line items");
        co_return;
    }
    const auto chosen = co_await _MoveLineItemsDialog::show(*this, std::move(targets), static_cast<int>(selected.size()));
    // Two ways of having no parent: the dialog gave no answer, or it answered with a null item.
    if (!chosen || !*chosen || scopes().ended()) co_return;
    // The tree may have been refetched while the dialog was open.
    vondi::LineItemPtr parent = LineItemsComponents::findLineItemByUid(inputs_.items, (*chosen)->id);
    // If the item is no longer in the tree, the one the dialog returned is used.
    if (!parent) parent = *chosen;
    // Only the roots of the selection are moved, whereas the dialog was given the full number of
    // ticked ids.
    const auto failure = co_await failureOfOutliving(
        moveUnder(lineItemEditService(), _rootSelectedItems(inputs_.items, ids), parent));
    if (scopes().ended()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to move line items: " + vondi::errorText(failure));
        co_return;
    }
    // The steps of clearSelection(), with the new parent marked as expanded before the rebuild so
    // that its moved children are in view. A failed move returns earlier and keeps the ticks.
    state_.selectedIds = {};
    state_.expandedParentIds.insert(parent->id);
    rebuild();
    publishSelection();
    BuildContextExtensions::showSuccessToast(*this, "Line items moved");
    if (auto changed = inputs_.onLineItemsChanged) changed();
}

void HierarchicalLineItemsList::handleMeasurementsOfSelected() {
    // The check for exactly one id is also what makes front() valid below.
    if (inputs_.assessmentId.empty() || state_.selectedIds.size() != 1) return;
    const auto item = LineItemsComponents::findLineItemByUid(inputs_.items, state_.selectedIds.ids().front());
    if (!item) return;
    // A host with its own view of the links takes precedence over the dialog.
    if (auto show = inputs_.onShowMeasurementLinks) {
        show(*this, item, inputs_.assessmentId);
        return;
    }
    // The dialog may outlive the list: it holds the host's callback, not the list.
    MeasurementJump jump;
    // Without a host callback, jump stays empty. Otherwise it opens the result id when the
    // reference has one, and the annotation id when not.
    if (auto open = inputs_.onOpenMeasurement) {
        jump = [open](const vondi::MeasurementRef& reference, const std::vector<std::string>&) {
            open(reference.resultId.value_or(reference.annotationId));
        };
    }
    spawn(showLineItemMeasurementLinksDialog(inputs_.assessmentId, *this, *item, std::move(jump), ref()));
}

engine::Future<void> HierarchicalLineItemsList::handleDeleteSelected() {
    if (!inputs_.onItemsDeleted) co_return;
    const std::vector<std::string> selected = state_.selectedIds.ids();
    if (selected.empty()) co_return;
    // The number of roots is used only to word the question and the toast; the deletion itself
    // goes through all the ticked ids.
    const std::size_t roots = _rootSelectedItems(inputs_.items, {selected.begin(), selected.end()}).size();
    const auto answer = co_await engine::ui::showDialog<bool>(
        *this, {.title = "Delete line items",
                .message = lineItemDeleteQuestion(roots),
                .buttons = {{"Cancel", "line_items_delete_cancel", false}, {"Delete", "line_items_delete_confirm", true}},
                .name = "line_items_delete_dialog"});
    // Closing the dialog without an answer counts as Cancel.
    if (!answer.value_or(false)) co_return;
    const auto failure = co_await failureOfOutliving(deleteAll(read(vondi::httpClientProvider.future()), selected));
    if (scopes().ended()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to delete line items: " + vondi::errorText(failure));
        co_return;
    }
    clearSelection();
    BuildContextExtensions::showSuccessToast(*this, roots == 1 ? "Line item deleted" : "Line items deleted");
    // The host hears of the deletion last, after the selection has been cleared, so it does not
    // refresh with deleted ids still ticked.
    if (auto deleted = inputs_.onItemsDeleted) deleted();
}

}  // namespace quillory
