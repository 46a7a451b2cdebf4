/*
 * Tests chat history at two levels: the plain functions that make turns, previews, page numbers
 * and bubble ids, and the whole panel run against the fake agent service. The panel tests seed a
 * session, mount the panel, work its named widgets and then check both what is shown and which
 * history requests were sent. The request log shows whether a step loaded what it should and
 * nothing more. Loads finish later than the click that starts them, so the tests wait for a widget
 * or text to appear, and often let a few frames pass, before they read the result.
 */
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/widgets/chat/chat_history_panel.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

namespace vondi::chat_panel_testing {
namespace {

// The sequence stays 0 unless a test is about the id made from it, as in the "history_42" check
// below.
AgentMessage message(std::string id, std::string role, std::string content, std::string subtype = {},
                     std::int64_t sequence = 0) {
    AgentMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    m.subtype = std::move(subtype);
    m.sequence = sequence;
    return m;
}

// Each turn as "<number>:<user id or ->:<reply ids>".
std::vector<std::string> turnsOf(const std::vector<AgentMessage>& page) {
    std::vector<std::string> out;
    // Binding the loop to the turns member keeps the temporary transcript alive until the loop
    // ends.
    for (const auto& t : chat_history::Transcript::fromMessages(page).turns) {
        std::string s = std::to_string(t.number) + ":" + (t.userMessage ? t.userMessage->id : "-") + ":";
        // Each reply id is followed by a comma, so a turn with two replies ends in "a1,a2," and
        // one with none ends at the colon, as in "1:u7:".
        for (const auto& r : t.replies) s += r.id + ",";
        out.push_back(s);
    }
    return out;
}

// Replies ahead of the first user message form turn 0, so the first question is turn 1 with or
// without them. Numbers count within the page given: u7 and u8 alone on a page become turns 1 and
// 2. Blank messages make no turn.
TEST(ChatHistoryTurns, PagesBecomeNumberedTurns) {
    struct Case {
        const char* what;
        std::vector<AgentMessage> page;
        std::vector<std::string> turns;
    };
    const std::vector<Case> cases{
        {"all blank", {message("u1", "user", "  \n"), message("a1", "assistant", "")}, {}},
        {"starts with replies",
         {message("a0", "assistant", "tail"), message("u1", "user", "q"), message("a1", "assistant", "r")},
         {"0:-:a0,", "1:u1:a1,"}},
        {"plans, reasoning and other roles dropped",
         {message("u1", "user", "q"), message("p", "assistant", "plan", "plan_artifact"),
          message("r", "assistant", "think", "reasoning"), message("s", "system", "sys"), message("t", "tool", "x"),
          message("a1", "assistant", "answer")},
         {"1:u1:a1,"}},
        {"numbering per page", {message("u7", "user", "a"), message("u8", "user", "b")}, {"1:u7:", "2:u8:"}},
    };
    // The case's description is printed on failure, since the line number is the same for all of
    // them.
    for (const auto& c : cases) EXPECT_EQ(turnsOf(c.page), c.turns) << c.what;
}

TEST(ChatHistoryTurns, PreviewsPageFieldsAndBubbleIds) {
    // Runs of blanks, tabs and newlines shrink to one blank and both ends are trimmed, so text
    // made of whitespace alone comes out empty.
    EXPECT_EQ(chat_history::previewText("  one\n\t two   three \n"), "one two three");
    EXPECT_EQ(chat_history::previewText(" \n "), "");
    // A long preview is cut by characters (never inside one), with an ellipsis.
    EXPECT_EQ(chat_history::previewHead("short", 240), "short");
    EXPECT_EQ(chat_history::previewHead("abcdef", 3), "abc\u2026");
    // Each é is two bytes in UTF-8, so a limit counted in bytes would keep just one of them here.
    EXPECT_EQ(chat_history::previewHead("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9\u2026");
    // With no limit given, 240 characters are kept; the ellipsis adds three bytes in UTF-8, which
    // makes 243.
    EXPECT_EQ(chat_history::previewHead(std::string(5000, 'x')).size(), 240u + 3u);
    struct Field {
        const char* text;
        std::optional<std::int64_t> page;
    };
    // The page count passed below is 7, so 7 itself is the highest page taken, while 999, 0 and -1
    // are out of range. Blanks around the digits are ignored. The 25-digit number does not fit in
    // 64 bits and has to be refused, not wrapped into some valid page.
    for (const Field& f : std::vector<Field>{{"0", {}}, {"", {}}, {"abc", {}}, {"999", {}},
                                             {"1234567890123456789012345", {}}, {"-1", {}}, {" 3 ", 3}, {"7", 7}}) {
        EXPECT_EQ(chat_history::pageFromField(f.text, 7), f.page) << f.text;
    }
    // A message with no id gets one made from its sequence number; an id that is there is kept.
    EXPECT_EQ(chat_history::bubbleMessage(message("", "user", "x", {}, 42)).id, "history_42");
    EXPECT_EQ(chat_history::bubbleMessage(message("m1", "user", "x")).id, "m1");
}

class ChatHistoryPanelTest : public ChatPanelTest {
protected:
    std::string sid = "hist-1";
    // Counts the calls of the panel's close callback.
    int closed = 0;

    // Appends a question and an answer per user, so seed(n) gives 2n messages with ids u1, a1, u2,
    // a2 and so on. startWithReply puts one more reply in front, which makes 2n + 1 and lets page
    // 1 begin with a reply that has no question.
    void seed(int users, bool startWithReply = false) {
        agent.addSession(sid);
        if (startWithReply) agent.appendMessage(sid, Json::object({{"id", "a-start"}, {"role", "assistant"}, {"content", "earlier"}}));
        for (int i = 1; i <= users; ++i) {
            // The double blank and the newline are there for the rail preview, which must show
            // them as single blanks.
            agent.appendMessage(sid, Json::object({{"id", "u" + std::to_string(i)}, {"role", "user"},
                                                   {"content", "question  number\n" + std::to_string(i)}}));
            agent.appendMessage(sid, Json::object({{"id", "a" + std::to_string(i)}, {"role", "assistant"},
                                                   {"content", "answer " + std::to_string(i)}}));
        }
    }
    void show(int width = 1280) {
        window->resize(width, 720);
        host->pack_start(*makeChatHistoryPanel(scope->ref(), {sid, [this] { ++closed; }, {}, {}}), true, true);
        window->show_all();
        // Either widget ends the wait: the rail's list, or what stands in its place when there are
        // no user messages.
        ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_user_rail") || findByName(*window, "chat_history_user_empty"); }));
        // The resize reaches the window through the X server: a loaded machine can lay out at the old width first.
        ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() == width; }));
        frames();
    }
    // Read anew on each call, in the order received: tests take size() as the count so far and
    // back() as the latest request.
    std::vector<client_testing::LoggedRequest> history() { return agent.requestsFor(sid, "/messages/history"); }
    // A missing widget throws in find() and one of another type throws in the cast, so a wrong
    // name cannot pass unnoticed.
    Gtk::Entry& field(const char* name) { return dynamic_cast<Gtk::Entry&>(find(name)); }
    std::string text(const char* name) { return dynamic_cast<Gtk::Label&>(find(name)).get_text(); }
};

