/*
 * Sorts code compliance findings into three tabs and supplies the labels, verdicts and number
 * texts shown with them. groupCodeCompliances() passes the findings through one GroupMap per tab,
 * which merges those with the same code and status and orders the groups at the end. A finding's
 * category decides its tab, and one without a category lands in none. A missing status counts as
 * required in the group key, the label and the sort rank alike. The verdict and percent functions
 * treat a score that is not finite as zero.
 */
#include "app/widgets/shared/components/photo_dialog_rules.h"

#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillory {

namespace {

// Rank among groups of the same code: non-compliant 0, required or no status 1, compliant 2, so
// breaches come first.
int statusRank(const std::optional<vondi::ComplianceStatus>& status) {
    if (!status || *status == vondi::ComplianceStatus::required) return 1;
    return *status == vondi::ComplianceStatus::nonCompliant ? 0 : 2;
}

// Groups in insertion order with a key index.
class GroupMap {
public:
    void add(const vondi::CodeCompliance& finding) {
        // Code and status together make the group: code A1 gives separate groups for "A1|required"
        // and "A1|non_compliant".
        std::string key = finding.code + "|" + std::string(complianceKeyStatus(finding.status));
        // The group count is the index a new group will get. For a known key try_emplace() changes
        // nothing and at points to the existing index: keys x, y, x give 0, 1, 0.
        auto [at, added] = index_.try_emplace(key, groups_.size());
        // The map has its own copy of the key, so this string can be moved into the group.
        if (added) groups_.push_back({.key = std::move(key), .code = finding.code, .findings = {}});
        groups_[at->second].findings.push_back(finding);
    }

