/*
 * Draws the guide from two sources: the session it listens to, and a RoomGuideState shared with
 * its owner, which can outlive the widget. The first record heard starts load(), which writes the
 * gaps or an error text into that state; render() then throws the old panel away and builds one
 * for loading, failure, nothing missing, the current step or the finish. The steps hold no
 * progress of their own: once a capture has changed the record, the session reports it and
 * render() works out the pending gaps again. Redraws asked for by Retry and Skip wait for idle,
 * because render() deletes those buttons.
 */
#include "app/screens/inspections/sections/room_gaps_guide.h"

#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/sections/section_view_parts.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/async/uncaught.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

RoomGapsGuide::RoomGapsGuide(engine::Ref ref, RoomGapsGuideInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("room_gaps_guide");
    set_margin_top(4);
    set_margin_bottom(8);
}

// Clears started only while a load is still running. After a finished load it stays set, so the
// next guide built on the same state shows the stored gaps or error instead of asking the backend
// again.
RoomGapsGuide::~RoomGapsGuide() {
    // A load cut short by the row going away starts again when the guide is built again.
    if (loading_) inputs_.state->started = false;
}

void RoomGapsGuide::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        const bool hadRecord = record_.has_value();
        record_ = session.record;
        busy_ = session.busy;
        // Runs on the step from no record to a record, so later session changes merely redraw.
        // record_ is assigned first because load() gives up without one.
        if (!hadRecord && record_ && !inputs_.state->started) spawn(load());
        render();
    }, {.fireImmediately = true});
}

engine::Future<void> RoomGapsGuide::load() {
    if (!record_) co_return;
    RoomGuideState& state = *inputs_.state;
    state.started = true;
    state.gaps.reset();
    state.error.reset();
    // Skips are positions in the old list of gaps and would point at other steps in a new one.
    state.skipped.clear();
    loading_ = true;
    render();
    // Copied before waiting: the session listener can replace record_ while the request is out,
    // and a reference into it would not survive that.
    const std::string recordId = record_->id;
    const std::string sectionId = inputs_.section.id;
    const std::string title = inputs_.section.title;
    std::exception_ptr failure;
    std::string stack;
    try {
        auto api = co_await read(inspectionApiProvider.future());
        std::vector<RoomGap> gaps = co_await api->roomGaps(recordId, sectionId);
        loading_ = false;
        state.gaps = std::move(gaps);
    } catch (...) {
        failure = std::current_exception();
        stack = engine::captureStackText();
    }
    loading_ = false;
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::logWarning("Could not check " + title + " for gaps: " + text + "\n" + stack);
        state.error = text;
    }
    render();
}

void RoomGapsGuide::retry() { spawn(load()); }

void RoomGapsGuide::render() {
    if (!theme_) theme_ = &vondi::appThemeOf(*this);
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
    for (Gtk::Widget* child : get_children()) delete child;

    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("room-guide-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close guide");
    close->add(*sectionIcon("close", 20));
    close->signal_clicked().connect([this] {
        if (inputs_.onClose) inputs_.onClose();
    });
    auto* panel = Gtk::make_managed<InspectionPanel>(InspectionPanelOptions{
        .icon = "checklist", .title = "What's missing in " + inputs_.section.title, .trailing = close,
        .emphasised = true});
    panel->set_name("room-guide-panel");
    Gtk::Box& box = panel->content();
    const RoomGuideState& state = *inputs_.state;
    // This and the next two helpers append to the panel in call order, so the calls below set the
    // layout. They hold references to locals of render() and must not end up in a click handler;
    // handlers capture this instead.
    auto rightButton = [&](const char* name, const char* caption, SectionButtonLook look, std::function<void()> onClick) {
        Gtk::Button* button = sectionButton(name, caption, look, theme);
        button->set_halign(Gtk::ALIGN_END);
        button->signal_clicked().connect(std::move(onClick));
        box.pack_start(*button, false, false);
    };
    auto text = [&](const std::string& line, const char* name, const vondi::TextStyle& style) {
        Gtk::Label* label = sectionLabel(line, name, theme, style);
        vondi::setLabelTextStyle(*label, style, s.onPrimaryContainer);
        box.pack_start(*label, false, false);
    };
    auto closeButton = [&] {
        rightButton("room-guide-done", "Close", SectionButtonLook::text, [this] {
            if (inputs_.onClose) inputs_.onClose();
        });
    };

    // Tested before the gaps: a failed load leaves gaps unset, which the next branch would show as
    // loading without end.
    if (state.error) {
        text("Could not check this room", "room-guide-error-title", theme.textTheme.titleSmall);
        text(*state.error, "room-guide-error", theme.textTheme.bodyMedium);
        rightButton("room-guide-retry", "Retry", SectionButtonLook::tonal, [this] {
            // Not within the button's own handler: loading draws the guide again.
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &RoomGapsGuide::retry));
        });
    } else if (!state.gaps || !record_) {
        // Also reached with gaps at hand but no record yet, as when a rebuilt guide has the old
        // state and no session record: what is pending cannot be worked out without the record.
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("room-guide-spinner");
        spinner->start();
        row->pack_start(*spinner, false, false);
        Gtk::Label* label = sectionLabel("Checking what this room still needs…", "room-guide-loading", theme,
                                         theme.textTheme.bodyMedium);
        vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, s.onPrimaryContainer);
        row->pack_start(*label, true, true);
        box.pack_start(*row, false, false);
    } else if (state.gaps->empty()) {
        text("Nothing obvious is missing here.", "room-guide-none", theme.textTheme.bodyMedium);
        closeButton();
    } else {
        const std::vector<RoomGap>& gaps = *state.gaps;
        const EntryCaptureActions& actions = inputs_.captureActions;
        // The entry id is passed on only while recording is on, so an id left behind by an earlier
        // recording has no effect here.
        const std::optional<std::string> recordingInto =
            actions.recording ? actions.recordingEntryId : std::optional<std::string>();
        // Worked out anew at each render from the record, which is how the guide moves on after a
        // capture. The list of gaps is not empty here, since the branch above took that case.
        const std::vector<std::size_t> pending =
            pendingRoomGaps(*record_, inputs_.section.id, gaps, state.skipped, recordingInto);
        const RoomGuideProgress progress = roomGuideProgress(gaps.size(), pending, state.skipped);
        text(progress.label, "room-guide-progress", theme.textTheme.labelLarge);
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("room-guide-bar");
        bar->set_fraction(progress.fraction);
        box.pack_start(*bar, false, false);
        if (progress.doneText) {
            text(*progress.doneText, "room-guide-done-text", theme.textTheme.bodyMedium);
            closeButton();
        } else {
            // current is an index into gaps, not into pending, and is read only without a
            // doneText; roomGuideProgress has to set one of the two. The same index goes to
            // buildStep as the key for a skip.
            box.pack_start(*buildStep(gaps.at(*progress.current), *progress.current), false, false);
        }
    }
    pack_start(*panel, false, false);
    panel->show_all();
}

