// Arbitrary bytes as the image page's saved-scale and page-record replies, with
// status 200, 404 or another: reading never crashes, a saved scale is always
// usable, 404 never gives a record and other statuses fail with their text.

#include "app/screens/assessments/tender/widgets/image_measurement_content_replies.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/pdf_page.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int statuses[] = {200, 404, 500, 201};
    const int status = statuses[data[0] % 4];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto saved = quillory::savedImageScaleFromReply(status, body)) {
        require(status == 200, "a saved scale from a refused reply");
        require(std::isfinite(saved->denominator) && saved->denominator > 0, "an unusable saved scale");
    }
    try {
        auto page = quillory::imagePageRecordFromReply(status, body, "file-1");
        require(status == 200 || status == 404, "a record from a refused reply");
        require((status == 404) == (page == nullptr), "404 decides whether there is a record");
        if (page) require(page->assessmentFile && page->assessmentFile->id == "file-1", "the record names its file");
    } catch (const quillory::ImagePageRecordError& error) {
        require(status != 200 && status != 404, "a status error for 200 or 404");
        require(std::string(error.what()).rfind("HTTP " + std::to_string(status) + ": ", 0) == 0, "the status text");
    } catch (const std::exception&) {
        require(status == 200, "a reading error outside 200");
    }
    return 0;
}
