// Quote requests, customer quotes and the commercial register through their
// holders and write operations, against a loopback backend.
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/commercial_documents_providers.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/services/providers/quote_requests_providers.h"
#include "app/services/providers/tests/quotes/quotes_test_support.h"

#include "engine/async/clock.h"
#include "engine/async/scheduler.h"
#include "testing/fake_backend.h"
#include "testing/http_operations.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace quillory;
using namespace quillory::quotes_testing;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

// The raw ids go into the provider calls, and their segment forms go into the expected URLs below.
// A write that put an id into its path in any form but the expected segment would fail the path
// comparison.
const std::string kAid = kAwkwardId;
const std::string kQrid = awkwardId("qr-");
const std::string kCqid = awkwardId("cq-");
const std::string kQid = awkwardId("q-");
const std::string kIid = awkwardId("inv-");
const std::string kAssessmentPath = "/go-api/assessments/" + kAwkwardSegment;
const std::string kQuoteRequestPath = "/go-api/quote-requests/" + awkwardSegment("qr-");
const std::string kContractorQuotePath = "/go-api/contractor-quotes/" + awkwardSegment("cq-");
const std::string kCustomerQuotePath = "/go-api/customer-quotes/" + awkwardSegment("q-");
// Supplier invoices sit under their assessment, so this path carries two encoded ids. The
// recapture row can't reuse it: that write posts under /go-api/pm/invoices and names only the
// invoice.
const std::string kInvoicePath = kAssessmentPath + "/supplier-invoices/" + awkwardSegment("inv-");

// Sends the text as it stands with status 200, so a test can serve a body of the wrong shape, or
// an empty one, that still counts as an HTTP success.
Reply jsonReply(const char* text) { return Reply::text(200, text, "application/json"); }

// Gives each test its own loopback backend, HTTP client and provider container. Tests steer
// replies through `next`, start writes with ref(), and compare what was reloaded through `log`.
class QuoteHolders : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last: members go in reverse order, and the backend,
    // client and container below never outlive the virtual clock.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> screen;
    std::unique_ptr<testing_support::HttpOperationLog> operations;
    // The catch-all handlers hold copies of this pointer and read the Reply when a request
    // arrives. Change the reply by assigning to *next; pointing `next` at another object would
    // leave the handlers on the old one.
    std::shared_ptr<Reply> next = std::make_shared<Reply>(Reply::json(200, Json::object()));
    RefetchLog log;

    // Builds from the bottom up: settings that name the loopback URL, then the client, the
    // container that hands the client out, the screen scope, and finally the backend's routes.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // One function serves as both token sources of the client. Its value comes back in the
        // Authorization header, which the reads test checks as "Bearer quotes-token".
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("quotes-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/true);
        engine::ProviderContainerOptions options;
        // The lambda keeps its own shared copy of the client, and every provider that asks for the
        // HTTP client gets that one through an already completed future. The override has to be in
        // `options` before they are moved into the container.
        options.overrides.push_back(vondi::httpClientProvider.overrideWith(
            [client = http](engine::Ref&) { return engine::makeReadyFuture(client); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The fixed token's user, as the user-scoped lists see it.
        container->setUserScope("quotes-user");
        // Writes are called with this scope's ref, in the place of a widget that is on screen.
        screen = std::make_unique<engine::ListenerScope>(*container);
        serveReads();
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
            // Answers requests that serveReads gave no route, which covers the writes, the invite
            // reads and reads of other assessments such as "a2". It looks at *next on each
            // request, so nothing has to be registered again between rows.
            backend.on(method, "/*", [reply = next](const LoggedRequest&) { return *reply; });
        }
        operations = std::make_unique<testing_support::HttpOperationLog>();
    }

    // Takes things down against the order of setup. The log and the screen let go of the container
    // while it still exists, and the queue is drained after disposal so that leftover work runs
    // before the configuration is reset and the members are destroyed.
    void TearDown() override {
        operations.reset();
        log = RefetchLog();
        screen.reset();
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }

    // Fixed, minimal valid replies for the seven reads that settleReads waits on. With their own
    // routes they don't depend on *next, which the write rows set to conflicts and odd shapes.
    // Line items, the assessment list and contacts have no route here.
    void serveReads() {
        backend.on("GET", kAssessmentPath + "/quote-requests", jsonReply(R"({"quoteRequests":[]})"));
        backend.on("GET", kAssessmentPath + "/contractor-quotes", jsonReply(R"({"contractorQuotes":[]})"));
        backend.on("GET", kQuoteRequestPath, jsonReply(R"({"uid":"qr"})"));
        backend.on("GET", kAssessmentPath + "/customer-quotes", jsonReply(R"({"customerQuotes":[]})"));
        backend.on("GET", kCustomerQuotePath, jsonReply(R"({"uid":"q"})"));
        backend.on("GET", kAssessmentPath + "/commercial-documents", jsonReply("{}"));
        backend.on("GET", kInvoicePath, jsonReply(R"({"invoice":{}})"));
    }

    // Every read a write may refetch, watched as screens would.
    void watchReads() {
        // The label is what appears in log.events(), so the expected lists in the tables must use
        // these exact strings.
        log.watch(*container, quoteRequestsProvider(kAid), "quoteRequests");
        log.watch(*container, quoteRequestDetailProvider(kQrid), "quoteRequestDetail");
        log.watch(*container, assessmentContractorQuotesProvider(kAid), "contractorQuotes");
        log.watch(*container, assessmentLineItemsProvider(kAid), "lineItems");
        log.watch(*container, allAssessmentsProvider, "assessments");
        log.watch(*container, vondi::contactsProvider(vondi::ContactsFilters{}), "contacts");
        log.watch(*container, vondi::contactFunnelProvider, "funnel");
        log.watch(*container, vondi::ownerContactTagsProvider, "tags");
        // Two contacts are watched so that a refetch of the named contact can be told from a
        // refetch of every contact: expected lists that name c1 fail if c2 reloads as well.
        log.watch(*container, vondi::contactDetailProvider("c1"), "contact c1");
        log.watch(*container, vondi::contactDetailProvider("c2"), "contact c2");
        log.watch(*container, customerQuotesProvider(kAid), "customerQuotes");
        log.watch(*container, customerQuoteDetailProvider({kAid, kQid}), "customerQuote");
        log.watch(*container, assessmentCommercialRegisterProvider(kAid), "register");
        log.watch(*container, assessmentSupplierInvoiceProvider({kAid, kIid}), "invoice");
        settleReads();
    }

    // Waits for the seven routed reads to leave the loading state, then drains what is still
    // queued. The ASSERT returns only from this helper, so after a timeout the calling test goes
    // on with the failure already recorded.
    void settleReads() {
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            return !container->read(quoteRequestsProvider(kAid)).isLoading() &&
                   !container->read(quoteRequestDetailProvider(kQrid)).isLoading() &&
                   !container->read(assessmentContractorQuotesProvider(kAid)).isLoading() &&
                   !container->read(customerQuotesProvider(kAid)).isLoading() &&
                   !container->read(customerQuoteDetailProvider({kAid, kQid})).isLoading() &&
                   !container->read(assessmentCommercialRegisterProvider(kAid)).isLoading() &&
                   !container->read(assessmentSupplierInvoiceProvider({kAid, kIid})).isLoading();
        }));
        testing_support::pumpUntilIdle();
    }

    // Drives the loop and the virtual clock until the future completes and hands back its value.
    // Use failureOf where a failure is expected.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // Gives the failure's text, or "<no failure>" when the future succeeded. Comparing against
    // that marker checks that a call failed without fixing the wording of the error.
    template <typename T>
    std::string failureOf(const engine::Future<T>& future) {
        return testing_support::settledFailureText(*clock, future);
    }
    engine::Ref ref() const { return screen->ref(); }
};

