// Arbitrary bytes as a photo (its summary, its format, a re-encode at the
// compression size), as a sign-in token and as the identity client's
// configuration text. The summary always has its head
// lines and never a line of the location, thumbnail or maker-note groups.

#include "engine/async/clock.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/kit_utils/image_compression.h"
#include "vondi_common/kit_utils/image_metadata.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/utils/jwt_utils.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

using fuzzing::require;

namespace {

std::shared_ptr<engine::VirtualClock> clock_;

std::string settle(const engine::Future<std::string>& future) {
    for (int i = 0; i < 1000 && !future.isDone(); ++i) {
        engine::runLoopUntilIdle();
        if (future.isDone()) break;
        // A worker's result comes through the loop; a pause through the virtual clock.
        if (!clock_->advanceToNextTimer()) g_main_context_iteration(nullptr, TRUE);
    }
    require(future.isDone(), "the summary never completed", "");
    return future.value();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_main_context_acquire(g_main_context_default());
    clock_ = std::make_shared<engine::VirtualClock>();
    engine::Clock::setCurrent(clock_);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string format = vondi::ImageCompressionUtils::detectImageFormat(text);
    require(format == "png" || format == "jpeg" || format == "webp" || format == "gif", "an unknown format", text);

    if (const auto claims = vondi::JwtUtils::parseToken(text)) require(claims->is_object(), "claims not an object", text);
    (void)vondi::socialProvidersFromCloudConfig(text);

    const std::string summary = settle(vondi::ExifMetadataExtractor::extractImageMetadata(bytes));
    const std::string head = "Filename: uploaded_image.jpg\nFile size: " + std::to_string(size) + " bytes\n";
    require(summary.starts_with(head), "summary without its head", summary);
    require(summary.ends_with("\n"), "summary without its last line break", summary);
    for (const char* group : {"\nGPS", "\nThumbnail", "\nInteroperability", "\nMakerNote"}) {
        require(summary.find(group) == std::string::npos, "a left-out group in the summary", summary);
    }

    const vondi::ExifTagMap tags = vondi::image_codec::readExifTags(text);
    const double score = vondi::ExifMetadataExtractor::analyzeExifCompleteness(tags);
    require(score >= 0 && score <= 1, "a completeness outside 0 to 1", text);
    (void)vondi::ExifMetadataExtractor::hasMinimalExifData(tags);

    // The compression worker's job, as for an input of twice the byte limit.
    const auto target = [](int width, int height) { return vondi::compressionTargetSize(width, height, 3'072'000); };
    try {
        if (const auto jpeg = vondi::image_codec::reencodeAsJpeg(text, target, 80)) {
            require(vondi::ImageCompressionUtils::detectImageFormat(
                        std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size())) == "jpeg",
                    "a re-encode that is no JPEG", text);
        }
    } catch (const std::runtime_error&) {
        // An encoding failure is reported, and compression keeps the input.
    }
    return 0;
}
