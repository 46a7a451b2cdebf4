/*
 * Delivers queued recordings one after another: file the observation, upload the audio, ask the
 * server to summarize it, then remove the recording from the store. drain starts a pass, or joins
 * the single follow-up pass when one is running; the pass picks the recordings that count and
 * hands the due ones to attempt. What is left waiting is published as a count and arms the retry
 * timer. Discarding reaches a running attempt through the shared State, so attempt checks its
 * abort signal after its waits. Coroutines hold a shared pointer to the uploader while suspended.
 */
#include "app/services/records/pending_recording_uploader.h"

#include "app/services/platform/recording_delivery.h"
#include "app/services/records/upload_backoff.h"
#include "engine/async/timer.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/storage_client.h"

#include <set>
#include <sys/stat.h>

namespace quillory {

using vondi::Json;

namespace {


// The pointer must hold an exception, since rethrowing a null one is undefined. Rethrowing is how
// the stored exception's type is recovered.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool isTimeout(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::TimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// lstat does not follow links, so a symbolic link or a folder under the audio's name counts as no
// audio, and attempt then drops the entry.
bool audioExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Expects the extension without its dot and in lower case; anything else falls through to the
// generic type.
std::string contentTypeFor(const std::string& extension) {
    if (extension == "aac") return "audio/aac";
    if (extension == "m4a" || extension == "mp4") return "audio/mp4";
    if (extension == "wav") return "audio/wav";
    if (extension == "mp3") return "audio/mpeg";
    if (extension == "ogg" || extension == "oga" || extension == "opus") return "audio/ogg";
    if (extension == "flac") return "audio/flac";
    if (extension == "webm") return "audio/webm";
    return "application/octet-stream";
}

// The real storage upload: the legacy bucket's client, streaming the file.
RecordingFileUpload defaultUpload() {
    return [](std::string filePath, std::string key, engine::AbortSignal abort) {
        // The type comes from the storage key, not the local path: "x/y.m4a" gives "m4a", and a
        // key without a dot gives an empty extension and the generic type. It is read before the
        // key is moved away.
        const auto dot = key.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : key.substr(dot + 1);
        return vondi::StorageClient::instance()->uploadFile(std::move(key), std::move(filePath),
                                                            contentTypeFor(extension), std::move(abort));
    };
}

SummarizeTransport defaultSummarize(vondi::http_io::Session session) {
    return [session](std::string url, std::string token, std::string body,
                     engine::AbortSignal abort) -> engine::Future<SummarizeReply> {
        vondi::http_io::Request request;
        request.method = "POST";
        request.url = std::move(url);
        request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
        request.body = vondi::Bytes(body.begin(), body.end());
        request.bodyContentType = "application/json";
        vondi::http_io::Options options;
        options.abort = std::move(abort);
        const vondi::http_io::Reply reply = co_await vondi::http_io::send(session, std::move(request), std::move(options));
        // The status is handed on unjudged; attempt decides what counts as delivered, refused or
        // worth a retry.
        co_return SummarizeReply{reply.status, std::string(reply.body.begin(), reply.body.end())};
    };
}

// Runs a request with a signal that aborts when either the time limit's or
// the withdrawal's does; the coroutine frame keeps both registrations alive.
template <typename T>
engine::Future<T> abortableEither(std::function<engine::Future<T>(engine::AbortSignal)> request,
                                  engine::AbortSignal limit, engine::AbortSignal withdrawal) {
    // Declared before the two registrations and so destroyed after them, because their callbacks
    // hold a reference to it.
    engine::AbortController both;
    auto onLimit = limit.onAbort([&both, limit] { both.abort(limit.reason()); });
    auto onWithdrawal = withdrawal.onAbort([&both] { both.abort("the recording was discarded"); });
    // Awaited here rather than returned as a future, so that this frame, and with it the
    // controller, lasts until the request has ended.
    co_return co_await request(both.signal());
}

// None is not a failed delivery: attempt calls this after a 200 or 201 and reports success with or
// without an id. Only a parse error is logged; a missing or non-string member passes silently.
std::optional<std::string> assessmentFileUidOf(const std::string& body) {
    try {
        const Json parsed = Json::parse(body, vondi::JsonLimits{.maxDepth = 64});
        if (!parsed.is_object()) return std::nullopt;
        const Json* uid = parsed.findMember("assessment_file_uid");
        if (!uid || !uid->is_string()) return std::nullopt;
        return uid->get<std::string>();
    } catch (const std::exception& error) {
        vondi::logWarning(std::string(kPendingRecordingsTag) + " Could not parse summarize response: " + error.what());
        return std::nullopt;
    }
}

}  // namespace

// Lives in memory only, so receipts and withdrawals end with the uploader, while attempts and
// refusals are kept in the sidecars. The running flag admits one pass at a time; dueNow and
// everyDue collect wishes for the next pass to start.
struct PendingRecordingUploader::State {
    bool running = false;
    // One completer serves all drain calls that arrive during the same pass.
    std::optional<engine::Completer<int>> followUp;
    std::set<std::string> dueNow;
    bool everyDue = false;
    std::map<std::string, DeliveryReceipt> receipts;
    // Discarded recordings: no request for them is sent again, and the
    // attempt under way is aborted.
    std::set<std::string> withdrawn;
    // Holds a uuid only while its attempt is under way; withdraw uses it to abort that attempt.
    std::map<std::string, std::shared_ptr<engine::AbortController>> attempts;
    engine::Timer retryTimer;
    engine::StreamController<PendingUploadCount> counts;
    vondi::http_io::Session session;
};

// The coroutines call shared_from_this, which needs an object already owned by a shared pointer.
std::shared_ptr<PendingRecordingUploader> PendingRecordingUploader::create(PendingRecordingUploaderDeps deps) {
    return std::shared_ptr<PendingRecordingUploader>(new PendingRecordingUploader(std::move(deps)));
}

PendingRecordingUploader::PendingRecordingUploader(PendingRecordingUploaderDeps deps)
    : deps_(std::move(deps)), state_(std::make_shared<State>()) {
    // Fills in the dependencies that have a default. The sign-in, filing and release callbacks may
    // stay empty and are tested where they are used; the store is used untested and must be set.
    if (!deps_.upload) deps_.upload = defaultUpload();
    if (!deps_.summarize) {
        // Opened only for the default transport. With an injected one the session stays empty,
        // which dispose checks for.
        state_->session = vondi::http_io::createPlatformClient();
        deps_.summarize = defaultSummarize(state_->session);
    }
    if (!deps_.bucket) deps_.bucket = [] { return vondi::Config::bucket(); };
    if (!deps_.hold) {
        deps_.hold = [](std::function<engine::Future<void>()> action) {
            return RecordingDelivery::instance().hold(std::move(action));
        };
    }
    if (deps_.environment.empty()) deps_.environment = std::string(vondi::Config::selectedEnvironment().value());
}

PendingRecordingUploader::~PendingRecordingUploader() { state_->retryTimer.cancel(); }

// None means that no attempt has ended with a receipt yet, or that the recording was discarded.
std::optional<DeliveryReceipt> PendingRecordingUploader::receiptFor(const std::string& uuid) const {
    const auto found = state_->receipts.find(uuid);
    if (found == state_->receipts.end()) return std::nullopt;
    return found->second;
}

engine::Stream<PendingUploadCount> PendingRecordingUploader::pendingCountStream() const { return state_->counts.stream(); }

engine::Future<std::vector<PendingRecording>> PendingRecordingUploader::items() { return deps_.store->list(); }

engine::Future<std::optional<QueueOwner>> PendingRecordingUploader::currentOwner() {
    auto self = shared_from_this();
    std::optional<std::string> user;
    try {
        if (deps_.userId) user = co_await deps_.userId();
    } catch (...) {
        user.reset();
    }
    if (!user || user->empty()) co_return std::nullopt;
    co_return QueueOwner{*user, deps_.environment};
}

engine::Future<std::vector<PendingRecording>> PendingRecordingUploader::visibleItems() {
    auto self = shared_from_this();
    const std::optional<QueueOwner> owner = co_await currentOwner();
    co_return co_await visibleItemsOf(owner);
}

// Signed out, nothing is visible. Signed in, the user sees their own recordings in this
// environment plus those without an owner, refused ones included.
engine::Future<std::vector<PendingRecording>> PendingRecordingUploader::visibleItemsOf(std::optional<QueueOwner> owner) {
    auto self = shared_from_this();
    std::vector<PendingRecording> all = co_await deps_.store->list();
    std::vector<PendingRecording> out;
    if (!owner) co_return out;
    for (auto& recording : all) {
        if (!recording.owner || *recording.owner == *owner) out.push_back(std::move(recording));
    }
    co_return out;
}

void PendingRecordingUploader::publish(int count, std::optional<QueueOwner> owner) {
    if (disposed_) return;
    state_->counts.add(PendingUploadCount{count, std::move(owner)});
}

void PendingRecordingUploader::cancelRetry() { state_->retryTimer.cancel(); }

bool PendingRecordingUploader::retryScheduled() const { return state_->retryTimer.isActive(); }

void PendingRecordingUploader::scheduleRetry() {
    if (disposed_) return;
    // Weak, so an armed timer does not keep the uploader alive.
    std::weak_ptr<PendingRecordingUploader> weak = weak_from_this();
    state_->retryTimer.start(retryDelay, [weak] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        // The retry is not awaited by anyone, so an error from drain has to end here as a warning.
        auto run = [self]() -> engine::Future<void> {
            try {
                co_await self->drain();
            } catch (...) {
                vondi::logWarning(std::string(kPendingRecordingsTag) + " Retry drain failed: " + errorText(std::current_exception()));
            }
        };
        engine::unawaited(self->deps_.hold ? self->deps_.hold(run) : run());
    });
}

