#pragma once

// Picks a supplier or subcontractor contact: a search over the contacts of
// those two categories and "No supplier". Completes with the choice, or none
// when cancelled or dismissed.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
struct Contact;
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
    // A line under the title; none when empty.
    std::string context;
};

class SupplierPickerDialog {
public:
    static engine::Future<std::optional<SupplierSelection>> show(Gtk::Widget& context, engine::Ref ref,
                                                                 SupplierPickerArgs args);
};

// Whether the contact stays listed for the query: the trimmed, lower-cased
// query inside its name, company name, legal name and e-mail joined by spaces.
bool supplierPickerMatches(const vondi::Contact& contact, const std::string& query);

}  // namespace quillory
