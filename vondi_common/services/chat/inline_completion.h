#pragma once

// Ghost text in the chat composer: whether asking the service is worthwhile,
// the features reported with each outcome, the typing rate, a cache of recent
// completions, the ghost's advance while the user types into it and the
// length of a word-wise accept.
//
// Caret offsets and accept lengths count characters (code points), the
// composer's unit; the features' lengths count UTF-16 code units, as the
// service's telemetry does. Times are readings of engine::Clock's monotonic
// clock.

#include "engine/async/clock.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

struct CaretSplit {
    std::string before;
    std::string after;

    // An offset (in characters) below 0 or beyond the text splits at its end.
    static CaretSplit fromText(std::string_view text, std::int64_t offset);
    bool operator==(const CaretSplit&) const = default;
    // "CaretSplit(<before>|<after>)".
    std::string toString() const;
};

class InlineCompletionOutcome {
public:
    // The numbers 0 to 4 of the feature map, in this order.
    enum Value : std::uint8_t { shown, accepted, partial, rejected, suppressed };
    constexpr InlineCompletionOutcome(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class InlineCompletionGateReason {
public:
    enum Value : std::uint8_t { allowed, tooShort, midWord, rejectBackoff };
    constexpr InlineCompletionGateReason(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

struct InlineCompletionFeatures {
    std::int64_t prefixLength = 0;
    std::int64_t suffixLength = 0;
    std::int64_t lastLineLength = 0;
    std::int64_t currentWordLength = 0;
    bool endsMidWord = false;
    bool suffixStartsAtBreak = true;
    std::int64_t msPerChar = -1;
    std::int64_t msSinceLastKeystroke = -1;
    std::int64_t consecutiveRejects = 0;
    std::int64_t msSinceLastAccept = -1;
    std::int64_t previousOutcome = -1;

    // Every value as a real number, flags as 1.0 or 0.0, keys in field order.
    Json toJson() const;
};

struct InlineCompletionGateDecision {
    InlineCompletionGateReason reason = InlineCompletionGateReason::allowed;
    InlineCompletionFeatures features{};
    bool allowed() const { return reason == InlineCompletionGateReason::allowed; }
};

class InlineCompletionGate {
public:
    static constexpr int minPrefixLength = 2;
    static constexpr int maxConsecutiveRejects = 3;
    static constexpr engine::Duration rejectBackoffWindow = std::chrono::seconds(20);
    static constexpr int fastTypingMsPerChar = 120;
    static constexpr int slowTypingMsPerChar = 400;
    static constexpr engine::Duration fastTypingDebounce = std::chrono::milliseconds(400);
    static constexpr engine::Duration normalDebounce = std::chrono::milliseconds(260);
    static constexpr engine::Duration slowTypingDebounce = std::chrono::milliseconds(160);

    // Changes nothing.
    InlineCompletionGateDecision evaluate(std::optional<engine::Duration> lastKeystrokeAt,
                                          std::optional<std::int64_t> msPerChar, engine::Duration now,
                                          std::string_view prefix, std::string_view suffix) const;
    void recordOutcome(InlineCompletionOutcome outcome, engine::Duration now);

    int consecutiveRejects() const { return consecutiveRejects_; }
    std::optional<engine::Duration> lastAcceptAt() const { return lastAcceptAt_; }
    std::optional<InlineCompletionOutcome> previousOutcome() const { return previousOutcome_; }

private:
    int consecutiveRejects_ = 0;
    std::optional<engine::Duration> lastAcceptAt_;
    std::optional<InlineCompletionOutcome> previousOutcome_;
};

class TypingRateTracker {
public:
    static constexpr std::size_t windowSize = 8;

    void recordKeystroke(engine::Duration now);
    // The mean interval, rounded half away from zero; none without intervals.
    std::optional<std::int64_t> msPerChar() const;
    std::optional<engine::Duration> lastKeystrokeAt() const { return lastKeystrokeAt_; }
    const std::deque<std::int64_t>& intervals() const { return intervals_; }

private:
    std::deque<std::int64_t> intervals_;
    std::optional<engine::Duration> lastKeystrokeAt_;
};

class InlineCompletionCache {
public:
    static constexpr std::size_t capacity = 64;

    // An exact prefix gives its completion, even an empty one; a shorter
    // stored prefix gives what remains of its completion after the text typed
    // since, when the completion begins with it and something remains.
    std::optional<std::string> lookup(std::string_view prefix, std::string_view suffix) const;
    void store(std::string completion, std::string prefix, std::string suffix);
    void clear() { entries_.clear(); }
    std::size_t length() const { return entries_.size(); }

private:
    struct Entry {
        std::string prefix;
        std::string suffix;
        std::string completion;
    };
    std::deque<Entry> entries_;  // newest first
};

struct GhostAdvance {
    std::string ghostText;
    // The ghost is to be removed (ghostText is then empty).
    bool cleared = false;
    bool operator==(const GhostAdvance&) const = default;
};

GhostAdvance advanceGhost(std::string_view ghostText, const CaretSplit& anchor, const CaretSplit& current);

// Characters of the ghost one word-wise accept takes: its leading white space
// and its first word.
std::int64_t nextWordAcceptLength(std::string_view ghostText);

}  // namespace vondi
