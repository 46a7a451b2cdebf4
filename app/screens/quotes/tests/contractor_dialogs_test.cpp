/*
 * Drives the add and edit contractor dialogs through their GTK widgets against a fake HTTP
 * backend, and checks the visible state, the JSON sent, the toasts and the log. A test registers
 * replies, opens a dialog, acts on widgets found by name, and then waits on the future the dialog
 * returned. Both dialog fixtures build on one base that holds the widget helpers, and they share
 * the host, window, container and backend of the comparison fixture. Replies have to be registered
 * before the request they answer. Held replies freeze a dialog in mid-request, so its busy state
 * can be examined.
 */
#include "app/screens/quotes/add_contractor_dialog.h"
#include "app/screens/quotes/edit_contractor_dialog.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/services/providers/quote_requests_providers.h"
#include "testing/http_operations.h"
#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/models/contractor_quote.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

namespace quillory::comparison_testing::contractor_dialogs_cases {
namespace {

// Fields in `extra` are assigned by key, so they replace a default of the same name or are added
// beside the defaults.
Json contactJson(const std::string& id, const std::string& name, Json extra = Json::object()) {
    Json c = Json::object({{"uid", id}, {"displayName", name}, {"stage", "LEAD"}, {"status", "NEW"},
                           {"createdAt", "2026-03-01T10:00:00Z"}, {"updatedAt", "2026-03-02T10:00:00Z"}});
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

// A page as the CRM gives it: the slice the query asks for.
void serveContacts(FakeBackend& backend, std::vector<Json> contacts) {
    // The handler keeps its own copy of the contacts, since it runs after this function has
    // returned.
    backend.on("GET", "/go-api/marketing/contacts", [contacts](const LoggedRequest& request) {
        const std::size_t offset = std::stoul(request.queryValue("offset").value_or("0"));
        const std::size_t limit = std::stoul(request.queryValue("limit").value_or("100"));
        Json items = Json::array();
        // The slice stops at whichever comes first, the end of the list or the limit. With 123
        // contacts, offset 0 and limit 100 it returns items 0 to 99, while `total` still says 123.
        for (std::size_t i = offset; i < contacts.size() && i < offset + limit; ++i) items.push_back(contacts[i]);
        return Reply::json(200, Json::object({{"items", items}, {"total", contacts.size()},
                                              {"offset", offset}, {"limit", limit}}));
    });
}

// The three differ on purpose-relevant points: c1 has an e-mail and tags, c2 only a company, and
// c3 an e-mail that is present but empty.
std::vector<Json> threeContacts() {
    return {contactJson("c1", "Ann Roofing", Json::object({{"email", "ann@roof.example"}, {"tags", Json::array({"  hvac ", "preferred"})}})),
            contactJson("c2", "Bob Builds", Json::object({{"companyName", "Harbour Holdings"}})),
            contactJson("c3", "Cat Co", Json::object({{"email", ""}}))};
}

Json batchReply(Json results) { return Json::object({{"results", results}}); }
// One successful entry of a batch reply. `extra` can attach e-mail error fields, which leave the
// entry a success.
Json added(const std::string& contact, const std::string& quote, Json extra = Json::object()) {
    Json r = Json::object({{"contactUID", contact}, {"contractorQuoteUID", quote}});
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    return r;
}

// The path contains qr1, the same quote request id that the tests pass when they open the dialog.
constexpr const char* kBatchPath = "/go-api/quote-requests/qr1/contractors/batch";

class DialogTest : public ComparisonTest {
protected:
    bool logsHttp() const override { return true; }

    // These casts give null when the name is not found or belongs to another widget type. The
    // helpers below dereference the result, so the dialog has to be open before they are called.
    Gtk::Entry* entry(const std::string& name) { return dynamic_cast<Gtk::Entry*>(find(name)); }
    Gtk::Button* button(const std::string& name) { return dynamic_cast<Gtk::Button*>(find(name)); }
    Gtk::CheckButton* check(const std::string& name) { return dynamic_cast<Gtk::CheckButton*>(find(name)); }
    void type(const std::string& name, const std::string& text) {
        // This replaces the whole text instead of appending to it, so typing "" empties a field.
        entry(name)->set_text(text);
        settle();
    }
    void press(const std::string& name) {
        testing_support::click(*button(name));
        settle();
    }
    // A press on the barrier, beside the dialog.
    void tapOutside(const std::string& overlay) {
        Gtk::Widget* scrim = find(overlay + "-scrim");
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_NE(scrim, nullptr);
        auto driver = testing_support::InputDriver::of(*scrim);
        driver.click(driver.at(*scrim, 4, 4));
        settle();
    }
    // A widget that does not exist counts as not shown, so a negative check passes for a missing
    // widget as well as for a hidden one.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // The newest matching request is used, which lets a test that saves several times check each
    // body in turn. With no request the result is a null JSON value.
    Json lastBody(const std::string& method, const std::string& path) {
        auto requests = backend.requestsTo(method, path);
        return requests.empty() ? Json() : Json::parse(requests.back().body);
    }
    std::vector<std::string> logMessages() {
        std::vector<std::string> out;
        for (const auto& record : logs->bufferedRecords()) out.push_back(record.value("message", ""));
        return out;
    }
};

class AddContractorTest : public DialogTest {
protected:
    testing_support::HttpOperationLog operations;
    // Kept in the fixture so that a test can ask whether the whole flow has ended, which may be
    // later than the closing of the dialog. Opening a second flow replaces it.
    engine::Future<void> flow;

    void open(std::vector<Json> contacts = threeContacts()) {
        serveContacts(backend, std::move(contacts));
        flow = showAddContractorFlow(*host, root->ref(), "a1", "qr1");
        // Settling comes before the wait because the loading indicator also counts as not shown
        // before it has been built.
        settle();
        waitFor([&] { return !shown("add-contractor-contacts-loading"); });
    }
    std::string submitLabel() { return button("add-contractor-submit-btn")->get_label(); }
    bool submitEnabled() { return button("add-contractor-submit-btn")->is_sensitive(); }
    // Clicking a check button toggles it, so picking the same contact twice would clear it again.
    void pick(const std::string& id) {
        testing_support::click(*check("add-contractor-contact-" + id));
        settle();
    }
    void submitAndAwait() {
        // The dialog closes in either case, but with the mailbox prompt open the flow is not done
        // yet. Waiting for the flow alone would hang in that case.
        press("add-contractor-submit-btn");
        // The flow may still wait on the mailbox prompt.
        waitFor([&] {
            return find("add-contractor-dialog") == nullptr && (flow.isDone() || find("send_from_setup_dialog"));
        });
    }
    // The ids are tested in a fixed order, so the result tells which rows are visible but not how
    // they are arranged.
    std::vector<std::string> shownRows() {
        std::vector<std::string> out;
        for (const std::string id : {"c1", "c2", "c3"}) {
            if (shown("add-contractor-contact-" + id)) out.push_back(id);
        }
        return out;
    }
};

TEST_F(AddContractorTest, ReadsOnePageAndShowsRowsInReplyOrder) {
    std::vector<Json> many;
    for (int i = 0; i < 120; ++i) many.push_back(contactJson("n" + std::to_string(i), "Contact " + std::to_string(i)));
    const std::vector<Json> three = threeContacts();
    // The three known contacts go in front, so n0 sits at index 3 and index 99, the last of the
    // page, is n96.
    many.insert(many.begin(), three.begin(), three.end());
    open(many);
    const auto reads = backend.requestsTo("GET", "/go-api/marketing/contacts");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].rawQuery, "offset=0&limit=100");
    EXPECT_NE(std::find(operations.operations().begin(), operations.operations().end(), "listContacts"),
              operations.operations().end());

