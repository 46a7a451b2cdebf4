#pragma once

// What a take-off update changed: the line items whose quantity moved, with
// their costs before and after, the count left as they were, and the new
// marks handed to Oxa.

#include "app/screens/assessments/tender/widgets/takeoff_update_texts.h"
#include "engine/async/future.h"

#include <gtkmm/box.h>

#include <string>

namespace quillory {

struct TakeoffLineItemChange;
struct TakeoffUpdateResult;

// One change: the quantities, the costs in that currency and, when given, the reason.
class TakeoffChangeRow : public Gtk::Box {
public:
    TakeoffChangeRow(const TakeoffLineItemChange& change, const std::string& currencySymbol);
};

// The body of the summary: the changes (or "No line items changed.") and the Oxa line.
Gtk::Widget* takeoffUpdateSummaryBody(const TakeoffUpdateResult& result, const std::string& currencySymbol);

// The summary dialog over context, in the context's currency (the dialog's layer is outside its scope); completes when "Done" or the barrier closes it.
engine::Future<void> showTakeoffUpdateSummary(Gtk::Widget& context, const TakeoffUpdateResult& result);

}  // namespace quillory
