// The price list picker over a reply of 2,000 lists. Timed: decoding the
// reply (the list client's reader), and one keystroke in the shown picker
// (the query's filter, the rows shown and hidden, and the loop run until
// idle so the list is laid out again). Goal: a keystroke within the decode's
// time.
//
//   xvfb-run -a build/bench/client_pricing_bench

#include "app/widgets/shared/components/price_list_picker_dialog.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/pricing/price_lists_api.h"
#include "vondi_common/pricing/price_lists_providers.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

vondi::HttpResponse replyOf2000() {
    vondi::Json lists = vondi::Json::array();
    for (int i = 0; i < 2000; ++i) {
        const std::string kind = i % 2 ? "Roofing" : i % 3 ? "Plumbing" : "Electrical";
        lists.push_back(vondi::Json::object({{"id", "pl-" + std::to_string(i)},
                                             {"name", kind + " rates " + std::to_string(2000 + i % 30)},
                                             {"description", "Rates for " + kind},
                                             {"priority", i % 50},
                                             {"priceBasis", i % 5 ? "COST" : "SELL"},
                                             {"enforcement", i % 7 ? "PREFERRED" : "REQUIRED"},
                                             {"validFrom", "2025-01-01"},
                                             {"validTo", i % 4 ? "2027-12-31" : "2025-12-31"},
                                             {"customers", vondi::Json::array({vondi::Json::object(
                                                               {{"id", "c-" + std::to_string(i % 40)},
                                                                {"name", "Customer"}})})},
                                             {"rateCount", i}}));
    }
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = vondi::Json::object({{"priceLists", lists}}).dump();
    return reply;
}

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_DecodeReplyOf2000Lists(benchmark::State& state) {
    const vondi::HttpResponse reply = replyOf2000();
    for (auto _ : state) {
        auto lists = vondi::PriceListsApi::readListReply(reply);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_DecodeReplyOf2000Lists)->Unit(benchmark::kMillisecond);

void BM_PickerKeystrokeOver2000Lists(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_DecodeReplyOf2000Lists", 1);
    const std::vector<vondi::PriceList> lists = vondi::PriceListsApi::readListReply(replyOf2000());
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::priceListsProvider.overrideWith(
            [lists](engine::Ref&, const vondi::PriceListFilters&) { return engine::makeReadyFuture(lists); })}});
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(600, 700);
    auto* picker = Gtk::manage(new quillory::PriceListPicker(scope.ref(), {}, [](auto) {}));
    window.add(*picker);
    window.show_all();
    drain();
    picker->setQuery("roo");
    drain();
    // Each keystroke changes the rows shown: "roof" and "roofi" the roofing
    // half, "ro" and "r" every list (all names hold "rates").
    const std::vector<std::string> typed = {"roof", "ro", "roofi", "r"};
    std::size_t next = 0;
    for (auto _ : state) {
        picker->setQuery(typed[next++ % typed.size()]);
        drain();
    }
    window.hide();
    drain();
}
BENCHMARK(BM_PickerKeystrokeOver2000Lists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.clientpricingbench", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
