// The route table, the sign-in redirect with pending deep links, the identity
// callback page, the 404 page, branch stacks and the popup flag.

#include "app/core/routing/auth_router.h"
#include "app/core/routing/route_extras.h"
#include "app/core/routing/route_table.h"
#include "app/core/routing/sign_in_redirect.h"
#include "app/screens/assessments/assessment_chat_intent.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/assessment_route_resolver.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/mailbox/email_settings_tab.h"
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/reports/report_screens.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/triggers/trigger_settings_tab.h"
#include "engine/async/clock.h"
#include "engine/router/location.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "ovrin/src/ovrin_config.h"
#include "ovrin/src/ovrin_routes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/user.h"
#include "vondi_common/navigation/popup_route_observer.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/auth/tests/auth_test_support.h"
#include "vondi_common/widgets/page_frame.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

// A sign-in state the test sets by hand.
class ScriptedAuthController : public vondi::AuthController {
public:
    // Starts signed out; a test that needs a user calls signIn() itself.
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    // Makes a new User object on each call, so a second signIn() is a changed value although the
    // user stays the same person.
    void signIn() { setData(std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer)); }
    void signOut() { setData(vondi::UserPtr()); }
    // Puts the state into loading, which isSignedIn reports as signed out whether or not a user is
    // still held.
    void reload() { setLoading(); }
};

// The company account without a request: none.
class NoCompany : public vondi::AccountCompanyNotifier {
protected:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
};

// Sets just the id and the category. The category is stored as the type's wire text, not as the
// enum value.
vondi::AssessmentPtr assessmentOf(const std::string& id, vondi::AssessmentType type) {
    auto assessment = std::make_shared<vondi::Assessment>();
    assessment->id = id;
    assessment->category = std::string(type.wireText());
    return assessment;
}

// Runs the application's router and route table against a scripted sign-in, on a virtual clock but
// in a real window. SetUp builds the container and the scope; show() adds the router, the overlay
// and the window. go(), find(), shown() and frame() use those pointers unchecked, so show() has to
// come first. A test may sign in before show() to open as a user, or after it to watch the router
// react.
class RoutingTest : public ::testing::Test {
protected:
    // Declared before the other members, so the clock is in place before they are built and
    // outlives them all.
    engine::ScopedVirtualClock clock;
    std::unique_ptr<auth_testing::LogCapture> logs = std::make_unique<auth_testing::LogCapture>();
    // The override in SetUp hands this same object to the container, so signIn() and signOut() act
    // on the state the router sees.
    std::shared_ptr<ScriptedAuthController> session = std::make_shared<ScriptedAuthController>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Not owned here: Gtk::manage leaves it to the window, so the pointer is invalid once the
    // window is reset.
    engine::ui::OverlayLayer* overlay = nullptr;

    void SetUp() override {
        // A skip returns from SetUp with the container still null. TearDown runs all the same,
        // which is why it tests the container before disposing of it.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        // Config and Preferences are shared by the whole process. They are reset here and again in
        // TearDown, so that a backend override made by one test does not reach the next.
        vondi::Config::resetForTesting();
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([this] { return session; }),
                          // Pages that load by id stay off the network here.
                          vondi::accountCompanyProvider.overrideWith([] { return std::make_shared<NoCompany>(); }),
                          assessmentByIdProvider.overrideWith([](engine::Ref&, const std::string&) {
                              // Completes at once with a null assessment, so a page opened by id
                              // gets its answer without waiting and finds no record.
                              return engine::makeReadyFuture(vondi::AssessmentPtr());
                          })}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Reading the provider starts the controller's build(), and settle() lets it finish. The
        // null user it returns is then in place before a test calls signIn().
        container->read(vondi::authControllerProvider);
        settle();
    }

    // Goes from the outside in: the window and its widgets first, then a pump so that work they
    // left in the loop runs while the router and the scope still exist, then the router, the scope
    // and the container.
    void TearDown() override {
        window.reset();
        pumpUntilIdle();
        router.reset();
        scope.reset();
        if (container) container->dispose();
        vondi::Preferences::setInstance(nullptr);
        vondi::Config::resetForTesting();
    }

    // Pumps the loop, advances the virtual clock by zero to give timers already due their turn,
    // then pumps again for what those timers queued. Virtual time does not move, so tests that
    // count milliseconds can call this as often as they like.
    void settle() {
        pumpUntilIdle();
        clock->advance(engine::Duration(0));
        pumpUntilIdle();
        // A sign-in reaches the redirect once the frame showing it has been drawn: let frames pass.
        if (window && window->get_mapped()) {
            int frames = 0;
            // The callback writes to the local counter through its pointer and asks to continue on
            // each tick, so it does not end by itself. It has to be removed before this block is
            // left, or it would write to a dead variable.
            const guint tick = gtk_widget_add_tick_callback(
                GTK_WIDGET(window->gobj()),
                [](GtkWidget*, GdkFrameClock*, gpointer count) -> gboolean {
                    ++*static_cast<int*>(count);
                    return G_SOURCE_CONTINUE;
                },
                &frames, nullptr);
            // Frame ticks come from the display and not from the virtual clock, so this wait
            // passes in real time.
            testing_support::pumpUntil([&] { return frames >= 3; });
            gtk_widget_remove_tick_callback(GTK_WIDGET(window->gobj()), tick);
            pumpUntilIdle();
        }
    }

    // The application's router in a window, under the dialog layer.
    void show() {
        // The router is first read here and not in SetUp, so the state a test sets before show()
        // is what the router starts with.
        router = container->read(authRouterProvider);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        auto* view = Gtk::manage(new engine::RouterView(router, scope->ref()));
        overlay->setContent(*view);
        window->add(*overlay);
        window->show_all();
        settle();
    }

    // An empty extra is navigation by address alone; the page then has nothing but the path and
    // the query to work from.
    void go(const std::string& location, std::any extra = {}) {
        router->go(location, std::move(extra));
        settle();
    }

    // Takes no account of visibility: a page of another branch or one under a covering page may be
    // found too. Use shown() or frame() for what is on screen.
    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    bool shown(const std::string& name) {
        pumpUntilIdle();
        // Goes through every widget of that name, because an unmapped one may sit in the tree
        // beside the one on screen.
        for (auto* widget : testing_support::findAllByName(*window, name)) {
            if (widget->get_mapped()) return true;
        }
        return false;
    }
    // The page frame the user sees with that class, or null.
    vondi::PageFrame* frame(const std::string& className) {
        pumpUntilIdle();
        for (auto* widget : testing_support::findAllByName(*window, className)) {
            // Also null when the visible widget of that name is not a PageFrame. RoutesAndRedirect
            // uses this to tell framed pages from the others.
            if (widget->get_mapped()) return dynamic_cast<vondi::PageFrame*>(widget);
        }
        return nullptr;
    }
    bool shownText(const std::string& text) {
        pumpUntilIdle();
        // Looks at the one label the lookup returns, unlike shown(), so the text should occur once
        // in the window.
        auto* label = testing_support::findLabelByText(*window, text);
        return label && label->get_mapped();
    }
};

