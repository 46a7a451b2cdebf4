// What the export panels read and send: the Dizaredezed and PrimeEco
// previews, the new Prime job, the six request bodies and the accounting
// systems' drop-down entries.
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/integrations/accounting_options.h"
#include "vondi_common/models/integrations/dizaredezed_export_records.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vondi {
namespace {

// Each preview is read from one document that mixes good members with absent, empty and odd ones,
// so a single parse shows which are tolerated; the table further down holds those that are
// refused.
TEST(ExportRecordsTest, PreviewsTakeTheirDefaultsAndRefuseWrongTypes) {
    const auto dz = DizaredezedExportPreview::fromJson(Json::parse(
        R"({"rows":[{"type":"Labour","name":"Strip","quantity":2,"unitCost":40.5,"cost":81,"costCodeId":"c","isTaxable":true}],
            "itemCount":3.0,"linkedOpportunityId":""})"));
    // 3.0 is taken as the count 3 here, while the PrimeEco row count in the table below refuses
    // 2.0: the two previews read their numbers under different rules.
    EXPECT_EQ(dz.itemCount, 3);
    EXPECT_EQ(dz.totalCost, 0);
    EXPECT_FALSE(dz.linkedOpportunityId);
    ASSERT_EQ(dz.rows.size(), 1u);
    EXPECT_EQ(dz.rows[0].units, "");
    EXPECT_EQ(dz.rows[0].cost, 81);

    const auto prime = PrimeEcoExportPreview::fromJson(Json::parse(
        R"({"trades":[{"name":"Roofing","rowCount":4,"candidates":["t1","Roof"]},{}],
            "tradeOptions":{"entries":[{"id":"t1","label":"Roofing"}],"fetchedAt":"not a time","expiresAt":"2026-12-01T10:00:00Z"},
            "linkedJob":"J-1","newJobOptions":{"clients":{"entries":[{"id":"c1"}]},"defaults":{"clientId":"c1","statusId":""}},
            "jobEstimates":[{"id":"e1","totalIncludingTax":1200.5,"quillory":true}],
            "targetEstimateId":"","targetSource":"new","targetProblem":""})"));
    // The second trade is an empty object and still counts as an element, because a resolution has
    // no required member.
    ASSERT_EQ(prime.trades.size(), 2u);
    EXPECT_EQ(prime.trades[0].rowCount, 4);
    EXPECT_EQ(prime.trades[0].candidates, (std::vector<std::string>{"t1", "Roof"}));
    EXPECT_EQ(prime.trades[1].source, "unmapped");
    // "not a time" is a text, so it only costs the time itself; the valid expiresAt beside it is
    // kept.
    EXPECT_FALSE(prime.tradeOptions.fetchedAt);
    EXPECT_TRUE(prime.tradeOptions.expiresAt);
    EXPECT_FALSE(prime.tradeOptions.stale);
    EXPECT_TRUE(prime.unitOptions.entries.empty());
    // "J-1" is a text where an object belongs. For the linked job that means none, whereas the
    // same mistake in tradeOptions is refused below.
    EXPECT_FALSE(prime.linkedJob);
    ASSERT_TRUE(prime.newJobOptions);
    EXPECT_EQ(prime.newJobOptions->defaults.clientId, "c1");
    // An empty default reads as none, just like an absent one, so it is never looked up as a key.
    EXPECT_FALSE(prime.newJobOptions->defaults.statusId);
    EXPECT_TRUE(prime.newJobOptions->workflows.entries.empty());
    ASSERT_EQ(prime.jobEstimates.size(), 1u);
    EXPECT_TRUE(prime.jobEstimates[0].quillory);
    EXPECT_FALSE(prime.targetEstimateId);
    // The wire text "new" and the enumerator created differ in name; this and the next line pin
    // both the reading and the printed form.
    EXPECT_EQ(prime.targetSource, PrimeEcoEstimateTarget::created);
    EXPECT_EQ(toString(*prime.targetSource), "PrimeEcoEstimateTarget.created");
    EXPECT_FALSE(prime.targetProblem);
    EXPECT_FALSE(PrimeEcoExportPreview::fromJson(Json::parse(R"({"targetSource":"other"})")).targetSource);

    // The read is kept as a function so that it throws inside EXPECT_THROW and not while the table
    // is being built.
    struct Refused {
        const char* what;
        std::function<void()> read;
    };
    for (const auto& c : std::vector<Refused>{
             {"a row count written as a decimal",
              [] { PrimeEcoResolution::fromJson(Json::parse(R"({"rowCount":2.0})")); }},
             {"an estimate without its id", [] { PrimeEcoEstimateChoice::fromJson(Json::parse(R"({"label":"A"})")); }},
             {"rows that are no list", [] { DizaredezedExportPreview::fromJson(Json::parse(R"({"rows":{}})")); }},
             {"a list object that is a text",
              [] { PrimeEcoExportPreview::fromJson(Json::parse(R"({"tradeOptions":"x"})")); }},
             {"hasMore of the wrong type",
              [] { DizaredezedOpportunityPage::fromJson(Json::parse(R"({"hasMore":"yes"})")); }},
             {"a job's link of the wrong type", [] { PrimeEcoJob::fromJson(Json::parse(R"({"primeUrl":3})")); }},
             {"a reply that is no object", [] { PrimeEcoLookups::fromJson(Json::parse("[]")); }},
         }) {
        // Adds the row's description to a failure, since each row fails on the same source line.
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.read(), TypeError);
    }
    // 1e30 is a number, so its type is right, but it lies far beyond the 64-bit limit of about
    // 9.2e18. That is why it raises FormatException and has no place in the table of TypeErrors.
    EXPECT_THROW(DizaredezedExportPreview::fromJson(Json::parse(R"({"itemCount":1e30})")), FormatException);
}

