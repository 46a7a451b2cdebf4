// The start of a site visit under Xvfb on the loopback backend: the "Where"
// panel and its property field, the people chips, the briefing block over a
// scripted voice capture and the recorder, the start buttons, and the
// new-property sheet with its checks, failures and ways out.
#include "app/screens/inspections/start/new_property_sheet.h"
#include "app/screens/inspections/start/start_briefing_capture.h"
#include "app/screens/inspections/start/start_view.h"

#include "app/screens/inspections/inspection_screen.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/properties_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_site_visits.h"
#include "testing/log_capture.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/address.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

namespace quillory {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// A recorder without a microphone: show() sets the status and the seconds, and listeners hear of
// it as they would from a real recording. SetUp puts it in the container in place of the usual
// one.
class ScriptedVoice : public VoiceRecordingNotifier {
public:
    void show(VoiceRecordingStatus status, int seconds = 0) { setState(state().copyWith(status, seconds)); }

protected:
    VoiceRecordingState build() override { return {}; }
};

// The voice capture as the test sets it; counts what the view asks of it.
class ScriptedCapture : public StartBriefingCapture {
public:
    // Whether the clip at hand is the briefing. The discard button needs this as well as failed,
    // so the two are set apart from each other.
    bool isBriefing = false;
    bool failed = false;
    bool waiting = false;
    bool polling = false;
    std::optional<std::string> recordingId;
    std::optional<std::string> transcript;
    std::optional<std::string> message;
    int toggles = 0;
    int discards = 0;

