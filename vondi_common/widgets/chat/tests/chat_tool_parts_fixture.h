/*
 * Builds tool data and wraps it in a message part, so that a test names only the fields it cares
 * about; left alone, the part is completed and has the id p1.
 */
#pragma once

// Tool parts built from short JSON texts, for the tool timeline's tests.

#include "vondi_common/models/chat/chat_message.h"

#include <optional>
#include <string>

namespace vondi::chat_testing {

inline ToolPartData toolData(std::string name, std::string arguments = "", std::optional<std::string> output = {},
                             std::optional<std::string> error = {}) {
    ToolPartData data;
    data.name = std::move(name);
    // Empty arguments leave the field at its default, since an empty text is not valid JSON.
    if (!arguments.empty()) data.arguments = makeSharedJson(Json::parse(arguments));
    data.output = std::move(output);
    data.error = std::move(error);
    return data;
}

inline Part toolPart(ToolPartData data, std::optional<ToolPartState> status = ToolPartState::completed,
                     std::string id = "p1") {
    Part part;
    part.id = std::move(id);
    part.type = PartType::tool;
    part.status = status;
    part.tool = std::move(data);
    return part;
}

}  // namespace vondi::chat_testing
