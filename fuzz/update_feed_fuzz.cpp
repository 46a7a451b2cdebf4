// Arbitrary bytes as an update feed: reading never fails, and evaluating any
// channel fails only with the format error of a version segment too large
// for 64 bits. Two texts cut from the input go through the version order,
// which must be antisymmetric and reflexive.

#include "app/core/updates/update_metadata.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using quillory::UpdateTargetPlatform;

int signOf(int value) { return (value > 0) - (value < 0); }

std::optional<int> compared(std::string_view left, std::string_view right) {
    try {
        return quillory::compareUpdateVersions(left, right);
    } catch (const vondi::FormatException&) {
        return std::nullopt;
    }
}

void checkOrder(std::string_view left, std::string_view right) {
    const auto forward = compared(left, right);
    const auto backward = compared(right, left);
    const std::string pair = std::string(left) + " | " + std::string(right);
    fuzzing::require(forward.has_value() == backward.has_value(), "one direction fails, the other not", pair);
    if (!forward) return;
    fuzzing::require(signOf(*forward) == -signOf(*backward), "order is not antisymmetric", pair);
    const auto self = compared(left, left);
    fuzzing::require(self && *self == 0, "a version differs from itself", pair);
    fuzzing::require(quillory::isVersionNewer(left, right) == (*forward > 0), "newer disagrees with the order", pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The versions: the input cut at its first line break, else in the middle.
    const std::size_t cut = input.find('\n') != std::string_view::npos ? input.find('\n') : size / 2;
    const std::string_view left = input.substr(0, cut);
    const std::string_view right = input.substr(std::min(cut + 1, size));
    checkOrder(left, right);

    vondi::Json root;
    try {
        root = vondi::Json::parse(input);
    } catch (const vondi::Json::parse_error&) {
        return 0;
    }
    const quillory::UpdateMetadataFeed feed = quillory::UpdateMetadataFeed::fromJson(root);
    const vondi::DateTime now = vondi::DateTime::utc(2026, 3, 1, 12);
    for (const auto& [key, channel] : feed.channels) {
        fuzzing::require(feed.channel(key) != nullptr, "a listed channel is not found", key);
        for (auto platform : {UpdateTargetPlatform::ios, UpdateTargetPlatform::linux, UpdateTargetPlatform::macos,
                              UpdateTargetPlatform::web}) {
            for (std::string_view installed : {std::string_view("1.3.0"), std::string_view(""), left}) {
                try {
                    const quillory::UpdateDecision decision = channel.evaluate(installed, now, platform);
                    const bool none = decision.requirement == quillory::UpdateRequirement::none;
                    fuzzing::require(none != decision.destinationUrl.has_value(),
                                     "a decision's destination does not match its requirement", key);
                    fuzzing::require(!decision.fallbackUrl || decision.fallbackUrl != decision.destinationUrl,
                                     "the fallback repeats the destination", key);
                } catch (const vondi::FormatException&) {
                }
            }
        }
    }
    return 0;
}
