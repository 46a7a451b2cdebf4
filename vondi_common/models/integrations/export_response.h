#pragma once

// What an export gives back: the outcome and the identifiers of the record it
// made in the outside system, one class per system.

#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {

class ExportResponse {
public:
    virtual ~ExportResponse() = default;

    bool success = false;
    std::string message;
    std::optional<std::string> externalUrl;
    // A JSON object; Prime carries "estimateId", Dizaredezed the opportunity
    // and the counts of production items.
    Json metadata = Json::object();

    // "<Class>(success: …, message: …, <its id>: …, externalUrl: …)"; a
    // missing value prints as "null".
    virtual std::string toString() const;

protected:
    // Reads the four shared members; TypeError for a wrong type.
    void readShared(const Json& json);
    std::string textForm(const char* className, const char* idName, const std::optional<std::string>& id) const;
};

using ExportResponsePtr = std::shared_ptr<const ExportResponse>;

// Also stands for every system without a class of its own.
class FergusExportResponse : public ExportResponse {
public:
    std::optional<std::string> fergusJobId;
    std::optional<std::string> fergusQuoteId;

    static std::shared_ptr<FergusExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

class XeroExportResponse : public ExportResponse {
public:
    std::optional<std::string> xeroQuoteId;
    std::optional<std::string> quoteNumber;

    static std::shared_ptr<XeroExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

class QuickBooksExportResponse : public ExportResponse {
public:
    std::optional<std::string> quickBooksInvoiceId;

    static std::shared_ptr<QuickBooksExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

class MyobExportResponse : public ExportResponse {
public:
    std::optional<std::string> myobInvoiceUid;

    static std::shared_ptr<MyobExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

class DizaredezedExportResponse : public ExportResponse {
public:
    static std::shared_ptr<DizaredezedExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

class PrimeEcoExportResponse : public ExportResponse {
public:
    static std::shared_ptr<PrimeEcoExportResponse> fromJson(const Json& json);
    std::string toString() const override;
};

// The class the integration id names, compared exactly; an id of no system
// of its own gives FergusExportResponse. TypeError for a reply that is no
// object or a member of the wrong type.
ExportResponsePtr exportResponseFromJson(const std::string& integrationId, const Json& reply);

}  // namespace vondi