using Call = std::function<engine::Future<void>(engine::Ref)>;

// One write with the request it must send and the reads it must reload. `call` returns a void
// future, so a row either checks the result inside its own coroutine or drops it with ignoreValue.
struct WriteRow {
    std::string name;
    std::string method;
    std::string path;
    // Having no body differs from having an empty object: cancel expects nothing at all, while
    // recapture expects the two characters {}.
    std::optional<std::string> body;  // none: no body at all
    std::string operation;
    Reply reply;
    Call call;
    // Labels from watchReads in the order the reloads must start. The whole list is compared, so a
    // missing, extra, repeated or reordered reload fails the row.
    std::vector<std::string> refetches;
};

// Runs each row twice, first against a 409 and then against its real reply. In the first run
// co_await throws, so the EXPECT lines inside the row's coroutine are reached only in the second.
TEST_F(QuoteHolders, EveryWriteSendsItsRequestAndRefetchesOnlyAfterSuccessInOrder) {
    // What a write reloads when its reply names contact c1. "contact c2" is left out on purpose of
    // the list, so dropping every contact's detail would show up as an extra event.
    const std::vector<std::string> contactReads = {"contacts", "funnel", "tags", "contact c1"};
    // Takes the first list by value and appends to that copy, so contactReads stays intact for the
    // other rows that use it.
    auto with = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // The lambdas capture nothing and use only namespace constants, so a suspended coroutine
    // doesn't depend on the closure it was started from.
    const std::vector<WriteRow> rows = {
        {"create quote request", "POST", kAssessmentPath + "/quote-requests",
         R"({"title":"Roof","lineItemUIDs":["l1"],"notes":"Soon","assessmentFileUIDs":["f1"],"assessmentImageUIDs":["i1"]})",
         "createQuoteRequest", jsonReply(R"({"uid":"qr-new","title":"ignored"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // Only the id is taken from the reply: the server answers with the title "ignored",
             // yet the result keeps the "Roof" that was sent. The status is open although the
             // reply carries none.
             auto created = co_await createQuoteRequest(
                 ref, {.assessmentId = kAid, .title = "Roof", .notes = "Soon", .lineItemIds = {"l1"},
                       .fileIds = {"f1"}, .imageIds = {"i1"}});
             EXPECT_EQ(created.id, "qr-new");
             EXPECT_EQ(created.title, "Roof");
             EXPECT_EQ(created.status, vondi::QuoteRequestStatus::open);
         },
         {"quoteRequests"}},
        {"create quote request, bare", "POST", kAssessmentPath + "/quote-requests",
         R"({"title":"Roof","lineItemUIDs":[]})", "createQuoteRequest", jsonReply("{}"),
         [](engine::Ref ref) -> engine::Future<void> {
             // Empty notes and missing file and image lists are left out of the body, but
             // lineItemUIDs is still sent as []. A reply without a uid is accepted and gives an
             // empty id.
             auto created = co_await createQuoteRequest(ref, {.assessmentId = kAid, .title = "Roof", .notes = ""});
             EXPECT_EQ(created.id, "");
         },
         {"quoteRequests"}},
        {"add contractors", "POST", kQuoteRequestPath + "/contractors/batch",
         R"({"sendEmail":true,"contractors":[{"contactUID":"c1"},{"name":"Bo","email":"bo@example.com"}]})",
         "addContractorsBatch",
         jsonReply(R"({"results":[{},{"contactUID":""},{"contactUID":"c1","index":0,"link":"l"},{"contactUID":"c1"}]})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // The second contractor has an empty contactUID, so its object carries name and email
             // and no contactUID key. Of the four results, one has no contactUID, one has an empty
             // one and two name c1; all four are returned, but c1's detail is reloaded once.
             auto results = co_await addContractorsBatchToQuoteRequest(
                 ref, {.assessmentId = kAid,
                       .quoteRequestId = kQrid,
                       .contractors = {{.contactUID = "c1"}, {.contactUID = "", .name = "Bo", .email = "bo@example.com"}},
                       .sendEmail = true});
             EXPECT_EQ(results.size(), 4u);
         },
         with({"quoteRequestDetail", "contractorQuotes"}, contactReads)},
        {"update contractor", "PUT", kContractorQuotePath + "/contractor",
         R"({"name":"Bo","email":"bo@example.com"})", "updateContractor", jsonReply(R"({"contactUID":"c1"})"),
         [](engine::Ref ref) {
             // The contact reads are reloaded here because the reply names c1. The two rows below
             // get {} back and reload just the request's detail and the contractor quotes.
             return updateContractor(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid,
                                           .name = "Bo", .email = "bo@example.com"});
         },
         with({"quoteRequestDetail", "contractorQuotes"}, contactReads)},
        {"update contractor, clearing", "PUT", kContractorQuotePath + "/contractor", R"({"name":"Bo","clearEmail":true})",
         "updateContractor", jsonReply("{}"),
         [](engine::Ref ref) {
             // With clearEmail set, the body has "clearEmail":true and no email key. The flag is
             // what tells clearing an address apart from not giving one.
             return updateContractor(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid,
                                           .name = "Bo", .email = "", .clearEmail = true});
         },
         {"quoteRequestDetail", "contractorQuotes"}},
        {"update contractor, name only", "PUT", kContractorQuotePath + "/contractor", R"({"name":"Bo"})",
         "updateContractor", jsonReply("{}"),
         [](engine::Ref ref) {
             // An empty email without clearEmail sends neither key, so only the name goes out.
             return updateContractor(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid,
                                           .name = "Bo", .email = ""});
         },
         {"quoteRequestDetail", "contractorQuotes"}},
        {"apply contractor quote", "POST", kContractorQuotePath + "/apply", std::nullopt, "applyContractorQuote",
         Reply::empty(204),
         [](engine::Ref ref) {
             // The widest reload of the quote request writes, since line items and the assessment
             // list are reloaded too. This is also the one row that may raise
             // lineItemsVersionProvider, which the check after the loop counts.
             return applyContractorQuote(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid});
         },
         {"quoteRequests", "quoteRequestDetail", "contractorQuotes", "lineItems", "assessments"}},
        {"remove contractor", "DELETE", kContractorQuotePath, std::nullopt, "removeContractor", Reply::empty(204),
         [](engine::Ref ref) {
             // Here the request's detail reloads before the list of requests, the reverse of apply
             // and close. The order is part of the expectation, so the two calls can't be swapped
             // unnoticed.
             return removeContractor(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid});
         },
         {"quoteRequestDetail", "quoteRequests", "contractorQuotes"}},
        {"invite message", "GET", kContractorQuotePath + "/invite-message", std::nullopt, "getContractorInviteMessage",
         jsonReply(R"({"subject":"Quote","body":"Hello","to":"bo@example.com"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // The three invite operations change nothing that the watched reads show, so their
             // expected lists are empty even when they succeed.
             auto message = co_await getContractorInviteMessage(ref, kCqid);
             EXPECT_EQ(message.subject, "Quote");
             EXPECT_EQ(message.body, "Hello");
         },
         {}},
        {"resend invite", "POST", kContractorQuotePath + "/resend-invite", std::nullopt, "resendContractorInvite",
         jsonReply(R"({"link":"https://example.com/q","emailError":"bounced"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // An emailError in the reply is not a failure of the call: it completes and still
             // hands over the link. The invite link row below shows that a missing link becomes an
             // empty string.
             EXPECT_EQ((co_await resendContractorInvite(ref, kCqid)).link, "https://example.com/q");
         },
         {}},
        {"invite link", "GET", kContractorQuotePath + "/invite-link", std::nullopt, "getContractorInviteLink",
         jsonReply("{}"),
         [](engine::Ref ref) -> engine::Future<void> { EXPECT_EQ((co_await getContractorInviteLink(ref, kCqid)).link, ""); },
         {}},
        {"request attachments", "PUT", kQuoteRequestPath + "/attachments",
         R"({"assessmentFileUIDs":[],"assessmentImageUIDs":["i1"]})", "updateQuoteRequestAttachments",
         Reply::empty(204),
         [](engine::Ref ref) {
             // Both lists are sent even when one is empty, unlike in createQuoteRequest, which
             // omits empty ones. Giving only imageIds therefore sends "assessmentFileUIDs":[]. The
             // parameters name no assessment, and only the request's own detail is reloaded.
             return updateQuoteRequestAttachments(ref, {.quoteRequestId = kQrid, .imageIds = {"i1"}});
         },
         {"quoteRequestDetail"}},
        {"delete quote request", "DELETE", kQuoteRequestPath, std::nullopt, "deleteQuoteRequest", Reply::empty(204),
         [](engine::Ref ref) { return deleteQuoteRequest(ref, {.assessmentId = kAid, .quoteRequestId = kQrid}); },
         {"quoteRequests", "contractorQuotes"}},
        {"close quote request", "POST", kQuoteRequestPath + "/close", std::nullopt, "closeQuoteRequest",
         Reply::empty(204),
         [](engine::Ref ref) { return closeQuoteRequest(ref, {.assessmentId = kAid, .quoteRequestId = kQrid}); },
         {"quoteRequests", "quoteRequestDetail", "contractorQuotes"}},
        {"create estimate, bare", "POST", kAssessmentPath + "/customer-quotes",
         R"({"title":"Roof","kind":"ESTIMATE","customerName":"Cy","lineItemUIDs":[]})", "createCustomerQuote",
         jsonReply(R"({"uid":"q-new"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // The empty email and notes are dropped from the body, while the empty line-item list
             // stays as []. The new id comes from the reply's uid.
             auto id = co_await createCustomerQuote(ref, {.assessmentId = kAid,
                                                          .title = "Roof",
                                                          .kind = vondi::QuoteKind::estimate,
                                                          .customerName = "Cy",
                                                          .customerEmail = "",
                                                          .notes = ""});
             EXPECT_EQ(id, "q-new");
         },
         {"customerQuotes"}},
        {"create quote", "POST", kAssessmentPath + "/customer-quotes",
         R"({"title":"Roof","kind":"QUOTE","customerName":"Cy","customerEmail":"cy@example.com","lineItemUIDs":["l1"],"notes":"Thanks","assessmentFileUIDs":["f1"],"assessmentImageUIDs":["i1"]})",
         "createCustomerQuote", jsonReply(R"({"uid":"q-new"})"),
         [](engine::Ref ref) {
             // No kind is given here, and the body says "QUOTE", so that is the default. An
             // estimate has to be asked for, as in the row above.
             return ignoreValue(createCustomerQuote(ref, {.assessmentId = kAid,
                                                          .title = "Roof",
                                                          .customerName = "Cy",
                                                          .customerEmail = "cy@example.com",
                                                          .notes = "Thanks",
                                                          .lineItemIds = {"l1"},
                                                          .fileIds = {"f1"},
                                                          .imageIds = {"i1"}}));
         },
         {"customerQuotes"}},
        {"send by the server's e-mail", "POST", kCustomerQuotePath + "/send", R"({"delivery":"EMAIL"})",
         "sendCustomerQuote", jsonReply(R"({"emailError":"bounced","emailErrorCode":"E1"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // Sending without a mode asks for "EMAIL". The bounce arrives as data in a completed
             // result: the link is empty, emailErrorCode is "E1", and both customer quote reads
             // are reloaded as after a clean send.
             auto sent = co_await sendCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid});
             EXPECT_EQ(sent.link, "");
             EXPECT_EQ(sent.emailErrorCode, std::optional<std::string>("E1"));
         },
         {"customerQuotes", "customerQuote"}},
        {"send as a link", "POST", kCustomerQuotePath + "/send", R"({"delivery":"LINK_ONLY"})", "sendCustomerQuote",
         jsonReply(R"({"link":"https://example.com/c"})"),
         [](engine::Ref ref) {
             // The mode has to be passed here, because sending defaults to e-mail. Resending has
             // the other default: the next row passes no mode and expects "LINK_ONLY".
             return ignoreValue(sendCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid},
                                                  CustomerQuoteDeliveryMode::linkOnly));
         },
         {"customerQuotes", "customerQuote"}},
        {"resend", "POST", kCustomerQuotePath + "/resend", R"({"delivery":"LINK_ONLY"})", "resendCustomerQuote",
         jsonReply("{}"),
         [](engine::Ref ref) { return ignoreValue(resendCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid})); },
         {"customerQuotes", "customerQuote"}},
        {"revise", "POST", kCustomerQuotePath + "/revise", std::nullopt, "reviseCustomerQuote",
         jsonReply(R"({"uid":"q-2"})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // Revising yields the id of a new quote, q-2, and reloads the list alone. The detail
             // of the quote that was revised is not reloaded.
             EXPECT_EQ(co_await reviseCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid}), "q-2");
         },
         {"customerQuotes"}},
        {"cancel", "POST", kCustomerQuotePath + "/cancel", std::nullopt, "cancelCustomerQuote", Reply::empty(204),
         [](engine::Ref ref) { return cancelCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid}); },
         {"customerQuotes", "customerQuote"}},
        {"convert to invoice", "POST", kCustomerQuotePath + "/convert-to-invoice", std::nullopt,
         "convertCustomerQuoteToInvoice", jsonReply(R"({"uid":"inv-1","invoiceNumber":"INV-1","total":1500.9})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // Conversion reloads the quote's list and detail but not the commercial register,
             // although its result is an invoice.
             auto invoice = co_await convertCustomerQuoteToInvoice(ref, {.assessmentId = kAid, .quoteId = kQid});
             EXPECT_EQ(invoice.id, "inv-1");
             // The fraction is cut off, not rounded: 1500.9 becomes 1500, where rounding would
             // give 1501.
             EXPECT_EQ(invoice.total, 1500);
         },
         {"customerQuotes", "customerQuote"}},
        {"import supplier invoice", "POST", kAssessmentPath + "/supplier-invoices",
         R"({"fileId":"f1","supplierId":"s1","invoiceNumber":"INV-9","notes":"Check GST"})", "importSupplierInvoice",
         jsonReply(R"({"invoice":{"id":"inv-new"}})"),
         [](engine::Ref ref) -> engine::Future<void> {
             // The new id sits one level down in the reply, under invoice.id, and not in a
             // top-level uid as with quotes.
             EXPECT_EQ(co_await importSupplierInvoice(ref, {.assessmentId = kAid, .fileId = "f1", .invoiceNumber = "INV-9",
                                                            .notes = "Check GST", .supplierId = "s1"}),
                       "inv-new");
         },
         {"register"}},
        {"import supplier invoice, bare", "POST", kAssessmentPath + "/supplier-invoices", R"({"fileId":"f1"})",
         "importSupplierInvoice", jsonReply("{}"),
         [](engine::Ref ref) -> engine::Future<void> {
             // An empty supplierId is left out just like the number and notes that were never set,
             // so the body is only the file id. A reply without an invoice gives an empty id and
             // still counts as success.
             EXPECT_EQ(co_await importSupplierInvoice(ref, {.assessmentId = kAid, .fileId = "f1", .supplierId = ""}), "");
         },
         {"register"}},
        {"update supplier invoice", "PUT", kInvoicePath,
         R"({"supplierId":"s1","invoiceNumber":"INV-9","issueDate":"2025-03-01T00:00:00.000Z","dueDate":"2025-03-31T12:00:00.000Z","subtotalCents":1000,"gstAmountCents":150,"totalCents":1150,"notes":"Checked","acceptExtraction":false})",
         "updateSupplierInvoice", Reply::empty(204),
         [](engine::Ref ref) {
             // Dates go out in UTC with milliseconds, so noon on 31 March becomes
             // 2025-03-31T12:00:00.000Z. A false acceptExtraction is sent, not dropped, and
             // gstCents travels under the key gstAmountCents.
             return updateSupplierInvoice(ref, {.assessmentId = kAid,
                                                .invoiceId = kIid,
                                                .invoiceNumber = "INV-9",
                                                .notes = "Checked",
                                                .supplierId = "s1",
                                                .issueDate = vondi::DateTime::utc(2025, 3, 1),
                                                .dueDate = vondi::DateTime::utc(2025, 3, 31, 12),
                                                .subtotalCents = 1000,
                                                .gstCents = 150,
                                                .totalCents = 1150,
                                                .acceptExtraction = false});
         },
         {"invoice", "register"}},
        {"update supplier invoice, number only", "PUT", kInvoicePath, R"({"invoiceNumber":"INV-9","notes":null})",
         "updateSupplierInvoice", Reply::empty(204),
         [](engine::Ref ref) {
             // Fields that were not set are left out, except notes, which is sent as null. A
             // caller that wants to keep sending the present notes must therefore pass them with
             // every update.
             return updateSupplierInvoice(ref, {.assessmentId = kAid, .invoiceId = kIid, .invoiceNumber = "INV-9"});
         },
         {"invoice", "register"}},
        {"recapture", "POST", "/go-api/pm/invoices/" + awkwardSegment("inv-") + "/recapture-ocr", "{}",
         "recaptureSupplierInvoice", Reply::empty(204),
         [](engine::Ref ref) { return recaptureSupplierInvoice(ref, {.assessmentId = kAid, .invoiceId = kIid}); },
         {"invoice", "register"}},
    };
    // Starts every watched read and lets it settle, so that the reloads logged later come from the
    // rows and not from first loads.
    watchReads();
    // Applying a quote raises the line-item counter last: work its watchers start runs after the
    // invalidated reads began reloading.
    std::vector<std::vector<std::string>> refetchedBeforeBumpWork;
    // The listener posts a task instead of recording at once, so the snapshot shows what had
    // started by the time queued work ran. The task refers to locals of this test; the loop's
    // pumping runs it before they go out of scope.
    auto bumps = container->listen(lineItemsVersionProvider, [&](int) {
        engine::postTask([&] { refetchedBeforeBumpWork.push_back(log.events()); });
    });
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A failed request refetches nothing.
        *next = Reply::json(409, Json::object({{"error", "conflict"}}));
        // Clears what the previous row reloaded, so that the emptiness check below speaks for this
        // row's failed call alone.
        log.clear();
        EXPECT_NE(failureOf(row.call(ref())), "<no failure>");
        testing_support::pumpUntilIdle();
        // The front() call is evaluated only when the expectation fails, which is when the list
        // has an element. An empty list never reaches it.
        EXPECT_TRUE(log.events().empty()) << log.events().front();

        *next = row.reply;
        // Both logs grow over the whole table, so each row remembers where its part begins. The
        // write is the first request after this mark, as its reloads follow it; the last request
        // would usually be one of those reads.
        const std::size_t sentBefore = backend.requests().size();
        const std::size_t labelsBefore = operations->operations().size();
        settle(row.call(ref()));
        settleReads();
        // An ASSERT, because the next line indexes with sentBefore and would read past the end if
        // nothing had been sent.
        ASSERT_GT(backend.requests().size(), sentBefore);
        const LoggedRequest& sent = backend.requests()[sentBefore];
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.path, row.path);
        // None of these writes puts anything into the query string; ids go in the path and the
        // rest in the body.
        EXPECT_TRUE(sent.rawQuery.empty());
        if (row.body) {
            // Compared as text, so the order of keys and the absence of spaces matter too. A field
            // added to a write has to go into the expected string at the same position.
            EXPECT_EQ(sent.body, *row.body);
        } else {
            EXPECT_TRUE(sent.body.empty()) << sent.body;
        }
        ASSERT_GT(operations->operations().size(), labelsBefore);
        // The first label after the mark belongs to the write, for the same reason as the request
        // above.
        EXPECT_EQ(operations->operations()[labelsBefore], row.operation);
        EXPECT_EQ(log.events(), row.refetches);
    }
    // One entry for the whole table means that only one call raised the counter. The failed
    // attempt at applying a quote did not, and neither did any other row.
    ASSERT_EQ(refetchedBeforeBumpWork.size(), 1u);
    // All five reloads had begun when the work queued by the counter ran. If the counter were
    // raised before the invalidations, this snapshot would be shorter.
    EXPECT_EQ(refetchedBeforeBumpWork[0],
              (std::vector<std::string>{"quoteRequests", "quoteRequestDetail", "contractorQuotes", "lineItems",
                                        "assessments"}));
}

