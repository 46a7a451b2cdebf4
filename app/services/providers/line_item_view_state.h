#pragma once

// What the line-item list, the drawing viewer, the model views and the
// details pane of one assessment agree on besides the estimate: the
// selection, the sheet scope and the presentation, and the two clients the
// details views reach the server through. Nothing here is sent or stored.

#include "app/services/api/line_item_explain_api.h"
#include "app/services/api/line_item_group_summary_api.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

enum class LineItemSelectionOrigin { list, model };
enum class LineItemScope { all, currentSheet };
enum class LineItemDisplayMode { cards, table };

// The selected line item's id of an assessment, and where it was selected.
class SelectedLineItemNotifier : public engine::Notifier<std::optional<std::string>, std::string> {
public:
    void select(const std::string& lineItemId, LineItemSelectionOrigin origin = LineItemSelectionOrigin::list);
    void clear();
    // Selects the id, or clears the selection when it is the selected one.
    void toggle(const std::string& lineItemId);
    LineItemSelectionOrigin origin() const { return origin_; }

protected:
    std::optional<std::string> build(const std::string& assessmentId) override;

private:
    LineItemSelectionOrigin origin_ = LineItemSelectionOrigin::list;
};

using LineItemScopeNotifier = engine::StateController<LineItemScope, std::string>;

// Kept for the container's life.
extern const engine::NotifierFamily<SelectedLineItemNotifier> selectedLineItemIdProvider;
// The selected item in the assessment's tree, null while none is selected or
// the tree is not loaded. Watchers wake only when it is another object: an
// optimistic edit changes the item in place, a refetch brings a new one.
extern const engine::ProviderFamily<vondi::LineItemPtr, std::string> selectedLineItemProvider;
extern const engine::StateProviderFamily<LineItemScope, std::string> lineItemScopeProvider;
extern const engine::StateProvider<LineItemDisplayMode> lineItemDisplayModeProvider;
// Margins shown as a markup on cost, margin / (1 − margin).
extern const engine::StateProvider<bool> lineItemShowMarkupProvider;
extern const engine::StateProvider<bool> lineItemShowPreMarginCostProvider;
// The user's choice to show or hide the outline rail; none when not made.
extern const engine::StateProvider<std::optional<bool>> lineItemOutlinePreferenceProvider;
// Bound to the current HTTP client; a new client gives a new object.
extern const engine::FutureProvider<std::shared_ptr<LineItemExplainApi>> lineItemExplainApiProvider;
// Keyed by (assessment id, line item id); disposed when unwatched.
extern const engine::FutureProviderFamily<LineItemGroupSummary, std::pair<std::string, std::string>>
    lineItemGroupSummaryProvider;

// The items to show: all of them for the `all` scope or with no file open,
// else the tree pruned to the items on that page (counted from 1) of that file.
std::vector<vondi::LineItemPtr> applyLineItemScope(const std::optional<std::string>& currentFileId,
                                                   const std::vector<vondi::LineItemPtr>& items,
                                                   std::int64_t currentPageNumber, LineItemScope scope);
// The item itself has a measurement or a citation on that page of that file.
bool lineItemIsOnSheet(const vondi::LineItem& item, const std::string& fileId, std::int64_t pageNumber);

}  // namespace quillory
