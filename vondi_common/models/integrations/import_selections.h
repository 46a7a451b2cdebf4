#pragma once

// What a start imports: the items picked one by one (with the quote or
// estimates chosen for each), or every item matching a filter but those left
// out. Each writes the start body's "selection".

#include "vondi_common/models/integrations/import_filters.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct FergusImportJobChoice {
    std::int64_t jobId = 0;
    // None: the job's own choice on the backend.
    std::optional<std::int64_t> quoteId;

    bool operator==(const FergusImportJobChoice&) const = default;
    Json toJson() const;
};

struct FergusImportSelection {
    std::vector<FergusImportJobChoice> jobs;
    // Set for an all-matching selection.
    std::optional<FergusImportFilter> allMatching;
    std::vector<std::int64_t> excludeJobIds;

    static FergusImportSelection explicitJobs(std::vector<FergusImportJobChoice> jobs);
    static FergusImportSelection all(FergusImportFilter filter, std::vector<std::int64_t> excludeJobIds = {});

    bool operator==(const FergusImportSelection&) const = default;
    Json toJson() const;
};

struct DizaredezedImportSelection {
    std::vector<std::string> opportunityIds;
    std::optional<DizaredezedImportFilter> allMatching;
    std::vector<std::string> excludeOpportunityIds;

    static DizaredezedImportSelection explicitOpportunities(std::vector<std::string> opportunityIds);
    static DizaredezedImportSelection all(DizaredezedImportFilter filter, std::vector<std::string> exclude = {});

    bool operator==(const DizaredezedImportSelection&) const = default;
    Json toJson() const;
};

struct PrimeEcoImportJobChoice {
    std::string jobId;
    std::vector<std::string> estimateIds;

    bool operator==(const PrimeEcoImportJobChoice&) const = default;
    Json toJson() const;
};

struct PrimeEcoImportSelection {
    std::vector<PrimeEcoImportJobChoice> jobs;
    std::optional<PrimeEcoImportFilter> allMatching;
    std::vector<std::string> excludeJobIds;

    static PrimeEcoImportSelection explicitJobs(std::vector<PrimeEcoImportJobChoice> jobs);
    static PrimeEcoImportSelection all(PrimeEcoImportFilter filter, std::vector<std::string> excludeJobIds = {});

    bool operator==(const PrimeEcoImportSelection&) const = default;
    Json toJson() const;
};

}  // namespace vondi