    // Callable only on a map that is given up: sorting breaks the indices in index_, and the
    // groups are moved out.
    std::vector<ComplianceGroup> sorted() && {
        // Keys are unique, so the order is total.
        std::sort(groups_.begin(), groups_.end(), [](const ComplianceGroup& a, const ComplianceGroup& b) {
            if (a.code != b.code) return a.code < b.code;
            // A group is created together with its first finding, so front() exists, and findings
            // of one group share their rank.
            return statusRank(a.findings.front().status) < statusRank(b.findings.front().status);
        });
        return std::move(groups_);
    }

private:
    std::vector<ComplianceGroup> groups_;
    std::unordered_map<std::string, std::size_t> index_;
};

void addFindings(GroupMap& map, const std::vector<vondi::CodeCompliance>* findings, vondi::ComplianceCategory category) {
    if (!findings) return;
    for (const auto& finding : *findings) {
        // Findings of another category are skipped here and picked up, if at all, by a call for
        // that category.
        if (finding.category && *finding.category == category) map.add(finding);
    }
}

// Points into the item instead of copying, so the result is good only as long as the item lives. A
// null item or an absent list gives null, which addFindings() accepts.
const std::vector<vondi::CodeCompliance>* findingsOf(const vondi::DamageItemPtr& item) {
    return item && item->codeCompliances ? &*item->codeCompliances : nullptr;
}

const std::vector<vondi::CodeCompliance>* findingsOf(const vondi::LineItemPtr& item) {
    return item && item->codeCompliances ? &*item->codeCompliances : nullptr;
}

// NaN and both infinities become 0, so comparisons and formatting below get an ordinary number.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

// The word used in group keys. Required and a missing status give the same word, so their findings
// fall into one group.
std::string_view complianceKeyStatus(const std::optional<vondi::ComplianceStatus>& status) {
    if (!status) return "required";
    switch (*status) {
        case vondi::ComplianceStatus::compliant: return "compliant";
        case vondi::ComplianceStatus::nonCompliant: return "non_compliant";
        case vondi::ComplianceStatus::required: break;
    }
    return "required";
}

std::string_view complianceStatusLabel(const std::optional<vondi::ComplianceStatus>& status) {
    if (!status) return "Required";
    switch (*status) {
        case vondi::ComplianceStatus::compliant: return "Compliant";
        case vondi::ComplianceStatus::nonCompliant: return "Non-Compliant";
        case vondi::ComplianceStatus::required: break;
    }
    return "Required";
}

// The first finding speaks for the group. The result is empty for a group without findings, and
// also when that finding has no status, which complianceStatusLabel() shows as "Required".
std::optional<vondi::ComplianceStatus> ComplianceGroup::status() const {
    if (findings.empty()) return std::nullopt;
    return findings.front().status;
}

// Collects the distinct texts in order of first appearance, leaving out missing and empty ones: x,
// empty, y, x give x, y.
std::vector<std::string> ComplianceGroup::descriptions() const {
    std::vector<std::string> out;
    for (const auto& finding : findings) {
        if (!finding.description || finding.description->empty()) continue;
        if (std::find(out.begin(), out.end(), *finding.description) == out.end()) out.push_back(*finding.description);
    }
    return out;
}

// Returns a reference into this object, so the tabs must outlive its use.
const std::vector<ComplianceGroup>& ComplianceTabs::of(ComplianceTab tab) const {
    switch (tab) {
        case ComplianceTab::damageItems: return damageItems;
        case ComplianceTab::scopeItems: return scopeItems;
        case ComplianceTab::general: break;
    }
    return general;
}

ComplianceTabs groupCodeCompliances(const std::vector<vondi::DamageItemPtr>& damageItems,
                                    const std::vector<vondi::LineItemPtr>& lineItems) {
    GroupMap general, damage, scope;
    // General findings of both item kinds share one tab. Damage items go in first, so their
    // descriptions lead in a group that both kinds feed.
    for (const auto& item : damageItems) addFindings(general, findingsOf(item), vondi::ComplianceCategory::general);
    for (const auto& item : lineItems) addFindings(general, findingsOf(item), vondi::ComplianceCategory::general);
    for (const auto& item : damageItems) addFindings(damage, findingsOf(item), vondi::ComplianceCategory::specific);
    for (const auto& item : lineItems) addFindings(scope, findingsOf(item), vondi::ComplianceCategory::specific);
    return {.general = std::move(general).sorted(),
            .damageItems = std::move(damage).sorted(),
            .scopeItems = std::move(scope).sorted()};
}

// The count is put in as given: scopeItems with 3 reads "Scope Items (3)".
std::string complianceTabLabel(ComplianceTab tab, std::size_t groups) {
    switch (tab) {
        case ComplianceTab::damageItems: return fmt::format("Damage Items ({})", groups);
        case ComplianceTab::scopeItems: return fmt::format("Scope Items ({})", groups);
        case ComplianceTab::general: break;
    }
    return fmt::format("General ({})", groups);
}

std::string_view complianceEmptyText(ComplianceTab tab) {
    switch (tab) {
        case ComplianceTab::damageItems:
            return "No specific code compliances found for damage items in this assessment image.";
        case ComplianceTab::scopeItems:
            return "No specific code compliances found for scope items in this assessment image.";
        case ComplianceTab::general: break;
    }
    return "No general code compliances found for this assessment image.";
}

// Expects a score on a scale up to 100. The verdicts are static, so the returned reference stays
// good for later calls.
const AuthenticityVerdict& authenticityVerdict(double score) {
    static const AuthenticityVerdict authentic{
        "High confidence",
        "This image appears to be authentic.",
        VerdictTone::authentic,
        {"Consider this image as reliable evidence", "No further verification needed"}};
    static const AuthenticityVerdict doubtful{"Possibly Altered",
                                              "This image shows some signs of potential alteration.",
                                              VerdictTone::doubtful,
                                              {"Request additional images from different angles",
                                               "Cross-reference with other evidence",
                                               "Consider manual inspection if critical"}};
    static const AuthenticityVerdict generated{
        "Likely Digital Generated",
        "This image shows strong indicators of Digital generation.",
        VerdictTone::generated,
        {"Do not rely on this image as primary evidence", "Request original photographs",
         "Schedule in-person inspection", "Flag for review by senior assessor"}};
    const double value = finiteOrZero(score);
    // Both bounds are exclusive: 90.5 is authentic, 90 is doubtful, and 70 is already generated,
    // as is a score that is not finite.
    if (value > 90) return authentic;
    if (value > 70) return doubtful;
    return generated;
}

// Cuts the fraction off instead of rounding, so 89.9 reads "89%" and does not look like 90.
std::string wholePercentText(double score) {
    // Adding 0.0 turns a negative zero (from -0.5) into 0; fmt prints any finite size.
    return fmt::format("{:.0f}%", std::trunc(finiteOrZero(score)) + 0.0);
}

// Takes a fraction, not a percentage: 0.873 reads "87.3%".
std::string confidencePercentText(double fraction) {
    const double percent = finiteOrZero(fraction) * 100;
    // Checked a second time, because a huge finite fraction can overflow to infinity when
    // multiplied by 100.
    return fmt::format("{:.1f}%", std::isfinite(percent) ? percent : 0.0);
}

// The symbol stands directly before the amount, which has two decimals and no thousands
// separators: "$" with 1234.5 gives "$1234.50".
std::string costText(std::string_view symbol, double cost) { return fmt::format("{}{:.2f}", symbol, cost); }

}  // namespace quillory
