#include "app/screens/quotes/quote_screens.h"

namespace quillory {

namespace {

std::string givenOrNone(bool given) { return given ? "given" : "none"; }

}  // namespace

SupplierInvoiceReviewScreen::SupplierInvoiceReviewScreen(std::string assessmentId, std::string invoiceId)
    : vondi::PageFrame("SupplierInvoiceReviewScreen", {{"assessmentId", assessmentId}, {"invoiceId", invoiceId}}) {}

CustomerQuoteDetailScreen::CustomerQuoteDetailScreen(std::string assessmentId, std::string customerQuoteId,
                                                     std::shared_ptr<const CustomerQuoteSummary> summary)
    : vondi::PageFrame("CustomerQuoteDetailScreen", {{"assessmentId", assessmentId},
                                              {"customerQuoteId", customerQuoteId},
                                              {"summary", givenOrNone(summary != nullptr)}}) {}

}  // namespace quillory
