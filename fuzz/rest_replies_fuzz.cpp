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
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/api/assessment_pages_api.h"
#include "app/services/api/assessment_todos_api.h"
#include "app/services/api/clarifications_api.h"
#include "app/services/api/mark_filing_api.h"
#include "app/services/api/overlay_pool_api.h"
#include "app/services/api/properties_api.h"
#include "app/services/api/resource_schedule_api.h"
#include "app/services/api/review_items_api.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user_role.h"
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

// Measurement list, layer, page and review clients.
void measurementList(const HttpResponse& reply) {
    for (const auto& item : quillory::AssessmentMeasurementsApi::decodeList(reply)) {
        (void)item.color();
        (void)item.markIds();
        (void)item.primaryAnchor();
    }
}
void layerEdit(const HttpResponse& reply) { (void)quillory::AssessmentMeasurementsApi::decodeUpdated(reply); }
void assessmentPage(const HttpResponse& reply) {
    (void)quillory::AssessmentPage::fromJson(quillory::replyObject(reply));
}
void reviewItems(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "items", ListStyle::strict, quillory::ReviewItem::fromJson);
}
void reviewAnswer(const HttpResponse& reply) {
    (void)quillory::ReviewAnswerResult::fromJson(quillory::replyObject(reply));
}
// To-do, clarification, resource schedule and property clients.
void todosPage(const HttpResponse& reply) {
    (void)quillory::AssessmentTodosPage::fromJson(quillory::replyObject(reply));
}
void todo(const HttpResponse& reply) {
    auto read = quillory::AssessmentTodo::fromJson(quillory::replyObject(reply));
    (void)quillory::AssessmentTodoGuidance::fromTask(*read.task);
}
// The body as a task's custom values.
void todoGuidance(const HttpResponse& reply) {
    vondi::LineItem task("t");
    task.customFieldValues = reply.body;
    (void)quillory::AssessmentTodoGuidance::fromTask(task);
}
void todoItems(const HttpResponse& reply) { (void)quillory::TodoItemsPage::fromJson(quillory::replyObject(reply)); }
void todoAttachment(const HttpResponse& reply) { (void)vondi::AssessmentFile::fromJson(quillory::replyObject(reply)); }
void clarifications(const HttpResponse& reply) { (void)quillory::ClarificationsApi::decodeList(reply); }
void clarificationAnswer(const HttpResponse& reply) { (void)quillory::ClarificationsApi::decodeAnswer(reply); }
void materialSchedule(const HttpResponse& reply) {
    (void)quillory::MaterialSchedule::fromJson(quillory::replyObject(reply));
}
void labourSummary(const HttpResponse& reply) { (void)vondi::LabourSummary::fromJson(quillory::replyObject(reply)); }
void propertyRoles(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "userRoles", ListStyle::lenient, vondi::UserRole::fromJson);
}
void property(const HttpResponse& reply) { (void)vondi::Property::fromJson(quillory::replyObject(reply)); }
void createdPropertyRole(const HttpResponse& reply) { (void)vondi::UserRole::fromJson(quillory::replyObject(reply)); }
// Overlay pool and mark filing clients.
void overlayPool(const HttpResponse& reply) { (void)quillory::OverlayPoolApi::decodePool(reply); }
void stagedProposals(const HttpResponse& reply) { (void)quillory::OverlayPoolApi::decodeStagedProposalIds(reply); }
void overlayState(const HttpResponse& reply) {
    if (auto state = quillory::OverlayPoolApi::decodeOverlayState(reply)) (void)state->pageSource();
}
void poolDecisions(const HttpResponse& reply) {
    (void)quillory::OverlayPoolApplyResult::fromReply(quillory::replyJson(reply));
}
void markFiling(const HttpResponse& reply) { (void)quillory::MarkFilingResult::fromJson(quillory::replyObject(reply)); }
void uncountedMarks(const HttpResponse& reply) { (void)quillory::MarkFilingApi::decodeUncountedMarks(reply); }
void oxasFilingDecision(const HttpResponse& reply) {
    try {
        quillory::MarkFilingApi::checkDecisions(reply);
    } catch (const vondi::ValidationError&) {
    }
}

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
    {"AssessmentMeasurementsApi.list", measurementList},
    {"AssessmentMeasurementsApi layer edit", layerEdit},
    {"AssessmentPage", assessmentPage},
    {"ReviewItemsApi.list", reviewItems},
    {"ReviewAnswerResult", reviewAnswer},
    {"AssessmentTodosPage", todosPage},
    {"AssessmentTodo", todo},
    {"AssessmentTodoGuidance", todoGuidance},
    {"TodoItemsPage", todoItems},
    {"AssessmentTodosApi.createAttachment", todoAttachment},
    {"ClarificationsApi.list", clarifications},
    {"ClarificationsApi.answer", clarificationAnswer},
    {"MaterialSchedule", materialSchedule},
    {"LabourSummary", labourSummary},
    {"PropertiesApi roles", propertyRoles},
    {"Property", property},
    {"PropertiesApi.create", createdPropertyRole},
    {"OverlayPoolApi.list", overlayPool},
    {"OverlayPoolApi staged ids", stagedProposals},
    {"OverlayPoolApi.overlayState", overlayState},
    {"OverlayPoolApplyResult", poolDecisions},
    {"MarkFilingResult", markFiling},
    {"MarkFilingApi.uncountedMarks", uncountedMarks},
    {"MarkFilingApi decisions", oxasFilingDecision},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    return 0;
}
