/*
 * Shows one open clarification question of an assessment at a time as a card, with an answer
 * control, paging and a button to the full list. Control runs through rebuild(): provider changes,
 * paging, focus requests and both ends of a send call it, and it refills open_, settles the shown
 * position and updates widgets the constructor built once. index_ is the position asked for,
 * shownPosition_ the one on display; the two can differ until a callback after the frame brings
 * them together. Answers from the slot go through send(), whose busy_ flag swaps the control for a
 * spinner.
 */
#include "app/screens/assessments/tender/widgets/assessment_questions_strip.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/agent_views_look.h"
#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"
#include "app/services/api/clarifications_api.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

namespace quillory {

namespace {

// Managed, so the container that packs the button owns it. The name is the widget's handle for
// styles and lookups; no text label is set, only the icon child.
Gtk::Button* compactIconButton(const std::string& name, std::string_view icon, int size) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("image-button");
    button->add(*agentIcon(icon, size));
    return button;
}

}  // namespace

// Under the tablet width the dialog takes the whole window. Otherwise it takes 85 % of each side,
// capped at 560 by 680: a 1000 by 700 window that counts as wide gives min(850, 560) = 560 by
// min(595, 680) = 595.
ClarificationsDialogFrame clarificationsDialogFrame(int windowWidth, int windowHeight) {
    if (windowWidth < BuildContextExtensions::kTabletWidth) return {true, windowWidth, windowHeight};
    return {false, std::min(static_cast<int>(windowWidth * 0.85), 560), std::min(static_cast<int>(windowHeight * 0.85), 680)};
}

// Builds the whole widget tree once with empty texts; nothing is read from the providers until
// onMount(). The inner widgets are managed by their containers, while card_ is a member of the
// strip itself.
AssessmentQuestionsStrip::AssessmentQuestionsStrip(engine::Ref ref, std::string assessmentId)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessmentId_(std::move(assessmentId)), card_(Gtk::ORIENTATION_VERTICAL) {
    set_name("assessment_questions_strip");
    card_.set_name("strip_card");

    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    icon_ = agentIcon("help_outline", 14);
    top->pack_start(*icon_, false, false);
    title_ = agentLabel("strip_title", "");
    title_->set_lines(2);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    top->pack_start(*title_, true, true);
    viewAll_ = compactIconButton("strip_view_all", "format_list_bulleted", 14);
    viewAll_->set_tooltip_text("View all questions");
    viewAll_->set_valign(Gtk::ALIGN_START);
    viewAll_->signal_clicked().connect([this] { openFullList(); });
    top->pack_end(*viewAll_, false, false);
    card_.pack_start(*top, false, false);

    context_ = agentLabel("strip_context", "");
    context_->set_lines(2);
    context_->set_ellipsize(Pango::ELLIPSIZE_END);
    context_->set_margin_top(4);
    // Keeps the show_all() on the card from revealing this line; the same holds for the spinner
    // and the slot. Their visibility is set by rebuild() alone.
    context_->set_no_show_all(true);
    card_.pack_start(*context_, false, false);

    auto* answer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    answer->set_margin_top(8);
    spinner_ = agentSpinner("strip_answer_busy", 16);
    spinner_->set_margin_top(8);
    spinner_->set_margin_bottom(8);
    spinner_->set_no_show_all(true);
    answer->pack_start(*spinner_, false, false);
    slot_ = Gtk::manage(new vondi::ClarificationAnswerSlot(containerRef()));
    slot_->set_no_show_all(true);
    answer->pack_start(*slot_, false, false);
    card_.pack_start(*answer, false, false);

    auto* pager = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    pager->set_name("strip_pager");
    pager->set_halign(Gtk::ALIGN_CENTER);
    pager->set_margin_top(4);
    previous_ = compactIconButton("strip_previous", "chevron_left", 16);
    previous_->signal_clicked().connect([this] {
        // Steps from the position on display, not from index_, which may still lie past the end.
        // With index_ 4 and three questions, 2 is shown and a press goes to 1.
        if (shownPosition_ < 1) return;
        index_ = shownPosition_ - 1;
        rebuild();
    });
    pager->pack_start(*previous_, false, false);
    pager_ = agentLabel("strip_position", "");
    pager_->set_line_wrap(false);
    pager_->set_margin_start(8);
    pager_->set_margin_end(8);
    pager->pack_start(*pager_, false, false);
    next_ = compactIconButton("strip_next", "chevron_right", 16);
    next_->signal_clicked().connect([this] {
        // The size is cast to int before the subtraction, so an empty list gives -1 and the press
        // does nothing, where an unsigned 0 - 1 would wrap to a huge number.
        if (shownPosition_ >= static_cast<int>(open_.size()) - 1) return;
        index_ = shownPosition_ + 1;
        rebuild();
    });
    pager->pack_start(*next_, false, false);
    card_.pack_start(*pager, false, false);

    pack_start(card_, false, false);
    // Must come before set_no_show_all(true): with that flag set, show_all() on the card would
    // return at once and leave its children hidden.
    card_.show_all();
    // Nothing shown until there is an open question.
    card_.set_no_show_all(true);
    card_.hide();
}

