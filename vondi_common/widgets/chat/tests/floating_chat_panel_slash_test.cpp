// The composer's slash commands and inline completion against the fake agent
// service: the suggestion list, its keys, running commands, and ghost text.

#include "engine/async/clock.h"
#include "testing/widgets.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::TestAdapter;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::findByName;
using testing_support::InputDriver;

// Drives a chat panel in a window with key presses and direct text changes, while a fake agent
// service supplies the command catalogue and the replies. The fixture's open sets the catalogue,
// adds the panel and waits for its session. Tests of the list then change the text, let frames run
// and read the widgets by name. Tests of commands run sendMessage to its end and look at three
// places: the inputs the service received, the system messages in the session and the notices the
// adapter collected.
const char* kCatalogue = R"([
  {"name":"clear","description":"Clear the conversation"},
  {"name":"compact","description":"Compact the context"},
  {"name":"context","aliases":["ctx"],"description":"Show context usage"},
  {"name":"config","argument_hint":"<key>","description":"Change settings",
   "subcommands":[{"name":"show","description":"Show settings"},{"name":"set","description":"Set one"}],
   "options":[{"name":"--scope","value_hint":"<where>","description":"Where","takes_value":true},
              {"name":"--quiet","description":"No output"}]},
  {"name":"secret","hidden":true,"description":"Hidden"}
])";

class SlashTest : public ChatPanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusKept;
    // Stays null until open, or a test that builds its own panel, has called addPanel.
    FloatingChatPanel* panel = nullptr;
    // Shared with the panel through its arguments, so a test can read here the notices that the
    // panel raised.
    std::shared_ptr<TestAdapter> adapter;
    std::string sessionId;
    // Made on the first use of keys, because it needs the window, and given up in TearDown.
    std::unique_ptr<InputDriver> driver;

    // Sets the catalogue before adding the panel, so it is in place whenever the panel asks for
    // it. The function returns void because the ASSERT macros need that.
    void open() {
        installDefaultChatAdapterWidgets();
        agent.setSlashCommands(Json::parse(kCatalogue));
        FloatingChatPanelArgs args;
        args.sessionKey = "s1";
        adapter = std::make_shared<TestAdapter>("s1");
        args.adapter = adapter;
        args.embedded = true;
        panel = addPanel(args);
        // Waits for the session id as well as the connection, because the id is dereferenced right
        // after.
        ASSERT_TRUE(waitFor([&] {
            return session("s1").isConnected && container->read(goAgentSessionIdProvider("s1")).has_value();
        }));
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        frames();
    }
    void TearDown() override {
        // The driver was built on the window, so it is released before the base class takes its
        // parts down.
        driver.reset();
        ChatPanelTest::TearDown();
    }
    // Looked up on each use instead of being kept, because the input row can be made again when
    // the text goes from empty to filled. A widget of another type would make the reference cast
    // throw.
    Gtk::TextView& field() { return dynamic_cast<Gtk::TextView&>(find("chat_input_field")); }
    InputDriver& keys() {
        if (!driver) driver = std::make_unique<InputDriver>(*window);
        return *driver;
    }
    // Sends real key events, so the field needs the focus first. In contrast to setText, the text
    // is added to what the field already holds.
    void type(std::string_view text) {
        field().grab_focus();
        keys().type(text);
        frames();
    }
    void setText(const std::string& text) {
        panel->setComposerText(text);
        frames();
    }
    // Finding the widget is not enough, since it may stay in the tree while hidden; it has to be
    // visible and mapped too.
    bool listShown() {
        Gtk::Widget* list = findByName(*window, "chat_slash_suggestions");
        return list && list->is_visible() && list->get_mapped();
    }
    // (label, description) of each shown row.
    std::vector<std::pair<std::string, std::string>> rows() {
        std::vector<std::pair<std::string, std::string>> out;
        if (!listShown()) return out;
        // Row names are numbered without gaps, so the first missing name ends the search. A hidden
        // row is passed over rather than ending it, since visible rows may follow.
        for (int i = 0;; ++i) {
            Gtk::Widget* row = findByName(*window, ("chat_slash_suggestion_" + std::to_string(i)).c_str());
            if (!row) break;
            if (!row->is_visible()) continue;
            auto* label = dynamic_cast<Gtk::Label*>(findByName(*row, "chat_slash_suggestion_label"));
            auto* detail = dynamic_cast<Gtk::Label*>(findByName(*row, "chat_slash_suggestion_detail"));
            out.emplace_back(label->get_text(), detail->get_text());
        }
        return out;
    }
    std::vector<std::string> systemMessages() {
        std::vector<std::string> out;
        for (const ChatMessage& m : *session("s1").messages) {
            if (m.role == "system") out.push_back(m.content);
        }
        return out;
    }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(SlashTest, WhenTheListAppliesAndWhatItHolds) {
    open();
    // The text is set again on each try, since the catalogue may arrive after the session has
    // connected.
    ASSERT_TRUE(waitFor([&] {
        setText("/");
        return listShown();
    }));
    // The rows come sorted by name, not in catalogue order: "/config" stands before "/context"
    // although the catalogue lists it later. An argument hint joins the label, and the hidden
    // command is left out.
    const Rows all = {{"/clear", "Clear the conversation"},
                      {"/compact", "Compact the context"},
                      {"/config <key>", "Change settings"},
                      {"/context", "Show context usage"}};
    // The word at the end of the text picks the list. "/co" filters the command names; a blank
    // after "/config" moves on to its subcommands, and a dash or an earlier argument moves on to
    // its options. Blanks before the slash do no harm, but another word before it means no list.
    // An alias such as "/ctx" leads to a command without subcommands, so nothing is shown after
    // it.
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"/", all},
        {"/co", {all[1], all[2], all[3]}},
        {"  /co", {all[1], all[2], all[3]}},
        {"/zz", {}},
        {"/zz ", {}},
        {"/config ", {{"set", "Set one"}, {"show", "Show settings"}}},
        {"/config -", {{"--quiet", "No output"}, {"--scope <where>", "Where (takes value)"}}},
        {"/config show x ", {{"--quiet", "No output"}, {"--scope <where>", "Where (takes value)"}}},
        {"/ctx ", {}},
        {"/secret ", {}},
        {"/sec", {}},
        {"hello /co", {}},
    };
    for (const auto& c : cases) {
        setText(c.text);
        EXPECT_EQ(rows(), c.rows) << c.text;
    }
}