    // Brings the scripted answers back to nothing between table rows. The two counters are left
    // alone, as they run over the whole test.
    void reset() {
        isBriefing = failed = waiting = polling = false;
        recordingId = transcript = message = std::nullopt;
    }
    // Setting the fields tells nobody. The view reads them again when it is notified, and pumping
    // until idle lets it finish before the next expectation looks at the widgets.
    void changed() {
        notifyListeners();
        testing_support::pumpUntilIdle();
    }
    // The calls are only counted and change no state, so a test that wants their effect sets it
    // itself.
    void toggleBriefing() override { ++toggles; }
    void discardFailedClip() override { ++discards; }
    bool briefing() const override { return isBriefing; }
    bool hasFailedClip() const override { return failed; }
    bool briefingWaiting() const override { return waiting; }
    bool transcribing() const override { return polling; }
    std::optional<std::string> briefingRecordingId() const override { return recordingId; }
    std::optional<std::string> briefingTranscript() const override { return transcript; }
    std::optional<std::string> briefingMessage() const override { return message; }
};

// Builds one entry of the list's "userRoles", where the property sits inside a role that has an id
// of its own. An absent name leaves the key out, while "" sends an empty one, so both forms of a
// missing name can be tested.
Json property(const std::string& id, std::optional<std::string> name, std::optional<std::string> address) {
    Json out = Json::object({{"id", id}});
    if (name) out["name"] = *name;
    if (address) out["address"] = *address;
    return Json::object({{"id", "role-" + id}, {"role", "OWNER"}, {"property", out}});
}

// Runs the view against the loopback backend with a signed-in user, a scripted recorder and a
// scripted capture. Tests set the flags and replies below, call open(), work the widgets by name,
// and then look at started for what the view handed on or at the backend for what was sent.
class StartViewTest : public vondi::session_testing::SessionTest {
protected:
    // Uses the base fixture's backend, which exists by now because a base is constructed before
    // the members.
    FakeSiteVisits visits{backend, ""};
    std::shared_ptr<ScriptedVoice> voice = std::make_shared<ScriptedVoice>();
    std::shared_ptr<ScriptedCapture> capture = std::make_shared<ScriptedCapture>();
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // Each request handed to onStart, in order. Nothing is started from it, so the view stays open
    // and can be pressed again.
    std::vector<InspectionStartRequest> started;
    // The list as the backend has it. The creation handler adds to it, so a later read of the list
    // contains the new property. The three entries cover a name, an empty name with an address,
    // and neither.
    Json roles = Json::array({property("p-quay", "Quay Apartments", "12 Quay St"), property("p-lot", "", "Lot 7"),
                              property("p-blank", std::nullopt, std::nullopt)});
    // The handlers read these flags at each request, so a test sets them before open() to affect
    // the first load.
    bool listHeld = false;
    int listStatus = 200;
    // Replies for the next creations, used up from the front, one for each request. When there are
    // none, the handler creates the property itself.
    std::deque<Reply> createReplies;
    int created = 0;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's directory.
        data = std::filesystem::temp_directory_path() / ("start-view-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        endRun();
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        // The override must be among the options before the container is built from them, so that
        // reading the provider gives the scripted recorder.
        options.overrides.push_back(voiceRecordingProvider.overrideWith([this] { return voice; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The new container also has to be the global one, or code that looks it up globally would
        // miss the override.
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        // The widgets listen through this scope, so it is made from the new container and has to
        // outlive the window; TearDown keeps to that order.
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("GET", "/go-api/properties", [this](const LoggedRequest&) {
            if (listHeld) return Reply::never();
            if (listStatus != 200) return Reply::json(listStatus, Json::object({{"message", "Property list unavailable"}}));
            return Reply::json(200, Json::object({{"userRoles", roles}}));
        });
        // Finds no address, so what is typed in the sheet's address field stays plain text. Tests
        // that need a picked address hand it to the sheet directly.
        backend.on("GET", "/go-api/addresses/search", Reply::json(200, Json::object({{"addresses", Json::array()}})));
        backend.on("POST", "/go-api/properties", [this](const LoggedRequest& request) {
            // A scripted reply ends the request here: the list and the count of created properties
            // stay as they were.
            if (!createReplies.empty()) {
                Reply reply = std::move(createReplies.front());
                createReplies.pop_front();
                return reply;
            }
            // The sent body comes back as the property with an id added, so the name that was
            // typed is the name the list shows afterwards.
            Json made = Json::parse(request.body);
            made["id"] = "p-new-" + std::to_string(++created);
            // Added before the reply goes out, so a list that is read as soon as the creation has
            // succeeded already holds it.
            roles.push_back(Json::object({{"id", "role-new"}, {"role", "OWNER"}, {"property", made}}));
            return Reply::json(200, Json::object({{"id", "role-new"}, {"role", "OWNER"}, {"property", made}}));
        });
    }
    void TearDown() override {
        // The window goes first because its widgets use the scope. Pumping lets work that is still
        // queued for them run out before the scope and then the session go.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
        // With an error code remove_all doesn't throw, so a directory that was never made can't
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Puts the view in a window under an overlay layer, so that the new-property sheet has a place
    // to open and can be found in the same window. Without a capture the view gets a null pointer.
    void open(InspectionTarget target = {}, bool withCapture = true, int width = 900) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        // The layer, the scroller and the view are managed, so their containers own them and
        // resetting the window destroys them all.
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->add(*Gtk::make_managed<StartView>(
            scope->ref(), StartViewInputs{.target = std::move(target), .capture = withCapture ? capture : nullptr,
                                          .onStart = [this](InspectionStartRequest r) { started.push_back(std::move(r)); }}));
        layer->setContent(*scroller);
        window->add(*layer);
        // show_all also reaches children that should start hidden, so the view has to keep its
        // status line and discard button out of sight in spite of it.
        window->show_all();
        testing_support::pumpUntilIdle();
    }

    StartView& view() { return dynamic_cast<StartView&>(named("start_view")); }
    // Gives null without a window as well as for an unknown name, so it can be asked whether
    // something is gone.
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // Throws when the widget is missing, and the casts to a reference around it throw on a wrong
    // type. A misspelt name thus ends the test with a message and not with a null pointer.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // The visible flag alone would hold for a widget inside a hidden parent; being mapped needs
    // the parents to be shown too. A widget that doesn't exist counts as not shown, so tests use
    // find() where absence itself matters.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // This is the effective state: a widget inside a disabled parent counts as disabled even if
    // its own flag is on.
    bool sensitive(std::string_view name) { return named(name).is_sensitive(); }
    std::string text(std::string_view name) { return dynamic_cast<Gtk::Label&>(named(name)).get_text(); }
    Gtk::ComboBoxText& propertyField() { return dynamic_cast<Gtk::ComboBoxText&>(named("inspection-property")); }
    std::vector<std::string> propertyItems() {
        std::vector<std::string> items;
        auto model = propertyField().get_model();
        // A Gtk::ComboBoxText keeps the text of its rows in column 0 of its model, so this gives
        // the texts in the order shown.
        for (const auto& row : model->children()) {
            Glib::ustring value;
            row.get_value(0, value);
            items.push_back(value);
        }
        return items;
    }
    std::string briefing() { return dynamic_cast<Gtk::TextView&>(named("start_briefing")).get_buffer()->get_text(); }
    void typeBriefing(std::string_view typed) {
        auto& field = dynamic_cast<Gtk::TextView&>(named("start_briefing"));
        testing_support::tap(field);
        auto input = testing_support::InputDriver::of(field);
        // The tap may leave the cursor in the middle of the text. Control and End move it to the
        // end, so typing always appends.
        input.key(GDK_KEY_End, Gdk::CONTROL_MASK);
        input.type(typed);
    }
    void press(std::string_view name) {
        // A failed ASSERT leaves only this helper, and the calling test goes on to its next line.
        ASSERT_TRUE(pumpUntil([&] { return shown(name); })) << name;
        testing_support::tap(named(name));
        testing_support::pumpUntilIdle();
    }
    // The property field doesn't exist until the list has arrived, so tests that choose a property
    // wait here first.
    void loaded() { ASSERT_TRUE(pumpUntil([&] { return find("inspection-property") != nullptr; })); }
    // Null once the sheet has closed, which is what the tests wait for.
    NewPropertySheet* sheet() { return dynamic_cast<NewPropertySheet*>(find("new_property_sheet")); }
    void openSheet() {
        press("start_new_property");
        // The sheet can be in the window before it is mapped, so the wait also covers the button
        // that tests press next.
        ASSERT_TRUE(pumpUntil([&] { return sheet() != nullptr && shown("new_property_create"); }));
    }
    // The bodies as raw text, in the order sent. Comparing them as text also fixes the order of
    // the keys and the way numbers are written.
    std::vector<std::string> createBodies() {
        std::vector<std::string> bodies;
        for (const auto& request : backend.requestsTo("POST", "/go-api/properties")) bodies.push_back(request.body);
        return bodies;
    }
    // Holds the session busy until the returned completer completes.
    engine::Completer<void> holdBusy(InspectionTarget target) {
        // The copy in the lambda and the one returned share their state, so completing the
        // returned one ends the action.
        engine::Completer<void> gate;
        // The controller is looked up by target, so this must be the target the view was opened
        // with, or another session would be busy.
        auto controller = container->read(inspectionProvider(target).notifier());
        // The action ends only when the test completes the gate, so waiting for it here would
        // never finish.
        engine::unawaited(controller->perform([gate] { return gate.future(); }));
        testing_support::pumpUntilIdle();
        return gate;
    }
};

TEST_F(StartViewTest, TheWherePanelIsForAStandaloneVisitOnly) {
    open({});
    EXPECT_TRUE(shown("start_where"));
    EXPECT_TRUE(shown("start_title_entry"));
    EXPECT_EQ(named("start_new_property").get_tooltip_text(), "New property");
    loaded();
    testing_support::typeInto(*window, "start_title_entry", "  12 Harbour St  ");
    // Row 0 is "No property", so row 1 is the first property of the list, "p-quay".
    propertyField().set_active(1);
    press("start_capture");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].title, "12 Harbour St");
    EXPECT_EQ(started[0].propertyId, "p-quay");
    EXPECT_TRUE(started[0].captureNow);

    // The first window is closed before the second opens, so names are looked up in the new one,
    // and the requests are cleared so that the count starts again at 1.
    window.reset();
    started.clear();
    open({.assessment = "a1"});
    EXPECT_FALSE(find("start_where"));
    EXPECT_FALSE(find("inspection-property"));
    EXPECT_TRUE(shown("start_who"));
    EXPECT_TRUE(shown("start_briefing_panel"));
    press("start_suggestions");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].title, "");
    EXPECT_EQ(started[0].propertyId, std::nullopt);
    EXPECT_FALSE(started[0].captureNow);
}

