// Arbitrary reply bodies through the decoders of the drawing tools, assessment
// files, CAD drawing, message preview, component filing, take-off update, run
// dispatch and summary clients, and the small records beside them. A decoder
// may reject a body only with the failure kinds of the records; anything else
// is a finding. Candidates and spaces that read are then asked for what lies
// at points and page sizes taken from the input's last bytes.
#include "app/models/custom_prompt.h"
#include "app/models/mark_filing.h"
#include "app/models/rate_book_supplier_summary.h"
#include "app/models/takeoff_records.h"
#include "app/models/traced_region.h"
#include "app/services/api/agent_service.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/assessment_summary.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/api/pdf_pages_api.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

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
void tracedRegion(const HttpResponse& reply) {
    const auto region = quillory::TracedRegion::fromJson(quillory::replyObject(reply));
    (void)region.openings();
    (void)region.sidesOnDrawnInk();
    if (region.covering) {
        const auto again = quillory::TracedRegionCovering::fromJson(region.covering->toJson());
        fuzzing::require(again.kind == region.covering->kind, "covering kind lost", region.covering->kind);
    }
}
void takeoffType(const HttpResponse& reply) { (void)quillory::TakeoffType::fromJson(quillory::replyObject(reply)).summary(); }
void customPrompt(const HttpResponse& reply) {
    const auto prompt = quillory::CustomPrompt::fromJson(quillory::replyObject(reply));
    fuzzing::require(quillory::CustomPrompt::fromJson(prompt.toJson()) == prompt, "prompt round trip", prompt.id);
}
void uncountedReason(const HttpResponse& reply) {
    const Json json = quillory::replyObject(reply);
    if (const Json* reason = json.findMember("reason"); reason && reason->is_string()) {
        if (const auto known = quillory::UncountedReason::fromWire(reason->get<std::string>())) {
            fuzzing::require(known->wireText() == reason->get<std::string>(), "reason wire text", known->toString());
        }
    }
}

// Points and page sizes to ask at: fixed ones, and four doubles from the
// input's tail, any bit pattern.
std::vector<std::pair<vondi::MarkPoint, vondi::MarkSize>> probes(const uint8_t* data, size_t size) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    std::vector<std::pair<vondi::MarkPoint, vondi::MarkSize>> out = {
        {{0.5, 0.5}, {100, 100}}, {{0, 0}, {1, 1}}, {{nan, 0.5}, {100, 100}}, {{0.5, 0.5}, {inf, 0}}, {{-1e300, 1e300}, {1e300, 1e300}}};
    if (size >= 32) {
        double v[4];
        std::memcpy(v, data + size - 32, sizeof v);
        out.push_back({{v[0], v[1]}, {v[2], v[3]}});
    }
    return out;
}

void candidateQueries(const HttpResponse& reply, const uint8_t* data, size_t size) {
    const auto result = quillory::DrawingCandidatesResult::fromJson(quillory::replyObject(reply));
    (void)result.count(quillory::CandidateKind::wall);
    (void)result.byId(result.candidates.empty() ? std::string() : result.candidates.front().id);
    for (const auto& [point, page] : probes(data, size)) {
        const auto* chosen = result.candidateAt(point, page, [&](double mm) { return mm * page.width / 1000; });
        fuzzing::require(!chosen || (chosen >= result.candidates.data() && chosen < result.candidates.data() + result.candidates.size()),
                         "candidate outside the result", "");
        if (const auto snap = quillory::CandidateSnapping::snapTo(result, point, page)) {
            fuzzing::require(quillory::scaledDistance(snap->point, point, page) <= 12, "snapped beyond the reach",
                             quillory::snapKindText(snap->kind));
        }
        for (const auto& candidate : result.candidates) (void)candidate.distanceTo(point, page, 1);
    }
}

void spaceQueries(const HttpResponse& reply, const uint8_t* data, size_t size) {
    const auto result = quillory::PageSpacesResult::fromJson(quillory::replyObject(reply));
    for (const auto& [point, page] : probes(data, size)) {
        (void)page;
        const auto* found = result.spaceAt(point);
        fuzzing::require(!found || (found >= result.spaces.data() && found < result.spaces.data() + result.spaces.size()),
                         "space outside the result", "");
    }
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
    {"tracedRegion", tracedRegion},
    {"candidate", object<quillory::DrawingCandidate>},
    {"space", object<quillory::PageSpace>},
    {"takeoffType", takeoffType},
    {"filedComponent", object<quillory::FiledComponent>},
    {"supplierSummary", object<quillory::RateBookSupplierSummary>},
    {"customPrompt", customPrompt},
    {"uncountedReason", uncountedReason},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    fuzzing::guarded("candidateQueries", [&] { candidateQueries(reply, data, size); });
    fuzzing::guarded("spaceQueries", [&] { spaceQueries(reply, data, size); });
    return 0;
}