TEST_F(ChatHistoryPanelTest, OpensWithOneRequestPerPaneAndShowsTheServedPage) {
    seed(60, true);  // 121 dialogue messages: 3 pages of 50; 60 user messages: 3 pages of 20
    show();
    const auto requests = history();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> queries{requests[0].rawQuery, requests[1].rawQuery};
    // The two panes load independently, so the queries are sorted and the order of arrival does
    // not matter.
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, (std::vector<std::string>{"page_size=20&role=user", "page_size=50"}));
    EXPECT_EQ(text("chat_history_count"), "121 messages");
    // The fake serves the last page when none is named: the field shows it.
    EXPECT_EQ(field("chat_history_page_input").get_text(), "3");
    EXPECT_EQ(field("chat_history_user_page_input").get_text(), "3");
    EXPECT_FALSE(find("chat_history_next_page").get_sensitive());
    EXPECT_TRUE(find("chat_history_previous_page").get_sensitive());
    // Rail page 3 of size 20 starts at #41.
    auto* rail = dynamic_cast<Gtk::ListBox*>(&find("chat_history_user_rail"));
    ASSERT_NE(rail, nullptr);
    auto& first = *rail->get_row_at_index(0);
    // Rail numbers run on across pages, (3 - 1) * 20 + 1 = 41, while the transcript's turns count
    // from 1 on each page.
    EXPECT_EQ(labelTextOf(*findByName(first, "chat_history_user_number")), "#41");
    EXPECT_EQ(labelTextOf(*findByName(first, "chat_history_user_preview")), "question number 41");
    EXPECT_EQ(text("chat_history_user_count"), "60");
    // Page 3 holds messages 101 to 121, from a50 to a60, so the newest turn is on it.
    EXPECT_TRUE(findByName(*window, "chat_history_turn_u60"));
    EXPECT_TRUE(findByName(*window, "chat_history_message_a60"));

    // Bad page numbers leave the page; a good one loads it and clears the error.
    for (const char* bad : {"0", "", "999", "1234567890123456789012345"}) {
        field("chat_history_page_input").set_text(bad);
        testing_support::click(*window, "chat_history_go_to_page");
        frames();
        EXPECT_EQ(text("chat_history_page_error"), "Enter a page from 1 to 3") << bad;
    }
    field("chat_history_page_input").set_text("abc");
    // Letters do not stay in the field, so "abc" leaves it empty and there is no number to refuse.
    EXPECT_EQ(field("chat_history_page_input").get_text(), "");
    // Still the two opening requests: the bad numbers were turned down without asking the service.
    EXPECT_EQ(history().size(), 2u);
    field("chat_history_page_input").set_text("1");
    // Activating the entry, as Enter does, has to load the page just as the button would.
    field("chat_history_page_input").activate();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_page_1") != nullptr; }));
    frames();
    EXPECT_EQ(history().size(), 3u);
    EXPECT_EQ(history().back().rawQuery, "page=1&page_size=50");
    EXPECT_FALSE(findByName(*window, "chat_history_page_error"));
    EXPECT_FALSE(find("chat_history_previous_page").get_sensitive());
    // Page 1 starts with the reply before any user message.
    EXPECT_TRUE(testing_support::findLabelByText(find("chat_history_page_1"), "CONTINUED FROM PREVIOUS PAGE"));
    // The reply in front is turn 0 and gets the heading above; u1 after it is still turn 1.
    EXPECT_TRUE(testing_support::findLabelByText(find("chat_history_page_1"), "TURN 1"));

    // A rail entry whose turn is on another page loads that page by anchor.
    testing_support::click(*window, "chat_history_back_button");
    EXPECT_EQ(closed, 1);
}

