/*
 * Drives the customer quotes tab, the quote detail screen and its linked project panel against a
 * scripted backend, and checks label texts, navigation, toasts and request counts. A test sets the
 * reply members of the fixture, opens a widget through a real router, waits until a named widget
 * appears and then compares. The backend handlers read those members when they run, so assigning a
 * new body changes the next answer. Fetched data is held by providers in the container and not by
 * the widgets, so showing a new body takes an invalidate as well as a fresh widget.
 */
#include "app/screens/quotes/customer_quote_detail_screen.h"
#include "app/screens/quotes/tabs/customer_quote_presentation.h"
#include "app/screens/quotes/tabs/customer_quotes_tab.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/core/routing/route_extras.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/services/providers/project_link_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"

#include <any>
#include <cstdlib>
#include <ctime>

namespace quillory::comparison_testing::customer_quotes_cases {
namespace {

// The ids a1 and cq1 in these paths are repeated in assessment(), openDetail() and the provider
// keys. They must stay the same, or the widgets would request paths that have no handler here.
constexpr const char* kList = "/go-api/assessments/a1/customer-quotes";
constexpr const char* kDetail = "/go-api/customer-quotes/cq1";
constexpr const char* kProject = "/go-api/assessments/a1/project";

// Builds a quote with defaults that a test overrides through extra. A key in extra replaces the
// default of that name, and a null stays in the object as null: {"customerEmail", nullptr} yields
// a quote whose email is null, not one without the key. Amount, currency, link, decline reason,
// line items and files have no default, so a plain quoteJson covers their absence.
Json quoteJson(const std::string& id, const std::string& status, Json extra = Json::object()) {
    Json q = Json::object({{"uid", id}, {"title", "Deck rebuild"}, {"status", status}, {"kind", "QUOTE"},
                           {"customerName", "Mia Cole"}, {"customerEmail", "mia@home.test"}, {"revision", 2},
                           {"createdAt", "2025-03-07T23:30:00Z"}});
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return q;
}

class CustomerQuotesTest : public ComparisonTest {
protected:
    std::shared_ptr<engine::Router> router;
    // Both are written when a recorded page is built and are not cleared between openings within a
    // test, so a later wait on pushed needs a location that differs from the earlier one.
    std::any pushedExtra;
    std::string pushed;
    // The list starts empty. Any listStatus other than 200 turns the answer into an error body and
    // leaves listBody unused.
    Json listBody = Json::object({{"customerQuotes", Json::array()}});
    int listStatus = 200;
    Json detailBody = quoteJson("cq1", "DRAFT");
    // Null stands for an assessment with no project linked, the state in which the panel offers
    // its create button. It is sent as a null "project" inside a 200 reply, which differs from a
    // failing projectStatus.
    Json project = nullptr;
    int projectStatus = 200;