// These replies arrive with status 200 but the wrong shape, so every call must fail. The expected
// list shows on which side of the invalidation the check stands: empty if the check comes first,
// filled if the reads were dropped before it.
TEST_F(QuoteHolders, AMalformedReplyInvalidatesOnlyWhatComesBeforeItsCheck) {
    struct Row {
        std::string name;
        Reply reply;
        Call call;
        std::vector<std::string> refetches;
    };
    // Similar writes differ here. A customer quote without a uid fails after the list was
    // invalidated, a revision without one fails before, and createQuoteRequest accepts a missing
    // uid altogether, as the table above shows.
    const std::vector<Row> rows = {
        {"create quote request, not an object", jsonReply("[]"),
         [](engine::Ref ref) { return ignoreValue(createQuoteRequest(ref, {.assessmentId = kAid, .title = "T"})); },
         {}},
        {"add contractors, not an object", jsonReply("[]"),
         [](engine::Ref ref) {
             return ignoreValue(addContractorsBatchToQuoteRequest(ref, {.assessmentId = kAid, .quoteRequestId = kQrid}));
         },
         {}},
        {"add contractors, a result that is no object", jsonReply(R"({"results":[{"contactUID":"c1"},7]})"),
         [](engine::Ref ref) {
             // The request's reads are dropped before the results are decoded, and the contact
             // reads after. The entry 7 stops the decoding, so c1's reads are not reloaded
             // although the first entry is valid and names it.
             return ignoreValue(addContractorsBatchToQuoteRequest(ref, {.assessmentId = kAid, .quoteRequestId = kQrid}));
         },
         {"quoteRequestDetail", "contractorQuotes"}},
        {"update contractor, not an object", jsonReply(R"("ok")"),
         [](engine::Ref ref) {
             // The reply is a JSON string, not an object, and fails before any read is dropped. An
             // empty object is enough for this write to succeed, as the earlier rows show.
             return updateContractor(ref, {.assessmentId = kAid, .quoteRequestId = kQrid, .contractorQuoteId = kCqid});
         },
         {}},
        {"create customer quote without uid", jsonReply("{}"),
         [](engine::Ref ref) { return ignoreValue(createCustomerQuote(ref, {.assessmentId = kAid})); },
         {"customerQuotes"}},
        {"revise without uid", jsonReply(R"({"uid":5})"),
         [](engine::Ref ref) { return ignoreValue(reviseCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid})); },
         {}},
        {"send with a wrong link", jsonReply(R"({"link":5})"),
         [](engine::Ref ref) { return ignoreValue(sendCustomerQuote(ref, {.assessmentId = kAid, .quoteId = kQid})); },
         {"customerQuotes", "customerQuote"}},
        {"convert with a wrong total", jsonReply(R"({"total":"many"})"),
         [](engine::Ref ref) {
             // The total is checked before the invalidation, so a wrong one leaves the quote's
             // list and detail as they were.
             return ignoreValue(convertCustomerQuoteToInvoice(ref, {.assessmentId = kAid, .quoteId = kQid}));
         },
         {}},
        {"import with an invoice that is no object", jsonReply(R"({"invoice":"x"})"),
         [](engine::Ref ref) { return ignoreValue(importSupplierInvoice(ref, {.assessmentId = kAid, .fileId = "f"})); },
         {"register"}},
        {"invite message, not an object", jsonReply("[]"),
         [](engine::Ref ref) { return ignoreValue(getContractorInviteMessage(ref, kCqid)); }, {}},
    };
    watchReads();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        *next = row.reply;
        log.clear();
        // Unlike in the previous table, the failure comes from reading a successful reply, so the
        // request itself has already been answered when the call fails.
        EXPECT_NE(failureOf(row.call(ref())), "<no failure>");
        // Rows that did invalidate start reloads even though the call failed. They have to finish
        // here, or they would run on into the next row's log.
        settleReads();
        EXPECT_EQ(log.events(), row.refetches);
    }
}

