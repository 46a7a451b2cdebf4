/*
 * Drives the quote requests tab through scripted HTTP replies and checks what it shows, fetches,
 * pushes and posts. The fixture's list handlers read their body and status when a request arrives,
 * so a test sets those members before the step that triggers the fetch. The tab is mounted alone
 * or under a small router whose pages record what was pushed to them. Steps find widgets by name,
 * act on them and then wait, because replies arrive and rows are built later than the action that
 * asks for them. The chip layout is tested apart, in a window of its own and without the fixture.
 */
#include "app/screens/quotes/tabs/quote_requests_tab.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/core/routing/route_extras.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/screens/quotes/tabs/quote_compare_chips.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"

#include <any>
#include <cstdlib>
#include <ctime>
#include <set>

namespace quillory::comparison_testing::quote_requests_tab_cases {
namespace {

// The "a1" in both paths has to match the id set in assessment(), or the tab's requests miss these
// handlers.
constexpr const char* kRequests = "/go-api/assessments/a1/quote-requests";
constexpr const char* kQuotes = "/go-api/assessments/a1/contractor-quotes";

// The id travels under "uid" here, while a quote's nested request uses "id". Counts are plain
// numbers: 1 and 0 are expected on the tile as "1 contractor · 0 submitted".
Json summary(const std::string& id, const std::string& title, const std::string& status, int contractors,
             int submitted) {
    return Json::object({{"uid", id}, {"title", title}, {"status", status}, {"createdAt", "2024-03-01T10:00:00Z"},
                         {"contractorCount", contractors}, {"submittedCount", submitted}});
}

// Builds one quote with its parent request nested inside. The nested request is OPEN whatever the
// quote's own status is, and fields left out of extra stay absent from the JSON.
Json listQuote(const std::string& id, const std::string& name, const std::string& status, const std::string& request,
               const std::string& title, Json extra = Json::object()) {
    Json q = Json::object({{"id", id}, {"contractorName", name}, {"status", status},
                           {"quoteRequest", Json::object({{"id", request}, {"title", title}, {"status", "OPEN"}})}});
    // Merged last, so a key in extra adds to the base fields or replaces one of them. The default
    // empty object changes nothing.
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return q;
}

// Requests A (applied default, then a submitted one), B (all open) and an untitled C without a total; A again last.
Json quotesReply() {
    // Array positions matter: they come back as the number in the row keys. A's quotes sit at 0, 2
    // and 4, so grouping has to gather rows that are not neighbours.
    return Json::object(
        {{"contractorQuotes",
          Json::array({listQuote("qa1", "Harbour", "SUBMITTED", "A", "Roof",
                                 Json::object({{"totalAmount", 100}, {"contractorEmail", "h@x.test"},
                                               {"submittedAt", "2024-03-06T22:30:00Z"}})),
                       listQuote("qb1", "Ridge", "OPEN", "B", "Gutters"),
                       listQuote("qa2", "Coastal", "APPLIED", "A", "Roof",
                                 Json::object({{"totalAmount", 250.5}, {"contractorEmail", ""}})),
                       listQuote("qc1", "Summit", "SUBMITTED", "C", ""),
                       listQuote("qa3", "Late", "OPEN", "A", "Roof")})}});
}

// Holds the replies, the router and what the routed pages received. The handlers and page builders
// capture this, so they read and write these members while the test runs.
class TabTest : public ComparisonTest {
protected:
    std::shared_ptr<engine::Router> router;
    // Copies of the extras handed to each page, kept so that a test can unpack them after the
    // navigation is done.
    std::any detailExtra, comparisonExtra;
    std::string detailPath;
    // Counts how often the comparison page was built, which gives a test something to wait on
    // after a push.
    int comparisons = 0;
    Json requestsBody = Json::object({{"quoteRequests", Json::array()}});
    Json quotesBody = quotesReply();
    // Anything but 200 answers the list with that status.
    int requestsStatus = 200, quotesStatus = 200;

