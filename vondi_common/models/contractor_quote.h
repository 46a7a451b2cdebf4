#pragma once

// One contractor's answer to a quote request and its priced lines.

#include "vondi_common/models/any_value.h"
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

// Where a contractor's quote stands: invited, priced, taken into the assessment.
class ContractorQuoteStatus {
public:
    enum Value : std::uint8_t { open, submitted, applied };

    constexpr ContractorQuoteStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "OPEN", "SUBMITTED", "APPLIED"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ContractorQuoteStatus.submitted"
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give open.
    static ContractorQuoteStatus fromString(const std::optional<std::string>& text);
    static const std::array<ContractorQuoteStatus, 3>& values();

private:
    Value v_;
};

// One priced line: a scope line item, or a line the contractor added.
class QuoteLine : public SkeletonModel {
public:
    // Empty for a line the contractor added.
    std::string sourceLineItemId;
    std::optional<double> unitPrice;
    std::optional<double> quantity;
    std::optional<double> totalPrice;
    std::optional<std::string> notes;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> unit;
    bool isAdHoc = true;

    QuoteLine() = default;
    explicit QuoteLine(std::string id) : SkeletonModel(std::move(id)) {}

    // "uid" before "id"; "sourceLineItemUID" before "sourceLineItemId"; a
    // missing "isAdHoc" is true exactly when there is no source line item.
    static QuoteLine fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

class ContractorQuote : public SkeletonModel {
public:
    std::string contractorName;
    std::optional<std::string> contractorEmail;
    ContractorQuoteStatus status = ContractorQuoteStatus::open;
    std::optional<DateTime> submittedAt;
    std::optional<DateTime> appliedAt;
    std::optional<double> totalAmount;
    std::optional<std::string> notes;
    std::vector<QuoteLine> quoteLines;
    // "contactUID" on the wire, "contactUid" in the map form.
    std::optional<std::string> contactUid;
    std::optional<std::string> inclusions;
    std::optional<std::string> exclusions;

    ContractorQuote() = default;
    explicit ContractorQuote(std::string id) : SkeletonModel(std::move(id)) {}

    static ContractorQuote fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

}  // namespace vondi
