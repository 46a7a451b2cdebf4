#pragma once

// Picks the supplier contact of line items: the contacts by name and
// "No supplier". Completes with the choice, or none when dismissed.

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
    std::string context;
};

class SupplierPickerDialog {
public:
    static engine::Future<std::optional<SupplierSelection>> show(Gtk::Widget& context, engine::Ref ref,
                                                                 SupplierPickerArgs args);
};

}  // namespace quillory