// Calls the controller directly, without a write around it, to show the difference between naming
// a contact and naming none.
TEST_F(QuoteHolders, ContactReadsDropTheDetailOnlyOfTheContactNamed) {
    watchReads();
    log.clear();
    auto contacts = container->read(vondi::contactsControllerProvider.notifier());
    // Without an id the lists, the funnel and the tags reload, and neither watched contact detail
    // does.
    contacts->invalidateReads();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"contacts", "funnel", "tags"}));
    log.clear();
    // Naming c2 adds its detail at the end of the same three reloads. The detail of c1, also on
    // screen, stays as it is.
    contacts->invalidateReads("c2");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"contacts", "funnel", "tags", "contact c2"}));
}

// The id check has to come before any sending. An empty id would otherwise leave a hole in the
// path, and the request could reach a different route.
TEST_F(QuoteHolders, AnEmptyIdNeverReachesARequest) {
    // Ids are left empty in two ways, passed as "" or, for contractorQuoteId in the second call,
    // not set at all. Both must fail alike.
    const std::vector<Call> calls = {
        [](engine::Ref ref) { return ignoreValue(createQuoteRequest(ref, {.assessmentId = "", .title = "T"})); },
        [](engine::Ref ref) { return applyContractorQuote(ref, {.assessmentId = kAid, .quoteRequestId = kQrid}); },
        [](engine::Ref ref) { return ignoreValue(getContractorInviteLink(ref, "")); },
        [](engine::Ref ref) { return ignoreValue(sendCustomerQuote(ref, {.assessmentId = kAid, .quoteId = ""})); },
        [](engine::Ref ref) { return updateSupplierInvoice(ref, {.assessmentId = kAid, .invoiceId = ""}); },
        [](engine::Ref ref) { return recaptureSupplierInvoice(ref, {.assessmentId = kAid, .invoiceId = ""}); },
    };
    for (const Call& call : calls) EXPECT_NE(failureOf(call(ref())), "<no failure>");
    // Holds for the whole log because watchReads is not called in this test, so there are no reads
    // that could have sent something.
    EXPECT_TRUE(backend.requests().empty());
}

