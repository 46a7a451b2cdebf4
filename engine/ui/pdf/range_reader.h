#pragma once

// Reads a remote document through a block cache: missing blocks come by HTTP
// range requests, or the whole body arrives in one request when ranges are
// off (or the server ignores them). The transport is abstract so the reader's
// checks run against scripted replies as well as a real connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::ui::pdf {

// A failed read: the message names no address.
class DocumentReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TransportReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The connection failed (refused, dropped, cut short); body is what came.
    bool failed = false;
    std::string error;

    std::optional<std::string> header(const std::string& name) const;
};

// Texts from the network stack may quote the address; a signed one must not travel on into errors or logs.
std::string withoutAddresses(std::string text);

// One GET of the document: the whole body, or bytes [first, last] inclusive.
class RangeTransport {
public:
    virtual ~RangeTransport() = default;
    // Body bytes of the running request so far, and its announced length; set by the reader.
    std::function<void(std::int64_t got, std::optional<std::int64_t> expected)> onBody;
    virtual TransportReply get(std::optional<std::pair<std::int64_t, std::int64_t>> range) = 0;
};

// Bytes received so far and the total when known.
using ReadProgress = std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

// "bytes a-b/total" ("total" may be "*"); none when malformed.
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;
};
std::optional<ContentRange> parseContentRange(const std::string& text);

class RangeReader {
public:
    static constexpr std::int64_t kBlockSize = 64 * 1024;
    // A read that misses fetches at least this much, so poppler's many small reads cost few requests.
    static constexpr std::int64_t kFetchSize = 256 * 1024;

    RangeReader(std::unique_ptr<RangeTransport> transport, bool useRanges, ReadProgress progress = nullptr);

    // The first request: learns the size (and, over ranges, the first blocks).
    // Throws DocumentReadError.
    void open();
    std::int64_t size() const { return size_; }
    bool usesRanges() const { return ranged_; }
    // Copies up to length bytes at offset; fewer only at the end. Throws DocumentReadError.
    std::size_t read(std::int64_t offset, void* out, std::size_t length);
    // Requests sent so far.
    int requestCount() const { return requests_; }

private:
    void fetchWhole(TransportReply reply);
    void fetchBlocks(std::int64_t firstBlock, std::int64_t lastBlock);
    void storeRange(std::int64_t offset, const std::string& bytes);
    void report();

    std::unique_ptr<RangeTransport> transport_;
    bool useRanges_;
    bool ranged_ = false;
    ReadProgress progress_;
    std::int64_t size_ = 0;
    std::int64_t received_ = 0;
    int requests_ = 0;
    std::string whole_;
    std::map<std::int64_t, std::string> blocks_;  // block index -> bytes
};

}  // namespace engine::ui::pdf
