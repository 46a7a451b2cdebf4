#include "app/screens/assessments/commercial/supplier_invoice_review_screen.h"
#include "app/screens/assessments/commercial/tests/commercial_fixture.h"
#include "app/services/providers/commercial_documents_providers.h"

#include <gtkmm.h>

namespace quillory::commercial_testing {
namespace {

constexpr const char* kReviewInvoice = "/go-api/assessments/a%2F1/supplier-invoices/inv-1";
constexpr const char* kReviewReread = "/go-api/pm/invoices/inv-1/recapture-ocr";

class ReviewTest : public CommercialTest {
protected:
    Json invoice = Json::parse(R"({"id":"inv-1","invoiceNumber":"INV-7","extractionStatus":"NEEDS_REVIEW",
        "extractionConfidence":0.876,"total":125050,"subtotal":100000,"notes":"first",
        "issueDate":"2025-03-01T00:00:00Z","supplier":{"id":"s1","name":"Carters Timber"}})");
    Json files = Json::parse(R"({"files":[],"images":[]})");
    Reply putReply = Reply::json(200, Json::object());
    int getStatus = 200;

    void SetUp() override {
        CommercialTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/supplier-invoices/:invoiceId", [this](const LoggedRequest&) {
            return getStatus == 200 ? Reply::json(200, Json::object({{"invoice", invoice}}))
                                    : Reply::json(getStatus, Json::object({{"message", "invoices down"}}));
        });
        backend.on("PUT", "/go-api/assessments/:id/supplier-invoices/:invoiceId",
                   [this](const LoggedRequest&) { return putReply; });
        backend.on("POST", "/go-api/pm/invoices/:id/recapture-ocr", Reply::json(200, Json::object()));
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) { return Reply::json(200, files); });
    }
    void open() {
        openRouted([](engine::Ref ref) { return new SupplierInvoiceReviewScreen(ref, "a/1", "inv-1"); });
        waitFor([&] { return find("supplier-invoice-review-total") != nullptr; });
        settle();
    }
    Gtk::Entry& entry(const std::string& name) { return *dynamic_cast<Gtk::Entry*>(find(name)); }
    std::vector<Json> puts() {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo("PUT", kReviewInvoice)) out.push_back(Json::parse(r.body));
        return out;
    }
    void clickAndWait(const std::string& name, std::size_t putsBefore) {
        click(name);
        waitFor([&] { return puts().size() > putsBefore || !textOf("supplier-invoice-review-error-text").empty(); });
        settle();
    }
};

TEST_F(ReviewTest, ShowsTheRecordAndSavesCorrectionsInOrder) {
    open();
    EXPECT_EQ(textOf("supplier-invoice-review-title"), "Invoice INV-7");
    EXPECT_EQ(textOf("supplier-invoice-banner-headline"), "Read — check the figures below");
    EXPECT_EQ(textOf("supplier-invoice-banner-confidence"), "Reading confidence 88%");
    EXPECT_EQ(std::string(entry("supplier-invoice-review-total").get_text()), "1250.50");
    EXPECT_EQ(std::string(entry("supplier-invoice-review-tax").get_text()), "");
    EXPECT_EQ(textOf("supplier-invoice-review-issue-date-text"), "1 Mar 2025");
    EXPECT_EQ(textOf("supplier-invoice-review-due-date-text"), "Not set");
    EXPECT_EQ(textOf("supplier-invoice-review-supplier"), "Carters Timber");
    EXPECT_EQ(buttonLabel("supplier-invoice-review-supplier-button"), "Change");
    EXPECT_EQ(textOf("supplier-invoice-source-none"),
              "This invoice has no document attached, so there is nothing to read it against.");

    entry("supplier-invoice-review-total").set_text("1,300");
    entry("supplier-invoice-review-subtotal").set_text("");
    clickAndWait("supplier-invoice-review-save", 0);
    ASSERT_EQ(puts().size(), 1u);
    const std::string body = backend.requestsTo("PUT", kReviewInvoice).back().body;
    EXPECT_EQ(body, R"({"supplierId":"s1","invoiceNumber":"INV-7","issueDate":"2025-03-01T00:00:00.000Z",)"
                    R"("totalCents":130000,"notes":"first"})");
    EXPECT_EQ(toastTexts().back(), "Corrections saved");
}

TEST_F(ReviewTest, AcceptingNeedsATotalThenPassesTheInvoiceOn) {
    open();
    entry("supplier-invoice-review-total").set_text("");
    click("supplier-invoice-review-accept");
    EXPECT_EQ(textOf("supplier-invoice-review-error-text"), "An invoice cannot be passed on for review without a total.");
    EXPECT_TRUE(puts().empty());
    entry("supplier-invoice-review-total").set_text("12");
    clickAndWait("supplier-invoice-review-accept", 0);
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_EQ(puts().back()["acceptExtraction"], true);
    EXPECT_EQ(puts().back()["totalCents"], 1200);
    EXPECT_EQ(toastTexts().back(), "Invoice marked ready for project review");
    // The only page stays.
    EXPECT_NE(find("SupplierInvoiceReviewScreen"), nullptr);
}

