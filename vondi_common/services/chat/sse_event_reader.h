#pragma once

// The line grammar of the agent's event streams: bytes in, events out.
// Kept apart from the connection handling so it can be fed any split of the
// bytes.

#include "vondi_common/api/http_streaming_connection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vondi {

// What the reader hands on. A callback may call SseEventReader::stop(), after
// which the bytes still held are not read.
class SseEventSink {
public:
    virtual ~SseEventSink() = default;
    // Every line, whatever it holds (blank and comment lines included).
    virtual void onLine() = 0;
    // A complete event: a name and data were both given. data is valid
    // during the call only (it is mostly a view into the bytes being read).
    virtual void onEvent(const std::string& name, std::string_view data, std::int64_t sequence) = 0;
    // The event being read grew past the cap, or a line did.
    virtual void onOversized(std::size_t dataLength, const std::string& eventName) = 0;
};

class SseEventReader {
public:
    static constexpr std::size_t maxEventDataBytes = 1048576;
    // A line may carry the whole cap after its field name.
    static constexpr std::size_t maxLineBytes = maxEventDataBytes + sizeof("data: ") - 1;

    // Throws FormatException for a line that is not UTF-8 (the lines before
    // it have been handed on by then).
    void add(std::string_view bytes, SseEventSink& sink);
    void add(const Bytes& bytes, SseEventSink& sink) {
        add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), sink);
    }
    // The end of the body: an unterminated last line still counts.
    void end(SseEventSink& sink);
    // Forgets the event being read.
    void clearEvent();
    // Reads nothing more until reset().
    void stop() { stopped_ = true; }
    // A fresh reader for the next response.
    void reset();

    // The value of an "id:" line's field: the sequence it names, or 0 to leave
    // the current one.
    static std::int64_t sequenceFromId(std::string_view value);

private:
    // inChunk: the line lies in the bytes being added, not in the splitter.
    void handleLine(std::string_view line, bool inChunk, SseEventSink& sink);
    void oversized(std::size_t length, SseEventSink& sink);
    std::string_view data() const { return dataInChunk_ ? dataView_ : std::string_view(data_); }
    // Copies a data view into data_ before its bytes go.
    void keepData();

    Utf8LineSplitter lines_{maxLineBytes};
    std::string eventName_;
    // The event's data: a single line stays a view into the bytes being
    // added until they go, more lines are joined in data_.
    std::string data_;
    std::string_view dataView_;
    bool dataInChunk_ = false;
    std::int64_t sequence_ = 0;
    bool stopped_ = false;
};

}  // namespace vondi
