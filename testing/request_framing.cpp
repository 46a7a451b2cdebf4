#include "testing/request_framing.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace testing_support {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// "GET /a%20b?x HTTP/1.1" -> "/a%20b?x"; an absolute-form target loses its scheme and authority.
std::string targetOf(std::string_view requestLine) {
    std::size_t first = requestLine.find(' ');
    std::size_t last = requestLine.rfind(' ');
    if (first == std::string_view::npos || last <= first) return std::string(requestLine);
    std::string_view target = requestLine.substr(first + 1, last - first - 1);
    if (std::size_t scheme = target.find("://"); !target.starts_with('/') && scheme != std::string_view::npos) {
        std::size_t path = target.find_first_of("/?", scheme + 3);
        if (path == std::string_view::npos) return "/";
        return (target[path] == '?' ? "/" : "") + std::string(target.substr(path));
    }
    return std::string(target);
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void RequestFraming::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        if (state_ == State::Body || state_ == State::ChunkData) {
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
            bytes.remove_prefix(n);
            remaining_ -= n;
            if (remaining_ == 0) state_ = state_ == State::Body ? State::Head : State::ChunkEnd;
            continue;
        }
        std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            line_.append(bytes);
            return;
        }
        line_.append(bytes.substr(0, newline));
        bytes.remove_prefix(newline + 1);
        std::string line = std::move(line_);
        line_.clear();
        if (line.ends_with('\r')) line.pop_back();
        onLine(line);
    }
}

void RequestFraming::onLine(std::string_view line) {
    switch (state_) {
    case State::Head:
        if (!sawRequestLine_) {
            if (line.empty()) return;  // stray blank lines between requests are allowed
            targets_.push_back(targetOf(line));
            sawRequestLine_ = true;
            chunked_ = false;
            contentLength_ = 0;
        } else if (!line.empty()) {
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) return;
            std::string_view name = trim(line.substr(0, colon));
            std::string value(trim(line.substr(colon + 1)));
            if (equalsIgnoreCase(name, "Content-Length")) {
                contentLength_ = std::strtoull(value.c_str(), nullptr, 10);
            } else if (equalsIgnoreCase(name, "Transfer-Encoding")) {
                chunked_ = g_ascii_strcasecmp(value.c_str(), "identity") != 0;
            }
        } else {
            sawRequestLine_ = false;
            if (chunked_) {
                state_ = State::ChunkSize;
            } else if (contentLength_ > 0) {
                remaining_ = contentLength_;
                state_ = State::Body;
            }
        }
        return;
    case State::ChunkSize: {
        std::string size(line.substr(0, line.find(';')));
        remaining_ = std::strtoull(size.c_str(), nullptr, 16);
        state_ = remaining_ == 0 ? State::Trailer : State::ChunkData;
        return;
    }
    case State::ChunkEnd:
        state_ = State::ChunkSize;
        return;
    case State::Trailer:
        if (line.empty()) state_ = State::Head;
        return;
    case State::Body:
    case State::ChunkData:
        return;
    }
}

std::optional<std::string> RequestFraming::takeTarget() {
    if (targets_.empty()) return std::nullopt;
    std::string target = std::move(targets_.front());
    targets_.pop_front();
    return target;
}

}  // namespace testing_support
