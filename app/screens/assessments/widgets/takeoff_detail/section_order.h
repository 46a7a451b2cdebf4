#pragma once

// The block orders of the take-off and group detail panels.

#include <map>
#include <string>
#include <vector>

namespace quillory {

enum class DetailBlock {
    header,
    lastChange,
    questions,
    messages,
    quantity,
    measurements,
    cost,
    assumptions,
    scope,
    notes,
    explain,
    asWritten,
    related,
};

enum class GroupBlock { summary, evidence, questions, messages, children, assumptions, explain, scope };

// "DetailBlock.header", "GroupBlock.summary".
std::string toString(DetailBlock block);
std::string toString(GroupBlock block);

// The views of the blocks order names that views holds, in order's order:
// a block views lacks is skipped, one order does not name is dropped.
template <typename Block, typename View>
std::vector<View> orderedBlocks(const std::map<Block, View>& views, const std::vector<Block>& order) {
    std::vector<View> out;
    out.reserve(order.size());
    for (const Block block : order) {
        if (const auto found = views.find(block); found != views.end()) out.push_back(found->second);
    }
    return out;
}

}  // namespace quillory
