/*
 * Shows an assessment's clarifications as cards grouped by severity and lets the user answer the
 * open ones in place. The value of clarificationsProvider drives it: the sheet turns it into an
 * error, loading, empty or list body, and a list is matched by clarification id against the cards
 * already there, so those keep their state across a reload. A card starts as a placeholder;
 * scrolling and layout schedule an idle pass that builds the ones near the visible part. An answer
 * runs from the control through the card's send to the API, and then onAnswered calls
 * notifyClarificationsChanged. The footer's button listens to the same provider on its own and
 * reports through onContinue.
 */
#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/agent_views_look.h"
#include "app/services/api/clarifications_api.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <utility>

namespace quillory {

namespace {

// How long a change of tint takes. animateTint divides the elapsed time by it, so at one tick each
// 16 ms a change takes about 13 ticks.
constexpr auto kTintDuration = std::chrono::milliseconds(200);
// Cards this far outside the visible part are built too.
constexpr double kControlReach = 400;
// What a card not yet built stands in for.
constexpr int kUnbuiltCardHeight = 96;
// Counted across the groups in the order they are shown: with 3 blocking and 10 important cards,
// the 3 blocking and the first 5 important ones are built at once.
constexpr std::size_t kBuiltBeforeFirstFrame = 8;

// The index is the group number used by kSeverityCaptions, groups_ and the order lists in
// showList, so all of them must keep this order. A severity not listed here gets no card.
const char* const kSeverities[] = {"blocking", "important", "info"};
const char* const kSeverityCaptions[] = {"Blocking", "Important", "Info"};

void setInset(Gtk::Widget& widget, int horizontal, int vertical) {
    widget.set_margin_start(horizontal);
    widget.set_margin_end(horizontal);
    widget.set_margin_top(vertical);
    widget.set_margin_bottom(vertical);
}

// ASCII letters only and the same in every locale; the bytes of other UTF-8 characters pass
// through unchanged.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(g_ascii_toupper(c));
    return text;
}

vondi::Argb kindColor(const vondi::ColorScheme& s, ClarificationKindLook::Tone tone) {
    switch (tone) {
    case ClarificationKindLook::Tone::tertiary: return s.tertiary;
    case ClarificationKindLook::Tone::error: return s.error;
    case ClarificationKindLook::Tone::primary: break;
    }
    // Outside the switch, so a tone that matches no case still gets a colour.
    return s.primary;
}

// The kind in a small tinted box.
Gtk::Widget* kindBadge(const std::string& kind, const vondi::AppThemeData& theme) {
    const ClarificationKindLook look = clarificationKindLook(kind);
    const vondi::Argb color = kindColor(theme.colorScheme, look.tone);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    box->set_name("drawer_kind_badge");
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* label = agentLabel("drawer_kind_label", look.label);
    label->set_line_wrap(false);
    vondi::TextStyle style = theme.textTheme.labelSmall;
    style.fontSize = 10;
    styleAgentLabel(*label, style, color, {.weight = 600});
    box->pack_start(*label, false, false);
    // Fill and border are the label's own colour at 12 % and 30 %. They are fixed here, so a new
    // kind or theme needs a new badge, which is what placeBadge makes.
    styleAgentBox(*box, vondi::withOpacity(color, 0.12), vondi::withOpacity(color, 0.30), vondi::AppShape::xs, 6, 2);
    return box;
}

// Only a settled value counts: while a list is loading again or has an error the button is off,
// even if an earlier list is still held. One answered question is enough, and an empty list gives
// false.
bool continueEnabled(const engine::AsyncValue<std::vector<Clarification>>& value) {
    if (!value.hasValue() || value.isLoading() || value.hasError()) return false;
    return std::any_of(value.value().begin(), value.value().end(),
                       [](const Clarification& c) { return c.isAnswerable() && c.isAnswered(); });
}

// "Continue — incorporate answers": enabled once an answerable question is answered.
class ContinueButton : public engine::ui::View<Gtk::Box> {
public:
    ContinueButton(engine::Ref ref, std::string assessmentId, std::function<void()> onPressed)
        : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL),
          assessmentId_(std::move(assessmentId)),
          onPressed_(std::move(onPressed)) {
        set_name("clarifications_continue_area");
        button_.set_name("clarifications_continue");
        button_.get_style_context()->add_class("suggested-action");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->pack_start(*agentIcon("arrow_forward", 16), false, false);
        auto* label = Gtk::manage(new Gtk::Label("Continue — incorporate answers"));
        label->set_name("clarifications_continue_label");
        row->pack_start(*label, false, false);
        button_.add(*row);
        // Off until the listener in onMount has delivered a value.
        button_.set_sensitive(false);
        button_.signal_clicked().connect([this] {
            if (onPressed_) onPressed_();
        });
        pack_start(button_, true, true);
    }
    // The button is a member, not a managed child, so it is taken out of the box before its own
    // destructor runs.
    ~ContinueButton() override {
        if (button_.get_parent()) remove(button_);
    }

private:
    void onMount() override {
        // With fireImmediately the present value is handled at once; without it the button would
        // stay off until the next change.
        listen(clarificationsProvider(assessmentId_),
               [this](const engine::AsyncValue<std::vector<Clarification>>& value) {
                   button_.set_sensitive(continueEnabled(value));
               },
               {.fireImmediately = true});
    }

