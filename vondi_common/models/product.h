#pragma once

// One priced product, material or rate of the company's rate book.

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

class Product : public BaseModel {
public:
    std::optional<std::string> sourceId;
    std::optional<std::string> sourceSite;
    std::optional<std::string> country;
    std::optional<std::string> name;
    std::optional<std::string> brand;
    std::optional<std::string> category;
    std::optional<double> price;
    std::optional<std::int64_t> stock;
    std::optional<std::string> listType;
    std::optional<std::string> url;
    std::optional<std::string> description;
    std::optional<std::string> specifications;
    std::optional<std::string> citation;
    std::optional<std::string> reason;
    std::optional<std::string> imageUrl;
    std::optional<std::string> unit;
    // Travels as "company_id".
    std::optional<std::string> companyId;
    std::optional<std::string> supplierId;
    std::optional<std::string> supplierName;
    std::optional<std::string> source;
    std::optional<std::string> sourceRef;
    std::optional<DateTime> observedAt;
    std::optional<std::string> priceListId;
    std::optional<std::string> priceListName;
    std::optional<std::string> itemCode;
    // Never empty: an empty text or another kind of value reads as none.
    std::optional<std::string> costCodeId;
    std::optional<std::string> costCodeName;

    Product() = default;
    explicit Product(std::string id) : BaseModel(std::move(id)) {}

    // "id" must be a text; "price" a number, "stock" a whole number, the
    // other members texts or null (else TypeError).
    static Product fromJson(const Json& json);
    // "id", then the members that are set, then the three times.
    Json toJson() const override;
    // Every key, none as null, times as time values.
    AnyMap toMap() const override;
    // Replaces the fields whose keys are present (null clears). Unlike
    // fromJson, "price" and "stock" may come as text, and a real-valued
    // stock is truncated. Not atomic.
    void updateFromJson(const Json& json) override;

    // A text that is not empty, unchanged; none for anything else.
    static std::optional<std::string> nonEmpty(const Json* value);
};

}  // namespace vondi