TEST_F(SlashTest, HighlightWrapsAndAcceptReplacesTheWord) {
    open();
    // Each try empties the field first, because typing adds to the text: a second try would
    // otherwise leave "/co/co".
    ASSERT_TRUE(waitFor([&] {
        setText("");
        type("/co");
        return listShown();
    }));
    // Up on the first row goes to the last; Enter accepts it, not sending.
    keys().key(GDK_KEY_Up);
    frames();
    keys().key(GDK_KEY_Return);
    frames();
    EXPECT_EQ(panel->composerText(), "/context ");
    // Enter has two meanings here: with the list open it accepts the row, and this checks that it
    // did not send the command as well.
    EXPECT_TRUE(agent.requestsFor(sessionId, "/slash-command").empty());
    // The next token's list follows: context has no subcommands, so no list.
    EXPECT_FALSE(listShown());
    // Down on the last goes to the first; Tab accepts.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    // The Ctrl+C before this empties the field, so the new text stands alone and the highlight
    // starts at the first row again.
    type("/co");
    // Three rows match. Up goes from "/compact" round to "/context", and Down goes round again to
    // "/compact", which Tab then accepts.
    keys().key(GDK_KEY_Up);
    keys().key(GDK_KEY_Down);
    frames();
    keys().key(GDK_KEY_Tab);
    frames();
    EXPECT_EQ(panel->composerText(), "/compact ");
    // Accepting a command with subcommands shows them next.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    // One command matches. Accepting it adds a blank, and that blank starts the next word, whose
    // list is the subcommands.
    type("/conf");
    keys().key(GDK_KEY_Return);
    frames();
    EXPECT_EQ(panel->composerText(), "/config ");
    EXPECT_EQ(rows(), (Rows{{"set", "Set one"}, {"show", "Show settings"}}));
    // The subcommands are sorted, with "set" first, so one step down reaches "show".
    keys().key(GDK_KEY_Down);
    keys().key(GDK_KEY_Return);
    frames();
    EXPECT_EQ(panel->composerText(), "/config show ");
    // A value-taking option gets no blank after it.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    type("/config --s");
    keys().key(GDK_KEY_Tab);
    frames();
    EXPECT_EQ(panel->composerText(), "/config --scope");
}

