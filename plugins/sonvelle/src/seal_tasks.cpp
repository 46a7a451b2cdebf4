/*
 * Brings ADTS captures to a sound end: cuts off an incomplete tail, syncs the file and reports its
 * size and duration. Stop and finalizePath both finish in seal, which reopens the file by path
 * once a session open on it has been closed and its last frames are written. The resume handler
 * uses the same trim but keeps the descriptor and opens a new session that appends to it. Only
 * handle_finalize_path checks raw arguments, before it queues its task.
 */
#include "plugins/sonvelle/src/durability.h"
#include "plugins/sonvelle/src/tasks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sonvelle::native {

int trim_torn_tail(PluginState* state, int fd, const std::string& path, adts::Scan* scan) {
    if (int error = adts::ScanFile(fd, scan); error != 0) return error;
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    // Bytes past scan_end are cut: a 1000-byte file whose scan ends at 900 loses 100. After a
    // resume, new frames then follow directly on the scanned part.
    if (info.st_size > scan->scan_end) {
        state->Log(kLevelWarning, "dropping " + std::to_string(info.st_size - scan->scan_end) +
                                      " torn trailing bytes from " + path);
        if (ftruncate(fd, scan->scan_end) != 0) return errno;
    }
    // Stray bytes before scan_end are only reported, as removing them would mean rewriting the
    // frames behind them.
    if (scan->skipped_bytes > 0) {
        state->Log(kLevelWarning,
                   path + " has " + std::to_string(scan->skipped_bytes) + " non-ADTS bytes between frames; left in place");
    }
    return 0;
}

Reply seal(PluginState* state, const std::string& path, uint64_t dropped, const std::string& label) {
    state->Log(kLevelInfo, label + " start capture=" + path + " droppedAppendBytes=" + std::to_string(dropped));
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return Reply::Failure(errno_error(error == ENOENT ? kErrCaptureMissing : kErrFinalizeFailed,
                                          "capture not available", path, error));
    }
    adts::Scan scan{};
    // The first error is kept and skips the later steps, except for close, which runs on every
    // path so the descriptor is released.
    int error = trim_torn_tail(state, fd, path, &scan);
    int64_t size = 0;
    // Follows the trim, so that the shortened length is made durable too.
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error == 0) {
        struct stat info;
        if (fstat(fd, &info) != 0) {
            error = errno;
        } else {
            // Read after the trim, so the reported size is that of the file as delivered.
            size = info.st_size;
        }
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return Reply::Failure(errno_error(kErrFinalizeFailed, "sealing capture failed", path, error));
    // The sealed file is the deliverable: its directory entry must be on disk too.
    if (int sync_error = sync_parent_directory(path); sync_error != 0) {
        state->Log(kLevelWarning, "directory sync after sealing " + path + " failed: " + errno_text(sync_error));
    }
    // Checked after the file was trimmed and closed. A capture without a complete frame is an
    // error, but what is left of it stays on disk.
    if (scan.samples <= 0) {
        NativeError verify;
        verify.code = kErrVerifyFailed;
        verify.message = "capture holds no complete AAC frame (" + std::to_string(size) + " bytes)";
        verify.path = path;
        return Reply::Failure(std::move(verify));
    }
    state->Log(kLevelInfo, label + " end capture=" + path + " bytes=" + std::to_string(size) +
                               " durationMs=" + std::to_string(scan.DurationMs()) +
                               " skippedBytes=" + std::to_string(scan.skipped_bytes) +
                               " droppedAppendBytes=" + std::to_string(dropped));
    Reply reply;
    reply.kind = Reply::kEncoded;
    reply.path = path;
    reply.duration_ms = scan.DurationMs();
    // The capture is both source and deliverable, so the two durations come from the same scan.
    reply.source_duration_ms = scan.DurationMs();
    reply.bytes = size;
    reply.dropped_append_bytes = static_cast<int64_t>(dropped);
    return reply;
}

Reply handle_stop(PluginState* state) {
    if (state->session.fd < 0) {
        NativeError error;
        error.code = kErrNotRecording;
        error.message = "stop with no open recording";
        return Reply::Failure(std::move(error));
    }
    // Copied before CloseSession, which clears the session's path.
    const std::string path = state->session.path;
    const auto dropped = static_cast<uint64_t>(state->dropped_append_bytes);
    state->CloseSession("stop");
    return seal(state, path, dropped, "stop");
}

Reply handle_resume_path(PluginState* state, const std::string& path, const FormatArgs& format) {
    // Closed first because the open session may be on this same file; its last frames must be
    // written before the scan.
    state->CloseSession("resumePath over an open session");
    // Without O_CREAT a missing file is an error and not a new, empty capture. O_APPEND places the
    // new frames at the end, wherever the scan left the file offset.
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return Reply::Failure(errno_error(error == ENOENT ? kErrCaptureMissing : kErrWriteFailed,
                                          "capture not available for resume", path, error));
    }
    adts::Scan scan{};
    if (int error = trim_torn_tail(state, fd, path, &scan); error != 0) {
        // No session has taken the descriptor yet, so it is closed here; once OpenSession has run,
        // CloseSession does that.
        close(fd);
        return Reply::Failure(errno_error(kErrWriteFailed, "resumePath could not prepare capture", path, error));
    }
    state->OpenSession(fd, path, format.sample_rate, format.channels, format.bit_rate);
    state->Log(kLevelInfo, "resumePath capture=" + path + " bytes=" + std::to_string(scan.valid_end) +
                               " durationMs=" + std::to_string(scan.DurationMs()));
    return {};
}

void handle_finalize_path(FlMethodCall* method_call, FlValue* args, PluginState* state) {
    const char* capture = lookup_path_arg(args, "capturePath");
    const char* output = lookup_path_arg(args, "outputPath");
    if (capture == nullptr || output == nullptr) {
        enqueue_invalid(state, method_call, "finalizePath requires capturePath, outputPath");
        return;
    }
    FormatArgs format;
    NativeError error;
    if (!lookup_adts_format(args, "finalizePath", &format, &error)) {
        enqueue_error(state, method_call, std::move(error));
        return;
    }
    std::string normalized = normalize_path(capture);
    // Compared in normalized form, so "/a/x.aac" and "/a/./x.aac" count as equal.
    if (normalized != normalize_path(output)) {
        error.code = kErrInvalidArgs;
        error.message = std::string("ADTS capture is its own deliverable; outputPath ") + output +
                        " must equal capturePath";
        error.path = capture;
        // Refusals go through the queue as well, so their answers keep their place behind earlier
        // calls.
        enqueue_error(state, method_call, std::move(error));
        return;
    }
    state->Enqueue(method_call, [state, path = std::string(capture), normalized = std::move(normalized)] {
        uint64_t dropped = 0;
        // Tested in the task, because calls queued earlier may still open or close a session. Only
        // a session on this same file is closed; a capture on another path goes on, and the
        // dropped count is then reported as 0.
        if (state->session.fd >= 0 && normalize_path(state->session.path) == normalized) {
            dropped = static_cast<uint64_t>(state->dropped_append_bytes);
            state->CloseSession("finalizePath");
        }
        return seal(state, path, dropped, "finalizePath");
    });
}

}  // namespace sonvelle::native
