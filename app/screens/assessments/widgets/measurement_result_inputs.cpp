/*
 * Turns the marks on a page into measurement figures, JSON payloads and a plan of what to save and
 * delete. buildMarkSaveInputs names the marks, has buildFiguresInput measure them through one
 * FigureBuilder, then writes a payload and a fingerprint per mark, in mark order. planMarkSave
 * takes those inputs with the same marks, pairs the marks with held ones by geometry key and
 * compares fingerprints to find the changes. The plan keeps indices only, so MarkSavePlan::upserts
 * must be given the same inputs again. A figure that spans several marks is repeated on each and
 * tied together by a measurementId.
 */
#include "app/screens/assessments/widgets/measurement_result_inputs.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/mark_metadata.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/es_space.h"
#include "vondi_common/utils/json_text_writer.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

// A repeat count above 2^31 is a slip, not a count: it counts as no whole number.
constexpr std::int64_t kLargestRepeatCount = std::int64_t{1} << 31;

// The prefix alone decides. Ids without it stay out of the payload in payloadOf and are passed
// over by editsHeldForWantOfScale.
bool isServerId(std::string_view id) { return id.starts_with("0x"); }

// Metadata that is not an object reads like a missing key, so callers have one null case to
// handle. The pointer goes into the mark's own metadata and lives no longer than that does.
const Json* metadataMember(const Annotation& mark, std::string_view key) {
    return mark.metadata.is_object() ? mark.metadata.findMember(key) : nullptr;
}

bool metadataTypeIs(const Annotation& mark, std::string_view type) {
    const Json* value = metadataMember(mark, "type");
    return value && value->is_string() && value->stringRef() == type;
}

// Missing, not a text and blank after trimming all give nullopt, which lets countGroupOf fall
// through to its next choice.
std::optional<std::string> trimmedText(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    std::string text = marks::trimmed(value->stringRef());
    if (text.empty()) return std::nullopt;
    return text;
}

// Lowers ASCII letters only and whatever the locale is; the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string asciiLowered(std::string text) {
    for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

// A trailing " x 12" or "×3", removed.
std::string withoutMultiplier(const std::string& label) {
    // Compiled once, on the first call, and kept for the life of the process. The dollar option
    // makes the match end at the very end of the text, not before a final newline.
    static GRegex* const pattern = [] {
        GRegex* regex = g_regex_new(VONDI_ES_SPACE "*(?:x|\\x{D7})" VONDI_ES_SPACE "*[0-9]+" VONDI_ES_SPACE "*$",
                                    static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | G_REGEX_DOLLAR_ENDONLY),
                                    static_cast<GRegexMatchFlags>(0), nullptr);
        g_assert(regex);
        return regex;
    }();
    // GRegex wants valid UTF-8 here, so an ill-formed label comes back unchanged rather than
    // reaching the matcher.
    if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return label;
    // The literal form of replace takes the empty replacement as it is, with no backslash
    // references to expand. The result is a new GLib string, hence the copy and the g_free below.
    gchar* replaced = g_regex_replace_literal(pattern, label.data(), static_cast<gssize>(label.size()), 0, "",
                                              static_cast<GRegexMatchFlags>(0), nullptr);
    if (!replaced) return label;
    std::string out(replaced);
    g_free(replaced);
    return out;
}

// The values one call shares while it walks the marks.
class FigureBuilder {
public:
    FigureBuilder(const CustomFigureNames& customNames, const MeasurementsByMark& measurements, const MarkSize& page,
                  double mmPerUnit, const std::optional<double>& pageScale, const std::optional<std::string>& units)
        : customNames_(customNames),
          measurements_(measurements),
          page_(page),
          mmPerUnit_(mmPerUnit),
          pageScale_(pageScale),
          units_(units) {}

    // Zero stands for no usable scale. Callers test !(scale > 0), which turns away zero, negatives
    // and NaN in one go.
    double scaleOf(const Annotation& mark) const {
        return readOrNothing([&] { return annotationEffectiveScale(mark, pageScale_); }).value_or(0);
    }

    std::string figureName(const std::string& name) const {
        const auto found = customNames_.find(name);
        return found == customNames_.end() ? name : found->second;
    }

    // Points are fractions of the page, so each axis is first multiplied by its own page side. On
    // a 1000 by 800 page at 0.5 mm per unit and scale 100, k is 50; from (0.1, 0.1) to (0.4, 0.6)
    // gives 15000 and 20000 mm, a length of 25000 mm.
    double lineLengthMM(const MarkPoint& a, const MarkPoint& b, double scale) const {
        const double k = mmPerUnit_ * scale;
        const double dx = std::fabs(b.x - a.x) * page_.width * k;
        const double dy = std::fabs(b.y - a.y) * page_.height * k;
        return std::sqrt(dx * dx + dy * dy);
    }

    // The factor k goes into both sides, so the area grows with the square of the scale. The
    // absolute differences let the corners come in either order.
    double rectangleAreaMM2(const MarkRect& r, double scale) const {
        const double k = mmPerUnit_ * scale;
        return (std::fabs(r.right - r.left) * page_.width * k) * (std::fabs(r.bottom - r.top) * page_.height * k);
    }

    // Measured in page units, then taken to millimetres: a traced arc's
    // stated radius is in the page's own units, as its ends and centre are.
    double outlineAreaMM2(const Annotation& mark, double scale) const {
        return readOrNothing([&] { return annotationPlanAreaMM2(mark, page_, mmPerUnit_ * scale, 1); });
    }

    // Empty when the length cannot be read from the mark; singleMarkFigure then adds up the
    // straight stretches between the points instead. The scale is folded into the millimetres per
    // unit, so the last argument is 1.
    std::optional<double> piecesLengthMM(const Annotation& mark, double scale) const {
        return readOrNothing([&] { return annotationRunLengthMM(mark, page_, mmPerUnit_ * scale, 1); });
    }

