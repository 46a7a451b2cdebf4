/*
 * Decides whether a ghost-text request is worthwhile, and keeps the data that decision and later
 * typing rely on. A TypingRateTracker turns keystroke times into a mean interval, which the caller
 * hands to InlineCompletionGate::evaluate with the text on both sides of the caret. Outcomes fed
 * back through recordOutcome shape later verdicts, so they must be recorded in the order they
 * happen. The cache and advanceGhost both let the user type into a known completion and keep only
 * the rest. None of the classes reads a clock: each time comes from the caller.
 */
#include "vondi_common/services/chat/inline_completion.h"

#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/utils/text.h"

#include <cmath>
#include <numeric>

namespace vondi {

namespace {

using chat_text::decodeUtf8;
using chat_text::encodeUtf8;

// Truncates toward zero, so 1.9 ms counts as 1 and anything under a millisecond as 0.
std::int64_t wholeMillis(engine::Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A missing earlier time gives -1, which keeps "never happened" apart from 0, "just now".
std::int64_t millisSince(const std::optional<engine::Duration>& earlier, engine::Duration now) {
    return earlier ? wholeMillis(now - *earlier) : -1;
}

// ASCII letters and digits, "_", and everything beyond ASCII.
bool isWordChar(char32_t c) {
    // Everything above 127 counts as part of a word, so accented letters do, but so do emoji and
    // typographic punctuation.
    return c > 127 || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

// Characters above 0xFFFF need a surrogate pair in UTF-16, hence two units.
std::int64_t units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// Lengths are in UTF-16 units. The prefix "Hi\nfoo_b" gives prefixLength 8, lastLineLength 5 and
// currentWordLength 5, so endsMidWord is true. An empty suffix counts as a break.
InlineCompletionFeatures featuresFor(std::string_view prefix, std::string_view suffix) {
    InlineCompletionFeatures f;
    const std::u32string before = decodeUtf8(prefix);
    const std::u32string after = decodeUtf8(suffix);
    f.prefixLength = static_cast<std::int64_t>(chat_text::utf16Length(before));
    f.suffixLength = static_cast<std::int64_t>(chat_text::utf16Length(after));
    const std::size_t lineBreak = before.rfind(U'\n');
    // A view into before, which must stay alive and unchanged while the word is measured.
    const std::u32string_view lastLine =
        lineBreak == std::u32string::npos ? std::u32string_view(before) : std::u32string_view(before).substr(lineBreak + 1);
    f.lastLineLength = static_cast<std::int64_t>(chat_text::utf16Length(lastLine));
    for (auto it = lastLine.rbegin(); it != lastLine.rend() && isWordChar(*it); ++it) f.currentWordLength += units(*it);
    f.endsMidWord = f.currentWordLength > 0;
    f.suffixStartsAtBreak = after.empty() || !isWordChar(after.front());
    return f;
}

}  // namespace

// Cuts between decoded characters, so a multi-byte character is never split: "añb" at offset 2
// gives "añ" and "b", although "ñ" takes two bytes.
CaretSplit CaretSplit::fromText(std::string_view text, std::int64_t offset) {
    const std::u32string chars = decodeUtf8(text);
    const auto length = static_cast<std::int64_t>(chars.size());
    if (offset < 0 || offset > length) offset = length;
    const auto at = static_cast<std::size_t>(offset);
    return {encodeUtf8(std::u32string_view(chars).substr(0, at)), encodeUtf8(std::u32string_view(chars).substr(at))};
}

std::string CaretSplit::toString() const { return "CaretSplit(" + before + "|" + after + ")"; }

std::string_view InlineCompletionOutcome::name() const {
    switch (v_) {
        case shown: return "shown";
        case accepted: return "accepted";
        case partial: return "partial";
        case rejected: return "rejected";
        case suppressed: return "suppressed";
    }
    // Reached only by a value outside the enumerators; every named one has returned above.
    return "shown";
}

std::string_view InlineCompletionGateReason::name() const {
    switch (v_) {
        case allowed: return "allowed";
        case tooShort: return "tooShort";
        case midWord: return "midWord";
        case rejectBackoff: return "rejectBackoff";
    }
    return "allowed";
}

Json InlineCompletionFeatures::toJson() const {
    // The -1 markers for missing readings go through as -1.0.
    auto real = [](std::int64_t v) { return static_cast<double>(v); };
    auto flag = [](bool v) { return v ? 1.0 : 0.0; };
    Json json = Json::object();
    json["prefix_length"] = real(prefixLength);
    json["suffix_length"] = real(suffixLength);
    json["last_line_length"] = real(lastLineLength);
    json["current_word_length"] = real(currentWordLength);
    json["ends_mid_word"] = flag(endsMidWord);
    json["suffix_starts_at_break"] = flag(suffixStartsAtBreak);
    json["ms_per_char"] = real(msPerChar);
    json["ms_since_last_keystroke"] = real(msSinceLastKeystroke);
    json["consecutive_rejects"] = real(consecutiveRejects);
    json["ms_since_last_accept"] = real(msSinceLastAccept);
    json["previous_outcome"] = real(previousOutcome);
    return json;
}

InlineCompletionGateDecision InlineCompletionGate::evaluate(std::optional<engine::Duration> lastKeystrokeAt,
                                                            std::optional<std::int64_t> msPerChar,
                                                            engine::Duration now, std::string_view prefix,
                                                            std::string_view suffix) const {
    InlineCompletionGateDecision decision;
    // The features are filled in before any check, so a refused decision carries them in full too.
    decision.features = featuresFor(prefix, suffix);
    InlineCompletionFeatures& f = decision.features;
    f.msPerChar = msPerChar.value_or(-1);
    f.msSinceLastKeystroke = millisSince(lastKeystrokeAt, now);
    f.consecutiveRejects = consecutiveRejects_;
    f.msSinceLastAccept = millisSince(lastAcceptAt_, now);
    // The first cast unwraps the class to its enum, the second takes the number: accepted gives 1.
    // Before any outcome is recorded the value is -1.
    f.previousOutcome = previousOutcome_ ? static_cast<std::int64_t>(static_cast<InlineCompletionOutcome::Value>(*previousOutcome_)) : -1;

    // The first check that matches names the reason, so a short prefix inside a word reports
    // tooShort. The length is counted in characters: "é" is one, although it takes two bytes, and
    // falls short of the minimum of 2.
    if (decodeUtf8(trimWhitespace(prefix)).size() < static_cast<std::size_t>(minPrefixLength)) {
        decision.reason = InlineCompletionGateReason::tooShort;
    } else if (!f.suffixStartsAtBreak) {
        // Only the text after the caret matters here: "hel|lo" is refused, while "hello| x" goes
        // on although its prefix ends in a word.
        decision.reason = InlineCompletionGateReason::midWord;
    } else if (consecutiveRejects_ < maxConsecutiveRejects) {
        // Up to two rejects in a row pass whatever the time of the last accept.
        decision.reason = InlineCompletionGateReason::allowed;
    } else if (!lastAcceptAt_ || now - *lastAcceptAt_ < rejectBackoffWindow) {
        decision.reason = InlineCompletionGateReason::rejectBackoff;
    }
    return decision;
}

// Shown and suppressed change only previousOutcome_. They don't break a run of rejects: rejected,
// shown, rejected counts as two in a row.
void InlineCompletionGate::recordOutcome(InlineCompletionOutcome outcome, engine::Duration now) {
    previousOutcome_ = outcome;
    if (outcome == InlineCompletionOutcome::accepted || outcome == InlineCompletionOutcome::partial) {
        consecutiveRejects_ = 0;
        lastAcceptAt_ = now;
    } else if (outcome == InlineCompletionOutcome::rejected) {
        ++consecutiveRejects_;
    }
}

void TypingRateTracker::recordKeystroke(engine::Duration now) {
    const auto previous = lastKeystrokeAt_;
    // Moved forward before any return below, so an interval that is dropped still sets the start
    // of the next one. Keystrokes at 0, 100, 3100 and 3250 ms record 100 and 150; the pause of
    // 3000 is left out.
    lastKeystrokeAt_ = now;
    if (!previous) return;
    const std::int64_t interval = wholeMillis(now - *previous);
    // Drops pauses above two seconds, which would swamp the mean, and readings under one
    // millisecond. Exactly 2000 still counts.
    if (interval <= 0 || interval > 2000) return;
    intervals_.push_back(interval);
    while (intervals_.size() > windowSize) intervals_.pop_front();
}

std::optional<std::int64_t> TypingRateTracker::msPerChar() const {
    // Also keeps the division below from dividing by zero.
    if (intervals_.empty()) return std::nullopt;
    const double sum = std::accumulate(intervals_.begin(), intervals_.end(), 0.0);
    return static_cast<std::int64_t>(std::llround(sum / static_cast<double>(intervals_.size())));
}

std::optional<std::string> InlineCompletionCache::lookup(std::string_view prefix, std::string_view suffix) const {
    // Entries run from newest to oldest and the first usable one wins, so a newer shorter prefix
    // can answer before an older exact one. An entry whose completion doesn't fit the typed text
    // is passed over and the search goes on.
    for (const Entry& entry : entries_) {
        if (entry.suffix != suffix) continue;
        if (entry.prefix == prefix) return entry.completion;
        // With "let x" stored as the prefix and " = 1" as its completion, a lookup for "let x ="
        // finds " =" typed and returns " 1".
        if (prefix.size() > entry.prefix.size() && prefix.starts_with(entry.prefix)) {
            const std::string_view typed = prefix.substr(entry.prefix.size());
            const std::string_view completion = entry.completion;
            if (completion.starts_with(typed) && completion.size() > typed.size()) {
                return std::string(completion.substr(typed.size()));
            }
        }
    }
    return std::nullopt;
}

void InlineCompletionCache::store(std::string completion, std::string prefix, std::string suffix) {
    // Removing the old entry keeps one completion per prefix and suffix pair and makes the new one
    // the newest. It must come before the moves below, which empty the strings compared here.
    std::erase_if(entries_, [&](const Entry& e) { return e.prefix == prefix && e.suffix == suffix; });
    entries_.push_front({std::move(prefix), std::move(suffix), std::move(completion)});
    while (entries_.size() > capacity) entries_.pop_back();
}

// The anchor is the caret split at which ghostText was offered. With ghost "world", anchor "hello
// " and current "hello wo", the result is "rld". Deleting back past the anchor, typing something
// else or changing the text after the caret clears the ghost.
GhostAdvance advanceGhost(std::string_view ghostText, const CaretSplit& anchor, const CaretSplit& current) {
    const GhostAdvance cleared{"", true};
    if (current.after != anchor.after) return cleared;
    if (current.before == anchor.before) return {std::string(ghostText), false};
    if (!std::string_view(current.before).starts_with(anchor.before)) return cleared;
    const std::string_view typed = std::string_view(current.before).substr(anchor.before.size());
    if (!ghostText.starts_with(typed)) return cleared;
    const std::string_view rest = ghostText.substr(typed.size());
    // A ghost typed out in full has nothing left to show, so it is cleared as well.
    if (rest.empty()) return cleared;
    return {std::string(rest), false};
}

// Words end only at blanks, so punctuation belongs to them: " foo, bar" gives 5. An empty ghost
// gives 0 and an all-blank one its whole length.
std::int64_t nextWordAcceptLength(std::string_view ghostText) {
    const std::u32string chars = decodeUtf8(ghostText);
    std::size_t i = 0;
    while (i < chars.size() && isBlank(chars[i])) ++i;
    while (i < chars.size() && !isBlank(chars[i])) ++i;
    return static_cast<std::int64_t>(i);
}

}  // namespace vondi
