/*
 * Turns a supplier invoice record into what its review form shows, and the form's text back into
 * the update a save sends. On the way in, amounts become field text, the status becomes a banner
 * headline and role, and a signature lets the screen tell whether the record changed. On the way
 * out, the typed text is trimmed and parsed, and accepting without a total yields a refusal
 * instead of an update. The date helpers work on plain calendar fields and hold picks to one fixed
 * range. The functions share no state and touch no widgets.
 */
#include "app/screens/assessments/commercial/supplier_invoice_form.h"

#include "app/services/providers/commercial_document_replies.h"
#include "vondi_common/utils/money.h"
#include "vondi_common/utils/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillory {

namespace {

// Dates enter the signature as ISO text, and a missing date stays absent, so setting or clearing
// one counts as a change.
std::optional<std::string> dateKey(const std::optional<vondi::DateTime>& date) {
    if (!date) return std::nullopt;
    return date->toIso8601String();
}

// Blank text means no amount, not zero: "  " gives none, while other text gets whatever the money
// parser answers for it.
std::optional<std::int64_t> parsed(const std::string& text) {
    const std::string_view trimmed = vondi::trimAsciiWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    return vondi::Money::parseToCents(trimmed);
}

}  // namespace

// The order here must match the tuple's: several neighbours share a type, so swapped values would
// still compile.
SupplierInvoiceSignature supplierInvoiceSignature(const SupplierInvoiceDetail& invoice) {
    return {invoice.id,         invoice.invoiceNumber,     invoice.extractionStatus,
            invoice.subtotal,   invoice.gstAmount,         invoice.total,
            dateKey(invoice.issueDate), dateKey(invoice.dueDate), invoice.supplierId};
}

// The sign is written apart from the digits, so amounts under one unit keep it: -5 has magnitude 5
// and reads "-0.05".
std::string supplierInvoiceCentsToField(std::optional<std::int64_t> cents) {
    if (!cents) return "";
    const bool negative = *cents < 0;
    // The magnitude in unsigned arithmetic, so the most negative cents do not overflow.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(*cents) : static_cast<std::uint64_t>(*cents);
    return fmt::format("{}{}.{:02}", negative ? "-" : "", magnitude / 100, magnitude % 100);
}

std::string supplierInvoiceStatusHeadline(const std::string& status) {
    if (status == "QUEUED") return "Waiting to be read";
    if (status == "INDEXING") return "Reading the document";
    if (status == "EXTRACTING") return "Pulling the figures out";
    if (status == "NEEDS_REVIEW") return "Read — check the figures below";
    if (status == "READY") return "Accepted, ready for project review";
    if (status == "FAILED") return "The document could not be read";
    return "Entered by hand";
}

SupplierInvoiceBannerRole supplierInvoiceBannerRole(const std::string& status) {
    if (status == "FAILED") return SupplierInvoiceBannerRole::error;
    if (status == "READY") return SupplierInvoiceBannerRole::primary;
    return SupplierInvoiceBannerRole::tertiary;
}

// The confidence is taken as a fraction: 0.876 becomes 87.6 and reads as 88%. NaN and infinity
// give no text.
std::optional<std::string> supplierInvoiceConfidenceText(std::optional<double> confidence) {
    if (!confidence || !std::isfinite(*confidence)) return std::nullopt;
    // Held to a range a long long takes before rounding.
    const double percent = std::clamp(*confidence * 100.0, -1e15, 1e15);
    return fmt::format("Reading confidence {}%", std::llround(percent));
}

// Exactly one of update and refusal is set in the answer, so a caller that finds no refusal may
// use the update.
SupplierInvoiceSaveRequest supplierInvoiceSaveRequest(const std::string& assessmentId, const std::string& invoiceId,
                                                      const SupplierInvoiceFormValues& values, bool accept) {
    const std::optional<std::int64_t> total = parsed(values.total);
    // The refusal applies to accepting alone; plain corrections may be saved with the total left
    // blank.
    if (accept && !total) return {.update = std::nullopt, .refusal = kSupplierInvoiceNoTotalText};
    SupplierInvoiceUpdate update{.assessmentId = assessmentId,
                                 .invoiceId = invoiceId,
                                 .invoiceNumber = std::string(vondi::trimAsciiWhitespace(values.invoiceNumber)),
                                 .notes = std::string(vondi::trimAsciiWhitespace(values.notes)),
                                 .supplierId = values.supplierId,
                                 .issueDate = values.issueDate,
                                 .dueDate = values.dueDate,
                                 .subtotalCents = parsed(values.subtotal),
                                 .gstCents = parsed(values.tax),
                                 .totalCents = total,
                                 .acceptExtraction = accept ? std::optional<bool>(true) : std::nullopt};
    return {.update = std::move(update), .refusal = std::nullopt};
}

std::string supplierInvoiceDateText(const vondi::DateTime& date) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = date.month();
    // The month is clamped before it indexes the table, so the lookup stays within its twelve
    // names.
    return fmt::format("{} {} {}", date.day(), kMonths[std::clamp(month, 1, 12) - 1], date.year());
}

vondi::DateTime supplierInvoicePickedDate(int year, int month, int day) { return vondi::DateTime::utc(year, month, day); }

// 31 December 1999 opens at 1 January 2000, and 2 January 2100 opens at 1 January 2100, the one
// day of that year in range.
SupplierInvoiceCalendarDay supplierInvoicePickerStart(const std::optional<vondi::DateTime>& date,
                                                      const vondi::DateTime& today) {
    const vondi::DateTime& from = date ? *date : today;
    const std::int64_t year = from.year();
    if (year < 2000) return {2000, 1, 1};
    if (year > 2100 || (year == 2100 && (from.month() > 1 || from.day() > 1))) return {2100, 1, 1};
    return {static_cast<int>(year), from.month(), from.day()};
}

// Tuples compare year first, then month, then day, and both end days are allowed.
bool supplierInvoicePickAllowed(const SupplierInvoiceCalendarDay& day) {
    const auto key = std::tuple(day.year, day.month, day.day);
    return key >= std::tuple(2000, 1, 1) && key <= std::tuple(2100, 1, 1);
}

}  // namespace quillory
