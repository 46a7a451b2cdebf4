// Line items: decoding a parsed reply of 10,000 lines into records, encoding
// them back, and the same from and to text. Run the whole program at once: the
// yardsticks depend on the heap's state, which the earlier benchmarks warm. BM_ParseOnly and BM_SerializeOnly
// are Boost.JSON's bare parse and serialisation of the same text, the yardstick
// for the two text benchmarks.

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json_tape.h"

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

using vondi::Json;
using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

constexpr int kLines = 10000;

Json user(int n) {
    return Json{{"id", "user-" + std::to_string(n)},
                {"email", "user" + std::to_string(n) + "@example.com"},
                {"firstName", "Sam"},
                {"lastName", "Builder " + std::to_string(n)},
                {"userType", "CONTRACTOR"},
                {"createdAt", "2024-01-0" + std::to_string(1 + n % 9) + "T08:30:00.000Z"}};
}

Json measurement(int n, int k) {
    std::string id = "m-" + std::to_string(n) + "-" + std::to_string(k);
    return Json{{"id", id},
                {"label", "Wall area " + std::to_string(k)},
                {"value", 12.5 + n % 40},
                {"unit", "m2"},
                {"method", "takeoff"},
                {"confidence", 90},
                {"tier", "measured"},
                {"sourceAnchors",
                 Json::array({Json{{"id", "anchor-" + id},
                                   {"identityKey", "ik-" + id},
                                   {"kind", "pdf_annotation"},
                                   {"fileId", "file-" + std::to_string(n % 50)},
                                   {"pageId", "page-" + std::to_string(n % 200)},
                                   {"annotationId", "mark-" + id},
                                   {"pageNumber", 1 + n % 30},
                                   {"normalizedBounds", Json::array({0.1, 0.2, 0.35, 0.5})},
                                   {"colour", "#ff8800"}}})}};
}

Json child(int n, int k) {
    const char* types[] = {"MATERIAL", "LABOUR", "PRODUCT"};
    return Json{{"id", "li-" + std::to_string(n) + "-c" + std::to_string(k)},
                {"status", "SUCCEEDED"},
                {"createdAt", "2024-02-11T10:00:00.000Z"},
                {"isChecked", true},
                {"isSelected", false},
                {"name", "Component " + std::to_string(k)},
                {"lineItemType", types[k % 3]},
                {"unitPrice", 4.5 + k},
                {"quantity", 2 + k},
                {"unit", "ea"},
                {"margin", 0.2},
                {"orderKey", k}};
}

// One estimate line as the backend sends it: a group line with a cost code,
// citations, measurements, a few children, assignees, edit log and dates.
Json line(int n) {
    Json json = Json::object();
    json["id"] = "li-" + std::to_string(n);
    json["status"] = "SUCCEEDED";
    json["createdAt"] = "2024-02-10T09:15:30.250Z";
    json["updatedAt"] = "2024-03-01T16:45:00.000Z";
    json["workflowStatusId"] = "wf-in-progress";
    json["isChecked"] = true;
    json["isSelected"] = false;
    json["name"] = "Plasterboard partition, level " + std::to_string(n % 12);
    json["lineItemType"] = n % 4 == 0 ? "GROUP" : "MATERIAL";
    json["costType"] = "MATERIALS";
    json["costCode"] = Json{{"id", "cc-" + std::to_string(n % 30)}, {"code", "09-2100"}, {"costType", "MATERIALS"},
                            {"description", "Gypsum board assemblies"}, {"isTimeSheetCost", false}, {"active", true}};
    json["supplier"] = Json{{"id", "sup-3"}, {"name", "Acme Building Supplies"}};
    json["unitPrice"] = 38.75;
    json["quantity"] = 12 + n % 17;
    json["unit"] = "m2";
    json["margin"] = 0.22;
    json["discount"] = 0.05;
    json["cost"] = 512.4;
    json["costBeforeMargin"] = 399.7;
    json["explanation"] = "Double layer 13 mm board both sides of steel studs at 600 centres.";
    json["qtyGrounding"] = "Measured from drawing A-201, gridlines 3 to 7.";
    json["costGrounding"] = "Supplier price list March 2024.";
    json["description"] = "Non-load-bearing partition";
    json["confidenceScore"] = 0.86;
    json["pdfPageId"] = "page-" + std::to_string(n % 200);
    json["pdfPageNumber"] = 1 + n % 30;
    json["pdfBoundingBox"] = Json::array({0.12, 0.4, 0.3, 0.55});
    if (n % 4 == 0) {
        json["childLineItems"] = Json::array({child(n, 0), child(n, 1), child(n, 2)});
    }
    json["tags"] = "drywall,interior";
    json["priority"] = "MEDIUM";
    json["customFieldValues"] = R"({"v":1,"fields":{"phase":"fit-out"},"supplier":"Acme"})";
    json["orderKey"] = n;
    json["timeStart"] = "2024-04-02";
    json["timeEnd"] = "2024-04-09";
    json["durationDays"] = 5;
    json["assignedUser"] = Json::array({user(n % 7), user(7 + n % 5)});
    json["modifiedBy"] = Json::array({Json{{"id", "log-" + std::to_string(n)}, {"user", user(n % 7)},
                                           {"createdAt", "2024-03-01T16:45:00.000Z"}}});
    json["citations"] = Json::array(
        {Json{{"id", "cit-" + std::to_string(n)}, {"type", "document"}, {"label", "A-201"},
              {"fileId", "file-" + std::to_string(n % 50)}, {"fileName", "Architectural.pdf"},
              {"pageNumber", 1 + n % 30}, {"confidence", 0.9}},
         Json{{"id", "cit-w-" + std::to_string(n)}, {"type", "web"}, {"sourceUrl", "https://example.com/price"}}});
    json["measurements"] = Json::array({measurement(n, 0), measurement(n, 1)});
    json["lastChange"] = Json{{"before", 10.0}, {"after", 12.0}, {"changedByKind", "agent"}, {"seen", false},
                              {"at", "2024-03-01T16:45:00.000Z"}};
    return json;
}

