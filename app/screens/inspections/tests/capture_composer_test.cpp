// The site-visit screen's typed capture on the loopback backend and the
// virtual clock: the composer keys, keeping a new observation (online, with
// no connection, failing), keeping an edit, the drafts kept on this device
// across visits to the screen, and typing that rebuilds nothing else.
#include "app/screens/inspections/capture/capture_composer.h"
#include "app/screens/inspections/entries/entry_action_row.h"

#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/sections/section_view.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>

namespace quillory::capture_composer_cases {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// Where the drafts of visit r1 lie in the preferences. Some cases write here before the screen
// opens, others read it back through stored().
constexpr const char* kStoredKey = "inspection.drafts.r1";

// Keeps the voice recording in its default state, so what the cases see comes from typing alone.
// SetUp hands it to the container as an override.
class StillVoice : public VoiceRecordingNotifier {
protected:
    VoiceRecordingState build() override { return {}; }
};

// Sets no deletedAt, so the section counts as present until a case adds that field to the
// backend's record.
Json section(const std::string& id, const std::string& title, int position) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}});
}
// An entry without a section has no sectionId key at all, rather than a null one. updatedAt starts
// as "v1", which the conflict case later sees change.
Json entry(const std::string& id, std::optional<std::string> sectionId, const std::string& status,
           const std::string& text) {
    Json out = Json::object({{"id", id}, {"kind", "NOTE"}, {"status", status}, {"text", text}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}
// Keeps the order in which the object iterates its keys, because the filing case checks the order
// of the sent fields and not just their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

// Runs each key both ways: built from section, edited entry and check, then read back to its
// section. "unsorted" stands for no section and must read back as none, while an edit's key reads
// back as itself, not as the section the entry lies in.
TEST(CaptureComposerKeys, KeysAndTheSectionsTheyBelongTo) {
    struct Case {
        std::optional<std::string> section, editing, check;
        std::string key;
        std::optional<std::string> keySection;
    };
    // The third row gives both an entry and a check, and the entry wins. The fourth has a colon
    // inside the check's label, so reading the section back must stop at the colon after s1 and
    // leave the rest alone.
    const Case cases[] = {
        {"s1", std::nullopt, std::nullopt, "s1", "s1"},
        {std::nullopt, std::nullopt, std::nullopt, "unsorted", std::nullopt},
        {"s1", "e7", "Smoke alarm", "entry:e7", "entry:e7"},
        {"s1", std::nullopt, "Moisture: north wall", "check:s1:Moisture: north wall", "s1"},
        {std::nullopt, std::nullopt, "Smoke alarm", "check:unsorted:Smoke alarm", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string key = captureComposerKey(c.section, c.editing, c.check);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(captureComposerKeySection(key), c.keySection) << key;
    }
    EXPECT_TRUE(isEntryComposerKey("entry:e7"));
    // Only a key that starts with the entry prefix is an edit; the same text inside a check's
    // label does not count.
    EXPECT_FALSE(isEntryComposerKey("check:s1:entry:x"));
}

// The changes are the difference between the entry and the draft's fields. An untouched done entry
// gives an empty object, an untouched open one still gives its status, since keeping it marks it
// done, and a new text on a done entry gives the text alone.
TEST(CaptureComposerKeys, AnEditSendsOnlyWhatChanged) {
    vondi::RecordEntry done = vondi::RecordEntry::fromJson(entry("e1", "s1", "DONE", "Damp patch"));
    vondi::RecordEntry open = vondi::RecordEntry::fromJson(entry("e2", "s1", "OPEN", "Crack"));
    EXPECT_EQ(typedEntryChanges(done, CaptureDraft::edit(done)->fields()), Json::object());
    EXPECT_EQ(typedEntryChanges(open, CaptureDraft::edit(open)->fields()), Json::object({{"status", "DONE"}}));
    auto changed = CaptureDraft::edit(done);
    changed->text.setValue("Damp patch, spreading");
    EXPECT_EQ(typedEntryChanges(done, changed->fields()), Json::object({{"text", "Damp patch, spreading"}}));
}

// Runs the real screen, router and session against a fake backend, with preferences held in
// memory. A case calls open(), acts through the widgets or the composer, then waits before it
// checks, because requests and draft writes finish later on the loop.
class CaptureComposerTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    std::shared_ptr<StillVoice> voice = std::make_shared<StillVoice>();
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* home = nullptr;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // The logging service is one instance for the process, so the one found at the start is kept
    // here and put back in TearDown.
    std::shared_ptr<vondi::AppLoggingService> previousLogs;

    // The log, the data folder and the preferences are replaced before the new container exists
    // and before sign-in, so that nothing started by either reaches the real ones.
    void SetUp() override {
        SessionTest::SetUp();
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // The process id keeps test programs that run at the same time out of each other's folder.
        data = std::filesystem::temp_directory_path() / ("capture-composer-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        vondi::Preferences::setInstance(preferences);
        endRun();
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        // Overrides are part of the options a container is created with, so a new container is
        // made here and then installed as the global one.
        options.overrides.push_back(voiceRecordingProvider.overrideWith([this] { return voice; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
        // One done entry in the first section and one open entry in the second: the edit cases
        // need both states, and the switching cases need two sections.
        visits.add(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
                                 {"sections", Json::array({section("s1", "Kitchen", 0), section("s2", "Hall", 1)})},
                                 {"entries", Json::array({entry("e1", "s1", "DONE", "Damp patch"),
                                                          entry("e2", "s2", "OPEN", "Crack")})}}));
    }
    // The window goes first because its widgets use the router and the scope. Pumping then lets
    // work left by the closing page run while the container is still there; the process-wide
    // replacements are undone last.
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Starts on a plain home page and opens the visit from there, as openInspectionScreen needs a
    // widget that already sits in the router. A failed ASSERT in here leaves only this helper, and
    // the calling case goes on.
    void open(int width = 900) {
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [this](const engine::PageContext&) {
                                                  home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                                  return static_cast<Gtk::Widget*>(home);
                                              }});
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        // The home route's builder sets the home pointer, so the loop has to build that page
        // before the pointer is used below.
        testing_support::pumpUntilIdle();
        // The returned future is not waited for; the two waits below watch for the page and then
        // for its section view, which shows that the record has loaded.
        engine::unawaited(openInspectionScreen(*home, {.record = "r1"}));
        ASSERT_TRUE(pumpUntil([&] { return find("InspectionScreen") != nullptr; }));
        ASSERT_TRUE(pumpUntil([&] { return find("section_view") != nullptr; }));
        settle();
    }
    // The page goes with its window, as when the program is closed.
    void closeWindow() {
        // Container, backend and preferences stay as they are, so a second open() acts as a later
        // visit by the same user. References from screen() or composer() must not be used after
        // this.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
    }
    // The middle wait has a condition that is never true, so it pumps for its full 30 ms and gives
    // work that is not yet queued a chance to arrive. The virtual clock stands still meanwhile, so
    // its timers do not fire.
    void settle() {
        testing_support::pumpUntilIdle();
        pumpUntil([] { return false; }, std::chrono::milliseconds(30));
        testing_support::pumpUntilIdle();
    }
    // Alternates between pumping for up to 20 ms and moving the virtual clock on by 500 ms, so
    // delays inside the program can pass. That is at most 120 × 500 ms, one virtual minute. Drafts
    // may be saved on the way, since their delay is just 600 ms.
    bool untilOnVirtualClock(const std::function<bool()>& done) {
        for (int i = 0; i < 120; ++i) {
            if (pumpUntil(done, std::chrono::milliseconds(20))) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return done();
    }

    // The cast is to a reference, so a widget of another type throws instead of giving a null
    // pointer.
    InspectionScreen& screen() { return dynamic_cast<InspectionScreen&>(named("InspectionScreen")); }
    CaptureComposer& composer() { return *screen().composer(); }
    // Reads the provider at each call, which is why the wait conditions call it again and again
    // instead of holding one result.
    const InspectionSession& session() { return container->read(inspectionProvider({.record = "r1"})); }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // Throws with the missing name, so a case fails with a readable reason instead of using a null
    // pointer. Use find() where absence is a valid answer.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    bool composerShown() { return find("inline_capture") != nullptr; }
    void pressType() {
        testing_support::click(dynamic_cast<Gtk::Button&>(named("inspection_capture_type_button")));
        settle();
    }
    // Types through the input driver into the focused field, as a user would. Text already there
    // stays and the new text lands after it: " spreading" typed on "Damp patch" gives "Damp patch
    // spreading".
    void typeText(const std::string& text) {
        Gtk::Widget& field = named("inline_capture_text");
        field.grab_focus();
        testing_support::InputDriver::of(field).type(text);
        testing_support::pumpUntilIdle();
    }
    std::string composerText() {
        auto& view = dynamic_cast<Gtk::TextView&>(named("inline_capture_text"));
        return view.get_buffer()->get_text();
    }
    // Only presses the button and empties the loop. A case that expects a request must still wait
    // with untilOnVirtualClock.
    void save() {
        testing_support::click(dynamic_cast<Gtk::Button&>(named("inline_capture_save")));
        testing_support::pumpUntilIdle();
    }
    void selectSection(const std::string& id) {
        testing_support::tap(named("section-row-" + id));
        settle();
    }
    // Gives the raw stored text, or nothing if no draft was ever written.
    std::optional<std::string> stored() { return testing_support::runUntilComplete(preferences->getString(kStoredKey)); }
    // The drafts reach the device 600 ms after the last change.
    void letDraftsSave() {
        // One millisecond past the delay makes the timer due; settle() then gives the write itself
        // time to finish.
        clock->advance(std::chrono::milliseconds(kDraftSaveDelayMs + 1));
        settle();
    }
    // The warnings logged that start with head.
    std::vector<std::string> warnings(const std::string& head) {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const std::string message = record.value("message", "");
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test that does not scan the whole message.
            if (message.rfind(head, 0) == 0) out.push_back(message);
        }
        return out;
    }
    // The uploader comes from an asynchronous provider, and so does its list, hence the two waits.
    std::vector<PendingCapture> queued() {
        auto uploader = testing_support::runUntilComplete(container->read(pendingCaptureUploaderProvider.future()));
        return testing_support::runUntilComplete(uploader->items());
    }
};

TEST_F(CaptureComposerTest, TypeFilesANewReadingWithItsFieldsInOrder) {
    open();
    ASSERT_EQ(screen().screenState().selectedSectionId, std::optional<std::string>("s1"));
    pressType();
    ASSERT_TRUE(composerShown());
    testing_support::click(dynamic_cast<Gtk::Button&>(named("inline_capture_kind_reading")));
    // One typed line fills three fields: value 18, unit %WME and, after the word dry, reference
    // value 12. The checks below look for each of them.
    typeText("18 %WME dry 12");
    save();
    // The request is recorded before its answer has been handled. Waiting for busy to end as well
    // makes sure the composer had its chance to close and drop the draft.
    ASSERT_TRUE(untilOnVirtualClock([&] { return !visits.actionBodies("file_entry").empty() && !session().busy; }));
    settle();
    const Json body = visits.actionBodies("file_entry").front();
    EXPECT_EQ(body.at("sectionId"), Json("s1"));
    const Json& filed = body.at("entry");
    std::vector<std::string> keys = keysOf(filed);
    // Stops here if there are fewer than two keys, because the next lines index them and build a
    // range that starts at the third.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "captureKey");
    EXPECT_EQ(keys[1], "status");
    // The draft's own fields follow, without the nulls.
    std::vector<std::string> rest(keys.begin() + 2, keys.end());
    // The text is taken out first, so the comparison fixes the order of the reading's fields
    // without saying whether or where the text is sent.
    std::erase(rest, "text");
    EXPECT_EQ(rest, (std::vector<std::string>{"kind", "value", "unit", "referenceValue"}));
    EXPECT_EQ(filed.at("status"), Json("DONE"));
    EXPECT_EQ(filed.at("kind"), Json("READING"));
    EXPECT_EQ(filed.at("value").get<double>(), 18.0);
    EXPECT_EQ(filed.at("unit"), Json("%WME"));
    EXPECT_EQ(filed.at("referenceValue").get<double>(), 12.0);
    for (const auto& [key, value] : filed.items()) EXPECT_FALSE(value.is_null()) << key;
    EXPECT_EQ(filed.at("captureKey").get<std::string>().size(), 36u);
    EXPECT_FALSE(composerShown());
    EXPECT_FALSE(screen().screenState().composerKey);
    EXPECT_TRUE(composer().drafts().empty());
}

TEST_F(CaptureComposerTest, WithoutASectionTheObservationIsFiledWithANullSectionAndNeedsOne) {
    // With an entry that has no section in the record, the screen opens with no section selected,
    // which the assertion after open() confirms. The plain record opens on s1.
    visits.addEntry(entry("e3", std::nullopt, "DONE", "Loose tile"));
    open();
    ASSERT_EQ(screen().screenState().selectedSectionId, std::nullopt);
    pressType();
    typeText("Loose cable by the door");
    save();
    ASSERT_TRUE(untilOnVirtualClock([&] { return !visits.actionBodies("file_entry").empty() && !session().busy; }));
    const Json body = visits.actionBodies("file_entry").front();
    // at() throws for a missing key, so this also proves that sectionId is sent as an explicit
    // null and not left out.
    EXPECT_TRUE(body.at("sectionId").is_null());
    const auto& entries = session().record->entries;
    auto filed = std::find_if(entries.begin(), entries.end(),
                              [](const vondi::RecordEntry& e) { return e.text == "Loose cable by the door"; });
    ASSERT_NE(filed, entries.end());
    EXPECT_FALSE(filed->sectionId);
}

TEST_F(CaptureComposerTest, WithoutAConnectionTheObservationIsQueuedOnTheDevice) {
    open();
    pressType();
    typeText("Water stain above the window");
    // Set after open(), so the record still loads normally and only the actions find no
    // connection.
    visits.actionsOffline = true;
    save();
    // Queueing counts as kept: the composer closes as after a filing, and the session carries a
    // notice instead of an error.
    ASSERT_TRUE(untilOnVirtualClock([&] { return !composerShown() && !session().busy; }));
    EXPECT_EQ(session().notice, std::optional<std::string>(kTypedKeptOffline));
    const std::vector<PendingCapture> waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_TRUE(waiting[0].newEntry);
    // The queued map holds what a direct filing would send, with the section stored inside it, so
    // that it can be filed later without the screen.
    const Json& map = *waiting[0].newEntry;
    EXPECT_EQ(map.at("sectionId"), Json("s1"));
    EXPECT_EQ(map.at("status"), Json("DONE"));
    EXPECT_EQ(map.at("text"), Json("Water stain above the window"));
    EXPECT_EQ(waiting[0].recordId, "r1");
    // The note's capture id is its own, not the observation's key.
    EXPECT_NE(waiting[0].id, map.at("captureKey").get<std::string>());
    EXPECT_EQ(session().error, std::nullopt);
    EXPECT_EQ(warnings("Keeping a typed observation offline: ").size(), 1u);
}

TEST_F(CaptureComposerTest, AFailedFilingShowsTheErrorAndKeepsTheComposerWithItsText) {
    open();
    pressType();
    typeText("Cracked sill");
    // One prepared answer for the next action. The backend does answer here, so unlike a lost
    // connection this must not put the observation in the queue.
    visits.actionReplies.push_back(Reply::json(500, Json::object({{"error", "store down"}})));
    save();
    ASSERT_TRUE(untilOnVirtualClock([&] { return session().error.has_value() && !session().busy; }));
    settle();
    EXPECT_TRUE(find("inspection_error_text") && named("inspection_error_text").get_mapped());
    ASSERT_TRUE(composerShown());
    EXPECT_EQ(composerText(), "Cracked sill");
    EXPECT_TRUE(queued().empty());
}

TEST_F(CaptureComposerTest, ASecondSaveWhileTheFirstRunsFilesNothingMore) {
    open();
    pressType();
    typeText("Grout cracked");
    // The backend holds back its answer for r1, which keeps the session busy while Save is pressed
    // a second time.
    visits.heldActions.insert("r1");
    save();
    ASSERT_TRUE(pumpUntil([&] { return session().busy; }));
    save();
    settle();
    // One request proves that the second press was ignored, and the open composer that it did not
    // close anything while the first was still running.
    EXPECT_EQ(visits.actionBodies("file_entry").size(), 1u);
    EXPECT_TRUE(composerShown());
}

TEST_F(CaptureComposerTest, DraftsThatCannotBeStoredAreOnlyLogged) {
    // The store's folder is a file: every write fails.
    const std::filesystem::path blocker = data / "blocker";
    std::filesystem::create_directories(data);
    { std::ofstream(blocker) << "x"; }
    // This takes the place of the fixture's preferences and has to happen before open(), so that
    // the visit works with the failing store from its start.
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(blocker / "preferences.json"));
    open();
    pressType();
    typeText("Tile lifting");
    letDraftsSave();
    const std::vector<std::string> logged = warnings("Could not keep inspection drafts on the device: ");
    // Exactly one warning for one failed save, while the composer, its text and the session's
    // error stay untouched.
    ASSERT_EQ(logged.size(), 1u);
    // The stack follows on its own lines.
    EXPECT_NE(logged[0].find('\n'), std::string::npos);
    EXPECT_TRUE(composerShown());
    EXPECT_EQ(composerText(), "Tile lifting");
    EXPECT_EQ(session().error, std::nullopt);
}

// Three edits in one visit: nothing changed, text changed, and an open entry kept as it is. The
// backend's list of requests grows across them, so the counts waited for are 0, 1 and 2.
TEST_F(CaptureComposerTest, KeepingAnEditWritesOnlyWhatChanged) {
    open();
    // Equal fields on a done entry: nothing is sent, and the composer closes.
    {
        // A click in the middle of the card's painted "Edit".
        auto cardRow = [&]() -> EntryActionRow& {
            // Looks the row up at each call, because a rebuilt card would leave an earlier
            // reference pointing at a destroyed widget.
            return dynamic_cast<EntryActionRow&>(*testing_support::findByName(named("entry-card-e1"), "entry-actions"));
        };
        // Placed and usable first: a loaded machine may not have laid the card out or ended its load yet.
        ASSERT_TRUE(pumpUntil([&] {
            auto& row = cardRow();
            const auto area = row.buttonArea("entry-capture-type");
            return row.get_mapped() && row.is_sensitive() && !session().busy && area && area->get_width() > 0 &&
                   area->get_height() > 0;
        }));
        settle();
        auto& row = cardRow();
        const Gdk::Rectangle area = *row.buttonArea("entry-capture-type");
        auto input = testing_support::InputDriver::of(row);
        // The action is painted in the row and is no widget of its own, so the click is aimed by
        // position. An area at x 100 that is 40 wide is hit at 120; dividing by 2.0 keeps the half
        // pixel of odd sizes.
        input.click(input.at(row, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0));
    }
    ASSERT_TRUE(pumpUntil([&] { return composerShown(); }));
    EXPECT_EQ(screen().screenState().composerKey, std::optional<std::string>("entry:e1"));
    save();
    ASSERT_TRUE(pumpUntil([&] { return !composerShown(); }));
    EXPECT_TRUE(visits.actionBodies("update_entry").empty());

    // A changed text: its field, under the undo "Observation edited".
    composer().openComposer(*session().record->entryById("e1"));
    settle();
    typeText(" spreading");
    save();
    ASSERT_TRUE(untilOnVirtualClock([&] { return visits.actionBodies("update_entry").size() == 1 && !session().busy; }));
    const Json edit = visits.actionBodies("update_entry").front();
    // fields names what changed and entry carries the new values, so an untouched status appears
    // in neither check.
    EXPECT_EQ(edit.at("fields"), Json::array({"text"}));
    EXPECT_EQ(edit.at("entry").at("text"), Json("Damp patch spreading"));
    ASSERT_TRUE(session().undo);
    EXPECT_EQ(session().undo->label, kTypedEditUndoLabel);
    EXPECT_FALSE(composerShown());

    // An open entry kept as it is: only its status.
    selectSection("s2");
    composer().openComposer(*session().record->entryById("e2"));
    settle();
    save();
    ASSERT_TRUE(untilOnVirtualClock([&] { return visits.actionBodies("update_entry").size() == 2 && !session().busy; }));
    // back() is the request just made. The whole entry object is compared, so an unchanged text
    // sent along with the status would fail here.
    EXPECT_EQ(visits.actionBodies("update_entry").back().at("entry"), Json::object({{"status", "DONE"}}));
}

TEST_F(CaptureComposerTest, AConflictShowsTheLatestVersionAndKeepsTheComposer) {
    open();
    composer().openComposer(*session().record->entryById("e1"));
    settle();
    typeText(" by the sink");
    // Just one write is refused as out of date; a later one would go through again.
    visits.conflictsLeft = 1;
    save();
    ASSERT_TRUE(untilOnVirtualClock([&] { return session().conflict.has_value() && !session().busy; }));
    settle();
    EXPECT_EQ(session().conflict->message, InspectionController::conflictMessage);
    // The session now holds the backend's newer version, marked "v1+", while the composer below
    // still has the typed text. Nothing typed is lost to the reload.
    EXPECT_EQ(session().record->entryById("e1")->updatedAt, std::optional<std::string>("v1+"));
    ASSERT_TRUE(composerShown());
    EXPECT_EQ(composerText(), "Damp patch by the sink");
}

TEST_F(CaptureComposerTest, ADraftComesBackOpenWhereItWasAfterLeavingAndAnEditDoesNot) {
    open();
    // Picks the second section because a fresh visit opens on the first; coming back to s2 can
    // then only be due to the stored draft.
    selectSection("s2");
    pressType();
    typeText("Hall radiator leaks");
    letDraftsSave();
    closeWindow();
    ASSERT_TRUE(stored());

    open();
    EXPECT_EQ(screen().screenState().selectedSectionId, std::optional<std::string>("s2"));
    EXPECT_EQ(screen().screenState().composerKey, std::optional<std::string>("s2"));
    EXPECT_TRUE(screen().screenState().sectionOpened);
    ASSERT_TRUE(composerShown());
    EXPECT_EQ(composerText(), "Hall radiator leaks");

    // An edit of an entry is never stored: the next visit has only the new observation.
    selectSection("s1");
    composer().openComposer(*session().record->entryById("e1"));
    settle();
    // Two drafts exist at this point, the new observation in s2 and this edit of e1. The composer
    // that is open when the window closes is the edit's.
    typeText(" near the boiler");
    letDraftsSave();
    closeWindow();
    EXPECT_EQ(stored()->find("entry:"), std::string::npos) << *stored();
    open();
    // The open composer belonged to the edit, so no key is restored. The observation in s2 is
    // still there, but closed until the user asks for it.
    EXPECT_FALSE(screen().screenState().composerKey);
    EXPECT_EQ(composer().drafts().size(), 1u);
    EXPECT_TRUE(composer().drafts().contains("s2"));
}

// Starts from a stored text with three drafts and s2 as the open one. Only s1 may survive: the
// section of s2 is deleted, and an edit's draft is not brought back either.
TEST_F(CaptureComposerTest, ADraftOfADeletedSectionIsDropped) {
    CaptureDraftMap drafts;
    drafts["s1"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.text = "Kitchen tap drips"});
    drafts["s2"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.text = "Hall carpet stained"});
    drafts["entry:e1"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.text = "stale edit"});
    testing_support::runUntilComplete(preferences->setString(kStoredKey, *InspectionDraftStore::encode(drafts, "s2")));
    // Index 1 is the Hall section, s2. The deletion is made on the backend's record before the
    // screen loads it.
    visits.record("r1")["sections"][1]["deletedAt"] = "2026-01-02T10:00:00Z";
    open();
    EXPECT_EQ(composer().drafts().size(), 1u);
    EXPECT_TRUE(composer().drafts().contains("s1"));
    // Its open key went with it: no composer opens.
    EXPECT_FALSE(screen().screenState().composerKey);
}

