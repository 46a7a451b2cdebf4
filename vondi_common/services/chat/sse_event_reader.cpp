/*
 * Turns pieces of a response body into events. The splitter yields lines, handleLine gathers name,
 * data and sequence from them, and a blank line hands a complete event to the sink and clears the
 * fields. A single data line found in the added bytes stays a view into them, so add copies it
 * with keepData before it returns or throws. Passing a size cap stops the reader until reset.
 */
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
    // "v2:12" and "+12" both give 12; the plus is removed by hand because from_chars refuses it.
    // "12x", "-3", "0" and a number too large for 64 bits give 0.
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
    dataView_ = {};
    dataInChunk_ = false;
    sequence_ = 0;
}

void SseEventReader::reset() {
    lines_ = Utf8LineSplitter(maxLineBytes);
    clearEvent();
    stopped_ = false;
}

void SseEventReader::keepData() {
    if (!dataInChunk_) return;
    data_.assign(dataView_);
    dataView_ = {};
    dataInChunk_ = false;
}

void SseEventReader::oversized(std::size_t length, SseEventSink& sink) {
    keepData();
    // Stopping comes before the callback, so the sink finds the reader already stopped when it is
    // told.
    stop();
    sink.onOversized(length, eventName_);
}

void SseEventReader::add(std::string_view bytes, SseEventSink& sink) {
    const char* const first = bytes.data();
    const char* const last = first + bytes.size();
    std::string_view line;
    // One line at a time, so a line after an oversized one is never read.
    while (!stopped_) {
        Utf8LineSplitter::Step step;
        try {
            step = lines_.next(bytes, line);
        } catch (...) {
            keepData();
            throw;
        }
        if (step == Utf8LineSplitter::Step::more) break;
        if (step == Utf8LineSplitter::Step::dropped) {
            oversized(maxLineBytes + 1, sink);
            return;
        }
        // A line begun in an earlier piece lies outside these bytes, in the splitter's storage, so
        // its data must be copied and not kept as a view.
        handleLine(line, line.data() >= first && line.data() < last, sink);
    }
    // The bytes go when this returns.
    keepData();
    if (!stopped_ && lines_.lineOverCap()) oversized(maxLineBytes + 1, sink);
}

void SseEventReader::end(SseEventSink& sink) {
    if (stopped_) return;
    for (const std::string& line : lines_.close()) {
        handleLine(line, false, sink);
        if (stopped_) return;
    }
    if (lines_.droppedLines() != 0 || lines_.lineOverCap()) oversized(maxLineBytes + 1, sink);
}

void SseEventReader::handleLine(std::string_view line, bool inChunk, SseEventSink& sink) {
    sink.onLine();
    if (stopped_) return;
    if (line.empty()) {
        if (!eventName_.empty() && !data().empty()) {
            // Name, data and sequence leave the members before the callback, so a sink that clears
            // the reader's event cannot disturb the one it is being given. clearEvent drops only
            // the view, not the bytes that payload points to.
            const std::string name = std::move(eventName_);
            std::string joined;
            std::string_view payload = dataView_;
            if (!dataInChunk_) {
                joined = std::move(data_);
                payload = joined;
            }
            const std::int64_t sequence = sequence_;
            clearEvent();
            sink.onEvent(name, payload, sequence);
            return;
        }
        // An event without a name or without data is dropped, together with any id it carried.
        clearEvent();
    } else if (sse_reader_detail::startsWith(line, "event:")) {
        eventName_.assign(sse_reader_detail::fieldValue(line, 6));
    } else if (sse_reader_detail::startsWith(line, "data:")) {
        const std::string_view value = sse_reader_detail::fieldValue(line, 5);
        if (data().empty()) {
            // The usual event has one data line: it is read where it lies.
            data_.clear();
            dataInChunk_ = inChunk;
            if (inChunk) {
                dataView_ = value;
            } else {
                data_.assign(value);
            }
        } else {
            keepData();
            data_.push_back('\n');
            data_.append(value);
        }
        // The joined size is checked, so many short data lines meet the cap just as one long line
        // does.
        if (data().size() > maxEventDataBytes) oversized(data().size(), sink);
    } else if (sse_reader_detail::startsWith(line, "id:")) {
        if (std::int64_t sequence = sequenceFromId(sse_reader_detail::fieldValue(line, 3))) sequence_ = sequence;
    }
}

}  // namespace vondi
