/*
 * Turns a queued recording into its JSON sidecar text and back, and derives changed copies of it.
 * Reading text cuts the segment list out, checks it, and parses the rest through fromMap, so the
 * list stays raw until items() is called. Copies of a recording share that raw list and the items
 * later built from it through one Held. Writing with toMap, or comparing two unshared lists of
 * equal size, forces the build. Text or structure that fails the checks surfaces as
 * UnreadableSidecar.
 */
#include "app/services/records/pending_recording.h"

#include "vondi_common/utils/json_scan.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace quillory {

using vondi::Json;

namespace {

// Sidecars come from disk: bounded nesting keeps a damaged file from exhausting the stack.
constexpr vondi::JsonLimits sidecarLimits{.maxDepth = 64, .maxKeys = 10000};

// An absent key gives nullopt, but a present value of another type throws, JSON null included.
// putText matches this by leaving unset values out instead of writing null.
std::optional<std::string> optionalText(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw UnreadableSidecar("\"" + std::string(key) + "\" is not a string");
    return value->get<std::string>();
}

// An absent key counts as 0, so a sidecar without, say, "attempts" still loads; a present
// non-number throws.
std::int64_t number(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    if (!value) return 0;
    if (!value->is_number()) throw UnreadableSidecar("\"" + std::string(key) + "\" is not a number");
    return sidecarInteger(*value);
}

// Absent, non-text and empty values share one error. The plain-name check matters because these
// names are later joined to the queue folder's path.
std::string requiredName(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    if (!value || !value->is_string() || value->get<std::string>().empty()) {
        throw UnreadableSidecar("\"" + std::string(key) + "\" is missing");
    }
    std::string name = value->get<std::string>();
    if (!isPlainName(name)) throw UnreadableSidecar("\"" + std::string(key) + "\" is not a plain file name");
    return name;
}

void putText(Json& map, const char* key, const std::optional<std::string>& value) {
    if (value) map[key] = *value;
}

}  // namespace

// State shared by copies of one list. Until built has fired, text holds the sidecar and [begin,
// end) marks the list in it; afterwards items holds the result and text is null. A list made from
// ready items never has a text.
struct RecordingSegments::Held {
    std::shared_ptr<const std::string> text;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::once_flag built;
    std::vector<Json> items;
};

RecordingSegments::RecordingSegments() = default;

// size_ is taken before the vector is moved from. An empty list keeps held_ null, which items()
// answers with a shared empty vector.
RecordingSegments::RecordingSegments(std::vector<Json> items) : size_(items.size()) {
    if (items.empty()) return;
    held_ = std::make_shared<Held>();
    // Filling the items through the flag marks it as used, so items() will not run its own
    // builder, which would dereference the null text.
    std::call_once(held_->built, [&] { held_->items = std::move(items); });
}

RecordingSegments::RecordingSegments(std::initializer_list<Json> items)
    : RecordingSegments(std::vector<Json>(items)) {}

// The caller must have checked the range as JSON, and objects must equal the number of object
// elements in it, since size() and empty() answer from that count without building. With no
// objects the text is not kept at all.
RecordingSegments RecordingSegments::fromCheckedText(std::shared_ptr<const std::string> text, std::size_t begin,
                                                     std::size_t end, std::size_t objects) {
    RecordingSegments out;
    out.size_ = objects;
    if (objects == 0) return out;
    out.held_ = std::make_shared<Held>();
    out.held_->text = std::move(text);
    out.held_->begin = begin;
    out.held_->end = end;
    return out;
}

const std::vector<Json>& RecordingSegments::items() const {
    static const std::vector<Json> none;
    if (!held_) return none;
    std::call_once(held_->built, [held = held_.get()] {
        // The list one level down in the sidecar: the same limits hold.
        vondi::JsonLimits limits = sidecarLimits;
        --limits.maxDepth;
        const std::string_view list = std::string_view(*held->text).substr(held->begin, held->end - held->begin);
        // Elements that are not objects are skipped, which keeps the built vector in line with the
        // count given earlier: [{}, 3, {}] builds two items.
        Json::forEachElement(list, limits, [held](Json& item) {
            if (item.is_object()) held->items.push_back(std::move(item));
        });
        // The text covers the whole sidecar, so this list's hold on it is dropped once the items
        // exist. Copies reach the items through the same Held and no longer need it.
        held->text.reset();
    });
    return held_->items;
}

