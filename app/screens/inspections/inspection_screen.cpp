/*
 * Runs the page of a site visit. Session and recorder changes arrive through listeners set up at
 * mount, update the screen's fields and end in render(); steps and selections take the same road
 * through setState, which replaces the state whole. Leaving passes a pop guard that refuses while
 * the screen is locked and otherwise spends the pop on a step back, if there is one. The two
 * functions at the end make the page from a route and push it, returning the result the visit
 * finished with.
 */
#include "app/screens/inspections/inspection_screen.h"

#include "app/screens/inspections/capture/capture_composer.h"
#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/screens/inspections/inspection_status_bar.h"
#include "app/screens/inspections/sections/section_view.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/task_scope.h"
#include "engine/router/route.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/window_width.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/utils/uuid.h"
#include "vondi_common/widgets/chat/global_chat_host.h"

#include <glibmm/main.h>

#include <algorithm>
#include <any>

namespace quillory {

namespace {

constexpr const char* kLeaveRefused = "Keep or discard the current capture before leaving";

// Runs inside perform: the start, then the insured's presence when they are there.
engine::Future<void> startVisit(std::weak_ptr<InspectionController> weak, vondi::Json body, bool insured) {
    // The lock keeps the controller alive across both awaits. If it has already gone, nothing is
    // started.
    auto controller = weak.lock();
    if (!controller) co_return;
    co_await controller->start(std::move(body));
    // Waits for the start to complete first, since the presence is reported on the visit that
    // start creates.
    if (insured) co_await controller->act("insured_present", vondi::Json::object({{"insuredPresent", true}}));
}

}  // namespace

InspectionScreen::InspectionScreen(engine::Ref ref, InspectionScreenInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("InspectionScreen");
    // Drawn once per screen rather than per request; runStart reads it from the state for each
    // start body.
    state_.startKey = vondi::randomUuid();
    appBar_.set_name("inspection_app_bar");
    appBar_.set_border_width(8);
    pack_start(appBar_, false, false);

    loading_.set_name("inspection_loading");
    spinner_.set_name("inspection_spinner");
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    spinner_.set_size_request(32, 32);
    loading_.pack_start(spinner_, true, true);
    pack_start(loading_, true, true);

    column_.set_name("inspection_body");
    banner_.set_name("inspection_error_banner");
    busyBar_.set_name("inspection_busy_bar");
    signedOffSlot_.set_name("inspection_signed_off_slot");
    stepSlot_.set_name("inspection_step");
    audioNote_.set_name("inspection_audio_note");
    captureSlot_.set_name("inspection_capture_slot");
    column_.pack_start(banner_, false, false);
    column_.pack_start(busyBar_, false, false);
    column_.pack_start(signedOffSlot_, false, false);
    column_.pack_start(stepSlot_, true, true);
    column_.pack_start(audioNote_, false, false);
    pack_start(column_, true, true);
    // Marked before show_all_children runs. The mark also holds against a later show_all from a
    // parent, so these slots appear only through an explicit show.
    for (Gtk::Widget* slot : std::initializer_list<Gtk::Widget*>{&loading_, &column_, &banner_, &signedOffSlot_,
                                                                  &audioNote_, &captureSlot_}) {
        slot->set_no_show_all(true);
    }
    show_all_children();
    // Inside the slots that show by their own rules, so show_all passed them by.
    spinner_.show();
    stepSlot_.show();
    // Transparent rather than hidden: the bar keeps its height, so the step below does not jump
    // when it appears.
    busyBar_.set_opacity(0.0);
    busyBar_.show();
}

// The idle callback captures this and would run on a destroyed screen if it were still pending.
InspectionScreen::~InspectionScreen() { relayout_.disconnect(); }

void InspectionScreen::onMount() {
    // 1. The chat host, 2. the focus, 3. the session (at once), 4. initialised.
    chatHost_ = std::make_unique<vondi::GlobalChatHost>(ref(), [this] { return active(); });
    // Set before the session is listened to, because the first record is folded over this state by
    // inspectionOnRecord.
    state_.focusEntryId = inputs_.focusEntryId;
    width_ = engine::ui::windowWidthOf(*this);

    // A briefing may be recorded before the visit exists; other clips need a visit not signed off.
    voiceCapture_ = InspectionVoiceCapture::create(
        ref(), inputs_.target, [this] { return state_.selectedSectionId; },
        [this](bool briefing) {
            if (briefing) return true;
            const vondi::InspectionRecord* current = record();
            return current && current->status != vondi::InspectionStatus::signedOff;
        });
    voiceChanges_ = voiceCapture_->addListener([this] {
        if (SectionView* view = shownSection()) view->setCaptureActions(sectionCaptureActions());
        refreshCaptureArea();
    });
    // The composer reaches the screen through these callbacks alone. Its state changes go through
    // setState and so redraw, and shown turns false once the scope has ended, which tells it that
    // the page has gone.
    composer_ = CaptureComposer::create(
        ref(), inputs_.target,
        CaptureComposerHost{.state = [this]() -> const InspectionScreenState& { return state_; },
                            .setState = [this](InspectionScreenState next) { setState(std::move(next)); },
                            .record = [this] { return record(); },
                            .shown = [this] { return !scopes().ended(); },
                            .spawn = [this](engine::Future<void> work) { spawn(std::move(work)); }});
    // In this order: the drafts are written (their texts taken now), a clip still going is kept
    // after the page has gone (it touches no widget), then the drafts are let go.
    ref().onDispose([capture = voiceCapture_, composer = composer_] {
        // The callback holds shared pointers rather than this, so both objects last through the
        // disposal whatever has become of the screen's own members.
        composer->saveOnLeave();
        engine::outlivingTheCaller(capture->finalizeOnExit());
        capture->dispose();
        composer->disposeDrafts();
    });

    // The rest of the column (uploads chip, status bar, capture area) keeps its order.
    statusBar_ = Gtk::make_managed<InspectionStatusBar>(ref(), inputs_.target);
    listen(voiceRecordingProvider, [this](const VoiceRecordingState& voice) {
        // Updates that leave the status alone redraw nothing. recorder_ starts as idle, so an
        // immediate call with an idle recorder stops here too.
        if (voice.status == recorder_) return;
        recorder_ = voice.status;
        if (SectionView* view = shownSection()) view->setCaptureActions(sectionCaptureActions());
        render();
    }, {.fireImmediately = true});
    // Fires at once with the current session, so composer_ has to exist by now: otherwise an
    // already loaded record would not bring its drafts back in this call.
    listen(inspectionProvider(inputs_.target),
           [this](const InspectionSession* previous, const InspectionSession& next) { onSession(previous, next); },
           {.fireImmediately = true});
    state_.initialised = true;

    if (auto router = engine::routerOf(*this)) {
        // Outside a router, or with a page id of 0, no guard is set and allowPop is not asked.
        if (const std::uint64_t page = engine::pageIdOf(*this)) {
            popGuard_ = router->addPopGuard(page, [this] { return allowPop(); });
        }
    }
    activeChanged_ = scopes().onActiveChanged([this](bool shown) {
        if (!shown || !chatHost_) return;
        chatHost_->activate();
        // A hide scheduled before the generation moved would be dropped; schedule one for this one.
        chatHide_.cancel();
        // The cancelled callback can no longer clear this flag, and scheduleChatHide returns early
        // while it is set.
        state_.chatHidePending = false;
        scheduleChatHide();
    });
    // The session listener has already rendered, but with initialised still false; this draws the
    // mounted state.
    render();
}

// Before the first session arrives callers get a shared empty one, so they need no null check.
const InspectionSession& InspectionScreen::session() const {
    static const InspectionSession none;
    return session_ ? *session_ : none;
}

// Points into session_, so the result holds only until onSession stores the next session. Do not
// keep it across an await.
const vondi::InspectionRecord* InspectionScreen::record() const {
    return session_ && session_->record ? &*session_->record : nullptr;
}

std::shared_ptr<InspectionController> InspectionScreen::controller() const {
    return read(inspectionProvider(inputs_.target).notifier());
}

bool InspectionScreen::locked() const {
    return session().busy || recorder_ == VoiceRecordingStatus::recording || recorder_ == VoiceRecordingStatus::preparing;
}

void InspectionScreen::onSession(const InspectionSession* previous, const InspectionSession& next) {
    const vondi::InspectionRecord* before = session_ && session_->record ? &*session_->record : nullptr;
    (void)previous;
    // Counts a first record or one that differs from the last; a session update that only changes
    // busy leaves the number alone. StepKey carries it, so a new number makes the key differ.
    if (next.record && (!before || !inspectionSameRecord(*before, *next.record))) ++recordVersion_;
    if (next.record) state_ = inspectionOnRecord(std::move(state_), before, *next.record);
    // Stored only now because before points into the old session. Assigned earlier, the comparison
    // and the fold above would no longer see the previous record.
    session_ = next;
    // The first record not signed off brings the drafts kept on this device back.
    if (next.record && composer_ && !composer_->hasStore() &&
        next.record->status != vondi::InspectionStatus::signedOff) {
        composer_->restoreDrafts(next.record->id);
    }
    render();
}

void InspectionScreen::setState(InspectionScreenState next) {
    state_ = std::move(next);
    render();
}

void InspectionScreen::select(std::optional<std::string> sectionId) {
    setState(inspectionSelect(state_, std::move(sectionId)));
}

void InspectionScreen::setStep(InspectionStep step, std::optional<bool> opened) {
    InspectionScreenState next = state_;
    next.step = step;
    // None leaves the flag as it was, which is not the same as passing false.
    if (opened) next.sectionOpened = *opened;
    setState(std::move(next));
}

void InspectionScreen::stepBack() {
    if (auto back = inspectionStepBack(state_, record() != nullptr, width_)) setState(std::move(*back));
}

// True lets the pop go on, which needs an unlocked screen with no step back left. While recording,
// a notice appears and the page stays; when idle with an earlier step, that step is shown and the
// answer is still false, because the pop has been used up. Once the scope has ended it refuses
// without doing either.
bool InspectionScreen::allowPop() {
    const bool hasStepBack = inspectionStepBack(state_, record() != nullptr, width_).has_value();
    if (!locked() && !hasStepBack) return true;
    if (scopes().ended()) return false;
    if (locked()) {
        if (auto c = controller()) c->showNotice(kLeaveRefused);
    } else {
        stepBack();
    }
    return false;
}

void InspectionScreen::finishWith(InspectionRouteResult result) {
    // Leaving on purpose: the guard asks only about a user's pop.
    popGuard_.cancel();
    // Travels as std::any and is cast back in openInspectionScreen, so the stored type must stay
    // exactly InspectionRouteResult.
    engine::popSelf(*this, std::any(std::move(result)));
}

void InspectionScreen::start(InspectionStartRequest request) { spawn(runStart(std::move(request))); }

engine::Future<void> InspectionScreen::runStart(InspectionStartRequest request) {
    auto c = controller();
    const bool insured = std::find(request.peoplePresent.begin(), request.peoplePresent.end(), "insured") !=
                         request.peoplePresent.end();
    vondi::Json body = inspectionStartBody(state_.startKey, request);
    std::weak_ptr<InspectionController> weak = c;
    // perform is given a callable, not a running future, so startVisit begins only when perform
    // calls it. The weak pointer keeps that callable from holding the controller alive, and body
    // is copied on each call.
    const bool ok = co_await c->perform([weak, body, insured] { return startVisit(weak, body, insured); });
    // A failed start leaves the step where it was. The visit may also be left during the await,
    // and then no step is set.
    if (!ok || scopes().ended()) co_return;
    if (request.captureNow) {
        setStep(InspectionStep::working, true);
    } else {
        setStep(InspectionStep::suggestions, false);
    }
}

void InspectionScreen::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const int width = engine::ui::windowWidthOf(*this);
    if (width == width_) return;
    // Only two things count as a layout change: crossing kInspectionSideBySideWidth, or a
    // different list column width. Any other resize just records the new width.
    const bool changed = (width < kInspectionSideBySideWidth) != (width_ < kInspectionSideBySideWidth) ||
                         inspectionListColumnWidth(width) != inspectionListColumnWidth(width_);
    width_ = width;
    // One pending idle serves a whole run of allocations, since width_ already holds the latest
    // width when it fires.
    if (!changed || relayout_.connected()) return;
    // Not inside an allocation: the new layout comes in the next turn.
    relayout_ = Glib::signal_idle().connect([this] {
        if (!scopes().ended()) render();
        return false;
    });
}

