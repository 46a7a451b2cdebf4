#pragma once

#include "vondi_common/models/base_model.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/conspicuous_colors.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class DamageType {
public:
    enum Value : std::uint8_t { abrasion, impact, expansionContraction, moistureWater, temperature, chemical, fire };

    constexpr DamageType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // The display text: "Expansion & Contraction", ...
    std::string toString() const;

    // Upper-cased and matched exactly (no trimming); none or no match gives abrasion.
    static DamageType fromString(const std::optional<std::string>& text);
    static const std::array<DamageType, 7>& values();

private:
    Value v_;
};

class DamageCause {
public:
    enum Value : std::uint8_t { accidental, wearAndTear, gradual, maintenance };

    constexpr DamageCause(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "DamageCause.accidental"
    std::string toString() const;

    // Upper-cased and matched exactly; none or no match gives accidental.
    static DamageCause fromString(const std::optional<std::string>& text);
    static const std::array<DamageCause, 4>& values();

private:
    Value v_;
};

// Gradual or sudden damage, as an insurance policy tells them apart.
class PolicyPayoutType {
public:
    enum Value : std::uint8_t { gradual, sudden };

    constexpr PolicyPayoutType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "PolicyPayoutType.gradual"
    std::string toString() const;

    // Upper-cased and matched exactly; none or no match gives gradual.
    static PolicyPayoutType fromString(const std::optional<std::string>& text);
    static const std::array<PolicyPayoutType, 2>& values();

private:
    Value v_;
};

// One piece of damage recorded on a photo of an assessment. Built only by
// fromJson; updateFromJson is the base's and changes only the base fields.
class DamageItem : public BaseModelWithStatus {
public:
    bool isChecked = true;
    std::optional<DamageType> damageType;
    std::optional<DamageCause> damageCause;
    std::optional<std::string> damageZone;
    std::optional<std::string> materials;
    std::optional<std::vector<LineItemPtr>> lineItems;
    std::optional<PolicyPayoutType> policyPayoutType;
    std::optional<std::vector<CodeCompliance>> codeCompliances;
    // As the server sends it; no count is imposed.
    std::optional<std::vector<double>> boundingBox;
    std::optional<std::string> name;
    std::optional<std::string> severity;
    std::optional<std::string> fixMethod;
    std::optional<double> fixArea;
    std::optional<std::string> description;
    std::optional<std::string> explanation;
    std::optional<std::string> detailsHtml;
    std::optional<RemoteUiDocument> details;
    std::optional<std::string> detailsBodySHA256;
    std::optional<DateTime> detailsUpdatedAt;
    std::optional<double> confidenceScore;
    AssessmentImagePtr assessmentImage;

    explicit DamageItem(std::string id) : BaseModelWithStatus(std::move(id)) {}

    // Wrong-kind values raise TypeError; numbers sent as unparseable text
    // become none (or 0 inside "boundingBox").
    static DamageItemPtr fromJson(const Json& json);
    // Base keys, then the item's own; none and empty lists are left out, and
    // the line items go under "lineItem". The colour is never written.
    Json toJson() const override;
    // Every key present, null where none; an empty bounding box is null.
    AnyMap toMap() const override;

    // A palette colour picked from the id, worked out once.
    Color color() const;

private:
    mutable std::optional<Color> colorCache_;
};

}  // namespace vondi
