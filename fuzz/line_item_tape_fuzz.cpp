// Arbitrary bytes through both line readers: the value reader and the tape
// reader the list replies use, as a list body, as one line in a list, and as
// the tree reply read in one pass against the whole reply read as a value.
// Any difference in the lines, the totals or the error aborts.
#include "app/services/providers/line_item_tree.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/tests/line_item_paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

namespace {

using quillory::LineItemsGroupedData;
using vondi::testing_paths::ListOutcome;

void requireSame(const ListOutcome& tape, const ListOutcome& value, const std::string& body) {
    if (tape == value) return;
    std::fprintf(stderr, "the readers differ on %s\ntape: %s\nvalue: %s\n", body.c_str(),
                 tape.failure.empty() ? (tape.lines.empty() ? "" : tape.lines.front().c_str()) : tape.failure.c_str(),
                 value.failure.empty() ? (value.lines.empty() ? "" : value.lines.front().c_str()) : value.failure.c_str());
    std::abort();
}

std::string treeOutcome(const std::function<LineItemsGroupedData()>& read) {
    try {
        const LineItemsGroupedData data = read();
        std::string out = std::to_string(data.totalCount) + " " + std::to_string(data.totalCost) + " " +
                          std::to_string(data.totalCostBeforeMargin) + " " + std::to_string(data.quantitySources->size());
        for (const auto& item : data.allItems) out += "\n" + vondi::testing_paths::described(*item);
        return out;
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

void sameTree(const std::string& body) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = body;
    const std::string onePass = treeOutcome([&] { return LineItemsGroupedData::fromReply(reply); });
    const std::string whole = treeOutcome([&] { return LineItemsGroupedData::fromJson(reply.json()); });
    if (onePass == whole) return;
    std::fprintf(stderr, "the tree readers differ on %s\none pass: %s\nwhole: %s\n", body.c_str(), onePass.c_str(),
                 whole.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    using vondi::testing_paths::readByTape;
    using vondi::testing_paths::readByValue;
    requireSame(readByTape(bytes), readByValue(bytes), bytes);
    const std::string inList = "[" + bytes + "]";
    requireSame(readByTape(inList), readByValue(inList), inList);
    sameTree(bytes);
    sameTree("{\"allItems\":" + bytes + ",\"totalCount\":2}");
    return 0;
}
