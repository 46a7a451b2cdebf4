// The chat panel's card of the agent's pending question or permission request,
// and where its answer goes.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

// The card's parts, found again by name when a question replaces another.
struct QuestionCardParts {
    Gtk::Label* header = nullptr;
    Gtk::ScrolledWindow* contextScroller = nullptr;
    // Null until the first question that brings a context; refreshQuestionCard makes it then and
    // reuses it afterwards.
    ChatMarkdownContent* context = nullptr;
    Gtk::Label* question = nullptr;
    ClarificationAnswerSlot* slot = nullptr;
};

// Works only on the box from buildQuestionCard: the stored pointer is dereferenced without a null
// check. The reference is good for as long as the card lives, since the parts are deleted with it.
QuestionCardParts& partsOf(Gtk::Box& card) {
    return *static_cast<QuestionCardParts*>(card.get_data("chat_question_card_parts"));
}

// The css argument is bare declarations such as "font-weight: 500;", because the selector and
// braces are put around it here.
void cardStyle(Gtk::Widget& widget, const std::string& css) {
    setSharedStylesheet(widget, "chat_question_card", "* {" + css + "}");
}

}  // namespace

// Makes the empty card once; refreshQuestionCard fills it and decides when it shows. The card is
// only stored in questionCard_ here, so the caller still has to place it in a container.
void FloatingChatPanel::buildQuestionCard() {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->set_name("chat_question_card");
    card->set_margin_start(8);
    card->set_margin_end(8);
    card->set_margin_top(6);
    card->set_margin_bottom(6);
    auto* parts = new QuestionCardParts;
    // The card owns the parts through the destroy callback. The struct holds plain pointers: the
    // widgets themselves are managed and belong to the containers they are packed into.
    card->set_data("chat_question_card_parts", parts, [](void* p) { delete static_cast<QuestionCardParts*>(p); });
    parts->header = Gtk::make_managed<Gtk::Label>();
    parts->header->set_name("chat_question_header");
    parts->header->set_xalign(0);
    parts->header->set_line_wrap(true);
    card->pack_start(*parts->header, false, false);
    parts->contextScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    parts->contextScroller->set_name("chat_question_context");
    parts->contextScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with its content up to the maximum height that refreshQuestionCard sets,
    // and scrolls beyond that.
    parts->contextScroller->set_propagate_natural_height(true);
    card->pack_start(*parts->contextScroller, false, false);
    parts->question = Gtk::make_managed<Gtk::Label>();
    parts->question->set_name("chat_question_text");
    parts->question->set_xalign(0);
    parts->question->set_line_wrap(true);
    // A long path or token without blanks may break inside the word, so it cannot force the panel
    // wider.
    parts->question->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    parts->question->set_width_chars(10);
    // The box already puts 6 between its children, so 6 more makes a gap of 12 above the answer
    // control.
    parts->question->set_margin_bottom(12 - 6);
    card->pack_start(*parts->question, false, false);
    parts->slot = Gtk::make_managed<ClarificationAnswerSlot>(ref());
    parts->slot->set_name("chat_question_answer");
    card->pack_start(*parts->slot, false, false);
    questionCard_ = card;
}