    EXPECT_EQ(textOf("add-contractor-title"), "Add contractor");
    EXPECT_EQ(entry("add-contractor-search")->get_placeholder_text(), "Search contacts");
    // The name; below it the e-mail and the tags' labels, when there are any.
    EXPECT_EQ(textOf("add-contractor-contact-text-c1"), "Ann Roofing\nann@roof.example\nHVAC \u00b7 Preferred");
    EXPECT_EQ(textOf("add-contractor-contact-text-c2"), "Bob Builds");
    EXPECT_EQ(textOf("add-contractor-contact-text-c3"), "Cat Co");  // an empty e-mail is none
    // 100 of the 123: the page only, in reply order. Rows beyond the first
    // screenful come in the frames after the first.
    waitFor([&] { return find("add-contractor-contact-n96") != nullptr; });
    auto rows = testing_support::findAllByName(*window, "add-contractor-contact-rows");
    ASSERT_EQ(rows.size(), 1u);
    auto children = static_cast<Gtk::Box*>(rows[0])->get_children();
    ASSERT_EQ(children.size(), 100u);
    EXPECT_EQ(children[0]->get_name(), "add-contractor-contact-c1");
    EXPECT_EQ(children[3]->get_name(), "add-contractor-contact-n0");
    EXPECT_EQ(children[99]->get_name(), "add-contractor-contact-n96");
    // n97 would be at index 100, the first position after the page.
    EXPECT_EQ(find("add-contractor-contact-n97"), nullptr);
    // The search stays within the page.
    type("add-contractor-search", "Contact 110");
    // Contact 110 exists on the server at index 113, but the dialog never read it, so the search
    // reports no match.
    EXPECT_EQ(textOf("add-contractor-contacts-status"), "No contacts match \"Contact 110\".");
}

TEST_F(AddContractorTest, SearchHidesRowsAndExplainsAnEmptyList) {
    open();
    // The company name is searched although the row for c2 shows only "Bob Builds".
    type("add-contractor-search", "harbour");
    EXPECT_EQ(shownRows(), std::vector<std::string>{"c2"});
    type("add-contractor-search", "HVAC");
    EXPECT_EQ(shownRows(), std::vector<std::string>{"c1"});
    type("add-contractor-search", "zed");
    EXPECT_TRUE(shownRows().empty());
    EXPECT_EQ(textOf("add-contractor-contacts-status"), "No contacts match \"zed\".");
    type("add-contractor-search", "   ");
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"c1", "c2", "c3"}));
    // The status line from the failed search has to disappear once rows are visible again.
    EXPECT_FALSE(shown("add-contractor-contacts-status"));
}

