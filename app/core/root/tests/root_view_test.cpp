/*
 * Drives the root view through its start, sign-in, network, lifecycle, theme and toast paths and
 * judges it from outside: by buffered log lines, requests to the backend, drain counts, the
 * router's location and named widgets. Tests that need a restored user sign in on one identity and
 * start with a second one over the same store. Those that set the lifecycle leave it at detached,
 * since the fixture's TearDown does not reset it.
 */
#include "app/core/root/error_view.h"
#include "app/core/root/tests/root_fixture.h"

#include "engine/ui/error_surface.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/label.h>

#include <algorithm>

namespace quillory::root_testing {
namespace {

using engine::ui::AppLifecycleState;

vondi::session_testing::ScriptedAccount ann() { return vondi::session_testing::ScriptedAccount{}; }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(RootViewTest, FirstFrameStartsTheSessionAndRestoresTheStoredSignIn) {
    identity->signIn(ann());  // a stored session from an earlier run
    // A new client over the old store has to find the session itself, as after a restart; it must
    // be installed again because SetUp handed out the first one.
    identity = std::make_shared<vondi::session_testing::ScriptedIdentity>(identity->store);
    vondi::IdentityClient::setInstance(identity);
    start();
    EXPECT_EQ(record("Application initializing"), nullptr) << "the work waits for the first frame";
    runFirstFrame();
    const Json* initializing = record("Application initializing");
    ASSERT_NE(initializing, nullptr);
    EXPECT_EQ((*initializing)["widget"].get<std::string>(), "QuilloryApp");
    EXPECT_EQ((*initializing)["prop_platform"].get<std::string>(), "native");
    const auto all = messages();
    const auto first = std::find(all.begin(), all.end(), "Application initializing");
    const auto done = std::find(all.begin(), all.end(), "Application initialized successfully");
    ASSERT_NE(done, all.end());
    EXPECT_LT(first, done);
    // The restored user drains both queues.
    EXPECT_GE(drains->recordings, 1);
    // A lower bound, since a state that carries a user drains again each time it is published.
    EXPECT_GE(drains->captures, 1);
    // Passes with no post at all; a post that is there must lack the "logged in through" wording
    // that recordLogin() sends.
    for (const auto& post : backend.requestsTo("POST", "/go-api/account/activities")) {
        EXPECT_EQ(Json::parse(post.body).value("description", "").find("logged in through"), std::string::npos)
            << "a restored session is no new sign-in";
    }
}

TEST_F(RootViewTest, SignedOutStartDrainsNothing) {
    start();
    runFirstFrame();
    EXPECT_EQ(drains->recordings, 0);
    EXPECT_EQ(drains->captures, 0);
    // A loss and return is what makes the watcher ask for a drain; drainUploadQueues() then turns
    // back because no user is present.
    connectivity->controller.add({"none"});
    connectivity->controller.add({"wifi"});
    settle();
    EXPECT_EQ(drains->recordings, 0) << "nobody to drain for";
}

TEST_F(RootViewTest, EachSignInRecordsALoginActivity) {
    start();
    runFirstFrame();
    // Signing in after the first frame finds the tracking callback already set, so it is recorded,
    // unlike a restored session.
    identity->signIn(ann());
    settle();
    const auto posts = backend.requestsTo("POST", "/go-api/account/activities");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].header("Authorization").value_or("").rfind("Bearer ", 0), 0u);
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body["action"].get<std::string>(), "USER_LOGGED_IN");
    EXPECT_FALSE(body.value("description", "").empty());
    EXPECT_TRUE(contains(messages("info"), "Login activity saved through Go API"));
    EXPECT_GE(drains->recordings, 1);
}

