#pragma once

// One queued recording: the value of its JSON sidecar in the pending
// recording folder. Immutable; each change gives a new value that is written
// back whole.

#include "app/services/records/queue_files.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {

// A sidecar that cannot be used; what() says why.
class UnreadableSidecar : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PendingRecording {
    std::string uuid;
    std::string audioFileName;
    std::int64_t durationSec = 0;
    // Object items only; "speaker", "text" and "startTime"/"start" are read,
    // other keys carried along.
    std::vector<vondi::Json> segments;
    std::int64_t createdAtEpoch = 0;
    std::int64_t attempts = 0;
    std::int64_t lastAttemptEpoch = 0;
    std::optional<std::string> lastError;
    std::optional<std::string> assessmentUid;
    std::optional<std::string> inspectionRecordUid;
    std::optional<std::string> recordEntryUid;
    bool inspectionBriefing = false;
    std::optional<std::string> rejection;
    std::optional<std::string> rejectionReason;
    std::optional<std::string> sourceName;
    // An object when present.
    std::optional<vondi::Json> newEntry;
    // None for audio adopted without a sidecar: never sent by itself.
    std::optional<QueueOwner> owner;

    bool isRefused() const { return rejection.has_value(); }
    bool isWaiting() const { return !rejection.has_value(); }
    // Any of assessmentUid, inspectionRecordUid, recordEntryUid, newEntry, or a briefing.
    bool hasTargets() const;
    // Lower-cased text after the last "." of audioFileName; "m4a" without a dot.
    std::string extension() const;
    // newEntry's "captureKey" text, when there is one.
    std::optional<std::string> captureKey() const;

    // The sidecar object, keys in their fixed order, optional ones only when set.
    vondi::Json toMap() const;
    std::string toJsonText() const;
    // Throws UnreadableSidecar for anything but an object with plain-name
    // "uuid" and "audioFileName" texts and keys of the right types.
    static PendingRecording fromMap(const vondi::Json& map);
    // The same, taking the segments and newEntry over from the map.
    static PendingRecording fromMap(vondi::Json&& map);
    static PendingRecording fromJsonText(const std::string& text);

    // attempts + 1, lastAttemptEpoch = nowEpoch, lastError = message.
    PendingRecording withFailure(std::string message, std::int64_t nowEpoch) const;
    // Refused: rejection = lastError = message, rejectionReason = reason.
    PendingRecording rejected(std::string message, std::optional<std::string> reason) const;
    // recordEntryUid set.
    PendingRecording withEntry(std::string recordEntryUid) const;
    // Waiting again with a fresh count; asRecord drops every target. A given
    // owner replaces the old one (a user's re-send makes the item theirs).
    PendingRecording released(bool asRecord, std::optional<QueueOwner> newOwner = std::nullopt) const;

    bool operator==(const PendingRecording&) const = default;
};

}  // namespace quillory
