#include "app/services/providers/assessment_todos_providers.h"

#include "app/services/api/assessment_todos_api.h"
#include "app/services/api/clarifications_api.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "engine/async/scheduler.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/file_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <exception>
#include <set>
#include <utility>

namespace quillory {

namespace {

constexpr int kMaxTodoPages = 100;

// Ends a load that a rebuild or the end of the user's scope overtook.
struct StaleTodosLoad {};

engine::Future<void> logSettledTodosFailure(engine::Future<void> work, std::string context) {
    try {
        co_await work;
    } catch (...) {
        vondi::CentralizedErrorHandler::instance().handleException(std::current_exception(), context);
    }
}

}  // namespace

// --- the notifier ---

engine::Future<AssessmentTodosState> AssessmentTodosNotifier::build(const std::string&) {
    return load(false, stamp());
}

auto AssessmentTodosNotifier::stamp() const -> Stamp { return Stamp{ref().currentBuild()}; }

bool AssessmentTodosNotifier::sameUser(const Stamp&) const { return mounted(); }

bool AssessmentTodosNotifier::current(const Stamp& stamp) const { return stamp.build.current() && sameUser(stamp); }

engine::Future<AssessmentTodosState> AssessmentTodosNotifier::load(bool includeCompleted, Stamp started) {
    auto self = shared_from_this();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    if (!current(started)) throw StaleTodosLoad{};
    AssessmentTodosApi api(std::move(client));
    TodoPageMerge merge(includeCompleted);
    for (int page = 1; page <= kMaxTodoPages; ++page) {
        AssessmentTodosPage fetched = co_await api.list(assessmentId, includeCompleted, page);
        if (!current(started)) throw StaleTodosLoad{};
        const bool more = fetched.hasMore && !fetched.todos.empty();
        merge.add(std::move(fetched));
        if (!more) break;
    }
    co_return std::move(merge).finish();
}

engine::Future<void> AssessmentTodosNotifier::reload(bool includeCompleted, Stamp started) {
    auto self = shared_from_this();
    std::optional<AssessmentTodosState> before;
    if (const AssessmentTodosState* held = state().valueOrNull()) before = *held;
    std::optional<AssessmentTodosState> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load(includeCompleted, started);
    } catch (const StaleTodosLoad&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current(started)) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        // The old value stays; only without one does the failure become the state.
        if (!state().hasValue()) {
            if (before) {
                setData(std::move(*before));
            } else {
                setState(engine::AsyncValue<AssessmentTodosState>::error(failure));
            }
        }
        std::rethrow_exception(failure);
    }
    setData(std::move(*loaded));
}

engine::Future<void> AssessmentTodosNotifier::reloadHeld(Stamp started) {
    const AssessmentTodosState* held = state().valueOrNull();
    return reload(held && held->includeCompleted, std::move(started));
}

engine::Future<void> AssessmentTodosNotifier::refresh() { return reloadHeld(stamp()); }

engine::Future<void> AssessmentTodosNotifier::setIncludeCompleted() {
    const AssessmentTodosState* held = state().valueOrNull();
    if (held && held->includeCompleted) return engine::makeReadyFuture();
    if (includingCompleted_ && !includingCompleted_->isDone() && current(includingCompletedStamp_)) {
        return *includingCompleted_;
    }
    includingCompletedStamp_ = stamp();
    includingCompleted_ = reload(true, includingCompletedStamp_);
    return *includingCompleted_;
}

void AssessmentTodosNotifier::replace(const AssessmentTodo& returned) {
    const AssessmentTodosState* held = state().valueOrNull();
    if (!held) return;
    std::vector<AssessmentTodo> todos = held->todos;
    for (auto& todo : todos) {
        if (todoId(todo) == todoId(returned)) todo = returned;
    }
    setData(held->copyWith(std::move(todos)));
}

void AssessmentTodosNotifier::invalidateFigures() {
    const std::string& assessmentId = key();
    ref().invalidate(assessmentMaterialListProvider(assessmentId));
    ref().invalidate(assessmentLabourSummaryProvider(assessmentId));
    ref().invalidate(clarificationsProvider(assessmentId));
}

