// The plug-in's failure record. Failures travel as values from where they
// arise to the error answer of the method call; nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sonvelle::native {

// Error codes of the answers.
inline constexpr char kErrInvalidArgs[] = "INVALID_ARGS";
inline constexpr char kErrUnsupportedFormat[] = "UNSUPPORTED_FORMAT";
inline constexpr char kErrNotRecording[] = "NOT_RECORDING";
inline constexpr char kErrCaptureMissing[] = "CAPTURE_MISSING";
inline constexpr char kErrFinalizeFailed[] = "FINALIZE_FAILED";
inline constexpr char kErrVerifyFailed[] = "VERIFY_FAILED";
inline constexpr char kErrEncodeFailed[] = "ENCODE_FAILED";
inline constexpr char kErrWriteFailed[] = "WRITE_FAILED";

// What `native_code` counts in.
inline constexpr char kDomainErrno[] = "errno";
inline constexpr char kDomainFfmpeg[] = "ffmpeg";

// Log levels shared by the codec layer and the plug-in's log relay.
inline constexpr char kLevelInfo[] = "info";
inline constexpr char kLevelWarning[] = "warning";
inline constexpr char kLevelError[] = "error";

// Where the codec and file layer sends its log lines (level, message). The
// plug-in hands them to its log relay; may be empty.
using LogCallback = std::function<void(const std::string& level, const std::string& message)>;

struct NativeError {
    std::string code;
    std::string message;
    std::string domain;  // kDomainErrno, kDomainFfmpeg or empty
    bool has_native_code = false;
    int64_t native_code = 0;
    std::string path;
    // Answered but not logged (the repeated append without a recording).
    bool quiet = false;
};

// A codec-library failure: ENCODE_FAILED, "<what>: <av_strerror text>".
NativeError ffmpeg_error(const std::string& what, const std::string& path, int errnum);

// A system-call failure: the given code, "<what>: <strerror text>".
NativeError errno_error(const std::string& code, const std::string& what, const std::string& path,
                        int errnum);

// The system's text for an error number (thread-safe strerror).
std::string errno_text(int errnum);

}  // namespace sonvelle::native
