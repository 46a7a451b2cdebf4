#include "vondi_common/models/customer_quote.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/clock.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {


constexpr const char* kQuote =
    R"({"id":"cq1","title":"Kitchen repaint","notes":"Valid 30 days","status":"ACCEPTED","kind":"ESTIMATE",)"
    R"("customerName":"Jo Smith","customerEmail":"jo@example.com","revision":3,"totalAmount":1650.5,)"
    R"("subtotal":150000,"gstAmount":15000,"total":165000,"currency":"NZD","taxRate":0.15,"contactId":"c-1",)"
    R"("convertedInvoice":{"id":"inv1","invoiceNumber":"INV-0042","status":"DRAFT","total":165000},)"
    R"("createdAt":"2025-03-01T08:00:00.000Z","sentAt":"2025-03-01T09:00:00.000Z",)"
    R"("respondedAt":"2025-03-03T10:15:00.500Z","declineReason":"Too dear","link":"https://share.example/q/cq1",)"
    R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"orderKey":null}],)"
    R"("files":[{"id":"f1","isChecked":null}],"images":[{"id":"i1","isChecked":null}]})";

TEST(CustomerQuote, RoundTripKeepsEveryKeyInOrder) {
    const CustomerQuote quote = CustomerQuote::fromJson(parse(kQuote));
    EXPECT_EQ(quote.toJson().dump(), kQuote);

    EXPECT_EQ(quote.status, CustomerQuoteStatus::accepted);
    EXPECT_EQ(quote.kind, QuoteKind::estimate);
    ASSERT_TRUE(quote.convertedInvoice);
    EXPECT_EQ(quote.convertedInvoice->invoiceNumber, "INV-0042");
    ASSERT_EQ(quote.lineItems.size(), 1u);
    EXPECT_EQ(quote.files[0]->id, "f1");
    EXPECT_EQ(quote.images[0]->id, "i1");
}

TEST(CustomerQuote, DefaultsWhenMembersAreMissing) {
    engine::ScopedVirtualClock clock;
    const CustomerQuote bare = CustomerQuote::fromJson(parse(R"({"lineItems":[],"files":null})"));
    EXPECT_EQ(bare.revision, 1);
    EXPECT_EQ(bare.createdAt.toUtc().toIso8601String(), "2026-01-01T00:00:00.000Z");
    // Amounts are always written, empty lists never.
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"","title":"","status":"DRAFT","kind":"QUOTE","customerName":"","revision":1,)"
              R"("subtotal":0,"gstAmount":0,"total":0,"createdAt":"2026-01-01T00:00:00.000Z"})");

    // "uid" before "id"; whole-number amounts truncated; whole reals stay reals.
    const CustomerQuote truncated = CustomerQuote::fromJson(
        parse(R"({"uid":"u1","id":"i1","revision":2.7,"subtotal":100.9,"gstAmount":-15.5,"total":85,)"
              R"("totalAmount":85,"createdAt":"2025-01-01T00:00:00Z"})"));
    EXPECT_EQ(truncated.toJson().dump(),
              R"({"id":"u1","title":"","status":"DRAFT","kind":"QUOTE","customerName":"","revision":2,)"
              R"("totalAmount":85.0,"subtotal":100,"gstAmount":-15,"total":85,)"
              R"("createdAt":"2025-01-01T00:00:00.000Z"})");
    EXPECT_EQ(CustomerQuote::fromJson(parse(R"({"uid":null,"id":"i1"})")).id, "i1");
}

TEST(CustomerQuote, EnumerationsReadCaseInsensitively) {
    const struct {
        std::optional<std::string> text;
        QuoteKind expected;
    } kinds[] = {
        {std::nullopt, QuoteKind::quote}, {"Quote", QuoteKind::quote},       {"INVOICE", QuoteKind::quote},
        {"estimate", QuoteKind::estimate}, {"ESTIMATE", QuoteKind::estimate}, {" ESTIMATE", QuoteKind::quote},
    };
    for (const auto& c : kinds) EXPECT_EQ(QuoteKind::fromString(c.text), c.expected) << c.text.value_or("<none>");

    const struct {
        std::optional<std::string> text;
        CustomerQuoteStatus expected;
    } statuses[] = {
        {std::nullopt, CustomerQuoteStatus::draft},        {"EXPIRED", CustomerQuoteStatus::draft},
        {"declined", CustomerQuoteStatus::declined},       {"Sent", CustomerQuoteStatus::sent},
        {"SUPERSEDED", CustomerQuoteStatus::superseded},   {"cancelled", CustomerQuoteStatus::cancelled},
        {"accepted", CustomerQuoteStatus::accepted},       {"", CustomerQuoteStatus::draft},
    };
    for (const auto& c : statuses) {
        EXPECT_EQ(CustomerQuoteStatus::fromString(c.text), c.expected) << c.text.value_or("<none>");
    }

    EXPECT_EQ(QuoteKind(QuoteKind::estimate).toString(), "QuoteKind.estimate");
    EXPECT_EQ(QuoteKind(QuoteKind::estimate).label(), "Estimate");
    EXPECT_EQ(QuoteKind(QuoteKind::quote).label(), "Quote");
    EXPECT_EQ(CustomerQuoteStatus(CustomerQuoteStatus::superseded).toString(), "CustomerQuoteStatus.superseded");
    EXPECT_EQ(CustomerQuoteStatus(CustomerQuoteStatus::cancelled).toJson(), Json("CANCELLED"));

    const CustomerQuote estimate = CustomerQuote::fromJson(parse(R"({"kind":"estimate","status":"declined"})"));
    EXPECT_EQ(estimate.toJson()["kind"], Json("ESTIMATE"));
    EXPECT_EQ(estimate.toJson()["status"], Json("DECLINED"));
}

