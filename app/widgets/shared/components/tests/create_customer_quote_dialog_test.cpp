// The customer quote dialog on screen against a loopback backend: the checks
// on submit, the create and send bodies, a retry after a failed send, a tap
// outside while the quote is being made, and the prepared e-mail handed to a
// scripted compose.

#include "app/widgets/shared/components/create_customer_quote_dialog.h"

#include "app/screens/quotes/tests/comparison_fixture.h"
#include "app/widgets/shared/components/customer_quote_rules.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/line_item.h"

#include <deque>

namespace quillory::comparison_testing {
namespace {

using Dialog = CreateCustomerQuoteDialog;

constexpr const char* kCreatePath = "/go-api/assessments/a1/customer-quotes";

vondi::LineItemPtr item(const std::string& id, const std::string& name) {
    auto made = std::make_shared<vondi::LineItem>();
    made->id = id;
    made->name = name;
    return made;
}

class CustomerQuoteDialogTest : public ComparisonTest {
protected:
    engine::Future<std::optional<Dialog::CustomerQuoteSendResult>> result;
    std::vector<vondi::MailboxComposePrefill> composed;
    std::optional<vondi::MailboxComposeResult> composeAnswer;
    int created = 0;
    // The next sends fail with these messages, in turn.
    std::deque<std::string> sendFailures;

    void SetUp() override {
        ComparisonTest::SetUp();
        if (IsSkipped()) return;
        backend.on("POST", kCreatePath, [this](const LoggedRequest&) {
            return Reply::json(201, Json::object({{"uid", "cq-" + std::to_string(++created)}}));
        });
        backend.on("POST", "/go-api/customer-quotes/:id/send", [this](const LoggedRequest& request) {
            if (!sendFailures.empty()) {
                const std::string message = sendFailures.front();
                sendFailures.pop_front();
                return Reply::json(500, Json::object({{"message", message}}));
            }
            return Reply::json(200, Json::object({{"link", "https://store.test/q/" + request.params.at("id")}}));
        });
        Dialog::setComposeForTesting([this](Gtk::Widget&, vondi::MailboxComposePrefill prefill) {
            composed.push_back(std::move(prefill));
            return engine::makeReadyFuture(composeAnswer);
        });
    }
    void TearDown() override {
        Dialog::setComposeForTesting({});
        ComparisonTest::TearDown();
    }

