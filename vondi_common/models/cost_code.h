#pragma once

#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class JsonTextWriter;

// An entry of the company's cost-code catalogue.
struct CostCode {
    std::string id;
    std::optional<std::string> externalId;
    std::string code;
    std::optional<CostType> costType;
    std::string description;
    std::optional<std::string> generalLedgerAccount;
    bool isTimeSheetCost = false;
    bool active = true;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    CostCode() = default;
    explicit CostCode(std::string id) : id(std::move(id)) {}

    // "id", else "uid"; unknown cost types and unparseable dates give none.
    // Wrong-kind texts and booleans raise TypeError.
    static CostCode fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static CostCode fromTape(const JsonTapeValue& json);
    // "costType" is written as "" when there is none; dates as held (not converted to UTC).
    Json toJson() const;
    void writeJson(JsonTextWriter& writer) const;
};

class ComplianceStatus {
public:
    enum Value : std::uint8_t { compliant, nonCompliant, required };

    constexpr ComplianceStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ComplianceStatus.required"
    std::string toString() const;

    // Upper-cased and matched; none or no match gives required. No trimming.
    static ComplianceStatus fromString(const std::optional<std::string>& text);
    static const std::array<ComplianceStatus, 3>& values();

private:
    Value v_;
};

class ComplianceCategory {
public:
    enum Value : std::uint8_t { general, specific };

    constexpr ComplianceCategory(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ComplianceCategory.general"
    std::string toString() const;

    // Upper-cased and matched; none or no match gives general. No trimming.
    static ComplianceCategory fromString(const std::optional<std::string>& text);
    static const std::array<ComplianceCategory, 2>& values();

private:
    Value v_;
};

// One building-code check on a line item or a damage item.
class CodeCompliance : public SkeletonModel {
public:
    std::string code;
    std::optional<std::string> description;
    std::optional<ComplianceCategory> category;
    std::optional<ComplianceStatus> status;

    CodeCompliance() = default;
    explicit CodeCompliance(std::string id, std::string code = {}) : SkeletonModel(std::move(id)), code(std::move(code)) {}

    // A missing "category" or "status" stays none; a present text goes through fromString.
    static CodeCompliance fromJson(const Json& json);
    Json toJson() const override;
    // "code", "description", "category", "status" (null where none); the base answers "id".
    AnyMap toMap() const override;
    std::string toString() const;
};

// One of the fixed trade categories in which line-item tags are recognised.
struct WorkCategory {
    std::string_view slug;
    std::string_view label;
    char group;  // 'A'..'G'; callers order by group, then label
    std::vector<std::string_view> aliases;

    // The catalogue, in its order.
    static const std::vector<WorkCategory>& values();
    // The category whose slug or alias matches the normalised text, or null.
    static const WorkCategory* lookup(std::string_view text);
    // Trimmed, lower case, "_" and blanks to "-", runs of "-" collapsed, outer "-" removed.
    static std::string normalizeToken(std::string_view text);
};

}  // namespace vondi