TEST_F(StartViewTest, ThePropertyFieldLoadsListsAndChooses) {
    listHeld = true;
    open({});
    // The one open request is the property list, which the handler leaves without an answer.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(shown("start_properties_loading"));
    EXPECT_FALSE(find("inspection-property"));
    // The new property stays at hand while the list loads.
    EXPECT_TRUE(sensitive("start_new_property"));
    // The held request is answered here and not by the handler, so the list has to be given again
    // in full.
    backend.releasePending(Reply::json(200, Json::object({{"userRoles", roles}})));
    loaded();
    EXPECT_FALSE(find("start_properties_loading"));
    EXPECT_EQ(text("start_property_label"), "Property (optional)");
    // The last two texts are fallbacks: "p-lot" has an empty name and shows its address, and
    // "p-blank" has neither.
    EXPECT_EQ(propertyItems(), (std::vector<std::string>{"No property", "Quay Apartments", "Lot 7", "Unnamed property"}));
    EXPECT_EQ(propertyField().get_active_row_number(), 0);

    // The row for no property shifts the list by one, so row 2 is the second property, "p-lot".
    propertyField().set_active(2);
    EXPECT_EQ(view().chosenPropertyId(), "p-lot");
    // "No property" after a property sends none.
    propertyField().set_active(0);
    EXPECT_EQ(view().chosenPropertyId(), std::nullopt);
    press("start_suggestions");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].propertyId, std::nullopt);
}

