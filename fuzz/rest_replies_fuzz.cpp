// Arbitrary reply bodies through the product clients' reply decoders. A
// decoder may reject a body only with the failure kinds of the records
// (TypeError, FormatException, ArgumentError, StateError); any other
// exception, a crash or a sanitizer report is a finding.
//
// Each client adds its decoders to kDecoders below: a name and a function of
// the reply alone, as the client runs it after a 2xx answer.
#include "app/services/api/annotation_mutation_result.h"
#include "app/services/api/api_refusal.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/api/image_delete_conflict.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_item_explain_api.h"
#include "app/services/api/line_item_group_summary_api.h"
#include "app/services/api/line_items_api.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/project_management/api/assessments_api.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using quillory::HttpResponse;
using quillory::Json;
using quillory::ListStyle;

struct Decoder {
    const char* name;
    void (*decode)(const HttpResponse& reply);
};

std::size_t countObject(const Json&) { return 1; }

void objectReply(const HttpResponse& reply) { (void)quillory::replyObject(reply); }
void lenientList(const HttpResponse& reply) { (void)quillory::replyList(reply, ListStyle::lenient, countObject); }
void strictList(const HttpResponse& reply) { (void)quillory::replyList(reply, ListStyle::strict, countObject); }
void envelope(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "items", ListStyle::lenient, countObject);
}
void mutationResult(const HttpResponse& reply) {
    auto result = quillory::AnnotationMutationResult::fromJson(quillory::replyJson(reply));
    (void)result.summary();
    try {
        result.requireQuantitiesUpdated();
    } catch (const quillory::MeasurementPropagationException&) {
    }
}
// The body as the text of a 409 error.
void refusal(const HttpResponse& reply) {
    vondi::ApiError error("conflict", std::string("HTTP_409"), reply.body);
    auto refused = quillory::ApiRefusal::from(error);
    if (refused) (void)quillory::AmbiguousMeasurementRefusal::fromRefusal(*refused);
}
void imageDeleteConflict(const HttpResponse& reply) {
    (void)quillory::ImageDeleteConflict::fromJson(quillory::replyObject(reply));
}
void batchCreate(const HttpResponse& reply) { (void)quillory::LineItemsApi::decodeBatchCreate(reply); }
void batchEdit(const HttpResponse& reply) { (void)quillory::LineItemEditService::decodeBatchEdit(reply); }
void explanation(const HttpResponse& reply) {
    (void)quillory::LineItemExplanation::fromJson(quillory::replyObject(reply));
}
void groupSummary(const HttpResponse& reply) {
    (void)quillory::LineItemGroupSummary::fromJson(quillory::replyObject(reply));
}
void damageItems(const HttpResponse& reply) { (void)quillory::DamageItemsApi::decodeList(reply); }
void measurementResults(const HttpResponse& reply) { (void)quillory::ImageMeasurementResultsApi::decodeList(reply); }
void savedMeasurements(const HttpResponse& reply) {
    auto saved = quillory::SavedMeasurements::fromReply(reply);
    for (const auto& disagreement : saved.disagreements) {
        try {
            (void)disagreement.acceptanceInput("m1");
        } catch (const vondi::StateError&) {
        }
    }
}
// The body as a disagreement's outline path.
void drawingOutlinePath(const HttpResponse& reply) {
    try {
        (void)quillory::ImageMeasurementResultsApi::drawingOutlineUrl(reply.body);
    } catch (const std::invalid_argument&) {
    }
}
void assessment(const HttpResponse& reply) { (void)vondi::AssessmentsApi::decodeAssessment(reply); }
void teamAssessments(const HttpResponse& reply) { (void)vondi::AssessmentsApi::decodeTeamAssessments(reply); }
void snapshotPage(const HttpResponse& reply) { (void)vondi::AssessmentsApi::decodeSnapshotPage(reply); }

const Decoder kDecoders[] = {
    {"replyObject", objectReply},
    {"replyList lenient", lenientList},
    {"replyList strict", strictList},
    {"replyEnvelope", envelope},
    {"AnnotationMutationResult", mutationResult},
    {"ApiRefusal", refusal},
    {"ImageDeleteConflict", imageDeleteConflict},
    {"LineItemsApi.batchCreate", batchCreate},
    {"LineItemEditService.batchEditLineItems", batchEdit},
    {"LineItemExplanation", explanation},
    {"LineItemGroupSummary", groupSummary},
    {"DamageItemsApi.listAssessmentDamageItems", damageItems},
    {"ImageMeasurementResultsApi.listForAssessmentImage", measurementResults},
    {"SavedMeasurements", savedMeasurements},
    {"ImageMeasurementResultsApi.drawingOutlineUrl", drawingOutlinePath},
    {"AssessmentsApi.getAssessment", assessment},
    {"AssessmentsApi.getTeamAssessments", teamAssessments},
    {"AssessmentsApi.listSnapshots", snapshotPage},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    return 0;
}