    void open(std::vector<std::string> preselected = {}) {
        result = Dialog::show(*host, root->ref(), {item("li-1", "Gutters"), item("li-2", ""), item("li-3", "Fascia")},
                              "a1", std::move(preselected));
        settle();
        ASSERT_NE(find("create_customer_quote_dialog"), nullptr);
    }
    void type(const std::string& name, const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find(name))->set_text(text);
        settle();
    }
    void fill(const std::string& title = "Roof Repair", const std::string& email = "jane@example.com") {
        type("create_customer_quote_title_field", title);
        type("create_customer_quote_name", " Jane Smith ");
        type("create_customer_quote_email", email);
    }
    void press(const std::string& name) {
        testing_support::click(*dynamic_cast<Gtk::Button*>(find(name)));
        settle();
    }
    // The checklist builds its rows in view on its first frame.
    void untick(const std::string& id) {
        const std::string name = "create_customer_quote_item_" + id;
        waitFor([&] { return find(name) != nullptr; });
        auto* check = dynamic_cast<Gtk::CheckButton*>(find(name));
        ASSERT_NE(check, nullptr) << name;
        check->set_active(false);
        settle();
    }
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    std::size_t sent() { return backend.requestsTo("POST", "/go-api/customer-quotes/cq-1/send").size(); }
};

TEST_F(CustomerQuoteDialogTest, FieldsCheckedOnSubmitOnly) {
    open();
    EXPECT_EQ(textOf("create_customer_quote_title"), "Send Quote to Customer");
    EXPECT_FALSE(shown("create_customer_quote_title_field_error"));
    press("create_customer_quote_submit");
    EXPECT_EQ(textOf("create_customer_quote_title_field_error"), "Title is required");
    EXPECT_EQ(textOf("create_customer_quote_name_error"), "Customer name is required");
    EXPECT_EQ(textOf("create_customer_quote_email_error"), "Customer email is required");
    fill("Roof", "jane@example.co.nz");
    press("create_customer_quote_submit");
    EXPECT_FALSE(shown("create_customer_quote_title_field_error"));
    EXPECT_EQ(textOf("create_customer_quote_email_error"), "Enter a valid email address");
    EXPECT_TRUE(backend.requestsTo("POST", kCreatePath).empty());
    press("create_customer_quote_cancel");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
}

TEST_F(CustomerQuoteDialogTest, ChecklistAndPreselectedBox) {
    open();
    EXPECT_EQ(textOf("create_customer_quote_items_chip"), "3 / 3");
    EXPECT_EQ(find("create_customer_quote_preselected"), nullptr);
    EXPECT_EQ(textOf("create_customer_quote_attachments"), "No files attached");
    for (const char* id : {"li-1", "li-2", "li-3"}) untick(id);
    EXPECT_EQ(textOf("create_customer_quote_items_chip"), "0 / 3");
    fill();
    press("create_customer_quote_submit");
    EXPECT_EQ(textOf("create_customer_quote_error"), "Select at least one line item.");
    EXPECT_TRUE(backend.requestsTo("POST", kCreatePath).empty());
    press("create_customer_quote_close");
    EXPECT_EQ(result.value(), std::nullopt);

    open({"li-3", "li-1", "li-2"});
    EXPECT_EQ(textOf("create_customer_quote_preselected_text"), "3 line items selected");
    EXPECT_EQ(find("create_customer_quote_items"), nullptr);
    EXPECT_EQ(find("create_customer_quote_items_chip"), nullptr);
    press("create_customer_quote_close");
}

// "Attach files" opens the picker with both sets; a selection replaces them and is sent, none keeps them.
TEST_F(CustomerQuoteDialogTest, AttachmentsFromThePicker) {
    backend.on("GET", "/go-api/assessments/a1/files",
               Reply::json(200, Json::object({{"images", Json::array({Json::object({{"id", "i1"}, {"name", "Roof"}})})},
                                              {"files", Json::array({Json::object({{"id", "f1"}, {"name", "Plan.pdf"}}),
                                                                     Json::object({{"id", "f2"}, {"name", "Scope.pdf"}})})}})));
    open({"li-1"});
    const auto pickerShown = [&] { return find("quote-attachment-file-f1") != nullptr; };
    press("create_customer_quote_attach");
    waitFor(pickerShown);
    for (const char* tile : {"quote-attachment-file-f1", "quote-attachment-file-f2", "quote-attachment-image-i1"}) {
        testing_support::click(*dynamic_cast<Gtk::Button*>(find(tile)));
    }
    press("quote-attachment-apply");
    EXPECT_EQ(textOf("create_customer_quote_attachments"), "3 files attached");

    // The picker opens on the current sets; cancelling it changes nothing.
    press("create_customer_quote_attach");
    waitFor(pickerShown);
    EXPECT_TRUE(dynamic_cast<Gtk::CheckButton*>(find("quote-attachment-file-f2"))->get_active());
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-file-f2")));
    press("quote-attachment-cancel");
    EXPECT_EQ(textOf("create_customer_quote_attachments"), "3 files attached");

    press("create_customer_quote_attach");
    waitFor(pickerShown);
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-file-f2")));
    press("quote-attachment-apply");
    EXPECT_EQ(textOf("create_customer_quote_attachments"), "2 files attached");

    fill();
    press("create_customer_quote_submit");
    waitFor([&] { return result.isDone(); });
    const auto creates = backend.requestsTo("POST", kCreatePath);
    ASSERT_EQ(creates.size(), 1u);
    const Json body = Json::parse(creates[0].body);
    EXPECT_EQ(body["assessmentFileUIDs"], Json::array({"f1"}));
    EXPECT_EQ(body["assessmentImageUIDs"], Json::array({"i1"}));
}

// At most 560 wide and 720 high, inset from a smaller window.
TEST_F(CustomerQuoteDialogTest, CappedAndInsetInTheWindow) {
    std::vector<vondi::LineItemPtr> items;
    for (int n = 0; n < 40; ++n) items.push_back(item("li-" + std::to_string(n), "Item " + std::to_string(n)));
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 900}, {600, 560}}) {
        SCOPED_TRACE(width);
        window->resize(width, height);
        waitFor([&] { return overlay->get_allocated_width() == width; });
        settle();
        result = Dialog::show(*host, root->ref(), items, "a1", {});
        settle();
        Gtk::Widget* card = find("create_customer_quote_dialog");
        ASSERT_NE(card, nullptr);
        waitFor([&] { return card->get_allocated_width() > 1; });
        EXPECT_LE(card->get_allocated_width(), std::min(560, width - 48));
        EXPECT_LE(card->get_allocated_height(), std::min(720, height - 96));
        EXPECT_GT(card->get_allocated_width(), std::min(560, width - 48) - 8);
        press("create_customer_quote_close");
    }
}

