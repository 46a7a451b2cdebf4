// The quote request dialog on screen against a loopback backend: the checks on
// submit, the body sent, the request built from the reply, a failure shown for
// another try and a tap outside while the request is being made.

#include "app/widgets/shared/components/create_quote_request_dialog.h"

#include "app/screens/quotes/tests/comparison_fixture.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"

namespace quillory::comparison_testing {
namespace {

// The "a1" in this path is the assessment id that open() passes to show(). The stubbed answer, the
// held answers and the POST count are all looked up by this one string, so the id and the path
// have to change together.
constexpr const char* kRequestPath = "/go-api/assessments/a1/quote-requests";

vondi::LineItemPtr scopeItem(const std::string& id, const std::string& name) {
    auto made = std::make_shared<vondi::LineItem>();
    made->id = id;
    made->name = name;
    return made;
}

// Each test drives the real dialog by widget name: open() shows it, type() and press() act on it,
// and the outcome is read from result and from the requests the backend logged.
class QuoteRequestDialogTest : public ComparisonTest {
protected:
    // Replaced by each open(). It completes with nullopt when the dialog closes without a request,
    // and with the built request after a successful submit.
    engine::Future<std::optional<vondi::QuoteRequest>> result;
    // The handler reads this when a request arrives, not when it is registered, so a test can
    // change the answer between two submits.
    Reply reply = Reply::json(201, Json::object({{"uid", "qr-9"}}));

    void SetUp() override {
        ComparisonTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again before the backend is used.
        if (IsSkipped()) return;
        backend.on("POST", kRequestPath, [this](const LoggedRequest&) { return reply; });
    }

    // With nothing preselected the dialog offers all three items as ticked boxes; with ids given
    // it shows only how many were chosen. The assertion at the end leaves this helper, not the
    // calling test.
    void open(std::vector<std::string> preselected = {}) {
        result = CreateQuoteRequestDialog::show(*host, root->ref(),
                                                {scopeItem("li-1", "Gutters"), scopeItem("li-2", ""), scopeItem("li-3", "Fascia")}, "a1",
                                                std::move(preselected));
        settle();
        ASSERT_NE(find("create_quote_request_dialog"), nullptr);
    }
    void type(const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find("create_quote_request_title_field"))->set_text(text);
        settle();
    }
    void press(const std::string& name) {
        testing_support::click(*dynamic_cast<Gtk::Button*>(find(name)));
        settle();
    }
    // The item's check button is awaited before the cast result is dereferenced, since it need not
    // exist as soon as the dialog does.
    void untick(const std::string& id) {
        const std::string name = "create_quote_request_item_" + id;
        waitFor([&] { return find(name) != nullptr; });
        dynamic_cast<Gtk::CheckButton*>(find(name))->set_active(false);
        settle();
    }
    // The visible flag alone stays true inside a hidden parent, so the widget must be mapped as
    // well. A widget that does not exist counts as not shown.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // Counts every POST since the test began, so a test that submits several times compares
    // against an earlier count or the running total.
    std::size_t posts() { return backend.requestsTo("POST", kRequestPath).size(); }
};

TEST_F(QuoteRequestDialogTest, ChecksOnSubmitAndTheSections) {
    open();
    EXPECT_EQ(textOf("create_quote_request_title"), "New Quote Request");
    EXPECT_TRUE(find("create_quote_request_title_field")->is_focus());
    EXPECT_EQ(textOf("create_quote_request_attachments"), "No files attached");
    EXPECT_EQ(textOf("create_quote_request_items_chip"), "3 / 3");
    untick("li-1");
    EXPECT_EQ(textOf("create_quote_request_items_chip"), "2 / 3");
    EXPECT_FALSE(shown("create_quote_request_title_field_error"));
    // A title of spaces only counts as missing, because the title is trimmed before the check.
    type("   ");
    press("create_quote_request_submit");
    EXPECT_EQ(textOf("create_quote_request_title_field_error"), "Title is required");
    // li-1 is already unticked, so these two take the choice from 2 of 3 down to none.
    untick("li-2");
    untick("li-3");
    type("Roofing");
    press("create_quote_request_submit");
    // The second submit clears the title message now that the title is valid, and reports the
    // items in a separate label.
    EXPECT_FALSE(shown("create_quote_request_title_field_error"));
    EXPECT_EQ(textOf("create_quote_request_error"), "Select at least one line item.");
    // Both submits were stopped by the checks, so nothing reached the backend.
    EXPECT_EQ(posts(), 0u);
    press("create_quote_request_cancel");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);

    // A second dialog in the same test, now with the choice made by the caller: the count replaces
    // the list, which is not built at all.
    open({"li-3", "li-1"});
    EXPECT_EQ(textOf("create_quote_request_preselected_text"), "2 line items selected");
    EXPECT_EQ(find("create_quote_request_items"), nullptr);
    press("create_quote_request_close");
    EXPECT_EQ(result.value(), std::nullopt);
}

