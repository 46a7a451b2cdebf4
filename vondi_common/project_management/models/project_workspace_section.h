#pragma once

// The sections of a project workspace and which items its day rail shows.

#include <cstdint>
#include <string>

namespace vondi {

struct ProjectSection {
    std::string id;
    int number = 0;
    std::string title;

    static ProjectSection flow() { return {"flow", 2, "Task flow"}; }
    static ProjectSection schedule() { return {"schedule", 3, "Schedule"}; }
};

enum class DayRailScope : std::uint8_t { mine, all };

}  // namespace vondi
