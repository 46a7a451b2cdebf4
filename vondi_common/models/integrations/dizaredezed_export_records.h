#pragma once

// What a Dizaredezed Connect export shows before it runs: the production
// items it will write, the opportunities to write them to, a photo import's
// outcome and the backend's refusal when the opportunity holds items already.
// Readers raise TypeError for a member of the wrong type and FormatException
// for a number beyond 64 bits.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct DizaredezedItemRow {
    std::string type;
    std::string name;
    std::string units;
    double quantity = 0;
    double unitCost = 0;
    double cost = 0;

    static DizaredezedItemRow fromJson(const Json& json);
};

struct DizaredezedExportPreview {
    std::vector<DizaredezedItemRow> rows;
    std::int64_t itemCount = 0;
    double totalCost = 0;
    std::optional<std::string> linkedOpportunityId;

    static DizaredezedExportPreview fromJson(const Json& json);
};

struct DizaredezedOpportunity {
    std::string id;
    std::string name;
    std::string description;
    std::string status;
    std::string opportunityType;
    std::string propertyName;
    std::string domain;

    bool isServiceJob() const { return domain == "Service"; }
    bool operator==(const DizaredezedOpportunity& other) const { return id == other.id; }

    static DizaredezedOpportunity fromJson(const Json& json);
};

// One page of a search; ask again with a larger offset for more.
struct DizaredezedOpportunityPage {
    std::vector<DizaredezedOpportunity> opportunities;

    static DizaredezedOpportunityPage fromJson(const Json& json);
};

struct DizaredezedPhotoImport {
    std::int64_t imported = 0;
    std::int64_t skipped = 0;

    static DizaredezedPhotoImport fromJson(const Json& json);
};

// The items the chosen opportunity holds already, when the backend said so.
struct DizaredezedExportRefusal {
    std::optional<std::int64_t> existingItemCount;

    // None for anything but an ApiError whose body is a JSON object naming
    // the items or the linked opportunity. Never throws.
    static std::optional<DizaredezedExportRefusal> fromError(const std::exception_ptr& error) noexcept;
};

}  // namespace vondi
