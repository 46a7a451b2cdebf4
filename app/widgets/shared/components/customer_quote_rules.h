#pragma once

// The customer quote dialog's rules, apart from any widget: the field checks,
// the counts it shows, the e-mail it prepares and the failure text it shows.

#include <cstddef>
#include <optional>
#include <string>

namespace quillory {

enum class CustomerQuoteKindChoice { estimate, quote };

// Trimmed of ASCII white space at both ends.
std::string trimmedQuoteText(const std::string& text);

// The address, trimmed, as one local part, "@", one domain label, "." and a
// top-level part of letters only.
bool isValidCustomerEmail(const std::string& text);

// The message a field shows on submit, or none when it is fine.
std::optional<std::string> customerQuoteTitleError(const std::string& title);
std::optional<std::string> customerQuoteNameError(const std::string& name);
std::optional<std::string> customerQuoteEmailError(const std::string& email);

// "1 line item selected", "3 line items selected".
std::string lineItemsSelectedText(std::size_t count);
// "No files attached", "1 file attached", "3 files attached" (files and images together).
std::string filesAttachedText(std::size_t count);
// "<chosen> / <total>".
std::string lineItemsChosenChip(std::size_t chosen, std::size_t total);

// "Quote" or "Estimate".
std::string quoteKindWord(CustomerQuoteKindChoice kind);
std::string customerQuoteEmailSubject(CustomerQuoteKindChoice kind, const std::string& title);
std::string customerQuoteEmailBody(CustomerQuoteKindChoice kind, const std::string& name, const std::string& title,
                                   const std::string& link);

// A failure's message as the dialog shows it: its first "Exception: " taken out.
std::string customerQuoteFailureText(const std::string& message);

}  // namespace quillory
