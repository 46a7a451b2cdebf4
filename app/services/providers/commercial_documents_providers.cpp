#include "app/services/providers/commercial_documents_providers.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/providers/http_client_provider.h"

#include <utility>

namespace quillory {

using vondi::apiUrl;

const engine::FutureProviderFamily<CommercialRegister, std::string> assessmentCommercialRegisterProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentCommercialRegisterProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<CommercialRegister> {
            const std::string url = apiUrl({"assessments", key, "commercial-documents"});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "assessmentCommercialRegister"});
            co_return CommercialRegister::fromJson(replyObject(reply));
        })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<SupplierInvoiceDetail, std::pair<std::string, std::string>>
    assessmentSupplierInvoiceProvider = engine::futureProviderFamily<std::pair<std::string, std::string>>(
        "assessmentSupplierInvoiceProvider",
        [](engine::Ref& ref, const std::pair<std::string, std::string>& key) -> engine::Future<SupplierInvoiceDetail> {
            const std::string url = apiUrl({"assessments", key.first, "supplier-invoices", key.second});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "assessmentSupplierInvoice"});
            co_return SupplierInvoiceDetail::fromReply(replyJson(reply));
        })
        .autoDispose().userScoped();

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
    std::optional<std::string> id = vondi::readObject(
        decoded, "invoice", [](const Json& created) { return vondi::optionalText(created, "id").value_or(""); });
    co_return id.value_or("");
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