    void SetUp() override {
        ComparisonTest::SetUp();
        // Capturing this rather than copies of the bodies lets a test change the answer after
        // SetUp. LinkedProjectPanelTest relies on it too, as it replaces detailBody once these
        // handlers are already registered.
        backend.on("GET", kList, [this](const LoggedRequest&) {
            return listStatus == 200 ? Reply::json(200, listBody)
                                     : Reply::json(listStatus, Json::object({{"message", "list down"}}));
        });
        backend.on("GET", kDetail, [this](const LoggedRequest&) { return Reply::json(200, detailBody); });
        backend.on("GET", kProject, [this](const LoggedRequest&) {
            return projectStatus == 200 ? Reply::json(200, Json::object({{"project", project}}))
                                        : Reply::json(projectStatus, Json::object({{"message", "down"}}));
        });
    }
    void TearDown() override {
        router.reset();
        ComparisonTest::TearDown();
    }
    vondi::AssessmentPtr assessment() {
        auto a = std::make_shared<vondi::Assessment>();
        a->id = "a1";
        return a;
    }
    // The widget under test at "/start", with every other location recorded.
    void openRouted(std::function<Gtk::Widget*(engine::Ref)> build) {
        // The router gets its own copy of build, because the route's builder is kept in the config
        // and runs after this function could have returned. A callable passed in must therefore
        // capture by value whatever it needs.
        engine::RouterConfig config;
        config.initialLocation = "/start";
        config.routes.push_back(engine::Route{.path = "/start", .builder = [build](const engine::PageContext& c) {
                                                  return build(c.ref);
                                              }});
        // Stands in for the real target pages. The location and its extra are stored while the
        // page is built, so once "pushed-page" can be found both members are already filled in.
        auto record = [this](const engine::PageContext& c) -> Gtk::Widget* {
            pushed = c.state.uri;
            pushedExtra = c.state.extra;
            auto* label = Gtk::manage(new Gtk::Label("Pushed"));
            label->set_name("pushed-page");
            return label;
        };
        // The places these tests navigate to: a quote row, a linked project and a file preview.
        for (const char* path : {"/assessments/:id/customer-quotes/:qid", "/ovrin/projects/:pid", "/file-preview"}) {
            config.routes.push_back(engine::Route{.path = path, .builder = record});
        }
        // Assigning here replaces the router of an earlier opening, so a second call in the same
        // test begins at "/start" again, whatever page the first one ended on.
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        settle();
    }
    void openTab() {
        auto given = assessment();
        openRouted([given](engine::Ref ref) { return Gtk::manage(new CustomerQuotesTab(std::move(ref), given)); });
        // Waiting for either outcome lets the same helper serve tests where the list request
        // fails; the caller then checks which of the two it got.
        waitFor([&] { return find("customer-quotes-view") || find("customer-quotes-error"); });
    }
    // Opens the detail screen and returns once the quote or an error is on screen. It can't be
    // used while the quote's answer is held back, since neither widget would appear; the title
    // test calls openRouted directly for that reason. A null summary means that no title came from
    // the list.
    void openDetail(std::shared_ptr<const CustomerQuoteSummary> summary = nullptr) {
        openRouted([summary](engine::Ref ref) {
            return Gtk::manage(new CustomerQuoteDetailScreen(std::move(ref), "a1", "cq1", summary));
        });
        waitFor([&] { return find("customer-quote-header-card") || find("customer-quote-error"); });
    }
    // True only if the widget exists and it and its parents are visible, so a card that is built
    // but hidden counts as not shown.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible();
    }
};

TEST_F(CustomerQuotesTest, HeaderCountsQuotesAndTheEmptyListExplainsHowToSendOne) {
    for (int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back(quoteJson("q" + std::to_string(i), "SENT"));
        listBody = Json::object({{"customerQuotes", list}});
        // The previous round's page is removed first so that find and textOf cannot pick up its
        // widgets, and the provider is invalidated so that the new tab fetches the new listBody
        // instead of reusing the last result.
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        container->invalidate(customerQuotesProvider("a1"));
        openTab();
        // Indexed by n, so the values in the loop above must stay within 0 to 2. The singular form
        // applies to 1 alone; 0 takes the plural.
        const char* expected[] = {"0 customer quotes", "1 customer quote", "2 customer quotes"};
        EXPECT_EQ(textOf("customer-quotes-count"), expected[n]);
        EXPECT_EQ(find("customer-quotes-empty") != nullptr, n == 0);
    }
    // This runs after the last round, with two quotes listed, so the hint is expected beside a
    // filled list and not just in the empty state.
    EXPECT_EQ(textOf("customer-quotes-hint"), "Use the Line Items tab · select items · Send to Customer");
}

TEST_F(CustomerQuotesTest, RowsShowCustomerKindRevisionAmountAndTheDeclineMark) {
    // Each quote varies one aspect and its id names the row's widgets: null email, empty name with
    // an amount, declined with and without a reason, and a reason on a quote that was not
    // declined.
    listBody = Json::object({{"customerQuotes",
                              Json::array({quoteJson("noemail", "DRAFT", Json::object({{"customerEmail", nullptr}})),
                                           quoteJson("noname", "SENT", Json::object({{"customerName", ""}, {"totalAmount", 1234.5}, {"currency", "gbp"}})),
                                           quoteJson("why", "DECLINED", Json::object({{"declineReason", "Too dear"}, {"kind", "ESTIMATE"}})),
                                           quoteJson("nowhy", "DECLINED"),
                                           quoteJson("sentwhy", "SENT", Json::object({{"declineReason", "ignored"}}))})}});
    openTab();
    struct Case {
        std::string id, customer, kind;
        std::optional<std::string> amount;
        bool mark;
        std::string badge;
    };
    // A null email drops the separator along with the address, while an empty name keeps it. An
    // empty amount means the row must have no amount widget at all. The mark needs both the
    // DECLINED status and a reason, so "nowhy" and "sentwhy" each miss one half.
    const std::vector<Case> cases = {
        {"noemail", "Mia Cole", "Quote · Rev 2", std::nullopt, false, "DRAFT"},
        {"noname", " · mia@home.test", "Quote · Rev 2", "£1,234.50", false, "SENT"},
        {"why", "Mia Cole · mia@home.test", "Estimate · Rev 2", std::nullopt, true, "DECLINED"},
        {"nowhy", "Mia Cole · mia@home.test", "Quote · Rev 2", std::nullopt, false, "DECLINED"},
        {"sentwhy", "Mia Cole · mia@home.test", "Quote · Rev 2", std::nullopt, false, "SENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string p = "customer-quote-row-" + c.id;
        EXPECT_EQ(textOf(p + "-title"), "Deck rebuild");
        EXPECT_EQ(textOf(p + "-badge"), c.badge);
        EXPECT_EQ(textOf(p + "-customer"), c.customer);
        EXPECT_EQ(textOf(p + "-kind"), c.kind);
        EXPECT_EQ(find(p + "-amount") != nullptr, c.amount.has_value());
        if (c.amount) EXPECT_EQ(textOf(p + "-amount"), *c.amount);
        EXPECT_EQ(find(p + "-declined-mark") != nullptr, c.mark);
    }
}

TEST(CustomerQuotePresentation, AmountsUseTheirOwnSymbolTable) {
    // Codes match in lower case too, as "gbp" and "eur" show. CAD, NZD, an unknown code and a
    // missing one all come out with a plain dollar sign.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"gbp", "£1,234.50"}, {"CAD", "$1,234.50"}, {"XYZ", "$1,234.50"}, {std::nullopt, "$1,234.50"},
        {"eur", "€1,234.50"}, {"NZD", "$1,234.50"}};
    for (const auto& [code, expected] : cases) EXPECT_EQ(customerQuoteAmount(1234.5, code), expected);
    EXPECT_EQ(customerQuoteBadgeRole(vondi::CustomerQuoteStatus::superseded), CustomerQuoteBadgeRole::neutral);
    EXPECT_EQ(customerQuoteBadgeRole(vondi::CustomerQuoteStatus::accepted), CustomerQuoteBadgeRole::tertiary);
}

TEST_F(CustomerQuotesTest, TappingARowPushesItsPageWithSummaryAndAssessment) {
    listBody = Json::object({{"customerQuotes", Json::array({quoteJson("cq1", "SENT")})}});
    openTab();
    auto* row = find("customer-quote-row-cq1");
    ASSERT_NE(row, nullptr);
    // The row reacts to the release of button 1, so no press is sent. The event lives on the stack
    // and borrows the row's window without taking a reference, so it must not go to
    // gdk_event_free. The row has to be realized by now, because get_window() returns null before
    // that.
    GdkEventButton event{};
    event.type = GDK_BUTTON_RELEASE;
    event.button = 1;
    event.window = row->get_window()->gobj();
    gtk_widget_event(row->gobj(), reinterpret_cast<GdkEvent*>(&event));
    waitFor([&] { return find("pushed-page") != nullptr; });
    EXPECT_EQ(pushed, "/assessments/a1/customer-quotes/cq1");
    // The pointer form of any_cast gives null on a type mismatch, which the assertion reports. The
    // casts further down throw instead, so the summary must be stored by value and the assessment
    // as exactly vondi::AssessmentPtr.
    const auto* map = std::any_cast<RouteExtraMap>(&pushedExtra);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->count("summary"));
    EXPECT_EQ(std::any_cast<CustomerQuoteSummary>(map->at("summary")).id, "cq1");
    ASSERT_TRUE(map->count("assessment"));
    EXPECT_EQ(std::any_cast<vondi::AssessmentPtr>(map->at("assessment"))->id, "a1");
}

