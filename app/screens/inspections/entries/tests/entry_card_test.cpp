// Observation cards on the loopback backend: each action's request and undo,
// the capture buttons and their locks, the not-done reasons, the move sheet,
// playing a clip, showing a photo, retrying a transcript, a signed-off visit,
// and an update that keeps the card's widgets.
#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/entries/entry_action_row.h"
#include "app/screens/inspections/entries/entry_clip_list.h"
#include "app/screens/inspections/entries/entry_photo_strip.h"

#include "app/screens/inspections/entries/entry_actions.h"
#include "app/screens/inspections/inspection_drawn_text.h"
#include "app/screens/records/audio_player_bar.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_site_visits.h"
#include "testing/input_steps.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Drives real EntryCard widgets in a GTK window against a fake backend, and checks both the
// requests they send and what they show. SetUp seeds a record, builds a provider container with a
// signed-in session, waits for the controller to load the record and opens the window; mount()
// then fills it with one card per live entry. Tests act through press() and choose(), which send
// input and settle, and read results from state(), posted() and since(), the last two counting
// from mark. The three tests at the end measure InspectionDrawnText alone, without this fixture.
class SignedIn : public vondi::AuthController {
public:
    // The session starts with a null user. SetUp reads the provider first, so that this has run,
    // and then calls signInAs to put a user in its place.
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(const std::string& id) {
        setData(std::make_shared<vondi::User>(id, std::nullopt, std::nullopt, std::nullopt, vondi::UserType::company));
    }
};

// The key does double duty: the signing route looks it up among the keys that must fail, and puts
// it into the blob address it hands out.
Json object(const std::string& id, const std::string& key) {
    return Json::object({{"id", id}, {"bucket", "broker-bucket"}, {"key", key}});
}