TEST_F(AddContractorTest, RowsBuiltAfterTheFirstFrameFollowTheSearch) {
    std::vector<Json> many;
    for (int i = 0; i < 40; ++i) many.push_back(contactJson("n" + std::to_string(i), "Contact " + std::to_string(i)));
    serveContacts(backend, many);
    // Loading the list beforehand, and keeping a listener on it, means the dialog has its contacts
    // at once. The first rows are then there right after the call, without waiting for a reply.
    keep.push_back(container->listen(vondi::contactsProvider(vondi::ContactsFilters{}), [](const auto&) {}));
    waitFor([&] { return container->read(vondi::contactsProvider(vondi::ContactsFilters{})).hasValue(); });
    // There is no settle after this call: it would give the later rows time to be built, and the
    // check that n39 is still missing would lose its point.
    flow = showAddContractorFlow(*host, root->ref(), "a1", "qr1");
    // Typed before the later rows exist.
    ASSERT_NE(find("add-contractor-contact-n0"), nullptr);
    ASSERT_EQ(find("add-contractor-contact-n39"), nullptr);
    entry("add-contractor-search")->set_text("contact 39");
    // n39 is created when the query is already in the box, so the filter has to be applied to new
    // rows too. Otherwise n38, built just as late, would stay visible.
    waitFor([&] { return find("add-contractor-contact-n39") != nullptr; });
    settle();
    EXPECT_TRUE(shown("add-contractor-contact-n39"));
    EXPECT_FALSE(shown("add-contractor-contact-n38"));
    EXPECT_FALSE(shown("add-contractor-contact-n0"));
    EXPECT_FALSE(shown("add-contractor-contacts-status"));
}

TEST_F(AddContractorTest, AnEmptyListInvitesManualEntry) {
    open({});
    EXPECT_EQ(textOf("add-contractor-contacts-status"), "No contacts yet \u2014 add one manually below.");
    // Spaces filter nothing out, but the text changes from the invitation to the no-match message
    // because the query is quoted as typed.
    type("add-contractor-search", "   ");
    EXPECT_EQ(textOf("add-contractor-contacts-status"), "No contacts match \"   \".");
}

TEST_F(AddContractorTest, AFailedListLeavesManualEntry) {
    // The flow is started by hand below because open() would register a working contact list over
    // this failure.
    backend.on("GET", "/go-api/marketing/contacts", Reply::json(403, Json::object({{"message", "No CRM access"}})));
    flow = showAddContractorFlow(*host, root->ref(), "a1", "qr1");
    // Only the start of the text is fixed; the server's own message has to appear somewhere after
    // it.
    waitFor([&] { return textOf("add-contractor-contacts-status").rfind("Could not load contacts: ", 0) == 0; });
    EXPECT_NE(textOf("add-contractor-contacts-status").find("No CRM access"), std::string::npos);
    EXPECT_FALSE(shown("add-contractor-contacts-loading"));
    type("add-contractor-manual-name", "Dan");
    EXPECT_EQ(submitLabel(), "Add 1");
    EXPECT_TRUE(submitEnabled());
}