// ---- the deep-link functions ----

TEST(DeepLinks, OnlyInAppLocationsAreReplayed) {
    struct Case {
        std::string location;
        bool replayable;
    };
    for (const auto& c : std::vector<Case>{{"/assessments/a1?chat=1", true},
                                           {"/", true},
                                           {"//x", false},
                                           {"/\\x", false},
                                           {"https://x", false},
                                           {"", false},
                                           {"x/y", false}}) {
        EXPECT_EQ(isReplayableLocation(c.location), c.replayable) << c.location;
    }
}

TEST(DeepLinks, PendingLocationTravelsAsFromAndComesBackWhole) {
    // The pending location's own "?", "&" and "=" are escaped, so they cannot be read as part of
    // the sign-in page's query: "&question=" travels as "%26question%3D".
    EXPECT_EQ(withPendingDeepLink("/login", "/assessments/a1?chat=1&question=a b"),
              "/login?from=%2Fassessments%2Fa1%3Fchat%3D1%26question%3Da%20b");
    // A target that already has a query is continued with "&" instead of a second "?".
    EXPECT_EQ(withPendingDeepLink("/login?x=1", "/records"), "/login?x=1&from=%2Frecords");
    // A location that may not be replayed leaves the target as it is, without an empty "from".
    EXPECT_EQ(withPendingDeepLink("/login", "//evil.test"), "/login");
    EXPECT_EQ(withPendingDeepLink("/login", ""), "/login");

    // What goes in has to come out character for character, even where it holds escapes itself:
    // "%25" is escaped once more to "%2525" and decoded once, back to "%25". The "#part" must be
    // escaped too, or it would end up as the fragment of the sign-in address. The last entry has a
    // "from" of its own, which has to stay nested.
    for (const std::string& pending :
         {"/assessments/a1?chat=1#part", "/records?q=a+b&p=100%25", "/records?q=a%2Bb%26c", "/files/ä ö?name=日本",
          "/login?from=%2Frecords"}) {
        EXPECT_EQ(readPendingDeepLink(withPendingDeepLink("/login", pending)), pending) << pending;
    }
    // The query is put together by hand because withPendingDeepLink would leave these out. Reading
    // needs its own check, since a sign-in location can arrive without having been built by that
    // function.
    for (const std::string& from : {"//x", "/\\x", "https://x", ""}) {
        EXPECT_EQ(readPendingDeepLink("/login?from=" + engine::encodeQueryComponent(from)), std::nullopt) << from;
    }
    EXPECT_EQ(readPendingDeepLink("/login"), std::nullopt);
    // The std::invalid_argument raised for such a query has to end as "none" here and not reach
    // the caller.
    EXPECT_EQ(readPendingDeepLink("/login?from=%zz"), std::nullopt);  // malformed escape
}

TEST(DeepLinks, PublicShareLocations) {
    EXPECT_TRUE(isPublicShareLocation("/s/recordpub_1"));
    EXPECT_TRUE(isPublicShareLocation("/s/reportpub_1"));
    EXPECT_FALSE(isPublicShareLocation("/s/abc"));
    // The view is exactly three characters long, so substr(3) is still valid and gives an empty
    // ref, which has neither prefix.
    EXPECT_FALSE(isPublicShareLocation("/s/"));
    EXPECT_FALSE(isPublicShareLocation("/x/recordpub_1"));
}

