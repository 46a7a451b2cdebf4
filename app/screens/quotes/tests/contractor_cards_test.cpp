/*
 * Drives the contractor cards of the quote request screen through real widgets: a test sets the
 * backend's replies, opens the screen, presses buttons by name, then checks labels, toasts,
 * requests sent and providers refetched. CardsTest holds the request JSON in current, and the
 * backend reads it at each GET, so changing it decides what the next reload shows. CardApplyTest
 * adds a log of provider events. A test that opens a second screen first removes and deletes the
 * old one, since lookups search the whole window. Replies have to be in place before the press
 * that asks for them.
 */
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/ui/virtual_list.h"
#include "plugins/clipboard/client/clipboard.h"

#include <algorithm>

namespace quillory::comparison_testing::contractor_cards_cases {
namespace {

// Must match the uid that quoteRequestJson() fixes and the id open() gives the screen.
constexpr const char* kCardsRequestPath = "/go-api/quote-requests/qr1";

// The clipboard as the share dialog sees it, in memory.
class MemoryClipboard : public clipboard::ClipboardPlatform {
public:
    std::optional<std::string> text;
    engine::Future<void> setText(std::string value) override {
        text = std::move(value);
        co_return;
    }
    engine::Future<std::optional<std::string>> getText() override { co_return text; }
};

// Ties a quote line to the scope item with that id. A line without this key counts as one the
// contractor added; an id found nowhere in the scope is left out of both lists.
Json priced(const std::string& source, Json fields) {
    fields["sourceLineItemUID"] = source;
    return fields;
}

// Without a quantity the key is absent, as the tests use for headings such as Roof; a zero would
// be written as a value.
Json scopeItem(const std::string& id, const std::string& name, std::optional<double> quantity = std::nullopt,
               std::optional<Json> children = std::nullopt) {
    Json j = lineItem(id, name, std::move(children));
    if (quantity) j["quantity"] = *quantity;
    return j;
}

Json withEmail(const std::string& email) { return Json::object({{"contractorEmail", email}}); }

class CardsTest : public ComparisonTest {
protected:
    Json current;
    std::shared_ptr<MemoryClipboard> memoryClipboard = std::make_shared<MemoryClipboard>();
    QuoteRequestDetailScreen* screen = nullptr;

    void SetUp() override {
        ComparisonTest::SetUp();
        // The base SetUp returned early without a window, so the lines below would use a null
        // pointer.
        if (IsSkipped()) return;
        clipboard::ClipboardPlatform::setInstance(memoryClipboard);
        // Five cards to a line: every card's buttons in view.
        window->resize(1800, 1000);
        // The lambda reads current at request time, not now: a test can edit it between the first
        // load and a reload.
        backend.on("GET", kCardsRequestPath, [this](const LoggedRequest&) { return Reply::json(200, current); });
    }
    // Waits for the cards and not just for the screen, because the request arrives through the
    // loop. The reply must be in current first, as place() already pumps.
    void open(Json request) {
        current = std::move(request);
        screen = place(new QuoteRequestDetailScreen(root->ref(), "a1", "qr1", nullptr, nullptr));
        waitFor([&] { return find("quote-request-contractor-cards") != nullptr; });
        settle();
    }
    // The assertion ends this helper only, so the test carries on after a missing button. Settling
    // afterwards lets a dialog or a quick reply appear before the next check.
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
    void tapHeader(const std::string& id) {
        Gtk::Widget* header = find("contractor-card-header-" + id);
        ASSERT_NE(header, nullptr);
        testing_support::tap(*header);
        settle();
    }
    // The card's buttons left to right, by tooltip or label.
    std::vector<std::string> buttonsOf(const std::string& id) {
        std::vector<std::pair<int, std::string>> found;
        Gtk::Widget* row = find("contractor-card-actions-" + id);
        if (!row) return {"<no row>"};
        // On a loaded machine the row can be laid out only after the settle; the order read before is the labels'.
        waitFor([&] {
            for (Gtk::Widget* w : testing_support::widgetTree(*row)) {
                auto* button = dynamic_cast<Gtk::Button*>(w);
                // A width of 1 or less is GTK's size before layout, when x says nothing about the
                // order.
                if (button && button->is_visible() && (!button->get_mapped() || button->get_allocated_width() <= 1))
                    return false;
            }
            return true;
        });
        for (Gtk::Widget* w : testing_support::widgetTree(*row)) {
            auto* button = dynamic_cast<Gtk::Button*>(w);
            if (!button) continue;
            std::string label = button->get_tooltip_text();
            if (label.empty()) {
                for (Gtk::Widget* inner : testing_support::widgetTree(*button)) {
                    if (auto* text = dynamic_cast<Gtk::Label*>(inner)) label = text->get_text();
                }
            }
            found.emplace_back(button->get_allocation().get_x(), label);
        }
        // Pairs sort by x first, so buttons at 120, 8 and 64 come out as 8, 64, 120 whatever the
        // order of the widget tree.
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& [x, label] : found) out.push_back(label);
        return out;
    }
    // The visible flag can be set while a parent is hidden; mapped tells that the widget is really
    // on screen.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    std::string lastToast() {
        const auto texts = toastTexts();
        return texts.empty() ? "<none>" : texts.back();
    }
};

