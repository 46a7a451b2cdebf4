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
#include "app/services/api/image_delete_conflict.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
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

const Decoder kDecoders[] = {
    {"replyObject", objectReply},
    {"replyList lenient", lenientList},
    {"replyList strict", strictList},
    {"replyEnvelope", envelope},
    {"AnnotationMutationResult", mutationResult},
    {"ApiRefusal", refusal},
    {"ImageDeleteConflict", imageDeleteConflict},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    return 0;
}