TEST(SignedIn, OnlyAUserThatIsNotLoading) {
    using State = engine::AsyncValue<vondi::UserPtr>;
    auto user = std::make_shared<vondi::User>();
    EXPECT_FALSE(isSignedIn(nullptr));
    // A finished state whose value is a null user. valueOrNull() can then return a pointer that is
    // itself not null, which is why isSignedIn tests both the pointer and the user behind it.
    State none = State::data(nullptr);
    State someone = State::data(user);
    EXPECT_FALSE(isSignedIn(&none));
    EXPECT_TRUE(isSignedIn(&someone));
    // Loading is tested before the value, so the answer is false even if the state still carries
    // the earlier user.
    State reloading = State::data(user).asLoading();
    EXPECT_FALSE(isSignedIn(&reloading));
}

TEST(LegacyTemplates, OldPlacesOfTheTemplateLibrary) {
    struct Case {
        std::string uri;
        std::optional<std::string> target;
    };
    // Case counts, and differs by place: settings wants "Templates", reports wants "templates".
    // "/settings/triggers?tab=Templates" shows that the tab alone is not enough without the exact
    // path, and "not a location" that unusable text gives none instead of an exception.
    for (const auto& c : std::vector<Case>{{"/settings?tab=Templates", "/reports/templates"},
                                           {"/settings/templates", "/reports/templates"},
                                           {"/reports?view=templates", "/reports/templates"},
                                           {"/settings?tab=templates", std::nullopt},
                                           {"/settings", std::nullopt},
                                           {"/reports", std::nullopt},
                                           {"/reports?view=Templates", std::nullopt},
                                           {"/settings/triggers?tab=Templates", std::nullopt},
                                           {"not a location", std::nullopt}}) {
        EXPECT_EQ(reportTemplatesLegacyRedirect(c.uri), c.target) << c.uri;
    }
}

TEST(PlaceholderContact, NamedContactNewLead) {
    auto contact = placeholderContact(std::string("c1"));
    EXPECT_EQ(contact.uid, "c1");
    EXPECT_EQ(contact.displayName, "Contact");
    EXPECT_EQ(contact.stage, vondi::ContactStage::lead);
    EXPECT_EQ(contact.status, vondi::ContactStatus::newStatus);
    EXPECT_FALSE(contact.doNotContact);
    EXPECT_TRUE(contact.tags.empty());
    // Without an id the uid is an empty string; the contact is still built.
    EXPECT_EQ(placeholderContact(std::nullopt).uid, "");
}

TEST(SettingsTabs, SlugsTrimmedAndLowerCased) {
    // Trimming and lower-casing turn " Send-From " into "send-from". "sendFrom" becomes
    // "sendfrom", which lacks the hyphen, and so ends at mailboxes just as no slug at all does.
    EXPECT_EQ(EmailSettingsTab::fromSlug(std::string(" Send-From ")), EmailSettingsTab::sendFrom);
    EXPECT_EQ(EmailSettingsTab::fromSlug(std::string("blocked")), EmailSettingsTab::blockedSenders);
    EXPECT_EQ(EmailSettingsTab::fromSlug(std::string("general")), EmailSettingsTab::mailboxes);
    EXPECT_EQ(EmailSettingsTab::fromSlug(std::string("sendFrom")), EmailSettingsTab::mailboxes);
    EXPECT_EQ(EmailSettingsTab::fromSlug(std::nullopt), EmailSettingsTab::mailboxes);
    EXPECT_EQ(TriggerSettingsTab::fromSlug(std::string(" SUBJECT")), TriggerSettingsTab::subject);
    EXPECT_EQ(TriggerSettingsTab::fromSlug(std::string("theirs")), TriggerSettingsTab::yours);
    EXPECT_EQ(TriggerSettingsTab::fromSlug(std::nullopt), TriggerSettingsTab::yours);
}

TEST(ChatIntent, FromQueryParameters) {
    EXPECT_EQ(AssessmentChatIntent::fromQueryParameters({}), std::nullopt);
    // "0" and a question of blanks count as not given. With neither set there is no intent at all,
    // as opposed to one with empty fields.
    EXPECT_EQ(AssessmentChatIntent::fromQueryParameters({{"chat", "0"}, {"question", "  "}}), std::nullopt);
    EXPECT_EQ(AssessmentChatIntent::fromQueryParameters({{"chat", "true"}}), (AssessmentChatIntent{true, std::nullopt}));
    // "yes" opens the chat as "true" does, and the question is trimmed. The onboarding parameter
    // of the settings location is stricter: the route cases below accept "1" and turn down "true"
    // and "yes".
    EXPECT_EQ(AssessmentChatIntent::fromQueryParameters({{"chat", "yes"}, {"question", " why? "}}),
              (AssessmentChatIntent{true, std::string("why?")}));
}

TEST(OvrinRoutes, ResolvePrefixesTheBasePath) {
    const ovrin::OvrinConfig standalone{};
    const ovrin::OvrinConfig embedded{.basePath = "/ovrin", .embedded = true};
    struct Case {
        // A reference is enough, as both configurations are locals that outlive the list.
        const ovrin::OvrinConfig& config;
        std::string path;
        std::string resolved;
    };
    // The root is the special case: embedded "/" becomes "/ovrin" without a trailing slash, and
    // the empty path gives the same. With no base path the input comes back unchanged.
    for (const auto& c : std::vector<Case>{{standalone, "/", "/"},
                                           {embedded, "/", "/ovrin"},
                                           {standalone, "", ""},
                                           {embedded, "", "/ovrin"},
                                           {standalone, "/projects", "/projects"},
                                           {embedded, "/projects", "/ovrin/projects"}}) {
        EXPECT_EQ(c.config.resolve(c.path), c.resolved) << c.config.basePath << " " << c.path;
    }
}