// One card for each case the buttons depend on: open without email, open with email, submitted,
// applied. The order counts, because tests reach q-sub as index 2 and q-app as index 3.
Json fourCards(const std::string& requestStatus) {
    return quoteRequestJson(
        Json::array({scopeItem("a", "Gutter run", 2)}),
        Json::array({contractorQuote("q-open", "Ridge Line Co", "OPEN", Json::array()),
                     contractorQuote("q-mail", "Gable Co", "OPEN", Json::array(), withEmail("g@gable.test")),
                     contractorQuote("q-sub", "Harbour Roofing", "SUBMITTED",
                                     Json::array({priced("a", Json::object({{"totalPrice", 10}}))}),
                                     withEmail("h@harbour.test")),
                     contractorQuote("q-app", "Coastal Repairs", "APPLIED",
                                     Json::array({priced("a", Json::object({{"totalPrice", 12}}))}),
                                     withEmail("c@coastal.test"))}),
        requestStatus);
}

// The email decides Resend invite but not Send email, which q-open has too. Only the submitted
// quote offers Apply Quote; the applied one loses resend, edit and remove and offers Reapply. The
// same lists must hold for an open and for a closed request.
TEST_F(CardsTest, ButtonsFollowEachCardsStatusAndNotTheRequests) {
    struct Case {
        const char* id;
        std::vector<std::string> buttons;
        bool accented;
    };
    const std::vector<Case> cases{
        {"q-open", {"Copy link", "Send email", "Edit contractor", "Remove contractor"}, false},
        {"q-mail", {"Copy link", "Resend invite", "Send email", "Edit contractor", "Remove contractor"}, false},
        {"q-sub",
         {"Copy link", "Resend invite", "Send email", "Apply Quote", "Edit contractor", "Remove contractor"},
         false},
        {"q-app", {"Copy link", "Send email", "Reapply"}, true},
    };
    for (const std::string status : {"OPEN", "CLOSED"}) {
        SCOPED_TRACE(status);
        open(fourCards(status));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(buttonsOf(c.id), c.buttons);
            EXPECT_EQ(find(std::string("contractor-card-accented-") + c.id) != nullptr, c.accented);
        }
        // The second status needs a fresh screen, and the old one must be gone first: both would
        // have widgets with the same names, and find() could return the wrong one.
        host->remove(*screen);
        delete screen;
        settle();
    }
}

