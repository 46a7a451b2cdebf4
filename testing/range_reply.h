#pragma once

// Serves a byte string as an object store does: "Range: bytes=a-b" gets 206
// with Content-Range, no Range gets the whole body. Switches make the server
// ignore ranges, send a wrong Content-Range or a short body.

#include "testing/fake_backend.h"

#include <string>

namespace testing_support {

struct RangeFaults {
    bool ignoreRanges = false;  // 200 with the whole body
    bool wrongRange = false;    // a Content-Range that is not the one asked for
    bool shortBody = false;     // 206 with half the bytes the Content-Range names
    bool unknownTotal = false;  // "bytes a-b/*"
};

Reply rangeReply(const LoggedRequest& request, const std::string& bytes, RangeFaults faults = {},
                 const std::string& contentType = "application/pdf");

}  // namespace testing_support