// At 700 px there is room for one pane at a time and the toggle swaps them. The test goes to a
// rail entry whose turn is not on the loaded transcript page, then to one whose turn is.
TEST_F(ChatHistoryPanelTest, JumpsByAnchorAndNarrowToggle) {
    seed(60);
    show(700);
    EXPECT_TRUE(find("chat_history_user_index_toggle").get_visible());
    EXPECT_EQ(find("chat_history_user_index_toggle").get_tooltip_text(), "Jump to a message");
    EXPECT_FALSE(find("chat_history_rail_pane").get_visible());
    testing_support::click(*window, "chat_history_user_index_toggle");
    frames();
    EXPECT_TRUE(find("chat_history_rail_pane").get_visible());
    EXPECT_FALSE(find("chat_history_transcript_pane").get_visible());
    EXPECT_EQ(find("chat_history_user_index_toggle").get_tooltip_text(), "Back to transcript");
    // In place of the transcript, the rail takes the whole width, not its wide layout's 300 px.
    EXPECT_EQ(find("chat_history_rail_pane").get_allocated_width(), 700);
    // The rail opens on its last page, 3 of 3, so one step back gives entries 21 to 40 and row 0
    // is u21.
    testing_support::click(*window, "chat_history_user_previous_page");
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<Gtk::Entry&>(find("chat_history_user_page_input")).get_text() == "2"; }));
    // Taken after the rail's own page load, so that the jump alone can add to the count.
    const std::size_t before = history().size();
    // u21 is on rail page 2 and transcript page 1 (the transcript shows page 3).
    auto* rail = dynamic_cast<Gtk::ListBox*>(&find("chat_history_user_rail"));
    rail->get_row_at_index(0)->activate();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_turn_u21") != nullptr; }));
    frames();
    EXPECT_EQ(history().size(), before + 1);
    EXPECT_EQ(history().back().rawQuery, "page_size=50&anchor_message_id=u21");
    // The request names no page; the field shows where the anchor was found. With two messages a
    // turn u21 is message 41 of 120, which is on page 1 at 50 a page.
    EXPECT_EQ(field("chat_history_page_input").get_text(), "1");
    // The jump also leaves the rail and brings the transcript back.
    EXPECT_TRUE(find("chat_history_transcript_pane").get_visible());
    EXPECT_TRUE(find("chat_history_user_turn_u21").get_style_context()->has_class("selected-entry"));
    // Jumping to a turn already shown sends nothing.
    rail->get_row_at_index(1)->activate();
    frames();
    EXPECT_EQ(history().size(), before + 1);
}