TEST_F(StartViewTest, APropertyListThatFailsSaysSoAndKeepsNewPropertyAtHand) {
    listStatus = 403;
    open({});
    ASSERT_TRUE(pumpUntil([&] { return find("start_properties_error") != nullptr; }));
    // rfind with position 0 tests for a prefix. The text after it depends on how the error is
    // worded, so only the backend's message is looked for there.
    EXPECT_EQ(text("start_properties_error").rfind("Could not load properties: ", 0), 0u) << text("start_properties_error");
    EXPECT_NE(text("start_properties_error").find("Property list unavailable"), std::string::npos);
    EXPECT_FALSE(find("inspection-property"));
    EXPECT_TRUE(sensitive("start_new_property"));
    // The property is optional, so a visit can start without the list.
    EXPECT_TRUE(sensitive("start_capture"));
}

TEST_F(StartViewTest, PeopleChipsKeepTheOrderOfSwitchingOnAndShowTheirIconOnlyWhileOff) {
    open({});
    // The chip's box holds an icon and a label while it is off and the label alone while it is on.
    // The icon is taken out, not merely hidden, so counting children tells the two apart.
    auto iconShown = [&](std::string_view chip) {
        auto& button = dynamic_cast<Gtk::ToggleButton&>(named(chip));
        return dynamic_cast<Gtk::Box&>(*button.get_child()).get_children().size() == 2;
    };
    EXPECT_EQ(text("start_person_insured_label"), "Insured");
    EXPECT_EQ(text("start_person_tenant_label"), "Tenant");
    EXPECT_EQ(text("start_person_other_label"), "Someone else");
    EXPECT_TRUE(iconShown("start_person_tenant"));
    press("start_person_tenant");
    press("start_person_insured");
    EXPECT_FALSE(iconShown("start_person_tenant"));
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton&>(named("start_person_tenant")).get_active());
    EXPECT_TRUE(iconShown("start_person_other"));
    press("start_capture");
    // A second press switches the tenant off again. The first request must keep the people it was
    // sent with, so both are compared at the end.
    press("start_person_tenant");
    press("start_suggestions");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].peoplePresent, (std::vector<std::string>{"tenant", "insured"}));
    EXPECT_EQ(started[1].peoplePresent, (std::vector<std::string>{"insured"}));
    EXPECT_TRUE(iconShown("start_person_tenant"));
}

