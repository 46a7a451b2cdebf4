// Arbitrary reply bodies read as a mark filing preview and as the list of
// uncounted marks, then turned into the card's preview lines and the tray's
// row texts. A reader may reject a body only with the records' failure
// kinds; any other exception, a crash or a sanitizer report is a finding.
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"
#include "app/screens/assessments/tender/widgets/uncounted_marks_chip_texts.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/mark_filing_api.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillory::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    fuzzing::guarded("preview", [&] {
        const auto preview = quillory::MarkFilingResult::fromJson(quillory::replyObject(reply));
        const auto lines = quillory::markFilingPreviewLines(preview);
        (void)quillory::markFilingTitle("this mark", preview.reading);
        (void)lines;
    });
    fuzzing::guarded("uncounted", [&] {
        for (const auto& mark : quillory::MarkFilingApi::decodeUncountedMarks(reply)) {
            (void)quillory::uncountedMarkName(mark);
            (void)quillory::uncountedMarkSubtitle(mark);
        }
    });
    return 0;
}
