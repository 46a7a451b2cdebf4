#pragma once

// What the site visit still keeps on this device: the record's waiting
// uploads less those whose discard is offered for undo, and the texts and
// section rule the chip, the sheet and the section card share.

#include "app/services/records/queued_upload.h"
#include "engine/state/state.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace vondi {
struct InspectionRecord;
}

namespace quillory {

// Ids whose discard waits on its undo offer; outlives the sheet. Forgotten
// with the user scope, so another user never inherits it.
extern const engine::StateProvider<std::set<std::string>> inspectionDiscardingUploadsProvider;

// The record's queued uploads, oldest first, less those being discarded;
// empty while the queues load or when they cannot be read. Disposed when unwatched.
extern const engine::ProviderFamily<std::vector<QueuedUpload>, std::string> inspectionWaitingUploadsProvider;

// Watches the record's waiting uploads: whether any is left on this device.
bool inspectionHasWaitingUploads(engine::Ref& ref, const std::string& recordId);

// "Voice clip", "Photo", "Typed observation".
const char* queuedUploadDisplayName(QueuedUploadKind kind);
// The display name, then " · " and the label when it has one.
std::string queuedUploadTitle(const QueuedUpload& row);

struct QueuedUploadSubtitle {
    std::string text;
    // Shown in the error colour (refused).
    bool error = false;
};
QueuedUploadSubtitle queuedUploadSubtitle(const QueuedUpload& row);

// Only a refused clip can go again as a plain voice record.
bool canSaveAsRecord(const QueuedUpload& row);

// "3 waiting to upload", or "1 need attention · 3 on this device" when some were refused.
std::string uploadsChipText(const std::vector<QueuedUpload>& rows);
std::size_t refusedCount(const std::vector<QueuedUpload>& rows);

// An upload for an entry belongs to that entry's current section in the
// record (to none when the entry is not there); one without an entry to its own section.
bool uploadInSection(const QueuedUpload& row, const vondi::InspectionRecord& record, const std::string& sectionId);
std::vector<QueuedUpload> uploadsInSection(const std::vector<QueuedUpload>& rows, const vondi::InspectionRecord& record,
                                           const std::string& sectionId);

// "1 capture waiting to upload", "<n> captures waiting to upload".
std::string sectionWaitingText(std::size_t count);
// A preview chip's text: the label, else the display name.
std::string previewChipText(const QueuedUpload& row);

}  // namespace quillory
