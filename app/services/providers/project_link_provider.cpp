/*
 * Reads, creates and re-dates the project that belongs to an assessment, treating some 409 replies
 * as success. Creation that meets an existing link fetches that project, and a baseline update
 * that meets a conflict compares the dates already stored with those requested. If neither check
 * settles the matter, the original error is rethrown unchanged. The providers at the end share one
 * gateway and cache the linked project per assessment.
 */
#include "app/services/providers/project_link_provider.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/calendar_date.h"

#include <exception>
#include <utility>
#include <variant>

namespace quillory {

using vondi::Json;
using vondi::LinkedProjectSummary;

namespace {

// Takes the Ref by value so that the coroutine holds its own copy while it waits for the client.
engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> linkHttpClient(engine::Ref ref) {
    auto pending = ref.read(vondi::httpClientProvider.future());
    co_return co_await pending;
}

Json linkReplyObject(const vondi::HttpResponse& reply) {
    Json value = reply.json();
    vondi::requireObject(value);
    return value;
}

// The reply body a 409 carries, decoded to an object; none otherwise.
std::optional<Json> conflictObject(const vondi::ApiError& error) {
    // Other error codes stop here, so their bodies are never read as conflict details.
    if (error.code() != "HTTP_409") return std::nullopt;
    // The cause is a variant, and only its string alternative is taken as a reply body. A 409 with
    // any other cause gives none, which makes the callers rethrow it.
    const auto* body = std::get_if<std::string>(&error.cause());
    if (!body) return std::nullopt;
    Json decoded = vondi::parseErrorBody(*body);
    if (!decoded.is_object()) return std::nullopt;
    return decoded;
}

// For example, {"existingProjectId": 42} and {"existingProjectId": ""} both give none, while "p9"
// gives "p9".
std::optional<std::string> existingProjectIdOf(const Json& object) {
    const Json* id = object.findMember("existingProjectId");
    if (!id || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    return id->get<std::string>();
}

std::optional<LinkedProjectSummary> conflictingProjectOf(const Json& object) {
    const Json* project = object.findMember("project");
    if (!project || !project->is_object()) return std::nullopt;
    try {
        return LinkedProjectSummary::fromJson(*project);
    } catch (const std::exception&) {
        // A project that cannot be decoded counts as absent, so the caller reports the 409 itself
        // and not a decoding error.
        return std::nullopt;
    }
}

}  // namespace

std::string projectDateText(const vondi::DateTime& date) { return vondi::formatCalendarDate(date); }

// The time of day is ignored: 08:00 and 17:00 on 4 March match, while 23:30 on 4 March and 00:30
// on 5 March do not, though only an hour apart.
bool sameProjectDate(const std::optional<vondi::DateTime>& projectDate, const vondi::DateTime& requested) {
    if (!projectDate) return false;
    const auto a = projectDate->calendarDay();
    const auto b = requested.calendarDay();
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Works on the body alone and does not check the status, so the caller must already know that the
// reply was a 409.
std::optional<std::string> linkedProjectIdFromConflict(const std::string& body) {
    Json decoded = vondi::parseErrorBody(body);
    if (!decoded.is_object()) return std::nullopt;
    return existingProjectIdOf(decoded);
}

std::optional<LinkedProjectSummary> conflictingProjectFromBody(const std::string& body) {
    Json decoded = vondi::parseErrorBody(body);
    if (!decoded.is_object()) return std::nullopt;
    return conflictingProjectOf(decoded);
}

engine::Future<std::optional<LinkedProjectSummary>> ProjectLinkApi::fetchLinkedProject(std::string assessmentId) {
    auto http = co_await linkHttpClient(ref_);
    auto reply = co_await http->get(vondi::apiUrl({"assessments", assessmentId, "project"}),
                                    {.operationName = "fetchLinkedProject"});
    Json object = linkReplyObject(reply);
    const Json* project = object.findMember("project");
    // A missing member and an explicit null both mean that there is no project. Any other
    // non-object, such as a list, is an error, so a malformed reply is not mistaken for "no
    // project".
    if (!project || project->is_null()) co_return std::nullopt;
    if (!project->is_object()) vondi::throwWrongType(*project, "Map<String, dynamic>?", "project");
    co_return LinkedProjectSummary::fromJson(*project);
}

engine::Future<ProjectLinkOutcome> ProjectLinkApi::createOrOpen(std::string assessmentId,
                                                                std::optional<std::string> name,
                                                                std::optional<vondi::DateTime> commencementDate,
                                                                std::optional<vondi::DateTime> contractCompletionDate) {
    Json body = Json::object();
    // An empty name is left out just like an absent one; with no dates either, the body is {}.
    if (name && !name->empty()) body["name"] = *name;
    if (commencementDate) body["commencementDate"] = projectDateText(*commencementDate);
    if (contractCompletionDate) body["contractCompletionDate"] = projectDateText(*contractCompletionDate);

    std::exception_ptr failure;
    // Set in the handler and acted on after it, because C++ does not allow co_await inside a catch
    // block.
    bool linkedAlready = false;
    try {
        auto http = co_await linkHttpClient(ref_);
        auto reply = co_await http->post(vondi::apiUrl({"assessments", assessmentId, "project"}),
                                         {.body = std::move(body), .operationName = "createProjectFromAssessment"});
        // Here the reply is the project object itself, whereas fetchLinkedProject finds it under
        // "project".
        co_return ProjectLinkOutcome{LinkedProjectSummary::fromJson(linkReplyObject(reply)), false};
    } catch (const vondi::ApiError& error) {
        failure = std::current_exception();
        auto conflict = conflictObject(error);
        // The id serves only as evidence that a link exists; the project is then looked up by
        // assessment id.
        linkedAlready = conflict && existingProjectIdOf(*conflict).has_value();
    } catch (...) {
        failure = std::current_exception();
    }
    if (linkedAlready) {
        // If this fetch throws, its error replaces the 409. If it finds no project, the saved 409
        // is rethrown below.
        auto project = co_await fetchLinkedProject(assessmentId);
        if (project) co_return ProjectLinkOutcome{std::move(*project), true};
    }
    std::rethrow_exception(failure);
}

engine::Future<LinkedProjectSummary> ProjectLinkApi::setProgrammeBaseline(
    LinkedProjectSummary project, vondi::DateTime commencementDate,
    std::optional<vondi::DateTime> contractCompletionDate) {
    Json body = Json::object();
    body["commencementDate"] = projectDateText(commencementDate);
    if (contractCompletionDate) body["contractCompletionDate"] = projectDateText(*contractCompletionDate);
    // Tells the server which version of the project the caller saw, so pass the project as last
    // read. The time is converted to UTC, unlike the two dates, which keep their own calendar day.
    body["expectedUpdatedAt"] = project.updatedAt.toUtc().toIso8601String();

    std::exception_ptr failure;
    std::optional<LinkedProjectSummary> conflicting;
    try {
        auto http = co_await linkHttpClient(ref_);
        auto reply = co_await http->put(vondi::apiUrl({"pm", "projects", project.id, "programme-baseline"}),
                                        {.body = std::move(body), .operationName = "setProjectProgrammeBaseline"});
        co_return LinkedProjectSummary::fromJson(linkReplyObject(reply));
    } catch (const vondi::ApiError& error) {
        failure = std::current_exception();
        if (auto conflict = conflictObject(error)) conflicting = conflictingProjectOf(*conflict);
    } catch (...) {
        failure = std::current_exception();
    }
    // The baseline is already as asked: someone else set the same dates first.
    if (conflicting && sameProjectDate(conflicting->commencementDate, commencementDate) &&
        (!contractCompletionDate || sameProjectDate(conflicting->contractCompletionDate, *contractCompletionDate))) {
        // A completion date that was not requested is not compared: asking only for a 4 March
        // start accepts a project starting that day whatever its completion date. If one was
        // requested and the project has none, the conflict is rethrown. Callers should continue
        // with the returned project, whose updatedAt may differ from the one they passed.
        co_return std::move(*conflicting);
    }
    std::rethrow_exception(failure);
}

const engine::Provider<std::shared_ptr<ProjectLinkGateway>> projectLinkApiProvider =
    engine::provider<std::shared_ptr<ProjectLinkGateway>>(
        "projectLinkApiProvider", [](engine::Ref& ref) { return std::make_shared<ProjectLinkApi>(ref); });

const engine::FutureProviderFamily<std::optional<LinkedProjectSummary>, std::string> linkedProjectProvider =
    engine::futureProviderFamily<std::string>(
        "linkedProjectProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<std::optional<LinkedProjectSummary>> {
            // Watched, so a replaced gateway makes the entry load again; the local pointer keeps
            // the gateway alive during the request.
            std::shared_ptr<ProjectLinkGateway> api = ref.watch(projectLinkApiProvider);
            // Copied before the first suspension, because the key is only a reference and may not
            // outlive it.
            const std::string id = assessmentId;
            co_return co_await api->fetchLinkedProject(id);
        }).userScoped();

// Does not touch linkedProjectProvider: an entry cached as "no project" stays so until the caller
// invalidates it.
engine::Future<ProjectLinkOutcome> createOrOpenProject(engine::Ref screen, std::string assessmentId) {
    std::shared_ptr<ProjectLinkGateway> api = screen.read(projectLinkApiProvider);
    co_return co_await api->createOrOpen(std::move(assessmentId));
}

}  // namespace quillory
