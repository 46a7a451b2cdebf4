/*
 * Checks the functions behind the supplier invoice form in both directions: typed values into a
 * save request, and a stored record into field texts, banner texts and a picker's first day. Save
 * cases that expect success go through one helper, which hands back the update so that a test
 * compares just the fields it cares about. The date cases override the local time zone through a
 * static setter and must reset it, because the override outlives the test body.
 */
#include "app/screens/assessments/commercial/supplier_invoice_form.h"

#include "app/services/providers/commercial_document_replies.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

// A refusal fails the calling test without stopping it: value_or then supplies a blank update, so
// the caller's later comparisons never touch an empty optional.
SupplierInvoiceUpdate saved(SupplierInvoiceFormValues values, bool accept = false) {
    SupplierInvoiceSaveRequest request = supplierInvoiceSaveRequest("a1", "i1", values, accept);
    EXPECT_TRUE(request.update.has_value());
    return request.update.value_or(SupplierInvoiceUpdate{});
}

TEST(SupplierInvoiceForm, TypedAmountsParseOrAreLeftOut) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // Thousands commas and a dollar sign are dropped and missing decimals filled in: "1,250.5" is
    // 1250.50, so 125050 cents. Blank or unreadable text gives no value rather than zero, which
    // would read as a real amount.
    const Case cases[] = {{"1,250.5", 125050}, {"$12", 1200}, {"letters", std::nullopt}, {"1.2.3", std::nullopt},
                          {"", std::nullopt},  {"   ", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One text goes into the three amount fields at once, so each row covers them all. The
        // form's tax leaves as gstCents.
        const SupplierInvoiceUpdate update = saved({.subtotal = c.text, .tax = c.text, .total = c.text});
        EXPECT_EQ(update.subtotalCents, c.cents);
        EXPECT_EQ(update.gstCents, c.cents);
        EXPECT_EQ(update.totalCents, c.cents);
        EXPECT_FALSE(update.acceptExtraction.has_value());
    }
}

TEST(SupplierInvoiceForm, AcceptingNeedsATotalAndSendsTrimmedTextsAlways) {
    // "abc" counts as no total because it parses to no amount, so it is refused just like an empty
    // field.
    for (const char* total : {"", "abc"}) {
        const SupplierInvoiceSaveRequest refused = supplierInvoiceSaveRequest("a1", "i1", {.total = total}, true);
        EXPECT_FALSE(refused.update.has_value());
        EXPECT_EQ(refused.refusal, std::optional<std::string>("An invoice cannot be passed on for review without a total."));
    }
    const SupplierInvoiceUpdate accepted =
        saved({.invoiceNumber = "  INV-7 ", .notes = "", .total = "10", .supplierId = "s1"}, true);
    EXPECT_EQ(accepted.invoiceNumber, "INV-7");
    // Emptied notes arrive as a present empty string, whereas a blank amount arrives as no value
    // at all.
    EXPECT_EQ(accepted.notes, std::optional<std::string>(""));
    EXPECT_EQ(accepted.supplierId, std::optional<std::string>("s1"));
    EXPECT_EQ(accepted.totalCents, std::optional<std::int64_t>(1000));
    EXPECT_EQ(accepted.acceptExtraction, std::optional<bool>(true));
    EXPECT_EQ(accepted.assessmentId, "a1");
    EXPECT_EQ(accepted.invoiceId, "i1");
    EXPECT_EQ(saved({.notes = " paid \n"}).notes, std::optional<std::string>("paid"));
}