TEST_F(CardsTest, OnlyACardWithASubmissionTogglesAndOnlyThatCardIsBuiltAgain) {
    open(fourCards("OPEN"));
    EXPECT_TRUE(shown("contractor-card-submission-q-sub"));
    EXPECT_TRUE(shown("contractor-card-expanded-q-sub"));
    tapHeader("q-open");
    EXPECT_TRUE(screen->collapsedContractorIds().empty());
    // Two proofs that the collapse stays local: the build counter may grow by one only, and q-app
    // must still be the same widget object.
    Gtk::Widget* other = find("contractor-card-q-app");
    const int builds = screen->cardBuilds();
    tapHeader("q-sub");
    EXPECT_EQ(screen->collapsedContractorIds(), std::set<std::string>{"q-sub"});
    EXPECT_EQ(find("contractor-card-submission-q-sub"), nullptr);
    EXPECT_TRUE(shown("contractor-card-collapsed-q-sub"));
    EXPECT_EQ(screen->cardBuilds(), builds + 1);
    EXPECT_EQ(find("contractor-card-q-app"), other);
    tapHeader("q-sub");
    EXPECT_TRUE(screen->collapsedContractorIds().empty());
    EXPECT_TRUE(shown("contractor-card-submission-q-sub"));
}

TEST_F(CardsTest, TheSubmissionPanelPricesTheScopeAndListsWhatTheContractorAdded) {
    const Json scope = Json::array({
        scopeItem("g", "Roof", std::nullopt,
                  Json::array({scopeItem("a", "Sheets", 4), scopeItem("b", "Ridge", 3), scopeItem("c", "Clean up", 1)})),
        scopeItem("h", "Gutters", std::nullopt, Json::array({scopeItem("d", "Downpipes", 2)})),
    });
    // Line a has no quantity; b gives its own 1.5 in place of the scope's 3. The last line has no
    // source, so it is an added one, and its blank name must give way to a default text.
    const Json full = Json::array({
        priced("a", Json::object({{"unitPrice", 10}, {"notes", "Colour matched"}})),
        priced("b", Json::object({{"unitPrice", 2.5}, {"quantity", 1.5}})),
        priced("zz", Json::object({{"totalPrice", 999}})),
        Json::object({{"name", "  "}, {"unitPrice", 85}, {"quantity", 2}, {"description", "Second crew day"}}),
    });
    const Json onlyAdded = Json::array({Json::object({{"name", "Skip bin"}, {"totalPrice", 320}})});
    open(quoteRequestJson(
        scope, Json::array({contractorQuote("q1", "Acme", "SUBMITTED", full,
                                            Json::object({{"totalAmount", 1234.5}, {"inclusions", "  "},
                                                          {"exclusions", " Asbestos testing "}, {"notes", "   "}})),
                            contractorQuote("q2", "Bay", "SUBMITTED", onlyAdded),
                            contractorQuote("q3", "Cedar", "SUBMITTED", Json::array())})));
    struct Row {
        std::string name, unit, total;
    };
    auto row = [&](const std::string& quote, int i) {
        const std::string s = quote + "-" + std::to_string(i);
        return Row{textOf("submission-name-" + s), find("submission-unit-" + s) ? textOf("submission-unit-" + s) : "",
                   textOf("submission-total-" + s)};
    };
    // Rows follow the tree depth first. Ridge is 2.50 × 1.50 = 3.75, and Roof adds its children,
    // 10.00 + 3.75 = 13.75, with the dash of Clean up counting for nothing. Gutters has no priced
    // child and shows $0.00, while its unpriced item shows a dash.
    const std::vector<std::vector<std::string>> expected{
        {"Roof", "", "$13.75"}, {"Sheets", "$10.00 × 4", "$10.00"}, {"Ridge", "$2.50 × 1.50", "$3.75"},
        {"Clean up", "—", "—"}, {"Gutters", "", "$0.00"}, {"Downpipes", "—", "—"}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Row r = row("q1", i);
        EXPECT_EQ((std::vector<std::string>{r.name, r.unit, r.total}), expected[i]);
    }
    EXPECT_EQ(find("submission-row-q1-6"), nullptr);
    EXPECT_EQ(textOf("submission-notes-q1-1"), "Colour matched");
    EXPECT_EQ(textOf("contractor-card-additional-label-q1"), "Additional items");
    EXPECT_EQ(textOf("additional-name-q1-0"), "Additional item");
    EXPECT_EQ(textOf("additional-description-q1-0"), "Second crew day");
    // The added line's total is worked out from its parts, 85 × 2 = 170, since it carries no total
    // of its own.
    EXPECT_EQ(textOf("additional-unit-q1-0"), "$85.00 × 2");
    EXPECT_EQ(textOf("additional-total-q1-0"), "$170.00");
    EXPECT_EQ(find("additional-name-q1-1"), nullptr);  // the unknown-source line is in neither list
    // Blank inclusions hide their row and exclusions are trimmed, but the notes keep their three
    // spaces. The total is the totalAmount sent, 1234.5 shown as $1234.50, not the sum of the
    // lines.
    EXPECT_EQ(find("contractor-card-inclusions-q1"), nullptr);
    EXPECT_EQ(textOf("contractor-card-exclusions-q1"), "Asbestos testing");
    EXPECT_EQ(textOf("contractor-card-notes-q1"), "   ");
    EXPECT_EQ(textOf("contractor-card-total-q1"), "$1234.50");
    EXPECT_EQ(textOf("contractor-card-submission-total-q1"), "Total: $1234.50");

    // Only additional lines: the scope still shows, unpriced.
    EXPECT_EQ(textOf("submission-total-q2-0"), "$0.00");
    EXPECT_EQ(textOf("submission-total-q2-1"), "—");
    EXPECT_EQ(textOf("additional-name-q2-0"), "Skip bin");
    EXPECT_EQ(find("contractor-card-submission-total-q2"), nullptr);
    EXPECT_EQ(find("contractor-card-notes-q2"), nullptr);
    // No lines at all.
    EXPECT_EQ(textOf("contractor-card-no-lines-q3"), "No line prices submitted.");
    // With no lines the message stands in place of the scope rows, unlike q2, where the scope is
    // still listed.
    EXPECT_EQ(find("submission-row-q3-0"), nullptr);
}