TEST_F(SlashTest, TheHighlightScrollsIntoView) {
    // Twelve commands: more rows than the list's 168 px show.
    Json many = Json::array();
    // The names run from "cmda" to "cmdl". They share the prefix typed below, so they match
    // together, and their sorted order is the order of the index.
    for (int i = 0; i < 12; ++i) {
        many.push_back(Json::object({{"name", "cmd" + std::string(1, static_cast<char>('a' + i))}, {"description", "d"}}));
    }
    installDefaultChatAdapterWidgets();
    agent.setSlashCommands(many);
    FloatingChatPanelArgs args;
    args.sessionKey = "s1";
    adapter = std::make_shared<TestAdapter>("s1");
    args.adapter = adapter;
    args.embedded = true;
    panel = addPanel(args);
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    // Taken over once the session is connected. From here the scroll moves as far as the test
    // advances the clock, so its halfway point can be read without depending on real time.
    engine::ScopedVirtualClock clock;
    ASSERT_TRUE(waitFor([&] {
        setText("/cmd");
        return rows().size() == 12;
    }));
    auto& list = dynamic_cast<Gtk::ScrolledWindow&>(find("chat_slash_suggestions"));
    EXPECT_LE(list.get_allocated_height(), 168);
    field().grab_focus();
    auto adjustment = list.get_vadjustment();
    // An adjustment's value is the top of the visible page, so the furthest it can go is the upper
    // bound less one page. If that were 0 the rows would fit and the checks below would prove
    // nothing, hence the assertion.
    const double maxExtent = adjustment->get_upper() - adjustment->get_page_size();
    ASSERT_GT(maxExtent, 0);
    // Up from the first row: the last, scrolled to the end once 120 ms have passed.
    keys().key(GDK_KEY_Up);
    frames();
    // Half of the 120 ms have passed, so the list must be on its way. The checks ask for a place
    // strictly between the ends, not for the exact middle, which leaves the shape of the movement
    // open.
    clock->advance(std::chrono::milliseconds(60));
    const double halfway = adjustment->get_value();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, maxExtent);
    // 60 + 70 = 130 ms, just past the end of the movement, so the value must be exactly the last
    // one.
    clock->advance(std::chrono::milliseconds(70));
    EXPECT_DOUBLE_EQ(adjustment->get_value(), maxExtent);
    // Down from the last: the first, back at the top.
    keys().key(GDK_KEY_Down);
    frames();
    clock->advance(std::chrono::milliseconds(130));
    EXPECT_DOUBLE_EQ(adjustment->get_value(), 0);
    // The list shrinks to fewer rows than the index: it starts again at the first.
    keys().key(GDK_KEY_Up);
    frames();
    // The highlight stood at index 11 and one row is left. Had the old index been kept, Enter
    // would have no row to accept; the completed text shows that the first one was taken.
    setText("/cmda");
    keys().key(GDK_KEY_Return);
    frames();
    EXPECT_EQ(panel->composerText(), "/cmda ");
}

// The row showing each label, and its label's colour.
std::map<std::string, Gtk::Widget*> rowsByLabel(Gtk::Widget& root) {
    std::map<std::string, Gtk::Widget*> out;
    for (int i = 0;; ++i) {
        Gtk::Widget* row = findByName(root, ("chat_slash_suggestion_" + std::to_string(i)).c_str());
        if (!row) break;
        if (auto* label = dynamic_cast<Gtk::Label*>(findByName(*row, "chat_slash_suggestion_label"))) out[label->get_text()] = row;
    }
    return out;
}

