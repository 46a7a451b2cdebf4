#pragma once

// Creates, edits and deletes the line items of a damage-and-maintenance
// assessment (the screen calls them "Scope of Work" items), with progress
// dialogs and toasts. Edits are shown at once in the shared tree and rolled
// back when the save fails.

#include "app/screens/assessments/handlers/handler_support.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>

namespace quillory {

class DialogHandler;

// The create body: name, lineItemType, description, quantity (0 when none),
// unit (the type's default when none), unitPrice, margin, discount (null when
// absent), isChecked, and "modifiedBy" only when user is given.
vondi::Json buildLineItemCreateData(const vondi::LineItem& item, const vondi::User* user);

// Made with std::make_shared: a running operation keeps its handler alive.
class LineItemHandler : public std::enable_shared_from_this<LineItemHandler> {
public:
    LineItemHandler(WidgetHandle context, engine::Ref ref, std::shared_ptr<DialogHandler> dialogHandler,
                    std::string assessmentId);

    // On the selected photo. These report their own failures and never fail.
    engine::Future<void> addLineItem(vondi::LineItemPtr lineItem);
    engine::Future<void> addChildLineItem(vondi::LineItemPtr lineItem, vondi::LineItemPtr parent);
    // Saves field edits (JSON keys to new values) optimistically. Reports a
    // failure and then fails with it, after the values are restored.
    engine::Future<void> updateLineItem(vondi::LineItemPtr lineItem, vondi::Json changes);
    // updateLineItem for a caller that does not wait: its failure has been reported already.
    void startLineItemUpdate(vondi::LineItemPtr lineItem, vondi::Json changes);
    // Asks first; deletes only on "Delete".
    engine::Future<void> deleteLineItem(vondi::LineItemPtr lineItem);

private:
    // The work itself; the public forms await it so that it runs on after the screen has gone.
    engine::Future<void> create(vondi::LineItemPtr lineItem, vondi::LineItemPtr parent);
    engine::Future<void> saveEdit(vondi::LineItemPtr lineItem, vondi::Json changes);
    engine::Future<void> remove(vondi::LineItemPtr lineItem);

    ScreenLink screen_;
    std::shared_ptr<DialogHandler> dialogHandler_;
};

}  // namespace quillory