TEST_F(CaptureComposerTest, TheDraftOfASectionIsReusedAndComesBackAfterSwitching) {
    open();
    pressType();
    typeText("Extractor fan noisy");
    const std::shared_ptr<CaptureDraft> first = composer().openDraft();
    pressType();
    // Compares the pointers, not the texts: pressing Type again must give the same draft object,
    // or changes made through the first would be lost from view.
    EXPECT_EQ(composer().openDraft(), first);

    selectSection("s2");
    EXPECT_FALSE(composerShown());
    EXPECT_FALSE(screen().screenState().composerKey);
    selectSection("s1");
    // Returning to the section does not open the composer by itself. Type has to be pressed, and
    // then finds the earlier draft with its text.
    EXPECT_FALSE(composerShown());
    pressType();
    ASSERT_TRUE(composerShown());
    EXPECT_EQ(composerText(), "Extractor fan noisy");
    EXPECT_EQ(composer().openDraft(), first);
}

// The gap's label becomes part of the key, so a draft for a check stays apart from the section's
// plain draft. A photo gap gives a note, a reading gap a reading with its unit filled in.
TEST_F(CaptureComposerTest, APhotoGapOpensANoteLabelledWithTheGap) {
    open();
    composer().openComposer(std::nullopt, RoomGap{.kind = "PHOTO", .label = "Smoke alarm", .unit = "", .reason = ""});
    settle();
    EXPECT_EQ(screen().screenState().composerKey, std::optional<std::string>("check:s1:Smoke alarm"));
    std::shared_ptr<CaptureDraft> draft = composer().openDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->kind, vondi::EntryKind::note);
    EXPECT_EQ(draft->label, std::optional<std::string>("Smoke alarm"));
    EXPECT_TRUE(composerShown());

    composer().openComposer(std::nullopt, RoomGap{.kind = "READING", .label = "Wall moisture", .unit = "%WME", .reason = ""});
    settle();
    // Fetched again, because the pointer still holds the photo gap's draft after the second
    // composer opens.
    draft = composer().openDraft();
    EXPECT_EQ(draft->kind, vondi::EntryKind::reading);
    EXPECT_EQ(draft->unit.value(), "%WME");
}