TEST_F(RootViewTest, AFailedLoginActivityIsOnlyLogged) {
    activityStatus = 500;
    start();
    runFirstFrame();
    identity->signIn(ann());
    settle();
    const auto failures = messagesStartingWith("Failed to save login activity through Go API: ");
    ASSERT_EQ(failures.size(), 1u);
    auto* layer = engine::ui::ToastLayer::of(*testing_support::findByName(*app, "page"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->visibleCount(), 0u) << "the user hears nothing of it";
}

TEST_F(RootViewTest, TheNetworkReturningFromNoneDrainsOnce) {
    identity->signIn(ann());
    identity = std::make_shared<vondi::session_testing::ScriptedIdentity>(identity->store);
    vondi::IdentityClient::setInstance(identity);
    start();
    runFirstFrame();
    // The drains of the restored sign-in must be over before the baseline is copied, or a later
    // request could join one of them and go uncounted.
    settleDrains();
    const DrainCounts before = *drains;
    // Of these three changes the last alone goes from none to a connection; the first wifi has no
    // loss before it.
    for (ConnectionKinds kinds : {ConnectionKinds{"wifi"}, ConnectionKinds{"none"}, ConnectionKinds{"wifi"}}) {
        connectivity->controller.add(kinds);
    }
    settleDrains();
    EXPECT_EQ(drains->recordings - before.recordings, 1);
    EXPECT_EQ(drains->captures - before.captures, 1);
    EXPECT_TRUE(contains(messages("info"), "[Reconnect] Network is back ([wifi]); draining upload queues"));
    connectivity->controller.add({"ethernet"});
    settle();
    EXPECT_EQ(drains->recordings - before.recordings, 1) << "one kind of connection to another does not drain";
}

TEST_F(RootViewTest, LifecycleLinesCarryTheTimeSinceTheLastHide) {
    start();
    runFirstFrame();
    auto& lifecycle = engine::ui::appLifecycle();
    // No hide has happened yet, so this change carries no time and its detail line says -1ms.
    lifecycle.set(AppLifecycleState::resumed);
    lifecycle.set(AppLifecycleState::hidden);
    // The hide is the reference for both later lines: 1500 ms at inactive, then 1500 + 500 = 2000
    // ms at resumed.
    clock->advance(std::chrono::milliseconds(1500));
    lifecycle.set(AppLifecycleState::inactive);
    clock->advance(std::chrono::milliseconds(500));
    lifecycle.set(AppLifecycleState::resumed);
    testing_support::pumpUntilIdle();
    const auto lines = messagesStartingWith("[Lifecycle] ");
    std::vector<std::string> changes;
    for (const auto& line : lines) {
        // A resume logs two lines, "resumed at ..." for the change and "resumed: ..." with the
        // details; the colon keeps the second kind out, which leaves four changes.
        if (line.rfind("[Lifecycle] resumed:", 0) != 0) changes.push_back(line);
    }
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].find("backgrounded"), std::string::npos) << changes[0];
    EXPECT_EQ(changes[1].find("backgrounded"), std::string::npos) << changes[1];
    EXPECT_EQ(changes[1].rfind("[Lifecycle] hidden at ", 0), 0u);
    EXPECT_NE(changes[2].find(" (backgrounded 1500ms)"), std::string::npos) << changes[2];
    EXPECT_NE(changes[3].find(" (backgrounded 2000ms)"), std::string::npos) << changes[3];
    const auto resumes = messagesStartingWith("[Lifecycle] resumed: ");
    ASSERT_EQ(resumes.size(), 2u);
    EXPECT_EQ(resumes[0],
              "[Lifecycle] resumed: route=\"/dashboard\" auth(hasValue=true,loading=false,error=false) "
              "theme(hasValue=true,loading=false) prefs(hasValue=true,loading=false) backgrounded=-1ms");
    EXPECT_NE(resumes[1].find(" backgrounded=2000ms"), std::string::npos) << resumes[1];
    lifecycle.set(AppLifecycleState::detached);
}

TEST_F(RootViewTest, ResumingDuringARecordingBringsTheRecorderBack) {
    struct Case {
        std::string location;
        VoiceRecordingStatus status;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"/dashboard", VoiceRecordingStatus::paused, "/voice-recording"},
        {"/reports", VoiceRecordingStatus::recording, "/voice-recording"},
        {"/voice-recording", VoiceRecordingStatus::paused, "/voice-recording"},
        {"/dashboard", VoiceRecordingStatus::idle, "/dashboard"},
        {"/dashboard", VoiceRecordingStatus::saved, "/dashboard"},
    };
    start();
    runFirstFrame();
    auto& lifecycle = engine::ui::appLifecycle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        router->go(c.location);
        voice()->setStatus(c.status);
        // Hiding first makes the next line a real change to resumed in each round, as the same
        // view serves all the cases.
        lifecycle.set(AppLifecycleState::hidden);
        lifecycle.set(AppLifecycleState::resumed);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(router->location(), c.after);
    }
    lifecycle.set(AppLifecycleState::detached);
}

// Making the recorder opens the encoder's plug-in library on the main thread: a
// window focused before its first frame must not make it then.
TEST_F(RootViewTest, AResumeBeforeTheFirstFrameMakesTheRecorderOnlyAfterIt) {
    start();
    auto& lifecycle = engine::ui::appLifecycle();
    lifecycle.set(AppLifecycleState::resumed);
    testing_support::pumpUntilIdle();
    const auto resumes = messagesStartingWith("[Lifecycle] resumed: ");
    ASSERT_EQ(resumes.size(), 1u);
    // Without a value in auth, resume() returns before it notes the waiting check, and a count of
    // 0 would prove nothing.
    ASSERT_NE(resumes[0].find("auth(hasValue=true"), std::string::npos) << resumes[0];
    EXPECT_EQ(drains->voicesMade, 0) << "the recorder was made before the first frame";
    runFirstFrame();
    // Nobody is signed in, so no drain runs and the one recorder made here comes from the waiting
    // check.
    EXPECT_EQ(drains->voicesMade, 1) << "the resume's recording check did not run after the first frame";
    lifecycle.set(AppLifecycleState::detached);
}

