// Arbitrary JSON as a photo's damage items and line items (two documents
// split at the first NUL byte, each a list of items) through the findings'
// grouping and sort: every finding with a category lands in exactly one
// group of its tab, groups are in order and keys unique. The input's first
// bytes as doubles go through the verdict and the percent texts.
#include "app/widgets/shared/components/photo_dialog_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

template <typename Item, typename Read>
std::vector<Item> itemsOf(const std::string& text, Read read) {
    std::vector<Item> items;
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return items;
    }
    if (!json.is_array()) return items;
    for (const Json& element : json) {
        fuzzing::guarded("item", [&] { items.push_back(read(element)); });
    }
    return items;
}

template <typename Item>
std::size_t countOf(const std::vector<Item>& items, vondi::ComplianceCategory category) {
    std::size_t n = 0;
    for (const auto& item : items) {
        if (!item || !item->codeCompliances) continue;
        for (const auto& finding : *item->codeCompliances) n += finding.category && *finding.category == category;
    }
    return n;
}

int rank(const ComplianceGroup& group) {
    const std::string_view status = complianceKeyStatus(group.status());
    return status == "non_compliant" ? 0 : status == "required" ? 1 : 2;
}

std::size_t checkTab(const std::vector<ComplianceGroup>& groups) {
    std::set<std::string> keys;
    std::size_t findings = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        if (group.findings.empty() || !keys.insert(group.key).second) std::abort();
        if (group.key != group.code + "|" + std::string(complianceKeyStatus(group.status()))) std::abort();
        for (const auto& finding : group.findings) {
            if (finding.code != group.code || complianceKeyStatus(finding.status) != complianceKeyStatus(group.status())) {
                std::abort();
            }
        }
        if (i > 0) {
            const auto& before = groups[i - 1];
            if (before.code > group.code || (before.code == group.code && rank(before) >= rank(group))) std::abort();
        }
        const auto descriptions = group.descriptions();
        if (std::set<std::string>(descriptions.begin(), descriptions.end()).size() != descriptions.size()) std::abort();
        findings += group.findings.size();
    }
    return findings;
}

void checkNumber(double value) {
    const auto& verdict = authenticityVerdict(value);
    if (verdict.title.empty() || verdict.recommendations.empty()) std::abort();
    const std::string whole = wholePercentText(value);
    if (whole.empty() || whole.back() != '%' || whole.find("nan") != std::string::npos ||
        whole.find("inf") != std::string::npos) {
        std::abort();
    }
    if (!std::isfinite(value) && whole != "0%") std::abort();
    const std::string confidence = confidencePercentText(value);
    if (confidence.find("nan") != std::string::npos || confidence.find("inf") != std::string::npos) std::abort();
    (void)costText("$", value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::size_t at = 0; at + sizeof(double) <= size && at < 4 * sizeof(double); at += sizeof(double)) {
        double value;
        std::memcpy(&value, data + at, sizeof(double));
        fuzzing::mustNotThrow("numbers", [&] { checkNumber(value); });
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);
    const auto damage = itemsOf<vondi::DamageItemPtr>(first, [](const Json& json) { return vondi::DamageItem::fromJson(json); });
    const auto lines = itemsOf<vondi::LineItemPtr>(second, [](const Json& json) { return vondi::LineItem::fromJson(json); });
    fuzzing::mustNotThrow("grouping", [&] {
        const ComplianceTabs tabs = groupCodeCompliances(damage, lines);
        const auto general = vondi::ComplianceCategory::general;
        const auto specific = vondi::ComplianceCategory::specific;
        if (checkTab(tabs.general) != countOf(damage, general) + countOf(lines, general)) std::abort();
        if (checkTab(tabs.damageItems) != countOf(damage, specific)) std::abort();
        if (checkTab(tabs.scopeItems) != countOf(lines, specific)) std::abort();
    });
    return 0;
}
