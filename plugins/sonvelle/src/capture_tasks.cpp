/*
 * Carries out the calls made while recording, plus the stand-alone WAV header patch. Most handlers
 * act directly on the one shared session, where a negative descriptor means that no capture is
 * open; flush and the WAV patch instead take the method call and queue their own task. Start
 * closes an open session, moves existing audio aside, creates the file and only then installs the
 * new session. Append feeds that session's encoder, and pause drains it while leaving the file
 * open.
 */
#include "plugins/sonvelle/codec/wav_patch.h"
#include "plugins/sonvelle/src/durability.h"
#include "plugins/sonvelle/src/tasks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sonvelle::native {

namespace {

// Moves the file at `path` to a candidate name that is free. A name taken
// between the look and the move is skipped, never replaced.
bool preserve_existing_audio(PluginState* state, const std::string& path) {
    for (const std::string& candidate : orphan_candidates(path)) {
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0) continue;
        // The kernel refuses with EEXIST when the name was taken after the stat above, and the
        // loop goes on to the next candidate.
        int result = renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EEXIST) continue;
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without no-replace renames; the look above found the name free.
            result = rename(path.c_str(), candidate.c_str());
        }
        if (result != 0) {
            state->Log(kLevelError, "could not preserve orphan audio " + path + ": " + errno_text(errno));
            return false;
        }
        state->Log(kLevelWarning, "preserved orphan audio " + path + " as " + candidate);
        // The move has already succeeded, so a failed sync is only logged and the result stays
        // true.
        if (int error = sync_parent_directory(candidate); error != 0) {
            state->Log(kLevelWarning, "directory sync after preserving " + path + " failed: " + errno_text(error));
        }
        return true;
    }
    state->Log(kLevelError, "no free orphan slot for " + path);
    return false;
}

}  // namespace

std::vector<std::string> orphan_candidates(const std::string& path) {
    // Splits off the directory first, so a dot in a directory name is not taken for an extension:
    // "/a.b/rec.aac" gives "/a.b/", "rec" and ".aac".
    size_t slash = path.rfind('/');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::string directory = path.substr(0, name_start);
    std::string name = path.substr(name_start);
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::vector<std::string> candidates;
    candidates.reserve(kOrphanCandidates);
    for (int n = 0; n < kOrphanCandidates; ++n) {
        // The first candidate has the infix without a number; the following ones add 1, 2 and so
        // on before the extension.
        candidates.push_back(directory + stem + kOrphanInfix + (n == 0 ? "" : std::to_string(n)) + extension);
    }
    return candidates;
}

Reply handle_start(PluginState* state, const std::string& path, const FormatArgs& format) {
    // Comes before the look at the path: the open session may be writing to this very file, and
    // closing it drains the encoder's last frames there.
    state->CloseSession("start over an open session");
    struct stat info;
    // An empty file holds nothing worth keeping and is simply reused. If a non-empty one cannot be
    // moved, the start is refused, because O_TRUNC below would erase it.
    if (stat(path.c_str(), &info) == 0 && info.st_size > 0 && !preserve_existing_audio(state, path)) {
        NativeError error;
        error.code = kErrWriteFailed;
        error.message = "existing audio at target could not be preserved";
        error.path = path;
        return Reply::Failure(std::move(error));
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Reply::Failure(errno_error(kErrWriteFailed, "Failed to create capture file", path, errno));
    // The capture must survive a power loss from its first frame on: make its name durable.
    if (int error = sync_parent_directory(path); error != 0) {
        state->Log(kLevelWarning, "directory sync after creating " + path + " failed: " + errno_text(error));
    }
    // The session owns the descriptor from here on; CloseSession closes it.
    state->OpenSession(fd, path, format.sample_rate, format.channels, format.bit_rate);
    state->Log(kLevelInfo, "start capture=" + path + " rate=" + std::to_string(format.sample_rate) +
                               " channels=" + std::to_string(format.channels) +
                               " bitRate=" + std::to_string(format.bit_rate));
    return {};
}

Reply handle_append(PluginState* state, const std::vector<uint8_t>& pcm) {
    CaptureSession& session = state->session;
    if (session.fd < 0) {
        NativeError error;
        error.code = kErrNotRecording;
        error.message = "append of " + std::to_string(pcm.size()) + " bytes with no open recording";
        // Only the first stray append after a session was opened is logged. Later ones are marked
        // quiet, which makes Enqueue skip the log line, but each still gets the error reply.
        error.quiet = state->stray_append_reported;
        state->stray_append_reported = true;
        return Reply::Failure(std::move(error));
    }
    if (session.paused) {
        // Audio arriving during a pause is discarded and answered as a success; the count surfaces
        // later as droppedAppendBytes.
        state->dropped_append_bytes += static_cast<int64_t>(pcm.size());
        return {};
    }
    if (pcm.empty()) return {};
    NativeError error;
    // An open descriptor implies an encoder, as OpenSession sets both and CloseSession clears
    // both.
    if (!session.encoder->AppendPcm(pcm.data(), pcm.size(), &error)) return Reply::Failure(std::move(error));
    return {};
}

Reply handle_pause(PluginState* state) {
    CaptureSession& session = state->session;
    if (session.fd < 0) return {};
    // Set before the drain, so the session is paused even if Finish fails; that failure is logged
    // and the call still succeeds.
    session.paused = true;
    NativeError error;
    if (session.encoder && !session.encoder->Finish(&error)) {
        state->Log(kLevelWarning, "pause drain failed for " + session.path + ": " + error.message);
    }
    return {};
}

Reply handle_resume(PluginState* state) {
    state->session.paused = false;
    return {};
}

Reply handle_cancel(PluginState* state) {
    // The file is kept: closing finishes and syncs it but does not delete it.
    if (state->session.fd >= 0) state->CloseSession("cancel");
    return {};
}

void handle_flush(FlMethodCall* method_call, PluginState* state) {
    state->Enqueue(method_call, [state] {
        const CaptureSession& session = state->session;
        // Checked inside the task because the session belongs to the worker. With no open capture
        // the flush succeeds without doing anything.
        if (session.fd >= 0 && fsync(session.fd) != 0) {
            return Reply::Failure(errno_error(kErrWriteFailed, "flush failed", session.path, errno));
        }
        return Reply{};
    });
}

void handle_finalize_wav_only(FlMethodCall* method_call, FlValue* args, PluginState* state) {
    const char* wav_path = lookup_path_arg(args, "wavPath");
    FormatArgs format;
    if (wav_path == nullptr || !lookup_wav_format(args, &format)) {
        enqueue_invalid(state, method_call, "finalizeWavOnly requires wavPath, sampleRate, channels");
        return;
    }
    // The path is copied into the task, since wav_path points into args, which may be gone when
    // the worker gets to it.
    state->Enqueue(method_call, [state, path = std::string(wav_path), format] {
        WavPatchResult result = patch_wav_header(
            path, format.sample_rate, format.channels,
            [state](const std::string& level, const std::string& message) { state->Log(level.c_str(), message); });
        return result.ok ? Reply{} : Reply::Failure(std::move(result.error));
    });
}

}  // namespace sonvelle::native