    // A mark's share of a group's area. Lines, ovals, freeforms of two points or fewer and marks
    // without a usable scale give 0, so they can sit in a group without changing its sum. Whether
    // a freeform is closed is not asked here.
    double enclosedAreaMM2(const Annotation& mark) const {
        const double scale = scaleOf(mark);
        if (!(scale > 0)) return 0;
        if (const auto* rectangle = dynamic_cast<const RectangleAnnotation*>(&mark)) {
            return rectangleAreaMM2(rectangle->rectangle, scale);
        }
        const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
        if (freeform && freeform->points.size() > 2) return outlineAreaMM2(mark, scale);
        return 0;
    }

    // Takes millimetres and converts them to the unit system before the figure is stored. The
    // setKey matters only with two or more marks, where it may become part of the measurementId.
    void addLength(const std::vector<const Annotation*>& marks, const std::string& name, double mm,
                   const std::string& setKey = {}) {
        add(marks, name, linearMeasurementValueForSystem(units_, mm), linearMeasurementUnitForSystem(units_), setKey);
    }
    void addArea(const std::vector<const Annotation*>& marks, const std::string& name, double mm2,
                 const std::string& setKey = {}, std::optional<std::int64_t> pieces = std::nullopt) {
        add(marks, name, areaMeasurementValueForSystem(units_, mm2), areaMeasurementUnitForSystem(units_), setKey,
            pieces);
    }
    void addCount(const std::vector<const Annotation*>& marks, const std::string& name, const std::string& setKey) {
        add(marks, name, static_cast<double>(marks.size()), "ea", setKey);
    }

    void reserve(std::size_t marks) { figures_.reserve(marks); }

    // Hands the figures over by move, so call it once, after the last add. Dropped figures are
    // logged here as one count rather than one warning each.
    MarkFigures take() {
        if (leftOut_ > 0) {
            logWarning("Measurement figures left out: their value is not a finite number",
                       Json::object({{"count", static_cast<std::int64_t>(leftOut_)}}));
        }
        return std::move(figures_);
    }

private:
    // Finds the id under which a figure shared by several marks is already stored, so that a new
    // save updates it. Among measurements of the same unit, an equal label wins at once; failing
    // that, the first one met is taken, which keeps the id when the figure was renamed. With
    // nothing to take over, the id is built from the set and unit: key "count" and unit "ea" give
    // "new-count:ea".
    std::string sharedFigureId(const std::vector<const Annotation*>& marks, const std::string& name,
                               const std::string& unit, const std::string& setKey) const {
        const MarkMeasurement* first = nullptr;
        for (const Annotation* mark : marks) {
            const auto found = measurements_.find(mark->id);
            if (found == measurements_.end()) continue;
            for (const MarkMeasurement& m : found->second) {
                if (m.unit != unit) continue;
                // An equal label ends the search even when its id is empty; the built id is used
                // then, not the id of an earlier measurement with another label.
                if (m.label == name) return m.id.empty() ? "new-" + setKey + ":" + unit : m.id;
                if (!first) first = &m;
            }
        }
        if (first && !first->id.empty()) return first->id;
        return "new-" + setKey + ":" + unit;
    }

    // The one place where a figure record is made. The same text goes to each mark of the set, so
    // a reader can tell from any of them what the set measures.
    void add(const std::vector<const Annotation*>& marks, const std::string& name, double value,
             const std::string& unit, const std::string& setKey, std::optional<std::int64_t> pieces = std::nullopt) {
        const bool count = unit == "ea";
        // The repeat count applies to a length or area of a single mark. Sets are not multiplied,
        // and neither are counts. A repeat above the limit leaves the value as measured.
        if (!count && marks.size() == 1) {
            const std::int64_t repeat = annotationMeasurementMultiplicity(*marks.front());
            if (repeat <= kLargestRepeatCount) value *= static_cast<double>(repeat);
        }
        // JSON has no NaN or infinity: such a figure would make the payload invalid.
        if (!std::isfinite(value)) {
            ++leftOut_;
            return;
        }
        // Members appended in order: each key is new.
        Json record = Json::object();
        Json::object_t& members = record.get_ref<Json::object_t&>();
        members.reserve(5);
        members.emplace_back("label", Json(name));
        // Counts are written as integers, so three marks give 3 and not 3.0.
        members.emplace_back("value", count ? Json(static_cast<std::int64_t>(value)) : Json(value));
        members.emplace_back("unit", Json(unit));
        if (pieces) members.emplace_back("pieces", Json(*pieces));
        // Only a figure shared by two or more marks carries an id to tie its copies together.
        if (marks.size() >= 2) members.emplace_back("measurementId", Json(sharedFigureId(marks, name, unit, setKey)));
        if (marks.size() == 1) {
            figures_[marks.front()->id].push_back(std::move(record));
            return;
        }
        // Copied rather than moved, since each mark in the set needs the whole record.
        for (const Annotation* mark : marks) figures_[mark->id].push_back(record);
    }

    // Both maps are held by reference and must outlive the builder; the members after them are
    // copies.
    const CustomFigureNames& customNames_;
    const MeasurementsByMark& measurements_;
    MarkSize page_;
    double mmPerUnit_;
    std::optional<double> pageScale_;
    std::optional<std::string> units_;
    MarkFigures figures_;
    // Figures dropped by add because their value was not finite; reported by take.
    std::size_t leftOut_ = 0;
};

