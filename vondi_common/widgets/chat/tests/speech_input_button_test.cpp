// The speech input button's phases against a scripted microphone (the
// recorder's channel on a messenger pair) and the transcription endpoint on
// the fake backend, on the virtual clock.

#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/value.h"
#include "engine/ui/toast_layer.h"
#include "plugins/audio_recorder/client/audio_recorder_client.h"
#include "vondi_common/speech/audio_transcription_api.h"
#include "vondi_common/speech/speech_recognition_notifier.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/widgets/chat/speech_input_button.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using testing_support::findByName;
using testing_support::Reply;

// Joins two messengers into a pair: platform_ plays the recorder plugin and app_ is the end the
// service talks through. A click on the button reaches onRecorderCall as a method call, the audio
// goes back over pcm_, and the transcript comes from the fake backend's reply. Tests steer the
// microphone with permission and holdStart, then check the button's phase, the recorded calls and
// heard.
class SpeechButtonTest : public ChatPanelTest {
protected:
    void SetUp() override {
        ChatPanelTest::SetUp();
        if (IsSkipped()) return;
        fl_binary_messenger_new_pair(&platform_, &app_);
        recorder_ = fl_method_channel_new(platform_, audio_recorder::kMethodChannelName, codec_);
        fl_method_channel_set_method_call_handler(recorder_, onRecorderCall, this, nullptr);
        pcm_ = fl_event_channel_new(platform_, audio_recorder::kEventChannelName, codec_);
        fl_event_channel_set_stream_handlers(pcm_, acceptStream, acceptStream, this, nullptr);
        service = std::make_unique<SpeechRecognitionService>(app_);
        engine::ProviderContainerOptions options;
        // The notifier gets a bare pointer to the service, so the service has to outlive
        // speechContainer; TearDown keeps that order.
        options.overrides.push_back(speechRecognitionProvider.overrideWith(
            [this] { return std::make_shared<SpeechRecognitionNotifier>(service.get()); }));
        speechContainer = std::make_shared<engine::ProviderContainer>(std::move(options));
        speechScope = std::make_unique<engine::ListenerScope>(*speechContainer);
        // Builds the notifier now, so that anything its construction sets on the service comes
        // before the configure call below, which then has the last word.
        speechContainer->read(speechRecognitionProvider.notifier());
        // Dictation on behalf of a known user, whatever the container's sign-in says.
        service->configure([] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
                           [] { return std::optional<std::string>("user-1"); });
        // The button sits in slot, inside the toast layer, so an error toast is looked up under
        // toasts rather than under the button.
        toasts = Gtk::make_managed<engine::ui::ToastLayer>();
        slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        toasts->setContent(*slot);
        host->pack_start(*toasts, true, true);
        window->show_all();
    }
    void TearDown() override {
        // The window goes first, so the button is destroyed while the service, the scope and the
        // messengers it may still use exist. The null checks here cover a SetUp that was skipped.
        if (window) {
            window.reset();
            testing_support::pumpUntilIdle();
        }
        // The scope refers to the container, and the container's notifier points at the service;
        // hence scope, container, service.
        speechScope.reset();
        if (speechContainer) speechContainer->dispose();
        testing_support::pumpUntilIdle();
        service.reset();
        if (platform_) {
            // The pair is shut down and the loop drained while the channels still exist; their
            // references are dropped only after that.
            fl_binary_messenger_shutdown(platform_);
            testing_support::pumpUntilIdle();
            for (GObject* o : {G_OBJECT(recorder_), G_OBJECT(pcm_), G_OBJECT(platform_), G_OBJECT(app_)}) {
                g_object_unref(o);
            }
        }
        // Created by its member initialiser, even when SetUp skips, so it is released outside the
        // platform_ check.
        g_object_unref(codec_);
        ChatPanelTest::TearDown();
    }

