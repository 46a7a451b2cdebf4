#include "app/services/providers/record_lists.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_file_reading.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/tape_read.h"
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

const vondi::DateTime& creationOfRecord(const RecordItem& record) {
    return record.createdAt ? *record.createdAt : unknownCreation();
}

// Newest first, equal times in the order sent.
void sortNewestFirst(std::vector<RecordItem>& records) {
    const auto newer = [](const RecordItem& a, const RecordItem& b) {
        return creationOfRecord(a) > creationOfRecord(b);
    };
    // The service lists newest first already.
    if (!std::is_sorted(records.begin(), records.end(), newer)) std::stable_sort(records.begin(), records.end(), newer);
}

std::vector<RecordItem> recordsNewestFirst(const std::vector<vondi::AssessmentFilePtr>& files) {
    std::vector<RecordItem> records;
    records.reserve(files.size());
    for (const auto& file : files) records.push_back(RecordItem::fromAssessmentFile(file));
    sortNewestFirst(records);
    return records;
}

// The members of a file that a record shows, in the order the file's reader
// reads them; the file's reader's other members are absent from such a record.
constexpr auto kShownMembers = vondi::memberKeys({"id", "name", "summary", "file", "isChecked", "speakerCount",
                                                  "durationSec", "transcriptJson", "mindmap", "speakerLabels",
                                                  "status", "errorMessage", "createdAt", "updatedAt", "deletedAt"});

// A record's file read from only the members a record shows: the file itself
// is made from them when asked for, the same file its reader gives.
class ShownMembers final : public RecordFileSource {
public:
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> summary;
    std::optional<vondi::S3Object> file;
    std::optional<bool> isChecked;
    std::optional<std::int64_t> speakerCount;
    std::optional<double> durationSec;
    std::optional<std::string> transcriptJson;
    std::optional<std::string> mindmap;
    RecordSpeakerLabels::Labels speakerLabels;
    std::optional<vondi::ProcessingStatus> status;
    std::optional<std::string> errorMessage;
    std::optional<vondi::DateTime> createdAt;
    std::optional<vondi::DateTime> updatedAt;
    std::optional<vondi::DateTime> deletedAt;

private:
    vondi::AssessmentFilePtr make() const override {
        auto made = std::make_shared<vondi::AssessmentFile>(id);
        made->name = name;
        made->summary = summary;
        made->file = file;
        made->isChecked = isChecked;
        made->speakerCount = speakerCount;
        made->durationSec = durationSec;
        made->transcriptJson = transcriptJson;
        made->mindmap = mindmap;
        made->speakerLabels = speakerLabels;
        made->status = status;
        made->errorMessage = errorMessage;
        made->createdAt = createdAt;
        made->updatedAt = updatedAt;
        made->deletedAt = deletedAt;
        made->stampObjectScopes();
        return made;
    }
};

// Only the members a record shows, and none of the file's others.
bool showsOnlyRecordMembers(const vondi::JsonTapeValue& element) {
    bool only = true;
    element.forEachMember([&](std::string_view name, const vondi::JsonTapeValue&) {
        if (only && kShownMembers.find(name) == kShownMembers.size && vondi::isAssessmentFileMember(name)) {
            only = false;
        }
    });
    return only;
}

// A record straight from its element: the file's reader's steps for the
// members it has, in its order, so the same values and the same failures.
std::shared_ptr<ShownMembers> readShownMembers(const vondi::JsonTapeValue& json) {
    vondi::ReadDepthGuard guard;
    const auto in = vondi::recordMembers<kShownMembers>(json);
    auto m = std::make_shared<ShownMembers>();
    m->id = vondi::optionalText(in["id"]).value_or("");
    vondi::readText(m->name, in["name"]);
    vondi::readText(m->summary, in["summary"]);
    m->file = vondi::readObject(in["file"], vondi::readFromSource<vondi::S3Object>);
    m->isChecked = vondi::optionalBool(in["isChecked"]);
    m->speakerCount = vondi::optionalTruncatedInt(in["speakerCount"]);
    m->durationSec = vondi::optionalDouble(in["durationSec"]);
    vondi::readText(m->transcriptJson, in["transcriptJson"]);
    vondi::readText(m->mindmap, in["mindmap"]);
    if (vondi::presentOnTape(in["speakerLabels"]) && in["speakerLabels"].value.isString()) {
        m->speakerLabels = vondi::speakerLabelsFromText(in["speakerLabels"].value.text());
    }
    if (auto status = vondi::optionalText(in["status"])) m->status = vondi::ProcessingStatus::fromString(status);
    vondi::readText(m->errorMessage, in["errorMessage"]);
    m->createdAt = vondi::optionalDateTime(in["createdAt"]);
    m->updatedAt = vondi::optionalDateTime(in["updatedAt"]);
    m->deletedAt = vondi::optionalDateTime(in["deletedAt"]);
    if (m->file) m->file->assessmentFileId = m->id;
    return m;
}

RecordItem recordOf(std::shared_ptr<ShownMembers> m) {
    RecordItem item;
    item.assessmentFileId = m->id;
    item.storageKey = m->file->key;
    item.sizeBytes = m->file->size;
    item.id = RecordItem::idOfStorageKey(item.storageKey);
    item.transcriptJson = SharedText::within(m, m->transcriptJson);
    item.summary = SharedText::within(m, m->summary);
    item.mindmap = SharedText::within(m, m->mindmap);
    item.createdAt = m->createdAt;
    item.status = recordStatusOf(m->status);
    if (m->name && !m->name->empty() && *m->name != "Voice Recording") item.title = SharedText::within(m, m->name);
    item.speakerCount = m->speakerCount;
    item.durationSec = m->durationSec;
    item.errorMessage = SharedText::within(m, m->errorMessage);
    item.speakerLabels = RecordSpeakerLabels::within(m, m->speakerLabels);
    item.assessmentFile = RecordFile(std::shared_ptr<const RecordFileSource>(std::move(m)));
    return item;
}

// The records of the object entries that have a stored key, as the parser
// hands the entries over. An entry with no more than a record shows is read
// into the record alone; any other is read as a whole file first.
class RecordSink final : public vondi::JsonElementSink {
public:
    void element(const vondi::JsonTapeValue& element) override {
        if (!element.isObject()) return;
        if (!showsOnlyRecordMembers(element)) return add(vondi::AssessmentFile::fromTape(element));
        auto members = readShownMembers(element);
        if (members->file && !members->file->key.empty()) records.push_back(recordOf(std::move(members)));
    }
    void element(vondi::Json& element) override {
        if (element.is_object()) add(vondi::AssessmentFile::fromJson(element));
    }
    void restart() override { records.clear(); }

    std::vector<RecordItem> records;

private:
    void add(const vondi::AssessmentFilePtr& file) {
        if (hasStoredKey(file)) records.push_back(RecordItem::fromAssessmentFile(file));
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
    return recordsNewestFirst(files);
}

std::vector<RecordItem> decodeRecordListText(std::string_view body) {
    RecordSink sink;
    bool listRead = false;
    const vondi::Json reply = vondi::HttpResponse::parseJsonWithList(body, "records", sink, listRead);
    if (!listRead) return decodeRecordList(reply);
    sortNewestFirst(sink.records);
    return std::move(sink.records);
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
