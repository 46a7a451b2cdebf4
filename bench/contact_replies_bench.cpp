// A page of 1,000 contacts (each with activities, tasks, deals, insurance and
// a licence) from reply text through the page check to the page record,
// against the bare parse of the same text; and the same for a full funnel.
#include "bench/bench_goal.h"
#include "vondi_common/crm/contact_contract.h"
#include "vondi_common/crm/contact_list_records.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vondi::Json;

// Keeps the day between 01 and 28, valid in each month: i = 8 gives 09, i = 9 gives 10, and i = 28
// wraps to 01. Because of the wrap a larger i can be an earlier date: stamp(25) is the 26th,
// stamp(32) the 5th.
std::string stamp(int i) { return "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + "T09:30:00Z"; }

// n separates the certificates of one contact: the insurance uses 0 and 1, the licence 2, so
// contact 7 has cert-7-0 to cert-7-2 and no id occurs twice on the page.
Json certification(int i, int n) {
    return Json::object({{"id", "cert-" + std::to_string(i) + "-" + std::to_string(n)}, {"name", "Certificate"}});
}

// Fills each field it names on every contact, with nothing null or left out, so all 1,000 cost
// about the same to check and read. Child ids are built from the contact's own: c-7-a0 is an
// activity, c-7-t0 a task, c-7-d0 a deal.
Json contact(int i) {
    const std::string id = "c-" + std::to_string(i);
    Json activities = Json::array();
    for (int n = 0; n < 5; ++n) {
        activities.push_back(Json::object({{"uid", id + "-a" + std::to_string(n)},
                                           {"activityType", n == 0 ? "CALL" : "NOTE"},
                                           {"subject", "Followed up on the quote"},
                                           {"body", "Spoke about the roof and the gutters."},
                                           {"occurredAt", stamp(i + n)},
                                           {"createdAt", stamp(i + n)}}));
    }
    Json tasks = Json::array();
    for (int n = 0; n < 3; ++n) {
        tasks.push_back(Json::object({{"uid", id + "-t" + std::to_string(n)},
                                      {"title", "Send the revised quote"},
                                      {"status", "IN_PROGRESS"},
                                      {"dueAt", stamp(i + n + 3)},
                                      {"createdAt", stamp(i)},
                                      {"updatedAt", stamp(i + 1)}}));
    }
    Json deals = Json::array();
    for (int n = 0; n < 2; ++n) {
        // The amounts are 18250.5 and 18251.5. The half makes them floating-point numbers in the
        // text, while the insurance amount below is a whole number, so both kinds are parsed.
        deals.push_back(Json::object({{"uid", id + "-d" + std::to_string(n)},
                                      {"name", "Roof replacement"},
                                      {"stage", "CONTRACT_SENT"},
                                      {"amount", 18250.5 + n},
                                      {"currency", "AUD"},
                                      {"createdAt", stamp(i)},
                                      {"updatedAt", stamp(i + 2)}}));
    }
    return Json::object({
        {"uid", id},
        {"displayName", "Contact number " + std::to_string(i)},
        {"email", "contact" + std::to_string(i) + "@example.test"},
        {"phone", "+61 400 000 000"},
        {"companyName", "Acme Roofing"},
        {"stage", "OPPORTUNITY"},
        {"status", "OPEN_DEAL"},
        {"category", "SUPPLIER"},
        {"icpScore", 72.5},
        {"tags", Json::array({"roofing", "guttering"})},
        {"supplierPreferenceRank", 2},
        {"supplierPreferenceScope", Json::array({"roofing"})},
        {"createdAt", stamp(i)},
        {"updatedAt", stamp(i + 1)},
        {"nextFollowUpAt", stamp(i + 7)},
        {"activities", activities},
        {"tasks", tasks},
        {"deals", deals},
        {"insurance", Json::object({{"category", "Public liability"},
                                    {"amount", 20000000},
                                    {"startDate", stamp(i)},
                                    {"endDate", stamp(i + 5)},
                                    {"certifications", Json::array({certification(i, 0), certification(i, 1)})}})},
        {"license", Json::object({{"legalName", "Acme Roofing Pty Ltd"},
                                  {"startDate", stamp(i)},
                                  {"endDate", stamp(i + 5)},
                                  {"certifications", Json::array({certification(i, 2)})}})},
    });
}

// The text is made on the first call and then shared. Both page benchmarks fetch it before their
// loops, so they parse the very same bytes and building it is not timed.
const std::string& pageText() {
    static const std::string text = [] {
        Json items = Json::array();
        for (int i = 0; i < 1000; ++i) items.push_back(contact(i));
        return Json::object({{"items", items}, {"total", 1000}, {"offset", 0}, {"limit", 100}}).dump();
    }();
    return text;
}

// Made once and shared in the same way by the two funnel benchmarks.
const std::string& funnelText() {
    static const std::string text = [] {
        const char* stages[] = {"LEAD", "MARKETING_QUALIFIED", "SALES_QUALIFIED", "OPPORTUNITY", "CUSTOMER",
                                "EVANGELIST", "OTHER"};
        const char* statuses[] = {"NEW", "OPEN", "IN_PROGRESS", "OPEN_DEAL", "UNQUALIFIED", "ATTEMPTED_TO_CONTACT",
                                  "CONNECTED", "BAD_TIMING"};
        Json byStage = Json::array();
        // Seven stages of 100 contacts add up to the 700 given as the summary's total.
        for (const char* stage : stages) byStage.push_back(Json::object({{"stage", stage}, {"count", 100}}));
        Json byStatus = Json::array();
        for (const char* status : statuses) byStatus.push_back(Json::object({{"status", status}, {"count", 80}}));
        Json priority = Json::array();
        // Ten contacts, with follow-up dates from the 1st to the 10th.
        for (int i = 0; i < 10; ++i) {
            priority.push_back(Json::object({{"id", "p-" + std::to_string(i)},
                                             {"displayName", "Priority contact"},
                                             {"companyName", "Acme"},
                                             {"stage", "SALES_QUALIFIED"},
                                             {"icpScore", 91},
                                             {"nextFollowUpAt", stamp(i)},
                                             {"reason", "Quote due this week"}}));
        }
        return Json::object({{"summary", Json::object({{"total", 700},
                                                       {"overdueFollowUps", 12},
                                                       {"byStage", byStage},
                                                       {"byStatus", byStatus}})},
                             {"topPriority", priority}})
            .dump();
    }();
    return text;
}

// The baseline for the checked read below. goalWithin refers to it by its name as text, so
// renaming this function means changing that string too.
void BM_ContactPageParseOnly(benchmark::State& state) {
    const std::string& text = pageText();
    // The parsed tree is a temporary, so freeing it is part of each pass, as it is in the
    // benchmark compared with this one.
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_ContactPageParseOnly)->Unit(benchmark::kMillisecond);

void BM_ContactPageCheckedAndRead(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    // Allows twice the time of the bare parse, so the check and the record together may cost about
    // as much as parsing. With a 10 ms parse the limit is 20 ms; above a 25 ms parse the fixed
    // limit of 50 ms is the tighter one.
    quillory::bench::goalWithin(state, "BM_ContactPageParseOnly", 2);
    const std::string& text = pageText();
    for (auto _ : state) {
        // The parse is repeated inside the loop because the baseline's time contains it too;
        // timing the check and the read alone would make the ratio meaningless.
        const Json reply = Json::parse(text);
        // The check works on the parsed tree before the record is built from it, and both walk the
        // same tree, so the text is parsed once a pass.
        vondi::contact_contract::requireContactPage(reply);
        benchmark::DoNotOptimize(vondi::ContactPage::fromJson(reply));
    }
}
BENCHMARK(BM_ContactPageCheckedAndRead)->Unit(benchmark::kMillisecond);

void BM_ContactFunnelParseOnly(benchmark::State& state) {
    const std::string& text = funnelText();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
// Shown in microseconds, as the funnel is far smaller than the page; the 5 ms goal of the
// benchmark below reads as 5,000 here.
BENCHMARK(BM_ContactFunnelParseOnly)->Unit(benchmark::kMicrosecond);

void BM_ContactFunnelCheckedAndRead(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    // The same rule as for the page: a 100 microsecond parse would allow 200 for parse, check and
    // record together.
    quillory::bench::goalWithin(state, "BM_ContactFunnelParseOnly", 2);
    const std::string& text = funnelText();
    for (auto _ : state) {
        const Json reply = Json::parse(text);
        vondi::contact_contract::requireContactFunnel(reply);
        benchmark::DoNotOptimize(vondi::ContactFunnel::fromJson(reply));
    }
}
BENCHMARK(BM_ContactFunnelCheckedAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