// Uses assessment "a2" because the reads for kAid have fixed routes. Requests for "a2" fall
// through to the catch-all handler and get whatever *next holds.
TEST_F(QuoteHolders, ReadsFollowTheirRepliesAndFailOnAWrongShape) {
    *next = jsonReply(R"({"quoteRequests":[{"uid":"qr1","title":"Roof","status":"closed","contractorCount":2.7}]})");
    auto requests = settle(container->read(quoteRequestsProvider("a2").future()));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, "qr1");
    EXPECT_EQ(requests[0].status, vondi::QuoteRequestStatus::closed);
    // Fractional counts are cut down to the whole number: 2.7 becomes 2.
    EXPECT_EQ(requests[0].contractorCount, 2);
    // Also shows that the request went out under the plain assessment id and with the fixture's
    // token. The at(0) throws if no such request was logged, which fails the test instead of
    // reading past the end.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a2/quote-requests").at(0).header("Authorization"),
              std::optional<std::string>("Bearer quotes-token"));
    *next = jsonReply("{}");
    // A missing customerQuotes key reads as an empty list, not as an error.
    EXPECT_TRUE(settle(container->read(customerQuotesProvider("a2").future())).empty());
    *next = jsonReply(R"({"contractorQuotes":[1]})");
    // An entry that is not an object fails the whole read; it is not skipped to save the others.
    EXPECT_NE(failureOf(container->read(assessmentContractorQuotesProvider("a2").future())), "<no failure>");
    *next = jsonReply("[]");
    EXPECT_NE(failureOf(container->read(assessmentCommercialRegisterProvider("a2").future())), "<no failure>");
    *next = jsonReply("");
    // An empty body with status 200 is a failure too and does not turn into an invoice with blank
    // fields.
    EXPECT_NE(failureOf(container->read(assessmentSupplierInvoiceProvider({"a2", "i9"}).future())), "<no failure>");
}

