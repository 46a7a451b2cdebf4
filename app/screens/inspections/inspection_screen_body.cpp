// The site-visit screen's body: the spinner while the first load runs, else
// the banner, busy bar, signed-off actions, the step, the audio note, the
// uploads chip, the status bar and the capture area. Only the parts whose
// inputs changed are built again.
#include "app/screens/inspections/capture/capture_actions.h"
#include "app/screens/inspections/capture/capture_composer.h"
#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/screens/inspections/inspection_capture_area.h"
#include "app/screens/inspections/inspection_readable_width.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/inspection_status_bar.h"
#include "app/screens/inspections/sections/section_list.h"
#include "app/screens/inspections/sections/section_view.h"
#include "app/screens/inspections/jobs/signed_off_actions.h"
#include "app/screens/inspections/start/start_view.h"
#include "app/screens/inspections/steps/details_view.h"
#include "app/screens/inspections/steps/finish_view.h"
#include "app/screens/inspections/steps/suggestions_view.h"
#include "app/screens/inspections/uploads/inspection_uploads_chip.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/async/clock.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// Deletes the children, which also takes them out of the box; get_children() returns its own list,
// so the loop survives the removals. Pointers kept to a child or to something inside it dangle
// afterwards, which is why sectionList_, sectionViewHolder_ and captureArea_ are set to null
// before their slots are cleared.
void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) delete child;
}

Gtk::Label* wrapped(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD);
    // Keeps the natural width tiny, so the label wraps within the room its box hands it instead of
    // asking for the whole text on one line. It therefore has to be packed to expand, as both
    // callers do.
    label->set_max_width_chars(1);
    return label;
}

// Scrolls vertically when needed and never sideways, so the content has to fit the width it is
// given.
Gtk::ScrolledWindow* scrolling(Gtk::Widget* content) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*content);
    return scroller;
}

}  // namespace

// Does nothing until the state is initialised. The body comes before the composer sync because
// renderBody() may replace the section view that syncComposer() then looks up.
void InspectionScreen::render() {
    if (!state_.initialised) return;
    renderAppBar();
    renderBody();
    syncComposer();
    scheduleChatHide();
}

// Built afresh on each pass, unlike the parts below that compare a key first. The old panel goes
// before the text is checked, so a cleared error leaves an empty, hidden box.
void InspectionScreen::renderBanner() {
    clear(banner_);
    const std::optional<std::string> text = inspectionBannerText(state_, record(), session().error);
    banner_.set_visible(text.has_value());
    if (!text) return;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* panel = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 8);
    panel->set_border_width(10);
    panel->setLook({.fill = scheme.errorContainer, .radius = vondi::AppShape::md});
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 20)));
    vondi::setDocInk(*glyph, scheme.onErrorContainer);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    panel->pack_start(*glyph, false, false);
    auto* label = wrapped(*text, "inspection_error_text");
    vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, scheme.onErrorContainer);
    label->set_valign(Gtk::ALIGN_CENTER);
    panel->pack_start(*label, true, true);
    // The buttons hold the controller weakly: they do not keep it alive, and a click after it has
    // gone does nothing.
    auto weak = std::weak_ptr<InspectionController>(controller());
    // Captures the locals by reference, so this helper may only be called inside this function.
    // The click handler is moved into the signal and must therefore hold what it needs by itself,
    // as the weak pointer does.
    auto button = [&](const char* name, const char* caption, bool enabled, std::function<void()> onClick) {
        auto* b = Gtk::make_managed<Gtk::Button>(caption);
        b->set_name(name);
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_valign(Gtk::ALIGN_CENTER);
        b->set_sensitive(enabled);
        if (auto* text = dynamic_cast<Gtk::Label*>(b->get_child())) {
            vondi::setLabelTextStyle(*text, theme.textTheme.labelLarge, scheme.onErrorContainer);
        }
        b->signal_clicked().connect(std::move(onClick));
        panel->pack_start(*b, false, false);
    };
    // Retry is disabled while the session is busy, whereas Dismiss always works. The locked
    // pointer keeps the controller alive across both calls in the handler.
    button("inspection_error_retry", "Retry", !session().busy, [weak] {
        auto c = weak.lock();
        if (!c) return;
        c->dismissError();
        engine::unawaited(c->refresh());
    });
    button("inspection_error_dismiss", "Dismiss", true, [weak] {
        if (auto c = weak.lock()) c->dismissError();
    });
    banner_.set_margin_start(12);
    banner_.set_margin_end(12);
    banner_.set_margin_top(4);
    banner_.set_margin_bottom(4);
    banner_.pack_start(*panel, true, true);
    panel->show_all();
}