// The wishes are stored before the running check, so they reach whichever pass starts next.
// Example: A starts a pass; B and C call during it with one uuid each; both uuids go into one
// follow-up pass, and B and C get the same count from it.
engine::Future<int> PendingRecordingUploader::drain(DrainOptions options) {
    if (disposed_) return engine::makeReadyFuture(0);
    if (options.dueNow) state_->dueNow.insert(*options.dueNow);
    if (options.everyWaitingDue) state_->everyDue = true;
    if (!state_->running) return runPass();
    if (!state_->followUp) state_->followUp.emplace();
    return state_->followUp->future();
}

engine::Future<int> PendingRecordingUploader::runPass() {
    auto self = shared_from_this();
    state_->running = true;
    std::exception_ptr error;
    int count = 0;
    try {
        // Emptied as they are taken: what is added while this pass runs belongs to the follow-up,
        // and the same wish is not honoured twice.
        std::set<std::string> due = std::exchange(state_->dueNow, {});
        const bool every = std::exchange(state_->everyDue, false);
        count = co_await pass(std::move(due), every);
    } catch (...) {
        error = std::current_exception();
    }
    state_->running = false;
    // The follow-up starts even if this pass failed; the stored error is rethrown only afterwards,
    // to this pass's own caller. Otherwise the callers waiting on the follow-up would not be
    // answered.
    if (state_->followUp) {
        engine::Completer<int> followUp = *state_->followUp;
        // Cleared before the next pass starts, so drain calls arriving during that pass get a
        // completer of their own.
        state_->followUp.reset();
        if (disposed_) {
            followUp.complete(0);
        } else {
            engine::Future<int> next = runPass();
            next.onComplete([next, followUp] { followUp.completeFrom(next); });
        }
    }
    if (error) std::rethrow_exception(error);
    co_return count;
}