    void SetUp() override {
        ComparisonTest::SetUp();
        // Evaluated for each request, not once at set-up: changing requestsBody or requestsStatus
        // in mid-test affects the next fetch.
        backend.on("GET", kRequests, [this](const LoggedRequest&) {
            return requestsStatus == 200 ? Reply::json(200, requestsBody)
                                         : Reply::json(requestsStatus, Json::object({{"message", "down"}}));
        });
        // Same rule as for the requests list, with its own status, so one list can fail while the
        // other loads.
        backend.on("GET", kQuotes, [this](const LoggedRequest&) {
            return quotesStatus == 200 ? Reply::json(200, quotesBody)
                                       : Reply::json(quotesStatus, Json::object({{"message", "down"}}));
        });
    }
    // Releases the fixture's hold on the router before the base class tears down. Tests that used
    // open() never set it, and resetting a null pointer does nothing.
    void TearDown() override {
        router.reset();
        ComparisonTest::TearDown();
    }
    vondi::AssessmentPtr assessment() {
        auto a = std::make_shared<vondi::Assessment>();
        a->id = "a1";
        return a;
    }
    // Mounts the tab as a routed page, for tests that follow a navigation. The tab is built by its
    // route, so it is looked up by widget name once it appears; the result is null if it never
    // does.
    QuoteRequestsTab* openRouted() {
        engine::RouterConfig config;
        config.initialLocation = "/tab";
        auto given = assessment();
        // The assessment is captured by value as a shared pointer, so it outlives this function
        // and each build of the page gets the same object.
        config.routes.push_back(engine::Route{.path = "/tab", .builder = [given](const engine::PageContext& c) -> Gtk::Widget* {
                                                  return Gtk::manage(new QuoteRequestsTab(c.ref, given));
                                              }});
        // Nested under the detail route, which makes its full path
        // /assessments/:id/quotes/:quoteRequestId/comparison. It is built first because it is
        // moved into the parent's routes below.
        engine::Route comparison{.path = "comparison", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                                     ++comparisons;
                                     comparisonExtra = c.state.extra;
                                     return Gtk::manage(new Gtk::Label("Comparison"));
                                 }};
        config.routes.push_back(engine::Route{.path = "/assessments/:id/quotes/:quoteRequestId",
                                              .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                                                  detailExtra = c.state.extra;
                                                  detailPath = c.state.param("quoteRequestId");
                                                  auto* label = Gtk::manage(new Gtk::Label("Detail"));
                                                  label->set_name("detail-page");
                                                  return label;
                                              },
                                              .routes = {std::move(comparison)}});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        // Lets the view take the spare height. The lists build rows by what is in view, so they
        // need real height to show anything.
        view->set_vexpand(true);
        place(view);
        waitFor([&] { return find("QuoteRequestsTab") != nullptr; });
        return dynamic_cast<QuoteRequestsTab*>(find("QuoteRequestsTab"));
    }
    // Mounts the tab with no router around it, which is enough for tests that never leave the tab.
    QuoteRequestsTab* open() { return place(new QuoteRequestsTab(root->ref(), assessment())); }
    // Existing is not enough. The widget and its parents must be visible, and it must be mapped,
    // which rules out a page that is present in the tree but not on display.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // A failed assertion here returns from this helper, not from the test: the failure is recorded
    // with the button's name and the caller carries on.
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
    // Switches to the other view and accepts any of its three outcomes, so tests of a filled, an
    // empty and a failed list can share it.
    void allQuotes() {
        press("quote-requests-view-all-quotes");
        waitFor([&] { return shown("all-quotes-view") || shown("all-quotes-empty") || shown("all-quotes-error"); });
        rowsBuilt("all-quotes-list");
    }
    // The list's rows in view are built a frame after it is shown.
    void rowsBuilt(const std::string& list) {
        // A list that cannot be found ends the wait at once, which is what happens in the empty
        // and error states. A list that exists must have built at least one row.
        waitFor([&] {
            auto* l = dynamic_cast<engine::ui::VirtualList*>(find(list));
            return !l || l->builtCount() > 0;
        });
        settle();
    }
    // Opens the menu by its active state, without a pointer. It stays open until something sets it
    // inactive.
    void openMenu(const std::string& id) {
        auto* menu = dynamic_cast<Gtk::MenuButton*>(find("quote-request-actions-" + id));
        ASSERT_NE(menu, nullptr);
        menu->set_active(true);
        settle();
    }
    std::string label(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        return button ? std::string(button->get_label()) : "<none>";
    }
    // False both for a radio that is not picked and for one that is not there.
    bool active(const std::string& quote) {
        auto* radio = dynamic_cast<Gtk::RadioButton*>(find("quote-radio-" + quote));
        return radio && radio->get_active();
    }
    // The chips are drawn inside a single field and are no widgets of their own, so their texts
    // come from the field's recorded places. No field gives an empty list.
    std::vector<std::string> chips() {
        std::vector<std::string> out;
        Gtk::Widget* field = find("all-quotes-compare-chips");
        if (!field) return out;
        for (const auto& place : quillory::quoteCompareChipPlaces(*field)) out.push_back(place.chip.text);
        return out;
    }
    std::vector<std::string> rowKeys(QuoteRequestsTab& tab) {
        std::vector<std::string> out;
        // Keeps what follows the first colon, so a key text such as "x:group-A" becomes "group-A".
        // Without a colon, find gives npos, adding 1 wraps to 0, and the whole text is kept.
        for (const auto& key : tab.allQuotesList()->keys()) out.push_back(key.text().substr(key.text().find(':') + 1));
        return out;
    }
};

