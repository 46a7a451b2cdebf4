// The pending question's card in the chat panel against the fake agent
// service: what it shows, the keyed control, where each answer goes and how
// failures come back.

#include "engine/async/listenable.h"
#include "testing/log_capture.h"
#include "testing/widgets.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using chat_panel_testing::TestAdapter;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::findByName;

// Without options the control is a free text field; with them it offers choices, and multi makes
// them toggles with a submit button. The result points to const, so a test that wants a variant
// has to copy it first.
std::shared_ptr<const PendingQuestion> askUser(std::string id, std::optional<std::vector<std::string>> options = {},
                                               bool multi = false) {
    auto q = std::make_shared<PendingQuestion>();
    q->id = std::move(id);
    q->question = "Which rooms?";
    q->header = std::string("Scope");
    q->options = std::move(options);
    q->multiSelect = multi;
    return q;
}

// The id is copied, not moved, because both the question and its permission data need it. An empty
// rule also drops the "Always allow" option.
std::shared_ptr<const PendingQuestion> permission(std::string id, std::string rule) {
    auto q = std::make_shared<PendingQuestion>();
    q->id = id;
    q->question = "Run shell command?";
    q->header = std::string("Permission request");
    q->context = std::string("**Command:** `ls`");
    q->options = std::vector<std::string>{"Approve", "Deny"};
    if (!rule.empty()) q->options->push_back("Always allow");
    // This marks the question as a permission request. Such answers are expected at "/permission"
    // with a decision, while those to askUser() go to "/answer" as text.
    q->source = PendingQuestionSource::permission;
    q->permission = PermissionMeta{id, rule};
    return q;
}

// Colleagues whose selection the test sets.
class CardPeers final : public ChatPeerSessionsSource {
public:
    std::vector<PeerSession> sessions() const override { return list; }
    std::optional<PeerSession> selectedPeer() const override { return selected; }
    bool isLoading() const override { return false; }
    bool isProcessing() const override { return false; }
    std::shared_ptr<const SessionStateBuffer> stateBuffer() const override { return nullptr; }
    std::string streamingMessage() const override { return {}; }
    // The selection is stored before the listeners are told, so a listener that reads
    // selectedPeer() gets the new one. An empty value goes back to the user's own session.
    void selectPeer(std::optional<PeerSession> peer) override {
        selected = std::move(peer);
        changed.notifyListeners();
    }
    void enableLiveUpdates() override {}
    engine::Subscription addListener(std::function<void()> listener) override {
        return changed.addListener(std::move(listener));
    }
    std::vector<PeerSession> list;
    std::optional<PeerSession> selected;
    engine::ChangeNotifier changed;
};

// Collects the panel's notices instead of displaying them, so a test can count them and compare
// their text.
class PeeringAdapter final : public ChatDomainAdapter {
public:
    PeeringAdapter(std::string key, std::shared_ptr<CardPeers> peers) : key_(std::move(key)), peers_(std::move(peers)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return {}; }
    void notify(Gtk::Widget&, ChatNotifyLevel level, const std::string& message) const override {
        notices.push_back({level, message});
    }
    // Null when open() was called without peers; the panel then runs with no colleagues' sessions.
    std::shared_ptr<ChatPeerSessionsSource> peerSessions(const engine::Ref&) const override { return peers_; }
    // Mutable because notify() is const in the adapter's interface, yet has to record what it was
    // given.
    mutable std::vector<std::pair<ChatNotifyLevel, std::string>> notices;

private:
    std::string key_;
    std::shared_ptr<CardPeers> peers_;
};

// Each test calls open() first: it sets the adapter and the session id that the other helpers and
// the tests read.
class QuestionCardTest : public ChatPanelTest {
protected:
    FloatingChatPanel* panel = nullptr;
    std::shared_ptr<PeeringAdapter> adapter;
    std::string sessionId;

