// Arbitrary bytes read as one supplier invoice reply, then through the review
// form's signature, field texts, headline, banner and confidence; and the same
// bytes split into typed texts through the update a save builds. The reader
// may reject a body only with the records' failure kinds; the form must not fail.
#include "app/screens/assessments/commercial/supplier_invoice_form.h"
#include "app/services/providers/commercial_document_replies.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

void review(const quillory::SupplierInvoiceDetail& invoice) {
    std::size_t length = 0;
    const auto signature = quillory::supplierInvoiceSignature(invoice);
    if (!(signature == quillory::supplierInvoiceSignature(invoice))) std::abort();
    for (const auto& cents : {invoice.subtotal, invoice.gstAmount, invoice.total}) {
        const std::string field = quillory::supplierInvoiceCentsToField(cents);
        length += field.size();
        // A filled field reads back as the cents it came from.
        if (cents && *cents > -(std::int64_t{1} << 50) && *cents < (std::int64_t{1} << 50)) {
            quillory::SupplierInvoiceFormValues values{.total = field};
            const auto request = quillory::supplierInvoiceSaveRequest("a", "i", values, true);
            if (!request.update || request.update->totalCents != cents) std::abort();
        }
    }
    length += quillory::supplierInvoiceStatusHeadline(invoice.extractionStatus).size();
    (void)quillory::supplierInvoiceBannerRole(invoice.extractionStatus);
    length += quillory::supplierInvoiceConfidenceText(invoice.extractionConfidence).value_or("").size();
    for (const auto& date : {invoice.issueDate, invoice.dueDate}) {
        if (date) length += quillory::supplierInvoiceDateText(*date).size();
        (void)quillory::supplierInvoicePickerStart(date, vondi::DateTime::utc(2026, 1, 1));
    }
    if (length == SIZE_MAX) std::abort();
}

void typed(const std::string& bytes) {
    std::vector<std::string> parts(5);
    std::size_t at = 0;
    for (char c : bytes) {
        if (c == '\n' && at + 1 < parts.size()) ++at;
        else parts[at] += c;
    }
    const quillory::SupplierInvoiceFormValues values{
        .invoiceNumber = parts[0], .notes = parts[1], .subtotal = parts[2], .tax = parts[3], .total = parts[4]};
    for (bool accept : {false, true}) {
        const auto request = quillory::supplierInvoiceSaveRequest("a", "i", values, accept);
        if (request.update.has_value() == request.refusal.has_value()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    std::optional<quillory::SupplierInvoiceDetail> invoice;
    fuzzing::guarded("SupplierInvoiceDetail", [&] {
        const vondi::Json json = reply.json();
        if (json.is_object()) invoice = quillory::SupplierInvoiceDetail::fromReply(json);
    });
    if (invoice) fuzzing::mustNotThrow("review form", [&] { review(*invoice); });
    fuzzing::mustNotThrow("typed texts", [&] { typed(reply.body); });
    return 0;
}
