#include "app/services/providers/commercial_documents_providers.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/providers/http_client_provider.h"

#include <utility>

namespace quillory {

using vondi::apiUrl;

namespace {

constexpr std::array<std::string_view, 4> kDocumentTypeWire = {"QUOTE_REQUEST", "CUSTOMER_QUOTE", "INVOICE",
                                                               "UNKNOWN"};
constexpr std::array<std::string_view, 5> kReviewedExtractions = {"QUEUED", "INDEXING", "EXTRACTING",
                                                                  "NEEDS_REVIEW", "FAILED"};

// A nested object: absent or null gives none, another kind a TypeError.
const Json* nestedObject(const Json& json, std::string_view key) {
    const Json* value = vondi::presentMember(json, key);
    if (value && !value->is_object()) vondi::throwWrongType(*value, "Map<String, dynamic>?", key);
    return value;
}

}  // namespace

std::string_view CommercialDocumentType::wireValue() const { return kDocumentTypeWire[v_]; }

CommercialDocumentType CommercialDocumentType::fromWire(std::string_view text) {
    for (std::size_t i = 0; i < kDocumentTypeWire.size(); ++i) {
        if (kDocumentTypeWire[i] == text) return static_cast<Value>(i);
    }
    return unknown;
}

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
    out.id = vondi::optionalText(json, "id").value_or("");
    out.documentType = CommercialDocumentType::fromWire(vondi::optionalText(json, "documentType").value_or("UNKNOWN"));
    out.reference = vondi::optionalText(json, "reference").value_or("");
    out.title = vondi::optionalText(json, "title").value_or("");
    out.status = vondi::optionalText(json, "status").value_or("");
    out.contactName = vondi::optionalText(json, "contactName").value_or("");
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
    vondi::optionalDateTime(json, "updatedAt");
    vondi::optionalDateTime(json, "issuedAt");
    checkTexts(json, {"kind", "invoiceType", "attachmentId"});
    checkNumbers(json, {"extractionConfidence"});
    return out;
}

CommercialRegisterSummary CommercialRegisterSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    CommercialRegisterSummary out;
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
    out.documents = vondi::readObjectList(json, "documents", CommercialDocument::fromJson);
    if (const Json* summary = nestedObject(json, "summary")) out.summary = CommercialRegisterSummary::fromJson(*summary);
    if (const Json* assessment = nestedObject(json, "assessment")) checkTexts(*assessment, {"id", "name"});
    return out;
}

SupplierInvoiceDetail SupplierInvoiceDetail::fromJson(const Json& json) {
    vondi::requireObject(json);
    SupplierInvoiceDetail out;
    out.id = vondi::optionalText(json, "id").value_or("");
    out.invoiceNumber = vondi::optionalText(json, "invoiceNumber").value_or("");
    out.issueDate = vondi::optionalDateTime(json, "issueDate");
    out.dueDate = vondi::optionalDateTime(json, "dueDate");
    out.subtotal = vondi::optionalTruncatedInt(json, "subtotal");
    out.gstAmount = vondi::optionalTruncatedInt(json, "gstAmount");
    out.total = vondi::optionalTruncatedInt(json, "total");
    out.extractionStatus = vondi::optionalText(json, "extractionStatus").value_or("");
    out.extractionConfidence = vondi::optionalDouble(json, "extractionConfidence");
    out.extractionError = vondi::optionalText(json, "extractionError");
    out.notes = vondi::optionalText(json, "notes");
    checkTexts(json, {"invoiceType", "status", "currency"});
    if (const Json* supplier = nestedObject(json, "supplier")) {
        out.supplierId = vondi::optionalText(*supplier, "id");
        out.supplierName = vondi::optionalText(*supplier, "name");
    }
    if (const Json* order = nestedObject(json, "purchaseOrder")) checkTexts(*order, {"reference"});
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

SupplierInvoiceDetail SupplierInvoiceDetail::fromReply(const Json& reply) {
    requireReplyObject(reply);
    const Json* invoice = nestedObject(reply, "invoice");
    return fromJson(invoice ? *invoice : Json::object());
}

const engine::FutureProviderFamily<CommercialRegister, std::string> assessmentCommercialRegisterProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentCommercialRegisterProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<CommercialRegister> {
            const std::string url = apiUrl({"assessments", key, "commercial-documents"});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "assessmentCommercialRegister"});
            co_return CommercialRegister::fromJson(replyObject(reply));
        })
        .autoDispose();