// Checks for infinity as well as sign, because an infinite page side would pass a plain test for
// being above zero.
bool finitePositive(const MarkSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

bool positiveFiniteScale(const std::optional<double>& scale) { return scale && std::isfinite(*scale) && *scale > 0; }

// Groups marks by key and remembers the order in which keys first appeared. An unordered_map has
// no dependable order, and the "Group n" numbers and the order of figures on a mark follow from
// it. The mark pointers are borrowed from the caller's list.
template <typename Key>
struct Groups {
    std::vector<Key> order;
    std::unordered_map<Key, std::vector<const Annotation*>> members;

    void add(const Key& key, const Annotation* mark) {
        // try_emplace adds an empty list only for a new key, so one lookup serves both cases and
        // the key enters order once.
        auto [it, fresh] = members.try_emplace(key);
        if (fresh) order.push_back(key);
        it->second.push_back(mark);
    }
};

// Gives a set of counted marks its "ea" figure and, when a length can be had, a second figure
// under the same name. Their units differ, so their built ids do too.
void countGroupFigures(FigureBuilder& builder, const std::string& key, const std::vector<const Annotation*>& marks,
                       const std::optional<MarkSize>& physicalPageSizeMM) {
    const std::string name = builder.figureName(countGroupName(marks));
    builder.addCount(marks, name, key);
    double total = 0;
    if (!physicalPageSizeMM) {
        // Without a physical page size the drawing cannot be trusted for length, so the lengths
        // stated in the metadata are added up instead.
        for (const Annotation* mark : marks) total += readOrNothing([&] { return memberLengthMM(mark->metadata); });
    } else {
        for (const Annotation* mark : marks) {
            const std::optional<double> length =
                readOrNothing([&] { return annotationRunLengthMM(*mark, *physicalPageSizeMM, builder.scaleOf(*mark)); });
            // One mark without a length voids the whole total: a sum over part of the set would
            // pass for the length of all of it.
            if (!length) {
                total = 0;
                break;
            }
            total += *length;
        }
    }
    // A total of zero or NaN gives no length figure; the count stands on its own.
    if (total > 0) builder.addLength(marks, name, total, key);
}

// Running numbers for the automatic names, one per kind of mark. One instance is shared by the
// whole pass over the single marks.
struct Counters {
    int line = 0;
    int rectangle = 0;
    int run = 0;
    int outline = 0;
};

// Measures a mark that belongs to no set: a length for lines and runs, an area for rectangles and
// outlines. Marks that return early, for want of a scale or as a kind not measured here, use up no
// number.
void singleMarkFigure(FigureBuilder& builder, const Annotation& mark, const MarkSize& page, Counters& counters) {
    const double scale = builder.scaleOf(mark);
    if (!(scale > 0)) return;
    const std::vector<const Annotation*> self{&mark};
    if (const auto* linear = dynamic_cast<const LinearAnnotation*>(&mark)) {
        // Other linear types give no figure and do not move the line counter.
        if (linear->type != AnnotationType::line) return;
        const double length = builder.lineLengthMM(linear->startPoint, linear->endPoint, scale);
        builder.addLength(self, builder.figureName("Line " + std::to_string(++counters.line)), length);
        return;
    }
    if (const auto* rectangle = dynamic_cast<const RectangleAnnotation*>(&mark)) {
        const double area = builder.rectangleAreaMM2(rectangle->rectangle, scale);
        builder.addArea(self, builder.figureName("Rectangle " + std::to_string(++counters.rectangle)), area);
        return;
    }
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (!freeform || freeform->points.size() < 2) return;
    const std::vector<MarkPoint>& points = freeform->points;
    // The gap between first and last point in page units, not in fractions, so that 30 means the
    // same distance along both axes.
    const double endsApart = std::hypot((points.back().x - points.front().x) * page.width,
                                        (points.back().y - points.front().y) * page.height);
    // Two points are a run even when marked closed, since they enclose nothing. An open freeform
    // whose ends nearly meet counts as an outline: on a page 1000 wide, ends at x 0.10 and 0.12 on
    // one level are 20 units apart and give an area, while 0.10 and 0.14 are 40 apart and give a
    // length. Written with a negated <=, so a NaN gap makes it a run.
    const bool run = points.size() == 2 || (!freeform->isClosed && !(endsApart <= 30));
    if (run) {
        // The number is taken before the length is known, so a run of zero length still uses one
        // and later runs keep their numbers.
        const int number = ++counters.run;
        double length = 0;
        if (const std::optional<double> pieces = builder.piecesLengthMM(mark, scale)) {
            length = *pieces;
        } else {
            for (std::size_t i = 1; i < points.size(); ++i) length += builder.lineLengthMM(points[i - 1], points[i], scale);
        }
        // A zero length is dropped quietly. NaN is let through on purpose: add leaves it out too,
        // but counts it for the warning.
        if (length > 0 || std::isnan(length)) {
            builder.addLength(self, builder.figureName("Run " + std::to_string(number)), length);
        }
        return;
    }
    const double area = builder.outlineAreaMM2(mark, scale);
    // Polygons and freeforms share one counter, so a polygon followed by a freeform gives "Polygon
    // 1" and "Freeform 2".
    const std::string name =
        (metadataTypeIs(mark, "polygon") ? "Polygon " : "Freeform ") + std::to_string(++counters.outline);
    builder.addArea(self, builder.figureName(name), area);
}

// An id already there is replaced in place, which keeps its position among the members; otherwise
// one is added.
void setId(Json& payload, const std::string& id) {
    if (Json* existing = payload.findMember("id")) *existing = id;
    else payload["id"] = id;
}

// Dereferences each mark, so the list must hold no null pointers. The same goes for matchHeldMarks
// and planMarkSave, which reach it through matchIndices.
std::vector<std::string> geometryKeys(const std::vector<AnnotationPtr>& marks) {
    std::vector<std::string> keys;
    keys.reserve(marks.size());
    for (const AnnotationPtr& mark : marks) keys.push_back(markGeometryKey(*mark));
    return keys;
}

// Per mark, the index of the held mark it takes over: the first one left with an equal key.
std::vector<std::optional<std::size_t>> matchIndices(const std::vector<AnnotationPtr>& marks,
                                                     const std::vector<HeldMark>& held) {
    // Per key, the held marks left in held order: a head index and a chain.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The keys are views into the held marks' own strings, so held must stay unchanged while this
    // map is in use.
    std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> heads;  // first, last
    heads.reserve(held.size());
    std::vector<std::size_t> next(held.size(), kNone);
    for (std::size_t i = 0; i < held.size(); ++i) {
        // The first held mark with a key is both head and tail; later ones are hung on the tail.
        // Held keys A, B, A give A the pair (0, 2), B the pair (1, 1), and next[0] = 2.
        auto [it, fresh] = heads.try_emplace(held[i].geometryKey, i, i);
        if (!fresh) {
            next[it->second.second] = i;
            it->second.second = i;
        }
    }
    std::vector<std::optional<std::size_t>> matched;
    matched.reserve(marks.size());
    for (const std::string& key : geometryKeys(marks)) {
        const auto found = heads.find(key);
        // A used-up chain keeps its entry with kNone as head, so both a missing key and an empty
        // chain mean no match.
        if (found == heads.end() || found->second.first == kNone) {
            matched.emplace_back();
            continue;
        }
        matched.emplace_back(found->second.first);
        // Moves the head on, so that a held mark is given out once. With held keys A, B, A, three
        // marks with key A get 0, then 2, then nothing.
        found->second.first = next[found->second.first];
    }
    return matched;
}

// Calls visit with each figure's text "measurementId", in order, until it returns true; tells whether it did.
template <typename F>
bool forEachFigureId(const Json& payload, F&& visit) {
    // A payload without a figures array counts as having no ids, and figures without a text id are
    // passed over.
    const Json* figures = payload.is_object() ? payload.findMember("figures") : nullptr;
    if (!figures || !figures->is_array()) return false;
    for (const Json& figure : *figures) {
        const Json* id = figure.is_object() ? figure.findMember("measurementId") : nullptr;
        if (id && id->is_string() && visit(id->stringRef())) return true;
    }
    return false;
}

// A key as JSON text: plain keys as they are, others escaped by the writer.
void appendKey(std::string& out, std::string_view key) {
    // Letters, digits and underscore need no escaping in JSON, so such a key can be copied between
    // quotes. An empty key also passes and gives "", which is correct.
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; });
    if (plain) {
        out += '"';
        out += key;
        out += '"';
    } else {
        out += Json(key).dump();
    }
    out += ':';
}

