/*
 * Pins the exact wording behind the customer quote actions by feeding plain values to the model
 * functions and comparing whole results. The strings follow an action's course: a question before
 * it starts, a prefilled reminder mail for a resend, then a toast for the outcome or the error. No
 * page, backend or shared state takes part, so the tests can run in any order. A change of wording
 * has to be made here as well as in the model.
 */
#include "app/screens/quotes/customer_quote_actions_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillory::customer_quote_actions_model_cases {
namespace {

TEST(CustomerQuoteActionsModel, TheReminderHasTheEightLinesAndOneRecipient) {
    const auto prefill = reminderPrefill("Ann", "Deck repair", "ann@home.test", "L");
    EXPECT_EQ(prefill.to, std::vector<std::string>{"ann@home.test"});
    EXPECT_TRUE(prefill.cc.empty());
    EXPECT_TRUE(prefill.bcc.empty());
    EXPECT_EQ(prefill.subject, "Reminder: quote awaiting your approval: Deck repair");
    // The link "L" stands alone on its line exactly as passed in, and the text ends without a
    // newline.
    EXPECT_EQ(prefill.body,
              "Hi Ann,\n\nThis is a reminder to review your quote for Deck repair.\n\n"
              "View the quote and approve or decline it:\nL\n\nThis link is valid for 30 days.");
}

TEST(CustomerQuoteActionsModel, RecipientIsTheTrimmedAddressOrNothing) {
    // Absent, empty and blank addresses all become "", so a caller has one value to test for.
    // Trimming covers tabs and newlines as well as spaces.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, ""}, {"", ""}, {" \t ", ""}, {"  ann@home.test\n", "ann@home.test"}, {"a@b.test", "a@b.test"}};
    for (const auto& [given, expected] : cases) EXPECT_EQ(reminderRecipient(given), expected);
    EXPECT_EQ(missingEmailWarning("Mia Cole"), "Mia Cole does not have an email address.");
}

TEST(CustomerQuoteActionsModel, QuestionsCarryTheTitleOrAddressInQuotes) {
    const auto convert = convertQuestion("Deck");
    EXPECT_EQ(convert.title, "Create invoice?");
    EXPECT_EQ(convert.message, "Create a draft customer invoice from the accepted quote \"Deck\"?");
    EXPECT_EQ(convert.cancelLabel, "Cancel");
    EXPECT_EQ(convert.confirmLabel, "Create invoice");
    EXPECT_FALSE(convert.destructive);
    const auto resend = resendQuestion("a@b.test");
    EXPECT_EQ(resend.title, "Prepare reminder email?");
    EXPECT_EQ(resend.message,
              "This opens an email to \"a@b.test\" with the quote link and extends how long that link stays valid. "
              "The link itself does not change, so any copy the customer already has keeps working.");
    EXPECT_EQ(resend.confirmLabel, "Continue");
    const auto revise = reviseQuestion();
    EXPECT_EQ(revise.message,
              "A new revision will be created from the current quote scope and sent to the customer. The current "
              "quote will be marked SUPERSEDED.");
    EXPECT_EQ(revise.confirmLabel, "Send modification");
    const auto cancel = cancelQuestion("Deck");
    EXPECT_EQ(cancel.title, "Cancel quote?");
    EXPECT_EQ(cancel.message,
              "Cancelling \"Deck\" disables the customer link and moves the quote to CANCELLED. This cannot be undone.");
    EXPECT_EQ(cancel.cancelLabel, "Keep");
    EXPECT_EQ(cancel.confirmLabel, "Cancel Quote");
    // Cancelling is marked destructive, while the conversion question above is not.
    EXPECT_TRUE(cancel.destructive);
}

TEST(CustomerQuoteActionsModel, OutcomesAndErrorsReadAsShown) {
    using R = vondi::MailboxComposeResult;
    // No result means the composer ended without one; the toast still says the link was extended,
    // because that happened earlier. Sent and scheduled add no toast here.
    EXPECT_EQ(reminderOutcomeToast(std::nullopt), std::optional<std::string>("Quote link extended; email not sent"));
    EXPECT_EQ(reminderOutcomeToast(R::draftSaved), std::optional<std::string>("Quote email draft saved"));
    EXPECT_EQ(reminderOutcomeToast(R::sent), std::nullopt);
    EXPECT_EQ(reminderOutcomeToast(R::scheduled), std::nullopt);
    EXPECT_EQ(invoiceCreatedToast("INV-0042"), "Draft invoice INV-0042 created");
    EXPECT_EQ(modificationEmailWarning("SMTP down"), "Modification created, but the email was not sent \u2014 SMTP down");
    // Only the first prefix goes, wherever it stands.
    const auto error = std::make_exception_ptr(std::runtime_error("Failed: Exception: Exception: store busy"));
    // One "Exception: " of 11 characters is cut at offset 8, after "Failed: "; the second one
    // stays.
    EXPECT_EQ(customerQuoteActionError(error), "Failed: Exception: store busy");
    EXPECT_EQ(customerQuoteActionError(std::make_exception_ptr(std::runtime_error("Exception: gone"))), "gone");
}

}  // namespace
}  // namespace quillory::customer_quote_actions_model_cases
