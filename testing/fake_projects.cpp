// The user's projects: the seeded "Harbour View Fit-out", an archived one and
// a software one, each with Ann's active roles. The project routes answer
// from them and keep the run's writes.

#include "testing/fake_backend.h"
#include "testing/fake_estate.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

namespace {

using vondi::Json;

// The route handlers share one instance, so a write through one route shows in the next read
// through another. The order of the vector is the order of the answered list. Both counters only
// go up, so an id or revision made here isn't handed out twice in a run, even after a delete.
struct SeededProjects {
    std::vector<Json> projects;
    int created = 0;
    int revisions = 0;

    // The pointer leads into the vector, so it holds only until a project is inserted or erased.
    // Callers use it within one request and don't keep it. An unknown id gives null, which the
    // routes turn into a 404.
    Json* find(const std::string& id) {
        for (Json& project : projects) {
            if (project["id"] == id) return &project;
        }
        return nullptr;
    }
    Json list() const {
        Json out = Json::array();
        for (const Json& project : projects) out.push_back(project);
        return out;
    }
    // Every write gives the project a new revision and update time.
    void touch(Json& project) {
        // The counter is shared by all the projects and raised before use: the first write of the
        // run gives "rev-1", and a write to another project then gives "rev-2". Seeded projects
        // keep their "rev-seed-" texts until they are first written.
        project["revision"] = "rev-" + std::to_string(++revisions);
        project["updatedAt"] = isoNow();
    }
};

Json annsRole(const Json& ann, const std::string& id, const char* role) {
    return Json::object({{"id", id}, {"role", role}, {"status", "ACTIVE"}, {"user", ann}});
}

Json projectNotFound() { return Json::object({{"message", "no such project"}}); }

}  // namespace

void addProjectRoutes(FakeBackend& backend, const FakeEstate& estate) {
    auto state = std::make_shared<SeededProjects>();
    const Json ann = estate.userJson();
    // The estate's own assessment is the base of this project, so both show the same name and
    // status. An estate without it leaves just the two projects below.
    if (const EstateAssessment* harbour = estate.find(projectAssessmentId)) {
        Json project = estate.assessmentJson(*harbour, false);
        project["operatingType"] = "CONSTRUCTION";
        project["revision"] = "rev-seed-harbour";
        project["userRoles"] = Json::array({annsRole(ann, "ur-harbour-owner", "OWNER")});
        state->projects.push_back(std::move(project));
    }
    state->projects.push_back(Json::object({{"id", "asm-project-marina"},
                                            {"name", "Marina Boardwalk Renewal"},
                                            {"category", "PROJECTMANAGEMENT"},
                                            {"status", "ARCHIVED"},
                                            {"operatingType", "CONSTRUCTION"},
                                            {"revision", "rev-seed-marina"},
                                            {"updatedAt", isoText(std::chrono::system_clock::now() -
                                                                  std::chrono::hours(24 * 40))},
                                            {"starred", false},
                                            {"userRoles", Json::array({annsRole(ann, "ur-marina", "ADMIN")})}}));
    state->projects.push_back(Json::object({{"id", "asm-project-diary"},
                                            {"name", "Site diary app"},
                                            {"category", "PROJECTMANAGEMENT"},
                                            {"status", "IN_PROGRESS"},
                                            {"operatingType", "SOFTWARE"},
                                            {"revision", "rev-seed-diary"},
                                            {"updatedAt", isoText(std::chrono::system_clock::now() -
                                                                  std::chrono::hours(24 * 3))},
                                            {"starred", true},
                                            {"userRoles", Json::array({annsRole(ann, "ur-diary", "MANAGER")})}}));

    const std::string base = "/go-api/pm/projects";
    backend.on("GET", base, [state](const LoggedRequest&) { return Reply::json(200, state->list()); });
    backend.on("POST", base, [state, ann](const LoggedRequest& request) {
        Json project = Json::parse(request.body);
        if (!project.is_object()) return Reply::json(400, Json::object({{"message", "A project is an object"}}));
        // The id, category, creation time and roles are set after parsing, so they replace
        // whatever the request sent for them. The role id is built from the project id and has to
        // come after it: the first project is "asm-project-new-1" and its role
        // "ur-asm-project-new-1".
        project["id"] = "asm-project-new-" + std::to_string(++state->created);
        project["category"] = "PROJECTMANAGEMENT";
        project["createdAt"] = isoNow();
        project["userRoles"] = Json::array({annsRole(ann, "ur-" + project["id"].get<std::string>(), "OWNER")});
        state->touch(project);
        // A new project goes to the front, so the list shows it before the seeded ones.
        state->projects.insert(state->projects.begin(), project);
        return Reply::json(201, project);
    });
    // Applies a write to the project the path names and answers it.
    const auto write = [state](auto apply) {
        return [state, apply](const LoggedRequest& request) {
            Json* project = state->find(request.params.at("id"));
            if (!project) return Reply::json(404, projectNotFound());
            // An empty body counts as an empty object, since the star routes need none and parsing
            // empty text would fail.
            const Json body = request.body.empty() ? Json::object() : Json::parse(request.body);
            apply(*project, body);
            state->touch(*project);
            return Reply::json(200, *project);
        };
    };
    // Merges the body's members into the project, leaving the others as they were.
    // "expectedUpdatedAt" is left out of the stored project and isn't compared with anything. A
    // body that isn't an object changes no member, yet the project still gets a new revision and a
    // 200.
    backend.on("PUT", base + "/:id", write([](Json& project, const Json& body) {
                   if (!body.is_object()) return;
                   for (const auto& member : body.items()) {
                       if (member.key() != "expectedUpdatedAt") project[member.key()] = member.value();
                   }
               }));
    backend.on("PUT", base + "/:id/star", write([](Json& project, const Json&) { project["starred"] = true; }));
    backend.on("DELETE", base + "/:id/star", write([](Json& project, const Json&) { project["starred"] = false; }));
    backend.on("PUT", base + "/:id/location", write([](Json& project, const Json& body) {
                   if (!body.is_object()) return;
                   for (const char* key : {"address", "latitude", "longitude"}) {
                       if (const Json* value = body.findMember(key)) project[std::string("site") + key] = *value;
                   }
               }));
    backend.on("PUT", base + "/:id/programme-baseline", write([](Json& project, const Json& body) {
                   if (!body.is_object()) return;
                   // Just these two dates are taken from the body; a date left out keeps its
                   // earlier value.
                   for (const char* key : {"commencementDate", "contractCompletionDate"}) {
                       if (const Json* value = body.findMember(key)) project[key] = *value;
                   }
               }));
    backend.on("DELETE", base + "/:id", [state](const LoggedRequest& request) {
        // The lookup tells a missing project from a removed one: the first delete answers 204, a
        // second one for the same id 404.
        if (!state->find(request.params.at("id"))) return Reply::json(404, projectNotFound());
        std::erase_if(state->projects, [&](const Json& project) { return project["id"] == request.params.at("id"); });
        return Reply::empty(204);
    });
}

}  // namespace testing_support
