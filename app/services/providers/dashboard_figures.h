#pragma once

// The dashboard's figures as the server sends them.

#include "vondi_common/utils/json.h"

#include <cstdint>

namespace quillory {

struct DashboardStats {
    std::int64_t assessmentsThisMonth = 0;
    std::int64_t assessmentsLastMonth = 0;
    std::int64_t lineItemsThisMonth = 0;
    std::int64_t lineItemsLastMonth = 0;
    std::int64_t filesImagesThisMonth = 0;
    std::int64_t filesImagesLastMonth = 0;

    // Each key as any number truncated to a whole one; missing or null is 0.
    // A wrong type is a TypeError, a number beyond 64 bits a FormatException.
    static DashboardStats fromJson(const vondi::Json& json);
    static DashboardStats empty() { return {}; }
    bool operator==(const DashboardStats&) const = default;
};

struct DashboardWorkingHours {
    double workingHoursThisMonth = 0;
    double workingHoursLastMonth = 0;

    static DashboardWorkingHours fromJson(const vondi::Json& json);
    static DashboardWorkingHours empty() { return {}; }
    bool operator==(const DashboardWorkingHours&) const = default;
};

}  // namespace quillory
