// The viewer's filing of marks into line items: offers after a save, the
// armed filing and its chip, the line items of the selected mark, the link
// dialog, and the marks of the line item selected elsewhere.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/mark_filing_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

namespace quillory {

namespace {

// In pixels, for the name of a single line item.
constexpr int kLineItemNameWidth = 160;

// An item with a missing or empty name is shown by its id, so its button or menu row can still be
// told apart.
std::string lineItemName(const vondi::LineItem& item) { return item.name && !item.name->empty() ? *item.name : item.id; }

// Plain text in the primary colour, cut with an ellipsis past the width.
Gtk::Label* primaryLabel(const std::string& text, vondi::Argb colour, int maxWidth) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_use_markup(false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_xalign(0);
    int width = 0;
    int height = 0;
    // The text's own pixel width decides the size: with a limit of 160, a text of 90 pixels asks
    // for 90 and one of 300 asks for 160 and gets the ellipsis.
    label->get_layout()->get_pixel_size(width, height);
    // Keeps the label's natural width tiny, so that the size request below sets the width.
    label->set_max_width_chars(1);
    label->set_size_request(std::min(width, maxWidth), -1);
    vondi::setOwnStylesheet(*label, "mark-line-items-text", "label { font-size: smaller; color: " + vondi::cssColor(colour) + "; }");
    return label;
}

}  // namespace

// Remembers new marks by their local ids until a save gives them server ids;
// offerFilingForSavedMarks then picks them up. Null entries and marks the server already knows are
// skipped.
void DocumentViewer::awaitFiling(const std::vector<vondi::AnnotationPtr>& marks) {
    for (const vondi::AnnotationPtr& mark : marks) {
        if (mark && !isServerMarkId(mark->id)) awaitingFilingIds_.insert(mark->id);
    }
}

// Takes pairs of local and server id from a save. With an armed filing every awaited mark is filed
// without asking; otherwise a card opens for the first one only, since one card can be open at a
// time.
void DocumentViewer::offerFilingForSavedMarks(const std::vector<std::pair<std::string, std::string>>& adopted) {
    std::vector<std::string> collected;
    for (const auto& [localId, serverId] : adopted) {
        // Erasing tests and removes in one step. If "x" and "y" were adopted as "s1" and "s2" and
        // only "x" was awaited, just "s1" is collected, and a second report of "x" finds nothing.
        if (awaitingFilingIds_.erase(localId) > 0) collected.push_back(serverId);
    }
    if (collected.empty() || !hasAssessment()) return;
    if (armedFiling_) {
        for (const std::string& id : collected) spawn(fileArmed(id, *armedFiling_));
        return;
    }
    // The ids have already left the waiting set here, so marks saved while a card is open don't
    // bring up a card of their own later.
    if (filingOpen_) return;
    std::string label = "this mark";
    for (const vondi::AnnotationPtr& mark : editor().annotationsNow()) {
        // Compared by server id, so this finds the mark once the editor carries the adopted id.
        // Without a match or a label, the card speaks of "this mark".
        if (mark->id != collected.front()) continue;
        if (mark->label && !mark->label->empty()) label = *mark->label;
        break;
    }
    spawn(fileMark(collected.front(), label));
}

// Files one mark through the card. filingOpen_ is held from here to the end, across the wait, so a
// second call returns at once instead of opening another card.
engine::Future<void> DocumentViewer::fileMark(std::string markId, std::string label, std::optional<MarkReading> reading) {
    // A mark the server does not hold yet cannot be filed.
    if (filingOpen_ || !hasAssessment() || !isServerMarkId(markId)) co_return;
    filingOpen_ = true;
    std::optional<MarkFilingOutcome> outcome;
    try {
        outcome = co_await fileMarkWithCard(markId, inputs_.assessmentId, *this, label, std::move(reading), containerRef());
    } catch (...) {
        // The flag must be cleared on this way out too, or this viewer would never open a card
        // again.
        filingOpen_ = false;
        throw;
    }
    // No outcome means nothing was filed through the card. An unmounted viewer has no shell or
    // links left to update.
    if (!outcome || !containerRef().mounted()) {
        filingOpen_ = false;
        co_return;
    }
    // Keeping the choice arms it: the marks of later saves go straight to fileArmed, and the shell
    // is rebuilt to show the armed state.
    if (outcome->keep) {
        armedFiling_ = outcome->armed();
        buildShell();
    }
    refreshLinks();
    filingOpen_ = false;
}

// Files a mark without a card. The filing comes by value, so disarming or arming another one while
// the request runs doesn't change where this mark goes.
engine::Future<void> DocumentViewer::fileArmed(std::string markId, ArmedFiling filing) {
    if (!hasAssessment() || !isServerMarkId(markId)) co_return;
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        co_await MarkFilingApi(http).fileMark(markId, inputs_.assessmentId, filing.filing);
        if (containerRef().mounted()) refreshAfterFiling();
    } catch (const vondi::ValidationError& error) {
        // A refusal by validation is shown as a warning with its own message and isn't logged;
        // other errors are logged and shown as errors. The viewer may be gone after the wait, so
        // each toast first checks that it is mounted.
        if (containerRef().mounted()) {
            BuildContextExtensions::showWarningToast(*this, "Not filed as " + filing.targetName + ": " + error.message());
        }
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Filing " + markId + " as " + filing.targetName + " failed: " + error);
        if (containerRef().mounted()) BuildContextExtensions::showErrorToast(*this, "Could not file the mark: " + error);
    }
}

