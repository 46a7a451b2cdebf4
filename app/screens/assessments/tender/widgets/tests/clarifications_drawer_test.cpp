// The clarifications drawer: its list states, groups and cards, answering
// (bodies, one answer per card, failures that keep the typed text), the
// continue button and message, and cards kept by id across reloads.

#include "clarifications_fixture.h"

#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

namespace assessment_views_testing {
namespace {

using quillory::ClarificationsSheetContent;

// open() places a sheet for assessment "a1" and lets its list load; tests then reach cards by id
// and other widgets by name. What the backend returns comes from the fixture's items and failure
// codes, which a test changes before open() or reload(). Tests often compare widget addresses,
// because cards must survive a reload. The sheet belongs to its container, so after drop() the
// pointer is stale until open() sets it again.
class DrawerTest : public ClarificationsTest {
protected:
    int continued = 0;
    ClarificationsSheetContent* sheet = nullptr;

    // Lays out and drains twice: the first round brings in the list and its cards, the second
    // gives the new cards their places, so those in view can build their answer controls. It does
    // not remove an earlier sheet, so a test that opens another one calls drop() first.
    ClarificationsSheetContent* open(std::optional<std::string> focus = std::nullopt, int height = 680) {
        if (!window) start(900, 900);
        quillory::ClarificationsSheetInputs inputs{.assessmentId = "a1",
                                                   .focusClarificationId = std::move(focus),
                                                   .onContinue = [this] { ++continued; },
                                                   .onClose = nullptr};
        sheet = Gtk::manage(new ClarificationsSheetContent(root->ref(), std::move(inputs)));
        sheet->set_size_request(560, height);
        place(sheet);
        layout();
        drain();
        layout();
        drain();
        return sheet;
    }
    quillory::DrawerClarificationItem* card(const std::string& id) { return sheet->card(id); }
    std::string labelOf(const std::string& name) { return text(name); }
    // Looks for a strikethrough attribute at the start of the label's text, where the iterator
    // begins. The attribute list belongs to the label and is not freed; the iterator belongs to
    // the caller and is.
    bool struck(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        if (!label) return false;
        PangoAttrList* attributes = gtk_label_get_attributes(label->gobj());
        if (!attributes) return false;
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        bool found = pango_attr_iterator_get(it, PANGO_ATTR_STRIKETHROUGH) != nullptr;
        pango_attr_iterator_destroy(it);
        return found;
    }
    // The marker "<no field>" keeps a missing card or control apart from a field that exists and
    // is empty.
    std::string fieldText(const std::string& id) {
        auto* control = card(id) ? card(id)->control() : nullptr;
        auto* entry = control ? dynamic_cast<Gtk::Entry*>(testing_support::findByName(*control, "clarification_answer_field"))
                              : nullptr;
        return entry ? std::string(entry->get_text()) : std::string("<no field>");
    }
};

TEST_F(DrawerTest, ShowsASpinnerThenTheFailureWithRetryThenTheList) {
    // While the reply is held the sheet stays in its loading state, which would otherwise pass too
    // quickly to be checked.
    backend.holdAnswers("GET", "/go-api/assessment/:id/clarifications");
    listFailure = 400;
    open();
    EXPECT_NE(find("clarifications_loading"), nullptr);
    EXPECT_FALSE(sensitive("clarifications_continue"));
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    ASSERT_TRUE(pumpUntil([&] { return find("clarifications_error_text") != nullptr; }));
    EXPECT_EQ(text("clarifications_error_text"), "Failed to load information requests.");
    EXPECT_TRUE(logged("error", "ClarificationsSheetContent: error: "));
    EXPECT_FALSE(sensitive("clarifications_continue"));

    listFailure = 0;
    // The question is already answered, so a successful retry also has to enable Continue.
    put(add("q1", "info_request", "info", "answered"), "answer", "Yes");
    tap("clarifications_retry");
    ASSERT_TRUE(pumpUntil([&] { return card("q1") != nullptr; }));
    // One request for the failed load and one for the retry: the sheet must not have tried again
    // by itself.
    EXPECT_EQ(lists().size(), 2u);
    EXPECT_TRUE(sensitive("clarifications_continue"));
}

TEST_F(DrawerTest, ListStates) {
    struct Row {
        const char* name;
        std::vector<Json> items;
        bool emptyMessage;
        std::vector<std::string> groups;  // shown, in order
    };
    // Makes an answered question of important severity, so both of them land in one group.
    auto answered = [](const std::string& id, const std::string& answer) {
        Json item = clarificationJson(id, "info_request", "important", "answered", "Question " + id);
        item["answer"] = answer;
        return item;
    };
    // An unknown severity such as "urgent" gets no group but is still not an empty list, while a
    // missing severity counts as info.
    const std::vector<Row> rows = {
        {"empty", {}, true, {}},
        {"all answered", {answered("a", "Brick"), answered("b", "Tile")}, false, {"important"}},
        {"only an unknown severity", {clarificationJson("u", "info_request", "urgent", "open", "Odd")}, false, {}},
        {"no severity reads as info", {clarificationJson("n", "info_request", std::nullopt, "open", "Plain")}, false,
         {"info"}},
    };
    start(900, 900);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sheet loads its list when it opens, so the items must be in place before that.
        items = row.items;
        if (sheet) drop(sheet);
        open();
        EXPECT_EQ(find("clarifications_empty") != nullptr, row.emptyMessage);
        if (row.emptyMessage) EXPECT_EQ(text("clarifications_empty_text"), "No open information requests.");
        if (!row.emptyMessage) EXPECT_NE(find("clarifications_list"), nullptr);
        // All three groups are checked in every row, so one that shows up where it should not
        // fails as well.
        for (const char* group : {"blocking", "important", "info"}) {
            const bool expected = std::find(row.groups.begin(), row.groups.end(), group) != row.groups.end();
            EXPECT_EQ(shown(std::string("clarifications_group_") + group), expected) << group;
        }
    }
    // The answered ones: struck through, with their answers and no control.
    items = rows[1].items;
    drop(sheet);
    open();
    EXPECT_TRUE(struck("drawer_title_a"));
    EXPECT_EQ(text("drawer_answer_a"), "Brick");
    EXPECT_EQ(text("drawer_answer_b"), "Tile");
    EXPECT_EQ(card("a")->control(), nullptr);
}

TEST_F(DrawerTest, GroupsCardsBadgesAndTints) {
    // The questions are added out of severity order, so the groups below can be in order just
    // because the sheet sorts them.
    add("i1", "info_request", "info");
    add("b1", "deal_breaker", "blocking");
    put(add("m1", "risk_flag", "important"), "context", "Asbestos likely");
    put(add("b2", "provisional_scope", "blocking"), "interimAssumption", "Scaffold for 4 weeks");
    add("o1", "site_note", "info");
    open("b2");
    // Severity order, the captions upper-cased in their colours.
    auto* list = find("clarifications_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(text("clarifications_section_blocking"), "BLOCKING");
    EXPECT_EQ(text("clarifications_section_important"), "IMPORTANT");
    EXPECT_EQ(text("clarifications_section_info"), "INFO");
    int blockingY = 0, importantY = 0, infoY = 0, x = 0;
    // Each position is converted to the coordinates of the list, as widgets with different parents
    // cannot be compared otherwise. Only the y values are used.
    find("clarifications_group_blocking")->translate_coordinates(*list, 0, 0, x, blockingY);
    find("clarifications_group_important")->translate_coordinates(*list, 0, 0, x, importantY);
    find("clarifications_group_info")->translate_coordinates(*list, 0, 0, x, infoY);
    EXPECT_LT(blockingY, importantY);
    EXPECT_LT(importantY, infoY);
    const auto& s = vondi::appThemeOf(*screen).colorScheme;
    EXPECT_EQ(quillory::clarificationSeverityColor(s, "blocking"), s.error);
    EXPECT_EQ(quillory::clarificationSeverityColor(s, "important"), s.tertiary);
    EXPECT_EQ(quillory::clarificationSeverityColor(s, "info"), s.secondary);
    // Within a group, the provider's order.
    int b1 = 0, b2 = 0;
    card("b1")->translate_coordinates(*list, 0, 0, x, b1);
    card("b2")->translate_coordinates(*list, 0, 0, x, b2);
    // b1 was added before b2, and the focus on b2 must not move it to the front.
    EXPECT_LT(b1, b2);

    struct Badge {
        const char* id;
        const char* label;
        bool control;
    };
    // Info requests and provisional scopes take an answer; risk flags and deal breakers do not.
    // The unknown kind shows its raw name and gets no control.
    for (const Badge& badge : {Badge{"i1", "Info request", true}, Badge{"b2", "Provisional", true},
                               Badge{"m1", "Risk flag", false}, Badge{"b1", "Deal breaker", false},
                               Badge{"o1", "site_note", false}}) {
        SCOPED_TRACE(badge.id);
        // The label has the same name in each card, so the search starts at the card and not at
        // the window.
        auto* label = testing_support::findByName(*card(badge.id), "drawer_kind_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(static_cast<Gtk::Label*>(label)->get_text(), badge.label);
        EXPECT_EQ(card(badge.id)->control() != nullptr, badge.control);
    }
    EXPECT_EQ(text("drawer_assumed_b2"), "Assumed: Scaffold for 4 weeks");
    EXPECT_EQ(text("drawer_context_m1"), "Asbestos likely");
    // The focused card: 12 % fill, 40 % border; the others 4 % and 15 %.
    EXPECT_EQ(card("b2")->shownTint(), (quillory::ClarificationTint{true, 0.12, 0.40}));
    EXPECT_EQ(card("b1")->shownTint(), (quillory::ClarificationTint{false, 0.04, 0.15}));
    EXPECT_EQ(quillory::clarificationTint(false, true), (quillory::ClarificationTint{true, 0.06, 0.15}));
}

TEST_F(DrawerTest, AnswersSendTheirBodiesOncePerCardAndReloadEverything) {
    put(add("opt"), "options", Json::array({"Brick", "Tile"}));
    put(put(add("multi"), "options", Json::array({"North", "South", "East"})), "multiSelect", true);
    add("free");
    open();
    // Counted after the sheet has loaded, so the differences below come from the answers alone.
    const std::size_t listsBefore = lists().size();

    // Two quick taps on an option: one answer.
    auto* control = card("opt")->control();
    ASSERT_NE(control, nullptr);
    // Keeps the first answer under way long enough to see the busy state.
    backend.holdAnswers("POST", "/go-api/assessment/:id/clarifications/:c/answer");
    auto* option = dynamic_cast<Gtk::Button*>(testing_support::findByName(*control, "clarification_option_0"));
    ASSERT_NE(option, nullptr);
    // Both clicks happen before the main loop runs again, so the card must block the second one at
    // once and cannot wait for the reply.
    option->clicked();
    option->clicked();
    settle();
    EXPECT_TRUE(card("opt")->busy());
    EXPECT_TRUE(testing_support::findByName(*card("opt"), "drawer_answer_busy")->get_visible());
    // The control is hidden while the answer is under way, and the busy sign shows in its place.
    EXPECT_FALSE(control->get_visible());
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    // The card's control goes away once the reloaded list says that the question is answered, so
    // this waits for both the answer and the reload.
    ASSERT_TRUE(pumpUntil([&] { return card("opt") && card("opt")->control() == nullptr; }));
    drain();
    EXPECT_EQ(lists().size(), listsBefore + 1);

    // Several options, in the order they were chosen.
    control = card("multi")->control();
    // Chip 2 is East and chip 0 is North. They are picked against the listed order, so the body
    // must read East, North.
    testing_support::click(*control, "clarification_chip_2");
    testing_support::click(*control, "clarification_chip_0");
    testing_support::click(*control, "clarification_submit");
    ASSERT_TRUE(pumpUntil([&] { return card("multi")->control() == nullptr; }));
    drain();

    // Free text, trimmed.
    testing_support::typeInto(*card("free")->control(), "clarification_answer_field", "  Two storeys \n");
    testing_support::click(*card("free")->control(), "clarification_answer_send");
    ASSERT_TRUE(pumpUntil([&] { return card("free")->control() == nullptr; }));
    drain();

    const auto bodies = answerBodies();
    // Three answers for four option and send clicks: the second quick tap sent nothing.
    ASSERT_EQ(bodies.size(), 3u);
    // One choice or free text goes out under "answer" as a string; a multiple choice goes out
    // under "answers" as an array.
    EXPECT_EQ(bodies[0], Json::object({{"answer", "Brick"}}));
    EXPECT_EQ(bodies[1], Json::object({{"answers", Json::array({"East", "North"})}}));
    EXPECT_EQ(bodies[2], Json::object({{"answer", "Two storeys"}}));
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessment/a1/clarifications/multi/answer").size(), 1u);
    // One reload per answer, shared by everything that watches the list.
    EXPECT_EQ(lists().size(), listsBefore + 3);
    EXPECT_EQ(text("drawer_answer_multi"), "East, North");
}

TEST_F(DrawerTest, AFailedAnswerIsLoggedToastedAndKeepsTheTypedText) {
    add("free");
    add("other");
    open();
    answerFailure = 400;
    // The list has loaded by now, so a reload caused by the failed answer would raise this count.
    const std::size_t listsBefore = lists().size();
    // The digits serve as a marker to look for in the log.
    testing_support::typeInto(*card("free")->control(), "clarification_answer_field", "Secret gate code 4411");
    testing_support::click(*card("free")->control(), "clarification_answer_send");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    drain();
    EXPECT_EQ(toasts().front().rfind("Failed to submit answer: ", 0), 0u) << toasts().front();
    EXPECT_TRUE(logged("error", "DrawerClarificationItem: answer failed: "));
    // The answer itself never reaches the log.
    for (const Json& record : logs->bufferedRecords())
        EXPECT_EQ(record.dump().find("4411"), std::string::npos) << record.dump();
    EXPECT_EQ(fieldText("free"), "Secret gate code 4411");
    EXPECT_FALSE(card("free")->busy());
    // The control must be back and its field usable, so the user can send the same text again.
    EXPECT_TRUE(card("free")->control()->is_visible());
    EXPECT_TRUE(testing_support::findByName(*card("free")->control(), "clarification_answer_field")->is_sensitive());
    // Nothing changed on the server, so there is no reason to fetch the list again.
    EXPECT_EQ(lists().size(), listsBefore);
}

TEST_F(DrawerTest, AReloadKeepsCardsByIdWithTheirHalfTypedAnswers) {
    add("q1");
    add("q2");
    add("q3");
    open();
    // Kept to be compared after the reload: an equal address shows that the card was not replaced.
    auto* second = card("q2");
    testing_support::typeInto(*second->control(), "clarification_answer_field", "Half an ans");
    // q1 answered elsewhere, q3 gone, q4 new.
    items[0]["status"] = "answered";
    items[0]["answer"] = "Done";
    // Index 2 is q3. One reload thus brings a changed card, an untouched one, a removed one and a
    // new one.
    items.erase(items.begin() + 2);
    add("q4");
    reload();
    drain();
    EXPECT_EQ(card("q2"), second);
    // The half-typed text is held just in the widget, so rebuilding the card would lose it.
    EXPECT_EQ(fieldText("q2"), "Half an ans");
    EXPECT_EQ(card("q3"), nullptr);
    EXPECT_NE(card("q4"), nullptr);
    // Just q4 was built; q1 changed its state but kept its card.
    EXPECT_EQ(sheet->builtCards(), 1u);
    EXPECT_EQ(card("q1")->control(), nullptr);
    EXPECT_EQ(text("drawer_answer_q1"), "Done");
}

TEST_F(DrawerTest, AChangedCardUpdatesItsTextsInPlace) {
    put(put(add("q1"), "context", "Photos disagree"), "interimAssumption", "Rendered");
    open();
    // These addresses are compared after each reload, to tell a part that was updated from one
    // that was made anew.
    Gtk::Widget* title = find("drawer_title_q1");
    Gtk::Widget* context = find("drawer_context_q1");
    Gtk::Widget* assumed = find("drawer_assumed_q1");
    ASSERT_TRUE(title && context && assumed);
    EXPECT_FALSE(struck("drawer_title_q1"));
    EXPECT_EQ(find("drawer_answered_q1"), nullptr);

    // Answered: the title is struck through, the check and the answer come; the rest stays.
    items[0]["status"] = "answered";
    items[0]["answer"] = "Bare brick";
    reload();
    drain();
    // Answering changes how the title looks, not which label it is. The context and the assumption
    // are not touched at all.
    EXPECT_EQ(find("drawer_title_q1"), title);
    EXPECT_EQ(find("drawer_context_q1"), context);
    EXPECT_EQ(find("drawer_assumed_q1"), assumed);
    EXPECT_TRUE(struck("drawer_title_q1"));
    EXPECT_NE(find("drawer_answered_q1"), nullptr);
    EXPECT_EQ(text("drawer_answer_q1"), "Bare brick");
    EXPECT_EQ(card("q1")->control(), nullptr);

    // Texts changed, the context gone, reopened: each part follows, in its place.
    items[0]["status"] = "open";
    items[0]["title"] = "Is the north wall rendered?";
    items[0]["interimAssumption"] = "Bare";
    // Erasing the key differs from setting an empty text: the question now has no context, and its
    // label must go.
    items[0].erase("context");
    reload();
    drain();
    EXPECT_EQ(find("drawer_title_q1"), title);
    EXPECT_EQ(text("drawer_title_q1"), "Is the north wall rendered?");
    EXPECT_FALSE(struck("drawer_title_q1"));
    EXPECT_EQ(find("drawer_answered_q1"), nullptr);
    EXPECT_EQ(find("drawer_context_q1"), nullptr);
    EXPECT_EQ(text("drawer_assumed_q1"), "Assumed: Bare");
    EXPECT_NE(card("q1")->control(), nullptr);

    // A context again goes back between the title's row and the assumption.
    items[0]["context"] = "Second survey";
    reload();
    drain();
    // The title sits in a row of its own, so the box that holds all the texts is two levels up.
    auto* texts = dynamic_cast<Gtk::Box*>(find("drawer_title_q1")->get_parent()->get_parent());
    ASSERT_NE(texts, nullptr);
    std::vector<Gtk::Widget*> order = texts->get_children();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], find("drawer_context_q1"));
    // The assumption's label has a wrapper around it while the context is a direct child, hence
    // the parent here. A context merely appended at the end would be in the third place and fail.
    EXPECT_EQ(order[2], find("drawer_assumed_q1")->get_parent());
}

TEST_F(DrawerTest, ContinueNeedsAnAnsweredQuestionThatTakesAnswers) {
    struct Row {
        const char* kind;
        const char* status;
        bool enabled;
    };
    start(900, 900);
    // Neither half is enough alone: an answered risk flag and an open info request both leave the
    // button off. The question must take answers and have one.
    for (const Row& row : {Row{"risk_flag", "answered", false}, Row{"info_request", "open", false},
                           Row{"info_request", "answered", true}, Row{"provisional_scope", "answered", true}}) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.status);
        items = {clarificationJson("q", row.kind, "info", row.status, "Q")};
        if (sheet) drop(sheet);
        open();
        EXPECT_EQ(sensitive("clarifications_continue"), row.enabled);
    }
    // Uses the sheet of the last row, whose button is enabled, so that row has to stay an enabled
    // one.
    tap("clarifications_continue");
    EXPECT_EQ(continued, 1);
}