// Cheapest tests first: differing sizes or a shared Held settle it without parsing. Only separate
// lists of equal size get built and compared item by item.
bool RecordingSegments::operator==(const RecordingSegments& other) const {
    return size_ == other.size_ && (held_ == other.held_ || items() == other.items());
}

bool PendingRecording::hasTargets() const {
    return assessmentUid || inspectionRecordUid || recordEntryUid || newEntry || inspectionBriefing;
}

std::string PendingRecording::extension() const {
    // "take.1.M4A" gives "m4a"; a name ending in a dot gives an empty extension, not the default.
    const auto dot = audioFileName.rfind('.');
    if (dot == std::string::npos) return "m4a";
    std::string out = audioFileName.substr(dot + 1);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<std::string> PendingRecording::captureKey() const {
    if (!newEntry) return std::nullopt;
    const Json* key = newEntry->findMember("captureKey");
    if (!key || !key->is_string() || key->get<std::string>().empty()) return std::nullopt;
    return key->get<std::string>();
}

Json PendingRecording::toMap() const {
    Json map = Json::object();
    map["version"] = 1;
    map["uuid"] = uuid;
    map["audioFileName"] = audioFileName;
    map["durationSec"] = durationSec;
    // Iterating builds the segments if they were still text, and the array is a copy, so the
    // recording keeps its own items.
    map["segments"] = Json(Json::array_t(segments.begin(), segments.end()));
    map["createdAtEpoch"] = createdAtEpoch;
    map["attempts"] = attempts;
    map["lastAttemptEpoch"] = lastAttemptEpoch;
    putText(map, "lastError", lastError);
    putText(map, "assessmentUid", assessmentUid);
    putText(map, "inspectionRecordUid", inspectionRecordUid);
    putText(map, "recordEntryUid", recordEntryUid);
    // Written only when true, as fromMap reads a missing key as false.
    if (inspectionBriefing) map["inspectionBriefing"] = true;
    putText(map, "rejection", rejection);
    putText(map, "rejectionReason", rejectionReason);
    putText(map, "sourceName", sourceName);
    if (newEntry) map["newEntry"] = *newEntry;
    if (owner) map[kQueueOwnerKey] = owner->toJson();
    return map;
}

std::string PendingRecording::toJsonText() const { return toMap().dump(); }

PendingRecording PendingRecording::fromMap(const Json& map) {
    // The moving overload empties the segments and newEntry of the map it is given, so it works on
    // a copy here.
    Json copy = map;
    return fromMap(std::move(copy));
}

PendingRecording PendingRecording::fromMap(Json&& map) {
    if (!map.is_object()) throw UnreadableSidecar("not a JSON object");
    PendingRecording out;
    out.uuid = requiredName(map, "uuid");
    out.audioFileName = requiredName(map, "audioFileName");
    out.durationSec = number(map, "durationSec");
    // More lenient than the text fields: a "segments" value that is not an array leaves the list
    // empty, and items that are not objects are dropped, without an error.
    if (Json* segments = map.findMember("segments"); segments && segments->is_array()) {
        std::vector<Json> items;
        items.reserve(segments->size());
        for (Json& item : *segments) {
            if (item.is_object()) items.push_back(std::move(item));
        }
        out.segments = std::move(items);
    }
    out.createdAtEpoch = number(map, "createdAtEpoch");
    out.attempts = number(map, "attempts");
    out.lastAttemptEpoch = number(map, "lastAttemptEpoch");
    out.lastError = optionalText(map, "lastError");
    out.assessmentUid = optionalText(map, "assessmentUid");
    out.inspectionRecordUid = optionalText(map, "inspectionRecordUid");
    out.recordEntryUid = optionalText(map, "recordEntryUid");
    if (const Json* briefing = map.findMember("inspectionBriefing")) {
        // Anything but a JSON true reads as false; a wrong type does not throw here.
        out.inspectionBriefing = briefing->is_boolean() && briefing->get<bool>();
    }
    out.rejection = optionalText(map, "rejection");
    out.rejectionReason = optionalText(map, "rejectionReason");
    out.sourceName = optionalText(map, "sourceName");
    if (Json* entry = map.findMember("newEntry"); entry && entry->is_object()) out.newEntry = std::move(*entry);
    if (const Json* owner = map.findMember(kQueueOwnerKey)) out.owner = QueueOwner::fromJson(*owner);
    return out;
}

PendingRecording PendingRecording::fromJsonText(std::string text) {
    // The segments are most of a sidecar: checked in place and kept as text,
    // the rest read as a value with an empty list standing for them.
    const std::optional<vondi::JsonTextSpan> list = vondi::findRootListMember(text, "segments");
    // Without a root list to cut out, the whole text is parsed at once and fromMap deals with
    // whatever "segments" holds.
    if (!list) {
        Json parsed;
        try {
            parsed = Json::parse(text, sidecarLimits);
        } catch (const std::exception& error) {
            throw UnreadableSidecar(error.what());
        }
        return fromMap(std::move(parsed));
    }
    Json parsed;
    Json::CheckedText segments;
    try {
        std::string rest;
        // The span includes its brackets, and "[]" takes its place. In
        // {"uuid":"a","segments":[{}]}, 28 characters long, the list is [23, 27), so rest needs 28
        // - 4 + 2 = 26.
        rest.reserve(text.size() - (list->end - list->begin) + 2);
        rest.append(text, 0, list->begin).append("[]").append(text, list->end);
        parsed = Json::parse(rest, sidecarLimits);
        vondi::JsonLimits limits = sidecarLimits;
        --limits.maxDepth;
        // Checking now makes a damaged list fail the read of this sidecar, not a later items()
        // call far from any handler for UnreadableSidecar. The depth limit drops by one because
        // the list is checked on its own, outside the root object.
        segments = Json::check(std::string_view(text).substr(list->begin, list->end - list->begin), limits);
    } catch (const std::exception& error) {
        throw UnreadableSidecar(error.what());
    }
    PendingRecording out = fromMap(std::move(parsed));
    // The span holds offsets, not pointers, so it stays valid when the text is moved. This
    // replaces the empty list that fromMap read from "[]".
    out.segments = RecordingSegments::fromCheckedText(std::make_shared<const std::string>(std::move(text)), list->begin,
                                                      list->end, segments.objectElements);
    return out;
}

PendingRecording PendingRecording::withFailure(std::string message, std::int64_t nowEpoch) const {
    // Copying is cheap for the segments: the copy points at the same Held, built or not.
    PendingRecording out = *this;
    out.attempts = attempts + 1;
    out.lastAttemptEpoch = nowEpoch;
    out.lastError = std::move(message);
    return out;
}

PendingRecording PendingRecording::rejected(std::string message, std::optional<std::string> reason) const {
    PendingRecording out = *this;
    // The message is needed twice, so it is copied here and moved only into lastError below.
    out.rejection = message;
    out.rejectionReason = std::move(reason);
    out.lastError = std::move(message);
    return out;
}

PendingRecording PendingRecording::withEntry(std::string entryUid) const {
    PendingRecording out = *this;
    out.recordEntryUid = std::move(entryUid);
    return out;
}

// The uuid, audio, segments, times of creation and source name carry over. Clearing rejection is
// what makes isWaiting() true again.
PendingRecording PendingRecording::released(bool asRecord, std::optional<QueueOwner> newOwner) const {
    PendingRecording out = *this;
    out.attempts = 0;
    out.lastAttemptEpoch = 0;
    out.lastError.reset();
    out.rejection.reset();
    out.rejectionReason.reset();
    if (asRecord) {
        out.assessmentUid.reset();
        out.inspectionRecordUid.reset();
        out.recordEntryUid.reset();
        out.newEntry.reset();
        out.inspectionBriefing = false;
    }
    // Without a new owner the previous one stays, even when the targets are dropped.
    if (newOwner) out.owner = std::move(newOwner);
    return out;
}

}  // namespace quillory
