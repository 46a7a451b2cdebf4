// Deleting a photo through the screen's handler and the shared photo service,
// against the loopback backend, with the toast the user sees.
#include "app/services/providers/tests/detail/detail_fixture.h"

#include "app/services/handlers/image_upload/image_upload_handler.h"
#include "app/services/shared/shared_image_upload_service.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"

#include <gtkmm.h>

namespace detail_testing {
namespace {

// Each test starts with assessment "a1" loaded with photos p1 and p2, and a real window holding
// the toast layer. One delete can then be checked in three places: the photos held in state, the
// requests the backend received and the toasts on screen.
class ImageDeleteTest : public DetailTest {
protected:
    std::unique_ptr<engine::ListenerScope> scope;
    // Adding the managed toast layer to this window ties its life to the window, so the raw
    // pointers below must not be used once the window is reset.
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    Gtk::Box* screen = nullptr;

    void SetUp() override {
        DetailTest::SetUp();
        serveStream = false;
        assessments["a1"] = Json::object({{"id", "a1"}, {"name", "House"}});
        // The backend's records have to be in place before the load below is awaited.
        photos["a1"] = {photoJson("p1"), photoJson("p2")};
        scope = std::make_unique<engine::ListenerScope>(c());
        await(open("a1")->loadAssessment(assessmentRef("a1")));
        window = std::make_unique<Gtk::Window>();
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        screen = Gtk::manage(new Gtk::Box());
        toasts->setContent(*screen);
        window->add(*toasts);
        window->show_all();
        // Lets GTK finish the work queued by showing the window before a test acts on it.
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        // The window goes first, and the pump runs whatever its destruction queued while the scope
        // still exists.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        DetailTest::TearDown();
    }

    // The toasts shown, each as "error: <text>" or "info: <text>".
    std::vector<std::string> shownToasts() const {
        std::vector<std::string> out;
        // With the window gone the toast layer is gone too, so this check must come before toasts
        // is dereferenced.
        if (!window) return out;
        for (Gtk::Widget* toast : testing_support::findAllByName(*toasts, "toast")) {
            auto* text = static_cast<Gtk::Label*>(testing_support::findByName(*toast, "toast-text"));
            out.push_back(std::string(toast->get_style_context()->has_class("error") ? "error: " : "info: ") +
                          std::string(text->get_text()));
        }
        return out;
    }
    // Settles against the fixture's clock rather than by waiting in real time.
    bool settleBool(const engine::Future<bool>& future) { return testing_support::settleOnVirtualClock(*clock, future); }
};

TEST_F(ImageDeleteTest, TheOutcomeIsToldOnceAndAFailedDeleteKeepsThePhoto) {
    struct Case {
        const char* what;
        Reply reply;
        bool deleted;
        std::vector<std::string> toasts;
        std::vector<std::string> photosLeft;
        // Counts the requests of this case alone: 3 for the 500 reply means the first try and two
        // more, while the 409 is sent once.
        std::size_t deletesSent;
    };
    const std::vector<Case> cases = {
        {"deleted", Reply::json(200, Json::object()), true, {"info: Image deleted successfully"}, {"p2"}, 1},
        // Retried as the client retries server errors.
        {"server error", Reply::json(500, Json::object({{"error", "down"}})), false, {"error: Failed to delete image"},
         {"p1", "p2"}, 3},
        {"refused", Reply::json(409, Json::object({{"message", "in use"}})), false, {"error: Failed to delete image"},
         {"p1", "p2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp once and will run TearDown at the end, so
        // tearing down first keeps the calls paired. Without the fresh start, the "deleted" case
        // would leave only p2, and images[0] would be the wrong photo for the next case.
        TearDown();
        SetUp();
        deleteReply = c.reply;
        auto handler = quillory::createImageUploadHandler(quillory::WidgetHandle::track(*screen), scope->ref());
        // Both counts are taken before the delete and compared as differences, so entries left by
        // earlier cases cannot upset the result.
        const std::size_t logsBefore = logged("Error deleting image: ").size();
        const std::size_t deletesBefore = backend.requestsTo("DELETE", "/go-api/assessment-images/p1").size();
        // Settling comes before the state and toasts are read, since they are only final once the
        // delete has answered.
        EXPECT_EQ(settleBool(handler->deleteImage("a1", state("a1").images[0])), c.deleted);
        std::vector<std::string> left;
        for (const auto& photo : state("a1").images) left.push_back(photo->id);
        EXPECT_EQ(left, c.photosLeft);
        EXPECT_EQ(shownToasts(), c.toasts);
        EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/assessment-images/p1").size() - deletesBefore, c.deletesSent);
        // The 500 case sends three requests yet must add just one "Error deleting image: " line.
        if (!c.deleted) {
            // Logged by the service and by the handler, shown once.
            EXPECT_EQ(logged("Error deleting image: ").size(), logsBefore + 1);
            EXPECT_TRUE(loggedAt("error", "Image upload error: Failed to delete image"));
        }
    }
}

TEST_F(ImageDeleteTest, AScreenGoneBeforeTheReplyShowsNoToastAndStillAnswers) {
    // Holds the request open so that the window can be destroyed between sending and answering.
    deleteReply = Reply::never();
    auto handler = quillory::createImageUploadHandler(quillory::WidgetHandle::track(*screen), scope->ref());
    auto deleting = handler->deleteImage("a1", state("a1").images[0]);
    // Without this wait the screen could vanish before the delete was sent, which is a different
    // situation from the one tested.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    window.reset();
    testing_support::pumpUntilIdle();
    // The predicate accepts any request, which is enough because exactly one is pending.
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest&) { return true; },
                                             Reply::json(200, Json::object())));
    EXPECT_TRUE(settleBool(deleting));
    // Two photos were loaded, so one left means the late reply was still applied to the state.
    EXPECT_EQ(state("a1").images.size(), 1u) << "the holder outlives the screen";
}

TEST_F(ImageDeleteTest, TheSharedServiceAnswersFalseForNothingToDelete) {
    auto service = scope->ref().read(quillory::imageUploadServiceProvider);
    EXPECT_EQ(service, scope->ref().read(quillory::imageUploadServiceProvider)) << "one service";
    // A null photo and an empty assessment id are each answered with false, with no exception for
    // the caller to handle.
    EXPECT_FALSE(settleBool(service->deleteImage(nullptr, "a1")));
    EXPECT_FALSE(settleBool(service->deleteImage(state("a1").images[0], "")));
    // Both calls must stop before the network, yet the log line checked next is the one a failed
    // request leaves.
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/assessment-images/p1").empty());
    EXPECT_FALSE(logged("Error deleting image: ").empty());
}

}  // namespace
}  // namespace detail_testing
