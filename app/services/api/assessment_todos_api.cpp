#include "app/services/api/assessment_todos_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

std::string trimmedText(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }

std::vector<std::string> todoPath(const std::string& assessmentId, std::initializer_list<std::string> rest) {
    std::vector<std::string> segments = {"assessments", assessmentId, "todos"};
    segments.insert(segments.end(), rest);
    return segments;
}

}  // namespace

// Absent totals become 0 and an absent "hasMore" becomes false, so a caller that pages while
// hasMore is set stops at a reply without it.
AssessmentTodosPage AssessmentTodosPage::fromJson(const Json& json) {
    vondi::requireObject(json);
    AssessmentTodosPage out;
    out.todos = vondi::readObjectList(json, "todos", AssessmentTodo::fromJson);
    out.allTotal = vondi::optionalTruncatedInt(json, "allTotal").value_or(0);
    out.completedTotal = vondi::optionalInt(json, "completedTotal").value_or(0);
    out.remainingTotal = vondi::optionalInt(json, "remainingTotal").value_or(0);
    out.needsInputTotal = vondi::optionalInt(json, "needsInputTotal").value_or(0);
    out.hasMore = vondi::optionalBool(json, "hasMore").value_or(false);
    // Must stay ahead of the lookup below, which calls findMember on "typeCounts" without an
    // object test of its own.
    checkObjects(json, {"typeCounts"});
    if (const Json* counts = vondi::presentMember(json, "typeCounts")) {
        // Only these three types are looked up, by their names, and other keys in the reply are
        // ignored. A type whose entry is missing or not an object gets no key in the map, so
        // readers must allow for an absent type rather than expect a zero count.
        for (TodoType type : {TodoType::task, TodoType::assumption, TodoType::check}) {
            const Json* entry = counts->findMember(type.name());
            if (entry && entry->is_object()) out.typeCounts.emplace(type, TodoTypeCount::fromJson(*entry));
        }
    }
    // These members are checked for their type but have no field in the result; a caller that
    // needs the page number has to remember the one it asked for.
    checkNumbers(json, {"page", "pageSize", "total"});
    checkBools(json, {"includeCompleted"});
    return out;
}

// Unlike the to-do list, this page keeps its own number, taken as 1 when the reply has none.
TodoItemsPage TodoItemsPage::fromJson(const Json& json) {
    vondi::requireObject(json);
    TodoItemsPage out;
    out.items = vondi::readObjectList(json, "items", TodoItem::fromJson);
    out.page = vondi::optionalTruncatedInt(json, "page").value_or(1);
    out.total = vondi::optionalInt(json, "total").value_or(0);
    out.decided = vondi::optionalInt(json, "decided").value_or(0);
    out.hasMore = vondi::optionalBool(json, "hasMore").value_or(false);
    return out;
}

// Starts from an empty reason and the trimmed description, then overrides each one separately.
// With the description "Check roof" and custom values {"assessmentTodo": {"why": " No photo ",
// "recommendedAction": "  "}}, the reason becomes "No photo" and the action stays "Check roof".
// Every early return gives that starting pair.
AssessmentTodoGuidance AssessmentTodoGuidance::fromTask(const vondi::LineItem& task) {
    const std::string fallback = trimmedText(task.description.value_or(""));
    const std::string raw = trimmedText(task.customFieldValues.value_or(""));
    AssessmentTodoGuidance out{"", fallback};
    if (raw.empty()) return out;
    // Custom values are user data: read with bounds, and unreadable text counts as none.
    const std::optional<Json> parsed = vondi::parseBoundedJson(raw, 64, 10000);
    // The pointer refers into "parsed", which therefore has to stay alive until both texts are
    // read.
    const Json* entry = parsed && parsed->is_object() ? parsed->findMember("assessmentTodo") : nullptr;
    if (!entry || !entry->is_object()) return out;
    if (const Json* why = entry->findMember("why"); why && why->is_string()) out.why = trimmedText(why->stringRef());
    if (const Json* action = entry->findMember("recommendedAction"); action && action->is_string()) {
        std::string text = trimmedText(action->stringRef());
        // A blank action must not replace the description, whereas a blank reason simply leaves
        // the reason empty.
        if (!text.empty()) out.recommendedAction = std::move(text);
    }
    return out;
}

