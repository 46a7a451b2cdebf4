/*
 * Hands the supplier invoice review page's name and its two ids to the shared page frame.
 */
#include "app/screens/quotes/quote_screens.h"

namespace quillory {

SupplierInvoiceReviewScreen::SupplierInvoiceReviewScreen(std::string assessmentId, std::string invoiceId)
    : vondi::PageFrame("SupplierInvoiceReviewScreen", {{"assessmentId", assessmentId}, {"invoiceId", invoiceId}}) {}

}  // namespace quillory