TEST_F(StartViewTest, WhileBusyTheChoicesAndStartsAreDisabledButTheBriefingStaysEditable) {
    open({});
    loaded();
    // The empty target matches the one given to open(), so this is the session the view follows.
    engine::Completer<void> gate = holdBusy({});
    for (const char* name : {"start_title_entry", "inspection-property", "start_new_property", "start_person_insured",
                             "start_person_tenant", "start_person_other", "start_briefing_mic", "start_capture",
                             "start_suggestions"}) {
        EXPECT_FALSE(sensitive(name)) << name;
    }
    // Text typed during other work isn't lost: the briefing is left out of what being busy
    // disables, and real key input proves it.
    EXPECT_TRUE(sensitive("start_briefing"));
    typeBriefing("Still typing");
    EXPECT_EQ(briefing(), "Still typing");
    gate.complete();
    // The end of the action reaches the widgets through the event loop, so this waits and doesn't
    // look at once.
    ASSERT_TRUE(pumpUntil([&] { return sensitive("start_capture"); }));
    EXPECT_TRUE(sensitive("start_person_insured"));
    EXPECT_TRUE(sensitive("start_briefing_mic"));
}

TEST_F(StartViewTest, TheBriefingMicrophoneAndStatusFollowTheCaptureAndTheRecorder) {
    open({});
    EXPECT_EQ(text("start_briefing_mic_label"), "Record briefing");
    EXPECT_FALSE(shown("start_briefing_status"));
    EXPECT_FALSE(shown("start_briefing_discard"));
    press("start_briefing_mic");
    EXPECT_EQ(capture->toggles, 1);

    // Recording: the starts wait, the microphone stops the clip.
    voice->show(VoiceRecordingStatus::recording, 3);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("start_briefing_mic_label"), "Stop briefing (3s)");
    EXPECT_TRUE(sensitive("start_briefing_mic"));
    EXPECT_FALSE(sensitive("start_capture"));
    EXPECT_FALSE(sensitive("start_suggestions"));
    press("start_briefing_mic");
    EXPECT_EQ(capture->toggles, 2);
    // The recorder still reports 4 seconds, but a saved clip is no longer a recording, so the
    // label drops the count.
    voice->show(VoiceRecordingStatus::saved, 4);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("start_briefing_mic_label"), "Record briefing");

    struct Case {
        const char* what;
        std::function<void(ScriptedCapture&)> set;
        std::optional<std::string> line;
        bool startsEnabled;
    };
    // The first row also sets transcribing and the recording id, so waiting has to win over both.
    // It is the only row that blocks the starts: a transcript may still be on its way when the
    // visit starts.
    const Case cases[] = {
        {"waiting for delivery", [](ScriptedCapture& c) { c.waiting = true; c.polling = true; c.recordingId = "rec-1"; },
         "Briefing saved on this device. Waiting for delivery before linking it to the site visit.", false},
        {"transcribing", [](ScriptedCapture& c) { c.polling = true; c.recordingId = "rec-1"; },
         "Briefing recording kept. Transcribing into the briefing\u2026", true},
        {"a message", [](ScriptedCapture& c) { c.recordingId = "rec-1"; c.message = "No speech was found in the briefing recording."; },
         "No speech was found in the briefing recording.", true},
        {"a recording id", [](ScriptedCapture& c) { c.recordingId = "rec-1"; }, "Briefing recording kept", true},
        {"nothing", [](ScriptedCapture&) {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // Each row begins from nothing, so no value of the row before can decide its status line.
        capture->reset();
        c.set(*capture);
        capture->changed();
        EXPECT_EQ(shown("start_briefing_status"), c.line.has_value()) << c.what;
        if (c.line) EXPECT_EQ(text("start_briefing_status"), *c.line) << c.what;
        EXPECT_EQ(sensitive("start_capture"), c.startsEnabled) << c.what;
        EXPECT_EQ(sensitive("start_suggestions"), c.startsEnabled) << c.what;
    }

    // The recording id goes with the start.
    capture->recordingId = "rec-9";
    capture->changed();
    press("start_capture");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].briefingRecordingId, "rec-9");
}

TEST_F(StartViewTest, AFailedBriefingCanBeDiscardedHereAndOtherFailedClipsCannot) {
    open({});
    // A failed clip that isn't the briefing belongs to something else, so the view must not offer
    // to discard it.
    capture->failed = true;
    capture->isBriefing = false;
    capture->changed();
    EXPECT_FALSE(shown("start_briefing_discard"));
    capture->isBriefing = true;
    capture->changed();
    ASSERT_TRUE(shown("start_briefing_discard"));
    press("start_briefing_discard");
    EXPECT_EQ(capture->discards, 1);
    // Being busy disables the discard button too, even though the failed briefing is still there.
    engine::Completer<void> gate = holdBusy({});
    EXPECT_FALSE(sensitive("start_briefing_discard"));
    gate.complete();
    testing_support::pumpUntilIdle();
}