// Returns how many recordings still wait, the same number it publishes. The drain lock is taken
// before the listing and stays in the coroutine frame until the pass ends, so it covers all
// attempts.
engine::Future<int> PendingRecordingUploader::pass(std::set<std::string> due, bool everyDue) {
    auto self = shared_from_this();
    if (disposed_) co_return 0;
    // Another process (or an older uploader of this one) drains this folder now.
    std::optional<FolderLock> drainLock = FolderLock::tryAcquire(deps_.store->directory(), kDrainLockName);
    std::vector<PendingRecording> recordings = co_await deps_.store->list();
    const std::optional<QueueOwner> owner = co_await currentOwner();
    if (disposed_) co_return 0;

    // Signed out, every owned recording waits; signed in, only the owner's count.
    auto counts = [&](const PendingRecording& recording) {
        // Refused and ownerless recordings are not sent by a pass; resend is the way back into
        // delivery, and gives an ownerless one the current user.
        if (recording.isRefused() || !recording.owner || state_->withdrawn.contains(recording.uuid)) return false;
        return !owner || *recording.owner == *owner;
    };
    std::vector<PendingRecording> mine;
    for (auto& recording : recordings) {
        if (counts(recording)) mine.push_back(std::move(recording));
    }
    if (mine.empty()) {
        cancelRetry();
        publish(0, owner);
        co_return 0;
    }
    // Whoever holds the lock is delivering, so nothing is attempted here. All counted recordings
    // are reported as waiting, and the timer looks again later.
    if (!drainLock) {
        const int waiting = static_cast<int>(mine.size());
        publish(waiting, owner);
        scheduleRetry();
        co_return waiting;
    }
    vondi::logInfo(std::string(kPendingRecordingsTag) + " Draining " + std::to_string(mine.size()) + " pending recording(s)");
    int waiting = 0;
    const std::int64_t now = queueNowEpoch();
    for (const auto& recording : mine) {
        if (disposed_) co_return waiting;
        // An explicit wish overrides the backoff. A recording that is not due is skipped but still
        // waits.
        const bool isDue = everyDue || due.contains(recording.uuid) ||
                           UploadBackoff::isDue(recording.attempts, recording.lastAttemptEpoch, now);
        if (!isDue) {
            ++waiting;
            continue;
        }
        // Signed out, an empty owner is passed. If someone signs in before attempt asks again,
        // that user differs from the empty one and the recording is deferred to a later pass.
        const UploadOutcome outcome = co_await attempt(recording, owner.value_or(QueueOwner{}));
        // Succeeded, rejected and lost recordings leave the count. Example: of three, one is
        // delivered, one is not due and one fails for now, so two wait and the timer is armed.
        if (outcome == UploadOutcome::retry || outcome == UploadOutcome::notReady) ++waiting;
    }
    if (disposed_) co_return waiting;
    publish(waiting, owner);
    if (waiting > 0) {
        scheduleRetry();
    } else {
        cancelRetry();
    }
    co_return waiting;
}

