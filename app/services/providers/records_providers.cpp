#include "app/services/providers/records_providers.h"

#include "app/services/api/user_files_api.h"
#include "app/services/providers/signed_in_user.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"


#include <exception>
#include <utility>

namespace quillory {

namespace {

engine::Future<std::vector<RecordItem>> fetchRecords(engine::Ref ref, std::vector<std::string> path) {
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply = co_await client->get(vondi::apiUrl(path));
    co_return decodeRecordListText(reply.body);
}

engine::Future<std::vector<RecordItem>> loadOwnRecords(engine::Ref ref) {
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


}  // namespace

std::size_t ShareToken::hash() const { return std::hash<std::string>{}(value); }



const engine::FutureProvider<std::vector<RecordItem>> recordsListProvider =
    engine::futureProvider("recordsListProvider", [](engine::Ref& ref) { return loadOwnRecords(ref); })
        .autoDispose()
        .userScoped();

// noProviderRetry: a failed team list waits for the screen's refresh (the container retries nothing).
const engine::FutureProvider<std::vector<RecordItem>> teamRecordsListProvider =
    engine::futureProvider("teamRecordsListProvider", [](engine::Ref& ref) { return loadTeamRecords(ref); })
        .autoDispose()
        .userScoped();

const engine::FutureProviderFamily<std::vector<RecordItem>, bool> filteredRecordsListProvider =
    engine::futureProviderFamily<bool>("filteredRecordsListProvider",
                                       [](engine::Ref& ref, const bool& team) { return loadFilteredRecords(ref, team); })
        .autoDispose()
        .userScoped();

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
        .autoDispose().userScoped();

const engine::FutureProviderFamily<PublicRecord, std::string> recordShareViewProvider =
    engine::futureProviderFamily<std::string>("recordShareViewProvider",
                                              [](engine::Ref& ref, const std::string& recordId) {
                                                  return loadShareView(ref, recordId);
                                              })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<PublicRecord, ShareToken> publicRecordProvider =
    engine::futureProviderFamily<ShareToken>("publicRecordProvider",
                                             [](engine::Ref& ref, const ShareToken& token) {
                                                 return loadPublicRecord(ref, token);
                                             })
        .autoDispose();

const engine::FutureProvider<std::vector<RecordSummaryPrompt>> recordSummaryPromptsProvider =
    engine::futureProvider("recordSummaryPromptsProvider", [](engine::Ref& ref) { return loadSummaryPrompts(ref); })
        .autoDispose().userScoped();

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