// Updates the column from top to bottom, with each part checking for itself whether it has to be
// rebuilt. The spinner replaces the column only when loading runs without a record; a reload with
// a record on screen leaves the column in place.
void InspectionScreen::renderBody() {
    const vondi::InspectionRecord* current = record();
    const bool waiting = session().loading && !current;
    loading_.set_visible(waiting);
    column_.set_visible(!waiting);
    if (waiting) {
        spinner_.start();
        return;
    }
    spinner_.stop();
    // The status bar's parent doubles as the mark that the foot has been packed, so this runs
    // once, on the first pass that gets beyond loading.
    if (!statusBar_->get_parent()) {
        // The column's foot, in order: the uploads chip, the status bar, the capture area.
        auto* chip = Gtk::make_managed<InspectionUploadsChip>(ref(), InspectionUploadsChipInputs{.target = inputs_.target});
        column_.pack_start(*chip, false, false);
        column_.pack_start(*statusBar_, false, false);
        column_.pack_start(captureSlot_, false, false);
        chip->show();
    }
    renderBanner();

    // The bar keeps its place when idle, so a busy flip moves nothing below it.
    busyBar_.set_opacity(session().busy ? 1.0 : 0.0);
    // The check on pulse_ stops each render during a busy spell from starting another timer. The
    // first pulse is made at once, and the timer repeats it every 120 milliseconds until the
    // session is idle.
    if (session().busy && !pulse_.active()) {
        busyBar_.pulse();
        pulse_ = every(engine::milliseconds(120), [this] { busyBar_.pulse(); });
    } else if (!session().busy) {
        pulse_.cancel();
    }

    const bool signedOff = current && current->status == vondi::InspectionStatus::signedOff;
    // One bar for as long as the visit stays signed off: it keeps its request id and what it generated.
    const std::optional<std::string> signedOffKey = signedOff ? std::optional<std::string>("signed-off") : std::nullopt;
    if (signedOffKey != shownSignedOff_) {
        shownSignedOff_ = signedOffKey;
        clear(signedOffSlot_);
        if (signedOff) {
            auto* actions = Gtk::make_managed<SignedOffActions>(
                ref(), SignedOffActionsInputs{.target = inputs_.target, .onView = [this](InspectionRouteResult result) {
                                                  finishWith(std::move(result));
                                              }});
            signedOffSlot_.pack_start(*actions, false, false);
            actions->show_all();
        }
        signedOffSlot_.set_visible(signedOff);
    }

    renderStep();

    // A signed-off visit shows no note even if audio is still in flight, since the text speaks of
    // a sign-off yet to come.
    const bool audio = current && current->audioInFlight() && !signedOff;
    // The box's own visible flag is the memory of what was drawn last, so the contents are built
    // only when the note appears and are dropped when it goes.
    if (audio != audioNote_.get_visible()) {
        clear(audioNote_);
        if (audio) {
            const auto& theme = vondi::appThemeOf(*this);
            audioNote_.set_border_width(8);
            audioNote_.set_margin_start(8);
            auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("cloud_upload", 18)));
            vondi::setDocInk(*glyph, theme.colorScheme.onSurfaceVariant);
            audioNote_.pack_start(*glyph, false, false);
            auto* label = wrapped("Audio is being delivered or transcribed. Sign off becomes available once it has arrived.",
                                  "inspection_audio_note_text");
            vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
            audioNote_.pack_start(*label, true, true);
            // show_all passes over a box that shows by its own rule: show what is in it.
            glyph->show();
            label->show();
        }
        audioNote_.set_visible(audio);
    }

    // This leaves the suggestions step and an open section, plus the side-by-side layout whether
    // or not a section is opened. The list alone on a narrow screen has no capture area.
    const bool capture = current && !signedOff && state_.step != InspectionStep::finish &&
                         state_.step != InspectionStep::details && !inspectionPhoneList(state_, width_);
    // An area shown without a selected section still has a value here, which keeps it apart from
    // nullopt, meaning no area at all. Moving to another section changes the key and builds a new
    // area bound to that section.
    const std::optional<std::string> captureKey =
        capture ? std::optional<std::string>(state_.selectedSectionId.value_or("")) : std::nullopt;
    if (captureKey != shownCapture_) {
        shownCapture_ = captureKey;
        // Set to null before the slot is cleared, because it points at the child about to be
        // deleted and refreshCaptureArea() tests it.
        captureArea_ = nullptr;
        clear(captureSlot_);
        if (capture) {
            auto* area = Gtk::make_managed<InspectionCaptureArea>(
                ref(), InspectionCaptureAreaInputs{.target = inputs_.target, .sectionId = state_.selectedSectionId,
                                                   .capture = voiceCapture_, .onType = [this] { openComposer(); },
                                                   .composerOpen = state_.composerKey.has_value()});
            captureSlot_.pack_start(*area, false, false);
            area->show_all();
            captureArea_ = area;
        }
        captureSlot_.set_visible(capture);
    }
    // Runs on each pass that reaches this point, also when the area was kept. Busy is not part of
    // the key, so this is how a kept area learns of a busy flip or of a composer that opened or
    // closed.
    refreshCaptureArea();
}

