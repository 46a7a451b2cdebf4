#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

constexpr std::array<WireName, InspectionStatus::count> kInspectionStatusNames = {{
    {"IN_PROGRESS", "inProgress"},
    {"SIGNED_OFF", "signedOff"},
}};

constexpr std::array<WireName, EntryKind::count> kEntryKindNames = {{
    {"PHOTO", "photo"},
    {"READING", "reading"},
    {"DIMENSION", "dimension"},
    {"NOTE", "note"},
    {"CHOICE", "choice"},
}};

constexpr std::array<WireName, EntryStatus::count> kEntryStatusNames = {{
    {"OPEN", "open"},
    {"DONE", "done"},
    {"DISMISSED", "dismissed"},
    {"NOT_DONE", "notDone"},
}};

constexpr std::array<WireName, SectionOrigin::count> kOriginNames = {{
    {"SUGGESTED", "suggested"},
    {"TYPED", "typed"},
    {"SPOKEN", "spoken"},
    {"FROM_PHOTO", "fromPhoto"},
    {"SAVED", "saved"},
}};

constexpr std::array<std::string_view, InspectionAccess::count> kAccessNames = {"read", "write", "manage"};

template <typename E>
const std::array<E, E::count>& cachedEnumValues() {
    static const auto all = allEnumValues<E>();
    return all;
}

template <typename E>
std::optional<E> matchOptionalWire(const std::array<WireName, E::count>& names, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return matchWire<E>(names, *text);
}

