#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"

#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>

namespace quillory {

namespace {

constexpr MeasurementUnitDimension metre{"m", 1, 1.0};
constexpr MeasurementUnitDimension millimetre{"mm", 1, 0.001};
constexpr MeasurementUnitDimension centimetre{"cm", 1, 0.01};
constexpr MeasurementUnitDimension foot{"ft", 1, 0.3048};
constexpr MeasurementUnitDimension inch{"in", 1, 0.0254};
constexpr MeasurementUnitDimension yard{"yd", 1, 0.9144};
constexpr MeasurementUnitDimension squareMetre{"m2", 2, 1.0};
constexpr MeasurementUnitDimension squareMillimetre{"mm2", 2, 0.000001};
constexpr MeasurementUnitDimension squareCentimetre{"cm2", 2, 0.0001};
constexpr MeasurementUnitDimension hectare{"ha", 2, 10000.0};
constexpr MeasurementUnitDimension squareFoot{"sqft", 2, 0.09290304};
constexpr MeasurementUnitDimension squareYard{"sqyd", 2, 0.83612736};
constexpr MeasurementUnitDimension cubicMetre{"m3", 3, 1.0};
constexpr MeasurementUnitDimension cubicMillimetre{"mm3", 3, 0.000000001};
constexpr MeasurementUnitDimension litre{"l", 3, 0.001};
constexpr MeasurementUnitDimension kilogram{"kg", 4, 1.0};
constexpr MeasurementUnitDimension tonne{"t", 4, 1000.0};
constexpr MeasurementUnitDimension each{"each", 0, 1.0};

const std::vector<MeasurementUnitToken> unitTokens = {
    {"m", metre},           {"lm", metre},          {"linm", metre},        {"metre", metre},
    {"metres", metre},      {"meter", metre},       {"meters", metre},      {"mm", millimetre},
    {"cm", centimetre},     {"ft", foot},           {"feet", foot},         {"foot", foot},
    {"lf", foot},           {"in", inch},           {"inch", inch},         {"inches", inch},
    {"yd", yard},           {"yard", yard},         {"yards", yard},        {"m2", squareMetre},
    {"sqm", squareMetre},   {"squaremetres", squareMetre},                  {"squaremeters", squareMetre},
    {"mm2", squareMillimetre},                      {"cm2", squareCentimetre},
    {"ha", hectare},        {"hectare", hectare},   {"hectares", hectare},  {"ft2", squareFoot},
    {"sqft", squareFoot},   {"squarefeet", squareFoot},                     {"yd2", squareYard},
    {"sqyd", squareYard},   {"m3", cubicMetre},     {"cum", cubicMetre},    {"mm3", cubicMillimetre},
    {"l", litre},           {"litre", litre},       {"litres", litre},      {"liter", litre},
    {"liters", litre},      {"kg", kilogram},       {"kilogram", kilogram}, {"kilograms", kilogram},
    {"t", tonne},           {"tonne", tonne},       {"tonnes", tonne},      {"ea", each},
    {"each", each},         {"no", each},           {"nos", each},          {"nr", each},
    {"number", each},       {"count", each},        {"unit", each},         {"units", each},
};

const std::unordered_map<std::string_view, MeasurementUnitDimension>& unitTable() {
    static const auto table = [] {
        std::unordered_map<std::string_view, MeasurementUnitDimension> out;
        for (const auto& entry : unitTokens) out.emplace(entry.token, entry.row);
        return out;
    }();
    return table;
}

// A NUL byte takes the slow path, which makes it U+FFFD like any invalid byte.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
}

// Valid UTF-8, lower-cased; blanks and the dropped characters removed.
std::string foldUnit(std::string_view text, bool dropPunctuation) {
    // Most units are plain ASCII: no need for GLib's copies.
    if (isAscii(text)) {
        std::string out;
        out.reserve(text.size());
        for (const char c : text) {
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (dropPunctuation && (c == '-' || c == '_' || c == '/' || c == '.' || c == '^')) continue;
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    }
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* lower = g_utf8_strdown(valid, -1);
    g_free(valid);
    std::string out;
    for (const gchar* p = lower; *p != '\0'; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_isspace(c)) continue;
        if (dropPunctuation) {
            if (c == '-' || c == '_' || c == '/' || c == '.' || c == '^') continue;
            if (c == 0x00B2) { out += '2'; continue; }
            if (c == 0x00B3) { out += '3'; continue; }
        }
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(lower);
    return out;
}

// Blanks as the token sees them: a no-break space trims like a space.
std::string trimmed(std::string_view text) {
    std::string out;
    if (isAscii(text)) {
        out.assign(text);
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        out = valid;
        g_free(valid);
    }
    const char* begin = out.c_str();
    const char* end = begin + out.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    while (begin < end) {
        const char* last = g_utf8_prev_char(end);
        if (!g_unichar_isspace(g_utf8_get_char(last))) break;
        end = last;
    }
    return std::string(begin, end);
}

bool isEstimateMethod(const std::optional<std::string>& method) {
    static const std::set<std::string, std::less<>> excluded = {"document", "document_page", "estimate",
                                                                "engineering_estimate"};
    if (!method) return false;
    gchar* lower = g_utf8_strdown(trimmed(*method).c_str(), -1);
    const bool found = excluded.contains(std::string_view(lower));
    g_free(lower);
    return found;
}

bool isMaterialType(const std::optional<std::string>& type) {
    if (!type) return false;
    std::string upper = *type;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper == "MATERIAL" || upper == "PRODUCT";
}

void collectMaterialRows(const vondi::LineItem& item, std::vector<vondi::LineItemPtr>& out) {
    for (const auto& child : item.childLineItems) {
        if (!child) continue;
        if (isMaterialType(child->lineItemType)) out.push_back(child);
        collectMaterialRows(*child, out);
    }
}

void flattenInto(const std::vector<vondi::LineItemPtr>& items, std::vector<vondi::LineItemPtr>& out) {
    for (const auto& item : items) {
        if (!item) continue;
        out.push_back(item);
        flattenInto(item->childLineItems, out);
    }
}

}  // namespace

const std::vector<MeasurementUnitToken>& measurementUnitTokens() { return unitTokens; }

std::string formatQuantity(std::optional<double> quantity) {
    if (!quantity || !std::isfinite(*quantity)) return "—";
    const double value = *quantity == 0 ? 0.0 : *quantity;
    std::string out = std::floor(value) == value ? fmt::format("{:.0f}", value) : fmt::format("{:.2f}", value);
    // A tiny negative rounds to "-0.00".
    if (out == "-0.00") out = "0.00";
    return out;
}

std::string measurementUnitToken(std::optional<std::string_view> unit) {
    return unit ? foldUnit(*unit, true) : std::string();
}

std::optional<MeasurementUnitDimension> measurementUnitDimension(std::optional<std::string_view> unit) {
    const auto& table = unitTable();
    const auto found = table.find(measurementUnitToken(unit));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::string normalizeMeasurementUnit(std::optional<std::string_view> unit) {
    if (!unit) return {};
    if (const auto row = measurementUnitDimension(unit)) return std::string(row->unit);
    return foldUnit(*unit, false);
}

std::string_view measurementDimensionName(int dimension) {
    static constexpr std::array<std::string_view, 5> names = {"a count", "a length", "an area", "a volume",
                                                              "a mass"};
    return dimension >= 0 && dimension < 5 ? names[static_cast<std::size_t>(dimension)] : std::string_view();
}

bool quantityMatchesFigure(std::optional<double> quantity, double figure) {
    if (!quantity) return false;
    // Not through the larger magnitude: max() of 0 and NaN is 0.
    if (*quantity == 0 && figure == 0) return true;
    const double d = std::max(std::fabs(figure), std::fabs(*quantity));
    const double ratio = std::fabs(*quantity - figure) / d;
    return ratio <= 0.005;  // false for NaN
}

MeasurementResultList measurementResults(const std::vector<const AssessmentMeasurementListItem*>& measurements) {
    std::set<std::string_view> sources;
    for (const auto* m : measurements)
        for (const auto& id : m->derivedFromIds) sources.insert(id);
    MeasurementResultList out;
    for (const auto* m : measurements) {
        if (m->status == "to_measure" || !m->hasValue) continue;
        if (sources.contains(m->id)) continue;
        if (isEstimateMethod(m->method)) continue;
        out.push_back(m);
    }
    return out;
}

MeasurementResultList measurementResults(const std::vector<AssessmentMeasurementListItem>& measurements) {
    std::vector<const AssessmentMeasurementListItem*> pointers;
    pointers.reserve(measurements.size());
    for (const auto& m : measurements) pointers.push_back(&m);
    return measurementResults(pointers);
}

MeasuredResultsTotal measuredResultsTotal(std::optional<std::string_view> lineItemUnit,
                                          const MeasurementResultList& results) {
    if (results.empty()) return {};
    const std::string u = lineItemUnit ? trimmed(*lineItemUnit) : std::string();
    if (u.empty()) return {std::nullopt, "This row has no unit, so the measured figure cannot be compared with it."};
    const auto target = measurementUnitDimension(u);
    if (!target) return {std::nullopt, fmt::format("Priced per \"{}\", a unit the take-off cannot convert.", u)};
    double sum = 0;
    // Results share a handful of units: each distinct unit text is looked up once.
    std::vector<std::pair<std::string_view, std::optional<MeasurementUnitDimension>>> seen;
    for (const auto* result : results) {
        const std::string_view unitText = result->unit;
        auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& entry) { return entry.first == unitText; });
        if (known == seen.end()) known = seen.insert(seen.end(), {unitText, measurementUnitDimension(unitText)});
        const auto& row = known->second;
        if (row && row->dimension == target->dimension) {
            sum += result->value * row->factor;
            continue;
        }
        const std::string resultUnit = trimmed(result->unit);
        const std::string& label = result->label;
        if (!row)
            return {std::nullopt,
                    fmt::format("\"{}\" is measured in \"{}\", a unit the take-off cannot convert.", label, resultUnit)};
        if (row->dimension != target->dimension)
            return {std::nullopt, fmt::format("Priced per {} ({}) but \"{}\" is measured in {} ({}).", u,
                                              measurementDimensionName(target->dimension), label, resultUnit,
                                              measurementDimensionName(row->dimension))};
    }
    return {sum / target->factor, std::nullopt};
}

