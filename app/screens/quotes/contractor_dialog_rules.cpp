/*
 * Turns typed text, contacts and batch replies into the values and wording the contractor dialogs
 * use, without touching a widget or keeping state. Search goes through one lower-casing helper for
 * both the key and the contact text, so the two can be compared byte by byte. Selection counting
 * and batch building share the same trimming rule, which keeps the number on the button equal to
 * the entries sent. Replies are first reduced to an AddContractorOutcome, and the toast is chosen
 * from that alone.
 */
#include "app/screens/quotes/contractor_dialog_rules.h"

#include "app/services/providers/quote_requests_providers.h"
#include "vondi_common/crm/contact_list_records.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/error_text.h"

#include <glib.h>

namespace quillory {

namespace {

// GLib's Unicode lower case, so "Ÿ" finds "ÿ"; bytes that are no UTF-8 are replaced first.
std::string lowerCase(std::string_view text) {
    // The view need not end in a zero byte, so its length is passed. The repaired copy does end in
    // one, which is why the next call can take -1. Both results belong to this function and are
    // freed after the copy into out.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* lower = g_utf8_strdown(valid, -1);
    std::string out(lower);
    g_free(lower);
    g_free(valid);
    return out;
}

// An empty string counts as absent, so a reply that sends "" for an error is not taken for a
// failure.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::string contactSearchKey(std::string_view query) { return lowerCase(vondi::trimWhitespace(query)); }

std::string contactSearchText(const vondi::Contact& contact) {
    std::string text = contact.displayName;
    // The blank keeps a match from running across two fields: the name "Jo" and the company "Ann"
    // are not found by "joann".
    text += ' ';
    text += contact.email.value_or("");
    text += ' ';
    text += contact.companyName.value_or("");
    for (const std::string& tag : contact.tags) {
        text += ' ';
        text += tag;
    }
    return lowerCase(text);
}

bool contactMatches(const vondi::Contact& contact, std::string_view key) {
    return key.empty() || contactSearchText(contact).find(key) != std::string::npos;
}

std::vector<std::size_t> filteredContactIndices(const std::vector<vondi::Contact>& contacts, std::string_view query) {
    // Made once for the whole list; contactMatches expects a finished key and does not trim or
    // lower-case it.
    const std::string key = contactSearchKey(query);
    std::vector<std::size_t> out;
    out.reserve(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contactMatches(contacts[i], key)) out.push_back(i);
    }
    return out;
}

std::string noContactsText(const std::string& query) {
    if (query.empty()) return "No contacts yet \u2014 add one manually below.";
    return "No contacts match \"" + query + "\".";
}

std::string contactTagsLine(const std::vector<std::string>& tags) {
    std::string line;
    for (const std::string& tag : tags) {
        // The separator goes in front of each label after the first, so the line neither starts
        // nor ends with one.
        if (!line.empty()) line += " \u00b7 ";
        line += vondi::contactTagDisplayLabel(tag);
    }
    return line;
}

int contractorSelectionCount(std::size_t pickedCount, std::string_view manualName) {
    // Must use the same test for a blank name as contractorBatchEntries, or the button would
    // promise a different number than is sent.
    return static_cast<int>(pickedCount) + (vondi::trimWhitespace(manualName).empty() ? 0 : 1);
}

std::vector<BatchAddContractorItem> contractorBatchEntries(const std::vector<std::string>& pickedIds,
                                                           std::string_view manualName,
                                                           std::string_view manualEmail) {
    std::vector<BatchAddContractorItem> entries;
    entries.reserve(pickedIds.size() + 1);
    for (const std::string& id : pickedIds) entries.push_back({.contactUID = id});
    const std::string_view name = vondi::trimWhitespace(manualName);
    // The name decides whether there is a manual entry at all; an e-mail typed without one is not
    // sent. Both are views into the arguments, so the entry gets strings of its own.
    if (!name.empty()) {
        const std::string_view email = vondi::trimWhitespace(manualEmail);
        BatchAddContractorItem manual{.name = std::string(name)};
        if (!email.empty()) manual.email = std::string(email);
        entries.push_back(std::move(manual));
    }
    return entries;
}

// Each result is either added or failed, and an e-mail failure is counted on top of an addition.
// One error, one plain success and one success with an e-mail error give 2 added, 1 failed and 1
// e-mail failure.
AddContractorOutcome classifyBatchResults(const std::vector<BatchAddContractorResult>& results) {
    AddContractorOutcome outcome;
    for (const BatchAddContractorResult& result : results) {
        // Both conditions are needed: a result with neither an error nor a quote id counts as
        // failed, with no text to show.
        const bool added = !present(result.error) && present(result.contractorQuoteUID);
        if (!added) {
            // The counter is tested before it is raised, so only the first failure can set
            // firstError.
            if (outcome.failedCount++ == 0 && present(result.error)) outcome.firstError = result.error;
            continue;
        }
        ++outcome.addedCount;
        if (present(result.emailError)) {
            if (outcome.emailFailedCount++ == 0) {
                outcome.firstEmailError = result.emailError;
                // Taken from the same result as the message, so the code and text passed on
                // together describe one failure.
                if (present(result.emailErrorCode)) outcome.firstEmailErrorCode = result.emailErrorCode;
            }
        }
    }
    return outcome;
}

AddContractorOutcome failedBatchOutcome(int selectionCount, const std::string& errorText) {
    return {.addedCount = 0, .failedCount = selectionCount, .firstError = vondi::withoutExceptionPrefix(errorText)};
}

// The order of the tests matters. After full success and nothing added are ruled out, both counts
// are at least 1: 2 added and 1 failed give a warning that starts "Added 2; 1 failed". An outcome
// with both counts at 0, as from an empty reply, is reported as an error.
OutcomeToast addOutcomeToast(const AddContractorOutcome& outcome) {
    if (outcome.addedCount >= 1 && outcome.failedCount == 0) {
        return {OutcomeToastLevel::success, outcome.addedCount == 1
                                                ? std::string("Contractor added")
                                                : std::to_string(outcome.addedCount) + " contractors added"};
    }
    if (outcome.addedCount == 0) {
        return {OutcomeToastLevel::error, outcome.firstError.value_or("Failed to add contractor")};
    }
    std::string text = "Added " + std::to_string(outcome.addedCount) + "; " + std::to_string(outcome.failedCount) +
                       " failed";
    if (outcome.firstError) text += " \u2014 " + *outcome.firstError;
    return {OutcomeToastLevel::warning, std::move(text)};
}

std::string invitationNotSentText(const std::optional<std::string>& firstEmailError) {
    std::string text = "Invitation email not sent";
    if (firstEmailError) text += " \u2014 " + *firstEmailError;
    return text;
}

ContractorUpdate contractorUpdateFor(std::string assessmentId, std::string quoteRequestId,
                                     std::string contractorQuoteId, std::string_view name,
                                     std::string_view emailBox, std::string_view originalEmail) {
    const std::string_view email = vondi::trimWhitespace(emailBox);
    ContractorUpdate update{.assessmentId = std::move(assessmentId),
                            .quoteRequestId = std::move(quoteRequestId),
                            .contractorQuoteId = std::move(contractorQuoteId),
                            .name = std::string(vondi::trimWhitespace(name))};
    if (!email.empty()) update.email = std::string(email);
    // email is unset both when there was never one and when a stored one was deleted; this flag
    // tells the two apart. A blank box over a stored e-mail gives true, a blank box over a blank
    // original gives false, and any typed e-mail gives false.
    update.clearEmail = email.empty() && !vondi::trimWhitespace(originalEmail).empty();
    return update;
}

}  // namespace quillory
