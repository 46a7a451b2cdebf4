// The seeded project's tasks: "Harbour View Fit-out" with about forty tasks
// (epics, stories, tasks, bugs, a sprint and a milestone, nested sub-tasks,
// dependencies, order keys with one gap of 1 and one keyless task, the
// company's people as assignees, dates around today, hidden blocks of bug,
// story, sprint and epic fields in some descriptions, one of them damaged), or
// 5,000 of them. The task routes, and the detail routes by task id, answer
// from it and keep the run's writes. The software project and the archived
// one have a few tasks of their own, Ann's among them.

#include "testing/fake_backend.h"
#include "testing/fake_estate.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace testing_support {

namespace {

using vondi::Json;

// "YYYY-MM-DD" of today's local date moved by days.
std::string localDate(int days) {
    const auto now = std::chrono::system_clock::now() + std::chrono::hours(24) * days;
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

struct SeedTask {
    const char* id;
    const char* name;
    const char* type;
    const char* status;
    const char* parent;  // nullptr: top level
    std::optional<long long> orderKey;
    int startDay;  // from today
    int endDay;
    const char* assignee;  // nullptr: nobody
    const char* priority;  // nullptr: none
    std::vector<const char*> dependsOn;
};

// Ann (u1) and Mere (u-mere) are the seeded company's people.
const std::vector<SeedTask>& seedTasks() {
    static const std::vector<SeedTask> tasks = {
        {"pt-epic-strip", "Strip-out and demolition", "EPIC", "IN_PROGRESS", nullptr, 1000, -14, 3, "u1", "HIGH", {}},
        {"pt-epic-services", "First fix services", "EPIC", "IN_PROGRESS", nullptr, 2000, -3, 12, "u-mere", "HIGH", {}},
        {"pt-epic-finishes", "Finishes and fit-out", "EPIC", "BACKLOG", nullptr, 3000, 10, 30, "u1", "MEDIUM", {}},
        {"pt-sprint-12", "Sprint 12", "SPRINT", "TODAY_ACTIVE", nullptr, 4000, -4, 10, nullptr, nullptr, {}},
        {"pt-milestone-handover", "Practical completion", "MILESTONE", "NOT_STARTED", nullptr, 5000, 35, 35, "u1",
         "HIGH", {"pt-epic-finishes"}},
        {"pt-site-setup", "Site set-up and hoarding", "TASK", "SUCCEEDED", nullptr, std::nullopt, -20, -15, "u-mere",
         nullptr, {}},
        // Strip-out
        {"pt-story-soft-strip", "Soft strip levels 1 to 3", "STORY", "SUCCEEDED", "pt-epic-strip", 1000, -14, -8,
         "u-mere", "MEDIUM", {"pt-site-setup"}},
        {"pt-task-ceilings", "Remove suspended ceilings", "TASK", "SUCCEEDED", "pt-story-soft-strip", 1000, -14, -12,
         "u-mere", nullptr, {}},
        {"pt-task-carpets", "Lift carpets and underlay", "TASK", "SUCCEEDED", "pt-story-soft-strip", 2000, -12, -10,
         "u-mere", nullptr, {"pt-task-ceilings"}},
        {"pt-task-partitions", "Break out stud partitions", "TASK", "IN_PROGRESS", "pt-story-soft-strip", 3000, -10,
         -2, "u1", "HIGH", {"pt-task-carpets"}},
        {"pt-story-asbestos", "Asbestos survey actions", "STORY", "BLOCKED", "pt-epic-strip", 2000, -7, 2, "u1", "HIGH",
         {}},
        {"pt-task-sample", "Sample riser boxing", "TASK", "SUCCEEDED", "pt-story-asbestos", 1000, -7, -6, "u1", nullptr,
         {}},
        {"pt-task-licensed", "Licensed removal in riser 2", "TASK", "BLOCKED", "pt-story-asbestos", 2000, -5, 2, "u-mere",
         "HIGH", {"pt-task-sample"}},
        {"pt-bug-skip", "Skip permit expired", "BUG", "IN_PROGRESS", "pt-epic-strip", 3000, -1, 1, "u1", "HIGH", {}},
        {"pt-task-waste", "Waste transfer notes filed", "TASK", "TODAY_ACTIVE", "pt-epic-strip", 4000, 0, 0, "u1",
         nullptr, {}},
        // Services: the gap of 1 between the first two
        {"pt-story-electrical", "Electrical first fix", "STORY", "IN_PROGRESS", "pt-epic-services", 1000, -3, 8,
         "u-mere", "HIGH", {"pt-story-soft-strip"}},
        {"pt-story-plumbing", "Plumbing first fix", "STORY", "IN_PROGRESS", "pt-epic-services", 1001, -2, 9, "u1",
         "MEDIUM", {"pt-story-soft-strip"}},
        {"pt-story-hvac", "Ventilation ductwork", "STORY", "BACKLOG", "pt-epic-services", 3000, 2, 12, "u-mere", nullptr,
         {}},
        {"pt-task-containment", "Cable containment level 1", "TASK", "SUCCEEDED", "pt-story-electrical", 1000, -3, -1,
         "u-mere", nullptr, {}},
        {"pt-task-containment-2", "Cable containment level 2", "TASK", "IN_PROGRESS", "pt-story-electrical", 2000, -1, 2,
         "u-mere", nullptr, {"pt-task-containment"}},
        {"pt-task-db", "Set distribution boards", "TASK", "BACKLOG", "pt-story-electrical", 3000, 3, 5, "u1", "HIGH",
         {"pt-task-containment-2"}},
        {"pt-subtask-db-labels", "Label circuits", "TASK", "BACKLOG", "pt-task-db", 1000, 5, 5, "u1", "LOW", {}},
        {"pt-subtask-db-test", "Insulation resistance test", "TASK", "BACKLOG", "pt-task-db", 2000, 5, 6, "u-mere",
         nullptr, {"pt-subtask-db-labels"}},
        {"pt-task-soil-stack", "Soil stack connections", "TASK", "IN_PROGRESS", "pt-story-plumbing", 1000, -2, 1, "u1",
         nullptr, {}},
        {"pt-task-pipe-runs", "Hot and cold pipe runs", "TASK", "TODAY_ACTIVE", "pt-story-plumbing", 2000, 0, 4, "u1",
         "MEDIUM", {"pt-task-soil-stack"}},
        {"pt-bug-leak", "Leak at riser 3 valve", "BUG", "IN_PROGRESS", "pt-story-plumbing", 3000, 0, 1, "u-mere", "HIGH",
         {}},
        {"pt-task-duct-routes", "Agree duct routes with structure", "TASK", "BACKLOG", "pt-story-hvac", 1000, 2, 4,
         "u-mere", nullptr, {}},
        // Finishes
        {"pt-story-drylining", "Drylining and boarding", "STORY", "BACKLOG", "pt-epic-finishes", 1000, 10, 18, "u-mere",
         nullptr, {"pt-epic-services"}},
        {"pt-story-decoration", "Decoration", "STORY", "BACKLOG", "pt-epic-finishes", 2000, 18, 26, "u1", nullptr,
         {"pt-story-drylining"}},
        {"pt-story-joinery", "Second fix joinery", "STORY", "BACKLOG", "pt-epic-finishes", 3000, 20, 28, "u-mere",
         nullptr, {"pt-story-drylining"}},
        {"pt-task-boards", "Board and tape level 1", "TASK", "BACKLOG", "pt-story-drylining", 1000, 10, 13, "u-mere",
         nullptr, {}},
        {"pt-task-mist-coat", "Mist coat all walls", "TASK", "BACKLOG", "pt-story-decoration", 1000, 18, 20, "u1",
         nullptr, {"pt-task-boards"}},
        {"pt-task-doors", "Hang doors and ironmongery", "TASK", "BACKLOG", "pt-story-joinery", 1000, 20, 24, "u-mere",
         nullptr, {}},
        {"pt-bug-door-sizes", "Door schedule sizes wrong on level 2", "BUG", "UNDER_REVIEW", "pt-story-joinery", 2000, 1,
         3, "u1", "MEDIUM", {}},
        {"pt-task-snagging", "Snagging walk-round", "TASK", "BACKLOG", "pt-epic-finishes", 4000, 28, 30, "u1", nullptr,
         {"pt-story-decoration", "pt-story-joinery"}},
        // The sprint's own work
        {"pt-sprint-task-rams", "Update method statements", "TASK", "TODAY_ACTIVE", "pt-sprint-12", 1000, 0, 1, "u1",
         nullptr, {}},
        {"pt-sprint-task-induction", "Induct new electricians", "TASK", "SUCCEEDED", "pt-sprint-12", 2000, -4, -4,
         "u-mere", nullptr, {}},
        {"pt-sprint-task-lookahead", "Two-week look-ahead", "TASK", "IN_PROGRESS", "pt-sprint-12", 3000, -1, 2, "u1",
         nullptr, {}},
        {"pt-feature-portal", "Client progress photos", "FEATURE", "BACKLOG", "pt-sprint-12", 4000, 3, 9, nullptr, "LOW",
         {}},
        {"pt-task-fire-stopping", "Fire stopping survey", "TASK", "BACKLOG", nullptr, 6000, 6, 8, "u-mere", "HIGH",
         {"pt-story-electrical"}},
    };
    return tasks;
}

// The other seeded projects' few tasks: Ann's work today and in progress on
// the software project, and one on the archived project that her lists leave out.
const std::vector<SeedTask>& diaryTasks() {
    static const std::vector<SeedTask> tasks = {
        {"dt-offline-photos", "Offline queue for site photos", "STORY", "TODAY_ACTIVE", nullptr, 1000, 0, 2, "u1",
         "HIGH", {}},
        {"dt-report-export", "Daily report PDF export", "TASK", "IN_PROGRESS", nullptr, 2000, -2, 3, "u1", "MEDIUM",
         {}},
        {"dt-weather", "Weather line on the diary entry", "TASK", "IN_PROGRESS", nullptr, 3000, 2, 6, "u1", nullptr,
         {}},
        {"dt-login-bug", "Sign-in loops after password reset", "BUG", "TODAY_ACTIVE", nullptr, 4000, -1, 1, "u-mere",
         "HIGH", {}},
    };
    return tasks;
}

const std::vector<SeedTask>& marinaTasks() {
    static const std::vector<SeedTask> tasks = {
        {"mt-boardwalk-close", "Close out boardwalk defects", "TASK", "IN_PROGRESS", nullptr, 1000, -5, 5, "u1",
         nullptr, {}},
    };
    return tasks;
}

Json userRef(const FakeEstate& estate, const std::string& id) {
    if (id == estate.userId) {
        return Json::object({{"id", id}, {"email", estate.userEmail}, {"firstName", estate.userFirstName},
                             {"lastName", estate.userLastName}});
    }
    for (const EstateUser& user : estate.otherUsers) {
        if (user.id == id) {
            return Json::object(
                {{"id", id}, {"email", user.email}, {"firstName", user.firstName}, {"lastName", user.lastName}});
        }
    }
    return Json::object({{"id", id}});
}

// Descriptions whose hidden block carries a bug's, a story's, a sprint's and an
// epic's fields, and one whose block is damaged (its JSON cut short).
const char* seedDescription(const std::string& id) {
    static const std::vector<std::pair<std::string, const char*>> descriptions = {
        {"pt-bug-leak",
         "The compression joint on the riser 3 isolation valve weeps under test pressure.\n"
         "<!-- ovrin-meta\n"
         R"({"severity":"HIGH","reproSteps":["Open the riser 3 cupboard","Pressurise the cold main to 3 bar",)"
         R"("Watch the valve body for five minutes"],"expectedBehavior":"The joint stays dry",)"
         R"("actualBehavior":"A drip every few seconds","environment":"Level 2 riser, cold main"})"
         "\novrin-meta -->"},
        {"pt-story-soft-strip",
         "Strip levels 1 to 3 back to slab ahead of first fix.\n"
         "<!-- ovrin-meta\n"
         R"({"userStoryAs":"site manager","userStoryIWant":"every floor stripped back to slab",)"
         R"("userStorySoThat":"first fix can start on time","acceptanceCriteria":[)"
         R"({"text":"Suspended ceilings removed","done":true},{"text":"Carpets and underlay lifted","done":true},)"
         R"({"text":"Stud partitions broken out","done":false}]})"
         "\novrin-meta -->"},
        {"pt-sprint-12",
         "<!-- ovrin-meta\n"
         R"({"sprintGoal":"Riser 2 cleared and the new electricians inducted"})"
         "\novrin-meta -->"},
        {"pt-epic-strip",
         "Everything out of the three floors before the services go in.\n"
         "<!-- ovrin-meta\n"
         R"({"epicGoal":"Floors clear for first fix","epicColorArgb":4294198070})"
         "\novrin-meta -->"},
        {"pt-bug-door-sizes",
         "The door schedule gives 826 mm leaves where the openings are 926 mm.\n"
         "<!-- ovrin-meta\n"
         R"({"severity":"MEDIUM","reproSteps":["Open the level 2 door schedule")"
         "\novrin-meta -->"},
    };
    for (const auto& [taskId, text] : descriptions) {
        if (taskId == id) return text;
    }
    return nullptr;
}

Json taskJson(const FakeEstate& estate, const SeedTask& seed, const std::vector<SeedTask>& all) {
    Json task = Json::object();
    task["id"] = seed.id;
    task["name"] = seed.name;
    task["lineItemType"] = seed.type;
    task["status"] = seed.status;
    task["createdAt"] = isoNow();
    if (const char* description = seedDescription(seed.id)) task["description"] = description;
    if (seed.priority) task["priority"] = seed.priority;
    if (seed.orderKey) task["orderKey"] = *seed.orderKey;
    task["timeStart"] = localDate(seed.startDay);
    task["timeEnd"] = localDate(seed.endDay);
    task["durationDays"] = seed.endDay - seed.startDay + 1;
    Json assignees = Json::array();
    if (seed.assignee) assignees.push_back(userRef(estate, seed.assignee));
    task["assignedUser"] = std::move(assignees);
    Json dependencies = Json::array();
    for (const char* id : seed.dependsOn) dependencies.push_back(Json::object({{"id", id}}));
    task["dependencyLineItems"] = std::move(dependencies);
    Json children = Json::array();
    for (const SeedTask& other : all) {
        if (other.parent && std::string(other.parent) == seed.id) {
            children.push_back(Json::object({{"id", other.id}, {"name", other.name}}));
        }
    }
    task["childLineItems"] = std::move(children);
    if (seed.parent) task["parentLineItem"] = Json::object({{"id", seed.parent}});
    return task;
}

// 50 epics of 99 tasks each, a sub-task under every tenth.
std::vector<Json> manyTasks(const FakeEstate& estate) {
    static const char* const statuses[] = {"BACKLOG", "IN_PROGRESS", "TODAY_ACTIVE", "SUCCEEDED", "BLOCKED"};
    static const char* const types[] = {"TASK", "STORY", "BUG"};
    std::vector<Json> tasks;
    tasks.reserve(5000);
    for (int e = 0; e < 50; ++e) {
        const std::string epic = "pt-many-epic-" + std::to_string(e);
        Json epicJson = Json::object({{"id", epic}, {"name", "Work package " + std::to_string(e + 1)},
                                      {"lineItemType", "EPIC"}, {"status", statuses[e % 5]},
                                      {"orderKey", (e + 1) * 1000}, {"timeStart", localDate(e - 20)},
                                      {"timeEnd", localDate(e + 10)}});
        epicJson["assignedUser"] = Json::array({userRef(estate, e % 2 ? "u1" : "u-mere")});
        tasks.push_back(std::move(epicJson));
        std::string previous;
        for (int t = 0; t < 99; ++t) {
            const int n = e * 99 + t;
            const std::string id = "pt-many-" + std::to_string(n);
            const bool sub = t % 10 == 9;
            Json task = Json::object({{"id", id}, {"name", "Task " + std::to_string(n + 1)},
                                      {"lineItemType", types[n % 3]}, {"status", statuses[n % 5]},
                                      {"orderKey", (t + 1) * 1000}, {"timeStart", localDate(n % 30 - 15)},
                                      {"timeEnd", localDate(n % 30 - 10)}});
            task["assignedUser"] = Json::array({userRef(estate, n % 2 ? "u1" : "u-mere")});
            task["parentLineItem"] = Json::object({{"id", sub && !previous.empty() ? previous : epic}});
            if (!sub) previous = id;
            tasks.push_back(std::move(task));
        }
    }
    return tasks;
}

struct ProjectTasks {
    std::vector<Json> tasks;
    int created = 0;

    Json* find(const std::string& id) {
        for (Json& task : tasks) {
            if (task["id"] == id) return &task;
        }
        return nullptr;
    }
    Json list() const {
        Json out = Json::array();
        for (const Json& task : tasks) out.push_back(task);
        return out;
    }
};

Json notFound() { return Json::object({{"error", "no such task"}}); }

// A write's "remove" then "set", as the service applies them; the task's update time moves.
void applyTaskWrite(Json& taskJson, const Json& body) {
    Json* task = &taskJson;
    if (const Json* remove = body.findMember("remove"); remove && remove->is_object()) {
        for (const auto& member : remove->items()) {
            const Json& value = member.value();
            Json* current = task->findMember(member.key());
            if (value.is_array() && current && current->is_array()) {
                // List entries to take out, by id.
                Json kept = Json::array();
                for (const Json& entry : *current) {
                    bool removed = false;
                    for (const Json& gone : value) removed = removed || (gone.is_object() && entry.is_object() &&
                                                                        gone.value("id", "") == entry.value("id", ""));
                    if (!removed) kept.push_back(entry);
                }
                *current = std::move(kept);
            } else {
                task->erase(member.key());
            }
        }
    }
    if (const Json* set = body.findMember("set"); set && set->is_object()) {
        for (const auto& member : set->items()) {
            Json* current = task->findMember(member.key());
            if ((member.key() == "assignedUser" || member.key() == "dependencyLineItems") && current &&
                current->is_array() && member.value().is_array()) {
                // A set of a list relation adds its entries.
                for (const Json& entry : member.value()) current->push_back(entry);
            } else {
                (*task)[member.key()] = member.value();
            }
        }
    }
    (*task)["updatedAt"] = isoNow();
}

// A task as its detail reply gives it: children in full, down the tree, each once.
Json taskDetail(ProjectTasks& state, const Json& task) {
    Json out = task;
    std::unordered_set<std::string> seen{task.value("id", "")};
    std::vector<Json*> pending{&out};
    while (!pending.empty()) {
        Json* node = pending.back();
        pending.pop_back();
        Json* children = node->findMember("childLineItems");
        if (!children || !children->is_array()) continue;
        Json full = Json::array();
        for (const Json& stub : *children) {
            const std::string id = stub.is_object() ? stub.value("id", "") : "";
            const Json* child = state.find(id);
            if (!child || !seen.insert(id).second) {
                full.push_back(stub);
                continue;
            }
            full.push_back(*child);
        }
        *children = std::move(full);
        for (Json& child : *children) pending.push_back(&child);
    }
    return out;
}

}  // namespace

namespace {

// One project's task routes, answered from and kept in state.
void addTaskListRoutes(FakeBackend& backend, const std::string& projectId, std::shared_ptr<ProjectTasks> state) {
    const std::string base = "/go-api/pm/projects/" + projectId + "/issues";
    backend.on("GET", base, [state](const LoggedRequest&) { return Reply::json(200, state->list()); });
    backend.on("POST", base, [state](const LoggedRequest& request) {
        Json task = Json::parse(request.body);
        if (!task.is_object()) return Reply::json(400, Json::object({{"message", "A task is an object"}}));
        task["id"] = "pt-new-" + std::to_string(++state->created);
        task["createdAt"] = isoNow();
        state->tasks.push_back(task);
        return Reply::json(201, task);
    });
    backend.on("PUT", base + "/:id", [state](const LoggedRequest& request) {
        Json* task = state->find(request.params.at("id"));
        if (!task) return Reply::json(404, notFound());
        applyTaskWrite(*task, Json::parse(request.body));
        return Reply::json(200, *task);
    });
    backend.on("DELETE", base + "/:id", [state](const LoggedRequest& request) {
        std::erase_if(state->tasks, [&](const Json& task) { return task["id"] == request.params.at("id"); });
        return Reply::empty(204);
    });
}

std::shared_ptr<ProjectTasks> seededState(const FakeEstate& estate, const std::vector<SeedTask>& seeds) {
    auto state = std::make_shared<ProjectTasks>();
    for (const SeedTask& seed : seeds) state->tasks.push_back(taskJson(estate, seed, seeds));
    return state;
}

}  // namespace

void addProjectTaskRoutes(FakeBackend& backend, const FakeEstate& estate, bool many) {
    auto state = std::make_shared<ProjectTasks>();
    if (many) {
        state->tasks = manyTasks(estate);
    } else {
        state = seededState(estate, seedTasks());
    }
    const std::vector<std::shared_ptr<ProjectTasks>> projects = {state, seededState(estate, diaryTasks()),
                                                                 seededState(estate, marinaTasks())};
    addTaskListRoutes(backend, projectAssessmentId, projects[0]);
    addTaskListRoutes(backend, "asm-project-diary", projects[1]);
    addTaskListRoutes(backend, "asm-project-marina", projects[2]);
    // One task by id, without its project, as the detail views load and edit it.
    const auto owner = [projects](const std::string& id) -> std::pair<ProjectTasks*, Json*> {
        for (const auto& project : projects) {
            if (Json* task = project->find(id)) return {project.get(), task};
        }
        return {nullptr, nullptr};
    };
    backend.on("GET", "/go-api/pm/issues/:id", [owner](const LoggedRequest& request) {
        auto [project, task] = owner(request.params.at("id"));
        if (!task) return Reply::json(404, notFound());
        return Reply::json(200, taskDetail(*project, *task));
    });
    backend.on("PUT", "/go-api/pm/issues/:id", [owner](const LoggedRequest& request) {
        auto [project, task] = owner(request.params.at("id"));
        if (!task) return Reply::json(404, notFound());
        applyTaskWrite(*task, Json::parse(request.body));
        return Reply::json(200, taskDetail(*project, *task));
    });
}

}  // namespace testing_support
