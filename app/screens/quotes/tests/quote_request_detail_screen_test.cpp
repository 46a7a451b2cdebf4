/*
 * Runs the quote request detail screen against a scripted backend and checks what it shows, what
 * it sends and when it loads again. The request's GET is answered through a function that a test
 * can replace, so a test changes what the server holds and then invalidates the provider or
 * presses a button to make the screen read it. Some tests place the screen directly; others build
 * a router around it, where popping, pushed pages or route extras matter. Loops that reuse one
 * fixture remove the screen and invalidate the provider after a round, so the next one loads
 * afresh.
 */
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/core/routing/route_extras.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/date_time.h"

#include <any>
#include <cstdlib>

namespace quillory::comparison_testing::quote_request_detail_screen_cases {
namespace {

// The "qr1" here must match the id given to the screen and to the provider, or the GET never
// reaches the handler. Deleting uses the same path and differs only in its method.
constexpr const char* kRequestPath = "/go-api/quote-requests/qr1";

// Keys in extra replace the defaults whole and are not merged into them. With only a status of
// "CLOSED" passed in, the title stays "Roof repairs" and both lists stay empty.
Json request(Json extra = Json::object()) {
    Json j = Json::object({{"uid", "qr1"}, {"title", "Roof repairs"}, {"status", "OPEN"},
                           {"createdAt", "2024-03-07T10:00:00Z"}, {"scopeLineItems", Json::array()},
                           {"contractorQuotes", Json::array()}});
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

// One submitted quote is enough to enable the side-by-side segment and to show the button for the
// full comparison.
Json submitted() {
    return request(Json::object({{"contractorQuotes", Json::array({contractorQuote("q1", "Ann", "SUBMITTED", Json::array())})}}));
}

// Without a name the key is left out altogether, neither null nor an empty string. That is the
// input behind the "Unnamed image" and "Unnamed file" chips.
Json namedFile(const std::string& id, std::optional<std::string> name) {
    Json j = Json::object({{"id", id}});
    if (name) j["name"] = *name;
    return j;
}

class DetailTest : public ComparisonTest {
protected:
    std::shared_ptr<engine::Router> router;
    // What the pages pushed on top were given.
    std::any previewExtra, comparisonExtra;
    // Raised by the route builders, so a test can wait until a page has been built before it reads
    // the extra stored for it.
    int previews = 0, comparisons = 0;
    // The answer to the request's GET; none holds it.
    std::function<std::optional<Reply>()> answer;

    // The handler looks at answer on each request, so a test can swap it halfway without
    // registering the path again. With no answer set, or with one that returns nothing, the GET
    // stays pending until releasePending.
    void SetUp() override {
        ComparisonTest::SetUp();
        backend.on("GET", kRequestPath, [this](const LoggedRequest&) {
            std::optional<Reply> reply = answer ? answer() : std::nullopt;
            return reply ? *reply : Reply::never();
        });
    }
    // The body is copied into the function, and later GETs keep getting it until answer is
    // replaced. Calling this does not make the screen load; that takes an invalidation or a press.
    void serve(Json body) {
        answer = [body] { return std::optional<Reply>(Reply::json(200, body)); };
    }
    void serveReply(std::optional<Reply> reply) {
        answer = [reply] { return reply; };
    }
    // The router is let go before the base fixture is torn down, in the reverse order of their
    // set-up.
    void TearDown() override {
        router.reset();
        ComparisonTest::TearDown();
    }

    // The screen on the router: pushed above a start page, or as the only page.
    void openRouted(bool pushed, std::any extra = {}) {
        engine::RouterConfig config;
        config.initialLocation = "/start";
        config.routes.push_back(engine::Route{.path = "/start", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
            auto* label = Gtk::manage(new Gtk::Label("Start"));
            label->set_name("start-page");
            return label;
        }});
        config.routes.push_back(engine::Route{
            .path = "/file-preview", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                ++previews;
                previewExtra = c.state.extra;
                auto* label = Gtk::manage(new Gtk::Label("Preview"));
                label->set_name("preview-page");
                return label;
            }});
        // The path is relative because the route is nested in the detail route, which makes the
        // full location "/assessments/a1/quotes/qr1/comparison".
        engine::Route comparison{.path = "comparison", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                                     ++comparisons;
                                     comparisonExtra = c.state.extra;
                                     auto* label = Gtk::manage(new Gtk::Label("Comparison"));
                                     label->set_name("comparison-page");
                                     return label;
                                 }};
        config.routes.push_back(engine::Route{
            .path = "/assessments/:id/quotes/:quoteRequestId",
            .builder = [](const engine::PageContext& c) -> Gtk::Widget* {
                // Both extras are optional: without a map or without the key the pointer stays
                // null and the screen has only its ids to work with. The assessment travels as a
                // shared pointer, so the screen gets the very object the test made, while the
                // summary is stored by value and copied here.
                const auto* map = c.state.extraAs<RouteExtraMap>();
                vondi::AssessmentPtr assessment;
                std::shared_ptr<const vondi::QuoteRequestSummary> summary;
                if (map) {
                    if (const auto* a = extraMapValue<vondi::AssessmentPtr>(*map, "assessment")) assessment = *a;
                    if (const auto* s = extraMapValue<vondi::QuoteRequestSummary>(*map, "summary")) {
                        summary = std::make_shared<const vondi::QuoteRequestSummary>(*s);
                    }
                }
                return Gtk::manage(new QuoteRequestDetailScreen(c.ref, c.state.param("id"),
                                                                c.state.param("quoteRequestId"), assessment, summary));
            },
            .routes = {std::move(comparison)}});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        // Pushing keeps the start page underneath, so a later pop has somewhere to return to.
        // Going replaces the location and leaves nothing to pop, which is the difference the
        // delete test relies on.
        if (pushed) {
            engine::unawaited(router->push("/assessments/a1/quotes/qr1", std::move(extra)));
        } else {
            router->go("/assessments/a1/quotes/qr1", std::move(extra));
        }
        settle();
    }
    // Does not wait for the load, so a test can look at the loading state first. Tests that need
    // the page wait for "quote-request-body" themselves.
    QuoteRequestDetailScreen* open(vondi::AssessmentPtr assessment = nullptr,
                                   std::shared_ptr<const vondi::QuoteRequestSummary> summary = nullptr) {
        return place(new QuoteRequestDetailScreen(root->ref(), "a1", "qr1", std::move(assessment), std::move(summary)));
    }
    // The answer is set before the screen exists because its first GET would otherwise be held and
    // the wait for the body could not end.
    QuoteRequestDetailScreen* openServed(Json body, vondi::AssessmentPtr assessment = nullptr) {
        serve(std::move(body));
        auto* screen = open(std::move(assessment));
        waitFor([&] { return shown("quote-request-body"); });
        return screen;
    }
    // A widget's own visible flag stays set when a parent is hidden, so the mapped check is needed
    // too. False therefore means either hidden or not built; tests that insist on "not built"
    // compare find with nullptr instead.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // Takes the parents' sensitivity into account as well. A widget that does not exist also reads
    // as false, so check shown too where its presence matters.
    bool sensitive(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_sensitive();
    }
    // The assertion leaves only this helper, not the calling test. Settling lets the direct
    // effects of the click show, but whatever depends on a reply may come later and needs waitFor.
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
    // The action entries are looked up by name after this call. Activating the button opens its
    // popup without a simulated pointer click.
    void openMenu() {
        auto* menu = dynamic_cast<Gtk::MenuButton*>(find("quote-request-actions"));
        ASSERT_NE(menu, nullptr);
        menu->set_active(true);
        settle();
    }
    // Clicks by position, 4 pixels in from the corner of the scrim and so clear of the dialog,
    // instead of activating a button.
    void tapOutside() {
        Gtk::Widget* scrim = find("overlay_confirmation_dialog-scrim");
        ASSERT_NE(scrim, nullptr);
        auto driver = testing_support::InputDriver::of(*scrim);
        driver.click(driver.at(*scrim, 4, 4));
        settle();
    }
    // Gives the chips in their order on screen. GTK wraps each child of a flow box in a
    // FlowBoxChild, so the name has to be read from the widget inside it. Without a flow box the
    // result is empty.
    std::vector<std::string> chipNames() {
        std::vector<std::string> out;
        auto* flow = dynamic_cast<Gtk::FlowBox*>(find("quote-request-files"));
        if (!flow) return out;
        for (Gtk::Widget* child : flow->get_children()) {
            auto* slot = dynamic_cast<Gtk::FlowBoxChild*>(child);
            if (slot && slot->get_child()) out.push_back(slot->get_child()->get_name());
        }
        return out;
    }
    // Counts requests as they arrive, those still waiting for a reply included. Tests take the
    // number before an action and expect exactly one more after it.
    std::size_t gets() { return backend.requestsTo("GET", kRequestPath).size(); }
};