TEST_F(QuoteRequestDialogTest, BodyAndTheRequestBuiltFromTheReply) {
    struct Case {
        std::string notes;
        // Holds at most a uid, so the title and status expected below have to come from the dialog
        // itself.
        Reply reply;
        std::string body;
        // The id expected on the result; it is empty when the reply carries no uid, and the submit
        // still succeeds.
        std::string id;
    };
    // The body keeps the caller's order, li-3 before li-1, although the scope lists li-1 first.
    // Title and notes are sent trimmed, and empty notes leave the key out instead of sending an
    // empty string.
    const std::vector<Case> cases = {
        {"", Reply::json(201, Json::object({{"uid", "qr-9"}})), R"({"title":"Roofing scope","lineItemUIDs":["li-3","li-1"]})",
         "qr-9"},
        {"  Access from the lane  ", Reply::json(201, Json::object()),
         R"({"title":"Roofing scope","lineItemUIDs":["li-3","li-1"],"notes":"Access from the lane"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The second case runs against a log that already holds the first case's POST, so one new
        // request means before + 1.
        const std::size_t before = posts();
        reply = c.reply;
        open({"li-3", "li-1"});
        type(" Roofing scope ");
        dynamic_cast<Gtk::TextView*>(find("create_quote_request_notes"))->get_buffer()->set_text(c.notes);
        press("create_quote_request_submit");
        waitFor([&] { return result.isDone(); });
        const auto sent = backend.requestsTo("POST", kRequestPath);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().body, c.body);
        // Stops the test before the optional is dereferenced in the checks that follow.
        ASSERT_TRUE(result.value().has_value());
        EXPECT_EQ(result.value()->id, c.id);
        EXPECT_EQ(result.value()->title, "Roofing scope");
        EXPECT_EQ(result.value()->status, vondi::QuoteRequestStatus::open);
        EXPECT_EQ(find("create_quote_request_dialog"), nullptr);
    }
}

TEST_F(QuoteRequestDialogTest, FailureStaysOpenForAnotherTry) {
    reply = Reply::json(500, Json::object({{"message", "Exception: scope locked"}}));
    open();
    type("Roofing");
    press("create_quote_request_submit");
    waitFor([&] { return shown("create_quote_request_error"); });
    const std::string error = textOf("create_quote_request_error");
    // The prefix is stripped from the server's message while the rest is kept. Searching for parts
    // leaves room for other text around the message.
    EXPECT_EQ(error.find("Exception: "), std::string::npos) << error;
    EXPECT_NE(error.find("scope locked"), std::string::npos) << error;
    // The buttons locked during the request must be usable again, and the future must stay
    // pending, or the retry below could not deliver its result.
    EXPECT_TRUE(find("create_quote_request_submit")->get_sensitive());
    EXPECT_TRUE(find("create_quote_request_close")->get_sensitive());
    EXPECT_FALSE(result.isDone());

    reply = Reply::json(201, Json::object({{"uid", "qr-2"}}));
    press("create_quote_request_submit");
    waitFor([&] { return result.isDone(); });
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->id, "qr-2");
    // One POST for the failed try and one for the retry, so neither press was dropped or doubled.
    EXPECT_EQ(posts(), 2u);
}

TEST_F(QuoteRequestDialogTest, TapOutsideWhileCreatingStillCreates) {
    // Holding the answer keeps the dialog in its submitting state for as long as the checks need,
    // without depending on timing.
    backend.holdAnswers("POST", kRequestPath);
    open();
    type("Roofing");
    press("create_quote_request_submit");
    // The tap must come after the request has reached the backend; otherwise the test would not
    // cover a request in progress.
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_TRUE(shown("create_quote_request_submitting"));
    EXPECT_FALSE(shown("create_quote_request_submit") && find("create_quote_request_submit")->get_sensitive());
    EXPECT_FALSE(find("create_quote_request_close")->get_sensitive());
    EXPECT_FALSE(find("create_quote_request_attach")->get_sensitive());
    Gtk::Widget* scrim = find("create_quote_request_overlay-scrim");
    ASSERT_NE(scrim, nullptr);
    auto driver = testing_support::InputDriver::of(*scrim);
    // A point 4 pixels in from the scrim's corner, away from the dialog's own controls. Close is
    // disabled at this moment, yet this tap still dismisses the dialog.
    driver.click(driver.at(*scrim, 4, 4));
    settle();
    // The caller gets nullopt at the tap, while the answer is still held; it does not wait for the
    // reply.
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_EQ(find("create_quote_request_dialog"), nullptr);
    // The reply arrives when the dialog no longer exists, so handling it must not depend on the
    // widgets. The count stays at one: dismissing neither repeats the request nor takes it back.
    backend.releaseHeldAnswers();
    waitFor([&] { return backend.pendingCount() == 0; });
    settle();
    EXPECT_EQ(posts(), 1u);
}

}  // namespace
}  // namespace quillory::comparison_testing