TEST_F(DrawerTest, TheContinueMessageGoesToTheSessionAndBringsBackThePanel) {
    start(900, 900);
    chatFor();
    panel()->setMinimized(true);
    settle();
    // Makes sure that the panel really is minimized; otherwise the later check would pass without
    // anything having happened.
    ASSERT_TRUE(container->read(vondi::floatingChatPanelControllerProvider).isMinimized);
    // Called directly, without a sheet, so this tests the message and the panel apart from the
    // button.
    quillory::postClarificationsContinueMessage(root->ref(), "a1", context());
    ASSERT_TRUE(pumpUntil([&] { return continueMessageSent(); }));
    EXPECT_FALSE(container->read(vondi::floatingChatPanelControllerProvider).isMinimized);
    // The exact wording matters because the message names the call by which the assistant reads
    // the answers.
    EXPECT_EQ(std::string(quillory::kClarificationsContinueMessage),
              "I've answered your open assessment information requests. Call list_information_requests to read my "
              "answers, then continue and incorporate them into the assessment.");
}

TEST_F(DrawerTest, TwoHundredCardsBuildTheirControlsAsTheyComeIntoView) {
    for (int i = 0; i < 200; ++i) add("q" + std::to_string(i));
    open();
    // All the cards exist from the start; what waits for scrolling is the answer control inside
    // each.
    ASSERT_EQ(sheet->cardCount(), 200u);
    // A card whose control is not built yet returns null, so this counts the ones built so far.
    auto controls = [&] {
        int count = 0;
        for (int i = 0; i < 200; ++i) count += card("q" + std::to_string(i))->control() != nullptr;
        return count;
    };
    EXPECT_NE(card("q0")->control(), nullptr);
    // A loose bound: enough for the cards in view and some around them, but far from 200.
    EXPECT_LT(controls(), 60);
    EXPECT_EQ(card("q199")->control(), nullptr);
    auto adjustment = sheet->scroller()->get_vadjustment();
    // GTK limits the value to the upper end less one page, so this scrolls exactly to the bottom.
    adjustment->set_value(adjustment->get_upper());
    drain();
    // Scrolling alone has to build the last card's control; nothing was reloaded in between.
    EXPECT_NE(card("q199")->control(), nullptr);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// Needs no sheet, so it uses the shared fixture directly and calls the posting function itself.
class ContinueFailureTest : public ClarificationsTest {};

TEST_F(ContinueFailureTest, AThrowWhileStartingIsLoggedAndToasted) {
    // The chat panel's state cannot be read: the continue message fails as it starts.
    extraOverrides.push_back(vondi::floatingChatPanelControllerProvider.overrideWith(
        []() -> std::shared_ptr<vondi::FloatingChatPanelController> { throw std::runtime_error("panel gone"); }));
    // Comes after the override, so that the window and its providers are set up with the one that
    // throws.
    start(900, 900);
    chatFor();
    quillory::postClarificationsContinueMessage(root->ref(), "a1", context());
    // The exception must be caught inside the call. One that escaped would end the test before the
    // log could be checked.
    settle();
    EXPECT_TRUE(logged("error", "ClarificationsDrawer: failed to post continue message: "));
    // One failure gives one message to the user, which has to carry the text of the exception.
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts().front().rfind("Failed to send message: ", 0), 0u) << toasts().front();
    EXPECT_NE(toasts().front().find("panel gone"), std::string::npos) << toasts().front();
}

}  // namespace
}  // namespace assessment_views_testing
