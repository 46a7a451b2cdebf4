#include "app/screens/assessments/commercial/commercial_workspace_tab.h"
#include "app/screens/assessments/commercial/supplier_invoice_upload_sheet.h"
#include "app/screens/assessments/commercial/tests/commercial_fixture.h"

#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/storage/file_picker_lock.h"

#include <filesystem>
#include <fstream>

namespace quillory::commercial_testing {
namespace {

constexpr const char* kFiles = "/go-api/assessments/a%2F1/files";
constexpr const char* kInvoices = "/go-api/assessments/a%2F1/supplier-invoices";
constexpr const char* kIndex = "/go-api/assessment/a%2F1/file/fl-1/index";
constexpr const char* kReread = "/go-api/pm/invoices/inv-9/recapture-ocr";

class SheetTest : public CommercialTest {
protected:
    testing_support::ScriptedFileSelector picker;
    std::string dir;
    std::optional<engine::Future<std::optional<std::string>>> result;
    // The sheet's progress line when each step's request arrived.
    std::vector<std::string> progressSeen;
    Reply hashReply = Reply::json(200, Json::parse(R"({"id":"obj-1","bucket":"test-bucket","key":"content/k"})"));
    Reply fileReply = Reply::json(200, Json::parse(R"({"id":"fl-1","name":"invoice.pdf"})"));
    Reply invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{"id":"inv-9"}})"));
    Reply rereadReply = Reply::json(200, Json::object());

    void SetUp() override {
        CommercialTest::SetUp();
        if (IsSkipped()) return;
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        gchar* made = g_dir_make_tmp("invoice-sheet-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        auto seen = [this](Reply* reply) {
            return [this, reply](const LoggedRequest&) {
                progressSeen.push_back(textOf("supplier-invoice-progress-text"));
                return *reply;
            };
        };
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", seen(&hashReply));
        backend.on("POST", "/go-api/assessments/:id/files", [this](const LoggedRequest&) { return fileReply; });
        backend.on("POST", "/go-api/assessment/:id/file/:file/index", Reply::json(200, Json::object()));
        backend.on("POST", "/go-api/assessments/:id/supplier-invoices", seen(&invoiceReply));
        backend.on("POST", "/go-api/pm/invoices/:id/recapture-ocr", seen(&rereadReply));
        extraOverrides();
    }
    void TearDown() override {
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        CommercialTest::TearDown();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    virtual void extraOverrides() {}

    std::string file(const std::string& name) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "%PDF-1.4 invoice bytes";
        return path;
    }
    void openSheet() {
        result = SupplierInvoiceUploadSheet::show(*host, root->ref(), assessment());
        waitFor([&] { return find("supplier-invoice-sheet-content") != nullptr; });
        settle();
    }
    void pick(const std::string& name) {
        picker.script(testing_support::ScriptedFileSelector::selected({file(name)}));
        click("supplier-invoice-file");
        settle();
    }
    bool sensitive(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_sensitive();
    }
    void submit() {
        click("supplier-invoice-submit");
        waitFor([&] { return result->isDone() || !textOf("supplier-invoice-error").empty(); });
        settle();
    }
    std::vector<Json> imports() {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo("POST", kInvoices)) out.push_back(Json::parse(r.body));
        return out;
    }
};

