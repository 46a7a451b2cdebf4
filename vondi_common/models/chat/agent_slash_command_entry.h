#pragma once

// The server's catalogue of slash commands: each command with its
// subcommands and options.

#include "vondi_common/utils/json.h"

#include <string>
#include <vector>

namespace vondi {

// A subcommand or an option of a command.
struct AgentSlashToken {
    std::string name;
    std::vector<std::string> aliases;
    std::string description;
    std::string valueHint;
    bool takesValue = false;

    // A text member holding neither text nor null, or a list member holding
    // no list, raises TypeError; list items that are not texts are dropped.
    static AgentSlashToken fromJson(const Json& json);
};

struct AgentSlashCommandEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::string description;
    std::string argumentHint;
    std::string scope;
    bool hidden = false;
    std::vector<AgentSlashToken> subcommands;
    std::vector<AgentSlashToken> options;

    // As AgentSlashToken::fromJson; list items that are not objects are skipped.
    static AgentSlashCommandEntry fromJson(const Json& json);
};

}  // namespace vondi