void InspectionScreen::scheduleChatHide() {
    if (state_.chatHidePending || !chatHost_) return;
    state_.chatHidePending = true;
    // Read now rather than in the callback, so the hide applies to the generation it was scheduled
    // in.
    const std::int64_t generation = chatHost_->globalChatLifecycleGeneration();
    chatHide_ = afterFrame([this, generation] {
        // Cleared before the early return, so that a hide that comes to nothing does not block the
        // next one.
        state_.chatHidePending = false;
        if (scopes().ended() || !chatHost_) return;
        chatHost_->hideGlobalChat(generation);
    });
}

Gtk::Widget* inspectionRoutePage(const engine::PageContext& context) {
    InspectionScreenInputs inputs;
    // Handed-over inputs win over the path, because the path of a new visit ends in "new", which
    // is no record id.
    if (const auto* given = context.state.extraAs<InspectionScreenInputs>()) {
        inputs = *given;
    } else {
        inputs.target.record = context.state.param("recordId");
    }
    return Gtk::manage(new InspectionScreen(context.ref, std::move(inputs)));
}

engine::Future<std::optional<InspectionRouteResult>> openInspectionScreen(Gtk::Widget& context, InspectionTarget target,
                                                                        std::optional<std::string> focusEntryId,
                                                                        std::optional<std::string> jobLabel) {
    // The calling widget is needed only for this lookup; nothing after the push refers to it.
    std::shared_ptr<engine::Router> router = engine::routerOf(context);
    if (!router) co_return std::nullopt;
    // A new visit has no id yet; its page comes from the inputs handed over.
    const std::string location = "/inspections/" + vondi::percentEncode(target.record.value_or("new"));
    // target is moved from here, so the location above has to be built first.
    InspectionScreenInputs inputs{.target = std::move(target), .jobLabel = std::move(jobLabel),
                                  .focusEntryId = std::move(focusEntryId)};
    std::any result = co_await router->push(location, std::any(std::move(inputs)));
    // The pointer form of any_cast gives null instead of throwing, so a page popped without a
    // result, as by the back button, ends as none.
    if (const auto* done = std::any_cast<InspectionRouteResult>(&result)) co_return *done;
    co_return std::nullopt;
}

}  // namespace quillory