// Swallows its own failure, so that attempt can still report a retry when the sidecar cannot be
// written.
engine::Future<void> PendingRecordingUploader::noteFailure(const PendingRecording& recording,
                                                           const std::string& message) {
    auto self = shared_from_this();
    try {
        co_await deps_.store->recordFailure(recording, message);
    } catch (...) {
        vondi::logError(std::string(kPendingRecordingsTag) + " recordFailure itself failed for " + recording.uuid + ": " +
                        errorText(std::current_exception()));
    }
}

// Releasing the observation and marking the sidecar are tried independently: a failure in either
// is logged and does not stop the rest. The receipt says rejected in all these cases.
engine::Future<UploadOutcome> PendingRecordingUploader::refuse(PendingRecording recording, DeliveryRefusal refusal) {
    auto self = shared_from_this();
    const std::string message = "The server rejected this recording (" + refusal.message + ")";
    vondi::logError(std::string(kPendingRecordingsTag) + " " + recording.uuid + ": " + message);
    if (recording.recordEntryUid && deps_.releaseEntry) {
        try {
            co_await deps_.releaseEntry(recording);
        } catch (...) {
            vondi::logError(std::string(kPendingRecordingsTag) + " Could not release the observation for " + recording.uuid + ": " +
                            errorText(std::current_exception()) + "\n" + engine::detail::stackTextForCurrentException());
        }
    }
    try {
        co_await deps_.store->markRejected(recording, message, refusal.reason);
    } catch (...) {
        vondi::logError(std::string(kPendingRecordingsTag) + " Could not mark " + recording.uuid + " refused: " +
                        errorText(std::current_exception()) + "\n" + engine::detail::stackTextForCurrentException());
    }
    state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::rejected, std::nullopt, message};
    co_return UploadOutcome::rejected;
}

