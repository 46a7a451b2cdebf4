// Capture files, the recording draft, start-up recovery and the rescue pass.

#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/voice_recording_controller.h"

#include "engine/async/clock.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quillory {

using vondi::logError;
using vondi::logInfo;
using vondi::logWarning;

namespace {

std::int64_t draftWallNowMs() { return engine::Clock::current().wallNowMicros() / 1000; }

std::string formatNameOf(const CaptureFiles& files) { return std::string(sonvelle::captureFormatName(files.format)); }

bool hasSiteVisitTarget(const RecordingTargets& targets) {
    return targets.inspectionRecordUid || targets.recordEntryUid || targets.newEntry || targets.inspectionBriefing;
}

bool recordingNameStartsWith(const std::string& text, std::string_view head) { return text.rfind(head, 0) == 0; }

bool recordingNameEndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::filesystem::path VoiceRecordingNotifier::Impl::voiceRecordsDirectory() {
    if (!voiceRecordsDirectory_) voiceRecordsDirectory_ = platform_->supportDirectory() / "voice_records";
    const auto& directory = *voiceRecordsDirectory_;
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        std::filesystem::create_directories(directory.parent_path(), error);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "cannot create " + directory.string());
        }
    }
    return directory;
}

std::shared_ptr<vondi::Preferences> VoiceRecordingNotifier::Impl::preferences() const {
    return platform_->preferences ? platform_->preferences : vondi::Preferences::instance();
}

bool VoiceRecordingNotifier::Impl::tryTakeLock() {
    if (lockFd_ >= 0) return true;
    if (disposed_) return false;
    try {
        const auto path = voiceRecordsDirectory() / ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            logWarning("[VoiceRecording] Cannot open " + path.string() + ": " + std::strerror(errno));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        lockFd_ = fd;
        return true;
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Cannot lock the voice records folder: ") + e.what());
        return false;
    }
}

// ---------------------------------------------------------------------------
// The draft

