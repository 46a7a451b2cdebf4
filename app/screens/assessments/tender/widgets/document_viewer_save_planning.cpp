// The planning of a drawing page's mark save: fingerprints, which marks to
// send, which to delete, which wait for a scale, and the server ids that
// local marks take. Pure functions over values.
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::Json;
using vondi::MarkSaveInput;

// ---- Fingerprints and the saved state ----

MarkFingerprints::MarkFingerprints(const MarkFingerprints& other) { *this = other; }

// placed_ holds pointers into this object's own byId_. A plain member copy would leave them
// pointing into the other object, so they are looked up afresh in the order of order_.
MarkFingerprints& MarkFingerprints::operator=(const MarkFingerprints& other) {
    if (this == &other) return *this;
    order_ = other.order_;
    byId_ = other.byId_;
    placed_.clear();
    placed_.reserve(order_.size());
    for (const std::string& id : order_) placed_.push_back(&byId_.at(id));
    return *this;
}

// A known id keeps its position and gets its text replaced in place, so its pointer in placed_
// stays valid. A new id goes to the end of both lists, which must stay the same length and in the
// same order.
void MarkFingerprints::set(const std::string& id, std::string fingerprint) {
    auto [at, added] = byId_.insert_or_assign(id, std::move(fingerprint));
    if (!added) return;
    order_.push_back(id);
    placed_.push_back(&at->second);
}

void MarkFingerprints::erase(const std::string& id) {
    if (!byId_.erase(id)) return;
    const auto at = std::find(order_.begin(), order_.end(), id);
    // The index comes from the iterator into order_, so placed_ is trimmed before order_ is, as
    // that erase makes the iterator invalid.
    placed_.erase(placed_.begin() + (at - order_.begin()));
    order_.erase(at);
}

const std::string* MarkFingerprints::find(const std::string& id) const {
    const auto at = byId_.find(id);
    return at == byId_.end() ? nullptr : &at->second;
}

// The position is only a guess that saves a lookup while the marks keep their order. With a, b, c
// stored and a deleted from the drawing, b is asked for at position 0, finds a there and falls
// back to the lookup by id.
const std::string* MarkFingerprints::findAt(std::size_t position, const std::string& id) const {
    if (position < order_.size() && order_[position] == id) return placed_[position];
    return find(id);
}

SavedMarks::SavedMarks(std::vector<AnnotationPtr> marks, std::optional<std::string> paperFormat,
                       std::optional<double> scaleDenominator)
    : annotations(std::move(marks)), scaleDenominator(scaleDenominator), paperFormat(std::move(paperFormat)) {
    // Walks the member and not the parameter, which has been moved from. Null marks are skipped,
    // and of two marks with one id the later one's measurements stay. Fingerprints are left unset
    // for ensureFingerprints.
    for (const AnnotationPtr& mark : annotations) {
        if (mark) measurementsByMark.insert_or_assign(mark->id, mark->measurements);
    }
}

// The search may match only at position 0, so "0x1f" is a server id and "a0x1f" is a local one.
bool isServerMarkId(const std::string& id) { return id.rfind("0x", 0) == 0; }

