#pragma once

// The company's contacts as finance and pricing fields offer them: the first
// page of the unfiltered list sorted by label, how a contact is labelled, and
// the type-ahead options built from a typed text.

#include "engine/state/providers.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Trimmed display name, else trimmed company name, else trimmed e-mail, else
// "Unnamed contact".
std::string financeContactLabel(const Contact& contact);

// The "items" of a contacts page reply (absent or null: none); a reply that is
// not an object, "items" that is not a list or an element that is not an
// object raise TypeError.
std::vector<Contact> readContactsPageReply(const Json& body);
// The "contact" object of a create reply; anything else raises TypeError.
Contact readCreatedContactReply(const Json& body);

// Sorted by label, lower-cased; equal labels keep their order.
void sortByFinanceContactLabel(std::vector<Contact>& contacts);

// Whether the contact's display, company and legal names and e-mail, joined
// by blanks and lower-cased, contain query (already trimmed and lower-cased).
bool financeContactMatches(const Contact& contact, std::string_view query);

// One suggestion of the field: an existing contact, or a name to create.
struct FinanceContactOption {
    std::optional<Contact> contact;
    std::string createName;  // trimmed, as typed; only without a contact

    bool creates() const { return !contact.has_value(); }
};

// The matching contacts in list order, then, with a create category, a text
// not blank and no contact whose display or company name equals it (trimmed,
// any case), the create option.
std::vector<FinanceContactOption> financeContactOptions(const std::vector<Contact>& contacts, std::string_view text,
                                                        bool offerCreate);

// The first 100 contacts (GET /go-api/marketing/contacts, offset 0, limit 100),
// sorted by label. The signed-in user's; reloads when the contact reads are
// invalidated.
extern const engine::FutureProvider<std::vector<Contact>> ovrinFinanceContactsProvider;

}  // namespace vondi
