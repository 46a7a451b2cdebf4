// The actions card of a customer quote's page and its four flows, against a loopback backend.
#include "app/screens/quotes/customer_quote_actions.h"
#include "app/screens/quotes/customer_quote_detail_screen.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/services/providers/customer_quotes_providers.h"
#include "plugins/clipboard/client/clipboard.h"

#include <algorithm>

namespace quillory::customer_quote_actions_testing {
namespace {

using comparison_testing::ComparisonTest;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using vondi::MailboxComposeResult;

// The tests filter and count list reads by this path, so its "a1" must match the assessment id
// given to the page and the provider.
constexpr const char* kQuoteList = "/go-api/assessments/a1/customer-quotes";

// Keeps copied text in memory. An empty optional means nothing was copied since the last reset,
// which differs from having copied an empty string.
class RecordedClipboard : public clipboard::ClipboardPlatform {
public:
    std::optional<std::string> text;
    // The future is ready on return, so code that waits for the copy needs no outside event to go
    // on.
    engine::Future<void> setText(std::string value) override {
        text = std::move(value);
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override { return engine::makeReadyFuture(text); }
};

Json quoteBody(const std::string& id, const std::string& status, Json extra = Json::object()) {
    Json q = Json::object({{"uid", id}, {"title", "Deck repair"}, {"status", status}, {"kind", "QUOTE"},
                           {"customerName", "Ann"}, {"customerEmail", " ann@home.test "}, {"revision", 1},
                           {"createdAt", "2025-03-07T23:30:00Z"}});
    // Extras are written last and replace defaults with the same key: passing a blank
    // customerEmail overrides Ann's address instead of adding a second one.
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return q;
}

// Takes an id that is already percent-encoded and does no encoding itself. ("cq1", "resend") gives
// "/go-api/customer-quotes/cq1/resend"; without an action there is no trailing slash.
std::string quotePath(const std::string& encodedId, const std::string& action = "") {
    return "/go-api/customer-quotes/" + encodedId + (action.empty() ? "" : "/" + action);
}

// Puts the real detail page in front of a scripted backend. The detail route serves whatever the
// detail member holds, the mail composer is replaced by a recorder, and the helpers press buttons
// and answer the confirmation dialog as a user would.
class ActionsTest : public ComparisonTest {
protected:
    Json detail = quoteBody("cq1", "SENT");
    std::shared_ptr<RecordedClipboard> clip = std::make_shared<RecordedClipboard>();
    std::vector<vondi::MailboxComposePrefill> composed;
    // Copied into the composer's future at the moment it is opened, so a test sets it before
    // pressing Resend. Empty stands for a composer closed without a result.
    std::optional<MailboxComposeResult> composeAnswer;
    // Points at the page opened last. A test that removes the page itself must stop using this
    // pointer.
    CustomerQuoteDetailScreen* screen = nullptr;

