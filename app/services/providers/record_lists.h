#pragma once

// The list replies of the record, claim, policy and property holders, read
// and shaped as they show them. Readers throw only the records' failure kinds.

#include "app/screens/records/record_item.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class RecordsSortField { name, date, size, duration };

// A records reply: the object's "records" (missing means none), only object
// entries, files without a stored key dropped, newest first. Throws on a body
// that is not an object or a record of the wrong shape.
std::vector<RecordItem> decodeRecordList(const vondi::Json& body);
// decodeRecordList of a reply's body text, each record read straight from the
// parser as its text goes by: the same records and failures as the parsed body.
std::vector<RecordItem> decodeRecordListText(std::string_view body);

// Filtered by the date bounds (whole local days) and the search text, then
// sorted; the records screen's view of a list.
std::vector<RecordItem> filterAndSortRecords(std::vector<RecordItem> records, std::optional<vondi::DateTime> from,
                                             std::optional<vondi::DateTime> to, const std::string& search,
                                             RecordsSortField field, vondi::SortDirection direction);

struct PaginationState {
    std::int64_t currentPage = 0;
    std::int64_t pageSize = 20;
    bool hasNextPage = false;
    // Events known so far: the pages before, this page, and one more when a next page exists.
    std::int64_t totalCount = 0;
};

struct PaginatedEventsResult {
    std::vector<vondi::EventPtr> events;
    PaginationState pagination;
    bool isLoading = false;

    PaginatedEventsResult copyWith(std::optional<std::vector<vondi::EventPtr>> events = std::nullopt,
                                   std::optional<bool> isLoading = std::nullopt) const;
};

// An events reply: the object's "events" (missing means none), only object entries.
std::vector<vondi::EventPtr> decodeEventList(const vondi::Json& body);
// Newest first; events without a creation time last.
void sortEventsNewestFirst(std::vector<vondi::EventPtr>& events);
// Page `page` (from 0) of a list: up to 20 events and whether more follow.
PaginatedEventsResult eventsPage(const std::vector<vondi::EventPtr>& all, std::int64_t page);

// A policies reply: the object's "policies" (missing means none), only object entries.
std::vector<vondi::PolicyPtr> decodePolicyList(const vondi::Json& body);

// The properties of a role list; roles without one are skipped.
std::vector<vondi::PropertyPtr> propertiesOfRoles(const std::vector<vondi::UserRolePtr>& roles);

}  // namespace quillory