    std::string assessmentId_;
    std::function<void()> onPressed_;
    Gtk::Button button_;
};

// Takes the shared_ptr by value: the caller does not wait, so the coroutine's own copy keeps the
// controller alive across both awaits. If starting the session throws, no message is sent.
engine::Future<void> sendContinueMessage(std::shared_ptr<vondi::GoAgentSessionController> session) {
    // A chat never opened has no session yet: it starts one first.
    if (!session->state().session) co_await session->initSession();
    co_await session->sendMessage(kClarificationsContinueMessage);
}

}  // namespace

// Any other severity, "info" included, gets the secondary colour.
vondi::Argb clarificationSeverityColor(const vondi::ColorScheme& scheme, const std::string& severity) {
    if (severity == "blocking") return scheme.error;
    if (severity == "important") return scheme.tertiary;
    return scheme.secondary;
}

ClarificationKindLook clarificationKindLook(const std::string& kind) {
    if (kind == "info_request") return {"Info request", ClarificationKindLook::Tone::primary};
    if (kind == "provisional_scope") return {"Provisional", ClarificationKindLook::Tone::primary};
    if (kind == "risk_flag") return {"Risk flag", ClarificationKindLook::Tone::tertiary};
    if (kind == "deal_breaker") return {"Deal breaker", ClarificationKindLook::Tone::error};
    // An unknown kind is shown under its raw text in the primary tone, so its badge is still
    // readable.
    return {kind, ClarificationKindLook::Tone::primary};
}

// Focus wins over answered. Focused gives the primary colour at 0.12 fill and 0.40 border; only
// answered gives primary at 0.06 and 0.15; neither gives the neutral surface colour at 0.04 and
// 0.15.
ClarificationTint clarificationTint(bool focused, bool answered) {
    return {focused || answered, focused ? 0.12 : answered ? 0.06 : 0.04, focused ? 0.40 : 0.15};
}

void postClarificationsContinueMessage(const engine::Ref& ref, const std::string& assessmentId,
                                       const WidgetHandle& context) {
    try {
        auto session = ref.read(vondi::goAgentSessionControllerProvider(assessmentId).notifier());
        // Not waited for: the function goes on to open the panel while the message is still on its
        // way.
        engine::unawaited(sendContinueMessage(std::move(session)));
        // Only a minimized panel is touched; one that is already open is left as it is.
        if (ref.read(vondi::floatingChatPanelControllerProvider).isMinimized) {
            ref.read(vondi::floatingChatPanelControllerProvider.notifier())->setMinimized(false);
        }
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("ClarificationsDrawer: failed to post continue message: " + error);
        // The widget behind the handle may be gone by now; the error is then only logged.
        if (Gtk::Widget* shown = context.get()) {
            BuildContextExtensions::showErrorToast(*shown, "Failed to send message: " + error);
        }
    }
}

// --- card ---

DrawerClarificationItem::DrawerClarificationItem(engine::Ref ref, DrawerClarificationItemInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      texts_(Gtk::ORIENTATION_VERTICAL),
      answerArea_(Gtk::ORIENTATION_VERTICAL) {
    set_name("drawer_item_" + inputs_.clarification.id);
    answerArea_.set_name("drawer_answer_area");
    answerArea_.set_margin_top(10);
    // A show_all() from a parent skips this area, so only updateAnswerArea decides whether it
    // shows. The spinner is marked the same way for the same reason.
    answerArea_.set_no_show_all(true);
    spinner_ = agentSpinner("drawer_answer_busy", 16);
    spinner_->set_margin_top(8);
    spinner_->set_margin_bottom(8);
    spinner_->set_no_show_all(true);
    answerArea_.pack_start(*spinner_, false, false);
    pack_start(texts_, false, false);
    pack_start(answerArea_, false, false);
    target_ = shown_ = clarificationTint(inputs_.isFocused, inputs_.clarification.isAnswered());
    shownFill_ = shown_.fill;
    shownBorder_ = shown_.border;
    // Built once the list sees it (ensureControl), in the theme of the place it is shown;
    // until then it keeps about a card's height.
    set_size_request(-1, kUnbuiltCardHeight);
    updateAnswerArea();
    show_all();
}

// Both boxes are members, so they leave the card while they are still whole.
DrawerClarificationItem::~DrawerClarificationItem() {
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(&texts_), static_cast<Gtk::Widget*>(&answerArea_)}) {
        if (own->get_parent()) remove(*own);
    }
}

void DrawerClarificationItem::onMount() {
    // Built before it was placed: the texts take the subtree's theme now, and on every change.
    // Built before it was placed, in another theme: again in this one.
    if (textsBuilt_ && textsTheme_ != &vondi::appThemeOf(*this)) rebuildTexts();
    // The first call paints the tint directly, because nothing has been painted yet; later ones
    // may ease.
    restyle();
    // Texts not built yet are left alone here: they read the theme when rebuildTexts first runs.
    // The tint is redone in either case, as a placeholder has one too.
    theme_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) {
        if (textsBuilt_) rebuildTexts();
        restyle();
    });
}