TEST_F(AddContractorTest, CountEnablesAddAndTheBatchSendsWhatWasChosen) {
    backend.on("POST", kBatchPath, Reply::json(200, batchReply(Json::array({added("c2", "q2"), added("c1", "q1"),
                                                                             added("", "q3")}))));
    open();
    // The steps build on each other: each one acts on the dialog as the previous steps left it, so
    // their order matters.
    struct Step {
        std::function<void()> act;
        std::string label;
        bool enabled;
    };
    // The e-mail typed in the second step adds nothing until a name follows. Two picks make 2, the
    // name makes 3, and the search then leaves the count alone.
    const std::vector<Step> steps = {
        {[] {}, "Add 0", false},
        {[&] { type("add-contractor-manual-email", "dan@fix.example"); }, "Add 0", false},  // e-mail alone
        {[&] { type("add-contractor-manual-name", "   "); }, "Add 0", false},                // spaces
        {[&] { pick("c2"); }, "Add 1", true},
        {[&] { pick("c1"); }, "Add 2", true},
        {[&] { type("add-contractor-manual-name", " Dan Fixit "); }, "Add 3", true},
        // Hidden by the search, still picked.
        {[&] { type("add-contractor-search", "bob"); }, "Add 3", true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(submitLabel(), steps[i].label) << "step " << i;
        EXPECT_EQ(submitEnabled(), steps[i].enabled) << "step " << i;
    }
    // Confirms that c1 really is hidden at submission, so its presence in the body below shows
    // that filtering does not drop a pick.
    EXPECT_FALSE(shown("add-contractor-contact-c1"));
    submitAndAwait();
    // Contacts follow the order of picking, c2 before c1, not the order of the rows. The manual
    // entry is last and trimmed, and invitations are on because the box was not touched.
    EXPECT_EQ(lastBody("POST", kBatchPath).dump(),
              R"({"sendEmail":true,"contractors":[{"contactUID":"c2"},{"contactUID":"c1"},)"
              R"({"name":"Dan Fixit","email":"dan@fix.example"}]})");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"3 contractors added"});
}

TEST_F(AddContractorTest, ManualEntryWithoutEmailAndInvitesOff) {
    backend.on("POST", kBatchPath, Reply::json(200, batchReply(Json::array({added("", "q1")}))));
    open();
    type("add-contractor-manual-name", "Dan");
    // The box starts ticked, so one click turns the invitations off.
    testing_support::click(*check("add-contractor-send-email"));
    settle();
    submitAndAwait();
    EXPECT_EQ(lastBody("POST", kBatchPath).dump(), R"({"sendEmail":false,"contractors":[{"name":"Dan"}]})");
}

struct ReportCase {
    const char* what;
    // An empty optional selects the failing POST, which differs from a reply whose entries have
    // failed.
    std::optional<Json> results;  // none: the POST fails
    std::vector<std::string> toasts;
    bool mailboxDialog = false;
};

// Combines the dialog fixture with the parameter interface, so each case gets a fresh dialog and
// backend.
class AddContractorReportTest : public AddContractorTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(AddContractorReportTest, ReportsTheOutcome) {
    const ReportCase& c = GetParam();
    if (c.results) {
        backend.on("POST", kBatchPath, Reply::json(200, batchReply(*c.results)));
    } else {
        backend.on("POST", kBatchPath, Reply::text(400, "Exception: boom"));
    }
    open();
    // Two contacts are picked in every case, even where the reply holds one result or three. The
    // report follows the entries of the reply, not the number sent.
    pick("c1");
    pick("c2");
    submitAndAwait();
    settle();
    EXPECT_EQ(toastTexts(), c.toasts);
    // Compared in both directions, so the prompt must also stay away in the cases that do not
    // expect it.
    EXPECT_EQ(find("send_from_setup_dialog") != nullptr, c.mailboxDialog);
    if (c.mailboxDialog) {
        EXPECT_EQ(textOf("send_from_setup_title"), "No mailbox to send from");
        EXPECT_EQ(textOf("send_from_setup_message"), "Set up a mailbox first");
    }
}

