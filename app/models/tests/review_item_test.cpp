#include "app/models/review_item.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

namespace {

Json item(const char* extra = "") {
    return Json::parse(std::string(R"({"id":"r1","kind":"identity")") + extra + "}");
}

}  // namespace

TEST(ReviewItem, ReadsTheQuestionWithItsFactsMarksAndLines) {
    const ReviewItem read = ReviewItem::fromJson(Json::parse(R"({
      "id": "r1", "kind": "decision_model", "questionId": "q7", "question": "Which wall?", "cost": 120,
      "facts": [{"path": "wall.type", "chosen": {"a": 1}, "confidence": 0.7,
                 "options": [{"value": "stud", "describes": "Stud wall", "probability": 0.6,
                              "agree": [{"source": "printed_dimension", "detail": "2400 on plan"}],
                              "disagree": [{"source": "legend"}]}]},
                {"path": "h", "chosen": 3}, {"chosen": "x"}],
      "marks": [{"id": "0x1", "fileId": "f", "fileName": "A.pdf", "page": 2, "kind": "line", "label": "W1"}],
      "alternatives": [{"id": "0x2"}],
      "lines": [{"item": "Framing", "unit": "m", "quantity": 4, "cost": 80.5, "unitPrice": 20, "lineItemId": "li"}]
    })"));
    EXPECT_EQ(read.id, "r1");
    EXPECT_EQ(read.kind, ReviewItemKind::decisionModel);
    EXPECT_EQ(read.questionId, "q7");
    EXPECT_EQ(read.reason, std::nullopt);
    EXPECT_EQ(read.cost, 120.0);
    ASSERT_EQ(read.facts.size(), 3u);
    EXPECT_EQ(read.facts[0].chosen, Json::parse(R"({"a":1})"));
    EXPECT_EQ(read.facts[1].chosen, Json(3));
    EXPECT_EQ(read.facts[2].chosen, Json("x"));
    EXPECT_EQ(read.facts[2].path, "");
    EXPECT_EQ(read.facts[0].options[0].agree[0].detail, "2400 on plan");
    EXPECT_EQ(read.facts[0].options[0].disagree[0].detail, std::nullopt);
    EXPECT_EQ(read.marks[0].page, 2);
    EXPECT_EQ(read.alternatives[0].page, 0);
    EXPECT_EQ(read.alternatives[0].fileName, "");
    EXPECT_EQ(read.lines[0].unitPrice, 20.0);
}

TEST(ReviewItem, RefusesMalformedItems) {
    struct Case {
        const char* json;
        const char* why;
    };
    const Case typeErrors[] = {
        {R"({"kind":"assumed"})", "no id"},
        {R"({"id":1,"kind":"assumed"})", "a numeric id"},
        {R"({"id":"r","kind":2})", "a numeric kind"},
        {R"({"id":"r","kind":"assumed","marks":[{"id":"m","page":2.0}]})", "a page of 2.0"},
        {R"({"id":"r","kind":"assumed","marks":[{"id":"m","label":3}]})", "a numeric mark label"},
        {R"({"id":"r","kind":"assumed","facts":[1]})", "a fact that is no object"},
        {R"({"id":"r","kind":"assumed","facts":{}})", "facts that are no list"},
        {R"({"id":"r","kind":"assumed","facts":[{"options":[{"agree":["x"]}]}]})", "a clue that is no object"},
        {R"({"id":"r","kind":"assumed","lines":[{"cost":"9"}]})", "a textual cost"},
        {R"({"id":"r","kind":"assumed","cost":"9"})", "a textual item cost"},
    };
    for (const Case& c : typeErrors) {
        EXPECT_THROW(ReviewItem::fromJson(Json::parse(c.json)), vondi::TypeError) << c.why;
    }
    try {
        ReviewItem::fromJson(Json::parse(R"({"id":"r","kind":"decisionModel"})"));
        FAIL() << "the value's name is no wire text";
    } catch (const vondi::FormatException& e) {
        EXPECT_STREQ(e.what(), "unknown review item kind: decisionModel");
    }
    EXPECT_THROW(ReviewItem::fromJson(Json::parse(R"({"id":"r"})")), vondi::FormatException);
    EXPECT_NO_THROW(ReviewItem::fromJson(item(R"(,"reason":null,"marks":null)")));
}

TEST(ReviewClue, ReadsItsSourceInWords) {
    EXPECT_EQ((ReviewClue{"printed_dimension", "2400 on plan"}.text()), "printed dimension: 2400 on plan");
    EXPECT_EQ((ReviewClue{"printed_dimension", std::nullopt}.text()), "printed dimension");
    EXPECT_EQ((ReviewClue{"printed_dimension", ""}.text()), "printed dimension");
    EXPECT_EQ((ReviewClue{"", "note"}.text()), ": note");
}