// The fingerprint text of a payload, given the text of its metadata object
// without "id" in two pieces (head + rest). Written member by member: the
// same text as the writer gives for the changed copy, without building it.
std::string fingerprintText(const Json& payload, std::string_view metadataHead, std::string_view metadataRest = {}) {
    // What is left out here decides which differences count as a change. The value of the
    // payload's id and the measurementId of each figure have no effect on the text; labels,
    // values, units and the rest of the metadata do.
    std::string out = "{";
    out.reserve(metadataHead.size() + metadataRest.size() + 256);
    bool hasId = false;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const std::string& key = it.key();
        // The text holds just the opening brace until a first member is written, so its size tells
        // whether a comma is due.
        if (out.size() > 1) out += ',';
        appendKey(out, key);
        if (key == "id") {
            hasId = true;
            out += "null";
        } else if (key == "metadata") {
            // In the payload the metadata is a JSON text within a string; here its object is
            // written bare, without quotes or escapes. Both routes to a fingerprint must do this
            // alike.
            out += metadataHead;
            out += metadataRest;
        } else if (key == "figures" && it->is_array()) {
            out += '[';
            bool firstFigure = true;
            for (const Json& figure : *it) {
                if (!std::exchange(firstFigure, false)) out += ',';
                if (!figure.is_object()) {
                    out += figure.dump();
                    continue;
                }
                out += '{';
                bool firstMember = true;
                for (auto member = figure.begin(); member != figure.end(); ++member) {
                    // Skipped before the comma is decided, so leaving this member out never leaves
                    // a stray comma, even when it comes first.
                    if (member.key() == "measurementId") continue;
                    if (!std::exchange(firstMember, false)) out += ',';
                    appendKey(out, member.key());
                    member->writeTo(out);
                }
                out += '}';
            }
            out += ']';
        } else {
            it->writeTo(out);
        }
    }
    // A payload without an id gets one as null at the end, where adding a new member to a copy
    // would put it.
    if (!hasId) {
        if (out.size() > 1) out += ',';
        out += "\"id\":null";
    }
    out += '}';
    return out;
}

void writeMarkPoint(JsonTextWriter& writer, const MarkPoint& point) {
    writer.beginObject();
    writer.member("x", point.x);
    writer.member("y", point.y);
    writer.endObject();
}

void writeMarkRect(JsonTextWriter& writer, JsonName key, const MarkRect& rect) {
    writer.key(key);
    writer.beginObject();
    writer.member("left", rect.left);
    writer.member("top", rect.top);
    writer.member("right", rect.right);
    writer.member("bottom", rect.bottom);
    writer.endObject();
}

// An unset number is written as null and not left out, so the set of keys stays the same.
void writeNumberOrNull(JsonTextWriter& writer, JsonName key, const std::optional<double>& number) {
    writer.key(key);
    if (number) writer.value(*number);
    else writer.null();
}

void writeTextOrNull(JsonTextWriter& writer, JsonName key, const std::optional<std::string>& text) {
    if (text) return writer.textMember(key, *text);
    writer.key(key);
    writer.null();
}