TEST_F(DetailTest, TitleComesFromTheSummaryElseTheLoadedRequest) {
    struct Case {
        const char* name;
        bool withSummary;
        std::string before, after;
    };
    // With no summary a placeholder stands until the load brings "Roof repairs". A summary's title
    // wins even after the load, though the loaded request carries a different one.
    const std::vector<Case> cases{{"summary", true, "From the list", "From the list"},
                                  {"none", false, "Pricing request", "Roof repairs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the GET so that the loading state can be checked; the body is sent by
        // releasePending further down.
        serveReply(std::nullopt);
        std::shared_ptr<const vondi::QuoteRequestSummary> summary;
        if (c.withSummary) {
            auto s = std::make_shared<vondi::QuoteRequestSummary>("qr1");
            s->title = "From the list";
            summary = s;
        }
        auto* screen = place(new QuoteRequestDetailScreen(root->ref(), "a1", "qr1", nullptr, summary));
        EXPECT_EQ(textOf("quote-request-title"), c.before);
        EXPECT_TRUE(shown("quote-request-loading"));
        // Not loaded: neither "Add contractor" nor the menu.
        EXPECT_FALSE(shown("quote-request-add-contractor"));
        EXPECT_FALSE(shown("quote-request-actions"));
        backend.releasePending(Reply::json(200, request()));
        waitFor([&] { return shown("quote-request-body"); });
        EXPECT_EQ(textOf("quote-request-title"), c.after);
        EXPECT_TRUE(shown("quote-request-add-contractor"));
        EXPECT_TRUE(shown("quote-request-actions"));
        // Removing only takes the screen out of its parent, so it is deleted by hand. Without the
        // invalidation the next round could find the request already loaded and never show the
        // loading state.
        host->remove(*screen);
        delete screen;
        settle();
        container->invalidate(quoteRequestDetailProvider("qr1"));
        settle();
    }
}

TEST_F(DetailTest, HeaderAndScopeCountTopLevelItems) {
    struct Case {
        const char* name;
        Json extra;
        std::string count;
        bool emptyScope;
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::string> absent;
    };
    // One group with three children has to read as "1 line item": neither the children nor the
    // total of four entries is counted.
    const Json group = lineItem("g", "Group", Json::array({lineItem("a", "A"), lineItem("b", "B"), lineItem("c", "C")}));
    // Wording follows the number, with 1 giving "1 day" and 14 giving "14 days". Each date line
    // appears only for a field that is set, the whole dates row goes when neither is, and empty
    // notes count as no notes.
    const std::vector<Case> cases{
        {"one item, one day",
         Json::object({{"scopeLineItems", Json::array({lineItem("a", "A")})}, {"workPeriod", 1}}),
         "1 line item", false,
         {{"quote-request-work-period", "Work period: 1 day"}, {"quote-request-created", "Created 2024-03-07"}},
         {"quote-request-able-to-start"}},
        {"none, start only", Json::object({{"ableToStartDate", "2024-04-02"}}), "0 line items", true,
         {{"quote-request-able-to-start", "Able to start: 2 Apr 2024"}}, {"quote-request-work-period"}},
        {"a group of three, both dates",
         Json::object({{"scopeLineItems", Json::array({group})}, {"ableToStartDate", "2024-12-25"}, {"workPeriod", 14},
                       {"notes", "Access from the lane."}}),
         "1 line item", false,
         {{"quote-request-able-to-start", "Able to start: 25 Dec 2024"},
          {"quote-request-work-period", "Work period: 14 days"},
          {"quote-request-notes", "Access from the lane."}},
         {}},
        {"no dates, empty notes", Json::object({{"notes", ""}}), "0 line items", true, {},
         {"quote-request-dates", "quote-request-notes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = openServed(request(c.extra));
        EXPECT_EQ(textOf("quote-request-line-count"), c.count);
        EXPECT_EQ(textOf("quote-request-scope-title"), "Scope · " + c.count);
        EXPECT_EQ(shown("quote-request-scope-empty"), c.emptyScope);
        // The list is built only for a scope with items, so scopeList returns null for an empty
        // one and callers have to check it.
        EXPECT_EQ(screen->scopeList() != nullptr, !c.emptyScope);
        if (c.emptyScope) EXPECT_EQ(textOf("quote-request-scope-empty"), "No line items in this quote request.");
        for (const auto& [name, text] : c.texts) EXPECT_EQ(textOf(name), text);
        // Compared with nullptr rather than through shown, so a widget that exists but is hidden
        // would fail here.
        for (const auto& name : c.absent) EXPECT_EQ(find(name), nullptr) << name;
        EXPECT_EQ(textOf("quote-request-status"), "OPEN");
        host->remove(*screen);
        delete screen;
        settle();
        container->invalidate(quoteRequestDetailProvider("qr1"));
        settle();
    }
}

TEST_F(DetailTest, TheScopeListIsReadOnlyInACappedPane) {
    Json scope = Json::array();
    // Far more rows than fit in the pane, so a list that built all of them would go well past the
    // limit of 40 cards checked at the end.
    for (int i = 0; i < 400; ++i) scope.push_back(lineItem("i" + std::to_string(i), "Item " + std::to_string(i)));
    auto* screen = openServed(request(Json::object({{"scopeLineItems", scope}})));
    ASSERT_NE(screen->scopeList(), nullptr);
    const auto& inputs = screen->scopeList()->inputs();
    EXPECT_TRUE(inputs.readOnly);
    EXPECT_FALSE(inputs.shrinkWrap);
    EXPECT_FALSE(inputs.outlineRailAllowed);
    // An empty callback converts to false. The screen must leave the editing handlers unset in
    // addition to passing the read-only flag.
    EXPECT_FALSE(inputs.onUpdate);
    EXPECT_FALSE(inputs.onEdit);
    EXPECT_FALSE(inputs.onAddLineItem);
    // About 60 % of the 720 window, and only the rows in view are built.
    Gtk::Widget* pane = find("quote-request-scope-pane");
    ASSERT_NE(pane, nullptr);
    // GTK gives a widget a height of 1 until it has been laid out, so measuring straight away
    // would compare that with 432, which is 0.6 × 720.
    waitFor([&] { return pane->get_allocated_height() > 1; });
    EXPECT_NEAR(pane->get_allocated_height(), 432, 2);
    EXPECT_LT(screen->scopeList()->builtCardCount(), 40u);
}

TEST_F(DetailTest, CreatedDateReadsTheRecordsOwnFields) {
    // Ahead of UTC, 23:30 UTC is the next local day; the date stays the record's.
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    // In March Auckland is 13 hours ahead, so 23:30 UTC on the 7th is 12:30 on the 8th there. A
    // conversion to local time would show "2024-03-08".
    openServed(request(Json::object({{"createdAt", "2024-03-07T23:30:00Z"}})));
    EXPECT_EQ(textOf("quote-request-created"), "Created 2024-03-07");
    // The override outlives the screen, so it is cleared here to keep later tests on the normal
    // zone.
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
    // Month and day are padded to two digits but the year is not, so 987 stays three digits long.
    EXPECT_EQ(fmtDate(vondi::DateTime::utc(987, 11, 2)), "987-11-02");
}

TEST_F(DetailTest, SharedFilesListImagesFirstAndOpenTheirViewer) {
    openRouted(true);
    serve(request(Json::object(
        {{"files", Json::array({namedFile("f1", std::nullopt)})},
         {"images", Json::array({namedFile("i1", "roof.jpg"), namedFile("i2", std::nullopt)})}})));
    // The GET sent by openRouted is still held, as no answer was set at that point. Invalidating
    // starts a new load, which gets the body just served.
    container->invalidate(quoteRequestDetailProvider("qr1"));
    waitFor([&] { return shown("quote-request-files"); });
    EXPECT_EQ(textOf("quote-request-files-title"), "Shared files · 3");
    // The body names the file before the images, so this order comes from the screen and not from
    // the JSON.
    EXPECT_EQ(chipNames(),
              (std::vector<std::string>{"quote-request-image-i1", "quote-request-image-i2", "quote-request-file-f1"}));
    // The names are found in the same order as the chips: the named image, the unnamed image, then
    // the file. The two fallback texts tell an image from a file.
    auto names = testing_support::findAllByName(*window, "quote-request-chip-name");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(static_cast<Gtk::Label*>(names[0])->get_text(), "roof.jpg");
    EXPECT_EQ(static_cast<Gtk::Label*>(names[1])->get_text(), "Unnamed image");
    EXPECT_EQ(static_cast<Gtk::Label*>(names[2])->get_text(), "Unnamed file");

    struct Case {
        const char* chip;
        std::string id;
        FileViewerItemSource source;
    };
    for (const Case& c : {Case{"quote-request-image-i2", "i2", FileViewerItemSource::assessmentImage},
                          Case{"quote-request-file-f1", "f1", FileViewerItemSource::assessmentFile}}) {
        SCOPED_TRACE(c.chip);
        // The counter runs on across both rounds, so the wait is for one more than before and not
        // for a fixed number.
        const int before = previews;
        press(c.chip);
        waitFor([&] { return previews == before + 1; });
        // The cast gives null unless the extra holds exactly a FileViewerItem, so this also fixes
        // the type the preview route is given.
        const auto* item = std::any_cast<FileViewerItem>(&previewExtra);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->id, c.id);
        EXPECT_EQ(item->source, c.source);
        // Returns to the detail page so that the next round can press its chip.
        router->pop();
        settle();
    }
}

TEST_F(DetailTest, NothingSharedSaysSo) {
    openServed(request());
    EXPECT_EQ(textOf("quote-request-files-title"), "Shared files · 0");
    EXPECT_EQ(textOf("quote-request-files-empty"), "No files are shared with contractors yet.");
}

// Adds the assessment's own files, one image and two documents, from which the dialog lets the
// user choose. What the request already shares is a separate list in the request's body.
class ManageTest : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        backend.on("GET", "/go-api/assessments/a1/files",
                   Reply::json(200, Json::object({{"images", Json::array({namedFile("i1", "roof.jpg")})},
                                                  {"files", Json::array({namedFile("f1", "plan.pdf"),
                                                                         namedFile("f2", "drawings.pdf")})}})));
    }
    // Opens the dialog and waits for its image entry, which can only appear once the assessment's
    // file list has arrived. Pressing an entry sooner would find no button.
    void pick() {
        press("quote-request-manage-files");
        waitFor([&] { return find("quote-attachment-image-i1") != nullptr; });
        settle();
    }
};

