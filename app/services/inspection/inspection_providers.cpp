/*
 * Wires the site-visit services into a chain of providers: the signed-in user's id picks the
 * offline cache, the cache and the shared HTTP client make the API client, and the list providers
 * ask that client for their rows. Each link watches the one before it, so a change of user
 * rebuilds the cache and then what depends on it. The lists are auto-disposed; the cache and the
 * API client are not.
 */
#include "app/services/inspection/inspection_providers.h"

#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/inspection/inspection_support_folder.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <functional>

namespace quillory {

namespace {

// An empty id counts as signed out: inspectionRecordsFolder would turn it into an empty folder
// name, which leads to the parent holding the folders of all users. A missing auth value or a null
// user gives none too.
std::optional<std::string> cacheUserId(const engine::AsyncValue<vondi::UserPtr>& auth) {
    const vondi::UserPtr* user = auth.valueOrNull();
    if (!user || !*user || (*user)->id.empty()) return std::nullopt;
    return (*user)->id;
}

}  // namespace

// The absent filter gets a fixed hash. Should an id hash to the same number, operator== still
// tells the two apart.
std::size_t InspectionListFilter::hash() const { return notOn ? std::hash<std::string>{}(*notOn) : 0x5eed; }

std::string InspectionListFilter::toString() const { return "InspectionListFilter(notOn: " + notOn.value_or("null") + ")"; }

const engine::Provider<std::shared_ptr<InspectionRecordCache>> inspectionRecordCacheProvider =
    engine::provider("inspectionRecordCacheProvider", [](engine::Ref& ref) -> std::shared_ptr<InspectionRecordCache> {
        // One folder per user: a copy kept for one user is never shown to the next.
        const std::optional<std::string> userId = ref.watch(vondi::authControllerProvider.select(&cacheUserId));
        if (!userId) return nullptr;
        // The id is captured by value, and the folder is worked out only when the cache asks for
        // it, so making the cache does not create the folder.
        return std::make_shared<InspectionRecordCache>([id = *userId] { return inspectionRecordsFolder(id); });
    });

const engine::FutureProvider<std::shared_ptr<InspectionApi>> inspectionApiProvider =
    engine::futureProvider("inspectionApiProvider", [](engine::Ref& ref) -> engine::Future<std::shared_ptr<InspectionApi>> {
        // Both watches run before the coroutine starts. It takes their results as parameters,
        // which live in its own frame; captures would be gone with the temporary lambda after the
        // first suspension.
        auto cache = ref.watch(inspectionRecordCacheProvider);
        auto client = ref.watch(vondi::httpClientProvider.future());
        return [](engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client,
                  std::shared_ptr<InspectionRecordCache> cache) -> engine::Future<std::shared_ptr<InspectionApi>> {
            co_return std::make_shared<InspectionApi>(co_await client, std::move(cache));
        }(std::move(client), std::move(cache));
    });

const engine::FutureProviderFamily<std::vector<InspectionSummary>, std::string> assessmentInspectionsProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentInspectionsProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<std::vector<InspectionSummary>> {
            // assessmentId is copied into the by-value parameter, since the reference need not
            // outlast the first await.
            return [](engine::Future<std::shared_ptr<InspectionApi>> api,
                      std::string id) -> engine::Future<std::vector<InspectionSummary>> {
                co_return co_await (co_await api)->listForAssessment(std::move(id));
            }(ref.watch(inspectionApiProvider.future()), assessmentId);
        })
        .autoDispose();

const engine::FutureProviderFamily<std::vector<InspectionSummary>, InspectionListFilter> inspectionListProvider =
    engine::futureProviderFamily<InspectionListFilter>(
        "inspectionListProvider",
        [](engine::Ref& ref, const InspectionListFilter& filter) -> engine::Future<std::vector<InspectionSummary>> {
            return [](engine::Future<std::shared_ptr<InspectionApi>> api,
                      std::optional<std::string> notOn) -> engine::Future<std::vector<InspectionSummary>> {
                co_return co_await (co_await api)->list(std::move(notOn));
            }(ref.watch(inspectionApiProvider.future()), filter.notOn);
        })
        .autoDispose();

// Nothing selects among these rows, so this is one shared provider and not a family.
const engine::FutureProvider<std::vector<SavedSection>> savedSectionsProvider =
    engine::futureProvider("savedSectionsProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<SavedSection>> {
                               return [](engine::Future<std::shared_ptr<InspectionApi>> api)
                                          -> engine::Future<std::vector<SavedSection>> {
                                   co_return co_await (co_await api)->savedSections();
                               }(ref.watch(inspectionApiProvider.future()));
                           })
        .autoDispose();

}  // namespace quillory
