#pragma once

#include <memory>

namespace vondi {

// While one lives on this thread (never across a wait), users read from the
// parser's tape (assignees, creators) whose JSON is the same are one shared
// User, as a list reply names the same few people in thousands of lines;
// copies of a line already share their users and nothing changes a user
// through a line. With placeTogether, for a list kept whole, its lines are
// also placed side by side in large blocks, each freed when its last line goes.
class LineListReading {
public:
    explicit LineListReading(bool placeTogether);
    ~LineListReading();
    LineListReading(const LineListReading&) = delete;
    LineListReading& operator=(const LineListReading&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
    State* previous_;
};

}  // namespace vondi