TEST_F(ManageTest, PickedSetsArePutAndToastedAndNoneSendsNothing) {
    openServed(request(Json::object({{"files", Json::array({namedFile("f1", "plan.pdf")})}})));
    const std::string put = "/go-api/quote-requests/qr1/attachments";
    // Hides the fixture's member of the same name inside this test, while the GET handler goes on
    // using the member. It has to be filled before a PUT is sent, because the handler reads it
    // without checking.
    std::optional<Reply> answer;
    backend.on("PUT", put, [&](const LoggedRequest&) { return *answer; });

    pick();
    press("quote-attachment-cancel");
    // Cancelling sends nothing at all, not even the unchanged set.
    EXPECT_TRUE(backend.requestsTo("PUT", put).empty());

    answer = Reply::json(200, Json::object());
    pick();
    // Only i1 and f2 are pressed, as f1 is shared already and starts out chosen. The PUT therefore
    // carries f1 and f2 with i1: the complete new sets, not just the additions.
    press("quote-attachment-image-i1");
    press("quote-attachment-file-f2");
    // Taken before applying, so the single extra GET expected at the end is the reload that
    // follows the successful PUT.
    const std::size_t before = gets();
    press("quote-attachment-apply");
    waitFor([&] { return !toastTexts().empty(); });
    auto puts = backend.requestsTo("PUT", put);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Json::parse(puts[0].body),
              Json::object({{"assessmentFileUIDs", Json::array({"f1", "f2"})}, {"assessmentImageUIDs", Json::array({"i1"})}}));
    EXPECT_EQ(toastTexts().back(), "Shared files updated");
    waitFor([&] { return gets() == before + 1; });
}

