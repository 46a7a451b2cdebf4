#pragma once

// Delivers the recordings of the pending recording queue: files the site-visit
// observation a recording belongs to (once), uploads the audio to the storage
// bucket under "files/<user>/(records|inspection)/<uuid>.<ext>", and asks the
// backend to register and summarise it (POST /go-api/records/summarize). Only
// the signed-in user's recordings of this environment are attempted; other
// owners' recordings are not touched, and ownerless ones wait for a user's
// re-send. One pass at a time in this process, and one across processes
// ("<folder>/.drain.lock"); a failed attempt waits by UploadBackoff and the
// uploader retries every 30 s while recordings wait.

#include "app/services/records/delivery_refusal.h"
#include "app/services/records/pending_recording.h"
#include "app/services/records/pending_recording_store.h"
#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

enum class UploadOutcome { succeeded, retry, notReady, lost, rejected };

struct DeliveryReceipt {
    UploadOutcome outcome = UploadOutcome::notReady;
    // succeeded only: the backend's "assessment_file_uid".
    std::optional<std::string> assessmentFileUid;
    // rejected only: the refusal text.
    std::optional<std::string> message;
};

// Runs an action while the platform lets deliveries finish (the recorder's
// delivery hold); the default runs it as it is.
using DeliveryHold = std::function<engine::Future<void>(std::function<engine::Future<void>()>)>;

// Uploads the file at filePath to key in the legacy bucket; stops when the
// signal aborts.
using RecordingFileUpload =
    std::function<engine::Future<void>(std::string filePath, std::string key, engine::AbortSignal abort)>;

// The summarize request as sent (tests and the default transport).
struct SummarizeReply {
    int status = 0;
    std::string body;
};
using SummarizeTransport = std::function<engine::Future<SummarizeReply>(
    std::string url, std::string accessToken, std::string body, engine::AbortSignal abort)>;

struct PendingRecordingUploaderDeps {
    std::shared_ptr<PendingRecordingStore> store;
    // Undoes the audio reservation of the recording's observation.
    std::function<engine::Future<void>(PendingRecording)> releaseEntry;
    // Files the recording's new observation; gives the entry id.
    std::function<engine::Future<std::string>(PendingRecording)> fileEntry;
    // Looks for an observation already filed with the recording's capture key
    // (fetch the record, entryByCaptureKey): a kill after filing and before
    // the sidecar write must not file twice. None when not filed.
    std::function<engine::Future<std::optional<std::string>>(PendingRecording)> findFiledEntry;
    std::function<engine::Future<std::string>()> accessToken;
    std::function<engine::Future<std::optional<std::string>>()> userId;
    // The environment the uploader sends to (Config::selectedEnvironment().value()).
    std::string environment;
    // Defaults: the storage client's uploadFile with an audio content type;
    // POST Config::goRestUrl() + "/go-api/records/summarize" on a plain client.
    RecordingFileUpload upload;
    SummarizeTransport summarize;
    // Default: RecordingDelivery::instance().hold.
    DeliveryHold hold;
    // Default: Config::bucket().
    std::function<std::string()> bucket;
};

// A waiting count and the owner it was counted for (none: signed out, when
// every owned recording counts). A reader drops a count whose owner is no
// longer the signed-in one: it was begun before a sign-out or a switch.
struct PendingUploadCount {
    int count = 0;
    std::optional<QueueOwner> owner;
};

struct RecordingDrainOptions {
    // Sent regardless of its wait.
    std::optional<std::string> dueNow;
    // Every waiting recording of the signed-in owner is due (the shell's
    // drain at sign-in and when the network returns).
    bool everyWaitingDue = false;
};

class PendingRecordingUploader : public std::enable_shared_from_this<PendingRecordingUploader> {
public:
    static constexpr engine::Duration uploadLimit = std::chrono::seconds(120);
    static constexpr engine::Duration requestLimit = std::chrono::seconds(30);
    static constexpr engine::Duration retryDelay = std::chrono::seconds(30);

    static std::shared_ptr<PendingRecordingUploader> create(PendingRecordingUploaderDeps deps);
    ~PendingRecordingUploader();

    using DrainOptions = RecordingDrainOptions;
    // The number of the owner's recordings still waiting after the pass.
    // Requests during a pass fold into one follow-up pass.
    engine::Future<int> drain(DrainOptions options = {});
    engine::Future<int> drain(std::optional<std::string> dueNow) { return drain(DrainOptions{std::move(dueNow)}); }

    std::optional<DeliveryReceipt> receiptFor(const std::string& uuid) const;
    engine::Stream<PendingUploadCount> pendingCountStream() const;
    // Every queued recording (the store's list).
    engine::Future<std::vector<PendingRecording>> items();
    // What the signed-in user may see: their own recordings of this
    // environment and ownerless (recovered) ones. Empty when signed out.
    engine::Future<std::vector<PendingRecording>> visibleItems();
    // The same for the given owner (none: signed out, nothing visible).
    engine::Future<std::vector<PendingRecording>> visibleItemsOf(std::optional<QueueOwner> owner);

    // Withdraws the recording (below), releases its observation and removes it.
    engine::Future<void> discard(PendingRecording recording);
    // No request for the recording is sent from now on, by any pass; one in
    // flight is aborted.
    void withdraw(const std::string& uuid);
    // Release (taking the signed-in user as owner), then drain with it due.
    engine::Future<int> resend(PendingRecording recording, bool asRecord);

    // Whether the 30 s retry is pending.
    bool retryScheduled() const;

    // Stops the retry timer and the count stream; no attempt starts after it.
    void dispose();
    bool disposed() const { return disposed_; }

    // The "transcript_json" text of a recording's segments.
    static std::string transcriptJson(const PendingRecording& recording);
    // A segment's speaker number (integers, truncated reals, else the
    // trailing decimal digits of its text; over 18 digits or none gives 0).
    static std::int64_t speakerNumber(const vondi::Json& speaker);
    // "files/<userId>/(records|inspection)/<uuid>.<ext>".
    static std::string storageKey(const PendingRecording& recording, const std::string& userId);
    // The summarize body, keys in their fixed order.
    static std::string summarizeBody(const PendingRecording& recording, const std::string& bucket,
                                     const std::string& key);

private:
    explicit PendingRecordingUploader(PendingRecordingUploaderDeps deps);

    engine::Future<int> runPass();
    engine::Future<int> pass(std::set<std::string> due, bool everyDue);
    engine::Future<UploadOutcome> attempt(PendingRecording recording, QueueOwner owner);
    engine::Future<UploadOutcome> refuse(PendingRecording recording, DeliveryRefusal refusal);
    engine::Future<void> noteFailure(const PendingRecording& recording, const std::string& message);
    engine::Future<std::optional<QueueOwner>> currentOwner();
    void publish(int count, std::optional<QueueOwner> owner);
    void scheduleRetry();
    void cancelRetry();

    struct State;
    PendingRecordingUploaderDeps deps_;
    std::shared_ptr<State> state_;
    bool disposed_ = false;
};

}  // namespace quillory