engine::Future<void> VoiceRecordingNotifier::Impl::persistDraft(bool throttled) {
    auto self = shared_from_this();
    if (!capture_ || !holdsLock()) co_return;
    if (throttled) {
        const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
        if (now - lastThrottledDraftSec_ < 5) co_return;
        lastThrottledDraftSec_ = now;
    }
    RecordingDraft draft;
    draft.files = capture_->files;
    draft.targets = capture_->targets;
    draft.owner = capture_->owner;
    draft.persistedAtMs = draftWallNowMs();
    draft.durationAtLastTick = state().durationSec;
    draft.status = std::string(voiceRecordingStatusName(state().status));
    draft.segments = state().segments;
    try {
        co_await preferences()->setString(VoiceRecordingNotifier::kDraftKey, encodeRecordingDraft(draft));
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Failed to persist draft (non-fatal): ") + e.what());
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::clearDraft() {
    auto self = shared_from_this();
    lastThrottledDraftSec_ = 0;
    if (!holdsLock()) co_return;
    try {
        co_await preferences()->remove(VoiceRecordingNotifier::kDraftKey);
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Failed to clear draft (non-fatal): ") + e.what());
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::writeDiscardDraft(const VoiceCapture& capture) {
    auto self = shared_from_this();
    if (!holdsLock()) co_return;
    RecordingDraft draft;
    draft.files = capture.files;
    draft.targets = capture.targets;
    draft.owner = capture.owner;
    draft.persistedAtMs = draftWallNowMs();
    draft.status = std::string(voiceRecordingStatusName(VoiceRecordingStatus::idle));
    draft.discarded = true;
    // Failing to note the discard must not stop it.
    try {
        co_await preferences()->setString(VoiceRecordingNotifier::kDraftKey, encodeRecordingDraft(draft));
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Failed to persist draft (non-fatal): ") + e.what());
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::finishDiscard(const VoiceCapture& capture, int durationSec) {
    auto self = shared_from_this();
    safeDeleteFile(capture.files.capturePath);
    if (!capture.files.capturesDeliverable()) safeDeleteFile(capture.files.outputPath);
    safeDeleteFile(capture.files.partialEncodePath());
    co_await removeQueued(capture.files.uuid);
    logWarning("[VoiceRecording] Discarded recording " + capture.files.uuid + " (" + std::to_string(durationSec) +
               "s) at user request");
}

// ---------------------------------------------------------------------------
// Recovery at construction

engine::Future<std::optional<std::string>> VoiceRecordingNotifier::Impl::migrateOlderDraft() {
    auto self = shared_from_this();
    auto prefs = preferences();
    for (const char* key : {VoiceRecordingNotifier::kDraftKeyV2, VoiceRecordingNotifier::kDraftKeyV1}) {
        const std::optional<std::string> text = co_await prefs->getString(key);
        if (!text) continue;
        std::optional<std::string> converted;
        try {
            converted = migrateWavDraft(*text);
        } catch (const std::exception& e) {
            logWarning(std::string("[VoiceRecording] Draft migration failed: ") + e.what());
        }
        co_await prefs->remove(key);
        co_return converted;
    }
    co_return std::nullopt;
}

engine::Future<void> VoiceRecordingNotifier::Impl::bootstrapRecovery() {
    auto self = shared_from_this();
    if (!holdsLock()) co_return;
    co_await recoverDraft();
    co_await rescueAtStart();
}

engine::Future<void> VoiceRecordingNotifier::Impl::rescueAtStart() {
    auto self = shared_from_this();
    // Whose the leftovers become can only be told once the sign-in session has loaded.
    if (!platform_->currentOwner && ref_.mounted()) {
        try {
            co_await ref_.read(vondi::authControllerProvider.future());
        } catch (...) {
        }
    }
    if (!alive() || !holdsLock()) co_return;
    if (!currentOwner()) {
        rescueWaitsForSignIn_ = true;
        co_return;
    }
    rescueWaitsForSignIn_ = false;
    co_await quarantineOrphans();
    engine::unawaited(drainPendingUploads(false));
}

engine::Future<void> VoiceRecordingNotifier::Impl::recoverDraft() {
    auto self = shared_from_this();
    // 1.
    engine::unawaited(drainPendingUploads(false));
    std::exception_ptr failure;
    try {
        auto prefs = preferences();
        // 2.
        std::optional<std::string> text;
        try {
            text = co_await prefs->getString(VoiceRecordingNotifier::kDraftKey);
        } catch (const vondi::PreferencesException&) {
            throw;
        }
        if (!text) {
            text = co_await migrateOlderDraft();
            if (!text) co_return;
            co_await prefs->setString(VoiceRecordingNotifier::kDraftKey, *text);
        }
        // 3. and 4.
        const DraftReading reading = readRecordingDraft(*text, voiceRecordsDirectory());
        switch (reading.outcome) {
            case DraftReading::Outcome::corrupt:
                logWarning("[VoiceRecording] Draft prefs corrupt, clearing: " + reading.error);
                co_await prefs->remove(VoiceRecordingNotifier::kDraftKey);
                co_return;
            case DraftReading::Outcome::incomplete:
                co_await prefs->remove(VoiceRecordingNotifier::kDraftKey);
                co_return;
            case DraftReading::Outcome::foreign:
                // Its paths name no capture of ours: nothing of it is delivered.
                logWarning("[VoiceRecording] Draft names files that are not its capture's, clearing: " + reading.error);
                co_await prefs->remove(VoiceRecordingNotifier::kDraftKey);
                co_return;
            case DraftReading::Outcome::ok: break;
        }
        const RecordingDraft& draft = *reading.draft;
        // 5.
        VoiceCapture capture{draft.files, draft.targets, draft.owner};
        // 6.
        if (reading.segmentsError) {
            logWarning("[VoiceRecording] Could not restore draft segments: " + *reading.segmentsError);
        }
        const auto& segments = draft.segments;
        // A discard that was cut short is finished, whoever's it was.
        if (draft.discarded) {
            co_await finishDiscard(capture, static_cast<int>(draft.durationAtLastTick));
            co_await clearDraft();
            co_return;
        }
        // Whose the draft is can only be told once the sign-in session has loaded.
        if (!platform_->currentOwner && ref_.mounted()) {
            try {
                co_await ref_.read(vondi::authControllerProvider.future());
            } catch (...) {
            }
        }
        const auto owner = currentOwner();
        lastOwner_ = owner;
        const bool ownCapture = draft.owner && owner && *draft.owner == *owner;
        // 7.
        std::error_code error;
        if (!std::filesystem::exists(capture.files.capturePath, error)) {
            co_await recoverWithoutCapture(capture, static_cast<int>(draft.durationAtLastTick), segments, ownCapture);
            co_return;
        }
        // 8.
        const auto size = std::filesystem::file_size(capture.files.capturePath, error);
        if (!error && size < 100) {
            logWarning("[VoiceRecording] Draft capture too small (" + std::to_string(size) + " bytes), discarding");
            co_await prefs->remove(VoiceRecordingNotifier::kDraftKey);
            safeDeleteFile(capture.files.capturePath);
            co_return;
        }
        // 9.
        const int duration =
            static_cast<int>(std::clamp<std::int64_t>(draft.durationAtLastTick, 0, 1 << 30)) +
            unpersistedRecordingSec(draft, capture.files.capturePath);
        // Another user's capture goes to that user's queue; this user starts idle.
        if (!ownCapture) {
            logWarning("[VoiceRecording] Draft " + capture.files.uuid +
                       " belongs to another user or none; queueing it for its owner.");
            co_await quarantineCapture(capture, std::nullopt, duration, segments);
            engine::unawaited(drainPendingUploads(false));
            co_return;
        }
        // 10.
        const bool siteVisit = hasSiteVisitTarget(capture.targets);
        if (capture.files.format != encoder_.captureFormat() || siteVisit) {
            logWarning("[VoiceRecording] Draft " + capture.files.uuid + " (" + formatNameOf(capture.files) +
                       (siteVisit ? ", inspection" : "") + ") cannot be resumed here; queueing it as is.");
            co_await quarantineCapture(capture, std::nullopt, duration, segments);
            engine::unawaited(drainPendingUploads(false));
            co_return;
        }
        // 11.
        if (capture_) co_return;  // a capture began meanwhile; the draft is its now
        capture_ = capture;
        deliverable_.reset();
        encoderLive_ = false;
        if (alive()) {
            setState(state().copyWith(VoiceRecordingStatus::paused, duration, {}, {}, segments));
            logInfo("[VoiceRecording] Recovered draft: uuid=" + capture.files.uuid + ", duration=" +
                    std::to_string(duration) + "s, " + formatNameOf(capture.files) + "=" +
                    std::to_string(error ? 0 : size) + " bytes, segments=" + std::to_string(segments.size()));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning("[VoiceRecording] _bootstrapRecovery failed: " + vondi::errorText(failure));
}

int VoiceRecordingNotifier::Impl::unpersistedRecordingSec(const RecordingDraft& draft,
                                                           const std::filesystem::path& captureFile) {
    if (draft.status != "recording" || !draft.persistedAtMs) return 0;
    struct stat info {};
    if (::stat(captureFile.c_str(), &info) != 0) {
        logWarning(std::string("[VoiceRecording] Capture mtime unreadable, keeping draft duration: ") +
                   std::strerror(errno));
        return 0;
    }
    const std::int64_t mtimeMs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    const std::int64_t seconds = (mtimeMs - *draft.persistedAtMs) / 1000;
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, 6));
}

engine::Future<void> VoiceRecordingNotifier::Impl::recoverWithoutCapture(VoiceCapture capture, int seconds,
                                                                        std::vector<vondi::TranscriptSegment> segments,
                                                                        bool ownCapture) {
    auto self = shared_from_this();
    if (!capture.files.capturesDeliverable() && hasUsableAudio(capture.files.outputPath)) {
        logWarning("[VoiceRecording] Draft capture missing; queueing its finished output");
        VoiceDeliverable deliverable{capture, capture.files.outputPath, false, std::nullopt};
        co_await enqueue(deliverable, seconds, segments);
        co_await clearDraft();
        engine::unawaited(drainPendingUploads(false));
    } else {
        logError("[VoiceRecording] Draft audio missing on disk (uuid=" + capture.files.uuid + ", " +
                 std::to_string(seconds) + "s, " + std::to_string(segments.size()) + " segments)");
        co_await clearDraft();
    }
    // Another user's transcript is not shown to this one.
    if (alive() && !segments.empty() && ownCapture) {
        setState(state().copyWith(
            VoiceRecordingStatus::error, {},
            std::string("The audio of your last recording could not be found on this device. Its transcript is shown "
                        "below."),
            {}, segments));
    }
}

// ---------------------------------------------------------------------------
// Quarantine and what a capture left

engine::Future<bool> VoiceRecordingNotifier::Impl::quarantineCapture(VoiceCapture capture,
                                                                    std::optional<VoiceDeliverable> known, int seconds,
                                                                    std::vector<vondi::TranscriptSegment> segments) {
    auto self = shared_from_this();
    const std::optional<VoiceDeliverable> deliverable = co_await existingDeliverable(capture, known);
    if (!deliverable) co_return false;
    const auto queued = co_await enqueue(*deliverable, seconds, segments);
    if (!queued) co_return false;
    co_await clearDraft();
    co_return true;
}

engine::Future<std::optional<VoiceDeliverable>> VoiceRecordingNotifier::Impl::existingDeliverable(
    const VoiceCapture& capture, const std::optional<VoiceDeliverable>& known) {
    auto self = shared_from_this();
    if (known && known->capture.files.uuid == capture.files.uuid && hasUsableAudio(known->path)) co_return known;
    if (hasUsableAudio(capture.files.capturePath)) co_return co_await sealedCapture(capture);
    if (!capture.files.capturesDeliverable() && hasUsableAudio(capture.files.outputPath)) {
        co_return VoiceDeliverable{capture, capture.files.outputPath, false};
    }
    co_return std::nullopt;
}

engine::Future<VoiceDeliverable> VoiceRecordingNotifier::Impl::sealedCapture(const VoiceCapture& capture) {
    auto self = shared_from_this();
    const auto capturePath = capture.files.capturePath;
    std::optional<std::int64_t> durationMs;
    if (capture.files.capturesDeliverable()) {
        try {
            // The seal scans the frames it keeps: their play time is the capture's.
            const sonvelle::EncodedAudio sealed = co_await encoder_.finalizePath(capturePath.string(), capturePath.string());
            encoderLive_ = false;
            durationMs = sealed.durationMs;
        } catch (const std::exception& e) {
            logWarning("[VoiceRecording] Sealing " + capturePath.string() + " failed (keeping it as is): " + e.what());
        }
    } else {
        co_await finalizeWavOnly(capturePath);
        durationMs = wavDurationMs(capturePath);
    }
    co_return VoiceDeliverable{capture, capturePath, !capture.files.capturesDeliverable(), durationMs};
}

// ---------------------------------------------------------------------------
// The rescue pass

std::optional<VoiceCapture> VoiceRecordingNotifier::Impl::captureFromName(const std::filesystem::path& directory,
                                                                          const std::string& name) {
    if (!recordingNameStartsWith(name, "recording_")) return std::nullopt;
    const std::string rest = name.substr(10);
    for (auto format : {sonvelle::CaptureFormat::aacAdts, sonvelle::CaptureFormat::wav}) {
        const std::string output(sonvelle::outputExtension(format));
        for (const std::string& suffix : {std::string(sonvelle::captureExtension(format)), output, output + ".part"}) {
            if (!recordingNameEndsWith(rest, suffix)) continue;
            std::string uuid = rest.substr(0, rest.size() - suffix.size());
            if (uuid.empty()) return std::nullopt;
            return VoiceCapture{CaptureFiles::named(directory, std::move(uuid), format), {}, std::nullopt};
        }
    }
    return std::nullopt;
}

engine::Future<VoiceDeliverable> VoiceRecordingNotifier::Impl::movedAsideDeliverable(const std::filesystem::path& file) {
    auto self = shared_from_this();
    std::string lower = file.string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool wav = recordingNameEndsWith(lower, ".wav");
    VoiceCapture capture;
    capture.files.uuid = platform_->newUuid();
    capture.files.format = wav ? sonvelle::CaptureFormat::wav : sonvelle::CaptureFormat::aacAdts;
    capture.files.capturePath = file;
    capture.files.outputPath = file;
    capture.owner = currentOwner();
    if (!wav) co_return co_await sealedCapture(capture);
    co_await finalizeWavOnly(file);
    co_return VoiceDeliverable{capture, file, true, wavDurationMs(file)};
}

engine::Future<void> VoiceRecordingNotifier::Impl::quarantineOrphans() {
    auto self = shared_from_this();
    if (!holdsLock()) co_return;
    // What a kill left names no user: it becomes the signed-in user's, so it is
    // counted and sent as theirs; with nobody signed in it waits where it lies.
    const std::optional<RecordingOwnerId> owner = currentOwner();
    if (!owner) co_return;
    std::exception_ptr failure;
    try {
        // 1.
        const auto directory = voiceRecordsDirectory();
        std::error_code error;
        if (!std::filesystem::is_directory(directory, error)) co_return;
        // 2. and 3. and 4.
        std::vector<std::filesystem::path> movedAside;
        std::vector<VoiceCapture> captures;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string name = entry.path().filename().string();
            if (!recordingNameStartsWith(name, "recording_")) continue;
            // Only regular files: a link could make any file a capture.
            if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
            if (name.find(".orphan") != std::string::npos) {
                movedAside.push_back(entry.path());
                continue;
            }
            auto capture = captureFromName(directory, name);
            if (!capture) continue;
            capture->owner = owner;
            if (capture_ && capture->files.uuid == capture_->files.uuid) continue;
            const bool seen = std::any_of(captures.begin(), captures.end(), [&](const VoiceCapture& c) {
                return c.files.uuid == capture->files.uuid;
            });
            if (!seen) captures.push_back(std::move(*capture));
        }
        // 5.
        for (const auto& file : movedAside) {
            const VoiceDeliverable deliverable = co_await movedAsideDeliverable(file);
            if (co_await enqueue(deliverable, 0, {})) {
                logWarning("[VoiceRecording] Rescued moved-aside capture " + file.filename().string() +
                           " into the upload queue");
            }
        }
        // 6.
        for (const auto& capture : captures) {
            const auto deliverable = co_await existingDeliverable(capture, std::nullopt);
            if (!deliverable) {
                safeDeleteFile(capture.files.partialEncodePath());
                continue;
            }
            if (co_await enqueue(*deliverable, 0, {})) {
                logWarning("[VoiceRecording] Rescued orphan capture " + deliverable->path.filename().string() +
                           " into the upload queue");
            }
        }
        // 7.
        const std::optional<int> count = countForSignedInOwner(co_await queueCount());
        if (alive() && count && *count != state().pendingUploadCount) {
            setState(state().copyWith({}, {}, {}, {}, {}, {}, *count));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning("[VoiceRecording] Orphan quarantine failed (non-fatal): " + vondi::errorText(failure));
}

std::optional<std::int64_t> VoiceRecordingNotifier::Impl::wavDurationMs(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[44] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;
    const auto little = [&](int at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | header[at + i];
        return v;
    };
    const std::uint32_t channels = little(22, 2);
    const std::uint32_t rate = little(24, 4);
    const std::uint32_t bits = little(34, 2);
    const std::uint64_t bytesPerSecond = static_cast<std::uint64_t>(rate) * channels * (bits / 8);
    if (bytesPerSecond == 0) return std::nullopt;
    // The file's size, not the header's: after a kill the sizes were never patched.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size < sizeof header) return std::nullopt;
    return static_cast<std::int64_t>((size - sizeof header) * 1000 / bytesPerSecond);
}

bool VoiceRecordingNotifier::Impl::hasUsableAudio(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) {
            logWarning("[VoiceRecording] Could not stat " + path.string() + ": " + error.message());
        }
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        logWarning("[VoiceRecording] Could not stat " + path.string() + ": " + error.message());
        return false;
    }
    return size >= 100;
}

void VoiceRecordingNotifier::Impl::safeDeleteFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
    if (std::filesystem::remove(path, error)) {
        logInfo("[VoiceRecording] Deleted local file: " + path.string());
    } else if (error) {
        logWarning("[VoiceRecording] Failed to delete local file (non-fatal): " + error.message());
    }
}

}  // namespace quillory
