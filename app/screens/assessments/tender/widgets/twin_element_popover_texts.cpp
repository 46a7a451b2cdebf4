/*
 * Turns a picked model element into the strings its card shows: subtitle, chips, provenance,
 * counts and the sum behind its measurement. The functions keep no state and read only their
 * arguments, so they can be called in any order. A text with nothing to say comes back as nullopt
 * or an empty list, which lets the card leave that part out. Measured figures go through
 * twinFigureText, so the numbers within one formula are rounded alike.
 */
#include "app/screens/assessments/tender/widgets/twin_element_popover_texts.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/twin_line_item_link_rules.h"
#include "app/screens/assessments/tender/widgets/twin_review_format.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace quillory {

namespace {

// The separator goes only between parts, so one part comes back unchanged and an empty list gives
// an empty string.
std::string joinedParts(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

std::string plural(std::size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}


}  // namespace

std::string twinShortestText(double value) {
    char text[64];
    // std::to_chars without a precision writes the shortest text that reads back to the same
    // double, which fits well within 64 characters, so the error code is not checked.
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    // A bare integer gets its point here: 3 is written "3" and becomes "3.0". The search also
    // finds an exponent and the n in "nan" and "inf", because appending ".0" to those would spoil
    // them.
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

std::string twinFigureText(double value) {
    // NaN and infinity skip the rounding, which goes through text and back.
    if (!std::isfinite(value)) return twinShortestText(value);
    double rounded = std::strtod(twoDecimals(value).c_str(), nullptr);
    // Negative zero compares equal to 0, so a value such as -0.001, rounded to -0.00, is replaced
    // by plain zero and reads "0.0".
    if (rounded == 0) rounded = 0;  // no "-0.0"
    return twinShortestText(rounded);
}

std::optional<std::string> twinPopoverSubtitle(const TwinElementSelection& selection) {
    std::vector<std::string> parts;
    if (selection.wholeFrame) parts.push_back("whole frame");
    // A kind that only repeats the element's name is left out.
    if (selection.kind && !selection.kind->empty() && selection.kind != selection.name) parts.push_back(*selection.kind);
    if (selection.storey && !selection.storey->empty()) parts.push_back(*selection.storey);
    if (selection.page) parts.push_back("page " + std::to_string(*selection.page));
    if (parts.empty()) return std::nullopt;
    return joinedParts(parts, " · ");
}

// The warnings come first, dispute before assumptions, and the plain area chips follow in the
// order of the planes.
std::vector<TwinPopoverChip> twinPopoverChips(const TwinElementSelection& selection) {
    std::vector<TwinPopoverChip> chips;
    if (selection.disputed) chips.push_back({"disputed", true});
    for (const auto& entry : selection.assumed) chips.push_back({entry + " assumed", true});
    for (const auto& plane : selection.planes) {
        // Planes with no area, a non-finite one, or nothing above them get no chip.
        if (plane.aboveM2 && std::isfinite(*plane.aboveM2) && *plane.aboveM2 > 0) {
            chips.push_back({twoDecimals(*plane.aboveM2) + " m² above " + plane.tag, false});
        }
    }
    return chips;
}

std::optional<std::string> twinPopoverProvenance(const TwinElementSelection& selection) {
    if (!selection.editState) return std::nullopt;
    const auto& state = *selection.editState;
    const std::string source = state.source.value_or("");
    // A missing or unknown source falls back to "Edited", so the line always has a first part and
    // is never empty once an edit state exists.
    std::vector<std::string> parts{source == "agent"    ? "Agent"
                                   : source == "system" ? "System"
                                   : source == "person" ? "Person"
                                                        : "Edited"};
    if (state.byName) {
        const auto name = vondi::trimWhitespace(*state.byName);
        if (!name.empty()) parts.emplace_back(name);
    }
    if (state.locked) parts.emplace_back("Protected quantities");
    return joinedParts(parts, " · ");
}

std::string twinPricedCountLabel(const std::vector<std::string>& lineItemIds) {
    // The set drops repeats, so the ids a, a, b count as "2 items".
    const std::set<std::string> distinct(lineItemIds.begin(), lineItemIds.end());
    if (distinct.empty()) return "not priced yet";
    return plural(distinct.size(), "item");
}

// Ids are gathered in sets across all the element's marks, so the same line item proposed on two
// marks counts as one link. An id added on one mark and removed on another counts once on each
// side.
std::optional<std::string> twinAwaitingReview(const TwinElementSelection& selection,
                                              const std::vector<PooledOverlayChange>& pool) {
    const auto pending = twinPendingLinks(pool);
    std::set<std::string> added;
    std::set<std::string> removed;
    for (const auto& mark : selection.marks) {
        const auto found = pending.find(mark.markId);
        if (found == pending.end()) continue;
        added.insert(found->second.added().begin(), found->second.added().end());
        removed.insert(found->second.removed().begin(), found->second.removed().end());
    }
    std::vector<std::string> parts;
    if (!added.empty()) parts.push_back(plural(added.size(), "link") + " awaiting review");
    if (!removed.empty()) parts.push_back(plural(removed.size(), "unlink") + " awaiting review");
    if (parts.empty()) return std::nullopt;
    return joinedParts(parts, " · ");
}

std::vector<std::string> twinMeasuredLines(const TwinElementSelection& selection) {
    const std::string unit = selection.unit.value_or("");
    const std::optional<double> v = selection.value;
    std::vector<std::string> lines;
    if (!selection.face) {
        if (!v) return lines;
        // Trimming removes the space left at the end when there is no unit.
        lines.emplace_back(vondi::trimWhitespace(twinFigureText(*v) + " " + unit));
        return lines;
    }
    const auto& face = *selection.face;
    const double height = face.topZ - face.baseZ;
    // Without a gross area the face's total stands in for it.
    const double area = face.grossM2.value_or(face.totalM2);
    std::optional<double> length;
    if (v) {
        const auto dimension = measurementUnitDimension(unit);
        // Only a unit of dimension 1 can give a length; the factor scales it to the metres printed
        // below. For an area or a count, length stays empty and the product is not tried.
        if (dimension && dimension->dimension == 1) length = *v * dimension->factor;
    }
    // The product is shown only if it really gives the face's area: 5 m long and 2.4 m high
    // against 12 m² reads "5.0 m × 2.4 m = 12.0 m²". Otherwise the measured value and the model's
    // area stand on separate lines, so no false sum is written.
    if (length && quantityMatchesFigure(*length * height, area)) {
        lines.push_back(twinFigureText(*length) + " m × " + twinFigureText(height) + " m = " + twinFigureText(area) +
                        " m²");
    } else {
        if (v) {
            lines.emplace_back(vondi::trimWhitespace("Measured " + twinFigureText(*v) + " " +
                                                     QsFormat::displayUnit(selection.unit)));
        }
        lines.push_back("Model face " + twinFigureText(area) + " m²");
    }
    if (!face.openings.empty()) {
        std::vector<std::string> openings;
        for (const auto& opening : face.openings) openings.push_back(twinFigureText(opening.areaM2));
        lines.push_back(twinFigureText(area) + " m² − " + joinedParts(openings, " − ") + " m² = " +
                        twinFigureText(face.totalM2) + " m²");
    }
    return lines;
}

}  // namespace quillory
