/*
 * Fetches assessments for the signed-in user and publishes them as a full list, a team list, a
 * total count and the controller's short recent, upcoming and report lists. The full list and the
 * count share one paging loop, while the controller sorts a single page into its lists. Creating
 * and updating reload those lists through fetchAssessments; deleting edits the lists already held.
 * Because the user scope can end during any request, the notifiers check that they are still
 * mounted, or that their build is still current, before they publish results.
 */
#include "app/services/providers/assessment_list_providers.h"

#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/signed_in_user.h"
#include "engine/async/clock.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_set>
#include <utility>

namespace quillory {

using vondi::ApiError;
using vondi::AssessmentPtr;
using vondi::AssessmentState;
using vondi::Json;
using vondi::UserPtr;

namespace {

// Serves both as the limit sent and as the length that marks a page as full, so the two cannot
// drift apart.
constexpr std::int64_t kAssessmentPageSize = 200;
// Caps the recent and upcoming lists separately; the reports are not cut to it.
constexpr int kControllerListLength = 20;
// Used only as a label in logs and error reports; the requests themselves go through the user
// model and AssessmentsApi.
constexpr const char* kAssessmentsEndpoint = "/go-api/assessments";

// Pages of 200 until a short page. A server that ignores "offset" repeats a
// full page for ever: a full page that brings no new id ends the paging too.
engine::Future<std::vector<AssessmentPtr>> fetchAllUserAssessments(UserPtr user) {
    std::vector<AssessmentPtr> all;
    std::unordered_set<std::string> seen;
    // With 450 assessments the offsets are 0, 200 and 400, and the last page of 50 ends the loop.
    // With exactly 400, the request at offset 400 brings an empty page, which is short and ends it
    // too.
    for (std::int64_t offset = 0;; offset += kAssessmentPageSize) {
        std::vector<AssessmentPtr> page = co_await user->getAssessments(kAssessmentPageSize, offset);
        bool broughtNew = false;
        for (const auto& assessment : page) {
            // insert reports true only for an id not met before; null entries never count as new.
            if (assessment && seen.insert(assessment->id).second) broughtNew = true;
        }
        const bool full = static_cast<std::int64_t>(page.size()) >= kAssessmentPageSize;
        // Tested before the page is appended, so a repeated page is left out. If offset is
        // ignored, the first 200 are kept, the second request brings the same 200 and the loop
        // stops with 200 entries.
        if (full && !broughtNew) {
            vondi::logWarning("Assessment paging stopped: the page at offset " + std::to_string(offset) +
                              " repeated assessments already listed");
            break;
        }
        all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        if (!full) break;
    }
    co_return all;
}

// Newest first by creation time; a missing time counts as now. Stable.
void sortAssessmentsNewestFirst(std::vector<AssessmentPtr>& assessments) {
    // Read once for the whole sort. A clock read in each comparison would give undated entries
    // changing times and break the consistent ordering that stable_sort requires.
    const vondi::DateTime now = vondi::DateTime::now();
    auto created = [&](const AssessmentPtr& a) {
        return a && a->createdAt ? a->createdAt->microsecondsSinceEpoch() : now.microsecondsSinceEpoch();
    };
    // Null entries also count as now, so they and undated ones come ahead of everything created in
    // the past and keep their order among themselves.
    std::stable_sort(assessments.begin(), assessments.end(),
                     [&](const AssessmentPtr& a, const AssessmentPtr& b) { return created(a) > created(b); });
}

// The changes as sent: a ProcessingStatus as its wire name, a "dateInspected"
// date-time as its UTC text.
Json assessmentUpdateBody(const vondi::AnyMap& changes) {
    // The special cases depend on both key and type: a date-time under another key, or a different
    // enum under "status", goes through the plain toJson conversion.
    Json body = Json::object();
    for (const auto& [key, value] : changes) {
        if (key == "dateInspected" && value.isDateTime()) {
            body[key] = *vondi::SkeletonModel::formatDateTime(value.asDateTime());
        } else if (key == "status" && value.isEnum() && value.asEnumValue().is<vondi::ProcessingStatus>()) {
            body[key] = std::string(value.asEnumValue().text());
        } else {
            body[key] = value.toJson();
        }
    }
    return body;
}

// Earliest inspection first; a missing date counts as now. Stable.
void sortEarliestInspectionFirst(std::vector<AssessmentPtr>& assessments) {
    // One shared time keeps the comparisons consistent. Undated entries land between past and
    // future inspections: yesterday, undated, tomorrow.
    const vondi::DateTime now = vondi::DateTime::now();
    auto inspected = [&](const AssessmentPtr& a) {
        return a && a->dateInspected ? a->dateInspected->microsecondsSinceEpoch() : now.microsecondsSinceEpoch();
    };
    std::stable_sort(assessments.begin(), assessments.end(),
                     [&](const AssessmentPtr& a, const AssessmentPtr& b) { return inspected(a) < inspected(b); });
}

// A null assessment or one without a status matches no list of statuses, so callers may
// dereference whatever passes.
bool assessmentHasStatus(const AssessmentPtr& assessment, std::initializer_list<vondi::ProcessingStatus> statuses) {
    if (!assessment || !assessment->status) return false;
    return std::find(statuses.begin(), statuses.end(), *assessment->status) != statuses.end();
}

std::vector<AssessmentPtr> firstAssessments(const std::vector<AssessmentPtr>& list, std::size_t count) {
    // The smaller of the two lengths keeps the end iterator inside the list: asking for 20 of 7
    // copies 7.
    return std::vector<AssessmentPtr>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}

std::string fetchMillisecondsText(engine::Duration duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Joins the field names with commas for the log and leaves their values out; anything but an
// object gives an empty text.
std::string assessmentDataKeys(const Json& object) {
    std::string out;
    if (!object.is_object()) return out;
    for (const auto& [key, value] : object.items()) {
        if (!out.empty()) out += ",";
        out += key;
    }
    return out;
}

// The full list fetches for itself and does not watch the controller, so a change made through the
// controller must invalidate it explicitly. Called after the server has accepted a creation or
// deletion.
void invalidateAfterListChange(const engine::Ref& ref) {
    ref.invalidate(allAssessmentsProvider);
    ref.invalidate(dashboardStatsProvider);
    ref.invalidate(damageTypeDistributionProvider);
}

}  // namespace

// --- every assessment ---

const engine::FutureProvider<std::vector<AssessmentPtr>> allAssessmentsProvider =
    engine::futureProvider("allAssessmentsProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<AssessmentPtr>> {
                               // Read, not watched: a sign-in change does not rerun this build
                               // through a dependency; the user scope declared below ends the list
                               // instead.
                               engine::Future<UserPtr> signedIn = ref.read(vondi::authControllerProvider.future());
                               std::exception_ptr failure;
                               try {
                                   UserPtr user = co_await signedIn;
                                   // The catch below takes this too, so a caller sees
                                   // ASSESSMENT_FETCH_ERROR with the NOT_AUTHENTICATED error as
                                   // its cause.
                                   if (!user) throw ApiError("User not logged in", "NOT_AUTHENTICATED");
                                   std::vector<AssessmentPtr> all = co_await fetchAllUserAssessments(user);
                                   sortAssessmentsNewestFirst(all);
                                   co_return all;
                               } catch (...) {
                                   failure = std::current_exception();
                               }
                               // The handler supplies the message text, while the original
                               // exception travels along as the cause.
                               auto converted = vondi::ApiErrorHandler::handleException(failure);
                               throw ApiError("Failed to fetch all assessments: " + converted->message(),
                                              "ASSESSMENT_FETCH_ERROR", failure);
                           })
        .autoDispose()
        .userScoped();

// --- the team's ---

engine::Future<std::vector<AssessmentPtr>> TeamAssessmentsNotifier::build() {
    // Holds the notifier alive across the awaits; without it, the mounted() checks after a
    // suspension could run on a destroyed object.
    auto self = shared_from_this();
    engine::Future<UserPtr> signedIn = ref().read(vondi::authControllerProvider.future());
    try {
        UserPtr user = co_await signedIn;
        // Without a user, or once unmounted, the result is an empty list and no request is sent.
        if (!user || !mounted()) co_return std::vector<AssessmentPtr>{};
        vondi::logInfo("🔍 Loading team assessments");
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        if (!mounted()) co_return std::vector<AssessmentPtr>{};
        std::vector<AssessmentPtr> team = co_await vondi::AssessmentsApi(client).getTeamAssessments();
        sortAssessmentsNewestFirst(team);
        vondi::logInfo("✅ Loaded " + std::to_string(team.size()) + " team assessments");
        co_return team;
    } catch (...) {
        // A failure is logged and ends as an empty list; the provider does not enter its error
        // state.
        vondi::logError("❌ Error loading team assessments: " + vondi::errorText(std::current_exception()) +
                        ", " + engine::detail::stackTextForCurrentException());
    }
    co_return std::vector<AssessmentPtr>{};
}

const engine::AsyncNotifierProvider<TeamAssessmentsNotifier> teamAssessmentsProvider =
    engine::asyncNotifierProvider<TeamAssessmentsNotifier>("teamAssessmentsProvider").autoDispose().userScoped();

// --- the count ---

engine::Future<std::int64_t> AssessmentTotalCount::build() {
    // Marks this particular run. It is checked after each await, so a run that is no longer
    // current stops before the next request or returns 0 in place of its count.
    const auto build = ref().currentBuild();
    auto self = shared_from_this();
    UserPtr user = co_await ref().read(vondi::authControllerProvider.future());
    if (!build.current() || !user) co_return 0;
    // The number comes from fetching every page and counting the entries, so 450 assessments take
    // three requests. A failed page passes on as an error, unlike in the team list.
    std::vector<AssessmentPtr> all = co_await fetchAllUserAssessments(user);
    if (!build.current()) co_return 0;
    co_return static_cast<std::int64_t>(all.size());
}

const engine::AsyncNotifierProvider<AssessmentTotalCount> assessmentTotalCountProvider =
    engine::asyncNotifierProvider<AssessmentTotalCount>("assessmentTotalCountProvider").userScoped();

// --- the controller ---

engine::Future<AssessmentState> AssessmentController::build() {
    vondi::logInfo("Initializing Assessment Controller", Json::object({{"provider", "AssessmentController"},
                                                                         {"action", "build"}}));
    const auto build = ref().currentBuild();
    auto self = shared_from_this();
    // An empty result means the notifier was unmounted during the fetch; a real failure is thrown
    // and becomes this build's error.
    std::optional<AssessmentState> fetched = co_await fetchAssessments();
    // Lists of the previous user are dropped.
    if (!fetched || !build.current()) co_return AssessmentState{};
    co_return std::move(*fetched);
}

// Gets one page and sorts it into the controller's lists without touching the state: build returns
// the result, while createGuarded and updateAssessment publish it themselves. It gives none if the
// notifier is unmounted on the way, and otherwise throws an ApiError that carries the original
// failure.
engine::Future<std::optional<AssessmentState>> AssessmentController::fetchAssessments() {
    auto self = shared_from_this();
    // Monotonic time, so a change of the system clock cannot distort the logged duration.
    const engine::Duration started = engine::Clock::current().monotonicNow();
    vondi::logInfo("Starting assessment data fetch", Json::object({{"provider", "AssessmentController"},
                                                                     {"operation", "fetchAssessments"}}));
    engine::Future<UserPtr> signedIn = ref().read(vondi::authControllerProvider.future());
    std::exception_ptr failure;
    try {
        UserPtr user = co_await signedIn;
        if (!mounted()) co_return std::nullopt;
        if (!user) {
            vondi::logError("Assessment fetch failed - user not authenticated");
            throw ApiError("User not logged in", "NOT_AUTHENTICATED");
        }
        vondi::logInfo("Fetching assessments for user",
                       Json::object({{"userId", user->id}, {"cognitoId", user->cognitoId.value_or("none")}}));
        // One call with the default arguments, not the paging loop, so everything below is drawn
        // from this page alone.
        std::vector<AssessmentPtr> page = co_await user->getAssessments();
        if (!mounted()) co_return std::nullopt;

        std::vector<AssessmentPtr> recent;
        std::vector<AssessmentPtr> upcoming;
        // Succeeded and in-progress assessments are recent and drafts are upcoming. Those with
        // another status, or with none, appear in neither list but still count in the logged
        // total.
        for (const auto& assessment : page) {
            if (assessmentHasStatus(assessment, {vondi::ProcessingStatus::succeeded, vondi::ProcessingStatus::inProgress})) {
                recent.push_back(assessment);
            } else if (assessmentHasStatus(assessment, {vondi::ProcessingStatus::draft})) {
                upcoming.push_back(assessment);
            }
        }
        sortAssessmentsNewestFirst(recent);
        sortEarliestInspectionFirst(upcoming);
        // Collected before the lists are cut: with 30 recent assessments of one report each, the
        // state holds 20 assessments but 30 reports. No null check is needed, as the status test
        // has already turned nulls away.
        std::vector<vondi::ReportPtr> reports;
        for (const auto& assessment : recent) reports.insert(reports.end(), assessment->reports.begin(), assessment->reports.end());

        const engine::Duration took = engine::Clock::current().monotonicNow() - started;
        vondi::logInfo("Assessment data fetch completed successfully",
                       Json::object({{"totalAssessments", std::to_string(page.size())},
                                     {"recentCount", std::to_string(recent.size())},
                                     {"upcomingCount", std::to_string(upcoming.size())},
                                     {"reportsCount", std::to_string(reports.size())},
                                     {"duration", fetchMillisecondsText(took)}}));
        vondi::LogUtils::logApiCall(kAssessmentsEndpoint, "POST", took, true);
        // Cutting after sorting is what makes these the newest 20 and the earliest 20 inspections.
        co_return AssessmentState(firstAssessments(recent, kControllerListLength), firstAssessments(upcoming, kControllerListLength),
                                  std::move(reports), false);
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the notifier is unmounted, a failure is dropped without being logged or reported, since
    // it belongs to a scope that has ended.
    if (!mounted()) co_return std::nullopt;
    const engine::Duration took = engine::Clock::current().monotonicNow() - started;
    auto& handler = vondi::CentralizedErrorHandler::instance();
    handler.handleApiError(kAssessmentsEndpoint, failure, {.duration = took});
    vondi::logError("Assessment data fetch failed", Json::object({{"error", vondi::errorText(failure)},
                                                                  {"duration", fetchMillisecondsText(took)}}));
    vondi::LogUtils::logApiCall(kAssessmentsEndpoint, "POST", took, false);
    handler.handleException(failure, "Assessment operation failed");
    throw ApiError("Failed to fetch assessments: " + vondi::errorText(failure), "ASSESSMENT_FETCH_ERROR",
                   failure);
}

// Shows loading, then runs createGuarded inside the central error handler. On success
// createGuarded has already settled the state; on failure the state from before is put back here
// and the error is thrown to the caller.
engine::Future<AssessmentPtr> AssessmentController::createAssessment(Json fields, vondi::PropertyPtr property) {
    auto self = shared_from_this();
    // Must be taken before setLoading, or the state to return to would itself be the loading one.
    const engine::AsyncValue<AssessmentState> previous = state();
    setLoading();
    const std::string propertyId = property ? property->id : "none";
    std::exception_ptr failure;
    try {
        // The lambda holds a raw this, which stays valid because self lives in this coroutine
        // until the handler's future has been awaited.
        AssessmentPtr created = co_await vondi::CentralizedErrorHandler::instance()
                                    .executeWithErrorHandlingAsync<AssessmentPtr>(
                                        [this, fields, property, previous]() {
                                            return createGuarded(fields, property, previous);
                                        },
                                        "createAssessment",
                                        Json::object({{"propertyId", propertyId}, {"operation", "createAssessment"}}));
        // A null result is treated as a failure, so the caller never receives a null assessment.
        if (!created) throw ApiError("Assessment creation failed", "ASSESSMENT_CREATION_ERROR");
        co_return created;
    } catch (...) {
        failure = std::current_exception();
    }
    // The lists from before come back; the caller hears of the failure.
    if (mounted()) setState(previous);
    // The rethrow happens even when the notifier is unmounted and no state was restored.
    std::rethrow_exception(failure);
}

// Sends the creation and then reloads the lists. Errors up to the server's answer pass to
// createAssessment, while a reload error is handled here. The previous state is passed in because
// state() is already loading by now.
engine::Future<AssessmentPtr> AssessmentController::createGuarded(Json fields, vondi::PropertyPtr property,
                                                                  engine::AsyncValue<AssessmentState> previous) {
    auto self = shared_from_this();
    UserPtr user = co_await ref().read(vondi::authControllerProvider.future());
    if (!user) throw ApiError("User not authenticated", "AUTH_ERROR");
    // Works on a copy; anything but an object is replaced by an empty one, so the property can
    // still be added by key.
    Json body = fields.is_object() ? fields : Json::object();
    const std::string propertyId = property ? property->id : "none";
    vondi::logInfo("Creating assessment with data",
                   Json::object({{"propertyId", propertyId}, {"assessmentDataKeys", assessmentDataKeys(body)}}));
    // Only the id is sent, and it replaces any "property" entry the caller put in the fields.
    if (property) body["property"] = Json::object({{"id", property->id}});
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    // The server answers with a user role, and the new assessment is taken from it; a role without
    // one counts as a failed creation.
    vondi::UserRolePtr role = co_await vondi::AssessmentsApi(client).create(std::move(body));
    if (!role || !role->assessment) {
        throw ApiError("Assessment creation failed - no assessment returned", "ASSESSMENT_CREATION_ERROR");
    }
    AssessmentPtr created = role->assessment;
    // The user scope ended meanwhile: this user's lists are gone.
    if (!mounted()) co_return created;
    // The server holds the assessment now: a failed reload must not report the
    // creation as failed, or a retry would create a second one.
    std::optional<AssessmentState> fresh;
    // Kept apart from the errors of the creation itself, so the two outcomes can be treated
    // differently below.
    std::exception_ptr reloadFailure;
    try {
        fresh = co_await fetchAssessments();
    } catch (...) {
        reloadFailure = std::current_exception();
    }
    if (!mounted()) co_return created;
    // The earlier lists return without the new assessment, which also ends the loading state.
    // Invalidating still lets the full list and the dashboard fetch it.
    if (reloadFailure) {
        vondi::logError("Failed to reload assessments after creating " + created->id + ": " +
                        vondi::errorText(reloadFailure));
        setState(previous);
        invalidateAfterListChange(ref());
        co_return created;
    }
    if (!fresh) co_return created;
    // Publishing the fresh lists also ends the loading state set by createAssessment.
    setData(std::move(*fresh));
    invalidateAfterListChange(ref());
    vondi::logInfo("Assessment created successfully",
                   Json::object({{"assessmentId", created->id}, {"propertyId", propertyId}}));
    co_return created;
}

// Sends the changes and reloads the lists. Unlike creation and deletion, a failure of either step
// is not thrown to the caller: it becomes the provider's error state, so callers must look there
// to learn of it.
engine::Future<void> AssessmentController::updateAssessment(AssessmentPtr assessment, vondi::AnyMap changes) {
    auto self = shared_from_this();
    setLoading();
    std::exception_ptr failure;
    std::optional<AssessmentState> fresh;
    try {
        // Thrown inside the try, so a null assessment ends as the provider's error, like a failed
        // request.
        if (!assessment) throw vondi::ArgumentError("No assessment to update");
        Json body = assessmentUpdateBody(changes);
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        co_await vondi::AssessmentsApi(client).update(assessment->id, std::move(body));
        if (!mounted()) co_return;
        // Shares the try with the update, so a failed reload is reported as a failed update even
        // though the server has accepted the changes.
        fresh = co_await fetchAssessments();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    if (failure) {
        vondi::CentralizedErrorHandler::instance().handleException(failure, "Assessment operation failed");
        setError(std::make_exception_ptr(ApiError("Failed to update assessment: " + vondi::errorText(failure),
                                                  "ASSESSMENT_UPDATE_ERROR", failure)));
        co_return;
    }
    if (fresh) setData(std::move(*fresh));
}

// Deletes on the server first and only then removes the assessment from the lists held. Loading is
// never set, so the lists stay visible meanwhile, and a failure leaves them as they were and is
// thrown to the caller.
engine::Future<void> AssessmentController::deleteAssessment(AssessmentPtr assessment) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        UserPtr user = currentSignedInUser(ref());
        if (!user) throw ApiError("User not logged in", "NOT_AUTHENTICATED");
        if (!assessment) throw vondi::ArgumentError("No assessment to delete");
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        co_await vondi::AssessmentsApi(client).del(assessment->id);
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this block the assessment cannot be null, because a null one was turned into a failure
    // above.
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::CentralizedErrorHandler::instance().handleException(failure, "Assessment operation failed");
        vondi::logError("Error deleting assessment: " + text);
        throw ApiError("Failed to delete assessment: " + text, "ASSESSMENT_DELETE_ERROR", failure);
    }
    if (!mounted()) co_return;
    // With no lists held there is nothing to edit, but the other providers are still invalidated
    // below.
    if (const AssessmentState* current = state().valueOrNull()) {
        const std::string& id = assessment->id;
        // Null entries are kept; only a matching id is removed. The lists are not refilled, so 20
        // recent assessments become 19 until the next fetch.
        auto other = [&](const AssessmentPtr& a) { return !a || a->id != id; };
        std::vector<AssessmentPtr> recent;
        std::vector<AssessmentPtr> upcoming;
        std::copy_if(current->recentAssessments.begin(), current->recentAssessments.end(), std::back_inserter(recent),
                     other);
        std::copy_if(current->upcomingAssessments.begin(), current->upcomingAssessments.end(),
                     std::back_inserter(upcoming), other);
        std::vector<vondi::ReportPtr> reports;
        // Reports go by the id of their assessment. A report without a link to one is kept, since
        // it cannot be matched.
        for (const auto& report : current->recentReports) {
            if (report && report->assessment && report->assessment->id == id) continue;
            reports.push_back(report);
        }
        setData(current->copyWith(std::move(recent), std::move(upcoming), std::move(reports)));
    }
    invalidateAfterListChange(ref());
}

// Without autoDispose the lists outlast their last watcher, and the user scope is what ends them.
const engine::AsyncNotifierProvider<AssessmentController> assessmentControllerProvider =
    engine::asyncNotifierProvider<AssessmentController>("assessmentControllerProvider").userScoped();

}  // namespace quillory