TEST(ExportRecordsTest, OpportunitiesAndJobsAreEqualByIdAndNamedByNumberAndReference) {
    const auto a = DizaredezedOpportunity::fromJson(Json::parse(R"({"id":"o1","name":"A","domain":"Service"})"));
    const auto b = DizaredezedOpportunity::fromJson(Json::parse(R"({"id":"o1","name":"B","domain":"service"})"));
    // The two share an id but differ in name and domain, so equality must ignore everything but
    // the id.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.isServiceJob());
    // The domain is compared with its case: "Service" is a service job and "service" is not.
    EXPECT_FALSE(b.isServiceJob());

    struct Named {
        const char* json;
        const char* name;
    };
    // An empty reference and an absent one must both give the bare number, with no separator left
    // dangling.
    for (const auto& c : std::vector<Named>{{R"({"id":"j","jobNumber":"J-7","clientReference":"Smith"})", "J-7 · Smith"},
                                            {R"({"id":"j","jobNumber":"J-7","clientReference":""})", "J-7"},
                                            {R"({"id":"j","jobNumber":"J-7"})", "J-7"}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(PrimeEcoJob::fromJson(Json::parse(c.json)).displayName(), c.name);
    }
    const auto j1 = PrimeEcoJob::fromJson(Json::parse(R"({"id":"j1","jobNumber":"1"})"));
    const auto j2 = PrimeEcoJob::fromJson(Json::parse(R"({"id":"j1","jobNumber":"2"})"));
    EXPECT_EQ(j1, j2);
    // Unordered containers need equal keys to hash alike, so the hash may use nothing that ==
    // ignores; here the job numbers differ.
    EXPECT_EQ(std::hash<PrimeEcoJob>{}(j1), std::hash<PrimeEcoJob>{}(j2));
}

TEST(ExportRecordsTest, ARefusalIsReadOnlyFromAnApiErrorsJsonBody) {
    // Takes the error as an exception_ptr, so a case can be built with make_exception_ptr and
    // nothing has to be thrown and caught in the test.
    const auto refusal = [](std::exception_ptr error) { return DizaredezedExportRefusal::fromError(error); };
    const auto body = [](const std::string& text) {
        return std::make_exception_ptr(ApiError("Conflict", "HTTP_409", ApiErrorCause{text}));
    };
    // The fraction is cut off, not rounded: 4.7 gives 4.
    const auto four = refusal(body(R"({"existingItemCount":4.7})"));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->existingItemCount, 4);
    // The linked id is enough to make a refusal, and the count then stays none.
    const auto linked = refusal(body(R"({"linkedOpportunityId":"o1"})"));
    ASSERT_TRUE(linked);
    EXPECT_FALSE(linked->existingItemCount);
    // Each case breaks one condition: a body that does not parse, an object with neither key, an
    // array, a count given as text, a count too large for an integer, an ApiError without a body,
    // another exception type whose message happens to be the right JSON, and a null pointer. None
    // of them may throw; they all give no refusal.
    for (const auto& none : {body("not json"), body(R"({"other":1})"), body("[1]"), body(R"({"existingItemCount":"4"})"),
                             body(R"({"existingItemCount":1e300})"),
                             std::make_exception_ptr(ApiError("No body", "HTTP_409")),
                             std::make_exception_ptr(std::runtime_error(R"({"existingItemCount":4})")),
                             std::exception_ptr()}) {
        EXPECT_FALSE(refusal(none));
    }
}

