/*
 * Drives the tab in a window with a router and the fake backend, and checks the rows, figures,
 * filters and inspector it shows and the pages it pushes. A test sets registerBody or
 * registerStatus, calls open with a width, then waits, because the register arrives and its rows
 * are built after the tab itself. Width decides what a tap does: at 1099 it opens the document's
 * page, while from 1100 it fills the inspector, whose button opens the page. The tests wait with
 * registerShown again after a pop or a resize that is followed by a tap on a row.
 */
#include "app/screens/assessments/commercial/commercial_workspace_tab.h"
#include "app/screens/assessments/commercial/tests/commercial_fixture.h"

#include "app/core/routing/route_extras.h"
#include "app/screens/assessments/commercial/commercial_document_views.h"
#include "app/services/providers/commercial_documents_providers.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"

namespace quillory::commercial_testing {
namespace {

class TabTest : public CommercialTest {
protected:
    // Read once by open(), so a later change does not reach a tab that is already showing;
    // setInputs does that.
    bool canEdit = true;
    // The quote request and customer quote buttons both end in this one count.
    int lineItemCalls = 0;

    // The window is resized and settled before the tab exists, so its first layout already has the
    // wanted width. The builder holds copies of the assessment and the edit flag, as it can run
    // after this call's locals are gone.
    CommercialWorkspaceTab* open(int width) {
        window->resize(width, 800);
        settle();
        auto given = assessment();
        const bool edit = canEdit;
        openRouted([this, given, edit](engine::Ref ref) -> Gtk::Widget* {
            return new CommercialWorkspaceTab(ref, {given, edit, [this] { ++lineItemCalls; }});
        });
        return tab();
    }
    // Looked up on each call instead of being kept, and null when no such widget is found.
    CommercialWorkspaceTab* tab() { return dynamic_cast<CommercialWorkspaceTab*>(find("CommercialWorkspaceTab")); }
    // Waits in two steps. The first ends when either the register or the error shows; the second
    // ends when the virtual list has built at least one row, or at once if there is no list or it
    // has no rows. Without the second step a row could be in the list's keys yet have no widget to
    // find.
    void registerShown() {
        waitFor([&] { return find("commercial-register") || find("commercial-error"); });
        waitFor([&] {
            auto* list = dynamic_cast<engine::ui::VirtualList*>(find("commercial-register-list"));
            return !list || list->rowCount() == 0 || list->builtCount() > 0;
        });
        settle();
    }
    // Reads the list's keys, so rows that have no widget yet are included. The part up to the
    // first colon is cut off to leave the document's id; without a colon, find gives npos, adding
    // one wraps to zero and the whole text is kept. A missing list also gives an empty result.
    std::vector<std::string> rowKeys() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<engine::ui::VirtualList*>(find("commercial-register-list"));
        if (!list) return out;
        for (const auto& key : list->keys()) out.push_back(key.text().substr(key.text().find(':') + 1));
        return out;
    }
    // Column 0 of a ComboBoxText model holds the text shown to the user. The tests choose entries
    // by their separate ids, such as "quoteRequest", not by this text.
    std::vector<std::string> comboItems(const std::string& name) {
        std::vector<std::string> out;
        auto* combo = dynamic_cast<Gtk::ComboBoxText*>(find(name));
        if (!combo) return out;
        auto model = combo->get_model();
        for (const auto& row : model->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            out.push_back(text);
        }
        return out;
    }
    // Needs a row that has been built, so registerShown should come first after a load. A failed
    // ASSERT ends this helper but not the calling test.
    void tapRow(const std::string& id) {
        Gtk::Widget* row = find("commercial-row-" + id);
        ASSERT_NE(row, nullptr) << id;
        testing_support::tap(*row);
        settle();
    }
    std::string figure(const std::string& name) { return textOf("commercial-stat-" + name + "-figure"); }
};

// Each row has a part to play: qr/1 has a slash in its id and is the one request with two bids,
// cq1 has no title, inv1 has a reading to check, and odd has a kind the app does not know. The
// summary agrees with the rows, for example 2 + 1 bids make 3, so a change to one calls for a
// change to the other.
Json registerReply() {
    return Json::parse(R"({"documents":[
        {"id":"qr/1","documentType":"QUOTE_REQUEST","title":"Roof","status":"OPEN","contactName":"Deck Co",
         "invitedCount":3,"bidCount":2,"lowestBidCents":120000,"createdAt":"2024-03-01T10:00:00Z"},
        {"id":"qr2","documentType":"QUOTE_REQUEST","title":"Gutters","status":"OPEN","bidCount":1},
        {"id":"cq1","documentType":"CUSTOMER_QUOTE","reference":"Q-7","status":"SENT","totalCents":550000,"revision":2},
        {"id":"inv1","documentType":"INVOICE","title":"Timber","status":"SUBMITTED","extractionStatus":"NEEDS_REVIEW",
         "contactName":"Mill Ltd","totalCents":99900},
        {"id":"odd","documentType":"PURCHASE_ORDER","title":"Odd one","status":"DRAFT"}],
      "summary":{"openRequestCount":2,"bidCount":3,"customerQuotedCents":550000,"invoiceToReviewCount":1}})");
}