TEST_F(SheetTest, FilesTheInvoiceWithOnlyWhatWasGivenAndAnswersItsId) {
    struct Case {
        const char* name;
        std::string number;
        std::string notes;
        Json body;
    };
    const Case cases[] = {
        {"nothing else", "", "", Json::parse(R"({"fileId":"fl-1"})")},
        {"blank fields are not sent", "    ", " \n ", Json::parse(R"({"fileId":"fl-1"})")},
        {"trimmed fields", " INV-1 ", " Paid in full\n", Json::parse(R"({"fileId":"fl-1","invoiceNumber":"INV-1","notes":"Paid in full"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progressSeen.clear();
        const std::size_t before = imports().size();
        openSheet();
        EXPECT_EQ(textOf("supplier-invoice-filed-against"), "Filed against Harbour Lofts");
        EXPECT_EQ(textOf("supplier-invoice-file-name"), "Choose a PDF or photo of the invoice");
        EXPECT_FALSE(sensitive("supplier-invoice-submit"));
        pick("invoice.pdf");
        EXPECT_EQ(textOf("supplier-invoice-file-name"), "invoice.pdf");
        EXPECT_EQ(textOf("supplier-invoice-file-extension"), "PDF");
        dynamic_cast<Gtk::Entry*>(find("supplier-invoice-number"))->set_text(c.number);
        dynamic_cast<Gtk::TextView*>(find("supplier-invoice-notes"))->get_buffer()->set_text(c.notes);
        submit();
        ASSERT_TRUE(result->isDone());
        EXPECT_EQ(result->value(), std::optional<std::string>("inv-9"));
        ASSERT_EQ(imports().size(), before + 1);
        EXPECT_EQ(imports().back(), c.body);
        EXPECT_EQ(progressSeen, (std::vector<std::string>{"Uploading the document…", "Filing the invoice…",
                                                          "Asking the server to read it…"}));
        EXPECT_EQ(find("supplier-invoice-sheet-content"), nullptr);
    }
    const auto files = backend.requestsTo("POST", kFiles);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(Json::parse(files.back().body),
              Json::parse(R"({"name":"invoice.pdf","status":"QUEUED","isChecked":false,"file":{"id":"obj-1"}})"));
    EXPECT_EQ(files.back().body.find("\"name\""), 1u);
    EXPECT_FALSE(backend.requestsTo("POST", kIndex).empty());
    EXPECT_EQ(backend.requestsTo("POST", kReread).back().body, "{}");
}

TEST_F(SheetTest, EachFailureShowsItsTextAndAResubmitGoesOnFromTheStepThatFailed) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string error;
        // Requests of the resubmit once mended: uploads, imports, re-reads.
        std::size_t uploads, imports, rereads;
    };
    const Case cases[] = {
        {"upload", [this] { hashReply = Reply::json(500, Json::object({{"message", "store down"}})); }, "store down", 1, 1, 1},
        {"registration without a file", [this] { fileReply = Reply::json(200, Json::parse(R"({"id":""})")); },
         "Bad state: The upload did not produce a file on this job.", 1, 1, 1},
        {"filing without an id", [this] { invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{}})")); },
         "Bad state: The server did not return the new invoice.", 0, 1, 1},
        {"reading", [this] { rereadReply = Reply::json(500, Json::object({{"message", "reader down"}})); }, "reader down", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hashReply = Reply::json(200, Json::parse(R"({"id":"obj-1","bucket":"test-bucket","key":"content/k"})"));
        fileReply = Reply::json(200, Json::parse(R"({"id":"fl-1","name":"invoice.pdf"})"));
        invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{"id":"inv-9"}})"));
        rereadReply = Reply::json(200, Json::object());
        c.fail();
        openSheet();
        pick("invoice.pdf");
        dynamic_cast<Gtk::Entry*>(find("supplier-invoice-number"))->set_text("INV-1");
        submit();
        ASSERT_FALSE(result->isDone());
        const std::string error = textOf("supplier-invoice-error");
        // The HTTP layer's text carries the server's message; the sheet's own failures read exactly.
        if (c.error.starts_with("Bad state: ")) EXPECT_EQ(error, c.error);
        else EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(find("supplier-invoice-progress-text")->get_visible());
        EXPECT_EQ(textOf("supplier-invoice-progress-text"), "");
        // The fields stay.
        EXPECT_EQ(std::string(dynamic_cast<Gtk::Entry*>(find("supplier-invoice-number"))->get_text()), "INV-1");
        EXPECT_TRUE(sensitive("supplier-invoice-submit"));

        hashReply = Reply::json(200, Json::parse(R"({"id":"obj-1","bucket":"test-bucket","key":"content/k"})"));
        fileReply = Reply::json(200, Json::parse(R"({"id":"fl-1","name":"invoice.pdf"})"));
        invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{"id":"inv-9"}})"));
        rereadReply = Reply::json(200, Json::object());
        const std::size_t files = backend.requestsTo("POST", kFiles).size();
        const std::size_t filed = imports().size();
        const std::size_t rereads = backend.requestsTo("POST", kReread).size();
        submit();
        ASSERT_TRUE(result->isDone());
        EXPECT_EQ(result->value(), std::optional<std::string>("inv-9"));
        EXPECT_EQ(backend.requestsTo("POST", kFiles).size() - files, c.uploads);
        EXPECT_EQ(imports().size() - filed, c.imports);
        EXPECT_EQ(backend.requestsTo("POST", kReread).size() - rereads, c.rereads);
    }
}

