#pragma once

// Saving and restoring an assessment's state as a snapshot on the server.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <optional>
#include <string>

namespace quillory {

struct SnapshotState {
    bool isCreating = false;
    bool isRestoring = false;
    std::optional<std::string> error;
};

class SnapshotController : public engine::Notifier<SnapshotState> {
public:
    // The new snapshot's id. Fails with ApiError "Snapshot creation returned
    // no UID" (SNAPSHOT_CREATION_ERROR) when the reply has none.
    engine::Future<std::string> createSnapshot(std::string assessmentId);
    // The id of the backup the server made of the state it replaced. Fails
    // with ApiError "Restore returned no backup UID" (RESTORE_ERROR).
    engine::Future<std::string> restoreFromSnapshot(std::string assessmentId, std::string snapshotId);

protected:
    SnapshotState build() override { return {}; }

private:
    // Where the reply holds the id, and the failure when it does not.
    struct ReplyId {
        std::string key;
        std::string missingMessage;
        std::string missingCode;
    };
    engine::Future<std::string> postForId(std::string url, std::string operationName, bool SnapshotState::*flag,
                                          ReplyId expected, std::string context);
    void begin(bool SnapshotState::*flag);
    void finish(bool SnapshotState::*flag, std::optional<std::string> error);
};

// Failures are logged without being shown and passed on; their text stays in
// the state. Kept for the container's life.
extern const engine::NotifierProvider<SnapshotController> snapshotControllerProvider;

}  // namespace quillory
