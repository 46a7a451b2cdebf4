#pragma once

// The site-visit client over the shared HTTP client (keeping offline copies),
// the offline copy cache of the signed-in user, and the lists of site visits.

#include "app/services/api/inspection_api.h"
#include "engine/state/state.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class InspectionRecordCache;

// The site-visit list's filter: equal when the assessment left out is equal.
struct InspectionListFilter {
    std::optional<std::string> notOn;

    using OwnsItsData = void;  // a family key
    bool operator==(const InspectionListFilter& other) const { return notOn == other.notOn; }
    std::size_t hash() const;
    std::string toString() const;
};

// The signed-in user's offline copies ("inspection_records/<user>" in the
// support folder); none while nobody is signed in.
extern const engine::Provider<std::shared_ptr<InspectionRecordCache>> inspectionRecordCacheProvider;
extern const engine::FutureProvider<std::shared_ptr<InspectionApi>> inspectionApiProvider;
extern const engine::FutureProviderFamily<std::vector<InspectionSummary>, std::string> assessmentInspectionsProvider;
extern const engine::FutureProviderFamily<std::vector<InspectionSummary>, InspectionListFilter> inspectionListProvider;
extern const engine::FutureProvider<std::vector<SavedSection>> savedSectionsProvider;

}  // namespace quillory