// The 400 items under one heading make 401 rows. Each item is priced 1, so the heading must say
// $400.00 even though fewer than 100 rows are built; the sum therefore cannot come from the built
// rows.
TEST_F(CardsTest, AScopeOfManyRowsIsListedVirtuallyInACappedScroller) {
    Json children = Json::array(), lines = Json::array();
    for (int i = 0; i < 400; ++i) {
        children.push_back(scopeItem("i" + std::to_string(i), "Item " + std::to_string(i), 1));
        lines.push_back(priced("i" + std::to_string(i), Json::object({{"totalPrice", 1}})));
    }
    open(quoteRequestJson(Json::array({scopeItem("g", "House", std::nullopt, children)}),
                          Json::array({contractorQuote("q1", "Acme", "SUBMITTED", lines)})));
    auto* list = dynamic_cast<engine::ui::VirtualList*>(find("contractor-card-rows-q1"));
    ASSERT_NE(list, nullptr);
    // The rows in view are built once the list has its size.
    waitFor([&] { return find("submission-total-q1-0") != nullptr; });
    EXPECT_EQ(list->rowCount(), 401u);
    EXPECT_LT(list->builtCount(), 100u);
    EXPECT_EQ(textOf("submission-total-q1-0"), "$400.00");
    EXPECT_LE(find("contractor-card-rows-scroll-q1")->get_allocated_height(), 480);
}

class CardApplyTest : public CardsTest {
protected:
    quotes_testing::RefetchLog log;
    // Watches what an apply can make out of date. The first loads also land in the log, so they
    // are settled and cleared; what is left comes from the test's own action. Call it after
    // open(), or the screen's loading may be counted too.
    void watchReads() {
        log.watch(*container, quoteRequestsProvider("a1"), "quoteRequests");
        log.watch(*container, assessmentContractorQuotesProvider("a1"), "contractorQuotes");
        log.watch(*container, assessmentLineItemsProvider("a1"), "lineItems");
        log.watch(*container, allAssessmentsProvider, "assessments");
        log.watch(*container, lineItemsVersionProvider, "version");
        settle();
        log.clear();
    }
    // Sorted, because the order in which reloads finish is not part of what the tests check.
    // Duplicates stay, so a provider read twice fails the comparison.
    std::vector<std::string> refetched() const {
        auto events = log.events();
        std::sort(events.begin(), events.end());
        return events;
    }
};