// Brings the card in line with the session's pending question. It can be called repeatedly: an
// unchanged, visible question returns early, and a missing one hides the card.
void FloatingChatPanel::refreshQuestionCard() {
    if (!questionCard_) return;
    const bool peerSelected = peers_ && peers_->selectedPeer().has_value();
    // The session state is not read without a session key. A selected peer also hides the card,
    // even while the own session has a question waiting.
    std::shared_ptr<const PendingQuestion> question =
        args_.sessionKey.empty() || peerSelected ? nullptr : sessionState().pendingQuestion;
    if (!question) {
        // The control stays until another question replaces it: the same question coming back keeps its input.
        questionShown_ = nullptr;
        questionCard_->hide();
        return;
    }
    // Compares the object, not its text: a new PendingQuestion object with equal content fills the
    // card again. Holding it in questionShown_ keeps its address from being reused, so equal
    // pointers do mean the same question.
    if (question == questionShown_ && questionCard_->get_visible()) return;
    questionShown_ = question;
    QuestionCardParts& parts = partsOf(*questionCard_);
    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& s = theme.colorScheme;
    cardStyle(*questionCard_, "background: " + cssColor(withOpacity(s.primary, 0.15)) + "; border: 1px solid " +
                                  cssColor(withOpacity(s.primary, 0.3)) + "; border-radius: 12px; padding: 12px;");
    const std::string header = question->header.value_or("");
    parts.header->set_text(header);
    cardStyle(*parts.header, "font-size: 12px; font-weight: 600; color: " + cssColor(s.primary) + ";");
    parts.header->set_visible(!header.empty());

    // The agent's text (a command, a diff, a preview): through the one renderer that shows raw HTML as text.
    const std::string context = question->context.value_or("");
    // The scroller is only hidden; an earlier context widget stays inside it for the next question
    // that has one.
    if (context.empty()) {
        parts.contextScroller->hide();
    } else {
        // The scroller takes one child, so the content widget is added once and later only given
        // new markdown, and only when the text differs.
        if (!parts.context) {
            parts.context = Gtk::make_managed<ChatMarkdownContent>(
                ref(), context, theme.textTheme.bodySmall.withColor(s.onSurface));
            parts.contextScroller->add(*parts.context);
        } else if (parts.context->markdown() != context) {
            parts.context->setMarkdown(context);
        }
        // Sixty percent of the window height, at least 40: a height of 900 gives 540, and a height
        // of 50 gives 40 instead of 30.
        parts.contextScroller->set_max_content_height(std::max(40, static_cast<int>(windowSize().height * 0.6)));
        parts.contextScroller->show_all();
    }
    parts.question->set_text(question->question);
    cardStyle(*parts.question, "font-weight: 500;");

    ClarificationAnswerInputs inputs;
    inputs.options = question->options;
    inputs.multiSelect = question->multiSelect;
    inputs.decisionStyle = false;
    const std::string id = question->id;
    // The callbacks can outlive the panel, so they hold a weak reference and test it before
    // touching this. An answer arriving after the panel is gone completes at once and sends
    // nothing.
    std::weak_ptr<bool> alive = alive_;
    inputs.onAnswer = [this, alive, id](std::string answer) -> engine::Future<void> {
        if (!alive.lock()) return engine::makeReadyFuture();
        return answerQuestion(id, std::move(answer));
    };
    // Set only for multi-select questions. The chosen options become one string in the order
    // given: "A" and "B" are sent as "A, B".
    if (question->multiSelect) {
        inputs.onAnswerMulti = [this, alive, id](std::vector<std::string> chosen) -> engine::Future<void> {
            if (!alive.lock()) return engine::makeReadyFuture();
            std::string joined;
            for (const std::string& option : chosen) joined += (joined.empty() ? "" : ", ") + option;
            return answerQuestion(id, std::move(joined));
        };
    }
    parts.slot->show(id, std::move(inputs));
    parts.slot->show_all();
    questionCard_->show();
}

// Sends the answer to the permission request or to the question, whichever is pending now. Both
// parameters are taken by value so that they live in the coroutine across its suspension. Failures
// end here as a log line and a notice; they do not reach the caller's future.
engine::Future<void> FloatingChatPanel::answerQuestion(std::string questionId, std::string answer) {
    std::weak_ptr<bool> alive = alive_;
    try {
        if (args_.sessionKey.empty()) throw StateError("No pending question to answer.");
        std::shared_ptr<GoAgentSessionController> controller = sessionController();
        // Read now, not when the card was built.
        std::shared_ptr<const PendingQuestion> current = sessionState().pendingQuestion;
        // Another question took this one's place: the answer was meant for the one gone, and goes to none.
        if (current && current->id != questionId) throw StateError("No pending question to answer.");
        // A permission answer needs the request's id, and the suggested rule goes along only when
        // it is not empty. The local shared pointer keeps the request alive during the wait, even
        // if the session state moves on.
        if (current && current->source == PendingQuestionSource::permission && current->permission) {
            const std::string rule = current->permission->suggestedRule;
            co_await controller->resolvePermission(std::move(answer), current->permission->permissionId,
                                                   rule.empty() ? std::nullopt : std::optional(rule));
        } else {
            co_await controller->answerQuestion(std::move(answer));
        }
    } catch (...) {
        // The error alone: the answer is the user's text.
        const std::string error = errorText(std::current_exception());
        logError("Failed to answer question: " + error);
        // The panel may have gone during the wait. Logging does not need it, but notify does.
        if (alive.lock()) notify(ChatNotifyLevel::error, "Failed to send answer: " + error);
    }
}

}  // namespace vondi
