/*
 * Reads and writes the measurements of an assessment together with their source anchors,
 * calculation steps and links to line items. Anchors and measurements are read by templates that
 * take a value tree or a tape, while steps, findings and links have a tree reader alone. For
 * anchors, steps and measurements one member-writing template serves both outputs, a Json value
 * through TreeMembers and a text writer through TextMembers, so the two carry the same members in
 * the same order. Measurements nest through derivedFrom, and chain flattens that nesting into one
 * list.
 */
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/measurement_read.h"
#include "vondi_common/models/record_members.h"

#include <unordered_set>

namespace vondi {

using measurement_read::textElements;

namespace {

// wireText and name use the enum's value as an index into this table, and fromString casts an
// index back to the enum. The rows must therefore stand in the order of the enum's values, and a
// new kind needs its row at the matching place.
constexpr std::array<WireName, 8> kSourceAnchorKindNames = {{
    {"pdf_annotation", "pdfAnnotation"},
    {"pdf_page", "pdfPage"},
    {"assessment_image_annotation", "assessmentImageAnnotation"},
    {"cad_entity_set", "cadEntitySet"},
    {"cad_query", "cadQuery"},
    {"bim_element_set", "bimElementSet"},
    {"bim_query", "bimQuery"},
    {"document_region", "documentRegion"},
}};

// A nested object of an anchor ("assessmentFile", "pdfPage", …): absent or
// null gives none; anything but an object is a type error.
const Json* nestedObject(MemberRef member) {
    const Json* value = presentMember(member);
    if (value && !value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", member.key);
    return value;
}

// The flat id when present, else the member of the nested object.
std::optional<std::string> flatOrNested(MemberRef flatMember, const Json* nested, std::string_view nestedKey) {
    // What counts is whether the flat text is present, not what it holds. The nested object is
    // looked at only when there is no flat text.
    std::optional<std::string> flat = optionalText(flatMember);
    if (flat || !nested) return flat;
    return optionalText(*nested, nestedKey);
}

// The same two on a tape.
JsonTapeValue nestedObject(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return {};
    // The tree version is called here for its error: the value is present and not an object, so it
    // throws. Both inputs thus report a wrong type alike, and the return below is reached with an
    // object.
    if (!member.value.isObject()) withMember(member, [](MemberRef m) { return nestedObject(m); });
    return member.value;
}

std::optional<std::string> flatOrNested(const TapeMemberRef& flatMember, const JsonTapeValue& nested,
                                        std::string_view nestedKey) {
    std::optional<std::string> flat = optionalText(flatMember);
    if (flat || !nested) return flat;
    // The nested member is wrapped as a TapeMemberRef, so the same optionalText reads it as reads
    // the flat one.
    return optionalText(TapeMemberRef{nested.find(nestedKey), nestedKey});
}

// flatOrNested into a new anchor's member, the flat text made in its place.
template <typename T, typename M, typename N>
void readFlatOrNested(T& to, const M& flatMember, const N& nested, std::string_view nestedKey) {
    // The flat text is read straight into the target. Only if that leaves it unset, and a nested
    // object is there, does flatOrNested run; it finds no flat text again and goes on to the
    // nested one. With fileId "a" and an assessmentFile whose id is "b" the result is "a"; without
    // fileId it is "b".
    readText(to, flatMember);
    if (!to && nested) to = flatOrNested(flatMember, nested, nestedKey);
}

// Starts from an array value, so an empty list gives [] and not null. LineItemLink relies on this,
// as it writes its list even when empty.
Json textArray(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) array.push_back(text);
    return array;
}

}  // namespace

std::string_view SourceAnchorKind::wireText() const { return kSourceAnchorKindNames[v_].wire; }

std::string_view SourceAnchorKind::name() const { return kSourceAnchorKindNames[v_].name; }

Json SourceAnchorKind::toJson() const { return std::string(wireText()); }

// The constructors and comparisons are defaulted here rather than in the
// header, which many units parse. The comparisons say noexcept(false), as
// the inline ones were: left to work that out itself, clang 16 recurses
// without end for a record that holds a vector of itself.
SourceAnchor::SourceAnchor() noexcept = default;
bool SourceAnchor::operator==(const SourceAnchor&) const noexcept(false) = default;
QuantityStep::QuantityStep() noexcept = default;
bool QuantityStep::operator==(const QuantityStep&) const noexcept(false) = default;
AssessmentMeasurement::AssessmentMeasurement() noexcept = default;
bool AssessmentMeasurement::operator==(const AssessmentMeasurement&) const noexcept(false) = default;
bool MeasurementRef::operator==(const MeasurementRef&) const noexcept(false) = default;
LineItemFinding::LineItemFinding() noexcept = default;
bool LineItemFinding::operator==(const LineItemFinding&) const noexcept(false) = default;
LineItemLink::LineItemLink() noexcept = default;
bool LineItemLink::operator==(const LineItemLink&) const noexcept(false) = default;

std::optional<SourceAnchorKind> SourceAnchorKind::fromString(std::string_view text) {
    // The match is exact, including case, and is made on the wire column alone: "pdf_page" is
    // found in row 1, while "pdfPage" is not found.
    for (std::size_t i = 0; i < kSourceAnchorKindNames.size(); ++i) {
        if (kSourceAnchorKindNames[i].wire == text) return SourceAnchorKind(static_cast<Value>(i));
    }
    return std::nullopt;
}

// A value that is not a text and a text that is not in the table both give none, so an unknown
// kind does not fail the anchor that holds it.
std::optional<SourceAnchorKind> SourceAnchorKind::maybeFromJson(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return fromString(value.get_ref<const std::string&>());
}

const std::array<SourceAnchorKind, 8>& SourceAnchorKind::values() {
    // Built at the first call and shared by later ones, with the kinds in the order of the name
    // table.
    static const std::array<SourceAnchorKind, 8> all = {pdfAnnotation, pdfPage,       assessmentImageAnnotation,
                                                        cadEntitySet,  cadQuery,      bimElementSet,
                                                        bimQuery,      documentRegion};
    return all;
}

// The names recordMembers picks out for readSourceAnchor; a member read there has to be listed
// here. The first four are nested objects whose ids can stand in for the flat ids further on.
constexpr auto kSourceAnchorKeys = memberKeys({
    "assessmentFile", "pdfPage", "assessmentImage", "annotation", "id", "identityKey", "kind", "sourceContentHash",
    "fileId", "fileName", "pageId", "imageId", "annotationId", "pageNumber", "normalizedBounds", "cadSheetNumber",
    "cadSheetName", "cadEntityIds", "cadLayers", "bimGlobalIds", "normalizedQuery", "queryFingerprint", "colour",
    "layer", "origin"
});

namespace {

std::optional<SourceAnchorKind> anchorKind(MemberRef member) {
    const Json* kind = presentMember(member);
    return kind ? SourceAnchorKind::maybeFromJson(*kind) : std::nullopt;
}

// A text on the tape is matched in place, without its value.
std::optional<SourceAnchorKind> anchorKind(const TapeMemberRef& member) {
    // Values other than a text go to the tree version, which gives none for them.
    if (member.value && member.value.isString()) return SourceAnchorKind::fromString(member.value.text());
    return withMember(member, [](MemberRef value) { return anchorKind(value); });
}

// Into a new anchor, so that a list's anchors are read in their place; an
// absent member keeps the new anchor's default, which its reader would give.
template <typename J>
void readSourceAnchor(SourceAnchor& a, const J& json) {
    requireObject(json, "SourceAnchor");
    const auto in = recordMembers<kSourceAnchorKeys>(json);
    // The four nested objects are checked before any member is read. One of the wrong type fails
    // the whole anchor, even when the flat id it could supply is present: "pdfPage": 3 is an error
    // next to a valid pageId.
    const auto file = nestedObject(in["assessmentFile"]);
    const auto page = nestedObject(in["pdfPage"]);
    const auto image = nestedObject(in["assessmentImage"]);
    const auto annotation = nestedObject(in["annotation"]);

    if (in.has("id")) readText(a.id, in["id"]);
    if (in.has("identityKey")) readText(a.identityKey, in["identityKey"]);
    if (in.has("kind")) a.kind = anchorKind(in["kind"]);
    if (in.has("sourceContentHash")) readText(a.sourceContentHash, in["sourceContentHash"]);
    // Either source is enough to go on, since the nested object may supply an id the flat members
    // lack. The file is the one nested object that supplies a second member, its name.
    if (in.has("fileId") || file) readFlatOrNested(a.fileId, in["fileId"], file, "id");
    if (in.has("fileName") || file) readFlatOrNested(a.fileName, in["fileName"], file, "name");
    if (in.has("pageId") || page) readFlatOrNested(a.pageId, in["pageId"], page, "id");
    if (in.has("imageId") || image) readFlatOrNested(a.imageId, in["imageId"], image, "id");
    if (in.has("annotationId") || annotation) readFlatOrNested(a.annotationId, in["annotationId"], annotation, "id");
    if (in.has("pageNumber")) a.pageNumber = optionalTruncatedInt(in["pageNumber"]);
    if (in.has("normalizedBounds")) {
        // A member that is there but yields no list ends as an empty one, which the writer leaves
        // out.
        a.normalizedBounds = optionalDoubleList(in["normalizedBounds"]).value_or(std::vector<double>{});
    }
    if (in.has("cadSheetNumber")) a.cadSheetNumber = optionalTruncatedInt(in["cadSheetNumber"]);
    if (in.has("cadSheetName")) readText(a.cadSheetName, in["cadSheetName"]);
    // withMember gives textElements a MemberRef for a tree and a tape alike, so the three lists
    // below need one lambda.
    const auto texts = [](MemberRef m) { return textElements(m); };
    if (in.has("cadEntityIds")) a.cadEntityIds = withMember(in["cadEntityIds"], texts);
    if (in.has("cadLayers")) a.cadLayers = withMember(in["cadLayers"], texts);
    if (in.has("bimGlobalIds")) a.bimGlobalIds = withMember(in["bimGlobalIds"], texts);
    if (in.has("normalizedQuery")) readText(a.normalizedQuery, in["normalizedQuery"]);
    if (in.has("queryFingerprint")) readText(a.queryFingerprint, in["queryFingerprint"]);
    if (in.has("colour")) readText(a.colour, in["colour"]);
    if (in.has("layer")) readText(a.layer, in["layer"]);
    if (in.has("origin")) readText(a.origin, in["origin"]);
}

template <typename J>
SourceAnchor readSourceAnchor(const J& json) {
    // Begins with the defaults that absent members keep. This form returns the anchor to fromJson
    // and fromTape, while lists use the in-place form above.
    SourceAnchor a;
    readSourceAnchor(a, json);
    return a;
}

}  // namespace

SourceAnchor SourceAnchor::fromJson(const Json& json) { return readSourceAnchor(json); }

SourceAnchor SourceAnchor::fromTape(const JsonTapeValue& json) { return readSourceAnchor(json); }

namespace {

// Writes an object with just an id under the key, the nested form readSourceAnchor accepts in
// place of a flat id.
template <typename W>
void putIdObject(W& w, JsonName key, const std::string& id) {
    w.putObject(key, [&id](auto& object) { object.put("id", id); });
}

// Ids are written in their nested form alone, whichever form they were read from: an anchor read
// with "pageId":"p1" goes out with "pdfPage":{"id":"p1"}. The reader takes both, so the id
// survives the round trip.
template <typename W>
void putSourceAnchorMembers(const SourceAnchor& a, W& w) {
    w.put("id", a.id);
    w.put("identityKey", a.identityKey);
    if (a.kind) w.put("kind", a.kind->wireText());
    w.putIfSet("sourceContentHash", a.sourceContentHash);
    // A file name without a file id has nowhere to go in the nested form.
    if (a.fileId) {
        w.putObject("assessmentFile", [&a](auto& file) {
            file.put("id", *a.fileId);
            file.putIfSet("name", a.fileName);
        });
    }
    if (a.pageId) putIdObject(w, "pdfPage", *a.pageId);
    if (a.imageId) putIdObject(w, "assessmentImage", *a.imageId);
    if (a.annotationId) putIdObject(w, "annotation", *a.annotationId);
    w.putIfSet("pageNumber", a.pageNumber);
    // Empty lists get no key here or below, and the reader then leaves the new anchor's default.
    if (!a.normalizedBounds.empty()) w.putValues("normalizedBounds", a.normalizedBounds);
    w.putIfSet("cadSheetNumber", a.cadSheetNumber);
    w.putIfSet("cadSheetName", a.cadSheetName);
    if (!a.cadEntityIds.empty()) w.putValues("cadEntityIds", a.cadEntityIds);
    if (!a.cadLayers.empty()) w.putValues("cadLayers", a.cadLayers);
    if (!a.bimGlobalIds.empty()) w.putValues("bimGlobalIds", a.bimGlobalIds);
    w.putIfSet("normalizedQuery", a.normalizedQuery);
    w.putIfSet("queryFingerprint", a.queryFingerprint);
    w.putIfSet("colour", a.colour);
    w.putIfSet("layer", a.layer);
    w.putIfSet("origin", a.origin);
}

// The kind is written without a test and the other members only when set. Nested steps go through
// putRecords, and a step without any has no steps key.
template <typename W>
void putQuantityStepMembers(const QuantityStep& s, W& w) {
    w.put("kind", s.kind);
    w.putIfSet("op", s.op);
    w.putIfSet("ref", s.ref);
    w.putIfSet("label", s.label);
    w.putIfSet("unit", s.unit);
    w.putIfSet("tier", s.tier);
    w.putIfSet("value", s.value);
    w.putIfSet("running", s.running);
    if (!s.steps.empty()) w.putRecords("steps", s.steps);
}

// The id, label, value and unit go out without a test, so a value of 0 is written like any other
// number. The remaining members get a key only when set or not empty.
template <typename W>
void putMeasurementMembers(const AssessmentMeasurement& m, W& w) {
    w.put("id", m.id);
    w.putIfSet("identityKey", m.identityKey);
    w.put("label", m.label);
    w.put("value", m.value);
    w.put("unit", m.unit);
    w.putIfSet("method", m.method);
    w.putIfSet("measuredBy", m.measuredBy);
    w.putIfSet("confidence", m.confidence);
    w.putIfSet("tier", m.tier);
    w.putIfSet("basis", m.basis);
    w.putIfSet("gap", m.gap);
    w.putIfSet("formula", m.formula);
    w.putIfSet("clause", m.clause);
    w.putIfSet("contextFact", m.contextFact);
    if (!m.steps.empty()) w.putRecords("steps", m.steps);
    if (!m.sourceAnchors.empty()) w.putRecords("sourceAnchors", m.sourceAnchors);
    if (!m.derivedFromUIDs.empty()) w.putValues("derivedFromUIDs", m.derivedFromUIDs);
    if (!m.derivedFrom.empty()) w.putRecords("derivedFrom", m.derivedFrom);
}

}  // namespace

Json SourceAnchor::toJson() const {
    Json json = Json::object();
    // The writer fills json through this object, so json has to be made as an object first.
    TreeMembers w(json);
    putSourceAnchorMembers(*this, w);
    return json;
}

void SourceAnchor::writeJson(JsonTextWriter& writer) const {
    // The shared template writes members alone, without the braces. The object has to be opened
    // before it and closed after it.
    writer.beginObject();
    TextMembers w(writer);
    putSourceAnchorMembers(*this, w);
    writer.endObject();
}

// Null gives no steps and any other value that is not a list is an error, but an element that is
// not an object is passed over: [{"kind":"a"},5] gives one step.
std::vector<QuantityStep> QuantityStep::listFromJson(const Json& value) {
    std::vector<QuantityStep> out;
    if (value.is_null()) return out;
    if (!value.is_array()) throwWrongType(value, "List<dynamic>?", "steps");
    for (const Json& element : value) {
        if (element.is_object()) out.push_back(fromJson(element));
    }
    return out;
}

QuantityStep QuantityStep::fromJson(const Json& json) {
    // Steps nest, as fromJson calls listFromJson, which calls fromJson for each object in the
    // list. Every level of that recursion holds its own guard until it returns.
    ReadDepthGuard depth;
    requireObject(json, "QuantityStep");
    QuantityStep s;
    s.kind = optionalText(json, "kind").value_or("");
    s.op = optionalText(json, "op");
    s.ref = optionalText(json, "ref");
    s.label = optionalText(json, "label");
    s.unit = optionalText(json, "unit");
    s.tier = optionalText(json, "tier");
    s.value = optionalDouble(json, "value");
    s.running = optionalDouble(json, "running");
    if (const Json* steps = presentMember(json, "steps")) s.steps = listFromJson(*steps);
    return s;
}

Json QuantityStep::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putQuantityStepMembers(*this, w);
    return json;
}