// The message depends on which quote is applied now. With q-app applied, applying q-sub names the
// one that loses its mark; reapplying q-app names nobody else.
TEST_F(CardApplyTest, TheQuestionNamesTheApplyTheReapplyAndTheQuoteNoLongerApplied) {
    open(fourCards("OPEN"));
    struct Case {
        const char* id;
        std::string title, message, confirm;
    };
    const std::vector<Case> cases{
        {"q-sub", "Apply quote?",
         "This will update the parent assessment's line item prices with Harbour Roofing's submitted prices. "
         "Coastal Repairs will no longer be marked as applied.",
         "Apply"},
        {"q-app", "Reapply quote?",
         "This will re-write the parent assessment's line item prices with Coastal Repairs's submitted prices.",
         "Reapply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        press(std::string("contractor-card-apply-") + c.id);
        EXPECT_EQ(textOf("overlay_confirmation_title"), c.title);
        EXPECT_EQ(textOf("overlay_confirmation_message"), c.message);
        EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("overlay_confirmation_confirm"))->get_label(), c.confirm);
        press("overlay_confirmation_cancel");
    }
    // With none applied the apply cannot be undone.
    host->remove(*screen);
    delete screen;
    settle();
    open(quoteRequestJson(Json::array(), Json::array({contractorQuote("q1", "Acme", "SUBMITTED", Json::array())})));
    press("contractor-card-apply-q1");
    EXPECT_EQ(textOf("overlay_confirmation_message"),
              "This will update the parent assessment's line item prices with Acme's submitted prices. This cannot be "
              "undone.");
    press("overlay_confirmation_cancel");
    for (const auto& r : backend.requests()) EXPECT_NE(r.method, "POST") << r.path;
}

TEST_F(CardApplyTest, WhileAnApplyIsHeldEveryApplyWaitsAndOnlyItsCardSpins) {
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::never());
    open(fourCards("OPEN"));
    watchReads();
    press("contractor-card-apply-q-sub");
    press("overlay_confirmation_confirm");
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_EQ(screen->applyingContractorQuoteId(), std::optional<std::string>("q-sub"));
    // Both apply buttons lock, since two applies would write the same line item prices; only
    // q-sub, the one being applied, shows progress.
    for (const std::string id : {"q-sub", "q-app"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(find("contractor-card-apply-" + id)->get_sensitive());
    }
    EXPECT_TRUE(shown("contractor-card-apply-progress-q-sub"));
    EXPECT_FALSE(shown("contractor-card-apply-progress-q-app"));

    // Changed before the reply is released: success makes the screen load the request again, and
    // the reload has to find the swapped statuses. Index 2 is q-sub, 3 is q-app.
    current["contractorQuotes"][2]["status"] = "APPLIED";
    current["contractorQuotes"][3]["status"] = "SUBMITTED";
    backend.releasePending(Reply::json(200, Json::object()));
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(lastToast(), "Quote from Harbour Roofing applied");
    EXPECT_FALSE(screen->applyingContractorQuoteId());
    // The toast does not prove that the reload is done, so the new status gets a wait of its own.
    waitFor([&] { return textOf("contractor-card-status-q-sub") == "APPLIED"; });
    EXPECT_TRUE(find("contractor-card-apply-q-app")->get_sensitive());
    EXPECT_FALSE(shown("contractor-card-apply-progress-q-sub"));
    // Each name appears once: a success refreshes these four reads and raises the version one
    // time.
    EXPECT_EQ(refetched(), (std::vector<std::string>{"assessments", "contractorQuotes", "lineItems", "quoteRequests",
                                                     "version"}));
}

