#pragma once

// The agent's to-dos of an assessment, the items one covers, and the user's
// decisions on them.

#include "app/models/assessment_todo.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct AssessmentTodosPage {
    std::vector<AssessmentTodo> todos;
    std::int64_t allTotal = 0;
    std::int64_t completedTotal = 0;
    std::int64_t remainingTotal = 0;
    std::int64_t needsInputTotal = 0;
    bool hasMore = false;
    std::map<TodoType::Value, TodoTypeCount> typeCounts;

    static AssessmentTodosPage fromJson(const vondi::Json& json);
};

struct TodoItemsPage {
    std::vector<TodoItem> items;
    std::int64_t page = 1;
    std::int64_t total = 0;
    std::int64_t decided = 0;
    bool hasMore = false;

    static TodoItemsPage fromJson(const vondi::Json& json);
};

// Why a to-do exists and what to do about it.
struct AssessmentTodoGuidance {
    std::string why;
    std::string recommendedAction;

    // From the task's custom values ("assessmentTodo" → "why",
    // "recommendedAction"), the action falling back to its description.
    static AssessmentTodoGuidance fromTask(const vondi::LineItem& task);
};

class AssessmentTodosApi {
public:
    explicit AssessmentTodosApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<AssessmentTodosPage> list(std::string assessmentId, bool includeCompleted = false,
                                             std::int64_t page = 1) const;
    engine::Future<AssessmentTodo> get(std::string assessmentId, std::string todoId) const;
    engine::Future<TodoItemsPage> items(std::string assessmentId, std::string todoId, std::int64_t page) const;
    engine::Future<AssessmentTodo> resolve(std::string assessmentId, std::string todoId, TodoResolution resolution,
                                           std::string note = {}, std::vector<std::string> coveredRefs = {}) const;
    // Marks the to-do in progress, the only status change sent from here.
    engine::Future<AssessmentTodo> updateStatus(std::string assessmentId, std::string todoId) const;
    engine::Future<AssessmentTodo> addMessage(std::string assessmentId, std::string todoId,
                                              std::string content) const;
    // fields: the attachment's file fields as the caller builds them.
    engine::Future<vondi::AssessmentFilePtr> createAttachment(std::string assessmentId, std::string todoId,
                                                              vondi::Json fields) const;
    engine::Future<void> refreshChecks(std::string assessmentId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
