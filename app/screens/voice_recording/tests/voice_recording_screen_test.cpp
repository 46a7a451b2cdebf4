/*
 * Drives the voice recording screen in a GTK window, with the microphone, encoder, clock and
 * delivery under the tests' control. Taps on named widgets go through the screen to the recorder,
 * and the tests run the main loop until the state, the route, a label or a toast shows the
 * outcome. The screen and the tests reach the recorder through one provider container, so a test
 * can also act on the recorder directly, or set its state, and watch the screen follow. A capture
 * made before the screen is opened stands for one that was interrupted.
 */
#include "app/screens/voice_recording/voice_recording_screen.h"

#include "app/screens/voice_recording/record_area.h"
#include "app/screens/voice_recording/transcript_overlay.h"

#include "app/services/providers/records_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/tests/recorder/recorder_fixture.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

namespace quillory {
namespace {

using recorder_test::RecorderTest;
using S = VoiceRecordingStatus;
using testing_support::findAllByName;
using testing_support::findByName;

// The real recorder whose state a test may also set outright, where only what is shown matters.
class ShownVoice : public VoiceRecordingNotifier {
public:
    using VoiceRecordingNotifier::VoiceRecordingNotifier;
    // Goes through the holder's setState, so widgets that listen to the provider see the change as
    // they would one the recorder made itself.
    void show(VoiceRecordingState state) { setState(std::move(state)); }
    // Counts the request and completes at once. A drain asked for here uploads nothing, which lets
    // a test check the tap on its own.
    engine::Future<void> drainPendingUploads() override {
        ++drains;
        co_return;
    }
    int drains = 0;
};

// Puts the screen into a small copy of the app's widget stack on top of the recorder fixture.
// ASSERT and FAIL inside the void helpers leave just that helper; the calling test runs on with
// the failure recorded.
class VoiceRecordingScreenTest : public RecorderTest {
protected:
    // Holds the one recorder that the screen, the helpers and the scope share, so it is disposed
    // after the window and the scope are gone.
    std::shared_ptr<engine::ProviderContainer> screenContainer;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // These two pointers are borrowed: both layers are managed widgets under the window and end
    // with it in TearDown.
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* dialogs = nullptr;
    int recordListReads = 0;

    void SetUp() override {
        // The base goes first because the override below copies platform as it stands at that
        // moment.
        RecorderTest::SetUp();
        engine::ProviderContainerOptions options;
        options.overrides.push_back(voiceRecordingProvider.overrideWith(
            [used = platform] { return std::make_shared<ShownVoice>(used); }));
        // The records list, counted: a saved recording must have it read again.
        options.overrides.push_back(recordsListProvider.overrideWith(
            [this](engine::Ref&) -> engine::Future<std::vector<RecordItem>> {
                // Counted in the provider's body, so the number tells how often the list was
                // fetched, not how often a cached value was looked at.
                ++recordListReads;
                co_return std::vector<RecordItem>{};
            }));
        screenContainer = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope = std::make_unique<engine::ListenerScope>(*screenContainer);
        // Asking for the recorder creates it. Its recovery is run to the end here, so that it
        // cannot land on top of a capture a test starts next.
        settle(recorder()->recovered());
        std::vector<engine::RouteNode> routes;
        routes.push_back(engine::Route{.path = "/", .redirect = [](const engine::RouteState&) {
                                           return std::optional<std::string>("/dashboard");
                                       }});
        routes.push_back(engine::Route{.path = "/dashboard", .builder = [](const engine::PageContext&) {
                                           auto* label = Gtk::make_managed<Gtk::Label>("dashboard");
                                           label->set_name("dashboard");
                                           label->show();
                                           return label;
                                       }});
        routes.push_back(engine::Route{.path = "/voice-recording", .builder = [](const engine::PageContext& c) {
                                           auto* screen = Gtk::manage(new VoiceRecordingScreen(c.ref));
                                           screen->show();
                                           return screen;
                                       }});
        // Starting on the dashboard means no recording screen is built until open(), which leaves
        // a test room to prepare a capture or a state first.
        router = std::make_shared<engine::Router>(
            engine::RouterConfig{.routes = std::move(routes), .initialLocation = "/dashboard"});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 700);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        dialogs = Gtk::manage(new engine::ui::OverlayLayer());
        auto* view = Gtk::make_managed<engine::RouterView>(router, scope->ref());
        // The routed page sits inside the dialog layer, and that inside the toast layer. A toast
        // raised while the screen leaves is therefore still there to be found once the dashboard
        // has taken the page's place.
        dialogs->setContent(*view);
        toastLayer->setContent(*dialogs);
        window->add(*toastLayer);
        window->show_all();
        idle();
    }