const Json& parsedReply() {
    static const Json reply = [] {
        Json array = Json::array();
        for (int n = 0; n < kLines; ++n) array.push_back(line(n));
        return array;
    }();
    return reply;
}

const std::string& replyText() {
    static const std::string text = parsedReply().dump();
    return text;
}

std::vector<LineItemPtr> decode(const Json& array) {
    std::vector<LineItemPtr> items;
    items.reserve(array.size());
    for (const Json& element : array) items.push_back(LineItem::fromJson(element));
    return items;
}

Json encode(const std::vector<LineItemPtr>& items) {
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(items.size());
    for (const LineItemPtr& item : items) elements.push_back(item->toJson());
    return array;
}

void BM_DecodeParsed(benchmark::State& state) {
    const Json& reply = parsedReply();
    for (auto _ : state) {
        auto items = decode(reply);
        benchmark::DoNotOptimize(items.data());
        // Freeing the records is not part of decoding.
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DecodeParsed)->Unit(benchmark::kMillisecond);

void BM_EncodeToJson(benchmark::State& state) {
    const auto items = decode(parsedReply());
    for (auto _ : state) {
        Json array = encode(items);
        benchmark::DoNotOptimize(array);
        state.PauseTiming();
        array = Json();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_EncodeToJson)->Unit(benchmark::kMillisecond);

// A list reply read element by element, each line straight from the parser's
// tape, as the tree reply reads its lines (other list replies still read
// values: BM_TextToRecordsByValue).
std::vector<LineItemPtr> decodeText(const std::string& text) {
    vondi::RecordListSink<LineItemPtr, vondi::LineItemReader> items{vondi::LineItemReader{}};
    vondi::forEachElementTape(text, vondi::JsonLimits{}, items);
    return std::move(items.records);
}

// The value reader: each element built as a value, then read.
std::vector<LineItemPtr> decodeTextByValue(const std::string& text) {
    std::vector<LineItemPtr> items;
    Json::forEachElement(text, vondi::JsonLimits{},
                         [&](const Json& element) { items.push_back(LineItem::fromJson(element)); });
    return items;
}

template <std::vector<LineItemPtr> (*Decode)(const std::string&)>
void textToRecords(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        auto items = Decode(text);
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_TextToRecords(benchmark::State& state) { textToRecords<decodeText>(state); }
BENCHMARK(BM_TextToRecords)->Unit(benchmark::kMillisecond);

void BM_TextToRecordsByValue(benchmark::State& state) { textToRecords<decodeTextByValue>(state); }
BENCHMARK(BM_TextToRecordsByValue)->Unit(benchmark::kMillisecond);

// The whole reply parsed to one value tree first, then decoded.
void BM_TextToRecordsWhole(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        auto items = decode(Json::parse(text));
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TextToRecordsWhole)->Unit(benchmark::kMillisecond);

// Written straight to text, without a value tree.
void BM_RecordsToText(benchmark::State& state) {
    const auto items = decode(parsedReply());
    for (auto _ : state) {
        std::string text = LineItem::toJsonText(items);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RecordsToText)->Unit(benchmark::kMillisecond);

// Our reader alone: the list read element by element, without records.
void BM_ParseElementsOnly(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        std::size_t members = 0;
        Json::forEachElement(text, vondi::JsonLimits{}, [&](const Json& element) { members += element.size(); });
        benchmark::DoNotOptimize(members);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseElementsOnly)->Unit(benchmark::kMillisecond);

// The tape alone: the list's elements recorded and dropped, without records.
void BM_ParseTapeOnly(benchmark::State& state) {
    struct Count final : vondi::JsonElementSink {
        std::size_t members = 0;
        void element(const vondi::JsonTapeValue& element) override { members += element.size(); }
        void element(Json& element) override { members += element.size(); }
    };
    const std::string& text = replyText();
    for (auto _ : state) {
        Count count;
        vondi::forEachElementTape(text, vondi::JsonLimits{}, count);
        benchmark::DoNotOptimize(count.members);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseTapeOnly)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        boost::json::monotonic_resource memory;
        boost::json::value value = boost::json::parse(text, &memory);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_SerializeOnly(benchmark::State& state) {
    const std::string& text = replyText();
    boost::json::monotonic_resource memory;
    const boost::json::value value = boost::json::parse(text, &memory);
    for (auto _ : state) {
        std::string written = boost::json::serialize(value);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SerializeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