TEST_F(TabTest, NarrowOpensAtOnceWideSelectsIntoTheInspector) {
    registerBody = registerReply();
    // The widest narrow width; the resize to 1100 further down is the narrowest wide one, so the
    // two together pin the limit.
    open(1099);
    registerShown();
    EXPECT_FALSE(tab()->wide());
    EXPECT_EQ(find("commercial-pane"), nullptr);
    EXPECT_EQ(figure("open-requests"), "2");
    EXPECT_EQ(figure("bids"), "3");
    EXPECT_EQ(figure("customer-quoted"), "$5,500.00");
    EXPECT_EQ(figure("invoices-to-review"), "1");
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"qr/1", "qr2", "cq1", "inv1", "odd"}));
    EXPECT_EQ(textOf("commercial-row-cq1-title"), "Q-7");
    EXPECT_EQ(textOf("commercial-row-cq1-subtitle"), "Customer quote · rev 2");
    // qr2 has no totalCents, so its row shows a dash and not a zero amount.
    EXPECT_EQ(textOf("commercial-row-qr2-total"), "—");
    EXPECT_EQ(textOf("commercial-row-inv1-chip"), "Needs review");

    tapRow("inv1");
    EXPECT_EQ(pushed, (std::vector<std::string>{"/assessments/a%2F1/supplier-invoices/inv1"}));
    ASSERT_TRUE(lastExtra.has_value());
    // Given a pointer, any_cast answers null for a wrong type instead of throwing, so the next
    // line can report it.
    const auto* extra = std::any_cast<RouteExtraMap>(&lastExtra);
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extraMapValue<vondi::AssessmentPtr>(*extra, "assessment"), nullptr);
    router->pop();
    settle();
    registerShown();
    // The id reaches the route as one segment.
    tapRow("qr/1");
    EXPECT_EQ(pushed.back(), "/assessments/a%2F1/quotes/qr%2F1");
    router->pop();
    settle();
    registerShown();
    tapRow("odd");
    // Still the two pushes from inv1 and qr/1: a tap on the unknown kind opens no page.
    EXPECT_EQ(pushed.size(), 2u);

    // The same tab changes its layout in place, which takes a while, hence the wait for both the
    // flag and the pane.
    window->resize(1100, 800);
    waitFor([&] { return tab()->wide() && find("commercial-pane"); });
    registerShown();
    // The narrow tap stored its selection too.
    EXPECT_EQ(textOf("commercial-inspector-title"), "Odd one");
    // In the wide layout the tap changes the inspector and pushes nothing, so the count stays at 2
    // until the open button is clicked.
    tapRow("inv1");
    EXPECT_EQ(pushed.size(), 2u);
    EXPECT_EQ(textOf("commercial-inspector-title"), "Timber");
    EXPECT_EQ(textOf("commercial-fact-Reading-value"), "Needs review");
    EXPECT_EQ(buttonLabel("commercial-inspector-open"), "Review invoice");
    EXPECT_EQ(find("commercial-inspector-compare"), nullptr);
    auto* row = dynamic_cast<CommercialDocumentRow*>(find("commercial-row-inv1"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->selected());
    click("commercial-inspector-open");
    EXPECT_EQ(pushed.back(), "/assessments/a%2F1/supplier-invoices/inv1");
}