// A scope of hundreds of items builds only the rows in view; every item still counts.
TEST_F(CustomerQuoteDialogTest, ALongChecklistBuildsOnlyTheRowsInView) {
    std::vector<vondi::LineItemPtr> items;
    for (int n = 0; n < 500; ++n) items.push_back(item("li-" + std::to_string(n), "Item " + std::to_string(n)));
    result = Dialog::show(*host, root->ref(), items, "a1", {});
    settle();
    untick("li-0");
    EXPECT_EQ(textOf("create_customer_quote_items_chip"), "499 / 500");
    auto* list = dynamic_cast<engine::ui::VirtualList*>(find("create_customer_quote_items_list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 500u);
    EXPECT_LT(list->builtCount(), 50u);
    press("create_customer_quote_close");
}

TEST_F(CustomerQuoteDialogTest, BodiesAndThePreparedEmail) {
    open();
    untick("li-2");
    fill(" Roof Repair ");
    dynamic_cast<Gtk::ComboBoxText*>(find("create_customer_quote_kind"))->set_active_id("ESTIMATE");
    press("create_customer_quote_submit");
    waitFor([&] { return result.isDone(); });
    const auto creates = backend.requestsTo("POST", kCreatePath);
    ASSERT_EQ(creates.size(), 1u);
    // Keys in order, the empty ones left out.
    EXPECT_EQ(creates[0].body,
              R"({"title":"Roof Repair","kind":"ESTIMATE","customerName":"Jane Smith","customerEmail":"jane@example.com","lineItemUIDs":["li-1","li-3"]})");
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/customer-quotes/cq-1/send")[0].body, R"({"delivery":"LINK_ONLY"})");
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].to, std::vector<std::string>{"jane@example.com"});
    EXPECT_TRUE(composed[0].cc.empty());
    EXPECT_TRUE(composed[0].bcc.empty());
    EXPECT_EQ(composed[0].subject, "Estimate ready for your approval: Roof Repair");
    EXPECT_EQ(composed[0].body, customerQuoteEmailBody(CustomerQuoteKindChoice::estimate, "Jane Smith", "Roof Repair",
                                                       "https://store.test/q/cq-1"));
    // Compose closed without sending: a result, its compose result none.
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->composeResult, std::nullopt);
    EXPECT_EQ(find("create_customer_quote_dialog"), nullptr);

    composeAnswer = vondi::MailboxComposeResult::draftSaved;
    open();
    fill();
    press("create_customer_quote_submit");
    waitFor([&] { return result.isDone(); });
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->composeResult, vondi::MailboxComposeResult::draftSaved);
}

TEST_F(CustomerQuoteDialogTest, FailedSendRetriesTheSendAndChangedFieldsCreateAgain) {
    sendFailures = {"Exception: mail server down"};
    open();
    fill();
    press("create_customer_quote_submit");
    waitFor([&] { return shown("create_customer_quote_error"); });
    EXPECT_EQ(textOf("create_customer_quote_error").find("Exception: "), std::string::npos)
        << textOf("create_customer_quote_error");
    EXPECT_NE(textOf("create_customer_quote_error").find("mail server down"), std::string::npos);
    EXPECT_TRUE(find("create_customer_quote_submit")->get_sensitive());
    EXPECT_FALSE(result.isDone());

    press("create_customer_quote_submit");
    waitFor([&] { return result.isDone(); });
    EXPECT_EQ(backend.requestsTo("POST", kCreatePath).size(), 1u) << "the retry resumes at the send";
    EXPECT_EQ(sent(), 2u);

    // A changed title after a failure makes a new quote.
    sendFailures = {"down"};
    open();
    fill();
    press("create_customer_quote_submit");
    waitFor([&] { return shown("create_customer_quote_error"); });
    EXPECT_EQ(textOf("create_customer_quote_error"), "ServerError: down (code: SERVER_ERROR)");
    type("create_customer_quote_title_field", "Roof Repair II");
    press("create_customer_quote_submit");
    waitFor([&] { return result.isDone(); });
    EXPECT_EQ(created, 3);
}

TEST_F(CustomerQuoteDialogTest, TapOutsideWhileCreatingLetsTheWorkFinish) {
    backend.holdAnswers("POST", kCreatePath);
    open();
    fill();
    press("create_customer_quote_submit");
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_TRUE(shown("create_customer_quote_submitting"));
    EXPECT_FALSE(find("create_customer_quote_cancel")->get_sensitive());
    Gtk::Widget* scrim = find("create_customer_quote_overlay-scrim");
    ASSERT_NE(scrim, nullptr);
    auto driver = testing_support::InputDriver::of(*scrim);
    driver.click(driver.at(*scrim, 4, 4));
    settle();
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
    backend.releaseHeldAnswers();
    waitFor([&] { return sent() == 1; });
    settle();
    EXPECT_TRUE(composed.empty());
}

TEST_F(CustomerQuoteDialogTest, CallerGoneAfterCloseOpensNoCompose) {
    auto* caller = Gtk::manage(new Gtk::Button("caller"));
    host->pack_start(*caller);
    caller->show();
    settle();
    result = Dialog::show(*caller, root->ref(), {item("li-1", "Gutters")}, "a1", {});
    settle();
    fill();
    // The caller leaves once the send is under way.
    backend.holdAnswers("POST", "/go-api/customer-quotes/:id/send");
    press("create_customer_quote_submit");
    waitFor([&] { return backend.pendingCount() == 1; });
    host->remove(*caller);
    backend.releaseHeldAnswers();
    waitFor([&] { return result.isDone(); });
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_TRUE(composed.empty());
}

}  // namespace
}  // namespace quillory::comparison_testing