namespace {

// An operation begun for one user never sends with the next user's client.
void requireSameUser(bool same) {
    if (!same) throw engine::StateError("The signed-in user changed; the to-do operation was not sent");
}

}  // namespace

engine::Future<AssessmentTodo> AssessmentTodosNotifier::resolve(AssessmentTodo todo, TodoResolution resolution,
                                                               std::vector<std::string> coveredRefs,
                                                               std::string note) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    AssessmentTodo returned = co_await AssessmentTodosApi(std::move(client))
                                  .resolve(assessmentId, todoId(todo), resolution, std::move(note),
                                           std::move(coveredRefs));
    if (!sameUser(started)) co_return returned;
    // A rebuild since the request began reloads by itself.
    if (current(started)) {
        replace(returned);
        co_await reloadHeld(started);
    }
    if (sameUser(started)) invalidateFigures();
    co_return returned;
}

engine::Future<AssessmentTodo> AssessmentTodosNotifier::updateStatus(AssessmentTodo todo) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    AssessmentTodo returned = co_await AssessmentTodosApi(std::move(client)).updateStatus(assessmentId, todoId(todo));
    if (current(started)) {
        replace(returned);
        co_await reloadHeld(started);
    }
    co_return returned;
}

engine::Future<void> AssessmentTodosNotifier::addMessage(AssessmentTodo todo, std::string text) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    AssessmentTodo returned =
        co_await AssessmentTodosApi(std::move(client)).addMessage(assessmentId, todoId(todo), std::move(text));
    if (current(started)) replace(returned);
}

engine::Future<void> AssessmentTodosNotifier::uploadAttachment(AssessmentTodo todo,
                                                               std::shared_ptr<const vondi::PlatformFile> file) {
    return engine::outlivingTheCaller(sendAttachment(std::move(todo), std::move(file)));
}

engine::Future<void> AssessmentTodosNotifier::sendAttachment(AssessmentTodo todo,
                                                             std::shared_ptr<const vondi::PlatformFile> file) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    const std::string id = todoId(todo);
    vondi::RegisterUploadedFile registerAttachment =
        [client, assessmentId, id](vondi::UploadedFileData data) -> engine::Future<std::optional<std::string>> {
        vondi::AssessmentFilePtr created =
            co_await AssessmentTodosApi(client).createAttachment(assessmentId, id, data.registrationBody());
        if (!created || created->id.empty()) co_return std::nullopt;
        co_return created->id;
    };
    std::optional<std::string> fileId =
        co_await vondi::FileUploadService::uploadAndIndexFile(assessmentId, client, /*createRecord=*/false, std::move(file),
                                                              std::move(registerAttachment));
    if (!fileId) throw engine::StateError("The file upload did not produce an assessment file.");
    if (!sameUser(started)) co_return;
    if (current(started)) co_await reloadHeld(started);
    if (sameUser(started)) ref().invalidate(vondi::userFilesProvider);
}

engine::Future<void> AssessmentTodosNotifier::answerQuestion(std::string clarificationId, std::string answer) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    co_await ClarificationsApi(std::move(client)).answer(assessmentId, std::move(clarificationId), std::move(answer));
    if (!sameUser(started)) co_return;
    if (current(started)) co_await reloadHeld(started);
    if (sameUser(started)) invalidateFigures();
}

engine::Future<void> AssessmentTodosNotifier::refreshChecks() {
    auto self = shared_from_this();
    const Stamp started = stamp();
    const std::string assessmentId = key();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    requireSameUser(sameUser(started));
    co_await AssessmentTodosApi(std::move(client)).refreshChecks(assessmentId);
    if (current(started)) co_await reloadHeld(started);
}

const engine::AsyncNotifierFamily<AssessmentTodosNotifier> assessmentTodosProvider =
    engine::asyncNotifierFamily<AssessmentTodosNotifier>("assessmentTodosProvider").userScoped();

// --- the other holders ---

