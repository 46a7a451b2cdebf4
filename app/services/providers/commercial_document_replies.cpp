/*
 * Turns JSON replies about quotes, invoices and their register into typed records. Each fromJson
 * first requires an object, then reads member by member; what is absent becomes an empty text,
 * none or 0, depending on the field, while a nested value of the wrong kind throws. Members that
 * no record keeps are still checked, so a malformed reply fails here rather than later. The
 * register builds on the document and summary readers, and the invoice detail can also be read
 * from its enclosing reply.
 */
#include "app/services/providers/commercial_document_replies.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/models/json_read.h"

#include <array>

namespace quillory {

namespace {

// The order must match the enumerators of CommercialDocumentType::Value, because both conversions
// below use the position as the value.
constexpr std::array<std::string_view, 4> kDocumentTypeWire = {"QUOTE_REQUEST", "CUSTOMER_QUOTE", "INVOICE",
                                                               "UNKNOWN"};
// Unfinished extractions are listed along with failed ones: an invoice still waiting in the queue
// counts as needing review.
constexpr std::array<std::string_view, 5> kReviewedExtractions = {"QUEUED", "INDEXING", "EXTRACTING",
                                                                  "NEEDS_REVIEW", "FAILED"};

// A nested object: absent or null gives none, another kind a TypeError.
const Json* commercialNestedObject(const Json& json, std::string_view key) {
    const Json* value = vondi::presentMember(json, key);
    if (value && !value->is_object()) vondi::throwWrongType(*value, "Map<String, dynamic>?", key);
    return value;
}

}  // namespace

// Indexes without a bounds check, so a new enumerator needs its text in the table as well.
std::string_view CommercialDocumentType::wireValue() const { return kDocumentTypeWire[v_]; }

// The match is exact: "INVOICE" is found at position 2 and becomes the enumerator with value 2,
// while "invoice" or a type added later by the backend becomes unknown instead of failing.
CommercialDocumentType CommercialDocumentType::fromWire(std::string_view text) {
    for (std::size_t i = 0; i < kDocumentTypeWire.size(); ++i) {
        if (kDocumentTypeWire[i] == text) return static_cast<Value>(i);
    }
    return unknown;
}

// Only invoices can need it: a quote request with the status "FAILED" answers false, and so does
// an invoice without a status or with one outside the list.
bool CommercialDocument::needsExtractionReview() const {
    if (documentType != CommercialDocumentType::invoice || !extractionStatus) return false;
    for (std::string_view status : kReviewedExtractions) {
        if (*extractionStatus == status) return true;
    }
    return false;
}

CommercialDocument CommercialDocument::fromJson(const Json& json) {
    vondi::requireObject(json);
    CommercialDocument out;
    out.id = textOrEmpty(json, "id");
    // An absent type is read as "UNKNOWN" and so takes the same path as a text that is not in the
    // table.
    out.documentType = CommercialDocumentType::fromWire(vondi::optionalText(json, "documentType").value_or("UNKNOWN"));
    out.reference = textOrEmpty(json, "reference");
    out.title = textOrEmpty(json, "title");
    out.status = textOrEmpty(json, "status");
    out.contactName = textOrEmpty(json, "contactName");
    // Stays without a value when absent, so an unknown total can be told from a total of 0 cents;
    // the other amounts and counts of a document do the same.
    out.totalCents = vondi::optionalTruncatedInt(json, "totalCents");
    out.createdAt = vondi::optionalDateTime(json, "createdAt");
    out.invitedCount = vondi::optionalTruncatedInt(json, "invitedCount");
    out.bidCount = vondi::optionalTruncatedInt(json, "bidCount");
    out.lowestBidCents = vondi::optionalTruncatedInt(json, "lowestBidCents");
    out.revision = vondi::optionalTruncatedInt(json, "revision");
    out.superseded = vondi::optionalBool(json, "superseded").value_or(false);
    out.extractionStatus = vondi::optionalText(json, "extractionStatus");
    out.extractionError = vondi::optionalText(json, "extractionError");
    out.dueDate = vondi::optionalDateTime(json, "dueDate");
    out.matchedAmountCents = vondi::optionalTruncatedInt(json, "matchedAmountCents");
    out.varianceAmountCents = vondi::optionalTruncatedInt(json, "varianceAmountCents");
    out.purchaseOrderReference = vondi::optionalText(json, "purchaseOrderReference");
    // The results are dropped on purpose: these two dates are read only for the checks that
    // reading brings, like the texts and numbers that follow.
    vondi::optionalDateTime(json, "updatedAt");
    vondi::optionalDateTime(json, "issuedAt");
    checkTexts(json, {"kind", "invoiceType", "attachmentId"});
    checkNumbers(json, {"extractionConfidence"});
    return out;
}

CommercialRegisterSummary CommercialRegisterSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    CommercialRegisterSummary out;
    // Unlike in a document, an absent figure is 0 here, so a summary always has numbers to show.
    out.openRequestCount = vondi::optionalTruncatedInt(json, "openRequestCount").value_or(0);
    out.bidCount = vondi::optionalTruncatedInt(json, "bidCount").value_or(0);
    out.customerQuotedCents = vondi::optionalTruncatedInt(json, "customerQuotedCents").value_or(0);
    out.invoiceToReviewCount = vondi::optionalTruncatedInt(json, "invoiceToReviewCount").value_or(0);
    checkNumbers(json, {"supplierInvoiceCents"});
    return out;
}

