#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One message of a thread: a line item's messages (the agent's questions
// and their answers), a task's or a ticket's comments.
class Message : public BaseModel {
public:
    std::string content;
    std::string sender;
    // "AGENT_QUESTION" marks a question of the agent.
    std::optional<std::string> messageType;
    // "human" marks a question for a person.
    std::optional<std::string> audience;
    std::vector<std::string> options;
    bool multiSelect = false;
    std::optional<std::string> resolution;
    std::optional<std::string> answersQuestionId;
    std::vector<std::string> photoIds;
    // Always a JSON object.
    Json metadata = Json::object();
    // Read only: never written back.
    std::optional<std::string> lineItemId;
    std::optional<std::string> lineItemName;

    Message() = default;
    explicit Message(std::string id) : BaseModel(std::move(id)) {}

    // "id" must be a text; wrongly typed members raise TypeError, a malformed
    // time FormatException. Unreadable metadata gives an empty map.
    static MessagePtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

}  // namespace vondi