// A recording under way when a resume comes before the tree's first frame (a tree
// restarted mid-recording) still brings the recorder back once the frame is drawn.
TEST_F(RootViewTest, AResumeBeforeTheFirstFrameStillBringsARecordingBack) {
    start();
    voice()->setStatus(VoiceRecordingStatus::recording);
    auto& lifecycle = engine::ui::appLifecycle();
    lifecycle.set(AppLifecycleState::resumed);
    testing_support::pumpUntilIdle();
    // The route must not move yet: resume() has noted the check and left it for the first-frame
    // work.
    EXPECT_EQ(router->location(), "/dashboard");
    runFirstFrame();
    EXPECT_EQ(router->location(), "/voice-recording");
    lifecycle.set(AppLifecycleState::detached);
}

TEST_F(RootViewTest, AFourthToastDismissesTheOldestAndToastsStandTopRight) {
    start();
    runFirstFrame();
    auto* layer = engine::ui::ToastLayer::of(*testing_support::findByName(*app, "page"));
    ASSERT_NE(layer, nullptr);
    // The limit is three, so the fourth pushes out "one". The queued count of 0 below tells this
    // apart from holding the new toast back.
    for (const char* text : {"one", "two", "three", "four"}) layer->show({.text = text});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer->visibleCount(), 3u);
    EXPECT_EQ(layer->queuedCount(), 0u);
    std::vector<std::string> shown;
    for (auto* widget : testing_support::findAllByName(*layer, "toast-text")) {
        shown.push_back(static_cast<Gtk::Label*>(widget)->get_text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"two", "three", "four"}));
    auto* stack = testing_support::findByName(*layer, "toasts");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->get_halign(), Gtk::ALIGN_END);
    EXPECT_EQ(stack->get_valign(), Gtk::ALIGN_START);
    int width = 0;
    // The width alone matters. The height goes into a temporary int that lives until the end of
    // the statement, long enough for the call to write to it.
    testing_support::findByName(*layer, "toast")->get_size_request(width, *std::make_unique<int>());
    EXPECT_EQ(width, kToastWidth);
    EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findByName(*layer, "toast-text"))->get_lines(),
              kToastMaxLines);
}

TEST_F(RootViewTest, ThePreferencesChooseCardMarginAndFontScale) {
    struct Case {
        std::optional<Json> stored;  // none: nothing stored, the defaults
        double margin;
        double fontScale;
    };
    // The font scale is the stored size over 16: 20 gives 1.25 and 12 gives 0.75. Nothing stored
    // gives scale 1.0 and the normal margin of 8.
    const std::vector<Case> cases = {
        {std::nullopt, 8.0, 1.0},
        {Json::object({{"compactMode", true}, {"fontSize", 20.0}}), 4.0, 20.0 / 16.0},
        {Json::object({{"compactMode", false}, {"fontSize", 12.0}}), 8.0, 12.0 / 16.0},
    };
    for (const Case& c : cases) {
        // Googletest has already run SetUp before the first round, so a round ends the earlier
        // set-up before it makes its own. The new preferences go in between because SetUp installs
        // whatever the member holds. Googletest's own TearDown closes the last round.
        TearDown();
        preferences = vondi::Preferences::inMemory();
        if (c.stored) testing_support::runUntilComplete(preferences->setString("ui_preferences", c.stored->dump()));
        SetUp();
        start();
        // No first frame is needed: the theme is applied at mount.
        const auto& theme = vondi::appThemeOf(*testing_support::findByName(*app, "page"));
        EXPECT_EQ(theme.card.margin, vondi::EdgeInsets::all(c.margin));
        EXPECT_DOUBLE_EQ(theme.fontSizeFactor, c.fontScale);
    }
}

TEST_F(RootViewTest, APageThatFailsToBuildShowsTheErrorView) {
    installErrorView();
    start("/boom");
    auto* view = testing_support::findByName(*app, "error_view");
    ASSERT_NE(view, nullptr);
    auto* message = static_cast<Gtk::Label*>(testing_support::findByName(*view, "error_view_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message->get_text()).find("the records table is missing"), std::string::npos);
    EXPECT_NE(testing_support::findByName(*view, "error_view_icon"), nullptr);
    // Leaving the failing route must bring a page back, which shows that the error did not take
    // down the view around it.
    router->go("/dashboard");
    testing_support::pumpUntilIdle();
    EXPECT_NE(testing_support::findByName(*app, "page"), nullptr) << "the application goes on";
    // The builder lives outside the fixture, so the test takes it away again for the tests that
    // follow.
    engine::ui::setErrorViewBuilder(nullptr);
}

}  // namespace
}  // namespace quillory::root_testing
