#pragma once

// One queued recording: the value of its JSON sidecar in the pending
// recording folder. Immutable; each change gives a new value that is written
// back whole.

#include "app/services/records/queue_files.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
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

// The transcript segments of a recording: object items, of which "speaker",
// "text" and "startTime"/"start" are read and other keys carried along.
// Read from a sidecar they stay its text, checked but not built, until a
// delivery or a write needs them: a listing reads every sidecar and sends
// at most a few. Copies share the text and the items built from it.
class RecordingSegments {
public:
    RecordingSegments();
    RecordingSegments(std::vector<vondi::Json> items);
    RecordingSegments(std::initializer_list<vondi::Json> items);
    // The list at [begin, end) of a sidecar's text, already read as JSON
    // with `objects` object items; the other items are left out when built.
    static RecordingSegments fromCheckedText(std::shared_ptr<const std::string> text, std::size_t begin,
                                             std::size_t end, std::size_t objects);

    // Built on first use, once for all copies (from any thread).
    const std::vector<vondi::Json>& items() const;
    std::vector<vondi::Json>::const_iterator begin() const { return items().begin(); }
    std::vector<vondi::Json>::const_iterator end() const { return items().end(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    bool operator==(const RecordingSegments& other) const;

private:
    struct Held;
    std::shared_ptr<Held> held_;
    std::size_t size_ = 0;
};

struct PendingRecording {
    std::string uuid;
    std::string audioFileName;
    std::int64_t durationSec = 0;
    RecordingSegments segments;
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
    static PendingRecording fromJsonText(std::string text);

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