void InspectionScreen::refreshCaptureArea() {
    if (captureArea_) captureArea_->refresh(session().busy, state_.composerKey.has_value());
}

// Decides between three outcomes: leave the step alone, keep the list and renew only the section
// view, or rebuild the whole step. For a step other than the sections one the key holds just the
// step and whether a record exists, so record changes do not rebuild it and cannot wipe what is
// typed there.
void InspectionScreen::renderStep() {
    const vondi::InspectionRecord* current = record();
    StepKey key{.hasRecord = current != nullptr, .step = state_.step};
    if (current) {
        // The other steps follow the session themselves.
        if (state_.step == InspectionStep::working) {
            key.recordVersion = recordVersion_;
            key.selected = state_.selectedSectionId;
            key.opened = state_.sectionOpened;
            key.layout = inspectionListColumnWidth(width_);
            // Below the side-by-side width only one of list and view shows.
            if (key.layout == 0) key.layout = state_.sectionOpened ? -1 : -2;
        }
    }
    if (shownStep_ == key) return;
    // Within the sections step in the same layout the list keeps its rows (it follows the session
    // itself); only the section view is built again.
    if (shownStep_ && shownStep_->hasRecord && key.hasRecord && shownStep_->step == InspectionStep::working &&
        key.step == InspectionStep::working && shownStep_->layout == key.layout && shownStep_->opened == key.opened &&
        (sectionList_ || sectionViewHolder_)) {
        shownStep_ = key;
        if (sectionList_) sectionList_->setSelected(state_.selectedSectionId);
        if (sectionViewHolder_) fillSectionView(*sectionViewHolder_);
        return;
    }
    shownStep_ = key;
    // Both pointers are reset before the widgets behind them are deleted. buildSections() sets
    // again only those it creates, so a null pointer afterwards means that half is not on screen.
    sectionList_ = nullptr;
    sectionViewHolder_ = nullptr;
    clear(stepSlot_);
    Gtk::Widget* step = buildStep();
    stepSlot_.pack_start(*step, true, true);
    step->show_all();
}

// Returns a managed widget without a parent, for the caller to pack. A missing record outranks the
// step, so the start view shows whatever step the state names. The sections step returns early
// because it handles its own widths and scrolling.
Gtk::Widget* InspectionScreen::buildStep() {
    const vondi::InspectionRecord* current = record();
    Gtk::Widget* view = nullptr;
    if (!current) {
        view = Gtk::make_managed<StartView>(ref(), StartViewInputs{
            .target = inputs_.target, .capture = voiceCapture_,
            .onStart = [this](InspectionStartRequest request) { start(std::move(request)); }});
    } else if (state_.step == InspectionStep::working) {
        return buildSections();
    } else if (state_.step == InspectionStep::suggestions) {
        view = Gtk::make_managed<SuggestionsView>(ref(), SuggestionsViewInputs{
            .target = inputs_.target, .onDone = [this](std::optional<std::string> section) {
                // Step and selection change in one copy and are applied together, so no render
                // sees the new step with the old selection. Choosing a section also opens it
                // through inspectionSelect(); without one, the earlier selection stands.
                InspectionScreenState next = state_;
                next.step = InspectionStep::working;
                if (section) next = inspectionSelect(std::move(next), std::move(section));
                setState(std::move(next));
            }});
    } else if (state_.step == InspectionStep::finish) {
        view = Gtk::make_managed<FinishView>(
            ref(), FinishViewInputs{.target = inputs_.target, .onDone = [this] { setStep(InspectionStep::working); }});
    } else {
        view = Gtk::make_managed<DetailsView>(
            ref(), DetailsViewInputs{.target = inputs_.target, .onDone = [this] { setStep(InspectionStep::working); }});
    }
    auto* readable = Gtk::make_managed<InspectionReadableWidth>(kInspectionReadableMaxWidth);
    readable->add(*view);
    // The suggestions and finish steps scroll their own list above a footer.
    if (current && (state_.step == InspectionStep::suggestions || state_.step == InspectionStep::finish)) return readable;
    // Only the start view and the details step get here, and each scrolls as one page.
    return scrolling(readable);
}

