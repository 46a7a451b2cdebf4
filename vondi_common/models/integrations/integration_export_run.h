#pragma once

// A queued export as the backend reports it while it runs, and the refusal
// of an export while another of the same integration runs.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace vondi {

struct IntegrationExportRun {
    std::string id;
    std::string status;
    // The export's result once the run has completed.
    std::optional<Json> response;
    std::optional<std::int64_t> errorStatus;
    // A text as sent; any other value as its JSON text.
    std::optional<std::string> error;

    // "COMPLETED" and "FAILED" end a run; every other status, "" too, is still going.
    bool hasEnded() const { return status == "COMPLETED" || status == "FAILED"; }

    // "id" is required; TypeError for a wrong type, FormatException for an
    // error status beyond 64 bits.
    static IntegrationExportRun fromJson(const Json& json);
};

class IntegrationExportActiveException : public std::exception {
public:
    explicit IntegrationExportActiveException(std::string message) : message_(std::move(message)) {}

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace vondi