TEST(ExportRecordsTest, LookupKeysResolveByIdThenByLabel) {
    PrimeEcoLookupList list;
    // The third id equals the first label apart from case, which sets the two passes of resolve
    // against each other. The blanks around Plumbing check that labels are trimmed as well as
    // keys.
    list.entries = {{"T1", "Roofing", "", ""}, {"t2", " Plumbing ", "", ""}, {"roofing", "Other", "", ""}};
    struct Case {
        std::optional<std::string> key;
        const char* id;
    };
    // "roofing" finds the third entry by id although the first one's label also matches. "ROOFING
    // " is no id, so it falls through to the label of T1. "t1" finds nothing, because ids keep
    // their case and no label reads that way.
    for (const auto& c : std::vector<Case>{{"T1", "T1"},
                                           {"roofing", "roofing"},
                                           {"  PLUMBING", "t2"},
                                           {"ROOFING ", "T1"},
                                           {"t1", nullptr},
                                           {"", nullptr},
                                           {std::nullopt, nullptr}}) {
        SCOPED_TRACE(c.key.value_or("<none>"));
        const auto* entry = list.resolve(c.key);
        if (!c.id) {
            EXPECT_EQ(entry, nullptr);
        } else {
            // ASSERT leaves the test on a null entry, so the next line cannot dereference it.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->id, c.id);
        }
    }
}

TEST(ExportRecordsTest, ANewJobIsWrittenTrimmedAndSaysWhatItStillNeeds) {
    // Starts from an almost blank job, so nearly every required field is reported and nearly every
    // optional key is left out.
    PrimeEcoNewJob job;
    job.clientReference = "  ";
    job.customer.isIndividual = true;
    job.customer.firstName = " Ann ";
    // A postcode without a first address line does not make an address, so the expected body has
    // no "address" key.
    job.address.postcode = "6011";
    // The whole list is compared, which fixes the order of the fields too. A first name alone does
    // not satisfy the last entry.
    EXPECT_EQ(job.missingFields(), (std::vector<std::string>{"client reference", "workflow", "status", "job type",
                                                             "client", "assignee", "customer first and last name"}));
    // The client reference and both personal names are written even when blank, while the unset
    // ids and the empty description vanish.
    EXPECT_EQ(job.toJson().dump(),
              R"({"clientReference":"","customer":{"isIndividual":true,"firstName":"Ann","lastName":""}})");

    job.clientReference = " REF-1 ";
    job.workflowId = "w";
    // Set but empty, which differs from unset: the expected body below carries "statusId":"".
    job.statusId = "";
    job.jobTypeId = "jt";
    job.clientId = "c";
    job.assignedId = "u";
    // Assigning a whole new customer also clears the first name set earlier, since members not
    // named here take their defaults.
    job.customer = {.isIndividual = false, .name = " ", .mobileNumber = " 021 ", .contactEmail = ""};
    // Filled by position: first line, suburb, state, postcode. The two empty ones must not appear
    // in the body.
    job.address = {" 1 Main St ", "", " Wellington ", ""};
    // divisionId is still unset and is not reported, as it is not a required field.
    EXPECT_EQ(job.missingFields(), (std::vector<std::string>{"customer name"}));
    EXPECT_EQ(job.toJson().dump(),
              R"({"clientReference":"REF-1","workflowId":"w","statusId":"","jobTypeId":"jt","clientId":"c","assignedId":"u",)"
              R"("customer":{"isIndividual":false,"name":"","mobileNumber":"021"},)"
              R"("address":{"addressLine1":"1 Main St","state":"Wellington"}})");
    job.customer.name = "Acme";
    EXPECT_TRUE(job.missingFields().empty());
}