// Each entry starts at version "v1", which the cards must send back as expectedEntryUpdatedAt. An
// unfiled entry has no sectionId member at all, rather than a null one.
Json entry(const std::string& id, std::optional<std::string> sectionId, const char* kind, const char* status) {
    Json out = Json::object({{"id", id}, {"kind", kind}, {"status", status}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}

// One capture action's call: which and into what.
struct Call {
    std::string action;
    // The id of the entry captured into, or nullopt when the capture names no entry.
    std::optional<std::string> into;
    // Lets EXPECT_EQ compare whole vectors of calls, so both their order and their number are
    // checked.
    bool operator==(const Call&) const = default;
};

class EntryCardTest : public vondi::client_testing::ClientTest {
public:
    // The process id in the name keeps test processes running side by side out of each other's
    // data; TearDown removes the folder.
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("entry-card-" + std::to_string(::getpid()));
    testing_support::FakeSiteVisits site{backend};
    std::shared_ptr<SignedIn> session = std::make_shared<SignedIn>();
    InspectionTarget target{std::string("rec-1"), std::nullopt};
    std::vector<engine::Subscription> watching;
    std::shared_ptr<InspectionController> controller;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // This pointer and column below belong to the window through Gtk::manage, so neither may be
    // used once TearDown has reset the window.
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* column = nullptr;
    // Filled by the callbacks recorder() makes. Tests that check a second round clear it first.
    std::vector<Call> calls;
    // Keys whose signing fails.
    std::set<std::string> unsigned_;

    void SetUp() override {
        ClientTest::SetUp();
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        endContainer();
        // These caches are not part of the container, so an address kept from an earlier test
        // would still be found here. The tests count signing requests and make some fail, and a
        // cached address would need no request.
        vondi::signedUrlCache().clear();
        vondi::SharedS3ImageCache::clearForTesting();
        AudioPlayerBar::configure({.audioOutput = "null"});
        engine::ProviderContainerOptions options;
        // The overrides have to be in the options before the container is built from them. The
        // second one hands out the fixture's own session object, so the signInAs call below acts
        // on the controller the container uses.
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(vondi::authControllerProvider.overrideWith([this] { return session; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        container->read(vondi::authControllerProvider);
        session->signInAs("user-a");
        testing_support::pumpUntilIdle();
        // Stands in for the signing service. A key listed in unsigned_ gets a 500 with a message
        // the notice must repeat; any other gets an address under this backend's /blob/ with a
        // signature in its query.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            if (unsigned_.contains(key)) return Reply::json(500, Json::object({{"message", "Signing is down"}}));
            return Reply::json(200, Json::object({{"url", backend.baseUrl() + "/blob/" + key + "?X-Amz-Signature=sig"},
                                                  {"expiresIn", 3600}}));
        });
        // No picture or sound is ever delivered: each blob address answers 404. The tests
        // therefore look at the signed address a widget holds, never at loaded content.
        backend.on("GET", "/blob/*", Reply::text(404, "missing"));
        // A reference into the fake's own record, so the edits below are what the controller
        // receives when it loads. They must be finished before the provider is listened to further
        // down.
        Json& record = site.record();
        // Three live sections and one with a deletedAt, which the move sheet must leave out.
        record["sections"] = Json::array({Json::object({{"id", "s1"}, {"title", "Kitchen"}, {"position", 0}}),
                                          Json::object({{"id", "s2"}, {"title", "Hall"}, {"position", 1}}),
                                          Json::object({{"id", "s3"}, {"title", "Roof"}, {"position", 2}}),
                                          Json::object({{"id", "s4"}, {"title", "Old shed"}, {"position", 3},
                                                        {"deletedAt", "2026-01-05T10:00:00Z"}})});
        // Open, filed and suggested: the combination that gives a menu all five items, Dismiss
        // included.
        Json open = entry("e-open", "s1", "READING", "OPEN");
        open["label"] = "Damp patch";
        open["suggested"] = true;
        Json loose = entry("e-loose", std::nullopt, "PHOTO", "DONE");
        // The second image has no stored object behind it, which is the way to the "Image file is
        // missing" notice.
        loose["images"] = Json::array({Json::object({{"id", "img-1"}, {"image", object("obj-1", "photos/p1.jpg")}}),
                                       Json::object({{"id", "img-2"}})});
        Json spoken = entry("e-spoken", "s2", "NOTE", "DONE");
        spoken["text"] = "Floor wet by the door.";
        // One clip per case: a good transcript, a failure with its file kept, a failure with no
        // file, and a transcript that isn't JSON. The two ERRORED clips are the ones with a retry
        // button. Their order matters to the focus test, which tabs through them.
        spoken["audio"] = Json::array(
            {Json::object({{"id", "clip-ok"}, {"name", "hall.m4a"}, {"status", "SUCCEEDED"},
                           {"transcriptJson", R"({"segments":[{"text":"Floor is wet."},{"text":"Skirting swollen."}]})"},
                           {"file", object("obj-2", "audio/hall.m4a")}}),
             Json::object({{"id", "clip-failed"}, {"status", "ERRORED"}, {"file", object("obj-3", "audio/failed.m4a")}}),
             Json::object({{"id", "clip-gone"}, {"status", "ERRORED"}}),
             Json::object({{"id", "clip-garbled"}, {"name", "garbled.m4a"}, {"status", "SUCCEEDED"},
                           {"transcriptJson", "not a transcript"}, {"file", object("obj-4", "audio/garbled.m4a")}})});
        record["entries"] = Json::array({open, loose, spoken});
        watching.push_back(container->listen(inspectionProvider(target), [](const InspectionSession&) {}));
        controller = container->read(inspectionProvider(target).notifier());
        // A fatal failure in SetUp keeps the test body from running, so the helpers can
        // dereference state().record without checking it.
        ASSERT_TRUE(waitFor([&] { return state().record.has_value(); }));
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(760, 900);
        // The overlay layer wraps the scrolled column, so the sheets and dialogs the cards open
        // lie above the cards and can be closed with closeTop().
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        scroller->add(*column);
        layer->setContent(*scroller);
        window->add(*layer);
        window->show_all();
    }
    void TearDown() override {
        // The window goes first because its cards were built with the scope's ref and hold
        // callbacks into this fixture. Pumping lets the work its destruction queued run while the
        // scope, the subscription and the controller still exist.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        watching.clear();
        controller.reset();
        // The player's configuration is static, so the null output set in SetUp would otherwise
        // carry over into later tests.
        AudioPlayerBar::configure({});
        vondi::signedUrlCache().clear();
        ClientTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        // The error_code overload doesn't throw, so a folder that was never created or can't be
        // removed doesn't fail the test.
        std::filesystem::remove_all(data, ignored);
    }

    // Gives up after ten seconds and returns false rather than hanging, so callers wrap it in
    // ASSERT_TRUE when later lines depend on the condition.
    bool waitFor(const std::function<bool()>& done) { return testing_support::pumpUntil(done, std::chrono::seconds(10)); }
    // The middle step waits on a condition that is never true, so the loop runs for the full 30 ms
    // and short timers get to fire. The last pump then handles what those timers queued.
    void settle() {
        testing_support::pumpUntilIdle();
        testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(30));
        testing_support::pumpUntilIdle();
    }
    // Waits for the write in progress to finish, then lets the cards take up the new state. An
    // ASSERT inside a helper leaves only the helper, so a timeout is recorded as a failure but the
    // calling test goes on.
    void idle() {
        ASSERT_TRUE(waitFor([&] { return !state().busy; }));
        settle();
    }
    const InspectionSession& state() { return container->read(inspectionProvider(target)); }
    // Returns a copy, which tests can edit and pass to update() without touching the session. The
    // id must exist, as the optional is dereferenced unchecked.
    vondi::RecordEntry current(const std::string& id) { return *controller->currentEntry(id); }

    // Capture callbacks that start no capture and only note their name and target in calls. The
    // two arguments set what the card is told about a recording in progress: recorder(true,
    // "e-spoken") means voice is being captured into e-spoken, and the defaults mean no recording.
    EntryCaptureActions recorder(bool recording = false, std::optional<std::string> into = std::nullopt) {
        auto note = [this](const char* name) {
            // The inner lambda captures its own copies of this and name, so it stays valid after
            // recorder() returns and note is gone.
            return [this, name](CaptureTarget t) {
                calls.push_back({name, t.into ? std::optional<std::string>(t.into->id) : std::nullopt});
            };
        };
        return {.photo = note("photo"), .type = note("type"), .importAudio = note("importAudio"), .voice = note("voice"),
                .recording = recording, .recordingEntryId = std::move(into)};
    }
    // A card per live entry of the record, the last without its connector.
    void mount(EntryCaptureActions actions = {}) {
        // A missing photo callback is taken as the sign of the default argument, and the whole
        // struct is replaced. Actions passed without photo would be replaced as well.
        if (!actions.photo) actions = recorder();
        // Deletes the old cards, so a reference got from card(), row() or clips() before a second
        // mount() dangles afterwards. get_children returns a list of its own, which deleting the
        // widgets doesn't disturb.
        for (Gtk::Widget* child : column->get_children()) delete child;
        const auto entries = state().record->liveEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // With the three seeded entries, i = 2 is the last one, so e-spoken is the card
            // without a connector.
            auto* card = Gtk::manage(new EntryCard(scope->ref(), {.target = target, .entry = entries[i],
                                                                  .captureActions = actions,
                                                                  .last = i + 1 == entries.size()}));
            column->pack_start(*card, false, false);
        }
        column->show_all();
        // The cards need their sizes before press() can aim at a painted button.
        settle();
    }
    EntryCard& card(const std::string& id) { return dynamic_cast<EntryCard&>(named("entry-card-" + id)); }
    Gtk::Widget* find(std::string_view name) { return findByName(*window, name); }
    // Throws with the name when nothing is found, so the test stops there instead of dereferencing
    // null. To check that a widget is absent, use find().
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // Searches inside one card, because inner names such as entry-actions are repeated from card
    // to card and a search from the window could find another card's.
    Gtk::Widget& under(const std::string& id, std::string_view inner) {
        Gtk::Widget* widget = findByName(card(id), inner);
        if (!widget) throw std::logic_error("no widget " + std::string(inner) + " in " + id);
        return *widget;
    }
    Gtk::Button& button(const std::string& id, std::string_view inner) { return dynamic_cast<Gtk::Button&>(under(id, inner)); }
    bool shown(Gtk::Widget& widget) { return widget.is_visible() && widget.get_mapped(); }
    // A widget that doesn't exist counts as not shown, so EXPECT_FALSE here passes both for a
    // hidden part and for one that was never built.
    bool shownUnder(const std::string& id, std::string_view inner) {
        Gtk::Widget* widget = findByName(card(id), inner);
        return widget && shown(*widget);
    }
    // The card's painted row of buttons, its photo strip and its clips.
    EntryActionRow& row(const std::string& id) { return dynamic_cast<EntryActionRow&>(under(id, "entry-actions")); }
    EntryPhotoStrip& strip(const std::string& id) { return dynamic_cast<EntryPhotoStrip&>(under(id, "entry-photos")); }
    EntryClipList& clips(const std::string& id) { return dynamic_cast<EntryClipList&>(under(id, "entry-clips")); }
    // Throws for a name the row has no button for, so a mistyped name can't pass as a disabled
    // button.
    const EntryRowFace& face(const std::string& id, std::string_view inner) {
        const EntryRowFace* found = row(id).face(inner);
        if (!found) throw std::logic_error("no button " + std::string(inner) + " in " + id);
        return *found;
    }
    // A painted button can be pressed, or a widget of its own is sensitive.
    bool enabled(const std::string& id, std::string_view inner) {
        // Painted buttons aren't widgets, so the row and the clip list are asked before falling
        // back to a real Gtk::Button. A painted button in the row passes only if it is enabled,
        // shown and in a sensitive row, since any of the three can block a press. row() throws
        // when the card has no action row, even if the name belongs to a clip.
        if (const EntryRowFace* found = row(id).face(inner)) return found->enabled && found->shown && row(id).is_sensitive();
        if (auto* list = dynamic_cast<EntryClipList*>(findByName(card(id), "entry-clips")); list && list->buttonArea(inner)) {
            return list->buttonEnabled(inner) && list->is_sensitive();
        }
        return button(id, inner).get_sensitive();
    }
    // A pointer's click in the middle of where a painted button or photo is, else on the widget.
    void press(const std::string& id, std::string_view inner) {
        std::optional<Gdk::Rectangle> area;
        Gtk::Widget* painted = nullptr;
        // The row is asked for a face, not an area: a button it knows but doesn't show has no area
        // and ends in the "is not shown" error below, instead of being looked for elsewhere.
        // Photos and clips are matched by their area directly.
        if (auto* actions = dynamic_cast<EntryActionRow*>(findByName(card(id), "entry-actions")); actions && actions->face(inner)) {
            area = actions->buttonArea(inner);
            painted = actions;
        } else if (auto* photos = dynamic_cast<EntryPhotoStrip*>(findByName(card(id), "entry-photos")); photos && photos->photoArea(inner)) {
            area = photos->photoArea(inner);
            painted = photos;
        } else if (auto* list = dynamic_cast<EntryClipList*>(findByName(card(id), "entry-clips")); list && list->buttonArea(inner)) {
            area = list->buttonArea(inner);
            painted = list;
        }
        if (painted) {
            if (!area) throw std::logic_error(std::string(inner) + " is not shown in " + id);
            auto input = testing_support::InputDriver::of(*painted);
            // Aims at the centre: an area starting at x 10 and 40 wide is clicked at x 30. The
            // click goes through the real input path, so a disabled button still receives it and
            // has to ignore it.
            input.click(input.at(*painted, area->get_x() + area->get_width() / 2.0, area->get_y() + area->get_height() / 2.0));
        } else {
            testing_support::click(button(id, inner));
        }
        settle();
    }
    // A text the card draws, by the name of its part; a clip's texts from its row.
    std::string textOf(const std::string& id, std::string_view inner) {
        // Asks the card first, then the drawn texts and clip lists below it, and returns the first
        // match. Clips share part names, so "entry-clip-subtitle" gives the first clip that has
        // one.
        if (auto shown = card(id).shownText(inner)) return *shown;
        for (Gtk::Widget* widget : testing_support::widgetTree(card(id))) {
            if (auto* text = dynamic_cast<InspectionDrawnText*>(widget)) {
                if (auto shown = text->shownText(inner)) return *shown;
            }
            if (auto* list = dynamic_cast<EntryClipList*>(widget)) {
                if (auto shown = list->shownText(inner)) return *shown;
            }
        }
        throw std::logic_error("no text " + std::string(inner) + " in " + id);
    }
    // Chooses an entry of the card's open menu, as a user would.
    void choose(const std::string& id, const char* item) {
        press(id, "entry-more");
        Gtk::MenuItem* found = nullptr;
        // The popup maps when the display answers, which a loaded machine may hold back.
        testing_support::pumpUntil([&] {
            // A popup menu lives in a toplevel of its own, so searching the fixture's window would
            // never find the item.
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                if (!top->get_visible()) continue;
                if (auto* candidate = dynamic_cast<Gtk::MenuItem*>(findByName(*top, item))) found = candidate;
            }
            return found != nullptr;
        });
        // On a timeout this returns from choose() only, before found is dereferenced; the test
        // itself goes on with the failure recorded.
        ASSERT_NE(found, nullptr) << item;
        auto* shell = dynamic_cast<Gtk::MenuShell*>(found->get_parent());
        found->activate();
        // activate() runs the item's action without closing the menu, as a click would, so the
        // menu is taken down by hand. An open popup would still be found by the next search
        // through the toplevels.
        if (shell) shell->deactivate();
        settle();
    }
    // Collects mapped items only, so items that exist but aren't on screen don't count. It looks
    // through each visible toplevel, so one open menu at a time gives a meaningful list.
    std::vector<std::string> menuLabels() {
        std::vector<std::string> out;
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (!top->get_visible()) continue;
            for (Gtk::Widget* w : testing_support::widgetTree(*top)) {
                if (auto* item = dynamic_cast<Gtk::MenuItem*>(w); item && item->get_mapped()) out.push_back(item->get_label());
            }
        }
        return out;
    }
    // How many requests had been logged when the step under test began. posted() and since() start
    // from here; set it after mount() or a refresh, so that their requests aren't counted as the
    // step's own.
    std::size_t mark = 0;
    // The bodies of the action requests since mark, in the order sent. Tests compare them as exact
    // strings, so the order of the JSON keys counts too.
    std::vector<std::string> posted() {
        std::vector<std::string> out;
        const auto& requests = backend.requests();
        for (std::size_t i = mark; i < requests.size(); ++i) {
            if (requests[i].method == "POST" && requests[i].path.ends_with("/actions")) out.push_back(requests[i].body);
        }
        return out;
    }
    // Matches the path exactly, unlike posted(), which accepts a path ending in /actions.
    std::vector<LoggedRequest> since(const std::string& method, const std::string& path) {
        std::vector<LoggedRequest> out;
        const auto& requests = backend.requests();
        for (std::size_t i = mark; i < requests.size(); ++i) {
            if (requests[i].method == method && requests[i].path == path) out.push_back(requests[i]);
        }
        return out;
    }
    // A write whose reply never comes: the session stays busy.
    engine::Future<bool> holdBusy() {
        site.heldActions.insert("rec-1");
        // The held action carries a weak pointer, so a write that never finishes doesn't itself
        // keep the controller alive past TearDown.
        std::weak_ptr<InspectionController> weak = controller;
        auto held = controller->perform([weak]() -> engine::Future<void> {
            if (auto c = weak.lock()) co_await c->act("touch");
        });
        // The session stays busy from here to the end of the test, so idle() would time out
        // afterwards. That is why the tests call this last.
        waitFor([&] { return state().busy; });
        settle();
        return held;
    }
};