// The toast shows the error text from the body without its "Exception: " prefix, so x is all that
// is left. Clearing the applying id frees the buttons for another try.
TEST_F(CardApplyTest, AFailureToastsItsWordsAndClearsTheGuard) {
    backend.on("POST", "/go-api/contractor-quotes/:id/apply",
               Reply::json(422, Json::object({{"error", "Exception: x"}})));
    open(fourCards("OPEN"));
    press("contractor-card-apply-q-sub");
    press("overlay_confirmation_confirm");
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(lastToast(), "x");
    EXPECT_FALSE(screen->applyingContractorQuoteId());
    EXPECT_TRUE(find("contractor-card-apply-q-sub")->get_sensitive());
}

TEST_F(CardApplyTest, AScreenGoneMidApplyStillRefreshesAndBumpsTheVersionWithoutAToast) {
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::never());
    open(fourCards("OPEN"));
    watchReads();
    press("contractor-card-apply-q-sub");
    press("overlay_confirmation_confirm");
    waitFor([&] { return backend.pendingCount() == 1; });
    // The screen goes while the POST is still held, so the code after the reply runs with no
    // screen behind it. It must not touch the widget, yet the prices have changed on the backend
    // and the providers still need the news.
    host->remove(*screen);
    delete screen;
    screen = nullptr;
    settle();
    backend.releasePending(Reply::json(200, Json::object()));
    // With no toast to wait for, the version reaching 1 is the sign that the apply has finished.
    waitFor([&] { return container->read(lineItemsVersionProvider) == 1; });
    settle();
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/contractor-quotes/q-sub/apply").size(), 1u);
    EXPECT_EQ(refetched(), (std::vector<std::string>{"assessments", "contractorQuotes", "lineItems", "quoteRequests",
                                                     "version"}));
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(CardsTest, RemoveAsksThenDeletesAndACollapsedCardLeavesTheSet) {
    open(fourCards("OPEN"));
    tapHeader("q-sub");
    ASSERT_EQ(screen->collapsedContractorIds(), std::set<std::string>{"q-sub"});
    press("contractor-card-remove-q-sub");
    EXPECT_EQ(textOf("overlay_confirmation_title"), "Remove contractor?");
    EXPECT_EQ(textOf("overlay_confirmation_message"),
              "This removes Harbour Roofing from this quote request and disables their invite link. This cannot be "
              "undone.");
    press("overlay_confirmation_cancel");
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/contractor-quotes/q-sub").empty());

    bool refuse = false;
    // The flag refuse is captured by reference and read per request, so one handler first deletes
    // and later fails. It also takes the quote out of current, or the reload would bring the card
    // back.
    backend.on("DELETE", "/go-api/contractor-quotes/:id", [this, &refuse](const LoggedRequest&) {
        if (refuse) return Reply::json(400, Json::object({{"message", "kept"}}));
        Json kept = Json::array();
        for (const Json& quote : current["contractorQuotes"]) {
            if (quote["uid"] != Json("q-sub")) kept.push_back(quote);
        }
        current["contractorQuotes"] = kept;
        return Reply::json(200, Json::object());
    });
    press("contractor-card-remove-q-sub");
    press("overlay_confirmation_confirm");
    waitFor([&] { return lastToast() == "Contractor removed"; });
    EXPECT_TRUE(screen->collapsedContractorIds().empty());
    waitFor([&] { return find("contractor-card-q-sub") == nullptr; });

    refuse = true;
    press("contractor-card-remove-q-open");
    press("overlay_confirmation_confirm");
    // The success toast can still be there, so waiting for any toast would pass at once; the
    // prefix picks the new one.
    waitFor([&] { return lastToast().rfind("Failed", 0) == 0; });
    // Here rfind(text, 0) == 0 means "starts with". The backend's words are looked for apart,
    // which leaves the text between them open.
    EXPECT_EQ(lastToast().rfind("Failed to remove contractor: ", 0), 0u) << lastToast();
    EXPECT_NE(lastToast().find("kept"), std::string::npos);
    EXPECT_NE(find("contractor-card-q-open"), nullptr);
}

