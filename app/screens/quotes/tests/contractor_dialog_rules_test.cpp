/*
 * Checks the rules behind the add and edit contractor dialogs as direct function calls, with no
 * window and no HTTP backend. The add path is covered step by step: contacts are filtered by the
 * search text, the selection is counted and turned into batch entries, the batch results are
 * classified, and the outcome picks a toast. The edit path is one function that decides what a
 * save sends. The larger tests are tables of independent rows, and the failure message names the
 * row.
 */
#include "app/screens/quotes/contractor_dialog_rules.h"

#include "app/services/providers/quote_requests_providers.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/error_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::contractor_dialog_rules_cases {
namespace {

// E-mail and company default to absent rather than empty, so an id and a name alone make a
// contact.
vondi::Contact contact(const std::string& id, const std::string& name, std::optional<std::string> email = {},
                       std::optional<std::string> company = {}, std::vector<std::string> tags = {}) {
    vondi::Contact c(id, name);
    c.email = std::move(email);
    c.companyName = std::move(company);
    c.tags = std::move(tags);
    return c;
}

TEST(ContactFilter, MatchesNameEmailCompanyAndTagsWithoutCase) {
    const std::vector<vondi::Contact> contacts = {
        contact("c1", "Ann Roofing", "ann@roof.example", "Harbour Holdings", {"hvac", "preferred"}),
        contact("c2", "Bob Builds", std::nullopt, std::nullopt, {}),
        contact("c3", "Élodie Müller", "e@m.example", "Kauri Mutual", {"  plumbing "}),
    };
    // `shown` holds positions in `contacts`, not ids. Whole vectors are compared, so the order of
    // the matches counts too.
    struct Case {
        std::string query;
        std::vector<std::size_t> shown;
    };
    // "roofing ann@" finds the first contact because its name ends in "Roofing" and its e-mail
    // starts with "ann@". Neither field holds the query alone; it matches only where the two are
    // joined by a space.
    const std::vector<Case> cases = {
        {"", {0, 1, 2}},
        {"   ", {0, 1, 2}},            // only spaces: everything
        {"  ROOF ", {0}},              // trimmed, any case
        {"harbour", {0}},              // company
        {"HVAC", {0}},                 // a tag word
        {"plumbing", {2}},
        {"ÉLODIE", {2}},               // non-ASCII letters lower-cased
        {"müller", {2}},
        {"ann@roof", {0}},             // e-mail
        {"roofing ann@", {0}},         // the joined text, across fields
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        // The quotes make blank queries such as "" and "   " distinguishable in a failure message.
        EXPECT_EQ(filteredContactIndices(contacts, c.query), c.shown) << '"' << c.query << '"';
    }
}

TEST(ContactFilter, EmptyListTextsQuoteTheQueryAsTyped) {
    EXPECT_EQ(noContactsText(""), "No contacts yet \u2014 add one manually below.");
    EXPECT_EQ(noContactsText("zed"), "No contacts match \"zed\".");
    // Three spaces count as a query here, although the filter trims them and shows everything.
    // This text therefore fits a blank query over a list with no contacts at all.
    EXPECT_EQ(noContactsText("   "), "No contacts match \"   \".");
    // Each tag is trimmed and turned into a label: "hvac" becomes all capitals, while "roof
    // repairs" gets a capital on each word.
    EXPECT_EQ(contactTagsLine({"  hvac ", "roof repairs"}), "HVAC \u00b7 Roof Repairs");
    EXPECT_EQ(contactTagsLine({}), "");
}

TEST(ContractorBatch, CountAndEntries) {
    // The count is the picked contacts plus one when the trimmed manual name is not empty, so 2
    // picks and " Dan " give 3.
    EXPECT_EQ(contractorSelectionCount(0, ""), 0);
    EXPECT_EQ(contractorSelectionCount(0, "   "), 0);
    EXPECT_EQ(contractorSelectionCount(2, " Dan "), 3);

    // Picked ids keep the order given, c2 before c1, and the manual entry comes last with its name
    // and e-mail trimmed.
    auto entries = contractorBatchEntries({"c2", "c1"}, "  Dan Fixit ", " dan@fix.example ");
    ASSERT_EQ(entries.size(), 3u);
    // Comparing the dumped text pins the key order and also proves that unused keys are left out,
    // not sent as null.
    EXPECT_EQ(entries[0].toJson().dump(), R"({"contactUID":"c2"})");
    EXPECT_EQ(entries[1].toJson().dump(), R"({"contactUID":"c1"})");
    EXPECT_EQ(entries[2].toJson().dump(), R"({"name":"Dan Fixit","email":"dan@fix.example"})");
    // An e-mail alone is no entry; a name without e-mail sends no "email".
    EXPECT_TRUE(contractorBatchEntries({}, "  ", "x@y.example").empty());
    entries = contractorBatchEntries({}, "Dan", "   ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].toJson().dump(), R"({"name":"Dan"})");
}

// A quote id alone describes a success; the error and e-mail fields are given only by the rows
// that need them.
BatchAddContractorResult result(std::optional<std::string> quoteId, std::optional<std::string> error = {},
                                std::optional<std::string> emailError = {},
                                std::optional<std::string> emailCode = {}) {
    return {.contactUID = std::nullopt, .contractorQuoteUID = std::move(quoteId), .error = std::move(error),
            .emailError = std::move(emailError), .emailErrorCode = std::move(emailCode)};
}

TEST(ContractorBatch, ClassifiesResultsAndPicksTheReportingToast) {
    using L = OutcomeToastLevel;
    struct Case {
        const char* what;
        std::vector<BatchAddContractorResult> results;
        AddContractorOutcome outcome;
        OutcomeToast toast;
    };
    // An entry counts as added only with a non-empty quote id and no error. For "Duplicate"
    // followed by "Other" the outcome keeps the first text and counts 2 failures. E-mail failures
    // are counted beside the added entries, so two added with two failed e-mails still give a
    // success toast.
    const std::vector<Case> cases = {
        {"one added", {result("q1")}, {.addedCount = 1}, {L::success, "Contractor added"}},
        {"three added", {result("q1"), result("q2"), result("q3")}, {.addedCount = 3}, {L::success, "3 contractors added"}},
        {"none, with error",
         {result(std::nullopt, "Duplicate"), result(std::nullopt, "Other")},
         {.failedCount = 2, .firstError = "Duplicate"},
         {L::error, "Duplicate"}},
        {"none, without error", {result(std::nullopt)}, {.failedCount = 1}, {L::error, "Failed to add contractor"}},
        // An error wins over a quote id; an empty id is no id.
        {"error with id", {result("q1", "Blocked"), result("")}, {.failedCount = 2, .firstError = "Blocked"},
         {L::error, "Blocked"}},
        {"one of two failed, no text", {result("q1"), result(std::nullopt)}, {.addedCount = 1, .failedCount = 1},
         {L::warning, "Added 1; 1 failed"}},
        {"mixed with text", {result(std::nullopt, "Duplicate"), result("q2")},
         {.addedCount = 1, .failedCount = 1, .firstError = "Duplicate"},
         {L::warning, "Added 1; 1 failed \u2014 Duplicate"}},
        {"e-mails failed",
         {result("q1", std::nullopt, "No mailbox", "no_send_from_address"), result("q2", std::nullopt, "SMTP down")},
         {.addedCount = 2, .emailFailedCount = 2, .firstEmailError = "No mailbox",
          .firstEmailErrorCode = "no_send_from_address"},
         {L::success, "2 contractors added"}},
        // A failed entry's e-mail error does not count.
        {"failed entry e-mail", {result(std::nullopt, "x", "SMTP down")}, {.failedCount = 1, .firstError = "x"},
         {L::error, "x"}},
    };
    for (const Case& c : cases) {
        const AddContractorOutcome outcome = classifyBatchResults(c.results);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        // The toast is derived from the computed outcome, not the expected one, so each row runs
        // both functions in sequence.
        EXPECT_EQ(addOutcomeToast(outcome), c.toast) << c.what;
    }
}

TEST(ContractorBatch, AThrownBatchFailsEveryEntryWithTheTextShown) {
    // No entry has a result of its own here, so the entry count is passed in and all 3 are failed.
    // With nothing added the toast is an error, and it shows the text without its prefix.
    const AddContractorOutcome outcome = failedBatchOutcome(3, "Exception: boom");
    EXPECT_EQ(outcome, (AddContractorOutcome{.failedCount = 3, .firstError = "boom"}));
    EXPECT_EQ(addOutcomeToast(outcome), (OutcomeToast{OutcomeToastLevel::error, "boom"}));
    // Only the first one goes.
    EXPECT_EQ(vondi::withoutExceptionPrefix("Error: Exception: a Exception: b"), "Error: a Exception: b");
    // Without a reason the sentence stands alone, with no trailing dash.
    EXPECT_EQ(invitationNotSentText(std::nullopt), "Invitation email not sent");
    EXPECT_EQ(invitationNotSentText("SMTP down"), "Invitation email not sent \u2014 SMTP down");
}

TEST(ContractorEdit, WhatASaveSends) {
    struct Case {
        const char* what;
        std::string name, box, original;
        std::optional<std::string> email;
        bool clearEmail;
    };
    // The clear flag needs a trimmed box that is empty and a trimmed original that is not. An
    // original of "   " counts as no e-mail, so there is nothing to clear and neither field is
    // set.
    const std::vector<Case> cases = {
        {"emptied a stored e-mail", " Ann ", "  ", "ann@x.example", std::nullopt, true},
        {"no e-mail before or after", "Ann", "", "", std::nullopt, false},
        {"original of spaces", "Ann", "", "   ", std::nullopt, false},
        {"changed e-mail", "Ann", " new@x.example ", "ann@x.example", "new@x.example", false},
        {"added e-mail", "Ann", "new@x.example", "", "new@x.example", false},
    };
    for (const Case& c : cases) {
        const ContractorUpdate update = contractorUpdateFor("a1", "qr1", "cq1", c.name, c.box, c.original);
        EXPECT_EQ(update.name, "Ann") << c.what;
        EXPECT_EQ(update.email, c.email) << c.what;
        EXPECT_EQ(update.clearEmail, c.clearEmail) << c.what;
        EXPECT_EQ(update.contractorQuoteId, "cq1");
    }
}

}  // namespace
}  // namespace quillory::contractor_dialog_rules_cases