TEST_F(TabTest, RequestsShowCountsTilesAndTheirMenus) {
    struct Case {
        Json list;
        std::string count;
    };
    // One, two and no requests: the singular, the plural, and zero, which takes the plural too and
    // brings up the empty message.
    const std::vector<Case> cases{
        {Json::array({summary("r1", "Roof", "OPEN", 1, 0)}), "1 quote request"},
        {Json::array({summary("r1", "Roof", "OPEN", 1, 0), summary("r2", "Gutters", "CLOSED", 3, 2)}),
         "2 quote requests"},
        {Json::array(), "0 quote requests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Set before open(), because mounting the tab starts the fetch that reads it.
        requestsBody = Json::object({{"quoteRequests", c.list}});
        auto* tab = open();
        waitFor([&] { return shown("quote-requests-view"); });
        if (!c.list.empty()) {
            // A second wait, since the view can be on display a frame before its rows are built.
            waitFor([&] { return shown("quote-request-tile-r1"); });
            ASSERT_NE(tab->requestsList(), nullptr);
            // The row counts and height go into the failure text to tell a list without data from
            // one that was given no room.
            ASSERT_TRUE(shown("quote-request-tile-r1")) << tab->requestsList()->rowCount() << " rows, "
                                                        << tab->requestsList()->builtCount() << " built, "
                                                        << tab->requestsList()->get_allocated_height();
        }
        EXPECT_EQ(textOf("quote-requests-count"), c.count);
        EXPECT_EQ(textOf("quote-requests-hint"), "Use the Line Items tab · select items · Send for pricing");
        EXPECT_EQ(textOf("quote-requests-beta-badge"), "BETA");
        if (c.list.empty()) {
            EXPECT_EQ(textOf("quote-requests-empty-title"), "No quote requests yet");
            EXPECT_EQ(textOf("quote-requests-empty-message"),
                      "Go to Line Items, select the items you want priced, and tap \"Send for pricing\" in the "
                      "selection bar.");
        } else {
            EXPECT_EQ(textOf("quote-request-counts-r1"), "1 contractor · 0 submitted");
            EXPECT_EQ(textOf("quote-request-status-r1"), "OPEN");
            openMenu("r1");
            EXPECT_NE(find("quote-request-action-close"), nullptr);
            EXPECT_NE(find("quote-request-action-delete"), nullptr);
            // Closed again so that r1's menu is not still open when r2's is opened or the tab is
            // removed.
            dynamic_cast<Gtk::MenuButton*>(find("quote-request-actions-r1"))->set_active(false);
            settle();
        }
        if (c.list.size() == 2) {
            EXPECT_EQ(textOf("quote-request-counts-r2"), "3 contractors · 2 submitted");
            EXPECT_EQ(textOf("quote-request-status-r2"), "CLOSED");
            openMenu("r2");
            // Searches inside r2's own menu, because r1's menu has an item with the same name. A
            // closed request must not offer to be closed.
            EXPECT_EQ(find("quote-request-actions-menu-r2") ? testing_support::findByName(
                                                                   *find("quote-request-actions-menu-r2"),
                                                                   "quote-request-action-close")
                                                             : nullptr,
                      nullptr);
        }
        // The tab is detached, then deleted by hand, so the next case starts with a new one.
        // Settling lets the old list be released, and the next tab then fetches the new body.
        host->remove(*tab);
        delete tab;
        settle();
    }
}

// Counts logged requests: the quotes list is not fetched until its view opens, and the requests
// list is fetched a second time on return.
TEST_F(TabTest, ListsAreFetchedOnlyWhileTheirViewIsShown) {
    auto* tab = open();
    waitFor([&] { return shown("quote-requests-view"); });
    EXPECT_EQ(backend.requestsTo("GET", kRequests).size(), 1u);
    EXPECT_TRUE(backend.requestsTo("GET", kQuotes).empty());
    allQuotes();
    EXPECT_EQ(backend.requestsTo("GET", kQuotes).size(), 1u);
    settle();
    press("quote-requests-view-requests");
    waitFor([&] { return shown("quote-requests-view"); });
    // Released while hidden: coming back loads again.
    EXPECT_EQ(backend.requestsTo("GET", kRequests).size(), 2u);
    EXPECT_NE(tab, nullptr);
}

// Follows one tab from its default pick through new picks to the comparison dialog. The steps
// build on each other, so their order matters.
TEST_F(TabTest, GroupsDefaultsPicksAndTheCompareBar) {
    auto* tab = open();
    allQuotes();
    // Groups come in order of first appearance, A, B, C, and each quote keeps its index in the
    // reply: qa3 is last in the array at 4, yet is listed under A before group B.
    EXPECT_EQ(rowKeys(*tab), (std::vector<std::string>{"group-A", "quote-A-0", "quote-A-2", "quote-A-4", "group-B",
                                                       "quote-B-1", "group-C", "quote-C-3"}));
    EXPECT_EQ(textOf("quote-group-title-A"), "Roof");
    // The group heading replaces an empty title with a general one. The chip tooltip and the
    // dialog, checked further down, leave it empty.
    EXPECT_EQ(textOf("quote-group-title-C"), "Quote request");
    // The expected text goes through the same local-time conversion, so the check holds in
    // whatever time zone the test runs.
    EXPECT_EQ(textOf("quote-row-date-qa1"), dayMonthYearText(vondi::DateTime::parse("2024-03-06T22:30:00Z")));
    EXPECT_EQ(textOf("quote-row-date-qb1"), "Not submitted");
    EXPECT_EQ(textOf("quote-row-total-qb1"), "—");
    EXPECT_EQ(textOf("quote-row-email-qa1"), "h@x.test");
    // An empty email gets no label at all, unlike a missing date or total, which show placeholder
    // text.
    EXPECT_EQ(find("quote-row-email-qa2"), nullptr);
    EXPECT_EQ(textOf("quote-row-status-qa2"), "APPLIED");

    // The applied quote is picked before any touch; the open group has nothing.
    EXPECT_TRUE(active("qa2"));
    EXPECT_TRUE(shown("all-quotes-compare-bar"));
    EXPECT_EQ(chips(), std::vector<std::string>{"Coastal · $250.50"});
    EXPECT_EQ(textOf("all-quotes-combined-total"), "$250.50");
    // This local hides the fixture's open() for the rest of the test.
    auto* open = dynamic_cast<Gtk::RadioButton*>(find("quote-radio-qb1"));
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->is_sensitive());
    EXPECT_EQ(find("quote-row-qb1")->get_tooltip_text(), "Only submitted quotes can be compared");
    // Taps the whole row, not the radio: the row must refuse the pick as well, and A's default
    // must stay the sole chip.
    testing_support::tap(*find("quote-row-qb1"));
    settle();
    EXPECT_FALSE(open->get_active());
    EXPECT_EQ(chips().size(), 1u);

    // A submitted pick replaces A's default only; C's pick has no total.
    testing_support::tap(*find("quote-row-qa1"));
    settle();
    EXPECT_TRUE(active("qa1"));
    EXPECT_FALSE(active("qa2"));
    // C had no pick until now, as a submitted quote is not chosen by default, so this adds a
    // second chip where the tap on qa1 swapped one.
    testing_support::tap(*find("quote-row-qc1"));
    settle();
    // Chips follow group order. The missing total reads as $0.00 on its chip and adds nothing to
    // the sum: 100 + 0 gives $100.00.
    EXPECT_EQ(chips(), (std::vector<std::string>{"Harbour · $100.00", "Summit · $0.00"}));
    EXPECT_EQ(textOf("all-quotes-combined-total"), "$100.00");
    // Each chip's tooltip is its request's title, as it is (an untitled request's is empty).
    std::vector<std::string> tips;
    for (const auto& place : quoteCompareChipPlaces(*find("all-quotes-compare-chips"))) tips.push_back(place.chip.tooltip);
    EXPECT_EQ(tips, (std::vector<std::string>{"Roof", ""}));

    // Picks survive a trip to the other view.
    press("quote-requests-view-requests");
    allQuotes();
    EXPECT_TRUE(active("qa1"));
    EXPECT_EQ(chips().size(), 2u);

    press("all-quotes-compare-btn");
    ASSERT_TRUE(shown("quote-compare-dialog"));
    EXPECT_EQ(textOf("quote-compare-dialog-title"), "Compare 2 quotes");
    EXPECT_EQ(textOf("quote-compare-request-qc1"), "");
    // The dialog marks the missing total with a dash, where the chip for the same quote says
    // $0.00.
    EXPECT_EQ(textOf("quote-compare-total-qc1"), "—");
    EXPECT_EQ(textOf("quote-compare-date-qc1"), "—");
    EXPECT_EQ(textOf("quote-compare-footer-total"), "$100.00");
    settle();
    // The columns share the width 3 : 2 : 1 : 1 : 1 with 12-pixel gaps.
    auto* row = dynamic_cast<Gtk::Box*>(find("quote-compare-row-qa1"));
    ASSERT_NE(row, nullptr);
    const auto cells = row->get_children();
    // Five cells make 8 shares and 4 gaps. A row 848 pixels wide would leave 848 - 48 = 800, so
    // one share is 100 and the cells are 300, 200, 100, 100 and 100. The assertion also guards the
    // indexing below.
    ASSERT_EQ(cells.size(), 5u);
    // The dialog lays out on the display's own time, growing to the window: wait for its settled widths.
    const int shareOf[] = {3, 2, 1, 1, 1};
    testing_support::pumpUntil([&] {
        const double one = cells[4]->get_allocated_width();
        // Needed because GTK reports a width of 1 before layout. With each cell at 1, the widest
        // differs from its share by |1 - 3| = 2, which the tolerance below would accept as
        // settled.
        if (one <= 1) return false;
        for (std::size_t i = 0; i < 5; ++i) {
            if (std::abs(cells[i]->get_allocated_width() - one * shareOf[i]) > 2.0) return false;
        }
        return true;
    });
    // Read again after the wait, because the widths kept changing while the dialog grew.
    const double unit = cells[4]->get_allocated_width();
    const int shares[] = {3, 2, 1, 1, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(cells[i]->get_allocated_width(), unit * shares[i], 2.0) << i;
        if (i > 0) {
            Gtk::Allocation a = cells[i - 1]->get_allocation(), b = cells[i]->get_allocation();
            // The gap is exact, from one cell's right edge to the next one's left edge; the
            // 2-pixel tolerance covers just the rounding of widths.
            EXPECT_EQ(b.get_x() - (a.get_x() + a.get_width()), 12) << i;
        }
    }
    press("quote-compare-dialog-close");
    EXPECT_EQ(find("quote-compare-dialog"), nullptr);
    EXPECT_NE(tab, nullptr);
}