TEST(CustomerQuote, ConvertedInvoiceIsReadOnlyFromAnObject) {
    for (const char* value : {R"("inv1")", "[]", "[{\"id\":\"inv1\"}]", "7", "null"}) {
        const std::string json = std::string(R"({"id":"q","convertedInvoice":)") + value + "}";
        EXPECT_EQ(CustomerQuote::fromJson(Json::parse(json)).convertedInvoice.has_value(), false) << value;
    }

    // The invoice prefers "id", unlike the quote records.
    const struct {
        const char* json;
        const char* id;
    } ids[] = {
        {R"({"uid":"u1"})", "u1"},
        {R"({"id":"i1","uid":"u1"})", "i1"},
        {R"({"id":null,"uid":"u1"})", "u1"},
        {R"({})", ""},
    };
    for (const auto& c : ids) EXPECT_EQ(CustomerQuoteInvoice::fromJson(parse(c.json)).id, c.id) << c.json;

    const CustomerQuote quote =
        CustomerQuote::fromJson(parse(R"({"id":"q","convertedInvoice":{"uid":"u1","total":99.9,"extra":true}})"));
    ASSERT_TRUE(quote.convertedInvoice);
    EXPECT_EQ(quote.convertedInvoice->total, 99);
    // Written with exactly its four members.
    EXPECT_EQ(quote.toJson()["convertedInvoice"].dump(), R"({"id":"u1","invoiceNumber":"","status":"","total":99})");

    // A present invoice object with a wrong member still fails the read.
    EXPECT_THROW(CustomerQuote::fromJson(parse(R"({"convertedInvoice":{"invoiceNumber":42}})")), TypeError);
}

TEST(CustomerQuote, MapFormHasNoKindAndRecordsAreNeverEqual) {
    const CustomerQuote quote = CustomerQuote::fromJson(parse(kQuote));
    const AnyMap map = quote.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{
                              "id", "title", "notes", "status", "customerName", "customerEmail", "revision",
                              "totalAmount", "subtotal", "gstAmount", "total", "currency", "taxRate", "contactId",
                              "convertedInvoice", "createdAt", "sentAt", "respondedAt", "declineReason", "link",
                              "lineItems", "files", "images"}));
    EXPECT_TRUE(quote["kind"].isNull());
    EXPECT_TRUE(quote.toJson().contains("kind"));
    EXPECT_EQ(quote["status"].asEnum<CustomerQuoteStatus>(), CustomerQuoteStatus::accepted);
    EXPECT_EQ(quote["revision"].asInt(), 3);
    EXPECT_EQ(quote["respondedAt"].asDateTime(), DateTime::utc(2025, 3, 3, 10, 15, 0, 500));
    EXPECT_EQ(quote["convertedInvoice"].asMap().find("invoiceNumber")->asString(), "INV-0042");
    EXPECT_EQ(quote["lineItems"].asList()[0].asRecord(), quote.lineItems[0]);

    const AnyMap sparse = CustomerQuote::fromJson(parse(R"({"id":"q"})")).toMap();
    EXPECT_EQ(sparse.size(), 23u);
    EXPECT_TRUE(sparse.find("convertedInvoice")->isNull());
    EXPECT_TRUE(sparse.find("sentAt")->isNull());

    const CustomerQuote again = CustomerQuote::fromJson(parse(kQuote));
    EXPECT_FALSE(quote == again);
    EXPECT_TRUE(quote == parse(R"({"id":"cq1"})"));
    EXPECT_TRUE(quote == BaseModel("cq1"));
    CustomerQuote refreshed = again;
    refreshed.updateFromJson(parse(R"({"id":"cq2","status":"SENT"})"));
    EXPECT_EQ(refreshed.id, "cq2");
    EXPECT_EQ(refreshed.status, CustomerQuoteStatus::accepted);
}

TEST(CustomerQuote, WrongTypesFailTheWholeRead) {
    const struct {
        const char* json;
        bool format;
    } cases[] = {
        {R"("cq1")", false},
        {R"({"uid":1})", false},
        {R"({"title":["x"]})", false},
        {R"({"kind":1})", false},
        {R"({"status":true})", false},
        {R"({"revision":"2"})", false},
        {R"({"subtotal":"100"})", false},
        {R"({"totalAmount":"1650"})", false},
        {R"({"taxRate":true})", false},
        {R"({"customerEmail":5})", false},
        {R"({"link":{}})", false},
        {R"({"sentAt":1})", false},
        {R"({"lineItems":{}})", false},
        {R"({"files":["f1"]})", false},
        {R"({"images":[null]})", false},
        {R"({"createdAt":"not a date"})", true},
        {R"({"respondedAt":"03/01/2025"})", true},
        {R"({"total":1e40})", true},
    };
    for (const auto& c : cases) {
        if (c.format) {
            EXPECT_THROW(CustomerQuote::fromJson(parse(c.json)), FormatException) << c.json;
        } else {
            EXPECT_THROW(CustomerQuote::fromJson(parse(c.json)), TypeError) << c.json;
        }
    }
    EXPECT_THROW(CustomerQuoteInvoice::fromJson(parse(R"({"total":"9"})")), TypeError);
}

}  // namespace
