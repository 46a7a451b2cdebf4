// The customer quote dialog's rules: the e-mail check, the counts, the
// prepared e-mail and the failure text.

#include "app/widgets/shared/components/customer_quote_rules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillory {
namespace {

TEST(CustomerQuoteRules, EmailPattern) {
    for (const auto& [text, valid] : std::vector<std::pair<std::string, bool>>{
             {"a@b.co", true},
             {"a@b.co.nz", false},
             {"a+b@x-y.io", true},
             {" a@b.io ", true},
             {"\xc3\xa9@b.io", false},
             {"a@b.c", false},
             {"a@b.c0", false},
             {"@b.io", false},
             {"a@@b.io", false},
             {"a b@c.io", false},
             {std::string("a@b.io\0x", 8), false},
             {"\xff@b.io", false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidCustomerEmail(text), valid);
    }
}

// An empty field is reported as required before its format is looked at, and nullopt means there
// is nothing to report. The checks trim first, so " Roof " passes and "  " does not.
TEST(CustomerQuoteRules, FieldMessages) {
    EXPECT_EQ(customerQuoteTitleError("  "), "Title is required");
    EXPECT_EQ(customerQuoteTitleError(" Roof "), std::nullopt);
    EXPECT_EQ(customerQuoteNameError(""), "Customer name is required");
    EXPECT_EQ(customerQuoteEmailError(" "), "Customer email is required");
    EXPECT_EQ(customerQuoteEmailError("jane@"), "Enter a valid email address");
    EXPECT_EQ(customerQuoteEmailError(" jane@example.com "), std::nullopt);
}

// Only a count of one takes the singular, and zero files has a wording of its own. The chip puts
// the chosen count before the total.
TEST(CustomerQuoteRules, Counts) {
    EXPECT_EQ(lineItemsSelectedText(1), "1 line item selected");
    EXPECT_EQ(lineItemsSelectedText(3), "3 line items selected");
    EXPECT_EQ(filesAttachedText(0), "No files attached");
    EXPECT_EQ(filesAttachedText(1), "1 file attached");
    EXPECT_EQ(filesAttachedText(2 + 1), "3 files attached");
    EXPECT_EQ(lineItemsChosenChip(2, 5), "2 / 5");
}

// The article follows the kind, "A quote" but "An estimate", so the body cannot be made by
// swapping the noun alone. The link stands on its own line.
TEST(CustomerQuoteRules, PreparedEmail) {
    EXPECT_EQ(customerQuoteEmailSubject(CustomerQuoteKindChoice::quote, "Roof"), "Quote ready for your approval: Roof");
    EXPECT_EQ(customerQuoteEmailSubject(CustomerQuoteKindChoice::estimate, "Roof"),
              "Estimate ready for your approval: Roof");
    EXPECT_EQ(customerQuoteEmailBody(CustomerQuoteKindChoice::quote, "Jane", "Roof", "https://h/q/1"),
              "Hi Jane,\n\nA quote has been prepared for your review: Roof.\n\nView it and approve or decline it:\n"
              "https://h/q/1\n\nThis link is valid for 30 days.");
    EXPECT_EQ(customerQuoteEmailBody(CustomerQuoteKindChoice::estimate, "Jane", "Roof", "L"),
              "Hi Jane,\n\nAn estimate has been prepared for your review: Roof.\n\nView it and approve or decline it:\n"
              "L\n\nThis link is valid for 30 days.");
}

// Only the first "Exception: " is removed, wherever it stands: "A: Exception: x" becomes "A: x",
// and a doubled prefix keeps its second copy. Text without it passes through unchanged.
TEST(CustomerQuoteRules, FailureText) {
    EXPECT_EQ(customerQuoteFailureText("Exception: boom"), "boom");
    EXPECT_EQ(customerQuoteFailureText("A: Exception: x"), "A: x");
    EXPECT_EQ(customerQuoteFailureText("Exception: Exception: y"), "Exception: y");
    EXPECT_EQ(customerQuoteFailureText("plain"), "plain");
}

}  // namespace
}  // namespace quillory
