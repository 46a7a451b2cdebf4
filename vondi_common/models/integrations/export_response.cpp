#include "vondi_common/models/integrations/export_response.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

std::string shown(const std::optional<std::string>& value) { return value.value_or("null"); }

}  // namespace

void ExportResponse::readShared(const Json& json) {
    success = optionalBool(json, "success").value_or(false);
    message = textOrEmpty(json, "message");
    externalUrl = optionalText(json, "externalUrl");
    metadata = readObject(json, "metadata", [](const Json& object) { return object; }).value_or(Json::object());
}

std::string ExportResponse::textForm(const char* className, const char* idName,
                                     const std::optional<std::string>& id) const {
    std::string text = std::string(className) + "(success: " + (success ? "true" : "false") + ", message: " + message;
    if (idName) text += std::string(", ") + idName + ": " + shown(id);
    return text + ", externalUrl: " + shown(externalUrl) + ")";
}

std::string ExportResponse::toString() const { return textForm("ExportResponse", nullptr, std::nullopt); }

std::shared_ptr<FergusExportResponse> FergusExportResponse::fromJson(const Json& json) {
    requireObject(json, "FergusExportResponse");
    auto r = std::make_shared<FergusExportResponse>();
    r->readShared(json);
    r->fergusJobId = optionalText(json, "fergusJobId");
    r->fergusQuoteId = optionalText(json, "fergusQuoteId");
    return r;
}

std::string FergusExportResponse::toString() const {
    return textForm("FergusExportResponse", "fergusJobId", fergusJobId);
}

std::shared_ptr<XeroExportResponse> XeroExportResponse::fromJson(const Json& json) {
    requireObject(json, "XeroExportResponse");
    auto r = std::make_shared<XeroExportResponse>();
    r->readShared(json);
    r->xeroQuoteId = optionalText(json, "xeroQuoteId");
    r->quoteNumber = optionalText(json, "quoteNumber");
    return r;
}

std::string XeroExportResponse::toString() const { return textForm("XeroExportResponse", "xeroQuoteId", xeroQuoteId); }

std::shared_ptr<QuickBooksExportResponse> QuickBooksExportResponse::fromJson(const Json& json) {
    requireObject(json, "QuickBooksExportResponse");
    auto r = std::make_shared<QuickBooksExportResponse>();
    r->readShared(json);
    r->quickBooksInvoiceId = optionalText(json, "quickBooksInvoiceId");
    (void)optionalText(json, "invoiceNumber");
    return r;
}

std::string QuickBooksExportResponse::toString() const {
    return textForm("QuickBooksExportResponse", "quickBooksInvoiceId", quickBooksInvoiceId);
}

std::shared_ptr<MyobExportResponse> MyobExportResponse::fromJson(const Json& json) {
    requireObject(json, "MyobExportResponse");
    auto r = std::make_shared<MyobExportResponse>();
    r->readShared(json);
    r->myobInvoiceUid = optionalText(json, "myobInvoiceUid");
    (void)optionalText(json, "invoiceNumber");
    return r;
}

std::string MyobExportResponse::toString() const {
    return textForm("MyobExportResponse", "myobInvoiceUid", myobInvoiceUid);
}

std::shared_ptr<DizaredezedExportResponse> DizaredezedExportResponse::fromJson(const Json& json) {
    requireObject(json, "DizaredezedExportResponse");
    auto r = std::make_shared<DizaredezedExportResponse>();
    r->readShared(json);
    return r;
}

std::shared_ptr<PrimeEcoExportResponse> PrimeEcoExportResponse::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoExportResponse");
    auto r = std::make_shared<PrimeEcoExportResponse>();
    r->readShared(json);
    return r;
}

std::string DizaredezedExportResponse::toString() const {
    return textForm("DizaredezedExportResponse", nullptr, std::nullopt);
}

std::string PrimeEcoExportResponse::toString() const { return textForm("PrimeEcoExportResponse", nullptr, std::nullopt); }

ExportResponsePtr exportResponseFromJson(const std::string& integrationId, const Json& reply) {
    if (integrationId == "primeeco") return PrimeEcoExportResponse::fromJson(reply);
    if (integrationId == "dizaredezed") return DizaredezedExportResponse::fromJson(reply);
    if (integrationId == "xero") return XeroExportResponse::fromJson(reply);
    if (integrationId == "quickbooks") return QuickBooksExportResponse::fromJson(reply);
    if (integrationId == "myob") return MyobExportResponse::fromJson(reply);
    return FergusExportResponse::fromJson(reply);
}

}  // namespace vondi
