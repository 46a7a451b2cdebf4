// The shared line-item tree of an assessment at 10,000 items (groups three
// levels deep): its reply from text to the published value, one optimistic
// margin edit of a group (snapshot, apply, recompute, journal, publish) and
// the merge of one returned item. BM_BareParse is Boost.JSON's parse of the
// same text, the yardstick for the reply, measured in the same run.

#include "app/services/providers/assessment_line_items_provider.h"
#include "engine/state/state.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json_scan.h"

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <memory>
#include <string>
#include <vector>

using quillory::AssessmentLineItems;
using quillory::LineItemsGroupedData;
using vondi::Json;

namespace {

constexpr int kFanOut = 10;  // groups per level, three levels
constexpr int kLeaves = 9;   // leaves under each innermost group: 10,110 items in all

Json leaf(const std::string& id, int n) {
    static const char* const kTypes[] = {"MATERIAL", "LABOUR", "MATERIAL", "SUBCONTRACT", "PRODUCT"};
    static const char* const kCostTypes[] = {"MATERIALS", "LABOUR", "MATERIALS", "SUBCONTRACT", "MATERIALS"};
    return Json{{"id", id},
                {"status", "SUCCEEDED"},
                {"name", "Item " + std::to_string(n)},
                {"lineItemType", kTypes[n % 5]},
                {"costType", kCostTypes[n % 5]},
                {"description", "Supply and install per drawing A-" + std::to_string(100 + n % 50)},
                {"unit", n % 3 == 0 ? "m2" : "ea"},
                {"unitPrice", 12.5 + n % 17},
                {"quantity", 1 + n % 9},
                {"margin", 0.15},
                {"discount", n % 7 == 0 ? 0.05 : 0.0},
                {"tags", "estimate"},
                {"isChecked", true}};
}

Json group(const std::string& id, std::vector<Json> children) {
    Json json{{"id", id}, {"status", "SUCCEEDED"}, {"name", "Group " + id}, {"lineItemType", "GROUP"},
              {"unit", "item"}, {"quantity", 1}, {"pricingMode", "rateBased"}};
    json["childLineItems"] = Json::array();
    for (Json& child : children) json["childLineItems"].push_back(std::move(child));
    return json;
}

const std::string& replyText() {
    static const std::string text = [] {
        int n = 0;
        Json all = Json::array();
        for (int a = 0; a < kFanOut; ++a) {
            std::vector<Json> second;
            for (int b = 0; b < kFanOut; ++b) {
                std::vector<Json> third;
                for (int c = 0; c < kFanOut; ++c) {
                    std::vector<Json> leaves;
                    const std::string prefix = "g" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c);
                    for (int d = 0; d < kLeaves; ++d) leaves.push_back(leaf(prefix + "-l" + std::to_string(d), n++));
                    third.push_back(group(prefix, std::move(leaves)));
                }
                second.push_back(group("g" + std::to_string(a) + "-" + std::to_string(b), std::move(third)));
            }
            all.push_back(group("g" + std::to_string(a), std::move(second)));
        }
        return Json{{"allItems", std::move(all)}, {"totalCount", 10110}, {"totalCost", 0}}.dump();
    }();
    return text;
}

LineItemsGroupedData decodeReply(const std::string& text) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = text;
    return LineItemsGroupedData::fromReply(reply);
}

// The reply as it was read before the one-pass reader, for the figure before
// and after in one run: the list found by a scan of the text, the rest parsed
// with the list emptied, then each top-level item built as a value and read.
LineItemsGroupedData decodeReplyTwoPasses(const std::string& body) {
    // The reply holds its own copy of the body, as decodeReply's does.
    vondi::HttpResponse reply;
    reply.body = body;
    const std::string& text = reply.body;
    const auto span = vondi::findRootListMember(text, "allItems");
    std::string rest;
    rest.reserve(text.size() - (span->end - span->begin) + 2);
    rest.append(text, 0, span->begin).append("[]").append(text, span->end);
    LineItemsGroupedData data = LineItemsGroupedData::fromJson(vondi::HttpResponse::parseJson(rest));
    const std::string_view list = std::string_view(text).substr(span->begin, span->end - span->begin);
    vondi::HttpResponse::forEachJsonElement(
        list, [&](Json& element) { data.allItems.push_back(vondi::LineItem::fromJson(element)); });
    return data;
}

// A member of the family holding the generated tree, kept by a listener.
class LoadedTree {
public:
    LoadedTree() {
        // The tree belongs to the signed-in user.
        container_.setUserScope("bench-user");
        subscription_ = container_.listen(quillory::assessmentLineItemsProvider("bench"), [](const auto&) {});
        tree_ = container_.read(quillory::assessmentLineItemsProvider("bench").notifier());
        tree_->setData(decodeReply(replyText()));
    }
    AssessmentLineItems& tree() { return *tree_; }

private:
    engine::ProviderContainer container_;
    engine::Subscription subscription_;
    std::shared_ptr<AssessmentLineItems> tree_;
};

void BM_BareParse(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        boost::json::monotonic_resource memory;
        boost::json::value value = boost::json::parse(text, &memory);
        benchmark::DoNotOptimize(&value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

template <LineItemsGroupedData (*Decode)(const std::string&)>
void replyToPublishedTree(benchmark::State& state) {
    const std::string& text = replyText();
    LoadedTree loaded;
    for (auto _ : state) {
        // Freeing the tree it replaces is not part of the new one's way in.
        state.PauseTiming();
        LineItemsGroupedData previous = loaded.tree().state().value();
        state.ResumeTiming();
        loaded.tree().setData(Decode(text));
        benchmark::DoNotOptimize(&loaded.tree().state());
        state.PauseTiming();
        previous = LineItemsGroupedData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReplyToPublishedTree(benchmark::State& state) { replyToPublishedTree<decodeReply>(state); }
BENCHMARK(BM_ReplyToPublishedTree)->Unit(benchmark::kMillisecond);

void BM_ReplyToPublishedTreeTwoPasses(benchmark::State& state) { replyToPublishedTree<decodeReplyTwoPasses>(state); }
BENCHMARK(BM_ReplyToPublishedTreeTwoPasses)->Unit(benchmark::kMillisecond);

void BM_OptimisticGroupMarginEdit(benchmark::State& state) {
    LoadedTree loaded;
    int n = 0;
    for (auto _ : state) {
        auto mutation = loaded.tree().applyOptimisticUpdate("g3", Json{{"margin", n++ % 2 ? 0.2 : 0.25}});
        state.PauseTiming();
        if (!mutation) state.SkipWithError("the edit did not apply");
        loaded.tree().completeOptimisticUpdate(*mutation);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OptimisticGroupMarginEdit)->Unit(benchmark::kMillisecond);

void BM_MergeOneItem(benchmark::State& state) {
    LoadedTree loaded;
    int n = 0;
    for (auto _ : state) {
        loaded.tree().applyUpdatedItems({Json{{"uid", "g7-4-2-l5"}, {"quantity", 2 + n++ % 5}, {"name", "Merged"}}});
    }
}
BENCHMARK(BM_MergeOneItem)->Unit(benchmark::kMillisecond);

}  // namespace
