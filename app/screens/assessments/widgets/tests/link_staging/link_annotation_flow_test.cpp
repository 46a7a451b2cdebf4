// Opening the link dialog from a view: the tree load, the staging, the toast,
// the reload and onLinked.
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace quillory;
using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::pumpUntilIdle;
using testing_support::Reply;
using vondi::Json;

namespace {

// Plays link attempts for mark 0xA through showLinkAnnotationDialog in a real window, with a
// backend whose answers the tests choose. The tree and change routes read treeReply and postReply
// when a request arrives, so a test steers them by assigning those fields before the request goes
// out. A test finds a row by widget name, taps it, settles the returned future and then compares
// toasts, logged errors, tree loads, posts and onLinked runs. The window and toast layer live as
// long as the test, so toasts from earlier steps are renamed before new ones are read.
class LinkFlow : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("GET", "/go-api/assessments/:a/line-items-tree", [this](const LoggedRequest&) {
            // Counted when the request arrives, so a load answered with 403 counts as well.
            ++treeLoads;
            return treeReply;
        });
        backend.on("GET", "/go-api/assessments/:a/measurement-overlays/:o/state",
                   Reply::json(200, Json{{"id", "0xA"}, {"revision", "r1"}, {"pageId", "pg1"}, {"pageNumber", 1}}));
        backend.on("POST", "/go-api/assessments/:a/measurement-changes",
                   [this](const LoggedRequest&) { return postReply; });
        host = std::make_unique<link_dialog_testing::DialogHost>(true);
        window = host->window.get();
        toasts = host->toasts;
        view = host->view;
    }
    void TearDown() override {
        // The window goes first, then the scope whose ref the dialog was given. The pump lets
        // leftover callbacks run while the base fixture still stands. The raw pointers taken from
        // host in SetUp must not be used after this.
        host.reset();
        scope.reset();
        pumpUntilIdle();
        TakeoffStateTest::TearDown();
    }
    // Reads the toasts by widget name, so one renamed to "old-toast" drops out of the result. The
    // cast relies on "toast-text" being given to labels.
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*toasts, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }

    // The dialog for mark 0xA, once its row "w" is listed; onLinked counts its runs.
    engine::Future<void> openOnRowW(int& linkedRuns) {
        auto done = showLinkAnnotationDialog("0xA", "a1", *view, [&linkedRuns]() -> engine::Future<void> {
            ++linkedRuns;
            co_return;
        }, scope->ref());
        // The wait's result is dropped here because ASSERT macros need a function returning void;
        // callers assert that the row exists before tapping it. linkedRuns is held by reference,
        // so it has to outlive the returned future.
        testing_support::pumpUntil([&] { return findByName(*window, "link_annotation_row_w") != nullptr; });
        return done;
    }

    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<link_dialog_testing::DialogHost> host;
    Gtk::Window* window = nullptr;
    engine::ui::ToastLayer* toasts = nullptr;
    Gtk::Label* view = nullptr;
    Reply treeReply = Reply::json(
        200, Json{{"allItems", Json::array({Json{{"id", "w"}, {"name", "Walls"}}, Json{{"id", "f"}, {"name", "Floor"}}})}});
    Reply postReply = Reply::json(200, Json::object());
    int treeLoads = 0;
};

