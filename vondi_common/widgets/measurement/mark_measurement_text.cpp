/*
 * Turns a mark on a page into its figure text, a length or an area with a unit, or into nothing
 * when no figure can be had. A saved measurement goes before a computed one; computing takes
 * points held as fractions of the page, turns them into paper millimetres, then applies the scale
 * and the repeat count. Frame members on one layer form a run that speaks through its first
 * member, so PageMarks looks up runs and carriers, either by scanning the page or through an index
 * filled before a frame member asks. A group of marks takes its own path: a shared saved figure,
 * then the sum of saved areas, then a total computed from the marks.
 */
#include "vondi_common/widgets/measurement/mark_measurement_text.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/mark_metadata.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>
#include <unordered_map>

namespace vondi {

namespace {

// The view points into the mark's own metadata, so it must not outlive the mark or a change to
// that metadata. A missing type, or one that is not a string, gives an empty view, which matches
// none of the kinds compared for in the callers.
std::string_view markKind(const Annotation& mark) {
    const Json* type = mark.metadata.is_object() ? mark.metadata.findMember("type") : nullptr;
    if (type && type->is_string()) return type->stringRef();
    return {};
}

// The mark's shape class; `exact` when it is that class itself, whose points
// are known without asking for them. A label of every mark asks: the exact
// type is compared first, a cast is tried only for a class made from a shape.
struct MarkShape {
    const LinearAnnotation* line = nullptr;
    const RectangleAnnotation* rectangle = nullptr;
    const OvalAnnotation* oval = nullptr;
    const FreeformAnnotation* freeform = nullptr;
    bool exact = true;
};

// Sets the pointer for the mark's shape and leaves the others null; a mark of an unrelated class
// ends with all four null. The mark must outlive the result, which holds plain pointers to it.
MarkShape markShape(const Annotation& mark) {
    MarkShape shape;
    const std::type_info& type = typeid(mark);
    if (type == typeid(FreeformAnnotation)) shape.freeform = static_cast<const FreeformAnnotation*>(&mark);
    else if (type == typeid(RectangleAnnotation)) shape.rectangle = static_cast<const RectangleAnnotation*>(&mark);
    else if (type == typeid(LinearAnnotation)) shape.line = static_cast<const LinearAnnotation*>(&mark);
    else if (type == typeid(OvalAnnotation)) shape.oval = static_cast<const OvalAnnotation*>(&mark);
    else {
        // A class derived from a shape may list its points differently, so `exact` is cleared and
        // computedText then asks lines and rectangles for their points instead of reading their
        // fields.
        shape.exact = false;
        shape.freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
        shape.rectangle = dynamic_cast<const RectangleAnnotation*>(&mark);
        shape.line = dynamic_cast<const LinearAnnotation*>(&mark);
        shape.oval = dynamic_cast<const OvalAnnotation*>(&mark);
    }
    return shape;
}

const FreeformAnnotation* asFreeform(const Annotation& mark) { return markShape(mark).freeform; }

// Most marks have no snap evidence: not worth the reader's call.
std::optional<AnnotationSnapRecord> snapRecordOf(const Annotation& mark) {
    const Json* snap = mark.metadata.is_object() ? mark.metadata.findMember("snap") : nullptr;
    if (!snap || !snap->is_object()) return std::nullopt;
    return readOrNothing([&] { return annotationSnapRecord(mark); });
}

// An infinite scale is greater than zero, so the comparison alone would let it through; NaN fails
// both tests.
bool usableScale(const std::optional<double>& scale) { return scale && std::isfinite(*scale) && *scale > 0; }

bool usableSize(const std::optional<MarkSize>& size) {
    return size && std::isfinite(size->width) && size->width > 0 && std::isfinite(size->height) && size->height > 0;
}

// Two decimals, then trailing zeros and a bare point removed.
std::string trimmedNumber(double value) {
    std::string text = fixedDecimals(value, 2);
    // Without this test the loop below would eat zeros that count: "100" would shrink to "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    // 2.50 ends as "2.5", while 3.00 has become "3." by now and loses its point here.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Only these exact spellings are rewritten; "mm2" or "M2" comes back as it is.
std::string unitWord(const std::string& unit) {
    if (unit == "m2") return "m²";
    if (unit == "m3") return "m³";
    return unit;
}

std::string numberWithUnit(double value, const std::string& unit) {
    return trimmedNumber(value) + " " + unitWord(unit);
}

// Decides whether a saved figure is looked for among areas or lengths. A closed freeform counts as
// an area unless it is a frame member, whose figure is a length even when its outline is closed.
bool isAreaMark(const Annotation& mark) {
    const MarkShape shape = markShape(mark);
    if (shape.rectangle) return true;
    return shape.freeform && shape.freeform->isClosed && markKind(mark) != "frameMember";
}

// Joins the figures stated in the metadata to the measured text, in the order the object yields
// them. With the text "3.4 m" and stated values of 3.5 in "m" and 12 in "m2" the result is
// "measured 3.4 m · stated 3.5 m, 12 m²".
std::string withStatedFigures(const Annotation& mark, std::string text) {
    const Json* stated = mark.metadata.is_object() ? mark.metadata.findMember("statedFigures") : nullptr;
    if (!stated || !stated->is_object()) return text;
    std::string figures;
    for (const auto& [key, entry] : stated->objectRef()) {
        if (!entry.is_object()) continue;
        const Json* value = entry.findMember("value");
        const Json* unit = entry.findMember("unit");
        // An entry without both a numeric value and a string unit is passed over, so one bad entry
        // does not cost the others their place.
        if (!value || !value->is_number() || !unit || !unit->is_string()) continue;
        const double number = value->get<double>();
        if (!std::isfinite(number)) continue;
        if (!figures.empty()) figures += ", ";
        figures += numberWithUnit(number, unit->stringRef());
    }
    // The word "measured" makes sense only beside a stated figure, so with no valid entry the text
    // goes back unchanged.
    if (figures.empty()) return text;
    return "measured " + text + " · stated " + figures;
}

// Freeform points are fractions of the page: x = 0.5 on a page 420 mm wide lands at 210 mm. Other
// shapes give their points through toAbsoluteCoordinates. The result is in paper millimetres,
// before any scale.
std::vector<MarkPoint> pointsInPaperMM(const Annotation& mark, const MarkSize& pageMM) {
    if (const FreeformAnnotation* freeform = asFreeform(mark)) {
        std::vector<MarkPoint> points;
        points.reserve(freeform->points.size());
        for (const MarkPoint& p : freeform->points) points.push_back({p.x * pageMM.width, p.y * pageMM.height});
        return points;
    }
    return mark.toAbsoluteCoordinates(pageMM);
}

std::vector<MeasurementPiece> measurementPieces(const Annotation& mark, double radiusPerPoint = kMillimetresPerPoint) {
    const std::vector<AnnotationPiece> pieces = readOrNothing([&] { return annotationPieces(mark.metadata); });
    std::vector<MeasurementPiece> out;
    out.reserve(pieces.size());
    for (const AnnotationPiece& piece : pieces) {
        // A straight piece keeps centre and radius empty; only an arc fills them in below.
        MeasurementPiece converted{piece.start, piece.end, std::nullopt, std::nullopt, piece.sweepDegrees};
        if (piece.isArc) {
            converted.centre = piece.centre;
            // The radius is stored in points while the page size is in millimetres, so it is
            // converted before the two meet in one length. An arc without a stored radius keeps
            // its centre and leaves the radius empty.
            if (piece.radiusPts) converted.radius = *piece.radiusPts * radiusPerPoint;
        }
        out.push_back(converted);
    }
    return out;
}

std::optional<double> pitchOf(const Annotation& mark) {
    // Most marks have no pitch; the reader would parse "null" to learn that.
    const Json* pitch = mark.metadata.is_object() ? mark.metadata.findMember("pitchDegrees") : nullptr;
    if (!pitch || pitch->is_null()) return std::nullopt;
    return readOrNothing([&] { return annotationPitchDegrees(mark.metadata); });
}

// A mark with no recorded length counts as 0, so in a run it adds nothing and does not void the
// total. The value is taken as recorded, with neither scale nor repeat count applied.
double memberLength(const Annotation& mark) {
    return readOrNothing([&]() -> std::optional<double> { return memberLengthMM(mark.metadata); }).value_or(0);
}

double framedRunLength(const std::vector<const Annotation*>& run) {
    double total = 0;
    for (const Annotation* member : run) total += memberLength(*member);
    return total;
}

// The page size the computed figures use; none when unusable.
std::optional<MarkSize> pageSizeMM(const AnnotationOverlayData& data) {
    // A physical size, when present, is the one used. If it is unusable, such as a width of 0, the
    // result is none; the paper format is not tried in its place.
    std::optional<MarkSize> size = data.physicalPageSizeMM ? data.physicalPageSizeMM : paperSpaceSize(data.paperFormat);
    if (!usableSize(size)) return std::nullopt;
    return size;
}

// A frame member's run: its trimmed layer; none for other marks.
std::optional<std::string> runKey(const Annotation& mark, std::string_view kind) {
    if (kind != "frameMember") return std::nullopt;
    return annotationLayerName(mark);
}

std::optional<std::string> runKey(const Annotation& mark) { return runKey(mark, markKind(mark)); }

// The id is compared as well as the address, so a copy of a page's mark is still recognised as
// that mark.
bool sameMark(const Annotation& a, const Annotation& b) { return &a == &b || a.id == b.id; }

bool carriesMeasurement(const Annotation& mark, const std::vector<MarkMeasurement>& wanted) {
    for (const MarkMeasurement& m : mark.measurements) {
        for (const MarkMeasurement& w : wanted) {
            if (m.id == w.id) return true;
        }
    }
    return false;
}

// The figure words after a computed figure.
std::string computedSuffixes(const Annotation& mark, const AnnotationOverlayData& data,
                             const std::optional<AnnotationSnapRecord>& snap, std::string figure) {
    // A mark derived from CAD gets only the CAD word and its adjustment; the sheet and preview
    // words below are not for it.
    if (data.cadDerivedIds.contains(mark.id)) return (figure += " · CAD") += annotationAdjustedSuffix(mark);
    // With every condition met the order is fixed: "12 m · sheet · adjusted to 11.5 m · preview".
    if (snap && snap->hasAgreeingEdge()) figure += " · sheet";
    figure += annotationAdjustedSuffix(mark);
    if (data.physicalPageSizeMM) figure += " · preview";
    return figure;
}

double multiplicity(const Annotation& mark) { return static_cast<double>(annotationMeasurementMultiplicity(mark)); }

// Where a mark's frame run and the first carrier of its saved figures are
// found: by scanning the page's marks for one text, or through an index
// built while the texts of a whole page are made. Only frame members ask,
// so the index is complete before the first of them is asked.
class PageMarks {
public:
    // Keeps a reference, so the overlay data must outlive this object, and its list of marks must
    // not change once add has stored positions and addresses.
    explicit PageMarks(const AnnotationOverlayData& data) : data_(data) {}

    // The page's marks go in in order, each with its kind.
    void add(std::size_t position, const Annotation& mark, std::string_view kind) {
        // From the first add on, firstCarrier answers from the index alone, so a mark not yet
        // added cannot be found as a carrier.
        indexed_ = true;
        std::size_t run = 0;  // the run of marks without a key
        if (std::optional<std::string> key = runKey(mark, kind)) {
            // Offers the next free slot as the key's run. A new key takes it and a known key keeps
            // its old one: with one run present, the first "A" gets 1 and the list grows to 2, and
            // the second "A" gets 1 again, which no longer equals the size, so no run is added.
            run = keyed_.emplace(std::move(*key), runs_.size()).first->second;
            if (run == runs_.size()) runs_.emplace_back();
        }
        runs_[run].push_back(&mark);
        if (kind == "frameMember") runOf_.emplace(&mark, run);
        // emplace leaves an existing entry alone, so each id stays tied to the earliest mark that
        // carries it. This holds because marks are added in page order.
        for (const MarkMeasurement& m : mark.measurements) carriers_.emplace(m.id, position);
    }

    // Gives the marks of the same run in page order. The reference may point to the scratch list,
    // which the next scanning call overwrites, so use the result before asking for another run.
    const std::vector<const Annotation*>& run(const Annotation& mark) const {
        if (indexed_) {
            // The index is keyed by address, so a copy of a mark is not found here and falls
            // through to the scan.
            if (const auto found = runOf_.find(&mark); found != runOf_.end()) return runs_[found->second];
        }
        const std::optional<std::string> key = runKey(mark);
        scratch_.clear();
        for (const AnnotationPtr& other : data_.annotations) {
            // Two absent keys compare equal, so the scan groups marks without a key just as slot 0
            // does in the index. Both ways must keep the same grouping, or a mark's text would
            // depend on which one was used.
            if (other && runKey(*other) == key) scratch_.push_back(other.get());
        }
        return scratch_;
    }

    // The first of the page's marks that carries one of the mark's measurement ids.
    const Annotation* firstCarrier(const Annotation& mark) const {
        if (indexed_) {
            // The list size stands for "not found", being one past the last position. With ids
            // first carried at positions 4 and 2, the result is the mark at 2.
            std::size_t first = data_.annotations.size();
            for (const MarkMeasurement& m : mark.measurements) {
                const auto found = carriers_.find(m.id);
                if (found != carriers_.end()) first = std::min(first, found->second);
            }
            return first < data_.annotations.size() ? data_.annotations[first].get() : nullptr;
        }
        for (const AnnotationPtr& other : data_.annotations) {
            if (other && carriesMeasurement(*other, mark.measurements)) return other.get();
        }
        return nullptr;
    }

    // The page size the computed figures use; none when unusable.
    const std::optional<MarkSize>& pageMM() const {
        // The flag is separate from the size because "none" is a valid answer too, and it should
        // not be worked out again for each mark.
        if (!pageMMKnown_) {
            pageMM_ = pageSizeMM(data_);
            pageMMKnown_ = true;
        }
        return pageMM_;
    }

    const AnnotationOverlayData& data() const { return data_; }

private:
    const AnnotationOverlayData& data_;
    bool indexed_ = false;
    std::unordered_map<std::string, std::size_t> keyed_;
    // Starts with one empty run, slot 0, for marks without a key; keyed runs therefore begin at 1.
    std::vector<std::vector<const Annotation*>> runs_ = {{}};
    // Frame members only: no other mark asks for its run.
    std::unordered_map<const Annotation*, std::size_t> runOf_;
    std::unordered_map<std::string, std::size_t> carriers_;
    // This list and the cached page size change inside const methods, so two threads must not use
    // one PageMarks at the same time without a lock.
    mutable std::vector<const Annotation*> scratch_;
    mutable std::optional<MarkSize> pageMM_;
    mutable bool pageMMKnown_ = false;
};

// Without a physical page size the run's figure is the sum of recorded member lengths. With one,
// each member is measured from its pieces at its own scale and repeat count, and the text is
// marked as a preview.
std::optional<std::string> frameMemberText(const Annotation& mark, const PageMarks& page, const MarkSize& pageMM,
                                           const std::optional<std::string>& unitSystem) {
    const AnnotationOverlayData& data = page.data();
    const std::vector<const Annotation*>& run = page.run(mark);
    // Only the first member of a run carries the text; the rest return nothing, so the total is
    // not repeated along the run.
    if (run.size() > 1 && !sameMark(*run.front(), mark)) return std::nullopt;
    if (!data.physicalPageSizeMM) {
        // A run can be empty when the mark is not on the page's list; its own recorded length is
        // then used, as for a run of one.
        const double total = run.size() <= 1 ? memberLength(mark) : framedRunLength(run);
        if (total > 0) return formatMeasurement(total, unitSystem);
        return std::nullopt;
    }
    double total = 0;
    for (const Annotation* member : run) {
        const std::optional<double> scale = annotationEffectiveScale(*member, data.scaleDenominator);
        // One member without a usable scale or without pieces voids the figure for the whole run,
        // since a total that leaves a member out would read as complete.
        if (!usableScale(scale)) return std::nullopt;
        const std::optional<double> length = annotationRunLengthMM(*member, pageMM, *scale);
        if (!length) return std::nullopt;
        total += *length * multiplicity(*member);
    }
    return formatMeasurement(total, unitSystem) + " · preview";
}

// Computes the figure from geometry, for marks whose saved measurements gave no text. Lines give a
// length, rectangles and closed freeforms an area, open freeforms a length, ovals nothing.
std::optional<std::string> computedText(const Annotation& mark, std::string_view markType, const PageMarks& page,
                                        const std::optional<std::string>& unitSystem) {
    const AnnotationOverlayData& data = page.data();
    const std::optional<double> effective = annotationEffectiveScale(mark, data.scaleDenominator);
    if (!usableScale(effective)) return std::nullopt;
    const double scale = *effective;
    const std::optional<MarkSize>& pageMM = page.pageMM();
    if (!pageMM) return std::nullopt;
    const MarkShape shape = markShape(mark);
    const FreeformAnnotation* freeform = shape.freeform;
    // The kind counts for freeforms only: a rectangle whose type says "frameMember" is still
    // measured as a rectangle.
    const std::string_view kind = freeform ? markType : std::string_view();
    // Frame members and text marks need neither the points nor the snap record.
    if (kind == "text" || kind == "symbolCount") return std::nullopt;
    if (kind == "frameMember") return frameMemberText(mark, page, *pageMM, unitSystem);
    if (shape.oval) return std::nullopt;

    if (const LinearAnnotation* line = shape.line) {
        MarkPoint start, end;
        if (shape.exact) {
            // What toAbsoluteCoordinates gives, without a list for two points.
            start = {line->startPoint.x * pageMM->width, line->startPoint.y * pageMM->height};
            end = {line->endPoint.x * pageMM->width, line->endPoint.y * pageMM->height};
        } else {
            const std::vector<MarkPoint> points = pointsInPaperMM(mark, *pageMM);
            if (points.size() < 2) return std::nullopt;
            start = points[0];
            end = points[1];
        }
        const std::optional<AnnotationSnapRecord> snap = snapRecordOf(mark);
        std::optional<PrintedDimensionConfirmation> confirmation;
        if (snap) confirmation = snap->confirmationForEdgeFrom(0);
        std::string figure;
        // When the sheet's printed dimension agrees with the line's edge, that printed length is
        // shown in place of the measured one, and neither the scale nor the repeat count is
        // applied to it.
        if (confirmation && confirmation->agrees) {
            figure = formatStatedDimension(unitSystem, confirmation->printedMM);
        } else {
            const double length = std::hypot(end.x - start.x, end.y - start.y);
            // A line of 50 mm on paper at a scale of 100, repeated 3 times, gives 50 * 100 * 3 =
            // 15000 mm.
            figure = formatMeasurement(length * scale * multiplicity(mark), unitSystem);
        }
        return computedSuffixes(mark, data, snap, std::move(figure));
    }
    if (const RectangleAnnotation* rectangle = shape.rectangle) {
        double across, down;
        if (shape.exact) {
            // The bottom-right corner less the top-left one, as toAbsoluteCoordinates lists them.
            const MarkRect& r = rectangle->rectangle;
            across = r.right * pageMM->width - r.left * pageMM->width;
            down = r.bottom * pageMM->height - r.top * pageMM->height;
        } else {
            const std::vector<MarkPoint> points = pointsInPaperMM(mark, *pageMM);
            if (points.size() < 4) return std::nullopt;
            across = points[3].x - points[0].x;
            down = points[3].y - points[0].y;
        }
        // The absolute value covers a rectangle whose corners are stored the other way round. Each
        // side is scaled by itself, so the area grows with the square of the scale: 20 by 30 mm at
        // 50 is 1000 * 1500 = 1500000 mm².
        const double width = std::fabs(across) * scale;
        const double height = std::fabs(down) * scale;
        const double area = width * height * multiplicity(mark);
        return computedSuffixes(mark, data, snapRecordOf(mark), formatPitchedArea(pitchOf(mark), unitSystem, area));
    }
    if (!freeform) return std::nullopt;
    const std::vector<MarkPoint>& points = freeform->points;
    // An open freeform is a path and gets a length, except a polygon, which is taken as an area
    // even when its outline is not marked closed.
    if (!freeform->isClosed && kind != "polygon") {
        std::optional<double> length = annotationRunLengthMM(mark, *pageMM, scale);
        // Pieces can hold arcs and so go first. Without them the straight distances between
        // neighbouring points are added up, which gives 0 for fewer than two points.
        if (!length) {
            const std::vector<MarkPoint> paperPoints = pointsInPaperMM(mark, *pageMM);
            double paper = 0;
            for (std::size_t i = 1; i < paperPoints.size(); ++i) {
                paper += std::hypot(paperPoints[i].x - paperPoints[i - 1].x, paperPoints[i].y - paperPoints[i - 1].y);
            }
            length = paper * scale;
        }
        return formatMeasurement(*length * multiplicity(mark), unitSystem);
    }
    // Fewer than three points enclose no area, so there is no figure rather than a zero.
    if (points.size() < 3) return std::nullopt;
    const double area = annotationPlanAreaMM2(mark, *pageMM, scale) * multiplicity(mark);
    return computedSuffixes(mark, data, snapRecordOf(mark), formatPitchedArea(pitchOf(mark), unitSystem, area));
}

}  // namespace

// Converts a saved length to millimetres: 2.5 in "m" gives 2500. An unknown unit, area units
// included, gives nothing, which lets the caller try the mark's next measurement.
std::optional<double> savedLengthMM(double value, const std::string& unit) {
    const std::string lower = lowerCaseForMatching(unit);
    if (lower == "mm") return value;
    if (lower == "cm") return value * 10;
    if (lower == "m") return value * 1000;
    if (lower == "ft") return value * kMillimetresPerFoot;
    if (lower == "in") return value * kMillimetresPerInch;
    return std::nullopt;
}

std::optional<double> savedAreaMM2(double value, const std::string& unit) {
    std::string lower = lowerCaseForMatching(unit);
    // The sign takes more than one byte in UTF-8, so its whole length is replaced. Each turn
    // removes one sign, so the loop ends. With the caret erased as well, "m²", "m^2" and "m2" all
    // reach the same comparison.
    for (std::size_t at; (at = lower.find("²")) != std::string::npos;) lower.replace(at, std::string("²").size(), "2");
    std::erase(lower, '^');
    if (lower == "mm2") return value;
    if (lower == "cm2") return value * 100;
    if (lower == "m2") return value * kSquareMillimetresPerSquareMetre;
    if (lower == "ft2") return value * kMillimetresPerFoot * kMillimetresPerFoot;
    return std::nullopt;
}

// Uses the first measurement whose unit fits the mark, an area for area marks and a length for the
// rest, and formats it in the wanted unit system.
std::optional<std::string> annotationSavedMeasurementText(const Annotation& mark,
                                                          const std::optional<std::string>& unitSystem) {
    if (mark.measurements.empty()) return std::nullopt;
    const bool area = isAreaMark(mark);
    for (const MarkMeasurement& m : mark.measurements) {
        if (area) {
            if (std::optional<double> mm2 = savedAreaMM2(m.value, m.unit)) {
                return withStatedFigures(mark, formatArea(*mm2, unitSystem));
            }
        } else if (std::optional<double> mm = savedLengthMM(m.value, m.unit)) {
            return withStatedFigures(mark, formatMeasurement(*mm, unitSystem));
        }
    }
    // No unit fitted, so the first measurement is shown in its own unit without conversion: a
    // rectangle that holds only 12 in "m" reads "12 m". A value that is not finite gives nothing,
    // and the caller goes on to compute.
    const MarkMeasurement& first = mark.measurements.front();
    if (!std::isfinite(first.value)) return std::nullopt;
    return withStatedFigures(mark, numberWithUnit(first.value, first.unit));
}

// Lists adjusted values that differ from the measured ones, each distinct text once, as in " ·
// adjusted to 4.2 m, 5 m". Without such a value the result is empty, so callers can append it
// without a test.
std::string annotationAdjustedSuffix(const Annotation& mark) {
    std::vector<std::string> texts;
    for (const MarkMeasurement& m : mark.measurements) {
        // NaN on either side differs too.
        if (!m.adjustedValue || *m.adjustedValue == m.value) continue;
        // An empty unit leaves a space after the number; trimming removes it before the texts are
        // compared.
        std::string text(trimWhitespace(numberWithUnit(*m.adjustedValue, m.unit)));
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    if (texts.empty()) return {};
    std::string suffix = " · adjusted to ";
    for (std::size_t i = 0; i < texts.size(); ++i) suffix += (i ? ", " : "") + texts[i];
    return suffix;
}

// Picks the scale for one mark: its own calibration when that belongs to a view or names no page,
// else the page's scale. With a page scale of 100, a calibration of 50 with a view id gives 50,
// while one with only a page id gives 100. The result may be empty or unusable, so callers test it
// with usableScale.
std::optional<double> annotationEffectiveScale(const Annotation& mark, std::optional<double> pageScale) {
    const Json* calibration = mark.metadata.is_object() ? mark.metadata.findMember("calibration") : nullptr;
    if (!calibration || !calibration->is_object()) return pageScale;
    const Json* viewId = calibration->findMember("view_id");
    const bool hasView = viewId && viewId->is_string() && !viewId->stringRef().empty();
    if (!hasView) {
        const Json* pageUid = calibration->findMember("page_uid");
        // A null or an empty string counts as no page id; a value of another type, such as a
        // number, counts as one.
        const bool hasPage = pageUid && !pageUid->is_null() && !(pageUid->is_string() && pageUid->stringRef().empty());
        if (hasPage) return pageScale;
    }
    const Json* denominator = calibration->findMember("scale_denominator");
    if (denominator && denominator->is_number()) {
        const double value = denominator->get<double>();
        if (std::isfinite(value) && value > 0) return value;
    }
    return pageScale;
}

// The result is at least 1, so multiplying by it never wipes out a figure. A missing, zero or
// negative count, or one not held as an integer, is read as 1.
std::int64_t annotationMeasurementMultiplicity(const Annotation& mark) {
    const Json* count = mark.metadata.is_object() ? mark.metadata.findMember("repeatCount") : nullptr;
    if (!count) return 1;
    if (count->is_number_unsigned()) {
        const std::uint64_t value = count->uint64();
        if (value == 0) return 1;
        // A count beyond the signed range is held at its maximum, as the cast could otherwise turn
        // it negative.
        return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
    }
    if (count->is_number_integer() && count->int64() > 0) return count->int64();
    return 1;
}

std::optional<double> annotationRunLengthMM(const Annotation& mark, const MarkSize& pageMM, double scale,
                                            double radiusPerPoint) {
    const std::vector<MeasurementPiece> pieces = measurementPieces(mark, radiusPerPoint);
    // Nothing, rather than 0, tells the caller that the mark has no pieces, so it can measure by
    // points or give up the total.
    if (pieces.empty()) return std::nullopt;
    double total = 0;
    for (const MeasurementPiece& piece : pieces) {
        total += annotationPieceLength(piece.centre, piece.end, pageMM, piece.radius, piece.start, piece.sweepDegrees);
    }
    return total * scale;
}

double annotationPlanAreaMM2(const Annotation& mark, const MarkSize& pageMM, double scale, double radiusPerPoint) {
    // The pieces go with the outer ring only; the holes below are measured from their points
    // alone.
    double area = annotationRingArea(mark.getDefininingPoints(), pageMM, measurementPieces(mark, radiusPerPoint));
    const std::vector<std::vector<MarkPoint>> holes =
        readOrNothing([&] { return annotationHoles(mark.metadata); });
    for (const std::vector<MarkPoint>& hole : holes) area -= annotationRingArea(hole, pageMM);
    // Holes larger than the ring would leave a negative area, which is held at 0.
    if (area < 0) area = 0;
    // The area is still in paper units, so the scale applies once for each direction: a ring of
    // 500 less a hole of 80 is 420, and at 50 that makes 420 * 2500 = 1050000 mm².
    return area * scale * scale;
}

std::optional<MarkSize> paperSpaceSize(const std::optional<std::string>& paperFormat) {
    const std::optional<MarkSize> size = paperFormatSize(paperFormat);
    if (!size) return std::nullopt;
    const double shorter = std::min(size->width, size->height);
    const double longer = std::max(size->width, size->height);
    // The format's name decides the orientation, whichever way round the size was listed: 297 by
    // 420 becomes 420 wide with "landscape" in the name and 297 wide without it. Reading the name
    // here relies on paperFormatSize giving no size for an absent format.
    if (lowerCaseForMatching(*paperFormat).find("landscape") != std::string::npos) return MarkSize{longer, shorter};
    return MarkSize{shorter, longer};
}

std::string formatStatedDimension(const std::optional<std::string>& unitSystem, double lengthMM) {
    // Metric lengths from one metre up keep three decimals, so a printed 2345 mm reads "2.345 m"
    // and loses no millimetre.
    if (!isImperialUnitSystemName(unitSystem) && lengthMM >= 1000) return fixedDecimals(lengthMM / 1000, 3) + " m";
    return formatMeasurement(lengthMM, unitSystem);
}

std::optional<std::string> annotationGroupName(const Annotation& mark) {
    return readOrNothing([&] { return annotationGroupId(mark.metadata); });
}

std::optional<std::string> annotationLayerName(const Annotation& mark) {
    const Json* layer = mark.metadata.is_object() ? mark.metadata.findMember("layer") : nullptr;
    if (!layer || !layer->is_string()) return std::nullopt;
    // Trimmed because the name serves as the run key: " A " and "A" must fall in the same run. A
    // blank name counts as no layer.
    std::string name(trimWhitespace(layer->stringRef()));
    if (name.empty()) return std::nullopt;
    return name;
}

namespace {

// The shared route for one mark and for a whole page. These steps depend on their order: kinds
// without text leave first, then frame members whose saved figure another mark already shows, then
// saved figures, and computing comes last.
std::optional<std::string> measurementText(const Annotation& mark, std::string_view kind, const PageMarks& page,
                                           const std::optional<std::string>& unitSystem) {
    if (kind == "symbolCount" || kind == "boundary") return std::nullopt;
    // One frame member speaks for all that share a saved figure.
    if (kind == "frameMember" && !mark.measurements.empty()) {
        // The first carrier is sought among all the page's marks, not only frame members. If it is
        // another mark, this one stays silent so that the shared figure appears once.
        const Annotation* carrier = page.firstCarrier(mark);
        if (carrier && !sameMark(*carrier, mark)) return std::nullopt;
    }
    if (std::optional<std::string> saved = annotationSavedMeasurementText(mark, unitSystem)) {
        if (page.data().cadDerivedIds.contains(mark.id)) *saved += " · CAD";
        return *saved + annotationAdjustedSuffix(mark);
    }
    return computedText(mark, kind, page, unitSystem);
}

}  // namespace

// The PageMarks here has no index, so a frame member scans the whole page. For the texts of a full
// page annotationMeasurementTexts avoids repeating that scan for each member.
std::optional<std::string> annotationMeasurementText(const Annotation& mark, const AnnotationOverlayData& data,
                                                     const std::optional<std::string>& unitSystem) {
    return measurementText(mark, markKind(mark), PageMarks(data), unitSystem);
}

// The result has one entry for each position in data.annotations; null marks, marks without a
// figure and those left out by frameMembersOnly keep an empty entry.
std::vector<std::optional<std::string>> annotationMeasurementTexts(const AnnotationOverlayData& data,
                                                                   const std::optional<std::string>& unitSystem,
                                                                   bool frameMembersOnly) {
    // One pass over the page: frame members, which need the whole page's
    // runs and carriers, wait until every mark is in the index.
    PageMarks page(data);
    std::vector<std::optional<std::string>> texts(data.annotations.size());
    std::vector<std::pair<std::size_t, std::string_view>> frameMembers;
    for (std::size_t i = 0; i < data.annotations.size(); ++i) {
        const Annotation* mark = data.annotations[i].get();
        if (!mark) continue;
        const std::string_view kind = markKind(*mark);
        // Every mark is indexed, even when only frame members get texts, since a mark of another
        // kind can be the first carrier of a frame member's saved figure.
        page.add(i, *mark, kind);
        if (kind == "frameMember") frameMembers.emplace_back(i, kind);
        else if (!frameMembersOnly) texts[i] = measurementText(*mark, kind, page, unitSystem);
    }
    for (const auto& [i, kind] : frameMembers) texts[i] = measurementText(*data.annotations[i], kind, page, unitSystem);
    return texts;
}

// Gives one figure for a group by trying the sources in turn: a saved figure common to all, the
// sum of saved areas, the total of frame lengths, then the computed total of areas. Null marks are
// dropped first, and an empty group has no figure.
std::optional<std::string> annotationGroupMeasurementText(const std::vector<AnnotationPtr>& marks,
                                                          const AnnotationOverlayData& data,
                                                          const std::optional<std::string>& unitSystem) {
    std::vector<const Annotation*> list;
    for (const AnnotationPtr& mark : marks) {
        if (mark) list.push_back(mark.get());
    }
    if (list.empty()) return std::nullopt;

    // One saved figure that every mark carries.
    const bool allSaved = std::all_of(list.begin(), list.end(), [](const Annotation* m) { return !m->measurements.empty(); });
    if (allSaved) {
        for (const MarkMeasurement& candidate : list.front()->measurements) {
            const bool shared = std::all_of(list.begin(), list.end(), [&](const Annotation* m) {
                return std::any_of(m->measurements.begin(), m->measurements.end(),
                                   [&](const MarkMeasurement& mm) { return mm.id == candidate.id; });
            });
            if (!shared) continue;
            if (std::optional<std::string> text = annotationSavedMeasurementText(*list.front(), unitSystem)) return text;
            // The text does not depend on which shared id was found, so trying another one would
            // give nothing again.
            break;
        }
    }

    // Saved areas, a measurement shared by several marks counted once.
    {
        std::vector<std::string> order;
        std::unordered_map<std::string, double> byId;
        bool every = true;
        for (const Annotation* mark : list) {
            bool found = false;
            for (const MarkMeasurement& m : mark->measurements) {
                if (std::optional<double> mm2 = savedAreaMM2(m.value, m.unit)) {
                    // emplace succeeds only for an id not seen before, so marks with ids a, a and
                    // b holding 2, 2 and 3 m² add up to 5 m². The separate order list makes the
                    // sum run in first-seen order instead of the map's.
                    if (byId.emplace(m.id, *mm2).second) order.push_back(m.id);
                    found = true;
                    break;
                }
            }
            // One mark without a saved area drops the whole saved sum, so saved and computed areas
            // are not mixed in one total.
            if (!found) {
                every = false;
                break;
            }
        }
        if (every) {
            double total = 0;
            for (const std::string& id : order) total += byId[id];
            return formatArea(total, unitSystem);
        }
    }

    std::vector<double> scales;
    for (const Annotation* mark : list) {
        const std::optional<double> scale = annotationEffectiveScale(*mark, data.scaleDenominator);
        // Every mark needs a usable scale, even one that adds no area below. This also keeps
        // scales[i] in step with list[i].
        if (!usableScale(scale)) return std::nullopt;
        scales.push_back(*scale);
    }

    const bool allFrames = std::all_of(list.begin(), list.end(), [](const Annotation* m) { return markKind(*m) == "frameMember"; });
    if (allFrames) {
        if (!data.physicalPageSizeMM) {
            const double total = framedRunLength(list);
            if (total > 0) return formatMeasurement(total, unitSystem);
            return std::nullopt;
        }
        double total = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::optional<double> length = annotationRunLengthMM(*list[i], *data.physicalPageSizeMM, scales[i]);
            // As in a single run, one member that cannot be measured leaves the group without a
            // figure.
            if (!length) return std::nullopt;
            total += *length * multiplicity(*list[i]);
        }
        return formatMeasurement(total, unitSystem) + " · preview";
    }

    const std::optional<MarkSize> pageMM = pageSizeMM(data);
    if (!pageMM) return std::nullopt;
    double total = 0;
    bool counted = false;
    bool pitchShared = true;
    std::optional<double> pitch;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FreeformAnnotation* freeform = asFreeform(*list[i]);
        if (!freeform) continue;
        const std::string_view kind = markKind(*list[i]);
        if (kind == "text" || kind == "symbolCount") continue;
        // Open paths and outlines with fewer than three points add no area; they are skipped and
        // do not void the total.
        if (!(freeform->isClosed || kind == "polygon") || freeform->points.size() < 3) continue;
        total += annotationPlanAreaMM2(*freeform, *pageMM, scales[i]) * multiplicity(*freeform);
        const std::optional<double> own = pitchOf(*freeform);
        // The first counted mark sets the pitch and each later one must equal it. Pitches of 30,
        // 30 and 45 share none, nor does 30 beside a mark without a pitch; the total is then
        // formatted without one.
        if (!counted) pitch = own;
        else if (own != pitch) pitchShared = false;
        counted = true;
    }
    // Tested by flag and not by the total, because counted marks may add up to an area of 0, which
    // is still a figure.
    if (!counted) return std::nullopt;
    return formatPitchedArea(pitchShared ? pitch : std::nullopt, unitSystem, total);
}

}  // namespace vondi