// Compares the old clarification with the new one and touches only what differs, so a reload does
// not disturb a card in use. The two references point into inputs_ and inputs, so all comparing
// has to be done before either is moved.
void DrawerClarificationItem::setInputs(DrawerClarificationItemInputs inputs) {
    const Clarification& before = inputs_.clarification;
    const Clarification& after = inputs.clarification;
    const bool textsChanged = before.title != after.title || before.context != after.context ||
                              before.interimAssumption != after.interimAssumption || before.kind != after.kind ||
                              before.status != after.status || before.answer != after.answer;
    const bool controlChanged = before.options != after.options || before.multiSelect != after.multiSelect;
    // Severity and focus are checked apart from the texts: neither changes a label, but a change
    // of either still goes on to the restyle below.
    if (!textsChanged && !controlChanged && before.severity == after.severity &&
        inputs_.isFocused == inputs.isFocused) {
        // The same card: a reload of the others leaves it as it is.
        inputs_ = std::move(inputs);
        return;
    }
    // Takes the old clarification out while the new inputs go in: updateTexts needs both, the old
    // from here and the new from inputs_.
    const Clarification previous = std::exchange(inputs_, std::move(inputs)).clarification;
    if (textsChanged && textsBuilt_) updateTexts(previous);
    // The control is given its new options in place rather than replaced. If the question can no
    // longer be answered, updateAnswerArea below takes the control away.
    if (control_ && controlChanged) {
        vondi::ClarificationAnswerInputs answer;
        answer.options = inputs_.clarification.options;
        answer.multiSelect = inputs_.clarification.multiSelect;
        answer.onAnswer = [this](std::string text) { return handleAnswer(std::move(text)); };
        if (inputs_.clarification.multiSelect) {
            answer.onAnswerMulti = [this](std::vector<std::string> chosen) { return handleAnswerMulti(std::move(chosen)); };
        }
        control_->setInputs(std::move(answer));
    }
    updateAnswerArea();
    restyle();
}

// Makes all the texts anew in the theme of the card's present place. It serves the first build, a
// change of theme and a move to a place with another theme.
void DrawerClarificationItem::rebuildTexts() {
    textsBuilt_ = true;
    // Gives up the placeholder's fixed height; -1 lets the card take the size its contents need.
    set_size_request(-1, -1);
    engine::ui::destroyChildrenOnIdle(texts_);
    // The old parts are on their way out, so the pointers are cleared before the place functions
    // run. A pointer left set would make placePart keep a part that is about to be destroyed.
    top_ = nullptr;
    badge_ = check_ = assumed_ = answerLine_ = nullptr;
    title_ = context_ = nullptr;
    const auto& theme = vondi::appThemeOf(*this);
    // The address tells which theme the texts were made in; onMount and updateTexts compare it to
    // decide on a full rebuild.
    textsTheme_ = &theme;
    top_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    title_ = agentLabel("drawer_title_" + inputs_.clarification.id, inputs_.clarification.title);
    top_->pack_start(*title_, true, true);
    texts_.pack_start(*top_, false, false);
    placeBadge(theme);
    styleTitle(theme);
    // From here the order counts: the check goes in after badge and title, and the positions of
    // the assumption and the answer line depend on which parts above them exist.
    placeCheck(theme);
    placeContext(theme);
    placeAssumed(theme);
    placeAnswerLine(theme);
    texts_.show_all();
}

namespace {

// The part at position in box, or out of it (to be destroyed) when it is no longer wanted.
void placePart(Gtk::Box& box, Gtk::Widget*& part, bool wanted, int position, const std::function<Gtk::Widget*()>& make) {
    if (!wanted) {
        if (part) engine::ui::destroyOnIdle(*part);
        // part refers to the caller's own pointer, so clearing it lets a later call make the part
        // again.
        part = nullptr;
        return;
    }
    // A part that exists is kept as it is, even if its text has changed. Callers must update it or
    // clear the pointer first, as placeContext, placeAssumed and placeAnswerLine do.
    if (part) return;
    part = make();
    box.pack_start(*part, false, false);
    // pack_start puts the part last, so it is then moved to its place among those already there.
    box.reorder_child(*part, position);
    part->show_all();
}

// Where a part goes: after those before it that are shown.
int positionAfter(std::initializer_list<const Gtk::Widget*> before) {
    int position = 0;
    // A null pointer stands for a part not shown. For the assumption, {top_, context_} gives 2
    // with a context and 1 without.
    for (const Gtk::Widget* part : before) position += part ? 1 : 0;
    return position;
}

}  // namespace

// Always made anew, since both its label and its colours come from the kind. It goes to position
// 0, before the title.
void DrawerClarificationItem::placeBadge(const vondi::AppThemeData& theme) {
    if (badge_) engine::ui::destroyOnIdle(*badge_);
    badge_ = kindBadge(inputs_.clarification.kind, theme);
    top_->pack_start(*badge_, false, false);
    top_->reorder_child(*badge_, 0);
    badge_->show_all();
}