TEST_F(CaptureComposerTest, DraftsAreWrittenOnce600msAfterTheLastKeystroke) {
    open();
    pressType();
    // Opening the screen and the composer may already have counted saves, so the case compares
    // with this number instead of zero.
    const std::size_t before = composer().saves();
    // Five letters, 200 ms apart, take 1000 ms in all. A timer that did not start again at each
    // letter would have fired in between, which the check after the loop rules out.
    for (const char* letter : {"G", "r", "o", "u", "t"}) {
        typeText(letter);
        clock->advance(std::chrono::milliseconds(200));
        testing_support::pumpUntilIdle();
    }
    EXPECT_EQ(composer().saves(), before);
    // 200 ms have passed since the last letter, so this reaches 599 ms and nothing may be saved
    // yet. The 2 ms further down reach 601 ms and must bring exactly one save.
    clock->advance(std::chrono::milliseconds(399));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(composer().saves(), before);
    clock->advance(std::chrono::milliseconds(2));
    settle();
    EXPECT_EQ(composer().saves(), before + 1);
    ASSERT_TRUE(stored());
    EXPECT_NE(stored()->find("Grout"), std::string::npos);
}

TEST_F(CaptureComposerTest, ASignedOffVisitNeitherRestoresNorSaves) {
    CaptureDraftMap drafts;
    drafts["s1"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.text = "Kitchen tap drips"});
    const std::string text = *InspectionDraftStore::encode(drafts, "s1");
    testing_support::runUntilComplete(preferences->setString(kStoredKey, text));
    // Changed before open(), so the screen sees a signed-off visit from its first load and sets up
    // no draft store.
    visits.record("r1")["status"] = "SIGNED_OFF";
    open();
    EXPECT_FALSE(composer().hasStore());
    EXPECT_TRUE(composer().drafts().empty());
    EXPECT_FALSE(screen().screenState().composerKey);
    closeWindow();
    // The stored text must be the same to the letter: a signed-off visit neither clears nor
    // rewrites what was kept before.
    EXPECT_EQ(stored(), std::optional<std::string>(text));
}