Gtk::Widget* RoomGapsGuide::buildStep(const RoomGap& gap, std::size_t index) {
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
    const EntryCaptureActions& actions = inputs_.captureActions;
    const vondi::EntryKind kind = RoomGapKind::entryKind(gap);
    const CaptureMode preferred = roomGapPreferredMode(gap);
    const RoomGapStepState step = roomGapStepState(*record_, gap, busy_, actions.recording, actions.recordingEntryId);

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("room-guide-step");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->pack_start(*Gtk::make_managed<InspectionBadge>(entryKindIcon(kind), InspectionTone::primary), false, false);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->set_valign(Gtk::ALIGN_CENTER);
    Gtk::Label* title = sectionLabel(gap.label, "room-guide-step-label", theme, theme.textTheme.titleMedium);
    vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, s.onPrimaryContainer);
    words->pack_start(*title, false, false);
    Gtk::Label* caption = sectionLabel(roomGapCaption(gap), "room-guide-step-kind", theme, theme.textTheme.bodySmall);
    vondi::setLabelTextStyle(*caption, theme.textTheme.bodySmall, s.onPrimaryContainer);
    words->pack_start(*caption, false, false);
    line->pack_start(*words, true, true);
    box->pack_start(*line, false, false);
    if (!gap.reason.empty()) {
        Gtk::Label* reason = sectionLabel(gap.reason, "room-guide-step-reason", theme, theme.textTheme.bodyMedium);
        vondi::setLabelTextStyle(*reason, theme.textTheme.bodyMedium, s.onPrimaryContainer);
        box->pack_start(*reason, false, false);
    }

    auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
    buttons->set_selection_mode(Gtk::SELECTION_NONE);
    buttons->set_column_spacing(8);
    buttons->set_row_spacing(8);
    buttons->set_max_children_per_line(4);
    auto look = [preferred](CaptureMode mode) {
        return mode == preferred ? SectionButtonLook::filled : SectionButtonLook::tonal;
    };
    // Gap and action are copied into the handler: gap refers into the shared state, which a new
    // load clears, while the handler lasts as long as its button. An unset action makes the click
    // do nothing.
    auto capture = [gap](const CaptureAction& action) {
        return [gap, action] {
            if (action) action(CaptureTarget{.check = gap});
        };
    };
    Gtk::Button* photo = sectionButton("room-guide-photo", "Take photo", look(CaptureMode::photo), theme, "photo_camera");
    photo->set_sensitive(step.photoEnabled);
    photo->signal_clicked().connect(capture(actions.photo));
    buttons->add(*photo);
    // Stop and Record call the same voice action, so that action has to tell from its own state
    // whether to start or stop.
    Gtk::Button* voice = step.beingRecorded
                             ? sectionButton("room-guide-stop", "Stop", SectionButtonLook::danger, theme, "stop")
                             : sectionButton("room-guide-record", "Record", look(CaptureMode::voice), theme, "mic");
    voice->set_sensitive(step.voiceEnabled);
    voice->signal_clicked().connect(capture(actions.voice));
    buttons->add(*voice);
    Gtk::Button* type = sectionButton("room-guide-type", "Type", look(CaptureMode::type), theme, "keyboard");
    type->set_sensitive(step.typeEnabled);
    type->signal_clicked().connect(capture(actions.type));
    buttons->add(*type);
    Gtk::Button* skip = sectionButton("room-guide-skip", "Skip", SectionButtonLook::text, theme);
    skip->set_sensitive(step.skipEnabled);
    skip->signal_clicked().connect([this, index] {
        // Kept in the shared state by position: skipping index 1 of three gaps stores 1, and a
        // guide built again on that state still knows it. Being a set, it gains nothing from a
        // second click before the redraw.
        inputs_.state->skipped.insert(index);
        // Not within the button's own handler: the step is drawn again.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &RoomGapsGuide::render));
    });
    buttons->add(*skip);
    box->pack_start(*buttons, false, false);
    return box;
}

}  // namespace quillory
