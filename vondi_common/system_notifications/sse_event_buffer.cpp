#include "vondi_common/system_notifications/sse_event_buffer.h"

namespace vondi {

namespace {

std::string_view trimmedField(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

void SseEventBuffer::clear() {
    eventName_.clear();
    data_.clear();
    if (overlong_) data_.shrink_to_fit();
    overlong_ = false;
}

std::optional<std::string> SseEventBuffer::addLine(std::string_view line) {
    if (line.empty()) {
        std::optional<std::string> ended;
        if (!overlong_ && !eventName_.empty()) ended = eventName_;
        clear();
        return ended;
    }
    if (line.starts_with("event:")) {
        eventName_ = std::string(trimmedField(line.substr(6)));
    } else if (line.starts_with("data:")) {
        if (overlong_) return std::nullopt;
        const std::string_view data = trimmedField(line.substr(5));
        const std::size_t added = data.size() + (data_.empty() ? 0 : 1);
        if (data_.size() + added > maxDataBytes_) {
            overlong_ = true;
            data_.clear();
            return std::nullopt;
        }
        if (!data_.empty()) data_ += '\n';
        data_.append(data);
    }
    return std::nullopt;
}

}  // namespace vondi
