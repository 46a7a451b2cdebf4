#pragma once

// A quote or estimate sent to the customer, and the invoice made from it.

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class QuoteKind {
public:
    enum Value : std::uint8_t { estimate, quote };

    constexpr QuoteKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "ESTIMATE", "QUOTE"
    std::string_view wireText() const;
    std::string_view name() const;
    // The word shown to users: "Estimate", "Quote".
    std::string_view label() const;
    Json toJson() const { return std::string(wireText()); }
    // "QuoteKind.estimate"
    std::string toString() const;

    // Upper-cased "ESTIMATE" gives estimate; everything else, none included, quote.
    static QuoteKind fromString(const std::optional<std::string>& text);
    static const std::array<QuoteKind, 2>& values();

private:
    Value v_;
};

class CustomerQuoteStatus {
public:
    enum Value : std::uint8_t { draft, sent, accepted, declined, superseded, cancelled };

    constexpr CustomerQuoteStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "DRAFT", "SENT", …
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "CustomerQuoteStatus.accepted"
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give draft.
    static CustomerQuoteStatus fromString(const std::optional<std::string>& text);
    static const std::array<CustomerQuoteStatus, 6>& values();

private:
    Value v_;
};

// The draft invoice made from an accepted quote. A plain record; the quote
// writes it inline.
struct CustomerQuoteInvoice {
    std::string id;
    std::string invoiceNumber;
    // The service's own status text.
    std::string status;
    std::int64_t total = 0;

    CustomerQuoteInvoice() = default;
    explicit CustomerQuoteInvoice(std::string id) : id(std::move(id)) {}

    // "id" before "uid"; total truncated to a whole number.
    static CustomerQuoteInvoice fromJson(const Json& json);
    // "id", "invoiceNumber", "status", "total".
    AnyMap toMap() const;
};

class CustomerQuote : public SkeletonModel {
public:
    std::string title;
    std::optional<std::string> notes;
    CustomerQuoteStatus status = CustomerQuoteStatus::draft;
    QuoteKind kind = QuoteKind::quote;
    std::string customerName;
    std::optional<std::string> customerEmail;
    std::int64_t revision = 1;
    // What users see, in `currency`.
    std::optional<double> totalAmount;
    // The service's amounts, carried unchanged.
    std::int64_t subtotal = 0;
    std::int64_t gstAmount = 0;
    std::int64_t total = 0;
    std::optional<std::string> currency;
    std::optional<double> taxRate;
    std::optional<std::string> contactId;
    std::optional<CustomerQuoteInvoice> convertedInvoice;
    DateTime createdAt;
    std::optional<DateTime> sentAt;
    std::optional<DateTime> respondedAt;
    std::optional<std::string> declineReason;
    std::optional<std::string> link;
    std::vector<LineItemPtr> lineItems;
    std::vector<AssessmentFilePtr> files;
    std::vector<AssessmentImagePtr> images;

    CustomerQuote() = default;
    explicit CustomerQuote(std::string id) : SkeletonModel(std::move(id)) {}

    // "uid" before "id"; a "convertedInvoice" that is not an object gives
    // none; a missing "createdAt" is the time of reading.
    static CustomerQuote fromJson(const Json& json);
    // Empty lists are left out.
    Json toJson() const override;
    // Every key but "kind".
    AnyMap toMap() const override;
};

}  // namespace vondi
