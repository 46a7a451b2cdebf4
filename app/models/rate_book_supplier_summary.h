#pragma once

// How much of the rate book names a supplier, by supplier and by origin.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One supplier's share of the rate book.
struct SupplierRateCoverage {
    std::string supplierId;
    std::string supplierName;
    std::int64_t count = 0;
    bool contactExists = true;
    bool preferred = false;
    std::optional<std::int64_t> preferenceRank;
    std::vector<std::string> preferenceScope;
    std::optional<vondi::DateTime> lastObservedAt;

    // Each "preferenceScope" element is kept by its text form; "lastObservedAt"
    // that does not parse as a time is none.
    static SupplierRateCoverage fromJson(const vondi::Json& json);

    bool operator==(const SupplierRateCoverage&) const = default;
};

// One origin of rates with how many came from it.
struct RateSourceCount {
    std::string source;
    std::int64_t count = 0;

    static RateSourceCount fromJson(const vondi::Json& json);

    bool operator==(const RateSourceCount&) const = default;
};

struct RateBookSupplierSummary {
    std::int64_t total = 0;
    // Rates that name no supplier.
    std::int64_t unattributed = 0;
    std::vector<SupplierRateCoverage> suppliers;
    std::vector<RateSourceCount> sources;

    // Elements of "suppliers" and "sources" that are not objects are skipped.
    static RateBookSupplierSummary fromJson(const vondi::Json& json);

    bool operator==(const RateBookSupplierSummary&) const = default;
};

}  // namespace quillory