TEST(SupplierInvoiceForm, CentsReadAsFieldTextWithoutADouble) {
    struct Case {
        std::optional<std::int64_t> cents;
        const char* text;
    };
    // -5 checks that the sign survives when the whole part is 0. The 64-bit minimum has no
    // positive counterpart, so negating it first would overflow, and a double, exact only up to 53
    // bits, would lose the last digits of both extremes.
    const Case cases[] = {{125050, "1250.50"},
                          {5, "0.05"},
                          {-5, "-0.05"},
                          {0, "0.00"},
                          {std::nullopt, ""},
                          {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
                          {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"}};
    for (const auto& c : cases) EXPECT_EQ(supplierInvoiceCentsToField(c.cents), c.text);
}

TEST(SupplierInvoiceForm, BannerHeadlinesRolesAndConfidence) {
    struct Case {
        const char* status;
        const char* headline;
        SupplierInvoiceBannerRole role;
    };
    using R = SupplierInvoiceBannerRole;
    // The last two rows pin the fallback: a status outside the known ones, or an empty one, reads
    // as entered by hand.
    const Case cases[] = {{"QUEUED", "Waiting to be read", R::tertiary},
                          {"INDEXING", "Reading the document", R::tertiary},
                          {"EXTRACTING", "Pulling the figures out", R::tertiary},
                          {"NEEDS_REVIEW", "Read — check the figures below", R::tertiary},
                          {"READY", "Accepted, ready for project review", R::primary},
                          {"FAILED", "The document could not be read", R::error},
                          {"ARCHIVED", "Entered by hand", R::tertiary},
                          {"", "Entered by hand", R::tertiary}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(supplierInvoiceStatusHeadline(c.status), c.headline);
        EXPECT_EQ(supplierInvoiceBannerRole(c.status), c.role);
    }
    // 0.876 is 87.6 percent, which rounds up to 88.
    EXPECT_EQ(supplierInvoiceConfidenceText(0.876), std::optional<std::string>("Reading confidence 88%"));
    EXPECT_EQ(supplierInvoiceConfidenceText(std::nullopt), std::nullopt);
    EXPECT_EQ(supplierInvoiceConfidenceText(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // Converting a double this large to an integer type is undefined in C++, so the case asks just
    // for some text, not for a certain figure.
    EXPECT_TRUE(supplierInvoiceConfidenceText(1e300).has_value());
}

TEST(SupplierInvoiceForm, SignatureSeesFigureChangesButNotNotes) {
    SupplierInvoiceDetail base;
    base.id = "i1";
    base.invoiceNumber = "A|B";
    base.total = 100;
    base.supplierId = "s1";
    base.notes = "first";
    SupplierInvoiceDetail notesOnly = base;
    notesOnly.notes = "second";
    EXPECT_EQ(supplierInvoiceSignature(base), supplierInvoiceSignature(notesOnly));
    SupplierInvoiceDetail total = base;
    total.total = 200;
    EXPECT_NE(supplierInvoiceSignature(base), supplierInvoiceSignature(total));
    // A "|" in the number cannot make a different supplier look the same.
    SupplierInvoiceDetail left = base, right = base;
    // Joined by a bare "|", number first, both records would give "A|s2|": "A|s2" with no
    // supplier, and "A" with "s2|".
    left.invoiceNumber = "A|s2";
    left.supplierId = std::nullopt;
    right.invoiceNumber = "A";
    right.supplierId = "s2|";
    EXPECT_NE(supplierInvoiceSignature(left), supplierInvoiceSignature(right));
    SupplierInvoiceDetail absent = base, empty = base;
    absent.supplierId = std::nullopt;
    empty.supplierId = "";
    EXPECT_NE(supplierInvoiceSignature(absent), supplierInvoiceSignature(empty));
}

TEST(SupplierInvoiceForm, PickedDatesAreMidnightUtcOfTheDayWhateverTheZone) {
    // The zones lie on either side of UTC. Midnight of 7 March in Auckland is still 6 March in
    // UTC, and midnight UTC is still 6 March in Los Angeles, so a slip in either direction shows.
    for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        vondi::DateTime::setLocalTimeZoneForTesting(zone);
        const SupplierInvoiceUpdate update =
            saved({.issueDate = supplierInvoicePickedDate(2025, 3, 7)});
        ASSERT_TRUE(update.issueDate.has_value());
        EXPECT_EQ(update.issueDate->toIso8601String(), "2025-03-07T00:00:00.000Z");
        EXPECT_EQ(supplierInvoiceDateText(*update.issueDate), "7 Mar 2025");
    }
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
    // This instant is 22:15 UTC on 19 April, and 19 April in Los Angeles too. Midnight UTC, by
    // contrast, stands for a calendar day and keeps its date, although Los Angeles is then still
    // on the 19th.
    const vondi::DateTime arrived = vondi::DateTime::parse("2026-04-20T10:15:00+12:00");
    vondi::DateTime::setLocalTimeZoneForTesting("America/Los_Angeles");
    EXPECT_EQ(supplierInvoiceDateText(arrived), "19 Apr 2026");
    EXPECT_EQ(supplierInvoiceDateText(vondi::DateTime::parse("2026-04-20T00:00:00Z")), "20 Apr 2026");
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
    // A date that arrived with a time of day is sent back unchanged, not cut to midnight.
    EXPECT_EQ(saved({.dueDate = arrived}).dueDate->toIso8601String(), arrived.toIso8601String());
}

TEST(SupplierInvoiceForm, PickerStartsWithinTheAllowedYears) {
    const vondi::DateTime today = vondi::DateTime::utc(2026, 12, 30);
    using D = SupplierInvoiceCalendarDay;
    // Dates outside the range move to its nearest end. The last allowed day is 1 January 2100, so
    // 2150 lands there and not on a day in December.
    EXPECT_EQ(supplierInvoicePickerStart(vondi::DateTime::utc(1999, 6, 1), today), (D{2000, 1, 1}));
    EXPECT_EQ(supplierInvoicePickerStart(vondi::DateTime::utc(2150, 6, 1), today), (D{2100, 1, 1}));
    EXPECT_EQ(supplierInvoicePickerStart(vondi::DateTime::utc(2025, 3, 7), today), (D{2025, 3, 7}));
    EXPECT_EQ(supplierInvoicePickerStart(std::nullopt, today), (D{2026, 12, 30}));
    EXPECT_FALSE(supplierInvoicePickAllowed({1999, 12, 31}));
    EXPECT_TRUE(supplierInvoicePickAllowed({2000, 1, 1}));
    EXPECT_TRUE(supplierInvoicePickAllowed({2100, 1, 1}));
    EXPECT_FALSE(supplierInvoicePickAllowed({2100, 1, 2}));
}

}  // namespace
}  // namespace quillory