TEST(OvrinRoutes, EmbeddedHasTheShellAloneStandaloneAddsItsOwnPages) {
    // Embedded, the module brings one node, its shell. Sign-in, settings and profile are left out
    // because the surrounding application has locations of its own for them.
    auto embedded = ovrin::buildOvrinRoutes(ovrin::OvrinConfig{.basePath = "/ovrin", .embedded = true});
    ASSERT_EQ(embedded.size(), 1u);
    ASSERT_TRUE(embedded[0].shell());
    for (const auto& node : embedded[0].shell()->routes) {
        EXPECT_TRUE(node.route()->path.starts_with("/ovrin/")) << node.route()->path;
        EXPECT_NE(node.route()->path, "/ovrin/settings");
        EXPECT_NE(node.route()->path, "/ovrin/profile");
    }
    auto standalone = ovrin::buildOvrinRoutes(ovrin::OvrinConfig{});
    ASSERT_EQ(standalone.size(), 2u);
    EXPECT_EQ(standalone[0].route()->path, "/login");
    // The last two routes are counted from the end, so the check does not depend on how many pages
    // come before them.
    const auto& shellRoutes = standalone[1].shell()->routes;
    EXPECT_EQ(shellRoutes[shellRoutes.size() - 2].route()->path, "/settings");
    EXPECT_EQ(shellRoutes.back().route()->path, "/profile");

    // The detail routes come from a separate builder because they cover the shell instead of
    // sitting in one of its branches; the route cases expect both outside the shell.
    auto details = ovrin::buildOvrinDetailRoutes(ovrin::OvrinConfig{.basePath = "/ovrin", .embedded = true});
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].route()->path, "/ovrin/projects/:projectId/issues/:issueId");
    EXPECT_EQ(details[1].route()->path, "/ovrin/file-preview");
}

// ---- the router ----

struct RouteCase {
    // Goes into the failure message through SCOPED_TRACE, as the cases share one set of checks.
    std::string name;
    std::string location;
    bool signedIn;
    // The object handed over with the navigation. Left empty, the case shows what the page does
    // with the address alone.
    std::any extra;
    // Where the router stands after all redirects, compared as full text with the query.
    std::string finalLocation;
    std::string page;          // the frame class (or widget name) the user sees
    bool insideShell = true;   // false: the page covers the shell
    std::string argument = {};  // "name: value" the frame shows, when given
};

