#include "vondi_common/api/http_streaming_connection.h"

#include "vondi_common/utils/errors.h"

#include <glib.h>

namespace vondi {

HttpStreamingConnection::HttpStreamingConnection(StreamedResponse response,
                                                 std::shared_ptr<engine::AbortController> abort,
                                                 std::shared_ptr<void> body)
    : response_(std::move(response)), abort_(std::move(abort)), body_(std::move(body)) {}

HttpStreamingConnection::~HttpStreamingConnection() { close(); }

void HttpStreamingConnection::close() noexcept {
    if (closed_) return;
    closed_ = true;
    try {
        if (!abort_->aborted()) abort_->abort("connection closed");
    } catch (...) {
        // An abort listener failing must not escape close().
    }
}

namespace {

// U+0000 is valid UTF-8, though GLib's check refuses it: validate around it.
void checkUtf8(const std::string& line) {
    std::string_view rest = line;
    while (true) {
        const std::size_t nul = rest.find('\0');
        const std::string_view part = rest.substr(0, nul);
        if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) {
            throw FormatException("Invalid UTF-8 byte sequence in a streamed line");
        }
        if (nul == std::string_view::npos) return;
        rest.remove_prefix(nul + 1);
    }
}

}  // namespace

void Utf8LineSplitter::append(std::string_view part) {
    if (overlong_) return;
    if (maxLineBytes_ && pending_.size() + part.size() > *maxLineBytes_) {
        overlong_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
        return;
    }
    pending_.append(part);
}

std::vector<std::string> Utf8LineSplitter::add(std::string_view chunk, std::exception_ptr* failure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    if (skipLineFeed_ && !chunk.empty()) {
        if (chunk.front() == '\n') start = 1;
        skipLineFeed_ = false;
    }
    for (std::size_t i = start; i < chunk.size(); ++i) {
        char c = chunk[i];
        if (c != '\n' && c != '\r') continue;
        append(chunk.substr(start, i - start));
        if (overlong_) {
            overlong_ = false;
            ++droppedLines_;
        } else {
            if (failure) {
                try {
                    checkUtf8(pending_);
                } catch (...) {
                    *failure = std::current_exception();
                    return lines;
                }
            } else {
                checkUtf8(pending_);
            }
            lines.push_back(std::move(pending_));
        }
        pending_.clear();
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == '\n') ++i;
            } else {
                skipLineFeed_ = true;
            }
        }
        start = i + 1;
    }
    if (start < chunk.size()) append(chunk.substr(start));
    return lines;
}

std::vector<std::string> Utf8LineSplitter::close() {
    skipLineFeed_ = false;
    if (overlong_) {
        overlong_ = false;
        ++droppedLines_;
        return {};
    }
    if (pending_.empty()) return {};
    std::string last = std::move(pending_);
    pending_.clear();
    checkUtf8(last);
    return {std::move(last)};
}

engine::Stream<std::string> utf8Lines(const engine::Stream<Bytes>& bytes, std::optional<std::size_t> maxLineBytes) {
    struct Pipe {
        engine::StreamController<std::string> out;
        engine::Stream<Bytes> source;
        Utf8LineSplitter splitter;
        engine::Subscription subscription;
        bool ended = false;

        void end() {
            if (ended) return;
            ended = true;
            out.close();
            // Drops the callback that holds this pipe.
            out.setOnListen(nullptr);
        }
    };
    auto pipe = std::make_shared<Pipe>();
    pipe->source = bytes;
    pipe->splitter = Utf8LineSplitter(maxLineBytes);
    std::weak_ptr<Pipe> weak = pipe;
    pipe->out.setOnListen([pipe] {
        if (pipe->ended || pipe->subscription.active()) return;
        std::weak_ptr<Pipe> weak = pipe;
        pipe->subscription = pipe->source.listen(
            [weak](const Bytes& chunk) {
                auto p = weak.lock();
                if (!p || p->ended) return;
                // Lines before a malformed one in the same chunk still go out.
                std::exception_ptr failure;
                for (auto& line : p->splitter.add(chunk, &failure)) p->out.add(std::move(line));
                if (failure) {
                    p->out.addError(failure);
                    p->subscription.cancel();
                    p->end();
                }
            },
            [weak](std::exception_ptr error) {
                if (auto p = weak.lock(); p && !p->ended) p->out.addError(error);
            },
            [weak] {
                auto p = weak.lock();
                if (!p || p->ended) return;
                try {
                    for (auto& line : p->splitter.close()) p->out.add(std::move(line));
                } catch (...) {
                    p->out.addError(std::current_exception());
                }
                p->end();
            });
    });
    // The bytes stop with their last listener, so the lines end too; ending
    // also releases the pipe, which would otherwise keep itself alive.
    pipe->out.setOnCancel([weak] {
        if (auto p = weak.lock()) {
            p->subscription.cancel();
            p->end();
        }
    });
    return pipe->out.stream();
}

}  // namespace vondi