AssessmentQuestionsStrip::~AssessmentQuestionsStrip() {
    // card_ is a member, not a managed child, so it is taken out of the box before the members are
    // destroyed.
    if (card_.get_parent()) remove(card_);
}

void AssessmentQuestionsStrip::onMount() {
    theme_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { restyle(); });
    // A load error is only logged here; the rebuild() after it then hides the strip. Firing
    // immediately fills the strip at mount from whatever the provider already holds.
    listen(clarificationsProvider(assessmentId_),
           [this](const engine::AsyncValue<std::vector<Clarification>>& value) {
               if (value.hasError()) {
                   vondi::logWarning("AssessmentQuestionsStrip: error loading clarifications: " + value.errorText());
               }
               rebuild();
           },
           {.fireImmediately = true});
    listen(focusedClarificationProvider(assessmentId_), [this](const std::optional<std::string>&) { rebuild(); },
           {.fireImmediately = true});
}

void AssessmentQuestionsStrip::rebuild() {
    const auto& value = read(clarificationsProvider(assessmentId_));
    open_.clear();
    // An error counts as no questions, even if the value still carries earlier data. open_ holds
    // copies, so it doesn't depend on the provider's list afterwards.
    if (value.hasValue() && !value.hasError()) {
        for (const Clarification& c : value.value()) {
            if (c.isOpen()) open_.push_back(c);
        }
    }
    // Returning here leaves index_ and shownPosition_ as they were, which is why code that indexes
    // open_ checks for empty first. A focus request also stays untouched until a question is open.
    if (open_.empty()) {
        card_.hide();
        return;
    }
    applyFocusRequest();
    const int count = static_cast<int>(open_.size());
    // Answering the last of four with index_ 3 leaves count 3, so position 2 is shown at once and
    // index_ follows after the frame.
    shownPosition_ = std::clamp(index_, 0, count - 1);
    if (shownPosition_ != index_ && !clampPending_) {
        clampPending_ = true;
        clampFrame_ = afterFrame([this] {
            clampPending_ = false;
            // Clamps against the list as it is when the callback runs, since another rebuild() may
            // have changed it. clampPending_ keeps repeated rebuilds from queueing more than one
            // callback.
            if (!open_.empty()) index_ = std::clamp(index_, 0, static_cast<int>(open_.size()) - 1);
        });
    }
    const Clarification& c = open_[static_cast<std::size_t>(shownPosition_)];
    title_->set_text(c.title);
    const bool hasContext = c.context && !c.context->empty();
    const bool hasAssumption = c.interimAssumption && !c.interimAssumption->empty();
    // The context wins over the interim assumption; restyle() uses the same test on the context to
    // set the assumption in italics.
    context_->set_text(hasContext ? *c.context : hasAssumption ? "Assumed: " + *c.interimAssumption : std::string());
    context_->set_visible(hasContext || hasAssumption);
    if (c.isAnswerable()) {
        vondi::ClarificationAnswerInputs inputs;
        inputs.options = c.options;
        inputs.multiSelect = c.multiSelect;
        // The id is captured by value because c refers into open_, which the next rebuild()
        // clears, including the one send() makes first.
        inputs.onAnswer = [this, id = c.id](std::string text) { return handleAnswer(id, std::move(text)); };
        if (c.multiSelect) {
            inputs.onAnswerMulti = [this, id = c.id](std::vector<std::string> chosen) {
                return handleAnswerMulti(id, std::move(chosen));
            };
        }
        slot_->show(c.id, std::move(inputs));
        slot_->control()->set_name("strip_answer_" + c.id);
        slot_->control()->show_all();
    }
    // Kept while busy: a failed answer's text is there afterwards.
    slot_->set_visible(c.isAnswerable() && !busy_);
    spinner_->set_visible(c.isAnswerable() && busy_);
    // Counted from 1 for the reader: shownPosition_ 1 of three reads "2 / 3", with both arrows
    // enabled.
    pager_->set_text(std::to_string(shownPosition_ + 1) + " / " + std::to_string(count));
    previous_->set_sensitive(shownPosition_ >= 1);
    next_->set_sensitive(shownPosition_ < count - 1);
    restyle();
    card_.show();
}

