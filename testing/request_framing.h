#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// Equal when ASCII letters are compared without case (header names).
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Follows HTTP/1.1 request framing on one connection (heads, Content-Length
// and chunked bodies, pipelining) and keeps each request-target byte for byte
// as sent. SoupServer only exposes targets decoded; the fake backend logs them
// raw through this.
class RequestFraming {
public:
    void feed(std::string_view bytes);
    // The oldest target not yet taken, in origin form ("/path?query").
    std::optional<std::string> takeTarget();

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };
    void onLine(std::string_view line);

    State state_ = State::Head;
    std::string line_;
    bool sawRequestLine_ = false;
    bool chunked_ = false;
    std::uint64_t contentLength_ = 0;
    std::uint64_t remaining_ = 0;
    std::deque<std::string> targets_;
};

}  // namespace testing_support