TEST_F(CustomerQuotesTest, RetryFetchesOnceAndAFailedRefetchReplacesTheList) {
    listStatus = 500;
    openTab();
    EXPECT_EQ(textOf("customer-quotes-error-title"), "Failed to load customer quotes");
    listStatus = 200;
    listBody = Json::object({{"customerQuotes", Json::array({quoteJson("cq1", "SENT")})}});
    // Taken just before the click, so the requests made while opening the tab don't matter and the
    // check sees what the retry alone added.
    const std::size_t before = backend.requestsTo("GET", kList).size();
    testing_support::click(*window, "customer-quotes-retry");
    waitFor([&] { return find("customer-quote-row-cq1") != nullptr; });
    EXPECT_EQ(backend.requestsTo("GET", kList).size(), before + 1);
    listStatus = 500;
    // The tab stays mounted here, unlike in the tests that reopen it: the invalidation alone must
    // make it fetch again, and the failure must take the old rows away rather than leave them
    // beside the error.
    container->invalidate(customerQuotesProvider("a1"));
    waitFor([&] { return find("customer-quotes-error") != nullptr; });
    EXPECT_EQ(find("customer-quote-row-cq1"), nullptr);
}

TEST_F(CustomerQuotesTest, DetailShowsTheCardsItsStatusCallsFor) {
    struct Case {
        std::string status;
        Json extra;
        bool link, decline, project;
    };
    // The status decides first and the data second. A link counts only on a SENT quote and a
    // reason only on a DECLINED one; the DRAFT row carries both and shows neither card. ACCEPTED
    // shows the project card without any extra data.
    const std::vector<Case> cases = {
        {"SENT", Json::object({{"link", "https://quotes.test/v/abc"}}), true, false, false},
        {"SENT", Json::object(), false, false, false},
        {"DECLINED", Json::object({{"declineReason", "Over budget"}}), false, true, false},
        {"DECLINED", Json::object(), false, false, false},
        {"ACCEPTED", Json::object(), false, false, true},
        {"DRAFT", Json::object({{"link", "https://quotes.test/v/abc"}, {"declineReason", "x"}}), false, false, false},
        {"SUPERSEDED", Json::object(), false, false, false},
        {"CANCELLED", Json::object(), false, false, false},
    };
    for (const Case& c : cases) {
        // The dump tells apart rows that share a status, such as the two SENT ones.
        SCOPED_TRACE(c.status + c.extra.dump());
        detailBody = quoteJson("cq1", c.status, c.extra);
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        // The key is the assessment id followed by the quote id, the same pair openDetail() passes
        // to the screen. With another key the previous row's quote would stay in place.
        container->invalidate(customerQuoteDetailProvider({"a1", "cq1"}));
        openDetail();
        EXPECT_TRUE(shown("customer-quote-header-card"));
        EXPECT_TRUE(shown("customer-quote-files-card"));
        EXPECT_TRUE(shown("customer-quote-scope-card"));
        EXPECT_EQ(shown("customer-quote-link-card"), c.link);
        EXPECT_EQ(shown("customer-quote-decline-card"), c.decline);
        EXPECT_EQ(shown("customer-quote-project-card"), c.project);
        if (c.decline) EXPECT_EQ(textOf("customer-quote-decline-reason"), "Over budget");
        if (c.link) EXPECT_EQ(textOf("customer-quote-link"), "https://quotes.test/v/abc");
    }
}