    void TearDown() override {
        // Widgets go first because they hold refs that come from the scope, then the scope, then
        // the container it listens to. The loop is run out after that, so late callbacks finish
        // before the base fixture takes its parts away.
        window.reset();
        scope.reset();
        screenContainer->dispose();
        testing_support::pumpUntilIdle();
        RecorderTest::TearDown();
    }

    std::shared_ptr<VoiceRecordingNotifier> recorder() { return screenContainer->read(voiceRecordingProvider.notifier()); }
    VoiceRecordingState state() { return screenContainer->read(voiceRecordingProvider); }
    // The unchecked cast holds because SetUp overrides the provider with a ShownVoice.
    std::shared_ptr<ShownVoice> shownVoice() { return std::static_pointer_cast<ShownVoice>(recorder()); }
    // The holder's own late work (the warm-up, the queue's count) may land
    // after a shown state: show it again until it stays.
    void show(const VoiceRecordingState& s) {
        for (int i = 0; i < 20; ++i) {
            shownVoice()->show(s);
            idle();
            // The state is compared twice with a turn of the loop between: a single match could
            // come just before late work replaces it. After 20 tries without a stable state the
            // test fails.
            if (state() == s) {
                idle();
                if (state() == s) return;
            }
        }
        FAIL() << "the state did not stay";
    }

    void open() {
        router->go("/voice-recording");
        // The order of the condition matters: screen() dereferences what it finds, so the widget
        // must be known to exist before entered() is asked.
        ASSERT_TRUE(settleUntil([&] { return find("voice_recording_screen") != nullptr && screen().entered(); }));
        idle();
    }
    Gtk::Widget* find(const char* name) { return findByName(*window, name); }
    bool shown(const char* name) {
        Gtk::Widget* widget = find(name);
        // Being in the widget tree is not enough. A widget that is kept but hidden, or whose
        // window is not mapped, counts as not shown.
        return widget && widget->is_visible() && widget->get_mapped();
    }
    void tap(const char* name) {
        Gtk::Widget* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        idle();
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (Gtk::Widget* w : findAllByName(*toastLayer, "toast-text"))
            if (auto* label = dynamic_cast<Gtk::Label*>(w)) out.push_back(label->get_text());
        return out;
    }
    // Compares the whole message, unlike showsText, which accepts a part of a label.
    bool toasted(const std::string& message) {
        for (const auto& t : toasts())
            if (t == message) return true;
        return false;
    }
    // Every label's text under the window, for dialog messages.
    bool showsText(const std::string& needle) {
        // The walk starts at the window, not at the page, so that dialogs in the overlay layer are
        // searched too. It keeps its own stack of widgets still to visit.
        std::vector<Gtk::Widget*> stack{window.get()};
        while (!stack.empty()) {
            Gtk::Widget* w = stack.back();
            stack.pop_back();
            if (auto* label = dynamic_cast<Gtk::Label*>(w); label && label->get_mapped() &&
                                                            std::string(label->get_text()).find(needle) != std::string::npos)
                return true;
            if (auto* container = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : container->get_children()) stack.push_back(child);
        }
        return false;
    }
    // Valid just while the recording screen is in the window; on another page the cast gives null
    // and the dereference fails.
    VoiceRecordingScreen& screen() { return *dynamic_cast<VoiceRecordingScreen*>(find("voice_recording_screen")); }

