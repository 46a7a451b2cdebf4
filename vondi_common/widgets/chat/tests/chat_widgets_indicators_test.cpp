// The thinking indicator's status line and verb rotation, the activity mark
// at rest and running, and the streaming message's two forms.

#include "vondi_common/widgets/chat/chat_widgets_indicators.h"

#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"

#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

#include <deque>

namespace vondi {
namespace {

using chat_testing::ChatViewTest;
using testing_support::findByName;

// Leaves the tool, subagent and reasoning fields at their defaults, so a test sets only those it
// is about. Without metadata the state holds an empty object, not a null value.
ChatThinkingInputs thinking(std::optional<std::string> status, Json metadata = Json::object()) {
    ChatThinkingInputs in;
    in.status = std::move(status);
    in.stateMetadata = makeSharedJson(std::move(metadata));
    return in;
}

// Each row pairs inputs with the exact line expected. "Musing" is passed in as the current verb,
// so a row ending in a bare "Musing..." is one where no more specific wording applied.
TEST(ChatThinkingStatusTest, FirstMatchingRuleGivesTheLine) {
    struct Case {
        ChatThinkingInputs inputs;
        std::string line;
    };
    // The top-level status stays unset here, so the line can come only from the subagent fields.
    auto subagent = [](std::optional<std::string> tool, std::optional<std::string> status) {
        ChatThinkingInputs in = thinking(std::nullopt);
        in.isSubagentActive = true;
        in.subagentTool = std::move(tool);
        in.subagentStatus = std::move(status);
        return in;
    };
    // Sets the status a running tool comes with. The row with that same status but no tool name
    // expects "Executing action..." instead.
    auto tool = [](std::string name, std::optional<std::string> context, Json metadata = Json::object()) {
        ChatThinkingInputs in = thinking("executing_tool", std::move(metadata));
        in.currentTool = std::move(name);
        in.toolContext = std::move(context);
        return in;
    };
    // Satisfies three rules at once: a compacting status, an active subagent and a current tool.
    // The expected line shows that compacting is tested before the other two.
    auto compacting = subagent("upsert_line_items", std::nullopt);
    compacting.status = "compacting";
    compacting.currentTool = "upsert_line_items";
    // Rows that differ in one value pin down the counters. A parallel_count of 1 adds nothing,
    // while 4 appends "(4 parallel)". For calling_ai, iteration 1 still shows the verb and
    // iteration 3 shows "(step 3)"; for reasoning, iteration 1 reads like no iteration at all.
    // Unknown tools and statuses fall back to the verb, with the "Subagent: " prefix kept when a
    // subagent is active.
    std::vector<Case> cases = {
        {thinking("waiting_for_subagents"), "Waiting for subagents\u2026"},
        {compacting, "Compacting conversation\u2026"},
        {subagent("upsert_line_items", std::nullopt), "Subagent: Saving line items..."},
        {subagent("no_such_tool", std::nullopt), "Subagent: Musing..."},
        {subagent(std::nullopt, "calling_ai"), "Subagent: Waiting for AI response..."},
        {subagent(std::nullopt, "streaming"), "Subagent: Writing response..."},
        {subagent(std::nullopt, "reasoning"), "Subagent: Processing results..."},
        {subagent(std::nullopt, "analyzing"), "Subagent: Analyzing..."},
        {subagent(std::nullopt, "continuing"), "Subagent: Continuing..."},
        {subagent(std::nullopt, "compacting"), "Subagent: Compacting context..."},
        {subagent(std::nullopt, "retrying"), "Subagent: Retrying..."},
        {subagent(std::nullopt, "saving"), "Subagent: Saving..."},
        {subagent(std::nullopt, std::nullopt), "Subagent: Musing..."},
        {tool("upsert_line_items", "Board A"), "Saving line items: Board A..."},
        {tool("no_such_tool", std::nullopt), "Musing..."},
        {tool("upsert_line_items", std::nullopt, Json::object({{"parallel_count", 1}})), "Saving line items..."},
        {tool("upsert_line_items", std::nullopt, Json::object({{"parallel_count", 4}})),
         "Saving line items (4 parallel)..."},
        {thinking(std::nullopt), "Musing..."},
        {thinking("thinking"), "Musing..."},
        {thinking("processing"), "Musing..."},
        {thinking("calling_ai", Json::object({{"iteration", 1}})), "Musing..."},
        {thinking("calling_ai", Json::object({{"iteration", 3}})), "Waiting for AI response (step 3)..."},
        {thinking("reasoning", Json::object({{"iteration", 1}})), "Processing tool results..."},
        {thinking("reasoning"), "Processing tool results..."},
        {thinking("reasoning", Json::object({{"iteration", 3}})), "Processing results (step 3)..."},
        {thinking("reconnecting"), "Reconnecting..."},
        {thinking("starting"), "Starting response..."},
        {thinking("generating"), "Generating content..."},
        {thinking("sending"), "Sending message..."},
        {thinking("analyzing"), "Analyzing your request..."},
        {thinking("streaming"), "Writing response..."},
        {thinking("tool_calling"), "Calling tool..."},
        {thinking("executing_tool"), "Executing action..."},
        {thinking("continuing"), "Continuing response..."},
        {thinking("resuming"), "Resuming after optimization..."},
        {thinking("retrying"), "Retrying request..."},
        {thinking("saving"), "Saving results..."},
        {thinking("unheard_of"), "Musing..."},
    };
    // The expected line is added to the failure message, since rows have no names.
    for (const Case& c : cases) EXPECT_EQ(chatThinkingStatusLine(c.inputs, "Musing"), c.line) << c.line;
}

// Adds a steppable clock and a predictable verb source to the window fixture. These members are
// destroyed before the base class's window_, and the verb source reaches next_ through this, so
// the views have to be gone by the end of TearDown, where the base class resets the window.
class ChatIndicatorTest : public ChatViewTest {
protected:
    // Cases turn animations on or off; the programs' other cases expect them as the run began.
    bool animations_ = Gtk::Settings::get_default()->property_gtk_enable_animations();
    void TearDown() override {
        // Done here and not at the end of a test body, because a failed ASSERT returns from the
        // body early and TearDown still runs.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = animations_;
        ChatViewTest::TearDown();
    }
    // A seeded source: verbs in turn, never the previous one.
    ChatVerbSource seeded() {
        // The counter lives in the fixture, so every source made in one test draws from the same
        // sequence.
        return [this](const std::optional<std::string>& previous) {
            std::string verb = std::string(kVerbs[next_++ % 3]);
            // One retry is enough: the only equal neighbours in the cycle are the last and first
            // entries, and the entry after them differs. With next_ at 3 and "Pondering" as the
            // previous verb, index 0 repeats it and index 1 gives "Crunching".
            if (previous == verb) verb = std::string(kVerbs[next_++ % 3]);
            return verb;
        };
    }
    // The repeated "Pondering" is deliberate, as it makes the wrap-around offer the previous verb
    // again.
    static constexpr std::string_view kVerbs[] = {"Pondering", "Crunching", "Pondering"};
    // Time for the rotation is moved by advance, so the tests do not wait out real seconds. As a
    // member it is in place before a test body creates its view.
    engine::ScopedVirtualClock clock_;
    int next_ = 0;
};

TEST_F(ChatIndicatorTest, VerbRotatesEveryThreeSecondsOnlyWhileItStandsForTheWork) {
    auto& view = show(new ChatThinkingIndicator(ref(), thinking(std::nullopt), seeded()));
    std::vector<std::string> seen{view.verb()};
    // Four rotations after the starting verb carry the source past the end of its table, so the
    // repeated entry at the wrap-around is reached too.
    for (int i = 0; i < 4; ++i) {
        clock_->advance(std::chrono::seconds(3));
        testing_support::pumpUntilIdle();
        seen.push_back(view.verb());
        EXPECT_NE(seen[seen.size() - 1], seen[seen.size() - 2]);
        // With no status the line is just the verb, so it has to change together with it.
        EXPECT_EQ(view.statusLine(), view.verb() + "...");
    }
    // Under a tool the verb stays; new inputs keep it and its timer.
    auto tool = thinking(std::nullopt);
    tool.currentTool = "upsert_line_items";
    view.setInputs(tool);
    const std::string held = view.verb();
    // Nine seconds are three whole intervals, so a timer that still rotated the verb would show
    // here.
    clock_->advance(std::chrono::seconds(9));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.verb(), held);
    // This state has a fixed line, "Waiting for AI response (step 3)...", so the verb is again not
    // on show and must hold.
    view.setInputs(thinking("calling_ai", Json::object({{"iteration", 3}})));
    clock_->advance(std::chrono::seconds(3));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.verb(), held);
    // Going back to a line made of the verb brings back the held one; new inputs do not pick
    // another. Only the next full interval does.
    view.setInputs(thinking(std::nullopt));
    EXPECT_EQ(view.statusLine(), held + "...");
    clock_->advance(std::chrono::seconds(3));
    testing_support::pumpUntilIdle();
    EXPECT_NE(view.verb(), held);
}