TEST_F(CustomerQuotesTest, TitleComesFromTheSummaryElseTheQuoteElseQuote) {
    // Holding the answer keeps the screen in its loading state, where neither a summary nor a
    // quote can supply the title and refresh is disabled.
    backend.holdAnswers("GET", kDetail);
    openRouted([](engine::Ref ref) { return Gtk::manage(new CustomerQuoteDetailScreen(std::move(ref), "a1", "cq1", nullptr)); });
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_EQ(textOf("customer-quote-title"), "Quote");
    EXPECT_FALSE(find("customer-quote-refresh")->get_sensitive());
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return find("customer-quote-header-card") != nullptr; });
    EXPECT_EQ(textOf("customer-quote-title"), "Deck rebuild");
    EXPECT_TRUE(find("customer-quote-refresh")->get_sensitive());

    host->foreach([this](Gtk::Widget& w) { host->remove(w); });
    auto summary = std::make_shared<CustomerQuoteSummary>();
    // The title differs from the quote's "Deck rebuild" on purpose, so the check shows which
    // source won: the summary keeps priority even though the quote is loaded.
    summary->title = "From the list";
    openDetail(summary);
    EXPECT_EQ(textOf("customer-quote-title"), "From the list");
}

TEST_F(CustomerQuotesTest, RefreshSendsOneRequestAndSaysSo) {
    openDetail();
    const std::size_t before = backend.requestsTo("GET", kDetail).size();
    testing_support::click(*window, "customer-quote-refresh");
    settle();
    EXPECT_EQ(backend.requestsTo("GET", kDetail).size(), before + 1);
    // Comparing the whole list also proves that no second toast has followed by the time the
    // screen settles.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Refreshing…"});
}

