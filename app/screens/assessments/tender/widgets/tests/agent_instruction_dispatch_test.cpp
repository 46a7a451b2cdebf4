#include "app/screens/assessments/tender/agent_instruction_dispatch.h"
#include "tender_kit_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace assessment_views_testing {
namespace {

using quillory::AgentInstructionDialog;
using quillory::dispatchAgentInstruction;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using vondi::ChatDeliverySelection;

class InstructionAdapter final : public vondi::ChatDomainAdapter {
public:
    explicit InstructionAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }

private:
    std::string key_;
};

TEST(AgentInstructionCondition, OnlyAConflictMeansTheIndexingHasFinished) {
    using quillory::agentInstructionConditionAlreadyMet;
    EXPECT_TRUE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(vondi::ApiException("conflict", 409))));
    EXPECT_TRUE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(vondi::ApiError("conflict", "HTTP_409"))));
    EXPECT_FALSE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(vondi::ApiException("gone", 404))));
    EXPECT_FALSE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(vondi::ApiError("bad", "HTTP_400"))));
    EXPECT_FALSE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(vondi::ApiError("no code"))));
    EXPECT_FALSE(agentInstructionConditionAlreadyMet(std::make_exception_ptr(std::runtime_error("409"))));
}

class DispatchTest : public TenderKitTest {
protected:
    void begin() {
        start(900, 700);
        agent->setWorkerConnectedOnCreate(true);
    }
    // Each case on an assessment of its own, whose chat was never opened.
    void adapterFor(const std::string& id) {
        container->read(vondi::chatAdapterRegistryProvider)->registerAdapter(id, std::make_shared<InstructionAdapter>(id));
    }
    std::vector<std::string> posts() const {
        std::vector<std::string> out;
        for (const auto& call : agent->callLog())
            if (call.rfind("POST ", 0) == 0) out.push_back(call);
        return out;
    }
    // The POST bodies of the newest session.
    std::vector<vondi::Json> bodies(const std::string& suffix) const {
        std::vector<vondi::Json> out;
        const auto ids = agent->sessionIds();
        if (ids.empty()) return out;
        for (const auto& request : agent->requestsFor(ids.back(), suffix))
            if (request.method == "POST") out.push_back(vondi::Json::parse(request.body));
        return out;
    }
    int infoLines() const {
        int count = 0;
        for (const vondi::Json& record : logs->bufferedRecords())
            count += record.value("message", "") == "Agent instruction: file indexing already finished, sending now";
        return count;
    }
};

TEST_F(DispatchTest, GoesByTheDeliveryChoiceAndClearsItOnlyOnceSent) {
    struct Row {
        const char* name;
        ChatDeliverySelection delivery;
        std::optional<AgentFault> fault;
        int messages;  // sent now
        int triggers;  // asked for
        std::optional<ChatDeliverySelection> result;  // none: the dispatch fails
        bool infoLine;
    };
    const vondi::AgentTriggerDelay tenMinutes{10, vondi::AgentTriggerDelayUnit::minutes};
    // The trigger list loads (GET) before the trigger is made (POST); a 4xx is not tried again.
    auto triggersAnswer = [](int status, std::string body) {
        return AgentFault{.route = AgentRoute::triggers, .count = 2, .status = status, .body = std::move(body)};
    };
    const std::vector<Row> rows = {
        {"immediate", vondi::ChatDeliveryImmediate{}, std::nullopt, 1, 0, vondi::ChatDeliveryImmediate{}, false},
        {"delay", vondi::ChatDeliveryDelay{tenMinutes}, std::nullopt, 0, 1, vondi::ChatDeliveryDelay{tenMinutes}, false},
        {"file index", vondi::ChatDeliveryFileIndex{}, std::nullopt, 0, 1, vondi::ChatDeliveryFileIndex{}, false},
        {"file index already finished", vondi::ChatDeliveryFileIndex{},
         triggersAnswer(409, "indexing already finished"), 1, 1,
         vondi::ChatDeliveryImmediate{}, true},
        {"file index refused otherwise", vondi::ChatDeliveryFileIndex{},
         triggersAnswer(400, "refused"), 0, 1, std::nullopt, false},
        {"delay conflict is a failure", vondi::ChatDeliveryDelay{tenMinutes},
         triggersAnswer(409, "conflict"), 0, 1, std::nullopt, false},
        {"send fails", vondi::ChatDeliveryImmediate{},
         AgentFault{.route = AgentRoute::sendMessage, .status = 400, .body = "refused"}, 0, 0, std::nullopt, false},
    };
    begin();
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = "a" + std::to_string(++index);
        adapterFor(id);
        delivery = row.delivery;
        choice(id)->select(row.delivery);
        const int infoBefore = infoLines();
        const std::size_t sessionsBefore = agent->sessionIds().size();
        const std::size_t postsBefore = posts().size();
        if (row.fault) agent->addFault(*row.fault);
        auto sent = dispatchAgentInstruction(screen->scopes().ref(), id, "Price the roof\nonly");
        std::exception_ptr failure;
        std::optional<ChatDeliverySelection> result;
        try {
            result = settle(sent);
        } catch (const std::exception& e) {
            failure = std::current_exception();
            if (row.result) ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(bool(failure), !row.result);
        // A session never opened is started first.
        ASSERT_EQ(agent->sessionIds().size(), sessionsBefore + 1);
        ASSERT_GT(posts().size(), postsBefore);
        EXPECT_EQ(posts()[postsBefore], "POST /sessions");
        const auto messages = bodies("/messages");
        const auto triggers = bodies("/triggers");
        if (row.triggers == 0) EXPECT_TRUE(triggers.empty());
        if (row.triggers > 0) EXPECT_FALSE(triggers.empty());
        int delivered = 0;
        for (const auto& body : messages) delivered += body.value("content", "") == "Price the roof\nonly";
        if (row.messages > 0 || !row.fault || row.fault->route != AgentRoute::sendMessage)
            EXPECT_EQ(delivered, row.messages);
        if (!triggers.empty()) {
            EXPECT_EQ(triggers[0].value("type", ""), std::holds_alternative<vondi::ChatDeliveryDelay>(row.delivery)
                                                         ? "delay"
                                                         : "assessment_file_index_finished");
            EXPECT_EQ((*triggers[0].findMember("message")).value("content", ""), "Price the roof\nonly");
            if (std::holds_alternative<vondi::ChatDeliveryDelay>(row.delivery))
                EXPECT_EQ(*triggers[0].findMember("delay"), tenMinutes.toJson());
        }
        // Cleared once delivered; kept for a retry after a failure.
        EXPECT_EQ(choice(id)->state(), row.result ? std::nullopt : std::optional<ChatDeliverySelection>(row.delivery));
        EXPECT_EQ(infoLines() - infoBefore, row.infoLine ? 1 : 0);
        for (const vondi::Json& record : logs->bufferedRecords()) {
            EXPECT_EQ(record.dump().find("Price the roof"), std::string::npos) << record.dump();
            if (record.value("message", "") == "Agent instruction: file indexing already finished, sending now")
                EXPECT_NE(record.dump().find("\"assessmentId\""), std::string::npos) << record.dump();
        }
    }
}

