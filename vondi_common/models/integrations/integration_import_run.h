#pragma once

// The import runs of the job-management integrations: one run's snapshot as
// the backend reports it, what happens to items already linked to an
// assessment, and the failure of a start while another run is active.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One item an import run failed on.
struct IntegrationImportFailure {
    std::string itemId;
    std::string itemLabel;
    std::string attachment;
    std::string error;

    static IntegrationImportFailure fromJson(const Json& json);
};

// One item an import run handled.
struct IntegrationImportResult {
    std::string itemId;
    std::string itemLabel;
    std::string assessmentId;
    // "imported", "updated", "skipped" (the default) or "failed".
    std::string outcome = "skipped";

    static IntegrationImportResult fromJson(const Json& json);
};

// One snapshot of a server-side import run, as the backend reports it.
struct IntegrationImportRun {
    std::string id;
    // "QUEUED" when the server leaves it out.
    std::string status = "QUEUED";
    bool cancelRequested = false;
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::int64_t imported = 0;
    std::int64_t updated = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    std::vector<IntegrationImportFailure> failures;
    std::vector<IntegrationImportResult> results;
    // None when absent or empty.
    std::optional<std::string> lastError;

    // While "QUEUED" or "RUNNING"; every other status is final.
    bool isActive() const { return status == "QUEUED" || status == "RUNNING"; }

    // TypeError for a reply that is not an object, a missing id or a member of
    // the wrong type; FormatException for a counter beyond 64 bits.
    static IntegrationImportRun fromJson(const Json& json);
};

// What a start does with an item that is already linked to an assessment:
// re-sync that assessment, leave it alone, or link a new one instead.
enum class IntegrationImportExisting { update, skip, createNew };

// A start refused because the integration already runs an import.
class IntegrationImportActiveException : public std::exception {
public:
    IntegrationImportActiveException(std::string runId, std::string message);

    // The run that is active.
    const std::string& runId() const { return runId_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string runId_;
    std::string message_;
};

// The run id of a start refused as a conflict: the reply body's non-empty
// text "runId" when the body is a JSON object; none for anything else.
std::optional<std::string> integrationImportActiveRunId(const std::string& conflictBody);

}  // namespace vondi