TEST_F(StartViewTest, ATranscriptLandsAfterWhatIsTypedOnce) {
    open({});
    // The three spaces at the end are cut when the transcript is added, so the result has a line
    // break right after "hall".
    typeBriefing("Leak in hall   ");
    capture->transcript = "Water on floor";
    capture->changed();
    EXPECT_EQ(briefing(), "Leak in hall\nWater on floor");
    // The same transcript told again is not appended twice.
    capture->changed();
    EXPECT_EQ(briefing(), "Leak in hall\nWater on floor");
    // Now the field no longer ends with the transcript. Telling the view again must neither append
    // it a second time nor replace what was typed after it, so the decision can't rest on the end
    // of the field.
    typeBriefing(" and more");
    capture->changed();
    EXPECT_EQ(briefing(), "Leak in hall\nWater on floor and more");
    press("start_suggestions");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].briefing, "Leak in hall\nWater on floor and more");
}

TEST_F(StartViewTest, WithoutAVoiceCaptureTheBriefingIsTypedOnly) {
    open({}, false);
    // Without a capture nothing could take the recording, so the microphone is disabled, but the
    // starts don't depend on it.
    EXPECT_FALSE(sensitive("start_briefing_mic"));
    EXPECT_TRUE(sensitive("start_capture"));
    typeBriefing("Roof");
    press("start_capture");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].briefingRecordingId, std::nullopt);
}

// --- the new-property sheet ---

TEST_F(StartViewTest, TheSheetsNewPropertyBecomesTheChoice) {
    open({});
    loaded();
    // Another property is chosen first, so the new one has to replace a choice and not just fill
    // an empty one.
    propertyField().set_active(1);
    openSheet();
    EXPECT_EQ(text("new_property_title"), "New property");
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(named("property_room_height_entry")).get_text(), "2.4");
    testing_support::typeInto(*window, "property_name_entry", " Harbour Shed ");
    press("new_property_create");
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    // The choice is set as soon as the sheet has closed, while the list may still be loading; the
    // wait below is for the field to catch up.
    EXPECT_EQ(view().chosenPropertyId(), "p-new-1");
    // The field can be missing while the list is read again, so find() is asked first;
    // propertyField() would throw.
    ASSERT_TRUE(pumpUntil([&] { return find("inspection-property") && propertyField().get_active_text() == "Harbour Shed"; }))
        << propertyField().get_active_text();
    // The name is trimmed, the absent address is sent as "", and the room height is the one the
    // sheet filled in. Fields left empty have no key at all.
    EXPECT_EQ(createBodies(), (std::vector<std::string>{
                                  R"({"name":"Harbour Shed","address":"","propertyType":"RESIDENTIAL","roomHeight":2.4})"}));
}

TEST_F(StartViewTest, TheSheetNeedsANameOrAnAddressAndSendsWhatIsGiven) {
    open({});
    openSheet();
    // The room height is already filled in at this point and still doesn't count as enough. The
    // check comes before sending, so no request may reach the backend.
    press("new_property_create");
    EXPECT_TRUE(shown("new_property_error"));
    EXPECT_EQ(text("new_property_error"), "Enter a property name or address.");
    EXPECT_TRUE(createBodies().empty());

    // An address alone, with the other fields: numbers that do not read stay out.
    testing_support::typeInto(*window, "address_field_entry", "12 Harbour St");
    testing_support::typeInto(*window, "property_owner_entry", "Ann Lee");
    testing_support::typeInto(*window, "property_size_entry", "84.5");
    testing_support::typeInto(*window, "property_bedrooms_entry", "3");
    testing_support::typeInto(*window, "property_bathrooms_entry", "two");
    // This is too large for a signed 64-bit integer, so like "two" for the bathrooms it is left
    // out, and the property is created without it.
    testing_support::typeInto(*window, "property_year_built_entry", "99999999999999999999");
    press("new_property_create");
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    // Without a name its key is missing, whereas a missing address would be sent as "".
    EXPECT_EQ(createBodies(),
              (std::vector<std::string>{R"({"address":"12 Harbour St","propertyOwner":"Ann Lee","propertyType":"RESIDENTIAL",)"
                                        R"("roomHeight":2.4,"squareMeter":84.5,"bedrooms":3})"}));
    EXPECT_EQ(view().chosenPropertyId(), "p-new-1");
}

