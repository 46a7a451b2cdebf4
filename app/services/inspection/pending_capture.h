#pragma once

// One site-visit capture waiting in the capture queue: a photo (with its
// private copy beside the sidecar) or a typed observation. The sidecar also
// says how far delivery got, so a later attempt resumes where the last stopped.

#include "app/services/records/queue_files.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

enum class PendingCaptureKind { photo, note };

// Who queued a capture: it is sent only while that user is signed in to that environment.
using CaptureOwner = QueueOwner;

struct PendingCapture {
    std::string id;
    PendingCaptureKind kind = PendingCaptureKind::note;
    std::string recordId;
    std::int64_t createdAtEpoch = 0;
    std::optional<std::string> fileName;
    std::optional<std::string> sourceName;
    std::optional<std::string> entryId;
    std::optional<vondi::Json> newEntry;
    std::optional<std::string> imageId;
    std::optional<std::string> fileId;
    // The photo went out to be attached, to an observation that then held these
    // images (none for a new one): a later attempt that finds an image of the
    // photo's name beside them knows the reply was lost, not the photo.
    std::optional<std::vector<std::string>> attachSent;
    bool attached = false;
    std::int64_t attempts = 0;
    std::int64_t lastAttemptEpoch = 0;
    std::optional<std::string> lastError;
    std::optional<std::string> rejection;
    std::optional<std::string> rejectionReason;
    // None for a sidecar written before owners were recorded: never sent by itself.
    std::optional<CaptureOwner> owner;

    // Throws vondi::FormatException naming what is wrong; a sidecar that does not read counts as missing.
    static PendingCapture fromMap(const vondi::Json& map);
    // Keys in sidecar order, optional ones left out.
    vondi::Json toMap() const;

    bool isRefused() const { return rejection.has_value(); }
    bool isPhoto() const { return kind == PendingCaptureKind::photo; }

    PendingCapture failed(std::string message, std::int64_t nowEpoch) const;
    PendingCapture refused(std::string message, std::optional<std::string> reason) const;
    PendingCapture uploaded(std::string newFileId) const;
    PendingCapture sentForAttach(std::vector<std::string> imagesBefore) const;
    PendingCapture landed(std::optional<std::string> newImageId = std::nullopt) const;
    // Failure and refusal cleared; progress kept, so a resent photo is not uploaded twice.
    PendingCapture released() const;
    // A photo bound for a new observation whose sidecar names no capture key
    // (one damaged on disk) takes its own id as the key, so a retry finds the
    // observation an earlier attempt filed instead of filing another.
    PendingCapture keyedByItself() const;
    PendingCapture ownedBy(CaptureOwner newOwner) const;

    // The "text", "label" and "sectionId" strings of newEntry.
    std::optional<std::string> text() const;
    std::optional<std::string> label() const;
    std::optional<std::string> sectionId() const;
    // The "captureKey" string of newEntry.
    std::optional<std::string> captureKey() const;
};

std::string_view captureKindName(PendingCaptureKind kind);

}  // namespace quillory