TEST_F(DispatchTest, AnUnreadableDeliveryReachesTheCallerBeforeAnythingIsSent) {
    delivery.reset();
    begin();
    adapterFor("a1");
    choice()->select(vondi::ChatDeliveryImmediate{});
    EXPECT_THROW(settle(dispatchAgentInstruction(screen->scopes().ref(), "a1", "go")), std::runtime_error);
    EXPECT_TRUE(posts().empty());
    EXPECT_TRUE(choice()->state().has_value());
}

class InstructionDialogTest : public TenderKitTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusKept;
    Gtk::TextView* field() { return dynamic_cast<Gtk::TextView*>(find("agent_instruction_field")); }
    void type(const std::string& text) {
        field()->grab_focus();
        testing_support::InputDriver::of(*field()).type(text);
        settle();
    }
    bool sendEnabled() { return find("agent_instruction_send")->get_sensitive(); }
};

TEST_F(InstructionDialogTest, SendsTheTrimmedTextOnlyWhenThereIsOne) {
    start(1000, 800);
    auto asked = AgentInstructionDialog::show(*screen);
    settle();
    EXPECT_EQ(text("agent_instruction_title"), "Tell the agent what to do");
    EXPECT_EQ(text("agent_instruction_note"),
              "Indexing continues in the background and does not delay this instruction. If you selected a Message "
              "Trigger in chat, that selection still applies.");
    EXPECT_EQ(text("agent_instruction_hint"), "e.g. price only the concrete package for now");
    EXPECT_TRUE(find("agent_instruction_hint")->get_visible());
    EXPECT_TRUE(field()->is_focus());
    EXPECT_FALSE(sendEnabled());
    for (const char* blanks : {"   ", " \n\t \n"}) {
        field()->get_buffer()->set_text(blanks);
        settle();
        EXPECT_FALSE(sendEnabled()) << "blanks";
        EXPECT_FALSE(find("agent_instruction_hint")->get_visible());
    }
    field()->get_buffer()->set_text("\n  price the roof \n");
    settle();
    EXPECT_TRUE(sendEnabled());
    tap("agent_instruction_send");
    EXPECT_EQ(settle(asked), std::optional<std::string>("price the roof"));
    EXPECT_EQ(find("agent_instruction_dialog_card"), nullptr);

    auto cancelled = AgentInstructionDialog::show(*screen);
    settle();
    type("something");
    tap("agent_instruction_cancel");
    EXPECT_EQ(settle(cancelled), std::nullopt);

    auto dismissed = AgentInstructionDialog::show(*screen);
    settle();
    overlay->closeTop();
    EXPECT_EQ(settle(dismissed), std::nullopt);
}

TEST_F(InstructionDialogTest, RefusesTheCharacterPastTheLimitTypedOrPasted) {
    start(1000, 800);
    auto asked = AgentInstructionDialog::show(*screen);
    settle();
    auto buffer = field()->get_buffer();
    // Characters, not bytes: "é" is two bytes and one character.
    buffer->set_text(std::string(4998, 'a'));
    buffer->insert_at_cursor("é");
    EXPECT_EQ(buffer->get_char_count(), 4999);
    EXPECT_EQ(text("agent_instruction_counter"), "4999/5000");
    // A paste is cut to the room left.
    buffer->insert_at_cursor("xyz");
    EXPECT_EQ(buffer->get_char_count(), 5000);
    EXPECT_EQ(std::string(buffer->get_text()).substr(4998), "éx");
    // The 5001st character is refused.
    type("b");
    EXPECT_EQ(buffer->get_char_count(), 5000);
    EXPECT_EQ(text("agent_instruction_counter"), "5000/5000");
    tap("agent_instruction_send");
    auto sent = settle(asked);
    ASSERT_TRUE(sent);
    EXPECT_EQ(g_utf8_strlen(sent->c_str(), -1), 5000);
}

}  // namespace
}  // namespace assessment_views_testing
