// Arbitrary reply bodies through the decoders of the drawing tools, assessment
// files, CAD drawing, message preview, component filing, take-off update, run
// dispatch and summary clients. A decoder may reject a body only with the
// failure kinds of the records; anything else is a finding.
#include "app/services/api/agent_service.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/assessment_summary.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/report_renderer/tests/stand_in_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

using quillory::HttpResponse;
using quillory::Json;

struct Decoder {
    const char* name;
    void (*decode)(const HttpResponse& reply);
};

template <typename R>
void object(const HttpResponse& reply) {
    (void)R::fromJson(quillory::replyObject(reply));
}

void pageSummary(const HttpResponse& reply) { (void)quillory::PdfPagesApi::summaryOf(reply); }
void twinFace(const HttpResponse& reply) { (void)quillory::AssessmentFilesApi::faceForMark(quillory::replyObject(reply), "m1"); }
void cadDrawing(const HttpResponse& reply) {
    const auto drawing = quillory::CadDrawing::fromJson(quillory::replyObject(reply));
    for (const auto& sheet : drawing.sheets) (void)sheet.toJson().dump();
    for (const auto& layer : drawing.layers) (void)layer.toJson().dump();
    try {
        (void)drawing.dxfUrl();
    } catch (const std::invalid_argument&) {
        // A malformed escape in the server's path.
    }
}
void summary(const HttpResponse& reply) {
    (void)quillory::AssessmentSummaryResponse::fromReply(reply);
}

const Decoder kDecoders[] = {
    {"pageSummary", pageSummary},
    {"sheetScale", object<quillory::SheetScale>},
    {"candidates", object<quillory::DrawingCandidatesResult>},
    {"spaces", object<quillory::PageSpacesResult>},
    {"outline", object<quillory::OutlinedCornersResult>},
    {"frame", object<quillory::PageFrame>},
    {"symbols", object<vondi::SymbolCountResult>},
    {"traced", object<quillory::TracedRegionResult>},
    {"snap", object<quillory::SnappedMeasurement>},
    {"files", object<quillory::AssessmentFilesData>},
    {"schedule", object<quillory::TakeoffSchedule>},
    {"takeoffReport", object<quillory::TakeoffReportResult>},
    {"sectionEdit", object<quillory::ComponentSectionEditResult>},
    {"twinFace", twinFace},
    {"cadDrawing", cadDrawing},
    {"msgPreview", object<quillory::MsgPreview>},
    {"filing", object<quillory::ComponentFilingResult>},
    {"takeoffTypes", object<quillory::TakeoffTypes>},
    {"takeoffUpdate", object<quillory::TakeoffUpdateResult>},
    {"runDispatch", object<quillory::AssessmentRunDispatch>},
    {"summary", summary},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The summary's payload goes through the renderer's rules, not a refusal.
    static const bool rules = [] {
        quillory::setRenderPayloadRules(std::make_shared<quillory::render_testing::StandInRules>());
        return true;
    }();
    (void)rules;
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    return 0;
}