// --- decoding ---

TEST(QuoteDecoding, ContractorQuotes) {
    const Json full = Json::parse(
        R"({"id":"cq","status":"weird","totalAmount":12.5,"submittedAt":"","contractorName":"Bo",)"
        R"("contractorEmail":"b@example.com","quoteRequest":{"id":"qr","title":"Roof","status":"closed"}})");
    const auto quote = AssessmentContractorQuote::fromJson(full);
    // An unknown status such as "weird" falls back to open and doesn't fail the decode.
    EXPECT_EQ(quote.status, vondi::ContractorQuoteStatus::open);
    EXPECT_EQ(quote.totalAmount, std::optional<double>(12.5));
    // An empty date string means no date. Text that can't be read as a date is a format error, as
    // the cases below show.
    EXPECT_FALSE(quote.submittedAt);
    // The nested quoteRequest object is flattened into three fields of the contractor quote.
    EXPECT_EQ(quote.quoteRequestId, "qr");
    EXPECT_EQ(quote.quoteRequestTitle, "Roof");
    EXPECT_EQ(quote.quoteRequestStatus, vondi::QuoteRequestStatus::closed);

    // A null quoteRequest counts as a missing one: the id is empty and the status is open.
    const auto bare = AssessmentContractorQuote::fromJson(Json::parse(R"({"status":"submitted","quoteRequest":null})"));
    EXPECT_EQ(bare.status, vondi::ContractorQuoteStatus::submitted);
    EXPECT_EQ(bare.quoteRequestId, "");
    EXPECT_EQ(bare.quoteRequestStatus, vondi::QuoteRequestStatus::open);

    struct Case {
        const char* json;
        DecodeOutcome outcome;
    };
    // Both spellings of the contact key are read, with contactUID first. If it is present,
    // contactUid isn't even looked at, so its wrong type goes unnoticed in the fifth case; on its
    // own the same value is a type error.
    for (const Case& c : {Case{R"({"appliedAt":"not a date"})", DecodeOutcome::formatError},
                          Case{R"({"appliedAt":""})", DecodeOutcome::ok},
                          Case{R"({"contactUID":5})", DecodeOutcome::typeError},
                          Case{R"({"contactUid":5})", DecodeOutcome::typeError},
                          Case{R"({"contactUID":"c1","contactUid":5})", DecodeOutcome::ok},
                          Case{R"({"quoteRequest":"qr"})", DecodeOutcome::typeError},
                          Case{R"({"quoteRequest":{"status":1}})", DecodeOutcome::typeError},
                          Case{R"({"totalAmount":"12"})", DecodeOutcome::typeError},
                          Case{R"({"submittedAt":"not a date"})", DecodeOutcome::formatError}}) {
        SCOPED_TRACE(c.json);
        // decodeOutcomeOf reduces each decode to ok, a type error for the wrong kind of JSON
        // value, or a format error for the right kind with unusable content.
        EXPECT_EQ(decodeOutcomeOf([&] { AssessmentContractorQuote::fromJson(Json::parse(c.json)); }), c.outcome);
    }
}