// The cases share one window and run in order. The table copies the default treeReply before the
// loop starts overwriting that field, so the 403 of one case cannot leak into another.
TEST_F(LinkFlow, AChoiceIsStagedConfirmedAndReloaded) {
    struct Case {
        const char* name;
        Reply tree;
        Reply post;
        std::string tapped;  // empty: no dialog expected
        std::string toastPrefix;
        int treeLoads;
        int linkedRuns;
        int posts;
    } cases[] = {
        {"staged", treeReply, Reply::json(200, Json::object()), "link_annotation_row_w",
         "Staged for review: this measurement will back that line item", 2, 1, 1},
        {"staging fails", treeReply, Reply::json(500, Json{{"error", "boom"}}), "link_annotation_row_f",
         "Staging the link change failed: ", 1, 0, 1},
        {"cancelled", treeReply, Reply::json(200, Json::object()), "link_annotation_cancel", "", 1, 0, 0},
        {"tree fails", Reply::json(403, Json{{"error", "no access"}}), Reply::json(200, Json::object()), "",
         "Failed to load line items: ", 1, 0, 0},
    };
    for (auto& c : cases) {
        // The scope is tied to the container, so it is dropped before start() and built again from
        // *container afterwards.
        scope.reset();
        start();
        scope = std::make_unique<engine::ListenerScope>(*container);
        treeReply = c.tree;
        postReply = c.post;
        treeLoads = 0;
        // The request list and the log are read from these marks on, so traffic and errors from
        // earlier cases are not counted again.
        const std::size_t seen = backend.requests().size();
        const std::size_t errorsBefore = logged("error").size();
        // Toasts of the previous case may still be showing; under a new name toastTexts passes
        // them over.
        for (auto* w : testing_support::findAllByName(*toasts, "toast-text")) w->set_name("old-toast");
        int linkedRuns = 0;
        auto done = showLinkAnnotationDialog("0xA", "a1", *view, [&]() -> engine::Future<void> {
            ++linkedRuns;
            co_return;
        }, scope->ref());
        if (!c.tapped.empty()) {
            ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*window, c.tapped) != nullptr; })) << c.name;
            testing_support::tap(*findByName(*window, c.tapped));
        }
        testing_support::settleOnVirtualClock(*clock, done);
        pumpUntilIdle();
        // Error toasts are also logged; the log outlasts a toast whose time ran out while retries waited.
        std::vector<std::string> texts = toastTexts();
        const auto errors = logged("error");
        // Adds an error toast that has already gone from the screen. A logged "User-visible error:
        // X" yields X, and X is added only if it is not in texts yet, so a toast that is both
        // visible and logged still counts once and the size check below holds.
        for (std::size_t i = errorsBefore; i < errors.size(); ++i) {
            const std::string& line = errors[i];
            const std::string head = "User-visible error: ";
            if (line.starts_with(head) && std::find(texts.begin(), texts.end(), line.substr(head.size())) == texts.end()) {
                texts.push_back(line.substr(head.size()));
            }
        }
        // A cancelled dialog must leave neither a toast nor a logged user-visible error.
        if (c.toastPrefix.empty()) {
            EXPECT_TRUE(texts.empty()) << c.name;
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.name;
            EXPECT_TRUE(texts[0].starts_with(c.toastPrefix)) << c.name << ": " << texts[0];
        }
        if (c.tapped.empty()) EXPECT_EQ(findByName(*window, "link_annotation_dialog"), nullptr) << c.name;
        EXPECT_EQ(linkedRuns, c.linkedRuns) << c.name;
        int posts = 0;
        // The comparison adds 1 for a POST and 0 for anything else. A failed staging expects 1, so
        // the 500 must not cause a second post.
        for (std::size_t i = seen; i < backend.requests().size(); ++i) posts += backend.requests()[i].method == "POST";
        EXPECT_EQ(posts, c.posts) << c.name;
        // The reload may arrive after the future has settled, so wait for the expected number
        // first; the equality then catches a load too many. The staged case expects 2: one to fill
        // the dialog and one after staging.
        EXPECT_TRUE(testing_support::pumpUntil([&] { return treeLoads >= c.treeLoads; })) << c.name;
        EXPECT_EQ(treeLoads, c.treeLoads) << c.name;
    }
}

}  // namespace

namespace {

// The view goes while the change is being posted: the change still reaches the
// backend, and no toast, reload or onLinked follows.
TEST_F(LinkFlow, AViewGoneDuringThePostGetsNothingMore) {
    // Leaves the POST open so that the view can go between the request and its answer.
    postReply = Reply::never();
    int linkedRuns = 0;
    auto done = openOnRowW(linkedRuns);
    ASSERT_TRUE(findByName(*window, "link_annotation_row_w"));
    testing_support::tap(*findByName(*window, "link_annotation_row_w"));
    // Hiding the view before the POST is in flight would test a different path.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    for (auto* w : testing_support::findAllByName(*toasts, "toast-text")) w->set_name("old-toast");
    const std::size_t errorsBefore = logged("error").size();
    // Hiding is what counts as the view going here; the label object itself still belongs to the
    // host.
    view->hide();
    // The answer is a success, so the missing toast and onLinked run can only come from the hidden
    // view.
    backend.releasePending(Reply::json(200, Json::object()));
    testing_support::settleOnVirtualClock(*clock, done);
    pumpUntilIdle();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(logged("error").size(), errorsBefore);
    EXPECT_EQ(linkedRuns, 0);
    // This one load is the one that filled the dialog.
    EXPECT_EQ(treeLoads, 1);
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes").size(), 1u);
}

// A change still refused as ambiguous after the chosen measurement is an error,
// never a staged confirmation.
TEST_F(LinkFlow, ARefusalAfterTheRetryIsShownAsAnError) {
    // The same 409 answers every POST, so the attempt made with a chosen measurement is refused
    // like the first.
    postReply = Reply::json(409, Json{{"code", "ambiguous_measurement"}, {"error", "Pick one measurement."},
                                      {"candidates", Json::array({Json{{"measurementId", "w1"}, {"value", 3}}})}});
    backend.on("GET", "/go-api/assessments/:a/objects/measurements",
               Reply::json(200, Json{{"objects", Json::array()}}));
    int linkedRuns = 0;
    auto done = openOnRowW(linkedRuns);
    ASSERT_TRUE(findByName(*window, "link_annotation_row_w"));
    for (auto* w : testing_support::findAllByName(*toasts, "toast-text")) w->set_name("old-toast");
    testing_support::tap(*findByName(*window, "link_annotation_row_w"));
    // The candidate w1 comes from the body of the 409; the measurements route answers with an
    // empty list.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*window, "measurement_candidate_w1") != nullptr; }));
    testing_support::tap(*findByName(*window, "measurement_candidate_w1"));
    testing_support::settleOnVirtualClock(*clock, done);
    pumpUntilIdle();
    // The whole text is compared: the backend's own message is shown, without the "Staging the
    // link change failed: " prefix.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Pick one measurement."});
    EXPECT_EQ(linkedRuns, 0);
    EXPECT_EQ(treeLoads, 1);
    // One post for the tapped row and one for the chosen candidate; the second refusal does not
    // lead to a third.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes").size(), 2u);
}

}  // namespace
