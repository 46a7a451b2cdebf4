#pragma once

// An assessment's commercial register (quote requests, customer quotes and
// supplier invoices with the header figures) and one supplier invoice under
// review, with the write operations on supplier invoices. Amounts are
// integer cents.

#include "app/services/providers/commercial_document_replies.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quillory {

// Keyed by assessment id; disposed when unwatched; refetched with a new HTTP client.
extern const engine::FutureProviderFamily<CommercialRegister, std::string> assessmentCommercialRegisterProvider;
// Keyed by (assessment id, invoice id).
extern const engine::FutureProviderFamily<SupplierInvoiceDetail, std::pair<std::string, std::string>>
    assessmentSupplierInvoiceProvider;

struct SupplierInvoiceImport {
    std::string assessmentId;
    // The uploaded document's file.
    std::string fileId;
    std::string invoiceNumber{};
    std::string notes{};
    std::optional<std::string> supplierId{};
};
// The new invoice's id, or "".
engine::Future<std::string> importSupplierInvoice(engine::Ref ref, SupplierInvoiceImport invoice);

struct SupplierInvoiceUpdate {
    std::string assessmentId;
    std::string invoiceId;
    std::string invoiceNumber;
    // None is sent as null.
    std::optional<std::string> notes{};
    std::optional<std::string> supplierId{};
    std::optional<vondi::DateTime> issueDate{};
    std::optional<vondi::DateTime> dueDate{};
    std::optional<std::int64_t> subtotalCents{};
    std::optional<std::int64_t> gstCents{};
    std::optional<std::int64_t> totalCents{};
    std::optional<bool> acceptExtraction{};
};
engine::Future<void> updateSupplierInvoice(engine::Ref ref, SupplierInvoiceUpdate update);

struct SupplierInvoiceKey {
    std::string assessmentId;
    std::string invoiceId;
};
// Asks the server to read the document again.
engine::Future<void> recaptureSupplierInvoice(engine::Ref ref, SupplierInvoiceKey invoice);

}  // namespace quillory