TEST_F(ChatIndicatorTest, ReasoningAreaOnlyForTextAndTheMarkIsLabelled) {
    auto in = thinking(std::nullopt);
    // Whitespace alone counts as no reasoning.
    in.reasoning = "  \n ";
    auto& view = show(new ChatThinkingIndicator(ref(), in, seeded()));
    // The area exists but is hidden. Since show() calls show_all, this also checks that the call
    // does not reveal it.
    EXPECT_FALSE(findByName(view, "chat_thinking_reasoning")->get_visible());
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(view, "chat_thinking_title"))->get_text(), "Oxa is working");
    // Read from the accessible object, which is where a screen reader gets the mark's name.
    EXPECT_EQ(std::string(findByName(view, "agent_activity_spinner")->get_accessible()->get_name()), "Oxa working");
    in.reasoning = "  Comparing **two** boards ";
    view.setInputs(in);
    EXPECT_TRUE(findByName(view, "chat_thinking_reasoning")->get_visible());
    // The surrounding spaces and the bold markers are gone, so the text was trimmed and rendered
    // as markdown.
    EXPECT_EQ(chat_testing::labelTexts(view, "chat_markdown_text"), std::vector<std::string>{"Comparing two boards"});
}

// The reasoning under the working line, however long, stays inside the card's padding: the
// card grows around it, up to the width it is given, and a longer text wraps.
TEST_F(ChatIndicatorTest, TheWorkingCardHoldsItsReasoning) {
    const std::vector<std::string> reasonings{
        "Compare the moisture readings first.",
        "Compare the moisture readings of the hallway, the kitchen and the bathroom with the readings taken last "
        "week before drying the walls."};
    auto in = thinking(std::nullopt);
    // Gives a fixed status line, so the verb has no influence on the card's width.
    in.status = "waiting_for_subagents";
    auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    std::vector<ChatThinkingIndicator*> views;
    for (std::size_t i = 0; i < reasonings.size(); ++i) {
        views.push_back(Gtk::manage(new ChatThinkingIndicator(ref(), in, seeded())));
        // Packed without expand or fill, so each view gets the height it asks for and a card that
        // asks for too little is caught below.
        column->pack_start(*views.back(), false, false);
    }
    show(column);
    // Shown once the card is on screen, as a streamed turn's reasoning comes.
    for (std::size_t i = 0; i < reasonings.size(); ++i) {
        auto with = in;
        with.reasoning = reasonings[i];
        views[i]->setInputs(with);
    }
    // Laid out on the next frames.
    auto laidOut = [&] {
        for (auto* view : views) {
            Gtk::Widget* text = findByName(*view, "chat_thinking_reasoning");
            if (!text || !text->get_mapped() || text->get_allocated_width() <= 1) return false;
            int x = 0, y = 0;
            Gtk::Widget* card = findByName(*view, "chat_thinking_card");
            if (!text->translate_coordinates(*card, 0, 0, x, y) || x < 12 || y < 12) return false;
        }
        return true;
    };
    // The result is not checked. If the layout never settles, the expectations below fail and show
    // which measurement is off.
    testing_support::pumpUntil(laidOut, std::chrono::seconds(3));
    for (std::size_t i = 0; i < reasonings.size(); ++i) {
        SCOPED_TRACE(reasonings[i]);
        Gtk::Widget* card = findByName(*views[i], "chat_thinking_card");
        Gtk::Widget* text = findByName(*views[i], "chat_thinking_reasoning");
        ASSERT_TRUE(card && text);
        int x = 0, y = 0;
        // Converts the text's origin into the card's coordinates, so x and y are its distances
        // from the card's left and top edges.
        ASSERT_TRUE(text->translate_coordinates(*card, 0, 0, x, y));
        EXPECT_GE(x, 12);
        EXPECT_GE(y, 12);
        // Checks the right edge, as the next line does the bottom one. In a card 300 wide with x
        // at 12, the text may be at most 276 wide, ending at 288.
        EXPECT_LE(x + text->get_allocated_width(), card->get_allocated_width() - 12);
        EXPECT_LE(y + text->get_allocated_height(), card->get_allocated_height() - 12);
        int cx = 0, cy = 0;
        ASSERT_TRUE(card->translate_coordinates(*views[i], 0, 0, cx, cy));
        // Without wrapping, the long text would push the card beyond the width its view was given.
        EXPECT_LE(cx + card->get_allocated_width(), views[i]->get_allocated_width()) << "the long one wraps";
    }
}

