#include "app/screens/assessments/assessment_route_resolver.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/tender_assessment_detail_screen.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/widgets/page_frame.h"

#include <any>
#include <map>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentChatIntent;
using quillory::AssessmentRouteResolver;

class ResolverTest : public ViewsTest {
protected:
    std::shared_ptr<engine::Router> router;

    void open(const std::string& location, bool push = false, std::any extra = {}) {
        if (!router) {
            start();
            AssessmentRouteResolver::setTenderScreenBuilder(
                [](engine::Ref ref, vondi::AssessmentPtr record, bool snapshot, std::optional<AssessmentChatIntent> intent) {
                    return new quillory::TenderAssessmentDetailScreen(std::move(ref), std::move(record), snapshot,
                                                                      std::move(intent));
                });
            engine::RouterConfig config;
            config.initialLocation = "/dashboard";
            config.routes.push_back(engine::Route{
                .path = "/dashboard", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                    auto* label = Gtk::manage(new Gtk::Label("Dashboard"));
                    label->set_name("dashboard-page");
                    return label;
                }});
            config.routes.push_back(engine::Route{
                .path = "/assessments/:id", .builder = [](const engine::PageContext& c) -> Gtk::Widget* {
                    const bool* snapshot = c.state.extraAs<bool>();
                    return Gtk::manage(new AssessmentRouteResolver(
                        c.ref, c.state.param("id"), snapshot && *snapshot,
                        AssessmentChatIntent::fromQueryParameters(c.state.queryParameters)));
                }});
            router = std::make_shared<engine::Router>(std::move(config));
            auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
            view->set_vexpand(true);
            place(view);
        }
        if (push) {
            engine::unawaited(router->push(location, std::move(extra)));
        } else {
            router->go(location, std::move(extra));
        }
        settle();
    }
    void TearDown() override {
        router.reset();
        ViewsTest::TearDown();
    }

    Gtk::Widget* screenShown(const std::string& className) {
        auto* screen = find(className);
        return screen && screen->get_mapped() ? screen : nullptr;
    }
    // What the screen was given, in the frame's words.
    static std::optional<std::string> given(Gtk::Widget* screen, const std::string& name) {
        if (auto* frame = dynamic_cast<vondi::PageFrame*>(screen)) return frame->argument(name);
        if (auto* tender = dynamic_cast<quillory::TenderAssessmentDetailScreen*>(screen)) return told(*tender, name);
        auto* detail = dynamic_cast<quillory::AssessmentDetailScreen*>(screen);
        if (!detail) return std::nullopt;
        return told(*detail, name);
    }
    template <typename S>
    static std::optional<std::string> told(S& detail, const std::string& name) {
        const auto& intent = detail.chatIntent();
        if (name == "assessment") return detail.assessmentId();
        if (name == "isSnapshot") return vondi::frameFlag(detail.isSnapshot());
        if (name == "chat") return intent ? (intent->openChat ? "open" : "closed") : "none";
        if (name == "question" && intent && intent->questionId) return vondi::frameText(intent->questionId);
        return std::nullopt;
    }
    void waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            clock->advance(std::chrono::seconds(1));
            testing_support::pumpUntilIdle();
        }
        ASSERT_TRUE(done());
    }
};

TEST_F(ResolverTest, OpensTheScreenForTheKind) {
    struct Case {
        std::optional<std::string> category;
        std::string screen;
    };
    const std::vector<Case> cases{{"tender", "TenderAssessmentDetailScreen"},
                                  {"basic", "TenderAssessmentDetailScreen"},
                                  {"project_management", "AssessmentDetailScreen"},
                                  {"general", "AssessmentDetailScreen"},
                                  {std::nullopt, "AssessmentDetailScreen"}};
    std::map<std::string, std::optional<std::string>> categories;
    backend.on("GET", "/go-api/assessments/:id", [&](const LoggedRequest& r) {
        Json record = Json::object({{"id", r.params.at("id")}});
        if (auto category = categories[r.params.at("id")]) record["category"] = *category;
        return Reply::json(200, record);
    });
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "k" + std::to_string(n++);
        SCOPED_TRACE(c.category.value_or("<none>"));
        categories[id] = c.category;
        open("/assessments/" + id + "?chat=0&question=%20q2%20", false, true);
        waitFor([&] { return screenShown(c.screen) != nullptr; });
        auto* screen = screenShown(c.screen);
        EXPECT_EQ(given(screen, "assessment"), id);
        EXPECT_EQ(given(screen, "isSnapshot"), "true");
        EXPECT_EQ(given(screen, "chat"), "open");
        EXPECT_EQ(given(screen, "question"), "\"q2\"");
        // No frame of the resolver's around the screen: each page has its own way back.
        EXPECT_EQ(find("assessment-route-app-bar"), nullptr);
        EXPECT_EQ(screenShown("placeholder_page"), nullptr);
        // Both pages load their record again once on screen.
        const std::size_t gets = 2u;
        pumpUntil([&] { return backend.requestsTo("GET", "/go-api/assessments/" + id).size() >= gets; });
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/" + id).size(), gets);
    }
}

