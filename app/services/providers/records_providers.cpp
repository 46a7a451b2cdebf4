#include "app/services/providers/records_providers.h"

#include "app/services/api/user_files_api.h"
#include "app/services/providers/signed_in_user.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace quillory {

namespace {

const vondi::DateTime& unknownCreation() {
    static const vondi::DateTime epoch = vondi::DateTime::local(1970);
    return epoch;
}

vondi::DateTime creationOf(const RecordItem& record) { return record.createdAt.value_or(unknownCreation()); }

void sortNewestFirst(std::vector<RecordItem>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const RecordItem& a, const RecordItem& b) { return creationOf(a) > creationOf(b); });
}

// Lower case for searching: Unicode where the text is valid UTF-8.
std::string lowerForSearch(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return vondi::lowerAscii(text);
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lowered);
    g_free(lowered);
    return out;
}

engine::Future<std::vector<RecordItem>> fetchRecords(engine::Ref ref, std::vector<std::string> path) {
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply = co_await client->get(vondi::apiUrl(path));
    co_return decodeRecordList(reply.json());
}

engine::Future<std::vector<RecordItem>> loadOwnRecords(engine::Ref ref) {
    if (!watchSignedInUserId(ref)) co_return std::vector<RecordItem>{};
    std::exception_ptr failure;
    std::string stack;
    try {
        co_return co_await fetchRecords(ref, {"user", "records"});
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    vondi::logError("[recordsList] ERROR: " + vondi::errorText(failure) + "\nstacktrace: " + stack);
    co_return std::vector<RecordItem>{};
}

engine::Future<std::vector<RecordItem>> loadTeamRecords(engine::Ref ref) {
    if (!watchSignedInUserId(ref)) co_return std::vector<RecordItem>{};
    co_return co_await fetchRecords(ref, {"user", "records", "team"});
}

engine::Future<std::vector<RecordItem>> loadFilteredRecords(engine::Ref ref, bool team) {
    auto source = ref.watch(team ? teamRecordsListProvider.future() : recordsListProvider.future());
    const auto from = ref.watch(recordsDateFromProvider);
    const auto to = ref.watch(recordsDateToProvider);
    const std::string search = ref.watch(recordsSearchQueryProvider);
    const auto field = ref.watch(recordsSortFieldProvider);
    const auto direction = ref.watch(recordsSortDirectionProvider);
    std::vector<RecordItem> records = co_await source;
    co_return filterAndSortRecords(std::move(records), from, to, search, field, direction);
}

engine::Future<PublicRecord> loadShareView(engine::Ref ref, std::string recordId) {
    if (!watchSignedInUserId(ref)) throw vondi::StateError("User is not authenticated");
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    co_return co_await PublicRecordsApi(std::move(client)).getAuthenticatedRecord(std::move(recordId));
}

engine::Future<PublicRecord> loadPublicRecord(engine::Ref ref, ShareToken token) {
    auto client = co_await ref.watch(vondi::httpClientProvider.future());
    co_return co_await PublicRecordsApi(std::move(client)).getRecord(std::move(token.value));
}

engine::Future<std::vector<RecordSummaryPrompt>> loadSummaryPrompts(engine::Ref ref) {
    auto client = co_await ref.watch(vondi::httpClientProvider.future());
    co_return co_await RecordSummaryPromptsApi(std::move(client)).listSummaryPrompts();
}

// Missing sizes and durations come after present ones, before any inversion.
int compareOptional(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // namespace

std::size_t ShareToken::hash() const { return std::hash<std::string>{}(value); }

std::vector<RecordItem> decodeRecordList(const vondi::Json& body) {
    vondi::requireObject(body);
    std::vector<RecordItem> records;
    for (auto& file : vondi::readObjectListSkipping(body, "records", &vondi::AssessmentFile::fromJson)) {
        if (!file || !file->file || file->file->key.empty()) continue;
        records.push_back(RecordItem::fromAssessmentFile(file));
    }
    sortNewestFirst(records);
    return records;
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

const engine::FutureProvider<std::vector<RecordItem>> recordsListProvider =
    engine::futureProvider("recordsListProvider", [](engine::Ref& ref) { return loadOwnRecords(ref); })
        .autoDispose();

// No automatic retry: a failed team list waits for the screen's refresh.
const engine::FutureProvider<std::vector<RecordItem>> teamRecordsListProvider =
    engine::futureProvider("teamRecordsListProvider", [](engine::Ref& ref) { return loadTeamRecords(ref); })
        .autoDispose();

const engine::FutureProviderFamily<std::vector<RecordItem>, bool> filteredRecordsListProvider =
    engine::futureProviderFamily<bool>("filteredRecordsListProvider",
                                       [](engine::Ref& ref, const bool& team) { return loadFilteredRecords(ref, team); })
        .autoDispose();

const engine::StateProvider<RecordsSortField> recordsSortFieldProvider =
    engine::stateProvider("recordsSortFieldProvider", [](engine::Ref&) { return RecordsSortField::date; });
const engine::StateProvider<vondi::SortDirection> recordsSortDirectionProvider =
    engine::stateProvider("recordsSortDirectionProvider", [](engine::Ref&) { return vondi::SortDirection::descending; });
const engine::StateProvider<std::string> recordsSearchQueryProvider =
    engine::stateProvider("recordsSearchQueryProvider", [](engine::Ref&) { return std::string(); });
const engine::StateProvider<std::optional<vondi::DateTime>> recordsDateFromProvider =
    engine::stateProvider("recordsDateFromProvider", [](engine::Ref&) { return std::optional<vondi::DateTime>(); });
const engine::StateProvider<std::optional<vondi::DateTime>> recordsDateToProvider =
    engine::stateProvider("recordsDateToProvider", [](engine::Ref&) { return std::optional<vondi::DateTime>(); });

const engine::FutureProviderFamily<std::string, std::string> recordAudioUrlProvider =
    engine::futureProviderFamily<std::string>("recordAudioUrlProvider",
                                              [](engine::Ref&, const std::string& key) {
                                                  return vondi::StorageClient::instance()->presignedGetUrl(
                                                      key, std::nullopt, engine::seconds(3600));
                                              })
        .autoDispose();

const engine::FutureProviderFamily<PublicRecord, std::string> recordShareViewProvider =
    engine::futureProviderFamily<std::string>("recordShareViewProvider",
                                              [](engine::Ref& ref, const std::string& recordId) {
                                                  return loadShareView(ref, recordId);
                                              })
        .autoDispose();

const engine::FutureProviderFamily<PublicRecord, ShareToken> publicRecordProvider =
    engine::futureProviderFamily<ShareToken>("publicRecordProvider",
                                             [](engine::Ref& ref, const ShareToken& token) {
                                                 return loadPublicRecord(ref, token);
                                             })
        .autoDispose();

const engine::FutureProvider<std::vector<RecordSummaryPrompt>> recordSummaryPromptsProvider =
    engine::futureProvider("recordSummaryPromptsProvider", [](engine::Ref& ref) { return loadSummaryPrompts(ref); })
        .autoDispose();

engine::Future<std::string> updateRecordName(engine::Ref ref, std::string fileId, std::string name) {
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    std::string stored = co_await UserFilesApi(std::move(client)).updateName(std::move(fileId), std::move(name));
    ref.invalidate(recordsListProvider);
    co_await ref.read(recordsListProvider.future());
    co_return stored;
}

engine::Future<std::map<std::int64_t, std::string>> updateRecordSpeakerLabels(
    engine::Ref ref, std::string recordId, std::map<std::int64_t, std::string> labels) {
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    auto stored =
        co_await RecordsSpeakerLabelsApi(std::move(client)).updateSpeakerLabels(std::move(recordId), std::move(labels));
    ref.invalidate(recordsListProvider);
    ref.invalidate(teamRecordsListProvider);
    co_return stored;
}

}  // namespace quillory
