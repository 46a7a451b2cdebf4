#pragma once

#include "engine/async/abort.h"
#include "engine/async/stream.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <map>
#include <memory>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The reply of a streaming request: status and headers at once, the body as
// chunks while they arrive. Reading starts with the first listener (the stream
// is broadcast, so earlier chunks would otherwise be lost). The stream ends
// when the body ends or the request is aborted; a transport failure arrives as
// an HttpTransportError first.
struct StreamedResponse {
    int statusCode = 0;
    // Lower-case names; repeated headers joined by ",".
    std::map<std::string, std::string> headers;
    engine::Stream<Bytes> stream;
};

// An open streamed reply, as HttpClientWrapper::openStreamingConnection gives
// it. Destroying the connection closes it.
class HttpStreamingConnection {
public:
    // body: whatever must live as long as the body is read (the reader).
    HttpStreamingConnection(StreamedResponse response, std::shared_ptr<engine::AbortController> abort,
                            std::shared_ptr<void> body = nullptr);
    ~HttpStreamingConnection();
    HttpStreamingConnection(const HttpStreamingConnection&) = delete;
    HttpStreamingConnection& operator=(const HttpStreamingConnection&) = delete;

    const StreamedResponse& response() const { return response_; }
    // Fired on close; the request is cancelled and the body stream ends.
    engine::AbortSignal abortSignal() const { return abort_->signal(); }
    bool isClosed() const { return closed_; }

    // Marks the connection closed and fires the abort signal unless it has
    // fired already. Later calls do nothing. Never throws.
    void close() noexcept;

private:
    StreamedResponse response_;
    std::shared_ptr<engine::AbortController> abort_;
    std::shared_ptr<void> body_;
    bool closed_ = false;
};

// Splits UTF-8 text arriving in chunks into lines at "\n", "\r\n" or "\r",
// as a line reader of an event stream needs. Lines carry no terminator.
// With a cap, a line longer than maxLineBytes is dropped whole (never
// buffered past the cap, never validated) and the lines after it go on.
class Utf8LineSplitter {
public:
    explicit Utf8LineSplitter(std::optional<std::size_t> maxLineBytes = std::nullopt) : maxLineBytes_(maxLineBytes) {}

    enum class Step { line, dropped, more };
    // Reads rest up to its next line end and consumes what it read: `line`
    // with the line in `line` (a view into rest's bytes when the line lies
    // whole in them, else into the splitter; valid until the next call),
    // `dropped` when a line over the cap ended, `more` when rest ran out
    // (its bytes are kept for the next call). Throws FormatException when
    // the line is not valid UTF-8; the line is consumed.
    Step next(std::string_view& rest, std::string_view& line);

    // The lines these bytes complete. Throws FormatException when a line is
    // not valid UTF-8; with `failure` given, that exception goes there instead
    // and the lines before the bad one are still returned.
    std::vector<std::string> add(std::string_view chunk, std::exception_ptr* failure = nullptr);
    std::vector<std::string> add(const Bytes& chunk, std::exception_ptr* failure = nullptr) {
        return add(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()), failure);
    }
    // The unterminated last line, if any.
    std::vector<std::string> close();
    // Lines dropped for their length so far.
    std::size_t droppedLines() const { return droppedLines_; }
    // Whether the line being read has already passed the cap (before its end arrives).
    bool lineOverCap() const { return overlong_; }

private:
    void append(std::string_view part);

    std::optional<std::size_t> maxLineBytes_;
    std::string pending_;
    bool handedPending_ = false;  // pending_ went out as a line: empty it first
    bool skipLineFeed_ = false;   // the last chunk ended in "\r"
    bool overlong_ = false;       // the current line passed the cap
    std::size_t droppedLines_ = 0;
};

// The body stream as lines. Listens to bytes with its first listener and
// cancels it with its last, which ends the lines; a decoding failure is
// delivered as an error and ends the lines. maxLineBytes as in Utf8LineSplitter.
engine::Stream<std::string> utf8Lines(const engine::Stream<Bytes>& bytes,
                                      std::optional<std::size_t> maxLineBytes = std::nullopt);

}  // namespace vondi
