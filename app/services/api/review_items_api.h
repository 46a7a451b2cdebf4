#pragma once

// The review questions on an assessment's drawing marks and the answers to them.

#include "app/models/mark_filing.h"
#include "app/models/review_item.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

// The outcome of an answer for one mark.
struct ReviewAnswered {
    std::optional<MarkFilingResult> filing;
    std::optional<std::string> error;

    static ReviewAnswered fromJson(const vondi::Json& json);
};

struct ReviewAnswerResult {
    std::vector<ReviewAnswered> results;
    std::int64_t applied = 0;
    std::int64_t failed = 0;

    static ReviewAnswerResult fromJson(const vondi::Json& json);
};

class ReviewItemsApi {
public:
    explicit ReviewItemsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<ReviewItem>> list(std::string assessmentId) const;
    // With preview set the backend tells what the answer would file without filing it.
    engine::Future<ReviewAnswerResult> answer(std::string assessmentId, std::string questionId,
                                              std::vector<std::string> markIds, vondi::Json facts,
                                              bool preview) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
