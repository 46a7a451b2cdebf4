#pragma once

// The pages of outside items the import dialogs list: Fergus jobs with their
// quotes, Dizaredezed opportunities, PrimeEco jobs with their estimates.
// Readers raise TypeError for a member of the wrong type and FormatException
// for a number beyond 64 bits.

#include "vondi_common/models/integrations/dizaredezed_export_records.h"
#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct FergusImportQuote {
    std::int64_t id = 0;
    std::int64_t versionNumber = 0;
    std::string title;
    bool isAccepted = false;
    bool isDraft = false;
    // "total", else "totals"."total"; none when neither is there.
    std::optional<double> total;

    // "v<version> · <title>", "Quote" standing in for an empty title.
    std::string label() const;

    // The id must be an integer.
    static FergusImportQuote fromJson(const Json& json);
};

struct FergusImportJob {
    std::int64_t id = 0;
    std::string jobNo;
    std::string description;
    std::string status;
    std::string customerFullName;
    // The site address's non-empty parts, trimmed, joined with ", ".
    std::string siteAddress;
    bool onHold = false;
    bool archived = false;
    std::optional<FergusImportQuote> activeQuote;
    std::optional<std::string> importedAssessmentId;

    // The id must be an integer.
    static FergusImportJob fromJson(const Json& json);
};

struct FergusImportJobPage {
    std::vector<FergusImportJob> jobs;
    bool hasMore = false;
    // None when missing or empty.
    std::optional<std::string> nextCursor;
    std::int64_t matchingTotal = 0;
    bool matchingTotalExact = false;

    static FergusImportJobPage fromJson(const Json& json);
};

struct DizaredezedInboundStatus {
    std::string key;
    std::string label;
    std::string value;

    static DizaredezedInboundStatus fromJson(const Json& json);
};

struct DizaredezedImportOpportunity : DizaredezedOpportunity {
    std::string propertyAddress;
    std::optional<std::string> importedAssessmentId;

    static DizaredezedImportOpportunity fromJson(const Json& json);
};

struct DizaredezedImportOpportunityPage {
    std::vector<DizaredezedImportOpportunity> opportunities;
    bool hasMore = false;
    std::int64_t matchingTotal = 0;
    std::vector<DizaredezedInboundStatus> statusOptions;

    static DizaredezedImportOpportunityPage fromJson(const Json& json);
};

struct PrimeEcoImportJob : PrimeEcoJob {
    std::string statusName;
    std::optional<std::string> importedAssessmentId;

    static PrimeEcoImportJob fromJson(const Json& json);
};

struct PrimeEcoImportJobPage {
    std::vector<PrimeEcoImportJob> jobs;
    bool hasMore = false;
    std::int64_t matchingTotal = 0;
    std::vector<PrimeEcoLookupEntry> statusOptions;

    static PrimeEcoImportJobPage fromJson(const Json& json);
};

struct PrimeEcoImportEstimate {
    std::string id;
    std::string label;
    std::string estimateStatus;
    bool locked = false;
    double totalIncludingTax = 0;
    bool isDefault = false;
    std::optional<std::string> importedAssessmentId;

    static PrimeEcoImportEstimate fromJson(const Json& json);
};

// The "quotes" or "estimates" list of a reply, read element by element
// (empty when absent); TypeError for a reply that is no object.
std::vector<FergusImportQuote> fergusQuotesFromReply(const Json& reply);
std::vector<PrimeEcoImportEstimate> primeEcoEstimatesFromReply(const Json& reply);

}  // namespace vondi
