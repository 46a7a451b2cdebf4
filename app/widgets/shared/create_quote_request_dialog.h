#pragma once

// Stand-in for the quote request dialog: the dialog itself is not built yet,
// so show() answers what a test (or a demo) scripted, and by default nothing,
// as a dismissed dialog would.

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

struct CreateQuoteRequestArgs {
    std::vector<vondi::LineItemPtr> items;
    std::string assessmentId;
    std::vector<std::string> selectedIds;
};

class CreateQuoteRequestDialog {
public:
    // The created quote request, or nothing when the user cancelled.
    using Script = std::function<engine::Future<std::optional<vondi::Json>>(const CreateQuoteRequestArgs&)>;

    static engine::Future<std::optional<vondi::Json>> show(Gtk::Widget& context, CreateQuoteRequestArgs args);
    // Replaces the answer of every later show(); an empty script answers nothing.
    static void setScript(Script script);
};

}  // namespace quillory
