/*
 * Reads an assessment's clarifications and posts the user's answers to them. Both answer methods
 * differ only in the body they build and share postAnswer for the request; decoding goes through
 * the static decoders, which refuse an empty body before parsing anything.
 */
#include "app/services/api/clarifications_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

// Only a body of zero bytes is caught here; one holding just spaces goes on to the JSON reading.
void requireBody(const HttpResponse& reply) {
    if (reply.body.empty()) throw vondi::FormatException("Unexpected end of input: the clarifications reply is empty");
}

// A free coroutine with its parameters taken by value, so the frame owns the client, ids and body,
// and the ClarificationsApi may go away while the request runs.
engine::Future<Clarification> postAnswer(std::shared_ptr<HttpClientWrapper> http, std::string assessmentId,
                                         std::string clarificationId, Json body, const char* operationName) {
    const std::string url =
        vondi::apiUrl({"assessment", assessmentId, "clarifications", clarificationId, "answer"});
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = operationName});
    co_return ClarificationsApi::decodeAnswer(reply);
}

}  // namespace

ClarificationsApi::ClarificationsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<Clarification>> ClarificationsApi::list(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessment", assessmentId, "clarifications"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listClarifications"});
    co_return decodeList(reply);
}

std::vector<Clarification> ClarificationsApi::decodeList(const HttpResponse& reply) {
    requireBody(reply);
    return replyEnvelope(reply, "clarifications", ListStyle::strict, Clarification::fromJson);
}

Clarification ClarificationsApi::decodeAnswer(const HttpResponse& reply) {
    requireBody(reply);
    const Json object = replyObject(reply);
    const Json* clarification = object.findMember("clarification");
    // A missing key is reported as if its value were null. This call has to throw, since the
    // pointer is dereferenced right after it. A null that is actually present skips this line and
    // is left to Clarification::fromJson.
    if (!clarification) vondi::throwWrongType(Json(), "Map<String, dynamic>", "clarification");
    return Clarification::fromJson(*clarification);
}

engine::Future<Clarification> ClarificationsApi::answer(std::string assessmentId, std::string clarificationId,
                                                        std::string answer) const {
    return postAnswer(http_, std::move(assessmentId), std::move(clarificationId), Json{{"answer", std::move(answer)}},
                      "answerClarification");
}

// Posts to the same address as answer(), but under "answers" and as an array: choices "A" and "C"
// are sent as {"answers": ["A", "C"]}, where answer() sends one text under "answer".
engine::Future<Clarification> ClarificationsApi::answerMulti(std::string assessmentId, std::string clarificationId,
                                                             std::vector<std::string> answers) const {
    return postAnswer(http_, std::move(assessmentId), std::move(clarificationId), Json{{"answers", Json(answers)}},
                      "answerClarificationMulti");
}

}  // namespace quillory
