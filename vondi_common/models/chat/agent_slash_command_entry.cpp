/*
 * Builds slash command entries from JSON, with one token reader serving both subcommands and
 * options. Missing texts become empty strings, missing lists become empty lists, and flags stay
 * false unless the server sends a real true.
 */
#include "vondi_common/models/chat/agent_slash_command_entry.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

// An absent list and an empty one look the same to the caller. Dropping non-text items closes the
// gaps: ["a", 1, "b"] gives "a", "b", so positions may differ from the JSON.
std::vector<std::string> textItems(const Json& json, std::string_view key) {
    std::vector<std::string> out;
    const Json* list = presentMember(json, key);
    if (!list) return out;
    if (!list->is_array()) throwWrongType(*list, "List<dynamic>?", key);
    for (const Json& item : *list) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

// Only the JSON boolean true counts. The text "true" or the number 1 reads as false and raises
// nothing, unlike a text member of the wrong type.
bool exactlyTrue(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

AgentSlashToken AgentSlashToken::fromJson(const Json& json) {
    requireObject(json);
    AgentSlashToken token;
    token.name = optionalText(json, "name").value_or("");
    token.aliases = textItems(json, "aliases");
    token.description = optionalText(json, "description").value_or("");
    token.valueHint = optionalText(json, "value_hint").value_or("");
    token.takesValue = exactlyTrue(json, "takes_value");
    return token;
}

AgentSlashCommandEntry AgentSlashCommandEntry::fromJson(const Json& json) {
    requireObject(json);
    AgentSlashCommandEntry command;
    command.name = optionalText(json, "name").value_or("");
    command.aliases = textItems(json, "aliases");
    command.description = optionalText(json, "description").value_or("");
    command.argumentHint = optionalText(json, "argument_hint").value_or("");
    command.scope = optionalText(json, "scope").value_or("");
    command.hidden = exactlyTrue(json, "hidden");
    // Both lists share the token reader, so a key added there is read for subcommands and options
    // alike.
    command.subcommands = readObjectListSkipping(json, "subcommands", &AgentSlashToken::fromJson);
    command.options = readObjectListSkipping(json, "options", &AgentSlashToken::fromJson);
    return command;
}

}  // namespace vondi