TEST_F(CardsTest, EditSaysSoOnlyWhenTheDialogSaved) {
    backend.on("PUT", "/go-api/contractor-quotes/:id/contractor", Reply::json(200, Json::object({{"success", true}})));
    open(fourCards("OPEN"));
    press("contractor-card-edit-q-open");
    press("edit-contractor-cancel");
    EXPECT_TRUE(toastTexts().empty());
    press("contractor-card-edit-q-open");
    testing_support::typeInto(*window, "edit-contractor-name", "Ridge Line Roofing");
    press("edit-contractor-submit-btn");
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(lastToast(), "Contractor updated");
    EXPECT_EQ(backend.requestsTo("PUT", "/go-api/contractor-quotes/q-open/contractor").size(), 1u);
}

TEST_F(CardsTest, ResendToastsTheAddressOrHandsTheMissingMailboxToItsDialog) {
    std::optional<Reply> reply = Reply::json(200, Json::object({{"link", "https://x.test/i"}}));
    backend.on("POST", "/go-api/contractor-quotes/:id/resend-invite", [&](const LoggedRequest&) { return *reply; });
    open(fourCards("OPEN"));
    press("contractor-card-resend-q-mail");
    // A second press is a second send: two requests and two toasts, with equal texts not merged
    // into one.
    press("contractor-card-resend-q-mail");
    waitFor([&] { return toastTexts().size() == 2; });
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Invite resent to g@gable.test", "Invite resent to g@gable.test"}));
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/contractor-quotes/q-mail/resend-invite").size(), 2u);

    // This code leads to the setup dialog in place of a toast, so the count stays at 2; the 400
    // further down takes the plain failure path to a third.
    reply = Reply::json(422, Json::object({{"code", "no_send_from_address"}, {"message", "Set up a mailbox"}}));
    press("contractor-card-resend-q-sub");
    waitFor([&] { return find("send_from_setup_dialog") != nullptr; });
    EXPECT_EQ(toastTexts().size(), 2u);

    overlay->closeTop();
    settle();
    reply = Reply::json(400, Json::object({{"message", "bad invite"}}));
    press("contractor-card-resend-q-sub");
    waitFor([&] { return toastTexts().size() == 3; });
    EXPECT_EQ(lastToast().rfind("Failed to resend invite: ", 0), 0u) << lastToast();
    EXPECT_NE(lastToast().find("bad invite"), std::string::npos);
}

TEST_F(CardsTest, SendEmailOpensTheComposeWithTheInvitationOrSaysWhatIsMissing) {
    // Spaces alone count as no address, and spaces around a real one are cut before it is put in
    // the To field.
    Json quotes = Json::array({contractorQuote("q-blank", "Ridge Line Co", "OPEN", Json::array(), withEmail("   ")),
                               contractorQuote("q-mail", "Gable Co", "OPEN", Json::array(), withEmail(" g@gable.test ")),
                               contractorQuote("q-fail", "Bay Co", "OPEN", Json::array(), withEmail("b@bay.test"))});
    // The empty subject makes the compose fall back to a text built from the request's title; the
    // body goes in as it came, line break included.
    backend.on("GET", "/go-api/contractor-quotes/q-mail/invite-message",
               Reply::json(200, Json::object({{"subject", ""}, {"body", "Hi Gable,\nPlease price this."}})));
    backend.on("GET", "/go-api/contractor-quotes/q-fail/invite-message",
               Reply::json(400, Json::object({{"message", "no template"}})));
    open(quoteRequestJson(Json::array(), quotes));

    press("contractor-card-send-email-q-blank");
    // No wait is needed, since this answer comes from the card's own data without a request, as
    // the next check confirms.
    EXPECT_EQ(lastToast(), "Ridge Line Co does not have an email address.");
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/contractor-quotes/q-blank/invite-message").empty());

    press("contractor-card-send-email-q-fail");
    waitFor([&] { return toastTexts().size() == 2; });
    EXPECT_EQ(lastToast().rfind("Failed to prepare the invitation: ", 0), 0u) << lastToast();
    EXPECT_NE(lastToast().find("no template"), std::string::npos);

    press("contractor-card-send-email-q-mail");
    waitFor([&] { return find("MailboxComposeDialog") != nullptr; });
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-to"))->get_text(), "g@gable.test");
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-subject"))->get_text(), "Quote request: Roof repairs");
    EXPECT_EQ(dynamic_cast<Gtk::TextView*>(find("mailbox-compose-body"))->get_buffer()->get_text(),
              "Hi Gable,\nPlease price this.");
    press("mailbox-compose-close");
    EXPECT_EQ(find("MailboxComposeDialog"), nullptr);
    EXPECT_EQ(toastTexts().size(), 2u);
    // The stand-in sends nothing.
    for (const auto& r : backend.requests()) EXPECT_EQ(r.method, "GET") << r.path;
}