TEST_F(ChatHistoryPanelTest, FromTheTabletWidthTheRailStandsBesideTheTranscript) {
    seed(60);
    // Together with the test at 700 px this brackets the change of layout: it comes somewhere
    // above 700 and no later than 768.
    show(768);
    EXPECT_FALSE(find("chat_history_user_index_toggle").get_visible());
    EXPECT_TRUE(find("chat_history_transcript_pane").get_visible());
    EXPECT_TRUE(find("chat_history_rail_pane").get_visible());
    EXPECT_EQ(find("chat_history_rail_pane").get_allocated_width(), 300);
}

// Builds up state that could leak into another session, namely a chosen transcript page, a rail
// page and a selected turn, then switches the same panel to a second session and checks that its
// requests and fields start clean.
TEST_F(ChatHistoryPanelTest, ANewSessionStartsItsPagingAfresh) {
    seed(60);
    window->resize(1280, 720);
    // Mounted by hand, not through show(), because the panel's pointer is needed for the switch.
    Gtk::Widget* panel = makeChatHistoryPanel(scope->ref(), {sid, [this] { ++closed; }, {}, {}});
    host->pack_start(*panel, true, true);
    window->show_all();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_user_rail") != nullptr; }));
    frames();
    // Page 1 asked for, then a jump by anchor selects u21.
    field("chat_history_page_input").set_text("1");
    field("chat_history_page_input").activate();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_page_1") != nullptr; }));
    testing_support::click(*window, "chat_history_user_previous_page");
    ASSERT_TRUE(waitFor([&] { return field("chat_history_user_page_input").get_text() == "2"; }));
    dynamic_cast<Gtk::ListBox&>(find("chat_history_user_rail")).get_row_at_index(0)->activate();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_turn_u21") != nullptr; }));
    frames();

    const std::string other = "hist-2";
    agent.addSession(other);
    // Three messages fit on one page of either pane, so both page fields must read 1. The ids
    // start with b, so a leftover u turn can be told apart.
    for (int i = 1; i <= 3; ++i) {
        agent.appendMessage(other, Json::object({{"id", "b" + std::to_string(i)}, {"role", "user"}, {"content", "other " + std::to_string(i)}}));
    }
    setChatHistoryPanelSession(*panel, other);
    // The new session's turns in, and the old one's gone (its page may still be let go a frame later).
    ASSERT_TRUE(waitFor([&] {
        return findByName(*window, "chat_history_turn_b3") != nullptr &&
               findByName(*window, "chat_history_turn_u21") == nullptr;
    }));
    frames();
    // Requests are picked out by session, so the earlier ones for the first session do not count
    // here.
    auto requests = agent.requestsFor(other, "/messages/history");
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> queries{requests[0].rawQuery, requests[1].rawQuery};
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, (std::vector<std::string>{"page_size=20&role=user", "page_size=50"}))
        << "no page, role page or anchor carried over";
    EXPECT_EQ(field("chat_history_page_input").get_text(), "1");
    EXPECT_EQ(field("chat_history_user_page_input").get_text(), "1");
    EXPECT_EQ(findByName(*window, "chat_history_turn_u21"), nullptr);
    EXPECT_EQ(findByName(*window, "chat_history_user_turn_u21"), nullptr);
    EXPECT_EQ(text("chat_history_count"), "3 messages");
    // The same session again changes nothing.
    setChatHistoryPanelSession(*panel, other);
    frames();
    EXPECT_EQ(agent.requestsFor(other, "/messages/history").size(), 2u);
}