// The text mark.toJson().dump() gives, written straight for the four shapes
// (keep it alike with their toJson); `idEnd` is where the leading "id"
// member ends. False for any other class, which only its toJson knows.
bool writeMarkForm(const Annotation& mark, std::string& out, std::size_t& idEnd) {
    // The exact class is compared rather than tried with dynamic_cast: a subclass may have a
    // toJson of its own, and must take the general way.
    const std::type_info& kind = typeid(mark);
    const auto* linear = kind == typeid(LinearAnnotation) ? static_cast<const LinearAnnotation*>(&mark) : nullptr;
    const auto* rectangle =
        kind == typeid(RectangleAnnotation) ? static_cast<const RectangleAnnotation*>(&mark) : nullptr;
    const auto* oval = kind == typeid(OvalAnnotation) ? static_cast<const OvalAnnotation*>(&mark) : nullptr;
    const auto* freeform = kind == typeid(FreeformAnnotation) ? static_cast<const FreeformAnnotation*>(&mark) : nullptr;
    if (!linear && !rectangle && !oval && !freeform) return false;
    // The value's writer refuses ill-formed UTF-8 where this one would mend it: such texts go its way.
    const auto valid = [](std::string_view text) {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    };
    // Checked before anything is written, so a false return leaves out and idEnd untouched and the
    // caller can start over with toJson.
    if (!valid(mark.id) || (mark.label && !valid(*mark.label)) || (mark.unit && !valid(*mark.unit))) return false;
    JsonTextWriter writer(out);
    writer.beginObject();
    writer.textMember("id", mark.id);
    // Counted from the start of out, which must therefore be empty on entry. For the id "a1" the
    // text so far is {"id":"a1", 10 characters, so idEnd is 10: the place where the comma before
    // "type" will come.
    idEnd = out.size();
    writer.textMember("type", mark.type.wireText());
    if (linear) {
        writer.key("startPoint");
        writeMarkPoint(writer, linear->startPoint);
        writer.key("endPoint");
        writeMarkPoint(writer, linear->endPoint);
        writeNumberOrNull(writer, "expectedLength", linear->expectedLength);
    } else if (rectangle) {
        writeMarkRect(writer, "rectangle", rectangle->rectangle);
        writeNumberOrNull(writer, "expectedWidth", rectangle->expectedWidth);
        writeNumberOrNull(writer, "expectedHeight", rectangle->expectedHeight);
    } else if (oval) {
        writeMarkRect(writer, "boundingRect", oval->boundingRect);
        writeNumberOrNull(writer, "expectedRadius", oval->expectedRadius);
    } else {
        writer.key("points");
        writer.beginArray();
        for (const MarkPoint& point : freeform->points) writeMarkPoint(writer, point);
        writer.endArray();
        writer.member("isClosed", freeform->isClosed);
        writeNumberOrNull(writer, "expectedPerimeter", freeform->expectedPerimeter);
        writeNumberOrNull(writer, "expectedArea", freeform->expectedArea);
    }
    writeTextOrNull(writer, "unit", mark.unit);
    writer.key("referenceSize");
    if (mark.referenceSize) {
        writer.beginObject();
        writer.member("width", mark.referenceSize->width);
        writer.member("height", mark.referenceSize->height);
        writer.endObject();
    } else {
        writer.null();
    }
    writeTextOrNull(writer, "label", mark.label);
    writer.key("metadata");
    // Strict, as the value's text is: ill-formed UTF-8 in the map fails the same way.
    out += mark.metadata.dump();
    // The metadata was appended past the writer, whose state no longer matches the text. The comma
    // is written by hand and a fresh writer goes on from here, as it puts no comma before its
    // first key.
    out += ',';
    JsonTextWriter tail(out);
    tail.key("paint");
    tail.beginObject();
    tail.member("color", mark.paint.color);
    tail.member("strokeWidth", static_cast<double>(mark.paint.strokeWidth));
    tail.textMember("style", mark.paint.style == PaintingStyle::fill ? "fill" : "stroke");
    tail.endObject();
    // Unlike the members above, an unset date is left out altogether instead of being written as
    // null.
    if (mark.createdAt) tail.textMember("createdAt", *SkeletonModel::formatDateTime(mark.createdAt));
    if (mark.updatedAt) tail.textMember("updatedAt", *SkeletonModel::formatDateTime(mark.updatedAt));
    if (mark.deletedAt) tail.textMember("deletedAt", *SkeletonModel::formatDateTime(mark.deletedAt));
    // Closes the outer object, which the first writer opened.
    tail.endObject();
    return true;
}

// The text of the form without its leading "id" member, cut from the form's
// own text (the writer writes each member on its own), else written anew.
std::string withoutLeadingId(const Json& form, const std::string& text) {
    // The cut is made only when the text really begins with the id as the writer gives it.
    // {"id":"a","type":"t"} becomes {"type":"t"}, and {"id":"a"} alone becomes {}. In other cases,
    // such as an id that is not first, the copy below is written out in full.
    if (form.is_object() && !form.empty() && form.begin().key() == "id") {
        const std::string prefix = "{\"id\":" + form.begin()->dump();
        if (text.starts_with(prefix)) {
            if (text.size() > prefix.size() && text[prefix.size()] == ',') return "{" + text.substr(prefix.size() + 1);
            if (text.size() == prefix.size() + 1) return "{}";
        }
    }
    Json copy = form;
    if (copy.is_object()) copy.erase("id");
    return copy.dump();
}

// Takes the mark's figures out of `figures`.
Json payloadOf(const Annotation& mark, const std::unordered_map<std::string, std::string>& autoNames,
               MarkFigures& figures, std::string metadataText) {
    // Members appended in order: each key is new.
    Json payload = Json::object();
    // The order of members here is the order in the fingerprint text, so changing it makes
    // fingerprints differ from those made before.
    Json::object_t& members = payload.get_ref<Json::object_t&>();
    members.reserve(5);
    // Only server ids are sent. A mark with a local id gets one later, in MarkSavePlan::upserts,
    // if it was matched to a held mark.
    if (isServerId(mark.id)) members.emplace_back("id", Json(mark.id));
    members.emplace_back("type", Json(mark.type.wireText()));
    // The mark's own label comes first, then the automatic name. With neither, the label is
    // written as null, so the key is present either way.
    if (mark.label && !mark.label->empty()) {
        members.emplace_back("label", Json(*mark.label));
    } else if (const auto name = autoNames.find(mark.id); name != autoNames.end()) {
        members.emplace_back("label", Json(name->second));
    } else {
        members.emplace_back("label", Json());
    }
    members.emplace_back("metadata", Json(std::move(metadataText)));
    // Moved out and erased to spare a copy, so the caller must pass figures it can give up. A mark
    // without figures gets no such member at all, rather than an empty array.
    if (const auto found = figures.find(mark.id); found != figures.end() && !found->second.empty()) {
        members.emplace_back("figures", Json(std::move(found->second)));
        figures.erase(found);
    }
    return payload;
}

}  // namespace

// ---- Figures ----

std::optional<std::string> countGroupOf(const Annotation& mark) {
    // Either key marks a counted mark, whatever its value, even null. Counted marks are grouped by
    // symbol, then by layer, and those with neither share the group "count".
    if (!metadataMember(mark, "countTotal") && !metadataMember(mark, "countIndex")) return std::nullopt;
    if (std::optional<std::string> symbol = trimmedText(metadataMember(mark, "symbolIdentity"))) return symbol;
    if (std::optional<std::string> layer = trimmedText(metadataMember(mark, "layer"))) return layer;
    return "count";
}