    // A null error response means success, so this one function serves as both the listen and the
    // cancel handler.
    static FlMethodErrorResponse* acceptStream(FlEventChannel*, FlValue*, gpointer) { return nullptr; }
    // A microphone that sends one second of 40 ms chunks after "start", once answered.
    static void onRecorderCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
        auto* self = static_cast<SpeechButtonTest*>(data);
        const std::string name = fl_method_call_get_name(call);
        // Noted before any branch, so a refused or held call is counted as well.
        self->calls.push_back(name);
        if (name == "hasPermission") {
            // The flag is read when the call arrives, so a test can change it between two clicks
            // on the same button.
            fl_method_call_respond_success(call, engine::Value(self->permission).get(), nullptr);
            return;
        }
        if (name == "start" && self->holdStart) {
            // The extra reference keeps the call answerable after this handler returns;
            // releaseStart responds to it and gives the reference back.
            self->heldStart = FL_METHOD_CALL(g_object_ref(call));
            return;
        }
        fl_method_call_respond_success(call, nullptr, nullptr);
        if (name == "start") self->sendChunks();
    }
    void sendChunks() {
        // 1280 bytes are 640 two-byte samples; over 40 ms that is 16 samples per millisecond, or
        // 16 kHz mono. The 25 chunks make 25 × 40 = 1000 ms. One byte in each pair is non-zero, so
        // the audio is not all zeros.
        std::vector<std::uint8_t> chunk(1280, 0x00);
        for (std::size_t i = 0; i < chunk.size(); i += 2) chunk[i] = 0x10;
        for (int i = 0; i < 25; ++i) fl_event_channel_send(pcm_, engine::Value::uint8List(chunk).get(), nullptr, nullptr);
    }
    // Finishes a start that onRecorderCall held, in the same order as an unheld one: the answer
    // first, then the audio. Call it only once heldStart is set, which the tests wait for.
    void releaseStart() {
        ASSERT_NE(heldStart, nullptr);
        fl_method_call_respond_success(heldStart, nullptr, nullptr);
        g_object_unref(heldStart);
        // Cleared so that the next wait for a non-null heldStart sees a new call and not this one.
        // holdStart is left alone, so the next start is held too unless the test turns it off.
        heldStart = nullptr;
        sendChunks();
    }

    // Adds a new button and makes it the one toggle() and label() look at. An earlier button is
    // not removed here; a test that wants it gone takes it out of slot first.
    SpeechInputButton& make(bool enabled = true) {
        button = Gtk::make_managed<SpeechInputButton>(speechScope->ref(), enabled,
                                                      [this](const std::string& text) { heard.push_back(text); },
                                                      service.get());
        slot->pack_start(*button, false, false);
        window->show_all();
        frames();
        return *button;
    }
    // Looked up afresh on each call and dereferenced unchecked, so button must point at a live
    // widget.
    Gtk::Button& toggle() { return dynamic_cast<Gtk::Button&>(*findByName(*button, "speech_input_toggle")); }
    std::string label() { return labelTextOf(toggle()); }
    // The text is pasted into the JSON body without escaping, so keep quotes and backslashes out
    // of it.
    void transcribes(const std::string& text) {
        backend.on("POST", AudioTranscriptionApi::kPath,
                   Reply::text(200, "{\"text\":\"" + text + "\"}", "application/json"));
    }
    // Counts from the start of the test and is never reset, so a second recording that stops is
    // awaited as 2, not 1.
    std::size_t callsNamed(const std::string& name) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }

    FlBinaryMessenger* platform_ = nullptr;
    FlBinaryMessenger* app_ = nullptr;
    FlMethodCodec* codec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlMethodChannel* recorder_ = nullptr;
    FlEventChannel* pcm_ = nullptr;
    bool permission = true;
    bool holdStart = false;
    // Holds a reference of its own between a held "start" and releaseStart; null otherwise.
    FlMethodCall* heldStart = nullptr;
    std::vector<std::string> calls;
    std::unique_ptr<SpeechRecognitionService> service;
    std::shared_ptr<engine::ProviderContainer> speechContainer;
    std::unique_ptr<engine::ListenerScope> speechScope;
    engine::ui::ToastLayer* toasts = nullptr;
    Gtk::Box* slot = nullptr;
    SpeechInputButton* button = nullptr;
    std::vector<std::string> heard;
};