TEST_F(ResolverTest, TheIdIsOneEncodedSegment) {
    backend.on("GET", "/go-api/assessments/:id", [](const LoggedRequest& r) {
        return Reply::json(200, Json::object({{"id", r.params.at("id")}, {"category", "general"}}));
    });
    // "a/b?c#d%e f" and an e with an acute accent.
    open("/assessments/a%2Fb%3Fc%23d%25e%20f%C3%A9");
    waitFor([&] { return screenShown("AssessmentDetailScreen") != nullptr; });
    const std::string record = "/go-api/assessments/a%2Fb%3Fc%23d%25e%20f%C3%A9";
    // The resolver's GET, then the page's own load of the record and its parts.
    EXPECT_GE(backend.requestsTo("GET", record).size(), 1u);
    for (const auto& request : backend.requests()) {
        if (request.path.rfind("/go-api/assessments/", 0) == 0) {
            const std::string rest = request.path.substr(record.size());
            EXPECT_EQ(request.path.substr(0, record.size()), record);
            // The page's own reads of the record's parts: one segment after the id.
            EXPECT_TRUE(rest.empty() || (rest[0] == '/' && rest.find('/', 1) == std::string::npos)) << request.path;
        }
    }
}

TEST_F(ResolverTest, NotFoundAndFailedPages) {
    backend.on("GET", "/go-api/assessments/gone", Reply::empty(200));
    Reply broken = Reply::json(500, Json::object({{"error", "boom"}}));
    backend.on("GET", "/go-api/assessments/broken", [&](const LoggedRequest&) { return broken; });
    open("/assessments/gone");
    waitFor([&] { return text("assessment-route-error-message") == "Assessment not found."; });
    EXPECT_EQ(find("assessment-route-retry"), nullptr);
    EXPECT_NE(find("assessment-route-back"), nullptr);
    EXPECT_TRUE(logged("warn", "[AssessmentRouteResolver] assessment gone not found"));

    open("/assessments/broken");
    waitFor([&] { return text("assessment-route-error-message") == "Could not open this assessment."; });
    EXPECT_TRUE(logged("error", "[AssessmentRouteResolver] failed to load broken: "));
    const std::size_t attempts = backend.requestsTo("GET", "/go-api/assessments/broken").size();
    EXPECT_GE(attempts, 1u);

    // Retry asks once more; the error page stays until the answer.
    broken = Reply::never();
    tap("assessment-route-retry");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/broken").size(), attempts + 1);
    EXPECT_EQ(text("assessment-route-error-message"), "Could not open this assessment.");
    backend.releasePending(Reply::json(200, Json::object({{"id", "broken"}, {"category", "TENDER"}})));
    waitFor([&] { return screenShown("TenderAssessmentDetailScreen") != nullptr; });
}

// A second page on the same id while the first retries shows what is known, not a blank page.
TEST_F(ResolverTest, AReloadingRecordShowsWhatIsKnown) {
    Reply reply = Reply::empty(200);
    backend.on("GET", "/go-api/assessments/gone", [&](const LoggedRequest&) { return reply; });
    start();
    auto* first = place(Gtk::manage(new AssessmentRouteResolver(screen->scopes().ref(), "gone", false, std::nullopt)));
    waitFor([&] { return text("assessment-route-error-message") == "Assessment not found."; });
    reply = Reply::never();
    container->invalidate(quillory::assessmentByIdProvider("gone"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    auto* second = place(Gtk::manage(new AssessmentRouteResolver(screen->scopes().ref(), "gone", false, std::nullopt)));
    settle();
    auto messages = testing_support::findAllByName(*second, "assessment-route-error-message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(static_cast<Gtk::Label*>(messages[0])->get_text(), "Assessment not found.");
    (void)first;
}

TEST_F(ResolverTest, RefusedIdGivesTheErrorPage) {
    open("/assessments/%2E%2E");
    waitFor([&] { return text("assessment-route-error-message") == "Could not open this assessment."; });
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/assessments/..").empty());
}

TEST_F(ResolverTest, BackPopsOrGoesToTheDashboard) {
    backend.on("GET", "/go-api/assessments/:id", Reply::empty(200));
    open("/dashboard");
    open("/assessments/x1", true);
    waitFor([&] { return find("assessment-route-back") != nullptr; });
    tap("assessment-route-back");
    settle();
    EXPECT_EQ(router->location(), "/dashboard");
    EXPECT_EQ(router->root().pages.size(), 1u);

    open("/assessments/x2");
    waitFor([&] { return find("assessment-route-back") != nullptr; });
    ASSERT_FALSE(router->canPop());
    tap("assessment-route-back");
    settle();
    EXPECT_EQ(router->location(), "/dashboard");
}

}  // namespace
}  // namespace assessment_views_testing