    // The adapter is kept in the fixture as well as passed on, since the tests read its notices
    // later. Both the connection and the id are awaited because the id is dereferenced next.
    void open(std::shared_ptr<CardPeers> peers = nullptr) {
        adapter = std::make_shared<PeeringAdapter>("s1", peers);
        panel = addPanel({.sessionKey = "s1", .adapter = adapter, .embedded = true});
        ASSERT_TRUE(waitFor([&] {
            return session("s1").isConnected && container->read(goAgentSessionIdProvider("s1")).has_value();
        }));
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        frames();
    }
    // Puts the question into the session state directly, then runs frames so that the card is
    // built before the caller looks for it. A test that needs the old card to stay on screen must
    // use copyState() itself.
    void pend(std::shared_ptr<const PendingQuestion> q) {
        controller("s1")->copyState({.pendingQuestion = std::move(q)});
        frames();
    }
    Gtk::Widget* maybe(const char* name) { return findByName(*window, name); }
    bool shown(const char* name) {
        Gtk::Widget* w = maybe(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // Null both when no control exists and when the widget of that name has another type, so
    // callers check it before use.
    ClarificationAnswerWidget* control() {
        return dynamic_cast<ClarificationAnswerWidget*>(maybe("clarification_answer"));
    }
    Gtk::Button& button(const std::string& name) { return dynamic_cast<Gtk::Button&>(find(name.c_str())); }
    // Other methods on the same path are left out. The result is a copy of the log so far, which
    // keeps growing during a test, so callers compare counts or call this again.
    std::vector<testing_support::LoggedRequest> posts(const std::string& suffix) {
        std::vector<testing_support::LoggedRequest> out;
        for (auto& r : agent.requestsFor(sessionId, suffix)) {
            if (r.method == "POST") out.push_back(r);
        }
        return out;
    }
};

TEST_F(QuestionCardTest, TheCardShowsTheQuestionAndKeysItsControlByTheQuestion) {
    open();
    EXPECT_FALSE(shown("chat_question_card"));
    // askUser() returns a pointer to const, so the question is copied to give it a context.
    auto q = std::make_shared<PendingQuestion>(*askUser("q1"));
    // A file-edit preview as the agent sends it, with a comment that must not hide, and a long diff.
    std::string diff = "```diff\n";
    // With 200 added lines the context is far taller than its limit; a short one would meet the
    // height check without any scrolling.
    for (int i = 0; i < 200; ++i) diff += "+ line " + std::to_string(i) + "\n";
    diff += "```";
    q->context = "Preview <!-- hidden --> here\n\n" + diff;
    pend(q);
    ASSERT_TRUE(shown("chat_question_card"));
    EXPECT_EQ(labelTextOf(find("chat_question_header")), "Scope");
    EXPECT_EQ(labelTextOf(find("chat_question_text")), "Which rooms?");
    // Markdown renderers often drop HTML comments. Here the text has to stay readable, because the
    // user decides on the basis of what the card shows.
    EXPECT_NE(labelTextOf(find("chat_question_context")).find("<!-- hidden -->"), std::string::npos)
        << labelTextOf(find("chat_question_context"));
    // The context scrolls within 60 % of the window.
    auto& context = dynamic_cast<Gtk::ScrolledWindow&>(find("chat_question_context"));
    // The extra pixel allows for rounding: in a window 800 high the limit is 480, and 481 still
    // passes.
    EXPECT_LE(context.get_allocated_height(), static_cast<int>(window->get_allocated_height() * 0.6) + 1);
    // The scroll range is larger than the visible height, so the content is cut by scrolling and
    // not merely short enough to fit.
    EXPECT_GT(context.get_vadjustment()->get_upper(), context.get_allocated_height());
    // The card sits directly above the input bar.
    EXPECT_LT(find("chat_question_card").get_allocation().get_y() + find("chat_question_card").get_allocated_height(),
              find("chat_input_bar").get_allocation().get_y() + 1);

    // Free text typed, the same question with new inputs: the text stays; a new id: an empty control.
    ASSERT_NE(control(), nullptr);
    EXPECT_EQ(control()->form(), ClarificationInputForm::freeText);
    dynamic_cast<Gtk::Entry&>(find("clarification_answer_field")).set_text("Kitchen first");
    // A new object with the same id "q1" but another wording. The control is keyed by the id, so
    // the typed text survives while the question label changes.
    auto again = std::make_shared<PendingQuestion>(*q);
    again->question = "Which rooms, again?";
    pend(again);
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(find("clarification_answer_field")).get_text(), "Kitchen first");
    EXPECT_EQ(labelTextOf(find("chat_question_text")), "Which rooms, again?");
    // Another id gives a fresh control with an empty field. This question has no context either,
    // so that part of the card must go as well.
    pend(askUser("q2"));
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(find("clarification_answer_field")).get_text(), "");
    EXPECT_FALSE(shown("chat_question_context"));
}

TEST_F(QuestionCardTest, AColleaguesSessionShowsNoCard) {
    auto peers = std::make_shared<CardPeers>();
    PeerSession bo;
    bo.sessionId = "peer-bo";
    bo.isActive = true;
    peers->list = {bo};
    open(peers);
    pend(askUser("q1"));
    ASSERT_TRUE(shown("chat_question_card"));
    // The question stays pending in the user's own session. Only the view changes, which is why
    // the card comes back further down without another pend().
    peers->selectPeer(bo);
    ASSERT_TRUE(waitFor([&] { return shown("chat_readonly_banner"); }));
    EXPECT_FALSE(shown("chat_question_card"));
    peers->selectPeer(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return shown("chat_question_card"); }));
}

