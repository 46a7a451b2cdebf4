#include "vondi_common/services/chat/sse_event_reader.h"

#include <charconv>

namespace vondi {

namespace sse_reader_detail {
namespace {

// The rest of the line after the field name, one leading blank dropped.
std::string_view fieldValue(std::string_view line, std::size_t from) {
    std::string_view value = line.substr(from);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return value;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace
}  // namespace sse_reader_detail

std::int64_t SseEventReader::sequenceFromId(std::string_view value) {
    if (value.find('\0') != std::string_view::npos) return 0;
    if (sse_reader_detail::startsWith(value, "v2:")) value.remove_prefix(3);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    std::int64_t number = 0;
    const char* end = value.data() + value.size();
    auto [at, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || at != end || number <= 0) return 0;
    return number;
}

void SseEventReader::clearEvent() {
    eventName_.clear();
    data_.clear();
    sequence_ = 0;
}

void SseEventReader::reset() {
    lines_ = Utf8LineSplitter(maxLineBytes);
    clearEvent();
    stopped_ = false;
}

void SseEventReader::checkOverCap(SseEventSink& sink) {
    if (lines_.droppedLines() == 0 && !lines_.lineOverCap()) return;
    stop();
    sink.onOversized(maxLineBytes + 1, eventName_);
}

void SseEventReader::add(std::string_view bytes, SseEventSink& sink) {
    // One line ending at a time, so a line after an oversized one in the same
    // chunk is never read.
    while (!bytes.empty() && !stopped_) {
        std::size_t cut = bytes.find_first_of("\r\n");
        cut = cut == std::string_view::npos ? bytes.size() : cut + 1;
        for (const std::string& line : lines_.add(bytes.substr(0, cut))) {
            handleLine(line, sink);
            if (stopped_) return;
        }
        bytes.remove_prefix(cut);
        checkOverCap(sink);
    }
}

void SseEventReader::end(SseEventSink& sink) {
    if (stopped_) return;
    for (const std::string& line : lines_.close()) {
        handleLine(line, sink);
        if (stopped_) return;
    }
    checkOverCap(sink);
}

void SseEventReader::handleLine(std::string_view line, SseEventSink& sink) {
    sink.onLine();
    if (stopped_) return;
    if (line.empty()) {
        if (!eventName_.empty() && !data_.empty()) {
            const std::string name = std::move(eventName_);
            const std::string data = std::move(data_);
            const std::int64_t sequence = sequence_;
            clearEvent();
            sink.onEvent(name, data, sequence);
            return;
        }
        clearEvent();
    } else if (sse_reader_detail::startsWith(line, "event:")) {
        eventName_.assign(sse_reader_detail::fieldValue(line, 6));
    } else if (sse_reader_detail::startsWith(line, "data:")) {
        if (!data_.empty()) data_.push_back('\n');
        data_.append(sse_reader_detail::fieldValue(line, 5));
        if (data_.size() > maxEventDataBytes) {
            stop();
            sink.onOversized(data_.size(), eventName_);
        }
    } else if (sse_reader_detail::startsWith(line, "id:")) {
        if (std::int64_t sequence = sequenceFromId(sse_reader_detail::fieldValue(line, 3))) sequence_ = sequence;
    }
}

}  // namespace vondi