TEST(QuoteDecoding, BatchResultsAndInvites) {
    // An empty result object is valid and leaves its fields unset, so callers must check a field
    // before using it.
    const auto results = decodeBatchAddReply(Json::parse(
        R"({"results":[{"contactUID":"c1","contractorQuoteUID":"cq","emailError":"e","emailErrorCode":"E1","index":0,"link":"l"},{}]})"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].contractorQuoteUID, std::optional<std::string>("cq"));
    EXPECT_EQ(results[0].emailErrorCode, std::optional<std::string>("E1"));
    EXPECT_FALSE(results[1].contactUID);
    // A reply without results gives an empty list, while "results":{} in the cases below is a type
    // error: missing is allowed, the wrong kind is not.
    EXPECT_TRUE(decodeBatchAddReply(Json::parse("{}")).empty());
    struct Case {
        std::function<void()> read;
        DecodeOutcome outcome;
    };
    const std::vector<Case> cases = {
        {[] { decodeBatchAddReply(Json::parse(R"({"results":[{"index":"0"}]})")); }, DecodeOutcome::typeError},
        {[] { decodeBatchAddReply(Json::parse(R"({"results":[{"link":5}]})")); }, DecodeOutcome::typeError},
        {[] { decodeBatchAddReply(Json::parse(R"({"results":{}})")); }, DecodeOutcome::typeError},
        {[] { ContractorInviteMessage::fromJson(Json::parse(R"({"to":5})")); }, DecodeOutcome::typeError},
        {[] { ContractorInvite::fromJson(Json::parse(R"({"emailErrorCode":5})")); }, DecodeOutcome::typeError},
        {[] { ContractorInvite::fromJson(Json::parse(R"({"contractorQuoteUID":"cq"})")); }, DecodeOutcome::ok},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // These cases hold functions and have no text to show, so the index identifies the one
        // that failed.
        SCOPED_TRACE(i);
        EXPECT_EQ(decodeOutcomeOf(cases[i].read), cases[i].outcome);
    }
}

TEST(QuoteDecoding, CustomerQuoteSummaries) {
    // Mixes the accepted input forms: both uid and id, lower-case status and kind, a fractional
    // revision and dates without milliseconds. The output below shows the single form that toJson
    // writes.
    const auto summary = CustomerQuoteSummary::fromJson(
        Json::parse(R"({"uid":"q1","id":"other","title":"Roof","customerName":"Cy","status":"superseded",)"
                    R"("kind":"estimate","revision":3.9,"totalAmount":1250.5,"currency":"NZD",)"
                    R"("createdAt":"2025-01-02T03:04:05Z","sentAt":"2025-01-03T00:00:00Z"})"));
    // When both keys are present uid wins over id. The second object has id alone, and that is
    // used instead.
    EXPECT_EQ(summary.id, "q1");
    EXPECT_EQ(summary.status, vondi::CustomerQuoteStatus::superseded);
    EXPECT_EQ(summary.kind, vondi::QuoteKind::estimate);
    EXPECT_EQ(summary.revision, 3);
    // Written back, the id goes under "id", status and kind are in capitals, revision 3.9 has
    // become 3 and dates carry milliseconds. Optional fields that are unset are left out, and the
    // comparison also fixes the key order.
    EXPECT_EQ(summary.toJson().dump(),
              R"({"id":"q1","title":"Roof","customerName":"Cy","status":"SUPERSEDED","kind":"ESTIMATE","revision":3,)"
              R"("totalAmount":1250.5,"currency":"NZD","createdAt":"2025-01-02T03:04:05.000Z","sentAt":"2025-01-03T00:00:00.000Z"})");

    // Taken before decoding so that the default for a missing createdAt can be bounded from below:
    // it must be the time of decoding, not some fixed early date.
    const vondi::DateTime before = vondi::DateTime::now();
    const auto bare = CustomerQuoteSummary::fromJson(Json::parse(R"({"id":"q2","kind":"other"})"));
    EXPECT_EQ(bare.id, "q2");
    EXPECT_EQ(bare.revision, 1);
    // An unknown kind falls back to quote. A missing status gives draft, and a missing revision
    // gives 1, not 0.
    EXPECT_EQ(bare.kind, vondi::QuoteKind::quote);
    EXPECT_EQ(bare.status, vondi::CustomerQuoteStatus::draft);
    EXPECT_FALSE(bare.createdAt < before);
    // An unset date leaves no key at all, not even one with null.
    EXPECT_EQ(bare.toJson().dump().find("sentAt"), std::string::npos);

    struct Case {
        const char* json;
        DecodeOutcome outcome;
    };
    // Numbers too large for an integer are format errors, not wrapped values: 18446744073709551615
    // is 2^64-1, beyond the signed 64-bit range. The text "2" is a type error, as strings are not
    // converted to numbers.
    for (const Case& c : {Case{R"({"revision":1e300})", DecodeOutcome::formatError},
                          Case{R"({"revision":18446744073709551615})", DecodeOutcome::formatError},
                          Case{R"({"revision":"2"})", DecodeOutcome::typeError},
                          Case{R"({"createdAt":""})", DecodeOutcome::ok},
                          Case{R"({"respondedAt":"yesterday"})", DecodeOutcome::formatError},
                          Case{R"({"customerEmail":false})", DecodeOutcome::typeError}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeOutcomeOf([&] { CustomerQuoteSummary::fromJson(Json::parse(c.json)); }), c.outcome);
    }
    EXPECT_EQ(deliveryWireValue(CustomerQuoteDeliveryMode::serverEmail), "EMAIL");
}

