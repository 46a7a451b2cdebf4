/*
 * Builds the recording page and keeps it in step with voiceRecordingProvider. State flows one way:
 * onMount() listens and showState() updates the widgets from a fresh read, while presses, saves
 * and recovery call the provider's notifier and let the result come back as a new state. The sound
 * level takes a shorter path, from the notifier's holder straight to the record area. Leaving by
 * the back button or the router goes through leave(), which may save first, and goHome() ends it.
 * savingDialog_ and leaving_ keep a second dialog or a second leave from starting.
 */
#include "app/screens/voice_recording/voice_recording_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/voice_recording/record_area.h"
#include "app/screens/voice_recording/recording_notices.h"
#include "app/screens/voice_recording/saving_recording_dialog.h"
#include "app/screens/voice_recording/transcript_overlay.h"
#include "app/screens/voice_recording/voice_recording_rules.h"
#include "app/services/providers/records_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <exception>

namespace quillory {

using namespace voice_recording;
using VS = VoiceRecordingStatus;

namespace {

Gdk::RGBA rgbaOf(const Gtk::Widget& widget, ColorRole role) {
    const auto& s = vondi::appThemeOf(widget).colorScheme;
    vondi::Argb color = s.onSurface;
    switch (role) {
        case ColorRole::muted: color = s.onSurfaceVariant; break;
        case ColorRole::primary: color = s.primary; break;
        case ColorRole::error: color = s.error; break;
        case ColorRole::surfaceContainerHighest: color = s.surfaceContainerHighest; break;
        case ColorRole::onSurface: break;
    }
    return Gdk::RGBA(vondi::cssColor(color));
}

// Figures of equal width, so the clock does not jitter.
void setClockAttributes(Gtk::Label& label) {
    // A new Pango attribute covers the whole text, so these stay in force whatever time set_text()
    // puts in later.
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_font_features_new("tnum"));
    pango_attr_list_insert(list, pango_attr_weight_new(PANGO_WEIGHT_THIN));
    pango_attr_list_insert(list, pango_attr_scale_new(4.0));
    gtk_label_set_attributes(label.gobj(), list);
    pango_attr_list_unref(list);
}

}  // namespace