void PendingRecordingUploader::withdraw(const std::string& uuid) {
    // Recorded before the abort, so that a pass which has already listed this recording but not
    // reached it yet skips it at the start of attempt.
    state_->withdrawn.insert(uuid);
    state_->receipts.erase(uuid);
    const auto running = state_->attempts.find(uuid);
    if (running != state_->attempts.end()) running->second->abort("the recording was discarded");
}

// The steps are ordered so that a retry can resume. Example: filing succeeds and the upload fails;
// the observation's id is already in the sidecar, so the next attempt skips filing and goes
// straight to the upload. A discard noticed on the way gives lost without a receipt.
engine::Future<UploadOutcome> PendingRecordingUploader::attempt(PendingRecording recording, QueueOwner owner) {
    auto self = shared_from_this();
    const std::string uuid = recording.uuid;
    if (state_->withdrawn.contains(uuid)) co_return UploadOutcome::lost;
    auto withdrawal = std::make_shared<engine::AbortController>();
    state_->attempts[uuid] = withdrawal;
    // Removes the map entry on whichever path the coroutine ends, exceptions included. The
    // comparison makes sure that only this attempt's own controller is taken out, not one that has
    // since replaced it.
    struct Ended {
        State& state;
        const std::string& uuid;
        std::shared_ptr<engine::AbortController> mine;
        ~Ended() {
            const auto found = state.attempts.find(uuid);
            if (found != state.attempts.end() && found->second == mine) state.attempts.erase(found);
        }
    } ended{*state_, uuid, withdrawal};
    const engine::AbortSignal discarded = withdrawal->signal();
    // 1. The signed-in owner, asked again: the user may have changed since the listing.
    std::optional<std::string> user;
    std::string token;
    try {
        if (deps_.userId) user = co_await deps_.userId();
        if (user && !user->empty() && deps_.accessToken) token = co_await deps_.accessToken();
    } catch (...) {
        token.clear();
    }
    if (discarded.aborted()) co_return UploadOutcome::lost;
    if (!user || user->empty() || token.empty()) {
        vondi::logInfo(std::string(kPendingRecordingsTag) + " Not signed in; deferring " + recording.audioFileName);
        state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::notReady, std::nullopt, std::nullopt};
        co_return UploadOutcome::notReady;
    }
    // The owner must match in both user and environment, and the user must still be the one the
    // pass was listed for. A mismatch is a deferral, not a failure, so the sidecar stays
    // untouched.
    if (!recording.owner || recording.owner->userId != *user || recording.owner->environment != deps_.environment ||
        *user != owner.userId) {
        state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::notReady, std::nullopt, std::nullopt};
        co_return UploadOutcome::notReady;
    }

    // 2. Audio gone: nothing left to deliver.
    const std::string path = deps_.store->audioFile(recording);
    if (!audioExists(path)) {
        vondi::logWarning(std::string(kPendingRecordingsTag) + " Audio vanished for " + recording.uuid + "; dropping sidecar");
        co_await deps_.store->remove(recording);
        state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::lost, std::nullopt, std::nullopt};
        co_return UploadOutcome::lost;
    }

    // 3. File the observation once, and say so in the sidecar before uploading.
    if (!recording.recordEntryUid && recording.newEntry && recording.inspectionRecordUid &&
        !recording.inspectionBriefing) {
        // Kept for handling after the try block, because C++ does not allow co_await inside a
        // catch handler. The failure variable further down serves the same purpose.
        std::exception_ptr filingError;
        try {
            std::optional<std::string> entryId;
            // Looks for an observation already filed for this capture before filing a new one,
            // which covers an earlier attempt that filed it but did not get as far as bindEntry.
            if (deps_.findFiledEntry && recording.captureKey()) entryId = co_await deps_.findFiledEntry(recording);
            discarded.throwIfAborted();
            if (!entryId) {
                if (!deps_.fileEntry) throw std::logic_error("no way to file an observation");
                entryId = co_await deps_.fileEntry(recording);
                queueStep("recording.deliver.filed");
            }
            // Checked once more before the store is touched: binding now would write a sidecar
            // back for a recording that is being discarded.
            discarded.throwIfAborted();
            recording = co_await deps_.store->bindEntry(recording, *entryId);
        } catch (...) {
            filingError = std::current_exception();
        }
        if (discarded.aborted()) co_return UploadOutcome::lost;
        if (filingError) {
            // A refusal by the server is final and goes to refuse; any other filing error is noted
            // in the sidecar and tried again later.
            if (auto refusal = DeliveryRefusal::fromError(filingError)) co_return co_await refuse(recording, *refusal);
            const std::string message = "filing its observation failed: " + errorText(filingError);
            vondi::logWarning(std::string(kPendingRecordingsTag) + " " + recording.uuid + ": " + message);
            co_await noteFailure(recording, message);
            state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::retry, std::nullopt, std::nullopt};
            co_return UploadOutcome::retry;
        }
    }

    const std::string key = storageKey(recording, *user);
    std::exception_ptr failure;
    std::optional<DeliveryRefusal> refusal;
    try {
        struct stat info {};
        // Used only for the log line, so a failed stat just shows 0 bytes. The attempt number
        // there counts from one: zero earlier attempts print as 1.
        const std::int64_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
        vondi::logInfo(std::string(kPendingRecordingsTag) + " Uploading " + recording.audioFileName + " (" + std::to_string(size) +
                       " bytes, " + std::to_string(recording.durationSec) + "s, attempt " +
                       std::to_string(recording.attempts + 1) + ") to " + key);
        discarded.throwIfAborted();
        auto upload = deps_.upload;
        // The time limit and the discard both have to stop the upload, so their signals are
        // joined. The closures hold copies and do not refer back to this frame.
        co_await engine::withTimeout(uploadLimit, [upload, path, key, discarded](engine::AbortSignal abort) {
            return abortableEither<void>([upload, path, key](engine::AbortSignal both) { return upload(path, key, both); },
                                         std::move(abort), discarded);
        });
        queueStep("recording.deliver.uploaded");
        // Disposing does not abort the attempt's own signal, so it is checked by hand before the
        // summarize request. The exception lands in the catch below, and the attempt ends as a
        // retry.
        if (disposed_) throw engine::AbortedError("the uploader was disposed");
        discarded.throwIfAborted();

        // Built only after the upload has finished, as the request refers to the stored audio by
        // bucket and key.
        const std::string body = summarizeBody(recording, deps_.bucket(), key);
        const std::string url = vondi::Config::goRestUrl() + "/go-api/records/summarize";
        auto summarize = deps_.summarize;
        const SummarizeReply reply =
            co_await engine::withTimeout(requestLimit, [summarize, url, token, body, discarded](engine::AbortSignal abort) {
                return abortableEither<SummarizeReply>(
                    [summarize, url, token, body](engine::AbortSignal both) { return summarize(url, token, body, both); },
                    std::move(abort), discarded);
            });
        queueStep("recording.deliver.summarized");
        if (discarded.aborted()) co_return UploadOutcome::lost;
        // Only stored here and acted on after the try block, so that the discard check comes first
        // and an error while refusing is not taken for a failed upload.
        refusal = DeliveryRefusal::fromResponse(reply.status, reply.body);
        if (!refusal) {
            if (reply.status == 200 || reply.status == 201) {
                const std::optional<std::string> uid = assessmentFileUidOf(reply.body);
                // The files go before the success receipt is written. An error while removing them
                // is caught below and turns into a retry.
                co_await deps_.store->remove(recording);
                state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::succeeded, uid, std::nullopt};
                vondi::logInfo(std::string(kPendingRecordingsTag) + " Delivered " + recording.uuid +
                               " (assessmentFileUid=" + uid.value_or("null") + ")");
                co_return UploadOutcome::succeeded;
            }
            const std::string message = "summarize returned " + std::to_string(reply.status) + ": " + reply.body;
            vondi::logWarning(std::string(kPendingRecordingsTag) + " " + message);
            co_await noteFailure(recording, message);
            state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::retry, std::nullopt, std::nullopt};
            co_return UploadOutcome::retry;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A discarded recording's sidecar is gone: nothing to note, nothing to refuse.
    if (discarded.aborted()) co_return UploadOutcome::lost;
    if (refusal) co_return co_await refuse(recording, *refusal);

    // An exception is present here: inside the try block, every path that does not throw either
    // returns or sets the refusal handled above.
    std::string message = errorText(failure);
    if (isTimeout(failure)) {
        message = "timed out: " + message;
        vondi::logError(std::string(kPendingRecordingsTag) + " Upload timed out for " + recording.uuid + ": " + message);
    } else {
        vondi::logError(std::string(kPendingRecordingsTag) + " Upload failed for " + recording.uuid + ": " + message);
    }
    co_await noteFailure(recording, message);
    state_->receipts[recording.uuid] = DeliveryReceipt{UploadOutcome::retry, std::nullopt, std::nullopt};
    co_return UploadOutcome::retry;
}

