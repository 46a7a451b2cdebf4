#pragma once

// Frames of the quote screens until they are built.

#include "vondi_common/widgets/page_frame.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {
struct QuoteRequestSummary;
}

namespace quillory {

struct CustomerQuoteSummary;

class QuoteRequestDetailScreen : public vondi::PageFrame {
public:
    QuoteRequestDetailScreen(std::string assessmentId, std::string quoteRequestId, vondi::AssessmentPtr assessment,
                             std::shared_ptr<const vondi::QuoteRequestSummary> summary);
};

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
