#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// Builds server-sent events from lines: "event:" names the event, "data:"
// lines carry its data, an empty line ends it. Other lines (comments, ids,
// retry fields) are ignored. Data beyond maxDataBytes drops the whole event.
class SseEventBuffer {
public:
    explicit SseEventBuffer(std::size_t maxDataBytes) : maxDataBytes_(maxDataBytes) {}

    // The name of the event this line ends: only for an empty line after a
    // non-empty name whose data stayed within the cap. The buffer is cleared
    // at every empty line.
    std::optional<std::string> addLine(std::string_view line);

    const std::string& data() const { return data_; }
    void clear();

private:
    std::size_t maxDataBytes_;
    std::string eventName_;
    std::string data_;
    bool overlong_ = false;
};

}  // namespace vondi
