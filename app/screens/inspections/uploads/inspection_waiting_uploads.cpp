/*
 * Narrows a record's queued uploads to those the user still sees as waiting, and derives the texts
 * and section choices shown for them. The provider watches both the queue and the set of ids being
 * discarded, so a change to that set filters the list again without touching the queue. Apart from
 * inspectionHasWaitingUploads(), the functions after it watch nothing and work only on the rows
 * they are given.
 */
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"

#include "app/services/providers/pending_captures_provider.h"
#include "vondi_common/models/inspection_record.h"

#include <algorithm>

namespace quillory {

const engine::StateProvider<std::set<std::string>> inspectionDiscardingUploadsProvider =
    engine::stateProvider<std::set<std::string>>("inspectionDiscardingUploadsProvider", [](engine::Ref&) {
        return std::set<std::string>{};
    }).userScoped();

namespace {

// Both providers are watched before the early return, so the result depends on both even while the
// queue loads. Rows keep the queue's order: with a, b and c queued and b discarding, a and c come
// back.
std::vector<QueuedUpload> computeWaitingUploads(engine::Ref& ref, const std::string& recordId) {
    const auto& queued = ref.watch(inspectionQueuedUploadsProvider(recordId));
    const std::set<std::string>& discarding = ref.watch(inspectionDiscardingUploadsProvider);
    // A failed listing shows as nothing waiting, not as the list before it.
    if (queued.hasError() || !queued.hasValue()) return {};
    std::vector<QueuedUpload> rows;
    rows.reserve(queued.value().size());
    for (const auto& row : queued.value()) {
        if (!discarding.contains(row.id)) rows.push_back(row);
    }
    return rows;
}

}  // namespace

const engine::ProviderFamily<std::vector<QueuedUpload>, std::string> inspectionWaitingUploadsProvider =
    engine::providerFamily<std::string>("inspectionWaitingUploadsProvider", &computeWaitingUploads)
        .autoDispose()
        .userScoped();

bool inspectionHasWaitingUploads(engine::Ref& ref, const std::string& recordId) {
    return !ref.watch(inspectionWaitingUploadsProvider(recordId)).empty();
}

const char* queuedUploadDisplayName(QueuedUploadKind kind) {
    // Without a default case, a compiler that checks enum switches can point out a kind added
    // without a name; the return below catches a value outside the enumerators.
    switch (kind) {
        case QueuedUploadKind::recording: return "Voice clip";
        case QueuedUploadKind::photo: return "Photo";
        case QueuedUploadKind::note: return "Typed observation";
    }
    return "Photo";
}

std::string queuedUploadTitle(const QueuedUpload& row) {
    std::string title = queuedUploadDisplayName(row.kind);
    if (row.label && !row.label->empty()) title += " · " + *row.label;
    return title;
}

// Refusal is tested first, so a refused row shows its rejection whatever its attempts; this relies
// on isRefused() meaning that rejection is set. Otherwise, 2 attempts with no lastError give
// "Waiting · last try: failed".
QueuedUploadSubtitle queuedUploadSubtitle(const QueuedUpload& row) {
    if (row.isRefused()) return {"Not accepted: " + *row.rejection, true};
    if (row.attempts == 0) return {"Waiting to upload", false};
    const bool kept = row.lastError && !row.lastError->empty();
    return {"Waiting · last try: " + (kept ? *row.lastError : std::string("failed")), false};
}

bool canSaveAsRecord(const QueuedUpload& row) { return row.kind == QueuedUploadKind::recording && row.isRefused(); }

std::size_t refusedCount(const std::vector<QueuedUpload>& rows) {
    return std::size_t(std::count_if(rows.begin(), rows.end(), [](const QueuedUpload& r) { return r.isRefused(); }));
}

// The last number counts refused rows too: of 3 rows with 1 refused, the text says 1 and 3, not 1
// and 2.
std::string uploadsChipText(const std::vector<QueuedUpload>& rows) {
    const std::size_t refused = refusedCount(rows);
    if (refused == 0) return std::to_string(rows.size()) + " waiting to upload";
    return std::to_string(refused) + " need attention · " + std::to_string(rows.size()) + " on this device";
}

// entryId wins over the row's own sectionId: a photo queued for an entry in section A follows it
// once the record has that entry in section B.
bool uploadInSection(const QueuedUpload& row, const vondi::InspectionRecord& record, const std::string& sectionId) {
    if (row.entryId) {
        const vondi::RecordEntry* entry = record.entryById(*row.entryId);
        // A deleted observation is no longer in the record.
        if (!entry || entry->deletedAt) return false;
        return entry->sectionId == sectionId;
    }
    return row.sectionId == sectionId;
}

std::vector<QueuedUpload> uploadsInSection(const std::vector<QueuedUpload>& rows, const vondi::InspectionRecord& record,
                                           const std::string& sectionId) {
    std::vector<QueuedUpload> out;
    for (const auto& row : rows) {
        if (uploadInSection(row, record, sectionId)) out.push_back(row);
    }
    return out;
}

std::string sectionWaitingText(std::size_t count) {
    if (count == 1) return "1 capture waiting to upload";
    return std::to_string(count) + " captures waiting to upload";
}

std::string previewChipText(const QueuedUpload& row) {
    if (row.label && !row.label->empty()) return *row.label;
    return queuedUploadDisplayName(row.kind);
}

}  // namespace quillory
