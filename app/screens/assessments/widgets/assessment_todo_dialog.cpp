/*
 * Draws one to-do in a pane dialog and carries out what the user does there. Provider changes go
 * through found(), which keeps the newest copy in lastKnown_, and then through requestRebuild(),
 * which redraws the whole pane from that copy on the next idle turn. User actions set busy_, run
 * as coroutines that may outlast the view, and check active() before they touch the dialog's own
 * state again. The typed message and the items section are carried from one redraw to the next,
 * while the other widgets are made anew. A refused decision sets forbidden_, which turns
 * canDecide() off for as long as the dialog lives.
 */
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/line_item_document_data.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog_data.h"
#include "app/screens/assessments/widgets/todo_decision_controls.h"
#include "app/screens/assessments/widgets/todo_decisions.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/screens/assessments/widgets/todo_sheet_actions_views.h"
#include "app/services/api/assessment_todos_api.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/todo_pages.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/message.h"
#include "vondi_common/storage/supported_file_picker.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

namespace quillory {

namespace {

constexpr const char* kReadOnlyText =
    "You can read these to-dos but not decide them. Ask a member who manages this assessment.";
constexpr char32_t kCheckGlyph = 0xE226;  // circle-check
constexpr int kComposerLineHeight = 20;

Gtk::Label* todoHeading(const std::string& text, const std::string& name) {
    auto* label = todoPlainLabel(text, name);
    label->get_style_context()->add_class("heading");
    return label;
}

Gtk::Label* todoMuted(const std::string& text, const std::string& name) {
    auto* label = todoPlainLabel(text, name);
    label->get_style_context()->add_class("dim-label");
    return label;
}

// The button shows an icon alone, so the tooltip is its only wording. Start alignment keeps it at
// the top of its row, for instance when the message field beside it grows.
Gtk::Button* todoIconButton(std::string_view icon, const std::string& tooltip, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add(*todoIcon(icon, 18));
    button->set_tooltip_text(tooltip);
    button->set_name(name);
    button->set_valign(Gtk::ALIGN_START);
    return button;
}

}  // namespace

// Draws once straight away. lastKnown_ is still empty then, so the first picture is the spinner,
// and it stays until found() has a to-do to show.
AssessmentTodoDialogView::AssessmentTodoDialogView(engine::Ref ref, AssessmentTodoDialogInputs inputs,
                                                   double screenWidth, double screenHeight,
                                                   std::function<void()> close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      close_(std::move(close)),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
    set_name("todo_dialog_host");
    rebuild();
}

// The idle callback holds a bare this, so it must be cut off before the object goes. The section
// belongs to section_ and not to its parent box, so it is taken out of the widget tree before
// either of them is destroyed.
AssessmentTodoDialogView::~AssessmentTodoDialogView() {
    pendingRebuild_.disconnect();
    if (section_ && section_->get_parent()) section_->get_parent()->remove(*section_);
}

// Firing at once matters when the list is already loaded: without it the spinner would stay until
// the next change of the list.
void AssessmentTodoDialogView::onMount() {
    listen(assessmentTodosProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<AssessmentTodosState>&) { found(); }, {.fireImmediately = true});
}

// Looks for the task in the assessment's list first and asks for the single to-do only when a
// loaded list lacks it. While the list has no value neither place is consulted. A miss leaves
// lastKnown_ as it was, so a to-do that drops out of the list stays on screen; once set,
// lastKnown_ is never emptied.
void AssessmentTodoDialogView::found() {
    const auto& list = read(assessmentTodosProvider(inputs_.assessmentId));
    const std::pair<std::string, std::string> key{inputs_.assessmentId, inputs_.taskId};
    std::optional<AssessmentTodo> todo;
    if (const AssessmentTodosState* state = list.valueOrNull()) {
        for (const auto& candidate : state->todos) {
            if (candidate.task && candidate.task->id == inputs_.taskId) {
                todo = candidate;
                break;
            }
        }
        if (!todo) {
            // found() is also the callback of this second listener and runs on each change of the
            // list, so the flag keeps it from adding another listener every time.
            if (!watchingSingle_) {
                watchingSingle_ = true;
                listen(assessmentTodoProvider(key), [this](const engine::AsyncValue<AssessmentTodo>&) { found(); });
            }
            if (const AssessmentTodo* single = read(assessmentTodoProvider(key)).valueOrNull()) todo = *single;
        }
    }
    if (todo) lastKnown_ = std::move(todo);
    requestRebuild();
}