TEST_F(ChatIndicatorTest, MarkRestsWithoutAnimationsAndWhileHidden) {
    auto settings = Gtk::Settings::get_default();
    // Switched off before the mark is created, so its resting look is seen without a frame having
    // run.
    settings->property_gtk_enable_animations() = false;
    auto* stack = new Gtk::Box();
    auto* mark = Gtk::manage(new ChatActivityMark(ref(), 26, "Oxa working"));
    stack->pack_start(*mark);
    show(stack);
    EXPECT_FALSE(mark->running());
    // The opacity and scale at rest, which go with a value of 0.
    EXPECT_DOUBLE_EQ(mark->discOpacity(), 0.16);
    EXPECT_DOUBLE_EQ(mark->discScale(), 0.78);
    EXPECT_EQ(mark->value(), 0.0);

    settings->property_gtk_enable_animations() = true;
    // Checked without pumping the loop, so the mark has to react to the setting's change itself.
    EXPECT_TRUE(mark->running());
    // Running is not enough: frames must really arrive and move the value off zero.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return mark->frames() > 2 && mark->value() > 0; }));

    // Hides the parent and not the mark, whose own visible flag stays set. The mark has to notice
    // that it is no longer on screen.
    stack->hide();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(mark->running());
    // The count must stay the same across another pump, which shows that no frame callback is
    // still at work.
    const std::size_t frames = mark->frames();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(mark->frames(), frames);
}

