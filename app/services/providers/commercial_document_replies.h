#pragma once

// The replies of the commercial register and of one supplier invoice.
// Amounts are integer cents.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class CommercialDocumentType {
public:
    enum Value : std::uint8_t { quoteRequest, customerQuote, invoice, unknown };

    constexpr CommercialDocumentType(Value v = unknown) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "QUOTE_REQUEST", "CUSTOMER_QUOTE", "INVOICE", "UNKNOWN"
    std::string_view wireValue() const;
    // Exact, case-sensitive; anything else gives unknown.
    static CommercialDocumentType fromWire(std::string_view text);

private:
    Value v_;
};

// One row of the register.
struct CommercialDocument {
    std::string id;
    CommercialDocumentType documentType;
    std::string reference;
    std::string title;
    // The server's status text of the row.
    std::string status;
    std::string contactName;
    std::optional<std::int64_t> totalCents;
    std::optional<vondi::DateTime> createdAt;
    std::optional<std::int64_t> invitedCount;
    std::optional<std::int64_t> bidCount;
    std::optional<std::int64_t> lowestBidCents;
    std::optional<std::int64_t> revision;
    bool superseded = false;
    std::optional<std::string> extractionStatus;
    std::optional<std::string> extractionError;
    std::optional<vondi::DateTime> dueDate;
    std::optional<std::int64_t> matchedAmountCents;
    std::optional<std::int64_t> varianceAmountCents;
    std::optional<std::string> purchaseOrderReference;

    // An invoice whose document the server is still reading, or whose
    // extraction needs a person.
    bool needsExtractionReview() const;

    // Integers from any number, truncated; outside the integers a
    // FormatException. A wrong type under any key read fails.
    static CommercialDocument fromJson(const vondi::Json& json);
};

struct CommercialRegisterSummary {
    std::int64_t openRequestCount = 0;
    std::int64_t bidCount = 0;
    std::int64_t customerQuotedCents = 0;
    std::int64_t invoiceToReviewCount = 0;

    static CommercialRegisterSummary fromJson(const vondi::Json& json);
};

struct CommercialRegister {
    std::vector<CommercialDocument> documents;
    CommercialRegisterSummary summary;

    // The whole reply, which must be an object.
    static CommercialRegister fromJson(const vondi::Json& json);
};

struct SupplierInvoiceDetail {
    std::string id;
    std::string invoiceNumber;
    std::optional<vondi::DateTime> issueDate;
    std::optional<vondi::DateTime> dueDate;
    std::optional<std::int64_t> subtotal;
    std::optional<std::int64_t> gstAmount;
    std::optional<std::int64_t> total;
    std::string extractionStatus;
    std::optional<double> extractionConfidence;
    std::optional<std::string> extractionError;
    std::optional<std::string> notes;
    std::optional<std::string> supplierId;
    std::optional<std::string> supplierName;
    // The first attachment's.
    std::optional<std::string> attachmentId;

    // The object under "invoice".
    static SupplierInvoiceDetail fromJson(const vondi::Json& json);
    // The whole reply: its "invoice", none counting as an empty object.
    static SupplierInvoiceDetail fromReply(const vondi::Json& reply);
};

}  // namespace quillory