TEST_F(TabTest, CompareNeedsTwoBidsAndUnknownKindsOpenNothing) {
    registerBody = registerReply();
    open(1280);
    registerShown();
    struct Case {
        const char* id;
        const char* primary;
        bool compare;
    };
    // Keep odd last: the click after the loop acts on whatever was selected last and expects no
    // page to open. Compare is offered for qr/1 with its two bids, but not for qr2 with one.
    const Case cases[] = {{"qr/1", "Open request", true}, {"qr2", "Open request", false},
                          {"cq1", "Open customer quote", false}, {"odd", "Open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tapRow(c.id);
        EXPECT_EQ(buttonLabel("commercial-inspector-open"), c.primary);
        EXPECT_EQ(find("commercial-inspector-compare") != nullptr, c.compare);
    }
    click("commercial-inspector-open");  // the unknown kind's "Open"
    EXPECT_TRUE(pushed.empty());
    tapRow("qr/1");
    click("commercial-inspector-compare");
    EXPECT_EQ(pushed, (std::vector<std::string>{"/assessments/a%2F1/quotes/qr%2F1/comparison"}));
    router->pop();
    settle();

    // The compare view applies the same limit of two bids as the inspector's button, so qr/1 is
    // listed and qr2 is not.
    tab()->setView(CommercialView::compare);
    waitFor([&] { return find("commercial-compare-qr/1") != nullptr; });
    EXPECT_NE(find("commercial-compare-qr/1"), nullptr);
    EXPECT_EQ(find("commercial-compare-qr2"), nullptr);
    EXPECT_EQ(textOf("commercial-compare-qr/1-title"), "Roof");
    EXPECT_EQ(textOf("commercial-compare-qr/1-subtitle"), "2 bids · lowest $1,200.00");
    // Switching views keeps the selection.
    EXPECT_EQ(tab()->selectedId(), std::optional<std::string>("qr/1"));

    // The new body must be in place before the invalidation, which makes the register load again.
    // Its one request has a single bid, leaving the compare view empty. The provider is keyed by
    // the plain id "a/1", not the escaped form used in paths.
    registerBody = Json::parse(R"({"documents":[{"id":"x","documentType":"QUOTE_REQUEST","bidCount":1}]})");
    container->invalidate(assessmentCommercialRegisterProvider("a/1"));
    waitFor([&] { return find("commercial-compare-empty") != nullptr; });
    EXPECT_EQ(textOf("commercial-compare-empty-title"), "Nothing to compare yet");
    EXPECT_EQ(textOf("commercial-compare-empty-text"),
              "A request needs at least two submitted bids before they can be put side by side.");
}

TEST_F(TabTest, FiltersKeepFiguresStatusesAndTheHiddenSelection) {
    registerBody = registerReply();
    open(1280);
    registerShown();
    // The register holds a document of an unknown kind, yet the type filter has no entry for it.
    // Its status, Draft, is still offered in the status filter.
    EXPECT_EQ(comboItems("commercial-type-filter"),
              (std::vector<std::string>{"All types", "Quote request", "Customer quote", "Invoice"}));
    const std::vector<std::string> statuses{"All statuses", "Draft", "Open", "Sent", "Submitted"};
    EXPECT_EQ(comboItems("commercial-status-filter"), statuses);
    EXPECT_EQ(textOf("commercial-inspector-placeholder-text"), "Select a document to see its detail");
    tapRow("inv1");

    dynamic_cast<Gtk::ComboBoxText*>(find("commercial-type-filter"))->set_active_id("quoteRequest");
    settle();
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"qr/1", "qr2"}));
    // Statuses of hidden documents stay listed.
    EXPECT_EQ(comboItems("commercial-status-filter"), statuses);
    // The selection is kept while filtered out.
    EXPECT_NE(find("commercial-inspector-placeholder"), nullptr);
    EXPECT_EQ(tab()->selectedId(), std::optional<std::string>("inv1"));

    // The filters combine, so the type goes back to all before the search is tried alone. "  DECK
    // " then finds qr/1 through its contact, Deck Co.
    dynamic_cast<Gtk::ComboBoxText*>(find("commercial-type-filter"))->set_active_id("all");
    dynamic_cast<Gtk::Entry*>(find("commercial-search"))->set_text("  DECK ");
    settle();
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"qr/1"}));
    // Each of these texts stands for something in the register, a status or the lowest bid of
    // 120000 cents, but the search does not look there.
    for (const char* never : {"open", "1,200", "submitted"}) {
        dynamic_cast<Gtk::Entry*>(find("commercial-search"))->set_text(never);
        settle();
        EXPECT_EQ(rowKeys(), std::vector<std::string>{}) << never;
    }
    EXPECT_EQ(textOf("commercial-empty-title"), "No documents match these filters");
    EXPECT_EQ(textOf("commercial-empty-text"), "Clear the search or filters to see the whole register.");
    // The figures describe the whole register, so they stay the same even when no row is left.
    EXPECT_EQ(figure("open-requests"), "2");
    EXPECT_EQ(figure("invoices-to-review"), "1");

    // The search is cleared first, since the last text tried would go on hiding every row. The
    // status entry's id is the raw status with "=" in front, not the label "Submitted".
    dynamic_cast<Gtk::Entry*>(find("commercial-search"))->set_text("");
    dynamic_cast<Gtk::ComboBoxText*>(find("commercial-status-filter"))->set_active_id("=SUBMITTED");
    settle();
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"inv1"}));
    EXPECT_EQ(find("commercial-empty"), nullptr);
    // No new tap was made: inv1 was still selected while hidden, so the inspector fills again once
    // its row is back.
    EXPECT_EQ(textOf("commercial-inspector-title"), "Timber");
}

