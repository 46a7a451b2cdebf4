/*
 * Builds the NativeError values for failed system calls and libav calls, joining what was
 * attempted with the library's text for the number and keeping the raw number beside it.
 */
#include "plugins/sonvelle/codec/native_error.h"

#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace sonvelle::native {

namespace {

// strerror_r comes in two flavours; take whichever this libc has.
[[maybe_unused]] const char* pickText(int result, const char* buffer) {
    // The int flavour reports success as 0 and puts the text in the buffer; the pointer flavour
    // may return text stored elsewhere. Overload resolution on the return type picks one, leaving
    // the other unused.
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* pickText(const char* result, const char*) { return result; }

}  // namespace

std::string errno_text(int errnum) {
    char buffer[256] = {};
    const char* text = pickText(strerror_r(errnum, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(errnum);
    return text;
}

NativeError ffmpeg_error(const std::string& what, const std::string& path, int errnum) {
    char buffer[128] = {};
    // The result can be ignored: for an unknown code av_strerror still writes a generic text.
    av_strerror(errnum, buffer, sizeof buffer);
    NativeError error;
    error.code = kErrEncodeFailed;
    error.message = what + ": " + buffer;
    error.domain = kDomainFfmpeg;
    error.has_native_code = true;
    error.native_code = errnum;
    error.path = path;
    return error;
}

NativeError errno_error(const std::string& code, const std::string& what, const std::string& path,
                        int errnum) {
    NativeError error;
    error.code = code;
    error.message = what + ": " + errno_text(errnum);
    error.domain = kDomainErrno;
    error.has_native_code = true;
    error.native_code = errnum;
    error.path = path;
    return error;
}

}  // namespace sonvelle::native