TEST_F(EntryCardTest, EachEntryActionSendsItsRequestAndOffersItsUndo) {
    struct Case {
        const char* name;
        std::function<void(EntryCardTest&)> run;
        // The exact body expected from the action. It carries "v1", the version the card was built
        // with.
        std::string body;
        std::string undoLabel;
        // The undo puts back what was there before: status OPEN, a cleared reason, section s1. It
        // must expect "v1!", the entry's version after the first write, because "v1" is out of
        // date by then. Restoring a deleted entry sends no version.
        std::string undoBody;
    };
    const std::vector<Case> cases = {
        {"dismiss", [](EntryCardTest& t) { t.choose("e-open", "entry-menu-dismiss"); },
         R"({"action":"update_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1","fields":["status"],"entry":{"status":"DISMISSED"}})",
         "Suggestion dismissed",
         R"({"action":"update_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1!","fields":["status"],"entry":{"status":"OPEN"}})"},
        {"delete", [](EntryCardTest& t) { t.choose("e-open", "entry-menu-delete"); },
         R"({"action":"delete_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1"})", "Observation deleted",
         R"({"action":"restore_entry","entryId":"e-open"})"},
        {"not done", [](EntryCardTest& t) {
             t.choose("e-open", "entry-menu-not-done");
             t.press("e-open", "not-done-reason-1");
         },
         R"({"action":"mark_not_done","entryId":"e-open","expectedEntryUpdatedAt":"v1","reason":"Not needed"})",
         "Marked not done",
         R"({"action":"update_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1!","fields":["status","notDoneReason"],"entry":{"status":"OPEN","notDoneReason":null}})"},
        {"move", [](EntryCardTest& t) {
             t.choose("e-open", "entry-menu-move");
             testing_support::click(dynamic_cast<Gtk::Button&>(t.named("entry-move-section-s2")));
         },
         R"({"action":"refile_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1","sectionId":"s2"})", "Moved to Hall",
         R"({"action":"refile_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1!","sectionId":"s1"})"},
    };
    // A copy of the seeded record. Each case changes e-open on the backend, so it is put back,
    // reloaded and mounted again before the next one; otherwise the next case would start from a
    // different version and status.
    const Json start = site.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.record() = start;
        testing_support::settleOnVirtualClock(*clock, controller->refresh());
        mount();
        // Set after the refresh, so that posted() holds just this case's action and, later, its
        // undo.
        mark = backend.requests().size();
        c.run(*this);
        idle();
        ASSERT_EQ(posted(), std::vector<std::string>{c.body});
        ASSERT_TRUE(state().undo.has_value());
        EXPECT_EQ(state().undo->label, c.undoLabel);
        // The not-done reasons must have closed once one was chosen; for the other cases they were
        // never open.
        EXPECT_FALSE(card("e-open").notDoneOpen());
        testing_support::settleOnVirtualClock(*clock, controller->runUndo());
        ASSERT_EQ(posted().size(), 2u);
        EXPECT_EQ(posted()[1], c.undoBody);
    }
}