// The withdrawal comes before the first wait, so a running attempt is told to stop before the
// files are deleted. A refused recording's observation is not released again, since refuse already
// tried that.
engine::Future<void> PendingRecordingUploader::discard(PendingRecording recording) {
    auto self = shared_from_this();
    withdraw(recording.uuid);
    if (!recording.isRefused() && recording.recordEntryUid && deps_.releaseEntry) {
        try {
            co_await deps_.releaseEntry(recording);
        } catch (...) {
            vondi::logWarning(std::string(kPendingRecordingsTag) + " Could not release the observation for " + recording.uuid + ": " +
                              errorText(std::current_exception()) + "\n" +
                              engine::detail::stackTextForCurrentException());
        }
    }
    co_await deps_.store->remove(recording);
    // Erased a second time because an attempt that was past its last abort check may have written
    // a receipt while this coroutine was waiting.
    state_->receipts.erase(recording.uuid);
    const std::optional<QueueOwner> owner = co_await currentOwner();
    const std::vector<PendingRecording> left = co_await visibleItemsOf(owner);
    int waiting = 0;
    for (const auto& item : left) {
        // The visible list also holds refused and ownerless recordings, which do not count as
        // waiting. Example: two of the user's own, one refused and one ownerless give 2.
        if (!item.isRefused() && item.owner) ++waiting;
    }
    publish(waiting, owner);
}

// An existing owner is kept; only an ownerless recording is offered the current user, and stays
// without one if nobody is signed in. Naming the uuid as due skips its backoff. If a pass is
// already running, the returned count is that of the follow-up.
engine::Future<int> PendingRecordingUploader::resend(PendingRecording recording, bool asRecord) {
    auto self = shared_from_this();
    std::optional<QueueOwner> newOwner;
    if (!recording.owner) newOwner = co_await currentOwner();
    const PendingRecording released = co_await deps_.store->release(recording, asRecord, newOwner);
    co_return co_await drain(DrainOptions{released.uuid});
}

void PendingRecordingUploader::dispose() {
    if (disposed_) return;
    // Set first, so that publish and scheduleRetry do nothing from here on. A running pass is not
    // waited for; it stops at its next check of the flag.
    disposed_ = true;
    state_->retryTimer.cancel();
    state_->counts.close();
    if (state_->session) state_->session.abort();
}

}  // namespace quillory
