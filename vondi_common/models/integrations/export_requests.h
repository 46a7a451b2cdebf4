#pragma once

// The body an export posts to one outside system: the choices the user made
// in that system's export panel. Building a body never fails.

#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/utils/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class ExportRequest {
public:
    explicit ExportRequest(std::string assessmentId) : assessmentId(std::move(assessmentId)) {}
    virtual ~ExportRequest() = default;

    virtual Json toJson() const = 0;

    // Goes into the request path and the log records.
    std::string assessmentId;
};

using ExportRequestPtr = std::shared_ptr<const ExportRequest>;

// Fergus, Dizaredezed and PrimeEco are asked to queue an export and may
// answer with a run that is followed to its end; the other systems answer at once.
bool exportIsQueued(std::string_view integrationId);

// Each id a text holding a Fergus integer id; one that is not an integer is sent as 0.
class FergusExportRequest : public ExportRequest {
public:
    using ExportRequest::ExportRequest;
    Json toJson() const override;

    std::optional<std::string> customerId;
    std::optional<std::string> siteId;
    std::optional<std::string> jobId;
};

class XeroExportRequest : public ExportRequest {
public:
    using ExportRequest::ExportRequest;
    Json toJson() const override;

    std::optional<std::string> contactId;
    std::optional<std::string> accountCode;
    std::optional<std::string> taxType;
};

// "location" or "damageType"; none for no grouping.
inline constexpr const char* kExportGroupByLocation = "location";
inline constexpr const char* kExportGroupByDamageType = "damageType";

class QuickBooksExportRequest : public ExportRequest {
public:
    using ExportRequest::ExportRequest;
    Json toJson() const override;

    std::optional<std::string> customerId;
    std::optional<std::string> itemId;
    std::optional<std::string> taxCodeRef;
    std::optional<std::string> groupBy;
};

class MyobExportRequest : public ExportRequest {
public:
    using ExportRequest::ExportRequest;
    Json toJson() const override;

    std::optional<std::string> customerUid;
    std::optional<std::string> accountUid;
    std::optional<std::string> taxCodeUid;
    std::optional<std::string> groupBy;
};

// Names an existing opportunity, or asks for a new one.
class DizaredezedExportRequest : public ExportRequest {
public:
    using ExportRequest::ExportRequest;
    // {"overrides": overrides()}, without the assessment id.
    Json toJson() const override;
    Json overrides() const;

    std::optional<std::string> opportunityId;
    bool createOpportunity = false;
    std::optional<std::string> opportunityName;
    bool allowExistingItems = false;
    bool replaceExistingItems = false;
};

// Names an existing job or gives a new one, and an estimate or asks for a new one.
class PrimeEcoExportRequest : public ExportRequest {
public:
    PrimeEcoExportRequest(std::string assessmentId, std::string estimateType)
        : ExportRequest(std::move(assessmentId)), estimateType(std::move(estimateType)) {}
    // {"overrides": overrides()}, without the assessment id.
    Json toJson() const override;
    Json overrides() const;

    // The Prime estimate type's name.
    std::string estimateType;
    std::optional<std::string> estimateId;
    bool createEstimate = false;
    std::optional<std::string> jobId;
    std::optional<PrimeEcoNewJob> newJob;
    // A trade group or unit as the preview names it → the chosen Prime entry's id.
    std::map<std::string, std::string> tradeAssignments;
    std::map<std::string, std::string> unitAssignments;
    bool rememberMappings = false;
};

}  // namespace vondi
