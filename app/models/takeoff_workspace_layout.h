#pragma once

// The stored form of a take-off workbench (format version 1): compact JSON
// kept in the local preferences under "takeoff_workspace.v1." + assessment id.
// Back and forward histories are not stored. A stored layout is local data
// anyone could have edited: reading it repairs what can be repaired and
// rejects the rest, never trusting a value it has not checked.

#include "app/models/takeoff_workbench.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr int takeoffWorkspaceLayoutVersion = 1;

std::string takeoffWorkspaceStorageKey(std::string_view assessmentId);

std::string encodeTakeoffWorkspaceLayout(const TakeoffWorkspaceState& state);

struct TakeoffWorkspaceLayoutReading {
    enum class Outcome {
        // state holds the repaired layout.
        restored,
        // Another format version: left alone without a word.
        otherVersion,
        // Unusable: not JSON, or a member of the wrong type; problem says which.
        rejected,
    };
    Outcome outcome = Outcome::rejected;
    std::optional<TakeoffWorkspaceState> state;
    // Raised above every stored "panel_" number, so new ids never repeat one.
    // Stored numbers fit an int; the counter is wider, so that counting on from
    // the largest of them cannot overflow.
    std::int64_t nextPanelNumber = 1;
    std::string problem;
};

// Reads stored text; nextPanelNumber is the holder's current one.
TakeoffWorkspaceLayoutReading readTakeoffWorkspaceLayout(std::string_view text, std::int64_t nextPanelNumber);

}  // namespace quillory