void QuantityStep::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putQuantityStepMembers(*this, w);
    writer.endObject();
}

// The members readMeasurement looks up; one that is read there has to be listed here as well.
constexpr auto kMeasurementKeys = memberKeys({
    "id", "identityKey", "label", "value", "unit", "method", "measuredBy", "confidence", "tier", "basis", "gap",
    "formula", "clause", "contextFact", "steps", "sourceAnchors", "derivedFromUIDs", "derivedFrom"
});

namespace {

// Into a new measurement, so that a list's measurements are read in their
// place; an absent member keeps its default, as in readSourceAnchor.
template <typename J>
void readMeasurement(AssessmentMeasurement& m, const J& json) {
    // One guard for each level of nesting, since derivedFrom brings the reader back into this
    // function.
    ReadDepthGuard depth;
    requireObject(json, "AssessmentMeasurement");
    const auto in = recordMembers<kMeasurementKeys>(json);
    if (in.has("id")) readText(m.id, in["id"]);
    if (in.has("identityKey")) readText(m.identityKey, in["identityKey"]);
    if (in.has("label")) readText(m.label, in["label"]);
    // The value is a plain number with no unset state, so a member that yields no number gives 0.
    if (in.has("value")) m.value = optionalDouble(in["value"]).value_or(0);
    if (in.has("unit")) readText(m.unit, in["unit"]);
    if (in.has("method")) readText(m.method, in["method"]);
    if (in.has("measuredBy")) readText(m.measuredBy, in["measuredBy"]);
    if (in.has("confidence")) m.confidence = optionalTruncatedInt(in["confidence"]);
    if (in.has("tier")) readText(m.tier, in["tier"]);
    if (in.has("basis")) readText(m.basis, in["basis"]);
    if (in.has("gap")) readText(m.gap, in["gap"]);
    if (in.has("formula")) readText(m.formula, in["formula"]);
    if (in.has("clause")) readText(m.clause, in["clause"]);
    if (in.has("contextFact")) readText(m.contextFact, in["contextFact"]);
    // Steps have a tree reader alone, so withMember passes them on as a MemberRef for a tape too.
    // There is no has test as on the lines above: presentMember makes that decision inside, and
    // absent steps leave m.steps as it was.
    withMember(in["steps"], [&](MemberRef member) {
        if (const Json* steps = presentMember(member)) m.steps = QuantityStep::listFromJson(*steps);
    });
    // Each anchor is filled where it stands in the list, without a temporary to move. The element
    // parameter is auto because it is a tree value or a tape value, depending on J.
    readObjectListSkippingInto(in["sourceAnchors"], m.sourceAnchors,
                               [](SourceAnchor& a, const auto& element) { readSourceAnchor(a, element); });
    if (in.has("derivedFromUIDs")) {
        m.derivedFromUIDs = withMember(in["derivedFromUIDs"], [](MemberRef member) { return textElements(member); });
    }
    // Calls this same function for each source measurement, so a derivation is read down through
    // all its levels.
    readObjectListSkippingInto(in["derivedFrom"], m.derivedFrom,
                               [](AssessmentMeasurement& d, const auto& element) { readMeasurement(d, element); });
}

template <typename J>
AssessmentMeasurement readMeasurement(const J& json) {
    AssessmentMeasurement m;
    readMeasurement(m, json);
    return m;
}

}  // namespace

