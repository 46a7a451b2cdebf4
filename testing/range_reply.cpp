#include "testing/range_reply.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace testing_support {

namespace {

struct ByteRange {
    std::int64_t first = 0;
    std::int64_t last = -1;  // -1: to the end
};

std::optional<ByteRange> parseRange(const std::string& header) {
    if (header.rfind("bytes=", 0) != 0) return std::nullopt;
    const std::string rangeText = header.substr(6);
    const auto dash = rangeText.find('-');
    if (dash == std::string::npos || dash == 0 || rangeText.find(',') != std::string::npos) return std::nullopt;
    try {
        ByteRange range{std::stoll(rangeText.substr(0, dash)), -1};
        if (dash + 1 < rangeText.size()) range.last = std::stoll(rangeText.substr(dash + 1));
        return range;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

Reply rangeReply(const LoggedRequest& request, const std::string& bytes, RangeFaults faults,
                 const std::string& contentType) {
    const auto header = request.header("Range");
    const auto range = header ? parseRange(*header) : std::nullopt;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (faults.ignoreRanges && range) {
        // A streamed body: the loopback server would otherwise answer the range itself.
        Reply whole = Reply::eventStream({{.data = bytes}}, true);
        whole.headers = {};
        whole.contentType = contentType;
        return whole;
    }
    if (!range) return Reply::text(200, bytes, contentType).withHeader("Accept-Ranges", "bytes");
    if (range->first >= size) {
        return Reply::text(416, "", contentType).withHeader("Content-Range", "bytes */" + std::to_string(size));
    }
    const std::int64_t last = range->last < 0 ? size - 1 : std::min(range->last, size - 1);
    std::string body = bytes.substr(static_cast<std::size_t>(range->first), static_cast<std::size_t>(last - range->first + 1));
    std::int64_t shownFirst = range->first, shownLast = last;
    if (faults.wrongRange) shownFirst += 1, shownLast = std::min(size - 1, shownLast + 1);
    if (faults.shortBody) body.resize(body.size() / 2);
    const std::string total = faults.unknownTotal ? "*" : std::to_string(size);
    return Reply::text(206, body, contentType)
        .withHeader("Content-Range", "bytes " + std::to_string(shownFirst) + "-" + std::to_string(shownLast) + "/" + total)
        .withHeader("Accept-Ranges", "bytes");
}

}  // namespace testing_support