TEST_F(RoutingTest, RoutesAndRedirect) {
    // Two records of different types. "/assessments/:id" picks the screen by the record's type,
    // while "/assessments/tender/:id" shows the tender screen even for the damage record.
    auto tender = assessmentOf("a1", vondi::AssessmentType::tenderAssessment);
    auto damage = assessmentOf("a2", vondi::AssessmentType::damageAssessment);
    // Several rows pin down a choice that is easy to change by accident.
    // "/ovrin/my-tasks?who=team" ends at "/ovrin/projects?who=mine", so the redirect sets "who"
    // whatever was asked for. "/settings?tab=templates" stays in settings, because the old
    // location was spelled with a capital. "/s/abc" needs a signed-in user, while refs starting
    // with "recordpub_" or "reportpub_" open without one.
    std::vector<RouteCase> cases{
        {"root", "/", true, {}, "/dashboard", "DashboardScreen"},
        {"assessments list", "/assessments", true, {}, "/dashboard", "DashboardScreen"},
        {"settings templates tab", "/settings?tab=Templates", true, {}, "/reports/templates", "GlobalReportsScreen", true, "view: templates"},
        {"settings templates", "/settings/templates", true, {}, "/reports/templates", "GlobalReportsScreen", true, "view: templates"},
        {"reports templates view", "/reports?view=templates", true, {}, "/reports/templates", "GlobalReportsScreen", true, "view: templates"},
        {"settings lower-case tab", "/settings?tab=templates", true, {}, "/settings?tab=templates", "CalibrationTab", true, "sub: none"},
        {"settings onboarding", "/settings?onboarding=1&sub=x", true, {}, "/settings?onboarding=1&sub=x", "CalibrationTab", true, "onboarding: true"},
        {"settings sub", "/settings?tab=Calibration&sub=rates", true, {}, "/settings?tab=Calibration&sub=rates", "CalibrationTab", true, "sub: \"rates\""},
        {"settings onboarding true", "/settings?onboarding=true", true, {}, "/settings?onboarding=true", "CalibrationTab", true, "onboarding: false"},
        {"settings onboarding yes", "/settings?tab=calibration&onboarding=yes", true, {}, "/settings?tab=calibration&onboarding=yes", "CalibrationTab", true, "onboarding: false"},
        {"settings without onboarding", "/settings?sub=guide", true, {}, "/settings?sub=guide", "CalibrationTab", true, "onboarding: false"},
        {"settings company", "/settings?tab=Company", true, {}, "/settings?tab=Company", "CompanySettings"},
        {"public record signed out", "/s/recordpub_9", false, {}, "/s/recordpub_9", "PublicRecordScreen", false, "ref: recordpub_9"},
        {"public report signed out", "/s/reportpub_9", false, {}, "/s/reportpub_9", "PublicReportScreen", false},
        {"share resolver", "/s/abc", true, {}, "/s/abc", "ShareResolverScreen", false, "ref: abc"},
        {"share resolver signed out", "/s/abc", false, {}, "/login?from=%2Fs%2Fabc", "", false},
        {"rates without extra", "/contacts/c1/rates", true, {}, "/contacts/c1/rates", "ContactSupplierRatesScreen", true, "name: Contact"},
        {"rates with contact", "/contacts/c3/rates", true, vondi::Contact("c3", "Ann"), "/contacts/c3/rates", "ContactSupplierRatesScreen", true, "name: Ann"},
        {"quote history", "/contacts/c2/quote-history", true, {}, "/contacts/c2/quote-history", "ContactQuoteHistoryScreen", true, "contact: c2"},
        {"property without extra", "/properties/p1", true, {}, "/properties/p1", "PropertiesScreen"},
        {"assessment by id", "/assessments/a1", true, {}, "/assessments/a1", "AssessmentRouteResolver", false},
        {"assessment tender in map", "/assessments/a4", true, RouteExtraMap{{"assessment", tender}, {"isSnapshot", true}}, "/assessments/a4", "TenderAssessmentDetailScreen", false},
        {"assessment damage record", "/assessments/a2", true, damage, "/assessments/a2", "AssessmentDetailScreen", false, "assessment: a2"},
        {"tender route damage record", "/assessments/tender/a2", true, damage, "/assessments/tender/a2", "TenderAssessmentDetailScreen", false},
        {"tender route by id", "/assessments/tender/a3", true, {}, "/assessments/tender/a3", "AssessmentRouteResolver", false},
        {"file preview without extra", "/file-preview", true, {}, "/file-preview", "route-message", false},
        {"quote request", "/assessments/a1/quotes/q1", true, {}, "/assessments/a1/quotes/q1", "QuoteRequestDetailScreen", false, "quoteRequestId: q1"},
        {"quote comparison", "/assessments/a1/quotes/q1/comparison", true, {}, "/assessments/a1/quotes/q1/comparison", "QuoteComparisonScreen", false},
        {"assessment report", "/assessments/a1/reports/r1", true, {}, "/assessments/a1/reports/r1", "ReportDetailScreen", false, "reportId: r1"},
        {"supplier invoice", "/assessments/a1/supplier-invoices/i1", true, {}, "/assessments/a1/supplier-invoices/i1", "SupplierInvoiceReviewScreen", false},
        {"customer quote", "/assessments/a1/customer-quotes/cq1", true, {}, "/assessments/a1/customer-quotes/cq1", "CustomerQuoteDetailScreen", false},
        {"inspection", "/inspections/v1", true, {}, "/inspections/v1", "InspectionScreen", false, "record: v1"},
        {"ticket", "/tickets/t1", true, {}, "/tickets/t1", "TicketDetailScreen", false, "ticketId: t1"},
        {"trigger settings", "/settings/triggers?tab=subject&assessment=a1", true, {}, "/settings/triggers?tab=subject&assessment=a1", "TriggersSettingsScreen", false, "tab: subject"},
        {"email preferences", "/settings/email/preferences?tab=blocked", true, {}, "/settings/email/preferences?tab=blocked", "EmailSettingsScreen", false, "tab: blocked"},
        {"email inbox", "/settings/email?alias=ops", true, {}, "/settings/email?alias=ops", "EmailInboxScreen", true, "alias: \"ops\""},
        {"template preview", "/reports/templates/tp1", true, {}, "/reports/templates/tp1", "ReportTemplatePreviewScreen", false, "templateId: tp1"},
        {"record detail", "/records/r1?from=files", true, {}, "/records/r1?from=files", "RecordDetailScreen", true, "returnToFiles: true"},
        {"claim detail", "/claims/e1", true, {}, "/claims/e1", "EventDetailScreen"},
        {"policy", "/settings/policies/pol1", true, {}, "/settings/policies/pol1", "PolicyDetailScreen", true, "policyId: pol1"},
        {"profile", "/settings/profile", true, {}, "/settings/profile", "ProfileScreen"},
        {"module root", "/ovrin", true, {}, "/ovrin/today", "TodaysTasksScreen"},
        {"module projects", "/ovrin/projects", true, {}, "/ovrin/projects", "ProjectTab"},
        {"module my tasks", "/ovrin/my-tasks?who=team", true, {}, "/ovrin/projects?who=mine", "ProjectTab"},
        {"module task detail", "/ovrin/projects/p1/issues/t9", true, {}, "/ovrin/projects/p1/issues/t9", "IssueDetailScreen", false},
        {"module project settings", "/ovrin/projects/p1/settings", true, {}, "/ovrin/projects/p1/settings", "ProjectSettingsScreen", true, "projectId: p1"},
        {"module file preview without item", "/ovrin/file-preview", true, {}, "/ovrin/file-preview", "ProjectTab", false},
        {"signed in on login", "/login", true, {}, "/dashboard", "DashboardScreen"},
        {"signed in on signup", "/signup", true, {}, "/dashboard", "DashboardScreen"},
        {"signed in replays from", "/login?from=%2Frecords", true, {}, "/records", "RecordsScreen"},
        {"signed in drops //x", "/login?from=%2F%2Fx", true, {}, "/dashboard", "DashboardScreen"},
        {"signed in drops /\\x", "/login?from=%2F%5Cx", true, {}, "/dashboard", "DashboardScreen"},
        {"signed in drops a scheme", "/login?from=https%3A%2F%2Fx", true, {}, "/dashboard", "DashboardScreen"},
        {"signed in drops empty", "/login?from=", true, {}, "/dashboard", "DashboardScreen"},
        {"signed out assessment", "/assessments/a1?chat=1", false, {}, "/login?from=%2Fassessments%2Fa1%3Fchat%3D1", "", false},
        {"signed out signup", "/signup", false, {}, "/signup", "", false},
        {"signed out callback", "/auth/callback", false, {}, "/auth/callback", "oauth-callback", false},
        {"signed out unknown", "/nope", false, {}, "/login?from=%2Fnope", "", false},
        {"unknown", "/nope", true, {}, "/nope", "not-found-page", false},
    };
    show();
    // One window and one router serve all the cases in turn, so each starts where the one before
    // it ended. The order inside a case is fixed: sign-in state, settle, navigation, checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn) {
            session->signIn();
        } else {
            session->signOut();
        }
        // A change of sign-in can itself redirect the location left by the previous case. That has
        // to be over before go(), or it could replace the location under test.
        settle();
        go(c.location, c.extra);
        EXPECT_EQ(router->location(), c.finalLocation);
        // The sign-in pages are checked by location: their widgets are the sign-in area's.
        if (!c.page.empty()) EXPECT_TRUE(shown(c.page)) << c.page;
        // The name is set in the ShellLayout constructor. A covering page is expected to leave the
        // shell unmapped, so this can be false while the widget still exists.
        EXPECT_EQ(shown("ShellLayout"), c.insideShell);
        // No stand-in is a dead end: one that covers the shell sits in a frame with the back
        // arrow and, unless the page is public, the side navigation.
        if (!c.insideShell && !c.page.empty() && frame(c.page)) {
            EXPECT_TRUE(shown("placeholder_page"));
            EXPECT_TRUE(shown("unified_app_bar_back"));
            // Goes by the "/s/" prefix and not by isPublicShareLocation, so the share resolver at
            // "/s/abc" is also expected without side navigation although it needs a user.
            EXPECT_EQ(shown("navigation_sidebar"), !c.location.starts_with("/s/"));
        }
        if (!c.argument.empty()) {
            // Splits at the first ": ", with the value starting two characters on: "view:
            // templates" gives "view" and "templates".
            auto colon = c.argument.find(": ");
            // This screen and the next two are asked through their own accessors. The continue
            // skips the general lookup at the end, which expects a PageFrame.
            if (c.page == "AssessmentDetailScreen") {
                auto* screen = dynamic_cast<AssessmentDetailScreen*>(testing_support::findByName(*window, c.page));
                ASSERT_TRUE(screen);
                EXPECT_EQ(c.argument.substr(0, colon), "assessment");
                EXPECT_EQ(screen->assessmentId(), c.argument.substr(colon + 2));
                continue;
            }
            if (c.page == "QuoteRequestDetailScreen") {
                auto* screen = dynamic_cast<QuoteRequestDetailScreen*>(testing_support::findByName(*window, c.page));
                ASSERT_TRUE(screen);
                EXPECT_EQ(c.argument.substr(0, colon), "quoteRequestId");
                EXPECT_EQ(screen->quoteRequestId(), c.argument.substr(colon + 2));
                // Fixed to "a1" because the one case for this screen has that id in its path;
                // another case with a different assessment would need its own expected value.
                EXPECT_EQ(screen->assessmentId(), "a1");
                continue;
            }
            if (c.page == "InspectionScreen") {
                auto* screen = dynamic_cast<InspectionScreen*>(testing_support::findByName(*window, c.page));
                ASSERT_TRUE(screen);
                // The record is optional, so the expected id is wrapped to require that it is set
                // and equal.
                EXPECT_EQ(screen->target().record, std::optional<std::string>(c.argument.substr(colon + 2)));
                continue;
            }
            auto* page = frame(c.page);
            ASSERT_TRUE(page);
            // Compares the text the frame shows: in the settings cases an absent "sub" reads none,
            // and a given one keeps its quotes, as in "rates".
            EXPECT_EQ(page->argument(c.argument.substr(0, colon)), c.argument.substr(colon + 2));
        }
    }
}