CommercialRegister CommercialRegister::fromJson(const Json& json) {
    vondi::requireObject(json);
    CommercialRegister out;
    // One document that cannot be read fails the whole register, as nothing here catches its
    // exception.
    out.documents = vondi::readObjectList(json, "documents", CommercialDocument::fromJson);
    // Without a summary the member keeps its default; it is not added up from the documents.
    if (const Json* summary = commercialNestedObject(json, "summary")) out.summary = CommercialRegisterSummary::fromJson(*summary);
    if (const Json* assessment = commercialNestedObject(json, "assessment")) checkTexts(*assessment, {"id", "name"});
    return out;
}

SupplierInvoiceDetail SupplierInvoiceDetail::fromJson(const Json& json) {
    vondi::requireObject(json);
    SupplierInvoiceDetail out;
    out.id = textOrEmpty(json, "id");
    out.invoiceNumber = textOrEmpty(json, "invoiceNumber");
    out.issueDate = vondi::optionalDateTime(json, "issueDate");
    out.dueDate = vondi::optionalDateTime(json, "dueDate");
    out.subtotal = vondi::optionalTruncatedInt(json, "subtotal");
    out.gstAmount = vondi::optionalTruncatedInt(json, "gstAmount");
    out.total = vondi::optionalTruncatedInt(json, "total");
    // Empty when absent, whereas CommercialDocument keeps no value for the same key.
    out.extractionStatus = textOrEmpty(json, "extractionStatus");
    out.extractionConfidence = vondi::optionalDouble(json, "extractionConfidence");
    out.extractionError = vondi::optionalText(json, "extractionError");
    out.notes = vondi::optionalText(json, "notes");
    checkTexts(json, {"invoiceType", "status", "currency"});
    // An invoice without a supplier is accepted; id and name then keep their defaults.
    if (const Json* supplier = commercialNestedObject(json, "supplier")) {
        out.supplierId = vondi::optionalText(*supplier, "id");
        out.supplierName = vondi::optionalText(*supplier, "name");
    }
    if (const Json* order = commercialNestedObject(json, "purchaseOrder")) checkTexts(*order, {"reference"});
    // Only the first attachment counts: of two, the second is neither kept nor checked. An absent
    // or empty list leaves attachmentId unset, but a first entry that is not an object fails the
    // whole detail.
    if (const Json* attachments = vondi::presentMember(json, "attachments")) {
        if (!attachments->is_array()) vondi::throwWrongType(*attachments, "List<dynamic>?", "attachments");
        if (!attachments->empty()) {
            const Json& first = (*attachments)[std::size_t{0}];
            if (!first.is_object()) vondi::throwWrongType(first, "Map<String, dynamic>", "attachments");
            out.attachmentId = vondi::optionalText(first, "id");
            checkTexts(first, {"name"});
        }
    }
    return out;
}

// Unwraps the "invoice" member. If it is absent or null, an empty object is read in its place,
// which gives a detail with empty texts and no amounts; callers can tell it by the empty id.
SupplierInvoiceDetail SupplierInvoiceDetail::fromReply(const Json& reply) {
    requireReplyObject(reply);
    const Json* invoice = commercialNestedObject(reply, "invoice");
    return fromJson(invoice ? *invoice : Json::object());
}

}  // namespace quillory
