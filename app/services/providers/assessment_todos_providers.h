#pragma once

// The agent's to-dos of an assessment as one loaded list with the server's
// counts, the decisions on them, the to-dos per targeted line item, and the
// clarification questions with the one a screen should bring into view.

#include "app/models/assessment_todo.h"
#include "app/models/clarification.h"
#include "app/services/providers/todo_pages.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
class PlatformFile;
}

namespace quillory {

// Keyed by assessment id; kept for the container's life. It follows the
// signed-in user: another user (or none) rebuilds it without the previous
// user's to-dos, and replies for the previous user are dropped.
class AssessmentTodosNotifier : public engine::AsyncNotifier<AssessmentTodosState, std::string> {
public:
    // Reloads with the current includeCompleted (false without a value). The
    // old value stays visible; a failure puts it back (or becomes the error
    // state when there was none) and is raised.
    engine::Future<void> refresh();
    // Reloads with settled to-dos unless the value already has them; calls
    // made while one such reload runs share it.
    engine::Future<void> setIncludeCompleted();
    // Completes only after the reload; then the figures refetch.
    engine::Future<AssessmentTodo> resolve(AssessmentTodo todo, TodoResolution resolution,
                                           std::vector<std::string> coveredRefs, std::string note);
    // Marks the to-do in progress; completes after the reload.
    engine::Future<AssessmentTodo> updateStatus(AssessmentTodo todo);
    // Replaces the to-do with the reply; no reload.
    engine::Future<void> addMessage(AssessmentTodo todo, std::string text);
    // Uploads and indexes the file as an attachment of the to-do, then
    // reloads and drops the user's cached file library. Runs to its end when
    // the caller goes first.
    engine::Future<void> uploadAttachment(AssessmentTodo todo, std::shared_ptr<const vondi::PlatformFile> file);
    engine::Future<void> answerQuestion(std::string clarificationId, std::string answer);
    engine::Future<void> refreshChecks();

protected:
    engine::Future<AssessmentTodosState> build(const std::string& assessmentId) override;

private:
    engine::Future<void> sendAttachment(AssessmentTodo todo, std::shared_ptr<const vondi::PlatformFile> file);
    // Which build an operation began under. A user change disposes the
    // notifier (it lives in the user scope), which ends every stamp.
    struct Stamp {
        engine::BuildCheck build;
    };
    Stamp stamp() const;
    // Not disposed since: requests may go on.
    bool sameUser(const Stamp& stamp) const;
    // And the same build holds the value: results may be published.
    bool current(const Stamp& stamp) const;

    engine::Future<AssessmentTodosState> load(bool includeCompleted, Stamp stamp);
    engine::Future<void> reload(bool includeCompleted, Stamp stamp);
    // Reloads with the held includeCompleted.
    engine::Future<void> reloadHeld(Stamp stamp);
    void replace(const AssessmentTodo& returned);
    void invalidateFigures();

    std::optional<engine::Future<void>> includingCompleted_;
    // What that reload began under: a later build never shares it.
    Stamp includingCompletedStamp_{};
};

extern const engine::AsyncNotifierFamily<AssessmentTodosNotifier> assessmentTodosProvider;

// One to-do, keyed by (assessment id, to-do id); disposed when unwatched.
extern const engine::FutureProviderFamily<AssessmentTodo, std::pair<std::string, std::string>> assessmentTodoProvider;

// Line item id to the to-dos targeting it (checks never listed), keyed by
// assessment id; disposed when unwatched. Asks the to-dos once for settled ones.
using LineItemTodos = std::map<std::string, std::vector<AssessmentTodo>>;
extern const engine::FutureProviderFamily<LineItemTodos, std::string> lineItemTodosProvider;

// The to-dos that target the item or any descendant, each once, in discovery order.
std::vector<AssessmentTodo> todosCoveringSubtree(const LineItemTodos& byLineItem, const vondi::LineItem& item);

// Keyed by assessment id; disposed when unwatched.
extern const engine::FutureProviderFamily<std::vector<Clarification>, std::string> clarificationsProvider;

// The question a screen should bring into view, keyed by assessment id; kept.
class FocusedClarification : public engine::Notifier<std::optional<std::string>, std::string> {
public:
    // Trimmed; an empty result clears the focus.
    void focus(const std::string& clarificationId);

protected:
    std::optional<std::string> build(const std::string&) override { return std::nullopt; }
};

extern const engine::NotifierFamily<FocusedClarification> focusedClarificationProvider;

// The questions strip calls this after an answer.
void notifyClarificationsChanged(const engine::Ref& ref, const std::string& assessmentId);

}  // namespace quillory
