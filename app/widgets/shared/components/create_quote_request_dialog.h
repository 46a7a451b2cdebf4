#pragma once

// Chosen line items become a request for contractor quotes: a title, notes,
// attached files and the scope. The request is created on "Create Quote
// Request"; contractors are invited later from the request's own screen.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
class QuoteRequest;
}

namespace quillory {

class CreateQuoteRequestDialog {
public:
    using Script = std::function<engine::Future<std::optional<vondi::QuoteRequest>>(
        const std::vector<std::string>& preselectedLineItemIds)>;

    // The created request; none for the close button, "Cancel" or a tap
    // outside (also while the request is being made: it is still created).
    // With preselected ids those are the items; else a checklist of
    // lineItems, all ticked.
    static engine::Future<std::optional<vondi::QuoteRequest>> show(Gtk::Widget& context, engine::Ref ref,
                                                                   std::vector<vondi::LineItemPtr> lineItems,
                                                                   std::string assessmentId,
                                                                   std::vector<std::string> preselectedLineItemIds);

    // Test seam: an answer in place of the dialog (empty restores it).
    static void setScript(Script script);
};

}  // namespace quillory