TEST_F(ChatIndicatorTest, StreamingShowsPlainTextAndSpinnerThenMarkdown) {
    ChatStreamingInputs in;
    in.text = "Total **12** boards";
    in.isStreaming = true;
    auto& view = show(new ChatStreamingMessage(ref(), in));
    EXPECT_NE(findByName(view, "chat_streaming_spinner"), nullptr);
    // The asterisks are expected to stay while text streams in; markdown is applied only after the
    // end.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(view, "chat_message_text"))->get_text(), "Total **12** boards");
    in.isStreaming = false;
    view.setInputs(in);
    // The spinner is removed from the tree, not just hidden.
    EXPECT_EQ(findByName(view, "chat_streaming_spinner"), nullptr);
    EXPECT_EQ(chat_testing::labelTexts(view, "chat_markdown_text"), std::vector<std::string>{"Total 12 boards"});
    in.text = "";
    view.setInputs(in);
    auto* frame = testing_support::findByType<ChatBubbleFrame>(view);
    // Passes either when there is no bubble frame at all or when the frame has no copy button.
    EXPECT_FALSE(frame && frame->partArea("chat_copy_button")) << "no text, nothing to copy";
}

TEST_F(ChatIndicatorTest, StreamingKeepsFinishedParagraphsAndReshapesOnlyTheTail) {
    ChatStreamingInputs in;
    // The blank line ends the first paragraph, so "Walls first." is finished and "Then the ce" is
    // the tail that can still grow.
    in.text = "Walls first.\n\nThen the ce";
    in.isStreaming = true;
    auto& view = show(new ChatStreamingMessage(ref(), in));
    auto* tail = dynamic_cast<Gtk::Label*>(findByName(view, "chat_message_text"));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(chat_testing::labelTexts(view, "chat_message_paragraph"), std::vector<std::string>{"Walls first."});
    EXPECT_EQ(tail->get_text(), "Then the ce");
    // Kept to compare widget identity after the next update, as equal text alone would not show
    // that the label was reused.
    Gtk::Widget* first = findByName(view, "chat_message_paragraph");

    in.text = "Walls first.\n\nThen the ceiling.\n\nLast";
    view.setInputs(in);
    // The finished paragraph is still the same widget, and the tail label is reused with new text,
    // although what it held before has become a paragraph of its own.
    EXPECT_EQ(findByName(view, "chat_message_paragraph"), first);
    EXPECT_EQ(findByName(view, "chat_message_text"), tail);
    EXPECT_EQ(chat_testing::labelTexts(view, "chat_message_paragraph"),
              (std::vector<std::string>{"Walls first.", "Then the ceiling."}));
    EXPECT_EQ(tail->get_text(), "Last");

    // A text that changed before the tail is laid out again from its start.
    in.text = "Floors first.\n\nLast";
    // The new text does not begin with the paragraphs already shown, so keeping them would leave
    // stale text above the tail.
    view.setInputs(in);
    EXPECT_EQ(chat_testing::labelTexts(view, "chat_message_paragraph"), std::vector<std::string>{"Floors first."});
    // The tail is looked up again because the pointer from before may not survive a fresh layout.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(view, "chat_message_text"))->get_text(), "Last");
}

}  // namespace
}  // namespace vondi