TEST(ExportRecordsTest, EachSystemsRequestBodyHasItsOwnShape) {
    // The ids go in as text and come out as JSON numbers; none leaves the key out.
    const auto fergus = [](std::optional<std::string> customer, std::optional<std::string> site,
                           std::optional<std::string> job) {
        FergusExportRequest r("a1");
        r.customerId = std::move(customer);
        r.siteId = std::move(site);
        r.jobId = std::move(job);
        return r.toJson().dump();
    };
    XeroExportRequest xero("a1");
    // Set to an empty text on purpose, to tell it from unset: Xero's body keeps the key, while the
    // PrimeEco request below drops its empty ids.
    xero.taxType = "";
    QuickBooksExportRequest quickBooks("a1");
    MyobExportRequest myob("a1");
    MyobExportRequest myobGrouped("a1");
    myobGrouped.accountUid = "acc";
    myobGrouped.groupBy = kExportGroupByLocation;
    // Built with the assessment id like the others, yet the expected bodies for Dizaredezed and
    // PrimeEco do not contain it.
    DizaredezedExportRequest created("a1");
    created.createOpportunity = true;
    created.opportunityName = "  New roof  ";
    DizaredezedExportRequest existing("a1");
    existing.opportunityId = "o1";
    DizaredezedExportRequest blankName("a1");
    // createOpportunity stays at its default here, and a name of blanks trims to nothing, so the
    // overrides come out empty.
    blankName.opportunityName = "   ";
    PrimeEcoExportRequest prime("a1", "Authorised Works");
    prime.jobId = "";
    prime.estimateId = "";
    PrimeEcoExportRequest primeFull("a1", "Variation");
    primeFull.jobId = "j1";
    primeFull.tradeAssignments = {{"Roofing", "t1"}};
    primeFull.rememberMappings = true;
    primeFull.createEstimate = true;

    struct Case {
        const char* what;
        std::string body;
        const char* expected;
    };
    // The shapes differ where nothing is set: Fergus and MYOB leave "overrides" out, while
    // Dizaredezed sends it as an empty object. For Fergus, " -7 " is trimmed and becomes -7, while
    // "abc" and a twenty-digit id, neither of which fits a 64-bit integer, become 0 instead of
    // being left out.
    for (const auto& c : std::vector<Case>{
             {"Fergus: the site's digits as a number", fergus(std::nullopt, "42", std::nullopt),
              R"({"assessmentId":"a1","overrides":{"siteId":42}})"},
             {"Fergus: letters, a signed id with blanks, beyond 64 bits", fergus("abc", " -7 ", "99999999999999999999"),
              R"({"assessmentId":"a1","overrides":{"customerId":0,"siteId":-7,"jobId":0}})"},
             {"Fergus: no ids", fergus(std::nullopt, std::nullopt, std::nullopt), R"({"assessmentId":"a1"})"},
             {"Xero: an empty tax type is sent", xero.toJson().dump(), R"({"assessmentId":"a1","taxType":""})"},
             {"QuickBooks without options", quickBooks.toJson().dump(), R"({"assessmentId":"a1"})"},
             {"MYOB without options", myob.toJson().dump(), R"({"assessmentId":"a1"})"},
             {"MYOB grouped by location", myobGrouped.toJson().dump(),
              R"({"assessmentId":"a1","overrides":{"accountUid":"acc","groupBy":"location"}})"},
             {"Dizaredezed: a new opportunity, its name trimmed", created.toJson().dump(),
              R"({"overrides":{"createOpportunity":true,"opportunityName":"New roof"}})"},
             {"Dizaredezed: an existing one, both flags false", existing.toJson().dump(),
              R"({"overrides":{"opportunityId":"o1"}})"},
             {"Dizaredezed: a name of spaces only", blankName.toJson().dump(), R"({"overrides":{}})"},
             {"Dizaredezed: nothing set", DizaredezedExportRequest("a1").toJson().dump(), R"({"overrides":{}})"},
             {"PrimeEco: empty job and estimate ids", prime.toJson().dump(),
              R"({"overrides":{"estimateType":"Authorised Works"}})"},
             {"PrimeEco: a job, mappings remembered, a new estimate", primeFull.toJson().dump(),
              R"({"overrides":{"jobId":"j1","estimateType":"Variation","tradeAssignments":{"Roofing":"t1"},)"
              R"("rememberMappings":true,"createEstimate":true}})"},
         }) {
        SCOPED_TRACE(c.what);
        // Compares dumped text, so the order of the keys is checked along with their values.
        EXPECT_EQ(c.body, c.expected);
    }
}

