#pragma once

// What the compose dialog starts from, and how it ended.

#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The starting content of a new mail (neither a reply nor a forward).
struct MailboxComposePrefill {
    std::vector<std::string> to{};
    std::vector<std::string> cc{};
    std::vector<std::string> bcc{};
    std::string subject{};
    std::string body{};

    // The recipients as the "To" field shows them: joined with ", ".
    std::string toFieldText() const;
};

// How the dialog ended when it did not just close.
enum class MailboxComposeResult { sent, scheduled, draftSaved };

}  // namespace vondi
