#include "app/screens/assessments/widgets/takeoff_detail/questions_block.h"

#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace quillory {
namespace {

constexpr int kOpenPreview = 3;
constexpr int kSettledPreview = 6;

std::string taskId(const AssessmentTodo& todo) { return todo.task ? todo.task->id : std::string(); }

Gtk::Widget* openQuestion(const AssessmentTodo& todo, const std::function<void(const AssessmentTodo&)>& onOpenTodo,
                          const vondi::AppThemeData& theme) {
    const std::string id = taskId(todo);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* type = Gtk::manage(new vondi::DocText(
        todoTypeLabel(todo.todoType), {.style = theme.textTheme.bodySmall, .color = theme.colorScheme.onSurfaceVariant}));
    type->set_halign(Gtk::ALIGN_START);
    body->pack_start(*type, Gtk::PACK_SHRINK);
    // With no statement the "Why" fold is left out, and the button follows the type label
    // directly.
    if (const std::string statement = todoStatement(todo); !statement.empty()) {
        auto* text = Gtk::manage(new vondi::DocText(statement, {.style = theme.textTheme.bodySmall}));
        text->set_halign(Gtk::ALIGN_START);
        auto* why = Gtk::manage(new vondi::DocDisclosure({.label = "Why", .child = text, .initiallyExpanded = true}));
        why->set_name("takeoff_detail_why_" + id);
        body->pack_start(*why, Gtk::PACK_SHRINK);
    }
    auto* review = Gtk::manage(new Gtk::Button("Review"));
    review->set_name("takeoff_detail_review_" + id);
    review->set_halign(Gtk::ALIGN_START);
    review->set_margin_top(8);
    review->signal_clicked().connect([onOpenTodo, todo] {
        if (onOpenTodo) vondi::runDocCallback([&] { onOpenTodo(todo); });
    });
    body->pack_start(*review, Gtk::PACK_SHRINK);
    auto* callout = Gtk::manage(new vondi::DocCallout({.tone = vondi::DocTone::warning, .title = todo.name(), .child = body}));
    callout->set_name("takeoff_detail_question_" + id);
    callout->show_all();
    return callout;
}

}  // namespace

std::string todoTypeLabel(TodoType type) {
    switch (type) {
        case TodoType::assumption: return "Assumption";
        case TodoType::check: return "Check";
        default: return "Task";
    }
}

std::string todoResolutionLabel(const std::optional<TodoResolution>& resolution) {
    if (!resolution) return "Done";
    switch (*resolution) {
        case TodoResolution::confirmed:
        case TodoResolution::accepted: return "Accepted";
        case TodoResolution::corrected: return "Corrected";
        case TodoResolution::withdrawn: return "Withdrawn";
        case TodoResolution::fixed: return "Fixed";
        case TodoResolution::dismissed: return "Dismissed";
        case TodoResolution::cleared: return "Cleared";
        case TodoResolution::merged: return "Merged";
        default: return "Done";
    }
}

// Non-empty details win and are returned as they stand; only the task's description is trimmed. An
// empty result tells openQuestion to show no reason.
std::string todoStatement(const AssessmentTodo& todo) {
    if (todo.details && !todo.details->empty()) return *todo.details;
    if (todo.task && todo.task->description) return std::string(vondi::trimWhitespace(*todo.task->description));
    return {};
}

Gtk::Widget* openQuestions(const std::vector<AssessmentTodo>& open,
                           const std::function<void(const AssessmentTodo&)>& onOpenTodo,
                           const vondi::AppThemeData& theme) {
    if (open.empty()) return nullptr;
    std::vector<Gtk::Widget*> callouts;
    for (const AssessmentTodo& todo : open) callouts.push_back(openQuestion(todo, onOpenTodo, theme));
    return vondi::DocFoldedList::column(callouts, {.previewCount = kOpenPreview, .spacing = 8});
}

Gtk::Widget* settledQuestions(const std::vector<AssessmentTodo>& settled,
                              const std::function<void(const AssessmentTodo&)>& onOpenTodo,
                              const vondi::AppThemeData& theme) {
    // One colour serves every resolution, withdrawn and dismissed included; only the tag's text
    // tells them apart.
    const vondi::Argb green = vondi::semanticColors(theme).success;
    vondi::DocRecordListInputs list{.emptyLabel = "No records", .previewRows = kSettledPreview};
    for (const AssessmentTodo& todo : settled) {
        const std::string label = todoResolutionLabel(todo.resolution);
        list.records.push_back(
            {.title = todo.name(),
             .tags = {[label, green]() -> Gtk::Widget* {
                 return Gtk::manage(new vondi::DocTag({.label = label, .color = green}));
             }},
             .action = [onOpenTodo, todo]() -> Gtk::Widget* {
                 auto* view = makeFoldTextButton("takeoff_detail_view_" + taskId(todo));
                 view->set_label("View");
                 view->signal_clicked().connect([onOpenTodo, todo] {
                     if (onOpenTodo) vondi::runDocCallback([&] { onOpenTodo(todo); });
                 });
                 view->show_all();
                 return view;
             },
             .muted = true});
    }
    // An empty list still gives a widget here, unlike openQuestions, with the empty label set
    // above.
    auto* records = Gtk::manage(new vondi::DocRecordList(std::move(list)));
    records->set_name("takeoff_detail_settled");
    return records;
}

}  // namespace quillory
