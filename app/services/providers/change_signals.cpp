/*
 * Announces changes of records by refreshing or invalidating the providers that hold them and then
 * moving a version counter that others watch. The line-item signals all run through one helper,
 * which differs only in whether the tree and the list are touched; the file and damage signals
 * work beside it. The counters carry no data, so a watcher has to fetch what changed itself.
 */
#include "app/services/providers/change_signals.h"

#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"

namespace quillory {

const engine::CounterProvider lineItemsVersionProvider = engine::counterProvider("lineItemsVersionProvider");
const engine::CounterProvider filesVersionProvider = engine::counterProvider("filesVersionProvider");
const engine::CounterProvider damageItemsVersionProvider = engine::counterProvider("damageItemsVersionProvider");
// No signal below moves this counter; the calibration's rate count watches it and counts again
// when it changes.
const engine::CounterProvider userProductsVersionProvider = engine::counterProvider("userProductsVersionProvider");

namespace {

// Reads the notifier rather than watching it, so announcing a change does not make the caller
// depend on the counter.
void bump(const engine::Ref& ref, const engine::CounterProvider& counter) { ref.read(counter.notifier())->increment(); }

// The one order of every line-item signal: tree, then list, then counter.
void notifyLineItemMutation(const engine::Ref& ref, const std::string* refreshTreeOf, bool invalidateList) {
    // A null pointer means the tree is left alone. The refresh comes before the bump so that
    // whoever reacts to the counter finds the tree already renewed.
    if (refreshTreeOf) ref.refresh(assessmentLineItemsProvider(*refreshTreeOf));
    if (invalidateList) ref.invalidate(allAssessmentsProvider);
    // Moves in every case, even when neither tree nor list was touched.
    bump(ref, lineItemsVersionProvider);
}

}  // namespace

void notifyLineItemsChanged(const engine::Ref& ref, const std::string& assessmentId) {
    notifyLineItemMutation(ref, &assessmentId, false);
}

void notifyLineItemsAndAssessmentListChanged(const engine::Ref& ref, const std::string& assessmentId) {
    notifyLineItemMutation(ref, &assessmentId, true);
}

// Without an assessment id no single tree can be refreshed, but the list is still marked stale.
void notifyLineItemsChangedWithoutTreeRefresh(const engine::Ref& ref) { notifyLineItemMutation(ref, nullptr, true); }

void notifyLineItemsVersionChanged(const engine::Ref& ref) { notifyLineItemMutation(ref, nullptr, false); }

void notifyLineItemsChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId) {
    notifyLineItemsChanged(ref, assessmentId);
}

void notifyLineItemsAndAssessmentListChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId) {
    notifyLineItemsAndAssessmentListChanged(ref, assessmentId);
}

void notifyLineItemsChangedFromWidgetWithoutTreeRefresh(const engine::Ref& ref) {
    notifyLineItemsChangedWithoutTreeRefresh(ref);
}

void notifyLineItemsVersionChangedFromWidget(const engine::Ref& ref) { notifyLineItemsVersionChanged(ref); }

void notifyLineItemEntityChanged(const engine::Ref& ref, const std::string& assessmentId, const std::string& action) {
    // Compared exactly: "Created" or an unknown action takes the other branch, which still
    // refreshes the tree and moves the counter but leaves the list as it is.
    if (action == "created" || action == "updated" || action == "deleted") {
        notifyLineItemsAndAssessmentListChanged(ref, assessmentId);
    } else {
        notifyLineItemsChanged(ref, assessmentId);
    }
}

void notifyFilesChanged(const engine::Ref& ref, const std::string& assessmentId) {
    // Refreshed before the bump, as with line items.
    ref.refresh(assessmentFilesProvider(assessmentId));
    bump(ref, filesVersionProvider);
}

void notifyFilesChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId) {
    notifyFilesChanged(ref, assessmentId);
}

// Only the counter moves; no family is refreshed here.
void notifyDamageItemsChanged(const engine::Ref& ref) { bump(ref, damageItemsVersionProvider); }

}  // namespace quillory