// The bar's chips, drawn in one field: they wrap at their own widths without
// overlapping, and a pick that changes one chip leaves the others' places.
TEST(QuoteCompareChips, WrapAtTheirWidthsAndKeepTheOthersWhenOneChanges) {
    // GTK widgets cannot be created without a display, so a run without one skips the test and
    // does not fail.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    auto* field = makeQuoteCompareChips("chips");
    window.add(*field);
    std::vector<QuoteCompareChip> picks;
    // Twelve chips are too many for one 300-pixel line, and the two-digit ones have longer texts,
    // so widths differ between chips.
    for (int i = 0; i < 12; ++i) picks.push_back({"q" + std::to_string(i), "Contractor " + std::to_string(i) + " · $1,000.00", "Roof"});
    setQuoteCompareChips(*field, picks, 0xFF000000u, 0xFFDDDDDDu);
    window.set_default_size(300, -1);
    window.show_all();
    testing_support::pumpUntilIdle();
    // Lays the field out at exactly 300 pixels, whatever width the window really got. The height
    // is asked for first, because it depends on how many lines the chips wrap to at that width.
    auto laid = [&] {
        Gtk::Allocation whole(0, 0, 300, window.get_allocated_height());
        int minimum = 0, natural = 0;
        field->get_preferred_height_for_width(300, minimum, natural);
        whole.set_height(natural);
        field->size_allocate(whole);
        return quoteCompareChipPlaces(*field);
    };
    const auto places = laid();
    ASSERT_EQ(places.size(), 12u);
    // One entry per distinct top edge, so its size is the number of lines the chips take.
    std::set<int> rows;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& p = places[i];
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x + p.width, 300) << i;
        rows.insert(p.y);
        // Compares neighbours on the same line only; they must be at least 8 pixels apart. The
        // first chip of a line has no left neighbour there.
        if (i > 0 && places[i - 1].y == p.y) EXPECT_GE(p.x, places[i - 1].x + places[i - 1].width + 8) << i;
    }
    EXPECT_GT(rows.size(), 1u) << "wrapped";
    // The last pick changes: every chip before it keeps its place.
    picks.back() = {"q99", "Other · $5.00", "Gutters"};
    setQuoteCompareChips(*field, picks, 0xFF000000u, 0xFFDDDDDDu);
    const auto after = laid();
    ASSERT_EQ(after.size(), 12u);
    // Stops one short: the last chip is the one that changed, and its shorter text may give it
    // another place.
    for (std::size_t i = 0; i + 1 < after.size(); ++i) {
        EXPECT_EQ(after[i].x, places[i].x);
        EXPECT_EQ(after[i].y, places[i].y);
    }
    EXPECT_EQ(after.back().chip.text, "Other · $5.00");
    EXPECT_EQ(after.back().chip.tooltip, "Gutters");
}

