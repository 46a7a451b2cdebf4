#pragma once

// What the backend reports after a mark was saved or deleted: the line-item
// quantities the change touched, and whether they need attention.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

using vondi::Json;

struct MeasurementQuantityChange {
    std::string uid;
    std::string status;
    std::optional<std::string> note;
    std::optional<std::string> error;

    // "kind" must be a text and "previous", "current", "calculated" numbers
    // when present; none of them is kept.
    static MeasurementQuantityChange fromJson(const Json& json);
};

struct AnnotationMutationResult {
    std::vector<MeasurementQuantityChange> changes;
    std::optional<std::string> propagationError;

    // Any value other than a JSON object (an empty reply included) is a
    // FormatException "Expected a measurement save result object".
    static AnnotationMutationResult fromJson(const Json& value);

    // Changes whose status is "LOCKED" or "APPROVED".
    std::size_t protectedQuantities() const;
    // Changes the user should look at, in order.
    std::vector<MeasurementQuantityChange> needsReview() const;
    // One line for a toast; empty when there is nothing to say.
    std::string summary() const;
    // Throws MeasurementPropagationException when the quantities need attention.
    void requireQuantitiesUpdated() const;
};

class MeasurementPropagationException : public std::exception {
public:
    explicit MeasurementPropagationException(std::string message);

    const std::string& message() const { return message_; }
    // "Measurement saved; quantities need attention: <message>"
    std::string toString() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string message_;
    std::string text_;
};

}  // namespace quillory
