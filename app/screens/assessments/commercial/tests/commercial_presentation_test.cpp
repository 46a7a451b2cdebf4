/*
 * Feeds small JSON documents through the model's parser and compares the labels, row facts, chips,
 * totals and filter results made from them, without a window or a backend. The larger tests are
 * tables, where a new case is a new row. Dates come out in the process's time zone, so the row
 * test pins TZ through ZoneScope while it runs. Filter results are positions in the register
 * rather than documents, so the expected numbers depend on the order of the JSON list.
 */
#include "app/screens/assessments/commercial/commercial_presentation.h"
#include "app/screens/assessments/commercial/commercial_register_filters.h"

#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using vondi::Json;

// Keys left out of the JSON take the parser's defaults, and several cases below rely on that.
CommercialDocument doc(const std::string& json) { return CommercialDocument::fromJson(Json::parse(json)); }

// Sets TZ for the test's life and puts the old one back.
class ZoneScope {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. The C
    // library picks up the new zone at tzset.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed again, since an unset TZ means the system's
    // own zone and an empty one does not.
    ~ZoneScope() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

// Underscores turn into spaces, the first character is raised and the rest are lowered. In "_OPEN"
// the first character is the underscore, so no letter is raised and the result is " open". The
// accented case shows that letters outside ASCII change case too.
TEST(CommercialPresentation, PrettyLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"NEEDS_REVIEW", "Needs review"},
        {"SUBMITTED", "Submitted"},
        {"OPEN", "Open"},
        {"PARTIALLY_PAID_LATE", "Partially paid late"},
        {"_OPEN", " open"},
        {"ÉTÉ_ÖL", "Été öl"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(commercialPrettyLabel(in), out) << in;
}

// One document and what each presentation function should make of it. The order of facts and
// inspector counts, as both are compared as whole vectors.
struct FactsCase {
    const char* name;
    const char* json;
    std::vector<std::string> facts;
    std::string chip;
    bool attention;
    std::string subtitle;
    std::string total;
    std::vector<std::pair<std::string, std::string>> inspector;
};

// Several cases carry fields that belong to another kind, to show that they are ignored: the first
// quote request has a failed reading but shows "Open" without attention, and the customer quote
// has a matched amount that the inspector leaves out. For an invoice, a FAILED reading takes the
// chip over from the status, while a READY one leaves the status in place.
TEST(CommercialPresentation, RowsChipsAndInspectorByKind) {
    // New Zealand is 13 hours ahead of UTC in early March, so 22:30 on the 6th in UTC is 11:30 on
    // the 7th there. A date cut straight from the JSON text would read 6 Mar.
    const ZoneScope zone("Pacific/Auckland");  // ahead of UTC
    // Amounts are in cents: 123456 gives "NZ$1,234.56", and -2345 gives "NZ$-23.45" with the sign
    // after the symbol. The subtitle joins the kind, then the contact or created date if present,
    // then the row facts.
    const FactsCase cases[] = {
        {"invoice being read shows its reading whatever its status",
         R"({"id":"i1","documentType":"INVOICE","reference":"INV-7","status":"SUBMITTED","extractionStatus":"FAILED",
             "extractionError":"Blurry page","purchaseOrderReference":"PO-9","dueDate":"2024-03-06T22:30:00Z",
             "createdAt":"2024-03-06T22:30:00Z","totalCents":123456,"matchedAmountCents":100000,"varianceAmountCents":-2345})",
         {"PO PO-9", "due 7 Mar 2024"}, "Failed", true, "Invoice · 7 Mar 2024 · PO PO-9 · due 7 Mar 2024", "NZ$1,234.56",
         {{"Status", "Submitted"}, {"Total", "NZ$1,234.56"}, {"Created", "7 Mar 2024"}, {"Reading", "Failed"},
          {"Reading error", "Blurry page"}, {"Matched", "NZ$1,000.00"}, {"Variance", "NZ$-23.45"}}},
        {"invoice read shows its status, muted",
         R"({"id":"i2","documentType":"INVOICE","title":"Timber","status":"APPROVED","extractionStatus":"READY"})",
         {}, "Approved", false, "Invoice", "",
         {{"Status", "Approved"}, {"Total", "Not priced"}, {"Reading", "Ready"}}},
        {"quote request without counts",
         R"({"id":"q1","documentType":"QUOTE_REQUEST","title":"Roof","status":"OPEN","contactName":"Deck Co",
             "extractionStatus":"FAILED","extractionError":"x"})",
         {"0 of 0 bid"}, "Open", false, "Quote request · Deck Co · 0 of 0 bid", "",
         {{"Status", "Open"}, {"Contact", "Deck Co"}, {"Total", "Not priced"}, {"Invited", "0"}, {"Bids in", "0"}}},
        {"quote request with bids",
         R"({"id":"q2","documentType":"QUOTE_REQUEST","title":"Walls","invitedCount":3,"bidCount":2,"lowestBidCents":5000})",
         {"2 of 3 bid", "lowest NZ$50.00"}, "", false, "Quote request · 2 of 3 bid · lowest NZ$50.00", "",
         {{"Status", ""}, {"Total", "Not priced"}, {"Invited", "3"}, {"Bids in", "2"}, {"Lowest bid", "NZ$50.00"}}},
        {"customer quote with a revision, superseded, never its reading",
         R"({"id":"c1","documentType":"CUSTOMER_QUOTE","reference":"Q-12","status":"SENT","revision":2,"superseded":true,
             "extractionStatus":"NEEDS_REVIEW","matchedAmountCents":1})",
         {"rev 2", "superseded"}, "Sent", false, "Customer quote · rev 2 · superseded", "",
         {{"Status", "Sent"}, {"Total", "Not priced"}}},
        {"unknown kind",
         R"({"id":"u1","documentType":"PURCHASE_ORDER","title":"PO","status":"DRAFT","bidCount":4,"totalCents":0})",
         {}, "Draft", false, "Document", "NZ$0.00", {{"Status", "Draft"}, {"Total", "NZ$0.00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommercialDocument d = doc(c.json);
        EXPECT_EQ(commercialRowFacts(d, "NZD"), c.facts);
        const CommercialChip chip = commercialStatusChip(d);
        EXPECT_EQ(chip.text, c.chip);
        EXPECT_EQ(chip.attention, c.attention);
        EXPECT_EQ(commercialRowSubtitle(d, "NZD"), c.subtitle);
        // A document without a total compares as empty text here and as "Not priced" in the
        // inspector. Zero cents is a real total and gives "NZ$0.00".
        EXPECT_EQ(commercialRowTotal(d, "NZD").value_or(""), c.total);
        EXPECT_EQ(commercialInspectorFacts(d, "NZD"), c.inspector);
    }
}

// An empty title counts as none and gives way to the reference, and with neither the result is
// empty. For the icons it is enough that an invoice's differs from the unknown kind's.
TEST(CommercialPresentation, TitleFallsBackToTheReferenceAndKindsKeepTheirNames) {
    EXPECT_EQ(commercialDisplayTitle(doc(R"({"id":"a","title":"","reference":"REF-1"})")), "REF-1");
    EXPECT_EQ(commercialDisplayTitle(doc(R"({"id":"a","title":"T","reference":"REF-1"})")), "T");
    EXPECT_EQ(commercialDisplayTitle(doc(R"({"id":"a"})")), "");
    EXPECT_EQ(commercialKindLabel(CommercialDocumentType::unknown), "Document");
    EXPECT_NE(commercialKindIcon(CommercialDocumentType::invoice), commercialKindIcon(CommercialDocumentType::unknown));
}

// The documents are returned by value because the parsed register is a temporary that ends with
// this statement.
std::vector<CommercialDocument> registerOf(const std::string& json) {
    return CommercialRegister::fromJson(Json::parse(json)).documents;
}

// The documents are built to catch near misses. "  DECK " finds the first by its contact and the
// second by its reference INV-DECK, giving {0, 1}. The fourth has "open" in its title but the
// status DRAFT, so the status filter OPEN must pass over it.
TEST(CommercialRegisterFilters, TypeStatusAndSearchInRegisterOrder) {
    const auto docs = registerOf(R"({"documents":[
        {"id":"1","documentType":"QUOTE_REQUEST","title":"Roof","status":"OPEN","contactName":"Deck Co","totalCents":999},
        {"id":"2","documentType":"INVOICE","reference":"INV-DECK","status":"SUBMITTED"},
        {"id":"3","documentType":"CUSTOMER_QUOTE","title":"Fence","status":"OPEN","contactName":"Ann"},
        {"id":"4","documentType":"OTHER","title":"open plan","status":"DRAFT"},
        {"id":"5","documentType":"INVOICE","title":"Nails","status":"OPEN"}]})");
    // Fields not named in a case's filters keep their defaults, which filter nothing. The
    // positions in visible count from zero.
    struct Case {
        const char* name;
        CommercialRegisterFilters filters;
        std::vector<std::size_t> visible;
    };
    const Case cases[] = {
        {"none", {}, {0, 1, 2, 3, 4}},
        {"type", {.type = CommercialDocumentType::invoice}, {1, 4}},
        {"status exactly", {.status = "OPEN"}, {0, 2, 4}},
        {"status in another case", {.status = "open"}, {}},
        {"search trimmed and case-blind over title, reference and contact", {.search = "  DECK "}, {0, 1}},
        {"search never matches a status", {.search = "submitted"}, {}},
        {"search never matches an amount", {.search = "999"}, {}},
        {"all three", {.type = CommercialDocumentType::quoteRequest, .status = "OPEN", .search = "deck"}, {0}},
        {"blank search", {.search = "   "}, {0, 1, 2, 3, 4}},
    };
    // Made from the same list that is filtered below, so its entries line up with the positions in
    // docs. Each case runs with and without it, and both ways must give the same answer.
    const auto index = CommercialSearchIndex::of(docs);
    for (const auto& c : cases) {
        EXPECT_EQ(commercialApplyFilters(docs, c.filters), c.visible) << c.name;
        EXPECT_EQ(commercialApplyFilters(docs, c.filters, &index), c.visible) << c.name << " (indexed)";
    }
}

// OPEN occurs twice and is listed once, and the documents with an empty or absent status add
// nothing. The result is sorted, so APPROVED leads although it is sixth in the register.
TEST(CommercialRegisterFilters, StatusListHasEachStatusOnceInCodeUnitOrder) {
    const auto docs = registerOf(R"({"documents":[
        {"id":"1","status":"OPEN"},{"id":"2","status":"CLOSED"},{"id":"3","status":"OPEN"},
        {"id":"4","status":""},{"id":"5","status":"Zebra"},{"id":"6","status":"APPROVED"},{"id":"7"}]})");
    EXPECT_EQ(commercialStatusOptions(docs), (std::vector<std::string>{"APPROVED", "CLOSED", "OPEN", "Zebra"}));
}

}  // namespace
}  // namespace quillory
