#pragma once

// The agent's clarification questions on an assessment and the user's answers.

#include "app/models/clarification.h"
#include "engine/async/future.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

// Unlike the other clients, an empty reply body here is a FormatException.
class ClarificationsApi {
public:
    explicit ClarificationsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<Clarification>> list(std::string assessmentId) const;
    engine::Future<Clarification> answer(std::string assessmentId, std::string clarificationId,
                                         std::string answer) const;
    engine::Future<Clarification> answerMulti(std::string assessmentId, std::string clarificationId,
                                              std::vector<std::string> answers) const;

    static std::vector<Clarification> decodeList(const vondi::HttpResponse& reply);
    // The clarification under "clarification" of an answer's reply.
    static Clarification decodeAnswer(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