TEST(CommercialDecoding, RegisterRows) {
    auto row = [](const char* json) { return CommercialDocument::fromJson(Json::parse(json)); };
    // Document types are matched with their case: "invoice" is unknown, though "INVOICE" is
    // recognised. Unknown types don't fail the decode.
    EXPECT_EQ(row(R"({"documentType":"invoice"})").documentType, CommercialDocumentType::unknown);
    EXPECT_EQ(row(R"({"documentType":"QUOTE_REQUEST"})").documentType, CommercialDocumentType::quoteRequest);
    // Both conditions are needed, an invoice and the status NEEDS_REVIEW. The next two lines break
    // one of them each and get false.
    EXPECT_TRUE(row(R"({"documentType":"INVOICE","extractionStatus":"NEEDS_REVIEW"})").needsExtractionReview());
    EXPECT_FALSE(row(R"({"documentType":"INVOICE","extractionStatus":"DONE"})").needsExtractionReview());
    EXPECT_FALSE(row(R"({"documentType":"CUSTOMER_QUOTE","extractionStatus":"NEEDS_REVIEW"})").needsExtractionReview());
    const auto full = row(R"({"id":"d1","totalCents":12.9,"lowestBidCents":-3.5,"superseded":true,)"
                          R"("dueDate":"2025-02-01T00:00:00Z","kind":"bill","extractionConfidence":0.4})");
    EXPECT_EQ(full.totalCents, std::optional<std::int64_t>(12));
    // Cents are cut towards zero on both sides: 12.9 gives 12 and -3.5 gives -3, where rounding
    // down would give -4.
    EXPECT_EQ(full.lowestBidCents, std::optional<std::int64_t>(-3));
    EXPECT_TRUE(full.superseded);
    EXPECT_TRUE(full.dueDate);

    struct Case {
        const char* json;
        DecodeOutcome outcome;
    };
    // 1e19 lies above the largest signed 64-bit value, about 9.22e18, so it is refused as a format
    // error and not clamped.
    for (const Case& c : {Case{R"({"totalCents":1e19})", DecodeOutcome::formatError},
                          Case{R"({"bidCount":18446744073709551615})", DecodeOutcome::formatError},
                          Case{R"({"kind":5})", DecodeOutcome::typeError},
                          Case{R"({"attachmentId":[]})", DecodeOutcome::typeError},
                          Case{R"({"extractionConfidence":"high"})", DecodeOutcome::typeError},
                          Case{R"({"updatedAt":"soon"})", DecodeOutcome::formatError},
                          Case{R"({"issuedAt":""})", DecodeOutcome::ok},
                          Case{R"({"superseded":"yes"})", DecodeOutcome::typeError},
                          Case{R"({"documentType":1})", DecodeOutcome::typeError}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeOutcomeOf([&] { CommercialDocument::fromJson(Json::parse(c.json)); }), c.outcome);
    }

    // An empty object is a valid register with no documents and with its summary counters at zero,
    // so a new assessment needs no special reply.
    const auto empty = CommercialRegister::fromJson(Json::object());
    EXPECT_TRUE(empty.documents.empty());
    EXPECT_EQ(empty.summary.openRequestCount + empty.summary.bidCount + empty.summary.customerQuotedCents +
                  empty.summary.invoiceToReviewCount,
              0);
    const auto summary = CommercialRegister::fromJson(Json::parse(
        R"({"documents":[{"id":"d1"}],"assessment":{"id":"a","name":"A"},"summary":{"openRequestCount":2,"bidCount":3,)"
        R"("customerQuotedCents":400.8,"invoiceToReviewCount":1,"supplierInvoiceCents":9}})"));
    EXPECT_EQ(summary.documents.size(), 1u);
    EXPECT_EQ(summary.summary.customerQuotedCents, 400);
    // Parts of the register that the test above never reads back, such as the assessment and
    // supplierInvoiceCents, are still type-checked. A wrong value there fails the whole register.
    for (const Case& c : {Case{R"({"documents":[1]})", DecodeOutcome::typeError},
                          Case{R"({"assessment":{"id":5}})", DecodeOutcome::typeError},
                          Case{R"({"summary":{"supplierInvoiceCents":"x"}})", DecodeOutcome::typeError},
                          Case{R"({"summary":[]})", DecodeOutcome::typeError}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeOutcomeOf([&] { CommercialRegister::fromJson(Json::parse(c.json)); }), c.outcome);
    }
}

TEST(CommercialDecoding, SupplierInvoiceDetails) {
    // Takes the whole reply and looks for the fields inside its "invoice" object; supplier,
    // purchaseOrder and attachments are flattened from there.
    const auto detail = SupplierInvoiceDetail::fromReply(Json::parse(
        R"({"invoice":{"id":"i1","invoiceNumber":"INV-1","subtotal":100.7,"gstAmount":15,"total":115.7,)"
        R"("issueDate":"2025-01-01T00:00:00Z","extractionStatus":"NEEDS_REVIEW","extractionConfidence":0.75,)"
        R"("supplier":{"id":"s1","name":"Timber Co"},"purchaseOrder":{"reference":"PO-1"},)"
        R"("attachments":[{"id":"a1","name":"inv.pdf"},{"id":"a2"}],"currency":"NZD"}})"));
    EXPECT_EQ(detail.id, "i1");
    // Each amount is cut to a whole number by itself: 100.7 gives 100 and 115.7 gives 115. With
    // other fractions, subtotal and GST need not add up to the total any more.
    EXPECT_EQ(detail.subtotal, std::optional<std::int64_t>(100));
    EXPECT_EQ(detail.total, std::optional<std::int64_t>(115));
    EXPECT_EQ(detail.supplierName, std::optional<std::string>("Timber Co"));
    // The first attachment is the one used; a2 is passed over.
    EXPECT_EQ(detail.attachmentId, std::optional<std::string>("a1"));
    EXPECT_TRUE(detail.issueDate);

    // No invoice and an empty attachment list both leave the attachment id unset, so reading the
    // first entry must be guarded by a check for emptiness.
    EXPECT_FALSE(SupplierInvoiceDetail::fromReply(Json::object()).attachmentId);
    EXPECT_FALSE(SupplierInvoiceDetail::fromReply(Json::parse(R"({"invoice":{"attachments":[]}})")).attachmentId);
    // A null invoice is treated as a missing one and gives blank fields, whereas a string in its
    // place is a type error below.
    EXPECT_EQ(SupplierInvoiceDetail::fromReply(Json::parse(R"({"invoice":null})")).invoiceNumber, "");
    struct Case {
        const char* json;
        DecodeOutcome outcome;
    };
    // The checks reach into nested values, including an attachment's name and the purchase order's
    // reference. -1e300 shows that the integer range is enforced on the negative side too.
    for (const Case& c : {Case{R"({"invoice":"x"})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"supplier":"x"}})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"purchaseOrder":{"reference":5}}})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"attachments":[{"name":5}]}})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"attachments":["a1"]}})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"total":-1e300}})", DecodeOutcome::formatError},
                          Case{R"({"invoice":{"status":1}})", DecodeOutcome::typeError},
                          Case{R"({"invoice":{"dueDate":"later"}})", DecodeOutcome::formatError},
                          Case{"[]", DecodeOutcome::typeError}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeOutcomeOf([&] { SupplierInvoiceDetail::fromReply(Json::parse(c.json)); }), c.outcome);
    }
}

}  // namespace