TEST(ExportRecordsTest, AccountingOptionsReadEitherKeyAndShowTheirLabels) {
    // "UID" is present but null, and the reader must then go on to "uid" instead of stopping at
    // the first key it finds.
    const auto account = MyobAccount::fromJson(Json::parse(R"({"UID":null,"uid":"u1","Name":"Sales","Type":"Income"})"));
    EXPECT_EQ(account.uid, "u1");
    EXPECT_EQ(account.toString(), "Sales");
    // Writing uses one spelling whichever was read: "uid" comes back as "UID".
    EXPECT_EQ(account.toJson().dump(), R"({"UID":"u1","Name":"Sales","Type":"Income"})");
    const auto numbered = MyobAccount::fromJson(Json::parse(R"({"uid":"u2","name":"Sales","accountNumber":"4-1000"})"));
    EXPECT_EQ(numbered.toString(), "4-1000 - Sales");
    // The number read from "accountNumber" is written back as "DisplayID", and it also leads the
    // label above.
    EXPECT_EQ(numbered.toJson().dump(), R"({"UID":"u2","Name":"Sales","DisplayID":"4-1000"})");

    const auto code = MyobTaxCode::fromJson(Json::parse(R"({"UID":"t","code":"GST","Description":"Goods"})"));
    EXPECT_EQ(code.toString(), "GST - Goods");
    // Without a description the label is the bare code, with no dash after it.
    EXPECT_EQ(MyobTaxCode::fromJson(Json::parse(R"({"uid":"t","Code":"N-T"})")).toString(), "N-T");
    EXPECT_EQ(XeroAccountCode::fromJson(Json::parse(R"({"code":"200","name":"Sales","type":"REVENUE"})")).toString(),
              "200 - Sales");
    EXPECT_EQ(QuickBooksTaxCode::fromJson(Json::parse(R"({"id":"3","Name":"GST"})")).toJson().dump(),
              R"({"Id":"3","Name":"GST"})");

    struct Rate {
        double rate;
        const char* shown;
    };
    // One decimal is shown even for whole rates, so 15 prints as 15.0 and 0 as 0.0.
    for (const auto& c : std::vector<Rate>{{15, "GST (15.0%)"}, {12.5, "GST (12.5%)"}, {0, "GST (0.0%)"}, {0.1, "GST (0.1%)"}}) {
        SCOPED_TRACE(c.shown);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((XeroTaxRate{"OUTPUT2", "GST", c.rate}).toString(), c.shown);
    }
    // The rate is held as a double, so the integer 15 is written back as 15.0.
    EXPECT_EQ(XeroTaxRate::fromJson(Json::parse(R"({"taxType":"T","name":"N","rate":15})")).toJson().dump(),
              R"({"taxType":"T","name":"N","rate":15.0})");

    // In turn: no id under either key, a name that is a number, and no name at all.
    for (const char* bad : {R"({"Name":"x"})", R"({"UID":"u","Name":4})", R"({"uid":"u"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(MyobAccount::fromJson(Json::parse(bad)), TypeError);
    }
    // A missing rate is refused and not read as 0, which is a valid rate in the table above.
    EXPECT_THROW(XeroTaxRate::fromJson(Json::parse(R"({"taxType":"T","name":"N"})")), TypeError);
}

}  // namespace
}  // namespace vondi
