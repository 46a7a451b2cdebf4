#pragma once

// Frames of the quote screens until they are built.

#include "vondi_common/widgets/page_frame.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

class SupplierInvoiceReviewScreen : public vondi::PageFrame {
public:
    SupplierInvoiceReviewScreen(std::string assessmentId, std::string invoiceId);
};

}  // namespace quillory