TEST_F(ManageTest, AFailureToastsTheTextWithoutItsPrefix) {
    openServed(request());
    backend.on("PUT", "/go-api/quote-requests/qr1/attachments",
               Reply::json(400, Json::object({{"message", "Exception: nope"}})));
    pick();
    press("quote-attachment-file-f1");
    press("quote-attachment-apply");
    waitFor([&] { return !toastTexts().empty(); });
    const std::string toast = toastTexts().back();
    // The server's message is "Exception: nope". The toast has to keep "nope" and lose the prefix;
    // the wording around it is left open.
    EXPECT_EQ(toast.find("Exception: "), std::string::npos) << toast;
    EXPECT_NE(toast.find("nope"), std::string::npos) << toast;
}

TEST_F(DetailTest, ContractorHeaderFollowsTheQuotes) {
    struct Case {
        const char* name;
        Json quotes;
        bool control, sideBySideEnabled, expand, noneCard;
    };
    // The switch needs one quote of whatever status. Side by side and the full page need one that
    // is past "OPEN", and Bob's applied quote is enough although Ann's is still open.
    const std::vector<Case> cases{
        {"none", Json::array(), false, false, false, true},
        {"all open",
         Json::array({contractorQuote("q1", "Ann", "OPEN", Json::array()), contractorQuote("q2", "Bob", "OPEN", Json::array())}),
         true, false, false, false},
        {"one applied",
         Json::array({contractorQuote("q1", "Ann", "OPEN", Json::array()), contractorQuote("q2", "Bob", "APPLIED", Json::array())}),
         true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = openServed(request(Json::object({{"contractorQuotes", c.quotes}})));
        EXPECT_EQ(textOf("quote-request-contractors-title"), "Contractors");
        EXPECT_EQ(shown("quote-request-view-switch"), c.control);
        EXPECT_EQ(shown("quote-request-expand-comparison"), c.expand);
        // Checked only where the switch is expected, since a missing segment would read as
        // insensitive.
        if (c.control) EXPECT_EQ(sensitive("quote-request-view-side-by-side"), c.sideBySideEnabled);
        EXPECT_EQ(shown("quote-request-no-contractors"), c.noneCard);
        if (c.noneCard) EXPECT_EQ(textOf("quote-request-no-contractors"), "No contractors invited yet.");
        host->remove(*screen);
        delete screen;
        settle();
        container->invalidate(quoteRequestDetailProvider("qr1"));
        settle();
    }
}

TEST_F(DetailTest, CardsShowNameEmailStatusAndTotal) {
    openServed(request(Json::object(
        {{"contractorQuotes",
          Json::array({contractorQuote("q1", "Ann Roofing", "SUBMITTED", Json::array(),
                                       Json::object({{"contractorEmail", "ann@roof.test"}, {"totalAmount", 1234.5}})),
                       contractorQuote("q2", "Bob", "OPEN", Json::array())})}})));
    EXPECT_EQ(textOf("contractor-card-name-q1"), "Ann Roofing");
    EXPECT_EQ(textOf("contractor-card-email-q1"), "ann@roof.test");
    EXPECT_EQ(textOf("contractor-card-status-q1"), "SUBMITTED");
    // The amount is shown with two decimals and no thousands separator, so 1234.5 becomes
    // "$1234.50".
    EXPECT_EQ(textOf("contractor-card-total-q1"), "$1234.50");
    EXPECT_EQ(textOf("contractor-card-status-q2"), "OPEN");
    // Bob has neither an email nor a total, so those labels are not built; an empty label would
    // fail here.
    EXPECT_EQ(find("contractor-card-email-q2"), nullptr);
    EXPECT_EQ(find("contractor-card-total-q2"), nullptr);
    // The width is meaningful only after the first layout, hence the wait.
    waitFor([&] { return find("contractor-card-q1")->get_allocated_width() > 1; });
    EXPECT_EQ(find("contractor-card-q1")->get_allocated_width(), QuoteRequestDetailScreen::kContractorCardWidth);
}

TEST_F(DetailTest, CardsWrapWithTheWidth) {
    Json quotes = Json::array();
    for (int i = 0; i < 6; ++i) {
        quotes.push_back(contractorQuote("q" + std::to_string(i), "C" + std::to_string(i), "OPEN", Json::array()));
    }
    openServed(request(Json::object({{"contractorQuotes", quotes}})));
    // 340-wide cards 12 apart inside 16-pixel margins: 1, 2 and 3 to a line.
    for (const auto& [width, perLine] : std::vector<std::pair<int, int>>{{500, 1}, {800, 2}, {1180, 3}}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        // Resizing is only a request to the window system, so the allocation has to catch up
        // before positions are read.
        waitFor([&] { return window->get_allocated_width() == width; });
        settle();
        // Cards on one line have parents with the same top edge, so counting those that match the
        // first gives the cards per line. Two cards need 692 pixels and three need 1044; a window
        // of 800 leaves 768 inside the margins and so fits two.
        const int firstTop = find("contractor-card-q0")->get_parent()->get_allocation().get_y();
        int onFirstLine = 0;
        for (int i = 0; i < 6; ++i) {
            if (find("contractor-card-q" + std::to_string(i))->get_parent()->get_allocation().get_y() == firstTop) {
                ++onFirstLine;
            }
        }
        EXPECT_EQ(onFirstLine, perLine);
    }
}

TEST_F(DetailTest, SideBySideNeedsTheAssessmentWhileTheFullPageDoesNot) {
    // No extra is passed, so the screen has no assessment to hand to the embedded comparison.
    openRouted(false);
    serve(submitted());
    container->invalidate(quoteRequestDetailProvider("qr1"));
    waitFor([&] { return shown("quote-request-view-side-by-side"); });
    press("quote-request-view-side-by-side");
    EXPECT_EQ(textOf("quote-request-no-assessment"), "Assessment data not loaded.");
    // The message takes the place of the contractor cards: the view did switch, even though there
    // is nothing to compare with.
    EXPECT_FALSE(shown("contractor-card-q1"));
    press("quote-request-expand-comparison");
    waitFor([&] { return comparisons == 1; });
    // Without an assessment the comparison route gets no extra at all, not a map with a null
    // entry.
    EXPECT_FALSE(comparisonExtra.has_value());
    EXPECT_EQ(router->location(), "/assessments/a1/quotes/qr1/comparison");
}

TEST_F(DetailTest, WithTheAssessmentTheComparisonIsEmbeddedAndPassedOn) {
    // Kept so that its address can be compared at the end with the pointer that reaches the
    // comparison page.
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    openRouted(true, RouteExtraMap{{"assessment", vondi::AssessmentPtr(assessment)}});
    serve(request(Json::object({{"scopeLineItems", Json::array({lineItem("a", "A")})},
                                {"contractorQuotes", Json::array({contractorQuote("q1", "Ann", "SUBMITTED", Json::array())})}})));
    container->invalidate(quoteRequestDetailProvider("qr1"));
    waitFor([&] { return shown("quote-request-view-side-by-side"); });
    press("quote-request-view-side-by-side");
    ASSERT_TRUE(shown("quote-request-comparison"));
    waitFor([&] { return find("quote-request-comparison")->get_allocated_height() > 1; });
    // The embedded comparison has a fixed height of 600, whatever the number of rows; here the
    // scope has a single item.
    EXPECT_EQ(find("quote-request-comparison")->get_allocated_height(), 600);
    EXPECT_TRUE(shown("QuoteComparisonView"));

    // The last submission gone: the segment is disabled, still chosen, and the comparison stays.
    serve(request(Json::object({{"scopeLineItems", Json::array({lineItem("a", "A")})},
                                {"contractorQuotes", Json::array({contractorQuote("q1", "Ann", "OPEN", Json::array())})}})));
    container->invalidate(quoteRequestDetailProvider("qr1"));
    waitFor([&] { return !sensitive("quote-request-view-side-by-side"); });
    settle();
    // Losing the last submission must not throw the user back to the cards. The segment turns
    // insensitive but stays active, and only the button for the full page goes away.
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(find("quote-request-view-side-by-side"))->get_active());
    EXPECT_TRUE(shown("QuoteComparisonView"));
    EXPECT_FALSE(shown("quote-request-expand-comparison"));

    // Going back to the cards still works while the other segment is disabled.
    press("quote-request-view-by-contractor");
    EXPECT_TRUE(shown("contractor-card-q1"));
    // Back to a submission: the full page gets the assessment.
    serve(submitted());
    container->invalidate(quoteRequestDetailProvider("qr1"));
    waitFor([&] { return shown("quote-request-expand-comparison"); });
    press("quote-request-expand-comparison");
    waitFor([&] { return comparisons == 1; });
    const auto* extra = std::any_cast<RouteExtraMap>(&comparisonExtra);
    ASSERT_NE(extra, nullptr);
    const auto* passed = extraMapValue<vondi::AssessmentPtr>(*extra, "assessment");
    ASSERT_NE(passed, nullptr);
    // Compares addresses: the comparison page must get the same object, not an equal copy.
    EXPECT_EQ(passed->get(), assessment.get());
}

