#include "app/services/providers/record_lists.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillory {

namespace {

constexpr std::int64_t kEventsPageSize = 20;

const vondi::DateTime& unknownCreation() {
    static const vondi::DateTime epoch = vondi::DateTime::local(1970);
    return epoch;
}

vondi::DateTime creationOf(const RecordItem& record) { return record.createdAt.value_or(unknownCreation()); }

bool hasStoredKey(const vondi::AssessmentFilePtr& file) { return file && file->file && !file->file->key.empty(); }

// The records of the files, newest first. The files are ordered as pointers
// before any record is made: a record is large to move.
std::vector<RecordItem> recordsNewestFirst(std::vector<vondi::AssessmentFilePtr> files) {
    const auto creation = [](const vondi::AssessmentFilePtr& file) -> const vondi::DateTime& {
        return file->createdAt ? *file->createdAt : unknownCreation();
    };
    const auto newer = [&](const vondi::AssessmentFilePtr& a, const vondi::AssessmentFilePtr& b) {
        return creation(a) > creation(b);
    };
    // The service lists newest first already.
    if (!std::is_sorted(files.begin(), files.end(), newer)) std::stable_sort(files.begin(), files.end(), newer);
    std::vector<RecordItem> records;
    records.reserve(files.size());
    for (const auto& file : files) records.push_back(RecordItem::fromAssessmentFile(file));
    return records;
}

// The files of the object entries that have a stored key, as the parser hands the entries over.
class RecordFileSink final : public vondi::JsonElementSink {
public:
    void element(const vondi::JsonTapeValue& element) override {
        if (element.isObject()) add(vondi::AssessmentFile::fromTape(element));
    }
    void element(vondi::Json& element) override {
        if (element.is_object()) add(vondi::AssessmentFile::fromJson(element));
    }
    void restart() override { files.clear(); }

    std::vector<vondi::AssessmentFilePtr> files;

private:
    void add(vondi::AssessmentFilePtr file) {
        if (hasStoredKey(file)) files.push_back(std::move(file));
    }
};

// Lower case for searching: Unicode where the text is valid UTF-8.
std::string lowerForSearch(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return vondi::lowerAscii(text);
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lowered);
    g_free(lowered);
    return out;
}

