#include "app/services/records/pending_recording.h"

#include <algorithm>
#include <cctype>

namespace quillory {

using vondi::Json;

namespace {

// Sidecars come from disk: bounded nesting keeps a damaged file from exhausting the stack.
constexpr vondi::JsonLimits sidecarLimits{.maxDepth = 64, .maxKeys = 10000};

std::optional<std::string> optionalText(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw UnreadableSidecar("\"" + std::string(key) + "\" is not a string");
    return value->get<std::string>();
}

std::int64_t number(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    if (!value) return 0;
    if (!value->is_number()) throw UnreadableSidecar("\"" + std::string(key) + "\" is not a number");
    return sidecarInteger(*value);
}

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

bool PendingRecording::hasTargets() const {
    return assessmentUid || inspectionRecordUid || recordEntryUid || newEntry || inspectionBriefing;
}

std::string PendingRecording::extension() const {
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
    Json list = Json::array();
    for (const Json& segment : segments) list.push_back(segment);
    map["segments"] = std::move(list);
    map["createdAtEpoch"] = createdAtEpoch;
    map["attempts"] = attempts;
    map["lastAttemptEpoch"] = lastAttemptEpoch;
    putText(map, "lastError", lastError);
    putText(map, "assessmentUid", assessmentUid);
    putText(map, "inspectionRecordUid", inspectionRecordUid);
    putText(map, "recordEntryUid", recordEntryUid);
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
    Json copy = map;
    return fromMap(std::move(copy));
}

PendingRecording PendingRecording::fromMap(Json&& map) {
    if (!map.is_object()) throw UnreadableSidecar("not a JSON object");
    PendingRecording out;
    out.uuid = requiredName(map, "uuid");
    out.audioFileName = requiredName(map, "audioFileName");
    out.durationSec = number(map, "durationSec");
    if (Json* segments = map.findMember("segments"); segments && segments->is_array()) {
        out.segments.reserve(segments->size());
        for (Json& item : *segments) {
            if (item.is_object()) out.segments.push_back(std::move(item));
        }
    }
    out.createdAtEpoch = number(map, "createdAtEpoch");
    out.attempts = number(map, "attempts");
    out.lastAttemptEpoch = number(map, "lastAttemptEpoch");
    out.lastError = optionalText(map, "lastError");
    out.assessmentUid = optionalText(map, "assessmentUid");
    out.inspectionRecordUid = optionalText(map, "inspectionRecordUid");
    out.recordEntryUid = optionalText(map, "recordEntryUid");
    if (const Json* briefing = map.findMember("inspectionBriefing")) {
        out.inspectionBriefing = briefing->is_boolean() && briefing->get<bool>();
    }
    out.rejection = optionalText(map, "rejection");
    out.rejectionReason = optionalText(map, "rejectionReason");
    out.sourceName = optionalText(map, "sourceName");
    if (Json* entry = map.findMember("newEntry"); entry && entry->is_object()) out.newEntry = std::move(*entry);
    if (const Json* owner = map.findMember(kQueueOwnerKey)) out.owner = QueueOwner::fromJson(*owner);
    return out;
}

PendingRecording PendingRecording::fromJsonText(const std::string& text) {
    Json parsed;
    try {
        parsed = Json::parse(text, sidecarLimits);
    } catch (const std::exception& error) {
        throw UnreadableSidecar(error.what());
    }
    return fromMap(std::move(parsed));
}

PendingRecording PendingRecording::withFailure(std::string message, std::int64_t nowEpoch) const {
    PendingRecording out = *this;
    out.attempts = attempts + 1;
    out.lastAttemptEpoch = nowEpoch;
    out.lastError = std::move(message);
    return out;
}

PendingRecording PendingRecording::rejected(std::string message, std::optional<std::string> reason) const {
    PendingRecording out = *this;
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
    if (newOwner) out.owner = std::move(newOwner);
    return out;
}

}  // namespace quillory