namespace {

// The finite test is there for infinity, which would pass the comparison with zero. A size of {0,
// 0} is refused.
bool finitePositive(const vondi::MarkSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// The type, label and points that match a local mark with the server's copy,
// as a key that two marks share exactly when the JSON texts of the three
// would be the same: a text label by its bytes, another label by its JSON
// text, a finite coordinate by its bits (0.0 and -0.0 stay apart, as their
// texts do), every non-finite one alike (each is written null). Made for
// every mark of a save reply, so no JSON tree is built for it.
std::string adoptionSignature(const vondi::Annotation& mark, const Json& label) {
    // Each variable part is preceded by its length, so that the end of one part can't be read as
    // the start of the next. The raw bytes are fine because the key is compared only within this
    // process.
    const auto appendSize = [](std::string& out, std::size_t size) {
        out.append(reinterpret_cast<const char*>(&size), sizeof size);
    };
    std::string key;
    const std::string_view type = mark.type.wireText();
    appendSize(key, type.size());
    key += type;
    // The tags 's' and 'j' keep the text label "null" apart from a missing label, whose JSON text
    // is also null.
    if (label.is_string()) {
        key += 's';
        appendSize(key, label.stringRef().size());
        key += label.stringRef();
    } else {
        const std::string text = label.dump();
        key += 'j';
        appendSize(key, text.size());
        key += text;
    }
    const std::vector<vondi::MarkPoint> points = mark.getDefininingPoints();
    appendSize(key, points.size());
    // Two coordinates a point, each one tag byte and eight bytes of double, make 18.
    key.reserve(key.size() + points.size() * 18);
    for (const vondi::MarkPoint& point : points) {
        for (const double value : {point.x, point.y}) {
            if (!std::isfinite(value)) {
                key += 'n';
                continue;
            }
            key += 'f';
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    return key;
}

}  // namespace

// Callers pair the result with marks by position, so both lists have to stay in the same order.
std::vector<MarkSaveInput> markSaveInputsOf(const std::vector<AnnotationPtr>& marks,
                                            const vondi::MeasurementsByMark& measurements,
                                            const MarkSaveContext& context) {
    vondi::MarkSaveOptions options;
    options.physicalPageSizeMM = context.physicalPageSizeMM;
    return vondi::buildMarkSaveInputs(marks, measurements, context.pageSize, context.paperFormat,
                                      context.scaleDenominator, context.unitSystem, options);
}

// Built on first need and then kept. The page's saved paper format and scale replace those of the
// context: with the current ones, a scale changed since loading would give equal fingerprints and
// the marks would not be sent.
void ensureFingerprints(SavedMarks& saved, const MarkSaveContext& context) {
    if (saved.fingerprints) return;
    MarkSaveContext before = context;
    before.paperFormat = saved.paperFormat;
    before.scaleDenominator = saved.scaleDenominator;
    MarkFingerprints fingerprints;
    for (MarkSaveInput& input : markSaveInputsOf(saved.annotations, saved.measurementsByMark, before))
        fingerprints.set(input.annotationId, std::move(input.fingerprint));
    saved.fingerprints = std::move(fingerprints);
}

// Sorts the page's marks against what was last saved: toSend holds positions in inputs, held the
// ids that wait for a scale, and removed the stored ids that are no longer drawn.
MarkSaveSelection selectMarksToSave(const std::vector<MarkSaveInput>& inputs, const MarkFingerprints& fingerprints,
                                    const std::set<std::string>& keepMine, const MarkSaveContext& context) {
    MarkSaveSelection selection;
    std::vector<std::size_t> changed;
    std::unordered_set<std::string_view> present;
    present.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const MarkSaveInput& input = inputs[i];
        present.insert(input.annotationId);
        const std::string* stored = fingerprints.findAt(i, input.annotationId);
        // A mark goes out when it is new, when its fingerprint differs, or when the user keeps
        // their own shape. The last case needs sending even without an edit, since the decision
        // itself has to reach the server.
        if (!stored || *stored != input.fingerprint || keepMine.contains(input.annotationId)) changed.push_back(i);
    }
    // The changed positions pass through marksWithSharedFigures, and its result, not the changed
    // list, decides what is considered from here on.
    const std::vector<std::size_t> candidates = vondi::marksWithSharedFigures(inputs, changed);
    std::vector<MarkSaveInput> candidateInputs;
    candidateInputs.reserve(candidates.size());
    for (std::size_t i : candidates) candidateInputs.push_back(inputs[i]);
    const std::optional<vondi::MarkSize> physical =
        finitePositive(context.physicalPageSizeMM) ? std::optional(context.physicalPageSizeMM) : std::nullopt;
    // Without a usable size the measured figures are none, so a positive scale alone is not enough.
    const bool measurable = context.scaleDenominator && std::isfinite(*context.scaleDenominator) &&
                            *context.scaleDenominator > 0 && physical;
    if (!measurable) {
        selection.held = vondi::editsHeldForWantOfScale(candidateInputs, std::nullopt, physical, std::nullopt);
    }
    // With candidates 0, 2 and 5 and the mark at 2 held, positions 0 and 5 are sent.
    for (std::size_t i : candidates) {
        if (!selection.held.contains(inputs[i].annotationId)) selection.toSend.push_back(i);
    }
    // Held marks are in present as well, so waiting for a scale never makes a mark count as
    // deleted.
    for (const std::string& id : fingerprints.ids()) {
        if (!present.contains(id)) selection.removed.push_back(id);
    }
    return selection;
}

// The baseline for the next comparison. A held mark keeps its stored fingerprint, so its edit
// still shows as a change next time; the others take their current one.
MarkFingerprints renewedFingerprints(const std::vector<MarkSaveInput>& inputs, const std::vector<MarkSaveInput>& before,
                                     const MarkFingerprints& stored, const std::set<std::string>& held) {
    MarkFingerprints renewed;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& id = inputs[i].annotationId;
        if (held.contains(id)) {
            const std::string* kept = stored.find(id);
            // A held mark without a stored fingerprint takes the one from before the save, found
            // by position, so both lists must come from the same marks in the same order.
            renewed.set(id, kept ? *kept : (i < before.size() ? before[i].fingerprint : inputs[i].fingerprint));
        } else {
            renewed.set(id, inputs[i].fingerprint);
        }
    }
    return renewed;
}

// Gives local marks the ids of server copies with the same signature, writes them into the
// snapshot and returns pairs of old and new id. Two identical local marks a and b with replies 0x1
// and 0x2 become 0x1 and 0x2 in that order.
std::vector<std::pair<std::string, std::string>> adoptServerAnnotationIds(std::vector<AnnotationPtr>& snapshot,
                                                                          const std::vector<AnnotationPtr>& returned,
                                                                          const std::vector<MarkSaveInput>& inputs) {
    std::vector<std::pair<std::string, std::string>> recorded;
    // Server ids that the snapshot already has. Without this check the reply's copy of such a mark
    // could be given to a local mark of the same shape.
    std::unordered_set<std::string> known;
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    std::size_t locals = 0;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const AnnotationPtr& mark = snapshot[i];
        if (!mark) continue;
        if (isServerMarkId(mark->id)) {
            known.insert(mark->id);
            continue;
        }
        // The label is taken from the payload, as it was sent, because that is what the server's
        // copy is compared with. A missing label counts as null on both sides.
        const Json* label = i < inputs.size() && inputs[i].payload.is_object() ? inputs[i].payload.findMember("label")
                                                                                 : nullptr;
        groups[adoptionSignature(*mark, label ? *label : Json())].push_back(i);
        ++locals;
    }
    if (locals == 0) return recorded;
    std::unordered_map<std::string, std::size_t> taken;
    for (const AnnotationPtr& mark : returned) {
        if (!mark || !isServerMarkId(mark->id) || known.contains(mark->id)) continue;
        const auto group = groups.find(adoptionSignature(*mark, mark->label ? Json(*mark->label) : Json()));
        if (group == groups.end()) continue;
        // The next unused mark of the group. Once the group is used up, further replies with this
        // signature are ignored.
        std::size_t& next = taken[group->first];
        if (next >= group->second.size()) continue;
        AnnotationPtr& local = snapshot[group->second[next++]];
        // Recorded before the assignment below, which overwrites the old id.
        recorded.emplace_back(local->id, mark->id);
        local->id = mark->id;
        // A reply that lists a mark twice must not give two marks one id.
        known.insert(mark->id);
    }
    return recorded;
}

