/*
 * Turns the show flags of a report's line-item fields into its hideItems map, and makes changed
 * copies of those flags. A field's enum value is the index into one name table, which gives both
 * its map key and its printed name. withFieldVisibility goes through copyWith, which ties the
 * total with tax to the total price and the rate. mergeIntoHideItems checks that tie again and
 * writes the flags inverted, since the map says what is hidden.
 */
#include "vondi_common/models/report_line_item_display_options.h"

#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

struct FieldNames {
    std::string_view key;
    std::string_view name;
};

// Indexed by the enum's value, so the rows must stand in the order of ReportLineItemField::Value.
// unitPrice is 5 and picks row 5, which gives "unit_price" as key and "unitPrice" as name.
constexpr std::array<FieldNames, 9> kFieldNames = {{
    {"level", "level"},
    {"name", "name"},
    {"type", "type"},
    {"quantity", "quantity"},
    {"unit", "unit"},
    {"unit_price", "unitPrice"},
    {"discount", "discount"},
    {"total_price", "totalPrice"},
    {"source", "source"},
}};

}  // namespace

std::string_view ReportLineItemField::key() const { return kFieldNames[v_].key; }

std::string_view ReportLineItemField::valueName() const { return kFieldNames[v_].name; }

std::string ReportLineItemField::toString() const { return "ReportLineItemField." + std::string(valueName()); }

const std::array<ReportLineItemField, 9>& ReportLineItemField::values() {
    static const std::array<ReportLineItemField, 9> all = {level,     name,     type,       quantity, unit,
                                                           unitPrice, discount, totalPrice, source};
    return all;
}

ReportLineItemDisplayOptions ReportLineItemDisplayOptions::copyWith(const Changes& changes) const {
    ReportLineItemDisplayOptions copy = *this;
    auto take = [](bool& field, const std::optional<bool>& value) {
        if (value) field = *value;
    };
    take(copy.showLevel_, changes.showLevel);
    take(copy.showType_, changes.showType);
    take(copy.showQuantity_, changes.showQuantity);
    take(copy.showUnit_, changes.showUnit);
    take(copy.showUnitPrice_, changes.showUnitPrice);
    take(copy.showDiscount_, changes.showDiscount);
    take(copy.showTotalPrice_, changes.showTotalPrice);
    take(copy.showSource_, changes.showSource);
    take(copy.includeTotalWithTax_, changes.includeTotalWithTax);
    // Rate and name are taken before the rule below is applied, so one call may set a rate and
    // switch the total with tax on together. Hiding the total price switches that total off in the
    // copy, and showing the price again later does not bring it back.
    if (changes.taxRate) copy.taxRate_ = changes.taxRate;
    if (changes.taxName) copy.taxName_ = changes.taxName;
    // A total with tax needs the total price and a rate to compute it from.
    copy.includeTotalWithTax_ = copy.includeTotalWithTax_ && copy.showTotalPrice_ && copy.taxRate_.has_value();
    return copy;
}

ReportLineItemDisplayOptions ReportLineItemDisplayOptions::withFieldVisibility(ReportLineItemField field,
                                                                               bool visible) const {
    Changes changes;
    switch (field) {
        case ReportLineItemField::level: changes.showLevel = visible; break;
        case ReportLineItemField::name: break;
        case ReportLineItemField::type: changes.showType = visible; break;
        case ReportLineItemField::quantity: changes.showQuantity = visible; break;
        case ReportLineItemField::unit: changes.showUnit = visible; break;
        case ReportLineItemField::unitPrice: changes.showUnitPrice = visible; break;
        case ReportLineItemField::discount: changes.showDiscount = visible; break;
        case ReportLineItemField::totalPrice: changes.showTotalPrice = visible; break;
        case ReportLineItemField::source: changes.showSource = visible; break;
    }
    return copyWith(changes);
}

Json ReportLineItemDisplayOptions::mergeIntoHideItems(const std::optional<Json>& existing) const {
    Json map = existing && existing->is_object() ? *existing : Json::object();

    Json fields = Json::object();
    // Starts from the fields already there, so keys that no ReportLineItemField covers survive,
    // apart from the two handled after the loop.
    if (auto it = map.find("line_item_fields"); it != map.end() && it->is_object()) fields = *it;
    for (ReportLineItemField field : ReportLineItemField::values()) {
        bool hidden = false;
        switch (field) {
            case ReportLineItemField::level: hidden = !showLevel_; break;
            case ReportLineItemField::name: hidden = false; break;
            case ReportLineItemField::type: hidden = !showType_; break;
            case ReportLineItemField::quantity: hidden = !showQuantity_; break;
            case ReportLineItemField::unit: hidden = !showUnit_; break;
            case ReportLineItemField::unitPrice: hidden = !showUnitPrice_; break;
            case ReportLineItemField::discount: hidden = !showDiscount_; break;
            case ReportLineItemField::totalPrice: hidden = !showTotalPrice_; break;
            case ReportLineItemField::source: hidden = !showSource_; break;
        }
        fields[std::string(field.key())] = hidden;
    }
    // Neither key belongs to a ReportLineItemField: total_cost is dropped from what was there, and
    // margin is hidden whatever the options say.
    fields.erase("total_cost");
    fields["margin"] = true;

    map["line_item_fields"] = std::move(fields);
    map["hide_leaf_items"] = false;
    map["include_total_with_tax"] = includeTotalWithTax_ && taxRate_.has_value() && showTotalPrice_;
    // Tests whether a rate is set, not its value, so 0.0 is still written. Without a rate the key
    // is erased, or one from the existing map would outlive the options.
    if (taxRate_) {
        map["tax_rate"] = *taxRate_;
    } else {
        map.erase("tax_rate");
    }
    // Trimmed first, so a name of blanks counts as none and erases the key.
    const std::string_view name = taxName_ ? trimWhitespace(*taxName_) : std::string_view();
    if (!name.empty()) {
        map["tax_name"] = std::string(name);
    } else {
        map.erase("tax_name");
    }
    return map;
}

}  // namespace vondi