TEST_F(StartViewTest, APickedAddressFillsTheSheetAndSendsItsFullAddress) {
    open({});
    openSheet();
    vondi::Address picked;
    picked.fullAddress = "12 Harbour Street, Sydney NSW 2000";
    picked.country = "AU";
    picked.building = "Harbour House";
    picked.buildingHeight = 3.0;
    picked.constructionDate = "circa 1987-1990";
    // Calls the sheet as the address field would after a pick, since the backend's search finds
    // nothing here.
    sheet()->onAddressSelected(picked);
    auto entry = [&](std::string_view name) { return std::string(dynamic_cast<Gtk::Entry&>(named(name)).get_text()); };
    EXPECT_EQ(entry("property_name_entry"), "Harbour House");
    EXPECT_EQ(entry("property_year_built_entry"), "1987");
    EXPECT_EQ(entry("property_room_height_entry"), "3");
    // Clearing the address empties the year and puts the height back to "2.4", but the name that
    // came from the building stays.
    sheet()->onAddressSelected(std::nullopt);
    EXPECT_EQ(entry("property_year_built_entry"), "");
    EXPECT_EQ(entry("property_room_height_entry"), "2.4");
    EXPECT_EQ(entry("property_name_entry"), "Harbour House");
    // Picking again fills the year and the height once more; the name isn't empty now and is kept.
    sheet()->onAddressSelected(picked);
    press("new_property_create");
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    // The full address is sent although nothing was typed in the address field. The entry shows
    // "3", but the height is a floating-point number and is written as 3.0.
    EXPECT_EQ(createBodies(), (std::vector<std::string>{
                                  R"({"name":"Harbour House","address":"12 Harbour Street, Sydney NSW 2000","yearBuilt":1987,)"
                                  R"("propertyType":"RESIDENTIAL","country":"AU","roomHeight":3.0})"}));
}

TEST_F(StartViewTest, AFailedCreationStaysInTheSheetWithItsTexts) {
    open({});
    openSheet();
    testing_support::typeInto(*window, "property_name_entry", "Harbour Shed");
    struct Case {
        Reply reply;
        std::string error;
    };
    // The second reply has a success status but no property in it. The sheet must treat that as a
    // failure too, because there is no id to choose.
    Case cases[] = {
        {Reply::json(500, Json::object({{"message", "Database down"}})), "Could not create property: "},
        {Reply::json(200, Json::object({{"id", "role-x"}, {"role", "OWNER"}})),
         "Could not create property: The new property was not returned. Please try again."},
    };
    // Taken by reference and not const, because the reply is moved out of the case into the queue.
    for (Case& c : cases) {
        createReplies.push_back(std::move(c.reply));
        // Made anew in each round, so a line logged in the first round can't satisfy the second.
        testing_support::LogCapture logs;
        press("new_property_create");
        ASSERT_TRUE(pumpUntil([&] { return shown("new_property_error"); }));
        EXPECT_EQ(text("new_property_error").rfind(c.error, 0), 0u) << text("new_property_error");
        EXPECT_TRUE(logs.mentions("Inspection start could not create a property: ")) << logs.all();
        EXPECT_NE(sheet(), nullptr);
        EXPECT_FALSE(sheet()->busy());
        EXPECT_TRUE(sensitive("new_property_create"));
        EXPECT_EQ(dynamic_cast<Gtk::Entry&>(named("property_name_entry")).get_text(), "Harbour Shed");
        EXPECT_EQ(view().chosenPropertyId(), std::nullopt);
        // The next press clears the error while it runs.
        backend.holdAnswers("POST", "/go-api/properties");
        press("new_property_create");
        EXPECT_FALSE(shown("new_property_error"));
        // Only the request already held is to be answered by hand; the next round's creation must
        // reach its scripted reply.
        backend.stopHoldingAnswers();
        backend.releasePending(Reply::json(500, Json::object({{"message", "again"}})));
        ASSERT_TRUE(pumpUntil([&] { return shown("new_property_error"); }));
    }
    // The text is that of the latest failure, not the one the round began with.
    EXPECT_NE(text("new_property_error").find("again"), std::string::npos) << text("new_property_error");
}