    // Records seconds through the screen's button.
    void recordThroughTheButton(int seconds) {
        tap("voice_recording_record_area");
        // The start is asynchronous. Audio and ticks are sent after the recorder reports that it
        // is recording, so that they count towards the capture.
        ASSERT_TRUE(settleUntil([&] { return state().status == S::recording; }));
        recordSeconds(seconds);
    }
};

TEST_F(VoiceRecordingScreenTest, RecordPauseAndSaveThroughTheScreen) {
    open();
    EXPECT_EQ(text("voice_recording_status"), "Tap to record");
    EXPECT_EQ(text("voice_recording_clock"), "00:00");
    EXPECT_EQ(text("voice_recording_save_label"), "Save Recording");
    // With nothing captured there is nothing to save, so the button is disabled until the pause
    // further down.
    EXPECT_FALSE(find("voice_recording_save")->is_sensitive());
    // The model is not ready: neither the switch nor the model banner.
    EXPECT_FALSE(shown("voice_recording_transcript_switch"));
    EXPECT_FALSE(shown("voice_recording_model_banner"));

    recordThroughTheButton(3);
    idle();
    EXPECT_EQ(text("voice_recording_status"), "Recording");
    EXPECT_TRUE(shown("voice_recording_status_dot"));
    EXPECT_EQ(text("voice_recording_clock"), "00:03");
    // The same area starts, pauses and resumes; what a tap does depends on the recorder's state at
    // that moment.
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().status == S::paused; }));
    idle();
    EXPECT_EQ(text("voice_recording_status"), "Paused — tap to continue");
    EXPECT_TRUE(find("voice_recording_save")->is_sensitive());

    tap("voice_recording_save");
    // The saving dialog holds the screen while the save runs; on a loaded machine the save may
    // have ended, and the screen gone, before the first look.
    EXPECT_TRUE(settleUntil([&] {
        return find("saving_recording_dialog") != nullptr || state().status == S::saved || toasted("Recording saved");
    })) << voiceRecordingStatusName(state().status) << " " << text("voice_recording_save_label") << " dialogs "
        << dialogs->openDialogs();
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording saved"); }));
    EXPECT_EQ(router->location(), "/dashboard");
    idle();
    EXPECT_EQ(find("saving_recording_dialog"), nullptr);
    // The saved state does not last: by the time the dashboard is up the recorder is back to idle,
    // ready for the next capture.
    EXPECT_EQ(state().status, S::idle);
    EXPECT_EQ(delivery.uploadedKeys.size(), 1u);
}

TEST_F(VoiceRecordingScreenTest, SavingDialogBlocksBack) {
    open();
    recordThroughTheButton(2);
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().status == S::paused; }));
    // The save is started on the recorder and not by the screen's button, so the screen did not
    // ask for it and has no reason to go home at its end. The future is kept and settled further
    // down, which lets the test look at the screen in the middle of the save.
    auto saving = recorder()->save();
    testing_support::pumpUntilIdle();
    ASSERT_EQ(state().status, S::saving);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("saving_recording_dialog") != nullptr; }));
    // Calls the screen's own way out while the dialog is open. The route must stay the same both
    // now and after the save has ended, so the request is dropped, not put off.
    screen().leave();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(router->location(), "/voice-recording");
    settle(saving);
    idle();
    EXPECT_EQ(find("saving_recording_dialog"), nullptr);
    EXPECT_EQ(router->location(), "/voice-recording");
    ASSERT_TRUE(shown("voice_recording_saved_text"));
    EXPECT_EQ(text("voice_recording_saved_text"), "Saved — processing in background");
}

TEST_F(VoiceRecordingScreenTest, LeavingWhileRecordingGoesHomeAndKeepsRecording) {
    open();
    recordThroughTheButton(2);
    tap("voice_recording_back");
    EXPECT_EQ(router->location(), "/dashboard");
    // The recorder lives in the container, not in the screen, so replacing the page does not end
    // the capture.
    EXPECT_EQ(state().status, S::recording);
    EXPECT_EQ(delivery.uploadedKeys.size(), 0u);
}

TEST_F(VoiceRecordingScreenTest, LeavingAStoppedCaptureSavesItOnce) {
    open();
    recordThroughTheButton(3);
    settle(recorder()->stopRecording());
    idle();
    ASSERT_EQ(state().status, S::idle);
    // A stopped capture is idle yet still has audio to save, so status alone does not tell whether
    // leaving must save. This is the state the test depends on.
    ASSERT_TRUE(state().canSave());
    // Back twice during the save: one save, one delivery.
    screen().leave();
    screen().leave();
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording saved"); }));
    EXPECT_EQ(router->location(), "/dashboard");
    EXPECT_EQ(state().status, S::idle);
    EXPECT_EQ(delivery.uploadedKeys.size(), 1u);
    // One upload alone would not show that the second request was ignored; the encoder must also
    // have closed the file once.
    EXPECT_EQ(encoder->count("finalizePath"), 1);
}

