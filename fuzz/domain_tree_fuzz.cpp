// Arbitrary bytes through the line-item tree: the tree reply, and merge and
// edit maps on a small tree. A type or format error is the only failure a
// reply may cause; afterwards every stored figure is finite, and a rolled
// back edit leaves no field owned.
#include "app/services/providers/line_item_tree.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/line_item.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using quillory::LineItemsGroupedData;
using vondi::Json;

constexpr const char* kSmallTree =
    R"({"allItems":[{"id":"g","unit":"m2","childLineItems":[)"
    R"({"id":"a","unitPrice":10,"quantity":2,"margin":0.2},{"id":"b","cost":50,"discount":1},)"
    R"({"id":"p","lineItemType":"PRODUCT","unitPrice":3,"quantity":1}]},)"
    R"({"id":"c","unitPrice":0,"cost":500,"quantity":0}]})";

constexpr const char* kItemIds[] = {"g", "a", "b", "p", "c", "missing"};

void requireFinite(const std::vector<vondi::LineItemPtr>& items) {
    for (const auto& item : items) {
        if (!item) continue;
        for (const auto* field : {&item->unitPrice, &item->quantity, &item->margin, &item->discount,
                                  &item->storedCost, &item->costBeforeMargin}) {
            if (*field && !std::isfinite(**field)) {
                std::fprintf(stderr, "non-finite figure on %s\n", item->id.c_str());
                std::abort();
            }
        }
        requireFinite(item->childLineItems);
    }
}

LineItemsGroupedData smallTree() { return LineItemsGroupedData::fromJson(Json::parse(kSmallTree)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (selector % 3) {
        case 0:
            fuzzing::guarded("tree reply", [&] {
                LineItemsGroupedData tree = LineItemsGroupedData::fromReply(reply);
                // An edit on the tree as it came, with the reply's own totals.
                if (!tree.allItems.empty() && tree.allItems.front()) {
                    quillory::LineItemTreeJournal journal;
                    journal.applyOptimisticUpdate(tree, tree.allItems.front()->id, Json::object({{"quantity", 2}}));
                }
                quillory::recomputeLineItemTree(tree);
            });
            break;
        case 1:
            fuzzing::guarded("merge maps", [&] {
                Json value = reply.json();
                std::vector<Json> maps;
                if (value.is_array()) {
                    maps = value.get_ref<const Json::array_t&>();
                } else {
                    maps.push_back(value);
                }
                LineItemsGroupedData tree = smallTree();
                quillory::mergeLineItems(tree, maps);
                requireFinite(tree.allItems);
            });
            break;
        default:
            fuzzing::guarded("edit maps", [&] {
                const Json fields = reply.json();
                LineItemsGroupedData tree = smallTree();
                quillory::LineItemTreeJournal journal;
                const char* itemId = kItemIds[(selector / 3) % std::size(kItemIds)];
                const auto mutation = journal.applyOptimisticUpdate(tree, itemId, fields);
                requireFinite(tree.allItems);
                if (!mutation) return;
                journal.restore(tree, *mutation);
                requireFinite(tree.allItems);
                if (!journal.fieldOwners().empty()) {
                    std::fprintf(stderr, "a rolled back edit still owns fields\n");
                    std::abort();
                }
            });
            break;
    }
    return 0;
}
