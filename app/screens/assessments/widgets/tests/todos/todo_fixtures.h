#pragma once

// Small to-dos and tasks for the to-do tests.

#include "app/models/assessment_todo.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/user.h"

#include <memory>
#include <optional>
#include <string>

namespace todo_fixtures {

inline std::shared_ptr<vondi::LineItem> task(std::string id = "t1") {
    auto item = std::make_shared<vondi::LineItem>(std::move(id));
    item->name = "Check wall height";
    return item;
}

inline vondi::MessagePtr message(std::string id, std::optional<std::string> type, std::optional<std::string> audience,
                                 std::optional<std::string> answers = std::nullopt) {
    auto m = std::make_shared<vondi::Message>(std::move(id));
    m->messageType = std::move(type);
    m->audience = std::move(audience);
    m->answersQuestionId = std::move(answers);
    return m;
}

inline vondi::MessagePtr humanQuestion(std::string id) { return message(std::move(id), "AGENT_QUESTION", "human"); }

inline quillory::AssessmentTodo todo(quillory::TodoType type, std::shared_ptr<vondi::LineItem> item = task()) {
    quillory::AssessmentTodo out;
    out.task = std::move(item);
    out.todoType = type;
    return out;
}

}  // namespace todo_fixtures