TEST_F(CustomerQuotesTest, ScopeAndFilesCountTheirEntries) {
    // One file and two images add up to "Shared files · 3". Image i1 has no name yet still needs a
    // chip that can be clicked, and the whole number 80 must be shown with two decimals.
    detailBody = quoteJson("cq1", "DRAFT", Json::object({{"totalAmount", 80}, {"currency", "EUR"},
                                                          {"lineItems", Json::array({lineItem("l1", "Joists")})},
                                                          {"files", Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}})})},
                                                          {"images", Json::array({Json::object({{"id", "i1"}}), Json::object({{"id", "i2"}, {"name", "deck.jpg"}})})}}));
    openDetail();
    EXPECT_EQ(textOf("customer-quote-scope-title"), "Scope · 1 line item");
    EXPECT_EQ(textOf("customer-quote-scope-total"), "Total: €80.00");
    EXPECT_EQ(textOf("customer-quote-amount"), "€80.00");
    EXPECT_EQ(textOf("customer-quote-files-title"), "Shared files · 3");
    auto* chips = dynamic_cast<Gtk::FlowBox*>(find("customer-quote-files"));
    ASSERT_NE(chips, nullptr);
    std::vector<std::string> order;
    // A FlowBox wraps what is added to it in a FlowBoxChild, which is a Bin, so the named chip is
    // the child of each entry and not the entry itself.
    for (Gtk::Widget* child : chips->get_children()) {
        order.push_back(static_cast<Gtk::Bin*>(child)->get_child()->get_name());
    }
    // Images come before files, although the JSON above lists files first.
    EXPECT_EQ(order, (std::vector<std::string>{"customer-quote-image-i1", "customer-quote-image-i2", "customer-quote-file-f1"}));
    testing_support::click(*window, "customer-quote-image-i1");
    waitFor([&] { return find("pushed-page") != nullptr; });
    EXPECT_EQ(pushed, "/file-preview");

    host->foreach([this](Gtk::Widget& w) { host->remove(w); });
    detailBody = quoteJson("cq1", "DRAFT");
    container->invalidate(customerQuoteDetailProvider({"a1", "cq1"}));
    // The first half ended on the preview page; openDetail() builds a new router that starts at
    // "/start", so the detail screen is in front again.
    router.reset();
    openDetail();
    // This quote has no lineItems, files, images or totalAmount keys. Missing lists count as
    // empty, and a missing amount removes both amount labels instead of showing a zero.
    EXPECT_EQ(textOf("customer-quote-scope-title"), "Scope · 0 line items");
    EXPECT_EQ(textOf("customer-quote-scope-empty"), "No line items in this quote.");
    EXPECT_EQ(textOf("customer-quote-files-empty"), "No files shared with the customer.");
    EXPECT_EQ(find("customer-quote-scope-total"), nullptr);
    EXPECT_EQ(find("customer-quote-amount"), nullptr);
}

