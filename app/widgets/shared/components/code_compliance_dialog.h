#pragma once

// The building-code compliance notes of one photo: those of its damage items
// and of its line items. A tap outside or "Close" closes it.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class CodeComplianceDialog {
public:
    // Completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, std::vector<vondi::DamageItemPtr> damageItems,
                                     std::vector<vondi::LineItemPtr> lineItems);
};

}  // namespace quillory