// Asks for the colour in the label's current state, so the result follows whatever the style makes
// of the highlight. It is returned as text, which makes it easy to compare and to print.
std::string colourOf(Gtk::Widget& row) {
    auto* label = dynamic_cast<Gtk::Label*>(findByName(row, "chat_slash_suggestion_label"));
    return label->get_style_context()->get_color(label->get_state_flags()).to_string();
}

// Compares widget pointers before and after a keystroke to show that rows are kept and moved
// rather than built anew.
TEST_F(SlashTest, KeystrokesFilterTheListInPlaceAndMoveOnlyTheHighlight) {
    open();
    ASSERT_TRUE(waitFor([&] {
        setText("");
        type("/c");
        return rows().size() == 4;
    }));
    const auto before = rowsByLabel(*window);
    Gtk::Widget* send = findByName(*window, "chat_send_button");
    Gtk::Widget* hint = findByName(*window, "chat_input_hint");
    ASSERT_NE(send, nullptr);
    // "/co" drops /clear: the other rows are the same widgets, now at new places.
    type("o");
    const auto after = rowsByLabel(*window);
    EXPECT_EQ(rows().size(), 3u);
    for (const char* kept : {"/compact", "/config <key>", "/context"}) {
        ASSERT_TRUE(after.count(kept)) << kept;
        EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
    }
    // Under "/c" this row was second, after "/clear". The same widget now carries the name of the
    // first place, so names are handed out again on each change of the list.
    EXPECT_EQ(after.at("/compact")->get_name(), "chat_slash_suggestion_0");
    // The keystroke rebuilt nothing else of the composer.
    EXPECT_EQ(findByName(*window, "chat_send_button"), send);
    EXPECT_EQ(findByName(*window, "chat_input_hint"), hint);
    // The highlight moves: the rows stay, and the two it left and reached change colour.
    const std::string lit = colourOf(*after.at("/compact"));
    const std::string plain = colourOf(*after.at("/config <key>"));
    // The two colours must differ, or the colour checks after the key press would pass even with
    // no highlight at all.
    EXPECT_NE(lit, plain);
    keys().key(GDK_KEY_Down);
    frames();
    // Comparing the maps covers both labels and pointers, so a row that was replaced by an equal
    // one would fail here.
    EXPECT_EQ(rowsByLabel(*window), after);
    EXPECT_EQ(colourOf(*after.at("/compact")), plain);
    EXPECT_EQ(colourOf(*after.at("/config <key>")), lit);
    EXPECT_EQ(colourOf(*after.at("/context")), plain);
    // Back to "/c": /clear comes back at the top; the highlight keeps its index.
    keys().key(GDK_KEY_BackSpace);
    frames();
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(rowsByLabel(*window).at("/context"), before.at("/context"));
    // The highlight was at index 1, on "/config <key>". With "/clear" back at index 0, index 1 is
    // "/compact", so that row is lit now.
    EXPECT_EQ(colourOf(*rowsByLabel(*window).at("/compact")), lit);
    // Accepting writes the text as one change: the field is never empty on the way, so the
    // input row is not made again.
    keys().key(GDK_KEY_Tab);
    frames();
    EXPECT_EQ(panel->composerText(), "/compact ");
    // If the field had been emptied and filled again, the row would have been rebuilt with another
    // send button.
    EXPECT_EQ(findByName(*window, "chat_send_button"), send);
}

