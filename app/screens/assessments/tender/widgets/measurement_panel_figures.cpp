#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace quillory {

namespace {

std::string trimmedText(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string lowerCased(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gchar* lower = g_utf8_casefold(valid, -1);
    std::string out(lower);
    g_free(lower);
    g_free(valid);
    return out;
}

}  // namespace

std::string measurementSectionSummary(const std::vector<AssessmentMeasurementListItem>& measurements) {
    std::set<std::string> units;
    for (const auto& m : measurements) units.insert(normalizeMeasurementUnit(m.unit));
    const auto n = measurements.size();
    if (units.size() != 1) return std::to_string(n);
    double sum = 0;
    std::size_t measured = 0;
    for (const auto& m : measurements) {
        if (m.isPlaceholder()) continue;
        ++measured;
        sum += m.value;
    }
    if (measured == 0) return fmt::format("{} · to measure", n);
    std::string out = fmt::format("{} · {}", n, trimmedText(formatQuantity(sum) + " " + *units.begin()));
    if (const auto k = n - measured; k >= 1) out += fmt::format(" · {} to measure", k);
    return out;
}

std::optional<std::string> measurementOriginLine(const std::optional<std::string>& origin) {
    if (!origin) return std::nullopt;
    if (*origin == "read") return "From schedule";
    if (*origin == "stated") return "Stated";
    if (*origin == "derived") return "Derived";
    if (*origin == "missing") return "Drawing mark deleted";
    return std::nullopt;
}

std::string quantityWithUnit(std::optional<double> quantity, const std::optional<std::string>& unit) {
    return trimmedText(formatQuantity(quantity) + " " + unit.value_or(""));
}

std::string linkCountText(int linkCount, int stagedCount) {
    const std::string figure = stagedCount >= 1 ? fmt::format("{}+{}", linkCount, stagedCount)
                                                : std::to_string(linkCount);
    return fmt::format("Feeds {} {}", figure, linkCount + stagedCount == 1 ? "line item" : "line items");
}

std::string linkCountTooltip(int linkCount) {
    return linkCount == 1 ? "Feeds 1 line item" : fmt::format("Feeds {} line items", linkCount);
}

bool driftGrows(const QuantityDrift& drift) { return !drift.quantity || drift.measured > *drift.quantity; }

std::optional<std::string> driftPercentText(const QuantityDrift& drift) {
    if (!drift.quantity || *drift.quantity == 0) return std::nullopt;
    const double p = (drift.measured - *drift.quantity) / *drift.quantity * 100;
    if (!std::isfinite(p)) return std::nullopt;
    return fmt::format("({}{:.1f}%)", p >= 0 ? "+" : "", p);
}

std::string toMeasureTooltip(int count) {
    return fmt::format("{} planned {} still to measure.", count, count == 1 ? "row is" : "rows are");
}

std::optional<std::string> skipScopeNote(int backingCount) {
    if (backingCount <= 1) return std::nullopt;
    return fmt::format("(applies to all {} marks)", backingCount);
}

std::string elsewhereText(int elsewhereCount) {
    return fmt::format("{} {} on other pages.", elsewhereCount,
                       elsewhereCount == 1 ? "measurement is" : "measurements are");
}

std::string measurementPageLabel(const std::string& pageKey, const std::map<std::string, std::string>& fileNames) {
    const auto hash = pageKey.rfind('#');
    const std::string file = hash == std::string::npos ? pageKey : pageKey.substr(0, hash);
    const std::string page = hash == std::string::npos ? std::string() : pageKey.substr(hash + 1);
    const auto found = fileNames.find(file);
    return (found == fileNames.end() ? std::string("Drawing") : found->second) + " · p" + page;
}

MeasurementTotals measurementTotals(const std::vector<AssessmentMeasurementListItem>& measurements) {
    MeasurementTotals out;
    for (const auto& m : measurements) {
        if (m.isPlaceholder()) continue;
        const auto row = measurementUnitDimension(m.unit);
        if (row && row->dimension == 2) {
            out.area += m.value * row->factor;
        } else if (row && row->dimension == 1) {
            out.length += m.value * row->factor;
        } else if (row && row->dimension == 0) {
            std::string kind = trimmedText(m.label);
            if (kind.empty()) kind = std::string(row->unit);
            auto found = std::find_if(out.counts.begin(), out.counts.end(),
                                      [&](const CountTotal& c) { return c.label == kind; });
            if (found == out.counts.end()) out.counts.push_back({std::move(kind), m.value});
            else found->total += m.value;
        } else {
            ++out.otherRows;
            std::string name = normalizeMeasurementUnit(m.unit);
            if (name.empty()) name = "no unit";
            if (std::find(out.otherUnits.begin(), out.otherUnits.end(), name) == out.otherUnits.end())
                out.otherUnits.push_back(std::move(name));
        }
    }
    return out;
}

std::optional<std::string> MeasurementTotals::untotalledLine() const {
    if (otherRows == 0) return std::nullopt;
    std::string names;
    for (std::size_t i = 0; i < otherUnits.size() && i < 3; ++i) {
        if (i > 0) names += ", ";
        names += otherUnits[i];
    }
    if (otherUnits.size() > 3) names += ", …";
    if (otherRows == 1) return fmt::format("1 row in another unit ({}) not totalled", names);
    return fmt::format("{} rows in other units ({}) not totalled", otherRows, names);
}

std::string countTotalLine(const CountTotal& count) { return count.label + " " + formatQuantity(count.total); }

std::vector<CountTotal> sortedCountTotals(std::vector<CountTotal> counts) {
    std::stable_sort(counts.begin(), counts.end(), [](const CountTotal& a, const CountTotal& b) {
        return lowerCased(a.label) < lowerCased(b.label);
    });
    return counts;
}

}  // namespace quillory
