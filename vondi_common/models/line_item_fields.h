#pragma once

// Internal to the line-item sources: the members a line item reads, found in
// one pass over the JSON object. A line item has some eighty keys and the
// insertion-ordered JSON map finds members by a linear scan, so looking each
// key up in turn would cost thousands of comparisons per record.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi::line_item_fields {

#define VONDI_LINE_ITEM_KEYS(X)                                                                                    \
    X(id) X(status) X(errorMessage) X(createdAt) X(updatedAt) X(deletedAt) X(workflowStatusId) X(isChecked)      \
    X(isSelected) X(name) X(lineItemType) X(costType) X(costCode) X(supplier) X(ledgerCategoryRef) X(isLocked)   \
    X(unitPrice) X(quantity) X(unit) X(pricingMode) X(margin) X(discount) X(codeCompliances) X(damageItem)       \
    X(recordEntries) X(description) X(explanation) X(inclusions) X(exclusions) X(costExplanation) X(detailsHtml) \
    X(details) X(detailsBodySHA256) X(detailsUpdatedAt) X(facts) X(qtyGrounding) X(costGrounding) X(costSource)  \
    X(qtySource) X(sourceRef) X(locationRef) X(groupCost) X(confidenceScore) X(materialName) X(brand)            \
    X(sourceUrl) X(sourceName) X(cost) X(costBeforeMargin) X(assessmentImage) X(assessmentFile) X(pdfPageId)     \
    X(pdfPage) X(extractedFromPdfPage) X(pdfPageNumber) X(pdfBoundingBox) X(pdfExtractionConfidence)             \
    X(parentLineItem) X(childLineItems) X(dependencyLineItems) X(tags) X(priority) X(customFieldValues)          \
    X(orderKey) X(timeStart) X(timeEnd) X(durationDays) X(warningMessage) X(reviewStatus) X(timeSpent)           \
    X(timeEstimated) X(isTimerRunning) X(assignedUser) X(createdBy) X(relatedAssessment) X(messages)             \
    X(attachments) X(approvedBy) X(modifiedBy) X(citations) X(measurements) X(lastChange) X(editState)           \
    X(findings)

enum class Key : std::uint8_t {
#define VONDI_LINE_ITEM_KEY_ENUM(k) k,
    VONDI_LINE_ITEM_KEYS(VONDI_LINE_ITEM_KEY_ENUM)
#undef VONDI_LINE_ITEM_KEY_ENUM
        count
};

// The member text of a key.
const std::string& keyName(Key key);

// The members of one object by key: null when absent, else the value (which
// may be JSON null). The first occurrence of a key wins.
class Members {
public:
    // Raises TypeError unless json is an object.
    explicit Members(const Json& json);
    const Json* operator[](Key key) const { return slots_[static_cast<std::size_t>(key)]; }

private:
    std::array<const Json*, static_cast<std::size_t>(Key::count)> slots_{};
};

// Member readers with the records' usual error messages. A null pointer
// (absent) and JSON null both give none.
const Json* nonNull(const Json* value);
std::optional<std::string> text(const Json* value, Key key);
std::optional<bool> boolean(const Json* value, Key key);
// Any number, as a double.
std::optional<double> number(const Json* value, Key key);
// A whole JSON number only.
std::optional<std::int64_t> wholeNumber(const Json* value, Key key);
// A number, or a text holding one (a text that does not parse raises FormatException).
std::optional<double> numberOrText(const Json* value, Key key);
// Any number, truncated toward zero.
std::optional<std::int64_t> truncated(const Json* value, Key key);
std::optional<DateTime> dateTime(const Json* value, Key key);
std::optional<DateTime> calendarDate(const Json* value, Key key);
std::optional<std::vector<double>> numberList(const Json* value, Key key);
// Raises TypeError unless the value is a list.
const Json& list(const Json& value, Key key);
// Raises TypeError unless the element is an object.
const Json& objectElement(const Json& element, Key key);
[[noreturn]] void wrongType(const Json& value, const char* expected, Key key);

}  // namespace vondi::line_item_fields
