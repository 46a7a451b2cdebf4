#include "app/services/providers/dashboard_figures.h"

#include "vondi_common/models/json_read.h"

#include <string_view>

namespace quillory {

using vondi::Json;

namespace {

std::int64_t wholeOrZero(const Json& json, std::string_view key) {
    return vondi::optionalTruncatedInt(json, key).value_or(0);
}

double hoursOrZero(const Json& json, std::string_view key) {
    return vondi::optionalDouble(json, key).value_or(0.0);
}

}  // namespace

DashboardStats DashboardStats::fromJson(const Json& json) {
    vondi::requireObject(json);
    DashboardStats stats;
    stats.assessmentsThisMonth = wholeOrZero(json, "assessmentsThisMonth");
    stats.assessmentsLastMonth = wholeOrZero(json, "assessmentsLastMonth");
    stats.lineItemsThisMonth = wholeOrZero(json, "lineItemsThisMonth");
    stats.lineItemsLastMonth = wholeOrZero(json, "lineItemsLastMonth");
    stats.filesImagesThisMonth = wholeOrZero(json, "filesImagesThisMonth");
    stats.filesImagesLastMonth = wholeOrZero(json, "filesImagesLastMonth");
    return stats;
}

DashboardWorkingHours DashboardWorkingHours::fromJson(const Json& json) {
    vondi::requireObject(json);
    DashboardWorkingHours hours;
    hours.workingHoursThisMonth = hoursOrZero(json, "workingHoursThisMonth");
    hours.workingHoursLastMonth = hoursOrZero(json, "workingHoursLastMonth");
    return hours;
}

}  // namespace quillory