TEST_F(RoutingTest, SettingsTakeTheTabFromEachNewLocationOnly) {
    show();
    session->signIn();
    settle();
    go("/settings");
    ASSERT_TRUE(frame("CalibrationTab"));
    auto* first = dynamic_cast<SettingsScreen*>(find("SettingsScreen"));
    ASSERT_TRUE(first);
    go("/settings?tab=Company");
    EXPECT_TRUE(frame("CompanySettings"));
    // Seeing the new tab is not enough; the earlier one must no longer be mapped.
    EXPECT_FALSE(frame("CalibrationTab"));
    // Choosing a tab leaves the address as it was.
    testing_support::tap(*find("settings-tab-security"));
    settle();
    EXPECT_TRUE(frame("SecuritySettings"));
    EXPECT_EQ(router->location(), "/settings?tab=Company");
}

TEST_F(RoutingTest, DeepLinkSurvivesSignInAndReload) {
    show();
    go("/assessments/a1?chat=1");
    // The whole target now lives in the address. The steps below depend on that, as nothing else
    // here records where the user wanted to go.
    ASSERT_EQ(router->location(), "/login?from=%2Fassessments%2Fa1%3Fchat%3D1");

    // There is no go() after this: the change of sign-in state alone has to make the router run
    // the redirect again, which then reads "from" out of the current location.
    session->signIn();
    settle();
    EXPECT_EQ(router->location(), "/assessments/a1?chat=1");
    pumpUntilIdle();
    auto* resolver = dynamic_cast<AssessmentRouteResolver*>(testing_support::findByName(*window, "AssessmentRouteResolver"));
    ASSERT_TRUE(resolver);
    EXPECT_EQ(resolver->assessmentId(), "a1");
    // Shows that "chat=1" belongs to the assessment's query again after its trip inside "from",
    // and that the resolver receives it parsed.
    EXPECT_EQ(resolver->chatIntent(), (AssessmentChatIntent{true, std::nullopt}));

    // A reload counts as signed out; the location comes back once the user does.
    go("/records/r1");
    session->reload();
    settle();
    EXPECT_EQ(router->location(), "/login?from=%2Frecords%2Fr1");
    session->signIn();
    settle();
    EXPECT_EQ(router->location(), "/records/r1");

    // Another user does not re-run the redirect; signing out does.
    session->signIn();
    settle();
    EXPECT_EQ(router->location(), "/records/r1");
    session->signOut();
    settle();
    EXPECT_EQ(router->location(), "/login?from=%2Frecords%2Fr1");
}

