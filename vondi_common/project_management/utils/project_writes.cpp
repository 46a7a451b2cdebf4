/*
 * Turns project edits into JSON request bodies and reply text back into projects, sending nothing
 * itself. Updates and baseline writes take the revision they expect from one function, so they
 * agree on it. In the other direction, a list reply is decoded element by element and then sorted,
 * while a single reply must be one object. The functions keep no state between calls.
 */
#include "vondi_common/project_management/utils/project_writes.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <utility>

namespace vondi {

// A project without a status counts as not archived.
bool isArchivedProject(const Assessment& project) {
    return project.status && *project.status == ProcessingStatus::archived;
}

// Entries must not be null, as the comparison reads through both pointers. When a time is missing,
// only the side that has one can come first; two missing times compare as equal, which keeps the
// ordering valid for the sort.
void sortProjects(std::vector<AssessmentPtr>& projects) {
    std::stable_sort(projects.begin(), projects.end(), [](const AssessmentPtr& a, const AssessmentPtr& b) {
        const auto& left = a->updatedAt;
        const auto& right = b->updatedAt;
        if (!left || !right) return left.has_value() && !right.has_value();
        return left->isAfter(*right);
    });
}

std::vector<AssessmentPtr> pickableProjects(const std::vector<AssessmentPtr>& projects,
                                            const std::optional<std::string>& selectedId) {
    std::vector<AssessmentPtr> out;
    out.reserve(projects.size());
    for (const AssessmentPtr& project : projects) {
        if (!project) continue;
        if (!isArchivedProject(*project) || (selectedId && project->id == *selectedId)) out.push_back(project);
    }
    return out;
}

Json expectedRevision(const Assessment& project) {
    // A stored revision is passed on unchanged, so the update time matters only for a project that
    // has none.
    if (project.revision) return *project.revision;
    if (project.updatedAt) return project.updatedAt->toUtc().toIso8601String();
    return nullptr;
}

Json createProjectBody(const CreateProjectRequest& request) {
    Json body = Json::object({{"name", request.name}});
    if (!request.description.empty()) body["description"] = request.description;
    body["status"] = request.status.toJson();
    if (!request.clientId.empty()) body["clientId"] = request.clientId;
    if (!request.currency.empty()) body["currency"] = request.currency;
    // Tested for presence, not value, so a sum of 0 is still sent.
    if (request.contractSumCents) body["contractSumCents"] = *request.contractSumCents;
    body["operatingType"] = std::string(request.operatingType.wireText());
    return body;
}

Json updateProjectBody(const Assessment& project, Json fields) {
    // Anything but an object, null included, is replaced by an empty one, so the body then holds
    // the expected revision alone.
    if (!fields.is_object()) fields = Json::object();
    fields["expectedUpdatedAt"] = expectedRevision(project);
    return fields;
}

Json programmeBaselineBody(const Assessment& project, const DateTime& commencement, const DateTime& completion) {
    // The days the user picked, not the UTC days of their midnights.
    Json body = Json::object({{"commencementDate", formatCalendarDate(commencement.toLocal())},
                              {"contractCompletionDate", formatCalendarDate(completion.toLocal())}});
    if (project.revision || project.updatedAt) body["expectedUpdatedAt"] = expectedRevision(project);
    return body;
}

Json locationBody(const std::string& address, double latitude, double longitude) {
    return Json::object({{"address", address}, {"latitude", latitude}, {"longitude", longitude}});
}

std::vector<AssessmentPtr> decodeProjectList(std::string_view body) {
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    // Looks at the first non-blank character only: a broken text such as "[{" passes here and
    // fails later, while its elements are read.
    if (first == std::string_view::npos || body[first] != '[') {
        // Valid JSON of another kind is a type error; anything else a format error.
        const Json value = HttpResponse::parseJson(body);
        throwWrongType(value, "List<dynamic>", "");
    }
    std::vector<AssessmentPtr> projects;
    HttpResponse::forEachJsonElement(body, [&](Json& element) { projects.push_back(Assessment::fromJson(element)); });
    sortProjects(projects);
    return projects;
}

AssessmentPtr decodeProjectReply(std::string_view body) {
    const Json reply = HttpResponse::parseJson(body);
    requireObject(reply);
    return Assessment::fromJson(reply);
}

std::optional<std::string> membershipRoleName(std::string_view wireName) {
    // Trimming comes before the empty test, so a name of blanks alone gives none instead of an
    // empty role.
    const std::string_view trimmed = trimWhitespace(wireName);
    if (trimmed.empty()) return std::nullopt;
    return upperCaseForMatching(trimmed);
}

}  // namespace vondi