AssessmentTodosApi::AssessmentTodosApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<AssessmentTodosPage> AssessmentTodosApi::list(std::string assessmentId, bool includeCompleted,
                                                             std::int64_t page) const {
    // The frame holds its own reference to the client, so nothing after the co_await touches this
    // object. The other requests below follow the same pattern.
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {}), {{"page", std::to_string(page)},
                                                                     {"includeCompleted", includeCompleted ? "true" : "false"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listAssessmentTodos"});
    co_return AssessmentTodosPage::fromJson(replyObject(reply));
}

engine::Future<AssessmentTodo> AssessmentTodosApi::get(std::string assessmentId, std::string todoId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId}));
    HttpResponse reply = co_await http->get(url, {.operationName = "getAssessmentTodo"});
    co_return AssessmentTodo::fromJson(replyObject(reply));
}

// The page number is sent as given, with no range check here.
engine::Future<TodoItemsPage> AssessmentTodosApi::items(std::string assessmentId, std::string todoId,
                                                        std::int64_t page) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId, "items"}), {{"page", std::to_string(page)}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listAssessmentTodoItems"});
    co_return TodoItemsPage::fromJson(replyObject(reply));
}

// Returns the to-do as the backend reports it after the decision, so a caller can replace its own
// copy. The note and the covered references are sent even when left at their empty defaults.
engine::Future<AssessmentTodo> AssessmentTodosApi::resolve(std::string assessmentId, std::string todoId,
                                                           TodoResolution resolution, std::string note,
                                                           std::vector<std::string> coveredRefs) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId, "resolve"}));
    // The answer is always sent empty: a resolution carries its note instead.
    Json body = {{"resolution", std::string(resolution.name())},
                 {"note", std::move(note)},
                 {"answer", ""},
                 {"coveredRefs", Json(coveredRefs)}};
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "resolveAssessmentTodo"});
    co_return AssessmentTodo::fromJson(replyObject(reply));
}

engine::Future<AssessmentTodo> AssessmentTodosApi::updateStatus(std::string assessmentId, std::string todoId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId, "status"}));
    HttpResponse reply = co_await http->put(
        url, {.body = Json{{"status", "IN_PROGRESS"}}, .operationName = "updateAssessmentTodoStatus"});
    co_return AssessmentTodo::fromJson(replyObject(reply));
}

engine::Future<AssessmentTodo> AssessmentTodosApi::addMessage(std::string assessmentId, std::string todoId,
                                                              std::string content) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId, "messages"}));
    HttpResponse reply = co_await http->post(
        url, {.body = Json{{"content", std::move(content)}}, .operationName = "addAssessmentTodoMessage"});
    co_return AssessmentTodo::fromJson(replyObject(reply));
}

// The fields become the request body unchanged. The result is the new file record and not the
// to-do, so a caller holding the to-do must read it again to see any change in it.
engine::Future<vondi::AssessmentFilePtr> AssessmentTodosApi::createAttachment(std::string assessmentId,
                                                                              std::string todoId, Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {todoId, "attachments"}));
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(fields), .operationName = "createAssessmentTodoAttachment"});
    co_return vondi::AssessmentFile::fromJson(replyObject(reply));
}

// "checks" takes the place of a to-do id in the path. The reply is not decoded: completion tells
// only that the request did not throw, and current to-dos have to be fetched with list().
engine::Future<void> AssessmentTodosApi::refreshChecks(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl(todoPath(assessmentId, {"checks", "refresh"}));
    co_await http->post(url, {.body = Json::object(), .operationName = "refreshAssessmentTodoChecks"});
}

}  // namespace quillory
