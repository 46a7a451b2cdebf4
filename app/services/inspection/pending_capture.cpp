/*
 * Turns a queued capture into its JSON sidecar and back, and makes the changed copies that mark
 * the steps of delivery. fromMap is strict about identity, kind and file names but forgiving about
 * some progress fields, and toMap writes what fromMap reads. The step methods are const: each
 * returns a copy with a few fields changed, so a step counts only once the caller keeps and stores
 * the returned value.
 */
#include "app/services/inspection/pending_capture.h"

#include "vondi_common/utils/errors.h"

#include <utility>

namespace quillory {

using vondi::FormatException;
using vondi::Json;

namespace {

// Any JSON number, truncated; beyond 64 bits it reads as 0.
std::int64_t sidecarNumber(const Json& map, const char* key) {
    // A missing or null number reads as 0, so a sidecar without the key still loads; a value of
    // another type, such as "3" in quotes, throws.
    const Json* value = map.findMember(key);
    if (value == nullptr || value->is_null()) return 0;
    if (!value->is_number()) throw FormatException(std::string("\"") + key + "\" is not a number");
    return sidecarInteger(*value);
}

// Missing and null both mean none, while a value of another type rejects the whole sidecar.
std::optional<std::string> sidecarText(const Json& map, const char* key) {
    if (!map.contains(key)) return std::nullopt;
    const Json& value = map.at(key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw FormatException(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

// Unlike sidecarText this does not throw: newEntry is kept as it came, so a field of the wrong
// type just reads as none.
std::optional<std::string> entryText(const std::optional<Json>& newEntry, const char* key) {
    if (!newEntry || !newEntry->is_object() || !newEntry->contains(key)) return std::nullopt;
    const Json& value = newEntry->at(key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

std::string_view captureKindName(PendingCaptureKind kind) {
    return kind == PendingCaptureKind::photo ? "photo" : "note";
}

PendingCapture PendingCapture::fromMap(const Json& map) {
    if (!map.is_object()) throw FormatException("not a JSON object");
    PendingCapture c;
    auto id = sidecarText(map, "id");
    if (!id || id->empty()) throw FormatException("\"id\" is missing");
    // The id must be a plain name because it comes from a file on disk and must not act as a path;
    // fileName gets the same check below.
    if (!isPlainName(*id)) throw FormatException("\"id\" is not a plain name: " + *id);
    c.id = std::move(*id);
    auto recordId = sidecarText(map, "recordId");
    if (!recordId) throw FormatException("\"recordId\" is missing");
    c.recordId = std::move(*recordId);
    auto kind = sidecarText(map, "kind");
    // kind is still optional here. A missing one equals neither name and ends in the throw.
    if (kind == "photo") {
        c.kind = PendingCaptureKind::photo;
    } else if (kind == "note") {
        c.kind = PendingCaptureKind::note;
    } else {
        throw FormatException("\"kind\" is neither \"photo\" nor \"note\"");
    }
    c.createdAtEpoch = sidecarNumber(map, "createdAtEpoch");
    c.fileName = sidecarText(map, "fileName");
    if (c.fileName && !isPlainName(*c.fileName)) {
        throw FormatException("\"fileName\" is not a plain name: " + *c.fileName);
    }
    c.sourceName = sidecarText(map, "sourceName");
    c.entryId = sidecarText(map, "entryId");
    if (map.contains("newEntry") && map.at("newEntry").is_object()) c.newEntry = map.at("newEntry");
    c.imageId = sidecarText(map, "imageId");
    c.fileId = sidecarText(map, "fileId");
    // An empty array is kept as an empty list, which differs from none: the photo was sent while
    // the observation had no images. Entries that are not strings are dropped, so ["a", 3] gives
    // just "a".
    if (const Json* sent = map.findMember("attachSent"); sent && sent->is_array()) {
        std::vector<std::string> ids;
        for (const Json& image : *sent) {
            if (image.is_string()) ids.push_back(image.get<std::string>());
        }
        c.attachSent = std::move(ids);
    }
    // Only a JSON true counts; null, 1 or "true" read as not attached, without an error.
    c.attached = map.contains("attached") && map.at("attached").is_boolean() && map.at("attached").get<bool>();
    c.attempts = sidecarNumber(map, "attempts");
    c.lastAttemptEpoch = sidecarNumber(map, "lastAttemptEpoch");
    c.lastError = sidecarText(map, "lastError");
    c.rejection = sidecarText(map, "rejection");
    c.rejectionReason = sidecarText(map, "rejectionReason");
    if (const Json* owner = map.findMember(kQueueOwnerKey)) c.owner = QueueOwner::fromJson(*owner);
    return c;
}

Json PendingCapture::toMap() const {
    Json map = Json::object();
    map["version"] = 1;
    map["id"] = id;
    map["kind"] = std::string(captureKindName(kind));
    map["recordId"] = recordId;
    map["createdAtEpoch"] = createdAtEpoch;
    if (fileName) map["fileName"] = *fileName;
    if (sourceName) map["sourceName"] = *sourceName;
    if (entryId) map["entryId"] = *entryId;
    if (newEntry) map["newEntry"] = *newEntry;
    if (imageId) map["imageId"] = *imageId;
    if (fileId) map["fileId"] = *fileId;
    // Tests the optional and not the list, so an empty list is written as [] and survives the
    // round trip.
    if (attachSent) {
        Json ids = Json::array();
        for (const std::string& image : *attachSent) ids.push_back(image);
        map["attachSent"] = std::move(ids);
    }
    // Left out when false, which fromMap reads back as false.
    if (attached) map["attached"] = true;
    map["attempts"] = attempts;
    map["lastAttemptEpoch"] = lastAttemptEpoch;
    if (lastError) map["lastError"] = *lastError;
    if (rejection) map["rejection"] = *rejection;
    if (rejectionReason) map["rejectionReason"] = *rejectionReason;
    if (owner) map[kQueueOwnerKey] = owner->toJson();
    return map;
}

// Counts one more try, so 2 attempts become 3, and leaves upload and attach progress and any
// rejection as they were.
PendingCapture PendingCapture::failed(std::string message, std::int64_t nowEpoch) const {
    PendingCapture c = *this;
    c.attempts = attempts + 1;
    c.lastAttemptEpoch = nowEpoch;
    c.lastError = std::move(message);
    return c;
}

PendingCapture PendingCapture::refused(std::string message, std::optional<std::string> reason) const {
    PendingCapture c = *this;
    // Copied here because the same text is moved into lastError below; moving it first would leave
    // that one without its message. The attempt count does not change.
    c.rejection = message;
    c.rejectionReason = std::move(reason);
    c.lastError = std::move(message);
    return c;
}

// Keeps the other fields of newEntry and sets the key over any present one. A newEntry that is
// missing or not an object starts as an empty object. The id does not change, so repeated calls
// give the same key.
PendingCapture PendingCapture::keyedByItself() const {
    PendingCapture c = *this;
    Json entry = newEntry && newEntry->is_object() ? *newEntry : Json::object();
    entry["captureKey"] = id;
    c.newEntry = std::move(entry);
    return c;
}

PendingCapture PendingCapture::uploaded(std::string newFileId) const {
    PendingCapture c = *this;
    c.fileId = std::move(newFileId);
    return c;
}

// Meant for the moment before the photo goes out: the list must show the images as they were
// without it. It replaces the list of an earlier attempt.
PendingCapture PendingCapture::sentForAttach(std::vector<std::string> imagesBefore) const {
    PendingCapture c = *this;
    c.attachSent = std::move(imagesBefore);
    return c;
}

PendingCapture PendingCapture::landed(std::optional<std::string> newImageId) const {
    PendingCapture c = *this;
    c.attached = true;
    // Without a new id, an imageId already known stays.
    if (newImageId) c.imageId = std::move(newImageId);
    return c;
}

// A capture refused after 4 attempts with fileId set comes back with 0 attempts and isRefused
// false, but fileId, attachSent, attached and imageId are still there.
PendingCapture PendingCapture::released() const {
    PendingCapture c = *this;
    c.attempts = 0;
    c.lastAttemptEpoch = 0;
    c.lastError.reset();
    c.rejection.reset();
    c.rejectionReason.reset();
    return c;
}

PendingCapture PendingCapture::ownedBy(CaptureOwner newOwner) const {
    PendingCapture c = *this;
    c.owner = std::move(newOwner);
    return c;
}

// These read newEntry afresh on each call, so captureKey on the copy from keyedByItself gives the
// capture's own id.
std::optional<std::string> PendingCapture::text() const { return entryText(newEntry, "text"); }
std::optional<std::string> PendingCapture::label() const { return entryText(newEntry, "label"); }
std::optional<std::string> PendingCapture::sectionId() const { return entryText(newEntry, "sectionId"); }
std::optional<std::string> PendingCapture::captureKey() const { return entryText(newEntry, "captureKey"); }

}  // namespace quillory