TEST_F(SheetTest, ANewPickStartsOverAndACancelledPickKeepsTheFile) {
    invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{}})"));
    openSheet();
    pick("invoice.pdf");
    submit();
    EXPECT_EQ(textOf("supplier-invoice-error"), "Bad state: The server did not return the new invoice.");
    picker.script(testing_support::ScriptedFileSelector::cancelled());
    click("supplier-invoice-file");
    EXPECT_EQ(textOf("supplier-invoice-file-name"), "invoice.pdf");
    EXPECT_FALSE(textOf("supplier-invoice-error").empty());
    pick("scan");
    EXPECT_EQ(textOf("supplier-invoice-file-name"), "scan");
    EXPECT_EQ(textOf("supplier-invoice-file-extension"), "");
    EXPECT_FALSE(find("supplier-invoice-file-extension")->get_visible());
    EXPECT_FALSE(find("supplier-invoice-error")->get_visible());
    ASSERT_FALSE(picker.calls().empty());
    invoiceReply = Reply::json(200, Json::parse(R"({"invoice":{"id":"inv-9"}})"));
    const std::size_t files = backend.requestsTo("POST", kFiles).size();
    submit();
    EXPECT_EQ(result->value(), std::optional<std::string>("inv-9"));
    EXPECT_EQ(backend.requestsTo("POST", kFiles).size(), files + 1);
}

TEST_F(SheetTest, TheSupplierCanBeChosenChangedAndCleared) {
    backend.on("GET", "/go-api/marketing/contacts",
               Reply::json(200, Json::parse(R"({"items":[{"uid":"ct-1","displayName":"Mill Ltd","stage":"LEAD","status":"NEW",
                   "createdAt":"2026-01-05T09:00:00Z","updatedAt":"2026-01-05T09:00:00Z"}],"total":1,"offset":0,"limit":100})")));
    openSheet();
    EXPECT_EQ(textOf("supplier-invoice-supplier-name"), "Supplier not identified yet");
    EXPECT_EQ(textOf("supplier-invoice-supplier-hint"), "Optional — the reading, or you, can set it later");
    EXPECT_EQ(buttonLabel("supplier-invoice-supplier-button"), "Choose");
    click("supplier-invoice-supplier-button");
    waitFor([&] { return find("supplier-picker-contact-ct-1") != nullptr; });
    EXPECT_EQ(textOf("supplier_picker_title"), "Which supplier issued this invoice?");
    click("supplier-picker-contact-ct-1");
    EXPECT_EQ(textOf("supplier-invoice-supplier-name"), "Mill Ltd");
    EXPECT_EQ(buttonLabel("supplier-invoice-supplier-button"), "Change");
    // Dismissing the picker changes nothing.
    click("supplier-invoice-supplier-button");
    waitFor([&] { return find("supplier_picker_cancel") != nullptr; });
    click("supplier_picker_cancel");
    EXPECT_EQ(textOf("supplier-invoice-supplier-name"), "Mill Ltd");
    pick("invoice.pdf");
    submit();
    EXPECT_EQ(imports().back(), Json::parse(R"({"fileId":"fl-1","supplierId":"ct-1"})"));

    openSheet();
    click("supplier-invoice-supplier-button");
    waitFor([&] { return find("supplier-picker-contact-ct-1") != nullptr; });
    click("supplier-picker-contact-ct-1");
    click("supplier-invoice-supplier-button");
    waitFor([&] { return find("supplier-picker-none") != nullptr; });
    click("supplier-picker-none");
    EXPECT_EQ(textOf("supplier-invoice-supplier-name"), "Supplier not identified yet");
    EXPECT_EQ(buttonLabel("supplier-invoice-supplier-button"), "Choose");
}