// Turns a requested question id into a position in open_, so it needs the list already refilled.
// The move and the reset of the request wait until after the frame, with focusPending_ allowing
// one at a time. An id not among the open questions leaves the position empty: the request is
// dropped and the strip stays where it is.
void AssessmentQuestionsStrip::applyFocusRequest() {
    const std::optional<std::string>& focus = read(focusedClarificationProvider(assessmentId_));
    if (!focus || focusPending_) return;
    std::optional<int> position;
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (open_[i].id == *focus) position = static_cast<int>(i);
    }
    focusPending_ = true;
    focusFrame_ = afterFrame([this, position] {
        focusPending_ = false;
        const bool move = position && *position != index_;
        // Set before the notifier is called, so a rebuild() triggered by the focus listener
        // already sees the new position. If the list has shrunk meanwhile, rebuild() clamps it.
        if (move) index_ = *position;
        read(focusedClarificationProvider(assessmentId_).notifier())->focus("");
        if (move) rebuild();
    });
}

// Runs on theme changes as well as at the end of rebuild(), so it may come while no question is
// open. The icon and the card's left border share the shown question's severity colour.
void AssessmentQuestionsStrip::restyle() {
    if (open_.empty()) return;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    const Clarification& c = open_[static_cast<std::size_t>(std::clamp(shownPosition_, 0, static_cast<int>(open_.size()) - 1))];
    const vondi::Argb severity = clarificationSeverityColor(s, c.severity);
    styleAgentIcon(*icon_, severity);
    styleAgentLabel(*title_, theme.textTheme.bodyMedium, s.onSurface, {.weight = 600});
    styleAgentLabel(*context_, theme.textTheme.bodySmall, s.onSurfaceVariant,
                    {.italic = !(c.context && !c.context->empty())});
    styleAgentLabel(*pager_, theme.textTheme.labelSmall, s.onSurfaceVariant);
    vondi::setOwnStylesheet(card_, "agent-views-box",
                            "* { background-color: " + vondi::cssColor(vondi::withOpacity(s.surfaceContainerHighest, 0.5)) +
                                "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::md)) +
                                "px; border: none; border-left: 3px solid " + vondi::cssColor(severity) +
                                "; padding: 10px 12px; }");
}

engine::Future<void> AssessmentQuestionsStrip::handleAnswer(std::string clarificationId, std::string answer) {
    return send(std::move(clarificationId), std::move(answer), std::nullopt);
}