void DrawerClarificationItem::styleTitle(const vondi::AppThemeData& theme) {
    const auto& s = theme.colorScheme;
    // An answered question has its title struck through and at half opacity.
    const bool answered = inputs_.clarification.isAnswered();
    styleAgentLabel(*title_, theme.textTheme.bodyMedium, answered ? vondi::withOpacity(s.onSurface, 0.5) : s.onSurface,
                    {.weight = 600, .struck = answered});
}

void DrawerClarificationItem::placeCheck(const vondi::AppThemeData& theme) {
    const Clarification& c = inputs_.clarification;
    // Position 2 is behind the badge at 0 and the title at 1, so both must be in the row already.
    placePart(*top_, check_, c.isAnswered(), 2, [&] {
        auto* check = agentIcon("check_circle", 14);
        check->set_name("drawer_answered_" + c.id);
        styleAgentIcon(*check, theme.colorScheme.primary);
        return check;
    });
}

void DrawerClarificationItem::placeContext(const vondi::AppThemeData& theme) {
    const Clarification& c = inputs_.clarification;
    // No context and an empty one are treated alike: no label, and no gap for it.
    const bool wanted = c.context && !c.context->empty();
    if (wanted && context_) {
        // An existing label only gets its new text, because placePart would leave it with the old
        // one.
        if (context_->get_text() != *c.context) context_->set_text(*c.context);
        return;
    }
    // placePart needs a reference to a Gtk::Widget pointer and context_ is a Gtk::Label pointer,
    // so it goes through a local. The cast back holds because the only part ever made here is a
    // label.
    Gtk::Widget* part = context_;
    placePart(texts_, part, wanted, 1, [&] {
        auto* context = agentLabel("drawer_context_" + c.id, *c.context);
        context->set_margin_top(4);
        styleAgentLabel(*context, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        return context;
    });
    context_ = static_cast<Gtk::Label*>(part);
}

void DrawerClarificationItem::placeAssumed(const vondi::AppThemeData& theme) {
    const Clarification& c = inputs_.clarification;
    const bool wanted = c.interimAssumption && !c.interimAssumption->empty();
    // Its text is short and rarely changes: a changed one is made again.
    if (assumed_ && wanted && assumedText_ != *c.interimAssumption) {
        engine::ui::destroyOnIdle(*assumed_);
        assumed_ = nullptr;
    }
    placePart(texts_, assumed_, wanted, positionAfter({top_, context_}), [&] {
        const auto& s = theme.colorScheme;
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        box->set_margin_top(6);
        auto* assumed = agentLabel("drawer_assumed_" + c.id, "Assumed: " + *c.interimAssumption);
        styleAgentLabel(*assumed, theme.textTheme.bodySmall, s.onSurfaceVariant, {.italic = true});
        box->pack_start(*assumed, true, true);
        styleAgentBox(*box, vondi::withOpacity(s.secondary, 0.08), vondi::withOpacity(s.secondary, 0.20),
                      vondi::AppShape::xs, 8, 4);
        return box;
    });
    // Remembers what the label says, for the comparison at the next call; cleared when nothing is
    // shown.
    assumedText_ = wanted ? *c.interimAssumption : std::string();
}

void DrawerClarificationItem::placeAnswerLine(const vondi::AppThemeData& theme) {
    const Clarification& c = inputs_.clarification;
    // Both the answered status and a text are needed: a question answered without text shows the
    // check mark but no line.
    const bool wanted = c.isAnswered() && c.answer && !c.answer->empty();
    if (answerLine_ && wanted && answerText_ != *c.answer) {
        engine::ui::destroyOnIdle(*answerLine_);
        answerLine_ = nullptr;
    }
    // Comes after the assumption, so it must be placed after placeAssumed has settled assumed_.
    // With a context and no assumption the position is 2.
    placePart(texts_, answerLine_, wanted, positionAfter({top_, context_, assumed_}), [&] {
        const auto& s = theme.colorScheme;
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        line->set_margin_top(6);
        auto* icon = agentIcon("reply", 12);
        styleAgentIcon(*icon, s.primary);
        line->pack_start(*icon, false, false);
        auto* answer = agentLabel("drawer_answer_" + c.id, *c.answer);
        styleAgentLabel(*answer, theme.textTheme.bodySmall, s.primary);
        line->pack_start(*answer, true, true);
        return line;
    });
    answerText_ = wanted ? *c.answer : std::string();
}

// Expects inputs_ to hold the new clarification already and takes the previous one only to see
// what changed.
void DrawerClarificationItem::updateTexts(const Clarification& before) {
    const auto& theme = vondi::appThemeOf(*this);
    // Parts that would be kept still have the other theme's colours, so the whole set is made
    // again.
    if (&theme != textsTheme_) {
        rebuildTexts();
        return;
    }
    const Clarification& c = inputs_.clarification;
    if (before.kind != c.kind) placeBadge(theme);
    if (before.title != c.title) title_->set_text(c.title);
    if (before.isAnswered() != c.isAnswered()) styleTitle(theme);
    // These four run without a check of their own, as each leaves an unchanged part alone. They go
    // from top to bottom because the later ones count the parts above them.
    placeCheck(theme);
    placeContext(theme);
    placeAssumed(theme);
    placeAnswerLine(theme);
}

// Turns a placeholder into a full card. May be called again at any time: texts and control that
// are already there are not made twice.
void DrawerClarificationItem::ensureControl() {
    if (!textsBuilt_) rebuildTexts();
    const Clarification& c = inputs_.clarification;
    // The texts are built before this check, so a question that takes no answer still shows them.
    // Only an answerable, open one gets a control.
    if (control_ || !c.isAnswerable() || !c.isOpen()) return;
    vondi::ClarificationAnswerInputs answer;
    answer.options = c.options;
    answer.multiSelect = c.multiSelect;
    answer.onAnswer = [this](std::string text) { return handleAnswer(std::move(text)); };
    // Set only for a question with several choices; otherwise the callback stays empty.
    if (c.multiSelect) {
        answer.onAnswerMulti = [this](std::vector<std::string> chosen) { return handleAnswerMulti(std::move(chosen)); };
    }
    control_ = Gtk::manage(new vondi::ClarificationAnswerWidget(ref(), std::move(answer)));
    control_->set_name("drawer_answer_" + c.id);
    answerArea_.pack_start(*control_, false, false);
    // Shows the new control, or keeps it hidden if an answer is being sent.
    updateAnswerArea();
}

// The one place that sets what the answer area shows, from three things: whether an answer can be
// given, busy_, and whether the control exists. Open and busy gives the spinner without the
// control; open and idle gives the control without the spinner; answered hides the whole area.
void DrawerClarificationItem::updateAnswerArea() {
    const Clarification& c = inputs_.clarification;
    const bool answerable = c.isAnswerable() && c.isOpen();
    if (!answerable && control_) {
        // Answered: the control goes.
        answerArea_.remove(*control_);
        // The control is managed, so removing it from its box ends it and the pointer must not be
        // kept.
        control_ = nullptr;
    }
    answerArea_.set_visible(answerable);
    spinner_->set_visible(answerable && busy_);
    if (control_) {
        // Kept while busy, so a failed answer's text is still there afterwards.
        control_->set_visible(!busy_);
        if (!busy_) control_->show_all();
    }
}

void DrawerClarificationItem::restyle() {
    target_ = clarificationTint(inputs_.isFocused, inputs_.clarification.isAnswered());
    const auto& s = vondi::appThemeOf(*this).colorScheme;
    const vondi::Argb color = target_.primary ? s.primary : s.surfaceContainerHighest;
    // On the first paint, or while the card is not on screen, there is nobody to see a change, so
    // the tint jumps to its target.
    if (!painted_ || !get_mapped()) {
        shown_ = target_;
        painted_ = true;
        paintTint(target_.fill, target_.border, color);
        return;
    }
    // Nothing to do when the tint is already there and at rest. While a change is still running, a
    // new one starts from the point it has reached.
    if (shown_ == target_ && shownColor_ == color && !tweenTimer_.isActive()) return;
    // Eases from what is drawn now.
    fromFill_ = shownFill_;
    fromBorder_ = shownBorder_;
    fromColor_ = shownColor_;
    toColor_ = color;
    tweenStart_ = engine::Clock::current().monotonicNow();
    shown_ = target_;
    // animateTint restarts this timer until the change is complete.
    tweenTimer_ = engine::Timer(std::chrono::milliseconds(16), [this] { animateTint(); });
}

void DrawerClarificationItem::animateTint() {
    // Goes by the clock, not by the number of ticks, so a late tick catches up; the cap at 1 makes
    // the last frame land exactly on the target. From fill 0.04 to 0.12, after 100 ms t is 0.5 and
    // the fill 0.08.
    const double t = std::min(1.0, std::chrono::duration<double>(engine::Clock::current().monotonicNow() - tweenStart_) /
                                       std::chrono::duration<double>(kTintDuration));
    paintTint(fromFill_ + (target_.fill - fromFill_) * t, fromBorder_ + (target_.border - fromBorder_) * t,
              vondi::lerpArgb(fromColor_, toColor_, t));
    if (t < 1) tweenTimer_.restart();
}

void DrawerClarificationItem::paintTint(double fill, double border, vondi::Argb color) {
    // Steps of 1 %: the frames of a change share their sheets with every other card's.
    fill = std::round(fill * 100) / 100;
    border = std::round(border * 100) / 100;
    // Frames that round to the same values are not styled again: fills of 0.081 and 0.084 both
    // become 0.08. styled_ lets the first call through, because the constructor has already put
    // the starting values into shownFill_ and shownBorder_.
    if (painted_ && fill == shownFill_ && border == shownBorder_ && color == shownColor_ && styled_) return;
    styled_ = true;
    // The rounded values are kept: they are what is drawn, and so where the next change starts.
    shownFill_ = fill;
    shownBorder_ = border;
    shownColor_ = color;
    styleAgentBox(*this, vondi::withOpacity(color, fill), vondi::withOpacity(color, border), vondi::AppShape::sm, 12, 12);
}

// Hands send the single answer and leaves the list unset; handleAnswerMulti does the reverse. send
// relies on exactly one of them being set, as it picks the API call by it.
engine::Future<void> DrawerClarificationItem::handleAnswer(std::string answer) {
    return send(std::move(answer), std::nullopt);
}

engine::Future<void> DrawerClarificationItem::handleAnswerMulti(std::vector<std::string> answers) {
    return send(std::nullopt, std::move(answers));
}

engine::Future<void> DrawerClarificationItem::send(std::optional<std::string> answer,
                                                   std::optional<std::vector<std::string>> answers) {
    // One request at a time: a call made while another is under way completes at once and sends
    // nothing.
    if (busy_) co_return;
    busy_ = true;
    updateAnswerArea();
    // Copied before the first await, since setInputs may replace inputs_ while the request is
    // running.
    const std::string assessmentId = inputs_.assessmentId;
    const std::string clarificationId = inputs_.clarification.id;
    std::exception_ptr failure;
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        ClarificationsApi api(std::move(http));
        // Tests whether a list was given, not whether it has entries: an empty list still goes to
        // answerMulti.
        if (answers) {
            (void)co_await api.answerMulti(assessmentId, clarificationId, std::move(*answers));
        } else {
            (void)co_await api.answer(assessmentId, clarificationId, std::move(*answer));
        }
        // Reached only when the API call has succeeded, so a failed answer triggers no reload.
        if (inputs_.onAnswered) inputs_.onAnswered();
    } catch (...) {
        // Held back until the error has been reported and the card is usable again; it is thrown
        // on at the end.
        failure = std::current_exception();
    }
    if (failure) {
        // The error only: the answer the user typed stays out of the log.
        const std::string error = vondi::errorText(failure);
        vondi::logError(std::string(answers ? "DrawerClarificationItem: multi-answer failed: "
                                            : "DrawerClarificationItem: answer failed: ") +
                        error);
        BuildContextExtensions::showErrorToast(*this, "Failed to submit answer: " + error);
    }
    // Must come before the rethrow: with busy_ still set the card would keep its spinner and drop
    // every later answer.
    busy_ = false;
    updateAnswerArea();
    // Handed on, so the control keeps the typed answer and takes input again.
    if (failure) std::rethrow_exception(failure);
}