TEST_F(StartViewTest, WhileCreatingCancelIsDisabledAndTheBarrierOrEscapeCloseWithNone) {
    open({});
    loaded();
    openSheet();
    testing_support::typeInto(*window, "property_name_entry", "Harbour Shed");
    // The creation never gets an answer of its own, so the sheet stays busy until the test ends
    // it.
    createReplies.push_back(Reply::never());
    press("new_property_create");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(sheet()->busy());
    EXPECT_TRUE(shown("new_property_busy"));
    EXPECT_FALSE(sensitive("new_property_cancel"));
    EXPECT_FALSE(sensitive("new_property_create"));
    EXPECT_FALSE(named("new_property_form").is_sensitive());
    // Escape closes the sheet even while cancel is disabled, and no property is chosen.
    testing_support::InputDriver::of(named("new_property_sheet")).key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(view().chosenPropertyId(), std::nullopt);
    // The answer arrives after the sheet has gone. Pumping afterwards lets it be handled while the
    // window still exists, so handling that reached for the closed sheet would show up here.
    backend.releasePending(Reply::json(500, Json::object()));
    testing_support::pumpUntilIdle();

    openSheet();
    press("new_property_cancel");
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(view().chosenPropertyId(), std::nullopt);

    openSheet();
    // The scrim is the area around the sheet; a press on it closes the sheet with no choice.
    press("new-property-bottom-sheet-entry-scrim");
    ASSERT_TRUE(pumpUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(view().chosenPropertyId(), std::nullopt);
}

// The screen shows the start without a record and starts what it is handed.
TEST_F(StartViewTest, BothStartButtonsHandTheRequestToTheScreen) {
    engine::RouterConfig config;
    config.initialLocation = "/home";
    // Set by the route's builder, so it is null until the window is shown and the loop has run. It
    // then serves as the widget from which the screen is opened.
    Gtk::Box* home = nullptr;
    config.routes.push_back(engine::Route{.path = "/home", .builder = [&home](const engine::PageContext&) {
                                              home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                              return static_cast<Gtk::Widget*>(home);
                                          }});
    config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
    auto router = std::make_shared<engine::Router>(std::move(config));
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 900);
    window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
    window->show_all();
    testing_support::pumpUntilIdle();
    auto opened = openInspectionScreen(*home, InspectionTarget{});
    ASSERT_TRUE(pumpUntil([&] { return shown("start_view"); }));
    loaded();
    // The first start fails on purpose: without a record the start view stays, and the second
    // button can be tried with the same texts.
    visits.startReplies.push_back(Reply::json(500, Json::object({{"error", "try later"}})));
    testing_support::typeInto(*window, "start_title_entry", " Unit 9 ");
    propertyField().set_active(1);
    press("start_person_tenant");
    typeBriefing("Roof ");
    press("start_suggestions");
    ASSERT_TRUE(pumpUntil([&] { return visits.startBodies().size() == 1 && shown("inspection_error_banner"); }));
    // A failed start leaves the view as it was.
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(named("start_title_entry")).get_text(), " Unit 9 ");
    EXPECT_EQ(briefing(), "Roof ");
    press("start_capture");
    ASSERT_TRUE(pumpUntil([&] { return visits.startBodies().size() == 2; }));
    const std::vector<Json> starts = visits.startBodies();
    // Both buttons send the same trimmed title and briefing, so the failed start can't have
    // altered the fields.
    for (const Json& body : starts) {
        EXPECT_EQ(body.at("title"), Json("Unit 9"));
        EXPECT_EQ(body.at("propertyId"), Json("p-quay"));
        EXPECT_EQ(body.at("briefing"), Json("Roof"));
        EXPECT_EQ(body.at("peoplePresent"), Json::array({"tenant"}));
    }
    // The builder refers to the local home, so the window and the router are let go before the
    // test body ends. The window comes first, as its router view uses the router.
    window.reset();
    testing_support::pumpUntilIdle();
    router.reset();
}

}  // namespace
}  // namespace quillory
