#pragma once

// Changes the name and e-mail of one contractor of a quote request (the
// contact in the CRM behind it). A failed save keeps the dialog open with the
// error shown and the input kept.

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {
class ContractorQuote;
}

namespace quillory {

class EditContractorDialog {
public:
    // True once saved; none for "Cancel" or a tap outside (refused while saving).
    static engine::Future<std::optional<bool>> show(Gtk::Widget& context, engine::Ref ref, std::string assessmentId,
                                                    const vondi::ContractorQuote& contractorQuote,
                                                    std::string quoteRequestId);
};

}  // namespace quillory