// Takes the first label that says more than "count" once its multiplier is gone. "Outlet x 12"
// gives "Outlet"; "Count x 3" is passed over, and the next mark is asked.
std::string countGroupName(const std::vector<const Annotation*>& marks) {
    for (const Annotation* mark : marks) {
        if (!mark->label) continue;
        std::string name = marks::trimmed(withoutMultiplier(*mark->label));
        if (!name.empty() && asciiLowered(name) != "count") return name;
    }
    return "Count";
}

// Measures counted sets first, then named groups, then single marks, and returns the figures by
// mark id. Null marks are skipped. An empty result means that no page size could be worked out,
// the scale given was unusable, or there was nothing to measure.
MarkFigures buildFiguresInput(const std::vector<AnnotationPtr>& marks, const CustomFigureNames& customNames,
                              const MeasurementsByMark& measurementsByMark, const MarkSize& pageSize,
                              const std::optional<std::string>& paperFormat,
                              const std::optional<MarkSize>& physicalPageSizeMM,
                              const std::optional<double>& scaleDenominator,
                              const std::optional<std::string>& unitSystem) {
    // A missing scale is allowed, as a mark may still yield one through scaleOf. One that is given
    // but zero, negative or not finite stops the whole calculation.
    if (scaleDenominator && !positiveFiniteScale(scaleDenominator)) return {};
    // A stated physical size takes the place of the paper format, even when it then fails the
    // check below; the format is not tried as a second choice.
    const std::optional<MarkSize> physical = physicalPageSizeMM ? physicalPageSizeMM : paperFormatSize(paperFormat);
    if (!physical || !finitePositive(*physical)) return {};
    const double pageLonger = std::max(pageSize.width, pageSize.height);
    if (!(pageLonger > 0)) return {};
    // Longer side is matched to longer side, so a landscape drawing on a format listed as portrait
    // still comes out right. A page 1000 by 800 on paper 210 by 297 mm gives 297 / 1000 = 0.297 mm
    // per unit.
    const double mmPerUnit = std::max(physical->width, physical->height) / pageLonger;
    FigureBuilder builder(customNames, measurementsByMark, pageSize, mmPerUnit, scaleDenominator, unitSystem);
    builder.reserve(marks.size());

    Groups<std::string> countGroups;
    std::vector<const Annotation*> others;
    for (const AnnotationPtr& mark : marks) {
        if (!mark) continue;
        // Counting goes before grouping: a counted mark that also has a group id stays out of the
        // named groups below, so it is not measured twice.
        if (std::optional<std::string> key = countGroupOf(*mark)) countGroups.add(*key, mark.get());
        else others.push_back(mark.get());
    }
    for (const std::string& key : countGroups.order) {
        // Passes the stated physical size, not the one taken from the paper format. With a format
        // alone, the set's length comes from the metadata.
        countGroupFigures(builder, key, countGroups.members[key], physicalPageSizeMM);
    }

    Groups<std::string> named;
    std::vector<const Annotation*> singles;
    for (const Annotation* mark : others) {
        if (std::optional<std::string> group = readOrNothing([&] { return annotationGroupId(mark->metadata); })) {
            named.add(*group, mark);
        } else {
            singles.push_back(mark);
        }
    }
    int groupCounter = 0;
    for (const std::string& group : named.order) {
        const std::vector<const Annotation*>& members = named.members[group];
        // A group of one is measured as a single mark and takes no group number.
        if (members.size() < 2) {
            singles.insert(singles.end(), members.begin(), members.end());
            continue;
        }
        ++groupCounter;
        double area = 0;
        for (const Annotation* mark : members) area += builder.enclosedAreaMM2(*mark);
        // A group that encloses nothing, such as one made only of lines, is broken up and its
        // members measured one by one, though its number stays used. They go to the end of singles
        // and so are numbered after the ungrouped marks. NaN stays in, so that add can count it as
        // left out.
        if (!(area > 0 || std::isnan(area))) {
            singles.insert(singles.end(), members.begin(), members.end());
            continue;
        }
        std::string name = "Group " + std::to_string(groupCounter);
        // The first label that is not blank names the group, before the custom names are
        // consulted.
        for (const Annotation* mark : members) {
            if (mark->label && !marks::trimmed(*mark->label).empty()) {
                name = *mark->label;
                break;
            }
        }
        // The group id serves as the set key, and pieces tells how many marks went into the sum.
        builder.addArea(members, builder.figureName(name), area, group, static_cast<std::int64_t>(members.size()));
    }

    Counters counters;
    for (const Annotation* mark : singles) singleMarkFigure(builder, *mark, pageSize, counters);
    return builder.take();
}

// ---- Payloads, keys and names ----

namespace {

void appendCoordinate(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        // to_chars in fixed form is "%.4f" in the "C" locale, whatever the process locale is.
        char text[400];
        // The fixed form of a finite double needs at most 315 characters here: a sign, 309 digits,
        // the point and four decimals. The buffer of 400 holds that, so the error code is not
        // looked at.
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
        // A value that rounds to zero from below is zero to four decimals:
        // "-0.0000" would part it from the same point at +0.
        const bool negativeZero = written.ptr - text == 7 && std::string_view(text, 7) == "-0.0000";
        // Starting at text + 1 drops the minus sign: -0.00003 is first written as "-0.0000" and
        // ends up as "0.0000".
        out.append(negativeZero ? text + 1 : text, written.ptr);
    }
}

}  // namespace

std::string geometryCoordinateText(double value) {
    std::string text;
    appendCoordinate(text, value);
    return text;
}

// Built from type and points on a page of 1 by 1, so the page size in units does not enter into
// it, and neither do id, label or paint. Rounding to four decimals absorbs tiny differences:
// 0.12341 and 0.12344 both become "0.1234". Two marks drawn on the same spot share a key, which is
// why matchIndices keeps chains.
std::string markGeometryKey(const Annotation& mark) {
    // The writer's text of {"type": …, "points": [[x, y], …]}; none of these texts needs escaping.
    std::string key;
    key.reserve(64);
    key += "{\"type\":\"";
    key += mark.type.wireText();
    key += "\",\"points\":[";
    bool first = true;
    for (const MarkPoint& p : mark.toAbsoluteCoordinates({1, 1})) {
        if (!std::exchange(first, false)) key += ',';
        key += "[\"";
        appendCoordinate(key, p.x);
        key += "\",\"";
        appendCoordinate(key, p.y);
        key += "\"]";
    }
    key += "]}";
    return key;
}