// --- content ---

ClarificationsSheetContent::ClarificationsSheetContent(engine::Ref ref, ClarificationsSheetInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      body_(Gtk::ORIENTATION_VERTICAL),
      footer_(Gtk::ORIENTATION_VERTICAL) {
    set_name("clarifications_sheet");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_name("clarifications_header");
    setInset(*header, 16, 8);
    headerIcon_ = agentIcon("help_outline", 18);
    headerIcon_->set_name("clarifications_header_icon");
    header->pack_start(*headerIcon_, false, false);
    title_ = agentLabel("clarifications_title", "Information Requests");
    header->pack_start(*title_, true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("clarifications_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->add(*agentIcon("close", 18));
    close->signal_clicked().connect([this] {
        // The callbacks are read from inputs_ at the moment of the click, and an empty one is
        // skipped.
        if (inputs_.onClose) inputs_.onClose();
    });
    header->pack_end(*close, false, false);
    pack_start(*header, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    body_.set_name("clarifications_body");
    // Only the body takes the spare height, so header and footer keep their place whatever the
    // body shows.
    pack_start(body_, true, true);
    footer_.set_name("clarifications_footer");
    setInset(footer_, 16, 12);
    footer_.pack_start(*Gtk::manage(new ContinueButton(containerRef(), inputs_.assessmentId, [this] {
                           if (inputs_.onContinue) inputs_.onContinue();
                       })),
                       false, false);
    pack_start(footer_, false, false);
    show_all();
}

ClarificationsSheetContent::~ClarificationsSheetContent() {
    // The idle callback holds this, so it is called off before anything else goes.
    pendingControls_.disconnect();
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(&body_), static_cast<Gtk::Widget*>(&footer_)}) {
        if (own->get_parent()) remove(*own);
    }
}

// Null when there is no card for the id, which is also the case while a message takes the list's
// place.
DrawerClarificationItem* ClarificationsSheetContent::card(const std::string& id) const {
    const auto it = cards_.find(id);
    return it == cards_.end() ? nullptr : it->second;
}

void ClarificationsSheetContent::onMount() {
    restyleHeaders();
    // Only the headers are restyled here: the cards listen to the theme themselves.
    theme_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { restyleHeaders(); });
    // Calls show at once with the present value, so the body is filled right at mounting.
    listen(clarificationsProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<std::vector<Clarification>>& value) { show(value); },
           {.fireImmediately = true});
}