// Covers the singular title for a single pick, and a list in which nothing can be picked and so no
// bar appears.
TEST_F(TabTest, OnePickSaysQuoteAndAllOpenShowsNoBar) {
    struct Case {
        Json list;
        bool bar;
        std::string title;
    };
    const std::vector<Case> cases{
        {Json::array({listQuote("q1", "Ann", "SUBMITTED", "A", "Roof", Json::object({{"totalAmount", 12.5}}))}), true,
         "Compare 1 quote"},
        {Json::array({listQuote("q1", "Ann", "OPEN", "A", "Roof")}), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        quotesBody = Json::object({{"contractorQuotes", c.list}});
        auto* tab = open();
        allQuotes();
        // The tap is required, since a submitted quote is not picked by default the way an applied
        // one is.
        if (c.bar) testing_support::tap(*find("quote-row-q1"));
        settle();
        EXPECT_EQ(shown("all-quotes-compare-bar"), c.bar);
        if (c.bar) {
            press("all-quotes-compare-btn");
            EXPECT_EQ(textOf("quote-compare-dialog-title"), c.title);
            press("quote-compare-dialog-close");
        }
        host->remove(*tab);
        delete tab;
        settle();
        // Drops the cached quotes so that the next case's tab fetches the new body and does not
        // show the previous list.
        container->invalidate(assessmentContractorQuotesProvider("a1"));
    }
}

TEST_F(TabTest, DatesAreLocalDays) {
    // Twelve hours ahead of UTC: late on 6 March UTC is the 7th there.
    vondi::DateTime::setLocalTimeZoneForTesting("Etc/GMT-12");
    open();
    allQuotes();
    // Etc zone names carry the reversed sign, so GMT-12 is UTC+12: 22:30 on the 6th plus 12 hours
    // is 10:30 on the 7th.
    EXPECT_EQ(textOf("quote-row-date-qa1"), "7 Mar 2024");
    testing_support::tap(*find("quote-row-qa1"));
    settle();
    press("all-quotes-compare-btn");
    EXPECT_EQ(textOf("quote-compare-date-qa1"), "7 Mar 2024");
    // The override is held outside the fixture and would carry over into later tests, so it is
    // cleared here.
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

TEST_F(TabTest, TheInlineComparisonWatchesItsRequestOnlyWhileOpen) {
    const std::string detail = "/go-api/quote-requests/A";
    // Each attempt gets the same failure, so the error view stays and the number of requests shows
    // when the comparison loads.
    backend.on("GET", detail, Reply::json(400, Json::object({{"message", "down"}})));
    // Routed, because expanding the comparison at the end pushes a page.
    auto* tab = openRouted();
    allQuotes();
    EXPECT_TRUE(backend.requestsTo("GET", detail).empty());
    press("quote-group-compare-toggle-A");
    waitFor([&] { return shown("quote-inline-comparison-error"); });
    EXPECT_EQ(label("quote-group-compare-toggle-A"), "Hide compare");
    EXPECT_EQ(textOf("quote-inline-comparison-error-title"), "Failed to load quote request");
    EXPECT_EQ(backend.requestsTo("GET", detail).size(), 1u);
    press("quote-inline-comparison-retry");
    waitFor([&] { return backend.requestsTo("GET", detail).size() == 2u; });
    press("quote-group-compare-toggle-A");
    // Closing takes the comparison out of the tree, not merely out of sight.
    EXPECT_EQ(find("quote-inline-comparison-A"), nullptr);
    EXPECT_EQ(label("quote-group-compare-toggle-A"), "Compare");
    // Gives the closed comparison time to let go of its request, so that reopening counts as a
    // third load.
    settle();
    press("quote-group-compare-toggle-A");
    waitFor([&] { return backend.requestsTo("GET", detail).size() == 3u; });
    press("quote-inline-comparison-expand-A");
    waitFor([&] { return comparisons == 1; });
    // The pointer form of any_cast gives null when the type differs, so the assertion reports it
    // without an exception.
    const auto* map = std::any_cast<RouteExtraMap>(&comparisonExtra);
    ASSERT_NE(map, nullptr);
    const auto* given = extraMapValue<vondi::AssessmentPtr>(*map, "assessment");
    ASSERT_NE(given, nullptr);
    EXPECT_EQ((*given)->id, "a1");
    EXPECT_NE(tab, nullptr);
}

TEST_F(TabTest, ATilePushesTheDetailWithTheSummaryAndAssessment) {
    requestsBody = Json::object({{"quoteRequests", Json::array({summary("r1", "Roof", "OPEN", 2, 1)})}});
    openRouted();
    waitFor([&] { return shown("quote-request-tile-r1"); });
    rowsBuilt("quote-requests-list");
    // The actions button opens its menu only.
    testing_support::tap(*find("quote-request-actions-r1"));
    settle();
    EXPECT_FALSE(shown("detail-page"));
    EXPECT_TRUE(dynamic_cast<Gtk::MenuButton*>(find("quote-request-actions-r1"))->get_active());
    // An open menu takes the next tap for itself, so it is closed before the tile is tapped.
    dynamic_cast<Gtk::MenuButton*>(find("quote-request-actions-r1"))->set_active(false);
    settle();
    testing_support::tap(*find("quote-request-tile-r1"));
    waitFor([&] { return shown("detail-page"); });
    EXPECT_EQ(detailPath, "r1");
    // The detail page must receive both the summary that was tapped and the tab's assessment,
    // under these keys and with these exact types.
    const auto* map = std::any_cast<RouteExtraMap>(&detailExtra);
    ASSERT_NE(map, nullptr);
    const auto* s = extraMapValue<vondi::QuoteRequestSummary>(*map, "summary");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, "Roof");
    const auto* a = extraMapValue<vondi::AssessmentPtr>(*map, "assessment");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((*a)->id, "a1");
}

TEST_F(TabTest, CloseAndDeleteAskThenCallToastAndRefetch) {
    // Contains characters with a meaning in a URL: unescaped, the slash would split the path, the
    // question mark would start a query and the hash would cut off the rest.
    const std::string id = "a/b?c#d%e";
    // Each special character is escaped once: / to %2F, ? to %3F, # to %23 and % to %25. Escaping
    // twice would turn %2F into %252F and miss the handlers.
    const std::string encoded = "a%2Fb%3Fc%23d%25e";
    requestsBody = Json::object({{"quoteRequests", Json::array({summary(id, "Roof", "OPEN", 1, 0)})}});
    struct Case {
        const char* name;
        const char* action;
        int answer;  // 0 cancel, 1 tap outside, 2 yes
        int status;
        std::string toast;
    };
    // The cases share one tab and run in this order, so the request counts below keep growing from
    // case to case.
    const std::vector<Case> cases{
        {"cancel", "close", 0, 200, ""},
        {"outside", "delete", 1, 200, ""},
        {"close ok", "close", 2, 200, "Quote request closed"},
        {"delete ok", "delete", 2, 200, "Quote request deleted"},
        // The error's whole text is handed over; the error toast shows its words without class and code.
        {"close fails", "close", 2, 500, "Failed to close quote request: Server error occurred. Please try again later."},
        {"delete refused", "delete", 2, 403, "Failed to delete quote request: boom"},
    };
    const std::string closePath = "/go-api/quote-requests/" + encoded + "/close";
    const std::string deletePath = "/go-api/quote-requests/" + encoded;
    int status = 200;
    // Captures status by reference and reads it when the call arrives, so each case sets its own
    // outcome. Failures answer in plain text: the 403 toast repeats that "boom", while the 500
    // toast has a general sentence.
    auto reply = [&](const LoggedRequest&) {
        return status == 200 ? Reply::json(200, Json::object({{"success", true}})) : Reply::text(status, "boom");
    };
    backend.on("POST", closePath, reply);
    backend.on("DELETE", deletePath, reply);
    auto* tab = open();
    waitFor([&] { return shown("quote-request-tile-" + id); });
    // Running totals of the calls expected so far. After the six cases in turn, posts are 0, 0, 1,
    // 1, 2, 2 and deletes 0, 0, 0, 1, 1, 2.
    std::size_t posts = 0, deletes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        // Baselines taken before the action, since earlier cases have already left fetches and
        // toasts behind.
        const std::size_t gets = backend.requestsTo("GET", kRequests).size();
        const std::size_t toasts = toastTexts().size();
        // A successful call in the case before refetched the list, so its rows may still be on
        // their way.
        rowsBuilt("quote-requests-list");
        openMenu(id);
        press(std::string("quote-request-action-") + c.action);
        const bool close = std::string(c.action) == "close";
        ASSERT_EQ(textOf("overlay_confirmation_title"), close ? "Close quote request?" : "Delete quote request?");
        EXPECT_EQ(textOf("overlay_confirmation_message"),
                  close ? "Closing \"Roof\" stops new submissions but keeps existing quotes visible. You can still "
                          "apply a winning quote."
                        : "This permanently hides \"Roof\" and revokes all contractor invite links. This cannot be "
                          "undone.");
        if (c.answer == 0) {
            press("overlay_confirmation_cancel");
        } else if (c.answer == 1) {
            Gtk::Widget* scrim = find("overlay_confirmation_dialog-scrim");
            ASSERT_NE(scrim, nullptr);
            auto driver = testing_support::InputDriver::of(*scrim);
            // Near the scrim's corner, well away from the dialog, so the click counts as a tap
            // outside.
            driver.click(driver.at(*scrim, 4, 4));
            settle();
        } else {
            press("overlay_confirmation_confirm");
            (close ? posts : deletes)++;
        }
        // Cases without a toast pass this wait at once; the settle after it gives an unwanted
        // toast the chance to show up before the counts are compared.
        waitFor([&] { return c.toast.empty() || toastTexts().size() > toasts; });
        settle();
        // Exact counts: a dismissed dialog sends nothing, and a failed call is sent once and not
        // repeated.
        EXPECT_EQ(backend.requestsTo("POST", closePath).size(), posts);
        EXPECT_EQ(backend.requestsTo("DELETE", deletePath).size(), deletes);
        if (c.toast.empty()) {
            EXPECT_EQ(toastTexts().size(), toasts);
        } else {
            ASSERT_GT(toastTexts().size(), toasts);
            EXPECT_EQ(toastTexts().back(), c.toast);
        }
        if (c.answer == 2 && c.status == 200) EXPECT_GT(backend.requestsTo("GET", kRequests).size(), gets);
    }
    EXPECT_NE(tab, nullptr);
}