TEST_F(RoutingTest, AwkwardLocationsComeBackWholeAfterSignIn) {
    show();
    // Each location holds something that decoding and encoding again could alter: a plus sign, an
    // escaped percent and a fragment; an escaped space next to a bare one; multi-byte characters
    // written as escapes. They are compared as text, so the spelling must survive and not just the
    // meaning.
    for (const std::string& location : {"/records/r1?q=a+b&p=100%25#top", "/records/r%20 1?q=a%2Bb%26c%3Dd",
                                         "/records/%C3%A4?name=%E6%97%A5"}) {
        SCOPED_TRACE(location);
        session->signOut();
        settle();
        // Signing out has already moved the previous record into "from"; this replaces it with the
        // next location, so each round tests its own.
        go(location);
        ASSERT_TRUE(router->location().starts_with("/login?from="));
        session->signIn();
        settle();
        EXPECT_EQ(router->location(), location);
    }
    auto* record = frame("RecordDetailScreen");
    ASSERT_TRUE(record);
    // The last location of the loop is still open. The address keeps its escapes, but the path
    // parameter arrives decoded: "%C3%A4" is the UTF-8 form of "ä".
    EXPECT_EQ(record->argument("recordId"), "ä");
}

TEST_F(RoutingTest, SignUpIsClosedOnTestEnvironments) {
    // The environment is switched before show(), so the router is created with signup already
    // closed.
    testing_support::settleOnVirtualClock(*clock, vondi::Config::setBackendOverride(vondi::ConfigEnvironment::test));
    show();
    go("/signup");
    // Plain "/login" with no "from": signInRedirect answers for "/signup" before it reaches the
    // step that adds a pending location.
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(RoutingTest, NotFoundPageLeadsToTheDashboard) {
    // Needs a user: signed out, an unknown location leads to "/login" and the 404 page is not
    // reached.
    session->signIn();
    show();
    go("/nope?x=1");
    EXPECT_TRUE(shownText("404"));
    // The message names the path without its query: "/nope?x=1" is reported as "/nope".
    EXPECT_TRUE(shownText("Page not found: /nope"));
    testing_support::click(*window, "not-found-dashboard");
    settle();
    EXPECT_EQ(router->location(), "/dashboard");
    EXPECT_TRUE(shown("DashboardScreen"));
}

TEST_F(RoutingTest, BranchKeepsItsStack) {
    session->signIn();
    show();
    go("/records");
    // A push leaves the records list underneath the detail page, which the pop() further down
    // returns to.
    router->push("/records/r1");
    settle();
    EXPECT_EQ(router->location(), "/records/r1");  // a push shows in the location
    ASSERT_TRUE(shown("RecordDetailScreen"));
    // Branches are addressed by their position in the shell: here 0 is the dashboard, 1 the
    // module's projects, 5 the records and 12 the reports. Reordering them in the route table
    // shifts these numbers.
    router->goBranch(0);
    settle();
    EXPECT_EQ(router->location(), "/dashboard");
    // Coming back has to restore the pushed detail page and its location, not the start of the
    // branch.
    router->goBranch(5);
    settle();
    EXPECT_EQ(router->location(), "/records/r1");
    EXPECT_TRUE(shown("RecordDetailScreen"));
    EXPECT_TRUE(router->pop());
    settle();
    EXPECT_TRUE(shown("RecordsScreen"));

    router->goBranch(12);  // the reports branch opens at its initial location
    settle();
    EXPECT_EQ(router->location(), "/reports");
    router->goBranch(1);
    settle();
    // The branch opens at the projects, whereas the location "/ovrin" leads to "/ovrin/today":
    // switching to a branch and going to its root address are different things.
    EXPECT_EQ(router->location(), "/ovrin/projects");
}

// The reports branch's stack, whatever navigator holds it.
std::vector<std::string> reportPageKeys(const engine::Navigator& navigator) {
    // Walks the navigators depth first, because a branch's pages sit in a navigator nested inside
    // the shell's page. Each match adds an entry, so a second copy of the page would show up as a
    // second key.
    std::vector<std::string> keys;
    for (const auto& page : navigator.pages) {
        if (page->key == "reports_hub") keys.push_back(page->key);
        for (const auto& inner : page->navigators) {
            auto more = reportPageKeys(inner);
            keys.insert(keys.end(), more.begin(), more.end());
        }
    }
    return keys;
}

TEST_F(RoutingTest, ReportsAndTemplatesShareOnePage) {
    session->signIn();
    show();
    go("/reports");
    // The pointer is kept to compare after the next navigation: the same object must be on screen
    // with its view changed, which rules out a rebuilt page that lost its state.
    auto* hub = dynamic_cast<GlobalReportsScreen*>(frame("GlobalReportsScreen"));
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->view(), ReportsHubView::reports);
    go("/reports/templates");
    EXPECT_EQ(dynamic_cast<GlobalReportsScreen*>(frame("GlobalReportsScreen")), hub);
    EXPECT_EQ(hub->view(), ReportsHubView::templates);
    // One key in the whole tree shows that the templates were not stacked as a second page on top
    // of the reports.
    EXPECT_EQ(reportPageKeys(router->root()), std::vector<std::string>{"reports_hub"});
}