engine::Future<void> AssessmentQuestionsStrip::handleAnswerMulti(std::string clarificationId,
                                                                 std::vector<std::string> answers) {
    return send(std::move(clarificationId), std::nullopt, std::move(answers));
}

// Exactly one of answer and answers is set by the two handlers, and answers decides which call is
// made. The parameters are taken by value so the coroutine keeps them across its awaits. A call
// made while another is in flight completes without sending anything.
engine::Future<void> AssessmentQuestionsStrip::send(std::string clarificationId, std::optional<std::string> answer,
                                                    std::optional<std::vector<std::string>> answers) {
    // One answer at a time from the whole strip.
    if (busy_) co_return;
    busy_ = true;
    rebuild();
    // Held rather than thrown on, so that the busy state is undone and the control shown again
    // before the caller hears of the failure.
    std::exception_ptr failure;
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        ClarificationsApi api(std::move(http));
        if (answers) {
            (void)co_await api.answerMulti(assessmentId_, clarificationId, std::move(*answers));
        } else {
            (void)co_await api.answer(assessmentId_, clarificationId, std::move(*answer));
        }
        // Reached only once the API call has returned without an exception.
        notifyClarificationsChanged(containerRef(), assessmentId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The error only: the answer stays out of the log.
        const std::string error = vondi::errorText(failure);
        // Still a valid test after the move above: moving out the vector leaves the optional
        // engaged.
        vondi::logError(std::string(answers ? "AssessmentQuestionsStrip: multi-answer failed: "
                                            : "AssessmentQuestionsStrip: answer failed: ") +
                        error);
        BuildContextExtensions::showErrorToast(*this, "Failed to submit answer: " + error);
    }
    // Cleared before rebuild(), which reads it to bring the slot back in place of the spinner.
    busy_ = false;
    rebuild();
    if (failure) std::rethrow_exception(failure);
}

// Opens the list on the question now on display. The size is taken once from the toplevel window,
// and the dialog's callbacks work on copied values, not on members of the strip.
void AssessmentQuestionsStrip::openFullList() {
    if (open_.empty()) return;
    Gtk::Widget* top = get_toplevel();
    const auto frame = clarificationsDialogFrame(top ? top->get_allocated_width() : get_allocated_width(),
                                                 top ? top->get_allocated_height() : get_allocated_height());
    const std::optional<std::string> focus = open_[static_cast<std::size_t>(shownPosition_)].id;
    const engine::Ref ref = containerRef();
    const std::string assessmentId = assessmentId_;
    auto opened = vondi::showOverlayDialog<bool>(
        *this,
        [frame, focus, ref, assessmentId](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_name(frame.fullScreen ? "clarifications_dialog_full" : "clarifications_dialog_box");
            box->set_size_request(frame.width, frame.height);
            box->get_style_context()->add_class("background");
            if (!frame.fullScreen) {
                vondi::setOwnStylesheet(*box, "agent-views-box",
                                        "* { border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::md)) +
                                            "px; box-shadow: 0 6px 18px rgba(0,0,0,0.3); }");
            }
            // The continue action posts from the dialog's own context, then closes it.
            auto shown = std::make_shared<WidgetHandle>();
            ClarificationsSheetInputs inputs;
            inputs.assessmentId = assessmentId;
            inputs.focusClarificationId = focus;
            inputs.onClose = [complete] { complete(std::nullopt); };
            inputs.onContinue = [ref, assessmentId, shown, complete] {
                postClarificationsContinueMessage(ref, assessmentId, *shown);
                complete(true);
            };
            auto* content = Gtk::manage(new ClarificationsSheetContent(ref, std::move(inputs)));
            *shown = WidgetHandle::track(*content);
            box->pack_start(*content, true, true);
            return box;
        },
        {.name = "clarifications_dialog"});
    engine::unawaited(opened);
}

}  // namespace quillory
