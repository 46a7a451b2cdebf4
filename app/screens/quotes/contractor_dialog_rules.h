#pragma once

// What the contractor dialogs decide without a display: which contacts a
// search shows, what an invitation batch sends, how its reply is counted and
// reported, and what an edit of a contractor sends.

#include "app/services/providers/quote_request_replies.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
struct Contact;
}

namespace quillory {

struct ContractorUpdate;

// The result of the add dialog.
struct AddContractorOutcome {
    int addedCount = 0;
    int failedCount = 0;
    std::optional<std::string> firstError{};
    int emailFailedCount = 0;
    std::optional<std::string> firstEmailError{};
    std::optional<std::string> firstEmailErrorCode{};

    bool operator==(const AddContractorOutcome&) const = default;
};

// The query trimmed and lower-cased (non-ASCII letters too).
std::string contactSearchKey(std::string_view query);
// Display name, e-mail, company and each tag joined with blanks, lower-cased.
std::string contactSearchText(const vondi::Contact& contact);
// key as contactSearchKey gives it: empty passes every contact.
bool contactMatches(const vondi::Contact& contact, std::string_view key);
// The indices of the contacts the typed query shows, in order.
std::vector<std::size_t> filteredContactIndices(const std::vector<vondi::Contact>& contacts, std::string_view query);

// "No contacts match "<query>"." with the query as typed; the invitation to
// add one by hand when nothing was typed.
std::string noContactsText(const std::string& query);
// Under a contact's name: the tags' display labels joined with " · ".
std::string contactTagsLine(const std::vector<std::string>& tags);

// Picked contacts, plus one for a manual name that is not blank.
int contractorSelectionCount(std::size_t pickedCount, std::string_view manualName);

// One entry per picked id in pick order (the id only), then the manual entry
// when its trimmed name is not empty (with the trimmed e-mail, if any).
std::vector<BatchAddContractorItem> contractorBatchEntries(const std::vector<std::string>& pickedIds,
                                                           std::string_view manualName,
                                                           std::string_view manualEmail);

// Added: no error and a contractor quote id; failed: the rest; e-mail failed:
// added with an e-mail error.
AddContractorOutcome classifyBatchResults(const std::vector<BatchAddContractorResult>& results);
// A batch that threw: nothing added, every chosen entry failed.
AddContractorOutcome failedBatchOutcome(int selectionCount, const std::string& errorText);


enum class OutcomeToastLevel { success, warning, error };
struct OutcomeToast {
    OutcomeToastLevel level;
    std::string text;
    bool operator==(const OutcomeToast&) const = default;
};
// The one toast that reports an outcome.
OutcomeToast addOutcomeToast(const AddContractorOutcome& outcome);
// "Invitation email not sent", with " — " and the e-mail error when there is one.
std::string invitationNotSentText(const std::optional<std::string>& firstEmailError);

// What a save of the edit dialog sends: the trimmed name and e-mail (none when
// empty), and clearEmail exactly when the box is emptied of a stored e-mail.
ContractorUpdate contractorUpdateFor(std::string assessmentId, std::string quoteRequestId,
                                     std::string contractorQuoteId, std::string_view name,
                                     std::string_view emailBox, std::string_view originalEmail);

}  // namespace quillory
