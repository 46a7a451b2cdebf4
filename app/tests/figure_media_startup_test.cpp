// The start-up's container resolves every document figure through the
// assessment pages and photos, with the signed-in client.

#include "app/main.h"
#include "app/screens/assessments/document/assessment_figure_media.h"
#include "app/core/routing/auth_router.h"
#include "app/tests/app_host_fixture.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/remote_ui/remote_ui_figure_media.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Checks the figure media resolver at two depths, both times by reading the same provider from a
// container. The first test builds a container by itself and compares the installed function by
// address, with no sign-in or request. The second runs the whole start-up against a fake identity
// service and backend, signs in, resolves one page reference and then inspects the request the
// backend logged. Its order matters: fakes and routes, start-up, sign-in, then the resolver.
TEST(FigureMediaStartup, TheContainerInstallsTheAssessmentResolver) {
    auto container = quillory::createProviderContainer();
    {
        engine::ListenerScope scope(*container);
        const auto resolver = scope.ref().read(vondi::remoteUiFigureMediaResolverProvider);
        ASSERT_TRUE(resolver);
        using Resolve = engine::Future<std::optional<vondi::RemoteUiFigureMedia>> (*)(engine::Ref&, std::string);
        // The target comes back null unless the stored callable has exactly this function pointer
        // type, so wrapping the resolver in a lambda fails here even if it behaves the same.
        const Resolve* target = resolver.target<Resolve>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(*target, &quillory::resolveAssessmentFigureMedia);
    }
    container->dispose();
}

class FigureMediaSignedIn : public quillory::testing_app::AppHostFixture {
protected:
    testing_support::FakeIdentity idp;
    testing_support::FakeBackend backend;

    void SetUp() override {
        AppHostFixture::SetUp();
        pointAtFakes(backend.baseUrl(), idp);
        idp.addUser({.email = "ann@example.test", .password = "Correct-horse-1"});
        // Echoes the queried email, so the record matches whichever address signed in; a request
        // without one gets an empty email.
        backend.on("GET", "/go-api/users/by-email", [](const testing_support::LoggedRequest& request) {
            return testing_support::Reply::json(
                200, vondi::Json::object({{"id", "u1"}, {"email", request.queryValue("email").value_or("")}}));
        });
        backend.on("POST", "/go-api/account/activities", testing_support::Reply::json(201, vondi::Json::object()));
        backend.on("POST", "/go-api/logs/frontend", testing_support::Reply::json(200, vondi::Json::object()));
        backend.on("GET", "/go-api/assessment-pages/p1",
                   testing_support::Reply::text(
                       200, R"({"id":"p1","kind":"PDF_PAGE","pageImage":{"id":"s1","key":"pages/p1.png"}})",
                       "application/json"));
    }
};

TEST_F(FigureMediaSignedIn, APageReferenceIsReadWithTheSignedInClient) {
    runStartupInHost();
    // The sign-in listener is set up by the first frame's work.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        // Matches by prefix, so text after "successfully" is allowed, and a record without a
        // message counts as empty.
        for (const vondi::Json& record : logs->bufferedRecords()) {
            if (record.value("message", "").rfind("Application initialized successfully", 0) == 0) return true;
        }
        return false;
    }));
    submitSignIn("ann@example.test", "Correct-horse-1");
    // The resolver must come from the container the running app signed in with, not a new one.
    engine::ProviderContainer& container = engine::requireGlobalProviderContainer();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container.read(quillory::authRouterProvider)->location() == "/dashboard"; }));

    engine::ListenerScope scope(container);
    engine::Ref ref = scope.ref();
    const auto resolver = ref.read(vondi::remoteUiFigureMediaResolverProvider);
    // The reference "assessment-page:p1" becomes a GET of /go-api/assessment-pages/p1, and the
    // reply's pageImage key becomes the image key.
    const auto media = testing_support::runUntilComplete(resolver(ref, "assessment-page:p1"));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->image.key, "pages/p1.png");
    const auto requests = backend.requestsTo("GET", "/go-api/assessment-pages/p1");
    // Exactly one read is expected; stopping here otherwise also protects the index below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].header("Authorization").value_or("").starts_with("Bearer "));
}

}  // namespace
