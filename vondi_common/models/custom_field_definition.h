#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The kind of value a custom field holds. Values are named as on the wire.
class CustomFieldType {
public:
    enum Value : std::uint8_t { TEXT, NUMBER, DATE, SINGLE_SELECT, MULTI_SELECT, PEOPLE };

    constexpr CustomFieldType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // The value's name, "SINGLE_SELECT" and so on.
    std::string_view wireText() const;
    std::string_view name() const { return wireText(); }
    Json toJson() const { return std::string(wireText()); }
    // "CustomFieldType.SINGLE_SELECT"
    std::string toString() const;

    // Upper-cased match on the six names; none and anything else give TEXT.
    static CustomFieldType fromString(const std::optional<std::string>& text);
    static const std::array<CustomFieldType, 6>& values();

private:
    Value v_;
};

// One choice of a selection field.
struct CustomFieldOption {
    std::string id;
    std::string label;
    // Never set here; kept so a rename does not lose the server's colour.
    std::optional<std::string> color;

    // "id" and "label" must be texts, "color" a text or null (else TypeError).
    static CustomFieldOption fromJson(const Json& json);
    // "id", "label", then "color" when set.
    Json toJson() const;

    bool operator==(const CustomFieldOption&) const = default;
};

// A field a company adds to its line items and tasks.
class CustomFieldDefinition : public BaseModel {
public:
    std::string name;
    CustomFieldType fieldType = CustomFieldType::TEXT;
    // The options travel as one JSON text of the list of option objects.
    std::optional<std::string> options;
    std::optional<std::int64_t> orderKey;

    CustomFieldDefinition() = default;
    explicit CustomFieldDefinition(std::string id) : BaseModel(std::move(id)) {}

    // A missing id gives "". Wrong JSON types raise TypeError, a malformed
    // time FormatException.
    static CustomFieldDefinition fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
    // After the base's refresh: a null "name" keeps the name, a null
    // "fieldType" keeps the type, a null "options" or "orderKey" clears it.
    void updateFromJson(const Json& json) override;

    // The options read from the text; anything unreadable (one bad option
    // included) gives an empty list. Never throws.
    std::vector<CustomFieldOption> optionsList() const;
};

}  // namespace vondi