TEST_F(SpeechButtonTest, RecordsCountsAndHandsOnTheTranscriptOnce) {
    transcribes("Two rooms need flooring");
    make();
    EXPECT_EQ(label(), "Tap to talk");
    testing_support::click(toggle());
    // The start is answered over the channel, so the phase changes only after the loop has run,
    // not within the click.
    ASSERT_TRUE(waitFor([&] { return button->phase() == SpeechInputButton::Phase::recording; }));
    EXPECT_EQ(label(), "Stop · 00:00");
    EXPECT_EQ(toggle().get_accessible()->get_name(), "Stop recording and send");
    EXPECT_TRUE(findByName(*button, "speech_input_cancel")->get_visible());
    clock->advance(engine::seconds(1));
    frames();
    EXPECT_EQ(label(), "Stop · 00:01");
    // 1 + 74 = 75 seconds on the virtual clock, which the label has to carry over into minutes:
    // 01:15.
    for (int i = 0; i < 74; ++i) clock->advance(engine::seconds(1));
    frames();
    EXPECT_EQ(label(), "Stop · 01:15");
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));
    // Comparing the whole list also fails if the transcript has been handed on twice by now.
    EXPECT_EQ(heard, std::vector<std::string>{"Two rooms need flooring"});
    EXPECT_EQ(button->phase(), SpeechInputButton::Phase::idle);
    EXPECT_EQ(label(), "Tap to talk");
}

TEST_F(SpeechButtonTest, TapsAndCancelsWhileStarting) {
    transcribes("kitchen first");
    make();
    // A second tap while starting: the recording ends as soon as it has begun, transcript kept.
    holdStart = true;
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return heldStart != nullptr; }));
    EXPECT_EQ(label(), "Starting…");
    testing_support::click(toggle());
    releaseStart();
    ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }));
    EXPECT_EQ(callsNamed("stop"), 1u);

    // Cancel while starting: stopped once listening, nothing handed on.
    testing_support::click(toggle());
    // releaseStart cleared the pointer and holdStart is still true, so this waits for the second
    // recording's own start.
    ASSERT_TRUE(waitFor([&] { return heldStart != nullptr; }));
    testing_support::click(dynamic_cast<Gtk::Button&>(*findByName(*button, "speech_input_cancel")));
    releaseStart();
    ASSERT_TRUE(waitFor([&] { return callsNamed("stop") == 2 && button->phase() == SpeechInputButton::Phase::idle; }));
    // Gives a transcript that should not come some frames to arrive before the count is checked;
    // it must still be the 1 from the first recording.
    frames();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SpeechButtonTest, MicrophoneRefusalShowsTheErrorAndDisposalReleasesTheMicrophone) {
    permission = false;
    make();
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return findByName(*toasts, "toast-text") != nullptr; }));
    EXPECT_EQ(labelTextOf(*findByName(*toasts, "toast-text")), "Mic error: Microphone permission not granted");
    EXPECT_EQ(button->phase(), SpeechInputButton::Phase::idle);

    // Recording when the button goes: the recorder is told to stop.
    permission = true;
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return button->phase() == SpeechInputButton::Phase::recording; }));
    // The button is managed, so taking it out of its only parent destroys it; the pointer is
    // cleared because it would dangle.
    slot->remove(*button);
    button = nullptr;
    ASSERT_TRUE(waitFor([&] { return callsNamed("stop") == 1; }));

    // Still starting when the button goes: once the recorder has started it is
    // stopped, and the next button can record again.
    holdStart = true;
    make();
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return heldStart != nullptr; }));
    slot->remove(*button);
    button = nullptr;
    // Lets the removal settle while the start is still unanswered, so the answer arrives with no
    // button left.
    frames();
    releaseStart();
    ASSERT_TRUE(waitFor([&] { return callsNamed("stop") == 2 && !service->isListening(); }));
    // Without this the last recording would be held as well and would never reach the recording
    // phase.
    holdStart = false;
    make();
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return button->phase() == SpeechInputButton::Phase::recording; }));
    EXPECT_TRUE(service->isListening());
}

TEST_F(SpeechButtonTest, DisabledIdleStartsNothingButARecordingStillStops) {
    transcribes("done");
    make(false);
    EXPECT_FALSE(toggle().is_sensitive());
    EXPECT_NEAR(toggle().get_opacity(), 0.5, 0.01);
    testing_support::tap(toggle());
    frames();
    EXPECT_EQ(callsNamed("start"), 0u);

    button->setEnabled(true);
    testing_support::click(toggle());
    ASSERT_TRUE(waitFor([&] { return button->phase() == SpeechInputButton::Phase::recording; }));
    button->setEnabled(false);
    frames();
    // Disabling blocks only a new recording; the toggle has to stay usable here, or the user could
    // not end the one under way.
    EXPECT_TRUE(toggle().is_sensitive());
    testing_support::click(toggle());
    // The transcript is still handed on although the button was disabled before the stop.
    ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }));
}

}  // namespace
}  // namespace vondi