// A member that is not text reads as none here: enumerations never fail a read.
std::optional<std::string> textOrNone(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

template <typename E>
std::optional<E> enumAt(const Json& json, const std::string& key) {
    return E::fromString(textOrNone(json, key));
}

bool isTrue(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Missing, non-text or malformed gives none.
std::optional<DateTime> anyTimeOrNone(const Json& json, const std::string& key) {
    const auto text = textOrNone(json, key);
    if (!text) return std::nullopt;
    return DateTime::tryParse(*text);
}

// The key's text, else the "id" of the object under `objectKey`.
std::optional<std::string> ownTextOrNestedId(const Json& json, const std::string& key, const std::string& objectKey) {
    if (auto own = optionalText(json, key)) return own;
    const Json* nested = presentMember(json, objectKey);
    if (nested && nested->is_object()) return optionalText(*nested, "id");
    return std::nullopt;
}

std::vector<std::string> textList(const Json& json, const std::string& key) {
    return optionalTextList(json, key).value_or(std::vector<std::string>{});
}

template <typename T, typename Pred>
const T* firstWhere(const std::vector<T>& items, Pred pred) {
    auto it = std::find_if(items.begin(), items.end(), pred);
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

// Enumerations

std::string_view InspectionStatus::wireText() const { return kInspectionStatusNames[v_].wire; }
std::string_view InspectionStatus::name() const { return kInspectionStatusNames[v_].name; }
std::optional<InspectionStatus> InspectionStatus::fromString(const std::optional<std::string>& text) {
    return matchOptionalWire<InspectionStatus>(kInspectionStatusNames, text);
}
const std::array<InspectionStatus, InspectionStatus::count>& InspectionStatus::values() {
    return cachedEnumValues<InspectionStatus>();
}

std::string_view EntryKind::wireText() const { return kEntryKindNames[v_].wire; }
std::string_view EntryKind::name() const { return kEntryKindNames[v_].name; }
std::optional<EntryKind> EntryKind::fromString(const std::optional<std::string>& text) {
    return matchOptionalWire<EntryKind>(kEntryKindNames, text);
}
const std::array<EntryKind, EntryKind::count>& EntryKind::values() { return cachedEnumValues<EntryKind>(); }

std::string_view EntryStatus::wireText() const { return kEntryStatusNames[v_].wire; }
std::string_view EntryStatus::name() const { return kEntryStatusNames[v_].name; }
std::optional<EntryStatus> EntryStatus::fromString(const std::optional<std::string>& text) {
    return matchOptionalWire<EntryStatus>(kEntryStatusNames, text);
}
const std::array<EntryStatus, EntryStatus::count>& EntryStatus::values() { return cachedEnumValues<EntryStatus>(); }

std::string_view SectionOrigin::wireText() const { return kOriginNames[v_].wire; }
std::string_view SectionOrigin::name() const { return kOriginNames[v_].name; }
std::optional<SectionOrigin> SectionOrigin::fromString(const std::optional<std::string>& text) {
    return matchOptionalWire<SectionOrigin>(kOriginNames, text);
}
const std::array<SectionOrigin, SectionOrigin::count>& SectionOrigin::values() {
    return cachedEnumValues<SectionOrigin>();
}

std::string_view InspectionAccess::wireText() const { return kAccessNames[v_]; }
InspectionAccess InspectionAccess::fromString(const std::optional<std::string>& text) {
    if (text == "manage") return manage;
    if (text == "write") return write;
    return read;
}
const std::array<InspectionAccess, InspectionAccess::count>& InspectionAccess::values() {
    return cachedEnumValues<InspectionAccess>();
}

// InspectionRef

std::optional<InspectionRef> InspectionRef::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const Json* id = presentMember(json, "id");
    if (!id || !id->is_string()) return std::nullopt;
    return InspectionRef{id->get<std::string>(), optionalText(json, "name").value_or(std::string{})};
}

std::vector<InspectionRef> InspectionRef::listFromJson(const Json& json) {
    std::vector<InspectionRef> out;
    if (!json.is_array()) return out;
    for (const Json& item : json) {
        if (auto ref = fromJson(item)) out.push_back(std::move(*ref));
    }
    return out;
}

// RecordSection

RecordSection RecordSection::fromJson(const Json& json) {
    requireObject(json);
    RecordSection out;
    out.id = requiredText(json, "id");
    out.title = requiredText(json, "title");
    const auto position = optionalTruncatedInt(json, "position");
    if (!position) throw TypeError("type 'Null' is not a subtype of type 'num' in \"position\"");
    out.position = *position;
    out.sensitive = isTrue(json, "sensitive");
    out.savedSectionId = ownTextOrNestedId(json, "savedSectionId", "savedSection");
    // "origin" only names how the section was made; nothing here keeps it.
    out.deletedAt = anyTimeOrNone(json, "deletedAt");
    return out;
}

// RecordEntry

RecordEntry RecordEntry::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    RecordEntry out;
    out.id = requiredText(json, "id");
    out.sectionId = ownTextOrNestedId(json, "sectionId", "section");
    out.label = optionalText(json, "label");
    out.text = optionalText(json, "text");
    out.unit = optionalText(json, "unit");
    out.choice = optionalText(json, "choice");
    out.notDoneReason = optionalText(json, "notDoneReason");
    out.captureKey = optionalText(json, "captureKey");
    out.kind = enumAt<EntryKind>(json, "kind");
    out.status = enumAt<EntryStatus>(json, "status");
    out.suggested = isTrue(json, "suggested");
    out.audioPending = isTrue(json, "audioPending");
    out.value = optionalDouble(json, "value");
    out.referenceValue = optionalDouble(json, "referenceValue");
    out.images = readObjectList(json, "images", AssessmentImage::fromJson);
    // Read so that a malformed measurement fails the entry; the entry does not keep it.
    const Json* measurement = presentMember(json, "measurement");
    if (measurement && measurement->is_object()) ImageMeasurementResult::fromJson(*measurement);
    out.audio = readObjectList(json, "audio", AssessmentFile::fromJson);
    out.deletedAt = anyTimeOrNone(json, "deletedAt");
    out.updatedAt = optionalText(json, "updatedAt");
    return out;
}

bool RecordEntry::clipTranscribing(const AssessmentFile& clip) {
    if (!clip.status) return true;
    switch (*clip.status) {
        case ProcessingStatus::errored:
        case ProcessingStatus::cancelled:
        case ProcessingStatus::expired: return false;
        case ProcessingStatus::succeeded: return !clip.transcriptJson || clip.transcriptJson->empty();
        default: return true;
    }
}

bool RecordEntry::audioInFlight() const {
    if (deletedAt) return false;
    if (audioPending) return true;
    return std::any_of(audio.begin(), audio.end(),
                       [](const AssessmentFilePtr& clip) { return !clip || clipTranscribing(*clip); });
}

Json RecordEntry::wireValue(const std::string& field) const {
    auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(); };
    auto number = [](const std::optional<double>& v) { return v ? Json(*v) : Json(); };
    if (field == "kind") return kind ? kind->toJson() : Json();
    if (field == "status") return status ? status->toJson() : Json();
    if (field == "label") return text(label);
    if (field == "text") return text(this->text);
    if (field == "unit") return text(unit);
    if (field == "choice") return text(choice);
    if (field == "notDoneReason") return text(notDoneReason);
    if (field == "value") return number(value);
    if (field == "referenceValue") return number(referenceValue);
    throw ArgumentError("Invalid argument (field): not a patchable field: \"" + field + "\"");
}