TEST_F(SheetTest, SubmittingLocksTheSheetAndADismissedSubmitStillRunsWithoutAnAnswer) {
    openSheet();
    EXPECT_TRUE(sensitive("supplier-invoice-close"));
    pick("invoice.pdf");
    backend.holdAnswers("POST", "/go-api/assessments/:id/supplier-invoices");
    click("supplier-invoice-submit");
    waitFor([&] { return backend.pendingCount() == 1; });
    for (const char* name : {"supplier-invoice-close", "supplier-invoice-file", "supplier-invoice-supplier-button",
                             "supplier-invoice-number", "supplier-invoice-notes", "supplier-invoice-submit"})
        EXPECT_FALSE(sensitive(name)) << name;
    EXPECT_TRUE(find("supplier-invoice-progress")->get_visible());
    EXPECT_EQ(textOf("supplier-invoice-progress-text"), "Filing the invoice…");

    // A tap outside dismisses the sheet half-way: no answer, the remaining steps still run.
    Gtk::Widget* scrim = find("supplier-invoice-sheet-entry-scrim");
    ASSERT_NE(scrim, nullptr);
    testing_support::tap(*scrim);
    settle();
    waitFor([&] { return result->isDone(); });
    EXPECT_EQ(result->value(), std::nullopt);
    backend.releaseHeldAnswers();
    waitFor([&] { return backend.requestsTo("POST", kReread).size() == 1; });
    settle();
    EXPECT_EQ(result->value(), std::nullopt);
}

TEST_F(SheetTest, TheCrossClosesWithoutAnAnswer) {
    openSheet();
    click("supplier-invoice-close");
    waitFor([&] { return result->isDone(); });
    EXPECT_EQ(result->value(), std::nullopt);
    EXPECT_TRUE(imports().empty());
}

TEST_F(SheetTest, AnUploadFromTheTabRefetchesTheRegisterAndOpensTheReview) {
    auto given = assessment();
    openRouted([given](engine::Ref ref) -> Gtk::Widget* { return new CommercialWorkspaceTab(ref, {given, true, {}}); });
    waitFor([&] { return find("commercial-upload-invoice") != nullptr; });
    click("commercial-upload-invoice");
    waitFor([&] { return find("supplier-invoice-sheet-content") != nullptr; });
    // Dismissed: nothing happens.
    click("supplier-invoice-close");
    EXPECT_TRUE(pushed.empty());
    const std::size_t loads = backend.requestsTo("GET", kRegister).size();
    click("commercial-upload-invoice");
    waitFor([&] { return find("supplier-invoice-sheet-content") != nullptr; });
    pick("invoice.pdf");
    click("supplier-invoice-submit");
    waitFor([&] { return !pushed.empty(); });
    EXPECT_EQ(pushed, (std::vector<std::string>{"/assessments/a%2F1/supplier-invoices/inv-9"}));
    EXPECT_GT(backend.requestsTo("GET", kRegister).size(), loads);
}

}  // namespace
}  // namespace quillory::commercial_testing