// The answer follows the order of pressing, not the order of the options: Hall is chip 1 and
// pressed first, Kitchen is chip 0 and pressed second, so the text is "Hall, Kitchen".
TEST_F(QuestionCardTest, AMultiSelectAnswerIsOneTextInChoiceOrderAndADoublePressSendsOnce) {
    open();
    pend(askUser("q1", std::vector<std::string>{"Kitchen", "Hall", "Bath"}, true));
    auto& hall = dynamic_cast<Gtk::ToggleButton&>(find("clarification_chip_1"));
    auto& kitchen = dynamic_cast<Gtk::ToggleButton&>(find("clarification_chip_0"));
    hall.set_active(true);
    kitchen.set_active(true);
    frames();
    testing_support::click(button("clarification_submit"));
    ASSERT_TRUE(waitFor([&] { return posts("/answer").size() == 1; }));
    EXPECT_EQ(Json::parse(posts("/answer")[0].body)["answer"].get<std::string>(), "Hall, Kitchen");

    // A held answer: the second press of an option finds the control submitting.
    pend(askUser("q2", std::vector<std::string>{"Yes", "No"}));
    // Holding the request keeps the first answer under way while the second press arrives; an
    // immediate reply could finish it in between.
    agent.addFault({.route = AgentRoute::other, .kind = AgentFault::Kind::hold});
    Gtk::Button& yes = button("clarification_option_0");
    yes.clicked();
    yes.clicked();
    ASSERT_TRUE(waitFor([&] { return agent.heldCount() == 1; }));
    // Gives a second request the time to turn up, as the count could still be 1 simply because it
    // was read too early.
    frames();
    EXPECT_EQ(agent.heldCount(), 1u);
    agent.releaseHeld();
    frames();
    // One answer from the multi-select question plus one from this question, although its option
    // was pressed twice.
    EXPECT_EQ(posts("/answer").size(), 2u);
    EXPECT_EQ(Json::parse(posts("/answer")[1].body)["answer"].get<std::string>(), "Yes");
}