TEST_F(SlashTest, RunningCommands) {
    open();
    // One command and its effects: the reply the service is set to give, the inputs that should
    // reach it, and the system messages and notices that should be added. An empty reply goes with
    // the commands that are answered in the panel and send nothing.
    struct Case {
        const char* text;
        Json reply;
        std::vector<std::string> sent;
        std::vector<std::string> system;
        std::vector<std::string> notices;
    };
    // Small differences decide the path. "/COMPACT" alone is handled in the panel whatever its
    // case, but with an argument it is sent. "/goal" is refused locally, while "/Goal" does go to
    // the service. A bare "/clear" leaves no message behind, but "/clear x" shows its reply. In
    // the last case the command field is a number, so the formatting throws and its error text
    // appears both as a system message and as a notice.
    const Case cases[] = {
        // Compacted here: the session's compaction answers, no command is sent.
        {"/COMPACT", Json(), {}, {"Nothing to compact."}, {}},
        {"/goal", Json(), {}, {}, {"Goal mode is unavailable in this chat."}},
        {"/goal x", Json(), {}, {}, {"Goal mode is unavailable in this chat."}},
        {"/Goal", Json::parse(R"({"success":true,"command":"goal","message":"Goal set."})"), {"/Goal"}, {"Goal set."}, {}},
        {"/compact now", Json::parse(R"({"success":true,"command":"compact","message":"Done."})"), {"/compact now"},
         {"Done."}, {}},
        {"/clear", Json::parse(R"({"success":true,"command":"clear","message":"Cleared."})"), {"/clear"}, {}, {}},
        {"/clear x", Json::parse(R"({"success":true,"command":"clear","message":"Cleared."})"), {"/clear x"},
         {"Cleared."}, {}},
        {"/model", Json::parse(R"({"success":false,"command":"model"})"), {"/model"}, {"/model failed."}, {}},
        {"/context",
         Json::parse(R"({"success":true,"command":"context","message":"c","data":{"last_input_tokens":50000,"context_limit":200000}})"),
         {"/context"},
         {"Context usage\nContext: 50,000 / 200,000 (25.0%)\nTokens: no usage data yet"},
         {}},
        {"/status", Json::parse(R"({"success":true,"command":5})"), {"/status"},
         {"Failed to run slash command: \"command\" is not text"},
         {"Failed to run slash command: \"command\" is not text"}},
    };
    for (const Case& c : cases) {
        // The cases run one after another in the same session, so the counts taken here let each
        // case look at just what it added.
        const std::size_t sentBefore = agent.onlySession().slashInputs.size();
        const std::size_t noticesBefore = adapter->notices.size();
        const std::vector<std::string> systemBefore = systemMessages();
        agent.setSlashReply(c.reply);
        panel->setComposerText(c.text);
        // Runs the send to its end before anything is read, so the reply has been handled by then.
        testing_support::runUntilComplete(panel->sendMessage());
        frames();
        const auto& inputs = agent.onlySession().slashInputs;
        EXPECT_EQ(std::vector<std::string>(inputs.begin() + static_cast<std::ptrdiff_t>(sentBefore), inputs.end()), c.sent)
            << c.text;
        std::vector<std::string> system = systemMessages();
        // Three system messages exist when the bare "/clear" runs. Afterwards there are fewer, so
        // added stays empty, which is what that case expects.
        std::vector<std::string> added;
        // A clear empties the transcript; compare what came after the old messages otherwise.
        if (system.size() >= systemBefore.size()) added.assign(system.begin() + static_cast<std::ptrdiff_t>(systemBefore.size()), system.end());
        EXPECT_EQ(added, c.system) << c.text;
        std::vector<std::string> notices;
        for (std::size_t i = noticesBefore; i < adapter->notices.size(); ++i) notices.push_back(adapter->notices[i].second);
        EXPECT_EQ(notices, c.notices) << c.text;
        // The field is emptied in each case, also when the command was refused or its reply could
        // not be formatted.
        EXPECT_EQ(panel->composerText(), "") << c.text;
    }
    // The body carries the input and the device's time zone.
    const auto posted = agent.requestsFor(sessionId, "/slash-command");
    ASSERT_FALSE(posted.empty());
    const Json body = Json::parse(posted.back().body);
    // The requests are in the order they were sent, so the last one belongs to the last case in
    // the table.
    EXPECT_EQ(body["input"].stringRef(), "/status");
    // Checks that the zone is there but not its value, which depends on the machine running the
    // test.
    EXPECT_TRUE(body.contains("timezone"));
}

