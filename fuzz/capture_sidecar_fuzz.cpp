// Arbitrary text as a capture sidecar: the reader rejects it only with a
// format error, and what it accepts writes back to a map that reads the same.
#include "app/services/inspection/pending_capture.h"
#include "vondi_common/utils/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vondi::Json;
    Json json;
    try {
        json = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), vondi::JsonLimits{.maxDepth = 64});
    } catch (const Json::parse_error&) {
        return 0;
    }
    quillory::PendingCapture capture;
    try {
        capture = quillory::PendingCapture::fromMap(json);
    } catch (const vondi::FormatException&) {
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fromMap: unexpected %s\n", e.what());
        std::abort();
    }
    const Json written = capture.toMap();
    const quillory::PendingCapture again = quillory::PendingCapture::fromMap(Json::parse(written.dump()));
    if (again.toMap() != written) {
        std::fprintf(stderr, "sidecar does not read back: %s\n", written.dump().c_str());
        std::abort();
    }
    // Derived values keep the id and never throw.
    (void)capture.failed("x", 1).refused("y", std::nullopt).released().landed("i").uploaded("f");
    (void)capture.text();
    (void)capture.captureKey();
    return 0;
}
