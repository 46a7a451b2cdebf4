#pragma once

// One row of the waiting-uploads sheet: a queued recording or capture.

#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

enum class QueuedUploadKind { recording, photo, note };

struct QueuedUpload {
    std::string id;
    QueuedUploadKind kind = QueuedUploadKind::recording;
    // When it was queued, seconds since the epoch (shown in local time).
    std::int64_t createdAtEpoch = 0;
    std::optional<std::string> recordId;
    std::optional<std::string> entryId;
    std::optional<std::string> sectionId;
    std::optional<std::string> label;
    std::optional<std::string> photoPath;
    std::int64_t attempts = 0;
    std::optional<std::string> lastError;
    std::optional<std::string> rejection;
    // Queued without an owner (adopted or rescued): waits for a user's re-send.
    bool recovered = false;

    bool isRefused() const { return rejection.has_value(); }
    bool operator==(const QueuedUpload&) const = default;
};

}  // namespace quillory
