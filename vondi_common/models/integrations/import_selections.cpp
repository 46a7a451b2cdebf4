#include "vondi_common/models/integrations/import_selections.h"

#include <utility>

namespace vondi {

namespace {

template <typename T>
Json jsonList(const std::vector<T>& values) {
    Json out = Json::array();
    for (const auto& value : values) {
        if constexpr (requires { value.toJson(); }) {
            out.push_back(value.toJson());
        } else {
            out.push_back(value);
        }
    }
    return out;
}

// {"all": true, "filter": …, key: [...] only when any are left out}.
template <typename F, typename T>
Json allMatchingJson(const F& filter, const std::vector<T>& excluded, const char* key) {
    Json out = Json::object();
    out["all"] = true;
    out["filter"] = filter.toJson();
    if (!excluded.empty()) out[key] = jsonList(excluded);
    return out;
}

}  // namespace

Json FergusImportJobChoice::toJson() const {
    Json out = Json::object();
    out["jobId"] = jobId;
    if (quoteId) out["quoteId"] = *quoteId;
    return out;
}

FergusImportSelection FergusImportSelection::explicitJobs(std::vector<FergusImportJobChoice> jobs) {
    FergusImportSelection s;
    s.jobs = std::move(jobs);
    return s;
}

FergusImportSelection FergusImportSelection::all(FergusImportFilter filter, std::vector<std::int64_t> excludeJobIds) {
    FergusImportSelection s;
    s.allMatching = std::move(filter);
    s.excludeJobIds = std::move(excludeJobIds);
    return s;
}

Json FergusImportSelection::toJson() const {
    if (allMatching) return allMatchingJson(*allMatching, excludeJobIds, "excludeJobIds");
    return Json::object({{"jobs", jsonList(jobs)}});
}

DizaredezedImportSelection DizaredezedImportSelection::explicitOpportunities(std::vector<std::string> opportunityIds) {
    DizaredezedImportSelection s;
    s.opportunityIds = std::move(opportunityIds);
    return s;
}

DizaredezedImportSelection DizaredezedImportSelection::all(DizaredezedImportFilter filter,
                                                           std::vector<std::string> exclude) {
    DizaredezedImportSelection s;
    s.allMatching = std::move(filter);
    s.excludeOpportunityIds = std::move(exclude);
    return s;
}

Json DizaredezedImportSelection::toJson() const {
    if (allMatching) return allMatchingJson(*allMatching, excludeOpportunityIds, "excludeOpportunityIds");
    return Json::object({{"opportunityIds", jsonList(opportunityIds)}});
}

Json PrimeEcoImportJobChoice::toJson() const {
    Json out = Json::object();
    out["jobId"] = jobId;
    if (!estimateIds.empty()) out["estimateIds"] = jsonList(estimateIds);
    return out;
}

PrimeEcoImportSelection PrimeEcoImportSelection::explicitJobs(std::vector<PrimeEcoImportJobChoice> jobs) {
    PrimeEcoImportSelection s;
    s.jobs = std::move(jobs);
    return s;
}

PrimeEcoImportSelection PrimeEcoImportSelection::all(PrimeEcoImportFilter filter,
                                                     std::vector<std::string> excludeJobIds) {
    PrimeEcoImportSelection s;
    s.allMatching = std::move(filter);
    s.excludeJobIds = std::move(excludeJobIds);
    return s;
}

Json PrimeEcoImportSelection::toJson() const {
    if (allMatching) return allMatchingJson(*allMatching, excludeJobIds, "excludeJobIds");
    return Json::object({{"jobs", jsonList(jobs)}});
}

}  // namespace vondi
