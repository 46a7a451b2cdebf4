#pragma once

// Picks the supplier or subcontractor contact a rate, an invoice or line
// items are attributed to: preferred suppliers first with their rank and
// scope, a search over one page of contacts, and "No supplier". Completes
// with the choice, or none when cancelled or dismissed.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

struct SupplierSelection {
    // Both empty: "No supplier" was chosen.
    std::optional<std::string> supplierId;
    std::optional<std::string> supplierName;
};

struct SupplierPickerArgs {
    std::optional<std::string> currentSupplierId;
    std::string title;
    // A line under the title, which also words "No supplier" for an
    // assignment; none when empty.
    std::string context;
};

class SupplierPickerDialog {
public:
    static engine::Future<std::optional<SupplierSelection>> show(Gtk::Widget& context, engine::Ref ref,
                                                                 SupplierPickerArgs args);
};

}  // namespace quillory
