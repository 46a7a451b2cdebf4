#pragma once

// Invites contractors to a quote request: contacts picked from the CRM's
// first page, plus at most one typed in by hand. The flow opens the dialog
// and reports its outcome with toasts (and the mailbox prompt when an
// invitation could not be sent for want of a mailbox).

#include "app/screens/quotes/contractor_dialog_rules.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class AddContractorDialog {
public:
    // The outcome once the batch was answered (or threw); none for "Cancel"
    // or a tap outside, which are refused while the batch runs.
    static engine::Future<std::optional<AddContractorOutcome>> show(Gtk::Widget& context, engine::Ref ref,
                                                                    std::string assessmentId,
                                                                    std::string quoteRequestId);
};

// Opens the dialog and, while context is still shown, reports the outcome.
engine::Future<void> showAddContractorFlow(Gtk::Widget& context, engine::Ref ref, std::string assessmentId,
                                           std::string quoteRequestId);

}  // namespace quillory
