/*
 * Ties a streamed request to a connection object and cuts its bytes into checked UTF-8 lines.
 * Utf8LineSplitter::next finds one line at a time, add repeats it over a chunk, and close gives
 * the unterminated rest; pending_ and three flags carry a line across chunks. utf8Lines runs a
 * splitter between two streams, from the first listener until the source ends, a line is malformed
 * or the last listener leaves.
 */
#include "vondi_common/api/http_streaming_connection.h"

#include "vondi_common/utils/errors.h"

#include <glib.h>

#include <cstdint>
#include <cstring>

namespace vondi {

// `abort` must not be null: close() uses it unchecked, and the destructor calls close().
HttpStreamingConnection::HttpStreamingConnection(StreamedResponse response,
                                                 std::shared_ptr<engine::AbortController> abort,
                                                 std::shared_ptr<void> body)
    : response_(std::move(response)), abort_(std::move(abort)), body_(std::move(body)) {}

HttpStreamingConnection::~HttpStreamingConnection() { close(); }

void HttpStreamingConnection::close() noexcept {
    if (closed_) return;
    // Set before aborting, so an abort listener that calls close() again returns at once.
    closed_ = true;
    try {
        if (!abort_->aborted()) abort_->abort("connection closed");
    } catch (...) {
        // An abort listener failing must not escape close().
    }
}

namespace {

// U+0000 is valid UTF-8, though GLib's check refuses it: validate around it.
// Plain ASCII, the usual line, is passed eight bytes at a time.
void checkUtf8(std::string_view rest) {
    std::size_t ascii = 0;
    for (; ascii + 8 <= rest.size(); ascii += 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment.
        std::memcpy(&word, rest.data() + ascii, 8);
        // A set high bit in any of the eight bytes means non-ASCII; the byte loop below then finds
        // the exact place.
        if (word & 0x8080808080808080ULL) break;
    }
    while (ascii < rest.size() && static_cast<unsigned char>(rest[ascii]) < 0x80) ++ascii;
    // What was removed is pure ASCII, so the rest starts on a character boundary.
    rest.remove_prefix(ascii);
    while (!rest.empty()) {
        // A zero byte never occurs inside a multi-byte sequence, so cutting here cannot split a
        // valid character.
        const std::size_t nul = rest.find('\0');
        const std::string_view part = rest.substr(0, nul);
        if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) {
            throw FormatException("Invalid UTF-8 byte sequence in a streamed line");
        }
        if (nul == std::string_view::npos) return;
        rest.remove_prefix(nul + 1);
    }
}

// Where the first "\n" or "\r" is: eight bytes at a time while there is none.
std::size_t lineEnd(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto holds = [](std::uint64_t word, unsigned char byte) {
        // A byte equal to the wanted one becomes 0 in x; 0 - 1 borrows to 0xFF, so its high bit
        // survives the mask. A borrow may also mark a higher neighbour, so the result only says
        // whether there is a match, not where.
        const std::uint64_t x = word ^ (ones * byte);
        return (x - ones) & ~x & highs;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (holds(word, '\n') | holds(word, '\r')) break;
    }
    // Scans the word that matched, or the last bytes too few to fill one.
    for (; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') return i;
    }
    return std::string_view::npos;
}

}  // namespace

void Utf8LineSplitter::append(std::string_view part) {
    if (overlong_) return;
    // A line of exactly the cap is kept: with a cap of 10 and 8 bytes pending, 2 more fit and 3
    // drop the line.
    if (maxLineBytes_ && pending_.size() + part.size() > *maxLineBytes_) {
        overlong_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
        return;
    }
    pending_.append(part);
}

Utf8LineSplitter::Step Utf8LineSplitter::next(std::string_view& rest, std::string_view& line) {
    // The previous call may have returned a view into pending_, so it can be emptied only now.
    if (handedPending_) {
        pending_.clear();
        handedPending_ = false;
    }
    // "a\r" followed by "\nb" is one line end split over two chunks; without this an empty line
    // would appear between them. An empty chunk leaves the flag set.
    if (skipLineFeed_ && !rest.empty()) {
        if (rest.front() == '\n') rest.remove_prefix(1);
        skipLineFeed_ = false;
    }
    const std::size_t end = lineEnd(rest);
    if (end == std::string_view::npos) {
        append(rest);
        rest = {};
        return Step::more;
    }
    const std::string_view piece = rest.substr(0, end);
    std::size_t consumed = end + 1;
    if (rest[end] == '\r') {
        if (end + 1 < rest.size()) {
            if (rest[end + 1] == '\n') ++consumed;
        } else {
            skipLineFeed_ = true;
        }
    }
    rest.remove_prefix(consumed);
    // The usual case: the line lies whole in this chunk and is handed out without copying.
    if (pending_.empty() && !overlong_ && !(maxLineBytes_ && piece.size() > *maxLineBytes_)) {
        line = piece;
    } else {
        append(piece);
        if (overlong_) {
            // Cleared at the line end, so the next line starts afresh.
            overlong_ = false;
            ++droppedLines_;
            return Step::dropped;
        }
        // Set before the check below, so that a malformed line is also cleared by the next call.
        handedPending_ = true;
        line = pending_;
    }
    checkUtf8(line);
    return Step::line;
}

std::vector<std::string> Utf8LineSplitter::add(std::string_view chunk, std::exception_ptr* failure) {
    std::vector<std::string> lines;
    std::string_view line;
    try {
        for (Step step; (step = next(chunk, line)) != Step::more;) {
            // Copied, since the view is valid only until the next call of next().
            if (step == Step::line) lines.emplace_back(line);
        }
    } catch (const FormatException&) {
        // Without `failure` the lines already collected are lost with the throw. Either way the
        // rest of the chunk after the bad line is not read.
        if (!failure) throw;
        *failure = std::current_exception();
    }
    return lines;
}

std::vector<std::string> Utf8LineSplitter::close() {
    if (handedPending_) {
        pending_.clear();
        handedPending_ = false;
    }
    skipLineFeed_ = false;
    // An overlong line cut off by the end of input still counts as dropped.
    if (overlong_) {
        overlong_ = false;
        ++droppedLines_;
        return {};
    }
    if (pending_.empty()) return {};
    std::string last = std::move(pending_);
    // A moved-from string has no specified content. Clearing it before the check also leaves the
    // splitter empty if that throws.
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
            // Set first, so a call that comes back in while `out` closes does nothing.
            ended = true;
            out.close();
            // Drops the callback that holds this pipe.
            out.setOnListen(nullptr);
        }
    };
    auto pipe = std::make_shared<Pipe>();
    pipe->source = bytes;
    pipe->splitter = Utf8LineSplitter(maxLineBytes);
    // The pipe owns the subscription, so source callbacks holding it strongly would form a cycle.
    std::weak_ptr<Pipe> weak = pipe;
    pipe->out.setOnListen([pipe] {
        // Keeps a further listen from subscribing to the source twice.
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
                // An error of the source is passed on without ending the lines; its end does that.
                if (auto p = weak.lock(); p && !p->ended) p->out.addError(error);
            },
            [weak] {
                auto p = weak.lock();
                if (!p || p->ended) return;
                try {
                    for (auto& line : p->splitter.close()) p->out.add(std::move(line));
                } catch (...) {
                    // A malformed last line is reported before the stream ends.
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
