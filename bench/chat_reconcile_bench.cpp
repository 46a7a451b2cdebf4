// Reconciling 200 server messages into a shown list of 5,000 (goal: under 10 ms).

#include "bench/bench_goal.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vondi;

// Builds a long shown message list and a shorter server batch that overlaps its tail, then times
// merging the two. The text helpers depend only on the index, so a message sent again by the
// server equals its shown copy. Order keys are padded to eight digits so that they sort as text
// the way their numbers do: 42 becomes 00000042, ahead of 00000100.
std::string orderOf(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", n);
    return text;
}

// Whole phrases of 44 characters are added until 400 is reached, so the length ends between 400
// and 443.
std::string contentOf(int n) {
    std::string text = "Message " + std::to_string(n) + ": ";
    while (text.size() < 400) text += "the quantities for the roof and the gutters ";
    return text;
}

struct Fixture {
    std::vector<ChatMessage> shown;
    std::vector<ClientMessage> server;
};

// 5,000 shown server-side messages and 3 outgoing copies; the server sends
// the newest 197 again plus 3 new ones (the outgoing copies' server copies).
Fixture makeFixture(int shownCount, int serverCount) {
    Fixture f;
    for (int i = 0; i < shownCount; ++i) {
        f.shown.push_back(ChatMessage{
            .id = "msg_" + std::to_string(i),
            .role = i % 2 == 0 ? "user" : "assistant",
            .content = contentOf(i),
            .sequence = i + 1,
            .timelineOrder = orderOf(i),
            .timestamp = DateTime::fromMillisecondsSinceEpoch(1700000000000 + i * 1000LL, true),
            .metadata = makeSharedJson(Json::object({{"request_id", "req_" + std::to_string(i)}}))});
    }
    const int fresh = 3;
    for (int k = 0; k < fresh; ++k) {
        std::string rid = "new_" + std::to_string(k);
        f.shown.push_back(ChatMessage{
            .id = outgoingMessageId(rid), .role = "user", .content = "question " + rid,
            .metadata = makeSharedJson(Json::object({{"delivery_state", "sending"}, {"request_id", rid}}))});
    }
    // With 5,000 and 200 this runs from 4803 to 5002: 197 repeats up to 4999, then the 3 new ones.
    // serverCount must be at least 3.
    for (int i = shownCount - (serverCount - fresh); i < shownCount + fresh; ++i) {
        ClientMessage m;
        m.id = "msg_" + std::to_string(i);
        m.role = i % 2 == 0 ? "user" : "assistant";
        m.content = i < shownCount ? contentOf(i) : "question new_" + std::to_string(i - shownCount);
        // Index 5000 gives new_0, the request id of the first outgoing copy, which ties the two
        // together despite their different message ids.
        m.requestId = i < shownCount ? "req_" + std::to_string(i) : "new_" + std::to_string(i - shownCount);
        m.admissionId = "adm_" + std::to_string(i);
        m.sequence = i + 1;
        m.timelineOrder = orderOf(i);
        m.createdAt = DateTime::fromMillisecondsSinceEpoch(1700000000000 + i * 1000LL, true);
        f.server.push_back(std::move(m));
    }
    return f;
}

void BM_Reconcile200Into5000(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    Fixture f = makeFixture(static_cast<int>(state.range(0)), 200);
    for (auto _ : state) {
        auto merged = reconcileChatMessages(f.server, f.shown, false);
        benchmark::DoNotOptimize(merged.data());
    }
}
// Arg is the shown count that the benchmark reads through state.range(0).
BENCHMARK(BM_Reconcile200Into5000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