// Without a scale the object is empty, so merging it into a request adds nothing. A denominator
// written as 100 gives "1:100".
Json scaleReferenceKeys(const std::optional<double>& scaleDenominator) {
    Json keys = Json::object();
    if (!scaleDenominator) return keys;
    keys["scaleReferenceDetected"] = true;
    keys["scaleReferenceValue"] = "1:" + vondi::formatScaleDenominator(*scaleDenominator);
    keys["scaleReferenceType"] = "drawing_scale";
    return keys;
}

ScaleSaveOutcome scaleSaveOutcomeOf(const Json& body) {
    if (!body.is_object()) throw vondi::FormatException("The scale save reply is not an object");
    ScaleSaveOutcome outcome;
    const Json* success = body.findMember("success");
    const Json* committed = body.findMember("calibrationCommitted");
    outcome.complete = success && success->is_boolean() && success->get<bool>();
    // A complete save counts as committed even if the reply does not say so. The reverse does not
    // hold: success false with calibrationCommitted true gives committed without complete. Values
    // that are not booleans count as false.
    outcome.committed = outcome.complete || (committed && committed->is_boolean() && committed->get<bool>());
    // The first of the two that holds text wins, so error is used only when message is missing or
    // not a string.
    for (const char* key : {"message", "error"}) {
        const Json* text = body.findMember(key);
        if (text && text->is_string()) {
            outcome.message = text->get<std::string>();
            break;
        }
    }
    return outcome;
}

}  // namespace quillory
