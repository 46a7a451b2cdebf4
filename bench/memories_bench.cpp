// A list reply of 2,000 agent memories, one in three with links, as the memory
// service sends an assessment's list. Decoding it into memories is to cost at
// most twice the bare parse of the same text.
#include "bench/bench_goal.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one JSON reply in memory and times two ways through it: the bare Json parse, and
// readMemoryList, which starts from the text as well but ends in vondi::Memory values. Both loops
// take the text from one function-local static string, so they work on identical bytes. The decode
// run refers to the parse run by its name.
constexpr int memoryCount = 2000;

std::string listBody() {
    std::string body = R"({"memories":[)";
    char buffer[2048];
    for (int i = 0; i < memoryCount; ++i) {
        std::string links = "[]";
        // Indexes 0, 3, ... 1998 get two links each, 667 memories in all; the rest send an empty
        // array. The format arguments below test i the same way, so the linked memories are the
        // HUMAN ones.
        if (i % 3 == 0) {
            char link[768];
            std::snprintf(link, sizeof link,
                          R"([{"kind":"SUPERSEDES","outgoing":true,"other_uid":"mem-%d","other_name":"Note %d",)"
                          R"("other_description":"An earlier reading","reason":"Confirmed on site","evidence_count":3},)"
                          R"({"kind":"SEE_ALSO","outgoing":false,"other_uid":"mem-%d","other_name":"","reason":"",)"
                          R"("evidence_count":1}])",
                          i + 1, i + 1, i + 2);
            links = link;
        }
        // Index 0 gets no leading comma and each later one does, which keeps the array valid JSON.
        // The day is 1 + i % 28, so it stays within 01 to 28 and exists in February too: i = 27
        // gives 28, i = 28 gives 01.
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"id":"mem-%d","origin":"%s","tags":["roof","clause-%d"],"validFrom":null,)"
                      R"("reviewState":"ACTIVE","sourceRefs":["file:f-%d"],"refreshedThrough":null,)"
                      R"("name":"Tender note %d","description":"From the tender schedule",)"
                      R"("content":"Clause %d of the schedule: **allow** for scaffolding on the north face.",)"
                      R"("user_uid":"u-ann","board_uid":"","assessment_uid":"asm-tender","category":"fact",)"
                      R"("createdAt":"2025-02-%02dT08:15:00Z","updatedAt":"2025-03-%02dT09:30:00.123456+13:00",)"
                      R"("links":%s})",
                      i == 0 ? "" : ",", i, i % 3 ? "AGENT" : "HUMAN", i % 40, i, i, i % 40, 1 + i % 28,
                      1 + i % 28, links.c_str());
        body += buffer;
    }
    body += "]}";
    return body;
}

const std::string& body() {
    static const std::string text = listBody();
    return text;
}

void BM_ParseMemoryListReply(benchmark::State& state) {
    for (auto _ : state) {
        vondi::Json json = vondi::Json::parse(body());
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseMemoryListReply)->Unit(benchmark::kMillisecond);

void BM_DecodeMemoryListReply(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<vondi::Memory> memories = vondi::readMemoryList(body());
        benchmark::DoNotOptimize(memories);
    }
    // The string has to match the name of the parse benchmark above; renaming that function means
    // changing it here as well.
    quillory::bench::goalWithin(state, "BM_ParseMemoryListReply", 2.0);
}
BENCHMARK(BM_DecodeMemoryListReply)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
