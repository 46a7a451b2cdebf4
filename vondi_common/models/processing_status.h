#pragma once

#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// Where the server's processing of a record stands. Reads like an enum
// (`ProcessingStatus::queued`, switch) and carries its wire text.
class ProcessingStatus {
public:
    enum Value : std::uint8_t {
        notStarted,
        itemExisted,
        queued,
        inPreProcessing,
        inProgress,
        indexing,
        preprocessed,
        succeeded,
        errored,
        cancelled,
        expired,
        draft,
        archived,
        published,
        submitted,
        approved,
        underReview,
        rejected,
        todayActive,
        backlog,
        blocked,
    };

    constexpr ProcessingStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "NOT_STARTED", "QUEUED", …
    std::string_view wireText() const;
    // "notStarted", "queued", …
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ProcessingStatus.queued"
    std::string toString() const;

    // Upper-cased wire text, plus "PENDING", "PROCESSING" and "FAILED";
    // none and anything unknown give notStarted. Never throws.
    static ProcessingStatus fromString(const std::optional<std::string>& text);
    static const std::array<ProcessingStatus, 21>& values();

private:
    Value v_;
};

}  // namespace vondi
