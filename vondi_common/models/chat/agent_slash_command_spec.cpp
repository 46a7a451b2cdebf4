/*
 * Builds slash command specs from JSON: the command reader takes its own members, then passes the
 * subcommand and option lists to the token reader. AgentSlashCommandEntry reads the same keys by
 * the same rules, so a change of the wire shape concerns both.
 */
#include "vondi_common/models/chat/agent_slash_command_spec.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

// Absence gives an empty list and a value that is no list throws, while a stray item inside a list
// is merely dropped: ["x", null] gives "x".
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

// Tests the JSON type before reading the value, so a flag sent as "true" or 1 comes out false
// instead of raising an error.
bool exactlyTrue(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

AgentSlashTokenSpec AgentSlashTokenSpec::fromJson(const Json& json) {
    requireObject(json);
    AgentSlashTokenSpec spec;
    // A missing name becomes an empty string and does not reject the token, so callers may meet
    // nameless ones.
    spec.name = optionalText(json, "name").value_or("");
    spec.aliases = textItems(json, "aliases");
    spec.description = optionalText(json, "description").value_or("");
    spec.valueHint = optionalText(json, "value_hint").value_or("");
    spec.takesValue = exactlyTrue(json, "takes_value");
    return spec;
}

AgentSlashCommandSpec AgentSlashCommandSpec::fromJson(const Json& json) {
    requireObject(json);
    AgentSlashCommandSpec spec;
    spec.name = optionalText(json, "name").value_or("");
    spec.aliases = textItems(json, "aliases");
    spec.description = optionalText(json, "description").value_or("");
    spec.argumentHint = optionalText(json, "argument_hint").value_or("");
    spec.scope = optionalText(json, "scope").value_or("");
    spec.hidden = exactlyTrue(json, "hidden");
    spec.subcommands = readObjectListSkipping(json, "subcommands", &AgentSlashTokenSpec::fromJson);
    spec.options = readObjectListSkipping(json, "options", &AgentSlashTokenSpec::fromJson);
    return spec;
}

}  // namespace vondi