struct VoiceRecordingScreen::Parts {
    explicit Parts(const engine::Ref& ref) : transcript(ref) {}
    AmbientRecordArea area;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box topBar{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back;
    Gtk::Label title{"Voice Recording"};
    Gtk::Label clock;
    Gtk::Box statusRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    BlinkingDot dot;
    Gtk::Label status;
    RecordingNotice stalled{"voice_recording_stalled_banner", "mic_off", kStalledText};
    RecordingNotice model{"voice_recording_model_banner", "cloud", kModelText};
    Gtk::Box switchRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label switchLabel{"Show transcript"};
    Gtk::Switch transcriptSwitch;
    TranscriptOverlay transcript;
    Gtk::Box filler;
    RecordingNotice pending{"voice_recording_pending_notice", "cloud_upload", ""};
    RecordingNotice uncompressed{"voice_recording_uncompressed_notice", "info", kUncompressedText};
    Gtk::Box saveSlot{Gtk::ORIENTATION_HORIZONTAL, 0};
    // Empty until the first showState(), which therefore always fills the save slot.
    std::optional<SaveButtonState> saveShown;
    // Declared last so that it is destroyed first, before the area its listener writes to.
    engine::Subscription level;
};

VoiceRecordingScreen::VoiceRecordingScreen(const engine::Ref& ref) : View(ref), parts_(std::make_unique<Parts>(ref)) {
    set_name("voice_recording_screen");
    Parts& p = *parts_;
    add(p.area);
    p.area.onPress = [this](RecordAction action) { pressRecord(int(action)); };

    p.column.set_margin_start(24);
    p.column.set_margin_end(24);
    p.topBar.set_name("voice_recording_top_bar");
    p.back.set_name("voice_recording_back");
    p.back.set_relief(Gtk::RELIEF_NONE);
    p.back.add(*Glib::wrap(vondi::materialIcon("arrow_back", 24)));
    p.back.signal_clicked().connect([this] { leave(); });
    p.title.set_name("voice_recording_title");
    p.title.get_style_context()->add_class("title");
    p.topBar.pack_start(p.back, false, false);
    p.topBar.pack_start(p.title, false, false);
    p.column.pack_start(p.topBar, false, false);

    p.clock.set_name("voice_recording_clock");
    p.clock.set_margin_top(64);
    setClockAttributes(p.clock);
    p.column.pack_start(p.clock, false, false);
    p.status.set_name("voice_recording_status");
    p.statusRow.set_halign(Gtk::ALIGN_CENTER);
    p.statusRow.set_margin_top(8);
    p.statusRow.pack_start(p.dot, false, false);
    p.statusRow.pack_start(p.status, false, false);
    p.column.pack_start(p.statusRow, false, false);
    p.stalled.set_margin_top(12);
    p.model.set_margin_top(12);
    p.column.pack_start(p.stalled, false, false);
    p.column.pack_start(p.model, false, false);

    p.switchRow.set_name("voice_recording_transcript_row");
    p.switchRow.set_halign(Gtk::ALIGN_CENTER);
    p.switchRow.set_margin_top(12);
    p.transcriptSwitch.set_name("voice_recording_transcript_switch");
    p.switchRow.pack_start(p.switchLabel, false, false);
    p.switchRow.pack_start(p.transcriptSwitch, false, false);
    p.column.pack_start(p.switchRow, false, false);
    // The switch is not part of the recorder's state, so a flip has to ask for the redraw itself.
    p.transcriptSwitch.property_active().signal_changed().connect([this] { showState(); });
    p.column.pack_start(p.transcript, true, true);
    // Transcript and filler both expand, and showState() shows exactly one of them, so the free
    // height is taken either way and the notices and save slot stay at the bottom.
    p.column.pack_start(p.filler, true, true);
    p.column.pack_start(p.pending, false, false);
    p.column.pack_start(p.uncompressed, false, false);
    p.pending.addAction("voice_recording_upload_now", "Upload now").signal_clicked().connect([this] {
        unawaited(read(voiceRecordingProvider.notifier())->drainPendingUploads());
    });
    p.saveSlot.set_name("voice_recording_save_slot");
    p.saveSlot.set_halign(Gtk::ALIGN_CENTER);
    p.saveSlot.set_margin_top(12);
    p.saveSlot.set_margin_bottom(32);
    p.column.pack_start(p.saveSlot, false, false);
    p.column.show_all();
    // Order matters: show_all() has just shown the whole column, and from here on a show_all()
    // from outside passes these widgets by, so it cannot undo what showState() hid.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&p.stalled, &p.model, &p.pending, &p.uncompressed,
                                                              &p.switchRow, &p.transcript, &p.dot})
        w->set_no_show_all(true);
    p.transcript.hide();
    add_overlay(p.column);
    // Taps between the column's widgets reach the record button below.
    set_overlay_pass_through(p.column, true);
    p.area.show();
}

VoiceRecordingScreen::~VoiceRecordingScreen() = default;

void VoiceRecordingScreen::onMount() {
    // Firing at once fills the page from the current state before any change arrives.
    listen(voiceRecordingProvider, [this](const VoiceRecordingState&) { showState(); }, {.fireImmediately = true});
    listen(voiceRecordingProvider.select([](const VoiceRecordingState& s) { return s.errorMessage; }),
           [this](const std::optional<std::string>& message) {
               if (message) BuildContextExtensions::showErrorToast(*this, *message);
           });
    // The level comes straight from the holder, not through the state.
    auto notifier = read(voiceRecordingProvider.notifier());
    const auto& level = notifier->amplitudeDb();
    // Sets the present level by hand, so the area need not wait for the first notification.
    parts_->area.setLevelDb(level.value());
    parts_->level = const_cast<engine::ValueNotifier<double>&>(level).addListener([this, notifier] { parts_->area.setLevelDb(notifier->amplitudeDb().value()); });
    if (auto router = engine::routerOf(*this)) {
        if (const std::uint64_t page = engine::pageIdOf(*this)) {
            // The guard starts the same leave() as the back button and answers false, since
            // goHome() does the navigation itself once any save is over.
            popGuard_ = router->addPopGuard(page, [this] {
                leave();
                return false;
            });
        }
    }
    // enter() may clear the state or open a dialog, so it waits until the page has had its first
    // frame.
    afterFirstFrame_ = afterFrame([this] { spawn(enter()); });
}