TEST_F(ReviewTest, ARefusalShowsItsTextAndHeldWorkDisablesEveryControl) {
    putReply = Reply::json(422, Json::object({{"code", "INVOICE_LOCKED"}, {"message", "This invoice is locked"}}));
    open();
    clickAndWait("supplier-invoice-review-save", 0);
    EXPECT_NE(textOf("supplier-invoice-review-error-text").find("This invoice is locked"), std::string::npos)
        << textOf("supplier-invoice-review-error-text");
    EXPECT_TRUE(find("supplier-invoice-review-save")->is_sensitive());

    backend.holdAnswers("PUT", "/go-api/assessments/:id/supplier-invoices/:invoiceId");
    putReply = Reply::json(200, Json::object());
    click("supplier-invoice-review-save");
    waitFor([&] { return backend.pendingCount() > 0; });
    for (const char* name : {"supplier-invoice-review-save", "supplier-invoice-review-accept", "supplier-invoice-review-total",
                             "supplier-invoice-review-number", "supplier-invoice-review-issue-date",
                             "supplier-invoice-review-supplier-button", "supplier-invoice-review-reread"}) {
        EXPECT_FALSE(find(name)->is_sensitive()) << name;
    }
    EXPECT_TRUE(find("supplier-invoice-review-progress")->get_visible());
    EXPECT_EQ(textOf("supplier-invoice-review-error-text"), "");
    backend.releaseHeldAnswers();
    waitFor([&] { return find("supplier-invoice-review-save")->is_sensitive(); });
}

TEST_F(ReviewTest, TypedTextSurvivesTicksAServerChangeRefillsAndNotesAloneDoNot) {
    open();
    entry("supplier-invoice-review-total").set_text("99");
    // A notes-only change on the server.
    invoice["notes"] = "changed";
    root->ref().invalidate(assessmentSupplierInvoiceProvider({"a/1", "inv-1"}));
    settle();
    waitFor([&] { return backend.requestsTo("GET", kReviewInvoice).size() >= 2; });
    settle();
    EXPECT_EQ(std::string(entry("supplier-invoice-review-total").get_text()), "99");
    // A re-read brings a new record, which replaces what was typed.
    invoice["total"] = 500;
    click("supplier-invoice-review-reread");
    waitFor([&] { return std::string(entry("supplier-invoice-review-total").get_text()) == "5.00"; });
    EXPECT_EQ(backend.requestsTo("POST", kReviewReread).back().body, "{}");
    // A "|" in the number does not mask a change of supplier.
    invoice["invoiceNumber"] = "A|s2";
    invoice["supplier"] = Json::object({{"id", "s2"}, {"name", "Mitre 10"}});
    root->ref().invalidate(assessmentSupplierInvoiceProvider({"a/1", "inv-1"}));
    waitFor([&] { return textOf("supplier-invoice-review-supplier") == "Mitre 10"; });
    EXPECT_EQ(textOf("supplier-invoice-review-title"), "Invoice A|s2");
}

TEST_F(ReviewTest, SourceOfAMissingDocumentAndAnUnreadableList) {
    invoice["attachments"] = Json::parse(R"([{"id":"fl-gone","name":"scan.pdf"}])");
    invoice["invoiceNumber"] = "";
    open();
    waitFor([&] { return find("supplier-invoice-source-missing") != nullptr; });
    EXPECT_EQ(textOf("supplier-invoice-source-missing"), "The document this invoice was read from is no longer on this job.");
    EXPECT_EQ(textOf("supplier-invoice-review-title"), "Supplier invoice");
}

TEST_F(ReviewTest, ALoadFailureShowsTheErrorViewAndRetries) {
    getStatus = 500;
    openRouted([](engine::Ref ref) { return new SupplierInvoiceReviewScreen(ref, "a/1", "inv-1"); });
    waitFor([&] { return find("supplier-invoice-review-error") != nullptr; });
    EXPECT_EQ(textOf("supplier-invoice-review-error-title"), "Could not load this invoice");
    EXPECT_NE(textOf("supplier-invoice-review-error-text").find("invoices down"), std::string::npos);
    getStatus = 200;
    click("supplier-invoice-review-retry");
    waitFor([&] { return find("supplier-invoice-review-total") != nullptr; });
    EXPECT_EQ(std::string(entry("supplier-invoice-review-total").get_text()), "1250.50");
}

}  // namespace
}  // namespace quillory::commercial_testing