// Both e-mail cases add two contractors and differ in the error code. "no_send_from_address" opens
// the mailbox prompt and gives no second toast, while "smtp_failed" gives a second toast with the
// reason.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AddContractorReportTest,
    ::testing::Values(
        ReportCase{"one", Json::array({added("c1", "q1")}), {"Contractor added"}},
        ReportCase{"three", Json::array({added("c1", "q1"), added("c2", "q2"), added("", "q3")}),
                   {"3 contractors added"}},
        ReportCase{"duplicate", Json::array({Json::object({{"contactUID", "c1"}, {"error", "Duplicate"}}),
                                             Json::object({{"contactUID", "c2"}, {"error", "Other"}})}),
                   {"Duplicate"}},
        ReportCase{"none without error", Json::array({Json::object({{"contactUID", "c1"}})}),
                   {"Failed to add contractor"}},
        ReportCase{"one of two", Json::array({added("c1", "q1"), Json::object({{"contactUID", "c2"}})}),
                   {"Added 1; 1 failed"}},
        ReportCase{"no mailbox",
                   Json::array({added("c1", "q1", Json::object({{"emailError", "Set up a mailbox first"},
                                                              {"emailErrorCode", "no_send_from_address"}})),
                                added("c2", "q2")}),
                   {"2 contractors added"},
                   true},
        ReportCase{"smtp", Json::array({added("c1", "q1", Json::object({{"emailError", "SMTP down"},
                                                                       {"emailErrorCode", "smtp_failed"}})),
                                        added("c2", "q2")}),
                   {"2 contractors added", "Invitation email not sent \u2014 SMTP down"}},
        // The error's text with its first "Exception: " taken out.
        ReportCase{"thrown", std::nullopt, {"boom"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores in these names, so "one of two"
        // becomes "one_of_two". The names also have to be unique within the suite.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(AddContractorTest, DismissedOrCancelledShowsNothingAndSendsNothing) {
    open();
    pick("c1");
    press("add-contractor-cancel");
    waitFor([&] { return flow.isDone(); });
    // A second flow on the same host checks the other way out. The contact reply registered by
    // open() is still in place.
    flow = showAddContractorFlow(*host, root->ref(), "a1", "qr1");
    settle();
    pick("c1");
    tapOutside("add-contractor-overlay");
    waitFor([&] { return flow.isDone(); });
    EXPECT_EQ(find("add-contractor-dialog"), nullptr);
    EXPECT_TRUE(toastTexts().empty());
    // Covers both runs: a contact was picked each time, yet neither cancelling nor tapping outside
    // sent a batch.
    EXPECT_TRUE(backend.requestsTo("POST", kBatchPath).empty());
}

TEST_F(AddContractorTest, WhileSubmittingNothingElseActs) {
    // The POST is left unanswered, which holds the dialog in its submitting state until the reply
    // is released below.
    backend.on("POST", kBatchPath, Reply::never());
    open();
    pick("c1");
    press("add-contractor-submit-btn");
    // The two requests are the contact list and the batch.
    ASSERT_TRUE(backend.waitForRequests(2));
    EXPECT_FALSE(button("add-contractor-cancel")->is_sensitive());
    EXPECT_FALSE(submitEnabled());
    EXPECT_NE(find("add-contractor-submitting"), nullptr);
    tapOutside("add-contractor-overlay");
    auto driver = testing_support::InputDriver::of(*find("add-contractor-dialog"));
    driver.key(GDK_KEY_Escape);
    settle();
    EXPECT_NE(find("add-contractor-dialog"), nullptr);
    EXPECT_FALSE(flow.isDone());
    // Neither the tap nor Escape may close the dialog or lead to a second POST.
    EXPECT_EQ(backend.requestsTo("POST", kBatchPath).size(), 1u);

    // After the ignored input the held request still completes normally, closing the flow and
    // reporting one contractor.
    backend.releasePending(Reply::json(200, batchReply(Json::array({added("c1", "q1")}))));
    waitFor([&] { return flow.isDone(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Contractor added"});
}

TEST_F(AddContractorTest, TheBatchFinishesAndRefreshesWhenTheScreenGoes) {
    backend.on("POST", kBatchPath, Reply::never());
    backend.on("GET", "/go-api/quote-requests/qr1", Reply::json(200, quoteRequestJson(Json::array(), Json::array())));
    backend.on("GET", "/go-api/assessments/a1/contractor-quotes", Reply::json(200, Json::object({{"contractorQuotes", Json::array()}})));
    backend.on("GET", "/go-api/marketing/contacts/:id", [](const LoggedRequest& r) {
        return Reply::json(200, Json::object({{"contact", contactJson(r.params.at("id"), "X")}}));
    });
    // Active listeners make a refresh visible: when one of these providers is invalidated it reads
    // again, and the request count goes up.
    keep.push_back(container->listen(quoteRequestDetailProvider("qr1"), [](const auto&) {}));
    keep.push_back(container->listen(assessmentContractorQuotesProvider("a1"), [](const auto&) {}));
    keep.push_back(container->listen(vondi::contactDetailProvider("c1"), [](const auto&) {}));
    keep.push_back(container->listen(vondi::contactDetailProvider("c2"), [](const auto&) {}));
    open();
    // This listener is added after open() because open() registers the contact list reply it
    // needs.
    keep.push_back(container->listen(vondi::contactsProvider(vondi::ContactsFilters{}), [](const auto&) {}));
    settle();
    const auto count = [&](const std::string& path) { return backend.requestsTo("GET", path).size(); };
    // The counts are taken before submitting, so the checks below measure only the reads caused by
    // the batch.
    const std::size_t detail = count("/go-api/quote-requests/qr1"), quotes = count("/go-api/assessments/a1/contractor-quotes"),
                      pages = count("/go-api/marketing/contacts"), c1 = count("/go-api/marketing/contacts/c1"),
                      c2 = count("/go-api/marketing/contacts/c2");
    pick("c1");
    pick("c2");
    press("add-contractor-submit-btn");
    // The POST has to be under way before the host goes; otherwise the test would not cover a
    // batch that outlives its screen.
    waitFor([&] { return backend.pendingCount() == 1; });

    delete host;
    // Cleared so that nothing later uses the deleted widget through this pointer.
    host = nullptr;
    settle();
    EXPECT_EQ(find("add-contractor-dialog"), nullptr);
    // The flow ends with its host, although the batch reply is still outstanding.
    EXPECT_TRUE(flow.isDone());
    // c1 appears twice in the reply, as q1 and q3, to check that a repeated contact is not read
    // twice.
    backend.releasePending(Reply::json(200, batchReply(Json::array({added("c1", "q1"), added("c2", "q2"), added("c1", "q3")}))));
    waitFor([&] { return count("/go-api/marketing/contacts/c2") > c2; });
    settle();
    EXPECT_EQ(count("/go-api/quote-requests/qr1"), detail + 1);
    EXPECT_EQ(count("/go-api/assessments/a1/contractor-quotes"), quotes + 1);
    // Only a lower bound, unlike the exact counts around it: the page may be read more than once.
    EXPECT_GT(count("/go-api/marketing/contacts"), pages);
    // One extra read for two entries of c1, so contact ids are made unique before the refresh.
    EXPECT_EQ(count("/go-api/marketing/contacts/c1"), c1 + 1);
    // With the host gone there is nowhere to report, so success is silent.
    EXPECT_TRUE(toastTexts().empty());
}

class EditContractorTest : public DialogTest {
protected:
    // Three states matter: not done while the dialog is open, true after a save, and an empty
    // optional after a dismissal.
    engine::Future<std::optional<bool>> result;
    static constexpr const char* kPath = "/go-api/contractor-quotes/cq1/contractor";

    void open(std::optional<std::string> email) {
        vondi::ContractorQuote quote("cq1");
        quote.contractorName = "Ann Roofing";
        quote.contractorEmail = std::move(email);
        result = EditContractorDialog::show(*host, root->ref(), "a1", quote, "qr1");
        settle();
    }
    void save() {
        press("edit-contractor-submit-btn");
        // A failed save leaves the dialog open and the future unfinished, so the wait also ends
        // when the error appears.
        waitFor([&] { return result.isDone() || shown("edit-contractor-error"); });
    }
};

TEST_F(EditContractorTest, SavesWhatChanged) {
    backend.on("PUT", kPath, Reply::json(200, Json::object()));
    struct Case {
        std::optional<std::string> email;
        std::string box;
        std::string body;
    };
    // In the first row the stored address has spaces around it; the box shows it trimmed, and
    // emptying the box sends the clear flag. In the second row nothing was stored, so the same
    // empty box sends only the name.
    const std::vector<Case> cases = {
        {" ann@roof.example ", "", R"({"name":"Ann Roofing","clearEmail":true})"},
        {std::nullopt, "", R"({"name":"Ann Roofing"})"},
        {"ann@roof.example", "new@roof.example", R"({"name":"Ann Roofing","email":"new@roof.example"})"},
    };
    for (const Case& c : cases) {
        open(c.email);
        EXPECT_EQ(entry("edit-contractor-email")->get_text(), c.email ? "ann@roof.example" : "");
        type("edit-contractor-email", c.box);
        save();
        ASSERT_TRUE(result.isDone());
        EXPECT_EQ(result.value(), std::optional<bool>(true));
        // The newest PUT belongs to this round, as each round saves exactly once.
        EXPECT_EQ(lastBody("PUT", kPath).dump(), c.body);
        EXPECT_EQ(find("edit-contractor-dialog"), nullptr);
    }
}

TEST_F(EditContractorTest, ABlankNameCannotBeSaved) {
    open(std::nullopt);
    EXPECT_EQ(textOf("edit-contractor-title"), "Edit contractor");
    EXPECT_EQ(textOf("edit-contractor-note"),
              "This updates the contact in your CRM. Using an email that already belongs to another contact links "
              "this quote to them.");
    // Saving is allowed right after opening, with no change made, so the blank name below is what
    // disables it.
    EXPECT_TRUE(button("edit-contractor-submit-btn")->is_sensitive());
    type("edit-contractor-name", "   ");
    EXPECT_FALSE(button("edit-contractor-submit-btn")->is_sensitive());
}

TEST_F(EditContractorTest, AFailureIsShownLoggedAndSaveWorksAgain) {
    // Replies are used in order: the first save meets the 409 and the retry succeeds.
    backend.onSequence("PUT", kPath,
                       {Reply::json(409, Json::object({{"message", "Email belongs to a deleted contact"}})),
                        Reply::json(200, Json::object())});
    open("ann@roof.example");
    type("edit-contractor-email", "kim@roof.example");
    save();
    EXPECT_FALSE(result.isDone());
    const std::string error = textOf("edit-contractor-error");
    EXPECT_NE(error.find("Email belongs to a deleted contact"), std::string::npos);
    const auto messages = logMessages();
    // The log line is the fixed prefix plus exactly the text shown in the dialog, so the expected
    // line is built from the widget.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Failed to update contractor: " + error), messages.end());
    // The log line holds the error only, not what was sent.
    for (const auto& m : messages) EXPECT_EQ(m.find("kim@roof.example"), std::string::npos) << m;
    // The typed address survives the failure, and the retry below can send it without typing it
    // again.
    EXPECT_EQ(entry("edit-contractor-email")->get_text(), "kim@roof.example");
    EXPECT_TRUE(button("edit-contractor-submit-btn")->is_sensitive());
    EXPECT_TRUE(button("edit-contractor-cancel")->is_sensitive());
    save();
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::optional<bool>(true));
}

TEST_F(EditContractorTest, TapOutsideGivesNoneButNotWhileSaving) {
    // Holding the PUT open keeps the dialog in its saving state for the first tap.
    backend.on("PUT", kPath, Reply::never());
    open(std::nullopt);
    press("edit-contractor-submit-btn");
    ASSERT_TRUE(backend.waitForRequests(1));
    EXPECT_FALSE(button("edit-contractor-cancel")->is_sensitive());
    EXPECT_TRUE(shown("edit-contractor-saving"));
    tapOutside("edit-contractor-overlay");
    EXPECT_FALSE(result.isDone());
    // The failure ends the saving state but leaves the dialog open, so the same tap that was
    // ignored before now closes it.
    backend.releasePending(Reply::json(409, Json::object({{"message", "down"}})));
    waitFor([&] { return shown("edit-contractor-error"); });
    tapOutside("edit-contractor-overlay");
    waitFor([&] { return result.isDone(); });
    // The future is done and holds an empty optional, which lets the caller tell a dismissal from
    // a save.
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
}  // namespace quillory::comparison_testing::contractor_dialogs_cases