    void SetUp() override {
        ComparisonTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to return by
        // itself before it touches the backend or the container.
        if (IsSkipped()) return;
        clipboard::ClipboardPlatform::setInstance(clip);
        // Records the prefill and ends the composer at once with the prepared answer. The hook
        // lives outside the fixture and captures this, which is why TearDown has to clear it.
        setCustomerQuoteComposeOpener([this](Gtk::Widget&, vondi::MailboxComposePrefill prefill) {
            composed.push_back(std::move(prefill));
            return engine::makeReadyFuture(composeAnswer);
        });
        // Reads detail when a request arrives, not when the route is added, so a POST handler can
        // change the quote and the next fetch shows the change.
        backend.on("GET", "/go-api/customer-quotes/:id", [this](const LoggedRequest&) { return Reply::json(200, detail); });
        backend.on("GET", kQuoteList, [](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"customerQuotes", Json::array()}}));
        });
        // The list as the quotes tab watches it.
        keep.push_back(container->listen(customerQuotesProvider("a1"), [](const auto&) {}));
    }
    void TearDown() override {
        // Drops the hook while the fixture it captures still exists.
        setCustomerQuoteComposeOpener({});
        ComparisonTest::TearDown();
    }
    // The body is stored before the page is built, so a first fetch finds it. Reopening the same
    // id with a different body also needs the detail provider invalidated beforehand, as the
    // status test does.
    void open(Json body, const std::string& id = "cq1") {
        detail = std::move(body);
        screen = place(new CustomerQuoteDetailScreen(root->ref(), "a1", id, nullptr));
        waitFor([&] { return find("customer-quote-header-card") != nullptr; });
        settle();
    }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        // A failed assertion leaves this helper only; the calling test carries on after it.
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
    void answer(bool yes) {
        // Waiting for the confirm button is enough for both answers, since it shows that the
        // dialog is up.
        waitFor([&] { return find("overlay_confirmation_confirm") != nullptr; });
        press(yes ? "overlay_confirmation_confirm" : "overlay_confirmation_cancel");
    }
    // Lets the shown toasts run out.
    void clearToasts() {
        // Moves the fixture's clock instead of sleeping. Tests that loop over cases rely on this
        // so that one case's toasts don't count in the next.
        clock->advance(std::chrono::seconds(10));
        settle();
        waitFor([&] { return toastTexts().empty(); });
    }
    // False both for a missing widget and for a hidden one. Where the widget must not exist at
    // all, the tests compare find with nullptr instead.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible();
    }
    // The card's buttons in their order.
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        auto* row = dynamic_cast<Gtk::FlowBox*>(find("customer-quote-actions"));
        // Without the row the list stays empty, so a status that offers no actions compares equal
        // to {}.
        if (!row) return out;
        for (Gtk::Widget* child : row->get_children()) {
            // Looks through the whole subtree because a button may hold more than its label. Each
            // label adds an entry, so a second label in one button would make the comparison fail.
            for (Gtk::Widget* w : testing_support::widgetTree(*child)) {
                if (auto* label = dynamic_cast<Gtk::Label*>(w)) out.push_back(label->get_text());
            }
        }
        return out;
    }
    bool logged(const std::string& text) {
        for (const Json& record : logs->bufferedRecords()) {
            // The text is sought in the record's JSON dump, so it may sit in any field, but
            // characters that JSON escapes would have to be given in escaped form.
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The total since the test began. Tests that repeat a flow note it beforehand and compare the
    // difference.
    std::size_t count(const std::string& method, const std::string& path) {
        return backend.requestsTo(method, path).size();
    }
    Json bodyOf(const std::string& path) {
        const auto sent = backend.requestsTo("POST", path);
        // Takes the latest POST, so earlier cases in a loop don't matter. With none sent it gives
        // JSON null, which fails the comparison instead of reading from an empty list.
        return sent.empty() ? Json(nullptr) : Json::parse(sent.back().body);
    }
};

const std::string kSendModification = "customer-quote-action-send-modification";

TEST_F(ActionsTest, ButtonsFollowTheStatusAndTheInvoice) {
    const Json invoice = Json::object({{"id", "inv1"}, {"invoiceNumber", "INV-0001"}, {"status", "DRAFT"}, {"total", 10}});
    struct Case {
        std::string status;
        bool invoiced;
        std::vector<std::string> expected;
    };
    // ACCEPTED appears twice because the status alone does not decide: a converted invoice removes
    // "Create invoice" and leaves "Send modification".
    const std::vector<Case> cases = {
        {"SENT", false, {"Resend", "Send modification", "Cancel"}},
        {"ACCEPTED", false, {"Create invoice", "Send modification"}},
        {"ACCEPTED", true, {"Send modification"}},
        {"DECLINED", false, {"Send modification"}},
        {"DRAFT", false, {}},
        {"SUPERSEDED", false, {}},
        {"CANCELLED", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + (c.invoiced ? " invoiced" : ""));
        // The previous page has to go first, or find could return its widgets instead of the new
        // ones.
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        // The cases share the id cq1, so the quote loaded for the previous status must be dropped
        // for the new body to be fetched.
        container->invalidate(customerQuoteDetailProvider({"a1", "cq1"}));
        open(quoteBody("cq1", c.status, c.invoiced ? Json::object({{"convertedInvoice", invoice}}) : Json::object()));
        EXPECT_EQ(buttons(), c.expected);
        // With no buttons the whole card is hidden, not left standing with a bare title.
        EXPECT_EQ(shown("customer-quote-actions-card"), !c.expected.empty());
        if (!c.expected.empty()) EXPECT_EQ(textOf("customer-quote-actions-title"), "Actions");
    }
}

TEST_F(ActionsTest, WhileARequestIsHeldEveryButtonIsDisabledAndTheFilledOnesShowProgress) {
    backend.on("POST", quotePath("cq1", "resend"), Reply::json(200, Json::object({{"link", "L"}})));
    // Holding the answer keeps the resend in flight, which gives the test a stable moment to
    // inspect the busy state.
    backend.holdAnswers("POST", quotePath("cq1", "resend"));
    open(quoteBody("cq1", "SENT"));
    EXPECT_FALSE(shown("customer-quote-action-resend-progress"));
    press("customer-quote-action-resend");
    answer(true);
    // One pending request shows that the resend has reached the backend, so the checks below don't
    // run ahead of it.
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_TRUE(screen->busy());
    for (const char* name : {"customer-quote-action-resend", "customer-quote-action-send-modification",
                             "customer-quote-action-cancel"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(find(name)->get_sensitive());
        // A press that reaches the button anyway starts nothing.
        static_cast<Gtk::Button*>(find(name))->clicked();
        settle();
        EXPECT_EQ(find("overlay_confirmation_confirm"), nullptr);
    }
    EXPECT_TRUE(shown("customer-quote-action-resend-progress"));
    EXPECT_TRUE(shown("customer-quote-action-send-modification-progress"));
    // The cancel button has no progress widget at all, so this asks for absence and not just for
    // being hidden.
    EXPECT_EQ(find("customer-quote-action-cancel-progress"), nullptr);
    // Leaving out the quote and list reads, one request remains: the held resend. The forced
    // clicks above therefore sent nothing.
    EXPECT_EQ(backend.requests().size() - count("GET", quotePath("cq1")) - count("GET", kQuoteList), 1u);
    // Holding ends before the waiting answer is released, so requests that follow are answered
    // directly.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return composed.size() == 1; });
    settle();
    // The composer finishes at once here, so after settling the flow is over and the buttons must
    // be usable again.
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(find("customer-quote-action-resend")->get_sensitive());
    EXPECT_FALSE(shown("customer-quote-action-resend-progress"));
}

TEST_F(ActionsTest, CreateInvoicePostsTheIdAsOneSegmentAndTheButtonGoes) {
    // Each of these characters has a meaning in a URL: "/" would split the segment, "?" start the
    // query, "#" start the fragment and "%" an escape. They must arrive as %2F, %3F, %23 and %25.
    const std::string id = "q/1?x#%";
    const std::string encoded = "q%2F1%3Fx%23%25";
    backend.on("POST", quotePath(encoded, "convert-to-invoice"), [this, id](const LoggedRequest&) {
        // The stored quote gains its invoice before the reply goes out, so the fetch that follows
        // the conversion makes the button disappear.
        detail = quoteBody(id, "ACCEPTED", Json::object({{"convertedInvoice", Json::object({{"id", "inv1"}, {"invoiceNumber", "INV-0042"}})}}));
        return Reply::json(200, Json::object({{"id", "inv1"}, {"invoiceNumber", "INV-0042"}, {"status", "DRAFT"}, {"total", 5}}));
    });
    open(quoteBody(id, "ACCEPTED"), id);
    // A dismissed question asks nothing of the server.
    press("customer-quote-action-create-invoice");
    EXPECT_EQ(textOf("overlay_confirmation_title"), "Create invoice?");
    EXPECT_EQ(textOf("overlay_confirmation_message"), "Create a draft customer invoice from the accepted quote \"Deck repair\"?");
    answer(false);
    EXPECT_EQ(count("POST", quotePath(encoded, "convert-to-invoice")), 0u);

    // Taken after the dismissed question and before the accepted one, so the checks below count
    // just the reads caused by the conversion: one of the quote and one of the list.
    const std::size_t details = count("GET", quotePath(encoded)), lists = count("GET", kQuoteList);
    press("customer-quote-action-create-invoice");
    answer(true);
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Draft invoice INV-0042 created"});
    // Waited for separately, because the button changes with the fetched quote and not with the
    // toast.
    waitFor([&] { return buttons() == std::vector<std::string>{"Send modification"}; });
    EXPECT_EQ(count("POST", quotePath(encoded, "convert-to-invoice")), 1u);
    EXPECT_EQ(count("GET", quotePath(encoded)), details + 1);
    EXPECT_EQ(count("GET", kQuoteList), lists + 1);
}

TEST_F(ActionsTest, AFailedConversionShowsTheErrorWithoutItsExceptionPrefix) {
    backend.on("POST", quotePath("cq1", "convert-to-invoice"),
               Reply::json(422, Json::object({{"message", "Exception: numbering busy"}, {"code", "NUMBERING"}})));
    open(quoteBody("cq1", "ACCEPTED"));
    press("customer-quote-action-create-invoice");
    answer(true);
    waitFor([&] { return !toastTexts().empty(); });
    // The toast reads the plain words; the log keeps the error's whole text form.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"numbering busy"});
    EXPECT_TRUE(logged("ApiError: numbering busy (code: NUMBERING)"));
    // A failure must end the busy state too, or the user could not try the conversion again.
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(find("customer-quote-action-create-invoice")->get_sensitive());
}

TEST_F(ActionsTest, ResendExtendsTheLinkThenOpensTheReminder) {
    struct Case {
        std::string what;
        std::optional<MailboxComposeResult> ended;
        std::vector<std::string> toasts;
    };
    const std::vector<Case> cases = {
        {"closed", std::nullopt, {"Quote link extended; email not sent"}},
        {"draft", MailboxComposeResult::draftSaved, {"Quote email draft saved"}},
        {"sent", MailboxComposeResult::sent, {}},
        {"scheduled", MailboxComposeResult::scheduled, {}},
    };
    backend.on("POST", quotePath("cq1", "resend"), Reply::json(200, Json::object({{"link", "L"}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        // Toasts of the previous case would otherwise be compared as part of this one.
        clearToasts();
        settle();
        composed.clear();
        composeAnswer = c.ended;
        open(quoteBody("cq1", "SENT"));
        // The request log runs through all four cases, so the new POST is measured against this
        // count.
        const std::size_t before = count("POST", quotePath("cq1", "resend"));
        press("customer-quote-action-resend");
        EXPECT_EQ(textOf("overlay_confirmation_title"), "Prepare reminder email?");
        EXPECT_EQ(textOf("overlay_confirmation_message"),
                  "This opens an email to \"ann@home.test\" with the quote link and extends how long that link stays "
                  "valid. The link itself does not change, so any copy the customer already has keeps working.");
        answer(true);
        waitFor([&] { return composed.size() == 1; });
        settle();
        EXPECT_EQ(count("POST", quotePath("cq1", "resend")), before + 1);
        // The server is asked for the link only; the mail itself goes through the composer.
        EXPECT_EQ(bodyOf(quotePath("cq1", "resend")), Json::object({{"delivery", "LINK_ONLY"}}));
        EXPECT_EQ(composed[0].to, std::vector<std::string>{"ann@home.test"});
        EXPECT_EQ(composed[0].subject, "Reminder: quote awaiting your approval: Deck repair");
        EXPECT_EQ(composed[0].body,
                  "Hi Ann,\n\nThis is a reminder to review your quote for Deck repair.\n\n"
                  "View the quote and approve or decline it:\nL\n\nThis link is valid for 30 days.");
        // The expected list is empty for sent and scheduled, so this also proves that no toast was
        // added for them.
        EXPECT_EQ(toastTexts(), c.toasts);
    }
}

TEST_F(ActionsTest, ResendWithoutAnAddressWarnsAndAFailedResendOpensNoMail) {
    // Three spaces trim to nothing, which counts as having no address. The warning comes in place
    // of the question, and no request is made.
    open(quoteBody("cq1", "SENT", Json::object({{"customerEmail", "   "}})));
    const std::size_t before = backend.requests().size();
    press("customer-quote-action-resend");
    EXPECT_EQ(find("overlay_confirmation_confirm"), nullptr);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Ann does not have an email address."});
    EXPECT_EQ(backend.requests().size(), before);

    // The reply carries no message of its own, so the toast falls back to the general server error
    // text.
    backend.on("POST", quotePath("cq1", "resend"), Reply::json(500, Json(nullptr)));
    host->foreach([this](Gtk::Widget& w) { host->remove(w); });
    clearToasts();
    // Without this the page could still work with the blank address of the first part and never
    // reach the question.
    container->invalidate(customerQuoteDetailProvider({"a1", "cq1"}));
    open(quoteBody("cq1", "SENT"));
    press("customer-quote-action-resend");
    answer(true);
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Server error occurred. Please try again later."});
    EXPECT_TRUE(logged("ServerError: Server error occurred. Please try again later. (code: SERVER_ERROR)"));
    // The composer opens after a successful resend, so a failed one must leave nothing recorded.
    EXPECT_TRUE(composed.empty());
}

// One run of the revise and send flow: the two scripted replies and what the user ends up with. An
// empty clipboard means no copy took place, and mailboxDialog tells whether the mailbox setup
// dialog is open at the end.
struct ReviseCase {
    std::string what;
    std::optional<Reply> revise;  // none: the new id "cq2/b"
    std::optional<Reply> send;    // none: not sent
    std::vector<std::string> toasts;
    std::optional<std::string> clipboard;
    bool mailboxDialog = false;
};

TEST_F(ActionsTest, SendModificationReportsTheSendAndCopiesTheNewLink) {
    const auto sendReply = [](Json body) { return Reply::json(200, body); };
    // The code no_send_from_address leads to the setup dialog from either request, with no toast
    // and no copy even when a link came back. Another mail error such as "smtp" gives a warning
    // and still copies the link, while an empty link is not copied.
    const std::vector<ReviseCase> cases = {
        {"clean", std::nullopt, sendReply(Json::object({{"link", "https://q.test/new"}})),
         {"Modification sent to customer", "New link copied to clipboard"}, "https://q.test/new"},
        {"no mailbox", std::nullopt,
         sendReply(Json::object({{"link", "https://q.test/new"}, {"emailError", "No mailbox"},
                                 {"emailErrorCode", "no_send_from_address"}})),
         {}, std::nullopt, true},
        {"smtp", std::nullopt,
         sendReply(Json::object({{"link", "https://q.test/new"}, {"emailError", "SMTP down"}, {"emailErrorCode", "smtp"}})),
         {"Modification created, but the email was not sent \u2014 SMTP down", "New link copied to clipboard"},
         "https://q.test/new"},
        {"no link", std::nullopt, sendReply(Json::object({{"link", ""}})), {"Modification sent to customer"}, std::nullopt},
        {"revise refused: no mailbox",
         Reply::json(422, Json::object({{"message", "Set up a mailbox"}, {"code", "no_send_from_address"}})), std::nullopt,
         {}, std::nullopt, true},
        {"revise fails", Reply::json(500, Json(nullptr)), std::nullopt,
         {"Server error occurred. Please try again later."}, std::nullopt},
        {"send fails", std::nullopt, Reply::json(403, Json::object({{"message", "Not yours"}})),
         {"Not yours"}, std::nullopt},
    };
    // Routes answer in the order added: these answer for the case at hand.
    const ReviseCase* current = nullptr;
    // Routes are added once and look through current on each request, so it must point at a case
    // before the button is pressed.
    backend.on("POST", quotePath("cq1", "revise"), [&current](const LoggedRequest&) {
        return current->revise ? *current->revise : Reply::json(200, Json::object({{"uid", "cq2/b"}}));
    });
    // The revision's id is "cq2/b", so the send reaches this route only if the slash is encoded
    // and the id stays one segment.
    backend.on("POST", quotePath("cq2%2Fb", "send"),
               [&current](const LoggedRequest&) { return current->send ? *current->send : Reply::json(500, Json(nullptr)); });
    for (const ReviseCase& c : cases) {
        SCOPED_TRACE(c.what);
        host->foreach([this](Gtk::Widget& w) { host->remove(w); });
        clearToasts();
        // A case that ended with the setup dialog leaves it open. Tapping the scrim closes it, or
        // the next case would find it and seem to have opened it.
        if (Gtk::Widget* scrim = find("send_from_setup_dialog-scrim")) testing_support::tap(*scrim);
        settle();
        // Cleared so that a link copied in an earlier case can't pass for a copy made in this one.
        clip->text.reset();
        current = &c;
        open(quoteBody("cq1", "DECLINED"));
        const std::size_t revised = count("POST", quotePath("cq1", "revise"));
        const std::size_t sent = count("POST", quotePath("cq2%2Fb", "send"));
        const std::size_t details = count("GET", quotePath("cq1"));
        press(kSendModification);
        EXPECT_EQ(textOf("overlay_confirmation_title"), "Send modification?");
        answer(true);
        // Waits for the flow to end and not for a toast, because two of the cases show none.
        waitFor([&] { return !screen->busy(); });
        settle();
        EXPECT_EQ(count("POST", quotePath("cq1", "revise")), revised + 1);
        // A scripted revise reply is an error in this table, so those cases must stop before the
        // send; the others send exactly once.
        EXPECT_EQ(count("POST", quotePath("cq2%2Fb", "send")), sent + (c.revise ? 0 : 1));
        if (!c.revise) EXPECT_EQ(bodyOf(quotePath("cq2%2Fb", "send")), Json::object({{"delivery", "EMAIL"}}));
        EXPECT_EQ(toastTexts(), c.toasts);
        EXPECT_EQ(clip->text, c.clipboard);
        EXPECT_EQ(find("send_from_setup_dialog") != nullptr, c.mailboxDialog);
        // The page keeps the quote it shows.
        EXPECT_EQ(count("GET", quotePath("cq1")), details);
    }
}

TEST_F(ActionsTest, SendModificationRefreshesTheListAfterTheRevisionAndAfterTheSend) {
    backend.on("POST", quotePath("cq1", "revise"), Reply::json(200, Json::object({{"uid", "cq2"}})));
    backend.on("POST", quotePath("cq2", "send"), Reply::json(200, Json::object({{"link", "L2"}})));
    open(quoteBody("cq1", "SENT"));
    const std::size_t lists = count("GET", kQuoteList);
    press(kSendModification);
    answer(true);
    // The toasts for the sent modification and the copied link come at the end of the flow, so
    // both requests are done by then.
    waitFor([&] { return toastTexts().size() == 2; });
    settle();
    std::vector<std::string> order;
    for (const LoggedRequest& r : backend.requests()) {
        // Detail reads are left out, since only the order of writes and list reads is being
        // checked.
        if (r.method == "POST" || r.path == kQuoteList) order.push_back(r.method + " " + r.path);
    }
    const auto revised = std::find(order.begin(), order.end(), "POST /go-api/customer-quotes/cq1/revise");
    // Guards the four-element range below. If the revise request is missing, find returns end, the
    // distance is 0 and the test stops here.
    ASSERT_GE(order.end() - revised, 4);
    // The list is read between the two POSTs as well as after them, so the new revision gets into
    // the list without waiting for the send.
    EXPECT_EQ(std::vector<std::string>(revised, revised + 4),
              (std::vector<std::string>{"POST /go-api/customer-quotes/cq1/revise", "GET " + std::string(kQuoteList),
                                        "POST /go-api/customer-quotes/cq2/send", "GET " + std::string(kQuoteList)}));
    EXPECT_GE(count("GET", kQuoteList), lists + 2);
}

TEST_F(ActionsTest, ClosingThePageWhileTheRevisionIsMadeStillSendsIt) {
    backend.on("POST", quotePath("cq1", "revise"), Reply::json(200, Json::object({{"uid", "cq2"}})));
    // On an open page this reply would bring up the mailbox setup dialog. Here it proves that the
    // closed page stays silent.
    backend.on("POST", quotePath("cq2", "send"), Reply::json(200, Json::object({{"link", "L2"}, {"emailError", "x"},
                                                                                {"emailErrorCode", "no_send_from_address"}})));
    // Holding the revise answer leaves time to remove the page while the flow waits between its
    // two requests.
    backend.holdAnswers("POST", quotePath("cq1", "revise"));
    open(quoteBody("cq1", "SENT"));
    press(kSendModification);
    answer(true);
    waitFor([&] { return backend.pendingCount() == 1; });
    host->remove(*screen);
    // The page is gone from the host, so the pointer is cleared; the waits below look at the
    // backend instead of at busy.
    screen = nullptr;
    settle();
    EXPECT_EQ(find("CustomerQuoteDetailScreen"), nullptr);
    const std::size_t lists = count("GET", kQuoteList);
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return count("POST", quotePath("cq2", "send")) == 1; });
    // The count was taken after the page closed, so both refreshes come from the flow that
    // outlived it.
    waitFor([&] { return count("GET", kQuoteList) >= lists + 2; });
    settle();
    // Nothing may surface once the page is gone: no toast, no dialog, and the new link is not
    // copied.
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(find("send_from_setup_dialog"), nullptr);
    EXPECT_FALSE(clip->text.has_value());
}

TEST_F(ActionsTest, CancelAsksToKeepOrCancelAndTheCardsGo) {
    backend.on("POST", quotePath("cq1", "cancel"), [this](const LoggedRequest&) {
        // The cancelled quote still carries its link, so the link card has to vanish because of
        // the status and not for want of a link.
        detail = quoteBody("cq1", "CANCELLED", Json::object({{"link", "https://q.test/old"}}));
        return Reply::json(200, Json::object());
    });
    open(quoteBody("cq1", "SENT", Json::object({{"link", "https://q.test/old"}})));
    EXPECT_TRUE(shown("customer-quote-link-card"));
    press("customer-quote-action-cancel");
    EXPECT_EQ(textOf("overlay_confirmation_title"), "Cancel quote?");
    EXPECT_EQ(textOf("overlay_confirmation_message"),
              "Cancelling \"Deck repair\" disables the customer link and moves the quote to CANCELLED. This cannot be undone.");
    auto* keep = dynamic_cast<Gtk::Button*>(find("overlay_confirmation_cancel"));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->get_label(), "Keep");
    auto* confirm = dynamic_cast<Gtk::Button*>(find("overlay_confirmation_confirm"));
    EXPECT_EQ(confirm->get_label(), "Cancel Quote");
    EXPECT_TRUE(confirm->get_style_context()->has_class("destructive-action"));
    answer(false);
    press("customer-quote-action-cancel");
    // Tapping outside the dialog is the second way to dismiss it, after "Keep". Neither may send
    // the cancel request, as the zero count below confirms.
    testing_support::tap(*find("overlay_confirmation_dialog-scrim"));
    settle();
    EXPECT_EQ(find("overlay_confirmation_confirm"), nullptr);
    EXPECT_EQ(count("POST", quotePath("cq1", "cancel")), 0u);

    press("customer-quote-action-cancel");
    answer(true);
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Quote cancelled"});
    // Both cards depend on the quote fetched after cancelling, which may arrive later than the
    // toast.
    waitFor([&] { return !shown("customer-quote-link-card") && !shown("customer-quote-actions-card"); });
    EXPECT_EQ(count("POST", quotePath("cq1", "cancel")), 1u);
}

}  // namespace
}  // namespace quillory::customer_quote_actions_testing