const engine::FutureProviderFamily<AssessmentTodo, std::pair<std::string, std::string>> assessmentTodoProvider =
    engine::futureProviderFamily<std::pair<std::string, std::string>>(
        "assessmentTodoProvider",
        [](engine::Ref& ref, const std::pair<std::string, std::string>& key) -> engine::Future<AssessmentTodo> {
            const auto ids = key;
            auto client = co_await ref.watch(vondi::httpClientProvider.future());
            co_return co_await AssessmentTodosApi(std::move(client)).get(ids.first, ids.second);
        })
        .autoDispose()
        .userScoped();

const engine::FutureProviderFamily<LineItemTodos, std::string> lineItemTodosProvider =
    engine::futureProviderFamily<std::string>(
        "lineItemTodosProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<LineItemTodos> {
            const std::string assessmentId = key;
            const engine::Ref handle = ref;
            ref.watch(assessmentTodosProvider(assessmentId));
            engine::Future<AssessmentTodosState> loaded = ref.read(assessmentTodosProvider(assessmentId).future());
            const AssessmentTodosState todos = co_await loaded;
            if (!todos.includeCompleted) {
                engine::postTask([handle, assessmentId] {
                    if (!handle.mounted()) return;
                    auto notifier = handle.read(assessmentTodosProvider(assessmentId).notifier());
                    engine::unawaited(logSettledTodosFailure(notifier->setIncludeCompleted(),
                                                     "lineItemTodosProvider: settled to-dos for " + assessmentId));
                });
            }
            LineItemTodos byLineItem;
            for (const auto& todo : todos.todos) {
                if (todo.todoType == TodoType::check) continue;
                for (const auto& target : todo.targetLineItems) byLineItem[target].push_back(todo);
            }
            co_return byLineItem;
        })
        .autoDispose()
        .userScoped();

std::vector<AssessmentTodo> todosCoveringSubtree(const LineItemTodos& byLineItem, const vondi::LineItem& item) {
    std::vector<AssessmentTodo> out;
    std::set<std::string> visited;
    std::set<std::string> collected;
    // Depth-first, parents before children, with an explicit stack: trees come from the server.
    std::vector<const vondi::LineItem*> stack = {&item};
    while (!stack.empty()) {
        const vondi::LineItem* current = stack.back();
        stack.pop_back();
        if (!current || !visited.insert(current->id).second) continue;
        if (auto it = byLineItem.find(current->id); it != byLineItem.end()) {
            for (const auto& todo : it->second) {
                if (collected.insert(todoId(todo)).second) out.push_back(todo);
            }
        }
        const auto& children = current->childLineItems;
        for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(child->get());
    }
    return out;
}

const engine::FutureProviderFamily<std::vector<Clarification>, std::string> clarificationsProvider =
    engine::futureProviderFamily<std::string>(
        "clarificationsProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<std::vector<Clarification>> {
            const std::string assessmentId = key;
            vondi::logInfo("clarificationsProvider: fetching for " + assessmentId);
            engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client =
                ref.watch(vondi::httpClientProvider.future());
            std::exception_ptr failure;
            try {
                auto http = co_await client;
                co_return co_await ClarificationsApi(std::move(http)).list(assessmentId);
            } catch (...) {
                failure = std::current_exception();
            }
            vondi::logError("clarificationsProvider: error for " + assessmentId + ": " + vondi::errorText(failure));
            std::rethrow_exception(failure);
        })
        .autoDispose().userScoped();

void FocusedClarification::focus(const std::string& clarificationId) {
    std::string trimmed(vondi::trimWhitespace(clarificationId));
    if (trimmed.empty()) {
        setState(std::nullopt);
    } else {
        setState(std::move(trimmed));
    }
}

const engine::NotifierFamily<FocusedClarification> focusedClarificationProvider =
    engine::notifierFamily<FocusedClarification>("focusedClarificationProvider");

void notifyClarificationsChanged(const engine::Ref& ref, const std::string& assessmentId) {
    ref.invalidate(clarificationsProvider(assessmentId));
}

}  // namespace quillory