// Joins requests into one redraw: an action that changes busy_ while the list also updates costs a
// single rebuild. The delay also matters for click handlers, because rebuild() deletes the very
// button whose signal may still be running.
void AssessmentTodoDialogView::requestRebuild() {
    if (pendingRebuild_.connected()) return;
    pendingRebuild_ = Glib::signal_idle().connect([this] {
        rebuild();
        // Returning false removes the idle source, which lets the next request connect a new one.
        return false;
    });
}

// The key has to be the same pair of assessment and task ids that found() watches, or the refresh
// would reach a different provider entry.
void AssessmentTodoDialogView::invalidateTodo() {
    ref().invalidate(assessmentTodoProvider(std::pair<std::string, std::string>{inputs_.assessmentId, inputs_.taskId}));
}

void AssessmentTodoDialogView::rebuild() {
    // The text is saved before the field is deleted below. The pointer is then cleared because
    // body() makes a new field only for an open to-do the user may decide.
    if (composer_) composerText_ = composer_->get_buffer()->get_text();
    composer_ = nullptr;
    // Detached first so that deleting the old pane does not take the section with it; body() puts
    // it into the new pane if it is still wanted.
    if (section_ && section_->get_parent()) section_->get_parent()->remove(*section_);
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (!lastKnown_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("todo_dialog_spinner");
        spinner->set_size_request(240, 240);
        spinner->start();
        pack_start(*spinner, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    const AssessmentTodo& todo = *lastKnown_;
    const vondi::LineItem& task = *todo.task;
    const bool settled = todo.isDone();
    // Chips appear in the order they are added: the resolution or the task's status, then the
    // priority, then the assignee when there is one.
    std::vector<Gtk::Widget*> chips;
    if (settled) {
        chips.push_back(Gtk::make_managed<TonePill>(std::string(todoResolutionLabel(todo.resolution)), PaneTone::positive,
                                                    kCheckGlyph));
    } else {
        chips.push_back(Gtk::make_managed<TonePill>(todoStatusLabel(task), PaneTone::neutral, 0xE087));  // clock
    }
    chips.back()->set_name("todo_dialog_status");
    chips.push_back(Gtk::make_managed<TonePill>(todoPriorityLabel(task.priority), todoPriorityTone(task.priority),
                                                0xE0D1, std::nullopt, true));  // flag
    chips.back()->set_name("todo_dialog_priority");
    if (const std::string assignee = todoAssigneeLabel(task); !assignee.empty()) {
        chips.push_back(Gtk::make_managed<TonePill>(assignee, PaneTone::neutral, 0xE19F, std::nullopt, true));  // user
        chips.back()->set_name("todo_dialog_assignee");
    }
    // The pane is built from scratch each time, so close_ is handed over without being moved from
    // and remains there for the next rebuild.
    auto* dialog = Gtk::make_managed<PaneDialog>(
        PaneDialogOptions{
            .title = todo.name(),
            .body = body(todo),
            .icon = todoTypeIcon(todo.todoType),
            .eyebrow = std::string(todoTypeLabel(todo.todoType)),
            .tone = todoPriorityTone(task.priority),
            .chips = std::move(chips),
            .actions = actions(todo),
            .maxWidth = 720,
            .scrollBody = true,
        },
        screenWidth_, screenHeight_, close_);
    dialog->set_name("todo_dialog");
    pack_start(*dialog, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// Builds the scrolling column from top to bottom. It has a side effect on two members: it sets
// composer_ when it adds the message field, and it creates, keeps or drops section_. rebuild()
// must therefore have cleared the one and detached the other beforehand.
Gtk::Widget* AssessmentTodoDialogView::body(const AssessmentTodo& todo) {
    const vondi::LineItem& task = *todo.task;
    const bool settled = todo.isDone();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);

    if (settled) {
        std::string text = todoResolutionSummary(todo);
        // A summary "Approved" with the note "see page 3" would read "Approved: see page 3"; an
        // absent or empty note adds no colon.
        if (todo.resolutionNote && !todo.resolutionNote->empty()) text += ": " + *todo.resolutionNote;
        auto* banner = Gtk::make_managed<PaneBanner>(PaneBannerOptions{.icon = kCheckGlyph, .message = text,
                                                                       .tone = PaneTone::positive});
        banner->set_name("todo_dialog_resolution");
        box->pack_start(*banner, Gtk::PACK_SHRINK);
    }

    // A task whose details carry a document for the to-do surface is drawn from that document. Any
    // other task falls back to the three fixed text fields below.
    if (task.details && task.details->surface == kTodoDetailsSurface) {
        RemoteUiAssessmentDocumentInputs inputs;
        inputs.document = *task.details;
        inputs.data = std::make_shared<const vondi::RemoteUiHostData>(todoRemoteUiData(task));
        inputs.onEvent = [this](const std::string& name, const vondi::RemoteUiMap& args) { handleDocumentEvent(name, args); };
        inputs.assessmentId = inputs_.assessmentId;
        // The document gets this one task as its line items, the same set in which
        // handleDocumentEvent() later looks up citations and measurements.
        inputs.lineItems = std::vector<vondi::LineItemPtr>{todo.task};
        inputs.referenceEvents = {"openItem", "openCitation", "focusMeasurement"};
        auto* document = Gtk::make_managed<RemoteUiAssessmentDocumentView>(ref(), std::move(inputs));
        document->set_name("todo_dialog_document");
        box->pack_start(*document, Gtk::PACK_SHRINK);
    } else {
        const AssessmentTodoGuidance guidance = AssessmentTodoGuidance::fromTask(task);
        const std::pair<const char*, std::string> fields[] = {
            {"Details", todo.details.value_or("")},
            {"Why this matters", guidance.why},
            {"Recommended action", guidance.recommendedAction},
        };
        int index = 0;
        for (const auto& [label, text] : fields) {
            ++index;
            if (text.empty()) continue;
            box->pack_start(*Gtk::make_managed<PaneField>(
                                label, 0, todoPlainLabel(text, "todo_dialog_field_" + std::to_string(index))),
                            Gtk::PACK_SHRINK);
        }
    }

    if (const vondi::Message* question = openTodoQuestion(task); question && canDecide()) {
        box->pack_start(*todoPlainLabel(question->content, "todo_dialog_question"), Gtk::PACK_SHRINK);
        vondi::ClarificationAnswerInputs answer;
        if (!question->options.empty()) answer.options = question->options;
        answer.decisionStyle = true;
        // Copied because the message belongs to the current to-do, which found() may replace
        // before the user answers.
        const std::string questionId = question->id;
        answer.onAnswer = [this, questionId](std::string text) -> engine::Future<void> {
            return answerQuestion(questionId, std::move(text));
        };
        auto* control = Gtk::make_managed<vondi::ClarificationAnswerWidget>(ref(), std::move(answer));
        control->set_name("todo_dialog_answer_" + questionId);
        box->pack_start(*control, Gtk::PACK_SHRINK);
    }

    // Decides only whether there are items to list. Whether an existing section can be kept is
    // decided by the key, which uses coveredRefCount instead.
    const std::int64_t counted = todo.annotationCount + todo.sheetCount + todo.lineItemCount + todo.componentCount +
                                 todo.measurementCount;
    if (counted > 0) {
        const std::string key = "todo_items_" + inputs_.taskId + "_" + std::to_string(todo.coveredRefCount);
        if (!section_ || key != sectionKey_) {
            // The section reports a refusal through this callback, so the whole dialog loses its
            // decision controls and not just the section.
            TodoItemsSectionInputs inputs{inputs_.assessmentId, todo, canDecide(), [this] {
                                              forbidden_ = true;
                                              requestRebuild();
                                          }, inputs_.onJumpToMeasurement};
            section_ = std::make_unique<TodoItemsSection>(ref(), std::move(inputs));
            sectionKey_ = key;
        }
        // Runs for a kept section as well as a new one, since the to-do and the right to decide
        // can change while the key does not.
        section_->update(todo, canDecide());
        box->pack_start(*section_, Gtk::PACK_SHRINK);
    } else {
        // sectionKey_ may keep its old value here; the test for a null section_ above still forces
        // a new one if items return.
        section_.reset();
    }

    if (!task.dependencyLineItems.empty()) {
        box->pack_start(*todoHeading("Dependencies", "todo_dialog_dependencies"), Gtk::PACK_SHRINK);
        for (const auto& dependency : task.dependencyLineItems) {
            if (!dependency) continue;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            const bool done = dependency->status == vondi::ProcessingStatus::succeeded;
            row->pack_start(*todoIcon(done ? "check_circle" : "radio_button_unchecked", 16), Gtk::PACK_SHRINK);
            row->pack_start(*todoPlainLabel(dependency->name.value_or("Assessment to-do"), "todo_dialog_dependency_name"),
                            Gtk::PACK_EXPAND_WIDGET);
            row->pack_start(*todoMuted(todoStatusLabel(*dependency), "todo_dialog_dependency_status"), Gtk::PACK_SHRINK);
            box->pack_start(*row, Gtk::PACK_SHRINK);
        }
    }

    auto* filesLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    filesLine->pack_start(*todoHeading("Files", "todo_dialog_files"), Gtk::PACK_EXPAND_WIDGET);
    if (canDecide() && !settled) {
        auto* attach = todoIconButton("attach_file", "Attach file", "todo_dialog_attach");
        // Fixed when the button is built. It follows busy_ because each change of busy_ is paired
        // with a requestRebuild().
        attach->set_sensitive(!busy_);
        attach->signal_clicked().connect([this] { spawn(upload()); });
        filesLine->pack_start(*attach, Gtk::PACK_SHRINK);
    }
    box->pack_start(*filesLine, Gtk::PACK_SHRINK);
    if (task.attachments.empty()) {
        box->pack_start(*todoMuted("No files attached", "todo_dialog_no_files"), Gtk::PACK_SHRINK);
    }
    for (const auto& file : task.attachments) {
        if (!file) continue;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*todoIcon("description", 16), Gtk::PACK_SHRINK);
        row->pack_start(*todoPlainLabel(file->name.value_or("Unnamed file"), "todo_dialog_file_name"),
                        Gtk::PACK_EXPAND_WIDGET);
        // Shown for a file that has no processing status of its own.
        std::string status = "Attached";
        if (file->status) {
            // The same labels as a task's status.
            vondi::LineItem probe(file->id);
            probe.status = file->status;
            status = todoStatusLabel(probe);
        }
        row->pack_start(*todoMuted(status, "todo_dialog_file_status"), Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }

    box->pack_start(*todoHeading("Messages", "todo_dialog_messages"), Gtk::PACK_SHRINK);
    if (task.messages.empty()) box->pack_start(*todoMuted("No messages yet", "todo_dialog_no_messages"), Gtk::PACK_SHRINK);
    for (const auto& message : task.messages) {
        if (!message) continue;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* avatar = todoPlainLabel(todoSenderInitial(message->sender), "todo_dialog_message_initial");
        avatar->set_valign(Gtk::ALIGN_START);
        row->pack_start(*avatar, Gtk::PACK_SHRINK);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* sender = todoPlainLabel(message->sender, "todo_dialog_message_sender");
        sender->get_style_context()->add_class("heading");
        column->pack_start(*sender, Gtk::PACK_SHRINK);
        column->pack_start(*todoPlainLabel(message->content, "todo_dialog_message_content"), Gtk::PACK_SHRINK);
        row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }

    if (canDecide() && !settled) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        // composer_ only points at the field; the widget tree owns it. It stays null for a settled
        // to-do or a user who cannot decide, which sendMessage() checks.
        composer_ = Gtk::make_managed<Gtk::TextView>();
        composer_->set_name("todo_dialog_message_field");
        composer_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        composer_->set_accepts_tab(false);
        composer_->set_left_margin(8);
        composer_->set_top_margin(6);
        composer_->set_bottom_margin(6);
        // Puts back what rebuild() saved, so a half-written message survives an update of the
        // to-do.
        composer_->get_buffer()->set_text(composerText_);
        // One line when empty, growing to four before it scrolls.
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_shadow_type(Gtk::SHADOW_IN);
        // The extra 12 is the field's top and bottom margin of 6 each, so the height runs from 20
        // + 12 = 32 to 4 * 20 + 12 = 92 pixels.
        scroller->set_min_content_height(kComposerLineHeight + 12);
        scroller->set_max_content_height(4 * kComposerLineHeight + 12);
        scroller->set_propagate_natural_height(true);
        scroller->add(*composer_);
        // The hint sits over the empty field; the buffer itself stays empty.
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*scroller);
        auto* hint = todoMuted("Leave a message", "todo_dialog_message_hint");
        hint->set_valign(Gtk::ALIGN_START);
        hint->set_margin_start(10);
        hint->set_margin_top(7);
        overlay->add_overlay(*hint);
        // Lets clicks on the hint through to the field beneath, so the user can click on the words
        // and start typing.
        overlay->set_overlay_pass_through(*hint, true);
        // A plain pointer, because the handler below is stored in the buffer's own signal. A
        // counted reference there would make the buffer keep itself alive.
        Gtk::TextBuffer* buffer = composer_->get_buffer().get();
        // rebuild() ends by showing all children, which would otherwise lay the hint over restored
        // text.
        hint->set_no_show_all(true);
        hint->set_visible(buffer->size() == 0);
        buffer->signal_changed().connect([hint, buffer] { hint->set_visible(buffer->size() == 0); });
        line->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
        auto* send = todoIconButton("send", "Send message", "todo_dialog_send");
        send->set_sensitive(!busy_);
        send->signal_clicked().connect([this] { sendMessage(); });
        line->pack_start(*send, Gtk::PACK_SHRINK);
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return box;
}

// Collects the foot of the pane: why the user cannot decide, how many prerequisites are still
// open, then the decision buttons. A settled to-do gets an empty list.
std::vector<Gtk::Widget*> AssessmentTodoDialogView::actions(const AssessmentTodo& todo) {
    std::vector<Gtk::Widget*> out;
    const bool settled = todo.isDone();
    if (!canDecide() && !settled) out.push_back(todoPlainLabel(kReadOnlyText, "todo_dialog_read_only"));
    const std::size_t open = todoOpenPrerequisites(*todo.task);
    if (!settled && open > 0) {
        auto* label = todoPlainLabel(todoPrerequisitesText(open), "todo_dialog_prerequisites");
        label->get_style_context()->add_class("error");
        out.push_back(label);
    }
    if (!settled) {
        TodoDecide onDecide;
        // The callback stays empty while the user may not decide, an action is running or a
        // prerequisite is open. With two open prerequisites the buttons are still added, under the
        // line that explains them, but without a callback.
        if (canDecide() && !busy_ && open == 0) onDecide = [this](const TodoDecision& d) { decide(d); };
        out.push_back(Gtk::make_managed<TodoDecisionButtons>("todo_dialog", TodoDecision::availableFor(todo),
                                                             std::move(onDecide), busy_, false));
    }
    return out;
}

// busy_ is set before the coroutine starts, so a second click that arrives ahead of the redraw is
// turned away. The to-do is passed by value, so a list update during the call does not change what
// is being decided.
void AssessmentTodoDialogView::decide(const TodoDecision& decision) {
    if (busy_ || !lastKnown_) return;
    busy_ = true;
    requestRebuild();
    spawn(runDecision(decision, *lastKnown_));
}

engine::Future<void> AssessmentTodoDialogView::runDecision(const TodoDecision& decision, AssessmentTodo todo) {
    const TodoDecisionOutcome outcome =
        co_await applyTodoDecision(*this, ref(), inputs_.assessmentId, decision, todoDetails(todo), todo);
    // The dialog may have closed during the call; nothing of the view is touched in that case.
    if (!active()) co_return;
    busy_ = false;
    // Only an applied decision refreshes the single to-do. Any other outcome just frees the
    // controls, and a forbidden one also takes them away for good.
    if (outcome == TodoDecisionOutcome::forbidden) forbidden_ = true;
    if (outcome == TodoDecisionOutcome::applied) invalidateTodo();
    requestRebuild();
}

// Shared path for messages, uploads and answers: one at a time, with a toast for the result. A
// failure is logged even after the dialog has closed, but it is thrown on to the caller only while
// the view is active, after busy_ has been cleared.
engine::Future<void> AssessmentTodoDialogView::run(std::function<engine::Future<void>()> action, std::string success) {
    // This completes normally without calling the action, which a caller cannot tell from success.
    // sendMessage() therefore checks busy_ itself before it calls.
    if (busy_) co_return;
    busy_ = true;
    requestRebuild();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Held rather than thrown on at once, so the toast, the clearing of busy_ and the redraw
        // also happen after a failure.
        failure = std::current_exception();
    }
    if (!failure) {
        invalidateTodo();
        if (active()) BuildContextExtensions::showSuccessToast(*this, success);
    } else {
        const std::string error = vondi::errorText(failure);
        vondi::logError("Assessment todo action failed: " + error);
        if (active()) BuildContextExtensions::showErrorToast(*this, "Action failed: " + error);
    }
    if (!active()) co_return;
    busy_ = false;
    requestRebuild();
    if (failure) std::rethrow_exception(failure);
}

void AssessmentTodoDialogView::sendMessage() {
    if (!composer_ || busy_ || !lastKnown_) return;
    // Surrounding white space is not sent: "  hello " goes out as "hello", and a field of blanks
    // sends nothing.
    const std::string text(vondi::trimWhitespace(std::string(composer_->get_buffer()->get_text())));
    if (text.empty()) return;
    AssessmentTodo todo = *lastKnown_;
    const std::string assessmentId = inputs_.assessmentId;
    // The action captures copies of the ref, the ids and the to-do instead of this, so it does not
    // depend on the view while it runs.
    auto r = ref();
    auto sent = run([r, assessmentId, todo, text]() {
        return r.read(assessmentTodosProvider(assessmentId).notifier())->addMessage(todo, text);
    }, "Message added");
    // The lambda captures nothing and takes its values as parameters, which are kept in the
    // coroutine's frame. Captures would live in the temporary lambda object, which is gone after
    // this statement while the coroutine may still be waiting.
    spawn([](AssessmentTodoDialogView* self, engine::Future<void> sending) -> engine::Future<void> {
        try {
            co_await sending;
        } catch (...) {
            co_return;  // the text stays for another try
        }
        if (!self->active()) co_return;
        // Both copies must be emptied. If only composerText_ were cleared, the next rebuild()
        // would read the sent text back out of the field.
        self->composerText_.clear();
        if (self->composer_) self->composer_->get_buffer()->set_text("");
    }(this, std::move(sent)));
}

engine::Future<void> AssessmentTodoDialogView::upload() {
    if (busy_ || !lastKnown_) co_return;
    vondi::PickedFilesResult picked = co_await vondi::SupportedFilePicker::pickFiles(false);
    // The dialog can close while the picker is open. A cancelled pick, with no accepted file, ends
    // here quietly. The earlier check of lastKnown_ still holds because it is never emptied.
    if (!active() || picked.accepted().size() != 1) co_return;
    AssessmentTodo todo = *lastKnown_;
    const std::string assessmentId = inputs_.assessmentId;
    auto r = ref();
    auto file = picked.accepted().front();
    // run() has already logged the failure and shown it in a toast, so it is swallowed here and
    // the spawned upload ends normally.
    try {
        co_await run([r, assessmentId, todo, file]() {
            return r.read(assessmentTodosProvider(assessmentId).notifier())->uploadAttachment(todo, file);
        }, "File attached to the to-do and assessment");
    } catch (...) {
    }
}

// Takes both strings by value: run() asks for a redraw that deletes the answer control, possibly
// while the answer is still on its way.
engine::Future<void> AssessmentTodoDialogView::answerQuestion(std::string questionId, std::string answer) {
    const std::string assessmentId = inputs_.assessmentId;
    auto r = ref();
    try {
        co_await run([r, assessmentId, questionId, answer]() {
            return r.read(assessmentTodosProvider(assessmentId).notifier())->answerQuestion(questionId, answer);
        }, "Answer recorded");
    } catch (...) {
        // Told in the toast; nothing further to report.
    }
}

void AssessmentTodoDialogView::handleDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args) {
    if (!lastKnown_) return;
    const auto event = todoDocumentEvent(name, args);
    if (!event) return;
    const std::vector<vondi::LineItemPtr> items{lastKnown_->task};
    switch (event->kind) {
    case TodoDocumentEventKind::openCitation: {
        const auto citation = remoteUiCitationById(items, event->id);
        // Three things are needed for a jump: the id is found in this task, the citation is
        // jumpable, and the opener supplied a handler.
        if (citation && citation->isJumpable() && inputs_.onJumpToCitation) inputs_.onJumpToCitation(*citation);
        break;
    }
    case TodoDocumentEventKind::focusMeasurement: {
        const auto measurement = remoteUiMeasurementById(items, event->id);
        if (!measurement || !inputs_.onJumpToMeasurement) break;
        // The jump carries the chosen measurement plus related ids drawn from the task's source
        // measurements; the set drops duplicates among them.
        const auto ids = annotationIdsOnSamePage(*measurement, lastKnown_->task->sourceMeasurementRefs());
        inputs_.onJumpToMeasurement(*measurement, std::set<std::string>(ids.begin(), ids.end()));
        break;
    }
    case TodoDocumentEventKind::openItem:
        // The item is selected before its tab is brought up. The dialog itself stays open over it.
        ref().read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(event->id);
        ref().read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->show(TakeoffWorkTabKind::lineItems);
        break;
    }
}

engine::Future<void> showAssessmentTodoDialog(Gtk::Widget& context, engine::Ref ref, AssessmentTodoDialogInputs inputs) {
    const Gtk::Widget* top = context.get_toplevel();
    // get_toplevel() returns the topmost ancestor even when that is not a window, so the window's
    // height is used only after this check; otherwise the opener's own height serves.
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(context);
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    const vondi::CurrencyFormat currency = vondi::CurrencyScope::of(context);
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* view = Gtk::make_managed<AssessmentTodoDialogView>(ref, std::move(inputs), width, height,
                                                                     [complete] { complete(std::nullopt); });
            // The overlay sits outside the opener's subtree: carry its currency over.
            Gtk::Widget* scoped = vondi::CurrencyScope::wrap(view, currency);
            scoped->show_all();
            return scoped;
        },
        {.name = "todo_dialog_layer"});
}

}  // namespace quillory