// Can run any number of times: it reads the state afresh and sets the widgets to match, so both
// the provider and the switch may call it. The save slot comes last because its early returns end
// the method; a step that must run on every change belongs above it.
void VoiceRecordingScreen::showState() {
    Parts& p = *parts_;
    const VoiceRecordingState state = read(voiceRecordingProvider);
    p.clock.set_text(clockText(state.durationSec));
    const StatusLine line = statusLine(state.status);
    p.status.set_text(line.text);
    p.status.override_color(rgbaOf(*this, line.color));
    p.dot.set_visible(line.blinkingDot);
    p.area.setStatus(state.status);

    const Banners banners = bannersFor(state);
    p.stalled.set_visible(banners.stalled);
    p.model.set_visible(banners.model);
    p.switchRow.set_visible(banners.transcriptSwitch);
    // When the model stops being ready the switch row and the transcript hide, but the switch
    // keeps its position, so the transcript returns with the model.
    const bool transcriptShown = banners.transcriptSwitch && p.transcriptSwitch.get_active();
    p.transcript.set_visible(transcriptShown);
    p.filler.set_visible(!transcriptShown);
    // A hidden transcript gets no updates; turning the switch on runs this method again and brings
    // it the whole state.
    if (transcriptShown) p.transcript.show(state);
    p.area.setAlignmentTarget(areaAlignment(transcriptShown));
    p.pending.set_visible(banners.pending);
    if (banners.pending) p.pending.setText(pendingNotice(state.pendingUploadCount));
    p.uncompressed.set_visible(banners.uncompressed);

    // The saving dialog follows the status.
    if (state.status == VS::saving && !savingDialog_) {
        if (auto* layer = engine::ui::OverlayLayer::of(*this)) {
            savingDialog_ = layer->openEntry(*this, *Gtk::make_managed<SavingRecordingDialog>(),
                                             {.name = "saving_recording_entry", .barrierDismissible = false},
                                             [this] { savingDialog_ = 0; });
        }
    } else if (state.status != VS::saving && savingDialog_) {
        if (auto* layer = engine::ui::OverlayLayer::of(*this)) layer->closeEntry(savingDialog_);
        savingDialog_ = 0;
    }

    const SaveButtonState save = saveButtonState(state);
    // A tick from 12 to 13 seconds with the same status and canSave() changes no field here, so
    // the button stays instead of being replaced under a press.
    if (p.saveShown == save) return;
    p.saveShown = save;
    for (Gtk::Widget* child : p.saveSlot.get_children()) {
        p.saveSlot.remove(*child);
        delete child;
    }
    if (save.saved()) {
        auto* done = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
        done->set_name("voice_recording_saved");
        auto* icon = Glib::wrap(vondi::materialIcon("check_circle", 20));
        icon->override_color(rgbaOf(*this, ColorRole::primary));
        done->pack_start(*Gtk::manage(icon), false, false);
        auto* text = Gtk::make_managed<Gtk::Label>("Saved — processing in background");
        text->set_name("voice_recording_saved_text");
        done->pack_start(*text, false, false);
        p.saveSlot.pack_start(*Gtk::manage(done), false, false);
        done->show_all();
        return;
    }
    auto* button = new Gtk::Button();
    button->set_name("voice_recording_save");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (save.icon() == SaveIcon::ring) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        row->pack_start(*ring, false, false);
    } else {
        row->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(save.icon() == SaveIcon::refresh ? "refresh"
                                                                                                    : "save",
                                                                    18))),
                        false, false);
    }
    auto* label = Gtk::make_managed<Gtk::Label>(save.label());
    label->set_name("voice_recording_save_label");
    row->pack_start(*label, false, false);
    button->add(*row);
    // An insensitive button takes no clicks, so a second save cannot start from here while one is
    // under way.
    button->set_sensitive(save.enabled());
    if (!save.enabled()) {
        const auto& s = vondi::appThemeOf(*this).colorScheme;
        row->override_color(Gdk::RGBA(vondi::cssColor(vondi::withOpacity(s.outline, 0.25))));
    }
    button->signal_clicked().connect([this] { spawn(saveAndGoHome()); });
    p.saveSlot.pack_start(*Gtk::manage(button), false, false);
    button->show_all();
}

// Casts the int back to a RecordAction; a number that matches no case does nothing. The calls are
// not awaited: their outcome shows up as a new state.
void VoiceRecordingScreen::pressRecord(int action) {
    auto notifier = read(voiceRecordingProvider.notifier());
    switch (RecordAction(action)) {
        case RecordAction::start: unawaited(notifier->startRecording()); break;
        case RecordAction::pause: unawaited(notifier->pauseRecording()); break;
        case RecordAction::resume: unawaited(notifier->resumeRecording()); break;
        case RecordAction::none: break;
    }
}