TEST_F(CardsTest, CopyLinkSharesTheInviteLinkFetchedOnce) {
    backend.on("GET", "/go-api/contractor-quotes/q-sub/invite-link",
               Reply::json(200, Json::object({{"link", "https://quotes.test/submit/abc"}})));
    backend.on("GET", "/go-api/contractor-quotes/q-open/invite-link", Reply::json(200, Json::object({{"link", ""}})));
    backend.on("GET", "/go-api/contractor-quotes/q-mail/invite-link",
               Reply::json(400, Json::object({{"message", "links down"}})));
    Json request = fourCards("OPEN");
    request["contractorQuotes"][2]["contractorName"] = "Acme Builders";
    open(request);

    press("contractor-card-copy-link-q-sub");
    EXPECT_EQ(textOf("share-dialog-title"), "Share \"Acme Builders\"");
    EXPECT_EQ(textOf("share-dialog-link-mode"), "Anyone with the link");
    EXPECT_EQ(textOf("share-dialog-link-description"), "Anyone with this link can submit a quote");
    EXPECT_EQ(testing_support::findLabelByText(*window, "Change"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("share-dialog-close"))->get_tooltip_text(), "Close");
    press("share-dialog-copy");
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(lastToast(), "Public link copied — anyone who gets it can open this");
    EXPECT_EQ(memoryClipboard->text, std::optional<std::string>("https://quotes.test/submit/abc"));
    // Emptied so that the next check proves a new write; otherwise the first copy would satisfy
    // it.
    memoryClipboard->text.reset();
    press("share-dialog-copy");
    waitFor([&] { return toastTexts().size() == 2; });
    EXPECT_EQ(memoryClipboard->text, std::optional<std::string>("https://quotes.test/submit/abc"));
    // Two copies, one request: the dialog keeps the link it got the first time.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/contractor-quotes/q-sub/invite-link").size(), 1u);
    press("share-dialog-done");
    EXPECT_EQ(find("share-dialog"), nullptr);

    // An empty link in a good reply is treated as no link: it gets its own text, without the
    // failure prefix.
    press("contractor-card-copy-link-q-open");
    press("share-dialog-copy");
    waitFor([&] { return toastTexts().size() == 3; });
    EXPECT_EQ(lastToast(), "Link is not available");
    press("share-dialog-close");

    press("contractor-card-copy-link-q-mail");
    press("share-dialog-copy");
    waitFor([&] { return toastTexts().size() == 4; });
    EXPECT_EQ(lastToast().rfind("Failed to copy link: ", 0), 0u) << lastToast();
    EXPECT_NE(lastToast().find("links down"), std::string::npos);
    EXPECT_TRUE(find("share-dialog-copy")->get_sensitive());
    // The link goes to the clipboard only, never to the log.
    for (const auto& record : logs->bufferedRecords()) {
        // Searches the whole dumped record and not just its message. The fixture put this log in
        // place of the shared one, so what the screen logs during the test ends up here.
        EXPECT_EQ(record.dump().find("quotes.test/submit"), std::string::npos) << record.dump();
    }
}

}  // namespace
}  // namespace quillory::comparison_testing::contractor_cards_cases
