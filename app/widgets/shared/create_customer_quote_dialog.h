#pragma once

// Stand-in for the customer quote flow: the flow itself is not built yet, so
// show() answers what a test (or a demo) scripted, and by default nothing, as
// a cancelled flow would.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// What the e-mail compose step at the end of the flow did.
enum class QuoteEmailComposeOutcome { sent, scheduled, draftSaved, closed };

struct CreateCustomerQuoteResult {
    vondi::Json quote;
    QuoteEmailComposeOutcome composeOutcome = QuoteEmailComposeOutcome::closed;
};

struct CreateCustomerQuoteArgs {
    std::vector<vondi::LineItemPtr> items;
    std::string assessmentId;
    std::vector<std::string> selectedIds;
};

class CreateCustomerQuoteDialog {
public:
    using Script =
        std::function<engine::Future<std::optional<CreateCustomerQuoteResult>>(const CreateCustomerQuoteArgs&)>;

    // The created quote with the compose outcome, or nothing when the user cancelled.
    static engine::Future<std::optional<CreateCustomerQuoteResult>> show(Gtk::Widget& context,
                                                                         CreateCustomerQuoteArgs args);
    // Replaces the answer of every later show(); an empty script answers nothing.
    static void setScript(Script script);
};

}  // namespace quillory