// Missing sizes and durations come after present ones, before any inversion.
int compareOptional(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // namespace

void sortEventsNewestFirst(std::vector<vondi::EventPtr>& events) {
    std::stable_sort(events.begin(), events.end(), [](const vondi::EventPtr& a, const vondi::EventPtr& b) {
        return a->createdAt.value_or(unknownCreation()) > b->createdAt.value_or(unknownCreation());
    });
}

std::vector<RecordItem> decodeRecordList(const vondi::Json& body) {
    vondi::requireObject(body);
    std::vector<vondi::AssessmentFilePtr> files =
        vondi::readObjectListSkipping(body, "records", &vondi::AssessmentFile::fromJson);
    std::erase_if(files, [](const vondi::AssessmentFilePtr& file) { return !hasStoredKey(file); });
    return recordsNewestFirst(std::move(files));
}

std::vector<RecordItem> decodeRecordListText(std::string_view body) {
    RecordFileSink sink;
    bool listRead = false;
    const vondi::Json reply = vondi::HttpResponse::parseJsonWithList(body, "records", sink, listRead);
    if (!listRead) return decodeRecordList(reply);
    return recordsNewestFirst(std::move(sink.files));
}

std::vector<RecordItem> filterAndSortRecords(std::vector<RecordItem> records, std::optional<vondi::DateTime> from,
                                             std::optional<vondi::DateTime> to, const std::string& search,
                                             RecordsSortField field, vondi::SortDirection direction) {
    if (from || to) {
        std::optional<vondi::DateTime> lower;
        std::optional<vondi::DateTime> upper;
        if (from) {
            const auto day = from->toLocal().calendarDay();
            lower = vondi::DateTime::local(day.year, day.month, day.day);
        }
        if (to) {
            const auto day = to->toLocal().calendarDay();
            upper = vondi::DateTime::local(day.year, day.month, day.day, 23, 59, 59, 999);
        }
        std::erase_if(records, [&](const RecordItem& record) {
            if (!record.createdAt) return true;
            if (lower && record.createdAt->isBefore(*lower)) return true;
            return upper && record.createdAt->isAfter(*upper);
        });
    }
    const std::string query = lowerForSearch(vondi::trimWhitespace(search));
    if (!query.empty()) {
        std::erase_if(records, [&](const RecordItem& record) {
            if (lowerForSearch(record.displayTitle()).find(query) != std::string::npos) return false;
            if (record.summary && lowerForSearch(*record.summary).find(query) != std::string::npos) return false;
            return !(record.transcriptJson && lowerForSearch(*record.transcriptJson).find(query) != std::string::npos);
        });
    }
    std::function<int(const RecordItem&, const RecordItem&)> compare;
    switch (field) {
        case RecordsSortField::name:
            compare = [](const RecordItem& a, const RecordItem& b) {
                return lowerForSearch(a.displayTitle()).compare(lowerForSearch(b.displayTitle()));
            };
            break;
        case RecordsSortField::date:
            compare = [](const RecordItem& a, const RecordItem& b) {
                const auto ordering = creationOf(a) <=> creationOf(b);
                return ordering < 0 ? -1 : (ordering > 0 ? 1 : 0);
            };
            break;
        case RecordsSortField::size:
            compare = [](const RecordItem& a, const RecordItem& b) {
                auto size = [](const RecordItem& r) -> std::optional<double> {
                    if (!r.sizeBytes) return std::nullopt;
                    return static_cast<double>(*r.sizeBytes);
                };
                return compareOptional(size(a), size(b));
            };
            break;
        case RecordsSortField::duration:
            compare = [](const RecordItem& a, const RecordItem& b) {
                return compareOptional(a.durationSec, b.durationSec);
            };
            break;
    }
    const int sign = direction == vondi::SortDirection::descending ? -1 : 1;
    std::stable_sort(records.begin(), records.end(),
                     [&](const RecordItem& a, const RecordItem& b) { return sign * compare(a, b) < 0; });
    return records;
}

std::vector<vondi::EventPtr> decodeEventList(const vondi::Json& body) {
    vondi::requireObject(body);
    return vondi::readObjectListSkipping(body, "events", &vondi::Event::fromJson);
}

PaginatedEventsResult eventsPage(const std::vector<vondi::EventPtr>& all, std::int64_t page) {
    const auto total = static_cast<std::int64_t>(all.size());
    const std::int64_t start = std::clamp<std::int64_t>(page * kEventsPageSize, 0, total);
    const std::int64_t end = std::min(total, start + kEventsPageSize + 1);
    PaginatedEventsResult result;
    result.events.assign(all.begin() + start, all.begin() + end);
    result.pagination.hasNextPage = static_cast<std::int64_t>(result.events.size()) > kEventsPageSize;
    if (result.pagination.hasNextPage) result.events.pop_back();
    result.pagination.currentPage = page;
    result.pagination.pageSize = kEventsPageSize;
    result.pagination.totalCount = page * kEventsPageSize + static_cast<std::int64_t>(result.events.size()) +
                                   (result.pagination.hasNextPage ? 1 : 0);
    return result;
}

std::vector<vondi::PolicyPtr> decodePolicyList(const vondi::Json& body) {
    vondi::requireObject(body);
    return vondi::readObjectListSkipping(body, "policies", &vondi::Policy::fromJson);
}

std::vector<vondi::PropertyPtr> propertiesOfRoles(const std::vector<vondi::UserRolePtr>& roles) {
    std::vector<vondi::PropertyPtr> properties;
    for (const auto& role : roles) {
        if (role && role->property) properties.push_back(role->property);
    }
    return properties;
}

PaginatedEventsResult PaginatedEventsResult::copyWith(std::optional<std::vector<vondi::EventPtr>> events,
                                                      std::optional<bool> isLoading) const {
    PaginatedEventsResult copy = *this;
    if (events) copy.events = std::move(*events);
    if (isLoading) copy.isLoading = *isLoading;
    return copy;
}

}  // namespace quillory
