// The site visit's voice capture on the observation cards of "sv-walk"'s
// living room: the loopback site visits, the real recorder and encoder
// plug-ins fed by a private sound server, deliveries kept in memory.
//   inspection_voice_capture_demo  DEMO_STATE=recording|kept|new|failed, DEMO_DARK=1, DEMO_SHOT=out.png
// recording: a card's "Voice" pressed, its clip running; kept: then "Stop";
// new: "Talk" records into a new observation; failed: a new observation's
// clip whose save fails (no network), with the session's banner; the screen's
// capture area at the foot offers the failed clip's retry and discard.
#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/screens/inspections/entries/entry_action_row.h"
#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/inspection_capture_area.h"

#include "app/screens/records/audio_player_bar.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/pending_recording_uploader.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using vondi::Json;

// Replaces sign-in with a fixed user whose future completes without waiting. The id "u1" is
// repeated in the recorder's currentOwner below; change the two together.
class DemoUser : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", std::nullopt, std::nullopt, std::nullopt, vondi::UserType::company);
    }
};

// Treats an empty variable as unset, so DEMO_STATE= falls back to "recording".
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.voicecapturedemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    quillory::AudioPlayerBar::configure({.audioOutput = "null"});
    // The value isn't checked. Anything other than "recording", "kept" or "failed" takes the path
    // of "new": Talk is pressed once and the clip keeps running.
    const std::string state = env("DEMO_STATE", "recording");

    // Without a sound server there is nothing to record from, so the run ends here with status 1
    // and the reason on stderr, before a folder or a backend is made.
    auto& sound = testing_support::SoundServer::instance();
    if (!sound.unavailable().empty()) {
        std::fprintf(stderr, "no sound server: %s\n", sound.unavailable().c_str());
        return 1;
    }
    // Points PulseAudio clients in this process at the private server and overrides a value
    // inherited from the shell. It has to come before the recorder opens its connection.
    g_setenv("PULSE_SERVER", sound.address().c_str(), TRUE);
    // A fresh folder per run takes the recordings and other data, and is removed at the end. The
    // name returned by GLib is the caller's to free, so the path copies it first.
    gchar* made = g_dir_make_tmp("voice-capture-demo-XXXXXX", nullptr);
    const fs::path folder = made;
    g_free(made);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);

    testing_support::FakeBackend backend;
    testing_support::FakeSiteVisits visits(backend, "");
    testing_support::seedSiteVisits(visits);
    vondi::Config::resetForTesting();
    // This is a copy: the loopback address and bucket take effect when it is handed back through
    // setDeploymentSettings. That comes before the HTTP client and the providers are made.
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    settings.prodBucket = "demo-bucket";
    vondi::Config::setDeploymentSettings(settings);
    // Both token callbacks answer at once with the same fixed token, so no real sign-in is needed.
    auto http = std::make_shared<vondi::HttpClientWrapper>(
        [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); },
        [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); }, false);

    // The recorder and the encoder on their plug-ins; the storage and the summarize call in memory.
    testing_support::PluginHost host;
    // Both plug-ins are registered before anything sends over the host's messenger, since a
    // channel call finds no handler until its plug-in is there.
    host.registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
    host.registerPlugin("SonvellePlugin", sonvelle_plugin_register_with_registrar);
    sonvelle::SonvellePlatform::setInstance(std::make_shared<sonvelle::MethodChannelSonvelle>(host.messenger()));
    vondi::SpeechRecognitionService speech(host.messenger());
    // Decides the outcome of each upload and stays as set here for the whole run. The uploader's
    // callbacks hold it and the counter below by reference.
    bool online = state != "failed";
    int delivered = 0;
    auto platform = std::make_shared<quillory::VoiceRecordingPlatform>();
    FlBinaryMessenger* messenger = host.messenger();
    // The messenger belongs to the host and is captured as a plain pointer, so recorders must not
    // be made once the host is gone.
    platform->makeRecorder = [messenger] { return quillory::makePluginMicrophoneRecorder(messenger); };
    platform->preferences = vondi::Preferences::inMemory();
    platform->supportDirectory = [folder] { return folder / "support"; };
    platform->speech = &speech;
    // The counter lives inside the lambda, hence mutable: the ids run "demo-1", "demo-2" and so
    // on, the same in each run.
    platform->newUuid = [n = 0]() mutable { return "demo-" + std::to_string(++n); };
    // Repeats the id that DemoUser signs in with and the environment given to the uploader below;
    // keep all three in step.
    platform->currentOwner = [] { return std::optional<quillory::RecordingOwnerId>(quillory::RecordingOwnerId{"u1", "prod"}); };
    platform->accessToken = []() -> engine::Future<std::string> { co_return "demo-token"; };
    platform->configureUploader = [&online, &delivered](quillory::PendingRecordingUploaderDeps& deps) {
        // Stores nothing: it either completes at once or fails. Being a coroutine, it delivers the
        // exception through its future, the way a broken connection would reach the uploader.
        deps.upload = [&online](std::string, std::string, engine::AbortSignal) -> engine::Future<void> {
            if (!online) throw std::runtime_error("Network is unreachable");
            co_return;
        };
        // Answers as a successful server call with a new id per delivery: "afu-demo-1" for the
        // first clip, "afu-demo-2" for the next.
        deps.summarize = [&delivered](std::string, std::string, std::string,
                                      engine::AbortSignal) -> engine::Future<quillory::SummarizeReply> {
            co_return quillory::SummarizeReply{200, "{\"assessment_file_uid\":\"afu-demo-" +
                                                        std::to_string(++delivered) + "\"}"};
        };
        deps.bucket = [] { return std::string("demo-bucket"); };
        deps.environment = "prod";
    };

    engine::ProviderContainerOptions options;
    // The overrides must be complete before the container is built, because the options are moved
    // into it.
    options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
    options.overrides.push_back(vondi::authControllerProvider.overrideWith([] { return std::make_shared<DemoUser>(); }));
    // Unlike the user, the voice notifier is the real class; just the platform beneath it is the
    // demo's.
    options.overrides.push_back(quillory::voiceRecordingProvider.overrideWith(
        [platform] { return std::make_shared<quillory::VoiceRecordingNotifier>(platform); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    engine::initializeGlobalProviderContainer(container);
    container->read(vondi::authControllerProvider);
    // Waits until the notifier has dealt with recordings left from before, so that this work
    // doesn't mix with the clip made below. app->run() hasn't started yet, so the helper has to
    // turn the loop itself.
    testing_support::runUntilComplete(container->read(quillory::voiceRecordingProvider.notifier())->recovered());
    engine::ListenerScope scope(*container);
    const quillory::InspectionTarget target{.record = std::string("sv-walk")};
    const std::string room = "sec-living";
    // The callback is empty; the subscription is held so that the session has a listener from here
    // to the end of main, including the wait on the next line.
    auto keep = container->listen(quillory::inspectionProvider(target), [](const quillory::InspectionSession&) {});
    // Turns the loop until the record has arrived. Without it the first render would find no
    // record and return before making a card.
    testing_support::pumpUntil([&] { return container->read(quillory::inspectionProvider(target)).record.has_value(); });

    // The section and the permission to record are passed as functions, so they are looked up when
    // the capture asks. The section is the same room throughout.
    auto capture = quillory::InspectionVoiceCapture::create(
        scope.ref(), target, [room] { return std::optional<std::string>(room); },
        [&](bool briefing) {
            const auto& record = container->read(quillory::inspectionProvider(target)).record;
            // A briefing is allowed even without a record. An observation needs a loaded record
            // that isn't signed off, and since the record is read anew on each call, signing it
            // off takes effect at once.
            return briefing || (record && record->status != vondi::InspectionStatus::signedOff);
        });

    Gtk::Window window;
    window.set_title("voice capture");
    window.set_default_size(760, 1000);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_border_width(12);
    auto* banner = Gtk::make_managed<Gtk::Label>();
    banner->set_name("demo-session-banner");
    banner->set_xalign(0);
    banner->set_line_wrap(true);
    auto* status = Gtk::make_managed<Gtk::Label>();
    status->set_name("demo-capture-status");
    status->set_xalign(0);
    auto* talk = Gtk::make_managed<Gtk::Button>("Talk");
    talk->set_name("demo-talk");
    talk->set_halign(Gtk::ALIGN_START);
    // The handler holds its own reference to the capture. A click can't wait for the future, so it
    // is let go; the same button starts a clip and, pressed again, stops it.
    talk->signal_clicked().connect([capture] { engine::unawaited(capture->toggle()); });
    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*banner, false, false);
    column->pack_start(*status, false, false);
    column->pack_start(*talk, false, false);
    column->pack_start(*cards, false, false);
    // Made once and refreshed by render(), whereas the cards are thrown away and built anew.
    auto* area = Gtk::make_managed<quillory::InspectionCaptureArea>(
        scope.ref(), quillory::InspectionCaptureAreaInputs{.target = target, .sectionId = room, .capture = capture});
    column->pack_start(*area, false, false);

    // Called for each card as it is built, so the recording flag and entry id are those of that
    // moment; a later change reaches the cards through the next render. Photo, typing and import
    // are left empty because this demo shows the voice button.
    auto actions = [&] {
        const auto& voice = container->read(quillory::voiceRecordingProvider);
        quillory::EntryCaptureActions out{.photo = [](quillory::CaptureTarget) {},
                                          .type = [](quillory::CaptureTarget) {},
                                          .importAudio = [](quillory::CaptureTarget) {},
                                          .recording = voice.status == quillory::VoiceRecordingStatus::recording};
        // The cards hold the capture weakly: their callbacks don't prolong its life, and a press
        // after it has gone does nothing.
        std::weak_ptr<quillory::InspectionVoiceCapture> weak = capture;
        out.voice = [weak](quillory::CaptureTarget t) {
            if (auto c = weak.lock()) {
                // A target with an entry passes that entry's id; one without passes nullopt, which
                // names no existing entry.
                engine::unawaited(c->toggle(false, t.into ? std::optional<std::string>(t.into->id) : std::nullopt));
            }
        };
        if (capture->active()) out.recordingEntryId = capture->entryId();
        return out;
    };
    // Shared by render() and the closing step so that DEMO_SHOT is written once. In the failed
    // state the early picture counts, and the closing step must not replace it with one where the
    // banner has gone.
    bool shot = false;
    // Built again from the session, the recorder and the capture: this is a demo, not the section view.
    auto render = [&] {
        const quillory::InspectionSession& session = container->read(quillory::inspectionProvider(target));
        banner->set_text(session.error ? "Session: " + *session.error : "Session: no error");
        if (state == "failed" && session.error && !shot) {
            // The banner lasts until the session's next refresh: take it while it shows.
            shot = true;
            // The text was set a few lines up and isn't drawn yet; 300 ms leave time for that. The
            // flag is already set, so another render in the meantime doesn't plan a second
            // picture.
            Glib::signal_timeout().connect_once([&window] {
                if (const char* path = std::getenv("DEMO_SHOT")) demo::snapshot(window, path);
            }, 300);
        }
        const auto& voice = container->read(quillory::voiceRecordingProvider);
        status->set_text(std::string("Recorder: ") + std::string(quillory::voiceRecordingStatusName(voice.status)) +
                         " · active " + (capture->active() ? "yes" : "no") + " · entry " +
                         capture->entryId().value_or("none") + (capture->hasFailedClip() ? " · failed clip" : ""));
        // Comes before the check for a record, so the capture area follows the session even when
        // there are no cards to build.
        area->refresh(session.busy, false);
        // Deleting a child also takes it out of the box. get_children() returns a separate list,
        // so the loop isn't disturbed by that.
        for (Gtk::Widget* child : cards->get_children()) delete child;
        if (!session.record) return;
        // Gathered first because a card must know whether it is the last of this room, and entries
        // of other sections may follow it in the record. With three entries here, i = 2 gets last,
        // since 2 + 1 equals 3.
        std::vector<vondi::RecordEntry> entries;
        for (const auto& entry : session.record->liveEntries()) {
            if (entry.sectionId == room) entries.push_back(entry);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            cards->pack_start(*Gtk::make_managed<quillory::EntryCard>(
                                  scope.ref(), quillory::EntryCardInputs{.target = target, .entry = entries[i],
                                                                         .captureActions = actions(),
                                                                         .last = i + 1 == entries.size()}),
                              false, false);
        }
        // The window's own show_all() runs once, so cards built afterwards would stay hidden
        // without this.
        cards->show_all();
    };
    // Not inside the click that caused it: the card pressed is among those built again.
    sigc::connection pending;
    auto later = [&] {
        // Several changes in one turn lead to one render: while the idle call is waiting, further
        // requests are dropped. Returning false removes the call, so the next change can plan
        // another.
        if (!pending.connected()) {
            pending = Glib::signal_idle().connect([&] {
                render();
                return false;
            });
        }
    };
    // Cards and status line draw on three sources, the session, the recorder and the capture, so
    // each needs its own subscription. All three handles are kept until main ends.
    auto sessionChanges = container->listen(quillory::inspectionProvider(target),
                                            [&](const quillory::InspectionSession&) { later(); });
    auto voiceChanges = container->listen(quillory::voiceRecordingProvider,
                                          [&](const quillory::VoiceRecordingState&) { later(); });
    auto captureChanges = capture->addListener([&] { later(); });

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*column);
    overlay->setContent(*scroller);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    // The first render may run directly: the window isn't shown yet, so no card can be in the
    // middle of a click.
    render();
    window.show_all();

    // The first card that offers its voice button.
    auto tapVoice = [&] {
        // Finds the row afresh at each press, because render() deletes the cards once the first
        // press has changed the state, and a stored pointer would dangle by the time of the
        // second.
        if (auto* row = dynamic_cast<quillory::EntryActionRow*>(testing_support::findByName(*cards, "entry-actions"))) {
            row->activateButton("entry-capture-voice");
        }
    };
    std::vector<std::function<void()>> steps;
    // An empty first step, so that the window is up before a button is pressed.
    steps.push_back([] {});
    // These two states record into an existing card; the others press Talk, which begins a new
    // observation.
    if (state == "recording" || state == "kept") {
        steps.push_back(tapVoice);
    } else {
        steps.push_back([talk] { talk->clicked(); });
    }
    // Empty turns that let the clip run for a while before it is stopped or pictured.
    for (int i = 0; i < 3; ++i) steps.push_back([] {});
    // The second press stops the clip, and has to go to the control that started it: the card's
    // button for "kept", Talk for "failed". "recording" and "new" get no second press, so their
    // clip is still running in the picture.
    if (state == "kept") steps.push_back(tapVoice);
    if (state == "failed") steps.push_back([talk] { talk->clicked(); });
    // Within the session's 5 s poll, whose refresh would clear the banner.
    for (int i = 0; i < 2; ++i) steps.push_back([] {});
    // Takes the picture unless render() already has. With DEMO_SHOT unset nothing is written in
    // either place.
    steps.push_back([&window, &shot] {
        demo::hideTooltips();
        const char* path = std::getenv("DEMO_SHOT");
        if (path && !shot) demo::snapshot(window, path);
    });
    steps.push_back([&window] { window.hide(); });
    // The steps refer to main's locals, so the run has to end before the clean-up below. Its
    // result is kept until that is done.
    const int result = demo::runSteps(app, window, std::move(steps), argv);
    (void)argc;
    // Ended by hand while the container, the scope and the platform still exist. Letting go of
    // this pointer wouldn't do it, as Talk's handler and the capture area were given the capture
    // too.
    capture->dispose();
    std::error_code ignored;
    // The overload with an error code doesn't throw, so a folder that can't be removed leaves the
    // run's result as it is.
    fs::remove_all(folder, ignored);
    return result;
}