// The reply is held back until the tab has been deleted, so finishing the call must not depend on
// the tab still being there.
TEST_F(TabTest, ATabGoneDuringTheCallStillInvalidatesButToastsNothing) {
    requestsBody = Json::object({{"quoteRequests", Json::array({summary("r1", "Roof", "OPEN", 1, 0)})}});
    const std::string closePath = "/go-api/quote-requests/r1/close";
    // Leaves the request unanswered until releasePending() supplies the reply.
    backend.on("POST", closePath, [](const LoggedRequest&) { return Reply::never(); });
    auto* tab = open();
    waitFor([&] { return shown("quote-request-tile-r1"); });
    // Something else watches the list, so a refetch shows.
    keep.push_back(container->listen(quoteRequestsProvider("a1"), [](const auto&) {}));
    openMenu("r1");
    press("quote-request-action-close");
    press("overlay_confirmation_confirm");
    waitFor([&] { return backend.requestsTo("POST", closePath).size() == 1u; });
    // Taken after the POST has gone out and before the reply, so any growth comes from the
    // invalidation that follows success.
    const std::size_t gets = backend.requestsTo("GET", kRequests).size();
    host->remove(*tab);
    delete tab;
    settle();
    // The held call succeeds now, with the tab gone. The listener added above keeps the list in
    // use, which turns the invalidation into a visible fetch.
    backend.releasePending(Reply::json(200, Json::object({{"success", true}})));
    waitFor([&] { return backend.requestsTo("GET", kRequests).size() > gets; });
    settle();
    EXPECT_GT(backend.requestsTo("GET", kRequests).size(), gets);
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(TabTest, LoadFailuresShowTheirErrorViewAndRetry) {
    // Both lists fail from the start, so each view shows its own error.
    requestsStatus = quotesStatus = 400;
    open();
    waitFor([&] { return shown("quote-requests-error"); });
    EXPECT_EQ(textOf("quote-requests-error-title"), "Failed to load quote requests");
    press("quote-requests-retry");
    waitFor([&] { return backend.requestsTo("GET", kRequests).size() == 2u; });
    // The status is still 400, so this retry proves that a new request is sent, not that the list
    // recovers.
    EXPECT_EQ(backend.requestsTo("GET", kRequests).size(), 2u);
    allQuotes();
    EXPECT_EQ(textOf("all-quotes-error-title"), "Failed to load contractor quotes");
    // Body and status are both changed before the retry, because the handler reads them when the
    // request arrives. An empty list then shows the empty view in place of the error.
    quotesBody = Json::object({{"contractorQuotes", Json::array()}});
    quotesStatus = 200;
    press("all-quotes-retry");
    waitFor([&] { return shown("all-quotes-empty"); });
    EXPECT_EQ(textOf("all-quotes-empty-title"), "No contractor quotes yet");
    EXPECT_EQ(textOf("all-quotes-empty-message"), "Add contractors to a quote request and their quotes will appear here.");
}

}  // namespace
}  // namespace quillory::comparison_testing::quote_requests_tab_cases
