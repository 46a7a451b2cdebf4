#pragma once

// The supplier picker's rules, apart from any widget: which contacts a query
// keeps, their order, the texts of a row and the texts shown instead of rows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
struct Contact;
}

namespace quillory {

// Lower case on whole UTF-8 characters; text that is not UTF-8 is lowered in ASCII only.
std::string supplierPickerLowered(std::string_view text);

// The query trimmed and lower-cased, as the contacts' texts are compared with it.
std::string supplierPickerNeedle(std::string_view query);

// The name, company name, legal name and e-mail joined by single spaces (a
// missing one as ""), lower-cased: what a needle is looked for in.
std::string supplierPickerHaystack(const vondi::Contact& contact);

// Whether the contact stays listed for the query as typed.
bool supplierPickerMatches(const vondi::Contact& contact, std::string_view query);

// Ranked contacts first by rank ascending, then the unranked; ties by name in
// lower case. A strict weak order for any contacts.
bool supplierPickerBefore(const vondi::Contact& a, const vondi::Contact& b);

// The contacts the query keeps, in the order above.
std::vector<vondi::Contact> _filtered(const std::vector<vondi::Contact>& contacts, std::string_view query);

// "Supplier", "Subcontractor", "Client"; "" without a category.
std::string supplierCategoryWord(const vondi::Contact& contact);

// "all categories" for an empty scope, else the scope joined with ", ".
std::string supplierPreferenceScopeText(const vondi::Contact& contact);

// The subtitle's present, non-empty parts: the category word, the company
// name when it is not the name, the e-mail, the preference of a ranked contact.
std::vector<std::string> supplierPickerSubtitleParts(const vondi::Contact& contact);
// Those parts joined with " · ".
std::string supplierPickerSubtitle(const vondi::Contact& contact);

// "Preferred supplier (rank <rank>) for <scope>"; none for an unranked contact.
std::optional<std::string> _preferenceTooltip(const vondi::Contact& contact);

// The "No supplier" row's subtitle, worded for an assignment or for a rate.
std::string supplierPickerNoneSubtitle(bool withAssignmentContext);

// The text in place of rows when none remains: the no-match text quoting the
// query as typed, or, for an empty query, the text for no contacts at all.
std::string supplierPickerEmptyText(std::string_view queryAsTyped);

}  // namespace quillory