TEST_F(CaptureComposerTest, ThePageGoneRightAfterAKeystrokeStillWritesTheDraft) {
    open();
    pressType();
    typeText("Skirting loose");
    // The clock is not moved after typing, so the delayed save cannot have run. The write checked
    // below has to come from the closing of the page.
    closeWindow();
    settle();
    ASSERT_TRUE(stored());
    EXPECT_NE(stored()->find("Skirting loose"), std::string::npos);
}

TEST_F(CaptureComposerTest, TypingRebuildsNeitherTheCardsNorTheCaptureArea) {
    open();
    pressType();
    auto& view = dynamic_cast<SectionView&>(named("section_view"));
    Gtk::Widget* card = find("entry-card-e1");
    Gtk::Widget* area = find("inspection_capture_area");
    Gtk::Widget* inline_ = find("inline_capture");
    ASSERT_TRUE(card && area && inline_);
    // Comparing pointers shows whether a widget was replaced, but not whether a card was drawn
    // anew in place. The render count covers that second case.
    const std::size_t renders = view.cardRenders();
    for (int i = 0; i < 10; ++i) typeText("x");
    settle();
    EXPECT_EQ(find("entry-card-e1"), card);
    EXPECT_EQ(find("inspection_capture_area"), area);
    EXPECT_EQ(find("inline_capture"), inline_);
    EXPECT_EQ(view.cardRenders(), renders);
    EXPECT_EQ(composerText(), "xxxxxxxxxx");
}

}  // namespace
}  // namespace quillory::capture_composer_cases