TEST_F(CustomerQuotesTest, DatesAreTheCalendarDayAsReceivedWhateverTheLocalZone) {
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. After that, previous is only
    // tested for null, which separates an unset TZ from one set to an empty string.
    const std::string saved = previous ? previous : "";
    detailBody = quoteJson("cq1", "DRAFT", Json::object({{"sentAt", "2025-03-08T01:00:00Z"}}));
    // Each zone would break one label if times were converted. In Auckland, 13 hours ahead,
    // 2025-03-07T23:30Z is already 12:30 on the 8th, so "Created" would be a day late. In Los
    // Angeles, 8 hours behind, 2025-03-08T01:00Z is still 17:00 on the 7th, so "Sent" would be a
    // day early.
    for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        container->invalidate(customerQuoteDetailProvider({"a1", "cq1"}));
        openDetail();
        EXPECT_EQ(textOf("customer-quote-created"), "Created 2025-03-07");
        EXPECT_EQ(textOf("customer-quote-sent"), "Sent 2025-03-08");
        EXPECT_EQ(textOf("customer-quote-revision"), "Rev 2");
    }
    // TZ belongs to the whole process, so it is put back for the tests that run later. An ASSERT
    // in the loop would return early and skip this, whereas a failing EXPECT carries on to here.
    if (previous) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(CustomerQuotesTest, CopyLinkOpensThePublicOnlyShareDialog) {
    // The quote must be SENT and have a link, otherwise the card with the copy button is not
    // shown.
    detailBody = quoteJson("cq1", "SENT", Json::object({{"link", "https://quotes.test/v/abc"}}));
    openDetail();
    // Counts requests to all paths, so the check below proves that opening the dialog contacts the
    // backend nowhere.
    const std::size_t before = backend.requests().size();
    testing_support::click(*window, "customer-quote-copy-link");
    settle();
    waitFor([&] { return testing_support::findLabelByText(*window, "Anyone with this link can view the quote") != nullptr; });
    EXPECT_EQ(backend.requests().size(), before);
}

// Starts from an ACCEPTED quote, the status for which the detail screen shows the project card
// that holds the panel.
class LinkedProjectPanelTest : public CustomerQuotesTest {
protected:
    void SetUp() override {
        CustomerQuotesTest::SetUp();
        detailBody = quoteJson("cq1", "ACCEPTED");
    }
};

TEST_F(LinkedProjectPanelTest, ShowsLoadingThenFailureOrTheLinkedProject) {
    project = Json::object({{"id", "p1"}, {"name", "Deck works"}, {"description", "Rebuild the rear deck"}});
    // Only the project answer is held. The quote itself still arrives, so openDetail() can finish
    // while the panel is left loading.
    backend.holdAnswers("GET", kProject);
    openDetail();
    waitFor([&] { return find("linked-project-loading") != nullptr; });
    EXPECT_EQ(textOf("linked-project-header"), "Linked project");
    int w = 0, h = 0;
    find("linked-project-loading")->get_size_request(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(20, 20));
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return find("linked-project-name") != nullptr; });
    EXPECT_EQ(textOf("linked-project-name"), "Deck works");
    EXPECT_EQ(textOf("linked-project-description"), "Rebuild the rear deck");
    EXPECT_EQ(find("linked-project-create"), nullptr);
    testing_support::click(*window, "linked-project-view-button");
    waitFor([&] { return pushed == "/ovrin/projects/p1"; });

    // Without a description only the name shows.
    project = Json::object({{"id", "p2"}, {"name", "Fence"}, {"description", nullptr}});
    host->foreach([this](Gtk::Widget& w) { host->remove(w); });
    container->invalidate(linkedProjectProvider("a1"));
    openDetail();
    waitFor([&] { return find("linked-project-name") != nullptr; });
    EXPECT_EQ(textOf("linked-project-name"), "Fence");
    EXPECT_EQ(find("linked-project-description"), nullptr);

    // A failed lookup must not look like "no project linked": the panel shows the error and offers
    // no create button, as a project may well exist.
    projectStatus = 500;
    host->foreach([this](Gtk::Widget& w) { host->remove(w); });
    container->invalidate(linkedProjectProvider("a1"));
    openDetail();
    waitFor([&] { return find("linked-project-error") != nullptr; });
    EXPECT_EQ(textOf("linked-project-error"), "Could not load project info.");
    EXPECT_EQ(find("linked-project-create"), nullptr);
}

