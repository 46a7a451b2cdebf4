#pragma once

// Frames of the quote screens until they are built.

#include "vondi_common/widgets/page_frame.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct CustomerQuoteSummary;

class SupplierInvoiceReviewScreen : public vondi::PageFrame {
public:
    SupplierInvoiceReviewScreen(std::string assessmentId, std::string invoiceId);
};

class CustomerQuoteDetailScreen : public vondi::PageFrame {
public:
    CustomerQuoteDetailScreen(std::string assessmentId, std::string customerQuoteId,
                              std::shared_ptr<const CustomerQuoteSummary> summary);
};

}  // namespace quillory