TEST_F(DetailTest, TheMenuOffersCloseOnlyWhileOpen) {
    struct Case {
        const char* status;
        bool close;
    };
    // Status decides only about "Close"; deleting and adding contractors are offered for a closed
    // request too.
    for (const Case& c : {Case{"OPEN", true}, Case{"CLOSED", false}}) {
        SCOPED_TRACE(c.status);
        auto* screen = openServed(request(Json::object({{"status", c.status}})));
        EXPECT_EQ(textOf("quote-request-status"), c.status);
        EXPECT_TRUE(shown("quote-request-add-contractor"));
        openMenu();
        EXPECT_EQ(find("quote-request-action-close") != nullptr, c.close);
        EXPECT_NE(find("quote-request-action-delete"), nullptr);
        host->remove(*screen);
        delete screen;
        settle();
        container->invalidate(quoteRequestDetailProvider("qr1"));
        settle();
    }
}

TEST_F(DetailTest, CloseAsksThenPostsAndTheScreenShowsItClosed) {
    const std::string close = "/go-api/quote-requests/qr1/close";
    std::string status = "OPEN";
    // Reads status by reference at the time of each GET, and the POST below changes it. The screen
    // can therefore show "CLOSED" only by loading the request again after closing.
    answer = [&] { return std::optional<Reply>(Reply::json(200, request(Json::object({{"status", status}})))); };
    backend.on("POST", close, [&](const LoggedRequest&) {
        status = "CLOSED";
        return Reply::json(200, Json::object());
    });
    open();
    waitFor([&] { return shown("quote-request-body"); });

    // "Cancel" and a tap beside the dialog send nothing.
    for (int way = 0; way < 2; ++way) {
        openMenu();
        press("quote-request-action-close");
        ASSERT_EQ(textOf("overlay_confirmation_title"), "Close quote request?");
        EXPECT_EQ(textOf("overlay_confirmation_message"),
                  "Closing \"Roof repairs\" stops new submissions but keeps existing quotes visible. You can still "
                  "apply a winning quote.");
        EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("overlay_confirmation_confirm"))->get_label(), "Close");
        if (way == 0) {
            press("overlay_confirmation_cancel");
        } else {
            tapOutside();
        }
        EXPECT_EQ(find("overlay_confirmation"), nullptr);
    }
    EXPECT_TRUE(backend.requestsTo("POST", close).empty());

    openMenu();
    press("quote-request-action-close");
    press("overlay_confirmation_confirm");
    // Waits for the status text and not for the POST, so it ends only when the reload has been
    // shown as well.
    waitFor([&] { return textOf("quote-request-status") == "CLOSED"; });
    EXPECT_EQ(backend.requestsTo("POST", close).size(), 1u);
    // Compares the whole list, so the two dismissed dialogs must not have left a toast either.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Quote request closed"});
    openMenu();
    EXPECT_EQ(find("quote-request-action-close"), nullptr);
}

