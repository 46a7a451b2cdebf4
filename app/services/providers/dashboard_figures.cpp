#include "app/services/providers/dashboard_figures.h"

#include "vondi_common/models/json_read.h"

#include <string_view>

namespace quillory {

using vondi::Json;

namespace {

std::int64_t statsWholeOrZero(const Json& json, std::string_view key) {
    return vondi::optionalTruncatedInt(json, key).value_or(0);
}

double workingHoursOrZero(const Json& json, std::string_view key) {
    return vondi::optionalDouble(json, key).value_or(0.0);
}

}  // namespace

DashboardStats DashboardStats::fromJson(const Json& json) {
    vondi::requireObject(json);
    DashboardStats stats;
    stats.assessmentsThisMonth = statsWholeOrZero(json, "assessmentsThisMonth");
    stats.assessmentsLastMonth = statsWholeOrZero(json, "assessmentsLastMonth");
    stats.lineItemsThisMonth = statsWholeOrZero(json, "lineItemsThisMonth");
    stats.lineItemsLastMonth = statsWholeOrZero(json, "lineItemsLastMonth");
    stats.filesImagesThisMonth = statsWholeOrZero(json, "filesImagesThisMonth");
    stats.filesImagesLastMonth = statsWholeOrZero(json, "filesImagesLastMonth");
    return stats;
}

DashboardWorkingHours DashboardWorkingHours::fromJson(const Json& json) {
    vondi::requireObject(json);
    DashboardWorkingHours hours;
    hours.workingHoursThisMonth = workingHoursOrZero(json, "workingHoursThisMonth");
    hours.workingHoursLastMonth = workingHoursOrZero(json, "workingHoursLastMonth");
    return hours;
}

}  // namespace quillory