void ClarificationsSheetContent::restyleHeaders() {
    const auto& theme = vondi::appThemeOf(*this);
    styleAgentLabel(*title_, theme.textTheme.titleMedium, theme.colorScheme.onSurface, {.weight = 700});
    styleAgentIcon(*headerIcon_, theme.colorScheme.primary);
    // groups_ is empty while a message is shown, and the loop then does nothing. Otherwise i is
    // also the index into kSeverities.
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (!groups_[i].header) continue;
        styleAgentLabel(*groups_[i].header, theme.textTheme.labelSmall,
                        clarificationSeverityColor(theme.colorScheme, kSeverities[i]), {.weight = 700});
    }
}

void ClarificationsSheetContent::showMessage(Gtk::Widget* message) {
    // The list goes, and its cards with it.
    engine::ui::destroyChildrenOnIdle(body_);
    // All four are cleared together: a null list_ is what makes the next showList build a new
    // list, and entries left in groups_ or cards_ would point to widgets being destroyed.
    scroller_ = nullptr;
    list_ = nullptr;
    groups_.clear();
    cards_.clear();
    body_.pack_start(*message, true, true);
    body_.show_all();
}

void ClarificationsSheetContent::show(const engine::AsyncValue<std::vector<Clarification>>& value) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    // Checked before the value, so an error is shown even when an earlier list is still held.
    if (value.hasError()) {
        vondi::logError("ClarificationsSheetContent: error: " + value.errorText());
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_name("clarifications_error");
        column->set_valign(Gtk::ALIGN_CENTER);
        setInset(*column, 24, 24);
        auto* icon = agentIcon("error_outline", 32);
        icon->set_halign(Gtk::ALIGN_CENTER);
        styleAgentIcon(*icon, s.error);
        column->pack_start(*icon, false, false);
        auto* text = agentLabel("clarifications_error_text", "Failed to load information requests.");
        text->set_xalign(0.5);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        styleAgentLabel(*text, theme.textTheme.bodyMedium, s.onSurface);
        column->pack_start(*text, false, false);
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name("clarifications_retry");
        retry->get_style_context()->add_class("suggested-action");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { notifyClarificationsChanged(ref(), inputs_.assessmentId); });
        column->pack_start(*retry, false, false);
        showMessage(column);
        return;
    }
    // Only a value with no list at all shows the spinner. While a held list is being loaded again,
    // the cards stay, and with them an answer half typed.
    if (!value.hasValue()) {
        auto* spinner = agentSpinner("clarifications_loading", 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        showMessage(spinner);
        return;
    }
    const auto& clarifications = value.value();
    if (clarifications.empty()) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_name("clarifications_empty");
        column->set_valign(Gtk::ALIGN_CENTER);
        setInset(*column, 24, 24);
        auto* icon = agentIcon("check_circle", 32);
        icon->set_halign(Gtk::ALIGN_CENTER);
        styleAgentIcon(*icon, s.primary);
        column->pack_start(*icon, false, false);
        auto* text = agentLabel("clarifications_empty_text", "No open information requests.");
        text->set_xalign(0.5);
        styleAgentLabel(*text, theme.textTheme.bodyMedium, s.onSurfaceVariant);
        column->pack_start(*text, false, false);
        showMessage(column);
        return;
    }
    showList(clarifications);
}

