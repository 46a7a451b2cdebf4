#pragma once

// The on-disk queue of site-visit captures ("pending_captures"): one JSON
// sidecar per capture, with the photo's private copy beside it. Operations run
// one at a time in this process and hold the folder's ".lock" against others.

#include "app/services/inspection/pending_capture.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillory {

class PendingCaptureStore : public std::enable_shared_from_this<PendingCaptureStore> {
public:
    explicit PendingCaptureStore(std::filesystem::path directory);
    ~PendingCaptureStore();

    // Exactly one of entryId and newEntry: else ArgumentError "A photo goes onto
    // an entry or a new observation", before any file is touched.
    engine::Future<PendingCapture> enqueuePhoto(std::optional<std::string> entryId, std::string id,
                                                std::optional<vondi::Json> newEntry, std::string recordId,
                                                std::filesystem::path source, std::optional<std::string> name,
                                                std::optional<CaptureOwner> owner);
    // newEntry must hold a string "captureKey".
    engine::Future<PendingCapture> enqueueNote(std::string id, vondi::Json newEntry, std::string recordId,
                                               std::optional<CaptureOwner> owner);
    engine::Future<PendingCapture> save(PendingCapture capture);
    engine::Future<void> remove(PendingCapture capture);
    // Oldest first; also cleans the folder of stale temporary files and orphans.
    engine::Future<std::vector<PendingCapture>> list();

    std::filesystem::path photoFile(const PendingCapture& capture) const;
    const std::filesystem::path& directory() const { return directory_; }

    // The synchronous listing under both locks; for benchmarks and tools.
    std::vector<PendingCapture> listNow();

    // Tests: called with a step name at each point where a kill must leave the
    // queue sound: the shared queue steps ("copy.chunk-written",
    // "copy.part-complete", "sidecar.temp-written") and the capture store's
    // ("capture.photo-placed", "capture.sidecar-written", "capture.photo-removed").
    static void setStepHook(std::function<void(std::string_view step)> hook);

private:
    struct Lock;
    // operation(QueueLog&) runs on a worker under the folder's lock.
    template <typename F>
    auto locked(F operation, bool createFolder = true) -> engine::Future<std::invoke_result_t<F, QueueLog&>>;

    PendingCapture enqueuePhotoNow(const std::optional<std::string>& entryId, const std::string& id,
                                   const std::optional<vondi::Json>& newEntry, const std::string& recordId,
                                   const std::filesystem::path& source, const std::optional<std::string>& name,
                                   const std::optional<CaptureOwner>& owner, std::int64_t now, QueueLog& log);
    PendingCapture enqueueNoteNow(const std::string& id, const vondi::Json& newEntry, const std::string& recordId,
                                  const std::optional<CaptureOwner>& owner, std::int64_t now, QueueLog& log);
    void writeSidecar(const PendingCapture& capture);
    void removeNow(const PendingCapture& capture, QueueLog& log);
    std::vector<PendingCapture> listUnlocked(std::int64_t now, QueueLog& log);

    std::filesystem::path directory_;
    std::unique_ptr<Lock> lock_;
};

// The photo copy's name: id plus the lower-cased extension of the name, else
// of the source path's last component, else ".jpg".
std::string capturePhotoFileName(const std::string& id, const std::optional<std::string>& name,
                                 const std::string& sourcePath);

}  // namespace quillory