AssessmentMeasurement AssessmentMeasurement::fromJson(const Json& json) { return readMeasurement(json); }

AssessmentMeasurement AssessmentMeasurement::fromTape(const JsonTapeValue& json) { return readMeasurement(json); }

Json AssessmentMeasurement::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putMeasurementMembers(*this, w);
    return json;
}

void AssessmentMeasurement::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putMeasurementMembers(*this, w);
    writer.endObject();
}

std::vector<AssessmentMeasurement> AssessmentMeasurement::chain() const {
    std::vector<AssessmentMeasurement> out;
    std::unordered_set<std::string> seen;
    // Pre-order with an explicit stack (children pushed in reverse), so the
    // order is that of a recursive walk without its stack depth.
    std::vector<const AssessmentMeasurement*> pending{this};
    while (!pending.empty()) {
        // The pointers lead into this measurement's own tree and not into out, so they stay valid
        // while out grows. If A derives from B and C, and B from D, then C and B are pushed after
        // A, B is taken next and pushes D, and the order is A, B, D, C.
        const AssessmentMeasurement* m = pending.back();
        pending.pop_back();
        // A measurement whose id was met before is skipped along with everything below it, as its
        // sources were already pushed the first time. One without an id cannot be recognised as a
        // repeat and is kept at each place it appears.
        if (!m->id.empty() && !seen.insert(m->id).second) continue;
        // Stores a full copy with its own derivedFrom still inside, so a measurement deep in the
        // tree also appears within the copies of those above it.
        out.push_back(*m);
        for (auto it = m->derivedFrom.rbegin(); it != m->derivedFrom.rend(); ++it) pending.push_back(&*it);
    }
    return out;
}