// Audio that came without its ticks (four seconds and a fifth): once the
// capture ends, the clock shows the audio's own length.
TEST_F(VoiceRecordingScreenTest, AStoppedCaptureShowsTheLengthOfItsAudio) {
    open();
    recordThroughTheButton(17);
    // At 32,000 bytes a second these sends make 4 × 32,000 + 6,400 = 134,400 bytes, or 4.2 s, with
    // no tick for them. Added to the 17 s already recorded, the capture holds 21.2 s of audio.
    for (int i = 0; i < 4; ++i) microphone->send(32000);
    microphone->send(6400);
    idle();
    // While the capture runs the clock follows the ticks, so the extra audio does not show yet.
    EXPECT_EQ(text("voice_recording_clock"), "00:17");
    settle(recorder()->stopRecording());
    idle();
    ASSERT_EQ(state().status, S::idle);
    // The 21.2 s of audio are shown as whole seconds.
    EXPECT_EQ(text("voice_recording_clock"), "00:21");
}

TEST_F(VoiceRecordingScreenTest, LeavingAfterASaveThatDidNotFinish) {
    // Offline: the save leaves the capture queued, and Back goes home saying so.
    open();
    // Set before the stop, so that the save begun by leaving already finds no connection.
    delivery.online = false;
    recordThroughTheButton(3);
    settle(recorder()->stopRecording());
    idle();
    ASSERT_EQ(state().status, S::idle);
    screen().leave();
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording saved on this device — it will upload automatically"); }));
    EXPECT_EQ(router->location(), "/dashboard");
    EXPECT_EQ(state().status, S::idle);
    EXPECT_EQ(delivery.uploadedKeys.size(), 0u);
    // The capture counts as kept: it waits in the queue, and the screen may go home although
    // nothing was uploaded.
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(VoiceRecordingScreenTest, LeavingAfterARefusedSaveStaysAndBackStillWorks) {
    open();
    // A refusal is an answer from the server, unlike being offline. The capture is not put in the
    // queue for a later try, and the screen stays where it is.
    delivery.status = 400;
    delivery.body = "{\"error\":\"bad audio\"}";
    recordThroughTheButton(3);
    settle(recorder()->stopRecording());
    idle();
    screen().leave();
    // The request arrives before the save has dealt with the reply, so both the body and the end
    // of the saving state are awaited.
    ASSERT_TRUE(settleUntil([&] { return delivery.summarizeBodies.size() == 1 && state().status != S::saving; }));
    idle();
    ASSERT_EQ(state().pendingUploadCount, 0);
    EXPECT_EQ(router->location(), "/voice-recording");
    // The leaving flag is cleared: Back acts again (the holder reports the refusal; nothing is waiting).
    delivery.status = 200;
    screen().leave();
    idle();
    EXPECT_TRUE(settleUntil([&] { return router->location() == "/dashboard"; }));
}

TEST_F(VoiceRecordingScreenTest, InterruptedCaptureIsOfferedOnceAndDiscardedOnConfirmation) {
    // The capture is made before any screen exists, so the screen finds it paused on entry, as it
    // would after an interruption.
    settle(recorder()->startRecording());
    recordSeconds(42);
    settle(recorder()->pauseRecording());
    open();
    ASSERT_TRUE(settleUntil([&] { return find("recovery_dialog") != nullptr || showsText("Unsaved recording found"); }));
    EXPECT_TRUE(showsText("A 42s recording was interrupted before it could be saved."));
    tap("recovery_discard");
    ASSERT_TRUE(settleUntil([&] { return showsText("Discard this recording?"); }));
    EXPECT_TRUE(showsText("42s of audio will be permanently deleted. This cannot be undone."));
    tap("discard_keep");
    // Going back from the second question leaves the capture as it was, and neither dialog stays
    // open.
    EXPECT_EQ(state().status, S::paused);
    EXPECT_FALSE(showsText("Discard this recording?"));

    // A new screen offers it again, once; this time Delete.
    router->go("/dashboard");
    idle();
    open();
    ASSERT_TRUE(settleUntil([&] { return showsText("Unsaved recording found"); }));
    tap("recovery_discard");
    ASSERT_TRUE(settleUntil([&] { return showsText("Discard this recording?"); }));
    tap("discard_delete");
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording discarded"); }));
    EXPECT_EQ(state().status, S::idle);
    // Deleting clears the length as well as the status, so a later entry finds nothing to offer.
    EXPECT_EQ(state().durationSec, 0);
}

TEST_F(VoiceRecordingScreenTest, KeepLeavesTheCaptureAndErrorsAreToastedWordForWord) {
    settle(recorder()->startRecording());
    // 125 s is two minutes and five seconds, which the dialog writes as "2m 05s" with the seconds
    // padded to two digits. Below a minute, as with 42 s in the test above, it shows seconds
    // alone.
    recordSeconds(125);
    settle(recorder()->pauseRecording());
    open();
    ASSERT_TRUE(settleUntil([&] { return showsText("Unsaved recording found"); }));
    EXPECT_TRUE(showsText("A 2m 05s recording was interrupted"));
    tap("recovery_keep");
    EXPECT_FALSE(showsText("Unsaved recording found"));
    EXPECT_EQ(state().status, S::paused);
    EXPECT_EQ(state().durationSec, 125);

    // The holder's error text reaches the user as it is.
    encoder->failWith["resume"] = "encoder_gone";
    microphone->startFailure = "already_running";
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().errorMessage.has_value(); }));
    // A copy is taken so that the wait compares with the text as first reported, even if the state
    // moves on meanwhile.
    const std::string message = *state().errorMessage;
    EXPECT_TRUE(settleUntil([&] { return toasted(message); })) << message;
}

