#include "app/widgets/shared/components/customer_quote_rules.h"

#include "vondi_common/utils/error_text.h"

#include <glib.h>

#include <stdexcept>

namespace quillory {

namespace {

// \w spelt as the ASCII class: GLib's \w would take letters outside ASCII.
constexpr const char* kEmailPattern = "^[A-Za-z0-9_\\.\\+\\-]+@[A-Za-z0-9_\\-]+\\.[a-zA-Z]{2,}$";

GRegex* emailRegex() {
    static GRegex* const regex = [] {
        GError* error = nullptr;
        GRegex* compiled = g_regex_new(kEmailPattern, G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &error);
        if (!compiled) {
            const std::string message = error ? error->message : "unknown";
            g_clear_error(&error);
            throw std::logic_error("bad e-mail pattern: " + message);
        }
        return compiled;
    }();
    return regex;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string trimmedQuoteText(const std::string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && isAsciiSpace(text[from])) ++from;
    while (to > from && isAsciiSpace(text[to - 1])) --to;
    return text.substr(from, to - from);
}

bool isValidCustomerEmail(const std::string& text) {
    const std::string trimmed = trimmedQuoteText(text);
    // A NUL would end the match early; GRegex also wants valid UTF-8.
    if (trimmed.find('\0') != std::string::npos) return false;
    if (!g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) return false;
    return g_regex_match(emailRegex(), trimmed.c_str(), GRegexMatchFlags(0), nullptr);
}

std::optional<std::string> customerQuoteTitleError(const std::string& title) {
    if (trimmedQuoteText(title).empty()) return "Title is required";
    return std::nullopt;
}

std::optional<std::string> customerQuoteNameError(const std::string& name) {
    if (trimmedQuoteText(name).empty()) return "Customer name is required";
    return std::nullopt;
}

std::optional<std::string> customerQuoteEmailError(const std::string& email) {
    if (trimmedQuoteText(email).empty()) return "Customer email is required";
    if (!isValidCustomerEmail(email)) return "Enter a valid email address";
    return std::nullopt;
}

std::string lineItemsSelectedText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " line item selected" : " line items selected");
}

std::string filesAttachedText(std::size_t count) {
    if (count == 0) return "No files attached";
    return std::to_string(count) + (count == 1 ? " file attached" : " files attached");
}

std::string lineItemsChosenChip(std::size_t chosen, std::size_t total) {
    return std::to_string(chosen) + " / " + std::to_string(total);
}

std::string quoteKindWord(CustomerQuoteKindChoice kind) {
    return kind == CustomerQuoteKindChoice::estimate ? "Estimate" : "Quote";
}

std::string customerQuoteEmailSubject(CustomerQuoteKindChoice kind, const std::string& title) {
    return quoteKindWord(kind) + " ready for your approval: " + title;
}

std::string customerQuoteEmailBody(CustomerQuoteKindChoice kind, const std::string& name, const std::string& title,
                                   const std::string& link) {
    const bool estimate = kind == CustomerQuoteKindChoice::estimate;
    return "Hi " + name + ",\n\nA" + (estimate ? "n" : "") + " " + (estimate ? "estimate" : "quote") +
           " has been prepared for your review: " + title + ".\n\nView it and approve or decline it:\n" + link +
           "\n\nThis link is valid for 30 days.";
}

std::string customerQuoteFailureText(const std::string& message) { return vondi::withoutExceptionPrefix(message); }

}  // namespace quillory