// Tells the listeners of line items and of measurements first, then refreshes this viewer's own
// links. Filing through the card calls refreshLinks alone.
void DocumentViewer::refreshAfterFiling() {
    if (!containerRef().mounted()) return;
    notifyLineItemsChangedFromWidget(containerRef(), inputs_.assessmentId);
    notifyMeasurementsChangedFromWidget(containerRef());
    refreshLinks();
}

// Starts two reloads, the controller's line items and the take-off schedule, and waits for
// neither. When signed out it stops before the second.
void DocumentViewer::refreshLinks() {
    if (!hasAssessment() || !containerRef().mounted()) return;
    try {
        auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
        engine::unawaited(controller->refreshLineItems());
    } catch (const engine::SignedOutError&) {
        return;
    }
    spawn(loadTakeoffSchedule(true));
}

// Arms a filing for the marks to come. With file "a" shown, a request for "b" is parked, while one
// for "a" or without a file id goes ahead.
engine::Future<void> DocumentViewer::armDrawPreset(ArmedFiling filing, std::optional<std::string> fileId) {
    if (!hasAssessment()) co_return;
    if (fileId && (!inputs_.file || *fileId != inputs_.file->id)) {
        // Armed by this viewer once it shows that file.
        pendingArmedFiling_ = std::move(filing);
        co_return;
    }
    // An earlier measure mode may still be closing down. Waiting for it keeps the test of
    // measuring_ below from seeing a state that is about to change.
    co_await awaitMeasureTeardown();
    if (!containerRef().mounted()) co_return;
    armedFiling_ = std::move(filing);
    // While measuring, only the shell needs rebuilding; otherwise measure mode starts on the page
    // in view.
    if (measuring_) {
        buildShell();
        co_return;
    }
    co_await measureOnPage(navigatedPageNumber(), false);
}

// Only the standing filing ends. Requests already running hold their own copy, and a filing parked
// for another file stays parked.
void DocumentViewer::disarmFiling() {
    armedFiling_.reset();
    buildShell();
}

// Joins two sources of links: the line items themselves and the ids the take-off schedule names
// for the mark. It is empty until the line items have loaded.
std::vector<vondi::LineItemPtr> DocumentViewer::lineItemsForMark(const std::string& markId) {
    if (!isServerMarkId(markId) || !hasAssessment() || !containerRef().mounted()) return {};
    std::vector<vondi::LineItemPtr> tree;
    try {
        const auto& items = read(assessmentLineItemsProvider(inputs_.assessmentId));
        if (!items.valueOrNull()) return {};
        tree = items.valueOrNull()->allItems;
    } catch (const engine::SignedOutError&) {
        return {};
    }
    std::set<std::string> scheduled;
    // The schedule may not have been read yet; the links then come from the line items alone.
    if (takeoffSchedule_) {
        for (const std::string& id : takeoffSchedule_->lineItemIdsForMark(markId)) scheduled.insert(id);
    }
    return vondi::linkedLineItemsForAnnotation(markId, tree, scheduled);
}