TEST_F(VoiceRecordingScreenTest, TranscriptSwitchBannersAndPendingNotice) {
    open();
    // Built from the current state, so the fields the test does not name keep the recorder's own
    // values.
    VoiceRecordingState s = state().copyWith(S::recording, 5);
    s.modelStatus = vondi::ModelStatus::ready;
    // Neighbouring segments of one speaker make one paragraph, a partial one included: the two
    // from A become "A  hi <b>& the", and B starts a new one. The first text holds markup
    // characters on purpose.
    s.segments = {{.text = "hi <b>&", .speaker = "A"},
                  {.text = "the", .speaker = "A", .isPartial = true},
                  {.text = "ok", .speaker = "B"}};
    show(s);
    ASSERT_TRUE(shown("voice_recording_transcript_switch"));
    EXPECT_FALSE(shown("voice_recording_transcript"));
    auto& area = dynamic_cast<voice_recording::AmbientRecordArea&>(*find("voice_recording_record_area"));
    EXPECT_DOUBLE_EQ(area.alignmentNow(), 0.0);
    dynamic_cast<Gtk::Switch&>(*find("voice_recording_transcript_switch")).set_active(true);
    idle();
    ASSERT_TRUE(shown("voice_recording_transcript"));
    // Spoken text shows as said, never as markup.
    EXPECT_EQ(dynamic_cast<voice_recording::TranscriptOverlay&>(*find("voice_recording_transcript")).paragraphs(),
              (std::vector<std::string>{"A  hi <b>& the", "B  ok"}));
    // The record area moves aside over the fixture's clock, so 300 ms pass without a real wait. It
    // goes from 0.0, centred, to exactly 0.55, which shows the movement is complete.
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(area.alignmentNow(), 0.55);

    // Transcribing with nothing yet: the empty list, not the hint.
    s = s.copyWith(S::transcribing);
    s.segments.clear();
    show(s);
    EXPECT_TRUE(shown("voice_recording_transcript"));
    EXPECT_FALSE(shown("voice_recording_transcript_hint"));
    EXPECT_TRUE(dynamic_cast<voice_recording::TranscriptOverlay&>(*find("voice_recording_transcript")).paragraphs().empty());

    // Not ready: neither switch nor transcript; the model banner only on error.
    s.modelStatus = vondi::ModelStatus::notReady;
    show(s);
    EXPECT_FALSE(shown("voice_recording_transcript_switch"));
    EXPECT_FALSE(shown("voice_recording_transcript"));
    EXPECT_FALSE(shown("voice_recording_model_banner"));
    s.modelStatus = vondi::ModelStatus::error;
    // An error with 10 s captured leaves something to save, so the button stays enabled and turns
    // into a retry.
    s = s.copyWith(S::error, 10);
    s.captureStalled = true;
    s.pendingUploadCount = 2;
    show(s);
    EXPECT_TRUE(shown("voice_recording_model_banner"));
    // The stall is told only while a capture runs.
    EXPECT_FALSE(shown("voice_recording_stalled_banner"));
    EXPECT_EQ(text("voice_recording_save_label"), "Retry save");
    EXPECT_TRUE(find("voice_recording_save")->is_sensitive());
    EXPECT_EQ(text("voice_recording_pending_notice_text"), "2 recordings waiting to upload — saved on this device");
    ASSERT_TRUE(settleUntil([&] { return shown("voice_recording_upload_now"); }));
    tap("voice_recording_upload_now");
    // Exactly one drain: the tap reached the recorder, and nothing before it had asked for one.
    EXPECT_TRUE(settleUntil([&] { return shownVoice()->drains == 1; }));
    // The stall flag is unchanged and just the status differs. A paused capture still counts as
    // running for this banner, while one in error does not.
    show(s.copyWith(S::paused));
    EXPECT_TRUE(shown("voice_recording_stalled_banner"));
}

