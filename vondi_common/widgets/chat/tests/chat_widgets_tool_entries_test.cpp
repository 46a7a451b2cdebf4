// The tool timeline's views under a display: entries by state, previews,
// folds, reasoning entries, answered-question cards and subagent rows.
#include "chat_tool_parts_fixture.h"
#include "chat_widgets_fixture.h"
#include "chat_widgets_tool_entries_texts.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"

namespace vondi {
namespace {

using chat_testing::labelTexts;
using chat_testing::toolData;
using chat_testing::toolPart;
using testing_support::findByName;

// A header's drawn text, or else a label's.
std::string labelText(Gtk::Widget& root, std::string_view name) {
    // Looks for a drawn header text first, since such a text is no Gtk::Label. A name that matches
    // neither gives "<missing>", which lets a test check in one comparison that a text is absent,
    // and tells an absent label from an empty one.
    if (auto drawn = chat_testing::drawnHeaderText(root, name)) return *drawn;
    auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name));
    return label ? std::string(label->get_text()) : std::string("<missing>");
}

// Adds nothing to the shared view fixture; it gives these tests a suite name of their own.
class ChatToolEntryTest : public chat_testing::ChatViewTest {};

// Checks that the look follows the output as well as the stored state. A running part that already
// has output draws as done, and a completed part whose output says success is false draws as
// failed. Of the five rows only the failed one starts open.
TEST_F(ChatToolEntryTest, StatesDrawTheirMarkColourAndOpening) {
    struct Row {
        const char* label;
        Part part;
        const char* leading;
        bool open;
        bool tinted;
        Argb AppAgentUiColors::*colour;
    };
    // The order matters: the titles checked after the loop take the running row as rows[0] and the
    // blocked row as rows[4].
    const std::vector<Row> rows = {
        {"running", toolPart(toolData("do_web_search", R"({"query":"roof pitch"})"), ToolPartState::running, "r"),
         "chat_tool_entry_running", false, true, &AppAgentUiColors::toolRunning},
        {"finished", toolPart(toolData("read", R"({"path":"a"})", "text"), ToolPartState::completed, "f"),
         "chat_tool_entry_done", false, false, &AppAgentUiColors::toolDone},
        {"running with output", toolPart(toolData("read", R"({"path":"a"})", "text"), ToolPartState::running, "o"),
         "chat_tool_entry_done", false, false, &AppAgentUiColors::toolDone},
        {"failed", toolPart(toolData("bash", R"({"cmd":"make"})", R"({"success":false,"message":"no"})"),
                            ToolPartState::completed, "e"),
         "chat_tool_entry_failed", true, false, &AppAgentUiColors::toolFailed},
        {"blocked", toolPart(toolData("bash", R"({"description":"install packages"})"), ToolPartState::blocked, "b"),
         "chat_tool_entry_blocked", false, false, &AppAgentUiColors::toolBlocked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto& entry = show(new ChatToolTimelineEntry(ref(), "tool_entry", row.part));
        EXPECT_NE(findByName(entry, row.leading), nullptr);
        EXPECT_EQ(entry.expanded(), row.open);
        // The row names a colour member and the value is read from the entry's own theme, so the
        // check holds for whatever theme the window has.
        EXPECT_EQ(entry.stateColor(), agentUiColors(entry).*row.colour);
        // Only the running row without output is tinted, and it is the only one whose summary is
        // not terminal.
        EXPECT_EQ(entry.summary()->terminal, !row.tinted);
        EXPECT_EQ(entry.get_margin_start(), 36);
        EXPECT_EQ(entry.get_margin_end(), 12);
        EXPECT_EQ(entry.get_margin_bottom(), 8);
        // The mark is found by the running name, so this check applies to the first row alone and
        // passes over the others.
        if (auto* mark = dynamic_cast<ChatActivityMark*>(findByName(entry, "chat_tool_entry_running")))
            EXPECT_EQ(mark->colour(), agentUiColors(entry).toolRunning);
    }
    // The blocked call has a description and no command, and the title takes the description. It
    // reads as failed although its colour is the blocked one.
    auto& blocked = show(new ChatToolTimelineEntry(ref(), "tool_entry", rows[4].part));
    EXPECT_EQ(labelText(blocked, "chat_tool_entry_title"), "Failed command install packages");
    auto& running = show(new ChatToolTimelineEntry(ref(), "tool_entry", rows[0].part));
    EXPECT_EQ(labelText(running, "chat_tool_entry_title"), "Searching the web for roof pitch");
}

TEST_F(ChatToolEntryTest, SubtitlePreviewAndStoredNote) {
    Part part = toolPart(toolData("delegate_task", R"({"prompt_name":"estimator","description":"price the roof"})",
                                   R"({"response":"done [Output truncated]"})"),
                         ToolPartState::completed, "d");
    // The duration is stored in milliseconds and shown in seconds with one decimal: 2300 becomes
    // 2.3s.
    part.metadata = makeSharedJson(Json::object({{"duration_ms", 2300}}));
    part.createdAt = DateTime::local(2025, 3, 3, 14, 2);
    auto& entry = show(new ChatToolTimelineEntry(ref(), "tool_entry", part));
    EXPECT_EQ(labelText(entry, "chat_tool_entry_title"), "Delegated to estimator");
    EXPECT_EQ(labelText(entry, "chat_tool_entry_detail"), "price the roof");
    EXPECT_EQ(labelText(entry, "chat_tool_entry_duration"), "2.3s");
    EXPECT_EQ(labelText(entry, "chat_tool_entry_time"), "3 Mar 2025, 14:02");
    EXPECT_FALSE(entry.expanded());
    // A completed call without a failure starts closed, so the preview and the note are read only
    // after the tap has opened it.
    testing_support::tap(*findByName(entry, "chat_tool_entry_header"));
    testing_support::pumpUntil([&] { return entry.expanded(); });
    // The preview shows the response field's text and not the JSON around it. The truncation mark
    // stays in the text, and the note beneath names the tool that reads the full output.
    EXPECT_EQ(labelText(entry, "chat_tool_preview_text"), "done [Output truncated]");
    EXPECT_EQ(labelText(entry, "chat_tool_entry_stored"), "Full output available via read_tool_output");
    auto* preview = dynamic_cast<Gtk::Label*>(findByName(entry, "chat_tool_preview_text"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->get_selectable());
    // Tool output is arbitrary text. Read as markup, a < or & in it would be parsed instead of
    // shown.
    EXPECT_FALSE(preview->get_use_markup());

    // A call with only a name has nothing to put in the detail, duration or time, and those labels
    // are left out rather than drawn empty.
    auto& bare = show(new ChatToolTimelineEntry(ref(), "tool_entry", toolPart(toolData("x"), ToolPartState::running, "n")));
    EXPECT_EQ(labelText(bare, "chat_tool_entry_detail"), "<missing>");
    EXPECT_EQ(labelText(bare, "chat_tool_entry_duration"), "<missing>");
    EXPECT_EQ(labelText(bare, "chat_tool_entry_time"), "<missing>");
}

TEST_F(ChatToolEntryTest, WithoutToolDataShowsNothing) {
    Part part;
    part.id = "t";
    part.type = PartType::tool;
    auto& entry = show(new ChatToolTimelineEntry(ref(), "tool_entry", part));
    EXPECT_TRUE(entry.get_children().empty());
    // Starts at -1 so that the 0 expected below must come from the measuring call.
    int minimum = -1, natural = -1;
    entry.get_preferred_height(minimum, natural);
    EXPECT_EQ(natural, 0);
}

TEST_F(ChatToolEntryTest, SamePartKeepsItsTextsAndAnOpenedEntryStaysOpen) {
    Part part = toolPart(toolData("edit", "", R"({"file_path":"lib/a"})"), ToolPartState::running, "same");
    auto& entry = show(new ChatToolTimelineEntry(ref(), "tool_entry", part));
    // Read after the entry is built, so its first parse is not counted. The counter is shared by
    // all parsing, which is why the test compares differences and not totals.
    const std::size_t parses = chat_tools::toolJsonParseCount();
    const auto* summary = entry.summary();
    for (int i = 0; i < 100; ++i) entry.setPart(part);
    // The same summary object, by address: a hundred equal parts neither rebuild it nor parse the
    // JSON again.
    EXPECT_EQ(entry.summary(), summary);
    EXPECT_EQ(chat_tools::toolJsonParseCount(), parses);
    testing_support::tap(*findByName(entry, "chat_tool_entry_header"));
    testing_support::pumpUntil([&] { return entry.expanded(); });
    // Only the output changes; the id and the running state stay. That one change must cost
    // exactly one more parse, replace the title's path, and leave the entry open as the reader set
    // it.
    part.tool->output = R"({"file_path":"lib/b"})";
    entry.setPart(part);
    EXPECT_EQ(chat_tools::toolJsonParseCount(), parses + 1);
    EXPECT_EQ(labelText(entry, "chat_tool_entry_title"), "Edited lib/b");
    EXPECT_TRUE(entry.expanded());
}

TEST_F(ChatToolEntryTest, PreviewForms) {
    auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    box->pack_start(*makeChatToolPreviewSurface({"diff --git a b\n+a\n\n-b\n ctx", chat_tools::ToolPreviewKind::diff},
                                                false));
    box->pack_start(*makeChatToolPreviewSurface({"$ make\nok", chat_tools::ToolPreviewKind::shell}, false));
    show(box);
    auto* diff = findByName(*box, "chat_tool_preview_diff");
    ASSERT_NE(diff, nullptr);
    // The five lines of the diff are sorted by how they start: "diff" is a header, + is added, -
    // is removed, and the rest is context. The blank line between +a and -b therefore counts as
    // context.
    EXPECT_EQ(labelTexts(*diff, "chat_diff_line_header"), std::vector<std::string>{"diff --git a b"});
    EXPECT_EQ(labelTexts(*diff, "chat_diff_line_added"), std::vector<std::string>{"+a"});
    EXPECT_EQ(labelTexts(*diff, "chat_diff_line_removed"), std::vector<std::string>{"-b"});
    EXPECT_EQ(labelTexts(*diff, "chat_diff_line_context"), (std::vector<std::string>{" ", " ctx"}));
    // The blank line is the first context line. It holds a single space, which gives it a line's
    // height; without any the gap in the diff would collapse.
    auto* blank = testing_support::findAllByName(*diff, "chat_diff_line_context").front();
    EXPECT_GT(blank->get_allocated_height(), 4);
    // The shell preview takes the code form: one monospace text with its line break kept, not a
    // label for each line as in the diff.
    auto* code = findByName(*box, "chat_tool_preview_code");
    ASSERT_NE(code, nullptr);
    auto* codeText = dynamic_cast<Gtk::Label*>(findByName(*code, "chat_tool_preview_text"));
    ASSERT_NE(codeText, nullptr);
    EXPECT_EQ(codeText->get_text(), "$ make\nok");
    EXPECT_TRUE(codeText->get_style_context()->has_class("monospace"));
}

// Covers the time range by itself, then a fold without a builder, a fold that is opened twice, and
// a fold with nothing to count.
TEST_F(ChatToolEntryTest, FoldTitleTimesAndChildren) {
    const DateTime start = DateTime::local(2025, 3, 3, 14, 2);
    const DateTime end = DateTime::local(2025, 3, 3, 14, 7);
    const DateTime nextDay = DateTime::local(2025, 3, 4, 9, 30);
    struct Row {
        std::optional<DateTime> startedAt, endedAt;
        std::optional<std::string> range;
    };
    // Without a start there is no range, even when the end is known. An end equal to the start, or
    // absent, shows the start alone. An end on the next day shows just its time, so 3 March 14:02
    // to 4 March 09:30 reads "3 Mar 2025, 14:02 – 09:30".
    const std::vector<Row> rows = {
        {std::nullopt, end, std::nullopt},
        {start, std::nullopt, "3 Mar 2025, 14:02"},
        {start, start, "3 Mar 2025, 14:02"},
        {start, end, "3 Mar 2025, 14:02 \u2013 14:07"},
        {start, nextDay, "3 Mar 2025, 14:02 \u2013 09:30"},
    };
    for (const Row& row : rows) EXPECT_EQ(processFoldTimeRange(row.startedAt, row.endedAt), row.range);

    // The counts and times are set but there is no function to build entries, and so the fold
    // draws nothing at all.
    auto* empty = new ChatProcessFold(ref(), "fold_0", {2, 1, 0, start, end, {}});
    show(empty);
    EXPECT_TRUE(empty->get_children().empty());

    // In order: two thinking steps, one tool call and 2300 milliseconds. The title is made from
    // the first two, with the singular for one call, and the subtitle from the time range and the
    // duration.
    ChatProcessFoldInputs inputs{2, 1, 2300, start, end, {}};
    int built = 0;
    // The fold keeps this function and calls it later. It captures by reference, so the counter
    // and the start time must outlive the fold's opening, as they do here.
    inputs.children = [&]() -> std::vector<Gtk::Widget*> {
        ++built;
        return {Gtk::manage(new ChatReasoningTimelineEntry(ref(), "r1", "first idea", start)),
                Gtk::manage(new ChatToolTimelineEntry(
                    ref(), "t1", toolPart(toolData("read", R"({"path":"a"})", "text"), ToolPartState::completed, "t1")))};
    };
    auto& fold = show(new ChatProcessFold(ref(), "fold_1", std::move(inputs)));
    EXPECT_EQ(labelText(fold, "chat_process_fold_title"), "2 thinking steps \u00b7 1 tool call");
    EXPECT_EQ(labelText(fold, "chat_process_fold_subtitle"), "3 Mar 2025, 14:02 \u2013 14:07 \u00b7 2.3s");
    EXPECT_FALSE(fold.expanded());
    // A closed fold has not built its entries yet; opening builds them once.
    EXPECT_EQ(built, 0);
    EXPECT_EQ(findByName(fold, "t1"), nullptr);
    testing_support::tap(*findByName(fold, "chat_process_fold_header"));
    testing_support::pumpUntil([&] { return findByName(fold, "t1") && findByName(fold, "t1")->get_mapped(); });
    EXPECT_TRUE(findByName(fold, "r1")->get_mapped());
    // Closes and opens the fold a second time. The count stays at 1, so the entries made at the
    // first opening are kept while it is closed.
    testing_support::tap(*findByName(fold, "chat_process_fold_header"));
    testing_support::pumpUntil([&] { return !fold.expanded(); });
    testing_support::tap(*findByName(fold, "chat_process_fold_header"));
    testing_support::pumpUntil([&] { return fold.expanded(); });
    EXPECT_EQ(built, 1);

    // Here there is a builder but nothing to count and no times. The fold is still drawn, with a
    // general title, and its subtitle is absent rather than empty.
    auto& quiet = show(new ChatProcessFold(ref(), "fold_2", {0, 0, 0, std::nullopt, std::nullopt, [] {
        return std::vector<Gtk::Widget*>{Gtk::manage(new Gtk::Label("x"))};
    }}));
    EXPECT_EQ(labelText(quiet, "chat_process_fold_title"), "Work steps");
    EXPECT_EQ(labelText(quiet, "chat_process_fold_subtitle"), "<missing>");
    EXPECT_EQ(quiet.subtitle(), std::nullopt);
}

// The drawn header takes its own input: a tap, Enter and Space toggle it, and the pointer's tint follows the pointer.
TEST_F(ChatToolEntryTest, TheHeaderTogglesOnATapEnterOrSpaceAndTintsUnderThePointer) {
    auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    auto* first = Gtk::manage(new ChatToolTimelineEntry(
        ref(), "tool_a", toolPart(toolData("read", R"({"path":"a"})", "text a"), ToolPartState::completed, "a")));
    auto* second = Gtk::manage(new ChatToolTimelineEntry(
        ref(), "tool_b", toolPart(toolData("read", R"({"path":"b"})", "text b"), ToolPartState::completed, "b")));
    box->pack_start(*first, Gtk::PACK_SHRINK);
    box->pack_start(*second, Gtk::PACK_SHRINK);
    show(box);
    ChatTileHeader& a = first->tile()->header();
    ChatTileHeader& b = second->tile()->header();
    // The driver works on the whole window, so the pointer can go from one header to the other as
    // a real one does, leaving the first and entering the second.
    testing_support::InputDriver driver(*window_);
    driver.move(driver.at(a));
    EXPECT_TRUE(a.hovered());
    driver.move(driver.at(b));
    // Moving onto the second header must also clear the first one's tint, or both would look
    // hovered.
    EXPECT_FALSE(a.hovered());
    EXPECT_TRUE(b.hovered());
    driver.click(driver.at(a));
    EXPECT_TRUE(first->expanded());
    // The header keeps an expanded state of its own, which must agree with the entry's.
    EXPECT_TRUE(a.expanded());
    EXPECT_EQ(labelText(*first, "chat_tool_preview_text"), "text a");
    // A press that leaves the header before its release opens nothing.
    driver.press(driver.at(b));
    driver.move(driver.at(a));
    driver.release(driver.at(a));
    EXPECT_FALSE(second->expanded());

    // Keys go to the focused header: Enter opens the second entry and Space closes it, while the
    // first stays open as the click left it.
    b.grab_focus();
    driver.key(GDK_KEY_Return);
    EXPECT_TRUE(second->expanded());
    driver.key(GDK_KEY_space);
    EXPECT_FALSE(second->expanded());
    EXPECT_FALSE(b.expanded());
    EXPECT_TRUE(first->expanded());
}

// Opened by a tap, long after the list made its row: its entries still read the window's theme, not the default.
TEST_F(ChatToolEntryTest, AFoldOpenedByATapMakesItsEntriesInTheWindowsTheme) {
    // Set on the window before the fold is shown. The expected value at the end is dark, so an
    // entry built with a light theme would fail the test.
    provideAppTheme(*window_, AppTheme::getTheme(std::nullopt, AppStyle::material, true, 1));
    std::vector<bool> dark;
    ChatProcessFoldInputs inputs{0, 1, 0, std::nullopt, std::nullopt, {}};
    inputs.children = [&]() -> std::vector<Gtk::Widget*> {
        auto* entry = Gtk::manage(new ChatToolTimelineEntry(
            ref(), "t1", toolPart(toolData("read", R"({"path":"a"})", "text"), ToolPartState::completed, "t1")));
        // Read inside the builder, when the new entry has not yet been handed to the fold and has
        // no parent to find a theme through. The right theme must be known already at that point.
        dark.push_back(appThemeOf(*entry).colorScheme.dark);
        return {entry};
    };
    auto& fold = show(new ChatProcessFold(ref(), "fold_dark", std::move(inputs)));
    testing_support::tap(*findByName(fold, "chat_process_fold_header"));
    testing_support::pumpUntil([&] { return findByName(fold, "t1") != nullptr; });
    // One element means the builder ran once, and true means that the entry saw the window's dark
    // theme.
    EXPECT_EQ(dark, std::vector<bool>{true});
}

// A transcript's fold keeps what it needs to build its entries: opened after
// its rows and messages were let go, it still shows every entry of its run.
TEST_F(ChatToolEntryTest, TranscriptFoldBuildsItsEntriesWhenOpened) {
    // One answer with four parts: its text, a reasoning part and two tool calls. The fold is to
    // hold three entries, since the text is shown outside it.
    ChatMessage answer;
    answer.id = "a1";
    answer.role = "assistant";
    answer.content = "Done.";
    Part text;
    text.id = "t1";
    text.type = PartType::text;
    text.text = answer.content;
    Part reasoning;
    reasoning.id = "r1";
    reasoning.type = PartType::reasoning;
    reasoning.text = "Count the boards first.";
    ToolPartData first = toolData("read", R"({"path":"a"})", "12 boards");
    // Each call has its own id, and so the two reads stay separate calls although they use the
    // same tool.
    first.toolCallId = "c1";
    ToolPartData second = toolData("read", R"({"path":"b"})", "3 boards");
    second.toolCallId = "c2";
    answer.parts = makeSharedList(std::vector<Part>{text, reasoning, toolPart(first, ToolPartState::completed, "p1"),
                                                    toolPart(second, ToolPartState::completed, "p2")});
    auto messages = std::make_shared<const std::vector<ChatMessage>>(std::vector<ChatMessage>{answer});
    const std::vector<chat_assembly::TimelineItem> items =
        chat_assembly::buildHistoricalTimeline(*messages, SessionRuntimeStatus::idle, true);
    // The fold is found by its kind, so the test does not depend on where the timeline places it
    // next to the answer's text.
    auto fold = std::find_if(items.begin(), items.end(), [](const chat_assembly::TimelineItem& item) {
        return item.kind == chat_assembly::TimelineItemKind::processFold;
    });
    ASSERT_NE(fold, items.end());
    ASSERT_EQ(fold->entries.size(), 3u);
    std::vector<ChatTranscriptRow> rows = timelineRows(ref(), messages, items);
    // The rows run parallel to the items, so the fold's position among the items is also the index
    // of its row.
    const std::size_t at = static_cast<std::size_t>(fold - items.begin());
    // Creates the widget while the rows and messages still exist. From here on it must own
    // whatever its entries need.
    Gtk::Widget* widget = rows[at].create();
    const std::vector<chat_assembly::TimelineItem> entries = fold->entries;
    // A weak pointer watches the message list without keeping it alive.
    std::weak_ptr<const std::vector<ChatMessage>> transcript = messages;
    // Both owners must go: the rows may hold the shared list as well as the local pointer. If the
    // list still lived after this, the widget itself would be holding it.
    rows.clear();
    messages.reset();
    // It holds the messages of its run, not the whole transcript.
    EXPECT_TRUE(transcript.expired());
    auto& shown = show(widget);
    // The closed fold has built none of its entries, so the tap below has to build them from what
    // the fold kept.
    for (const auto& entry : entries) EXPECT_EQ(findByName(shown, entry.key), nullptr) << entry.key;
    testing_support::tap(*findByName(shown, "chat_process_fold_header"));
    for (const auto& entry : entries) {
        testing_support::pumpUntil([&] { return findByName(shown, entry.key) && findByName(shown, entry.key)->get_mapped(); });
        EXPECT_TRUE(findByName(shown, entry.key)->get_mapped()) << entry.key;
    }
}

// The one-line form is trimmed and cut: of 200 letters it shows the first 160 and three dots. The
// opened text has all 200, without the spaces and line break put around them.
TEST_F(ChatToolEntryTest, ReasoningEntry) {
    const std::string text(200, 'w');
    auto& entry = show(new ChatReasoningTimelineEntry(ref(), "reasoning", "  " + text + "\n", std::nullopt));
    EXPECT_EQ(labelText(entry, "chat_reasoning_entry_title"), "Thinking");
    EXPECT_EQ(labelText(entry, "chat_reasoning_entry_line"), text.substr(0, 160) + "...");
    EXPECT_EQ(labelText(entry, "chat_reasoning_entry_time"), "<missing>");
    EXPECT_FALSE(entry.expanded());
    testing_support::tap(*findByName(entry, "chat_reasoning_entry_header"));
    testing_support::pumpUntil([&] { return findByName(entry, "chat_reasoning_entry_text")->get_mapped(); });
    EXPECT_EQ(labelText(entry, "chat_reasoning_entry_text"), text);

    // Text that is blank once trimmed gives no entry, even when it has a time.
    auto& blank = show(new ChatReasoningTimelineEntry(ref(), "reasoning", " \n ", DateTime::now()));
    EXPECT_TRUE(blank.get_children().empty());
}

TEST_F(ChatToolEntryTest, AnsweredQuestionCard) {
    // The labels are gathered in the order of the widget tree by the start of their names. The
    // comparison thus checks the order of header, question and answer, and that no further label
    // of that kind is there.
    auto& card = show(new ChatAskUserExchangeCard(ref(), "ask", AskUserExchange{"Roof", "Go ahead?", "Yes"}));
    std::vector<std::string> texts;
    for (Gtk::Widget* widget : testing_support::widgetTree(card))
        if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_name().find("chat_ask_user_") == 0)
            texts.push_back(label->get_text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Roof", "Go ahead?", "Yes"}));
    EXPECT_EQ(card.get_margin_start(), 12);
    EXPECT_EQ(card.get_margin_end(), 12);
    auto& bare = show(new ChatAskUserExchangeCard(ref(), "ask", AskUserExchange{std::nullopt, "Q", "A"}));
    // Without a header the label is not made at all, so it leaves no empty line above the
    // question.
    EXPECT_EQ(findByName(bare, "chat_ask_user_header"), nullptr);
    EXPECT_EQ(labelText(bare, "chat_ask_user_answer"), "A");
}

TEST_F(ChatToolEntryTest, SubagentRows) {
    // Makes a part without tool data, the kind whose row is titled by its type and not by a tool.
    const auto step = [](std::string id, PartType type, std::optional<ToolPartState> status,
                         std::optional<std::string> text = {}) {
        Part part;
        part.id = std::move(id);
        part.type = type;
        part.status = status;
        part.text = std::move(text);
        return part;
    };
    // The first part is still marked running but carries the error text "gone", and it must show
    // as failed. The third has plain output and shows as done. The last three have no tool data.
    std::vector<Part> parts = {
        toolPart(toolData("read", R"({"path":"x"})", {}, "gone"), ToolPartState::running, "a"),
        toolPart(toolData("bash"), ToolPartState::blocked, "b"),
        toolPart(toolData("read", R"({"path":"x"})", R"({"message":"m"})"), ToolPartState::completed, "c"),
        step("d", PartType::llmRequest, std::nullopt),
        step("e", PartType::stepStart, std::nullopt),
        step("f", PartType::text, std::nullopt, R"({"a":1})"),
    };
    // An Argb is compared by value below, so the colours are taken from this timeline's own theme.
    auto& timeline = show(new ChatSubagentTimeline(ref(), parts));
    using Icon = ChatSubagentTimelinePart::Icon;
    const AppAgentUiColors colors = agentUiColors(timeline);
    // Done, reasoning and step rows all use this quiet colour; only failed and blocked rows have a
    // state colour. The done row differs here from a timeline entry, which uses toolDone.
    const Argb variant = appThemeOf(timeline).colorScheme.onSurfaceVariant;
    struct Row {
        const char* key;
        Icon icon;
        Argb colour;
        std::string title;
    };
    // An LLM request has a written title, while a step start falls back to the type's wire name. A
    // text part is titled "text" and its content goes into the preview.
    const std::vector<Row> rows = {
        {"subagent_part_a", Icon::failed, colors.toolFailed, "Failed reading x"},
        {"subagent_part_b", Icon::blocked, colors.toolBlocked, "Failed command"},
        {"subagent_part_c", Icon::done, variant, "Read x"},
        {"subagent_part_d", Icon::reasoning, variant, "LLM request"},
        {"subagent_part_e", Icon::step, variant, std::string(PartType(PartType::stepStart).wireValue())},
        {"subagent_part_f", Icon::step, variant, "text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        auto* part = dynamic_cast<ChatSubagentTimelinePart*>(findByName(timeline, row.key));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->icon(), row.icon);
        EXPECT_EQ(part->iconColor(), row.colour);
        EXPECT_EQ(labelText(*part, "subagent_part_title"), row.title);
    }
    auto* stepRow = findByName(timeline, "subagent_part_e");
    // The step start has no text, so its row has no preview surface, not even an empty one.
    EXPECT_EQ(findByName(*stepRow, "chat_tool_preview"), nullptr);
    auto* textRow = findByName(timeline, "subagent_part_f");
    // Text that is valid JSON is laid out again with two spaces of indent, so {"a":1} takes three
    // lines.
    EXPECT_EQ(labelText(*textRow, "chat_tool_preview_text"), "{\n  \"a\": 1\n}");
    auto& none = show(new ChatSubagentTimeline(ref(), {}));
    EXPECT_TRUE(none.get_children().empty());
}


// Rebuilds happen many times a second while a turn runs; what they replace must go.
TEST_F(ChatToolEntryTest, ReplacedWidgetsAreDestroyed) {
    // Tells whether a widget's GObject still exists without keeping it alive. GLib records the
    // address of the weak reference, so a Watch must stay where it was made; here each is a local
    // that is never copied.
    struct Watch {
        GWeakRef ref;
        explicit Watch(Gtk::Widget& widget) { g_weak_ref_init(&ref, widget.gobj()); }
        ~Watch() { g_weak_ref_clear(&ref); }
        bool alive() {
            gpointer object = g_weak_ref_get(&ref);
            // g_weak_ref_get returns a strong reference. Unless it is given back, the question
            // itself would keep the widget alive and the later checks would fail.
            if (object) g_object_unref(object);
            return object != nullptr;
        }
    };
    Part part = toolPart(toolData("edit", "", R"({"file_path":"lib/a"})"), ToolPartState::completed, "gone");
    auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    auto* entry = Gtk::manage(new ChatToolTimelineEntry(ref(), "tool_entry", part));
    auto* row = Gtk::manage(new ChatSubagentTimelinePart(ref(), "subagent_part_gone", part));
    box->pack_start(*entry);
    box->pack_start(*row);
    show(box);
    // The three watches are taken before the change, on the widgets that the new output must
    // replace. The entry and the row themselves stay.
    Watch tile(*entry->tile());
    Watch rowTitle(*findByName(*row, "subagent_part_title"));
    Watch header(*findByName(*entry, "chat_tool_entry_header"));
    // The entry is opened first, so the tile that gets replaced is one in use, with its content
    // shown, and not just a closed one.
    testing_support::tap(*findByName(*entry, "chat_tool_entry_header"));
    testing_support::pumpUntil([&] { return entry->expanded(); });
    testing_support::pumpUntilIdle();
    // The chevron is drawn, and turns with the tile.
    EXPECT_TRUE(dynamic_cast<ChatTileHeader&>(*findByName(*entry, "chat_tool_entry_header")).expanded());
    part.tool->output = R"({"file_path":"lib/b"})";
    entry->setPart(part);
    row->setPart(part);
    // Destruction may be finished by pending work in the main loop, so that has to run before the
    // watches are asked.
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(tile.alive());
    EXPECT_FALSE(header.alive());
    EXPECT_FALSE(rowTitle.alive());
    // The new texts show that the old widgets were replaced and not merely removed.
    EXPECT_EQ(labelText(*entry, "chat_tool_entry_title"), "Edited lib/b");
    EXPECT_EQ(labelText(*row, "subagent_part_title"), "Edited lib/b");
}

}  // namespace
}  // namespace vondi
