/*
 * Drives the invoice review screen in a window against a scripted backend, checking both the texts
 * shown and the requests sent. The fixture holds the invoice, the file list and the reply statuses
 * as members that its handlers read at each request, so a test plays a server change by editing a
 * member and causing a refetch. Tests find widgets by name, act, wait for a condition and settle
 * before they check, because answers arrive asynchronously. Saves are judged from the backend's
 * request log, and two ways of opening the screen, alone or pushed over another page, decide
 * whether accepting can leave it.
 */
#include "app/screens/assessments/commercial/supplier_invoice_review_screen.h"
#include "app/screens/assessments/commercial/tests/commercial_fixture.h"
#include "app/screens/assessments/tender/widgets/viewers/spreadsheet_viewer.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/commercial_documents_providers.h"

#include "testing/office_samples.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include <gtkmm.h>

namespace quillory::commercial_testing {
namespace {

// The tests use the assessment id "a/1" on purpose: its slash has to travel as %2F, or it would
// split the path into one more segment and miss the :id routes.
constexpr const char* kReviewInvoice = "/go-api/assessments/a%2F1/supplier-invoices/inv-1";
constexpr const char* kReviewReread = "/go-api/pm/invoices/inv-1/recapture-ocr";
constexpr const char* kReviewFiles = "/go-api/assessments/:id/files";
constexpr const char* kReviewContacts = "/go-api/marketing/contacts";

// The local zone for one test, put back after it.
class LocalZone {
public:
    explicit LocalZone(const char* zone) { vondi::DateTime::setLocalTimeZoneForTesting(zone); }
    // The destructor also runs when a failed ASSERT returns early, so the override cannot reach
    // the next test.
    ~LocalZone() { vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

class ReviewTest : public CommercialTest {
protected:
    // Amounts are in cents. Tax and the due date are absent, which gives the first test an empty
    // field and a "Not set" text to check. Edits made before opening shape the first load; later
    // ones count from the next GET.
    Json invoice = Json::parse(R"({"id":"inv-1","invoiceNumber":"INV-7","extractionStatus":"NEEDS_REVIEW",
        "extractionConfidence":0.876,"total":125050,"subtotal":100000,"notes":"first",
        "issueDate":"2025-03-01T00:00:00Z","supplier":{"id":"s1","name":"Carters Timber"}})");
    Json files = Json::parse(R"({"files":[],"images":[]})");
    Reply putReply = Reply::json(200, Json::object());
    int getStatus = 200;
    int filesStatus = 200;

    void SetUp() override {
        CommercialTest::SetUp();
        // A skip in the base set-up returns just from that function, so this override has to stop
        // by itself before it touches the backend.
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/supplier-invoices/:invoiceId", [this](const LoggedRequest&) {
            return getStatus == 200 ? Reply::json(200, Json::object({{"invoice", invoice}}))
                                    : Reply::json(getStatus, Json::object({{"message", "invoices down"}}));
        });
        // A saved date is what the record then holds, as on the server.
        backend.on("PUT", "/go-api/assessments/:id/supplier-invoices/:invoiceId", [this](const LoggedRequest& r) {
            // Dates alone are copied back. A sent total leaves the record as it was, so a test
            // that wants a new total from the server must set it in the invoice member. The copy
            // happens whatever status putReply carries.
            const Json sent = Json::parse(r.body);
            for (const char* key : {"issueDate", "dueDate"}) {
                if (sent.contains(key)) invoice[key] = sent[key];
            }
            return putReply;
        });
        backend.on("POST", "/go-api/pm/invoices/:id/recapture-ocr", Reply::json(200, Json::object()));
        backend.on("GET", kReviewFiles, [this](const LoggedRequest&) {
            return filesStatus == 200 ? Reply::json(200, files)
                                      : Reply::json(filesStatus, Json::object({{"message", "files down"}}));
        });
    }
    // Null once the screen is gone, because dynamic_cast passes a null pointer through.
    SupplierInvoiceReviewScreen* screen() { return dynamic_cast<SupplierInvoiceReviewScreen*>(find("SupplierInvoiceReviewScreen")); }
    // The screen pushed over a start page.
    void openPushed() {
        engine::RouterConfig config;
        config.initialLocation = "/start";
        config.routes.push_back(engine::Route{.path = "/start", .builder = [](const engine::PageContext&) {
                                                  auto* label = Gtk::manage(new Gtk::Label("Start"));
                                                  label->set_name("start-page");
                                                  return label;
                                              }});
        // The start page stays beneath this one, which is what gives the screen somewhere to go
        // back to.
        config.routes.push_back(engine::Route{.path = "/review", .builder = [](const engine::PageContext& c) {
                                                  return Gtk::manage(new SupplierInvoiceReviewScreen(c.ref, "a/1", "inv-1"));
                                              }});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        (void)router->push("/review");
        // The total field appears once the record has loaded, so waiting for it means waiting for
        // the first GET to be answered.
        waitFor([&] { return find("supplier-invoice-review-total") != nullptr; });
        settle();
    }
    // Searches the picker dialog itself, and gives null while no picker is open.
    Gtk::Widget* inPicker(const std::string& name) {
        return screen()->datePicker() ? testing_support::findByName(*screen()->datePicker(), name) : nullptr;
    }
    // The picker must be open: the result of the cast is dereferenced at once.
    Gtk::Calendar& calendar() { return *dynamic_cast<Gtk::Calendar*>(inPicker("supplier-invoice-date-calendar")); }
    // A missing button ends this helper and fails the test, but the test's next lines still run.
    void pickerButton(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(inPicker(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
    void open() {
        openRouted([](engine::Ref ref) { return new SupplierInvoiceReviewScreen(ref, "a/1", "inv-1"); });
        waitFor([&] { return find("supplier-invoice-review-total") != nullptr; });
        settle();
    }
    Gtk::Entry& entry(const std::string& name) { return *dynamic_cast<Gtk::Entry*>(find(name)); }
    // Reads the log afresh on each call, so a result taken before a click does not grow with later
    // saves.
    std::vector<Json> puts() {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo("PUT", kReviewInvoice)) out.push_back(Json::parse(r.body));
        return out;
    }
    // Pass the number of saves logged before the click. The wait ends on a new PUT or on an error
    // text, so a save refused on the screen, which sends nothing, does not hang it. The PUT is
    // logged when it arrives, and settling then lets the screen take in the answer.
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

    // The typed comma is dropped, so 1,300 has to leave as 130000 cents.
    entry("supplier-invoice-review-total").set_text("1,300");
    entry("supplier-invoice-review-subtotal").set_text("");
    clickAndWait("supplier-invoice-review-save", 0);
    ASSERT_EQ(puts().size(), 1u);
    const std::string body = backend.requestsTo("PUT", kReviewInvoice).back().body;
    // Comparing the raw text fixes the key order as well as the values. The cleared subtotal, the
    // tax and the due date are left out altogether, not sent as null.
    EXPECT_EQ(body, R"({"supplierId":"s1","invoiceNumber":"INV-7","issueDate":"2025-03-01T00:00:00.000Z",)"
                    R"("totalCents":130000,"notes":"first"})");
    EXPECT_EQ(toastTexts().back(), "Corrections saved");
}

TEST_F(ReviewTest, AcceptingNeedsATotalThenPassesTheInvoiceOn) {
    open();
    entry("supplier-invoice-review-total").set_text("");
    click("supplier-invoice-review-accept");
    EXPECT_EQ(textOf("supplier-invoice-review-error-text"), "An invoice cannot be passed on for review without a total.");
    // The refusal is decided on the screen, before any request goes out.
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
    // The member can be set before opening because the PUT handler reads it when the save arrives.
    putReply = Reply::json(422, Json::object({{"code", "INVOICE_LOCKED"}, {"message", "This invoice is locked"}}));
    open();
    clickAndWait("supplier-invoice-review-save", 0);
    // Searched for rather than compared, so the screen may put other words around the server's
    // message.
    EXPECT_NE(textOf("supplier-invoice-review-error-text").find("This invoice is locked"), std::string::npos)
        << textOf("supplier-invoice-review-error-text");
    // After a refusal the button works again, so the user can correct the form and retry.
    EXPECT_TRUE(find("supplier-invoice-review-save")->is_sensitive());

    // Holding the answer keeps the save in flight; otherwise it could finish before the disabled
    // controls are looked at.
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
    // The earlier refusal is cleared when the new attempt starts, not when its answer comes.
    EXPECT_EQ(textOf("supplier-invoice-review-error-text"), "");
    backend.releaseHeldAnswers();
    waitFor([&] { return find("supplier-invoice-review-save")->is_sensitive(); });
}

TEST_F(ReviewTest, TypedTextSurvivesTicksAServerChangeRefillsAndNotesAloneDoNot) {
    open();
    entry("supplier-invoice-review-total").set_text("99");
    // A notes-only change on the server.
    invoice["notes"] = "changed";
    // Forces a refetch with the same figures but other notes. The form is refilled when the
    // record's signature changes, and notes are not part of it, so the typed 99 must stay.
    root->ref().invalidate(assessmentSupplierInvoiceProvider({"a/1", "inv-1"}));
    settle();
    // The first GET came from opening, so a second one proves that the changed record was really
    // fetched before the field is checked.
    waitFor([&] { return backend.requestsTo("GET", kReviewInvoice).size() >= 2; });
    settle();
    EXPECT_EQ(std::string(entry("supplier-invoice-review-total").get_text()), "99");
    // A re-read brings a new record, which replaces what was typed.
    invoice["total"] = 500;
    // The total went from 125050 to 500 cents, so the signature differs and the form is filled
    // again: 99 gives way to 5.00.
    click("supplier-invoice-review-reread");
    waitFor([&] { return std::string(entry("supplier-invoice-review-total").get_text()) == "5.00"; });
    // The request carries an empty JSON object, not an empty body.
    EXPECT_EQ(backend.requestsTo("POST", kReviewReread).back().body, "{}");
    // A "|" in the number does not mask a change of supplier.
    invoice["invoiceNumber"] = "A|s2";
    // Number and supplier change together, with the separator character inside the number, so the
    // screen must still see a new record and refill.
    invoice["supplier"] = Json::object({{"id", "s2"}, {"name", "Mitre 10"}});
    root->ref().invalidate(assessmentSupplierInvoiceProvider({"a/1", "inv-1"}));
    waitFor([&] { return textOf("supplier-invoice-review-supplier") == "Mitre 10"; });
    EXPECT_EQ(textOf("supplier-invoice-review-title"), "Invoice A|s2");
}

TEST_F(ReviewTest, SourceOfAMissingDocumentAndAnUnreadableList) {
    // The attachment names a file id that the fixture's empty file list does not hold, which is a
    // different case from an invoice with no attachment.
    invoice["attachments"] = Json::parse(R"([{"id":"fl-gone","name":"scan.pdf"}])");
    // With an empty number the title falls back to a general one instead of ending in a blank.
    invoice["invoiceNumber"] = "";
    open();
    waitFor([&] { return find("supplier-invoice-source-missing") != nullptr; });
    EXPECT_EQ(textOf("supplier-invoice-source-missing"), "The document this invoice was read from is no longer on this job.");
    EXPECT_EQ(textOf("supplier-invoice-review-title"), "Supplier invoice");
}

TEST_F(ReviewTest, ALoadFailureShowsTheErrorViewAndRetries) {
    getStatus = 500;
    // Opened directly, since open() waits for the total field and a failed load does not show one.
    openRouted([](engine::Ref ref) { return new SupplierInvoiceReviewScreen(ref, "a/1", "inv-1"); });
    waitFor([&] { return find("supplier-invoice-review-error") != nullptr; });
    EXPECT_EQ(textOf("supplier-invoice-review-error-title"), "Could not load this invoice");
    EXPECT_NE(textOf("supplier-invoice-review-error-text").find("invoices down"), std::string::npos);
    // The handler looks at this status on each request, so the retry's GET succeeds without a new
    // handler.
    getStatus = 200;
    click("supplier-invoice-review-retry");
    waitFor([&] { return find("supplier-invoice-review-total") != nullptr; });
    EXPECT_EQ(std::string(entry("supplier-invoice-review-total").get_text()), "1250.50");
}

TEST_F(ReviewTest, APickedDateIsSentAsItsOwnDayAndReadsBackTheSameEastOfUtc) {
    // Auckland is 13 hours ahead in March, so local midnight of the 7th would be 11:00 UTC on the
    // 6th. Sending that instant would store the day before.
    LocalZone zone("Pacific/Auckland");
    open();
    click("supplier-invoice-review-issue-date");
    ASSERT_NE(screen()->datePicker(), nullptr);
    // Gtk::Calendar counts months from 0, so 2 is March, while the day counts from 1.
    calendar().select_month(2, 2025);
    calendar().select_day(7);
    pickerButton("supplier-invoice-date-ok");
    // OK closes the dialog and changes just the form; nothing is sent until the save below.
    EXPECT_EQ(screen()->datePicker(), nullptr);
    EXPECT_EQ(textOf("supplier-invoice-review-issue-date-text"), "7 Mar 2025");
    clickAndWait("supplier-invoice-review-save", 0);
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_EQ(puts().back()["issueDate"], "2025-03-07T00:00:00.000Z");
    // The refetched record fills the form again, with the same day.
    waitFor([&] { return backend.requestsTo("GET", kReviewInvoice).size() >= 2; });
    settle();
    // The PUT handler wrote the sent date into the record, so this text has gone out to the server
    // and come back.
    EXPECT_EQ(textOf("supplier-invoice-review-issue-date-text"), "7 Mar 2025");
}

TEST_F(ReviewTest, ThePickerStartsWithinItsYearsCancelKeepsAndNothingClears) {
    invoice["issueDate"] = "1999-06-01T00:00:00Z";
    open();
    // A stored date outside the picker's range is still shown as it is; the limits apply to
    // picking.
    EXPECT_EQ(textOf("supplier-invoice-review-issue-date-text"), "1 Jun 1999");
    click("supplier-invoice-review-issue-date");
    ASSERT_NE(screen()->datePicker(), nullptr);
    guint year = 0, month = 0, day = 0;
    calendar().get_date(year, month, day);
    // The calendar's month is 0-based, hence the + 1. June 1999 lies before the range, so the
    // picker opens on its first day, 1 January 2000.
    EXPECT_EQ((std::vector<guint>{year, month + 1, day}), (std::vector<guint>{2000, 1, 1}));
    // The day it opens on is itself allowed, so OK can be pressed without choosing again.
    EXPECT_TRUE(inPicker("supplier-invoice-date-ok")->is_sensitive());
    // A day before the range cannot be accepted.
    calendar().select_month(11, 1999);
    // With month 11 being December, this is 31 December 1999, one day before the first allowed
    // day.
    calendar().select_day(31);
    settle();
    EXPECT_FALSE(inPicker("supplier-invoice-date-ok")->is_sensitive());
    // Cancel and OK are the only ways out: none clears the date.
    std::vector<std::string> labels;
    for (Gtk::Widget* child : screen()->datePicker()->get_action_area()->get_children()) {
        // The cast passes over children that are not buttons, so the list holds the dialog's
        // choices in their order.
        if (auto* button = dynamic_cast<Gtk::Button*>(child)) labels.push_back(button->get_label());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Cancel", "OK"}));
    pickerButton("supplier-invoice-date-cancel");
    EXPECT_EQ(screen()->datePicker(), nullptr);
    EXPECT_EQ(textOf("supplier-invoice-review-issue-date-text"), "1 Jun 1999");
    clickAndWait("supplier-invoice-review-save", 0);
    ASSERT_EQ(puts().size(), 1u);
    // Neither opening the picker on 1 January 2000 nor trying another day may leak into the form:
    // the save sends the original date.
    EXPECT_EQ(puts().back()["issueDate"], "1999-06-01T00:00:00.000Z");
}

TEST_F(ReviewTest, OnlyAChosenSupplierReplacesTheOneShown) {
    // Without a supplier the screen starts on its "not set" text and offers "Choose"; once one is
    // picked the button reads "Change".
    invoice.erase("supplier");
    backend.on("GET", kReviewContacts,
               Reply::json(200, Json::parse(R"({"items":[{"uid":"c2","displayName":"Ann Lee","stage":"LEAD","status":"NEW",
                   "createdAt":"2026-01-05T09:00:00Z","updatedAt":"2026-01-05T09:00:00Z"}],"total":1,"offset":0,"limit":100})")));
    open();
    EXPECT_EQ(textOf("supplier-invoice-review-supplier"), "Supplier not set");
    EXPECT_EQ(buttonLabel("supplier-invoice-review-supplier-button"), "Choose");
    // Serves for a contact, the clearing choice and the cancel button alike, because each of them
    // closes the picker. It waits for the choice to be visible, not merely present, before
    // clicking, and for the picker to be gone before the caller checks the form.
    const auto choose = [&](const std::string& choice) {
        click("supplier-invoice-review-supplier-button");
        waitFor([&] { return find(choice) != nullptr && find(choice)->is_visible(); });
        settle();
        click(choice);
        waitFor([&] { return find("supplier_picker") == nullptr; });
        settle();
    };
    choose("supplier-picker-contact-c2");
    EXPECT_EQ(textOf("supplier-invoice-review-supplier"), "Ann Lee");
    EXPECT_EQ(buttonLabel("supplier-invoice-review-supplier-button"), "Change");
    // The clearing choice and a dismissal leave it.
    for (const char* other : {"supplier-picker-none", "supplier_picker_cancel"}) {
        choose(other);
        EXPECT_EQ(textOf("supplier-invoice-review-supplier"), "Ann Lee") << other;
    }
    clickAndWait("supplier-invoice-review-save", 0);
    ASSERT_EQ(puts().size(), 1u);
    // The contact's uid is what goes out as the supplier id, so the choice is kept through the
    // clearing attempt and the cancel.
    EXPECT_EQ(puts().back()["supplierId"], "c2");
}

TEST_F(ReviewTest, AcceptingAPushedScreenLeavesIt) {
    openPushed();
    // The back button shows here because there is a page underneath to return to.
    EXPECT_TRUE(find("supplier-invoice-review-back")->get_visible());
    clickAndWait("supplier-invoice-review-accept", 0);
    // Leaving follows the server's answer, so the test waits for the screen to go instead of
    // checking right after the click.
    waitFor([&] { return find("SupplierInvoiceReviewScreen") == nullptr; });
    EXPECT_EQ(puts().back()["acceptExtraction"], true);
    EXPECT_EQ(toastTexts().back(), "Invoice marked ready for project review");
    EXPECT_NE(find("start-page"), nullptr);
}

TEST_F(ReviewTest, LeavingDuringASaveStillFinishesItWithoutAToast) {
    openPushed();
    // Someone still shows the invoice and the register once the screen is gone.
    keep.push_back(container->listen(assessmentSupplierInvoiceProvider({"a/1", "inv-1"}), [](const auto&) {}));
    keep.push_back(container->listen(assessmentCommercialRegisterProvider("a/1"), [](const auto&) {}));
    settle();
    // Counted after the listeners' first loads have settled, so those do not pass for refetches
    // caused by the save.
    const std::size_t invoiceGets = backend.requestsTo("GET", kReviewInvoice).size();
    const std::size_t registerGets = backend.requestsTo("GET", kRegister).size();
    backend.holdAnswers("PUT", "/go-api/assessments/:id/supplier-invoices/:invoiceId");
    click("supplier-invoice-review-save");
    waitFor([&] { return backend.pendingCount() > 0; });
    // The screen goes while its PUT is still unanswered, so whatever follows the answer must not
    // depend on the screen's widgets.
    ASSERT_TRUE(router->pop());
    settle();
    EXPECT_EQ(find("SupplierInvoiceReviewScreen"), nullptr);
    backend.releaseHeldAnswers();
    // Both counts must rise: a finished save refreshes the invoice as well as the register that
    // lists it.
    waitFor([&] {
        return backend.requestsTo("GET", kReviewInvoice).size() > invoiceGets &&
               backend.requestsTo("GET", kRegister).size() > registerGets;
    });
    settle();
    EXPECT_EQ(puts().size(), 1u);
    // The confirmation belongs to the screen, so with the screen gone none may appear.
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(ReviewTest, TheDocumentKeepsItsPageThroughASaveAndTheMobileTabs) {
    // Both caches outlive a single test, so they are cleared before and after. A leftover signed
    // address could point to another test's backend.
    vondi::signedUrlCache().clear();
    vondi::FileCacheService::resetForTesting();
    const std::string book = testing_support::sampleXlsx(
        {{"One", {{"a"}}}, {"Two", {{"b"}}}, {"Three", {{"c"}}}, {"Four", {{"d"}}}});
    // The signed address leads back to this same backend, where the next handler serves the
    // workbook's bytes.
    backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"url", backend.baseUrl() + "/blob/book"}, {"expiresIn", 3600}}));
    });
    backend.on("GET", "/blob/book", Reply::text(200, book, "application/octet-stream"));
    // The ids form a chain: the invoice's attachment "fl-book" matches this entry, whose stored
    // file is what the viewer downloads. If the ids differed, the pane would report a missing
    // document.
    files = Json::parse(R"({"files":[{"id":"fl-book","name":"Quantities.xlsx",
        "file":{"id":"s-1","bucket":"test-bucket","key":"k/book.xlsx"}}],"images":[]})");
    invoice["attachments"] = Json::parse(R"([{"id":"fl-book","name":"Quantities.xlsx"}])");
    open();
    SpreadsheetViewer* viewer = nullptr;
    // The viewer is looked up again on each poll, and the sheet is selected only when loading is
    // over, since there are no sheets to choose from before that.
    waitFor([&] {
        viewer = dynamic_cast<SpreadsheetViewer*>(find("spreadsheet_viewer"));
        return viewer && viewer->preview() && !viewer->preview()->loading();
    });
    viewer->preview()->selectSheet(3);
    EXPECT_EQ(screen()->sourcePage(), 3);
    // Finds the viewer anew each time, as a refetch or a new layout may have replaced the widget.
    // It checks the viewer's sheet and the screen's remembered page, because either could be reset
    // alone.
    const auto stillOnPage3 = [&](const char* after) {
        SCOPED_TRACE(after);
        auto* shown = dynamic_cast<SpreadsheetViewer*>(find("spreadsheet_viewer"));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->preview(), nullptr);
        EXPECT_EQ(shown->preview()->selectedSheet(), 3);
        EXPECT_EQ(screen()->sourcePage(), 3);
    };
    clickAndWait("supplier-invoice-review-save", 0);
    // The second GET is the refetch after the save; checking earlier would prove nothing about
    // keeping the page.
    waitFor([&] { return backend.requestsTo("GET", kReviewInvoice).size() >= 2; });
    settle();
    stillOnPage3("a save's refetch");
    window->resize(600, 720);
    // The layout follows the resize with a delay, so wait for the screen to report it before
    // looking for the tabs.
    waitFor([&] { return screen()->mobileLayout(); });
    settle();
    auto* tabs = dynamic_cast<Gtk::Stack*>(find("supplier-invoice-review-tabs"));
    ASSERT_NE(tabs, nullptr);
    // Goes away to the data tab and ends on the source tab, so the viewer is checked after being
    // hidden and shown again.
    for (const char* tab : {"data", "source"}) {
        tabs->set_visible_child(tab);
        settle();
    }
    stillOnPage3("the mobile tabs");
    vondi::FileCacheService::resetForTesting();
    vondi::signedUrlCache().clear();
}

TEST_F(ReviewTest, TheSourceWhenTheFilesFailAndWhileTheyLoad) {
    invoice["attachments"] = Json::parse(R"([{"id":"fl-1","name":"scan.pdf"}])");
    // Failed: its text, centred in the pane.
    filesStatus = 500;
    // Returns normally even though the file list fails, because the invoice fields load without
    // it.
    open();
    waitFor([&] { return find("supplier-invoice-source-failed") != nullptr; });
    EXPECT_NE(textOf("supplier-invoice-source-failed").find("files down"), std::string::npos)
        << textOf("supplier-invoice-source-failed");
    // Held: the list is on its way, then read.
    filesStatus = 200;
    // Hold before invalidating, or the refetch could be answered before the loading state is seen.
    backend.holdAnswers("GET", kReviewFiles);
    root->ref().invalidate(assessmentFilesProvider("a/1"));
    waitFor([&] { return find("supplier-invoice-source-loading") != nullptr; });
    backend.releaseHeldAnswers();
    // The list now arrives but is empty, so the attachment "fl-1" has no match and loading turns
    // into missing, not into a failure.
    waitFor([&] { return find("supplier-invoice-source-missing") != nullptr; });
}

}  // namespace
}  // namespace quillory::commercial_testing