TEST_F(VoiceRecordingScreenTest, ASavedRecordingHasTheRecordsListReadAgainOnce) {
    screenContainer->setUserScope("u1");
    // The subscription is held to the end of the test, so the list has a listener when the save
    // asks for it again. The callback has nothing to do because the reads are counted in the
    // provider.
    auto records = screenContainer->listen(recordsListProvider,
                                           [](const engine::AsyncValue<std::vector<RecordItem>>&) {});
    ASSERT_TRUE(settleUntil([&] { return recordListReads == 1; }));
    open();
    recordThroughTheButton(3);
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().status == S::paused; }));
    tap("voice_recording_save");
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording saved"); }));
    ASSERT_TRUE(settleUntil([&] { return recordListReads == 2; }));
    idle();
    // Waiting for the second read would not notice a third, so the loop is run out and the count
    // checked once more.
    EXPECT_EQ(recordListReads, 2);
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(VoiceRecordingScreenTest, TheRecoveryQuestionIsAskedOncePerScreen) {
    settle(recorder()->startRecording());
    recordSeconds(42);
    settle(recorder()->pauseRecording());
    open();
    ASSERT_TRUE(settleUntil([&] { return showsText("Unsaved recording found"); }));
    tap("recovery_keep");
    ASSERT_FALSE(showsText("Unsaved recording found"));
    // The screen shown again and again, for new states and sizes: no second question.
    for (int i = 0; i < 3; ++i) {
        // The lengths 42, 43 and 44 make the passes differ, so the screen gets real changes and
        // not one state repeated. The widths 700, 750 and 800 and the hide and show make it lay
        // out and map again.
        show(state().copyWith(S::paused, 42 + i));
        window->resize(700 + 50 * i, 700);
        window->hide();
        window->show_all();
        idle();
        clock->advance(std::chrono::seconds(1));
        idle();
    }
    EXPECT_FALSE(showsText("Unsaved recording found"));
    // Catches a dialog left open under a different text, which the check on the question's wording
    // would miss.
    EXPECT_EQ(dialogs->openDialogs(), 0);
}

TEST_F(VoiceRecordingScreenTest, KeepRecordingOnTheDeleteQuestionKeepsTheCapture) {
    settle(recorder()->startRecording());
    recordSeconds(42);
    settle(recorder()->pauseRecording());
    open();
    ASSERT_TRUE(settleUntil([&] { return showsText("Unsaved recording found"); }));
    // The count is taken before the question, since the test is about cancels caused by the answer
    // and not about earlier ones.
    const int cancels = encoder->count("cancel");
    tap("recovery_discard");
    ASSERT_TRUE(settleUntil([&] { return showsText("Discard this recording?"); }));
    tap("discard_keep");
    idle();
    EXPECT_FALSE(showsText("Discard this recording?"));
    EXPECT_FALSE(toasted("Recording discarded"));
    EXPECT_EQ(encoder->count("cancel"), cancels);
    EXPECT_EQ(state().status, S::paused);
    EXPECT_EQ(state().durationSec, 42);
    // The capture goes on from where it was and saves whole.
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().status == S::recording; }));
    recordSeconds(2);
    // 42 s from before the question and 2 s after it: resuming adds to the same capture and does
    // not begin a new one.
    EXPECT_EQ(state().durationSec, 44);
    tap("voice_recording_record_area");
    ASSERT_TRUE(settleUntil([&] { return state().status == S::paused; }));
    tap("voice_recording_save");
    ASSERT_TRUE(settleUntil([&] { return toasted("Recording saved"); }));
    EXPECT_EQ(delivery.uploadedKeys.size(), 1u);
}