void ClarificationsSheetContent::showList(const std::vector<Clarification>& clarifications) {
    // Noted before list_ is set below; it decides at the end whether this is the first display.
    const bool fresh = !list_;
    if (!list_) {
        engine::ui::destroyChildrenOnIdle(body_);
        cards_.clear();
        groups_.assign(3, {});
        scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
        scroller_->set_name("clarifications_list");
        scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        setInset(*list_, 16, 16);
        for (std::size_t i = 0; i < 3; ++i) {
            auto* group = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            group->set_name(std::string("clarifications_group_") + kSeverities[i]);
            // The show_all() on the body must not reveal a group without cards; the group's
            // visibility is set from its cards further down.
            group->set_no_show_all(true);
            auto* header = agentLabel(std::string("clarifications_section_") + kSeverities[i], upper(kSeverityCaptions[i]));
            // Letter spacing 0.8 in Pango units of 1/1024 pt.
            PangoAttrList* spacing = pango_attr_list_new();
            // 0.8 * 1024 is 819.2, cut to 819. The list takes over the attribute and the label
            // holds its own reference to the list, so only this function's reference is given up
            // below.
            pango_attr_list_insert(spacing, pango_attr_letter_spacing_new(static_cast<int>(0.8 * PANGO_SCALE)));
            gtk_label_set_attributes(header->gobj(), spacing);
            pango_attr_list_unref(spacing);
            header->set_margin_bottom(8);
            group->pack_start(*header, false, false);
            // Shown by hand, since show_all() does not go into a group marked as above.
            header->show();
            // Blocking and Important end with a further gap.
            if (i < 2) group->set_margin_bottom(8);
            // A window of its own: a card that grows moves the groups below it as a
            // whole, without placing each of their cards again.
            auto* pane = Gtk::manage(new Gtk::EventBox());
            pane->set_visible_window(true);
            pane->add(*group);
            list_->pack_start(*pane, false, false);
            groups_[i] = {group, header};
        }
        scroller_->add(*list_);
        body_.pack_start(*scroller_, true, true);
        // What is near the visible part changes by scrolling and by layout, so both ask for a
        // pass.
        scroller_->get_vadjustment()->signal_value_changed().connect([this] { scheduleControls(); });
        list_->signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleControls(); });
        // These headers did not exist when onMount styled the others.
        restyleHeaders();
    }
    // Cards by id: kept ones move to their new place, only new ones are built.
    std::map<std::string, DrawerClarificationItem*> kept;
    std::vector<std::vector<DrawerClarificationItem*>> order(3);
    // Counts the cards newly made by this call, not the ones kept.
    built_ = 0;
    for (const Clarification& c : clarifications) {
        const auto group = std::find(std::begin(kSeverities), std::end(kSeverities), c.severity);
        // An unknown severity is passed over. If the id had a card before, it does not get into
        // kept and is removed below.
        if (group == std::end(kSeverities)) continue;
        DrawerClarificationItemInputs card{.assessmentId = inputs_.assessmentId,
                                           .clarification = c,
                                           .isFocused = inputs_.focusClarificationId == c.id,
                                           .onAnswered = [ref = containerRef(), id = inputs_.assessmentId] {
                                               // Works from its own ref and id and does not use
                                               // this view.
                                               notifyClarificationsChanged(ref, id);
                                           }};
        DrawerClarificationItem* item = nullptr;
        // The first entry with an id gets the card; a later one with the same id is skipped, so no
        // card is placed twice.
        if (auto it = cards_.find(c.id); it != cards_.end() && !kept.count(c.id)) {
            item = it->second;
            item->setInputs(std::move(card));
        } else if (!kept.count(c.id)) {
            item = Gtk::manage(new DrawerClarificationItem(ref(), std::move(card)));
            item->set_margin_bottom(8);
            item->show_all();
            ++built_;
        } else {
            continue;
        }
        kept[c.id] = item;
        order[group - std::begin(kSeverities)].push_back(item);
    }
    // Cards whose id is no longer in the list go. This must happen while cards_ still holds the
    // old set, the only place their pointers are kept.
    for (auto& [id, item] : cards_) {
        if (kept.count(id)) continue;
        if (auto* parent = item->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*item);
    }
    for (std::size_t g = 0; g < 3; ++g) {
        Gtk::Box& box = *groups_[g].box;
        for (std::size_t i = 0; i < order[g].size(); ++i) {
            DrawerClarificationItem* item = order[g][i];
            if (item->get_parent() != &box) {
                // Held across the move between groups.
                item->reference();
                if (auto* parent = item->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*item);
                box.pack_start(*item, false, false);
                item->unreference();
            }
            // The header is child 0, so card i belongs at i + 1. If A, B, C becomes B, A, C, B
            // moves from 2 to 1, which puts A at 2 already, and only one move is made.
            if (box.child_property_position(*item).get_value() != static_cast<int>(i) + 1) {
                box.reorder_child(*item, static_cast<int>(i) + 1);
            }
        }
        // Hides the header as well, so a severity without cards leaves no heading behind.
        box.set_visible(!order[g].empty());
    }
    cards_ = std::move(kept);
    if (fresh) {
        body_.show_all();
        // The first screenful is built before the first frame; the rest as it comes into view.
        std::size_t shown = 0;
        for (const auto& group : order) {
            for (DrawerClarificationItem* item : group) {
                // The count runs on from one group to the next; cards past the limit stay
                // placeholders for now.
                if (shown++ < kBuiltBeforeFirstFrame) item->ensureControl();
            }
        }
    }
    scheduleControls();
}