TEST_F(LinkedProjectPanelTest, CreatesTheProjectAndOpensIt) {
    // The space in the id is there to test escaping: "p 9" has to appear as "p%209" in the
    // location that is opened.
    backend.on("POST", kProject, Reply::json(201, Json::object({{"id", "p 9"}, {"name", "Deck"}, {"status", "ACTIVE"}})));
    // Keeps the create request unanswered, so the disabled button and its progress indicator can
    // be observed.
    backend.holdAnswers("POST", kProject);
    openDetail();
    waitFor([&] { return find("linked-project-create") != nullptr; });
    EXPECT_EQ(textOf("linked-project-none-text"), "No project linked yet. Create one to turn this scope into a programme.");
    testing_support::click(*window, "linked-project-create");
    settle();
    // A second press while the first runs is not possible; the spinner stands in for the icon.
    EXPECT_FALSE(find("linked-project-create")->get_sensitive());
    EXPECT_TRUE(find("linked-project-create-progress")->get_visible());
    // clicked() emits the signal directly and GTK does so even for an insensitive button, so this
    // reaches the handler past the disabled state. The pending count of 1 shows that the second
    // press sent no request.
    static_cast<Gtk::Button*>(find("linked-project-create"))->clicked();
    settle();
    EXPECT_EQ(backend.pendingCount(), 1u);
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return find("pushed-page") != nullptr; });
    EXPECT_EQ(backend.requestsTo("POST", kProject).size(), 1u);
    EXPECT_EQ(pushed, "/ovrin/projects/p%209");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Project created: Deck"});
}

TEST_F(LinkedProjectPanelTest, AConflictNamingAProjectOpensIt) {
    // The conflict names the linked project in existingProjectId, and that turns the failed create
    // into a navigation to p1. The toast uses its own wording rather than the server's message.
    backend.on("POST", kProject, Reply::json(409, Json::object({{"existingProjectId", "p1"}, {"message", "linked"}})));
    openDetail();
    waitFor([&] { return find("linked-project-create") != nullptr; });
    // The project the server says is linked already.
    project = Json::object({{"id", "p1"}, {"name", "Deck"}, {"status", "ACTIVE"}});
    testing_support::click(*window, "linked-project-create");
    waitFor([&] { return pushed == "/ovrin/projects/p1"; });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Opening the project already linked to this job"});
}

TEST_F(LinkedProjectPanelTest, AConflictWithoutAProjectLeavesTheButtonUsable) {
    // With no project id in the conflict there is nothing to open, so the message is reported
    // instead. The toast must drop the "Exception: " prefix but keep the rest, and the button must
    // be enabled again so that the user can retry.
    backend.on("POST", kProject, Reply::json(409, Json::object({{"message", "Exception: project store busy"}})));
    openDetail();
    waitFor([&] { return find("linked-project-create") != nullptr; });
    testing_support::click(*window, "linked-project-create");
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts().back().find("Exception: "), std::string::npos);
    EXPECT_NE(toastTexts().back().find("project store busy"), std::string::npos);
    EXPECT_TRUE(find("linked-project-create")->get_sensitive());
}

}  // namespace
}  // namespace quillory::comparison_testing::customer_quotes_cases