TEST_F(DetailTest, DeletePopsOnlyWhenTheRouterCan) {
    const std::string del = "/go-api/quote-requests/qr1";
    serve(request());
    backend.on("DELETE", del, Reply::json(200, Json::object()));
    for (const bool pushed : {true, false}) {
        SCOPED_TRACE(pushed ? "pushed" : "only page");
        openRouted(pushed);
        waitFor([&] { return shown("quote-request-body"); });
        openMenu();
        press("quote-request-action-delete");
        EXPECT_EQ(textOf("overlay_confirmation_title"), "Delete quote request?");
        EXPECT_EQ(textOf("overlay_confirmation_message"),
                  "This permanently hides \"Roof repairs\" and revokes all contractor invite links. This cannot be "
                  "undone.");
        EXPECT_TRUE(find("overlay_confirmation_confirm")->get_style_context()->has_class("destructive-action"));
        press("overlay_confirmation_confirm");
        waitFor([&] { return !toastTexts().empty(); });
        settle();
        EXPECT_EQ(toastTexts().back(), "Quote request deleted");
        // After a push the screen pops and the start page shows again. As the only page it has
        // nowhere to go and stays in place, although the delete succeeded.
        EXPECT_EQ(shown("QuoteRequestDetailScreen"), !pushed);
        EXPECT_EQ(shown("start-page"), pushed);
        // The router view is the host's only child here and goes first; the router it was built on
        // is released after it, before the next round makes another.
        host->remove(*host->get_children().front());
        settle();
        router.reset();
        settle();
    }
    // One request from each round, which shows that the confirmed dialog sends the delete just
    // once.
    EXPECT_EQ(backend.requestsTo("DELETE", del).size(), 2u);
}