// Works out the fingerprint from a finished payload by reading its metadata text back. For the
// same mark it has to give the text that buildMarkSaveInputs makes without parsing; if a held
// fingerprint came from here and the two ways drifted apart, planMarkSave would take unedited
// marks for changed ones. Metadata that is missing or not a text throws TypeError, and text that
// is not a JSON object throws FormatException.
std::string markFingerprint(const Json& payload) {
    const Json* metadata = payload.is_object() ? payload.findMember("metadata") : nullptr;
    if (!metadata || !metadata->is_string()) throw TypeError("A mark payload's metadata is not a text");
    Json decoded;
    try {
        decoded = Json::parse(metadata->stringRef());
    } catch (const std::exception&) {
        throw FormatException("A mark payload's metadata is not JSON");
    }
    if (!decoded.is_object()) throw FormatException("A mark payload's metadata is not a JSON object");
    decoded.erase("id");
    return fingerprintText(payload, decoded.dump());
}

// Numbers follow the order of the list, so removing a mark renumbers the later ones of its kind.
// No name goes to ovals, linear marks other than lines, closed freeforms under three points or
// open ones under two. Null marks are skipped and take no number.
std::unordered_map<std::string, std::string> annotationAutoNames(const std::vector<AnnotationPtr>& marks) {
    std::unordered_map<std::string, std::string> names;
    names.reserve(marks.size());
    int lines = 0, rectangles = 0, outlines = 0, runs = 0;
    for (const AnnotationPtr& mark : marks) {
        if (!mark) continue;
        if (const auto* linear = dynamic_cast<const LinearAnnotation*>(mark.get())) {
            if (linear->type == AnnotationType::line) names[mark->id] = "Line " + std::to_string(++lines);
        } else if (dynamic_cast<const RectangleAnnotation*>(mark.get())) {
            names[mark->id] = "Rectangle " + std::to_string(++rectangles);
        } else if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(mark.get())) {
            if (freeform->isClosed && freeform->points.size() >= 3) {
                names[mark->id] =
                    (metadataTypeIs(*mark, "polygon") ? "Polygon " : "Freeform ") + std::to_string(++outlines);
            } else if (!freeform->isClosed && freeform->points.size() >= 2) {
                names[mark->id] = "Run " + std::to_string(++runs);
            }
        }
    }
    return names;
}

namespace {

CustomFigureNames customNamesWith(const std::vector<AnnotationPtr>& marks,
                                  const std::unordered_map<std::string, std::string>& autoNames) {
    CustomFigureNames names;
    for (const AnnotationPtr& mark : marks) {
        if (!mark || !mark->label || mark->label->empty()) continue;
        if (const auto found = autoNames.find(mark->id); found != autoNames.end()) names[found->second] = *mark->label;
    }
    return names;
}

}  // namespace

CustomFigureNames customNamesFromLabels(const std::vector<AnnotationPtr>& marks) {
    return customNamesWith(marks, annotationAutoNames(marks));
}

std::vector<Json> buildAnnotationsInput(const std::vector<AnnotationPtr>& marks, const MarkFigures& markFigures) {
    const std::unordered_map<std::string, std::string> autoNames = annotationAutoNames(marks);
    // A working copy, because payloadOf takes the figures out of the map it is given.
    MarkFigures figures = markFigures;
    std::vector<Json> payloads;
    payloads.reserve(marks.size());
    for (const AnnotationPtr& mark : marks) payloads.push_back(payloadOf(*mark, autoNames, figures, mark->toJson().dump()));
    return payloads;
}

std::vector<MarkSaveInput> buildMarkSaveInputs(const std::vector<AnnotationPtr>& marks,
                                               const MeasurementsByMark& measurementsByMark,
                                               const MarkSize& pageSize,
                                               const std::optional<std::string>& paperFormat,
                                               const std::optional<double>& scaleDenominator,
                                               const std::optional<std::string>& unitSystem,
                                               const MarkSaveOptions& options) {
    const std::unordered_map<std::string, std::string> autoNames = annotationAutoNames(marks);
    // Names given in the options replace those from the labels entirely; the two are not merged.
    const CustomFigureNames customNames = options.customNames ? *options.customNames : customNamesWith(marks, autoNames);
    MarkFigures figures = buildFiguresInput(marks, customNames, measurementsByMark, pageSize, paperFormat,
                                            options.physicalPageSizeMM, scaleDenominator, unitSystem);
    std::vector<MarkSaveInput> inputs;
    inputs.reserve(marks.size());
    // One buffer for every mark's form, so each text is allocated once at its size.
    std::string scratch;
    scratch.reserve(1024);
    for (const AnnotationPtr& mark : marks) {
        std::string text;
        std::string metadataWithoutId;
        std::size_t idEnd = 0;
        scratch.clear();
        // Two ways to the same text: the direct writer for the known shapes, and toJson for the
        // rest. Both must agree to the byte, since the text ends up in the payload and in the
        // fingerprint.
        const bool straight = writeMarkForm(*mark, scratch, idEnd);
        if (straight) {
            text.assign(scratch);
        } else {
            const Json form = mark->toJson();
            text = form.dump();
            metadataWithoutId = withoutLeadingId(form, text);
        }
        // The text moves into the payload here, so from now on it can only be read from there.
        Json payload = payloadOf(*mark, autoNames, figures, std::move(text));
        std::string fingerprint;
        if (straight) {
            // The form without its id member is "{" and what follows the member's comma.
            const std::string_view stored = payload.findMember("metadata")->stringRef();
            // idEnd is the place of the comma after the id, so the rest begins one further on, at
            // "type". The view points into the payload's own string, so the fingerprint must be
            // finished before the payload is moved below.
            fingerprint = fingerprintText(payload, "{", stored.substr(idEnd + 1));
        } else {
            fingerprint = fingerprintText(payload, metadataWithoutId);
        }
        inputs.push_back({mark->id, std::move(payload), std::move(fingerprint)});
    }
    return inputs;
}