TEST_F(VoiceRecordingScreenTest, OnEntryAnErrorWithNothingCapturedIsClearedAndNothingIsAsked) {
    // The rule behind the table: an error is cleared when there are neither seconds nor words, and
    // the question is asked when there are seconds. Words without seconds leave the error standing
    // and ask nothing.
    struct Case {
        const char* what;
        int seconds;
        bool segment;
        bool cleared;
        bool asked;
    };
    const Case cases[] = {
        {"error, 0 s, no words", 0, false, true, false},
        {"error, 0 s, words heard", 0, true, false, false},
        {"error, 10 s", 10, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaving first makes open() build a new screen for each case, since both the check on
        // entry and the question belong to a single screen.
        router->go("/dashboard");
        idle();
        // Starts from an empty state, not from the current one, so the segment of one case does
        // not carry over into the next.
        VoiceRecordingState s = VoiceRecordingState().copyWith(S::error, c.seconds);
        if (c.segment) s.segments = {{.text = "hello", .speaker = "A"}};
        show(s);
        open();
        if (c.cleared) {
            EXPECT_TRUE(settleUntil([&] { return state().status == S::idle; }));
        } else {
            idle();
            EXPECT_EQ(state().status, S::error);
        }
        if (c.asked) {
            EXPECT_TRUE(settleUntil([&] { return showsText("Unsaved recording found"); }));
            // Answering closes the dialog, so the next case starts with none open and the count
            // below holds for every case.
            tap("recovery_keep");
        } else {
            idle();
            EXPECT_FALSE(showsText("Unsaved recording found"));
        }
        EXPECT_EQ(dialogs->openDialogs(), 0);
    }
}

TEST_F(VoiceRecordingScreenTest, AnHourOfTalkBuildsOnlyTheParagraphsInSightWithTheNewestAmongThem) {
    open();
    VoiceRecordingState s = state().copyWith(S::recording, 3600);
    s.modelStatus = vondi::ModelStatus::ready;
    // 3,600 segments in 200 turns of 18.
    for (int i = 0; i < 3600; ++i) {
        // The whole-number division gives the turn: segments 0 to 17 are turn 0 for A, 18 to 35
        // turn 1 for B. The last, 3599, falls in turn 199, which is odd and so belongs to B.
        s.segments.push_back({.text = "words " + std::to_string(i), .speaker = (i / 18) % 2 ? "B" : "A"});
    }
    show(s);
    dynamic_cast<Gtk::Switch&>(*find("voice_recording_transcript_switch")).set_active(true);
    idle();
    auto& overlay = dynamic_cast<voice_recording::TranscriptOverlay&>(*find("voice_recording_transcript"));
    // Rows are keyed by turn, so "199" is the newest paragraph. Its widget exists once the list
    // has scrolled to the end.
    ASSERT_TRUE(settleUntil([&] { return overlay.list().widgetFor("199") != nullptr; }));
    EXPECT_EQ(overlay.list().rowCount(), 200u);
    // The list builds rows near the visible part and leaves the rest as data. Fewer than 60 of the
    // 200 have widgets, and the first, far above, has none.
    EXPECT_LT(overlay.list().builtCount(), 60u);
    EXPECT_EQ(overlay.list().widgetFor("0"), nullptr);

    // A partial joins the newest turn, which stays in sight.
    s.segments.push_back({.text = "and then", .speaker = "B", .isPartial = true});
    show(s);
    ASSERT_TRUE(settleUntil([&] { return overlay.list().widgetFor("199") != nullptr; }));
    // Looked up again after the new state, since the list may have built another widget for the
    // row.
    auto* newest = dynamic_cast<Gtk::Label*>(overlay.list().widgetFor("199"));
    ASSERT_NE(newest, nullptr);
    const std::string text = newest->get_text();
    // The label holds the whole turn, segments 3582 to 3599 and the partial, so just its end is
    // compared.
    EXPECT_EQ(text.substr(text.size() - std::string("words 3599 and then").size()), "words 3599 and then");
    EXPECT_EQ(overlay.paragraphs().size(), 200u);
}

}  // namespace
}  // namespace quillory