Json MeasurementRef::toJson() const {
    Json json = Json::object();
    // The annotation id is the one member written without a test; the others get a key only when
    // they are set.
    json["annotationId"] = annotationId;
    putIfSet(json, "label", label);
    putIfSet(json, "resultId", resultId);
    putIfSet(json, "source", source);
    putIfSet(json, "pageId", pageId);
    putIfSet(json, "pageNumber", pageNumber);
    putIfSet(json, "fileId", fileId);
    putIfSet(json, "imageId", imageId);
    putIfSet(json, "value", value);
    putIfSet(json, "unit", unit);
    if (sourceAnchor) json["sourceAnchor"] = sourceAnchor->toJson();
    putIfSet(json, "colour", colour);
    putIfSet(json, "layer", layer);
    putIfSet(json, "origin", origin);
    return json;
}

// Takes no depth guard, unlike the readers above, because a finding holds texts and no nested
// records. A missing type becomes an empty text.
LineItemFinding LineItemFinding::fromJson(const Json& json) {
    requireObject(json, "LineItemFinding");
    LineItemFinding f;
    f.type = optionalText(json, "type").value_or("");
    f.madeOf = textElements(json, "madeOf");
    f.note = optionalText(json, "note");
    return f;
}

Json LineItemFinding::toJson() const {
    Json json = Json::object();
    json["type"] = type;
    // An empty list is left out here, whereas LineItemLink writes its own as [].
    if (!madeOf.empty()) json["madeOf"] = textArray(madeOf);
    putIfSet(json, "note", note);
    return json;
}

LineItemLink LineItemLink::fromJson(const Json& json) {
    requireObject(json, "LineItemLink");
    LineItemLink l;
    // The row uid has no unset state, so a missing one becomes an empty text, and toJson then
    // writes it as such.
    l.plannedRowUid = optionalText(json, "plannedRowUid").value_or("");
    l.measurementUids = textElements(json, "measurementUids");
    l.measurementLabel = optionalText(json, "measurementLabel");
    return l;
}

Json LineItemLink::toJson() const {
    Json json = Json::object();
    json["plannedRowUid"] = plannedRowUid;
    // Written even when empty, so a link without measurements still carries the key with [].
    json["measurementUids"] = textArray(measurementUids);
    putIfSet(json, "measurementLabel", measurementLabel);
    return json;
}

}  // namespace vondi
