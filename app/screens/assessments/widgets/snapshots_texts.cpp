#include "app/screens/assessments/widgets/snapshots_texts.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/utils/date_patterns.h"

#include <algorithm>
#include <limits>

namespace quillory::snapshots {

int pageCount(std::int64_t total, int pageSize) {
    if (total <= 0) return 1;
    // The total is the server's: no overflow for a huge one.
    const std::int64_t pages = total / pageSize + (total % pageSize != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(pages, std::numeric_limits<int>::max()));
}

bool showsPaging(std::int64_t total, int pageSize) { return total > pageSize; }

std::string countText(std::int64_t total, int page, std::size_t rowsOnPage, bool loading, int pageSize) {
    if (loading) return "Loading...";
    if (!showsPaging(total, pageSize)) return std::to_string(total) + (total == 1 ? " snapshot" : " snapshots");
    const std::int64_t first = static_cast<std::int64_t>(page) * pageSize + 1;
    const std::int64_t last = first - 1 + static_cast<std::int64_t>(rowsOnPage);
    return std::to_string(first) + "\u2013" + std::to_string(last) + " of " + std::to_string(total) + " snapshots";
}

std::string pageText(int page, std::int64_t total, int pageSize) {
    return "Page " + std::to_string(page + 1) + " of " + std::to_string(pageCount(total, pageSize));
}

int pageAfterDelete(int page, std::size_t rowsOnPage) { return rowsOnPage <= 1 && page > 0 ? page - 1 : page; }

std::string displayName(const std::optional<std::string>& name) {
    return name && !name->empty() ? *name : "Snapshot";
}

std::string dateText(const std::optional<vondi::DateTime>& createdAt) {
    if (!createdAt) return "Unknown date";
    const vondi::DateTime local = createdAt->toLocal();
    const int hour = local.hour();
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    const int minute = local.minute();
    return std::string(vondi::englishMonthAbbreviation(local.month())) + " " + std::to_string(local.day()) + ", " +
           std::to_string(local.year()) + " " + std::to_string(shown) + ":" + (minute < 10 ? "0" : "") +
           std::to_string(minute) + (hour < 12 ? " AM" : " PM");
}

std::string deleteQuestion(const std::optional<std::string>& name) {
    const std::string subject = name && !name->empty() ? "\"" + *name + "\"" : "this snapshot";
    return "Delete " + subject +
           "? The assessment itself is not affected, but this snapshot can no longer be restored from.";
}

std::string route(const std::string& snapshotId, const std::optional<std::string>& category,
                  const std::optional<std::string>& fallbackCategory) {
    const auto& chosen = category ? category : fallbackCategory;
    const bool tender = vondi::AssessmentType::fromString(chosen) == vondi::AssessmentType::tenderAssessment;
    return std::string(tender ? "/assessments/tender/" : "/assessments/") + vondi::percentEncode(snapshotId);
}

}  // namespace quillory::snapshots