bool lineItemBacksMeasurement(const vondi::LineItem& item, const AssessmentMeasurementListItem& measurement) {
    if (std::find(measurement.lineItemIds.begin(), measurement.lineItemIds.end(), item.id) !=
        measurement.lineItemIds.end())
        return true;
    return std::any_of(item.measurements.begin(), item.measurements.end(),
                       [&](const auto& own) { return own.id == measurement.id; });
}

std::vector<vondi::LineItemPtr> materialRowsUnder(const vondi::LineItem& item) {
    std::vector<vondi::LineItemPtr> out;
    collectMaterialRows(item, out);
    return out;
}

std::vector<vondi::LineItemPtr> flattenLineItems(const std::vector<vondi::LineItemPtr>& roots) {
    std::vector<vondi::LineItemPtr> out;
    flattenInto(roots, out);
    return out;
}

MeasurementLinkedLineItem lineItemMeasurementComparison(const vondi::LineItemPtr& item,
                                                        const std::vector<AssessmentMeasurementListItem>& measurements) {
    MeasurementLinkedLineItem out;
    out.item = item;
    if (!item) return out;
    std::vector<const AssessmentMeasurementListItem*> linked;
    for (const auto& m : measurements)
        if (lineItemBacksMeasurement(*item, m)) linked.push_back(&m);
    const auto results = measurementResults(linked);
    out.toMeasureCount = static_cast<int>(
        std::count_if(linked.begin(), linked.end(), [](const auto* m) { return m->isPlaceholder(); }));
    auto measured = measuredResultsTotal(item->unit, results);
    out.materialRows = materialRowsUnder(*item);
    if (measured.total && !quantityMatchesFigure(item->quantity, *measured.total))
        out.drift = QuantityDrift{item->quantity, *measured.total, trimmed(item->unit.value_or(""))};
    out.unitMismatchReason = std::move(measured.mismatch);
    return out;
}

std::vector<MeasurementLinkedLineItem> linkedLineItemsForMeasurement(
    const AssessmentMeasurementListItem& measurement, const std::vector<vondi::LineItemPtr>& roots,
    const std::vector<AssessmentMeasurementListItem>& measurements) {
    std::vector<MeasurementLinkedLineItem> out;
    std::set<const vondi::LineItem*> seen;
    for (const auto& item : flattenLineItems(roots)) {
        if (!seen.insert(item.get()).second) continue;
        if (lineItemBacksMeasurement(*item, measurement))
            out.push_back(lineItemMeasurementComparison(item, measurements));
    }
    return out;
}

}  // namespace quillory