// Returns null when the mark has no line items, so callers must test the result. A single item
// shows its name and opens directly; several show a count and open a menu.
Gtk::Widget* DocumentViewer::markLineItemsButton(const std::string& markId) {
    const std::vector<vondi::LineItemPtr> items = lineItemsForMark(markId);
    if (items.empty()) return nullptr;
    const vondi::Argb primary = viewers::themeOf(*this).colorScheme.primary;
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("mark_line_items_button");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("receipt_long", 16)));
    vondi::setOwnStylesheet(*icon, "mark-line-items-icon", "label { color: " + vondi::cssColor(primary) + "; }");
    face->pack_start(*icon, false, false);
    button->add(*face);
    if (items.size() == 1) {
        const vondi::LineItemPtr item = items.front();
        face->pack_start(*primaryLabel(lineItemName(*item), primary, kLineItemNameWidth), false, false);
        // The item is captured by value, so the click doesn't depend on the local list, which is
        // gone by then.
        button->signal_clicked().connect([this, item] { openLineItem(*item); });
        return button;
    }
    // The limit of 1000 pixels is far above what this short text needs, so the count isn't cut.
    face->pack_start(*primaryLabel("Priced in " + std::to_string(items.size()) + " items", primary, 1000), false, false);
    button->set_tooltip_text("Line items this mark is priced into");
    // The menu lists the items as they were when the button was built. Its labels are made anew on
    // each click, because the rows are handed over to the menu.
    button->signal_clicked().connect([this, button, items] {
        std::vector<MeasurementMenu::Row> rows;
        for (const vondi::LineItemPtr& item : items) {
            auto* label = Gtk::manage(new Gtk::Label());
            label->set_text(lineItemName(*item));
            label->set_xalign(0);
            label->set_size_request(-1, 48);
            rows.push_back({"mark_line_item_" + item->id, label, [this, item] { openLineItem(*item); }});
        }
        lineItemsMenu_->open(*button, "mark_line_items_menu", std::move(rows));
    });
    return button;
}

// Only sets the selected id in the provider; whatever shows the line item reacts to that change.
void DocumentViewer::openLineItem(const vondi::LineItem& item) {
    if (!hasAssessment() || !containerRef().mounted()) return;
    read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(item.id);
}

engine::Future<void> DocumentViewer::showLinkAnnotationDialog(std::string markId) {
    if (!hasAssessment() || !isServerMarkId(markId)) co_return;
    // The dialog can outlive the viewer. The callback holds this weak token and tests it before it
    // touches the viewer.
    std::weak_ptr<bool> alive = aliveToken_;
    // The namespace is needed here: inside the class the bare name would find this method instead
    // of the free function.
    co_await quillory::showLinkAnnotationDialog(
        markId, inputs_.assessmentId, *this,
        [this, alive]() -> engine::Future<void> {
            if (!alive.expired()) refreshLinks();
            return engine::makeReadyFuture();
        },
        containerRef());
}

// Highlights the marks of the line item selected elsewhere, or with no id takes back the highlight
// set here earlier.
engine::Future<void> DocumentViewer::highlightLineItem(std::optional<std::string> lineItemId) {
    if (!hasAssessment() || !containerRef().mounted()) co_return;
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    if (!lineItemId) {
        const std::set<std::string> current = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).highlightedAnnotationIds;
        // Clears only what this viewer set. If it had set {a, b} and the controller now holds {c},
        // someone else has changed the highlight since and it stays.
        if (!lineItemHighlightIds_.empty() && lineItemHighlightIds_ == current) controller->clearHighlightedAnnotations();
        lineItemHighlightIds_.clear();
        co_return;
    }
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    try {
        // Another round is needed only when a newer schedule read replaced the awaited one; every
        // other path returns. The loop also ends when the viewer no longer has a file.
        while (inputs_.file) {
            ScheduleRead awaited = readTakeoffSchedule();
            std::shared_ptr<TakeoffSchedule> schedule = co_await awaited;
            // After the wait the viewer may be unmounted or show another file, whose marks this
            // schedule doesn't describe.
            if (!containerRef().mounted() || !inputs_.file || inputs_.file->id != fileId) co_return;
            // A newer read started meanwhile: this answer may be older than the item's marks.
            if (takeoffScheduleRead_ && takeoffScheduleRead_->state() != awaited.state()) continue;
            // The selection may have moved on during the read; the answer for the old item must
            // not replace the newer highlight.
            if (read(selectedLineItemIdProvider(inputs_.assessmentId)) != lineItemId) co_return;
            if (!schedule) co_return;
            std::set<std::string> ids;
            for (const TakeoffScheduleMark* mark : schedule->marksForLineItem(*lineItemId)) ids.insert(mark->id);
            if (ids.empty()) co_return;
            // Copied before the set is moved to the controller, so that a later call without an id
            // can recognise its own highlight.
            lineItemHighlightIds_ = ids;
            controller->setHighlightedAnnotations(std::move(ids));
            co_return;
        }
    } catch (...) {
        vondi::logWarning("DocumentViewer: could not read the take-off for line item " + *lineItemId + ": " +
                          vondi::errorText(std::current_exception()));
    }
}

// Starts the coroutine for callers that can't wait for it.
void DocumentViewer::highlightLineItemMarks(const std::optional<std::string>& lineItemId) {
    spawn(highlightLineItem(lineItemId));
}

}  // namespace quillory
