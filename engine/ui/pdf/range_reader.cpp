#include "engine/ui/pdf/range_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace engine::ui::pdf {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::int64_t> parseCount(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string statusText(int status) { return "the server answered HTTP " + std::to_string(status); }

}  // namespace

std::optional<std::string> TransportReply::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<ContentRange> parseContentRange(const std::string& text) {
    std::string_view view(text);
    while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    if (view.substr(0, 6) != "bytes ") return std::nullopt;
    view.remove_prefix(6);
    const auto dash = view.find('-');
    const auto slash = view.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
    auto first = parseCount(view.substr(0, dash));
    auto last = parseCount(view.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    const auto total = view.substr(slash + 1);
    if (total != "*") {
        range.total = parseCount(total);
        if (!range.total || *range.total <= *last) return std::nullopt;
    }
    return range;
}

RangeReader::RangeReader(std::unique_ptr<RangeTransport> transport, bool useRanges, ReadProgress progress)
    : transport_(std::move(transport)), useRanges_(useRanges), progress_(std::move(progress)) {
    transport_->onBody = [this](std::int64_t got, std::optional<std::int64_t> expected) {
        if (!progress_) return;
        if (ranged_) return progress_(received_ + got, size_);
        progress_(got, expected && *expected >= 1 ? expected : std::nullopt);
    };
}

void RangeReader::report() {
    if (progress_) progress_(received_, size_ > 0 || ranged_ ? std::optional<std::int64_t>(size_) : std::nullopt);
}

void RangeReader::open() {
    ++requests_;
    if (!useRanges_) return fetchWhole(transport_->get(std::nullopt));
    TransportReply reply = transport_->get(std::make_pair<std::int64_t, std::int64_t>(0, kFetchSize - 1));
    if (reply.failed) throw DocumentReadError("the download failed: " + reply.error);
    // A server that ignores ranges sends the whole body.
    if (reply.status == 200) return fetchWhole(std::move(reply));
    if (reply.status != 206) throw DocumentReadError(statusText(reply.status));
    const auto range = parseContentRange(reply.header("Content-Range").value_or(""));
    if (!range || range->first != 0 || range->last > kFetchSize - 1)
        throw DocumentReadError("the server sent a wrong Content-Range");
    if (static_cast<std::int64_t>(reply.body.size()) != range->last - range->first + 1)
        throw DocumentReadError("the server sent a short body");
    if (!range->total) {
        // Without a total there is no end to seek to: take the whole body instead.
        ++requests_;
        return fetchWhole(transport_->get(std::nullopt));
    }
    ranged_ = true;
    size_ = *range->total;
    storeRange(0, reply.body);
}

void RangeReader::fetchWhole(TransportReply reply) {
    if (reply.failed) throw DocumentReadError("the download failed: " + reply.error);
    if (reply.status != 200) throw DocumentReadError(statusText(reply.status));
    if (auto length = reply.header("Content-Length")) {
        auto expected = parseCount(*length);
        if (expected && *expected != static_cast<std::int64_t>(reply.body.size()))
            throw DocumentReadError("the server sent a short body");
    }
    ranged_ = false;
    whole_ = std::move(reply.body);
    size_ = static_cast<std::int64_t>(whole_.size());
    received_ = size_;
    report();
}

void RangeReader::storeRange(std::int64_t offset, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kBlockSize) {
        blocks_[(offset + static_cast<std::int64_t>(at)) / kBlockSize] = bytes.substr(at, kBlockSize);
    }
    received_ += static_cast<std::int64_t>(bytes.size());
    report();
}

void RangeReader::fetchBlocks(std::int64_t firstBlock, std::int64_t lastBlock) {
    const std::int64_t first = firstBlock * kBlockSize;
    const std::int64_t last = std::min((lastBlock + 1) * kBlockSize, size_) - 1;
    ++requests_;
    TransportReply reply = transport_->get(std::make_pair(first, last));
    if (reply.failed) throw DocumentReadError("the download failed: " + reply.error);
    if (reply.status != 206) throw DocumentReadError(statusText(reply.status));
    const auto range = parseContentRange(reply.header("Content-Range").value_or(""));
    if (!range || range->first != first || range->last != last || (range->total && *range->total != size_))
        throw DocumentReadError("the server sent a wrong Content-Range");
    if (static_cast<std::int64_t>(reply.body.size()) != last - first + 1)
        throw DocumentReadError("the server sent a short body");
    storeRange(first, reply.body);
}

std::size_t RangeReader::read(std::int64_t offset, void* out, std::size_t length) {
    if (offset < 0 || offset >= size_ || length == 0) return 0;
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(length), size_ - offset);
    auto* target = static_cast<char*>(out);
    if (!ranged_) {
        std::memcpy(target, whole_.data() + offset, static_cast<std::size_t>(count));
        return static_cast<std::size_t>(count);
    }
    const std::int64_t b0 = offset / kBlockSize;
    const std::int64_t b1 = (offset + count - 1) / kBlockSize;
    const std::int64_t lastBlock = (size_ - 1) / kBlockSize;
    for (std::int64_t b = b0; b <= b1; ++b) {
        if (blocks_.count(b)) continue;
        // Fetch a run of missing blocks, reaching ahead to the fetch size.
        std::int64_t end = b;
        const std::int64_t reach = std::max(b1, b + kFetchSize / kBlockSize - 1);
        while (end + 1 <= std::min(reach, lastBlock) && !blocks_.count(end + 1)) ++end;
        fetchBlocks(b, end);
        b = end;
    }
    std::int64_t copied = 0;
    while (copied < count) {
        const std::int64_t at = offset + copied;
        const std::string& block = blocks_.at(at / kBlockSize);
        const std::int64_t inBlock = at % kBlockSize;
        const std::int64_t take = std::min<std::int64_t>(count - copied, static_cast<std::int64_t>(block.size()) - inBlock);
        if (take <= 0) throw DocumentReadError("the server sent a short body");
        std::memcpy(target + copied, block.data() + inBlock, static_cast<std::size_t>(take));
        copied += take;
    }
    return static_cast<std::size_t>(count);
}

}  // namespace engine::ui::pdf
