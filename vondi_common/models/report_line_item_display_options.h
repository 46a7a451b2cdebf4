#pragma once

#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// A line-item field that a report can show or hide.
class ReportLineItemField {
public:
    enum Value : std::uint8_t { level, name, type, quantity, unit, unitPrice, discount, totalPrice, source };

    constexpr ReportLineItemField(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // The key in the "line_item_fields" map: "level", "unit_price", …
    std::string_view key() const;
    std::string_view wireText() const { return key(); }
    // "level", "unitPrice", …
    std::string_view valueName() const;
    // "ReportLineItemField.unitPrice"
    std::string toString() const;
    static const std::array<ReportLineItemField, 9>& values();

private:
    Value v_;
};

// Which line-item fields a report shows, and whether it adds a total with
// tax. Immutable: every copy keeps includeTotalWithTax off unless the total
// price is shown and a tax rate is set.
class ReportLineItemDisplayOptions {
public:
    // The fields of copyWith; unset ones keep their value.
    struct Changes {
        std::optional<bool> showLevel{};
        std::optional<bool> showType{};
        std::optional<bool> showQuantity{};
        std::optional<bool> showUnit{};
        std::optional<bool> showUnitPrice{};
        std::optional<bool> showDiscount{};
        std::optional<bool> showTotalPrice{};
        std::optional<bool> showSource{};
        std::optional<bool> includeTotalWithTax{};
        std::optional<double> taxRate{};
        std::optional<std::string> taxName{};
    };

    // Only the total price shown; no tax.
    ReportLineItemDisplayOptions() = default;

    bool showLevel() const { return showLevel_; }
    bool showType() const { return showType_; }
    bool showQuantity() const { return showQuantity_; }
    bool showUnit() const { return showUnit_; }
    bool showUnitPrice() const { return showUnitPrice_; }
    bool showDiscount() const { return showDiscount_; }
    bool showTotalPrice() const { return showTotalPrice_; }
    bool showSource() const { return showSource_; }
    bool includeTotalWithTax() const { return includeTotalWithTax_; }
    const std::optional<double>& taxRate() const { return taxRate_; }
    const std::optional<std::string>& taxName() const { return taxName_; }

    // A tax rate or name cannot be cleared this way.
    ReportLineItemDisplayOptions copyWith(const Changes& changes) const;
    // The field's flag set to `visible`; `name` has no flag and gives an unchanged copy.
    ReportLineItemDisplayOptions withFieldVisibility(ReportLineItemField field, bool visible) const;
    // The report's hideItems map for these options, built on `existing`
    // (other top-level keys kept); a non-object counts as none.
    Json mergeIntoHideItems(const std::optional<Json>& existing = std::nullopt) const;

    bool operator==(const ReportLineItemDisplayOptions&) const = default;

private:
    bool showLevel_ = false;
    bool showType_ = false;
    bool showQuantity_ = false;
    bool showUnit_ = false;
    bool showUnitPrice_ = false;
    bool showDiscount_ = false;
    bool showTotalPrice_ = true;
    bool showSource_ = false;
    bool includeTotalWithTax_ = false;
    std::optional<double> taxRate_;
    std::optional<std::string> taxName_;
};

}  // namespace vondi