// Each case shows a question, may change the session's state behind the card, and then answers
// through the control that was on screen. The target must follow from the state at that moment,
// not from the card.
TEST_F(QuestionCardTest, AnswersGoWhereThePendingQuestionAtAnswerTimeSays) {
    struct Case {
        const char* name;
        std::shared_ptr<const PendingQuestion> shown;
        // What is pending when the answer is given; "same" keeps the shown one, "none" clears it.
        const char* atAnswer;
        // Read only when atAnswer is "replaced"; the other cases leave it null.
        std::shared_ptr<const PendingQuestion> replacement;
        bool disconnect;
        const char* answer;
        // The request: suffix and body; empty when none goes.
        const char* suffix;
        std::string body;
        const char* notice;
    };
    // "Always allow" sends the rule along, "Approve" and "Deny" send the decision alone, and any
    // other text on a permission counts as a denial, as "Something" shows. An ask-user option that
    // happens to be called "Approve" is still sent as plain text to "/answer".
    const Case cases[] = {
        {"ask-user Approve", askUser("q1", std::vector<std::string>{"Approve", "Later"}), "same", nullptr, false,
         "Approve", "/answer", R"({"answer":"Approve"})", nullptr},
        {"permission Always allow", permission("p1", "Bash(ls:*)"), "same", nullptr, false, "Always allow",
         "/permission", R"j({"id":"p1","decision":"allow_always","rule":"Bash(ls:*)"})j", nullptr},
        {"permission Approve", permission("p2", "Bash(ls:*)"), "same", nullptr, false, "Approve", "/permission",
         R"({"id":"p2","decision":"approve"})", nullptr},
        {"permission Deny", permission("p3", "Bash(ls:*)"), "same", nullptr, false, "Deny", "/permission",
         R"({"id":"p3","decision":"deny"})", nullptr},
        {"permission other text", permission("p4", ""), "same", nullptr, false, "Something", "/permission",
         R"({"id":"p4","decision":"deny"})", nullptr},
        {"nothing pending", askUser("q5"), "none", nullptr, false, "Kitchen", nullptr, "",
         "Failed to send answer: No pending question to answer."},
        {"permission replaced by a question", permission("p6", ""), "replaced", askUser("q6"), false, "Approve",
         nullptr, "", "Failed to send answer: No pending question to answer."},
        {"permission on a disconnected session", permission("p7", ""), "same", nullptr, true, "Approve", nullptr, "",
         "Failed to send answer: Session not ready to resolve permission."},
    };
    open();
    testing_support::LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the connection after a case that cut it, so such a case may stand anywhere in
        // the table.
        if (!session("s1").isConnected) {
            ASSERT_NO_THROW(testing_support::runUntilComplete(controller("s1")->reconnect()));
            ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
        }
        // One adapter serves all the cases, so notices from an earlier one would spoil the count.
        adapter->notices.clear();
        // The request log also runs across the cases. The counts are taken before the answer, and
        // one more than that is what a sent answer has to give.
        const std::size_t answers = posts("/answer").size();
        const std::size_t permissions = posts("/permission").size();
        pend(c.shown);
        ASSERT_TRUE(shown("chat_question_card"));
        // Taken before the state changes, so the answer comes from the control of the old card
        // even if the panel would replace it.
        ClarificationAnswerWidget* answering = control();
        ASSERT_NE(answering, nullptr);
        // Uses copyState() and not pend(), which would run frames and let the panel redraw before
        // the answer is given.
        if (std::string(c.atAnswer) == "none") controller("s1")->copyState({.clearPendingQuestion = true});
        if (std::string(c.atAnswer) == "replaced") controller("s1")->copyState({.pendingQuestion = c.replacement});
        if (c.disconnect) controller("s1")->disconnect();
        // The control the user pressed, whatever the panel did since.
        engine::Future<void> done;
        // The control offers buttons or a field depending on the options, so the way to submit
        // depends on them too. The field is looked up inside this control, not in the whole
        // window, to stay with the card that was shown.
        if (c.shown->options && !c.shown->options->empty()) {
            done = answering->submitSingle(c.answer);
        } else {
            dynamic_cast<Gtk::Entry&>(*findByName(*answering, "clarification_answer_field")).set_text(c.answer);
            done = answering->submitText();
        }
        ASSERT_TRUE(waitFor([&] { return done.isDone(); }));
        frames();
        if (c.suffix) {
            const std::size_t before = std::string(c.suffix) == "/answer" ? answers : permissions;
            ASSERT_TRUE(waitFor([&] { return posts(c.suffix).size() == before + 1; }));
            // Both sides are parsed, so differences in spacing do not matter.
            EXPECT_EQ(Json::parse(posts(c.suffix).back().body), Json::parse(c.body));
            EXPECT_TRUE(adapter->notices.empty());
        } else {
            EXPECT_EQ(posts("/answer").size(), answers);
            EXPECT_EQ(posts("/permission").size(), permissions);
            // An ASSERT, because the first notice is read right below and the list could be empty.
            ASSERT_EQ(adapter->notices.size(), 1u);
            EXPECT_EQ(adapter->notices[0].first, ChatNotifyLevel::error);
            EXPECT_EQ(adapter->notices[0].second, c.notice);
            // Cuts off the notice's own prefix to get the bare error, which the log line repeats
            // after a different one: "No pending question to answer." must follow "Failed to
            // answer question: ".
            const std::string error = std::string(c.notice).substr(std::string("Failed to send answer: ").size());
            EXPECT_TRUE(logs.hasLine("error: Failed to answer question: " + error)) << logs.all();
        }
        // The answer text is the user's: no log record of the panel holds it.
        if (std::string(c.answer) == "Kitchen") EXPECT_FALSE(logs.mentions("Kitchen")) << logs.all();
        // A card still shown keeps its control enabled.
        if (shown("chat_question_card") && control() == answering) EXPECT_FALSE(answering->isSubmitting());
        // Losing the connection does not clear the pending question, so the user still has the
        // card.
        if (c.disconnect) EXPECT_TRUE(shown("chat_question_card"));
    }
}

TEST_F(QuestionCardTest, AFailedDeliveryIsReportedWithTheServersError) {
    open();
    testing_support::LogCapture logs;
    pend(askUser("q1"));
    // Added once the session is connected, so that the failure meets the answer and not the
    // requests made while opening.
    agent.addFault({.route = AgentRoute::other, .status = 500, .body = "down"});
    dynamic_cast<Gtk::Entry&>(find("clarification_answer_field")).set_text("Bathroom only");
    auto done = control()->submitText();
    // The future is done after a failed delivery too. The failure is therefore looked for in the
    // notice, not in the future.
    ASSERT_TRUE(waitFor([&] { return done.isDone(); }));
    frames();
    ASSERT_EQ(adapter->notices.size(), 1u);
    // The response body "down" ends up inside the notice together with the error code, so the user
    // sees what the service replied.
    EXPECT_EQ(adapter->notices[0].second, "Failed to send answer: ServerError: down (code: SERVER_ERROR)");
    // A failure is where an answer could most easily slip into an error record, so the typed text
    // is looked for here as well.
    EXPECT_FALSE(logs.mentions("Bathroom only")) << logs.all();
}

}  // namespace
}  // namespace vondi
