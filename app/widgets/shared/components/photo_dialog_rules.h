#pragma once

// What the photo dialogs show, without widgets: a photo's code findings in
// their three tabs, merged by code and status and sorted; the authenticity
// verdict for a score; and the percent and money texts.

#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// "compliant", "non_compliant" or "required" (also for none): the grouping's status text.
std::string_view complianceKeyStatus(const std::optional<vondi::ComplianceStatus>& status);
// "Compliant", "Non-Compliant" or "Required" (also for none).
std::string_view complianceStatusLabel(const std::optional<vondi::ComplianceStatus>& status);

// The findings with one code and status, in the order met.
struct ComplianceGroup {
    std::string key;  // code + "|" + status text
    std::string code;
    std::vector<vondi::CodeCompliance> findings;

    // The first finding's status, which the card shows.
    std::optional<vondi::ComplianceStatus> status() const;
    // Non-empty descriptions, each once, in the order first met.
    std::vector<std::string> descriptions() const;
};

enum class ComplianceTab { general, damageItems, scopeItems };

struct ComplianceTabs {
    // Each sorted by code (byte order), then non-compliant, required, compliant.
    std::vector<ComplianceGroup> general;
    std::vector<ComplianceGroup> damageItems;
    std::vector<ComplianceGroup> scopeItems;

    const std::vector<ComplianceGroup>& of(ComplianceTab tab) const;
};

// General: general findings of the damage items, then of the line items, in
// one map; the specific ones by where they sit. Findings without a category
// and items without a list are left out; null items are skipped.
ComplianceTabs groupCodeCompliances(const std::vector<vondi::DamageItemPtr>& damageItems,
                                    const std::vector<vondi::LineItemPtr>& lineItems);

// "General (<n>)", "Damage Items (<n>)", "Scope Items (<n>)": n counts groups.
std::string complianceTabLabel(ComplianceTab tab, std::size_t groups);
std::string_view complianceEmptyText(ComplianceTab tab);

enum class VerdictTone { authentic, doubtful, generated };

struct AuthenticityVerdict {
    std::string_view title;
    std::string_view explanation;
    VerdictTone tone;
    std::vector<std::string_view> recommendations;
};

// Strictly above 90, then strictly above 70; a score that is not finite counts as 0.
const AuthenticityVerdict& authenticityVerdict(double score);
// The score's whole number (fraction dropped) and "%": 90.5 -> "90%"; not finite -> "0%".
std::string wholePercentText(double score);
// A fraction as a percent with one decimal: 0.85 -> "85.0%"; not finite -> "0.0%".
std::string confidencePercentText(double fraction);
// The symbol and the amount with two decimals: "$0.00".
std::string costText(std::string_view symbol, double cost);

}  // namespace quillory