const engine::FutureProviderFamily<SupplierInvoiceDetail, std::pair<std::string, std::string>>
    assessmentSupplierInvoiceProvider = engine::futureProviderFamily<std::pair<std::string, std::string>>(
        "assessmentSupplierInvoiceProvider",
        [](engine::Ref& ref, const std::pair<std::string, std::string>& key) -> engine::Future<SupplierInvoiceDetail> {
            const std::string url = apiUrl({"assessments", key.first, "supplier-invoices", key.second});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "assessmentSupplierInvoice"});
            co_return SupplierInvoiceDetail::fromReply(replyJson(reply));
        })
        .autoDispose();

engine::Future<std::string> importSupplierInvoice(engine::Ref ref, SupplierInvoiceImport invoice) {
    const std::string url = apiUrl({"assessments", invoice.assessmentId, "supplier-invoices"});
    Json body = Json::object();
    body["fileId"] = invoice.fileId;
    if (invoice.supplierId && !invoice.supplierId->empty()) body["supplierId"] = *invoice.supplierId;
    if (!invoice.invoiceNumber.empty()) body["invoiceNumber"] = invoice.invoiceNumber;
    if (!invoice.notes.empty()) body["notes"] = invoice.notes;
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "importSupplierInvoice"});
    const Json decoded = replyObject(reply);
    ref.invalidate(assessmentCommercialRegisterProvider(invoice.assessmentId));
    const Json* created = nestedObject(decoded, "invoice");
    co_return created ? vondi::optionalText(*created, "id").value_or("") : std::string();
}

engine::Future<void> updateSupplierInvoice(engine::Ref ref, SupplierInvoiceUpdate update) {
    using vondi::SkeletonModel;
    const std::string url = apiUrl({"assessments", update.assessmentId, "supplier-invoices", update.invoiceId});
    Json body = Json::object();
    if (update.supplierId) body["supplierId"] = *update.supplierId;
    body["invoiceNumber"] = update.invoiceNumber;
    if (update.issueDate) body["issueDate"] = *SkeletonModel::formatDateTime(update.issueDate);
    if (update.dueDate) body["dueDate"] = *SkeletonModel::formatDateTime(update.dueDate);
    if (update.subtotalCents) body["subtotalCents"] = *update.subtotalCents;
    if (update.gstCents) body["gstAmountCents"] = *update.gstCents;
    if (update.totalCents) body["totalCents"] = *update.totalCents;
    body["notes"] = vondi::textOrNull(update.notes);
    if (update.acceptExtraction) body["acceptExtraction"] = *update.acceptExtraction;
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->put(url, {.body = std::move(body), .operationName = "updateSupplierInvoice"});
    ref.invalidate(assessmentSupplierInvoiceProvider({update.assessmentId, update.invoiceId}));
    ref.invalidate(assessmentCommercialRegisterProvider(update.assessmentId));
}

engine::Future<void> recaptureSupplierInvoice(engine::Ref ref, SupplierInvoiceKey invoice) {
    // The project-management invoice resource, by the invoice id alone.
    const std::string url = apiUrl({"pm", "invoices", invoice.invoiceId, "recapture-ocr"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->post(url, {.body = Json::object(), .operationName = "recaptureSupplierInvoice"});
    ref.invalidate(assessmentSupplierInvoiceProvider({invoice.assessmentId, invoice.invoiceId}));
    ref.invalidate(assessmentCommercialRegisterProvider(invoice.assessmentId));
}

}  // namespace quillory
