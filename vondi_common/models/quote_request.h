#pragma once

// A request to contractors to price part of an assessment's scope, and the
// short form that lists and the assessment carry.

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/contractor_quote.h"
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

class QuoteRequestStatus {
public:
    enum Value : std::uint8_t { open, closed };

    constexpr QuoteRequestStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "OPEN", "CLOSED"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "QuoteRequestStatus.closed"
    std::string toString() const;

    // Upper-cased "CLOSED" gives closed; everything else, none included, open.
    static QuoteRequestStatus fromString(const std::optional<std::string>& text);
    static const std::array<QuoteRequestStatus, 2>& values();

private:
    Value v_;
};

// A plain record, held by value.
struct QuoteRequestSummary {
    std::string id;
    std::string title;
    QuoteRequestStatus status = QuoteRequestStatus::open;
    DateTime createdAt;
    std::int64_t contractorCount = 0;
    std::int64_t submittedCount = 0;
    std::optional<std::string> appliedContractorQuoteUID;

    QuoteRequestSummary() = default;
    explicit QuoteRequestSummary(std::string id) : id(std::move(id)) {}

    // "uid" before "id"; counts truncated to whole numbers; a missing
    // "createdAt" is the time of reading.
    static QuoteRequestSummary fromJson(const Json& json);
    Json toJson() const;
};

class QuoteRequest : public SkeletonModel {
public:
    std::string title;
    std::optional<std::string> notes;
    QuoteRequestStatus status = QuoteRequestStatus::open;
    DateTime createdAt;
    DateTime updatedAt;
    std::vector<AssessmentFilePtr> files;
    std::vector<AssessmentImagePtr> images;
    // The scope to be priced.
    std::vector<LineItemPtr> lineItems;
    std::vector<ContractorQuote> contractorQuotes;
    // A calendar date (local midnight).
    std::optional<DateTime> ableToStartDate;
    // Whole days.
    std::optional<std::int64_t> workPeriod;

    QuoteRequest() = default;
    QuoteRequest(std::string id, std::string title, std::optional<std::string> notes, QuoteRequestStatus status,
                 DateTime createdAt, DateTime updatedAt)
        : SkeletonModel(std::move(id)),
          title(std::move(title)),
          notes(std::move(notes)),
          status(status),
          createdAt(createdAt),
          updatedAt(updatedAt) {}

    // "uid" before "id", "scopeLineItems" before "lineItems"; missing times
    // are the time of reading; an unreadable "ableToStartDate" gives none.
    static QuoteRequest fromJson(const Json& json);
    // The scope is written under "lineItems"; empty lists are left out.
    Json toJson() const override;
    AnyMap toMap() const override;

    // "yyyy-MM-dd", optionally followed by "T" or a blank and a time part
    // that is ignored, as the start of that local day (midnight unless the
    // clocks skip it); anything else, or a day that does not exist, gives
    // none. Never throws.
    static std::optional<DateTime> parseDateOnly(const std::optional<std::string>& text);
    // The date's own calendar day as "y-MM-dd" (the year unpadded).
    static std::optional<std::string> formatDateOnly(const std::optional<DateTime>& date);
};

}  // namespace vondi