void ClarificationsSheetContent::scheduleControls() {
    // After the layout, outside it: a control's arrival resizes the list.
    if (pendingControls_.connected()) return;
    // A burst of scroll and layout signals ends in a single pass. Returning false removes the idle
    // source, so the connection is free for the next request.
    pendingControls_ = Glib::signal_idle().connect([this] {
        buildVisibleControls();
        return false;
    });
}

void ClarificationsSheetContent::buildVisibleControls() {
    // The list may have given way to a message since the pass was scheduled.
    if (!scroller_ || !list_) return;
    auto adjustment = scroller_->get_vadjustment();
    // Scrolled to 1000 with a page of 600, the range runs from 600 to 2000.
    const double top = adjustment->get_value() - kControlReach;
    // Before the first layout the page size is 0: the first cards count as seen.
    const double page = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : 800;
    const double bottom = adjustment->get_value() + page + kControlReach;
    // Goes by id, not by place on the screen, which does no harm as each card is tested on its own
    // position.
    for (auto& [id, item] : cards_) {
        if (item->built() || !item->get_parent()) continue;
        int x = 0, y = 0;
        // Not laid out yet: it is seen once it is.
        if (item->get_allocated_height() <= 1 || !item->translate_coordinates(*list_, 0, 0, x, y)) continue;
        const int height = std::max(1, item->get_allocated_height());
        // Any overlap with the range is enough. With a range from 600 to 2000, a card 96 high at y
        // 500 ends at 596 and waits; one at 504 ends at 600 and is built.
        if (y + height >= top && y <= bottom) item->ensureControl();
    }
}

}  // namespace quillory