// Fills the holder with a view for the selected section and does nothing if the right one is
// already there. The focused entry is part of the key: section "a" with focus "e7" gives
// "section-view-a|e7", and after "show all" it is "section-view-a|", so the view is rebuilt
// without the focus.
void InspectionScreen::fillSectionView(Gtk::Box& holder) {
    // Keyed by the section, so each section starts with a fresh view; within one the view
    // follows the session itself.
    const std::string key = inspectionSectionViewKey(state_) + "|" + state_.focusEntryId.value_or("");
    // The key alone is not enough. After a full step rebuild the holder is new and empty while the
    // remembered key may still match, so a view must actually be found in it.
    if (shownSectionView_ == key && shownSection()) return;
    clear(holder);
    shownSectionView_ = key;
    holder.set_name(inspectionSectionViewKey(state_));
    auto* view = Gtk::make_managed<SectionView>(ref(), SectionViewInputs{
        .target = inputs_.target, .sectionId = state_.selectedSectionId, .focusEntryId = state_.focusEntryId,
        .captureActions = sectionCaptureActions(),
        .onShowAll = [this] {
            InspectionScreenState next = state_;
            next.focusEntryId.reset();
            setState(std::move(next));
        },
        .onSelect = [this](std::optional<std::string> id) { select(std::move(id)); },
        .onFinish = [this] { setStep(InspectionStep::finish); }});
    // Recording the token here means the syncComposer() call at the end of the same render finds
    // it equal and does not set the composer a second time.
    shownComposer_ = composerToken();
    if (!shownComposer_.empty()) {
        // The builder holds its own reference to the composer, so it can still be called after the
        // screen has let go of its one.
        view->setInlineCapture([composer = composer_] { return composer->buildInlineCapture(); }, shownComposer_);
    }
    holder.pack_start(*view, true, true);
    view->show_all();
}

// Searches the holder instead of storing a pointer, so nothing is left dangling when the holder is
// cleared. Gives null when no holder exists, as when a narrow screen shows just the list.
SectionView* InspectionScreen::shownSection() const {
    if (!sectionViewHolder_) return nullptr;
    for (Gtk::Widget* child : sectionViewHolder_->get_children()) {
        if (auto* view = dynamic_cast<SectionView*>(child)) return view;
    }
    return nullptr;
}

void InspectionScreen::openComposer() {
    if (composer_) composer_->openComposer();
}

// An empty result means that no composer is open. fillSectionView() and syncComposer() compare the
// token with shownComposer_ to tell whether the inline composer in the view is still the right
// one.
std::string InspectionScreen::composerToken() const {
    if (!composer_ || !state_.composerKey) return "";
    // The same key with a new draft (closed and opened again) builds a new composer.
    return *state_.composerKey + "|" + std::to_string(reinterpret_cast<std::uintptr_t>(composer_->openDraft().get()));
}

// Brings a section view that was kept into line with the composer. With no view on screen it
// leaves shownComposer_ as it is, since the next fillSectionView() overwrites it. When the
// composer has closed, the view gets an empty function along with the empty token.
void InspectionScreen::syncComposer() {
    SectionView* view = shownSection();
    if (!view) return;
    const std::string token = composerToken();
    if (token == shownComposer_) return;
    shownComposer_ = token;
    std::function<Gtk::Widget*()> build;
    if (!token.empty()) build = [composer = composer_] { return composer->buildInlineCapture(); };
    view->setInlineCapture(std::move(build), token);
}

