#pragma once

// Files a supplier's invoice against an assessment: the document is uploaded,
// registered among the assessment's files, filed as an invoice and sent to
// be read. Answers the new invoice's id, or none when dismissed.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class SupplierInvoiceUploadSheet {
public:
    static engine::Future<std::optional<std::string>> show(Gtk::Widget& context, engine::Ref ref,
                                                           vondi::AssessmentPtr assessment);
};

}  // namespace quillory
