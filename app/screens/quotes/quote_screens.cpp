#include "app/screens/quotes/quote_screens.h"

#include "vondi_common/models/assessment.h"

namespace quillory {

namespace {

std::string givenOrNone(bool given) { return given ? "given" : "none"; }

}  // namespace

QuoteRequestDetailScreen::QuoteRequestDetailScreen(std::string assessmentId, std::string quoteRequestId,
                                                   vondi::AssessmentPtr assessment,
                                                   std::shared_ptr<const vondi::QuoteRequestSummary> summary)
    : vondi::PageFrame("QuoteRequestDetailScreen", {{"assessmentId", assessmentId},
                                             {"quoteRequestId", quoteRequestId},
                                             {"assessment", assessment ? assessment->id : "none"},
                                             {"summary", givenOrNone(summary != nullptr)}}) {}

SupplierInvoiceReviewScreen::SupplierInvoiceReviewScreen(std::string assessmentId, std::string invoiceId)
    : vondi::PageFrame("SupplierInvoiceReviewScreen", {{"assessmentId", assessmentId}, {"invoiceId", invoiceId}}) {}

CustomerQuoteDetailScreen::CustomerQuoteDetailScreen(std::string assessmentId, std::string customerQuoteId,
                                                     std::shared_ptr<const CustomerQuoteSummary> summary)
    : vondi::PageFrame("CustomerQuoteDetailScreen", {{"assessmentId", assessmentId},
                                              {"customerQuoteId", customerQuoteId},
                                              {"summary", givenOrNone(summary != nullptr)}}) {}

}  // namespace quillory