engine::Future<void> VoiceRecordingScreen::enter() {
    auto notifier = read(voiceRecordingProvider.notifier());
    co_await notifier->warmUp();
    // Read only after warmUp() has ended, so the step is chosen on what it left behind, not on
    // what the page first showed.
    const VoiceRecordingState state = read(voiceRecordingProvider);
    entered_ = true;
    switch (entryStep(state)) {
        case EntryStep::clear: notifier->clear(); co_return;
        case EntryStep::offerRecovery:
            // exchange() marks the offer as made before the dialog opens, so a further entry does
            // not ask a second time.
            if (std::exchange(recoveryOffered_, true)) co_return;
            co_await offerRecovery(state.durationSec);
            co_return;
        case EntryStep::nothing: co_return;
    }
}

// Discards only after two clear answers; a dialog closed without one counts as keeping the
// recording. The meaning of true flips between them: keep in the first dialog, delete in the
// second.
engine::Future<void> VoiceRecordingScreen::offerRecovery(int seconds) {
    const std::string duration = formatDuration(seconds);
    const auto keep = co_await engine::ui::showDialog<bool>(
        *this, {.title = "Unsaved recording found",
                .message = "A " + duration +
                           " recording was interrupted before it could be saved. Would you like to keep it or "
                           "discard it?",
                .buttons = {{"Keep", "recovery_keep", true}, {"Discard", "recovery_discard", false}},
                .name = "recovery_dialog"});
    if (!keep || *keep) co_return;
    const auto confirmed = co_await engine::ui::showDialog<bool>(
        *this, {.title = "Discard this recording?",
                .message = duration + " of audio will be permanently deleted. This cannot be undone.",
                .buttons = {{"Keep recording", "discard_keep", false}, {"Delete", "discard_delete", true}},
                .name = "discard_dialog"});
    if (!confirmed || !*confirmed) co_return;
    co_await read(voiceRecordingProvider.notifier())->discard();
    // Comes after the awaited discard, so the toast does not announce it early.
    BuildContextExtensions::showInfoToast(*this, "Recording discarded");
}

engine::Future<void> VoiceRecordingScreen::saveAndGoHome() {
    auto notifier = read(voiceRecordingProvider.notifier());
    co_await notifier->save();
    // A view's task never resumes once the view is gone: from here it is still mounted.
    if (read(voiceRecordingProvider).status != VS::saved) co_return;
    // Any status but saved has already returned with the state uncleared, so the button can still
    // offer a retry. The list is invalidated so that its next reader loads it with the new
    // recording.
    ref().invalidate(recordsListProvider);
    BuildContextExtensions::showSuccessToast(*this, "Recording saved");
    notifier->clear();
    goHome();
}

// Serves both the back button and the pop guard. A press is dropped while the saving dialog is up
// or a leave is running, so pressing back repeatedly does not start several saves.
void VoiceRecordingScreen::leave() {
    // The saving dialog holds the screen until the save ends.
    if (savingDialog_ || leaving_) return;
    spawn(leaving());
}

// leaving_ must be false again on every way out, or leave() would ignore back from then on. The
// state is judged twice: before the save, to see whether one is needed, and after it, by the
// status and the waiting uploads.
engine::Future<void> VoiceRecordingScreen::leaving() {
    leaving_ = true;
    auto notifier = read(voiceRecordingProvider.notifier());
    if (leaveStart(read(voiceRecordingProvider)) == LeaveStart::goNow) {
        leaving_ = false;
        goHome();
        co_return;
    }
    std::string failure;
    try {
        co_await notifier->save();
    } catch (const std::exception& error) {
        // The text is copied because the exception ends with its handler, and the toast is shown
        // after that.
        failure = error.what();
    }
    if (!failure.empty()) {
        // Back must keep working after a save that threw.
        leaving_ = false;
        BuildContextExtensions::showErrorToast(*this, failure);
        co_return;
    }
    switch (leaveAfterSave(read(voiceRecordingProvider))) {
        case LeaveAfterSave::savedGoHome:
            ref().invalidate(recordsListProvider);
            notifier->clear();
            BuildContextExtensions::showSuccessToast(*this, "Recording saved");
            break;
        // Neither saved nor queued: the state is left uncleared and the page stays open, so the
        // recording is not dropped.
        case LeaveAfterSave::stay: leaving_ = false; co_return;
        case LeaveAfterSave::queuedGoHome:
            notifier->clear();
            BuildContextExtensions::showInfoToast(*this, "Recording saved on this device — it will upload automatically");
            break;
    }
    leaving_ = false;
    goHome();
}

void VoiceRecordingScreen::goHome() {
    // The guard goes first; left in place, it could answer the router's move by calling leave()
    // again.
    popGuard_ = {};
    if (auto router = engine::routerOf(*this)) router->go("/");
}

}  // namespace quillory
