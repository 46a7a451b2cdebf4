// The composer's display-free rules: history items and stepping, the user
// text of a failed delivery, and the composer's texts.

#include "vondi_common/widgets/chat/floating_chat_panel_history.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/services/chat/error_message_formatter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vondi::chat_composer {
namespace {

// Checks plain functions that need neither a widget nor a main loop: values go in and texts or
// flags come out. The history tests turn a transcript into a list of past user texts, oldest
// first, and then step through it with a cursor that both stepping calls change, so the steps
// within a test depend on their order. The delivery and text tests are mostly tables, where the
// inputs that compete with each other sit in one row to show which of them wins.
ChatMessage said(std::string role, std::string content) {
    ChatMessage m;
    m.role = std::move(role);
    m.content = std::move(content);
    return m;
}

TEST(ComposerHistory, ItemsKeepUserTextsAndCollapseNeighbours) {
    // " A " is trimmed to "A". The next "A" is dropped as its neighbour, since the assistant's
    // text between them does not count, and the blank text is dropped too. The last user "A" stays
    // because "B" now separates it, and the system text is skipped, leaving A, B, A.
    const std::vector<ChatMessage> messages{said("user", " A "), said("assistant", "x"), said("user", "A"),
                                            said("user", "   "), said("user", "B"),        said("user", "A"),
                                            said("system", "A")};
    EXPECT_EQ(messageHistoryItems(messages), (std::vector<std::string>{"A", "B", "A"}));
}

TEST(ComposerHistory, UpWalksBackAndDownReturnsTheTypedText) {
    const std::vector<std::string> items{"A", "B", "C"};
    MessageHistoryNavigation nav;
    struct Step {
        bool up;
        bool handled;
        std::optional<std::string> text;
    };
    // With three items the cursor runs 2, 1, 0, 0 on the way up, then 1, 2 and out on the way
    // down.
    const Step steps[] = {
        {true, true, "C"},  {true, true, "B"},  {true, true, "A"}, {true, true, "A"},  // stays at the oldest
        {false, true, "B"}, {false, true, "C"}, {false, true, "typed"},                 // past the newest: the draft
        {false, false, std::nullopt},                                                  // not navigating: the caret moves
    };
    int i = 0;
    for (const Step& s : steps) {
        // The typed text is handed over on the way up only. The way down gets just the cursor and
        // the items, so the cursor has to carry the draft that comes back at the end.
        const HistoryStep got = s.up ? previousHistoryEntry(nav, items, "typed") : nextHistoryEntry(nav, items);
        EXPECT_EQ(got.handled, s.handled) << "step " << i;
        EXPECT_EQ(got.text, s.text) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(nav.navigating());
}

TEST(ComposerHistory, EmptyAndShrunkHistories) {
    MessageHistoryNavigation nav;
    const HistoryStep empty = previousHistoryEntry(nav, {}, "draft");
    // With no history the key still counts as handled, but there is no text to put in and
    // navigation does not begin, so the draft is left alone.
    EXPECT_TRUE(empty.handled);
    EXPECT_FALSE(empty.text);
    EXPECT_FALSE(nav.navigating());

    // Navigating at the newest of five, then the transcript is rewound to two.
    const std::vector<std::string> five{"1", "2", "3", "4", "5"};
    previousHistoryEntry(nav, five, "");
    ASSERT_EQ(nav.index, 4u);
    // The cursor still says 4 while two items are left. It is pulled back to the newest, 1, and
    // then steps to 0, which gives "1"; a plain 4 - 1 = 3 would read past the end.
    const HistoryStep up = previousHistoryEntry(nav, {"1", "2"}, "");
    EXPECT_EQ(up.text, "1");
    // A cursor far past the end going down leaves the history: the draft saved by the first step
    // up comes back and navigation ends.
    nav.index = 9;
    const HistoryStep down = nextHistoryEntry(nav, {"1", "2"});
    EXPECT_EQ(down.text, "");
    EXPECT_FALSE(nav.navigating());
}

TEST(ComposerDeliveryError, FirstMatchingRuleWins) {
    const std::string conflict = "The trigger condition has already been reached or changed.";
    struct Case {
        // An exception pointer keeps the error's own type, so unrelated error classes fit in one
        // table and the rules can still tell them apart.
        std::exception_ptr error;
        std::string text;
    };
    // A conflict gets the fixed text whether it arrives as the status 409 or as the code HTTP_409.
    // Its near neighbours, 429 and HTTP_400, keep their own message, so it is the exact value that
    // counts and not the error class. An error of a general type goes through the formatter, which
    // the expected value calls as well, so new wording there does not break this row.
    const Case cases[] = {
        {std::make_exception_ptr(ApiException("taken", 409)), conflict},
        {std::make_exception_ptr(ApiException("Agent is busy", 429)), "Agent is busy"},
        {std::make_exception_ptr(ApiError("conflict", std::string("HTTP_409"))), conflict},
        {std::make_exception_ptr(ApiError("plain", std::string("HTTP_400"))), "plain"},
        {std::make_exception_ptr(ValidationError("bad field")), "bad field"},
        {std::make_exception_ptr(AuthorizationError("no access")), "no access"},
        {std::make_exception_ptr(AuthenticationError("signed out")), "signed out"},
        {std::make_exception_ptr(ServerError("down", 503)), "down"},
        {std::make_exception_ptr(NetworkError("offline")), "offline"},
        {std::make_exception_ptr(std::runtime_error("socket closed")), ErrorMessageFormatter::format("socket closed")},
    };
    for (const Case& c : cases) EXPECT_EQ(deliveryErrorMessage(c.error), c.text);
}

TEST(ComposerTexts, ChipsHintsTooltipsAndTimer) {
    EXPECT_EQ(deliveryChipLabel(ChatDeliveryDelay{{15, AgentTriggerDelayUnit::minutes}}), "In 15 minutes");
    EXPECT_EQ(deliveryChipLabel(ChatDeliveryDelay{{2, AgentTriggerDelayUnit::hours}}), "In 2 hours");
    EXPECT_EQ(deliveryChipLabel(ChatDeliveryFileIndex{}), "After every file is indexed");
    EXPECT_EQ(deliveryChipLabel(ChatDeliveryImmediate{}), "");
    // No choice at all and immediate delivery are treated alike: neither counts as a chosen
    // trigger.
    EXPECT_FALSE(isChosenTrigger(std::nullopt));
    EXPECT_FALSE(isChosenTrigger(ChatDeliveryImmediate{}));
    EXPECT_TRUE(isChosenTrigger(ChatDeliveryFileIndex{}));

    struct Hint {
        std::string suggestion;
        bool question, processing, document;
        std::string text;
    };
    // From the second row on, each row drops the winner of the row above, so the order of
    // precedence can be read downwards: suggestion, open question, running turn, document, then
    // the general hint.
    const Hint hints[] = {
        {"Summarise the tender", true, true, true, "Summarise the tender"},
        {"", true, true, true, "Please answer the question above..."},
        {"", false, true, true, "Type the next message..."},
        {"", false, false, true, "Ask about the documents..."},
        {"", false, false, false, "Ask a question..."},
    };
    for (const Hint& h : hints) EXPECT_EQ(composerHint(h.suggestion, h.question, h.processing, h.document), h.text);

    // An open question outranks the kinds of file that could be attached.
    EXPECT_EQ(attachTooltip(true, true), "Answer the question first");
    EXPECT_EQ(attachTooltip(false, true), "Attach images or files");
    EXPECT_EQ(attachTooltip(false, false), "Attach images");
    EXPECT_EQ(triggerButtonTooltip(0), "Message triggers");
    EXPECT_EQ(triggerButtonTooltip(2), "Message triggers (2 active)");
    EXPECT_EQ(triggerButtonAccessibleName(0), "Message triggers");
    EXPECT_EQ(triggerButtonAccessibleName(2), "Message triggers, 2 active");

    // (flag, processing, compacting manually, question) -> shown
    EXPECT_TRUE(shouldShowManualCompaction(true, false, false, false));
    EXPECT_FALSE(shouldShowManualCompaction(false, false, false, false));
    EXPECT_FALSE(shouldShowManualCompaction(true, true, false, false));
    // Processing normally hides the button, as the case above shows, but when the work is the
    // manual compaction itself the button stays.
    EXPECT_TRUE(shouldShowManualCompaction(true, true, true, false));
    EXPECT_FALSE(shouldShowManualCompaction(true, false, false, true));

    // Minutes do not roll over into hours: 75 is 60 + 15 and gives 01:15, while 6000 / 60 gives
    // 100:00.
    for (const auto& [seconds, text] : std::vector<std::pair<long long, std::string>>{
             {0, "00:00"}, {1, "00:01"}, {75, "01:15"}, {6000, "100:00"}}) {
        EXPECT_EQ(speechTimerLabel(seconds), text);
    }

    ChatAttachment a;
    a.name = "plan.pdf";
    ChatAttachment b;
    b.name = "photo.png";
    // Without a text the attachment names stand in, joined in their order. As soon as there is a
    // text it wins over them, and it is kept with its spaces.
    EXPECT_EQ(unsentDraftTitle({{a, b}, ChatDeliveryImmediate{}, ""}), "plan.pdf, photo.png");
    EXPECT_EQ(unsentDraftTitle({{a}, ChatDeliveryImmediate{}, " hi "}), " hi ");
}

}  // namespace
}  // namespace vondi::chat_composer