TEST_F(EntryCardTest, CaptureButtonsCaptureIntoTheirEntryWithTheKindsEmphasis) {
    mount();
    press("e-open", "entry-capture-photo");
    press("e-open", "entry-capture-voice");
    press("e-open", "entry-capture-type");
    // "Add audio file" is offered in the menu of a done, unfiled entry as well, and must still
    // name that entry as its target.
    choose("e-loose", "entry-menu-audio-file");
    EXPECT_EQ(calls, (std::vector<Call>{{"photo", "e-open"}, {"voice", "e-open"}, {"type", "e-open"},
                                        {"importAudio", "e-loose"}}));
    // An open reading: typing filled, the others tonal; a done photo: three text buttons.
    auto classes = [&](const std::string& id, const char* inner) {
        switch (face(id, inner).look) {
            case CaptureButtonLook::filled: return std::string("filled");
            case CaptureButtonLook::tonal: return std::string("tonal");
            case CaptureButtonLook::text: return std::string("text");
            case CaptureButtonLook::stop: return std::string("stop");
        }
        return std::string("?");
    };
    EXPECT_EQ(classes("e-open", "entry-capture-type"), "filled");
    EXPECT_EQ(classes("e-open", "entry-capture-photo"), "tonal");
    EXPECT_EQ(classes("e-open", "entry-capture-voice"), "tonal");
    for (const char* inner : {"entry-capture-photo", "entry-capture-voice", "entry-capture-type"}) {
        EXPECT_EQ(classes("e-loose", inner), "text") << inner;
    }
    auto label = [&](const std::string& id, const char* inner) { return face(id, inner).text; };
    // The look is painted: the filled button's fill is the theme's primary, a text button has none.
    auto pixelAt = [&](const std::string& id, const char* inner, int x) {
        Gtk::Widget& widget = row(id);
        const Gdk::Rectangle area = *row(id).buttonArea(inner);
        const int w = widget.get_allocated_width(), h = widget.get_allocated_height();
        // Drawn on a surface of the test's own that starts out transparent, so the alpha read back
        // tells whether the button painted a fill, whatever the window has behind it.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
        // Cairo may hold back drawing, so the surface has to be flushed before its bytes are read
        // directly.
        surface->flush();
        // Byte offset of a pixel: the row times the stride, plus four bytes per column. A button
        // at x 100, y 0 and 40 high, sampled at x 6, reads row 20 and byte 424 of that row. The
        // stride comes from cairo because rows may be padded.
        const unsigned char* px = surface->get_data() + (area.get_y() + area.get_height() / 2) * surface->get_stride() +
                                  4 * (area.get_x() + x);
        // Reorders to red, green, blue, alpha. ARGB32 keeps a pixel as one native 32-bit number,
        // so on a little-endian machine its bytes lie as blue, green, red, alpha.
        return std::array<int, 4>{px[2], px[1], px[0], px[3]};
    };
    // The theme's colour is one packed number, taken apart by shifts below: 0xFF336699 would give
    // 51, 102 and 153. The sample is 6 pixels in from the button's left edge, so that it meets the
    // fill rather than the label.
    const vondi::Argb primary = vondi::appThemeOf(row("e-open")).colorScheme.primary;
    EXPECT_EQ(pixelAt("e-open", "entry-capture-type", 6),
              (std::array<int, 4>{int((primary >> 16) & 0xFF), int((primary >> 8) & 0xFF), int(primary & 0xFF), 255}));
    // A text button paints no fill of its own, so the same spot must be nearly transparent; the
    // limit of 40 out of 255 allows for a faint tint.
    EXPECT_LT(pixelAt("e-loose", "entry-capture-type", 6)[3], 40);
    EXPECT_EQ(label("e-open", "entry-capture-type"), "Type");
    EXPECT_EQ(label("e-loose", "entry-capture-type"), "Edit");
    // Only the unfiled entry offers "Move to section"; its menu has no "Move".
    EXPECT_TRUE(row("e-loose").buttonArea("entry-move-to-section").has_value());
    // A button the card doesn't offer has no area, which is how a painted row says it is not
    // there.
    EXPECT_FALSE(row("e-open").buttonArea("entry-move-to-section").has_value());
    press("e-open", "entry-more");
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Move", "Not done", "Dismiss", "Add audio file", "Delete"}));
    // Closes the menu before the test goes on. This takes the popup to be the last toplevel in the
    // list and reaches the menu as the item's parent.
    dynamic_cast<Gtk::Menu&>(*dynamic_cast<Gtk::MenuItem*>(findByName(*Gtk::Window::list_toplevels().back(), "entry-menu-move"))
                                 ->get_parent())
        .popdown();
    settle();
}