TEST_F(DetailTest, FailuresToastTheErrorAndChangeNothing) {
    serve(request());
    backend.on("POST", "/go-api/quote-requests/qr1/close", Reply::json(500, Json::object({{"message", "closed shop"}})));
    backend.on("DELETE", "/go-api/quote-requests/qr1", Reply::json(500, Json::object({{"message", "kept"}})));
    openRouted(true);
    waitFor([&] { return shown("quote-request-body"); });
    struct Case {
        const char* action;
        std::string prefix, text;
    };
    // Both actions run on the same screen, one after the other. The second round works only
    // because the failed close left the page and its menu in place.
    for (const Case& c : {Case{"quote-request-action-close", "Failed to close quote request: ", "closed shop"},
                          Case{"quote-request-action-delete", "Failed to delete quote request: ", "kept"}}) {
        SCOPED_TRACE(c.action);
        // Toasts from the first round may still be listed, so the wait is for a longer list than
        // before.
        const std::size_t before = toastTexts().size();
        openMenu();
        press(c.action);
        press("overlay_confirmation_confirm");
        waitFor([&] { return toastTexts().size() > before; });
        const std::string toast = toastTexts().back();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // that the toast begins with the prefix.
        EXPECT_EQ(toast.rfind(c.prefix, 0), 0u) << toast;
        EXPECT_NE(toast.find(c.text), std::string::npos) << toast;
        EXPECT_TRUE(shown("QuoteRequestDetailScreen"));
        EXPECT_EQ(textOf("quote-request-status"), "OPEN");
    }
}