// InspectionRecord

InspectionRecord InspectionRecord::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    InspectionRecord out;
    out.id = requiredText(json, "id");
    if (const Json* assessments = presentMember(json, "assessments")) {
        out.assessments = InspectionRef::listFromJson(*assessments);
    }
    auto ref = [&json](const char* key) -> std::optional<InspectionRef> {
        const Json* value = presentMember(json, key);
        return value ? InspectionRef::fromJson(*value) : std::nullopt;
    };
    out.property = ref("property");
    out.inspector = ref("inspector");
    out.recordReport = ref("recordReport");
    out.title = optionalText(json, "title").value_or(std::string{});
    out.access = InspectionAccess::fromString(textOrNone(json, "access"));
    out.status = enumAt<InspectionStatus>(json, "status");
    out.briefing = optionalText(json, "briefing").value_or(std::string{});
    out.peoplePresent = textList(json, "peoplePresent");
    out.insuredPresentLog = textList(json, "insuredPresentLog");
    out.insuredPresent = std::any_of(out.insuredPresentLog.begin(), out.insuredPresentLog.end(),
                                     [](const std::string& interval) { return interval.ends_with('/'); });
    out.sections = readObjectList(json, "sections", RecordSection::fromJson);
    std::stable_sort(out.sections.begin(), out.sections.end(),
                     [](const RecordSection& a, const RecordSection& b) { return a.position < b.position; });
    out.entries = readObjectList(json, "entries", RecordEntry::fromJson);
    out.briefingRecording = readIfObject(json, "briefingRecording", AssessmentFile::fromJson);
    out.startedAt = anyTimeOrNone(json, "startedAt");
    out.finishedAt = anyTimeOrNone(json, "finishedAt");
    return out;
}

std::vector<RecordSection> InspectionRecord::activeSections() const {
    std::vector<RecordSection> out;
    std::copy_if(sections.begin(), sections.end(), std::back_inserter(out),
                 [](const RecordSection& s) { return !s.deletedAt; });
    return out;
}

std::vector<RecordEntry> InspectionRecord::liveEntries() const {
    std::vector<RecordEntry> out;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(out),
                 [](const RecordEntry& e) { return !e.deletedAt; });
    return out;
}

const RecordSection* InspectionRecord::sectionById(std::string_view wanted) const {
    return firstWhere(sections, [wanted](const RecordSection& s) { return s.id == wanted; });
}

const RecordEntry* InspectionRecord::entryById(std::string_view wanted) const {
    return firstWhere(entries, [wanted](const RecordEntry& e) { return e.id == wanted; });
}

const RecordEntry* InspectionRecord::entryByCaptureKey(std::string_view key) const {
    return firstWhere(entries, [key](const RecordEntry& e) { return e.captureKey == key; });
}

bool InspectionRecord::isOn(std::string_view assessmentId) const {
    return std::any_of(assessments.begin(), assessments.end(),
                       [assessmentId](const InspectionRef& r) { return r.id == assessmentId; });
}

InspectionRecord InspectionRecord::withEntry(const RecordEntry& entry) const {
    InspectionRecord out = *this;
    for (RecordEntry& existing : out.entries) {
        if (existing.id == entry.id) existing = entry;
    }
    return out;
}

bool InspectionRecord::audioInFlight() const {
    return std::any_of(entries.begin(), entries.end(), [](const RecordEntry& e) { return e.audioInFlight(); });
}

}  // namespace vondi