// Bundles the capture handlers for the section view. The recording flag and the recorded entry's
// id are read once, when the bundle is made, while the photo and import handlers read the selected
// section at the moment they are used.
EntryCaptureActions InspectionScreen::sectionCaptureActions() const {
    EntryCaptureActions actions{.recording = voiceCapture_ && voiceCapture_->active()};
    // The method is const, but the handlers act on the screen later and need it mutable.
    auto* self = const_cast<InspectionScreen*>(this);
    // Turns a target into the form the capture calls take. A target without a check simply carries
    // no label.
    auto into = [](const CaptureTarget& target) {
        return CaptureInto{.into = target.into,
                           .label = target.check ? std::optional<std::string>(target.check->label) : std::nullopt};
    };
    actions.photo = [self, into](CaptureTarget target) {
        // The handler holds a plain pointer to the screen, so it starts no work once the screen's
        // scopes have ended.
        if (self->scopes().ended()) return;
        engine::unawaited(captureInspectionPhoto(self->ref(), self->state_.selectedSectionId, self->inputs_.target,
                                                 into(target)));
    };
    actions.importAudio = [self, into](CaptureTarget target) {
        if (self->scopes().ended()) return;
        engine::unawaited(importInspectionAudio(self->ref(), self->state_.selectedSectionId, self->inputs_.target,
                                                into(target)));
    };
    // Held weakly, as is the voice capture below, so a handler left in a view neither keeps the
    // object alive nor acts once it has gone.
    std::weak_ptr<CaptureComposer> composer = composer_;
    actions.type = [composer](CaptureTarget target) {
        if (auto c = composer.lock()) c->openComposer(std::move(target.into), std::move(target.check));
    };
    std::weak_ptr<InspectionVoiceCapture> weak = voiceCapture_;
    // Into the observation given, else a new one labelled after the guide's gap.
    actions.voice = [weak](CaptureTarget target) {
        auto capture = weak.lock();
        if (!capture) return;
        // The id and the label are copied out as separate strings, so the unawaited call does not
        // depend on the target, which ends with this handler.
        std::optional<std::string> into = target.into ? std::optional<std::string>(target.into->id) : std::nullopt;
        std::optional<std::string> label = target.check ? std::optional<std::string>(target.check->label) : std::nullopt;
        engine::unawaited(capture->toggle(false, std::move(into), std::move(label)));
    };
    if (voiceCapture_ && voiceCapture_->active()) actions.recordingEntryId = voiceCapture_->entryId();
    return actions;
}

// Needs a record, which buildStep() has checked before calling. The two lambdas create their half
// only when called and store it in the member as they do, so a narrow layout leaves the other
// member null.
Gtk::Widget* InspectionScreen::buildSections() {
    const vondi::InspectionRecord& current = *record();
    (void)current;
    auto list = [&] {
        sectionList_ = Gtk::make_managed<SectionList>(
            ref(), SectionListInputs{.target = inputs_.target, .selectedSectionId = state_.selectedSectionId,
                                     .onSelect = [this](std::optional<std::string> id) { select(std::move(id)); },
                                     .onDetails = [this] { setStep(InspectionStep::details); },
                                     .recording = recorder_ == VoiceRecordingStatus::recording});
        return sectionList_;
    };
    auto view = [&] {
        sectionViewHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        fillSectionView(*sectionViewHolder_);
        return sectionViewHolder_;
    };
    const int column = inspectionListColumnWidth(width_);
    // The section view scrolls its own rows.
    if (column == 0) return state_.sectionOpened ? static_cast<Gtk::Widget*>(view()) : scrolling(list());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_name("inspection_sections");
    // A scrolled column asks for no more than its fixed width, whatever the list holds.
    Gtk::ScrolledWindow* left = scrolling(list());
    left->set_name("inspection_list_column");
    // Fixes the column at 300 or 360 pixels and leaves the height free. The list is packed without
    // expanding, so all width beyond it goes to the section view.
    left->set_size_request(column, -1);
    row->pack_start(*left, false, false);
    row->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), false, false);
    row->pack_start(*view(), true, true);
    return row;
}

}  // namespace quillory
