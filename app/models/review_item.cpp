#include "app/models/review_item.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <array>

namespace quillory {

using vondi::Json;

namespace {

constexpr std::array<std::string_view, 3> kReviewKindWire = {"assumed", "decision_model", "identity"};

}  // namespace

std::string_view ReviewItemKind::wireText() const { return kReviewKindWire[v_]; }

ReviewItemKind ReviewItemKind::fromWire(std::string_view text) {
    for (std::size_t i = 0; i < kReviewKindWire.size(); ++i) {
        if (kReviewKindWire[i] == text) return ReviewItemKind(static_cast<Value>(i));
    }
    throw vondi::FormatException("unknown review item kind: " + std::string(text));
}

ReviewClue ReviewClue::fromJson(const Json& json) {
    vondi::requireObject(json);
    return ReviewClue{textOrEmpty(json, "source"), vondi::optionalText(json, "detail")};
}

std::string ReviewClue::text() const {
    std::string out = source;
    std::replace(out.begin(), out.end(), '_', ' ');
    if (detail && !detail->empty()) out.append(": ").append(*detail);
    return out;
}

ReviewOption ReviewOption::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewOption out;
    if (const Json* value = vondi::presentMember(json, "value")) out.value = *value;
    out.describes = vondi::optionalText(json, "describes");
    out.probability = vondi::optionalDouble(json, "probability");
    out.agree = vondi::readObjectList(json, "agree", ReviewClue::fromJson);
    out.disagree = vondi::readObjectList(json, "disagree", ReviewClue::fromJson);
    return out;
}

ReviewFact ReviewFact::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewFact out;
    out.path = textOrEmpty(json, "path");
    if (const Json* chosen = vondi::presentMember(json, "chosen")) out.chosen = *chosen;
    out.confidence = vondi::optionalDouble(json, "confidence");
    out.options = vondi::readObjectList(json, "options", ReviewOption::fromJson);
    return out;
}

ReviewMark ReviewMark::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewMark out;
    out.id = vondi::requiredText(json, "id");
    out.fileId = textOrEmpty(json, "fileId");
    out.fileName = textOrEmpty(json, "fileName");
    // A page with a fraction (2.0 included) is not a page number.
    out.page = vondi::optionalInt(json, "page").value_or(0);
    checkTexts(json, {"kind", "label"});
    return out;
}

ReviewLine ReviewLine::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewLine out;
    out.item = textOrEmpty(json, "item");
    out.unit = textOrEmpty(json, "unit");
    out.quantity = vondi::numberOrZero(json, "quantity");
    out.cost = vondi::numberOrZero(json, "cost");
    out.unitPrice = vondi::optionalDouble(json, "unitPrice");
    checkTexts(json, {"lineItemId"});
    return out;
}

ReviewItem ReviewItem::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewItem out;
    out.id = vondi::requiredText(json, "id");
    out.kind = ReviewItemKind::fromWire(vondi::optionalText(json, "kind").value_or(std::string{}));
    out.questionId = textOrEmpty(json, "questionId");
    out.question = textOrEmpty(json, "question");
    out.reason = vondi::optionalText(json, "reason");
    out.cost = vondi::numberOrZero(json, "cost");
    out.facts = vondi::readObjectList(json, "facts", ReviewFact::fromJson);
    out.marks = vondi::readObjectList(json, "marks", ReviewMark::fromJson);
    out.alternatives = vondi::readObjectList(json, "alternatives", ReviewMark::fromJson);
    out.lines = vondi::readObjectList(json, "lines", ReviewLine::fromJson);
    return out;
}

}  // namespace quillory