TEST_F(DetailTest, AScreenGoneDuringACloseStillRefreshesButToastsNothing) {
    serve(request());
    // Keeps the POST open, so the screen can be destroyed between sending the request and getting
    // its reply.
    backend.on("POST", "/go-api/quote-requests/qr1/close", Reply::never());
    // Another reader of the request: it hears the invalidation.
    keep.push_back(container->listen(quoteRequestDetailProvider("qr1"), [](const auto&) {}));
    auto* screen = open();
    waitFor([&] { return shown("quote-request-body"); });
    openMenu();
    press("quote-request-action-close");
    press("overlay_confirmation_confirm");
    // Makes sure the POST has reached the backend first. Deleting the screen any earlier would
    // test a close that was never sent.
    waitFor([&] { return backend.pendingCount() == 1; });
    host->remove(*screen);
    delete screen;
    settle();
    // Counted after the screen is gone and before the reply is released, so the one additional GET
    // must come from the close finishing. The listener above is what causes a load, as nothing
    // else reads the request by then.
    const std::size_t before = gets();
    backend.releasePending(Reply::json(200, Json::object()));
    waitFor([&] { return gets() == before + 1; });
    settle();
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(DetailTest, RefreshSpinsWhileHeldAndRetryLoadsOnce) {
    std::optional<Reply> reply;
    // Captures reply by reference: empty holds the next GET, and a value answers it at once. The
    // test moves through its phases by changing that one variable.
    answer = [&] { return reply; };
    open();
    EXPECT_FALSE(sensitive("quote-request-refresh"));
    EXPECT_TRUE(shown("quote-request-refresh-spinner"));
    EXPECT_FALSE(shown("quote-request-refresh-icon"));

    reply = Reply::json(500, Json::object({{"message", "down"}}));
    // Answers the GET that is already waiting. Setting reply alone would affect only requests made
    // later.
    backend.releasePending(*reply);
    waitFor([&] { return shown("quote-request-error"); });
    EXPECT_EQ(textOf("quote-request-error-title"), "Failed to load quote request");
    EXPECT_NE(textOf("quote-request-error-text").find("down"), std::string::npos);
    EXPECT_TRUE(sensitive("quote-request-refresh"));

    reply = Reply::json(200, request());
    std::size_t before = gets();
    press("quote-request-retry");
    waitFor([&] { return shown("quote-request-body"); });
    // Retrying must cause a single load, not one from the button and another from the provider.
    EXPECT_EQ(gets(), before + 1);

    // A refresh keeps the page while the reply is held.
    reply.reset();
    before = gets();
    press("quote-request-refresh");
    // The request is counted although its reply is held, so this can be checked right after the
    // press.
    EXPECT_EQ(gets(), before + 1);
    // This is the only toast so far: neither the failed load nor the retry adds one.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Refreshing contractor prices…"});
    EXPECT_FALSE(sensitive("quote-request-refresh"));
    EXPECT_TRUE(shown("quote-request-refresh-spinner"));
    // During the first load the body is absent, but during a refresh the old content stays up and
    // only the refresh button changes.
    EXPECT_TRUE(shown("quote-request-body"));
    backend.releasePending(Reply::json(200, request()));
    waitFor([&] { return sensitive("quote-request-refresh"); });
    EXPECT_FALSE(shown("quote-request-refresh-spinner"));
}

TEST_F(DetailTest, ARefreshRebuildsOnlyTheCardThatChanged) {
    Json scope = Json::array({lineItem("a", "A"), lineItem("b", "B")});
    // Just the status of q2 varies between the two bodies, so a second rebuilt card or a rebuilt
    // scope would be work without a cause.
    auto body = [&](const char* second) {
        return request(Json::object({{"scopeLineItems", scope},
                                     {"contractorQuotes", Json::array({contractorQuote("q1", "Ann", "OPEN", Json::array()),
                                                                       contractorQuote("q2", "Bob", second, Json::array()),
                                                                       contractorQuote("q3", "Cat", "OPEN", Json::array())})}}));
    };
    auto* screen = openServed(body("OPEN"));
    Gtk::Widget* first = find("contractor-card-q1");
    // Taken after the first load, so the checks below measure the refresh alone.
    const int scopeBuilds = screen->scopeBuilds(), cardBuilds = screen->cardBuilds();
    serve(body("SUBMITTED"));
    press("quote-request-refresh");
    waitFor([&] { return textOf("contractor-card-status-q2") == "SUBMITTED"; });
    EXPECT_EQ(screen->scopeBuilds(), scopeBuilds);
    EXPECT_EQ(screen->cardBuilds(), cardBuilds + 1);
    // The same pointer shows that Ann's card was kept as it was; a rebuilt one would look alike
    // but could lose focus or other widget state.
    EXPECT_EQ(find("contractor-card-q1"), first);
    EXPECT_EQ(screen->bodyBuilds(), 1);
}

TEST_F(DetailTest, AddContractorOpensTheDialogAndANewCardFollows) {
    backend.on("GET", "/go-api/marketing/contacts",
               Reply::json(200, Json::object({{"items", Json::array()}, {"total", 0}})));
    // Stands for the server's state: the POST sets it, and the GET lists the new quote only
    // afterwards. The card can thus appear only if the screen reloads once the dialog has sent its
    // batch.
    bool added = false;
    answer = [&] {
        Json quotes = Json::array();
        if (added) quotes.push_back(contractorQuote("cq-new", "Dana Decks", "OPEN", Json::array()));
        return std::optional<Reply>(Reply::json(200, request(Json::object({{"contractorQuotes", quotes}}))));
    };
    backend.on("POST", "/go-api/quote-requests/qr1/contractors/batch", [&](const LoggedRequest&) {
        added = true;
        return Reply::json(200, Json::object({{"results", Json::array({Json::object(
                                                               {{"contactUID", "ct1"}, {"contractorQuoteUID", "cq-new"}})})}}));
    });
    open();
    waitFor([&] { return shown("quote-request-body"); });
    EXPECT_TRUE(shown("quote-request-no-contractors"));
    press("quote-request-add-contractor");
    waitFor([&] { return find("add-contractor-dialog") != nullptr; });
    // The name may belong to more than one widget, so the text goes only into those that really
    // are entries.
    for (Gtk::Widget* w : testing_support::findAllByName(*window, "add-contractor-manual-name")) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) entry->set_text("Dana Decks");
    }
    settle();
    press("add-contractor-submit-btn");
    // The id comes from the quote in the reloaded request, the same "cq-new" that the batch reply
    // reported.
    waitFor([&] { return shown("contractor-card-cq-new"); });
    EXPECT_EQ(textOf("contractor-card-name-cq-new"), "Dana Decks");
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/quote-requests/qr1/contractors/batch").size(), 1u);
}

}  // namespace
}  // namespace quillory::comparison_testing::quote_request_detail_screen_cases
