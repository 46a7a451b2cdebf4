#pragma once

// The review form of one supplier invoice without widgets: when the record
// under the form changed, how figures read as field text, the reading
// banner, and the update a save sends.

#include "app/services/providers/commercial_documents_providers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace quillory {

struct SupplierInvoiceDetail;

// The values that, when the server changes them, refill the form. Notes are
// not among them: a notes-only change does not reach a filled form.
using SupplierInvoiceSignature =
    std::tuple<std::string, std::string, std::string, std::optional<std::int64_t>, std::optional<std::int64_t>,
               std::optional<std::int64_t>, std::optional<std::string>, std::optional<std::string>,
               std::optional<std::string>>;
SupplierInvoiceSignature supplierInvoiceSignature(const SupplierInvoiceDetail& invoice);

// "" when absent, else cents as units with two decimals and no symbol: 125050 → "1250.50".
std::string supplierInvoiceCentsToField(std::optional<std::int64_t> cents);

// The banner's headline for an extraction status; "Entered by hand" for any other.
std::string supplierInvoiceStatusHeadline(const std::string& status);

enum class SupplierInvoiceBannerRole { error, primary, tertiary };
SupplierInvoiceBannerRole supplierInvoiceBannerRole(const std::string& status);

// "Reading confidence 88%", or none without a usable confidence.
std::optional<std::string> supplierInvoiceConfidenceText(std::optional<double> confidence);

// What the form holds when a save starts.
struct SupplierInvoiceFormValues {
    std::string invoiceNumber;
    std::string notes;
    std::string subtotal;
    std::string tax;
    std::string total;
    std::optional<std::string> supplierId;
    std::optional<vondi::DateTime> issueDate;
    std::optional<vondi::DateTime> dueDate;
};

inline constexpr const char* kSupplierInvoiceNoTotalText =
    "An invoice cannot be passed on for review without a total.";

// The update a save sends, or the refusal's text when accepting has no total.
struct SupplierInvoiceSaveRequest {
    std::optional<SupplierInvoiceUpdate> update;
    std::optional<std::string> refusal;
};
SupplierInvoiceSaveRequest supplierInvoiceSaveRequest(const std::string& assessmentId, const std::string& invoiceId,
                                                      const SupplierInvoiceFormValues& values, bool accept);

// "d MMM yyyy" from the value's own calendar fields (UTC for a text that carried a zone), never local time.
std::string supplierInvoiceDateText(const vondi::DateTime& date);

// A picked calendar day as midnight UTC, so it reads back as the same day wherever the user is.
vondi::DateTime supplierInvoicePickedDate(int year, int month, int day);

struct SupplierInvoiceCalendarDay {
    int year;
    int month;  // 1-12
    int day;
    bool operator==(const SupplierInvoiceCalendarDay&) const = default;
};
// Where the picker opens: the date's own day, else today, held within 1 January 2000 to 1 January 2100.
SupplierInvoiceCalendarDay supplierInvoicePickerStart(const std::optional<vondi::DateTime>& date,
                                                      const vondi::DateTime& today);
bool supplierInvoicePickAllowed(const SupplierInvoiceCalendarDay& day);

}  // namespace quillory
