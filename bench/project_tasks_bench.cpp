// The task list of a 5,000-task project: the list reply from text to the
// list the notifier publishes (goal: within 2x of the bare parse), and a drop
// among 5,000 top-level siblings planned (goal: within 0.05x of that parse).
// BM_TaskListParseOnly is Boost.JSON's bare parse of the same text.
// My tasks over 20 active projects of 250 tasks each: the replies decoded,
// filtered to the user's and sorted by end date (goal: within 2.5x of
// BM_MyTasksParseOnly, the bare parse of the same 20 replies).

#include "bench/bench_goal.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/my_tasks_provider.h"
#include "vondi_common/project_management/utils/task_writes.h"

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <string>
#include <vector>

using vondi::Json;
using vondi::LineItemPtr;

namespace {

constexpr int kTasks = 5000;

// A task as the service lists it; one in ten is a sub-task of the one before.
Json task(int n) {
    const char* types[] = {"TASK", "STORY", "BUG", "EPIC"};
    const char* statuses[] = {"BACKLOG", "IN_PROGRESS", "TODAY_ACTIVE", "SUCCEEDED", "BLOCKED"};
    Json json = Json::object();
    json["id"] = "task-" + std::to_string(n);
    json["name"] = "Fit out level " + std::to_string(n % 12) + " room " + std::to_string(n);
    json["lineItemType"] = types[n % 4];
    json["status"] = statuses[n % 5];
    json["createdAt"] = "2026-02-10T09:15:30.250Z";
    json["updatedAt"] = "2026-03-01T16:45:00.000Z";
    json["description"] = "Strip out, first fix and make good around the openings of room " + std::to_string(n) + ".";
    json["priority"] = n % 3 == 0 ? "HIGH" : "MEDIUM";
    json["orderKey"] = (n + 1) * 1000;
    json["timeStart"] = "2026-04-" + std::to_string(10 + n % 9);
    json["timeEnd"] = "2026-05-" + std::to_string(10 + n % 9);
    json["durationDays"] = 1 + n % 20;
    json["assignedUser"] = Json::array({Json{{"id", "user-" + std::to_string(n % 9)},
                                             {"email", "crew" + std::to_string(n % 9) + "@example.com"},
                                             {"firstName", "Sam"},
                                             {"lastName", "Builder"}}});
    json["childLineItems"] = Json::array();
    json["dependencyLineItems"] =
        n > 0 ? Json::array({Json{{"id", "task-" + std::to_string(n - 1)}}}) : Json::array();
    if (n % 10 == 9) json["parentLineItem"] = Json{{"id", "task-" + std::to_string(n - 1)}};
    return json;
}

const std::string& replyText() {
    static const std::string text = [] {
        Json list = Json::array();
        for (int n = 0; n < kTasks; ++n) list.push_back(task(n));
        return list.dump();
    }();
    return text;
}

// Top-level siblings only, keys 1000 apart.
const std::vector<LineItemPtr>& topLevel() {
    static const std::vector<LineItemPtr> tasks = [] {
        std::vector<LineItemPtr> out;
        for (int n = 0; n < kTasks; ++n) {
            auto item = std::make_shared<vondi::LineItem>("top-" + std::to_string(n));
            item->orderKey = (n + 1) * 1000;
            out.push_back(item);
        }
        return out;
    }();
    return tasks;
}

void BM_TaskListParseOnly(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        boost::json::monotonic_resource memory;
        boost::json::value value = boost::json::parse(text, &memory);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TaskListParseOnly)->Unit(benchmark::kMillisecond);

void BM_TaskListReplyToList(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        std::vector<LineItemPtr> tasks = vondi::decodeIssueList(text);
        benchmark::DoNotOptimize(tasks.data());
        // Freeing the previous list is not the reply's cost (the bare parse frees in one go).
        // The list's own block goes too: freed after the pause, it had the allocator merge
        // the tasks' freed blocks inside the timed part.
        state.PauseTiming();
        tasks = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    quillory::bench::goalWithin(state, "BM_TaskListParseOnly", 2);
}
BENCHMARK(BM_TaskListReplyToList)->Unit(benchmark::kMillisecond);

void BM_DropAmongTopLevelSiblings(benchmark::State& state) {
    const auto& tasks = topLevel();
    const auto& dragged = *tasks[kTasks - 1];
    const auto& target = *tasks[kTasks / 2];
    for (auto _ : state) {
        vondi::ReorderPlan plan = vondi::planReorder(tasks, dragged, target, vondi::IssueDropPosition::below);
        benchmark::DoNotOptimize(plan.keyWrites.data());
    }
    quillory::bench::goalWithin(state, "BM_TaskListParseOnly", 0.05);
}
BENCHMARK(BM_DropAmongTopLevelSiblings)->Unit(benchmark::kMillisecond);

constexpr int kProjects = 20;
constexpr int kTasksPerProject = 250;

// One project's reply: every other task is the user's, one in seven has no end date.
const std::vector<std::string>& projectReplies() {
    static const std::vector<std::string> replies = [] {
        std::vector<std::string> out;
        for (int p = 0; p < kProjects; ++p) {
            Json list = Json::array();
            for (int t = 0; t < kTasksPerProject; ++t) {
                const int n = p * kTasksPerProject + t;
                Json json = task(n);
                json["assignedUser"] = Json::array({Json{{"id", n % 2 ? "user-me" : "user-" + std::to_string(n % 9)},
                                                         {"email", "crew@example.com"},
                                                         {"firstName", "Sam"},
                                                         {"lastName", "Builder"}}});
                json["timeEnd"] = "2026-0" + std::to_string(1 + n % 9) + "-" + std::to_string(10 + n % 19);
                if (n % 7 == 0) json.erase("timeEnd");
                list.push_back(std::move(json));
            }
            out.push_back(list.dump());
        }
        return out;
    }();
    return replies;
}

const std::vector<vondi::AssessmentPtr>& projects() {
    static const std::vector<vondi::AssessmentPtr> out = [] {
        std::vector<vondi::AssessmentPtr> list;
        for (int p = 0; p < kProjects; ++p) {
            auto project = std::make_shared<vondi::Assessment>();
            project->id = "project-" + std::to_string(p);
            list.push_back(project);
        }
        return list;
    }();
    return out;
}

std::int64_t repliesBytes() {
    std::int64_t bytes = 0;
    for (const std::string& reply : projectReplies()) bytes += static_cast<std::int64_t>(reply.size());
    return bytes;
}

void BM_MyTasksParseOnly(benchmark::State& state) {
    const auto& replies = projectReplies();
    for (auto _ : state) {
        for (const std::string& text : replies) {
            boost::json::monotonic_resource memory;
            boost::json::value value = boost::json::parse(text, &memory);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(state.iterations() * repliesBytes());
}
BENCHMARK(BM_MyTasksParseOnly)->Unit(benchmark::kMillisecond);

void BM_MyTasksOverTwentyProjects(benchmark::State& state) {
    const auto& replies = projectReplies();
    const auto& owners = projects();
    std::size_t kept = 0;
    for (auto _ : state) {
        std::vector<vondi::MyTask> tasks;
        for (int p = 0; p < kProjects; ++p) {
            vondi::appendAssignedTasks(replies[p], owners[p], "user-me", {}, tasks);
        }
        vondi::sortByEndDate(tasks);
        kept = tasks.size();
        benchmark::DoNotOptimize(tasks.data());
        // Freeing the list is not the build's cost (the bare parse frees in one go).
        state.PauseTiming();
        tasks.clear();
        state.ResumeTiming();
    }
    state.counters["tasks_kept"] = static_cast<double>(kept);
    state.SetBytesProcessed(state.iterations() * repliesBytes());
    quillory::bench::goalWithin(state, "BM_MyTasksParseOnly", 2.5);
}
BENCHMARK(BM_MyTasksOverTwentyProjects)->Unit(benchmark::kMillisecond);

}  // namespace
