#pragma once

// The texts and sums the measurements panel's views show, computed without
// widgets so that the views only lay them out.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentMeasurementListItem;
struct QuantityDrift;

// "5 · 42.50 m2 · 2 to measure", "3 · to measure", or the count alone for mixed units.
std::string measurementSectionSummary(const std::vector<AssessmentMeasurementListItem>& measurements);

// "From schedule", "Stated", "Derived", "Drawing mark deleted"; none for other origins.
std::optional<std::string> measurementOriginLine(const std::optional<std::string>& origin);

// A figure with its unit, trimmed: "3.50 m", "—".
std::string quantityWithUnit(std::optional<double> quantity, const std::optional<std::string>& unit);

// "Feeds 1+1 line items" and its tooltip "Feeds 2 line items" (without the staged part).
std::string linkCountText(int linkCount, int stagedCount);
std::string linkCountTooltip(int linkCount);

// "(+25.0%)"; none without a priced quantity or with a priced 0.
std::optional<std::string> driftPercentText(const QuantityDrift& drift);
// The measured figure is larger than priced (or nothing was priced): drawn in green.
bool driftGrows(const QuantityDrift& drift);
// "1 planned row is still to measure."
std::string toMeasureTooltip(int count);
// "(applies to all 3 marks)"; none for one backing measurement.
std::optional<std::string> skipScopeNote(int backingCount);
// "1 measurement is on other pages."
std::string elsewhereText(int elsewhereCount);

// "Plan A · p3" for the page key "file#3" ("Drawing" for a file not in fileNames).
std::string measurementPageLabel(const std::string& pageKey, const std::map<std::string, std::string>& fileNames);

struct CountTotal {
    std::string label;
    double total = 0;
};

// The totals footer's figures over the listed measurements.
struct MeasurementTotals {
    double area = 0;    // square metres
    double length = 0;  // metres
    std::vector<CountTotal> counts;  // in the order first met
    int otherRows = 0;
    std::vector<std::string> otherUnits;  // each once, in the order met

    bool empty() const { return area == 0 && length == 0 && counts.empty() && otherRows == 0; }
    // "3 rows in other units (m3, kg, bags) not totalled"; none without such rows.
    std::optional<std::string> untotalledLine() const;
};

MeasurementTotals measurementTotals(const std::vector<AssessmentMeasurementListItem>& measurements);
// "Downlight 5": a kind and its total.
std::string countTotalLine(const CountTotal& count);
// Every kind, sorted by name compared lower-cased.
std::vector<CountTotal> sortedCountTotals(std::vector<CountTotal> counts);

}  // namespace quillory