TEST_F(ChatHistoryPanelTest, ALongPageOpensWhereItShowsAndFillsInTheRest) {
    // Long answers: a page of 50 messages is many screens, and only its end is in view at first.
    agent.addSession(sid);
    std::string answer;
    // Forty paragraphs an answer make a page of 25 turns many times taller than the window, as the
    // scroll checks need.
    for (int i = 0; i < 40; ++i) answer += "The east wall needs twelve boards and two coats of paint.\n\n";
    for (int i = 1; i <= 50; ++i) {
        agent.appendMessage(sid, Json::object({{"id", "u" + std::to_string(i)}, {"role", "user"}, {"content", "q " + std::to_string(i)}}));
        agent.appendMessage(sid, Json::object({{"id", "a" + std::to_string(i)}, {"role", "assistant"}, {"content", answer}}));
    }
    window->resize(1280, 720);
    host->pack_start(*makeChatHistoryPanel(scope->ref(), {sid, [this] { ++closed; }, {}, {}}), true, true);
    window->show_all();
    // The last page (2 of 2) is built from its end: its last turn is there at once, at the view's end.
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_turn_u50") != nullptr; }));
    // u26 is message 51 of 100, the first on page 2, so once it is there the page has been filled
    // back to its start.
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_turn_u26") != nullptr; }));
    frames();
    for (int i = 26; i <= 50; ++i) EXPECT_TRUE(findByName(*window, "chat_history_turn_u" + std::to_string(i))) << i;
    auto& page = dynamic_cast<Gtk::ScrolledWindow&>(find("chat_history_page_2"));
    auto adjustment = page.get_vadjustment();
    // Confirms that the page really is long: over ten views high.
    EXPECT_GT(adjustment->get_upper(), 10 * adjustment->get_page_size());
    // The highest value an adjustment can take is upper minus page size, so the view must still be
    // at the very end after the earlier turns were added above it.
    EXPECT_DOUBLE_EQ(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
    // Page 1 opens at its start; a rail entry of a turn on it scrolls there with no new load, even at once.
    testing_support::click(*window, "chat_history_user_previous_page");
    ASSERT_TRUE(waitFor([&] { return field("chat_history_user_page_input").get_text() == "2"; }));
    field("chat_history_page_input").set_text("1");
    field("chat_history_page_input").activate();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_page_1") != nullptr; }));
    EXPECT_DOUBLE_EQ(dynamic_cast<Gtk::ScrolledWindow&>(find("chat_history_page_1")).get_vadjustment()->get_value(), 0);
    const std::size_t before = history().size();
    auto* rail = dynamic_cast<Gtk::ListBox*>(&find("chat_history_user_rail"));
    rail->get_row_at_index(0)->activate();  // u21, far down page 1
    // Checked with no wait in between: the turn has to exist when activate() returns, however far
    // the page has been filled.
    EXPECT_TRUE(findByName(*window, "chat_history_turn_u21"));
    frames();
    EXPECT_EQ(history().size(), before);
    EXPECT_TRUE(find("chat_history_user_turn_u21").get_style_context()->has_class("selected-entry"));
    // The page left is gone once the new one is shown.
    EXPECT_FALSE(findByName(*window, "chat_history_page_2"));
    // The page widget is already gone at this point, but its turns may take longer to go, hence
    // the wait.
    EXPECT_TRUE(waitFor([&] { return !findByName(*window, "chat_history_turn_u50"); }));
}

TEST_F(ChatHistoryPanelTest, RetryRefetchesOnlyTheFailedRequestAndEscapeCloses) {
    seed(3);
    // One of the two opening requests gets the 403; the other pane and the later retry are served
    // as usual.
    agent.addFault({.route = testing_support::AgentRoute::other, .status = 403, .body = "No access"});
    show();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_retry") != nullptr; }));
    EXPECT_EQ(text("chat_history_error"), "Couldn't load chat history");
    EXPECT_TRUE(findByName(*window, "chat_history_user_rail"));  // the other pane still works
    // The first request logged is taken as the one that failed; the retry has to repeat its query
    // exactly.
    const auto failed = history().front().rawQuery;
    testing_support::click(*window, "chat_history_retry");
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_history_page_1") != nullptr; }));
    // Two opening requests and one retry: the pane that loaded was not asked for again.
    ASSERT_EQ(history().size(), 3u);
    EXPECT_EQ(history().back().rawQuery, failed);
    EXPECT_EQ(text("chat_history_count"), "6 messages");
    // A single page: both paging buttons off.
    EXPECT_FALSE(find("chat_history_previous_page").get_sensitive());
    EXPECT_FALSE(find("chat_history_next_page").get_sensitive());
    frames();
    // The key goes to the window, not to a chosen widget, so the panel has to catch Escape by
    // itself.
    testing_support::InputDriver(*window).key(GDK_KEY_Escape);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace vondi::chat_panel_testing
