#pragma once

// The review questions the backend raises on drawing marks: the facts a
// take-off rests on, the marks concerned and the estimate lines at stake.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class ReviewItemKind {
public:
    enum Value : std::uint8_t { assumed, decisionModel, identity };
    constexpr ReviewItemKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "assumed", "decision_model", "identity".
    std::string_view wireText() const;
    // The kind whose wire text equals text; FormatException
    // "unknown review item kind: <text>" otherwise.
    static ReviewItemKind fromWire(std::string_view text);

private:
    Value v_;
};

// A clue for or against an option.
struct ReviewClue {
    std::string source;
    std::optional<std::string> detail;

    static ReviewClue fromJson(const vondi::Json& json);

    // "printed dimension: 2400 on plan": the source in words, then the detail when there is one.
    std::string text() const;
};

struct ReviewOption {
    // Any JSON value; null when none.
    vondi::Json value;
    std::optional<std::string> describes;
    std::optional<double> probability;
    std::vector<ReviewClue> agree;
    std::vector<ReviewClue> disagree;

    static ReviewOption fromJson(const vondi::Json& json);
};

struct ReviewFact {
    std::string path;
    // The value the take-off chose, unchanged; null when none.
    vondi::Json chosen;
    std::optional<double> confidence;
    std::vector<ReviewOption> options;

    static ReviewFact fromJson(const vondi::Json& json);
};

struct ReviewMark {
    std::string id;
    std::string fileId;
    std::string fileName;
    std::int64_t page = 0;

    static ReviewMark fromJson(const vondi::Json& json);
};

struct ReviewLine {
    std::string item;
    std::string unit;
    double quantity = 0;
    double cost = 0;
    std::optional<double> unitPrice;

    static ReviewLine fromJson(const vondi::Json& json);
};

struct ReviewItem {
    std::string id;
    ReviewItemKind kind = ReviewItemKind::assumed;
    std::string questionId;
    std::string question;
    std::optional<std::string> reason;
    double cost = 0;
    std::vector<ReviewFact> facts;
    std::vector<ReviewMark> marks;
    std::vector<ReviewMark> alternatives;
    std::vector<ReviewLine> lines;

    // A value of the wrong type, a missing id or an unknown kind fails the read.
    static ReviewItem fromJson(const vondi::Json& json);
};

}  // namespace quillory