TEST_F(TabTest, EditRightGivesTheActionsAndAnEmptyRegisterSaysSo) {
    registerBody = Json::parse(R"({"documents":[]})");
    canEdit = false;
    open(1280);
    registerShown();
    EXPECT_EQ(textOf("commercial-empty-title"), "No quotes or invoices on this job yet");
    EXPECT_EQ(textOf("commercial-empty-text"),
              "Raise a quote request from the line items you want priced, or upload a supplier invoice you have "
              "received.");
    for (const char* name : {"commercial-request-quote", "commercial-customer-quote", "commercial-upload-invoice"})
        EXPECT_EQ(find(name), nullptr) << name;

    // Gives the open tab the right to edit without building it anew, and the three buttons that
    // were absent above appear.
    tab()->setInputs({assessment(), true, [this] { ++lineItemCalls; }});
    settle();
    registerShown();
    click("commercial-request-quote");
    click("commercial-customer-quote");
    // One call from each of the two clicks. The upload button is checked for presence alone.
    EXPECT_EQ(lineItemCalls, 2);
    EXPECT_NE(find("commercial-upload-invoice"), nullptr);
}

TEST_F(TabTest, AFailedLoadRetriesOnce) {
    // Set before open, because the first load starts when the tab is built.
    registerStatus = 500;
    open(1280);
    waitFor([&] { return find("commercial-error") != nullptr; });
    EXPECT_EQ(textOf("commercial-error-title"), "Could not load this job's commercial documents");
    EXPECT_FALSE(textOf("commercial-error-text").empty());
    // Counting from here leaves the failed load's own requests out of the check. The backend is
    // mended before the click, and the retry must then add exactly one request.
    const std::size_t before = backend.requestsTo("GET", kRegister).size();
    registerStatus = 200;
    registerBody = registerReply();
    click("commercial-retry");
    registerShown();
    EXPECT_EQ(backend.requestsTo("GET", kRegister).size(), before + 1);
    EXPECT_EQ(rowKeys().size(), 5u);
}

}  // namespace
}  // namespace quillory::commercial_testing