TEST_F(RoutingTest, RootContextsAndPopupFlag) {
    session->signIn();
    // Signing in alone does not set up the navigator; its context is there once show() has put the
    // router in a window.
    EXPECT_EQ(rootNavigatorContext(), nullptr);
    show();
    go("/dashboard");
    ASSERT_NE(rootNavigatorContext(), nullptr);
    // The root overlay is the layer around the RouterView, so a dialog opened on it lies above the
    // shell and the pages covering it.
    EXPECT_EQ(rootOverlayContext(), overlay);

    // Held by reference, so the later reads see the observer's current value without asking for it
    // again.
    auto& open = vondi::popupRouteObserver()->hasOpenPopup();
    EXPECT_FALSE(open.value());
    auto* dashboard = find("DashboardScreen");
    // The result is kept but not awaited; the test is about the popup flag, which must rise with
    // the dialog and fall when its button closes it.
    auto answer = overlay->showDialog(*dashboard, engine::ui::DialogSpec<int>{
                                                      .title = "Sure?",
                                                      .buttons = {{"OK", "dialog-ok", 1}}});
    settle();
    EXPECT_TRUE(open.value());
    testing_support::click(*window, "dialog-ok");
    settle();
    EXPECT_FALSE(open.value());
}

// ---- the identity callback page, on the virtual clock ----

TEST_F(RoutingTest, CallbackPageTimesOutToLogin) {
    show();
    go("/auth/callback");
    EXPECT_TRUE(shownText("Completing sign-in..."));
    // Brackets the limit from both sides: at 5400 ms the page still waits and nothing is logged,
    // and 100 ms more, 5500 in all, brings the redirect and the warning.
    clock->advance(engine::milliseconds(5400));
    settle();
    EXPECT_EQ(router->location(), "/auth/callback");
    EXPECT_FALSE(logs->has("warn: OAuth callback timeout - redirecting to login"));
    clock->advance(engine::milliseconds(100));
    settle();
    EXPECT_EQ(router->location(), "/login");
    EXPECT_TRUE(logs->has("warn: OAuth callback timeout - redirecting to login")) << logs->all();
}

TEST_F(RoutingTest, CallbackPageMovesOnOnceSignedIn) {
    show();
    go("/auth/callback");
    clock->advance(engine::milliseconds(2000));
    settle();
    session->signIn();
    settle();
    // The sign-in does not move the location by itself, because signInRedirect lets
    // "/auth/callback" stay for signed-in users too. The page notices the user on its own, and has
    // moved on once another 500 ms have passed.
    EXPECT_EQ(router->location(), "/auth/callback");
    clock->advance(engine::milliseconds(500));
    settle();
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(RoutingTest, CallbackPageStopsWhenLeft) {
    show();
    go("/auth/callback");
    clock->advance(engine::milliseconds(1000));
    settle();
    // A public share location opens without a user. Another page would redirect to "/login" while
    // signed out, which could not be told apart from the timeout.
    go("/s/recordpub_1");
    // With the first 1000 ms this makes 7000, well past the 5500 ms limit. A timer that outlived
    // the page would have changed the location and written the warning by now.
    clock->advance(engine::milliseconds(6000));
    settle();
    EXPECT_EQ(router->location(), "/s/recordpub_1");
    EXPECT_FALSE(logs->has("warn: OAuth callback timeout - redirecting to login"));
}

}  // namespace
}  // namespace quillory