// ---- Plans ----

std::vector<std::optional<HeldMark>> matchHeldMarks(const std::vector<AnnotationPtr>& marks,
                                                    const std::vector<HeldMark>& held) {
    // Has one entry per mark in the same order, empty where no held mark was left with that
    // geometry. The entries are copies, so they may outlive held.
    std::vector<std::optional<HeldMark>> matched;
    matched.reserve(marks.size());
    for (const std::optional<std::size_t>& index : matchIndices(marks, held)) {
        if (index) matched.emplace_back(held[*index]);
        else matched.emplace_back();
    }
    return matched;
}

// Inputs must run parallel to marks, as index i is used for both. Since the match goes by
// geometry, a relabelled mark finds its held one and is sent under that id only if its fingerprint
// differs; a reshaped mark finds none, so its input is sent and the old held mark goes to the
// deletions.
MarkSavePlan planMarkSave(const std::vector<AnnotationPtr>& marks, const std::vector<MarkSaveInput>& inputs,
                          const std::vector<HeldMark>& held) {
    MarkSavePlan plan;
    const std::vector<std::optional<std::size_t>> matched = matchIndices(marks, held);
    std::vector<bool> taken(held.size(), false);
    plan.serverIds.reserve(matched.size());
    for (const std::optional<std::size_t>& index : matched) {
        if (index) {
            taken[*index] = true;
            plan.serverIds.emplace_back(held[*index].id);
        } else {
            plan.serverIds.emplace_back();
        }
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        // Whatever no mark took over is deleted, including surplus held marks with the same
        // geometry as one that was kept.
        if (!taken[i]) plan.deletions.push_back(held[i]);
    }
    std::unordered_map<std::string_view, const HeldMark*> byId;
    for (const HeldMark& mark : held) byId[mark.id] = &mark;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::optional<std::string>& serverId = i < plan.serverIds.size() ? plan.serverIds[i] : std::nullopt;
        // A mark without a held one counts as changed. The lookup with at() cannot miss, because
        // the server ids were copied from this same held list.
        if (!serverId || byId.at(*serverId)->fingerprint != inputs[i].fingerprint) changed.push_back(i);
    }
    // Widens the changed marks by those that share a figure with them, and returns the indices in
    // ascending order.
    plan.upsertIndices = marksWithSharedFigures(inputs, changed);
    return plan;
}

std::vector<Json> MarkSavePlan::upserts(const std::vector<MarkSaveInput>& inputs) const {
    std::vector<Json> payloads;
    payloads.reserve(upsertIndices.size());
    for (std::size_t index : upsertIndices) {
        Json payload = inputs[index].payload;
        // The held mark's id replaces any id already in the payload, so the save goes to the
        // record that was matched. Payloads are copied first, leaving inputs as they were.
        if (index < serverIds.size() && serverIds[index]) setId(payload, *serverIds[index]);
        payloads.push_back(std::move(payload));
    }
    return payloads;
}

std::vector<std::string> figureIdsOf(const Json& payload) {
    std::vector<std::string> ids;
    forEachFigureId(payload, [&](const std::string& id) {
        ids.push_back(id);
        return false;
    });
    return ids;
}

// A shared figure is repeated in the payload of each of its marks, so sending only the changed
// mark would leave the others with the old value. If three marks share "new-count:ea" and one
// changed, all three are returned. It goes one step only: ids from marks added this way pull in no
// further marks.
std::vector<std::size_t> marksWithSharedFigures(const std::vector<MarkSaveInput>& inputs,
                                                const std::vector<std::size_t>& changedIndices) {
    std::vector<bool> changed(inputs.size(), false);
    // Views into the payloads' id strings, so inputs must not change while the set is in use.
    std::unordered_set<std::string_view> shared;
    for (std::size_t index : changedIndices) {
        // Indices past the end are ignored, and repeated ones do no harm, as they set the same
        // flag.
        if (index >= inputs.size()) continue;
        changed[index] = true;
        forEachFigureId(inputs[index].payload, [&](const std::string& id) {
            shared.insert(id);
            return false;
        });
    }
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const bool send = changed[i] || (!shared.empty() && forEachFigureId(inputs[i].payload, [&](const std::string& id) {
                                             return shared.contains(id);
                                         }));
        if (send) result.push_back(i);
    }
    return result;
}

// Stricter than buildFiguresInput, which goes on without a page scale: here a missing one means
// no. A stated physical size decides alone, and the paper format is asked only when there is none.
bool canMeasureFigures(const std::optional<std::string>& paperFormat, const std::optional<double>& scaleDenominator,
                       const std::optional<MarkSize>& physicalPageSizeMM) {
    if (!positiveFiniteScale(scaleDenominator)) return false;
    if (!physicalPageSizeMM) return paperFormatSize(paperFormat).has_value();
    return finitePositive(*physicalPageSizeMM);
}

// Returns the ids of changed marks that should wait because their figures cannot be worked out.
// When the page can be measured the set is empty. Marks without a server id are never held back.
std::set<std::string> editsHeldForWantOfScale(const std::vector<MarkSaveInput>& changedInputs,
                                              const std::optional<std::string>& paperFormat,
                                              const std::optional<MarkSize>& physicalPageSizeMM,
                                              const std::optional<double>& scaleDenominator) {
    std::set<std::string> held;
    if (canMeasureFigures(paperFormat, scaleDenominator, physicalPageSizeMM)) return held;
    const bool usablePage = physicalPageSizeMM && finitePositive(*physicalPageSizeMM);
    for (const MarkSaveInput& input : changedInputs) {
        if (!isServerId(input.annotationId)) continue;
        // With a usable page size, a mark may have got figures even though the page has no scale;
        // such an edit need not wait. Without a usable size, figures in the payload make no
        // difference.
        if (usablePage) {
            const Json* figures = input.payload.is_object() ? input.payload.findMember("figures") : nullptr;
            if (figures && figures->is_array() && !figures->empty()) continue;
        }
        held.insert(input.annotationId);
    }
    return held;
}

}  // namespace vondi
