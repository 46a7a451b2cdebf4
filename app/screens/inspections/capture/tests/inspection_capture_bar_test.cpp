// The capture bar under Xvfb on the real recorder and session: which actions
// are enabled and what they read, taps on the whole area, and the recorder's
// tick that changes Talk's text and nothing else.

#include "app/screens/inspections/capture/inspection_capture_bar.h"
#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/screens/inspections/capture/tests/capture_fixture.h"
#include "app/screens/inspections/inspection_capture_area.h"
#include "testing/widgets.h"

#include <gtkmm.h>

namespace quillory::capture_test {
namespace {

using S = VoiceRecordingStatus;

// Lists the widget itself and then its children, depth first, in container order. Two lists taken
// at different times are equal when the same widget objects stand in the same places, which is how
// a test sees that nothing was rebuilt.
void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
    out.push_back(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) collect(*child, out);
    }
}

// Puts a bar with a live voice capture into a window. Photo and Type are just counted through
// their callbacks, while Talk drives the recorder.
class CaptureBarTest : public CaptureTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<InspectionVoiceCapture> capture;
    InspectionCaptureBar* bar = nullptr;
    int photos = 0;
    int types = 0;

    void TearDown() override {
        // The bar holds the capture and the scope, so the window goes first, then the capture, and
        // last the base, which ends the scope and the container. The null check covers a test that
        // stopped before show().
        window.reset();
        if (capture) capture->dispose();
        capture.reset();
        CaptureTest::TearDown();
    }

    // open() has to come first: the scope used by both the capture and the bar does not exist
    // before it.
    void show() {
        open();
        capture = InspectionVoiceCapture::create(
            scope->ref(), target, [] { return std::optional<std::string>("s1"); }, [](bool) { return true; });
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 200);
        bar = Gtk::make_managed<InspectionCaptureBar>(
            scope->ref(), InspectionCaptureBarInputs{.target = target, .capture = capture,
                                                     .onPhoto = [this] { ++photos; }, .onType = [this] { ++types; }});
        window->add(*bar);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = testing_support::findByName(*window, name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // The cast is unchecked, so pass the name of a label and nothing else.
    std::string text(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    // Asks the whole area, not its button. is_sensitive also takes the parents into account, so an
    // area inside a disabled parent counts as disabled.
    bool enabled(const char* action) { return named(std::string("inspection_capture_") + action).is_sensitive(); }
    std::string tooltip(const char* action) {
        return named(std::string("inspection_capture_") + action + "_button").get_tooltip_text();
    }
    // Starts from a default state and sets the status and seconds outright, so a row can show a
    // recording of 7 seconds without any sound being recorded.
    void recorderShows(S status, int seconds) {
        voice()->show(VoiceRecordingState{}.copyWith(status, seconds));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(CaptureBarTest, EnabledActionsAndLabelsFollowBusyRecordingAndTheComposer) {
    show();
    // The three flags photo, talk and type are the expected enabled states. Recording turns Photo
    // and Type off but leaves Talk on, since it is then the way to stop; busy turns off all three.
    // Talk's label and tooltip follow the recorder alone: recording at 9 seconds reads "Stop · 9s"
    // even while busy, and paused at 7 seconds reads "Talk".
    struct Row {
        const char* name;
        bool busy;
        S status;
        int seconds;
        bool composer;
        bool photo, talk, type;
        const char* talkLabel;
        const char* talkTip;
    };
    // Cumulative: busy, once on, stays (its write never answers).
    const Row rows[] = {
        {"at rest", false, S::idle, 0, false, true, true, true, "Talk", "Record voice observation"},
        {"composer open", false, S::idle, 0, true, true, true, true, "Talk", "Record voice observation"},
        {"recording", false, S::recording, 7, false, false, true, false, "Stop · 7s", "Stop voice observation"},
        {"paused is not recording", false, S::paused, 7, false, true, true, true, "Talk", "Record voice observation"},
        {"busy while recording", true, S::recording, 9, false, false, false, false, "Stop · 9s",
         "Stop voice observation"},
        {"busy", true, S::idle, 0, true, false, false, false, "Talk", "Record voice observation"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The write is started once, by the first busy row; the next one finds the session busy
        // already. Rows that expect a free session therefore have to stand above the busy ones.
        if (row.busy && !session().busy) holdBusy();
        recorderShows(row.status, row.seconds);
        // An open composer changes no enabled state in these rows; it is checked through facts()
        // below.
        bar->setComposerOpen(row.composer);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(enabled("photo"), row.photo);
        EXPECT_EQ(enabled("talk"), row.talk);
        EXPECT_EQ(enabled("type"), row.type);
        EXPECT_EQ(text("inspection_capture_photo_label"), "Photo");
        EXPECT_EQ(text("inspection_capture_talk_label"), row.talkLabel);
        EXPECT_EQ(text("inspection_capture_type_label"), "Type");
        EXPECT_EQ(tooltip("talk"), row.talkTip);
        EXPECT_EQ(tooltip("photo"), "Photo");
        EXPECT_EQ(tooltip("type"), "Type an observation");
        EXPECT_EQ(bar->facts().composerOpen, row.composer);
        // A disabled area runs nothing, its control neither.
        const int photosBefore = photos, typesBefore = types;
        // Photo is tapped on its label and Type on its button, so both ways into an area are
        // covered.
        testing_support::tap(named("inspection_capture_photo_label"));
        testing_support::tap(named("inspection_capture_type_button"));
        // The counters run on through all rows, so the difference is compared: 1 for an enabled
        // area, 0 for a disabled one.
        EXPECT_EQ(photos - photosBefore, row.photo ? 1 : 0);
        EXPECT_EQ(types - typesBefore, row.type ? 1 : 0);
    }
}

TEST_F(CaptureBarTest, TalkRecordsAndItsTickChangesOnlyItsText) {
    show();
    // A tap beside the microphone, on the label.
    testing_support::tap(named("inspection_capture_talk_label"));
    // Recording starts some time after the tap, so the test waits for the state before it reads
    // the bar.
    ASSERT_TRUE(settleUntil([&] { return voiceState().status == S::recording; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_capture_talk_label"), "Stop · 0s");
    EXPECT_FALSE(enabled("photo"));
    EXPECT_FALSE(enabled("type"));
    // Taken after the label has changed to "Stop · 0s", so the widgets compared are those of a
    // running recording, not those of the bar at rest.
    std::vector<Gtk::Widget*> before;
    collect(*bar, before);

    recordSeconds(3);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_capture_talk_label"), "Stop · 3s");
    std::vector<Gtk::Widget*> after;
    collect(*bar, after);
    EXPECT_EQ(after, before) << "the tick builds nothing";

    // Stops through the button, where the start went through the label.
    testing_support::tap(named("inspection_capture_talk_button"));
    // Keeping the clip is a write of the session: the bar waits for it.
    ASSERT_TRUE(settleUntil([&] { return voiceState().status != S::recording && !session().busy; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_capture_talk_label"), "Talk");
    // Photo needs both conditions of the wait above: the recorder stopped and the session free
    // again.
    EXPECT_TRUE(enabled("photo"));
}

// The foot of the sections step: a failed clip of an observation offers its retry and discard
// above the bar; a failed briefing belongs to the start step and offers nothing here.
class CaptureAreaTest : public CaptureTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<InspectionVoiceCapture> capture;
    InspectionCaptureArea* area = nullptr;

    void TearDown() override {
        window.reset();
        if (capture) capture->dispose();
        capture.reset();
        CaptureTest::TearDown();
    }
    void show() {
        open();
        capture = InspectionVoiceCapture::create(
            scope->ref(), target, [] { return std::optional<std::string>("s1"); }, [](bool) { return true; });
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 200);
        area = Gtk::make_managed<InspectionCaptureArea>(
            scope->ref(), InspectionCaptureAreaInputs{.target = target, .sectionId = "s1", .capture = capture});
        window->add(*area);
        window->show_all();
        // In these tests the area is refreshed by hand after the clip or the flags change; the
        // first call brings it to its resting state.
        area->refresh(false, false);
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = testing_support::findByName(*window, name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // named() throws for a missing widget, so false here means that the row exists but is hidden,
    // either itself or through a parent.
    bool rowShown() { return named("inspection_failed_clip").get_visible() && named("inspection_failed_clip").get_mapped(); }
    // Builds on the current state and changes its status to error, unlike recorderShows(), which
    // begins with a default one. Call it after capture->start(), so that there is a clip to fail.
    void failTheClip() {
        voice()->show(voiceState().copyWith(S::error));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(CaptureAreaTest, AFailedClipOfAnObservationOffersRetryAndDiscardHeldWhileBusy) {
    show();
    EXPECT_FALSE(rowShown());
    // The first argument false makes this an observation, here for the seeded entry e1; the
    // briefing test passes true.
    settle(capture->start(false, "e1"));
    failTheClip();
    // Checks the premise before the row: without a failed clip the checks that follow would say
    // nothing about the area.
    ASSERT_TRUE(capture->hasFailedClip());
    area->refresh(false, false);
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(rowShown());
    // These references are used again after later refreshes, so the test relies on refresh()
    // updating the two buttons in place and not building new ones.
    auto& retry = dynamic_cast<Gtk::Button&>(named("inspection_retry_clip"));
    auto& discard = dynamic_cast<Gtk::Button&>(named("inspection_discard_clip"));
    EXPECT_EQ(retry.get_label(), "Retry clip");
    EXPECT_EQ(discard.get_label(), "Discard failed capture");
    EXPECT_TRUE(retry.is_sensitive());
    EXPECT_TRUE(discard.is_sensitive());
    // The row stays while busy, with both buttons disabled, and the same call passes the open
    // composer on to the bar inside the area.
    area->refresh(true, true);
    EXPECT_FALSE(retry.is_sensitive());
    EXPECT_FALSE(discard.is_sensitive());
    EXPECT_TRUE(area->bar().facts().composerOpen);

    // Discarded: the clip is no longer failed and the row goes.
    area->refresh(false, false);
    // The refresh just above has enabled the button again, which the click needs.
    testing_support::click(discard);
    testing_support::pumpUntilIdle();
    area->refresh(false, false);
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_FALSE(rowShown());
}

TEST_F(CaptureAreaTest, AFailedBriefingOffersNothingHere) {
    show();
    settle(capture->start(true));
    failTheClip();
    // Both facts are asserted first because a hidden row alone proves little: it would be hidden
    // just the same if no clip had failed. With a failed clip that is a briefing, the row can be
    // hidden for that reason.
    ASSERT_TRUE(capture->hasFailedClip());
    ASSERT_TRUE(capture->briefing());
    area->refresh(false, false);
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(rowShown());
}

}  // namespace
}  // namespace quillory::capture_test