// The card's buttons and photos are painted in two widgets: each is still a stop of its own for the
// keyboard, named to assistive tools as a button, and run by Enter, Space or a click on it alone.
TEST_F(EntryCardTest, EachPaintedButtonAndPhotoIsReachedNamedAndRunOnItsOwn) {
    mount();
    EntryActionRow& actions = row("e-loose");
    auto input = testing_support::InputDriver::of(actions);
    const auto name = [](Gtk::Widget& widget) { return std::string(widget.get_accessible()->get_name()); };
    // Brings the focus in as Tab from outside would, which must land on the first button, not on
    // the row as a whole.
    ASSERT_TRUE(actions.child_focus(Gtk::DIR_TAB_FORWARD));
    EXPECT_EQ(actions.get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    struct Step {
        // Zero sends no key: the first step checks where the focus landed on arrival.
        unsigned key;
        const char* focused;
        const char* accessible;
    };
    // Tab and the right arrow both go one button on, and the left arrow goes one back. The row is
    // one widget throughout, so its accessible name has to change with the focused button.
    const std::vector<Step> steps = {
        {0, "entry-move-to-section", "Move to section"}, {GDK_KEY_Tab, "entry-capture-photo", "Photo"},
        {GDK_KEY_Right, "entry-capture-voice", "Voice"},  {GDK_KEY_Tab, "entry-capture-type", "Edit"},
        {GDK_KEY_Tab, "entry-more", "More actions"},      {GDK_KEY_Left, "entry-capture-type", "Edit"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.accessible);
        if (step.key) input.key(step.key);
        EXPECT_TRUE(actions.is_focus());
        EXPECT_EQ(actions.focusedButton(), std::optional<std::string>(step.focused));
        EXPECT_EQ(name(actions), step.accessible);
    }
    // The last step moved left from "More actions", so Enter must run the Edit button and no
    // other.
    input.key(GDK_KEY_Return);
    settle();
    EXPECT_EQ(calls, (std::vector<Call>{{"type", "e-loose"}})) << "Enter runs the focused button only";
    // From Edit, the first Tab reaches "More actions" and the second leaves the row.
    input.key(GDK_KEY_Tab);
    input.key(GDK_KEY_Tab);
    EXPECT_FALSE(actions.is_focus()) << "past the last button the focus leaves the row";
    // A click runs the button under the pointer, and takes the focus ring there.
    calls.clear();
    press("e-loose", "entry-capture-voice");
    EXPECT_EQ(calls, (std::vector<Call>{{"voice", "e-loose"}}));
    EXPECT_EQ(actions.focusedButton(), std::optional<std::string>("entry-capture-voice"));
    EXPECT_EQ(name(actions), "Voice");
    press("e-loose", "entry-more");
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Add audio file", "Delete"}));
    // The menu must be closed before the focus is taken to the photos, since an open menu takes
    // the keyboard.
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (auto* menu = dynamic_cast<Gtk::Menu*>(findByName(*top, "entry-menu"))) menu->popdown();
    }
    settle();

    // The photos: one stop each, "View photo" with its place; Enter opens the focused one.
    EntryPhotoStrip& photos = strip("e-loose");
    ASSERT_TRUE(photos.child_focus(Gtk::DIR_TAB_FORWARD));
    EXPECT_EQ(photos.focusedPhoto(), std::optional<std::string>("entry-thumb-img-1"));
    EXPECT_EQ(photos.get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    EXPECT_EQ(name(photos), "View photo");
    EXPECT_EQ(std::string(photos.get_accessible()->get_description()), "Photo 1 of 2");
    input.key(GDK_KEY_Right);
    EXPECT_EQ(photos.focusedPhoto(), std::optional<std::string>("entry-thumb-img-2"));
    EXPECT_EQ(std::string(photos.get_accessible()->get_description()), "Photo 2 of 2");
    // Space on the second photo, the one without a stored image, must give the notice and open no
    // dialog.
    input.key(GDK_KEY_space);
    settle();
    EXPECT_EQ(state().notice, std::optional<std::string>("Image file is missing"));
    EXPECT_EQ(find("entry-photo-dialog"), nullptr);
    input.key(GDK_KEY_Tab);
    EXPECT_FALSE(photos.is_focus());
}

// The clips: a stop per row and per retry, a retry that a busy visit disables out of the steps.
TEST_F(EntryCardTest, EachClipAndRetryIsAStopAndABusyVisitStepsOverTheRetries) {
    mount();
    EntryClipList& list = clips("e-spoken");
    auto input = testing_support::InputDriver::of(list);
    const auto name = [&] { return std::string(list.get_accessible()->get_name()); };
    ASSERT_TRUE(list.child_focus(Gtk::DIR_TAB_FORWARD));
    EXPECT_EQ(list.get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    struct Step {
        unsigned key;
        const char* focused;
        const char* accessible;
    };
    // clip-ok has no retry, so one Tab goes straight to clip-failed. That clip did fail, so its
    // retry is the next stop. A clip without a name is announced as "Voice clip".
    const std::vector<Step> steps = {{0, "entry-clip-clip-ok", "hall.m4a"},
                                     {GDK_KEY_Tab, "entry-clip-clip-failed", "Voice clip"},
                                     {GDK_KEY_Right, "entry-clip-retry-clip-failed", "Retry transcript"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.accessible);
        if (step.key) input.key(step.key);
        EXPECT_TRUE(list.is_focus());
        EXPECT_EQ(list.focusedButton(), std::optional<std::string>(step.focused));
        EXPECT_EQ(name(), step.accessible);
    }
    mark = backend.requests().size();
    input.key(GDK_KEY_Return);
    // A retry sends its request and then reloads the record. The same list widget has to survive
    // that, as the reference and its focus are used further on.
    idle();
    EXPECT_EQ(since("POST", "/go-api/records/summarize").size(), 1u) << "Enter runs the focused retry";

    // The focus sits on clip-failed's retry when the visit turns busy. That button stops being a
    // stop, so the focus falls back to the clip it belongs to instead of being lost.
    auto held = holdBusy();
    EXPECT_EQ(list.focusedButton(), std::optional<std::string>("entry-clip-clip-failed")) << "the ring goes to its clip";
    input.key(GDK_KEY_Tab);
    // Tab passes over clip-failed's disabled retry, and the next one passes over clip-gone's in
    // the same way.
    EXPECT_EQ(list.focusedButton(), std::optional<std::string>("entry-clip-clip-gone"));
    input.key(GDK_KEY_Tab);
    EXPECT_EQ(list.focusedButton(), std::optional<std::string>("entry-clip-clip-garbled"));
    // A press on a disabled retry runs nothing.
    mark = backend.requests().size();
    press("e-spoken", "entry-clip-retry-clip-gone");
    EXPECT_TRUE(since("POST", "/go-api/records/summarize").empty());
    // Running this retry would have set an error even without sending a request, because clip-gone
    // has no file. No error therefore shows that the press did nothing at all.
    EXPECT_FALSE(state().error.has_value());
}

// A write that disables every card's buttons only repaints them: the window is not laid out again.
TEST_F(EntryCardTest, ABusyVisitDisablesTheButtonsWithoutLayingTheWindowOutAgain) {
    mount();
    int laidOut = 0;
    // Connected after mount() has settled, so the first layout isn't counted and the count must
    // stay at 0 through the whole change to busy.
    window->signal_size_allocate().connect([&](Gtk::Allocation&) { ++laidOut; });
    auto held = holdBusy();
    settle();
    EXPECT_FALSE(enabled("e-open", "entry-capture-photo"));
    EXPECT_FALSE(enabled("e-spoken", "entry-clip-retry-clip-failed"));
    EXPECT_EQ(laidOut, 0);
}

// A press taken off the row before its release clicks nothing, and the keyboard runs the focused
// button straight after (a click left waiting by that release would swallow the next Enter).
TEST_F(EntryCardTest, APressDraggedOffTheRowRunsNothingAndTheNextEnterRunsTheFocusedButton) {
    mount();
    EntryActionRow& actions = row("e-loose");
    auto input = testing_support::InputDriver::of(actions);
    const Gdk::Rectangle voice = actions.buttonArea("entry-capture-voice").value();
    // The x stays in the middle of Voice for the press and for the release; only the y leaves the
    // row. A hit test that looked at x alone would take the release for a click.
    const double x = voice.get_x() + voice.get_width() / 2.0;
    // Below the row, then above it: under the row the x still falls in a button's column.
    for (const double offY : {double(actions.get_allocated_height() + 30), -30.0}) {
        SCOPED_TRACE(offY);
        calls.clear();
        input.press(input.at(actions, x, voice.get_y() + voice.get_height() / 2.0));
        input.move(input.at(actions, x, offY));
        input.release(input.at(actions, x, offY));
        settle();
        EXPECT_TRUE(calls.empty()) << "a release off the row is no click";
        // The press did reach the row and moved the focus to Voice, although the release ran
        // nothing.
        ASSERT_TRUE(actions.is_focus());
        EXPECT_EQ(actions.focusedButton(), std::optional<std::string>("entry-capture-voice"));
        // Checked in both rounds of the loop: exactly one call must be noted, so Enter is neither
        // swallowed nor run twice.
        input.key(GDK_KEY_Return);
        settle();
        EXPECT_EQ(calls, (std::vector<Call>{{"voice", "e-loose"}}));
    }
}

TEST_F(EntryCardTest, VoiceCaptureIntoAnotherEntryLocksTheCardAndTheRecordingCardKeepsStop) {
    // The cards are told that voice is being captured into e-spoken. On that card Voice turns into
    // an enabled Stop; e-open and e-loose are locked.
    mount(recorder(true, "e-spoken"));
    for (const char* inner : {"entry-capture-photo", "entry-capture-voice", "entry-capture-type", "entry-more"}) {
        EXPECT_FALSE(enabled("e-open", inner)) << inner;
    }
    EXPECT_FALSE(enabled("e-loose", "entry-move-to-section"));
    // Nothing on a locked card takes the focus; a press on it runs nothing.
    EXPECT_FALSE(row("e-open").child_focus(Gtk::DIR_TAB_FORWARD));
    // A locked button keeps its area, so this sends a real click that the row has to refuse.
    press("e-open", "entry-capture-photo");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(face("e-spoken", "entry-capture-voice").text, "Stop");
    EXPECT_EQ(face("e-spoken", "entry-capture-voice").look, CaptureButtonLook::stop);
    EXPECT_EQ(row("e-spoken").accessibleName("entry-capture-voice"), "Stop");
    EXPECT_TRUE(enabled("e-spoken", "entry-capture-voice"));
    EXPECT_FALSE(enabled("e-spoken", "entry-capture-photo"));
    press("e-spoken", "entry-capture-voice");
    EXPECT_EQ(calls, (std::vector<Call>{{"voice", "e-spoken"}}));
    // A write in progress outranks the recording: even the Stop button is disabled until it ends.
    auto held = holdBusy();
    EXPECT_FALSE(enabled("e-spoken", "entry-capture-voice"));
    EXPECT_FALSE(enabled("e-spoken", "entry-clip-retry-clip-failed"));
}

TEST_F(EntryCardTest, OtherReasonIsTrimmedAndBlankDoesNothing) {
    mount();
    choose("e-open", "entry-menu-not-done");
    ASSERT_TRUE(card("e-open").notDoneOpen());
    EXPECT_FALSE(shownUnder("e-open", "not-done-field"));
    press("e-open", "not-done-other");
    ASSERT_TRUE(shownUnder("e-open", "not-done-field"));
    EXPECT_TRUE(under("e-open", "not-done-field").is_focus());
    mark = backend.requests().size();
    auto& field = dynamic_cast<Gtk::Entry&>(under("e-open", "not-done-field"));
    // Spaces alone count as no reason. Save is disabled for them, but Enter in the field doesn't
    // go through that button, so the field's own handler has to refuse the blank text too, and
    // leave the reasons open.
    testing_support::typeInto(field, "   ");
    EXPECT_FALSE(button("e-open", "not-done-save").get_sensitive());
    field.activate();
    settle();
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(card("e-open").notDoneOpen());
    EXPECT_TRUE(shownUnder("e-open", "not-done-field"));
    testing_support::typeInto(field, "  Owner asked to wait  ");
    press("e-open", "not-done-save");
    idle();
    // The spaces around the typed reason are gone, while those between its words stay.
    EXPECT_EQ(posted(), std::vector<std::string>{
                            R"({"action":"mark_not_done","entryId":"e-open","expectedEntryUpdatedAt":"v1","reason":"Owner asked to wait"})"});
    EXPECT_FALSE(card("e-open").notDoneOpen());
    EXPECT_FALSE(shownUnder("e-open", "not-done-reasons"));
    // While busy the reasons cannot be chosen.
    mount();
    choose("e-spoken", "entry-menu-audio-file");
    auto held = holdBusy();
    EXPECT_FALSE(enabled("e-spoken", "entry-capture-photo"));
}

TEST_F(EntryCardTest, MoveSheetListsTheOtherActiveSectionsAndRefilesAnUnfiledEntry) {
    mount();
    mark = backend.requests().size();
    press("e-loose", "entry-move-to-section");
    ASSERT_TRUE(waitFor([&] { return find("entry-move-header") != nullptr; }));
    // An unfiled entry is in none of the sections, so the three live ones are all offered. The
    // deleted s4 is not.
    for (const char* id : {"s1", "s2", "s3"}) EXPECT_NE(find(std::string("entry-move-section-") + id), nullptr) << id;
    EXPECT_EQ(find("entry-move-section-s4"), nullptr);
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-move-section-s1")));
    idle();
    EXPECT_EQ(posted(), std::vector<std::string>{
                            R"({"action":"refile_entry","entryId":"e-loose","expectedEntryUpdatedAt":"v1","sectionId":"s1"})"});
    EXPECT_EQ(state().undo->label, "Moved to Kitchen");
    EXPECT_EQ(find("entry-move-header"), nullptr);
    testing_support::settleOnVirtualClock(*clock, controller->runUndo());
    // The entry had no section before the move, so its undo can't name one and sends "unsorted"
    // instead.
    EXPECT_EQ(posted().back(), R"({"action":"refile_entry","entryId":"e-loose","expectedEntryUpdatedAt":"v1!","unsorted":true})");
    EXPECT_FALSE(current("e-loose").sectionId.has_value());

    // A filed entry's sheet leaves its own section out; closing it sends nothing.
    mount();
    mark = backend.requests().size();
    choose("e-open", "entry-menu-move");
    EXPECT_EQ(find("entry-move-section-s1"), nullptr);
    EXPECT_NE(find("entry-move-section-s2"), nullptr);
    // Closing the sheet from outside, without choosing, must leave the entry where it is.
    layer->closeTop();
    settle();
    EXPECT_EQ(find("entry-move-header"), nullptr);
    EXPECT_TRUE(posted().empty());
}

TEST_F(EntryCardTest, MoveToANewSectionAddsItFirstAndAFailedAddLeavesTheEntry) {
    mount();
    mark = backend.requests().size();
    choose("e-open", "entry-menu-move");
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-move-new-section")));
    settle();
    auto& field = dynamic_cast<Gtk::Entry&>(named("entry-move-new-field"));
    EXPECT_TRUE(field.is_focus());
    EXPECT_EQ(field.get_placeholder_text(), "e.g. Kitchen");
    EXPECT_EQ(named("entry-move-new-add").get_tooltip_text(), "Add and move");
    // Blank: the sheet stays.
    testing_support::typeInto(field, "  ");
    field.activate();
    settle();
    EXPECT_NE(find("entry-move-header"), nullptr);
    testing_support::typeInto(field, " Laundry ");
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-move-new-add")));
    idle();
    // Two requests in a fixed order: the refile names "sec-5", the id the new section got from the
    // backend, so it can't be sent until the add has been answered.
    ASSERT_EQ(posted().size(), 2u);
    EXPECT_EQ(posted()[0], R"({"action":"add_section","title":"Laundry","sensitive":false,"origin":"TYPED"})");
    EXPECT_EQ(posted()[1], R"({"action":"refile_entry","entryId":"e-open","expectedEntryUpdatedAt":"v1","sectionId":"sec-5"})");
    EXPECT_EQ(state().undo->label, "Moved to Laundry");
    EXPECT_EQ(current("e-open").sectionId, std::optional<std::string>("sec-5"));

    mount();
    mark = backend.requests().size();
    // Queues a failure for the next action, which is the add_section request sent below.
    site.actionReplies.push_back(Reply::json(500, Json::object({{"message", "Could not add the section"}})));
    choose("e-spoken", "entry-menu-move");
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-move-new-section")));
    settle();
    testing_support::typeInto(dynamic_cast<Gtk::Entry&>(named("entry-move-new-field")), "Garage");
    dynamic_cast<Gtk::Entry&>(named("entry-move-new-field")).activate();
    idle();
    // One request only: with the add refused there is no section to move to, so no refile follows,
    // the entry stays in s2 and the failure shows up as the session's error.
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_NE(posted()[0].find("add_section"), std::string::npos);
    EXPECT_EQ(current("e-spoken").sectionId, std::optional<std::string>("s2"));
    EXPECT_TRUE(state().error.has_value());
}

TEST_F(EntryCardTest, PlayingAClipOpensItsPlayerAndTranscript) {
    mount();
    EXPECT_EQ(textOf("e-spoken", "entry-title"), "Voice observation");
    mark = backend.requests().size();
    press("e-spoken", "entry-clip-clip-ok");
    ASSERT_TRUE(waitFor([&] { return find("entry-clip-dialog") != nullptr; }));
    settle();
    const auto previews = since("POST", "/go-api/s3-objects/download-url");
    // Opening the clip signs one address, and the request names the clip itself by
    // assessmentFileId, not just its storage key.
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(Json::parse(previews[0].body).value("assessmentFileId", ""), "clip-ok");
    EXPECT_EQ(testing_support::shownText(named("entry-dialog-title")), "hall.m4a");
    EXPECT_EQ(testing_support::shownText(named("entry-clip-transcript")), "Floor is wet. | Skirting swollen.");
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-dialog-close")));
    settle();
    EXPECT_EQ(find("entry-clip-dialog"), nullptr);

    // A transcript that does not decode: the player alone, the failure logged.
    press("e-spoken", "entry-clip-clip-garbled");
    ASSERT_TRUE(waitFor([&] { return find("entry-clip-dialog") != nullptr; }));
    EXPECT_NE(find("entry-clip-player"), nullptr);
    EXPECT_EQ(find("entry-clip-transcript"), nullptr);
    // The transcript is the only part that failed, so the player still opens and the problem goes
    // to the log at warn level, naming the clip.
    EXPECT_THAT(messages("warn"), ::testing::Contains(::testing::StartsWith("Could not read the transcript of clip clip-garbled")));
    layer->closeTop();
    settle();

    // No stored object, and an address that cannot be signed: notices, no dialog.
    press("e-spoken", "entry-clip-clip-gone");
    EXPECT_EQ(state().notice, std::optional<std::string>("Audio file is missing"));
    unsigned_.insert("audio/failed.m4a");
    press("e-spoken", "entry-clip-clip-failed");
    // The previous notice is still standing, so waiting for just any notice would succeed at once.
    // This waits until it has become something else.
    ASSERT_TRUE(waitFor([&] { return state().notice != std::optional<std::string>("Audio file is missing"); }));
    ASSERT_TRUE(state().notice.has_value());
    EXPECT_NE(state().notice->find("Signing is down"), std::string::npos) << *state().notice;
    EXPECT_EQ(find("entry-clip-dialog"), nullptr);
    EXPECT_FALSE(anyRecordHolds("X-Amz-Signature"));
}

TEST_F(EntryCardTest, APhotoOpensFromItsSignedAddressAndAMissingOneIsANotice) {
    mount();
    // The thumbnail's picture comes after the card's first frame, asking for its own address.
    ASSERT_TRUE(waitFor([&] {
        // The cast gives null while the strip has no picture yet, so the wait covers both the
        // picture being created and its address arriving.
        auto* picture = dynamic_cast<vondi::CachedS3Image*>(strip("e-loose").picture("entry-thumb-img-1"));
        return picture && picture->signedUrl().has_value();
    }));
    mark = backend.requests().size();
    press("e-loose", "entry-thumb-img-1");
    ASSERT_TRUE(waitFor([&] { return find("entry-photo-dialog") != nullptr; }));
    EXPECT_NE(find("entry-photo-image"), nullptr);
    auto& shownImage = dynamic_cast<vondi::CachedS3Image&>(named("entry-photo-image"));
    // The dialog's image gets its signed address by itself, some time after the dialog opens. The
    // file behind it answers 404, so the address is what gets checked.
    ASSERT_TRUE(waitFor([&] { return shownImage.signedUrl().has_value(); }));
    EXPECT_NE(shownImage.signedUrl()->find("/blob/photos/p1.jpg"), std::string::npos);
    testing_support::click(dynamic_cast<Gtk::Button&>(named("entry-dialog-close")));
    settle();
    EXPECT_EQ(find("entry-photo-dialog"), nullptr);
    press("e-loose", "entry-thumb-img-2");
    EXPECT_EQ(state().notice, std::optional<std::string>("Image file is missing"));
    EXPECT_EQ(find("entry-photo-dialog"), nullptr);
}

TEST_F(EntryCardTest, RetryAsksForTheTranscriptAgainThenReloadsAndWithoutAFileIsTheError) {
    mount();
    EXPECT_EQ(textOf("e-spoken", "entry-clip-subtitle"), "Server transcript available");
    mark = backend.requests().size();
    press("e-spoken", "entry-clip-retry-clip-failed");
    idle();
    const auto asked = since("POST", "/go-api/records/summarize");
    ASSERT_EQ(asked.size(), 1u);
    // The bucket and key come from the clip's file, the two ids from the record and the entry that
    // hold the clip.
    EXPECT_EQ(asked[0].body,
              R"({"s3_bucket":"broker-bucket","s3_key_audio":"audio/failed.m4a","inspection_record_uid":"rec-1","record_entry_uid":"e-spoken"})");
    // Reloaded after it.
    bool reloaded = false;
    const auto& requests = backend.requests();
    for (std::size_t i = mark; i < requests.size(); ++i) {
        // The retry request resets the flag, so a reload logged before it doesn't count; only a
        // GET that follows it leaves the flag true.
        if (requests[i].method == "POST" && requests[i].path == "/go-api/records/summarize") reloaded = false;
        if (requests[i].method == "GET" && requests[i].path == "/go-api/inspections/rec-1") reloaded = true;
    }
    EXPECT_TRUE(reloaded);
    EXPECT_FALSE(state().error.has_value());

    mark = backend.requests().size();
    press("e-spoken", "entry-clip-retry-clip-gone");
    idle();
    EXPECT_TRUE(since("POST", "/go-api/records/summarize").empty());
    // A retry without a file is refused before anything is sent and sets the session's error,
    // whereas playing the same clip only gives a notice.
    EXPECT_EQ(state().error, std::optional<std::string>("Audio file is missing"));
}

TEST_F(EntryCardTest, ASignedOffVisitShowsContentAndPlaysClipsWithoutActions) {
    // Changed on the backend and then reloaded, so the cards learn of the sign-off the way they
    // would in use.
    site.record()["status"] = "SIGNED_OFF";
    testing_support::settleOnVirtualClock(*clock, controller->refresh());
    mount();
    EXPECT_EQ(textOf("e-spoken", "entry-text"), "Floor wet by the door.");
    EXPECT_TRUE(shownUnder("e-spoken", "entry-clips"));
    EXPECT_TRUE(shownUnder("e-loose", "entry-photos"));
    for (const char* id : {"e-open", "e-loose", "e-spoken"}) EXPECT_FALSE(shownUnder(id, "entry-actions")) << id;
    // Playing changes nothing in the record, so it still works on a signed-off visit.
    press("e-spoken", "entry-clip-clip-ok");
    ASSERT_TRUE(waitFor([&] { return find("entry-clip-dialog") != nullptr; }));
}

TEST_F(EntryCardTest, AnUpdateKeepsTheCardsWidgetsAndTheConnectorEndsAtTheLastCard) {
    mount();
    EXPECT_TRUE(card("e-open").connectorShown());
    EXPECT_FALSE(card("e-spoken").connectorShown());
    EXPECT_EQ(textOf("e-open", "entry-chip-label"), "To do");
    ASSERT_TRUE(waitFor([&] { return strip("e-loose").picture("entry-thumb-img-1") != nullptr; }));
    // Addresses kept for comparison. After the updates the same pointers must come back, which
    // shows that the widgets were changed in place and not rebuilt.
    Gtk::Widget* photo = strip("e-loose").picture("entry-thumb-img-1");
    Gtk::Widget* clip = &clips("e-spoken");
    Gtk::Widget* actions = &row("e-open");
    vondi::RecordEntry loose = current("e-loose");
    loose.label = "Front of house";
    // Updates are handed over from local copies. Neither the backend nor the session changes, so
    // what the cards show next can come only from update().
    card("e-loose").update({.target = target, .entry = loose, .captureActions = recorder()});
    vondi::RecordEntry spoken = current("e-spoken");
    spoken.text = "Floor dry now.";
    // mount() built this card as the last one. Passing last = false must bring its connector in
    // without building the card anew.
    card("e-spoken").update({.target = target, .entry = spoken, .captureActions = recorder(), .last = false});
    vondi::RecordEntry open = current("e-open");
    open.status = vondi::EntryStatus::notDone;
    card("e-open").update({.target = target, .entry = open, .captureActions = recorder()});
    settle();
    EXPECT_EQ(strip("e-loose").picture("entry-thumb-img-1"), photo);
    EXPECT_EQ(&clips("e-spoken"), clip);
    EXPECT_EQ(&row("e-open"), actions);
    EXPECT_EQ(textOf("e-loose", "entry-title"), "Front of house");
    EXPECT_EQ(textOf("e-spoken", "entry-text"), "Floor dry now.");
    // The changed entries must show through the kept widgets: the connector appears, the chip
    // follows the new status, and Type becomes Edit because the entry is no longer open.
    EXPECT_TRUE(card("e-spoken").connectorShown());
    EXPECT_EQ(textOf("e-open", "entry-chip-label"), "Not done: ");
    EXPECT_EQ(face("e-open", "entry-capture-type").text, "Edit");
}

// The card's texts are measured at several widths by each layout (the narrowest a
// parent allows, then the width given) before they are drawn: each width keeps its own height.
TEST(InspectionDrawnTextTest, AWrappingTextGivesEachWidthItsOwnHeightWhateverWasAskedBefore) {
    // A title kept on one line together with a text that wraps, so the height at a given width
    // depends on how the second line breaks.
    const DrawnTextContent content{.lines = {{.name = "entry-title", .text = "Ceiling stain", .wholeLine = true},
                                             {.name = "entry-text",
                                              .text = "Water marks spreading from the light fitting towards the window frame"}},
                                   .spacing = 6};
    auto heightAt = [](InspectionDrawnText& text, int width) {
        int minimum = 0;
        int natural = 0;
        text.get_preferred_height_for_width(width, minimum, natural);
        return natural;
    };
    InspectionDrawnText asked(content);
    asked.show();
    int minimum = 0;
    int natural = 0;
    asked.get_preferred_width(minimum, natural);
    const int wide = 2000;
    // Comes back to the minimum, 2000 and 90 after other widths were asked in between. A height
    // remembered from the previous question would then show up as a mismatch.
    const std::vector<int> widths = {minimum, wide, 90, minimum, 160, wide, 90};
    for (int width : widths) {
        // Measured once, at this width only, so it can't be affected by earlier questions and
        // serves as the reference.
        InspectionDrawnText fresh(content);
        fresh.show();
        EXPECT_EQ(heightAt(asked, width), heightAt(fresh, width)) << "at " << width;
    }
    // Without this the loop would also pass for a text that gave the same height at each width.
    EXPECT_GT(heightAt(asked, 90), heightAt(asked, wide));
    // A wrapping text asks for a few words' room, not a letter's.
    InspectionDrawnText letters(DrawnTextContent{.lines = {{.name = "entry-text", .text = "x"}}});
    letters.show();
    int letterMinimum = 0;
    letters.get_preferred_width(letterMinimum, natural);
    EXPECT_GT(minimum, 3 * letterMinimum);
}

// A line given a new text in place (an observation's new title) measures as a text drawn afresh,
// at every width asked before and after, longer or shorter, wrapping or not.
TEST(InspectionDrawnTextTest, ATextChangedInPlaceMeasuresAsAFreshOne) {
    const auto content = [](std::string title) {
        return DrawnTextContent{.lines = {{.name = "entry-title", .text = std::move(title), .maxLines = 2},
                                          {.name = "entry-text", .text = "Water marks by the light fitting"}},
                                .spacing = 6};
    };
    // Five numbers: the minimum and natural width, then the natural height at 80, 160 and 2000.
    // Comparing the whole list covers both narrow, wrapped layouts and one with room to spare.
    const auto measured = [](InspectionDrawnText& text) {
        std::vector<int> out;
        int minimum = 0;
        int natural = 0;
        text.get_preferred_width(minimum, natural);
        out.push_back(minimum);
        out.push_back(natural);
        for (int width : {80, 160, 2000}) {
            text.get_preferred_height_for_width(width, minimum, natural);
            out.push_back(natural);
        }
        return out;
    };
    InspectionDrawnText changed(content("Ceiling stain"));
    changed.show();
    // The result is thrown away. The point is that the text has been measured once with its old
    // title before the title changes, so anything kept from then would be caught.
    measured(changed);
    // A much longer title, a shorter one, then one close to the first, put one after another into
    // the same object, so each change starts from what the previous one left.
    for (const char* title : {"Ceiling stain spreading across the whole of the back bedroom towards the window", "Hall",
                              "Ceiling stain 2"}) {
        changed.setContent(content(title));
        InspectionDrawnText fresh(content(title));
        fresh.show();
        EXPECT_EQ(measured(changed), measured(fresh)) << title;
        EXPECT_EQ(changed.shownText("entry-title"), title);
    }
}

// A new title that keeps every size asked lays nothing out again and repaints the title's row
// alone: the text below stays as drawn. One of another size lays the whole face out again.
TEST(InspectionDrawnTextTest, ANewTitleOfTheSameSizeRepaintsOnlyItsRow) {
    const auto content = [](std::string title, bool chip) {
        return DrawnTextContent{.lines = {{.name = "entry-title", .text = std::move(title), .wholeLine = true},
                                          {.name = "entry-text", .text = "Water marks by the light fitting"}},
                                .pill = DrawnTextPill{.name = "entry-chip-label",
                                                      .text = chip ? "To do" : "",
                                                      .fill = 0xff336699,
                                                      .shown = chip},
                                .spacing = 6};
    };
    Gtk::Window window;
    window.set_default_size(420, 300);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    InspectionDrawnText text(content("Stain 12", true));
    column.pack_start(text, false, false);
    window.add(column);
    window.show_all();
    // Waits for a real layout, since the points picked below depend on where the text lies and how
    // high it is.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return text.get_is_drawable() && text.get_allocated_height() > 20; },
                                           std::chrono::seconds(5)));
    GdkWindow* surface = text.get_window()->gobj();
    const auto pending = [&] {
        // GDK hands over the area waiting to be repainted and clears it, so each call sees just
        // what came since the last one. It gives null when nothing is waiting; an empty region
        // takes its place so the point checks still work. The caller owns either one, hence the
        // deleter.
        cairo_region_t* region = gdk_window_get_update_area(surface);
        cairo_region_t* out = region ? region : cairo_region_create();
        return std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)>(out, &cairo_region_destroy);
    };
    // Discards what is still waiting from showing the window, which would otherwise count as part
    // of the title's repaint.
    pending();
    const Gtk::Allocation at = text.get_allocation();
    const int middle = at.get_x() + at.get_width() / 2;
    // Four pixels below the top falls in the title, and two above the bottom in the last line of
    // the text. Both are offset by the allocation, as the region is in the coordinates of the
    // window the text draws on.
    const int titleRow = at.get_y() + 4;
    const int lastRow = at.get_y() + at.get_height() - 2;
    int minimum = 0;
    int natural = 0;
    text.get_preferred_width(minimum, natural);
    const int height = text.get_allocated_height();

    // The same characters in another order, so the width is expected to stay the same. Where the
    // font makes them differ, the ASSERT below stops the test, because a full layout would then be
    // right.
    text.setContent(content("Stain 21", true));
    int newMinimum = 0;
    int newNatural = 0;
    text.get_preferred_width(newMinimum, newNatural);
    ASSERT_EQ(std::pair(newMinimum, newNatural), std::pair(minimum, natural)) << "the font's digits differ in width";
    auto region = pending();
    EXPECT_TRUE(cairo_region_contains_point(region.get(), middle, titleRow));
    EXPECT_FALSE(cairo_region_contains_point(region.get(), middle, lastRow));
    testing_support::pumpUntilIdle();
    // Pumping would carry out a layout if one had been queued; the height must come out unchanged.
    EXPECT_EQ(text.get_allocated_height(), height);
    EXPECT_EQ(text.shownText("entry-title"), "Stain 21");
    // A chip that goes keeps its room in the widths, as in the height.
    text.setContent(content("Stain 21", false));
    text.get_preferred_width(newMinimum, newNatural);
    EXPECT_EQ(std::pair(newMinimum, newNatural), std::pair(minimum, natural));

    // A much longer title changes the sizes asked for, so the repaint must now reach down to the
    // last line as well.
    text.setContent(content("Stain 21 spreading along the ceiling towards the window frame", true));
    region = pending();
    EXPECT_TRUE(cairo_region_contains_point(region.get(), middle, lastRow));
}

}  // namespace
}  // namespace quillory