TEST_F(SlashTest, FailuresAndLateReplies) {
    open();
    // A failing call: a system message and an error notice.
    agent.addFault({.route = AgentRoute::slashCommand, .kind = AgentFault::Kind::status, .status = 500, .body = "down"});
    panel->setComposerText("/status");
    testing_support::runUntilComplete(panel->sendMessage());
    frames();
    ASSERT_EQ(systemMessages().size(), 1u);
    // Compares the start alone, because the rest of the message is the text of the underlying
    // error.
    EXPECT_TRUE(systemMessages()[0].starts_with("Failed to run slash command: ")) << systemMessages()[0];
    ASSERT_FALSE(adapter->notices.empty());
    EXPECT_EQ(adapter->notices.back().first, ChatNotifyLevel::error);
    EXPECT_EQ(adapter->notices.back().second, systemMessages()[0]);

    // A reply that arrives after the panel switched session is dropped.
    agent.setSlashReply(Json::parse(R"({"success":true,"command":"status","message":"late"})"));
    agent.addFault({.route = AgentRoute::slashCommand, .kind = AgentFault::Kind::hold});
    panel->setComposerText("/status");
    auto running = panel->sendMessage();
    // The switch below must happen while the call is still open, so the test waits until the
    // service holds the request.
    ASSERT_TRUE(waitFor([&] { return agent.heldCount() == 1; }));
    // Starts from the panel's present arguments and changes the session key together with its
    // adapter, since the two belong to the same session.
    FloatingChatPanelArgs other = panel->args();
    other.sessionKey = "s2";
    other.adapter = std::make_shared<TestAdapter>("s2");
    panel->setArgs(other);
    frames();
    agent.releaseHeld();
    testing_support::runUntilComplete(running);
    frames();
    // Still reads the first session: it holds the one message from the failed call above, so the
    // late reply was not written there.
    EXPECT_EQ(systemMessages().size(), 1u);
}

// Builds the panel itself instead of calling open, which would wait for a connection that does not
// come while signed out. Signing out has to come before the panel is added.
TEST_F(SlashTest, NoSessionSendsNothing) {
    installDefaultChatAdapterWidgets();
    signIn(false);
    FloatingChatPanelArgs args;
    args.sessionKey = "s1";
    adapter = std::make_shared<TestAdapter>("s1");
    args.adapter = adapter;
    args.embedded = true;
    panel = addPanel(args);
    frames();
    panel->setComposerText("/status");
    testing_support::runUntilComplete(panel->sendMessage());
    ASSERT_FALSE(adapter->notices.empty());
    EXPECT_EQ(adapter->notices.back().second, "No active chat session.");
    // The refusal must not be worked around by creating a session on the way, so no request for
    // one may have been made.
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/agent/sessions").empty());
}

// Sends two side questions. The first reply carries its own question and answer, and these win
// over the typed text and the message. The second has neither, so the answer comes from the
// message and the question from the typed text, without the command word and the blanks after it.
TEST_F(SlashTest, SideAnswers) {
    open();
    agent.setSlashReply(Json::parse(
        R"({"success":true,"command":"btw","message":"fallback","data":{"btw":true,"question":"Q?","answer":"A."}})"));
    panel->setComposerText("/btw what is it");
    testing_support::runUntilComplete(panel->sendMessage());
    agent.setSlashReply(Json::parse(R"({"success":true,"command":"btw","message":"From message","data":{"btw":true}})"));
    panel->setComposerText("/btw   second one");
    testing_support::runUntilComplete(panel->sendMessage());
    std::vector<std::pair<std::string, std::string>> side;
    for (const ChatMessage& m : *session("s1").messages) {
        // Side answers are told from other messages by the "btw" key in their metadata, and the
        // question is kept there beside it.
        if (m.metadata && m.metadata->contains("btw")) side.emplace_back((*m.metadata)["question"].stringRef(), m.content);
    }
    EXPECT_EQ(side, (std::vector<std::pair<std::string, std::string>>{{"Q?", "A."}, {"second one", "From message"}}));
    // A side answer must not show up as a system message too, the way the reply of an ordinary
    // command does.
    EXPECT_TRUE(systemMessages().empty());
}

}  // namespace
}  // namespace vondi
